#pragma once
// What the window layer's own pieces share (the presenter, the single-instance lock); nothing outside
// src/platform/ includes this.
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {
class Screen;
struct RenderTexture;
}

namespace platform::detail {

// The SDL window of a visible window; null for an invisible one or a handle that does not exist.
SDL_Window* sdl_window(WindowHandle window);

// Gives a window that SDL made desktop full screen the desktop's size where no window manager on an
// X server did (elsewhere nothing); true when it resized the window.
bool settle_x11_fullscreen(SDL_Window* window);
// The same, and a resized window's picture is presented again.
void settle_fullscreen(SDL_Window* window);

// The pointer's place relative to the window's client area in the window's pixels, as the X server
// has it once every request so far was handled (also outside the window); the moves SDL heard of
// before are dropped from its queue. False (and nothing dropped) on other drivers; false when the
// pointer is on another screen.
bool x11_take_pointer(SDL_Window* window, std::int32_t& x, std::int32_t& y);

// The message box the layer installs while video runs: SDL's, else the one drawn here.
MessageAnswer system_message_box(const MessageBoxRequest& request);

// A button of a message box: its answer, its text (UTF-8), and whether Enter or Escape chooses it.
struct MessageBoxButton {
    MessageAnswer answer = MessageAnswer::NotShown;
    std::string text;
    bool return_key = false;
    bool escape_key = false;
};
// The buttons a request asks for, left to right.
std::vector<MessageBoxButton> message_box_buttons(const MessageBoxRequest& request);

// A message box drawn by this layer in a window of its own, with the system's sans-serif font, for
// where SDL's cannot be shown. It waits for its answer: a click on a button, Enter or Space for the
// button with the focus (at first Enter's; Tab and the arrows move it), Escape or closing the window
// for Escape's button. The keys are its own whichever window has the focus; what other windows
// hear meanwhile, but their input, is theirs again afterwards. NotShown when video is not running or
// no font or window can be had.
MessageAnswer drawn_message_box(const MessageBoxRequest& request, const std::vector<MessageBoxButton>& buttons);

// The drawn box as it was put on its window: its window's SDL id, its ARGB pixels and where each of
// its buttons lies, for the tests to look at and to click on.
struct DrawnBox {
    std::uint32_t window_id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<SurfaceRect> buttons;
};
// Told of each drawing of a drawn box, on the thread that shows it; an empty one stops it. Returns
// the previous one.
using DrawnBoxWatcher = std::function<void(const DrawnBox&)>;
DrawnBoxWatcher set_drawn_box_watcher(DrawnBoxWatcher watcher);

// Counts the render device and targets resets the pump has seen.
std::uint64_t render_reset_count();

// Counts the times the pump saw a window lose what it showed (exposed, shown, resized, restored,
// maximized): the next frame must reach it even when unchanged.
std::uint64_t window_redraw_count();

// What owns SDL objects made for a window (its renderer): released before the window goes.
class WindowResource {
public:
    virtual void release_for_window() = 0;

protected:
    ~WindowResource() = default;
};
// One resource per window; null detaches. False when the window does not exist.
bool attach_window_resource(WindowHandle window, WindowResource* resource);

// The screen's renderer, kept by the screen: the cell reads null once the renderer is released (its window
// gone) and the last reference to it is the reader's once the screen is gone.
struct ScreenAccess {
    static std::shared_ptr<SDL_Renderer* const> renderer(Screen& screen);
};

// The SDL texture of a render device's texture; null for none or once its renderer is gone.
SDL_Texture* sdl_texture(const RenderTexture* texture);
// Texels [x0, x1) x [y0, y1).
struct DrawnArea {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
// The box of texels that may have changed in the render target since the last call (all of it
// after it was made or uploaded, nothing when nothing was drawn into it), and forgets it. Empty
// for none.
DrawnArea take_drawn_area(RenderTexture* texture);

// The pump reads datagrams from the socket and posts message (parameters 0) to window for each.
// A socket of -1 stops it.
void set_notice_source(int socket_fd, WindowHandle window, std::uint32_t message);
// Stops reading the socket if it is the one read.
void clear_notice_source(int socket_fd);

} // namespace platform::detail
