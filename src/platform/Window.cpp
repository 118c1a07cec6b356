#include "platform/Window.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/WindowInternal.h"
#include "platform/WindowMessages.h"

#include <SDL.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct WindowRecord {
    SDL_Window* sdl = nullptr; // null for an invisible window
    WindowProc proc = nullptr;
    void* user_data = nullptr;
    detail::WindowResource* resource = nullptr;
};

struct Timer {
    WindowHandle window = 0;
    std::uint32_t id = 0;
    std::uint32_t period_ms = 0;
    std::uint64_t due_ms = 0;
};

struct NoticeSource {
    int socket_fd = -1;
    WindowHandle window = 0;
    std::uint32_t message = 0;
};

// Input state as the translated events left it: SDL's own state does not follow pushed events.
struct InputState {
    std::uint32_t buttons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    std::uint16_t modifiers = 0; // SDL's KMOD_* of the latest key event
    WindowHandle focus = 0;
    WindowHandle under_mouse = 0;
};

// One window's mouse tracking at a time, as the old system kept it per thread.
struct MouseTracking {
    WindowHandle window = 0;
    bool hover = false;            // WM_MOUSEHOVER after a rest inside the window
    bool leave = false;            // WM_MOUSELEAVE when the pointer leaves it
    std::uint64_t rest_since_ms = 0;
};

struct WindowLayer {
    bool video = false;
    bool own_message_boxes = false;
    MessageBoxHandler previous_message_boxes; // given back when video stops
    WindowHandle next_handle = 1;
    std::map<WindowHandle, WindowRecord> windows;
    std::map<std::uint32_t, WindowHandle> by_sdl_id;
    std::deque<WindowMessage> queue;
    std::vector<Timer> timers;
    std::map<std::string, std::uint32_t> registered;
    std::map<CursorHandle, SDL_Cursor*> cursors;
    CursorHandle next_cursor = 1;
    std::int32_t cursor_count = 0;  // the pointer's display counter
    bool cursor_hidden = false;     // set_cursor(0)
    NoticeSource notices;
    InputState input;
    MouseTracking tracking;
};

WindowLayer& layer()
{
    static WindowLayer state;
    return state;
}

std::atomic<std::int32_t> g_mouse_x{0};
std::atomic<std::int32_t> g_mouse_y{0};
std::atomic<std::uint64_t> g_render_resets{0};
std::atomic<std::uint64_t> g_window_redraws{0};

WindowRecord* find(WindowHandle window)
{
    auto found = layer().windows.find(window);
    return found == layer().windows.end() ? nullptr : &found->second;
}

SDL_Window* sdl_of(WindowHandle window)
{
    const WindowRecord* record = find(window);
    return record == nullptr ? nullptr : record->sdl;
}

// Converts in_bytes of text between two encodings; a unit that does not convert is skipped. The
// length comes from the conversion itself: SDL_iconv_string's copy need not end in a whole zero
// unit, and reading on to one picks up whatever follows in memory.
std::string convert(const char* to, const char* from, std::size_t unit, const char* in, std::size_t in_bytes)
{
    std::string out;
    SDL_iconv_t converter = SDL_iconv_open(to, from);
    if (converter == reinterpret_cast<SDL_iconv_t>(-1))
        return out;
    // Either way a byte of input gives at most two of output.
    out.resize(in_bytes * 2);
    char* next = out.data();
    std::size_t room = out.size();
    while (in_bytes >= unit) {
        const std::size_t result = SDL_iconv(converter, &in, &in_bytes, &next, &room);
        if (result != SDL_ICONV_EILSEQ)
            break;
        in += unit;
        in_bytes -= unit;
    }
    SDL_iconv_close(converter);
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

std::string to_utf8(const std::u16string& text)
{
    return convert("UTF-8", "UTF-16LE", sizeof(char16_t), reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(char16_t));
}

std::u16string to_utf16(const char* text)
{
    const std::string bytes = convert("UTF-16LE", "UTF-8", 1, text, SDL_strlen(text));
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return out;
}

// ---- Translation of SDL events ---------------------------------------------------------------

struct KeyEntry {
    SDL_Keycode key;
    std::uint32_t vk;
    bool extended;
};

// Keys whose virtual key does not depend on the layout.
constexpr KeyEntry k_fixed_keys[] = {
    {SDLK_RETURN, VK_RETURN, false},     {SDLK_ESCAPE, VK_ESCAPE, false},    {SDLK_BACKSPACE, VK_BACK, false},
    {SDLK_TAB, VK_TAB, false},           {SDLK_SPACE, VK_SPACE, false},      {SDLK_PAUSE, VK_PAUSE, false},
    {SDLK_CAPSLOCK, VK_CAPITAL, false},  {SDLK_F1, VK_F1, false},            {SDLK_F2, VK_F2, false},
    {SDLK_F3, VK_F3, false},             {SDLK_F4, VK_F4, false},            {SDLK_F5, VK_F5, false},
    {SDLK_F6, VK_F6, false},             {SDLK_F7, VK_F7, false},            {SDLK_F8, VK_F8, false},
    {SDLK_F9, VK_F9, false},             {SDLK_F10, VK_F10, false},          {SDLK_F11, VK_F11, false},
    {SDLK_F12, VK_F12, false},           {SDLK_PRINTSCREEN, VK_SNAPSHOT, true}, {SDLK_SCROLLLOCK, VK_SCROLL, false},
    {SDLK_INSERT, VK_INSERT, true},      {SDLK_HOME, VK_HOME, true},         {SDLK_PAGEUP, VK_PRIOR, true},
    {SDLK_DELETE, VK_DELETE, true},      {SDLK_END, VK_END, true},           {SDLK_PAGEDOWN, VK_NEXT, true},
    {SDLK_RIGHT, VK_RIGHT, true},        {SDLK_LEFT, VK_LEFT, true},         {SDLK_DOWN, VK_DOWN, true},
    {SDLK_UP, VK_UP, true},              {SDLK_NUMLOCKCLEAR, VK_NUMLOCK, true}, {SDLK_KP_DIVIDE, VK_DIVIDE, true},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, false}, {SDLK_KP_MINUS, VK_SUBTRACT, false}, {SDLK_KP_PLUS, VK_ADD, false},
    {SDLK_KP_ENTER, VK_RETURN, true},    {SDLK_KP_1, VK_NUMPAD1, false},     {SDLK_KP_2, VK_NUMPAD2, false},
    {SDLK_KP_3, VK_NUMPAD3, false},      {SDLK_KP_4, VK_NUMPAD4, false},     {SDLK_KP_5, VK_NUMPAD5, false},
    {SDLK_KP_6, VK_NUMPAD6, false},      {SDLK_KP_7, VK_NUMPAD7, false},     {SDLK_KP_8, VK_NUMPAD8, false},
    {SDLK_KP_9, VK_NUMPAD9, false},      {SDLK_KP_0, VK_NUMPAD0, false},     {SDLK_KP_PERIOD, VK_DECIMAL, false},
    {SDLK_APPLICATION, VK_APPS, true},   {SDLK_LCTRL, VK_CONTROL, false},    {SDLK_RCTRL, VK_CONTROL, true},
    {SDLK_LSHIFT, VK_SHIFT, false},      {SDLK_RSHIFT, VK_SHIFT, false},     {SDLK_LALT, VK_MENU, false},
    {SDLK_RALT, VK_MENU, true},          {SDLK_LGUI, VK_LWIN, true},         {SDLK_RGUI, VK_RWIN, true},
    {SDLK_SLEEP, VK_SLEEP, false},       {SDLK_HELP, VK_HELP, false},        {SDLK_SELECT, VK_SELECT, false},
    {SDLK_EXECUTE, VK_EXECUTE, false},   {SDLK_CLEAR, VK_CLEAR, false},
};

struct ScanEntry {
    SDL_Scancode scancode;
    std::uint32_t vk;
};

// Punctuation keys by their place on the keyboard, as a US layout names them.
constexpr ScanEntry k_punctuation_keys[] = {
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},   {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},     {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},   {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},   {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},       {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},   {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

// The virtual key of a key event, 0 for a key without one. Letters and digits follow the layout
// when it gives a Latin letter or a digit, else their place (a Cyrillic layout gives the Latin key's
// code, as the system this program came from does).
std::uint32_t virtual_key(const SDL_Keysym& key, bool& extended)
{
    extended = false;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + static_cast<std::uint32_t>(key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
        return '0' + static_cast<std::uint32_t>(key.sym - SDLK_0);
    for (const KeyEntry& entry : k_fixed_keys) {
        if (entry.key == key.sym) {
            extended = entry.extended;
            return entry.vk;
        }
    }
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'A' + static_cast<std::uint32_t>(key.scancode - SDL_SCANCODE_A);
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + static_cast<std::uint32_t>(key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    for (const ScanEntry& entry : k_punctuation_keys) {
        if (entry.scancode == key.scancode)
            return entry.vk;
    }
    return 0;
}

// The character a key gives that text input does not: control characters, and Ctrl+A..Z as 1..26.
// 0 for none.
std::uint32_t control_character(std::uint32_t vk, bool ctrl, bool alt)
{
    switch (vk) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    default: break;
    }
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z')
        return vk - 'A' + 1;
    return 0;
}

std::uint32_t mouse_key_flags()
{
    const InputState& input = layer().input;
    std::uint32_t flags = input.buttons;
    if ((input.modifiers & KMOD_SHIFT) != 0)
        flags |= MK_SHIFT;
    if ((input.modifiers & KMOD_CTRL) != 0)
        flags |= MK_CONTROL;
    return flags;
}

// Alt held without Ctrl makes system keys (Ctrl+Alt is how AltGr arrives on the old system).
bool is_system_combination(std::uint16_t modifiers)
{
    return (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_CTRL) == 0;
}

void queue_message(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    auto& queue = layer().queue;
    // Moves between two reads of the queue are one move to where the mouse is now; paints and
    // timers wait once.
    if (message == WM_MOUSEMOVE && !queue.empty() && queue.back().message == WM_MOUSEMOVE &&
        queue.back().window == window && queue.back().wParam == wParam) {
        queue.back().lParam = lParam;
        return;
    }
    if (message == WM_PAINT || message == WM_TIMER) {
        for (const WindowMessage& waiting : queue) {
            if (waiting.window == window && waiting.message == message &&
                (message == WM_PAINT || waiting.wParam == wParam))
                return;
        }
    }
    queue.push_back({window, message, wParam, lParam});
}

// The window an event belongs to: its own; for an event of no window, the focus window, else the
// first visible one. An event still waiting for a window that is gone is nobody's.
WindowHandle event_window(std::uint32_t sdl_id)
{
    auto& state = layer();
    if (sdl_id != 0) {
        auto found = state.by_sdl_id.find(sdl_id);
        return found == state.by_sdl_id.end() ? 0 : found->second;
    }
    if (find(state.input.focus) != nullptr)
        return state.input.focus;
    for (const auto& [handle, record] : state.windows) {
        if (record.sdl != nullptr)
            return handle;
    }
    return 0;
}

void translate_key(const SDL_KeyboardEvent& event)
{
    auto& input = layer().input;
    input.modifiers = event.keysym.mod;
    bool extended = false;
    const std::uint32_t vk = virtual_key(event.keysym, extended);
    if (vk == 0)
        return;
    const WindowHandle window = event_window(event.windowID);
    if (window == 0)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
    const bool alt_key = vk == VK_MENU;
    const bool system = is_system_combination(event.keysym.mod) || (alt_key && !ctrl);
    std::uint32_t lParam = 1; // repeat count
    if (extended)
        lParam |= KF_EXTENDED_BIT;
    if ((event.keysym.mod & KMOD_ALT) != 0 || (alt_key && down))
        lParam |= KF_ALTDOWN_BIT;
    if (!down)
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
    else if (event.repeat != 0)
        lParam |= KF_REPEAT_BIT;
    const std::uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    queue_message(window, message, vk, lParam);
    if (!down)
        return;
    const std::uint32_t character = control_character(vk, ctrl, (event.keysym.mod & KMOD_ALT) != 0);
    if (character != 0)
        queue_message(window, system ? WM_SYSCHAR : WM_CHAR, character, lParam);
}

void translate_text(const SDL_TextInputEvent& event)
{
    const WindowHandle window = event_window(event.windowID);
    if (window == 0)
        return;
    const std::uint32_t message = is_system_combination(layer().input.modifiers) ? WM_SYSCHAR : WM_CHAR;
    for (const char16_t unit : to_utf16(event.text))
        queue_message(window, message, unit, 1);
}

void note_mouse(std::int32_t x, std::int32_t y)
{
    g_mouse_x.store(x);
    g_mouse_y.store(y);
}

void translate_button(const SDL_MouseButtonEvent& event)
{
    std::uint32_t flag = 0;
    std::uint32_t down_message = 0;
    switch (event.button) {
    case SDL_BUTTON_LEFT: flag = MK_LBUTTON; down_message = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: flag = MK_RBUTTON; down_message = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: flag = MK_MBUTTON; down_message = WM_MBUTTONDOWN; break;
    default: return; // side buttons have no messages here
    }
    const WindowHandle window = event_window(event.windowID);
    if (window == 0)
        return;
    note_mouse(event.x, event.y);
    std::uint32_t message = 0;
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        layer().input.buttons |= flag;
        // Down, up, double-click (the second press), up: every second press of a run is a double-click.
        message = event.clicks >= 2 && event.clicks % 2 == 0 ? down_message + 2 : down_message;
    } else {
        layer().input.buttons &= ~flag;
        message = down_message + 1;
    }
    queue_message(window, message, mouse_key_flags(), make_lparam(event.x, event.y));
}

void translate_window_event(const SDL_WindowEvent& event)
{
    auto& state = layer();
    const WindowHandle window = event_window(event.windowID);
    if (window == 0)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    client_size(window, width, height);
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: ++g_window_redraws; break;
    default: break;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN: detail::settle_fullscreen(sdl_of(window)); break;
    case SDL_WINDOWEVENT_EXPOSED: queue_message(window, WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_MOVED: queue_message(window, WM_MOVE, 0, make_lparam(event.data1, event.data2)); break;
    case SDL_WINDOWEVENT_MINIMIZED: queue_message(window, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        queue_message(window, WM_SIZE, SIZE_MAXIMIZED, make_lparam(width, height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        queue_message(window, WM_SIZE, SIZE_RESTORED, make_lparam(width, height));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        state.input.focus = window;
        queue_message(window, WM_ACTIVATEAPP, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (state.input.focus == window)
            state.input.focus = 0;
        // Keys held when the focus went are not held any more as far as this program knows.
        state.input.modifiers = 0;
        queue_message(window, WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        state.input.under_mouse = window;
        if (state.tracking.window == window)
            state.tracking.rest_since_ms = now_ms();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (state.input.under_mouse == window)
            state.input.under_mouse = 0;
        // Leaving ends all tracking of the window.
        if (state.tracking.window == window && state.tracking.leave) {
            queue_message(window, WM_MOUSELEAVE, 0, 0);
            state.tracking = {};
        }
        break;
    case SDL_WINDOWEVENT_CLOSE: queue_message(window, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

void translate(const SDL_Event& event)
{
    auto& state = layer();
    switch (event.type) {
    case SDL_QUIT:
        // SIGINT, SIGTERM or the session ending: every window hears that the session ends.
        for (const auto& [handle, record] : state.windows)
            queue_message(handle, WM_ENDSESSION, 1, 0);
        break;
    case SDL_WINDOWEVENT: translate_window_event(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: translate_key(event.key); break;
    case SDL_TEXTINPUT: translate_text(event.text); break;
    case SDL_MOUSEMOTION: {
        const WindowHandle window = event_window(event.motion.windowID);
        note_mouse(event.motion.x, event.motion.y);
        if (window != 0)
            queue_message(window, WM_MOUSEMOVE, mouse_key_flags(), make_lparam(event.motion.x, event.motion.y));
        if (window != 0 && window == state.tracking.window)
            state.tracking.rest_since_ms = now_ms();
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: translate_button(event.button); break;
    case SDL_MOUSEWHEEL: {
        const WindowHandle window = event_window(event.wheel.windowID);
        const std::int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (window != 0 && notches != 0)
            queue_message(window, WM_MOUSEWHEEL,
                          make_lparam(static_cast<int>(mouse_key_flags()), notches * WHEEL_DELTA),
                          make_lparam(g_mouse_x.load(), g_mouse_y.load()));
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: ++g_render_resets; break;
    default: break;
    }
}

// A pointer at rest inside the tracked window for the hover time: WM_MOUSEHOVER, once per arming.
void queue_due_hover(WindowHandle under_mouse)
{
    MouseTracking& tracking = layer().tracking;
    if (!tracking.hover || tracking.window == 0 || tracking.window != under_mouse)
        return;
    if (now_ms() - tracking.rest_since_ms < kHoverTimeMs)
        return;
    queue_message(tracking.window, WM_MOUSEHOVER, mouse_key_flags(), make_lparam(g_mouse_x.load(), g_mouse_y.load()));
    tracking.hover = false;
    if (!tracking.leave)
        tracking = {};
}

void read_notices()
{
    NoticeSource& source = layer().notices;
    if (source.socket_fd < 0)
        return;
    char datagram[64];
    while (::recv(source.socket_fd, datagram, sizeof datagram, MSG_DONTWAIT) >= 0) {
        if (source.window != 0)
            post_message(source.window, source.message, 0, 0);
    }
}

void queue_due_timers()
{
    auto& state = layer();
    if (state.timers.empty())
        return;
    const std::uint64_t now = now_ms();
    for (Timer& timer : state.timers) {
        if (now < timer.due_ms)
            continue;
        queue_message(timer.window, WM_TIMER, timer.id, 0);
        timer.due_ms = now + timer.period_ms;
    }
}

} // namespace

// ---- Message boxes ---------------------------------------------------------------------------

namespace detail {

std::vector<MessageBoxButton> message_box_buttons(const MessageBoxRequest& request)
{
    switch (request.buttons) {
    case MessageButtons::Ok:
        return {{MessageAnswer::Ok, request.ok_text.empty() ? "OK" : request.ok_text, true, true}};
    case MessageButtons::RetryCancel:
        return {{MessageAnswer::Retry, "Retry", true, false}, {MessageAnswer::Cancel, "Cancel", false, true}};
    case MessageButtons::AbortRetryIgnore:
        return {{MessageAnswer::Abort, "Abort", false, true},
                {MessageAnswer::Retry, "Retry", true, false},
                {MessageAnswer::Ignore, "Ignore", false, false}};
    case MessageButtons::YesNo:
        return {{MessageAnswer::Yes, "Yes", true, false}, {MessageAnswer::No, "No", false, true}};
    case MessageButtons::OkCancel:
        return {{MessageAnswer::Ok, "OK", true, false}, {MessageAnswer::Cancel, "Cancel", false, true}};
    case MessageButtons::YesNoCancel:
        return {{MessageAnswer::Yes, "Yes", true, false},
                {MessageAnswer::No, "No", false, false},
                {MessageAnswer::Cancel, "Cancel", false, true}};
    case MessageButtons::CancelTryContinue:
        return {{MessageAnswer::Cancel, "Cancel", false, true},
                {MessageAnswer::TryAgain, "Try Again", true, false},
                {MessageAnswer::Continue, "Continue", false, false}};
    }
    return {{MessageAnswer::Ok, "OK", true, true}};
}

MessageAnswer system_message_box(const MessageBoxRequest& request)
{
    const std::vector<MessageBoxButton> buttons = message_box_buttons(request);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (buttons[i].return_key)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].escape_key)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, static_cast<int>(i), buttons[i].text.c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = (request.error_icon     ? SDL_MESSAGEBOX_ERROR
                 : request.warning_icon ? SDL_MESSAGEBOX_WARNING
                                        : SDL_MESSAGEBOX_INFORMATION) |
                SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // Owned by its window, the box stays in front of it.
    box.window = sdl_of(request.owner_window);
    box.title = request.caption.c_str();
    box.message = request.text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        // SDL's box draws on X with the server's core fonts, which a bare server lacks: drawn here
        // then, and written out only where nothing can be shown.
        const MessageAnswer drawn = drawn_message_box(request, buttons);
        return drawn != MessageAnswer::NotShown ? drawn : default_message_box(request);
    }
    // Closing the box without a button is the Escape button's answer.
    if (chosen < 0 || chosen >= static_cast<int>(buttons.size())) {
        for (const MessageBoxButton& button : buttons) {
            if (button.escape_key)
                return button.answer;
        }
        return MessageAnswer::NotShown;
    }
    return buttons[static_cast<std::size_t>(chosen)].answer;
}

} // namespace detail

namespace {

// Drivers without a screen keep the default box: SDL would look for another way to show one and
// might block a headless run.
bool driver_has_screen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "offscreen") != 0;
}

// ---- The icon --------------------------------------------------------------------------------

// A magnifying glass: a gold ring around pale blue glass, with a dark handle to the lower right.
void draw_icon(std::uint32_t* argb, int size)
{
    const double centre = size * 0.40;
    const double outer = size * 0.34;
    const double inner = size * 0.25;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = y + 0.5 - centre;
            const double distance_squared = dx * dx + dy * dy;
            std::uint32_t colour = 0;
            if (distance_squared <= inner * inner)
                colour = 0xC0B8E0F8u;
            else if (distance_squared <= outer * outer)
                colour = 0xFFD4A017u;
            else {
                // The handle: a band along the diagonal beyond the ring.
                const double along = (dx + dy) / 1.41421356;
                const double across = (dx - dy) / 1.41421356;
                if (along > outer - 1 && along < size * 0.80 && across > -size * 0.07 && across < size * 0.07)
                    colour = 0xFF5A3A1Eu;
            }
            argb[y * size + x] = colour;
        }
    }
}

} // namespace

// ---- Video -----------------------------------------------------------------------------------

bool video_init(std::string& error)
{
    auto& state = layer();
    if (state.video)
        return true;
    // Closing the last window is a close message like any other; SDL's quit event comes only from
    // SIGINT, SIGTERM or the session.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    state.video = true;
    if (driver_has_screen()) {
        state.previous_message_boxes = set_message_box_handler(&detail::system_message_box);
        state.own_message_boxes = true;
    }
    return true;
}

void video_quit()
{
    auto& state = layer();
    if (!state.video)
        return;
    while (!state.windows.empty())
        destroy_window(state.windows.begin()->first);
    for (const auto& [handle, cursor] : state.cursors) {
        if (cursor != nullptr)
            SDL_FreeCursor(cursor);
    }
    state.cursors.clear();
    if (state.own_message_boxes) {
        set_message_box_handler(std::move(state.previous_message_boxes));
        state.previous_message_boxes = {};
        state.own_message_boxes = false;
    }
    state.input = {};
    state.cursor_count = 0;
    state.cursor_hidden = false;
    state.video = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool video_running()
{
    return layer().video;
}

std::string error_text()
{
    return SDL_GetError();
}

DesktopInfo desktop_info()
{
    DesktopInfo info;
    if (!layer().video)
        return info;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        info.width = mode.w;
        info.height = mode.h;
        info.refresh_hz = mode.refresh_rate;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        info.work_area = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
        info.has_work_area = true;
    }
    return info;
}

// ---- Windows ---------------------------------------------------------------------------------

WindowHandle create_window(const WindowRequest& request, WindowProc proc)
{
    auto& state = layer();
    WindowRecord record;
    record.proc = proc;
    if (!request.invisible) {
        if (!state.video) {
            SDL_SetError("video is not running");
            return 0;
        }
        if (request.client_width <= 0 || request.client_height <= 0) {
            SDL_SetError("window size %dx%d", request.client_width, request.client_height);
            return 0;
        }
        // Made hidden, so that it appears only once in place.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (request.fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        record.sdl = SDL_CreateWindow(to_utf8(request.title).c_str(), request.x, request.y, request.client_width,
                                      request.client_height, flags);
        if (record.sdl == nullptr)
            return 0;
    }
    const WindowHandle handle = state.next_handle++;
    state.windows[handle] = record;
    if (record.sdl != nullptr) {
        state.by_sdl_id[SDL_GetWindowID(record.sdl)] = handle;
        if (!request.fullscreen)
            set_window_position(handle, request.x, request.y);
        if (request.shown)
            show_window(handle, ShowCommand::Show);
        detail::settle_fullscreen(record.sdl);
    }
    return handle;
}

bool configure_window(WindowHandle window, const WindowRequest& request)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr) {
        if (find(window) == nullptr)
            SDL_SetError("no window %d", static_cast<int>(window));
        return find(window) != nullptr && request.invisible;
    }
    SDL_SetWindowTitle(sdl, to_utf8(request.title).c_str());
    if (request.fullscreen) {
        if (SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
        detail::settle_fullscreen(sdl);
    } else {
        if (SDL_SetWindowFullscreen(sdl, 0) != 0)
            return false;
        // Leaving full screen does not give every driver its old size back.
        if (!set_client_size(window, request.client_width, request.client_height))
            return false;
        set_window_position(window, request.x, request.y);
    }
    show_window(window, request.shown ? ShowCommand::Show : ShowCommand::Hide);
    return true;
}

void destroy_window(WindowHandle window)
{
    auto& state = layer();
    WindowRecord* record = find(window);
    if (record == nullptr)
        return;
    if (record->proc != nullptr)
        record->proc(window, WM_DESTROY, 0, 0);
    record = find(window); // the procedure may have changed the set of windows
    if (record == nullptr)
        return;
    if (record->resource != nullptr)
        record->resource->release_for_window();
    if (record->sdl != nullptr) {
        state.by_sdl_id.erase(SDL_GetWindowID(record->sdl));
        SDL_DestroyWindow(record->sdl);
    }
    state.windows.erase(window);
    std::erase_if(state.queue, [window](const WindowMessage& message) { return message.window == window; });
    std::erase_if(state.timers, [window](const Timer& timer) { return timer.window == window; });
    if (state.input.focus == window)
        state.input.focus = 0;
    if (state.input.under_mouse == window)
        state.input.under_mouse = 0;
    if (state.tracking.window == window)
        state.tracking = {};
}

bool window_exists(WindowHandle window)
{
    return find(window) != nullptr;
}

bool set_window_title(WindowHandle window, const std::u16string& title)
{
    if (find(window) == nullptr)
        return false;
    if (SDL_Window* sdl = sdl_of(window))
        SDL_SetWindowTitle(sdl, to_utf8(title).c_str());
    return true;
}

void set_window_user_data(WindowHandle window, void* data)
{
    if (WindowRecord* record = find(window))
        record->user_data = data;
}

void* window_user_data(WindowHandle window)
{
    const WindowRecord* record = find(window);
    return record == nullptr ? nullptr : record->user_data;
}

WindowProc set_window_proc(WindowHandle window, WindowProc proc)
{
    WindowRecord* record = find(window);
    if (record == nullptr)
        return nullptr;
    return std::exchange(record->proc, proc);
}

WindowProc window_proc(WindowHandle window)
{
    const WindowRecord* record = find(window);
    return record == nullptr ? nullptr : record->proc;
}

void track_mouse(WindowHandle window, std::uint32_t flags)
{
    auto& state = layer();
    if (find(window) == nullptr)
        return;
    // Tracking another window replaces the old one's; arming the same window adds to it.
    if (state.tracking.window != window)
        state.tracking = {window};
    if ((flags & TME_HOVER) != 0)
        state.tracking.hover = true;
    if ((flags & TME_LEAVE) != 0)
        state.tracking.leave = true;
    state.tracking.rest_since_ms = now_ms();
    if (!state.tracking.hover && !state.tracking.leave)
        state.tracking = {};
}

bool control_key_down()
{
    return (layer().input.modifiers & KMOD_CTRL) != 0;
}

FrameBorders window_borders(WindowHandle window)
{
    FrameBorders borders;
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr ||
        SDL_GetWindowBordersSize(sdl, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        return {};
    return borders;
}

void show_window(WindowHandle window, ShowCommand command)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return;
    switch (command) {
    case ShowCommand::Hide: SDL_HideWindow(sdl); break;
    case ShowCommand::Show:
        SDL_ShowWindow(sdl);
        SDL_RaiseWindow(sdl);
        break;
    case ShowCommand::ShowNoActivate: SDL_ShowWindow(sdl); break;
    case ShowCommand::Restore: SDL_RestoreWindow(sdl); break;
    case ShowCommand::Minimize: SDL_MinimizeWindow(sdl); break;
    }
}

void bring_to_foreground(WindowHandle window)
{
    if (SDL_Window* sdl = sdl_of(window))
        SDL_RaiseWindow(sdl);
}

bool is_minimized(WindowHandle window)
{
    SDL_Window* sdl = sdl_of(window);
    return sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

bool is_fullscreen(WindowHandle window)
{
    SDL_Window* sdl = sdl_of(window);
    return sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool is_visible(WindowHandle window)
{
    SDL_Window* sdl = sdl_of(window);
    return sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0;
}

bool window_position(WindowHandle window, std::int32_t& x, std::int32_t& y)
{
    if (!client_origin(window, x, y))
        return false;
    const FrameBorders borders = window_borders(window);
    x -= borders.left;
    y -= borders.top;
    return true;
}

namespace {

// A pair SDL reads of a window (its position, its size); false for a window without an SDL one.
bool read_pair(WindowHandle window, void (*reader)(SDL_Window*, int*, int*), std::int32_t& a, std::int32_t& b)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return false;
    reader(sdl, &a, &b);
    return true;
}

} // namespace

bool client_origin(WindowHandle window, std::int32_t& x, std::int32_t& y)
{
    return read_pair(window, &SDL_GetWindowPosition, x, y);
}

bool client_size(WindowHandle window, std::int32_t& width, std::int32_t& height)
{
    return read_pair(window, &SDL_GetWindowSize, width, height);
}

bool set_client_size(WindowHandle window, std::int32_t width, std::int32_t height)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr || width <= 0 || height <= 0)
        return false;
    SDL_SetWindowSize(sdl, width, height);
    return true;
}

bool set_window_position(WindowHandle window, std::int32_t x, std::int32_t y)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return false;
    const FrameBorders borders = window_borders(window);
    SDL_SetWindowPosition(sdl, x + borders.left, y + borders.top);
    return true;
}

namespace {

// SDL's window where SDL knows one; else the latest event's (pushed events, drivers without a
// window system).
WindowHandle known_window(SDL_Window* sdl, WindowHandle from_events)
{
    auto& state = layer();
    if (sdl != nullptr) {
        auto found = state.by_sdl_id.find(SDL_GetWindowID(sdl));
        return found == state.by_sdl_id.end() ? 0 : found->second;
    }
    return find(from_events) != nullptr ? from_events : 0;
}

} // namespace

WindowHandle active_window()
{
    return known_window(layer().video ? SDL_GetKeyboardFocus() : nullptr, layer().input.focus);
}

WindowHandle window_under_mouse()
{
    return known_window(layer().video ? SDL_GetMouseFocus() : nullptr, layer().input.under_mouse);
}

void mouse_position(std::int32_t& x, std::int32_t& y)
{
    x = g_mouse_x.load();
    y = g_mouse_y.load();
}

void capture_mouse(bool on)
{
    // Drivers without capture refuse; the buttons still reach the window while over it.
    if (layer().video)
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void set_screensaver_inhibited(bool inhibited)
{
    if (!layer().video)
        return;
    if (inhibited)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void set_window_icon(WindowHandle window)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return;
    constexpr int size = 32;
    std::vector<std::uint32_t> pixels(size * size);
    draw_icon(pixels.data(), size);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr)
        return;
    SDL_SetWindowIcon(sdl, icon);
    SDL_FreeSurface(icon);
}

// ---- Messages --------------------------------------------------------------------------------

bool post_message(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    if (find(window) == nullptr)
        return false;
    layer().queue.push_back({window, message, wParam, lParam});
    return true;
}

std::int32_t send_message(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    const WindowRecord* record = find(window);
    if (record == nullptr || record->proc == nullptr)
        return 0;
    return record->proc(window, message, wParam, lParam);
}

int pump_messages(const std::function<bool()>& stop)
{
    auto& state = layer();
    if (state.video) {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            translate(event);
    }
    queue_due_hover(window_under_mouse());
    queue_due_timers();
    read_notices();
    // Only what is waiting now: a procedure that posts to itself is heard on the next pump.
    std::size_t waiting = state.queue.size();
    int dispatched = 0;
    while (waiting > 0 && !state.queue.empty()) {
        if (stop && stop())
            break;
        const WindowMessage message = state.queue.front();
        state.queue.pop_front();
        --waiting;
        send_message(message.window, message.message, message.wParam, message.lParam);
        ++dispatched;
    }
    return dispatched;
}

std::size_t queued_message_count()
{
    return layer().queue.size();
}

std::int32_t default_window_proc(WindowHandle window, std::uint32_t message, std::uint32_t, std::uint32_t)
{
    if (message == WM_CLOSE)
        destroy_window(window);
    return 0;
}

void set_timer(WindowHandle window, std::uint32_t id, std::uint32_t period_ms)
{
    auto& timers = layer().timers;
    if (find(window) == nullptr)
        return;
    kill_timer(window, id);
    timers.push_back({window, id, period_ms, now_ms() + period_ms});
}

void kill_timer(WindowHandle window, std::uint32_t id)
{
    std::erase_if(layer().timers,
                  [window, id](const Timer& timer) { return timer.window == window && timer.id == id; });
}

std::uint32_t register_window_message(const std::string& name)
{
    auto& registered = layer().registered;
    auto found = registered.find(name);
    if (found != registered.end())
        return found->second;
    const auto number = static_cast<std::uint32_t>(WM_REGISTERED_FIRST + registered.size());
    registered.emplace(name, number);
    return number;
}

// ---- Cursors ---------------------------------------------------------------------------------

// A handle is given even when the driver has no cursors of its own (the dummy driver): the program's
// choice of cursor stays the same, and the system's default shows.
CursorHandle create_system_cursor(SystemCursor kind)
{
    static constexpr SDL_SystemCursor k_kinds[] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_HAND,
    };
    auto& state = layer();
    if (!state.video)
        return 0;
    const CursorHandle handle = state.next_cursor++;
    state.cursors[handle] = SDL_CreateSystemCursor(k_kinds[static_cast<int>(kind)]);
    return handle;
}

CursorHandle create_mask_cursor(const std::uint8_t* and_mask, const std::uint8_t* xor_mask, std::int32_t hot_x,
                                std::int32_t hot_y)
{
    auto& state = layer();
    if (!state.video || and_mask == nullptr || xor_mask == nullptr)
        return 0;
    // SDL's bits: data 1 mask 1 black, data 0 mask 1 white, data 0 mask 0 transparent, data 1 mask 0
    // inverted; so mask = not AND, data = not (AND xor XOR).
    std::uint8_t data[128];
    std::uint8_t mask[128];
    for (int i = 0; i < 128; ++i) {
        mask[i] = static_cast<std::uint8_t>(~and_mask[i]);
        data[i] = static_cast<std::uint8_t>(~(and_mask[i] ^ xor_mask[i]));
    }
    const CursorHandle handle = state.next_cursor++;
    state.cursors[handle] = SDL_CreateCursor(data, mask, 32, 32, std::clamp(hot_x, 0, 31), std::clamp(hot_y, 0, 31));
    return handle;
}

void destroy_cursor(CursorHandle cursor)
{
    auto& cursors = layer().cursors;
    auto found = cursors.find(cursor);
    if (found == cursors.end())
        return;
    if (found->second != nullptr) {
        if (SDL_GetCursor() == found->second)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(found->second);
    }
    cursors.erase(found);
}

namespace {

// The pointer shows while the display counter is 0 or more and no cursor "none" is set.
void apply_cursor_visibility()
{
    const auto& state = layer();
    if (state.video)
        SDL_ShowCursor(state.cursor_count >= 0 && !state.cursor_hidden ? SDL_ENABLE : SDL_DISABLE);
}

// Drivers that know no desktop position of the mouse.
bool knows_global_mouse()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// The logical size a renderer of the window draws at; false without one.
bool logical_size(SDL_Window* sdl, std::int32_t& width, std::int32_t& height)
{
    SDL_Renderer* renderer = SDL_GetRenderer(sdl);
    if (renderer == nullptr)
        return false;
    SDL_RenderGetLogicalSize(renderer, &width, &height);
    return width > 0 && height > 0;
}

// A point in the window's pixels in its logical coordinates, where a renderer sets some.
void to_logical(SDL_Window* sdl, std::int32_t& x, std::int32_t& y)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!logical_size(sdl, width, height))
        return;
    float logical_x = 0;
    float logical_y = 0;
    SDL_RenderWindowToLogical(SDL_GetRenderer(sdl), x, y, &logical_x, &logical_y);
    x = static_cast<std::int32_t>(std::floor(logical_x));
    y = static_cast<std::int32_t>(std::floor(logical_y));
}

// The desktop position of the mouse in the window's pixels.
void desktop_mouse_in(SDL_Window* sdl, std::int32_t& x, std::int32_t& y)
{
    std::int32_t desktop_x = 0;
    std::int32_t desktop_y = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    SDL_GetGlobalMouseState(&desktop_x, &desktop_y);
    SDL_GetWindowPosition(sdl, &origin_x, &origin_y);
    x = desktop_x - origin_x;
    y = desktop_y - origin_y;
}

} // namespace

void set_cursor(CursorHandle cursor)
{
    auto& state = layer();
    if (!state.video)
        return;
    state.cursor_hidden = cursor == 0;
    if (cursor != 0) {
        auto found = state.cursors.find(cursor);
        SDL_Cursor* sdl =
            found == state.cursors.end() || found->second == nullptr ? SDL_GetDefaultCursor() : found->second;
        if (sdl != nullptr)
            SDL_SetCursor(sdl);
    }
    apply_cursor_visibility();
}

std::int32_t show_cursor(bool show)
{
    auto& state = layer();
    state.cursor_count += show ? 1 : -1;
    apply_cursor_visibility();
    return state.cursor_count;
}

std::int32_t cursor_display_count()
{
    return layer().cursor_count;
}

bool client_cursor(WindowHandle window, ClientCursor& out)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    std::int32_t logical_width = 0;
    std::int32_t logical_height = 0;
    if (logical_size(sdl, logical_width, logical_height)) {
        width = logical_width;
        height = logical_height;
    }
    if (window_under_mouse() == window || !knows_global_mouse()) {
        out.x = g_mouse_x.load();
        out.y = g_mouse_y.load();
    } else {
        // Off the window: the desktop position in the window's pixels, then in its logical ones.
        desktop_mouse_in(sdl, out.x, out.y);
        to_logical(sdl, out.x, out.y);
    }
    out.width = width;
    out.height = height;
    return true;
}

namespace {

// The renderer's logical size and scale are in force while it draws to the window; a render device
// that left a texture as the target (the 3D path) has them put aside. Held over a conversion of the
// pointer's place, and the target given back after it.
class OnWindowRendering {
public:
    explicit OnWindowRendering(SDL_Window* sdl)
        : m_renderer(SDL_GetRenderer(sdl)), m_target(m_renderer != nullptr ? SDL_GetRenderTarget(m_renderer) : nullptr)
    {
        if (m_target != nullptr && SDL_SetRenderTarget(m_renderer, nullptr) != 0)
            m_target = nullptr;
    }
    ~OnWindowRendering()
    {
        if (m_target != nullptr)
            SDL_SetRenderTarget(m_renderer, m_target);
    }
    OnWindowRendering(const OnWindowRendering&) = delete;
    OnWindowRendering& operator=(const OnWindowRendering&) = delete;

private:
    SDL_Renderer* m_renderer;
    SDL_Texture* m_target;
};

// Where the pointer is now in the window's pixels; false where that is not known.
bool pointer_in_window(WindowHandle window, SDL_Window* sdl, std::int32_t& x, std::int32_t& y)
{
    // SDL's own idea of the place is where the last move put the pointer relative to the window as it
    // was then: after the window moved or resized under a still pointer it is stale. An X server says
    // where the pointer is now.
    if (detail::x11_take_pointer(sdl, x, y))
        return true;
    if (window_under_mouse() == window) {
        SDL_GetMouseState(&x, &y);
        return true;
    }
    if (knows_global_mouse()) {
        desktop_mouse_in(sdl, x, y);
        return true;
    }
    return false;
}

} // namespace

bool take_mouse_position(WindowHandle window)
{
    SDL_Window* sdl = sdl_of(window);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (sdl == nullptr || !pointer_in_window(window, sdl, x, y))
        return false;
    // SDL keeps its own position in the window's pixels; input uses the logical ones.
    const OnWindowRendering rendering(sdl);
    to_logical(sdl, x, y);
    note_mouse(x, y);
    return true;
}

bool pointer_on_client(WindowHandle window, PointerPlace& place)
{
    SDL_Window* sdl = sdl_of(window);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (sdl == nullptr || !pointer_in_window(window, sdl, x, y))
        return false;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    SDL_GetWindowPosition(sdl, &origin_x, &origin_y);
    place.desktop_x = origin_x + x;
    place.desktop_y = origin_y + y;
    const OnWindowRendering rendering(sdl);
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!logical_size(sdl, width, height))
        SDL_GetWindowSize(sdl, &width, &height);
    to_logical(sdl, x, y);
    place.x = x;
    place.y = y;
    return x >= 0 && y >= 0 && x < width && y < height;
}

bool warp_mouse(WindowHandle window, std::int32_t x, std::int32_t y)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return false;
    std::int32_t pixel_x = x;
    std::int32_t pixel_y = y;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const OnWindowRendering rendering(sdl);
    if (logical_size(sdl, width, height)) {
        // The middle of the logical point's pixels, so that reading it back gives the point.
        int window_x = 0;
        int window_y = 0;
        SDL_RenderLogicalToWindow(SDL_GetRenderer(sdl), float(x) + 0.5f, float(y) + 0.5f, &window_x, &window_y);
        pixel_x = window_x;
        pixel_y = window_y;
    }
    SDL_WarpMouseInWindow(sdl, pixel_x, pixel_y);
    // The move the warp makes is this call's own, the point itself: not heard again as a move.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    note_mouse(x, y);
    return true;
}

bool queue_mouse_move(WindowHandle window)
{
    SDL_Window* sdl = sdl_of(window);
    if (sdl == nullptr)
        return false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    {
        const OnWindowRendering rendering(sdl);
        if (!logical_size(sdl, width, height))
            SDL_GetWindowSize(sdl, &width, &height);
    }
    const std::int32_t x = g_mouse_x.load();
    const std::int32_t y = g_mouse_y.load();
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    queue_message(window, WM_MOUSEMOVE, mouse_key_flags(), make_lparam(x, y));
    return true;
}

// ---- Web addresses ---------------------------------------------------------------------------

namespace {

std::mutex g_url_mutex;
UrlLauncher g_url_launcher;

bool sdl_open_url(const std::string& url, std::string& error)
{
    if (SDL_OpenURL(url.c_str()) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

bool starts_with_scheme(const std::string& url, const char* scheme)
{
    const std::size_t length = std::strlen(scheme);
    return url.size() > length && url[length] == ':' && ::strncasecmp(url.c_str(), scheme, length) == 0;
}

} // namespace

bool url_is_openable(const std::string& url)
{
    for (const char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return starts_with_scheme(url, "http") || starts_with_scheme(url, "https") || starts_with_scheme(url, "mailto");
}

bool open_url(const std::string& url, std::string& error)
{
    if (!url_is_openable(url)) {
        error = "only http, https and mailto addresses are opened";
        return false;
    }
    UrlLauncher launcher;
    {
        std::lock_guard lock(g_url_mutex);
        launcher = g_url_launcher;
    }
    return launcher ? launcher(url, error) : sdl_open_url(url, error);
}

UrlLauncher set_url_launcher(UrlLauncher launcher)
{
    std::lock_guard lock(g_url_mutex);
    UrlLauncher previous = std::move(g_url_launcher);
    g_url_launcher = std::move(launcher);
    return previous;
}

// ---- Shared with the layer's own pieces ------------------------------------------------------

namespace detail {

SDL_Window* sdl_window(WindowHandle window)
{
    return sdl_of(window);
}

std::uint64_t render_reset_count()
{
    return g_render_resets.load();
}

std::uint64_t window_redraw_count()
{
    return g_window_redraws.load();
}

void settle_fullscreen(SDL_Window* window)
{
    if (settle_x11_fullscreen(window))
        ++g_window_redraws;
}

bool attach_window_resource(WindowHandle window, WindowResource* resource)
{
    WindowRecord* record = find(window);
    if (record == nullptr)
        return false;
    record->resource = resource;
    return true;
}

void set_notice_source(int socket_fd, WindowHandle window, std::uint32_t message)
{
    layer().notices = {socket_fd, window, message};
}

void clear_notice_source(int socket_fd)
{
    if (layer().notices.socket_fd == socket_fd)
        layer().notices = {};
}

} // namespace detail

} // namespace platform
