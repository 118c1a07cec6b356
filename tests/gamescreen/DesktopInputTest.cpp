// The game desktop's input on a headless level: the keys with and without the developer switch, the
// arrow keys' flags, and the scene click: announced as action 24 and passed to the level unless the
// game is paused, a listener takes it, the panel lies under it, a foul hid the cursor or a ghost hunt
// runs.
#include "gamescreen/GameDesktop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "GameWorld.h"
#include "base/File.h"
#include "gamescreen/EditorDialogLibrary.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "platform/WindowMessages.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace logic = game_world::logic;
namespace fenwix = game_world::fenwix;

// Fixture over GameWorld with one packet client that Subscribe connects and reuses. TearDown
// unsubscribes the handlers, which capture test locals, and removes the report that the P key may
// write.
class DesktopInputTest : public game_world::GameWorld {
protected:
    // Dispatches a key press; the control that handled it first (the screen's root takes what its
    // controls leave).
    const velko::fenwix::Control* Press(std::uint32_t key)
    {
        fenwix::KeyPressEvent press(&Screens().input(), static_cast<std::int32_t>(key), false);
        Screens().dispatch_event(&press);
        // Read after dispatch; null or another control when the desktop leaves the key.
        return press.handled_by();
    }
    void Release(std::uint32_t key)
    {
        fenwix::KeyReleaseEvent release(&Screens().input(), static_cast<std::int32_t>(key));
        Screens().dispatch_event(&release);
    }
    // A left click at the point; the control that handled the press.
    const velko::fenwix::Control* ClickAt(int x, int y)
    {
        MoveMouse(x, y);
        fenwix::SelectPressEvent press(&Screens().input());
        Screens().dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&Screens().input());
        Screens().dispatch_event(&release);
        return press.handled_by();
    }
    void Subscribe(std::int32_t type, logic::GameActionHandler handler)
    {
        // Connects only once; later subscriptions reuse the same sender.
        if (!m_client.connected())
            m_client.set_sender(&Session().packet_sender());
        m_client.subscribe(type, std::move(handler));
    }
    void TearDown() override
    {
        // Handlers are dropped before GameWorld tears down, so none runs against a finished test.
        m_client.unsubscribe_all();
        velko::File::remove("profile.log");
        GameWorld::TearDown();
    }

    logic::GamePacketClient m_client;
};

TEST_F(DesktopInputTest, DeveloperKeysNeedTheSwitch)
{
    struct Case {
        const char* what;
        std::uint32_t key;
        std::function<bool()> acted;
    };
    const Case cases[] = {
        {"C completes the mission", 'C',
         [this] { return Game().mission()->state() == logic::Mission::state_completed; }},
        {"X fails the mission", 'X',
         [this] { return Game().mission()->state() == logic::Mission::state_failed; }},
        {"P writes the profiler report", 'P', [] { return velko::File::exists("profile.log"); }},
        {"F5 shows the editor's dialog", platform::VK_F5,
         [this] { return Desktop().editor_dialog_library().load_attempted(); }},
    };
    // Each key is tried with the switch off, then on; the key must act exactly when the switch is
    // on.
    for (const bool cheating : {false, true}) {
        velko::app_config().set("debug/@cheating", cheating ? "true" : "false");
        // The value is set and then loaded, so the desktop reads the new switch on the next Show.
        velko::app_config().load_values();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cheating ? ", cheating" : ", not cheating"));
            // Removing the report before each case makes the P check see only this press.
            velko::File::remove("profile.log");
            Show();
            // Off or on, the desktop itself never marks these keys handled.
            EXPECT_NE(Press(c.key), &Desktop());
            EXPECT_EQ(c.acted(), cheating);
            // The screen is popped and a step run, so the next case's Show starts from a fresh
            // desktop.
            Screens().pop_screen();
            Step();
        }
    }
}

TEST_F(DesktopInputTest, EscapeOpensTheBreakMenuAndSpaceThePauseNotice)
{
    Show();
    EXPECT_EQ(Press(platform::VK_ESCAPE), &Desktop());
    // The break screen is on top only after a step, not right after the press.
    Step();
    ASSERT_NE(dynamic_cast<gui::GameBreakScreen*>(Screens().top()), nullptr);
    EXPECT_TRUE(Desktop().is_paused());
    Screens().pop_screen();
    // Popping the menu alone leaves the game paused; resuming and stepping return the game screen
    // to the top.
    Desktop().resume_game();
    Step();
    ASSERT_EQ(Screens().top(), m_screen.get());

    // Space runs the pause callback but leaves the event to others.
    EXPECT_NE(Press(platform::VK_SPACE), &Desktop());
    // As with Escape, the pause screen appears only after the step.
    Step();
    EXPECT_NE(dynamic_cast<gui::GamePauseScreen*>(Screens().top()), nullptr);
    EXPECT_TRUE(Desktop().is_paused());
}

TEST_F(DesktopInputTest, WithoutABreakCallbackEscapeStaysUnhandled)
{
    Show();
    // Clearing the break callback leaves Escape for others, and no menu is pushed.
    Desktop().set_on_break({});
    EXPECT_NE(Press(platform::VK_ESCAPE), &Desktop());
    Step();
    EXPECT_EQ(Screens().top(), m_screen.get());
}

TEST_F(DesktopInputTest, EachArrowKeyHoldsItsOwnFlag)
{
    Show();
    Press(platform::VK_LEFT);
    Press(platform::VK_RIGHT);
    EXPECT_TRUE(Desktop().scroll_left_key());
    EXPECT_TRUE(Desktop().scroll_right_key());
    // Releasing one arrow clears only its own flag; the other stays set until its own release.
    Release(platform::VK_LEFT);
    EXPECT_FALSE(Desktop().scroll_left_key());
    EXPECT_TRUE(Desktop().scroll_right_key());
    Release(platform::VK_RIGHT);
    EXPECT_FALSE(Desktop().scroll_right_key());
}

TEST_F(DesktopInputTest, AClickIsAnnouncedThenReachesTheLevelUnlessSomethingStopsIt)
{
    struct Case {
        const char* what;
        std::function<void()> before;
        int x, y;
        bool reaches_level;
    };
    // Shared by the listener case and the click handler, and reset at the start of each case.
    bool take_click = false;
    const Case cases[] = {
        {"a click on the scene", [] {}, 200, 100, true},
        {"a click on the panel", [] {}, 200, 270, false},
        {"a click on the panel's transparent column", [] {}, 0, 270, true},
        {"a listener takes the click", [&] { take_click = true; }, 200, 100, false},
        {"a foul hid the cursor",
         [this] { Screens().cursor_manager().hide(); }, 200, 100, false},
        {"a ghost hunt runs", [this] { Desktop().set_game_cursor(false); }, 200, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show();
        int announced = 0;
        int bad_clicks = 0;
        // Reset here so the listener case does not stop the clicks of the cases after it.
        take_click = false;
        Subscribe(logic::action_on_click, [&](const logic::GameAction& action) {
            ++announced;
            if (take_click)
                action.data<logic::GameActionData_OnClick>()->pass_on = false;
        });
        // The hall has no objects: every click that reaches the level is a bad one.
        Subscribe(logic::action_bad_click, [&](const logic::GameAction&) { ++bad_clicks; });
        c.before();
        // In every case the desktop handles the press and the click is announced exactly once;
        // only reaching the level varies. At y 270 the panel stops it, except at x 0 over its
        // transparent column.
        EXPECT_EQ(ClickAt(c.x, c.y), &Desktop());
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(bad_clicks, c.reaches_level ? 1 : 0);
        // Subscribe adds handlers, so they are dropped here, or the next case would count each
        // click twice.
        m_client.unsubscribe_all();
        // Shows the cursor again after the foul case, so later cases start with it visible.
        if (!Screens().cursor_manager().is_visible())
            Screens().cursor_manager().show();
        Screens().pop_screen();
        Step();
    }
}

TEST_F(DesktopInputTest, APausedGameTakesNoClick)
{
    Show();
    int announced = 0;
    Subscribe(logic::action_on_click, [&](const logic::GameAction&) { ++announced; });
    Desktop().pause_game();
    // While paused the desktop does not take the press, and nothing is announced.
    EXPECT_NE(ClickAt(200, 100), &Desktop());
    EXPECT_EQ(announced, 0);
    Desktop().resume_game();
    // After resuming, the same click is handled and announced once.
    EXPECT_EQ(ClickAt(200, 100), &Desktop());
    EXPECT_EQ(announced, 1);
}

} } // namespace
