#pragma once
// The framework's application object, one per process: owner of the display, keeper of every
// living memory image (so that display changes reach them all) and of the shared-image map.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/Buffer.h"
#include "framework/app/LockSection.h"
#include "framework/app/Ratio.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Rect.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/DialogListener.h"
#include "platform/Window.h"

namespace platform {
class Clipboard;
class InstanceLock;
}

namespace Zest {

// A queued window message. A key or character also carries the cell that says whether a widget used
// it, filled when the widget manager has had it; the wrapper's own queue shares the cell, so that its
// controls see that input handled.
struct DeferredMessage : platform::WindowMessage {
    DeferredMessage() = default;
    DeferredMessage(const platform::WindowMessage& message, std::shared_ptr<bool> usedByWidget = nullptr)
        : platform::WindowMessage(message), mUsedByWidget(std::move(usedByWidget))
    {
    }
    DeferredMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
        : platform::WindowMessage{window, message, wParam, lParam}
    {
    }

    std::shared_ptr<bool> mUsedByWidget;
};

class DDImage;
class DDInterface;
class Dialog;
class Font;
class Image;
class MemoryImage;
class MusicInterface;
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
//
// The virtual operations are declared in the order the wrapper and the game rely on: the button
// operations of ButtonListener first, then the application's own.
class ZestAppBase : public ButtonListener, public DialogListener {
public:
    ZestAppBase();
    ZestAppBase(const ZestAppBase&) = delete;
    ZestAppBase& operator=(const ZestAppBase&) = delete;

    // ==== Virtual operations, in order ==========================================================

    // --- Main loop ---
    // One timing pass: an update when one is due, else a draw or a sleep. False only when it would
    // have to sleep and allowSleep is false.
    virtual bool UpdateFrameTiming(bool allowSleep);
    // The logic update proper: widgets, music, shared images.
    virtual void UpdateWidgets();
    // One logic update unless something holds it back; whether it ran.
    virtual bool DoUpdate();
    // The fractional update between whole steps (updates tied to the refresh only).
    virtual void DoUpdateFraction(float fraction);

    // --- Window ---
    // Makes (or remakes) the main window for the preferred mode and initialises the display for it.
    // Before a window exists, AcquireSharedImage and the image loaders make only the display object.
    virtual void CreateMainWindow();
    // Shows the cursor of the current kind.
    virtual void ApplyCursor();

    // Reinit, DropNativeData and DropAllCopies on every registered image, under the display lock.
    virtual void ReinitAllImages();
    virtual void DropAllNativeImageData();
    virtual void DropAllImageDeviceData();

    // Hook: the main thread saw the background loading finish (called once).
    virtual void LoadingThreadCompleted();

    virtual ~ZestAppBase();

    // A new music interface, owned by the caller: the silent one with no sound, the alternative
    // one with mUseFMOD, else the default one, on the window.
    virtual MusicInterface* CreateMusicInterface(void* window);

    // Hooks: the last call of Init before it is done; called by Shutdown; called by Start after the
    // loop; the body of the background loading thread (nothing here).
    virtual void InitHook();
    virtual void ShutdownHook();
    virtual void PreTerminate();
    virtual void LoadingThreadProc();

    // The user's settings. ReadSettings marks them read (Shutdown then writes them back); with an
    // empty registry key nothing is read or written.
    virtual void WriteSettings();
    virtual void ReadSettings();

    // A new dialog without images.
    virtual Dialog* NewDialog(int id, bool modal, const std::u16string& title,
                              const std::u16string& body, const std::u16string& footer,
                              int buttonMode);

    // Hook: called by Init before the widget mapping and the main window.
    virtual void PreDisplayHook();

    // Around every system message box: in full screen the desktop shows through while it is up.
    virtual void BeginSystemPopup();
    virtual void EndSystemPopup();

    // A system message box owned by the main window (Win32 box type and result numbers, see
    // platform/MessageBox.h), bracketed by the popup hooks. In screensaver mode the text is only
    // logged and the answer is OK. Narrow text is Windows-1251.
    virtual int ShowMessageBox(const std::u16string& text, const std::u16string& caption, std::uint32_t type);
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t type);

    // A modal error box captioned with the "FATAL_ERROR" text ("FATAL ERROR" by default); returns
    // when it is closed. The caller decides whether the program ends. Narrow text is Windows-1251.
    virtual void ShowFatalError(const std::u16string& text);
    virtual void ShowFatalError(const std::string& text);
    // Screensaver mode shows nothing: a line "text time-of-day tick" in "ScrError.txt" (made anew by
    // the first line of a run).
    virtual void LogScreensaverError(const std::string& text);

    // Deletes the widget once control is back at the current step depth or above it.
    virtual void SafeDeleteWidget(Widget* widget);

    // The outcome of the last OpenUrl: failed (nothing came up in time, or the opening failed) or
    // succeeded (the application lost the activation to the browser; quits when it was asked to).
    virtual void UrlOpenFailed(const std::string& url);
    virtual void UrlOpenSucceeded(const std::string& url);
    // Opens an http, https or mailto address in the user's browser; the same address while it is
    // still pending is not opened again (true). Other schemes and failures: UrlOpenFailed, false.
    // The outcome is recorded; a replay launches nothing and takes the recorded outcome instead.
    virtual bool OpenUrl(const std::string& url, bool quitAfterOpening = false);

    // The product version of the program file at path: the build's version, else empty.
    virtual std::string GetProductVersion(const std::string& path);
    // Silences the music, hides the main window and shows the arrow cursor (before the crash
    // reporter shows its own window).
    virtual void HideApp();
    // Product, version, time since construction, full screen and the main thread's id, one per
    // line ("\r\n"), for crash reports.
    virtual std::string BuildSystemInfo();
    // Hook: extra fields for a crash report (none here).
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields);
    // Ends the main loop and puts the program away; any number of times. From another thread it
    // only asks the main thread to do it.
    virtual void Shutdown();

    // The process's command line, each argument quoted and joined, through SplitCommandLine; marks
    // the command line parsed.
    virtual void ParseCommandLine();
    // Splits the argument text into name[=value] parameters (quotes group and are dropped).
    virtual void SplitCommandLine(const std::string& arguments);
    // Applies one switch; an unknown one shows the fatal error and ends the process with code 1.
    virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
    // Whether the process's command line holds the "-screensaver" switch, read as ParseCommandLine
    // reads it but without applying anything.
    static bool ScreensaverOnCommandLine();

    // A second instance asked this one to come forward (wParam 0): restores and raises the window.
    virtual void BringToForeground(std::uint32_t wParam, std::uint32_t lParam);
    // Another instance runs: with mOnlyAllowOneCopyToRun, tells it to come forward and ends this
    // process with code 0; otherwise false, and this one goes on.
    virtual bool HandleAlreadyRunning();
    // Takes the single-instance lock, once. A start that is to hand over (another instance holds
    // the lock, this one is no screensaver) goes to HandleAlreadyRunning here, before it has read
    // or written any file of the user's: settings, configuration, saves. Begins the process's log
    // when it is held: shared with the running instance, else fresh. Init calls it first; an
    // application that touches the user's files before Init calls it before that.
    void ClaimInstance();
    // Shows the window and runs the main loop until shutdown; prints the run's statistics.
    virtual void Start();
    // The start-up sequence: single instance, settings, folders, windows, display, sound.
    virtual void Init();
    // Hooks around each display initialisation.
    virtual void PreDisplayInit();
    virtual void PostDisplayInit();
    // False makes Init change the working directory to the folder itself.
    virtual bool ChangeDirHook(const std::string& folder);

    // Plays the sound of the id once; the instance releases itself when done. Nothing without a
    // manager or a free channel.
    virtual void PlaySampleWithPan(int id, int pan);
    // pan: hundredths of a decibel, -10000 left to 10000 right.
    virtual void PlaySample(int id);
    // The gain over the whole output; 0 without a sound manager.
    virtual double GetMasterVolume();
    virtual bool IsMuted();
    // Sets the gain over the whole output and stores it as the effect volume too.
    virtual void SetMasterVolume(double volume);
    // Store the volume and pass it on, 0 while muted.
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    // Undoes one mute (when any is in force); the volumes are applied again in any case.
    virtual void Unmute(bool automatic);

    // 1 once loading completion was seen; 0 with no loading thread or no total; else done / total.
    virtual double GetLoadingProgress();

    // The picture file (with its alpha file) as a new image on the display, owned by the caller,
    // with the path as its file name; null when it cannot be read. analyse: examine the pixels for
    // transparency now.
    virtual DDImage* LoadDDImage(const std::string& path, bool analyse = true);
    // The handle refers to the entry of (path, variant), both compared in upper case (ASCII letters
    // only, other bytes kept); the entry is made when missing, which created reports. A new entry
    // gets its picture at once: an empty image for a path beginning with "!", else the file loaded
    // by LoadDDImage (no image when it cannot be loaded), read without the display lock held; the
    // entry is entered only with its picture. The handle holds one reference.
    virtual SharedImageHandle AcquireSharedImage(const std::string& path,
                                                 const std::string& variant,
                                                 bool* created = nullptr);

    // Window or full screen, 3D or not; force remakes the window even when the mode stays. A forced
    // full screen ignores a request for a window. The one-argument form keeps the 3D state; the
    // form without arguments remakes the window in the current mode.
    virtual void SwitchScreenMode(bool wantWindowed, bool is3D, bool force);
    virtual void SwitchScreenMode(bool wantWindowed);
    virtual void SwitchScreenMode();
    // The display's option of drawing into a separate video-memory surface.
    virtual void SetDisplayOption(bool screenInVideoMemory);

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

    // Hooks: the application gained or lost the focus (active and not minimised).
    virtual void GotFocus();
    virtual void LostFocus();
    // A system character (Alt held); true when taken: Enter and "r"/"R" are swallowed.
    virtual bool HandleSysChar(std::uint32_t character);
    // A developer key (while debug keys are on, or a recording plays), with the modifiers the
    // widgets' key table holds; true when the key is used up (the widgets do not get it).
    virtual bool HandleDebugKey(std::uint32_t key);
    // A key before the widgets see it; true takes it. False here.
    virtual bool HandleHotKey(std::uint32_t key, bool ctrlDown, bool altDown);
    // Hook: the main window was asked to close (the queue then shuts the program down).
    virtual void CloseRequestAsync();
    // Hook: the display has just run its video-card test.
    virtual void On3DTestCompleted();
    // A file for the crash report to attach; empty: none.
    virtual std::string GetCrashAttachment();

    // Draws the changed widgets and presents when something is to be shown; whether it presented.
    virtual bool DrawFrame();
    // Presents the screen image (rect: the part that changed, null for all) and recovers a lost
    // display; false when nothing was presented.
    virtual bool Redraw(const Rect* rect);
    // Hook: the first call of Init.
    virtual void PreInitHook();
    // Runs passes until shutdown.
    virtual void RunMainLoop();
    // One step of the application loop; false when the current loop is to end.
    virtual bool UpdateAppStep(bool* updated);
    // Steps until an update ran (true) or the loop is to end (false).
    virtual bool UpdateApp();
    // False while the window is disabled.
    virtual bool CanRestoreWindow();

    // While recording or playing: the window message each recorded input stands for (mouse moves,
    // button messages from click codes, key downs and ups with virtual keys, UTF-16 characters,
    // the wheel in units of 120), as it is written and as it is replayed, with the main window.
    // Nothing here: the wrapper queues its own input from it.
    virtual void DemoInputMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam);
    // The cell of the key or character being handed on now, taken once: the one the window procedure
    // has just queued (for the window procedure hooked over it), or the one DemoInputMessage gets;
    // null for any other message. It tells whether a widget used the input.
    std::shared_ptr<const bool> TakeInputUseCell();

    // ==== Start-up and the end of the process ====================================================

    // Flushes the log and ends the process with the code, without running destructors.
    [[noreturn]] static void ExitProcessNow(int code);

    // ==== Main loop ===============================================================================

    void ProcessSafeDeletes();
    // Adds the real time since the last call to mAccumulatedTime (at most 200 ms in all).
    void AccumulateElapsed();
    // Screensaver handling; no system time-out is readable, so mScreensaverMayBeRunning never sets.
    void CheckScreensaverIdle();
    // Once: starts the background loading thread (LoadingThreadProc).
    void StartLoadingThread();
    // Waits, in 20 ms steps, while a started loading thread has not finished.
    void WaitForLoadingThread();
    // Every pass: keeps the presented cursor at the mouse between frames.
    void TrackCursor();
    // --- Developer keys and overlays ---
    // The overlays DrawFrame puts in the bottom right corner: frames per second (refreshed once a
    // second), the mouse position, the time left in a played recording. Each made on first use;
    // nothing without a display.
    void DrawFpsOverlay();
    void DrawMousePosOverlay(int x, int y);
    void DrawDemoTimeOverlay();
    // Puts the overlay images onto the screen image (a frame being presented with overlays on).
    void DrawOverlaysOnScreen();
    // A message box of the 3D state, image and sound counts, video and texture memory.
    void ShowVideoStats();
    // The last drawn frame as "_screenshots/image<N>.png" in the data folder, N one above the
    // highest there.
    void TakeScreenshot();
    // Every registered image with its memory into "_dump" in the data folder: "imagelist.html",
    // a thumbnail and the picture of each. Nothing is written when the folder cannot be made
    // within 5 s (a message box says so).
    void DumpImages();
    // The time until now is not owed to the logic: accumulated time 0, last time now.
    void ResetTiming();
    // --- End of developer keys and overlays ---

    // ==== Window messages, focus, cursors and screen modes =======================================

    // Every message of both windows: finds the application in the window's user data and hands the
    // message to it (default handling when there is none).
    static std::int32_t WindowProc(platform::WindowHandle window, std::uint32_t message,
                                   std::uint32_t wParam, std::uint32_t lParam);
    // The application's answer to a message of one of its windows.
    std::int32_t HandleWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                     std::uint32_t wParam, std::uint32_t lParam);
    // Acts on the front of the queue (one entry, or all); whether entries remain.
    bool ProcessDeferredMessages(bool oneOnly);
    // Has focus = active and not minimised; reports a change to the widgets and the hooks.
    void UpdateFocus();
    // The main window minimised or restored (a live size message or its replay): a change mutes or
    // unmutes as the automatic mute says, a restore redraws everything; then UpdateFocus.
    void SetMinimized(bool minimized);
    // Before a button at (x, y), live or replayed: the widgets' mouse moves there only when it is
    // elsewhere or outside. A recording holds a move only where the mouse went, so a live button
    // that moved nothing must not drag either.
    void MoveMouseForButton(int x, int y);
    // Forgets every key held down, and Ctrl and Alt.
    void ClearKeyStates();
    // Initialises the display for the main window and maps the mouse; a display result code.
    int InitDisplay();
    void Set3DAcceleration(bool on, bool reinit);
    void SetCursorKind(int kind);
    int GetCursorKind() const { return mCursorKind; }
    void EnableCustomCursors(bool enabled);
    // Whether the display runs 3D; false while there is no display.
    bool Is3DAccelerated() const;
    // Whether the display's video-card test ran and found no failure.
    bool Passed3DTest();
    // Screensaver mode: the messages that start and end the screensaver; true when handled (with
    // result set).
    bool ScreensaverMessageFilter(std::uint32_t lParam, std::int32_t& result,
                                  platform::WindowHandle window, std::uint32_t message,
                                  std::uint32_t wParam);

    // ==== Settings store ==========================================================================

    // Value types.
    static constexpr std::uint32_t kRegString = 1;
    static constexpr std::uint32_t kRegDword = 4;
    enum class RegistryRoot { CurrentUser, LocalMachine };
    // A name may hold "\": what precedes the last one is a subkey. With an empty mRegistryKey every
    // read answers false and every write stores nothing and answers false.
    bool RegistryRead(const std::string& name, std::uint32_t& type, std::uint8_t* data,
                      std::uint32_t& size, RegistryRoot root = RegistryRoot::CurrentUser);
    bool RegistryWrite(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size);
    // A text value: its bytes without a terminating zero.
    bool RegistryWriteString(const std::string& name, const std::string& text);
    bool RegistryEraseValue(const std::u16string& name);
    // True only for a number value; value = it is not 0.
    bool RegistryReadBoolean(const std::string& name, bool& value);
    // The settings store itself, never recorded nor replayed (developer values such as the playback's
    // "DemoJumpTime").
    bool RegistryReadDirect(const std::string& name, std::uint32_t& type, std::uint8_t* data,
                            std::uint32_t& size);
    bool RegistryWriteDirect(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                             std::uint32_t size);
    // The numbered demos prefix + N + ".dmo" in the data folder: the highest N (0 when none); with
    // deleteOldest, once limit of them are there, the lowest one is deleted.
    int FindNumberedDemos(const std::string& prefix, int limit, bool deleteOldest);

    // ==== Input recording and playback ============================================================

    // Record kinds of group 0 (group 1 holds 0 relative mouse move and 1 mouse button).
    enum DemoKind {
        DEMO_MOUSE_MOVE = 0,
        DEMO_ACTIVATE = 1,
        DEMO_SIZE = 2,
        DEMO_KEY_DOWN = 3,
        DEMO_KEY_UP = 4,
        DEMO_KEY_CHAR = 5,
        DEMO_CLOSE = 6,
        DEMO_MOUSE_ENTER = 7,
        DEMO_MOUSE_EXIT = 8,
        DEMO_LOADING_COMPLETE = 9,
        DEMO_REGISTRY_READ = 11,
        DEMO_REGISTRY_WRITE = 12,
        DEMO_FILE_READ = 15,
        DEMO_HTTP_RESULT = 17,
        DEMO_SYNC = 18,
        DEMO_MOUSE_WHEEL = 21,
        DEMO_VIDEO_DATA = 23,
        // The window's close asked for (the wrapper's question instead of a close); no payload.
        DEMO_CLOSE_REQUEST = 24,
        DEMO_IDLE = 31,
    };
    static constexpr std::uint32_t kDemoMagic = 0x42BEEF78;
    static constexpr std::int32_t kDemoVersion = 2;

    // Recording: the header of a record at the current update count (fillers bridge gaps above 15).
    void WriteDemoTime();
    void WriteDemoRecordHeader(bool group1, int kind);
    // Playing: reads the next header when one is needed; whether that record is due now.
    bool ReadDemoTime();
    // Playing, the synchronous records: takes the next record whatever its time (logging once when
    // its kind is not the expected one); false when the events are used up or a close was taken.
    bool TakeDemoRecord(int expectedKind);
    // Replays the recorded input due now (only while playing).
    void ProcessDemoEvents();
    // Recording: the queued message as a record (from ProcessDeferredMessages).
    void RecordDemoMessage(const platform::WindowMessage& entry);
    // Recording: the mouse entered or left the window (the timer's check).
    void RecordMouseInWindow(bool entered);
    // Recording: the main thread saw the background loading finish.
    void RecordLoadingComplete();
    // Recording: the window's own close was asked for, before the application answers it (the
    // wrapper's window procedure answers it at once, outside the queue).
    void RecordDemoCloseRequest();
    // Playing: a recorded close request is due; the application asks what it asked when recording.
    // What its answer led to has records of its own (a close let through is a close record).
    virtual void ReplayDemoCloseRequest() {}
    // Writes the demo file (through a temporary file); the reader's error text on failure.
    bool WriteDemoFile();
    bool ReadDemoFile(std::string& error);
    // Recording: the name (Windows-1251) marks the current update in the file's marker list, which
    // the playback's marker dialog jumps to. Nothing otherwise: a played file brings its own markers.
    void AddDemoMarker(const std::string& name);
    // After every display initialisation: the refresh rate from the display; recorded.
    void RecordDisplayMode();
    // Playing: the display record that follows the main window's creation.
    void ReadDemoDisplayMode();
    // Recording writes the value; playing replaces it by the recorded one; otherwise unchanged.
    void DemoSyncBuffer(Buffer& buffer);
    void DemoSyncBool(bool& value);
    void DemoSyncString(std::string& text);
    // The whole file (through the archive layer when one is open); while playing and not bypassed,
    // the recorded contents or absence.
    bool ReadFileThroughDemo(const std::string& path, Buffer& out, bool bypassDemo = false);
    // The registry's records: recording writes the outcome, playing answers with it. A recorded
    // value larger than the caller's buffer reads false with its size.
    void DemoRecordRegistryRead(bool found, std::uint32_t type, const std::uint8_t* data, std::uint32_t size);
    bool DemoReplayRegistryRead(std::uint32_t& type, std::uint8_t* data, std::uint32_t& size);
    void DemoRecordRegistryWrite(bool succeeded);
    bool DemoReplayRegistryWrite();
    // A character typed while playing: the playback controls; true when it was one.
    bool HandlePlaybackChar(std::uint32_t character);
    // Music and effects each between silent and their saved volume.
    void ToggleSound();
    // The developer dialogs of playback (the keys J and L); modal, the timing resynchronised after.
    void ShowJumpToTime();
    void ShowMarkerList();
    // --- Recording and playback: records (demo) ---
    // A seed taken from the clock, recorded (kind 18) while recording and replaced by the recorded
    // one while playing: the seed source a recorded or played run gives the game.
    std::uint32_t DemoSyncSeed(std::uint32_t clockValue);
    // Playing: reads the header of the next record into the current one; false, with the events
    // ended, when no whole header is left.
    bool ReadDemoRecordHeader();
    // Playing: whether bits more bits are left for the current record's payload; when not, the
    // events end there (logged) as if they were used up.
    bool DemoPayloadFits(std::int64_t bits);
    // Playing: a record's 32-bit size and that many bytes; false, with the events ended, when they
    // do not fit in what is left.
    bool ReadDemoBlock(std::vector<std::uint8_t>& bytes);
    // Playing: no record is read any more; the update count then stays at the last record's time.
    void EndDemoEvents(const char* why);
    // Recording: the mouse at (x, y) in widget coordinates (clamped to what a record holds), as a
    // relative or absolute move when it changed, then the button's record when clickCode is not 0.
    void RecordDemoMouse(int x, int y, bool buttonDown, int clickCode);
    // The window message a replayed or written input record stands for, to DemoInputMessage.
    void DemoMouseMessage(bool button, bool down, int clickCode);
    // A replayed key or character to DemoInputMessage, with whether a widget used it.
    void DemoKeyboardMessage(std::uint32_t message, std::uint32_t wParam, bool usedByWidget);
    // --- End of recording and playback: records ---

    // ==== Images, texts, dialogs, clipboard =======================================================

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

    // When a handle let go of an entry's last reference: deletes every entry that no handle refers
    // to, together with its image.
    void PurgeSharedImages();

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

    // Button 1000 of a dialog reaches the button operations as dialog id + 2000, button 1001 as
    // dialog id + 3000; other buttons are ignored.
    void OnDialogButtonPressed(int dialogId, int buttonId) override;
    void OnDialogButtonReleased(int dialogId, int buttonId) override;

    // Narrow text is Windows-1251, converted at the clipboard's boundary. Nothing is copied, and
    // the text read is empty, while the clipboard cannot be opened.
    void CopyToClipboard(const std::string& text);
    std::string GetClipboardText();

    // Deletes the current manager and owns the given one: the wrapper puts its own in place.
    void SetResourceManager(ResourceManager* manager);

    // ==== Fields ==================================================================================

    // --- Identity ---
    // First word of the hardware-acceleration question titles.
    std::string mTitlePrefix;
    // The data folder is data_home()/company/product.
    std::string mCompanyName;
    std::string mProductName = "Product";
    // Title of both windows.
    std::u16string mTitle = u"ZestApp";
    // Where the settings are kept; empty: nowhere.
    std::string mRegistryKey;
    // Folder of the program file; Init makes it the working directory.
    std::string mProgramFolder;
    std::string mProductVersion;
    // Seed of the framework's random generator (the tick count at start-up).
    std::uint32_t mRandSeed = 0;
    // Milliseconds of the platform clock at construction.
    std::uint64_t mConstructionTime = 0;

    // --- Display ---
    // The logical screen size (640 x 480 until the application sets its own).
    std::int32_t mWidth = 640;
    std::int32_t mHeight = 480;
    // Bits per pixel of the screen: 32 -> XRGB8888, 16 -> RGB565, 15 -> 16-bit pixels in RGB555;
    // another depth fails to initialise.
    std::int32_t mColorDepth = 16;
    // The mode the user wants.
    bool mWantWindowed = true;
    // What the window really is.
    bool mIsWindowed = true;
    // A window is impossible (does not fit the desktop, or the desktop's depth is unusable):
    // requests for a window are ignored.
    bool mForceFullscreen = false;
    // The display refused full screen: afterwards an unusable window is fatal and Alt+Enter no
    // longer switches.
    bool mFullscreenFailed = false;
    // Last normal position of the framed window; -1: centred.
    std::int32_t mPreferredX = -1;
    std::int32_t mPreferredY = -1;
    // The drawing-area rectangle: Init sets (0, 0, width, height), InitDisplay centres it.
    Rect mScreenBounds;
    // From the display after each initialisation.
    std::uint32_t mRefreshRate = 100;
    // Set by the display when it clamped an unusable rate: updates are then never tied to it.
    bool mRefreshRateUnusable = false;
    // A window limits its frame rate to the refresh when wanted and not vetoed.
    bool mWindowedVSync = false;
    bool mVetoWindowedVSync = true;
    // 3D wanted (a stored choice exists, or 3D is on): the display runs its video-card test.
    bool mTest3D = false;
    // With no stored choice, the video-card test decides about 3D.
    bool auto_test_3d = false;
    // Thresholds for the video-card test.
    std::uint32_t mMinVidMemory = 6;
    std::uint32_t mRecVidMemory = 14;
    bool mWidenBuffer = false;
    bool mUseWindowAspect = false;
    Ratio mWindowAspect{4, 3};
    // False on a tablet PC.
    bool mPageFlippingAllowed = true;
    // The display draws into a separate video-memory surface (SetDisplayOption).
    bool mScreenInVideoMemory = false;
    // The program changed the 3D state during this run.
    bool mUserChanged3DSetting = false;

    // --- Windows ---
    platform::WindowHandle mHWnd = 0;
    // A message target only (music, notices).
    platform::WindowHandle mInvisHWnd = 0;
    // The registered message "<product>Notify" a second instance sends.
    std::uint32_t mNotifyMessage = 0;
    // Held for the life of the process by the first instance.
    std::unique_ptr<platform::InstanceLock> mInstanceLock;
    // A second instance hands over to the first.
    bool mOnlyAllowOneCopyToRun = true;
    // The thread that ran Init; other threads may not shut down directly.
    std::uint64_t mMainThreadId = 0;
    platform::CursorHandle mHandCursor = 0;
    platform::CursorHandle mDraggingCursor = 0;

    // --- Run state ---
    bool mShutdown = false;
    // Ends the current (possibly nested) loop.
    bool mExitLoop = false;
    bool mInMainLoop = false;
    // Set by HideApp: no drawing, arrow cursor.
    bool mHidden = false;
    bool mInitDone = false;
    bool mSettingsRead = false;
    bool mIsScreensaver = false;
    // Whether the screen may blank once loading completed.
    bool mAllowMonitorPowersave = true;
    // Linux reports no tablet PC, so no system caret is ever shown for text input.
    bool mTabletPC = false;
    // Shutdown asked by another thread; the next timing pass carries it out.
    std::atomic<bool> mForeignShutdownRequested{false};
    // What the program ends with once the loop is over (1 after a fatal error that shut it down).
    int mExitCode = 0;

    // --- Focus and input ---
    bool mActive = true;
    bool mMinimized = false;
    // Minimised by a size message (the display consults it).
    bool mMinimizedBySize = false;
    bool mMouseIn = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    // Losing the focus or minimising mutes.
    bool mMuteOnLostFocus = true;
    bool mSysPopupShown = false;
    bool mCtrlDown = false;
    bool mAltDown = false;
    bool mDebugKeysEnabled = false;
    bool mCustomCursorsEnabled = false;
    // The display's cursor image changed: the next frame is presented.
    bool mCursorImageChanged = false;
    // Tick of the last timer message and the start of the current run of them.
    std::uint32_t mLastTimerTime = 0;
    std::uint32_t mTimerRunStart = 0;
    std::uint32_t mLastUserInputTick = 0;
    // Input and state messages, taken from the front one per pass.
    std::list<DeferredMessage> mDeferredMessages;
    // What TakeInputUseCell hands out.
    std::shared_ptr<bool> mInputUseHandedOn;

    // --- Window messages: mouse capture, system cursors, screensaver closing ---
    // What the window layer was last told about the mouse capture.
    bool mMouseCaptured = false;
    // By platform::SystemCursor; made on first use, freed with the window layer.
    platform::CursorHandle mSystemCursors[10] = {};
    // Screensaver mode: the close was posted; the mouse position and the moves counted since the
    // start; the tick of the last monitor power command.
    bool mScreensaverClosing = false;
    std::int32_t mScreensaverMouseX = 0;
    std::int32_t mScreensaverMouseY = 0;
    std::int32_t mScreensaverMoveCount = 0;
    std::uint32_t mLastMonitorPowerTick = 0;
    // --- End of window messages ---

    // --- Cursor kinds ---
    // 11 and 12 show no system cursor (the program draws its own).
    enum CursorKind {
        CURSOR_ARROW = 0,
        CURSOR_HAND = 1,
        CURSOR_DRAGGING = 2,
        CURSOR_TEXT = 3,
        CURSOR_NO = 4,
        CURSOR_SIZEALL = 5,
        CURSOR_SIZENESW = 6,
        CURSOR_SIZENS = 7,
        CURSOR_SIZENWSE = 8,
        CURSOR_SIZEWE = 9,
        CURSOR_WAIT = 10,
        CURSOR_NONE = 11,
        CURSOR_CUSTOM = 12,
    };
    std::int32_t mCursorKind = 0;

    // --- Main loop timing ---
    // Milliseconds of logic time per update.
    std::int32_t mFrameTime = 10;
    // Factor on logic time: above 1 faster than real time.
    double mUpdateMultiplier = 1.0;
    // Real time not yet turned into updates, capped at 200 ms.
    double mUpdateFTimeAcc = 0.0;
    // Platform milliseconds of the last accumulation; 0: not started.
    std::uint32_t mLastTime = 0;
    // Fraction of an update carried over between frames when updates follow the refresh.
    double mVSyncFraction = 0.0;
    // 0 pump messages, 1 ready for timing, 2 an update just ran, 3 pass finished.
    std::int32_t mUpdateAppState = 0;
    // How deeply UpdateAppStep calls are nested (loops run inside updates).
    std::int32_t mUpdateAppDepth = 0;
    // 0 normal, 1 run one update and stop, 2 stopped.
    std::int32_t mStepMode = 0;
    bool mPaused = false;
    std::int32_t mNonDrawCount = 0;
    bool mHasPendingDraw = true;
    bool mLastDrawWasEmpty = false;
    bool mDrawing = false;
    std::int32_t mUpdateCount = 0;
    std::int32_t mDrawCount = 0;
    std::int32_t mSleepCount = 0;
    std::int32_t mDrawTime = 0;
    std::int32_t mScreenBltTime = 0;
    std::int32_t mRedrawCount = 0;
    std::int32_t mChangedUpdateCount = 0;
    std::uint32_t mLastPresentTime = 0;
    std::uint32_t mNextDrawTime = 0;
    // One logic pass per display refresh instead of per step (the game switches it on).
    bool sync_updates_to_refresh = false;
    // Updates tied to the refresh ran too fast three checks in a row: back to timed steps.
    bool mVSyncBroken = false;
    std::int32_t mVSyncBrokenCount = 0;
    std::uint32_t mVSyncBrokenTestStartTick = 0;
    std::int32_t mVSyncBrokenTestUpdates = 0;
    // Platform milliseconds when the loop started.
    std::uint32_t mRunStartTime = 0;
    // No updates, drawing or presents while set.
    bool mScreensaverMayBeRunning = false;
    // No drawing until Redraw succeeds again.
    bool mDisplayLost = false;
    std::uint32_t mLastRecoveryAttempt = 0;
    std::uint32_t mLastScreensaverCheck = 0;
    // (step depth, widget) in queueing order.
    std::list<std::pair<int, Widget*>> mSafeDeleteList;

    // --- Background loading ---
    bool mAutoStartLoadingThread = true;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    // The main thread saw the completion (LoadingThreadCompleted ran).
    bool mLoaded = false;
    // While loading, the main thread gives the loader about twice its own time.
    std::atomic<bool> mLoadingPacing{false};
    // Set by a derived class for GetLoadingProgress.
    std::atomic<std::int32_t> mNumLoadingThreadTasks{0};
    std::atomic<std::int32_t> mCompletedLoadingThreadTasks{0};

    // --- Command line ---
    bool mCmdLineParsed = false;

    // --- Input recording and playback ---
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    std::string mDemoFilePrefix = "zestapp";
    std::string mDemoFileName = "zestapp.dmo";
    // The records; while playing read from the start.
    Buffer mDemoBuffer;
    // Updates of the played file.
    std::int32_t mDemoLength = 0;
    std::int32_t mDemoMouseX = 0;
    std::int32_t mDemoMouseY = 0;
    // Update number of the current record.
    std::int32_t mLastDemoEventTime = 0;
    // Playing: the next record's header is still to be read.
    bool mDemoNeedsCommand = true;
    // Group and kind of the current record.
    bool mDemoIsShortCmd = false;
    std::int32_t mDemoCmdNum = 0;
    bool mDemoLoadingComplete = false;
    // A close was taken from the queue (stops demo reading).
    bool mManualShutdown = false;
    // (name, update number), in order.
    std::vector<std::pair<std::string, std::int32_t>> mDemoMarkerList;
    std::int32_t mFastForwardToUpdateNum = 0;
    bool mFastForwardToEnd = false;
    bool mFastForwardStep = false;
    // --- Playback in the loop ---
    // ToggleSound put the volumes aside: Shutdown gives them back.
    bool mSoundToggled = false;
    // Fast-forward holds the sound (an automatic mute) until it ends.
    bool mFastForwardSoundHeld = false;
    // Platform milliseconds of the last fast-forward present; taken by the first fast-forward.
    bool mFastForwardDrawTimeTaken = false;
    std::uint32_t mLastFastForwardDrawTime = 0;
    // --- End of playback in the loop ---
    // --- Recording and playback: records (demo) ---
    // A synchronous record of another kind than expected was taken (logged once).
    bool mDemoKindMismatchLogged = false;
    // --- End of recording and playback: records ---

    // --- Opening a web address ---
    bool mIsOpeningURL = false;
    bool mShutdownOnURLOpen = false;
    std::string mOpeningURL;
    std::uint32_t mOpeningURLTime = 0;

    // --- Services: message boxes, the screensaver's log, the playback's dialogs ---
    // The first line of a run was written to "ScrError.txt" (later lines are appended).
    bool mScreensaverLogStarted = false;
    // --- End of services ---

    // --- Crash reports ---
    // Platform milliseconds when the loop last gave the crash report the application's text and the
    // recording's head.
    std::uint64_t mLastCrashReportRefresh = 0;
    // --- End of crash reports ---

    // --- Owned objects ---
    DDInterface* mDDInterface = nullptr; // owned; made by CreateMainWindow
    // Made by the constructor, deleted by the destructor after the open dialogs.
    WidgetManager* mWidgetManager = nullptr;
    // Made by the constructor, deleted by the destructor after the widget manager.
    ResourceManager* mResourceManager = nullptr;
    // The system's clipboard unless a test puts its own in; not owned.
    platform::Clipboard* mClipboard = nullptr;
    std::map<int, Dialog*> mDialogMap;
    // In opening order.
    std::list<Dialog*> mDialogList;

    // --- Images ---
    // Entry i = min(i, 255): additive drawing indexes it with the sum of two 8-bit channels.
    std::uint8_t AddSaturationTable[512] = {};
    std::set<MemoryImage*> mMemoryImageSet; // not owned
    // std::map keeps entry addresses stable, and handles hold them.
    std::map<SharedImageKey, SharedImage> mSharedImageMap;
    std::atomic<bool> mCleanupSharedImages{false};
    std::map<std::string, std::u16string> mStringTable;

    // --- Sound effects ---
    // Both off unless the application sets them before the manager is made: no sound at all (no
    // audio device is opened), and the alternative decoders (effects load from MP3 files too).
    bool mNoSound = false;
    bool mUseFMOD = false;
    // Owned; made at start-up, deleted by the destructor.
    SoundManager* mSoundManager = nullptr;

    // --- Music and the sound facade ---
    // Owned; made at start-up through CreateMusicInterface, deleted by the destructor.
    MusicInterface* mMusicInterface = nullptr;
    // 0..1, given to the music interface and the sound manager unless muted.
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    // Put aside while sound is toggled off during a playback.
    double mSavedMusicVolume = 0.0;
    double mSavedSfxVolume = 0.0;
    // Mutes in force; the automatic ones (focus lost, minimised) are counted in both.
    std::int32_t mMuteCount = 0;
    std::int32_t mAutoMuteCount = 0;

    // --- Developer keys and overlays ---
    // Overlays on, and which one: 0 the frame rate, 1 the mouse position.
    bool mShowFPS = false;
    std::int32_t mShowFPSMode = 0;
    // The frame-rate overlay: frames counted since its stopwatch started, the rate shown, and a
    // refresh asked for (drawn at the next frame, showing 0).
    std::int32_t mFPSCount = 0;
    std::int32_t mFPSDisplay = 0;
    bool mForceFPSDraw = false;
    // Platform milliseconds of the last demo-time overlay; 0: not drawn yet.
    std::uint32_t mDemoTimeDrawTime = 0;
    // Their font, images and stopwatch (shared: the owner needs no complete type).
    struct DebugOverlays;
    std::shared_ptr<DebugOverlays> mDebugOverlays;
    // The overlay images' width: 50, or wider where the font's widest overlay text needs it.
    static int DebugOverlayWidth(Font& font);
    // --- End of developer keys and overlays ---

private:
    // Makes the display object (no window) when there is none.
    void EnsureDisplay();
    // Puts the framed main window at the preferred position, kept inside the desktop's work area
    // (centred without one).
    void PlaceFramedMainWindow();
    // At destruction: asks whether to keep 3D when the program switched it on, or when 3D drawing
    // failed during the run.
    void ConfirmHardwareAcceleration();
    // Clears the window's user data, destroys it and sets the handle to 0.
    static void DestroyAppWindow(platform::WindowHandle& window);
    // The timing pass's draw decision: draws a pending update, else sleeps until the next update
    // is due (false when that sleep is not allowed).
    bool DrawDecision(double frameTime, bool allowSleep, std::int32_t& slept);
    // After a failed present: remakes the display, or goes full screen when a window cannot work.
    void RecoverDisplay(std::uint32_t now);

    // Init started the video system (the destructor stops it).
    bool mVideoStarted = false;

    // The background loading thread (shared: its owner needs no complete type).
    struct LoadingThread;
    std::shared_ptr<LoadingThread> mLoadingThread;

    LockSection mEarlyLock;

    // --- Playback in the loop ---
    // While recording or playing updates keep to their own rhythm: one draw after each, never tied
    // to the refresh.
    bool DemoTiming() const { return mRecordingDemo || mPlayingDemo; }
    // Playing, every record replayed and the last one's update reached: nothing will change again.
    bool DemoEventsUsedUp() const
    {
        return mPlayingDemo && mDemoNeedsCommand && mDemoBuffer.AtEnd() && mUpdateCount == mLastDemoEventTime;
    }
    // Playing, fast-forward: updates until the target, each drawn, presented once a second; true when
    // this pass was taken by it.
    bool FastForwardDemo();
    // The changed widgets onto the screen image without presenting.
    void DrawWidgetsOnly();
    // --- End of playback in the loop ---
};

} // namespace Zest
