// Window messages, focus, cursors and screen modes.
#include "framework/app/ZestAppBase.h"

#include <algorithm>
#include <cstring>

#include "base/Encoding.h"
#include "base/Log.h"
#include "framework/app/TextFormat.h"
#include "framework/app/WindowPlacement.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"

namespace Zest {

namespace {

velko::Logger s_log_info("Zest.Window", velko::Logger::info_flag);
velko::Logger s_log_warning("Zest.Window", velko::Logger::warning_flag);

using namespace platform;

// Not among the layer's numbers: only the screensaver filter knows them.
constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
constexpr std::uint32_t SC_NEXTWINDOW = 0xF040;
constexpr std::uint32_t SC_PREVWINDOW = 0xF050;

// The window timer that drives the mouse-leave test and the time-outs.
constexpr std::uint32_t kStepTimerId = 100;
// Mouse moves a screensaver lets pass before it closes.
constexpr std::int32_t kScreensaverMovesAllowed = 3;
// After a monitor power command the screen may wake by itself: input is ignored that long.
constexpr std::uint32_t kMonitorPowerQuietMs = 1000;

// The desktop's area for windows (without its panels), else the whole desktop.
Rect DesktopWorkArea()
{
    const DesktopInfo desktop = platform::desktop_info();
    return desktop.has_work_area ? Rect(desktop.work_area.mLeft, desktop.work_area.mTop,
                                        desktop.work_area.mRight - desktop.work_area.mLeft,
                                        desktop.work_area.mBottom - desktop.work_area.mTop)
                                 : Rect(0, 0, desktop.width, desktop.height);
}

std::uint32_t Tick()
{
    return static_cast<std::uint32_t>(platform::now_ms());
}

bool IsQueuedKind(std::uint32_t message)
{
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
    case WM_ACTIVATEAPP:
        return true;
    default:
        return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
    }
}

// The button messages: the widget manager's click code, and the button's bit among those it
// holds pressed.
struct ButtonMessage {
    std::uint32_t message;
    bool down;
    int clickCode;
    std::int32_t bit;
};

constexpr ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, true, 1, 1},   {WM_LBUTTONDBLCLK, true, 2, 1}, {WM_RBUTTONDOWN, true, -1, 2},
    {WM_RBUTTONDBLCLK, true, -2, 2}, {WM_MBUTTONDOWN, true, 3, 4},  {WM_LBUTTONUP, false, 1, 1},
    {WM_RBUTTONUP, false, -1, 2},   {WM_MBUTTONUP, false, 3, 4},
};

// Keys and characters: what the widgets may use.
bool IsKeyboardKind(std::uint32_t message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
           message == WM_CHAR;
}

// Whether a widget used the queued key or character, for whoever shares its cell.
void NoteInputUse(const DeferredMessage& entry, bool used)
{
    if (entry.mUsedByWidget)
        *entry.mUsedByWidget = used;
}

bool IsSettingsKind(std::uint32_t message)
{
    return message == WM_SETTINGCHANGE || message == WM_DISPLAYCHANGE;
}

bool IsCtrlKey(std::uint32_t key)
{
    return key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL;
}

bool IsAltKey(std::uint32_t key)
{
    return key == VK_MENU || key == VK_LMENU || key == VK_RMENU;
}

void SetMouseCapture(ZestAppBase& app, bool on)
{
    app.mMouseCaptured = on;
    platform::capture_mouse(on);
}

// The system cursor of a kind, or none for 11 and 12 (the program draws its own).
bool SystemCursorOfKind(int kind, SystemCursor& cursor)
{
    switch (kind) {
    case ZestAppBase::CURSOR_TEXT: cursor = SystemCursor::IBeam; return true;
    case ZestAppBase::CURSOR_NO: cursor = SystemCursor::No; return true;
    case ZestAppBase::CURSOR_SIZEALL: cursor = SystemCursor::SizeAll; return true;
    case ZestAppBase::CURSOR_SIZENESW: cursor = SystemCursor::SizeNESW; return true;
    case ZestAppBase::CURSOR_SIZENS: cursor = SystemCursor::SizeNS; return true;
    case ZestAppBase::CURSOR_SIZENWSE: cursor = SystemCursor::SizeNWSE; return true;
    case ZestAppBase::CURSOR_SIZEWE: cursor = SystemCursor::SizeWE; return true;
    case ZestAppBase::CURSOR_WAIT: cursor = SystemCursor::Wait; return true;
    case ZestAppBase::CURSOR_NONE:
    case ZestAppBase::CURSOR_CUSTOM: return false;
    default: cursor = SystemCursor::Arrow; return true;
    }
}

CursorHandle SystemCursorHandle(ZestAppBase& app, SystemCursor kind)
{
    CursorHandle& handle = app.mSystemCursors[static_cast<int>(kind)];
    if (handle == 0)
        handle = platform::create_system_cursor(kind);
    return handle;
}

// The fatal end of a display that cannot be initialised at all.
[[noreturn]] void FailDisplay(ZestAppBase& app, int result)
{
    std::u16string text = app.GetString("FAILED_INIT_DIRECTDRAW", u"Failed to initialize DirectDraw: ");
    text += velko::utf8_to_utf16(DDInterface::ResultCodeName(result));
    text += u" ";
    if (app.mDDInterface != nullptr)
        text += velko::utf8_to_utf16(app.mDDInterface->mLastError);
    s_log_warning << velko::utf16_to_utf8(text) << std::endl;
    app.ShowFatalError(text);
    ZestAppBase::ExitProcessNow(1);
}

// A window cannot show the desktop's colour depth and full screen failed too.
[[noreturn]] void FailColorDepth(ZestAppBase& app)
{
    app.ShowFatalError(app.GetString("PLEASE_SET_COLOR_DEPTH", u"Please set your desktop color depth to 16 bit."));
    ZestAppBase::ExitProcessNow(1);
}

// Gives the widget manager the display's (new) screen image and redraws everything on it.
void AttachScreenImage(ZestAppBase& app)
{
    app.mWidgetManager->mImage = app.mDDInterface->GetScreenImage();
    app.mWidgetManager->MarkAllDirty();
}

} // namespace

// ---- The window procedure --------------------------------------------------------------------

std::int32_t ZestAppBase::WindowProc(platform::WindowHandle window, std::uint32_t message,
                                     std::uint32_t wParam, std::uint32_t lParam)
{
    auto* app = static_cast<ZestAppBase*>(platform::window_user_data(window));
    if (app == nullptr)
        return platform::default_window_proc(window, message, wParam, lParam);
    return app->HandleWindowMessage(window, message, wParam, lParam);
}

std::int32_t ZestAppBase::HandleWindowMessage(platform::WindowHandle window, std::uint32_t message,
                                              std::uint32_t wParam, std::uint32_t lParam)
{
    // A cell is handed on only for the message that queued it.
    mInputUseHandedOn.reset();
    if (mIsScreensaver) {
        std::int32_t result = 0;
        if (ScreensaverMessageFilter(lParam, result, window, message, wParam))
            return result;
    }

    switch (message) {
    case WM_DESTROY:
        DebugPrintf(u"DESTROYED HWND: %d\r\n", static_cast<int>(window));
        return default_window_proc(window, message, wParam, lParam);
    case WM_ENABLE:
        mWindowDisabled = wParam == 0;
        return default_window_proc(window, message, wParam, lParam);
    case WM_PAINT:
        if (!mInitDone || mHidden)
            return default_window_proc(window, message, wParam, lParam);
        if (mInMainLoop)
            Redraw(nullptr);
        return 0;
    case WM_QUERYOPEN:
        if (!CanRestoreWindow())
            return 0;
        return default_window_proc(window, message, wParam, lParam);
    case WM_ENDSESSION:
        Shutdown();
        return default_window_proc(window, message, wParam, lParam);
    case WM_SETCURSOR:
        if (!mHidden)
            ApplyCursor();
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCLBUTTONDOWN: {
        // The system's move and size loop runs inside: its time is not owed to the logic.
        const std::int32_t result = default_window_proc(window, message, wParam, lParam);
        ResetTiming();
        return result;
    }
    case WM_SYSCHAR:
        if (HandleSysChar(wParam))
            return 0;
        return default_window_proc(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0u) {
        case SC_SCREENSAVE:
            if (!(mLoaded && mIsWindowed))
                return 0;
            break;
        case SC_MONITORPOWER:
            mLastMonitorPowerTick = Tick();
            if (!(mAllowMonitorPowersave && mLoaded))
                return 0;
            break;
        default: break;
        }
        return default_window_proc(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
        if (!mPlayingDemo && window == mHWnd)
            mActive = wParam != 0;
        break;
    default:
        if (mNotifyMessage != 0 && message == mNotifyMessage && window == mHWnd) {
            BringToForeground(wParam, lParam);
            return 0;
        }
        break;
    }

    if (!IsQueuedKind(message))
        return default_window_proc(window, message, wParam, lParam);
    // Behind a system message box nothing reaches the widgets; a close still never destroys.
    if (mSysPopupShown)
        return message == WM_CLOSE ? 0 : default_window_proc(window, message, wParam, lParam);

    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        if (IsCtrlKey(wParam))
            mCtrlDown = true;
        if (IsAltKey(wParam))
            mAltDown = true;
        if (HandleHotKey(wParam, mCtrlDown, mAltDown))
            return 0;
    } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        if (IsCtrlKey(wParam))
            mCtrlDown = false;
        if (IsAltKey(wParam))
            mAltDown = false;
    }
    // A replay takes its input from the file: live characters are the playback's controls, live
    // key downs the developer's keys (both still queued, where only a close acts).
    if (mPlayingDemo) {
        if (message == WM_CHAR)
            HandlePlaybackChar(wParam);
        else if (message == WM_KEYDOWN)
            HandleDebugKey(wParam);
    }

    bool queue = true;
    if (!mDeferredMessages.empty()) {
        const std::uint32_t last = mDeferredMessages.back().message;
        if (last == WM_CLOSE || (message == WM_TIMER && last == WM_TIMER))
            queue = false;
    }
    if (queue && IsSettingsKind(message)) {
        queue = std::none_of(mDeferredMessages.begin(), mDeferredMessages.end(),
                             [](const WindowMessage& entry) { return IsSettingsKind(entry.message); });
    }
    if (queue) {
        DeferredMessage entry(window, message, wParam, lParam);
        if (IsKeyboardKind(message)) {
            entry.mUsedByWidget = std::make_shared<bool>(false);
            mInputUseHandedOn = entry.mUsedByWidget;
        }
        mDeferredMessages.push_back(std::move(entry));
    }

    switch (message) {
    case WM_SIZE:
        mMinimizedBySize = wParam == SIZE_MINIMIZED;
        break;
    case WM_SYSKEYDOWN:
        if (wParam != VK_F4)
            return 0;
        break;
    case WM_CLOSE:
        CloseRequestAsync();
        return 0;
    default: break;
    }
    return default_window_proc(window, message, wParam, lParam);
}

// ---- The deferred queue ----------------------------------------------------------------------

bool ZestAppBase::ProcessDeferredMessages(bool oneOnly)
{
    while (!mDeferredMessages.empty()) {
        // Taken off first: acting on it may queue more (a mode switch sends messages of its own).
        const DeferredMessage entry = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        const bool mainWindow = entry.window == mHWnd;
        if (mRecordingDemo && !mShutdown) {
            // The record's message reaches the wrapper before the widgets have had it: the cell
            // is filled below, before the wrapper's next step reads it.
            mInputUseHandedOn = entry.mUsedByWidget;
            RecordDemoMessage(entry);
            mInputUseHandedOn.reset();
        }

        if (!mPlayingDemo) {
            switch (entry.message) {
            case WM_MOVE:
                if (mainWindow && mWantWindowed && !platform::is_minimized(mHWnd) &&
                    !platform::is_fullscreen(mHWnd)) {
                    std::int32_t x = 0, y = 0;
                    if (platform::window_position(mHWnd, x, y)) {
                        mPreferredX = x;
                        mPreferredY = y;
                    }
                }
                break;
            case WM_SIZE:
                if (!mainWindow || mShutdown)
                    break;
                SetMinimized(entry.wParam == SIZE_MINIMIZED);
                if (entry.wParam == SIZE_MAXIMIZED)
                    SwitchScreenMode(false);
                break;
            case WM_SETTINGCHANGE:
            case WM_DISPLAYCHANGE:
                mWidgetManager->OnSystemColorsChangedAll();
                mWidgetManager->MarkAllDirty();
                break;
            case WM_ACTIVATEAPP:
                if (!mainWindow || mHidden || mShutdown)
                    break;
                UpdateFocus();
                if (mActive && !mIsWindowed)
                    mWidgetManager->MarkAllDirty();
                // The browser came up and took the activation.
                if (mIsOpeningURL && !mActive)
                    UrlOpenSucceeded(mOpeningURL);
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                mLastUserInputTick = mLastTimerTime;
                if (entry.message == WM_SYSKEYDOWN && entry.wParam == VK_RETURN && !mForceFullscreen &&
                    !mFullscreenFailed) {
                    SwitchScreenMode(!mWantWindowed);
                    ClearKeyStates();
                    break;
                }
                const int key = static_cast<int>(entry.wParam);
                if (key == 'D' && mWidgetManager->IsKeyDown(VK_CONTROL) && mWidgetManager->IsKeyDown(VK_MENU)) {
                    // The system's menu sound has no counterpart here.
                    mDebugKeysEnabled = !mDebugKeysEnabled;
                    s_log_info << "debug keys " << (mDebugKeysEnabled ? "on" : "off") << std::endl;
                }
                if (!mDebugKeysEnabled || !HandleDebugKey(entry.wParam))
                    NoteInputUse(entry, mWidgetManager->OnKeyDown(key));
                break;
            }
            case WM_KEYUP:
            case WM_SYSKEYUP:
                mLastUserInputTick = mLastTimerTime;
                NoteInputUse(entry, mWidgetManager->OnKeyUp(static_cast<int>(entry.wParam)));
                break;
            case WM_CHAR:
                mLastUserInputTick = mLastTimerTime;
                NoteInputUse(entry, mWidgetManager->OnKeyChar(static_cast<char16_t>(entry.wParam)));
                break;
            case WM_TIMER: {
                if (!mInMainLoop || mHidden)
                    break;
                const std::uint32_t now = Tick();
                if (now - mLastTimerTime > 500)
                    mTimerRunStart = now;
                mLastTimerTime = now;
                // A pending address, judged only after 5 s of steady ticks (time spent stalled is not
                // the browser's): losing the activation means it came up, 12 s still active that it did
                // not.
                if (mIsOpeningURL && now - mTimerRunStart > 5000) {
                    const std::uint32_t opened = now - mOpeningURLTime;
                    if (opened > 8000 && !mActive)
                        UrlOpenSucceeded(mOpeningURL);
                    else if (opened > 12000 && mActive)
                        UrlOpenFailed(mOpeningURL);
                }
                // The layer gives the mouse in display coordinates, the client area's own.
                std::int32_t x = 0, y = 0;
                platform::mouse_position(x, y);
                const bool inside = platform::window_under_mouse() == mHWnd && mDDInterface != nullptr &&
                                    x >= 0 && y >= 0 && x < mDDInterface->mDisplayWidth &&
                                    y < mDDInterface->mDisplayHeight;
                if (inside == mMouseIn)
                    break;
                if (mRecordingDemo)
                    RecordMouseInWindow(inside);
                if (inside) {
                    mMouseIn = true;
                    ApplyCursor();
                } else {
                    mWidgetManager->MapMousePoint(x, y);
                    mWidgetManager->OnMouseExit(x, y);
                    mMouseIn = false;
                    ApplyCursor();
                }
                break;
            }
            case WM_MOUSEWHEEL:
                mWidgetManager->OnMouseWheel(
                    static_cast<std::int8_t>(platform::high_word_signed(entry.wParam) / WHEEL_DELTA));
                break;
            default:
                if (entry.message < WM_MOUSEMOVE || entry.message > WM_MBUTTONUP || mHidden)
                    break;
                int x = platform::low_word_signed(entry.lParam);
                int y = platform::high_word_signed(entry.lParam);
                mWidgetManager->MapMousePoint(x, y);
                mLastUserInputTick = mLastTimerTime;
                if (entry.message == WM_MOUSEMOVE)
                    mWidgetManager->OnMouseMove(x, y);
                else
                    MoveMouseForButton(x, y);
                if (!mMouseIn) {
                    if (mRecordingDemo)
                        RecordMouseInWindow(true);
                    mMouseIn = true;
                    ApplyCursor();
                }
                for (const ButtonMessage& button : kButtonMessages) {
                    if (button.message != entry.message)
                        continue;
                    if (button.down) {
                        SetMouseCapture(*this, true);
                        mWidgetManager->OnMouseDown(x, y, button.clickCode);
                    } else {
                        // The capture stays while another button is still held.
                        if ((mWidgetManager->mDownButtons & ~button.bit) == 0)
                            SetMouseCapture(*this, false);
                        mWidgetManager->OnMouseUp(x, y, button.clickCode);
                    }
                }
                break;
            }
        }

        if (entry.message == WM_CLOSE && (mainWindow || entry.window == mInvisHWnd)) {
            mManualShutdown = true;
            Shutdown();
        }
        if (oneOnly)
            break;
    }
    return !mDeferredMessages.empty();
}

// ---- Focus and keys --------------------------------------------------------------------------

void ZestAppBase::UpdateFocus()
{
    const bool hasFocus = mActive && !mMinimized;
    if (hasFocus == mHasFocus)
        return;
    mHasFocus = hasFocus;
    if (hasFocus) {
        if (mMuteOnLostFocus)
            Unmute(true);
        mWidgetManager->OnAppFocusGained();
        GotFocus();
    } else {
        if (mMuteOnLostFocus)
            Mute(true);
        mWidgetManager->OnAppFocusLost();
        LostFocus();
        SetMouseCapture(*this, false);
        mWidgetManager->CancelMouseDown();
    }
}

void ZestAppBase::SetMinimized(bool minimized)
{
    if (minimized != mMinimized) {
        mMinimized = minimized;
        if (minimized) {
            if (mMuteOnLostFocus)
                Mute(true);
        } else {
            if (mMuteOnLostFocus)
                Unmute(true);
            mWidgetManager->MarkAllDirty();
        }
    }
    UpdateFocus();
}

void ZestAppBase::MoveMouseForButton(int x, int y)
{
    if (!mWidgetManager->mMouseIn || x != mWidgetManager->mLastMouseX || y != mWidgetManager->mLastMouseY)
        mWidgetManager->OnMouseMove(x, y);
}

void ZestAppBase::ClearKeyStates()
{
    std::fill(std::begin(mWidgetManager->mKeyDown), std::end(mWidgetManager->mKeyDown), false);
    mCtrlDown = false;
    mAltDown = false;
}

// ---- The main window and its display ---------------------------------------------------------

void ZestAppBase::CreateMainWindow()
{
    // Without video (images made before start-up, programs and tests without a window) there is
    // only the display object, on which images are made and drawn.
    if (!platform::video_running()) {
        EnsureDisplay();
        return;
    }
    const bool firstWindow = mHWnd == 0;
    // The screen image goes with the display's next initialisation.
    mWidgetManager->mImage = nullptr;

    const bool windowed = mPlayingDemo || mWantWindowed;
    WindowRequest request;
    request.title = mTitle;
    request.client_width = mWidth;
    request.client_height = mHeight;
    request.fullscreen = !windowed;
    // A full screen shows at once; a window waits for Start (or the mode switch) to show it.
    request.shown = !windowed || (!firstWindow && platform::is_visible(mHWnd));

    // The frame is known only once the window exists: placed by the client size first, by the
    // outer size below.
    if (windowed)
        PlaceMainWindow(DesktopWorkArea(), mWidth, mHeight, mPreferredX, mPreferredY, request.x, request.y);

    // The window stays and changes its mode; its renderer goes with the display's initialisation.
    if (firstWindow) {
        mHWnd = platform::create_window(request, &ZestAppBase::WindowProc);
        if (mHWnd == 0) {
            EnsureDisplay();
            mDDInterface->mLastError = "CreateWindow: " + platform::error_text();
            FailDisplay(*this, DDInterface::RESULT_FAIL);
        }
        platform::set_window_icon(mHWnd);
    } else if (!platform::configure_window(mHWnd, request)) {
        // The display finds the window in the wrong mode and says so.
        s_log_warning << "the main window kept its mode: " << platform::error_text() << std::endl;
    }
    if (windowed)
        PlaceFramedMainWindow();
    mIsWindowed = windowed;
    platform::set_window_user_data(mHWnd, this);

    if (firstWindow) {
        EnsureDisplay();
        bool is3D = false;
        if (RegistryReadBoolean("Is3D", is3D)) {
            // A stored choice replaces the automatic test.
            if (auto_test_3d) {
                auto_test_3d = false;
                mTest3D = true;
            }
            if (is3D)
                mTest3D = true;
            mDDInterface->mUse3D = is3D;
        }
    }

    const int result = InitDisplay();
    // A fresh verdict of the video-card test replaces the stored choice.
    if (mDDInterface->mFreshVerdict)
        RegistryEraseValue(u"Is3D");

    if (windowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
        if (mFullscreenFailed)
            FailColorDepth(*this);
        mForceFullscreen = true;
        SwitchScreenMode(false);
        return;
    }
    if (!windowed &&
        (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
        // A window is impossible too: nothing would ever be shown.
        if (mForceFullscreen)
            FailDisplay(*this, result);
        mFullscreenFailed = true;
        SwitchScreenMode(true);
    } else if (result == DDInterface::RESULT_3D_FAIL || (result != DDInterface::RESULT_OK && Is3DAccelerated())) {
        Set3DAcceleration(false, true);
        // The window still needs its timer and focus state below.
        if (!mDDInterface->mReady)
            return;
    } else if (result != DDInterface::RESULT_OK) {
        FailDisplay(*this, result);
    }

    const bool wasActive = mActive;
    mActive = platform::active_window() == mHWnd;
    mMinimizedBySize = false;
    if (mMinimized) {
        mMinimized = false;
        if (mMuteOnLostFocus)
            Unmute(true);
        UpdateFocus();
    }
    if (mActive != wasActive)
        UpdateFocus();
    ReinitAllImages();
    AttachScreenImage(*this);
    platform::set_timer(mHWnd, kStepTimerId, static_cast<std::uint32_t>(mFrameTime));
}

int ZestAppBase::InitDisplay()
{
    EnsureDisplay();
    // The display's initialisation deletes the screen image; the callers attach the new one.
    mWidgetManager->mImage = nullptr;
    PreDisplayInit();
    DropAllNativeImageData();
    const int result = mDDInterface->Init(mHWnd, mIsWindowed);
    RecordDisplayMode();
    if (result != DDInterface::RESULT_OK)
        return result;
    // The buffer centred in the logical screen; the frame lies at the target rectangle.
    const std::int32_t bufferWidth = mDDInterface->mBufferWidth;
    const std::int32_t bufferHeight = mDDInterface->mBufferHeight;
    mScreenBounds = Rect((mWidth - bufferWidth) / 2, (mHeight - bufferHeight) / 2, bufferWidth, bufferHeight);
    mWidgetManager->SetCoordinateMapping(mScreenBounds, mDDInterface->mTargetRect);
    PostDisplayInit();
    return DDInterface::RESULT_OK;
}

void ZestAppBase::Set3DAcceleration(bool on, bool reinit)
{
    if (mDDInterface == nullptr || mDDInterface->mUse3D == on)
        return;
    mUserChanged3DSetting = true;
    mDDInterface->mUse3D = on;
    if (!reinit)
        return;
    const int result = InitDisplay();
    if (result != DDInterface::RESULT_OK) {
        if (!on)
            FailDisplay(*this, result);
        Set3DAcceleration(false, true);
        return;
    }
    ReinitAllImages();
    AttachScreenImage(*this);
}

void ZestAppBase::PlaceFramedMainWindow()
{
    const FrameBorders borders = platform::window_borders(mHWnd);
    std::int32_t x = 0;
    std::int32_t y = 0;
    PlaceMainWindow(DesktopWorkArea(), mWidth + borders.left + borders.right, mHeight + borders.top + borders.bottom,
                    mPreferredX, mPreferredY, x, y);
    platform::set_window_position(mHWnd, x, y);
}

namespace {

// The window's point that the widgets' mapping takes to the screen's point: the middle of the
// screen point's pixels, so that mapping it again gives the point.
void UnmapMousePoint(const WidgetManager& widgets, int& x, int& y)
{
    const Rect& from = widgets.mMouseSourceRect;
    const Rect& to = widgets.mMouseDestRect;
    if (from.mWidth == 0 || from.mHeight == 0 || to.mWidth == 0 || to.mHeight == 0)
        return;
    x = int((2 * (std::int64_t(x) - to.mX) + 1) * from.mWidth / (2 * std::int64_t(to.mWidth)) + from.mX);
    y = int((2 * (std::int64_t(y) - to.mY) + 1) * from.mHeight / (2 * std::int64_t(to.mHeight)) + from.mY);
}

} // namespace

void ZestAppBase::SwitchScreenMode(bool wantWindowed, bool is3D, bool force)
{
    if (mForceFullscreen)
        wantWindowed = false;
    if (wantWindowed == mWantWindowed && !force) {
        Set3DAcceleration(is3D, true);
        return;
    }
    // What the pointer rests on stays under it: a window opens around it as far as the desktop's
    // work area lets it, and the pointer is put back on it wherever the screen ends up. Otherwise
    // the next click lands on whatever the switch moved there (a dialog's box the player has just
    // ticked jumps away from under the pointer).
    platform::PointerPlace pointer;
    const bool keepPointer = !mPlayingDemo && mHWnd != 0 && platform::pointer_on_client(mHWnd, pointer);
    // The point of the screen under it, through the widgets' mapping of the window's coordinates.
    int screenX = pointer.x;
    int screenY = pointer.y;
    if (keepPointer) {
        mWidgetManager->MapMousePoint(screenX, screenY);
        // A window shows the screen one to one.
        if (wantWindowed) {
            mPreferredX = pointer.desktop_x - screenX;
            mPreferredY = pointer.desktop_y - screenY;
        }
    }
    Set3DAcceleration(is3D, false);
    mWantWindowed = wantWindowed;
    CreateMainWindow();
    // A browser coming up keeps the activation: its loss is how the opening counts as done.
    if (mIsOpeningURL) {
        platform::show_window(mHWnd, ShowCommand::ShowNoActivate);
    } else {
        platform::show_window(mHWnd, ShowCommand::Show);
        platform::bring_to_foreground(mHWnd);
    }
    // SDL may put a window that leaves full screen back at its first place as it shows it (on an X
    // server without a window manager it does): placed again, shown.
    if (mIsWindowed)
        PlaceFramedMainWindow();
    if (keepPointer) {
        UnmapMousePoint(*mWidgetManager, screenX, screenY);
        platform::warp_mouse(mHWnd, screenX, screenY);
    }
    // The window changed under a pointer that did not move: the pointer is drawn where the mouse
    // is now, not where the old window's coordinates put it, before the mouse first moves. The move
    // tells the widgets and a pointer the game draws itself, which follow the moves only.
    platform::take_mouse_position(mHWnd);
    if (!mPlayingDemo)
        platform::queue_mouse_move(mHWnd);
    if (mSoundManager != nullptr)
        mSoundManager->SetCooperativeWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(mHWnd)),
                                            mIsWindowed);
}

void ZestAppBase::SwitchScreenMode(bool wantWindowed)
{
    SwitchScreenMode(wantWindowed, Is3DAccelerated(), false);
}

void ZestAppBase::SwitchScreenMode()
{
    SwitchScreenMode(mWantWindowed, Is3DAccelerated(), true);
}

void ZestAppBase::SetDisplayOption(bool screenInVideoMemory)
{
    if (screenInVideoMemory == mScreenInVideoMemory)
        return;
    mScreenInVideoMemory = screenInVideoMemory;
    if (mDDInterface == nullptr)
        return;
    mDDInterface->CreateScreenImage(screenInVideoMemory);
    AttachScreenImage(*this);
}

// ---- System message boxes and the second instance --------------------------------------------

void ZestAppBase::BeginSystemPopup()
{
    // The box shows over the full-screen window by itself; the flag keeps input from the widgets.
    if (!mIsWindowed && mDDInterface != nullptr && mDDInterface->mDirectDraw != nullptr)
        mSysPopupShown = true;
}

void ZestAppBase::EndSystemPopup()
{
    if (!mIsWindowed)
        mSysPopupShown = false;
    // The time the box was up is not owed to the logic.
    ResetTiming();
    ClearKeyStates();
    if (mWidgetManager->mDownButtons != 0) {
        mWidgetManager->CancelMouseDown();
        SetMouseCapture(*this, false);
    }
}

void ZestAppBase::BringToForeground(std::uint32_t wParam, std::uint32_t lParam)
{
    (void)lParam;
    if (wParam != 0)
        return;
    if (platform::is_minimized(mHWnd))
        platform::show_window(mHWnd, ShowCommand::Restore);
    platform::bring_to_foreground(mHWnd);
}

bool ZestAppBase::HandleSysChar(std::uint32_t character)
{
    // Alt+Enter switches the mode and Alt+R is the program's own; neither may beep or open a menu.
    return character == '\r' || character == 'r' || character == 'R';
}

bool ZestAppBase::HandleHotKey(std::uint32_t key, bool ctrlDown, bool altDown)
{
    (void)key;
    (void)ctrlDown;
    (void)altDown;
    return false;
}

bool ZestAppBase::CanRestoreWindow()
{
    return !mWindowDisabled;
}

// ---- Cursors ---------------------------------------------------------------------------------

void ZestAppBase::SetCursorKind(int kind)
{
    mCursorKind = kind;
    ApplyCursor();
}

void ZestAppBase::ApplyCursor()
{
    if (mDDInterface == nullptr)
        return;
    const int kind = mHidden || !mMouseIn ? CURSOR_ARROW : mCursorKind;
    CursorHandle cursor = 0;
    SystemCursor system = SystemCursor::Arrow;
    if (kind == CURSOR_HAND || kind == CURSOR_DRAGGING) {
        cursor = kind == CURSOR_HAND ? mHandCursor : mDraggingCursor;
        // Before Init made the program's own, the system's hand stands in.
        if (cursor == 0)
            cursor = SystemCursorHandle(*this, SystemCursor::Hand);
    } else if (SystemCursorOfKind(kind, system)) {
        cursor = SystemCursorHandle(*this, system);
    }
    // 0 hides the system cursor.
    platform::set_cursor(cursor);
    if (mDDInterface->ChangeCursorImage(nullptr))
        mCursorImageChanged = true;
}

void ZestAppBase::EnableCustomCursors(bool enabled)
{
    mCustomCursorsEnabled = enabled;
    ApplyCursor();
}

bool ZestAppBase::Passed3DTest()
{
    return mDDInterface != nullptr && mDDInterface->Passed3DTest();
}

// ---- Screensaver mode ------------------------------------------------------------------------

bool ZestAppBase::ScreensaverMessageFilter(std::uint32_t lParam, std::int32_t& result,
                                           platform::WindowHandle window, std::uint32_t message,
                                           std::uint32_t wParam)
{
    if (mScreensaverClosing)
        return false;

    const bool quiet = Tick() - mLastMonitorPowerTick < kMonitorPowerQuietMs;
    bool close = false;
    switch (message) {
    case WM_CREATE:
        // No password check exists here: only the starting position is kept.
        platform::mouse_position(mScreensaverMouseX, mScreensaverMouseY);
        return false;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0u) {
        case SC_SCREENSAVE:
        case SC_CLOSE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            result = 0;
            return true;
        default: return false;
        }
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (wParam != 0 || quiet)
            return false;
        close = true;
        break;
    case WM_MOUSEMOVE: {
        if (quiet)
            return false;
        const std::int32_t x = platform::low_word_signed(lParam);
        const std::int32_t y = platform::high_word_signed(lParam);
        // A move to where the mouse already is (the system repeats the last one) does not count.
        if (x != mScreensaverMouseX || y != mScreensaverMouseY) {
            mScreensaverMouseX = x;
            mScreensaverMouseY = y;
            ++mScreensaverMoveCount;
        }
        if (mScreensaverMoveCount <= kScreensaverMovesAllowed) {
            result = 0;
            return true;
        }
        close = true;
        break;
    }
    case WM_CLOSE:
        if (quiet)
            return false;
        close = true;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        close = true;
        break;
    default: return false;
    }

    if (close && window == mHWnd) {
        platform::post_message(window, WM_CLOSE, 0, 0);
        mScreensaverClosing = true;
    }
    return false;
}

} // namespace Zest
