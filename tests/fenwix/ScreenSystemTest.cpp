// The screen system's input road: window messages into typed events, the two-pass dispatch with
// its vitality handles, the cursor kinds, and the hover tooltips with their placement.
#include "GuiWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScreenWorld.h"
#include "base/StringUtils.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/ControlHolders.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Tooltip.h"
#include "framework/widgets/WidgetManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace events = velko::events;
using fenwix::Control;
using Point = velko::math::Point2<int>;
using test_support::GuiWorld;
using test_support::point_lparam;
using test_support::ProbeControl;
using Log = std::vector<std::string>;

// Window message numbers as the Windows API defines them, fed to handle_message the way the
// application's window procedure would pass them.
constexpr std::uint32_t wm_keydown = 256, wm_keyup = 257, wm_char = 258, wm_syskeydown = 260, wm_syskeyup = 261,
                        wm_syschar = 262;
constexpr std::uint32_t wm_mousemove = 512, wm_lbuttondown = 513, wm_lbuttonup = 514, wm_lbuttondblclk = 515,
                        wm_rbuttondown = 516, wm_rbuttonup = 517, wm_rbuttondblclk = 518, wm_mbuttondown = 519,
                        wm_mbuttonup = 520, wm_mbuttondblclk = 521, wm_mousewheel = 522, wm_ncmousemove = 160,
                        wm_mousehover = 673;
// Bit 30 of lParam marks a key that was already down before this message; handle_message reports
// such a press as a repeat.
constexpr std::uint32_t repeat_flag = 1u << 30;
// Virtual-key codes of the A key and the left arrow.
constexpr int vk_a = 65;
constexpr int vk_left = 37;

std::string pos(const Point& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// The event as one line: its kind, its data, and for cursor events where the cursor was; key events
// also tell whether the key was down while they were handled.
std::string describe(events::Event* event)
{
    using namespace fenwix;
    // Position events carry both the offset from the last pointer place and the new place itself.
    if (auto* e = dynamic_cast<PositionEvent*>(event))
        return "Position" + pos(e->offset()) + "@" + pos(e->position());
    if (auto* e = dynamic_cast<WheelEvent*>(event))
        return "Wheel(" + std::to_string(e->delta()) + ")@" + pos(e->position());
    // Each cursor kind is tried with its own dynamic_cast, and the first match in this order names
    // the event. The position is read through the CursorEvent base.
    const std::pair<bool, const char*> cursor_kinds[] = {
        {dynamic_cast<SelectPressEvent*>(event) != nullptr, "SelectPress"},
        {dynamic_cast<SelectReleaseEvent*>(event) != nullptr, "SelectRelease"},
        {dynamic_cast<OpenEvent_*>(event) != nullptr, "Open"},
        {dynamic_cast<ContextPressEvent*>(event) != nullptr, "ContextPress"},
        {dynamic_cast<ContextReleaseEvent*>(event) != nullptr, "ContextRelease"},
        {dynamic_cast<ContextOpenEvent*>(event) != nullptr, "ContextOpen"},
        {dynamic_cast<MiddlePressEvent*>(event) != nullptr, "MiddlePress"},
        {dynamic_cast<MiddleReleaseEvent*>(event) != nullptr, "MiddleRelease"},
    };
    for (const auto& [is, name] : cursor_kinds) {
        if (is)
            return name + std::string("@") + pos(dynamic_cast<CursorEvent*>(event)->position());
    }
    if (auto* e = dynamic_cast<KeyEvent*>(event)) {
        const char* kind = dynamic_cast<KeyPressEvent*>(e) ? "KeyPress" : "KeyRelease";
        // is_key_down is asked while the event is handled, and the key table changes only after
        // dispatch. A first press therefore reads up, while a repeat or a release reads down.
        return kind + std::string("(") + std::to_string(e->key()) + (e->is_repeat() ? ",repeat" : "") +
               (e->input()->is_key_down(e->key()) ? ",down" : ",up") + ")";
    }
    if (auto* e = dynamic_cast<CharEvent*>(event))
        return "Char(" + std::to_string(int(e->character())) + (e->is_repeat() ? ",repeat" : "") + ")";
    return "?";
}

// One raw window message as handle_message takes it, with 32-bit parameters.
struct Message {
    std::uint32_t message;
    std::uint32_t wparam;
    std::uint32_t lparam;
};

struct MessageCase {
    const char* name;
    std::vector<Message> messages;
    Log events;
};

void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Puts the signed wheel delta in the high word of wParam, where the wheel message carries it. For
// example, -120 becomes 0xFF88 in bits 16 to 31.
std::uint32_t wheel(int delta)
{
    return std::uint32_t(std::uint16_t(std::int16_t(delta))) << 16;
}

// The byte the application queues for a typed Cyrillic small a (U+0430).
std::uint32_t cyrillic_a()
{
    // narrow_string turns the UTF-16 text into the application's narrow encoding. Its first byte,
    // taken unsigned, is what a char message carries.
    return std::uint8_t(velko::narrow_string(u"\u0430").at(0));
}

class MessageTableTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTableTest, MessagesBecomeEvents)
{
    GuiWorld world;
    // One probe covers the whole 800 x 600 area. It logs each event in the accept pass and refuses
    // it, so every event of a sequence is seen once and in order.
    ProbeControl probe(0, 0, 800, 600);
    Log log;
    probe.accept = [&](events::Event* event) {
        log.push_back(describe(event));
        return false;
    };
    world.put(probe);
    for (const Message& m : GetParam().messages)
        world.system.handle_message(m.message, m.wparam, m.lparam);
    EXPECT_EQ(log, GetParam().events);
}

// A double-click message gives a press followed by an open, so a full double click yields five
// events; a middle double-click gives none. The low-word bits on the second wheel message leave
// the delta unchanged. A move records an offset from the last place: (10,10) after (0,0), then
// (5,-2) after (15,8). A press at (99,99), away from (15,8), first comes as a move with offset
// (84,91). A key code outside the table still gives an event, read as up.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, MessageTableTest,
    ::testing::Values(
        MessageCase{"LeftDoubleClickGivesFiveEvents",
                    {{wm_lbuttondown, 1, 0}, {wm_lbuttonup, 0, 0}, {wm_lbuttondblclk, 1, 0}, {wm_lbuttonup, 0, 0}},
                    {"SelectPress@(0,0)", "SelectRelease@(0,0)", "SelectPress@(0,0)", "Open@(0,0)",
                     "SelectRelease@(0,0)"}},
        MessageCase{"RightAndMiddleButtons",
                    {{wm_rbuttondown, 0, 0},
                     {wm_rbuttonup, 0, 0},
                     {wm_rbuttondblclk, 0, 0},
                     {wm_mbuttondown, 0, 0},
                     {wm_mbuttondblclk, 0, 0},  // not an event
                     {wm_mbuttonup, 0, 0}},
                    {"ContextPress@(0,0)", "ContextRelease@(0,0)", "ContextPress@(0,0)", "ContextOpen@(0,0)",
                     "MiddlePress@(0,0)", "MiddleRelease@(0,0)"}},
        MessageCase{"WheelNotchesAwayAndToward",
                    {{wm_mousewheel, wheel(120), 0}, {wm_mousewheel, wheel(-120) | 0x0008, 0}},
                    {"Wheel(120)@(0,0)", "Wheel(-120)@(0,0)"}},
        MessageCase{"MovesGiveOffsetsAndButtonsTheLastPosition",
                    {{wm_mousemove, 0, point_lparam(10, 10)},
                     {wm_mousemove, 0, point_lparam(15, 8)},
                     {wm_ncmousemove, 0, point_lparam(400, 400)},  // not an event, no position
                     {wm_lbuttondown, 0, point_lparam(15, 8)},
                     {wm_mousemove, 0, point_lparam(-5, 3)}},
                    {"Position(10,10)@(10,10)", "Position(5,-2)@(15,8)", "SelectPress@(15,8)",
                     "Position(-20,-5)@(-5,3)"}},
        // A press where no move brought the pointer (the move lost, or never made) is a move there
        // first: the click lands where it was made.
        MessageCase{"APressAwayFromTheLastMoveComesAsAMoveThereFirst",
                    {{wm_mousemove, 0, point_lparam(15, 8)},
                     {wm_lbuttondown, 1, point_lparam(99, 99)},
                     {wm_lbuttonup, 0, point_lparam(99, 99)},
                     {wm_rbuttondown, 2, point_lparam(40, 50)},
                     {wm_rbuttonup, 0, point_lparam(40, 50)}},
                    {"Position(15,8)@(15,8)", "Position(84,91)@(99,99)", "SelectPress@(99,99)",
                     "SelectRelease@(99,99)", "Position(-59,-49)@(40,50)", "ContextPress@(40,50)",
                     "ContextRelease@(40,50)"}},
        MessageCase{"KeysSeeTheirStateBeforeThePress",
                    {{wm_keydown, vk_a, 0},
                     {wm_keydown, vk_a, repeat_flag | 1},
                     {wm_keyup, vk_a, 0xC0000001u},
                     {wm_syskeydown, 18, 0},
                     {wm_keydown, 300, 0}},  // outside the key table
                    {"KeyPress(65,up)", "KeyPress(65,repeat,down)", "KeyRelease(65,down)", "KeyPress(18,up)",
                     "KeyPress(300,up)"}},
        MessageCase{"TypedCharactersAreTheirBytes",
                    {{wm_char, cyrillic_a(), 0}, {wm_char, 'x', repeat_flag}, {wm_syschar, 'q', 0}},
                    {"Char(224)", "Char(120,repeat)", "Char(113)"}},
        MessageCase{"OtherMessagesAreIgnored", {{15, 1, 2}, {wm_mousehover, 0, 0}, {0x0400, 0, 0}}, {}}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(ScreenSystemInputTest, KeyStateFollowsPressesAndReleases)
{
    GuiWorld world;
    fenwix::Input& input = world.system.input();
    world.system.handle_message(wm_keydown, vk_a, 0);
    EXPECT_TRUE(input.is_key_down(vk_a));
    world.system.handle_message(wm_keyup, vk_a, 0);
    EXPECT_FALSE(input.is_key_down(vk_a));
    // Codes outside the table, such as -1 and 256, are ignored by set_key and always read up.
    input.set_key(-1, true);
    input.set_key(256, true);
    EXPECT_FALSE(input.is_key_down(-1));
    EXPECT_FALSE(input.is_key_down(256));
}

TEST(ScreenSystemInputTest, PointsAreMappedIntoWidgetSpace)
{
    GuiWorld world;
    // A window of half the size: its points double.
    world.manager().SetCoordinateMapping(Zest::Rect(0, 0, 800, 600), Zest::Rect(0, 0, 400, 300));
    world.system.handle_message(wm_mousemove, 0, point_lparam(10, 20));
    EXPECT_EQ(world.system.input().position(), (Point{20, 40}));
}

// A plain 100 x 40 tooltip.
std::shared_ptr<fenwix::Tooltip> make_tooltip()
{
    auto tooltip = std::make_shared<fenwix::Tooltip>();
    tooltip->set_dimensions({100, 40});
    return tooltip;
}

// ---- Two-pass dispatch ----

struct Scene {
    GuiWorld world;
    Log log;

    // Sets a probe's answers for both passes. The accept pass only says yes or no. The handle pass
    // logs the name and adds whether some control, itself or another, was already recorded as the
    // handler.
    void record(ProbeControl& control, const std::string& name, bool accepts, bool handles)
    {
        control.accept = [accepts](events::Event*) { return accepts; };
        // Captures the control by reference and the scene through this, so both must outlive every
        // dispatch.
        control.handle = [this, name, handles, &control](events::Event* event) {
            const Control* by = event->handled_by();
            log.push_back(name + (by == nullptr ? "" : " after " + std::string(by == &control ? "self" : "other")));
            return handles;
        };
    }
    // Accepts everything and handles as the function says.
    static void take_all(ProbeControl& control, std::function<bool()> handle)
    {
        control.accept = [](events::Event*) { return true; };
        control.handle = [handle = std::move(handle)](events::Event*) { return handle(); };
    }
    void press()
    {
        // Goes through handle_message, which builds its own events. dispatch_press instead hands
        // one event straight to dispatch_event and can then read who handled it.
        world.system.handle_message(wm_lbuttondown, 1, 0);
    }
    // Dispatches a select press; the control recorded as its handler.
    const Control* dispatch_press()
    {
        // The event lives on this frame, so handled_by is read before the function returns.
        fenwix::SelectPressEvent event(&world.system.input());
        world.system.dispatch_event(&event);
        return event.handled_by();
    }
};

TEST(ScreenSystemDispatchTest, NestedAcceptorsAreCalledInnerFirstAndTheInnerOneHandles)
{
    Scene scene;
    ProbeControl outer(0, 0, 100, 100);
    ProbeControl inner(10, 10, 20, 20);
    outer.add_child(&inner);
    scene.world.put(outer);
    scene.record(outer, "outer", true, true);
    scene.record(inner, "inner", true, true);

    // The inner control is asked first and records itself as handler. The outer one also accepts,
    // so it still gets the handle pass and sees another control already recorded.
    EXPECT_EQ(scene.dispatch_press(), &inner);
    EXPECT_EQ(scene.log, (Log{"inner", "outer after other"}));
}

TEST(ScreenSystemDispatchTest, FrontMostRootsComeFirstAndHiddenOrDisabledSubtreesAreSkipped)
{
    // A plain widget on the manager is no control: passed over. It outlives the scene, whose end
    // takes it off the manager.
    Zest::Widget plain;
    Scene scene;
    ProbeControl back(0, 0, 10, 10), front(0, 0, 10, 10), hidden(0, 0, 10, 10), disabled(0, 0, 10, 10);
    ProbeControl under_hidden(0, 0, 1, 1), under_disabled(0, 0, 1, 1);
    hidden.add_child(&under_hidden);
    disabled.add_child(&under_disabled);
    // Controls put later lie in front, so front, added last, is called first, and back follows.
    for (ProbeControl* control : {&back, &hidden, &disabled, &front})
        scene.world.put(*control);
    scene.record(back, "back", true, false);
    scene.record(front, "front", true, false);
    scene.record(hidden, "hidden", true, false);
    scene.record(disabled, "disabled", true, false);
    scene.record(under_hidden, "under_hidden", true, false);
    scene.record(under_disabled, "under_disabled", true, false);
    // Hidden and disabled controls are skipped together with their children, though all of them
    // accept.
    hidden.hide();
    disabled.disable();
    // A widget that is not a Control sits on the manager too and is passed over by the dispatch.
    scene.world.manager().AddWidget(&plain);

    scene.press();
    EXPECT_EQ(scene.log, (Log{"front", "back"}));
}

TEST(ScreenSystemDispatchTest, AControlDeletedByAnEarlierHandlerIsSkipped)
{
    Scene scene;
    auto sibling = std::make_unique<ProbeControl>(0, 0, 10, 10);
    ProbeControl deleter(0, 0, 10, 10);
    scene.world.put(*sibling);
    scene.world.put(deleter);  // in front: handled first
    scene.record(*sibling, "sibling", true, true);
    // The front control deletes the sibling inside its own handle call. The dispatch finds the
    // sibling gone and skips it, so nothing is recorded as handler.
    Scene::take_all(deleter, [&] {
        scene.log.push_back("deleter");
        sibling.reset();
        return false;
    });

    EXPECT_EQ(scene.dispatch_press(), nullptr);
    EXPECT_EQ(scene.log, (Log{"deleter"}));
}

TEST(ScreenSystemDispatchTest, AControlThatDiesInItsOwnHandlerIsNotRecordedAsTheHandler)
{
    Scene scene;
    auto doomed = std::make_unique<ProbeControl>(0, 0, 10, 10);
    ProbeControl behind(0, 0, 10, 10);
    scene.world.put(behind);
    scene.world.put(*doomed);
    scene.record(behind, "behind", true, true);
    // doomed is in front and deletes itself inside its handler while answering handled.
    Scene::take_all(*doomed, [&] {
        doomed.reset();
        return true;
    });

    // Its answer was "handled", but it is gone: the next one that handles is recorded.
    EXPECT_EQ(scene.dispatch_press(), &behind);
    EXPECT_EQ(scene.log, (Log{"behind"}));
}

TEST(ScreenSystemDispatchTest, AnExceptionFromAHandlerLeavesTheSystemReadyForTheNextEvent)
{
    Scene scene;
    ProbeControl thrower(0, 0, 10, 10);
    scene.world.put(thrower);
    // The throw escapes handle_message to the caller.
    Scene::take_all(thrower, []() -> bool { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(scene.press(), std::runtime_error);

    // After the throw the same control gets normal answers, and a fresh dispatch reaches it and
    // records it as handler, so the failed dispatch left nothing behind.
    scene.record(thrower, "thrower", true, true);
    EXPECT_EQ(scene.dispatch_press(), &thrower);
    EXPECT_EQ(scene.log, (Log{"thrower"}));
}

TEST(ScreenSystemDispatchTest, EverythingIsDroppedWhileAScreenChangeIsPending)
{
    Scene scene;
    ProbeControl probe(0, 0, 800, 600);
    probe.tooltip = make_tooltip();
    scene.world.put(probe);
    scene.record(probe, "probe", true, true);
    // Pushed without calculate, so the change stays pending and the system holds input back.
    velko::screens::Screen screen(&scene.world.system);
    scene.world.system.push_screen(&screen);
    ASSERT_FALSE(scene.world.system.is_idle());

    fenwix::ScreenSystem& system = scene.world.system;
    // A move, a key press, a button press and a hover all arrive while the change is pending.
    system.handle_message(wm_mousemove, 0, point_lparam(10, 10));
    system.handle_message(wm_keydown, vk_a, 0);
    system.handle_message(wm_lbuttondown, 1, point_lparam(10, 10));
    system.handle_message(wm_mousehover, 0, point_lparam(10, 10));
    EXPECT_EQ(scene.dispatch_press(), nullptr);
    EXPECT_TRUE(scene.log.empty());
    // The key press was dropped before the key table saw it, so A reads up. The hover shows no
    // tooltip, though the probe offers one.
    EXPECT_FALSE(system.input().is_key_down(vk_a));
    EXPECT_EQ(system.tooltip(), nullptr);
    // Only the pointer's place follows: the last move's, and a press's.
    EXPECT_EQ(system.input().position(), (Point{10, 10}));
    system.handle_message(wm_lbuttonup, 0, point_lparam(20, 30));
    EXPECT_EQ(system.input().position(), (Point{20, 30}));
    EXPECT_TRUE(scene.log.empty());
}

TEST(ScreenSystemDispatchTest, AKeyReleasedWhileAScreenChangeIsPendingIsUpInTheTable)
{
    // Run once for the plain key-up message and once for the system key-up message.
    for (const std::uint32_t up : {wm_keyup, wm_syskeyup}) {
        SCOPED_TRACE(up);
        Scene scene;
        ProbeControl probe(0, 0, 800, 600);
        scene.world.put(probe);
        scene.record(probe, "probe", true, true);
        fenwix::ScreenSystem& system = scene.world.system;
        system.handle_message(wm_keydown, vk_a, 0);
        system.handle_message(wm_keydown, vk_left, 0);
        ASSERT_TRUE(system.input().is_key_down(vk_a));
        // Clears the lines from the two key presses, which reached the probe while nothing was
        // pending.
        scene.log.clear();

        velko::screens::Screen screen(&system);
        system.push_screen(&screen);
        ASSERT_FALSE(system.is_idle());
        // The lParam marks a release of a key that was down. No control hears it, but the table
        // takes the key up.
        system.handle_message(up, vk_a, 0xC0000001u);
        // The event itself is dropped; the table no longer holds the key; others stay as they were.
        EXPECT_TRUE(scene.log.empty());
        EXPECT_FALSE(system.input().is_key_down(vk_a));
        EXPECT_TRUE(system.input().is_key_down(vk_left));
        // A code outside the table changes nothing.
        system.handle_message(up, 300, 0);
        EXPECT_TRUE(system.input().is_key_down(vk_left));
    }
}

// A screen that comes up unasked, over a scene the player acts on.
class UnaskedScreen : public velko::screens::Screen {
public:
    using Screen::Screen;
    // Answers true, so that while this screen is queued as a modal push, input still reaches the
    // screens already shown.
    bool lets_input_pass_until_shown() const override { return true; }
};

TEST(ScreenSystemDispatchTest, AQueuedModalScreenThatLetsInputPassLeavesItToTheShownScreens)
{
    Scene scene;
    ProbeControl probe(0, 0, 800, 600);
    scene.world.put(probe);
    scene.record(probe, "probe", true, true);
    fenwix::ScreenSystem& system = scene.world.system;
    UnaskedScreen lesson(&system);
    system.push_modal_screen(&lesson);
    ASSERT_FALSE(system.is_idle());
    // The only pending request is a modal push of a screen that lets input pass, so input is not
    // held.
    EXPECT_FALSE(system.holds_input());

    system.handle_message(wm_lbuttondown, 1, 0);
    // Both the message and the direct dispatch reach the probe, hence two log lines.
    EXPECT_EQ(scene.dispatch_press(), &probe);
    EXPECT_EQ(scene.log, (Log{"probe", "probe"}));

    // Any other request queued with it holds input back again.
    velko::screens::Screen other(&system);
    system.push_screen(&other);
    EXPECT_TRUE(system.holds_input());
    scene.log.clear();
    system.handle_message(wm_lbuttondown, 1, 0);
    EXPECT_EQ(scene.dispatch_press(), nullptr);
    EXPECT_TRUE(scene.log.empty());
}

TEST(ScreenSystemDispatchTest, AScreenThatLetsInputPassHoldsItWhenPushedAsAPlainScreen)
{
    Scene scene;
    ProbeControl probe(0, 0, 800, 600);
    scene.world.put(probe);
    scene.record(probe, "probe", true, true);
    UnaskedScreen lesson(&scene.world.system);
    // As a plain push the same screen holds input; only a modal push lets it pass.
    scene.world.system.push_screen(&lesson);
    EXPECT_TRUE(scene.world.system.holds_input());
    EXPECT_EQ(scene.dispatch_press(), nullptr);
    EXPECT_TRUE(scene.log.empty());
}

// One button's down and up messages, and the Input button they move.
struct ButtonCase {
    const char* name;
    std::uint32_t down;
    std::uint32_t up;
    fenwix::Input::PointerButton button;
};

void PrintTo(const ButtonCase& c, std::ostream* out)
{
    *out << c.name;
}

class ButtonStateTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonStateTest, TheButtonStateFollowsPressesAndReleasesAlsoThoseThatAreLost)
{
    GuiWorld world;
    fenwix::ScreenSystem& system = world.system;
    const ButtonCase& c = GetParam();
    const fenwix::Input& input = system.input();
    // No change is pending yet, so the press is dispatched and the button goes down.
    system.handle_message(c.down, 1, 0);
    EXPECT_TRUE(input.is_button_down(c.button));
    EXPECT_TRUE(input.any_button_down());

    // Released while a screen change holds input back: no control hears it, but the button is up.
    velko::screens::Screen screen(&system);
    system.push_screen(&screen);
    ASSERT_TRUE(system.holds_input());
    system.handle_message(c.up, 0, 0);
    EXPECT_FALSE(input.is_button_down(c.button));
    EXPECT_FALSE(input.any_button_down());

    // Pressed while held back: down all the same.
    system.handle_message(c.down, 1, 0);
    EXPECT_TRUE(input.is_button_down(c.button));
}

// Double-click messages count as presses of their button, just like plain down messages.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonStateTest,
    ::testing::Values(ButtonCase{"Select", wm_lbuttondown, wm_lbuttonup, fenwix::Input::select_button},
                      ButtonCase{"SelectDoubleClick", wm_lbuttondblclk, wm_lbuttonup, fenwix::Input::select_button},
                      ButtonCase{"Context", wm_rbuttondown, wm_rbuttonup, fenwix::Input::context_button},
                      ButtonCase{"ContextDoubleClick", wm_rbuttondblclk, wm_rbuttonup, fenwix::Input::context_button},
                      ButtonCase{"Middle", wm_mbuttondown, wm_mbuttonup, fenwix::Input::middle_button}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST(ScreenSystemInputTest, DispatchedButtonEventsSetTheButtonStateEvenWhenHeldBack)
{
    GuiWorld world;
    fenwix::ScreenSystem& system = world.system;
    // Dispatched directly, without a window message. dispatch_event itself sets the button state,
    // and the release clears it even with a push pending.
    fenwix::SelectPressEvent press(&system.input());
    system.dispatch_event(&press);
    EXPECT_TRUE(system.input().is_button_down(fenwix::Input::select_button));
    velko::screens::Screen screen(&system);
    system.push_screen(&screen);
    fenwix::SelectReleaseEvent release(&system.input());
    system.dispatch_event(&release);
    EXPECT_FALSE(system.input().is_button_down(fenwix::Input::select_button));
}

// ---- Cursor kinds ----

TEST(ScreenSystemCursorTest, TheWaitCursorRestoresWhatTheLastCallRemembered)
{
    GuiWorld world;
    // The kinds are plain numbers here. The test checks which kind is current, which one is
    // remembered, and which kinds reach the application.
    world.system.set_cursor(3);
    world.system.set_cursor(3);  // already so: not set again
    EXPECT_EQ(world.system.cursor(), 3);
    // set_wait_cursor(false) remembers the current kind, 3, and sets 11.
    world.system.set_wait_cursor(false);
    EXPECT_EQ(world.system.cursor(), 11);
    world.system.set_wait_cursor(false);  // remembers 11 now
    // With true it restores the last kind remembered, which is now 11, so nothing changes. The
    // application was told only 3 and 11, each once.
    world.system.set_wait_cursor(true);
    EXPECT_EQ(world.system.cursor(), 11);
    EXPECT_EQ(world.app.mCursorKinds, (std::vector<int>{3, 11}));
}

// ---- Tooltips ----

struct TooltipScene {
    // One control covering the whole 800 x 600 area offers a tooltip, so any hover finds one
    // unless a control in front offers its own.
    TooltipScene()
    {
        offer.tooltip = make_tooltip();
        world.put(offer);
    }
    void hover(int x, int y) { world.system.handle_message(wm_mousehover, 0, point_lparam(x, y)); }
    void move(int x, int y) { world.system.handle_message(wm_mousemove, 0, point_lparam(x, y)); }
    // A tooltip counts as shown when the system holds it and the widget manager holds its widget
    // both as popup widget and in its widget list.
    bool shown(const std::shared_ptr<fenwix::Tooltip>& tooltip)
    {
        return world.system.tooltip() == tooltip && world.manager().mPopupWidget == tooltip->widget() &&
               world.manager().HasWidget(tooltip->widget());
    }

    GuiWorld world;
    ProbeControl offer{0, 0, 800, 600};
};

TEST(ScreenSystemTooltipTest, AHoverShowsTheTooltipCentredAboveTheHotSpotAndOnTheScreen)
{
    TooltipScene scene;
    // For a 100 x 40 tooltip, x is the hot spot less half the width, held between 0 and 700: 30
    // gives -20, held at 0, and 790 gives 740, held at 700. In these cases the top lies 38 above
    // the hot spot and is held at 0, as for y 20. Nothing limits it at the bottom, so y 599 gives
    // 561, which ends below the 600 lines.
    const struct {
        Point hot_spot;
        Point placed;
    } cases[] = {
        {{30, 200}, {0, 162}},     // held at the left edge
        {{790, 200}, {700, 162}},  // held at the right edge
        {{400, 20}, {350, 0}},     // held at the top
        {{400, 599}, {350, 561}},  // nothing holds the bottom
    };
    for (const auto& c : cases) {
        // The move leaves the previous case's tooltip and hides it, so the hover places the
        // tooltip anew.
        scene.move(c.hot_spot.x, c.hot_spot.y);
        scene.hover(c.hot_spot.x, c.hot_spot.y);
        EXPECT_TRUE(scene.shown(scene.offer.tooltip));
        EXPECT_EQ(scene.offer.tooltip->position(), c.placed) << pos(c.hot_spot);
    }
}

TEST(ScreenSystemTooltipTest, LeavingTheTooltipHidesItAndMovesWithinKeepIt)
{
    TooltipScene scene;
    scene.hover(30, 200);  // placed at (0, 162), 100 x 40
    // Still inside the tooltip's rectangle, so it stays.
    scene.move(50, 180);
    EXPECT_TRUE(scene.shown(scene.offer.tooltip));
    // A non-client move makes no event but still feeds the check for leaving the tooltip. The
    // tooltip covers columns 0 to 99 and rows 162 to 201, so x 99 is inside and x 100 is the first
    // column outside.
    scene.world.system.handle_message(wm_ncmousemove, 0, point_lparam(99, 201));
    EXPECT_TRUE(scene.shown(scene.offer.tooltip));
    scene.world.system.handle_message(wm_ncmousemove, 0, point_lparam(100, 201));
    EXPECT_EQ(scene.world.system.tooltip(), nullptr);
    EXPECT_EQ(scene.world.manager().mPopupWidget, nullptr);
    EXPECT_FALSE(scene.world.manager().HasWidget(scene.offer.tooltip->widget()));
}

TEST(ScreenSystemTooltipTest, TheFrontMostInnermostControlOffersAndAHoverOverNothingHides)
{
    TooltipScene scene;
    ProbeControl button(300, 300, 50, 50);
    button.tooltip = make_tooltip();
    ProbeControl silent(10, 10, 10, 10);  // offers none: its parent's is taken
    button.add_child(&silent);
    scene.world.put(button);

    // (315, 315) lies in silent, which offers none, so its parent button's tooltip wins over the
    // one behind it.
    scene.hover(315, 315);
    EXPECT_TRUE(scene.shown(button.tooltip));
    scene.hover(600, 500);  // outside the shown one: searched again
    EXPECT_TRUE(scene.shown(scene.offer.tooltip));

    // With no control offering a tooltip under the next hover, the shown tooltip is taken down.
    scene.offer.tooltip.reset();
    scene.hover(20, 500);
    EXPECT_EQ(scene.world.system.tooltip(), nullptr);
    EXPECT_EQ(scene.world.manager().mPopupWidget, nullptr);
}

TEST(ScreenSystemTooltipTest, ATooltipTakenOffByOthersIsForgottenAtTheNextHover)
{
    TooltipScene scene;
    scene.hover(400, 300);
    const std::shared_ptr<fenwix::Tooltip> first = scene.offer.tooltip;
    // The manager drops the popup without the system's knowledge. The system notices at the next
    // hover that the tooltip is no longer shown.
    scene.world.manager().RemovePopupWidget();
    scene.offer.tooltip = make_tooltip();
    // Inside where the first one stood: it is no longer shown, so the search runs.
    scene.hover(400, 290);
    EXPECT_TRUE(scene.shown(scene.offer.tooltip));
}

TEST(ScreenSystemTooltipTest, TheShownTooltipLivesUntilTheSystemLetsGo)
{
    TooltipScene scene;
    scene.hover(400, 300);
    ASSERT_TRUE(scene.shown(scene.offer.tooltip));
    // Released by everyone else, the shown tooltip stays alive through the system's reference.
    std::weak_ptr<fenwix::Tooltip> weak = scene.offer.tooltip;
    scene.offer.tooltip.reset();
    EXPECT_FALSE(weak.expired());
    // A move far outside hides the tooltip and drops the system's reference, the last one, so the
    // tooltip dies.
    scene.move(700, 10);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(scene.world.manager().mPopupWidget, nullptr);
}

// ---- On basic screens ----

class ScreensAndControlsTest : public test_support::ScreenWorld {
protected:
    // The skin gives the start screen 200 x 100 and the dialog 50 x 20. The start screen is pushed
    // and applied, so each test begins with it on top.
    void SetUp() override
    {
        ScreenWorld::SetUp();
        UseSkin("<menu><start dimensions=\"200;100\"/><dialog dimensions=\"50;20\"/></menu>");
        lower = std::make_unique<fenwix::BasicScreen>(m_system.get(), "menu/start");
        dialog = std::make_unique<fenwix::BasicScreen>(m_system.get(), "menu/dialog");
        m_system->push_screen(lower.get());
        m_system->calculate();
    }
    void TearDown() override
    {
        // The screens go before the world's system, the dialog first.
        dialog.reset();
        lower.reset();
        ScreenWorld::TearDown();
    }
    void hover(int x, int y) { m_system->handle_message(wm_mousehover, 0, point_lparam(x, y)); }

    std::unique_ptr<fenwix::BasicScreen> lower;
    std::unique_ptr<fenwix::BasicScreen> dialog;
};

TEST_F(ScreensAndControlsTest, AModalScreenStopsTheTooltipSearch)
{
    ProbeControl below(0, 0, 200, 100);
    below.tooltip = make_tooltip();
    lower->control()->add_child(&below);
    // The hover reaches the lower screen's child while nothing covers it.
    hover(10, 10);
    EXPECT_EQ(m_system->tooltip(), below.tooltip);
    // The move leaves the shown tooltip and hides it, so the checks after the modal push start
    // from no tooltip.
    m_system->handle_message(wm_mousemove, 0, point_lparam(150, 90));
    ASSERT_EQ(m_system->tooltip(), nullptr);

    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    ProbeControl inside(0, 0, 50, 20);
    inside.tooltip = make_tooltip();
    dialog->control()->add_child(&inside);
    hover(150, 90);  // beside the dialog, over the lower screen's control
    // With the modal dialog on top, the search stops before the lower screen, so no tooltip is
    // offered beside the dialog.
    EXPECT_EQ(m_system->tooltip(), nullptr);
    hover(80, 45);  // on the dialog
    EXPECT_EQ(m_system->tooltip(), inside.tooltip);
}

TEST_F(ScreensAndControlsTest, AScreenPushedOverAButtonTakesItsHoverAtOnce)
{
    struct Case {
        const char* what;
        bool modal;
    };
    // A screen once pushed modally stays modal: the full screen goes first.
    const Case cases[] = {{"a full screen", false}, {"a modal dialog", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built inside the loop, so each case starts with a fresh button that the pointer has not
        // yet entered.
        fenwix::BasicButton below(lower->control(), "menu/start/back");
        below.set_position({140, 70});
        below.set_dimensions({50, 20});
        // The move onto the button makes it active, the hover state that the push must clear.
        m_system->handle_message(wm_mousemove, 0, point_lparam(150, 80));
        ASSERT_TRUE(below.is_active());

        // The cursor stays where it is: the button below learns at the push that it is covered.
        if (c.modal)
            m_system->push_modal_screen(dialog.get());
        else
            m_system->push_screen(dialog.get());
        m_system->calculate();
        // calculate applies the push, and the covered button is told then, with no pointer move.
        EXPECT_FALSE(below.is_active());

        // The dialog is popped so the next case starts from the lower screen alone.
        m_system->pop_screen();
        m_system->calculate();
        ASSERT_EQ(m_system->top(), lower.get());
    }
}

// Visually editable, to tell the holder's answer apart.
class EditableControl : public Control {
public:
    using Control::Control;
    // Always true here, so a false from the holder can only come from visibility or from not being
    // on the top screen.
    bool is_visually_editable() override { return true; }
};

TEST_F(ScreensAndControlsTest, OnlyControlsOfTheTopScreenAreOnItAndEditable)
{
    EditableControl below(lower->control(), "menu/start/item");
    // The holder's answer follows the control's current state each time it is asked.
    fenwix::ControlPropertyHolder holder(&below, "menu/start/item");
    EXPECT_TRUE(below.is_on_top_screen());
    EXPECT_TRUE(holder.is_editable());
    // Hidden, the control is not editable even though it is visually editable and on the top
    // screen.
    below.hide();
    EXPECT_FALSE(holder.is_editable());
    below.set_visible(true);

    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    // A control of the dialog is on the top screen, while the lower one no longer is, though the
    // modal screen leaves it in place.
    Control inside(dialog->control(), "");
    EXPECT_FALSE(below.is_on_top_screen());
    EXPECT_FALSE(holder.is_editable());
    EXPECT_TRUE(inside.is_on_top_screen());
}

TEST(TooltipTest, ADyingTooltipTakesItselfOffTheWidgetManager)
{
    GuiWorld world;
    auto tooltip = std::make_unique<fenwix::Tooltip>();
    // Tooltip widgets are translucent.
    EXPECT_TRUE(tooltip->widget()->mTranslucent);
    world.manager().SetPopupWidget(tooltip->widget());
    // Destroying the tooltip while it is the popup clears the popup and leaves the manager with no
    // widgets.
    tooltip.reset();
    EXPECT_EQ(world.manager().mPopupWidget, nullptr);
    EXPECT_TRUE(world.manager().mWidgets.empty());
}

} } // namespace
