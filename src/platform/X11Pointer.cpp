// Where the pointer is over a window, asked of the X server itself. SDL learns the pointer's place
// only from the moves the server reports, relative to the window as it was then; a window that moves
// or resizes under a pointer that stays (a switch between full screen and a window) gets no move
// reported, so SDL's idea of the place goes stale until the mouse moves. The server's answer is
// relative to the window as it is once every request made so far was handled.
//
// SDL itself, as a window changes its mode, puts the pointer back at the place it last saw relative to
// the window, moving it where the window has not moved yet: the server then reports a move to the
// old place, which the pump would take after the answer. Moves reported before the answer are older
// than it and are dropped.
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace platform::detail {

bool x11_take_pointer(SDL_Window* window, std::int32_t& x, std::int32_t& y)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Display* display = info.info.x11.display;
    XSync(display, False);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    ::Window root = 0;
    ::Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int buttons = 0;
    // False: the pointer is on another screen of the server, where no place in the window is.
    if (!XQueryPointer(display, info.info.x11.window, &root, &child, &root_x, &root_y, &window_x, &window_y,
                       &buttons))
        return false;
    x = window_x;
    y = window_y;
    return true;
#else
    (void)window;
    (void)x;
    (void)y;
    return false;
#endif
}

} // namespace platform::detail
