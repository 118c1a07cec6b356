// Windows and their messages on SDL's dummy video driver: SDL events pushed into SDL's queue come out
// of the pump as window messages with the old system's numbers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "platform/WindowMessages.h"
#include "support/ScriptedClock.h"
#include "support/TempFolders.h"

namespace platform {

// Google Test finds this printer by argument-dependent lookup in namespace platform and uses it
// when a failed EXPECT_EQ prints WindowMessage values. The message and both parameters are shown
// in hex, and std::dec puts the stream back to decimal afterwards.
void PrintTo(const WindowMessage& m, std::ostream* out)
{
    *out << "{window " << m.window << ", message 0x" << std::hex << m.message << ", wParam 0x" << m.wParam
         << ", lParam 0x" << m.lParam << std::dec << "}";
}

} // namespace platform

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

// Every procedure in these tests appends here in the order it is called, because a window
// procedure is a plain function pointer with no place for context. start() clears it, and tests
// clear it again before the part they check.
std::vector<WindowMessage> g_heard;

// The procedure most windows here get: it records each message and answers 0, which send_message
// passes back to its caller.
std::int32_t record_message(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    g_heard.push_back({window, message, wParam, lParam});
    return 0;
}

// Each test gets fresh video and one shown window from SetUp, and TearDown shuts video down
// whether or not the test destroyed that window.
class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { video_quit(); }

    // Video with one shown 320x240 window whose own start-up messages are already heard.
    void start()
    {
        std::string error;
        // An ASSERT in a void helper only returns from start(), but Google Test still marks the
        // test failed, so a failed video start is reported at once.
        ASSERT_TRUE(video_init(error)) << error;
        WindowRequest request;
        request.title = u"Test";
        request.x = 40;
        request.y = 50;
        request.client_width = 320;
        request.client_height = 240;
        request.shown = true;
        // A handle of 0 means the request failed; in that case error_text() carries the reason
        // printed below.
        m_window = create_window(request, &record_message);
        ASSERT_NE(m_window, 0u) << error_text();
        // One pump delivers whatever the new window queued while being created and shown, and the
        // clear that follows leaves g_heard holding only what the test itself causes.
        pump_messages();
        g_heard.clear();
    }

    // Used between the table cases so that each starts with no keys or buttons held, no click run
    // and no remembered pointer place from the case before it.
    void restart()
    {
        video_quit();
        start();
    }

    // Pushes the events (window events and input carry this window's id) and pumps once.
    void push_and_pump(std::vector<SDL_Event> events)
    {
        // The builders leave windowID at 0, and this id is written into each event so that the
        // pump routes it to m_window. Types with no window field, such as SDL_QUIT, fall to
        // default and are pushed unchanged.
        const Uint32 id = SDL_GetWindowID(detail::sdl_window(m_window));
        for (SDL_Event& event : events) {
            switch (event.type) {
            case SDL_WINDOWEVENT: event.window.windowID = id; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: event.key.windowID = id; break;
            case SDL_TEXTINPUT: event.text.windowID = id; break;
            case SDL_MOUSEMOTION: event.motion.windowID = id; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: event.button.windowID = id; break;
            case SDL_MOUSEWHEEL: event.wheel.windowID = id; break;
            default: break;
            }
            // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
            // negative value on error. Anything but 1 stops the helper, so a later expectation
            // never runs against a queue that is short.
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        // A single pump delivers all the events pushed above, so moves pushed together here can be
        // merged into one, as the table below expects.
        pump_messages();
    }

    // Builds an expected message for the fixture's own window, so the cases can list only message,
    // wParam and lParam.
    WindowMessage heard(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) const
    {
        return {m_window, message, wParam, lParam};
    }

    // 0 stands for no window, both before start() and when create_window fails.
    WindowHandle m_window = 0;
};

// ---- Event builders ----------------------------------------------------------------------------

SDL_Event key(bool down, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false)
{
    // Zero-initialising leaves windowID, timestamp and every field not set below at 0.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A repeated press shows up as KF_REPEAT_BIT in the lParam of both the key message and the
    // character message that follows it.
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL_strlcpy cuts the text to the fixed buffer of the text event and always ends it with a
    // terminator.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    return event;
}

SDL_Event button(bool down, Uint8 which, Uint8 clicks, Sint32 x, Sint32 y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = which;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The click count SDL reports for a run of presses. The translation takes even counts as
    // double-clicks; for example, counts 2 and 4 give WM_LBUTTONDBLCLK, while 3 gives a plain
    // WM_LBUTTONDOWN.
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event motion(Sint32 x, Sint32 y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event wheel(Sint32 notches, bool flipped = false)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    // A flipped wheel reverses the sign, so wheel(1, true) is heard like wheel(-1): a delta of
    // -120.
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// data1 and data2 carry SDL's coordinates for a move or size event, and stay 0 for the other
// kinds.
SDL_Event window_event(Uint8 kind, Sint32 data1 = 0, Sint32 data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// For events that carry nothing but their type, such as SDL_QUIT.
SDL_Event plain(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    return event;
}

// Such a window has no SDL window behind it, as sdl_window returning nullptr shows further down,
// yet it still takes posted and sent messages and hears the session end.
WindowRequest invisible_request()
{
    WindowRequest request;
    request.invisible = true;
    return request;
}

// Every key-up expected below sets both of these bits on top of the repeat count of 1.
constexpr std::uint32_t kUp = KF_REPEAT_BIT | KF_UP_BIT;

// An expected message without its window; heard() adds m_window when the expectations are built.
struct Heard {
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
};

struct TranslationCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Heard> heard;
};

TEST_F(WindowLayer, TranslatesSdlEventsIntoWindowMessages)
{
    // Mouse cases: button and wheel messages carry the pointer place in lParam. Side buttons such
    // as X1 give no message, and held buttons and Shift show up as MK_ flags in wParam. Two moves
    // within one pump become a single WM_MOUSEMOVE to the latest place, even (-3, 700), which lies
    // outside 320x240. Wheel deltas are 120 per notch, signed, in the high half of wParam, so 2
    // notches give make_lparam(0, 240).
    const std::uint32_t at_10_20 = make_lparam(10, 20);
    // Keyboard cases: wParam is the virtual key and lParam starts from a repeat count of 1. Enter,
    // Backspace, Tab and Escape also type 13, 8, 9 and 27, and Ctrl with A to Z types 1 to 26.
    // While Alt is held, keys become WM_SYSKEY messages with KF_ALTDOWN_BIT and text becomes
    // WM_SYSCHAR; Ctrl with Alt types nothing. A letter key takes its Latin keycode if it has one,
    // else its scancode. A key with no virtual key, such as AUDIOPLAY, is not heard. The text case
    // produces four units because its last character needs a surrogate pair, 0xD83D then 0xDE00.
    const TranslationCase cases[] = {
        {"a letter, pressed and released",
         {key(true, SDLK_a, SDL_SCANCODE_A), key(false, SDLK_a, SDL_SCANCODE_A)},
         {{WM_KEYDOWN, 'A', 1}, {WM_KEYUP, 'A', 1 | kUp}}},
        {"control keys type their characters; a held key repeats",
         {key(true, SDLK_RETURN, SDL_SCANCODE_RETURN), key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, true),
          key(true, SDLK_TAB, SDL_SCANCODE_TAB), key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)},
         {{WM_KEYDOWN, VK_RETURN, 1},
          {WM_CHAR, 13, 1},
          {WM_KEYDOWN, VK_BACK, 1 | KF_REPEAT_BIT},
          {WM_CHAR, 8, 1 | KF_REPEAT_BIT},
          {WM_KEYDOWN, VK_TAB, 1},
          {WM_CHAR, 9, 1},
          {WM_KEYDOWN, VK_ESCAPE, 1},
          {WM_CHAR, 27, 1}}},
        {"Ctrl with a letter types 1 to 26",
         {key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL),
          key(true, SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL)},
         {{WM_KEYDOWN, VK_CONTROL, 1}, {WM_KEYDOWN, 'A', 1}, {WM_CHAR, 1, 1}, {WM_KEYDOWN, 'Z', 1}, {WM_CHAR, 26, 1}}},
        {"Alt makes system keys: Alt+Enter, and text typed with Alt held",
         {key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
          text("r"), key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
          key(false, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE), text("r")},
         {{WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT},
          {WM_SYSKEYDOWN, VK_RETURN, 1 | KF_ALTDOWN_BIT},
          {WM_SYSCHAR, 13, 1 | KF_ALTDOWN_BIT},
          {WM_SYSCHAR, 'r', 1},
          {WM_SYSKEYUP, VK_RETURN, 1 | KF_ALTDOWN_BIT | kUp},
          {WM_SYSKEYUP, VK_MENU, 1 | kUp},
          {WM_CHAR, 'r', 1}}},
        {"Ctrl+Alt are plain keys without a character",
         {key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL),
          key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LCTRL | KMOD_LALT),
          key(true, SDLK_d, SDL_SCANCODE_D, KMOD_LCTRL | KMOD_LALT)},
         {{WM_KEYDOWN, VK_CONTROL, 1},
          {WM_KEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT},
          {WM_KEYDOWN, 'D', 1 | KF_ALTDOWN_BIT}}},
        {"extended keys say so",
         {key(true, SDLK_UP, SDL_SCANCODE_UP), key(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER),
          key(true, SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL)},
         {{WM_KEYDOWN, VK_UP, 1 | KF_EXTENDED_BIT},
          {WM_KEYDOWN, VK_RETURN, 1 | KF_EXTENDED_BIT},
          {WM_CHAR, 13, 1 | KF_EXTENDED_BIT},
          {WM_KEYDOWN, VK_CONTROL, 1 | KF_EXTENDED_BIT}}},
        {"letters follow a Latin layout, else their place; punctuation its place",
         {key(true, SDLK_q, SDL_SCANCODE_A), key(true, 0x444 /* Cyrillic ef */, SDL_SCANCODE_A),
          key(true, SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON), key(true, SDLK_F5, SDL_SCANCODE_F5),
          key(true, SDLK_KP_7, SDL_SCANCODE_KP_7), key(true, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY)},
         {{WM_KEYDOWN, 'Q', 1},
          {WM_KEYDOWN, 'A', 1},
          {WM_KEYDOWN, VK_OEM_1, 1},
          {WM_KEYDOWN, VK_F5, 1},
          {WM_KEYDOWN, VK_NUMPAD7, 1}}},
        {"text input, one message per UTF-16 unit",
         {text("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")},
         {{WM_CHAR, 0xE9, 1}, {WM_CHAR, 0x20AC, 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}},
        {"every second press of a run is a double-click",
         {button(true, SDL_BUTTON_LEFT, 1, 10, 20), button(false, SDL_BUTTON_LEFT, 1, 10, 20),
          button(true, SDL_BUTTON_LEFT, 2, 10, 20), button(true, SDL_BUTTON_LEFT, 3, 10, 20),
          button(true, SDL_BUTTON_LEFT, 4, 10, 20), button(true, SDL_BUTTON_MIDDLE, 2, 10, 20)},
         {{WM_LBUTTONDOWN, MK_LBUTTON, at_10_20},
          {WM_LBUTTONUP, 0, at_10_20},
          {WM_LBUTTONDBLCLK, MK_LBUTTON, at_10_20},
          {WM_LBUTTONDOWN, MK_LBUTTON, at_10_20},
          {WM_LBUTTONDBLCLK, MK_LBUTTON, at_10_20},
          {WM_MBUTTONDBLCLK, MK_LBUTTON | MK_MBUTTON, at_10_20}}},
        {"buttons and keys held travel with mouse messages; side buttons have none",
         {button(true, SDL_BUTTON_LEFT, 1, 10, 20), button(true, SDL_BUTTON_RIGHT, 1, 10, 20),
          button(false, SDL_BUTTON_RIGHT, 1, 10, 20), button(true, SDL_BUTTON_X1, 1, 10, 20),
          key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), button(false, SDL_BUTTON_LEFT, 1, 10, 20)},
         {{WM_LBUTTONDOWN, MK_LBUTTON, at_10_20},
          {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, at_10_20},
          {WM_RBUTTONUP, MK_LBUTTON, at_10_20},
          {WM_KEYDOWN, VK_SHIFT, 1},
          {WM_LBUTTONUP, MK_SHIFT, at_10_20}}},
        {"moves between two pumps are one, to the latest place, outside the window too",
         {motion(5, 5), motion(-3, 700)},
         {{WM_MOUSEMOVE, 0, make_lparam(-3, 700)}}},
        {"wheel notches are 120 each, signed, at the mouse",
         {motion(10, 20), wheel(2), wheel(-1), wheel(1, true)},
         {{WM_MOUSEMOVE, 0, at_10_20},
          {WM_MOUSEWHEEL, make_lparam(0, 240), at_10_20},
          {WM_MOUSEWHEEL, make_lparam(0, -120), at_10_20},
          {WM_MOUSEWHEEL, make_lparam(0, -120), at_10_20}}},
        {"window events",
         {window_event(SDL_WINDOWEVENT_FOCUS_LOST), window_event(SDL_WINDOWEVENT_FOCUS_GAINED),
          window_event(SDL_WINDOWEVENT_MINIMIZED), window_event(SDL_WINDOWEVENT_RESTORED),
          window_event(SDL_WINDOWEVENT_MAXIMIZED), window_event(SDL_WINDOWEVENT_MOVED, -30, 40),
          window_event(SDL_WINDOWEVENT_EXPOSED), window_event(SDL_WINDOWEVENT_EXPOSED),
          window_event(SDL_WINDOWEVENT_ENTER), window_event(SDL_WINDOWEVENT_CLOSE)},
         {{WM_ACTIVATEAPP, 0, 0},
          {WM_ACTIVATEAPP, 1, 0},
          {WM_SIZE, SIZE_MINIMIZED, 0},
          {WM_SIZE, SIZE_RESTORED, make_lparam(320, 240)},
          {WM_SIZE, SIZE_MAXIMIZED, make_lparam(320, 240)},
          {WM_MOVE, 0, make_lparam(-30, 40)},
          {WM_PAINT, 0, 0},
          {WM_CLOSE, 0, 0}}},
    };
    // Window events: losing and gaining focus send WM_ACTIVATEAPP 0 and 1, and a restore or
    // maximise reports the 320x240 client size. The two exposes become one WM_PAINT, and ENTER
    // sends nothing. Each case runs on a fresh window, so state such as held Alt or a click count
    // never carries into the next case.
    for (const TranslationCase& test : cases) {
        // The case name is printed with any failure inside this iteration, so the failing row of
        // the table can be found.
        SCOPED_TRACE(test.name);
        restart();
        push_and_pump(test.events);
        std::vector<WindowMessage> expected;
        for (const Heard& h : test.heard)
            expected.push_back(heard(h.message, h.wParam, h.lParam));
        EXPECT_EQ(g_heard, expected);
    }
}

// Checks the state the pump keeps, active window, window under the pointer and pointer place,
// along with the end-of-session broadcast.
TEST_F(WindowLayer, FollowsFocusMouseAndTheSessionEnding)
{
    // A second window without an SDL window, there to show that the session end also reaches
    // windows that SDL does not know.
    const WindowHandle invisible = create_window(invisible_request(), &record_message);
    ASSERT_NE(invisible, 0u);
    // Nothing is active until SDL reports a focus gain; creating and showing the window is not
    // enough.
    EXPECT_EQ(active_window(), 0u);
    // Focus and enter name m_window as the active and hovered window. The place is kept even
    // though (-7, 300) lies outside the client area.
    push_and_pump({window_event(SDL_WINDOWEVENT_FOCUS_GAINED), window_event(SDL_WINDOWEVENT_ENTER),
                   motion(-7, 300)});
    EXPECT_EQ(active_window(), m_window);
    EXPECT_EQ(window_under_mouse(), m_window);
    std::int32_t x = 0;
    std::int32_t y = 0;
    mouse_position(x, y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, 300);

    // SIGINT and SIGTERM arrive as SDL's quit event: every window hears that the session ends.
    g_heard.clear();
    // Focus lost and leave clear both states. The quit event is then heard as WM_ENDSESSION with
    // wParam 1 by m_window first and then by the invisible window.
    push_and_pump({window_event(SDL_WINDOWEVENT_FOCUS_LOST), window_event(SDL_WINDOWEVENT_LEAVE), plain(SDL_QUIT)});
    EXPECT_EQ(active_window(), 0u);
    EXPECT_EQ(window_under_mouse(), 0u);
    const std::vector<WindowMessage> expected = {
        heard(WM_ACTIVATEAPP, 0, 0), heard(WM_ENDSESSION, 1, 0), {invisible, WM_ENDSESSION, 1, 0}};
    EXPECT_EQ(g_heard, expected);
}

TEST_F(WindowLayer, TakesThePointersPositionWithoutAMoveWhereItIsKnown)
{
    // Gives the layer a known place, (10, 20), through a normal move event.
    push_and_pump({motion(10, 20)});
    // SDL knows the pointer at (50, 60); the pump hears nothing of it.
    SDL_WarpMouseInWindow(detail::sdl_window(m_window), 50, 60);
    // SDL_PumpEvents lets SDL take in the warp, and the flush throws away the motion event it
    // made, so only SDL's own pointer state knows (50, 60).
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Not over the window, and this driver knows no desktop position: nothing changes.
    take_mouse_position(m_window);
    mouse_position(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    // Once the pointer is reported inside m_window, take_mouse_position reads SDL's
    // window-relative place and stores it.
    push_and_pump({window_event(SDL_WINDOWEVENT_ENTER)});
    take_mouse_position(m_window);
    mouse_position(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    // Taking the position updates the stored place directly and queues no WM_MOUSEMOVE.
    EXPECT_EQ(queued_message_count(), 0u) << "taking the position is no move";

    // A handle without a window changes nothing either.
    take_mouse_position(create_window(invisible_request(), &record_message));
    mouse_position(x, y);
    EXPECT_EQ(x, 50);
}

// The 3D path leaves a texture as its renderer's target, which puts the logical size aside: the
// pointer's place is still taken, read and put in the logical coordinates the window's input uses,
// and the target is the texture again afterwards.
TEST_F(WindowLayer, ThePointersPlaceIsInLogicalCoordinatesWhileATextureIsTheTarget)
{
    // A software renderer works on the dummy driver and lets the test set up the logical size and
    // the texture target that the layer has to look through.
    SDL_Window* sdl = detail::sdl_window(m_window);
    SDL_Renderer* renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    // The 320 x 240 window shows a 160 x 120 screen.
    ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, 160, 120), 0) << SDL_GetError();
    // A 64x64 texture that can be drawn into; its size only has to be valid, since it is used as a
    // render target and nothing more.
    SDL_Texture* target =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 64, 64);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_SetRenderTarget(renderer, target), 0) << SDL_GetError();
    // The layer takes the pointer's place only when the pointer is over the window, so the enter
    // event comes first.
    push_and_pump({window_event(SDL_WINDOWEVENT_ENTER)});
    // Window pixel (200, 100) with a scale of 2 on each axis (320/160 and 240/120) is logical
    // (100, 50), which is what the reads below expect.
    SDL_WarpMouseInWindow(sdl, 200, 100);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    std::int32_t x = 0;
    std::int32_t y = 0;
    // Returns true because the place was read; it converts to logical coordinates even though a
    // texture target is set.
    EXPECT_TRUE(take_mouse_position(m_window));
    mouse_position(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    PointerPlace place;
    // pointer_on_client reports the same logical place, and the texture is still the renderer's
    // target after both calls.
    EXPECT_TRUE(pointer_on_client(m_window, place));
    EXPECT_EQ(place.x, 100);
    EXPECT_EQ(place.y, 50);
    EXPECT_EQ(SDL_GetRenderTarget(renderer), target);

    // Put on the screen's (30, 40): the window's pixels (61, 81), the middle of the point's.
    EXPECT_TRUE(warp_mouse(m_window, 30, 40));
    int pixel_x = 0;
    int pixel_y = 0;
    SDL_GetMouseState(&pixel_x, &pixel_y);
    // Logical (30, 40) at a scale of 2 covers pixels 60 to 61 and 80 to 81; the warp lands on
    // 30*2+1 = 61 and 40*2+1 = 81.
    EXPECT_EQ(pixel_x, 61);
    EXPECT_EQ(pixel_y, 81);
    // The stored place is already the logical target, with no pump needed in between.
    mouse_position(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(SDL_GetRenderTarget(renderer), target);
    // The texture is destroyed before the renderer that owns it.
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
}

// A window changed under a still pointer: a move to the latest position is queued, with the buttons
// held, so that whatever follows the moves learns the place; none for a place off the client area.
TEST_F(WindowLayer, QueuesAMoveToTheLatestPositionOnlyOverTheClientArea)
{
    struct Case {
        const char* name;
        std::int32_t x;
        std::int32_t y;
        bool queued;
    };
    // The left button stays held through every case, so each queued move must carry MK_LBUTTON.
    push_and_pump({button(true, SDL_BUTTON_LEFT, 1, 5, 5)});
    // The client area is x from 0 to 319 and y from 0 to 239. The rows test both corner pixels and
    // the first pixel past each of three edges.
    for (const Case& c : {Case{"inside", 30, 40, true}, Case{"top-left pixel", 0, 0, true},
                          Case{"bottom-right pixel", 319, 239, true}, Case{"left of it", -1, 40, false},
                          Case{"below it", 30, 240, false}, Case{"right of it", 320, 40, false}}) {
        SCOPED_TRACE(c.name);
        // The move sets the latest place; the clear that follows drops the WM_MOUSEMOVE that this
        // pump delivered, so only the queued move is checked.
        push_and_pump({motion(c.x, c.y)});
        g_heard.clear();
        // Returns whether a move was queued, which happens only when the latest place lies inside
        // the client area.
        EXPECT_EQ(queue_mouse_move(m_window), c.queued);
        EXPECT_EQ(queued_message_count(), c.queued ? 1u : 0u);
        // Delivers the queued move, if any, so its wParam and lParam can be compared.
        pump_messages();
        const std::vector<WindowMessage> expected =
            c.queued ? std::vector<WindowMessage>{heard(WM_MOUSEMOVE, MK_LBUTTON, make_lparam(c.x, c.y))}
                     : std::vector<WindowMessage>{};
        EXPECT_EQ(g_heard, expected);
    }
    // A window without an SDL window, or none at all: nothing.
    EXPECT_FALSE(queue_mouse_move(create_window(invisible_request(), &record_message)));
    EXPECT_FALSE(queue_mouse_move(9999));
    EXPECT_EQ(queued_message_count(), 0u);
}

TEST_F(WindowLayer, EventsOfAWindowThatIsGoneReachNoOther)
{
    WindowRequest request;
    request.client_width = 100;
    request.client_height = 80;
    request.shown = true;
    const WindowHandle other = create_window(request, &record_message);
    ASSERT_NE(other, 0u) << error_text();
    // The SDL id is read before the window is destroyed, while the handle still leads to an SDL
    // window.
    const Uint32 gone = SDL_GetWindowID(detail::sdl_window(other));
    destroy_window(other);
    // Drops whatever the second window heard while it was destroyed, so only the pumped events are
    // compared.
    g_heard.clear();

    // Still waiting in SDL's queue for the window that went; an event of no window goes to the one left.
    SDL_Event events[] = {key(true, SDLK_a, SDL_SCANCODE_A), button(true, SDL_BUTTON_LEFT, 1, 10, 20),
                          window_event(SDL_WINDOWEVENT_CLOSE), key(true, SDLK_b, SDL_SCANCODE_B)};
    // Three events are aimed at the destroyed window's id. The last keeps windowID 0 and so goes
    // to m_window, the one window left.
    events[0].key.windowID = gone;
    events[1].button.windowID = gone;
    events[2].window.windowID = gone;
    for (SDL_Event& event : events)
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    pump_messages();
    // Only the B key is heard: the key, the click and the close for the gone window are dropped
    // rather than handed to another window.
    EXPECT_EQ(g_heard, (std::vector<WindowMessage>{heard(WM_KEYDOWN, 'B', 1)}));
}

TEST_F(WindowLayer, PostedMessagesWaitForThePumpInOrderAndStopWhenAsked)
{
    const WindowHandle invisible = create_window(invisible_request(), &record_message);
    // A window with no SDL window still has a place in the message queue.
    EXPECT_EQ(detail::sdl_window(invisible), nullptr);
    EXPECT_TRUE(post_message(invisible, WM_USER, 1, 2));
    EXPECT_TRUE(post_message(m_window, WM_USER + 1, 3, 4));
    EXPECT_TRUE(post_message(invisible, WM_USER + 2, 5, 6));
    // Posting to an unknown handle fails and leaves the queue alone, which the count of 2 below
    // depends on.
    EXPECT_FALSE(post_message(999, WM_USER, 0, 0));
    // Posting only queues; no procedure runs until a pump.
    EXPECT_TRUE(g_heard.empty());

    // Stopped after the first: the rest waits for the next pump.
    EXPECT_EQ(pump_messages([] { return !g_heard.empty(); }), 1);
    EXPECT_EQ(queued_message_count(), 2u);
    // The two left over come out in the order they were posted, across both windows.
    EXPECT_EQ(pump_messages(), 2);
    const std::vector<WindowMessage> expected = {
        {invisible, WM_USER, 1, 2}, heard(WM_USER + 1, 3, 4), {invisible, WM_USER + 2, 5, 6}};
    EXPECT_EQ(g_heard, expected);

    // Sent messages reach the procedure at once; a window that does not exist answers 0.
    g_heard.clear();
    // send_message calls the procedure right away, without the queue; posted and sent messages
    // reach the same procedure.
    send_message(invisible, WM_USER + 3, 7, 8);
    EXPECT_EQ(g_heard, (std::vector<WindowMessage>{{invisible, WM_USER + 3, 7, 8}}));
    EXPECT_EQ(send_message(999, WM_USER, 0, 0), 0);
}

// A procedure that posts to its own window on every message: each pump hears only what waited
// when it began, so the pump ends.
std::int32_t post_again(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    // Records the message and then posts it again with wParam raised by 1. Without a limit of one
    // pump, a pump would never end.
    record_message(window, message, wParam, lParam);
    post_message(window, message, wParam + 1, lParam);
    return 0;
}

TEST_F(WindowLayer, APumpHearsOnlyWhatWaitedWhenItBegan)
{
    const WindowHandle window = create_window(invisible_request(), &post_again);
    post_message(window, WM_USER, 0, 0);
    // Only the first message waited when this pump began; the copy posted during it waits for the
    // next pump.
    EXPECT_EQ(pump_messages(), 1);
    // The second pump hears the repost with wParam 1 and leaves the next copy, with wParam 2, in
    // the queue.
    EXPECT_EQ(pump_messages(), 1);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].wParam, 1u);
}

TEST_F(WindowLayer, TimersFollowThePlatformClockAndWaitOnceInTheQueue)
{
    // The platform clock follows this object, which the test moves forward by hand, so timers fire
    // at exact times.
    test_support::ScriptedClock clock;
    // Counts the WM_TIMER messages for timer id 100 heard so far; g_heard is never cleared in this
    // test.
    const auto timer_messages = [] {
        return std::count_if(g_heard.begin(), g_heard.end(),
                             [](const WindowMessage& m) { return m.message == WM_TIMER && m.wParam == 100; });
    };
    // A stop test that is already true before the first message, so such a pump delivers nothing,
    // while timers that have fallen due are still queued.
    const auto never = [] { return true; };
    // Timer 100 on m_window with a 10 ms period.
    set_timer(m_window, 100, 10);
    // At 9 ms the timer is not yet due; at 10 ms it fires once.
    clock.advance_ms(9);
    pump_messages();
    EXPECT_EQ(timer_messages(), 0);
    clock.advance_ms(1);
    pump_messages();
    EXPECT_EQ(timer_messages(), 1);

    // Not heard for a long time: still one message waits, not one per period.
    for (int i = 0; i < 5; ++i) {
        // 50 ms pass over five pumps that hear nothing, yet only one WM_TIMER waits in the queue
        // instead of five.
        clock.advance_ms(10);
        pump_messages(never);
    }
    EXPECT_EQ(queued_message_count(), 1u);
    pump_messages();
    EXPECT_EQ(timer_messages(), 2);

    // Killed, or its window gone: no more.
    kill_timer(m_window, 100);
    clock.advance_ms(100);
    pump_messages();
    EXPECT_EQ(timer_messages(), 2);
    set_timer(m_window, 100, 10);
    clock.advance_ms(10);
    // Lets the re-armed timer queue its message without it being heard, so that destroying the
    // window below has a timer message to remove.
    pump_messages(never);
    post_message(m_window, WM_USER, 0, 0);
    // Destroying the window removes both its waiting timer message and its posted message, and
    // ends the timer.
    destroy_window(m_window);
    EXPECT_EQ(queued_message_count(), 0u);
    clock.advance_ms(10);
    pump_messages();
    EXPECT_EQ(timer_messages(), 2);
}

TEST_F(WindowLayer, DestroyingSendsDestroyAndTheDefaultProcedureDestroysOnClose)
{
    // An unknown message gets 0 from the default procedure, and the window stays.
    EXPECT_EQ(default_window_proc(m_window, WM_USER, 0, 0), 0);
    EXPECT_TRUE(window_exists(m_window));
    // WM_CLOSE through the default procedure destroys the window, which sends WM_DESTROY to
    // record_message.
    default_window_proc(m_window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(window_exists(m_window));
    EXPECT_EQ(g_heard, (std::vector<WindowMessage>{heard(WM_DESTROY, 0, 0)}));
    // Once the window is destroyed, the handle returns no user data.
    EXPECT_EQ(window_user_data(m_window), nullptr);
}

std::int32_t other_procedure(WindowHandle window, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    // Shifts the message by 1000 so the expectations can tell this procedure's records apart from
    // record_message's.
    return record_message(window, message + 1000, wParam, lParam);
}

TEST_F(WindowLayer, TheProcedureCanBeReplacedAndReadBack)
{
    EXPECT_EQ(window_proc(m_window), &record_message);
    // set_window_proc returns the procedure it replaced.
    EXPECT_EQ(set_window_proc(m_window, &other_procedure), &record_message);
    EXPECT_EQ(window_proc(m_window), &other_procedure);
    // Both the sent and the posted message reach the new procedure.
    send_message(m_window, WM_USER, 1, 2);
    post_message(m_window, WM_USER, 3, 4);
    pump_messages();
    EXPECT_EQ(g_heard, (std::vector<WindowMessage>{heard(WM_USER + 1000, 1, 2), heard(WM_USER + 1000, 3, 4)}));
    // For an unknown handle, both setting and reading return nullptr.
    EXPECT_EQ(set_window_proc(999, &record_message), nullptr);
    EXPECT_EQ(window_proc(999), nullptr);
}

class MouseTracking : public WindowLayer {
protected:
    // Constructed before SetUp runs, so the platform clock follows this member for the whole test.
    test_support::ScriptedClock m_clock;

    // The tracking messages heard since the last call.
    std::vector<WindowMessage> tracked()
    {
        // Keeps only hover and leave messages and clears g_heard, so each call sees just what came
        // since the call before.
        std::vector<WindowMessage> found;
        for (const WindowMessage& m : g_heard) {
            if (m.message == WM_MOUSEHOVER || m.message == WM_MOUSELEAVE)
                found.push_back(m);
        }
        g_heard.clear();
        return found;
    }
    // Moves time forward and pumps once, so a hover that has fallen due is delivered within this
    // call.
    void rest(std::uint64_t ms)
    {
        m_clock.advance_ms(ms);
        pump_messages();
    }
};

TEST_F(MouseTracking, HoverComesOnceAfterARestInsideTheWindow)
{
    // Hover needs the pointer over the window and a known place, so both are given before arming.
    push_and_pump({window_event(SDL_WINDOWEVENT_ENTER), motion(10, 20)});
    track_mouse(m_window, TME_HOVER);
    // One millisecond short of kHoverTimeMs nothing fires; the next millisecond reaches it.
    rest(kHoverTimeMs - 1);
    EXPECT_TRUE(tracked().empty());
    rest(1);
    // The hover lParam packs the place with y in the high 16 bits and x in the low 16: (10, 20)
    // gives 20 << 16 | 10.
    EXPECT_EQ(tracked(), (std::vector<WindowMessage>{heard(WM_MOUSEHOVER, 0, 20u << 16 | 10u)}));
    // After firing once, hover is disarmed, so even five hover times of rest say nothing.
    rest(5 * kHoverTimeMs);
    EXPECT_TRUE(tracked().empty()) << "disarmed after firing";

    // A move restarts the rest, and so does arming again.
    track_mouse(m_window, TME_HOVER);
    rest(300);
    // Coming 300 ms after arming, this move restarts the count. Otherwise the rest that follows
    // would have fired, since 300 + kHoverTimeMs - 1 is more than kHoverTimeMs.
    push_and_pump({motion(30, 40)});
    rest(kHoverTimeMs - 1);
    // Arming again while armed also restarts the count from now.
    track_mouse(m_window, TME_HOVER);
    rest(kHoverTimeMs - 1);
    EXPECT_TRUE(tracked().empty());
    rest(1);
    EXPECT_EQ(tracked(), (std::vector<WindowMessage>{heard(WM_MOUSEHOVER, 0, 40u << 16 | 30u)}));

    // Resting outside the window gives nothing.
    push_and_pump({window_event(SDL_WINDOWEVENT_LEAVE)});
    // Armed while the pointer is outside, hover never fires.
    track_mouse(m_window, TME_HOVER);
    rest(2 * kHoverTimeMs);
    EXPECT_TRUE(tracked().empty());
}

TEST_F(MouseTracking, LeavingSendsLeaveAndEndsTracking)
{
    push_and_pump({window_event(SDL_WINDOWEVENT_ENTER), motion(5, 6)});
    // Both hover and leave are armed; the leave comes before a hover could fall due.
    track_mouse(m_window, TME_HOVER | TME_LEAVE);
    // The move inside sends no tracking message, and leaving sends WM_MOUSELEAVE with both
    // parameters 0.
    push_and_pump({motion(7, 8), window_event(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_EQ(tracked(), (std::vector<WindowMessage>{heard(WM_MOUSELEAVE, 0, 0)}));

    // Tracking ended: coming back and resting, or leaving again, says nothing until armed again.
    push_and_pump({window_event(SDL_WINDOWEVENT_ENTER)});
    // Tracking ended with the leave, and that cancelled hover too: this rest and the next leave
    // produce nothing.
    rest(2 * kHoverTimeMs);
    push_and_pump({window_event(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_TRUE(tracked().empty());
}

TEST_F(WindowLayer, ControlKeyFollowsTheLatestKeyEvent)
{
    push_and_pump({key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL)});
    EXPECT_TRUE(control_key_down());
    // The held Ctrl is read from the mods of the latest key event; a right Ctrl mod on the H key
    // counts too.
    push_and_pump({key(true, SDLK_h, SDL_SCANCODE_H, KMOD_RCTRL)});
    EXPECT_TRUE(control_key_down());
    // A key-up with no mods clears it, whichever Ctrl key was held.
    push_and_pump({key(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_NONE)});
    EXPECT_FALSE(control_key_down());
    // Losing focus clears it even though the last key event still had Ctrl held.
    push_and_pump({key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), window_event(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_FALSE(control_key_down()) << "keys held when the focus went are not held";
}

TEST_F(WindowLayer, RegisteredMessagesAreNumberedByName)
{
    // Registered numbers are at least 0xC000. Different names get different numbers, and the same
    // name gets the same number back.
    const std::uint32_t notify = register_window_message("SeekscapeNotify");
    const std::uint32_t other = register_window_message("OtherNotify");
    EXPECT_GE(notify, 0xC000u);
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(notify, other);
    EXPECT_EQ(register_window_message("SeekscapeNotify"), notify);
}

TEST_F(WindowLayer, WindowsSwitchBetweenFullScreenAndTheirWindowedPlace)
{
    const DesktopInfo desktop = desktop_info();
    // The dummy driver's desktop is 1024x768, and its work area spans the full width.
    EXPECT_EQ(desktop.width, 1024);
    EXPECT_EQ(desktop.height, 768);
    ASSERT_TRUE(desktop.has_work_area);
    EXPECT_EQ(desktop.work_area.mRight - desktop.work_area.mLeft, 1024);

    // Full screen, or the window's outer place, and its client size.
    const auto expect_window = [this](bool fullscreen, int x, int y, int width, int height) {
        EXPECT_EQ(is_fullscreen(m_window), fullscreen);
        int at_x = 0, at_y = 0, client_width = 0, client_height = 0;
        ASSERT_TRUE(window_position(m_window, at_x, at_y));
        ASSERT_TRUE(client_size(m_window, client_width, client_height));
        if (!fullscreen) {
            EXPECT_EQ((std::pair{at_x, at_y}), (std::pair{x, y}));
        }
        EXPECT_EQ((std::pair{client_width, client_height}), (std::pair{width, height}));
    };
    EXPECT_TRUE(is_visible(m_window));
    // Matches the request made in start().
    expect_window(false, 40, 50, 320, 240);

    // Designated initializers have to follow the member order of WindowRequest, as C++ requires.
    WindowRequest request{.title = u"Full", .fullscreen = true, .client_width = 320, .client_height = 240,
                          .shown = true};
    ASSERT_TRUE(configure_window(m_window, request)) << error_text();
    // In full screen, the client size becomes the desktop size.
    expect_window(true, 0, 0, 1024, 768);

    // Back in a window: the size and place asked for, whatever the driver kept.
    request.title = u"\u041E\u043A\u043D\u043E"; // "Окно"
    request.fullscreen = false;
    request.x = 100;
    request.y = 60;
    request.client_width = 400;
    request.client_height = 300;
    ASSERT_TRUE(configure_window(m_window, request)) << error_text();
    expect_window(false, 100, 60, 400, 300);
    // The UTF-16 title reaches SDL as UTF-8, the encoding SDL uses for window titles.
    EXPECT_STREQ(SDL_GetWindowTitle(detail::sdl_window(m_window)), "\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE");

    // Hiding goes through the same configure call.
    request.shown = false;
    ASSERT_TRUE(configure_window(m_window, request));
    EXPECT_FALSE(is_visible(m_window));
    // A client width of 0 is refused, and create_window returns the 0 handle.
    request.client_width = 0;
    EXPECT_EQ(create_window(request, &record_message), 0u);
}

TEST_F(WindowLayer, CursorsAreHandedOutEvenWithoutDriverCursorsAndZeroHides)
{
    const CursorHandle hand = create_system_cursor(SystemCursor::Hand);
    // 128 bytes is a 32x32 mask at one bit per pixel; the AND mask is all ones and the XOR mask
    // all zeros.
    std::uint8_t and_mask[128];
    std::uint8_t xor_mask[128] = {};
    std::fill(std::begin(and_mask), std::end(and_mask), 0xFF);
    // The last two arguments are the hotspot, x 15 and y 10.
    const CursorHandle drag = create_mask_cursor(and_mask, xor_mask, 15, 10);
    EXPECT_NE(hand, 0u);
    EXPECT_NE(drag, 0u);
    EXPECT_NE(hand, drag);
    // Cursor 0 hides SDL's cursor, and any real handle shows it again.
    set_cursor(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    set_cursor(drag);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    destroy_cursor(drag);
    destroy_cursor(hand);
}

TEST(WindowLayerVideo, StartingReportsSdlsErrorAndTheDummyDriverKeepsTheDefaultMessageBox)
{
    // Saves the environment variables it changes and puts them back when restore() is called.
    test_support::SavedEnvironment environment;
    std::string error;
    // An unknown driver makes video_init fail, leave video stopped and report SDL's error, which
    // names the driver.
    environment.set("SDL_VIDEODRIVER", "no_such_driver");
    EXPECT_FALSE(video_init(error));
    EXPECT_FALSE(video_running());
    EXPECT_NE(error.find("no_such_driver"), std::string::npos) << error;
    // Puts the driver setting back before video is started again for the message box part.
    environment.restore();

    // A box on a driver without a screen must not look for another way to show itself and block.
    ASSERT_TRUE(video_init(error)) << error;
    testing::internal::CaptureStderr();
    // The box's buttons must not matter here: on this driver it answers NotShown.
    const MessageAnswer answer =
        show_message_box({.text = "Keep it?", .caption = "Question", .buttons = MessageButtons::YesNo});
    const std::string written = testing::internal::GetCapturedStderr();
    // Video is shut down before the checks, since this test has no fixture to do it in TearDown.
    video_quit();
    EXPECT_EQ(answer, MessageAnswer::NotShown);
    // The text goes to stderr as the caption, a colon and space, the text, and a newline.
    EXPECT_EQ(written, "Question: Keep it?\n");
}

// ---- The message box drawn where SDL's cannot be shown ---------------------------------------

// What the player does once the box is up, as SDL events for the box's window.
struct BoxCase {
    const char* name;
    // A function pointer, so the captureless lambdas in the table convert to it. It gets the box
    // as first drawn and returns the events to push.
    std::vector<SDL_Event> (*act)(const detail::DrawnBox& box);
    MessageAnswer answer;
};

// Prints only the case name when a parameterised test fails.
void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

SDL_Event key_of_box(SDL_Keycode sym)
{
    // Looks up the scancode for the key under SDL's current layout and leaves windowID at 0.
    return key(true, sym, SDL_GetScancodeFromKey(sym));
}

SDL_Event button_of_box(const detail::DrawnBox& box, std::size_t which, bool down)
{
    // at() throws if the box has fewer buttons than the index asks for.
    const SurfaceRect& rect = box.buttons.at(which);
    // Clicks the middle of the button's rectangle, with integer division rounding down.
    SDL_Event event = button(down, SDL_BUTTON_LEFT, 1, (rect.mLeft + rect.mRight) / 2, (rect.mTop + rect.mBottom) / 2);
    event.button.windowID = box.window_id;
    return event;
}

class DrawnMessageBox : public WindowLayer, public ::testing::WithParamInterface<BoxCase> {};

// SDL shows no box on this driver, as on an X server without core fonts: the layer's handler
// draws its own, which the player answers with the mouse or the keys. The question is on it: its
// caption and each line of its text in light pixels on the dark box, above its buttons.
TEST_P(DrawnMessageBox, ShowsTheQuestionAndTakesThePlayersAnswer)
{
    const BoxCase& c = GetParam();
    std::vector<detail::DrawnBox> drawn;
    // Set for the length of the box call; the previous watcher is returned so that it can be put
    // back afterwards.
    const detail::DrawnBoxWatcher previous = detail::set_drawn_box_watcher([&](const detail::DrawnBox& box) {
        drawn.push_back(box);
        // Events are pushed only on the first drawing, so later redraws do not repeat the answer.
        if (drawn.size() == 1) {
            for (SDL_Event event : c.act(box))
                SDL_PushEvent(&event);
        }
    });
    MessageBoxRequest request;
    request.caption = "Confirmation";
    request.text = "It was switched on.\r\nWould you like to keep it?";
    request.buttons = MessageButtons::YesNo;
    request.error_icon = false;
    // Blocks until the pushed events answer the box or close it.
    const MessageAnswer answer = detail::system_message_box(request);
    detail::set_drawn_box_watcher(previous);
    EXPECT_EQ(answer, c.answer);
    ASSERT_FALSE(drawn.empty());
    const detail::DrawnBox& box = drawn.front();
    ASSERT_EQ(box.buttons.size(), 2u);
    // One pixel value per pixel, row by row.
    ASSERT_EQ(box.pixels.size(), std::size_t(box.width) * std::size_t(box.height));
    // Light rows of text: the caption's, and two lines of the text, above the buttons.
    int runs = 0;
    bool in_text = false;
    // Scans only the rows above the first button's top. A row is light when any pixel has a low
    // byte above 0xC0, and each dark-to-light change starts a new run.
    for (int y = 0; y < box.buttons[0].mTop; ++y) {
        bool light = false;
        for (int x = 0; x < box.width && !light; ++x)
            light = (box.pixels[std::size_t(y) * std::size_t(box.width) + std::size_t(x)] & 0xFFu) > 0xC0u;
        runs += light && !in_text ? 1 : 0;
        in_text = light;
    }
    // Three runs: the caption, then the two lines that the text's \r\n split gives.
    EXPECT_EQ(runs, 3);
    // The box is gone: the window of the game is the only one left.
    EXPECT_EQ(SDL_GetWindowFromID(box.window_id), nullptr);
}

// Each instance is named after its case, and Tab moves the focus from Yes, the first button, to
// No.
INSTANTIATE_TEST_SUITE_P(
    Answers, DrawnMessageBox,
    ::testing::Values(
        BoxCase{"EnterChoosesTheFirstButton", [](const detail::DrawnBox&) { return std::vector{key_of_box(SDLK_RETURN)}; },
                MessageAnswer::Yes},
        BoxCase{"EscapeChoosesNo", [](const detail::DrawnBox&) { return std::vector{key_of_box(SDLK_ESCAPE)}; },
                MessageAnswer::No},
        BoxCase{"TabMovesTheFocusToNo",
                [](const detail::DrawnBox&) { return std::vector{key_of_box(SDLK_TAB), key_of_box(SDLK_RETURN)}; },
                MessageAnswer::No},
        BoxCase{"AClickOnNo",
                [](const detail::DrawnBox& box) {
                    // Press and release on the second button, No; the next case clicks the first,
                    // Yes.
                    return std::vector{button_of_box(box, 1, true), button_of_box(box, 1, false)};
                },
                MessageAnswer::No},
        BoxCase{"AClickOnYes",
                [](const detail::DrawnBox& box) {
                    return std::vector{button_of_box(box, 0, true), button_of_box(box, 0, false)};
                },
                MessageAnswer::Yes},
        BoxCase{"ClosingTheBoxAnswersNo",
                [](const detail::DrawnBox& box) {
                    // Closing the box's own window answers No.
                    SDL_Event close{};
                    close.type = SDL_WINDOWEVENT;
                    close.window.event = SDL_WINDOWEVENT_CLOSE;
                    close.window.windowID = box.window_id;
                    return std::vector{close};
                },
                MessageAnswer::No}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// While the box waits, what the game's window hears other than input is its own again afterwards.
TEST_F(WindowLayer, TheDrawnBoxLeavesTheOtherWindowsTheirEventsButNotTheirInput)
{
    // The game window's SDL id, used to aim the pushed expose and move at it rather than at the
    // box.
    const Uint32 game = SDL_GetWindowID(detail::sdl_window(m_window));
    // Runs while the box is up: it pushes an expose and a move for the game window, then Enter for
    // the box.
    const detail::DrawnBoxWatcher previous = detail::set_drawn_box_watcher([&](const detail::DrawnBox&) {
        SDL_Event exposed{};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        exposed.window.windowID = game;
        SDL_PushEvent(&exposed);
        SDL_Event move = motion(5, 6);
        move.motion.windowID = game;
        SDL_PushEvent(&move);
        SDL_Event enter = key_of_box(SDLK_RETURN);
        SDL_PushEvent(&enter);
    });
    g_heard.clear();
    MessageBoxRequest request;
    request.text = "Saved.";
    // A request with only text gets a box that Enter answers with Ok.
    EXPECT_EQ(detail::system_message_box(request), MessageAnswer::Ok);
    detail::set_drawn_box_watcher(previous);
    // Pumps after the box: the game window hears the expose as WM_PAINT, and the move it got while
    // the box was up is not delivered.
    pump_messages();
    EXPECT_EQ(g_heard, (std::vector<WindowMessage>{heard(WM_PAINT, 0, 0)}));
}

} } // namespace
