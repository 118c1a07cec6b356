#pragma once
// The framework's application object, one per process: owner of the display, keeper of every
// living memory image (so that display changes reach them all) and of the shared-image map.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "framework/app/LockSection.h"
#include "framework/display/SharedImage.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/DialogListener.h"

namespace platform {
class Clipboard;
}

namespace Zest {

class DDImage;
class DDInterface;
class Dialog;
class Image;
class MemoryImage;
class MusicInterface;
class Rect;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;

class ZestAppBase;

// The application, set as the last step of its construction; the game reaches its own application
// class through it. Cleared when that application is destroyed.
extern ZestAppBase* gZestAppBase;
// The application as the image classes see it: set as the first step of construction and cleared
// during destruction, so that images created early reach it and images destroyed late do not
// reach a dead application.
extern ZestAppBase* gImageApp;

// Its button and dialog listener parts receive the framework's own dialogs' buttons.
class ZestAppBase : public ButtonListener, public DialogListener {
public:
    ZestAppBase();
    virtual ~ZestAppBase();
    ZestAppBase(const ZestAppBase&) = delete;
    ZestAppBase& operator=(const ZestAppBase&) = delete;

    // Creates the display on first use.
    virtual void CreateMainWindow();

    // Reinit, DropNativeData and DropAllCopies on every registered image, under the display lock.
    virtual void ReinitAllImages();
    virtual void DropAllNativeImageData();
    virtual void DropAllImageDeviceData();

    // The handle refers to the entry of (path, variant), both compared in upper case (ASCII letters
    // only, other bytes kept); the entry is made when missing, which created reports. A new entry
    // gets its picture at once: an empty image for a path beginning with "!", else the file loaded
    // by LoadDDImage (no image when it cannot be loaded), read without the display lock held; the
    // entry is entered only with its picture. The handle holds one reference.
    virtual SharedImageHandle AcquireSharedImage(const std::string& path,
                                                 const std::string& variant,
                                                 bool* created = nullptr);

    // The picture file (with its alpha file) as a new image on the display, owned by the caller,
    // with the path as its file name; null when it cannot be read. analyse: examine the pixels for
    // transparency now.
    virtual DDImage* LoadDDImage(const std::string& path, bool analyse = true);
    // The rectangle of the image as a new image on the display (owned by the caller), with the
    // source's cel grid and animation; what lies outside the source is 0. Memory images are copied
    // pixel for pixel, other images drawn at (-x, -y). Null for a null image.
    DDImage* CopyImageToDDImage(Image* image, const Rect& rect);
    // The whole image.
    DDImage* CopyImageToDDImage(Image* image);
    DDImage* CopyImage(Image* image) { return CopyImageToDDImage(image); }
    DDImage* CopyImage(Image* image, const Rect& rect) { return CopyImageToDDImage(image, rect); }

    // Replaceable texts: the table's text for key, else the default.
    std::u16string GetString(const std::string& key, const std::u16string& defaultText) const;
    void SetString(const std::string& key, const std::u16string& text);

    // A modal error box captioned with the "FATAL_ERROR" text ("FATAL ERROR" by default); returns
    // when it is closed. The caller decides whether the program ends. Narrow text is Windows-1251.
    virtual void ShowFatalError(const std::u16string& text);
    virtual void ShowFatalError(const std::string& text);
    // When a handle let go of an entry's last reference: deletes every entry that no handle refers
    // to, together with its image.
    void PurgeSharedImages();

    // Whether the display runs 3D; false while there is no display.
    bool Is3DAccelerated() const;
    void RegisterMemoryImage(MemoryImage* image);
    // Nothing when the image is not registered; the display also frees the image's textures.
    void UnregisterMemoryImage(MemoryImage* image);
    void RemoveImageTexture(MemoryImage* image);

    // The display's lock; before a display exists (only the main thread runs then), a lock of the
    // application's own.
    LockSection& GetDisplayLock();

    using SharedImageKey = std::pair<std::string, std::string>;
    // Upper-cased (path, variant).
    static SharedImageKey MakeSharedImageKey(const std::string& path, const std::string& variant);

    DDInterface* mDDInterface = nullptr; // owned; made by CreateMainWindow
    // Entry i = min(i, 255): additive drawing indexes it with the sum of two 8-bit channels.
    std::uint8_t AddSaturationTable[512] = {};
    std::set<MemoryImage*> mMemoryImageSet; // not owned
    // std::map keeps entry addresses stable, and handles hold them.
    std::map<SharedImageKey, SharedImage> mSharedImageMap;
    std::atomic<bool> mCleanupSharedImages{false};
    std::map<std::string, std::u16string> mStringTable;

    // --- Sound effects -------------------------------------------------------------------------
    // Both off unless the application sets them before the manager is made: no sound at all (no
    // audio device is opened), and the alternative decoders (effects load from MP3 files too).
    bool mNoSound = false;
    bool mUseFMOD = false;
    // Owned; made at start-up, deleted by the destructor.
    SoundManager* mSoundManager = nullptr;
    // --- End of sound effects ------------------------------------------------------------------

    // --- Music and the sound facade ------------------------------------------------------------
    // Owned; made at start-up through CreateMusicInterface, deleted by the destructor.
    MusicInterface* mMusicInterface = nullptr;
    // 0..1, given to the music interface and the sound manager unless muted.
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    // Mutes in force; the automatic ones (focus lost, minimised) are counted in both.
    std::int32_t mMuteCount = 0;
    std::int32_t mAutoMuteCount = 0;

    // A new music interface, owned by the caller: the silent one with no sound, the alternative
    // one with mUseFMOD, else the default one, on the window.
    virtual MusicInterface* CreateMusicInterface(void* window);
    // Plays the sound of the id once; the instance releases itself when done. Nothing without a
    // manager or a free channel.
    virtual void PlaySample(int id);
    // pan: hundredths of a decibel, -10000 left to 10000 right.
    virtual void PlaySampleWithPan(int id, int pan);
    // Store the volume and pass it on, 0 while muted.
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    // Undoes one mute (when any is in force); the volumes are applied again in any case.
    virtual void Unmute(bool automatic);
    virtual bool IsMuted();
    // The gain over the whole output; 0 without a sound manager.
    virtual double GetMasterVolume();
    // Sets the gain over the whole output and stores it as the effect volume too.
    virtual void SetMasterVolume(double volume);
    // --- End of music and the sound facade -----------------------------------------------------

    // ---- Widgets, dialogs, cursor, clipboard and the step depth ----
    // The logical screen size (640 x 480 until the application sets its own).
    std::int32_t mWidth = 640;
    std::int32_t mHeight = 480;
    // Linux reports no tablet PC, so no system caret is ever shown for text input.
    bool mTabletPC = false;
    // Made by the constructor, deleted by the destructor after the open dialogs.
    WidgetManager* mWidgetManager = nullptr;
    // Made by the constructor, deleted by the destructor after the widget manager.
    ResourceManager* mResourceManager = nullptr;
    // Deletes the current manager and owns the given one: the wrapper puts its own in place.
    void SetResourceManager(ResourceManager* manager);
    // The system's clipboard unless a test puts its own in; not owned.
    platform::Clipboard* mClipboard = nullptr;

    // The cursor kinds the framework asks for; 11 and 12 show no system cursor (the program
    // draws its own).
    enum CursorKind {
        CURSOR_ARROW = 0,
        CURSOR_HAND = 1,
        CURSOR_DRAGGING = 2,
        CURSOR_TEXT = 3,
        CURSOR_WAIT = 10,
        CURSOR_NONE = 11,
        CURSOR_CUSTOM = 12,
    };
    void SetCursorKind(int kind);
    int GetCursorKind() const { return mCursorKind; }
    // Shows the cursor of the current kind.
    virtual void ApplyCursor();

    // A new dialog without images.
    virtual Dialog* NewDialog(int id, bool modal, const std::u16string& title,
                              const std::u16string& body, const std::u16string& footer,
                              int buttonMode);
    // Closes a dialog of the id, then opens a new one under it.
    virtual Dialog* DoDialog(int id, bool modal, const std::u16string& title,
                             const std::u16string& body, const std::u16string& footer,
                             int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialog(Dialog* dialog);
    // Closes another dialog of the id first. A dialog without a width gets half the screen
    // width and its preferred height, centred at a fifth of the screen height. A modal dialog
    // becomes the manager's modal widget.
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool KillDialog(Dialog* dialog);
    virtual bool KillDialog(int id);
    // False when no dialog has the id. An unanswered result of -1 becomes 0; the dialog is
    // deleted through the deferred deletion.
    virtual bool KillDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int GetDialogCount();
    // Hooks: a modal dialog was added, or removed.
    virtual void ModalOpen();
    virtual void ModalClose();
    // Button 1000 of a dialog reaches the button operations as dialog id + 2000, button 1001 as
    // dialog id + 3000; other buttons are ignored.
    void OnDialogButtonPressed(int dialogId, int buttonId) override;
    void OnDialogButtonReleased(int dialogId, int buttonId) override;

    // Narrow text is Windows-1251, converted at the clipboard's boundary. Nothing is copied, and
    // the text read is empty, while the clipboard cannot be opened.
    void CopyToClipboard(const std::string& text);
    std::string GetClipboardText();

    // Deletes the widget once control is back at the current step depth or above it.
    virtual void SafeDeleteWidget(Widget* widget);
    void ProcessSafeDeletes();
    // One step of the application loop; false when the current loop is to end.
    virtual bool UpdateAppStep(bool* updated);

    bool mShutdown = false;
    // Ends the current (possibly nested) loop.
    bool mExitLoop = false;
    // 0 pump messages, 1 ready for timing, 2 an update just ran, 3 pass finished.
    std::int32_t mUpdateAppState = 0;
    // How deeply UpdateAppStep calls are nested (loops run inside updates).
    std::int32_t mUpdateAppDepth = 0;
    std::map<int, Dialog*> mDialogMap;
    // In opening order.
    std::list<Dialog*> mDialogList;
    // (step depth, widget) in queueing order.
    std::list<std::pair<int, Widget*>> mSafeDeleteList;
    std::int32_t mCursorKind = 0;
    // ---- end of widgets, dialogs, cursor, clipboard and the step depth ----

private:
    // Makes the display object (no window) when there is none.
    void EnsureDisplay();

    LockSection mEarlyLock;
};

} // namespace Zest
