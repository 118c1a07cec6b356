/*
 * Plain numbers with no behaviour: message ids, the values some messages carry in wParam, button
 * and key flags, key lParam bits and virtual keys. The only code is the constexpr helpers at the
 * end, which pack two 16-bit halves into one 32-bit parameter and read them back. Because
 * make_lparam keeps only 16 bits of each half, a negative coordinate comes back only through the
 * signed readers, and a value above 65535 loses its upper bits.
 */
#pragma once
// Window message, parameter and virtual-key numbers. Input reaches the framework as window messages
// with these numbers, so the window procedure, the key tables and recorded input keep their meaning.
#include <cstdint>

namespace platform {

// Messages
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_ENABLE = 0x000A;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_QUERYOPEN = 0x0013;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
inline constexpr std::uint32_t WM_SETTINGCHANGE = 0x001A;
// wParam is 1 when the window gains focus and 0 when it loses it.
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
// wParam carries the id given to set_timer, so one procedure can tell several timers of a window
// apart.
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
// Each button has three numbers in a row: down, down + 1 for up and down + 2 for the double-click,
// e.g. right 0x0204, 0x0205, 0x0206.
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
// The signed notch count times WHEEL_DELTA travels in wParam's high word: two notches give 240,
// one notch the other way gives 0xFF88, which high_word_signed reads back as -120.
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
// Queued only after track_mouse armed TME_HOVER for the window; WM_MOUSELEAVE likewise needs
// TME_LEAVE.
inline constexpr std::uint32_t WM_MOUSEHOVER = 0x02A1;
inline constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
// The numbers from here up to WM_REGISTERED_FIRST - 1 lie between the fixed ids above and those
// register_window_message hands out, so neither range collides with them.
inline constexpr std::uint32_t WM_USER = 0x0400;
// register_window_message numbers start here.
inline constexpr std::uint32_t WM_REGISTERED_FIRST = 0xC000;

// WM_SIZE wParam
inline constexpr std::uint32_t SIZE_RESTORED = 0;
// The three values are exclusive states, compared with ==, not tested as bits.
inline constexpr std::uint32_t SIZE_MINIMIZED = 1;
inline constexpr std::uint32_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE wParam (low word)
inline constexpr std::uint32_t WA_INACTIVE = 0;
inline constexpr std::uint32_t WA_ACTIVE = 1;

// WM_SYSCOMMAND wParam (the low four bits are the system's own)
inline constexpr std::uint32_t SC_SIZE = 0xF000;
// With the system's low four bits in use, a test on wParam masks them first, as (wParam & 0xFFF0)
// == SC_CLOSE.
inline constexpr std::uint32_t SC_MOVE = 0xF010;
inline constexpr std::uint32_t SC_MINIMIZE = 0xF020;
inline constexpr std::uint32_t SC_MAXIMIZE = 0xF030;
inline constexpr std::uint32_t SC_CLOSE = 0xF060;
inline constexpr std::uint32_t SC_KEYMENU = 0xF100;
inline constexpr std::uint32_t SC_RESTORE = 0xF120;
inline constexpr std::uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr std::uint32_t SC_MONITORPOWER = 0xF170;

// Mouse message wParam: buttons and modifier keys held
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;

// One wheel notch
inline constexpr std::int32_t WHEEL_DELTA = 120;

// Key message lParam bits (bits 0-15 repeat count, 16-23 scan code)
inline constexpr std::uint32_t KF_EXTENDED_BIT = 1u << 24;
inline constexpr std::uint32_t KF_ALTDOWN_BIT = 1u << 29;   // context code: Alt held
inline constexpr std::uint32_t KF_REPEAT_BIT = 1u << 30;    // previous key state: it was down
inline constexpr std::uint32_t KF_UP_BIT = 1u << 31;        // transition state: released

// Virtual keys
inline constexpr std::uint32_t VK_LBUTTON = 0x01;
inline constexpr std::uint32_t VK_RBUTTON = 0x02;
inline constexpr std::uint32_t VK_CANCEL = 0x03;
inline constexpr std::uint32_t VK_MBUTTON = 0x04;
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_CLEAR = 0x0C;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
// Shift, Control and VK_MENU (Alt) are the side-neutral numbers; VK_LSHIFT through VK_RMENU name
// the left and right keys separately.
inline constexpr std::uint32_t VK_SHIFT = 0x10;
inline constexpr std::uint32_t VK_CONTROL = 0x11;
inline constexpr std::uint32_t VK_MENU = 0x12;
inline constexpr std::uint32_t VK_PAUSE = 0x13;
inline constexpr std::uint32_t VK_CAPITAL = 0x14;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_PRIOR = 0x21;
inline constexpr std::uint32_t VK_NEXT = 0x22;
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
inline constexpr std::uint32_t VK_SELECT = 0x29;
inline constexpr std::uint32_t VK_PRINT = 0x2A;
inline constexpr std::uint32_t VK_EXECUTE = 0x2B;
inline constexpr std::uint32_t VK_SNAPSHOT = 0x2C;
inline constexpr std::uint32_t VK_INSERT = 0x2D;
inline constexpr std::uint32_t VK_DELETE = 0x2E;
inline constexpr std::uint32_t VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A, as their characters.
inline constexpr std::uint32_t VK_LWIN = 0x5B;
inline constexpr std::uint32_t VK_RWIN = 0x5C;
inline constexpr std::uint32_t VK_APPS = 0x5D;
inline constexpr std::uint32_t VK_SLEEP = 0x5F;
// The keypad digits run in order, so digit n is VK_NUMPAD0 + n: 7 gives 0x67.
inline constexpr std::uint32_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint32_t VK_NUMPAD1 = 0x61;
inline constexpr std::uint32_t VK_NUMPAD2 = 0x62;
inline constexpr std::uint32_t VK_NUMPAD3 = 0x63;
inline constexpr std::uint32_t VK_NUMPAD4 = 0x64;
inline constexpr std::uint32_t VK_NUMPAD5 = 0x65;
inline constexpr std::uint32_t VK_NUMPAD6 = 0x66;
inline constexpr std::uint32_t VK_NUMPAD7 = 0x67;
inline constexpr std::uint32_t VK_NUMPAD8 = 0x68;
inline constexpr std::uint32_t VK_NUMPAD9 = 0x69;
inline constexpr std::uint32_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint32_t VK_ADD = 0x6B;
inline constexpr std::uint32_t VK_SEPARATOR = 0x6C;
inline constexpr std::uint32_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint32_t VK_DECIMAL = 0x6E;
inline constexpr std::uint32_t VK_DIVIDE = 0x6F;
// F-keys run in order: Fn is VK_F1 + n - 1, so F10 is 0x79.
inline constexpr std::uint32_t VK_F1 = 0x70;
inline constexpr std::uint32_t VK_F2 = 0x71;
inline constexpr std::uint32_t VK_F3 = 0x72;
inline constexpr std::uint32_t VK_F4 = 0x73;
inline constexpr std::uint32_t VK_F5 = 0x74;
inline constexpr std::uint32_t VK_F6 = 0x75;
inline constexpr std::uint32_t VK_F7 = 0x76;
inline constexpr std::uint32_t VK_F8 = 0x77;
inline constexpr std::uint32_t VK_F9 = 0x78;
inline constexpr std::uint32_t VK_F10 = 0x79;
inline constexpr std::uint32_t VK_F11 = 0x7A;
inline constexpr std::uint32_t VK_F12 = 0x7B;
inline constexpr std::uint32_t VK_NUMLOCK = 0x90;
inline constexpr std::uint32_t VK_SCROLL = 0x91;
inline constexpr std::uint32_t VK_LSHIFT = 0xA0;
inline constexpr std::uint32_t VK_RSHIFT = 0xA1;
inline constexpr std::uint32_t VK_LCONTROL = 0xA2;
inline constexpr std::uint32_t VK_RCONTROL = 0xA3;
inline constexpr std::uint32_t VK_LMENU = 0xA4;
inline constexpr std::uint32_t VK_RMENU = 0xA5;
inline constexpr std::uint32_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr std::uint32_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr std::uint32_t VK_OEM_COMMA = 0xBC;
inline constexpr std::uint32_t VK_OEM_MINUS = 0xBD;
inline constexpr std::uint32_t VK_OEM_PERIOD = 0xBE;
inline constexpr std::uint32_t VK_OEM_2 = 0xBF;       // /?
inline constexpr std::uint32_t VK_OEM_3 = 0xC0;       // `~
inline constexpr std::uint32_t VK_OEM_4 = 0xDB;       // [{
inline constexpr std::uint32_t VK_OEM_5 = 0xDC;       // \|
inline constexpr std::uint32_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr std::uint32_t VK_OEM_7 = 0xDE;       // '"
inline constexpr std::uint32_t VK_OEM_102 = 0xE2;     // the extra key beside left Shift

// Two 16-bit halves in one parameter, as mouse positions and sizes travel.
constexpr std::uint32_t make_lparam(int lo, int hi)
{
    // Each half is cut to 16 bits before the high one is shifted: make_lparam(-5, 20) gives
    // 0x0014FFFB, and a coordinate of 70000 would become 4464.
    return (static_cast<std::uint32_t>(lo) & 0xFFFFu) | ((static_cast<std::uint32_t>(hi) & 0xFFFFu) << 16);
}
// Unsigned: the low half of 0x0014FFFB reads 65531 here.
constexpr std::uint16_t low_word(std::uint32_t value)
{
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}
constexpr std::uint16_t high_word(std::uint32_t value)
{
    return static_cast<std::uint16_t>(value >> 16);
}
// The halves as signed values: positions left of or above a window are negative.
constexpr std::int16_t low_word_signed(std::uint32_t value)
{
    // Reinterprets the 16 bits as two's complement, so low_word_signed(0x0014FFFB) is -5 again.
    return static_cast<std::int16_t>(low_word(value));
}
constexpr std::int16_t high_word_signed(std::uint32_t value)
{
    // Recovers negative high halves, such as a downward wheel delta of -120.
    return static_cast<std::int16_t>(high_word(value));
}

} // namespace platform
