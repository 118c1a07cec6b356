// Window messages, focus, cursors and screen modes.
#include "framework/app/ZestAppBase.h"

#include "framework/display/DDInterface.h"

namespace Zest {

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
    return platform::default_window_proc(window, message, wParam, lParam);
}

bool ZestAppBase::ProcessDeferredMessages(bool oneOnly)
{
    (void)oneOnly;
    mDeferredMessages.clear();
    return false;
}

void ZestAppBase::UpdateFocus()
{
}

void ZestAppBase::ClearKeyStates()
{
}

void ZestAppBase::CreateMainWindow()
{
    EnsureDisplay();
}

int ZestAppBase::InitDisplay()
{
    return 0;
}

void ZestAppBase::Set3DAcceleration(bool on, bool reinit)
{
    (void)on;
    (void)reinit;
}

void ZestAppBase::SwitchScreenMode(bool wantWindowed, bool is3D, bool force)
{
    (void)wantWindowed;
    (void)is3D;
    (void)force;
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
    (void)screenInVideoMemory;
}

void ZestAppBase::BeginSystemPopup()
{
}

void ZestAppBase::EndSystemPopup()
{
}

void ZestAppBase::BringToForeground(std::uint32_t wParam, std::uint32_t lParam)
{
    (void)wParam;
    (void)lParam;
}

bool ZestAppBase::HandleSysChar(std::uint32_t character)
{
    (void)character;
    return false;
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

void ZestAppBase::SetCursorKind(int kind)
{
    mCursorKind = kind;
    ApplyCursor();
}

void ZestAppBase::ApplyCursor()
{
}

void ZestAppBase::EnableCustomCursors(bool enabled)
{
    mCustomCursorsEnabled = enabled;
    ApplyCursor();
}

bool ZestAppBase::Passed3DTest()
{
    return false;
}

bool ZestAppBase::ScreensaverMessageFilter(std::uint32_t lParam, std::int32_t& result,
                                           platform::WindowHandle window, std::uint32_t message,
                                           std::uint32_t wParam)
{
    (void)lParam;
    (void)result;
    (void)window;
    (void)message;
    (void)wParam;
    return false;
}

} // namespace Zest
