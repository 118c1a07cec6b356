// Desktop full screen on an X server that no window manager serves. SDL marks the window full screen
// and takes the desktop's size for it, but only a window manager resizes it: without one the window
// keeps the size it had, and every frame would be scaled for a window it is not in. Here the window
// gets the size SDL already takes it for, as a window manager would give it; the server then
// reports the new size and SDL's idea and the window agree.
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace platform::detail {

bool settle_x11_fullscreen(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP)
        return false;
    const int display_index = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds{};
    if (display_index < 0 || SDL_GetDisplayBounds(display_index, &bounds) != 0)
        return false;
    ::Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xwindow, &attributes) == 0)
        return false;
    if (attributes.width == bounds.w && attributes.height == bounds.h)
        return false;
    // A window manager about to act gets this as a request for the size it is giving anyway.
    XMoveResizeWindow(display, xwindow, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XSync(display, False);
    return true;
#else
    (void)window;
    return false;
#endif
}

} // namespace platform::detail
