#pragma once
// Windows, their messages, timers and cursors, over SDL video. Main thread only, except
// mouse_position, which any thread may read.
//
// A window has a procedure; every message for it, pumped or sent, goes through that procedure.
// Input arrives as window messages with the numbers of WindowMessages.h. An invisible window has no
// SDL window: it is a target for posted messages and timers only.
#include "platform/Surfaces.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using WindowHandle = std::uint32_t; // 0 = none; small ids, printable with %d

using WindowProc = std::int32_t (*)(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam);

struct WindowMessage {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
};

// Starts SDL video (closing the last window does not quit; SDL's quit event, from SIGINT or SIGTERM,
// becomes WM_ENDSESSION) and installs the SDL message box as the message box handler. False with
// SDL's error text. Starting again while running answers true.
bool video_init(std::string& error);
// Destroys every window and cursor, restores the default message box handler and stops video.
void video_quit();
bool video_running();

// SDL's last error.
std::string error_text();

struct DesktopInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    SurfaceRect work_area;       // the usable area, without panels
    bool has_work_area = false;
    std::int32_t refresh_hz = 0; // 0 unknown
};
// The first display's desktop; all zero when video is not running.
DesktopInfo desktop_info();

struct WindowRequest {
    std::u16string title;
    bool invisible = false;   // message target only: no SDL window
    bool fullscreen = false;  // the desktop's full screen
    std::int32_t x = 0;       // outer position (windowed)
    std::int32_t y = 0;
    std::int32_t client_width = 0;
    std::int32_t client_height = 0;
    bool shown = false;
};

// 0 on failure (error_text()).
WindowHandle create_window(const WindowRequest& request, WindowProc proc);
// Changes the existing window to the request (mode, size, position, title, shown). False when refused;
// the window then stays as it was as far as SDL allows.
bool configure_window(WindowHandle window, const WindowRequest& request);
// Sends WM_DESTROY through the procedure first; drops the window's posted messages and timers.
void destroy_window(WindowHandle window);
bool window_exists(WindowHandle window);
// The window's title, given to SDL as UTF-8; false without such a window.
bool set_window_title(WindowHandle window, const std::u16string& title);

void set_window_user_data(WindowHandle window, void* data);
void* window_user_data(WindowHandle window);

// Replaces the window's procedure; the previous one (null when the window does not exist, which
// then stays without).
WindowProc set_window_proc(WindowHandle window, WindowProc proc);
WindowProc window_proc(WindowHandle window);

// Mouse tracking for one window: once armed for hover, WM_MOUSEHOVER is queued when the pointer has
// rested kHoverTimeMs inside the window (lParam as for WM_MOUSEMOVE), and hover is disarmed; once
// armed for leave, WM_MOUSELEAVE is queued when the pointer leaves it, and tracking ends. Arming
// again restarts the rest. On the platform clock.
inline constexpr std::uint32_t kHoverTimeMs = 400;
inline constexpr std::uint32_t TME_HOVER = 0x1;
inline constexpr std::uint32_t TME_LEAVE = 0x2;
void track_mouse(WindowHandle window, std::uint32_t flags);

// Whether Control is held, as the latest key event left the modifiers.
bool control_key_down();

// Frame sizes around the client area (0 where the driver reports none).
struct FrameBorders {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};
FrameBorders window_borders(WindowHandle window);

enum class ShowCommand { Hide, Show, ShowNoActivate, Restore, Minimize };
void show_window(WindowHandle window, ShowCommand command);
void bring_to_foreground(WindowHandle window);
bool is_minimized(WindowHandle window);
bool is_fullscreen(WindowHandle window);
bool is_visible(WindowHandle window);
bool window_position(WindowHandle window, std::int32_t& x, std::int32_t& y); // outer, screen coordinates
bool client_origin(WindowHandle window, std::int32_t& x, std::int32_t& y);   // client (0,0) on the screen
bool client_size(WindowHandle window, std::int32_t& width, std::int32_t& height);
bool set_client_size(WindowHandle window, std::int32_t width, std::int32_t height);
bool set_window_position(WindowHandle window, std::int32_t x, std::int32_t y);
WindowHandle active_window();      // the window with input focus, else 0
WindowHandle window_under_mouse(); // the window with the mouse focus, else 0

// The latest mouse position in the window's logical (display) coordinates, as the pump last saw it.
// Any thread.
void mouse_position(std::int32_t& x, std::int32_t& y);
// Takes the pointer's present position as the latest one, as a move would: the pump sees none
// until the mouse first moves. The position over the window, else the desktop's made relative to
// it where the driver knows one (otherwise nothing changes, and the answer is false).
bool take_mouse_position(WindowHandle window);
// Where the pointer is now, asked as take_mouse_position asks (the latest position is left as it
// is): in the window's logical coordinates and on the desktop. False when that is not known or the
// pointer is not over the client area.
struct PointerPlace {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t desktop_x = 0;
    std::int32_t desktop_y = 0;
};
bool pointer_on_client(WindowHandle window, PointerPlace& place);
// Moves the pointer onto the point of the window's logical coordinates and takes that as the latest
// position; false without an SDL window. The window's pointer moves there, the desktop's too where
// the driver moves it.
bool warp_mouse(WindowHandle window, std::int32_t x, std::int32_t y);
// Queues a move to the latest position (mouse_position) for the window, with the buttons and keys
// held, as a move of the mouse would: for a window that changed under a pointer that stays, so that
// what follows the moves (a pointer drawn by the program, hovering) learns the place before the mouse
// moves. Only while the position lies on the window's client area (in its logical size, where a
// renderer sets one); false when nothing was queued.
bool queue_mouse_move(WindowHandle window);
void capture_mouse(bool on);
void set_screensaver_inhibited(bool inhibited);
// The program's icon, drawn in code.
void set_window_icon(WindowHandle window);

// Messages. A posted message waits in the queue until pump_messages dispatches it; a message for a
// window that does not exist is refused (false).
bool post_message(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
// Calls the window's procedure now; 0 when the window does not exist.
std::int32_t send_message(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
// What SDL's events become:
//   keys          WM_KEYDOWN/UP with the virtual key (lParam: repeat count 1, KF_* bits); with Alt held
//                 and Ctrl not, and for the Alt key itself, WM_SYSKEYDOWN/UP
//   characters    WM_CHAR per UTF-16 unit of text input (WM_SYSCHAR with Alt held), and for Enter 13,
//                 Backspace 8, Tab 9, Esc 27 and Ctrl+A..Z 1..26 after their key down
//   mouse         WM_MOUSEMOVE (consecutive moves are one), button messages (every second press of a
//                 run is the double-click), WM_MOUSEWHEEL with notches x 120 in wParam's high word;
//                 wParam holds MK_* of the buttons and keys held, lParam the logical position (the
//                 wheel's too)
//   window        focus -> WM_ACTIVATEAPP 1/0, minimised/maximised/restored -> WM_SIZE SIZE_*,
//                 moved -> WM_MOVE, exposed -> WM_PAINT (one waits at most), close -> WM_CLOSE
//   SDL's quit    (SIGINT, SIGTERM) WM_ENDSESSION 1 to every window
//   render reset  no message: the window's Screen is lost
// Translates waiting SDL events, due timers and notify datagrams into messages at the end of the queue,
// then dispatches queued messages in order through their windows' procedures. Before each dispatch
// stop() is asked; when it answers true the rest stays queued for the next pump. Returns how many
// were dispatched.
int pump_messages(const std::function<bool()>& stop = {});
// Messages waiting in the queue (after the last translation).
std::size_t queued_message_count();
// What a procedure answers for a message it leaves alone: 0, except WM_CLOSE destroys the window.
std::int32_t default_window_proc(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                 std::uint32_t lParam);

// WM_TIMER with wParam id every period (on the platform clock); setting an id again restarts it. A
// timer's message is not queued again while one of it is still waiting.
void set_timer(WindowHandle window, std::uint32_t id, std::uint32_t period_ms);
void kill_timer(WindowHandle window, std::uint32_t id);

// 0xC000 upward; the same name gives the same number within the process.
std::uint32_t register_window_message(const std::string& name);

// Cursors
enum class SystemCursor { Arrow, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait, Hand };
using CursorHandle = std::uint32_t; // 0 = none

CursorHandle create_system_cursor(SystemCursor kind);
// A 32x32 monochrome cursor from AND and XOR masks (128 bytes each, rows of 4 bytes, most significant
// bit first): AND 1 XOR 0 transparent, AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 1 inverted.
CursorHandle create_mask_cursor(const std::uint8_t* and_mask, const std::uint8_t* xor_mask, std::int32_t hot_x,
                                std::int32_t hot_y);
void destroy_cursor(CursorHandle cursor);
// 0 hides the system cursor.
void set_cursor(CursorHandle cursor);
// The system pointer's display counter, 0 at start: true adds one, false takes one away; returns the
// new count. The pointer shows while the count is 0 or more (and set_cursor has not hidden it).
std::int32_t show_cursor(bool show);
// The counter without changing it.
std::int32_t cursor_display_count();

// The mouse position in the window's client coordinates (the logical ones its input uses) with the
// client size, for an inside test with both bounds included: 0 <= x <= width, 0 <= y <= height. While
// the mouse is over the window the position is the latest the pump saw; otherwise the desktop position
// made relative to the client area, where the driver knows one. False without an SDL window.
struct ClientCursor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
bool client_cursor(WindowHandle window, ClientCursor& out);

// Web addresses
// Only http, https and mailto addresses without control characters are opened.
bool url_is_openable(const std::string& url);
// Hands the address to the desktop's handler (no shell in between); any thread. False with the reason
// in error, also for an address url_is_openable refuses.
bool open_url(const std::string& url, std::string& error);
// What hands an openable address on: tests put their own in place; an empty one restores SDL's.
// Returns the previous one.
using UrlLauncher = std::function<bool(const std::string& url, std::string& error)>;
UrlLauncher set_url_launcher(UrlLauncher launcher);

} // namespace platform
