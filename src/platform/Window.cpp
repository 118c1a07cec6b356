#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace platform {

bool video_init(std::string& error)
{
    error = "not built yet";
    return false;
}
void video_quit() {}
bool video_running() { return false; }
std::string error_text() { return {}; }
DesktopInfo desktop_info() { return {}; }
WindowHandle create_window(const WindowRequest&, WindowProc) { return 0; }
bool configure_window(WindowHandle, const WindowRequest&) { return false; }
void destroy_window(WindowHandle) {}
bool window_exists(WindowHandle) { return false; }
void set_window_user_data(WindowHandle, void*) {}
void* window_user_data(WindowHandle) { return nullptr; }
FrameBorders window_borders(WindowHandle) { return {}; }
void show_window(WindowHandle, ShowCommand) {}
void bring_to_foreground(WindowHandle) {}
bool is_minimized(WindowHandle) { return false; }
bool is_fullscreen(WindowHandle) { return false; }
bool is_visible(WindowHandle) { return false; }
bool window_position(WindowHandle, std::int32_t&, std::int32_t&) { return false; }
bool client_origin(WindowHandle, std::int32_t&, std::int32_t&) { return false; }
bool client_size(WindowHandle, std::int32_t&, std::int32_t&) { return false; }
bool set_client_size(WindowHandle, std::int32_t, std::int32_t) { return false; }
bool set_window_position(WindowHandle, std::int32_t, std::int32_t) { return false; }
WindowHandle active_window() { return 0; }
WindowHandle window_under_mouse() { return 0; }
void mouse_position(std::int32_t& x, std::int32_t& y) { x = y = 0; }
void capture_mouse(bool) {}
void set_screensaver_inhibited(bool) {}
void set_window_icon(WindowHandle) {}
bool post_message(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
std::int32_t send_message(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
int pump_messages(const std::function<bool()>&) { return 0; }
std::size_t queued_message_count() { return 0; }
std::int32_t default_window_proc(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
void set_timer(WindowHandle, std::uint32_t, std::uint32_t) {}
void kill_timer(WindowHandle, std::uint32_t) {}
std::uint32_t register_window_message(const std::string&) { return 0; }
CursorHandle create_system_cursor(SystemCursor) { return 0; }
CursorHandle create_mask_cursor(const std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t) { return 0; }
void destroy_cursor(CursorHandle) {}
void set_cursor(CursorHandle) {}

} // namespace platform
