// The mini-game host over a table of game doubles: how it makes its game (the type key, the settings
// file, the reader's errors), completion and the caller's callbacks, the pause rule, input (a press the
// game took ends at its button's release, whichever screen took that), cursors (the plain one after a win),
// play time, the sliding-rows progress bar, the test-check button, the developer keys, the functions
// handed to the settings and its drawing.
#include "minigames/MiniGameScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingImage.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/ScreenControls.h"
#include "support/ErrorText.h"

#include "MiniGameWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

// Fixture over MiniGameWorld, with helpers that catch a raised error's text, draw the host,
// convert the host's step to seconds and put a modal cover over the host.
class MiniGameScreenTest : public MiniGameWorld {
protected:
    // Returns the message of the std::runtime_error that the action raises.
    std::string RuntimeError(const std::function<void()>& action)
    {
        return test_support::error_text<std::runtime_error>(action);
    }

    // The screen's own drawing into a recording target.
    std::unique_ptr<RecordingImage> Draw(gui::MiniGameScreen& screen)
    {
        // The 400 x 300 target matches the screen size the other checks assume, for example the
        // close button's x of 400 - 32 - 8 = 360.
        auto target = std::make_unique<RecordingImage>(400, 300);
        Zest::Graphics g(target.get());
        screen.on_screen_control_draw(&g);
        return target;
    }

    // The host's step in seconds.
    float Dt() const { return static_cast<float>(m_system->time_ms()) * 0.001f; }

    // A modal cover over the host, applied.
    std::unique_ptr<gui::BasicModalScreen> Cover()
    {
        // The returned pointer keeps the cover alive while it sits on the stack, so the caller
        // pops it before it goes.
        auto cover = std::make_unique<gui::BasicModalScreen>(m_system.get(), "menu/cover");
        m_system->push_modal_screen(cover.get());
        // The step applies the push, so the host is already off the top when this returns.
        Step();
        return cover;
    }
};

// ---------------------------------------------------------------------------------------------
// Making the game

TEST_F(MiniGameScreenTest, TheRowOfTheTypeBuildsTheGameOverItsNodeAndTheScreensSkin)
{
    // Without a node, Show builds over mini_games/lock, as the built-node check confirms.
    gui::MiniGameScreen& screen = Show("double");
    EXPECT_EQ(m_built_node, "mini_games/lock");
    EXPECT_EQ(screen.name(), "menu/board");
    EXPECT_EQ(screen.type(), "double");
    EXPECT_EQ(&screen.mini_game(), m_game);
    EXPECT_EQ(screen.mini_game_kind(), "double");
    ASSERT_NE(Game().settings, nullptr);
    EXPECT_EQ(Game().settings->speed, 2.0f);
    EXPECT_EQ(Game().input(), &m_system->input());
    EXPECT_TRUE(screen.playlist_random());
    // The close button stands its offset in from the top-right corner.
    EXPECT_EQ(screen.close_button().position(), (velko::math::Point2<int>{400 - 32 - 8, 6}));
    // The game's create is the first thing it logs, ahead of any input or update.
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.front(), "create");
}

// Every failure has to leave no host and the start screen on top.
TEST_F(MiniGameScreenTest, AnUnknownTypeAnEmptyRowAndAnUnreadableFileRaise)
{
    const std::string path = work_path("levels") + "/mini_games.xml";
    struct Case {
        const char* what;
        std::string file;  // empty: no file
        std::string type;
        std::string expected;  // the error's start
    };
    const Case cases[] = {
        {"a key in another case", mini_games_xml, "Gears", "Incorrect mini-game type: Gears"},
        {"a row without a builder", mini_games_xml, "radio", "Incorrect mini-game type: radio"},
        {"a missing file", "", "double", "Could not load: " + path},
        // The node comes whole before the damage: the tree alone would take it.
        {"a damaged file", "<data><mini_games>\n<lock screen_skin_name=\"board\"/>\n</mini_game></data>\n", "double",
         "Could not load: " + path + "(3): "},
    };
    // Each case starts from a clean state: the file is removed, rewritten only when the case gives
    // content, and the game's log is cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (!c.file.empty())
            write("levels/mini_games.xml", c.file);
        m_log.clear();
        const std::string error = RuntimeError([&] { Show(c.type); });
        // Only the start is compared, because after "(3): " the damaged file's message goes on
        // with the reader's own text; 3 is the line of the unmatched </mini_game>.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << error;
        EXPECT_EQ(m_screen, nullptr);
        EXPECT_EQ(m_system->top(), m_start);
    }
}

TEST_F(MiniGameScreenTest, SettingsErrorsNameTheKeyAndTheFile)
{
    const std::string file = " in " + work_path("levels") + "/mini_games.xml: ";
    struct Case {
        const char* node;
        std::string expected;
    };
    const Case cases[] = {
        {"mini_games/no_size", "Bad mini-game setting: mini_games/no_size/@size" + file + "a required pair is missing"},
        {"mini_games/flat_size",
         "Bad mini-game setting: mini_games/flat_size/@size" + file + "\"40\" is not a pair of numbers separated by \";\""},
        {"mini_games/still", "Bad mini-game setting: mini_games/still/@speed" + file + "0 is not above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(RuntimeError([&] { Show("double", c.node); }), c.expected);
    }
}

// The cursor function gives positions relative to the screen control: with the input at root +
// (123, 45) it returns (123, 45).
TEST_F(MiniGameScreenTest, TheSettingsGetTheCursorInTheScreensPixelsAndTheRowsEvent)
{
    gui::MiniGameScreen& screen = Show("gears");
    ASSERT_NE(Game().settings, nullptr);
    const auto root = screen.control()->position();
    m_system->input().set_position(root.x + 123, root.y + 45);
    EXPECT_EQ(Game().settings->mouse_position(), (velko::math::Point2<std::int32_t>{123, 45}));
    ASSERT_TRUE(Game().settings->game_event);
    // Each call to the row's event function sends one gears action, so two calls count 2.
    Game().settings->game_event();
    Game().settings->game_event();
    EXPECT_EQ(Actions(logic::action_gears_event), 2);

    // A row that sends nothing gives no event function.
    m_screen->set_on_cancel(nullptr);
    // The cancel callback is cleared first, so this pop records no "cancel".
    m_system->pop_screen();
    Step();
    Show("double");
    // The double's row sends no event, so its settings get an empty function.
    EXPECT_FALSE(Game().settings->game_event);
}

// ---------------------------------------------------------------------------------------------
// Completion and the callbacks

TEST_F(MiniGameScreenTest, AWonGameReportsOnceAndTheContinueEndsInOnCompleteThenOnCancel)
{
    // Each game kind's completion dialog shows its own title.
    struct Case {
        const char* type;
        std::u16string title;
    };
    const Case cases[] = {{"double", u"Open!"}, {"puzzle", u"Whole!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Calls, actions and sounds are cleared at the start of each case, so the counts below
        // cover this case only.
        m_calls.clear();
        m_actions.clear();
        m_sounds->names.clear();
        gui::MiniGameScreen& screen = Show(c.type);
        Game().complete = true;
        // One step with the won flag set gives one complete action and one completion sound.
        Step();
        EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
        EXPECT_EQ(m_sounds->count("mini_game_complete"), 1);
        // The dialog is only on top one step after the report.
        Step();
        auto* dialog = dynamic_cast<gui::MiniGameCompleteScreen*>(m_system->top());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title().text(), c.title);
        // The dialog on top stops a second report.
        Step();
        Step();
        EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
        EXPECT_EQ(m_sounds->count("mini_game_complete"), 1);
        // No caller callback runs before the player clicks continue.
        EXPECT_TRUE(m_calls.empty());

        ASSERT_NE(dialog->button("/continue"), nullptr);
        Click(*dialog->button("/continue"));
        // The click calls on_complete at once; on_cancel waits for the pop at the next step.
        EXPECT_EQ(m_calls, (std::vector<std::string>{"complete"}));
        Step();
        EXPECT_EQ(m_calls, (std::vector<std::string>{"complete", "cancel"}));
        EXPECT_EQ(m_system->top(), m_start);
        EXPECT_TRUE(screen.is_popped());
    }
}

// The completion guard has to hold inside one step, before the dialog can block a second report.
TEST_F(MiniGameScreenTest, ASecondCompletionInTheSameStepDoesNothing)
{
    Configure("debug/@cheating", "true");
    gui::MiniGameScreen& screen = Show("double");
    // The developer's key completes at once; the won game would complete again in the same step,
    // before the dialog is on top.
    Key('C');
    // Both on_calculate with a won game and a direct complete_game are the repeats here, and
    // neither may count again.
    Game().complete = true;
    screen.on_calculate();
    screen.complete_game();
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
    EXPECT_EQ(m_sounds->count("mini_game_complete"), 1);
    Step();
    auto* dialog = dynamic_cast<gui::MiniGameCompleteScreen*>(m_system->top());
    ASSERT_NE(dialog, nullptr);
    // One dialog: its continue leaves the stack at the start screen.
    ASSERT_NE(dialog->button("/continue"), nullptr);
    Click(*dialog->button("/continue"));
    Step();
    // One continue gives exactly one complete and one cancel, so only one dialog was opened.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"complete", "cancel"}));
    EXPECT_EQ(m_system->top(), m_start);
}

TEST_F(MiniGameScreenTest, TheCloseButtonGivesOnCloseThenOnCancel)
{
    gui::MiniGameScreen& screen = Show("double");
    // The close click reports "close" only; "cancel" follows at the step that pops the host.
    Click(screen.close_button());
    EXPECT_EQ(m_calls, (std::vector<std::string>{"close"}));
    // The click was the button's, not the game's.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "select press"), 0);
    Step();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"close", "cancel"}));
    EXPECT_EQ(m_system->top(), m_start);
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 0);
}

TEST_F(MiniGameScreenTest, AClosedHostLeavesNoneOfItsPicturesInTheSkinsCache)
{
    // The host's pictures have to leave the skin's cache once nothing holds them, while a picture
    // still held elsewhere stays.
    const fenwix::Skin& skin = fenwix::existing_skin();
    // A picture of the host that another holder keeps stays cached.
    const Zest::SharedImageHandle kept = skin.animation("data\\Gui\\MiniGames\\progress", false);
    ASSERT_NE(kept.GetImage(), nullptr);
    gui::MiniGameScreen& screen = Show("double");
    for (const char* picture : {"data/board", "data\\Gui\\MiniGames\\progress_patch",
                                "data//gui//backgrounds//dyn_obj_frame"})
        EXPECT_TRUE(skin.image_cached(picture)) << picture;
    Click(screen.close_button());
    Step();
    ASSERT_EQ(m_system->top(), m_start);
    // Dropping the fixture's handle gives up the last reference, yet the cache only lets the
    // pictures go at the next step.
    m_screen.reset();  // the keep list let its share go at the pop
    for (const char* picture : {"data/board", "data\\Gui\\MiniGames\\progress_patch",
                                "data//gui//backgrounds//dyn_obj_frame"})
        EXPECT_TRUE(skin.image_cached(picture)) << picture;  // until the next step
    Step();
    for (const char* picture : {"data/board", "data\\Gui\\MiniGames\\progress_patch",
                                "data//gui//backgrounds//dyn_obj_frame"})
        EXPECT_FALSE(skin.image_cached(picture)) << picture;
    // The progress animation is still held by the handle above, so it stays cached and is handed
    // out as the same image.
    EXPECT_TRUE(skin.image_cached("data\\Gui\\MiniGames\\progress"));
    EXPECT_EQ(skin.animation("data\\Gui\\MiniGames\\progress", false).GetImage(), kept.GetImage());
}

// A closed game's memory goes back to the system once, as the next level or mini-game opens: not in
// the steps after the host went, where the walk over the heap stalled the screen coming back.
TEST_F(MiniGameScreenTest, AClosedHostHasTheFreeMemoryGivenBackAsTheNextGameOpens)
{
    // Memory is given back once, when the next host is created, and never in the steps after a
    // host closes.
    gui::MiniGameScreen& screen = Show("double");
    Step();
    const std::uint64_t before = fenwix::free_memory_given_back();
    Click(screen.close_button());
    Step();
    ASSERT_EQ(m_system->top(), m_start);
    m_screen.reset();
    Step();
    Step();
    // Two steps after the close, the give-back count has not moved.
    EXPECT_EQ(fenwix::free_memory_given_back(), before);
    auto next = gui::create_minigame_screen(m_system.get(), "double", "mini_games/lock", m_types);
    // Creating the next host gives memory back once.
    EXPECT_EQ(fenwix::free_memory_given_back(), before + 1);
    auto another = gui::create_minigame_screen(m_system.get(), "double", "mini_games/lock", m_types);
    // A second creation right after adds nothing, because nothing was freed in between.
    EXPECT_EQ(fenwix::free_memory_given_back(), before + 1);
}

// With auto completion off, a won flag alone never completes the game; with cheating on, the
// developer key completes it.
TEST_F(MiniGameScreenTest, WithoutAutoCompletionOnlyTheDevelopersKeyCompletes)
{
    Configure("debug/@disable_auto_mission_complete", "true");
    Configure("debug/@cheating", "true");
    Show("double");
    Game().complete = true;
    Step();
    Step();
    EXPECT_EQ(m_system->top(), m_screen.get());
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 0);

    // Also for a game not won.
    Game().complete = false;
    Key('C');
    Step();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(m_system->top()), nullptr);
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
}

// Without the cheating setting the key does nothing.
TEST_F(MiniGameScreenTest, KeyCNeedsCheating)
{
    Show("double");
    Key('C');
    Step();
    EXPECT_EQ(m_system->top(), m_screen.get());
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 0);
}

// ---------------------------------------------------------------------------------------------
// Pause, input, play time and cursor

TEST_F(MiniGameScreenTest, LeavingTheTopPausesAndComingBackResumesOnce)
{
    // While the cover is on top the game is paused and its update count stands still.
    Show("double");
    std::unique_ptr<gui::BasicModalScreen> cover = Cover();
    EXPECT_TRUE(Game().is_paused());
    const int updates = Game().updates;
    Step();
    Step();
    EXPECT_EQ(Game().updates, updates);
    m_system->pop_screen();
    Step();
    // The resume comes one step after the pop.
    EXPECT_FALSE(Game().is_paused());
    Step();
    EXPECT_TRUE(CounterAtZero());
    EXPECT_GT(Game().updates, updates);
}

// A lost focus pauses the game once and opens one pause dialog, and only that dialog resumes it.
TEST_F(MiniGameScreenTest, LosingTheFocusPausesUnderOnePauseDialogWhichAloneResumes)
{
    gui::MiniGameScreen& screen = Show("double");
    m_system->set_focus_lost(true);
    Step();
    EXPECT_TRUE(Game().is_paused());
    Step();
    auto* pause = dynamic_cast<gui::GamePauseScreen*>(m_system->top());
    ASSERT_NE(pause, nullptr);
    Step();
    // The focus stays lost over this step as well, yet no second dialog is opened.
    EXPECT_EQ(m_system->stack().size(), 3u);  // start, host, pause dialog: no second dialog

    // The focus back with the dialog on top: still paused.
    m_system->set_focus_lost(false);
    Step();
    Step();
    EXPECT_TRUE(Game().is_paused());

    // The dialog resumes the game at the step after the click and goes at the next.
    ClickAt(5, 5);
    Step();
    Step();
    EXPECT_EQ(m_system->top(), &screen);
    EXPECT_FALSE(Game().is_paused());
    Step();
    EXPECT_TRUE(CounterAtZero());
}

// Key 32 opens the pause dialog only for a game that is neither won nor paused.
TEST_F(MiniGameScreenTest, SpacePausesARunningGameOnly)
{
    struct Case {
        const char* what;
        bool complete;
        bool paused;
        bool dialog;
    };
    const Case cases[] = {
        {"running", false, false, true}, {"won", true, false, false}, {"paused", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With auto completion off, the won case stays on the host and does not move on to the
        // completion dialog.
        Configure("debug/@disable_auto_mission_complete", "true");
        gui::MiniGameScreen& screen = Show("double");
        Game().complete = c.complete;
        if (c.paused)
            Game().pause();
        Key(32);
        Step();
        EXPECT_EQ(dynamic_cast<gui::GamePauseScreen*>(m_system->top()) != nullptr, c.dialog);
        EXPECT_EQ(m_system->top() == &screen, !c.dialog);
        if (c.dialog) {
            EXPECT_TRUE(Game().is_paused());
            m_system->pop_screen();
            Step();
        }
        // Each case clears the cancel callback and pops the host, so the next case starts from the
        // start screen.
        m_screen->set_on_cancel(nullptr);
        m_system->pop_screen();
        Step();
        ASSERT_EQ(m_system->top(), m_start);
    }
}

// The player's play time counts every host step, but the game's own clock stops while the game is
// paused.
TEST_F(MiniGameScreenTest, PlayTimeRunsWhilePausedTheGamesOwnTimeDoesNot)
{
    Show("double");
    core::CampaignProgressBase* progress = Player()->progress().get();
    ASSERT_NE(progress, nullptr);
    const float before = progress->play_time();
    const float game_time = Game().time();
    std::unique_ptr<gui::BasicModalScreen> cover = Cover();
    Step();
    Step();
    // Three steps of the host under the cover: the game's clock stands.
    EXPECT_FLOAT_EQ(progress->play_time() - before, 3 * Dt());
    EXPECT_EQ(Game().time(), game_time);
}

// Press and release events for both buttons reach a running game in order, the wheel event does
// not, and nothing reaches the game when a control in front takes it or the game is won.
TEST_F(MiniGameScreenTest, ButtonsReachARunningGameOnlyAndNeverWhenAnotherControlTookThem)
{
    gui::MiniGameScreen& screen = Show("double");
    const auto press = [&](auto event) { m_system->dispatch_event(&event); };
    fenwix::Input* input = &m_system->input();
    input->set_position(200, 150);
    press(fenwix::SelectPressEvent(input));
    press(fenwix::SelectReleaseEvent(input));
    press(fenwix::ContextPressEvent(input));
    press(fenwix::ContextReleaseEvent(input));
    press(fenwix::WheelEvent(input, 120));
    const std::vector<std::string> expected = {"select press", "select release", "context press", "context release"};
    // The first log entry is "create", so the slice starts after it.
    std::vector<std::string> seen(m_log.begin() + 1, m_log.end());
    EXPECT_EQ(seen, expected);

    // A control in front that takes the click.
    m_log.clear();
    // This control spans the whole 400 x 300 screen, so it takes every click before the game sees
    // it.
    gui::DummyAnyKeyScreenControl taker(screen.control());
    taker.set_dimensions({400, 300});
    press(fenwix::SelectPressEvent(input));
    EXPECT_TRUE(m_log.empty());
    taker.detach();

    // A won game gets nothing.
    Game().complete = true;
    press(fenwix::SelectPressEvent(input));
    press(fenwix::ContextPressEvent(input));
    EXPECT_TRUE(m_log.empty());
}

// Once the game has taken a press, the matching release reaches it even when a screen pushed in
// between takes that release.
TEST_F(MiniGameScreenTest, AReleaseThatAScreenInFrontTookStillEndsTheGamesPress)
{
    Show("double");
    const auto press = [&](auto event) { m_system->dispatch_event(&event); };
    fenwix::Input* input = &m_system->input();
    input->set_position(200, 150);
    m_log.clear();
    press(fenwix::SelectPressEvent(input));
    press(fenwix::ContextPressEvent(input));
    // A screen comes up during the drag and takes the releases.
    const std::unique_ptr<gui::BasicModalScreen> cover = Cover();
    press(fenwix::SelectReleaseEvent(input));
    press(fenwix::ContextReleaseEvent(input));
    EXPECT_EQ(m_log, (std::vector<std::string>{"select press", "context press", "select release", "context release"}));
    // Each press ends once; a press the game did not take is not the game's to end.
    press(fenwix::SelectReleaseEvent(input));
    press(fenwix::ContextReleaseEvent(input));
    // The extra releases find no open press, so the log stays at four entries.
    EXPECT_EQ(m_log.size(), 4u);
    m_system->pop_screen();
    Step();
}

TEST_F(MiniGameScreenTest, AReleaseLostWhileTheScreensChangeEndsTheGamesPressAtTheNextStep)
{
    // These are the Windows left-button down and up message codes.
    constexpr std::uint32_t left_down = 0x0201, left_up = 0x0202;
    Show("double");
    m_system->input().set_position(200, 150);
    m_log.clear();
    m_system->handle_message(left_down, 1, 0);
    ASSERT_EQ(m_log, std::vector<std::string>{"select press"});
    // A screen is asked for: the release comes while the stack changes and reaches no control.
    auto cover = std::make_unique<gui::BasicModalScreen>(m_system.get(), "menu/cover");
    m_system->push_modal_screen(cover.get());
    // The release arrives while the stack is changing and reaches no control.
    m_system->handle_message(left_up, 0, 0);
    EXPECT_EQ(m_log, std::vector<std::string>{"select press"});
    Step();
    // The next step delivers the lost release to the game.
    EXPECT_EQ(m_log, (std::vector<std::string>{"select press", "select release"}));
    Step();
    // It is delivered once and not again on later steps.
    EXPECT_EQ(m_log.size(), 2u);
    m_system->pop_screen();
    Step();
}

// A win during a drag puts the cursor back to the plain pointer.
TEST_F(MiniGameScreenTest, AWonGameGivesThePlainPointerBack)
{
    velko::user_config().set("screen/@custom_cursors", true);
    gui::CursorManager& cursors = m_system->cursor_manager();
    gui::MiniGameScreen& screen = Show("double");
    // The last step of the game: a gear held in the fist goes down and wins.
    Game().requested_cursor = 2;
    Step();
    ASSERT_EQ(cursors.kind(), gui::kCursorDragging);
    Game().complete = true;
    Step();
    // After the win the host records kind 0, the pointer.
    EXPECT_EQ(screen.last_cursor_kind(), 0);
    EXPECT_EQ(cursors.kind(), gui::kCursorPointer);
}

// The hand a game showed over its board stays neither on the screens under it once it goes (its close
// button, a menu's exit) nor under a screen that covers it.
TEST_F(MiniGameScreenTest, AGameThatGoesOrIsCoveredLeavesThePlainPointer)
{
    velko::user_config().set("screen/@custom_cursors", true);
    gui::CursorManager& cursors = m_system->cursor_manager();
    enum class Way { close_button, popped, covered };
    for (const Way way : {Way::close_button, Way::popped, Way::covered}) {
        SCOPED_TRACE(static_cast<int>(way));
        gui::MiniGameScreen& screen = Show("double");
        Game().requested_cursor = 1;
        Step();
        ASSERT_EQ(cursors.kind(), gui::kCursorHand);
        std::unique_ptr<gui::BasicModalScreen> cover;
        if (way == Way::close_button) {
            Click(screen.close_button());
        } else if (way == Way::popped) {
            m_system->pop_screen();
        } else {
            cover = Cover();
            ASSERT_TRUE(Game().is_paused());
        }
        Step();
        EXPECT_EQ(cursors.kind(), gui::kCursorPointer);
        if (cover) {
            // Back on top, the game asks for its hand again.
            m_system->pop_screen();
            // After the pop, the first step resumes the game and the second passes its hand
            // request to the manager again.
            Step();
            Step();
            EXPECT_EQ(cursors.kind(), gui::kCursorHand);
            m_screen->set_on_cancel(nullptr);
            m_system->pop_screen();
            Step();
        }
        EXPECT_EQ(m_system->top(), m_start);
    }
}

// How the host maps each game's cursor kind to the manager's kinds: a request of 3 gives the
// pointer for the double but the attach cursor for the puzzle, and 11 hides the cursor.
TEST_F(MiniGameScreenTest, TheGamesCursorKindsReachTheCursorManagerOnChange)
{
    velko::user_config().set("screen/@custom_cursors", true);
    struct Case {
        const char* type;
        std::int32_t requested;
        int expected;
    };
    const Case cases[] = {{"double", 0, gui::kCursorPointer}, {"double", 1, gui::kCursorHand},
                          {"double", 2, gui::kCursorDragging}, {"double", 3, gui::kCursorPointer},
                          {"double", 11, gui::kCursorNone},    {"puzzle", 3, gui::kCursorAttach},
                          {"puzzle", 2, gui::kCursorDragging}};
    gui::CursorManager& cursors = m_system->cursor_manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.requested));
        gui::MiniGameScreen& screen = Show(c.type);
        Game().requested_cursor = c.requested;
        Step();
        EXPECT_EQ(screen.last_cursor_kind(), c.requested);
        EXPECT_EQ(cursors.kind(), c.expected);
        // The same request again leaves the manager alone.
        cursors.set_kind(gui::kCursorMagnify);
        Step();
        EXPECT_EQ(cursors.kind(), gui::kCursorMagnify);
        m_screen->set_on_cancel(nullptr);
        m_system->pop_screen();
        Step();
    }
}

// ---------------------------------------------------------------------------------------------
// The sliding rows

TEST_F(MiniGameScreenTest, TheSlidingRowsBarGlidesToItsShareAndTheDialogWaitsForExactlyAll)
{
    // The bar moves toward consumed / required over several steps instead of jumping, and
    // completion waits until the bar is full.
    gui::MiniGameScreen& screen = Show("wobblix");
    EXPECT_EQ(screen.shown_progress(), 0.0f);
    // After one step from 2 consumed, the bar lies strictly between 0 and 0.5, which shows that it
    // glides.
    Game().consumed = 2;
    Step();
    const float first = screen.shown_progress();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.5f);
    // The bar's spot slides in from the left: at shown share p its x is 100 - trunc((1 - p) *
    // kProgressWidth), and at p = 1 that is 100.
    EXPECT_EQ(screen.progress_spot().position().x,
              100 - static_cast<int>(std::trunc((1.0f - first) * kProgressWidth)));
    EXPECT_EQ(screen.progress_spot().position().y, 20);

    // Won at once, but the dialog waits for the bar.
    Game().consumed = 4;
    Game().complete = true;
    int steps = 0;
    while (screen.shown_progress() != 1.0f && steps < 1000) {
        // While the bar is still moving, no completion is reported even though the game is won.
        EXPECT_EQ(Actions(logic::action_mini_game_complete), 0);
        Step();
        ++steps;
    }
    ASSERT_EQ(screen.shown_progress(), 1.0f);
    EXPECT_GT(steps, 1);
    EXPECT_EQ(screen.progress_spot().position().x, 100);
    Step();
    // The completion comes on the step after the bar reaches 1.
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
}

// A requirement of 0 counts as full: the bar reaches 1 and its spot stands at x 100.
TEST_F(MiniGameScreenTest, NothingToConsumeShowsAFullBarNotAnUndefinedOne)
{
    gui::MiniGameScreen& screen = Show("wobblix");
    Game().required = 0;
    for (int i = 0; i < 1000 && screen.shown_progress() != 1.0f; ++i)
        Step();
    EXPECT_EQ(screen.shown_progress(), 1.0f);
    EXPECT_EQ(screen.progress_spot().position().x, 100);
}

// A board that asks for a shuffle is paused first, gets its notice on the next step, and its OK
// shuffles exactly once and resumes.
TEST_F(MiniGameScreenTest, ABoardThatNeedsAShuffleAsksPausedAndItsOkShufflesAndResumes)
{
    Show("wobblix");
    Game().needs_shuffle = true;
    Step();
    EXPECT_TRUE(Game().is_paused());
    Step();
    auto* asking = dynamic_cast<gui::WobblixNeedShuffleScreen*>(m_system->top());
    ASSERT_NE(asking, nullptr);
    ASSERT_NE(asking->button("/ok"), nullptr);
    Click(*asking->button("/ok"));
    EXPECT_EQ(Game().shuffles, 1);
    // One step after OK the notice is gone and the game runs again.
    Step();
    EXPECT_EQ(m_system->top(), m_screen.get());
    EXPECT_FALSE(Game().is_paused());
    Step();
    EXPECT_TRUE(CounterAtZero());
    // Later steps do not shuffle again.
    EXPECT_EQ(Game().shuffles, 1);
}

// ---------------------------------------------------------------------------------------------
// The test-check button and the developer keys

TEST_F(MiniGameScreenTest, TheTestCheckButtonServesThePipeMoveGameAlone)
{
    // Only the pipe_move game takes the button: two clicks switch its test mode on, then off, and
    // each sends one moving-pipes event; a won pipe game and the double get nothing.
    struct Case {
        const char* type;
        bool complete;
        std::vector<bool> modes;
        int actions;
    };
    const Case cases[] = {{"pipe_move", false, {true, false}, 2}, {"pipe_move", true, {true, false}, 0},
                          {"double", false, {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.complete ? " won" : ""));
        Configure("debug/@disable_auto_mission_complete", "true");
        m_actions.clear();
        gui::MiniGameScreen& screen = Show(c.type);
        Game().complete = c.complete;
        Click(screen.test_check_button());
        Click(screen.test_check_button());
        EXPECT_EQ(Game().test_modes, c.modes);
        EXPECT_EQ(Actions(logic::action_moving_pipes_event), c.actions);
        m_screen->set_on_cancel(nullptr);
        m_system->pop_screen();
        Step();
    }
}

// Counts its updates.
struct CountingPanel : gui::MiniGamePanel {
    explicit CountingPanel(int& updates) : updates(updates) {}
    void update() override { ++updates; }
    int& updates;
};

// Developer keys reach the row's handler only with cheating on, and the panel the handler installs
// is updated once per host step.
TEST_F(MiniGameScreenTest, DeveloperKeysGoToTheRowUnderCheatingAndItsPanelIsUpdated)
{
    std::vector<int> keys;
    int panel_updates = 0;
    for (gui::MiniGameType& type : m_types) {
        if (type.key == "double") {
            // The handler records each key and installs its panel on the first key only, because
            // of the null check.
            type.calls.developer_key = [&](gui::MiniGameScreen& screen, fenwix::MiniGameBase&, std::int32_t key) {
                keys.push_back(key);
                if (screen.panel() == nullptr)
                    screen.set_panel(std::make_unique<CountingPanel>(panel_updates));
            };
        }
    }
    Show("double");
    for (const int key : {69, 80, 71, 83, 115, 65})
        Key(key);
    EXPECT_TRUE(keys.empty());

    Configure("debug/@cheating", "true");
    for (const int key : {69, 80, 71, 83, 115, 65, 116})
        Key(key);
    // The last two keys of this list are not passed to the row.
    EXPECT_EQ(keys, (std::vector<int>{69, 80, 71, 83, 115}));
    ASSERT_NE(m_screen->panel(), nullptr);
    Step();
    Step();
    EXPECT_EQ(panel_updates, 2);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(MiniGameScreenTest, DrawsBackgroundGameBarAndPatchOnlyWithProgressThenTheFrame)
{
    // The game double draws this 4 x 4 image, so its blit can be told apart by pointer.
    Zest::MemoryImage marker;
    marker.Create(4, 4);
    gui::MiniGameScreen& screen = Show("wobblix");
    Game().marker = &marker;

    // The blits' sources by size: 400 x 300 are the background, the patch and the frame.
    const auto sources = [&](const RecordingImage& target) {
        std::vector<std::string> names;
        for (const Zest::test::ImageCall& call : target.Calls()) {
            if (call.source == nullptr)
                continue;
            const int width = call.source->GetWidth();
            names.push_back(call.source == &marker ? "game" : width == kProgressWidth ? "bar" : "full");
        }
        return names;
    };
    const std::vector<std::string> without_bar = sources(*Draw(screen));
    ASSERT_GE(without_bar.size(), 3u);
    // The background comes first, then the game; everything after it is full width.
    EXPECT_EQ(without_bar[0], "full");
    EXPECT_EQ(without_bar[1], "game");
    for (std::size_t i = 2; i < without_bar.size(); ++i)
        EXPECT_EQ(without_bar[i], "full") << i;

    // Some progress brings in two more blits: the bar and its full-width patch, placed right after
    // the game and ahead of the frame.
    Game().consumed = 2;
    Step();
    const std::vector<std::string> with_bar = sources(*Draw(screen));
    ASSERT_EQ(with_bar.size(), without_bar.size() + 2);
    EXPECT_EQ(with_bar[0], "full");
    EXPECT_EQ(with_bar[1], "game");
    EXPECT_EQ(with_bar[2], "bar");
    EXPECT_EQ(with_bar[3], "full");
}

} } // namespace
