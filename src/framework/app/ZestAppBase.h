#pragma once
// The framework's application object, one per process: owner of the display, keeper of every
// living memory image (so that display changes reach them all) and of the shared-image map.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "framework/app/LockSection.h"
#include "framework/display/SharedImage.h"

namespace Zest {

class DDImage;
class DDInterface;
class Image;
class MemoryImage;
class Rect;
class SoundManager;

class ZestAppBase;

// The application, set as the last step of its construction; the game reaches its own application
// class through it. Cleared when that application is destroyed.
extern ZestAppBase* gZestAppBase;
// The application as the image classes see it: set as the first step of construction and cleared
// during destruction, so that images created early reach it and images destroyed late do not
// reach a dead application.
extern ZestAppBase* gImageApp;

class ZestAppBase {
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

private:
    // Makes the display object (no window) when there is none.
    void EnsureDisplay();

    LockSection mEarlyLock;
};

} // namespace Zest
