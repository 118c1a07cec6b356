// The end of a level's mission on the game's screen system: a won level waits for its effects, is
// scored with its bonuses, recorded with its place and shown in the level-complete dialog; continuing
// goes straight on or through the transition; a failed level waits for the ghost, fails once and
// rolls the player back; without a player nothing is recorded. The restart confirmation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GameWorld.h"
#include "campaign/LevelResult.h"
#include "campaign/ResultsManager.h"
#include "gamescreen/Interface.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "shell/Dialogs.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/ScalingGameScreenCreator.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
namespace gui = game_world::gui;
namespace core = game_world::core;
namespace logic = game_world::logic;
namespace fenwix = game_world::fenwix;
using velko::PooledString;

// Drives a shown level through its win, its failure and the restart confirmation, stepping the
// game and watching the screen stack, callback counters, recorded results and files on disk. The
// fixture counts the screen's complete, continue and failed callbacks. It answers each
// effects-finished query with false while m_busy is set, so a test can hold back the
// level-complete dialog. Win() completes the mission and takes two steps to bring the dialog up
// when nothing is busy. ScalingTransitionTest adds a scaling screen to the common skin and puts
// back the transition creator it replaced.
std::string system_path(std::string path)
{
    // Each backslash becomes a slash, so "saves\\profiles.dat" becomes "saves/profiles.dat" for
    // the std::filesystem checks.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

class MissionOutcomeTest : public game_world::GameWorld {
protected:
    // The level id each test sets as the progress's current level and under which results are
    // counted.
    static inline const PooledString kHall{"0;0"};

    void SetUp() override
    {
        GameWorld::SetUp();
        Show();
        // Each callback only counts its calls; the tests compare these counters with 0 or 1 to
        // show an outcome ran exactly once.
        m_screen->set_on_level_complete([this] { ++m_completed; });
        m_screen->set_on_level_continue([this] { ++m_continued; });
        m_screen->set_on_level_failed([this] { ++m_failed; });
        // The progress scores the level it has as its current one.
        Player()->progress()->set_level_id_curr(kHall);
        // Attached to the session's sender so that the subscription below sees the game's
        // effects-finished queries.
        m_effects.set_sender(&Session().packet_sender());
        m_effects.subscribe(logic::action_effects_finished_query, [this](const logic::GameAction& action) {
            // Only a busy fixture overrides the answer; otherwise the value is left as the query
            // carried it.
            if (m_busy)
                action.data<logic::GameActionData_Bool>()->value = false;
        });
    }

    void TearDown() override
    {
        // The handlers capture this, so they are dropped before the base teardown.
        m_effects.unsubscribe_all();
        GameWorld::TearDown();
    }

    // Null whenever the top screen is not a level-complete dialog.
    gui::LevelCompleteScreen* Dialog() { return dynamic_cast<gui::LevelCompleteScreen*>(Screens().top()); }
    // Counts every result kept for kHall, whatever its kind.
    std::size_t LevelResults() { return Session().results_manager().level_results(kHall, core::ResultsManager::all).size(); }

    // Won, its effects over, and the dialog on top.
    gui::LevelCompleteScreen& Win()
    {
        Game().mission()->cheat_complete();
        Step();
        Step();
        EXPECT_NE(Dialog(), nullptr);
        return *Dialog();
    }

    int m_completed = 0;
    int m_continued = 0;
    int m_failed = 0;
    bool m_busy = false;
    logic::GamePacketClient m_effects;
};

TEST_F(MissionOutcomeTest, AWonLevelSavesTheProfilesAtOnceAndOpensItsDialogOnceTheEffectsAreOver)
{
    // Removed first, so its existence after one step shows that the win itself wrote it.
    const std::string profiles = system_path(Zest::GetUserAppDataFolder() + "saves\\profiles.dat");
    sfs::remove(profiles);
    m_busy = true;  // a coin still flies to the purse
    Game().mission()->cheat_complete();
    Step();
    // The completion callback and the profile save come on the first step, while the effects are
    // still busy.
    EXPECT_EQ(m_completed, 1);
    EXPECT_TRUE(sfs::exists(profiles));
    // While a query is answered with false, no number of steps brings the dialog up.
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_EQ(Dialog(), nullptr);
    }
    // Taken before the effects end, to show that the result is recorded together with the dialog
    // and not at completion.
    const std::size_t results = LevelResults();
    m_busy = false;
    // With m_busy cleared, the usual two steps bring the dialog.
    Step();
    Step();
    gui::LevelCompleteScreen* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(m_completed, 1);
    EXPECT_EQ(LevelResults(), results + 1);
    EXPECT_EQ(dialog->level_id(), kHall);
    EXPECT_EQ(dialog->desktop(), &Desktop());
    EXPECT_TRUE(Player()->last_level_won());
    // Further steps change nothing.
    Step();
    EXPECT_EQ(LevelResults(), results + 1);
    EXPECT_EQ(Dialog(), dialog);
}

TEST_F(MissionOutcomeTest, TheRowsHoldTheLevelAndEachBonusThatIsNotZero)
{
    // Each case sets both bonus prizes; the level row is always 30 and a bonus row appears only
    // for a prize that is not zero.
    struct Case {
        const char* what;
        std::int32_t good_clicks, without_tips;
        gui::LevelCompleteScreen::BonusRows rows;
    };
    const std::u16string level = u"menu/LevelCompleteScreen/table_bonuses/level_complete";
    const std::u16string clicks = u"menu/LevelCompleteScreen/table_bonuses/BonusGoodClicks";
    const std::u16string tips = u"menu/LevelCompleteScreen/table_bonuses/BonusWithoutTips";
    const Case cases[] = {
        {"no bonus", 0, 0, {{level, 30}}},
        {"both bonuses", 7, 11, {{level, 30}, {clicks, 7}, {tips, 11}}},
        {"the second only", 0, 4, {{level, 30}, {tips, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logic::GamePacketClient bonuses;
        bonuses.set_sender(&Session().packet_sender());
        // The handlers read c by reference; the client goes out of scope at the end of each case,
        // and its subscriptions with it.
        bonuses.subscribe(logic::action_bonus_good_clicks_query, [&](const logic::GameAction& action) {
            action.data<logic::GameActionData_BonusGoodClicks>()->prize = c.good_clicks;
        });
        bonuses.subscribe(logic::action_bonus_without_tips_query, [&](const logic::GameAction& action) {
            action.data<logic::GameActionData_BonusWithoutTips>()->prize = c.without_tips;
        });
        const std::int32_t before = Player()->progress()->score(0);
        gui::LevelCompleteScreen& dialog = Win();
        EXPECT_EQ(dialog.bonus_rows(), c.rows);
        EXPECT_EQ(dialog.level_score(), before);
        EXPECT_TRUE(dialog.has_result());
        // With "both bonuses": before + 30 + 7 + 11, that is before + 48.
        EXPECT_EQ(dialog.total_score(), before + 30 + c.good_clicks + c.without_tips);
        EXPECT_EQ(Player()->progress()->score(0), dialog.total_score());

        // Both pushed screens are popped and the pops are applied with a step. Then the level
        // screen is rebuilt without its save, so the next case wins afresh.
        Screens().pop_screen();
        Screens().pop_screen();
        Step();
        m_screen.reset();
        Session().remove_level_save(kHall);
        Show();
        Player()->progress()->set_level_id_curr(kHall);
    }
}

TEST_F(MissionOutcomeTest, ThePlaceIsTheResultsRankPlusOne)
{
    // Three better results of the level (the ten default ones score 5 to 14).
    for (int i = 0; i < 3; ++i) {
        // Scores of 1000 to 1002 beat the default results, so the player's result ranks 3 and its
        // place is 4.
        Session().results_manager().add_result(
            std::make_shared<core::ScoreLevelResult>(PooledString("Bea"), kHall, 1000 + i));
    }
    gui::LevelCompleteScreen& dialog = Win();
    EXPECT_EQ(dialog.place(), 4);
}

TEST_F(MissionOutcomeTest, WithoutAPlayerTheDialogShowsAndNothingIsRecorded)
{
    const std::size_t results = LevelResults();
    Session().log_out();
    const std::size_t mark = log_mark();
    gui::LevelCompleteScreen& dialog = Win();
    EXPECT_EQ(LevelResults(), results);
    EXPECT_FALSE(dialog.has_result());
    // With no result, the place is rank 10 plus one.
    EXPECT_EQ(dialog.place(), 11);
    // The missing player shows up as a failed expectation in the log.
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
}

TEST_F(MissionOutcomeTest, AFailureWaitsForTheGhostRunsOnceAndRollsThePlayerBack)
{
    const std::string folder = system_path(Session().player_folder());
    std::filesystem::create_directories(folder);
    // A file from during the level; the rollback must remove it.
    write_file(folder + "/level_0;2", "written during the level");
    Player()->add_trophy({1, 2});
    Player()->set_last_level_won(true);

    // The game holds the progress it started with.
    const std::weak_ptr<core::CampaignProgressBase> started_with = Player()->progress();
    // At the start, the game points at the very progress the player holds.
    ASSERT_EQ(Game().campaign_data(), started_with.lock().get());

    // With the game cursor off, the failure waits.
    Desktop().set_game_cursor(false);  // a ghost lives
    Game().mission()->fail();
    Step();
    Step();
    // Two steps pass and nothing has failed or been rolled back.
    EXPECT_EQ(m_failed, 0);
    EXPECT_TRUE(sfs::exists(folder + "/level_0;2"));

    Desktop().set_game_cursor(true);
    Step();
    // Once the cursor is back, one step runs the failure.
    EXPECT_EQ(m_failed, 1);
    Step();
    EXPECT_NE(dynamic_cast<gui::MissionFailedScreen*>(Screens().top()), nullptr);
    // Later steps do not fire it again.
    EXPECT_EQ(m_failed, 1);
    EXPECT_FALSE(Player()->last_level_won());
    // Back to the player of the level's start.
    EXPECT_TRUE(Player()->trophies().empty());
    EXPECT_FALSE(sfs::exists(folder + "/level_0;2"));
    EXPECT_FALSE(sfs::exists(system_path(Session().restart_file_path(kHall))));
    // The restored record brought a progress of its own; the one the game points at lives on until
    // the level starts anew.
    EXPECT_NE(Player()->progress().get(), Game().campaign_data());
    EXPECT_FALSE(started_with.expired());
    // The tries left are still read from the old progress.
    EXPECT_EQ(Game().tries_left(), static_cast<std::int32_t>(started_with.lock()->fouls_left(0)));
    Desktop().restart_level();
    // Restarting drops the old progress and points the game at the player's current one.
    EXPECT_TRUE(started_with.expired());
    EXPECT_EQ(Game().campaign_data(), Player()->progress().get());
}

TEST_F(MissionOutcomeTest, AFailureWithoutAPlayerShowsTheDialogAndRestoresNothing)
{
    const std::string point = system_path(Session().restart_file_path(kHall));
    Session().log_out();
    Game().mission()->fail();
    Step();
    Step();
    EXPECT_EQ(m_failed, 1);
    EXPECT_NE(dynamic_cast<gui::MissionFailedScreen*>(Screens().top()), nullptr);
    // With no player to restore, the restart point's player data stays on disk.
    EXPECT_TRUE(sfs::exists(point + "/player_data.dat"));
}

TEST_F(MissionOutcomeTest, ContinuingPopsBothScreensAndRunsTheCallback)
{
    gui::LevelCompleteScreen& dialog = Win();
    Click(*dialog.button("/continue"));
    EXPECT_EQ(m_continued, 1);
    Step();
    // After the step only one screen is left: both pops have been applied.
    EXPECT_EQ(Screens().stack().size(), 1u);
}

TEST_F(MissionOutcomeTest, ContinuingWithoutACallbackIsLoggedAndStillLeaves)
{
    // A null callback; leaving must still pop the screens and log its absence.
    Desktop().set_on_level_continue(nullptr);
    gui::LevelCompleteScreen& dialog = Win();
    const std::size_t mark = log_mark();
    Click(*dialog.button("/continue"));
    Step();
    EXPECT_EQ(Screens().stack().size(), 1u);
    EXPECT_NE(log_text().find("No level-continue callback", mark), std::string::npos);
}

class ScalingTransitionTest : public MissionOutcomeTest {
protected:
    ScalingTransitionTest()
    {
        // Added in the constructor, ahead of SetUp, just before the last closing menu tag of the
        // common skin.
        m_common_skin.insert(m_common_skin.rfind("</menu>"), R"(<ScalingGameScreen background_fname="data/scaling"/>)");
    }
    void TearDown() override
    {
        // Restores what the test's own set call returned.
        gui::set_scaling_game_screen_creator(m_previous);
        MissionOutcomeTest::TearDown();
    }

    gui::ScalingGameScreenCreator m_previous;
};

TEST_F(ScalingTransitionTest, ARegisteredTransitionTakesTheLevelsPlaceAndRunsTheCallbackAtItsEnd)
{
    std::function<void()> on_complete;
    gui::GameDesktop* desktop = nullptr;
    std::shared_ptr<fenwix::BasicScreen> transition;
    // The setter returns the creator it replaces, which TearDown puts back.
    m_previous = gui::set_scaling_game_screen_creator(
        [&](gui::ScreenSystem* system, gui::GameDesktop& from, std::function<void()> done) {
            desktop = &from;
            on_complete = std::move(done);
            transition = std::make_shared<gui::BasicScreen>(system, "menu/start");
            return transition;
        });
    gui::LevelCompleteScreen& dialog = Win();
    gui::GameDesktop* level = &Desktop();
    Click(*dialog.button("/continue"));
    Step();
    EXPECT_EQ(desktop, level);
    EXPECT_EQ(Screens().top(), transition.get());
    EXPECT_EQ(Screens().stack().size(), 2u);
    // The continue callback waits until the transition calls the done function it was given.
    EXPECT_EQ(m_continued, 0);
    ASSERT_TRUE(on_complete);
    on_complete();
    EXPECT_EQ(m_continued, 1);
}

TEST_F(ScalingTransitionTest, WithoutARegisteredTransitionContinuingGoesStraightOn)
{
    // No creator is registered, so continuing goes straight on as in the plain fixture.
    m_previous = gui::set_scaling_game_screen_creator(nullptr);
    gui::LevelCompleteScreen& dialog = Win();
    Click(*dialog.button("/continue"));
    EXPECT_EQ(m_continued, 1);
    Step();
    EXPECT_EQ(Screens().stack().size(), 1u);
}

// ---- The restart confirmation ---------------------------------------------------------------------

TEST_F(MissionOutcomeTest, ConfirmingARestartPopsRunsTheNotifyAndRestartsTheLevel)
{
    const std::string folder = system_path(Session().player_folder());
    // Cancel runs first; it must leave the level's file and the level screen as they were.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        write_file(folder + "/level_0;2", "written during the level");
        auto confirmation = std::shared_ptr<gui::ConfirmLevelRestartScreen>(
            gui::create_confirm_level_restart_screen(&Screens(), Desktop()));
        int notified = 0;
        confirmation->set_notify([&] { ++notified; });
        Controller().push_modal_screen(confirmation);
        Step();
        ASSERT_EQ(Screens().top(), confirmation.get());
        // The steps let level time grow, so that a smaller time after the reload proves the
        // restart.
        for (int i = 0; i < 5; ++i)
            Step();
        const float time = Game().level_time();
        Click(*confirmation->button(confirm ? "/ok" : "/cancel"));
        EXPECT_EQ(notified, confirm ? 1 : 0);
        Step();
        EXPECT_NE(Screens().top(), confirmation.get());
        if (confirm) {
            Load();
            EXPECT_LT(Game().level_time(), time);
            EXPECT_FALSE(sfs::exists(folder + "/level_0;2"));
        } else {
            EXPECT_EQ(Screens().top(), m_screen.get());
            EXPECT_TRUE(sfs::exists(folder + "/level_0;2"));
        }
    }
}

// The won level's restart: asked only on top with no request waiting, then confirmed: the
// confirmation goes, then the level-complete dialog, and the level starts again.
TEST_F(MissionOutcomeTest, TheLevelCompleteRestartAsksOnceAndConfirmedPopsBothAndRestarts)
{
    const std::string folder = system_path(Session().player_folder());
    gui::LevelCompleteScreen& dialog = Win();
    fenwix::ImageTextPushButton* restart = dialog.button("/restart");
    ASSERT_NE(restart, nullptr);
    EXPECT_TRUE(restart->is_visible());
    // Counts the pushes the controller is holding until the next step applies them.
    const std::size_t kept = Controller().kept_count();
    // The second click comes before the first one's push is applied.
    Click(*restart);
    Click(*restart);
    // Two clicks before the step still keep only one push.
    EXPECT_EQ(Controller().kept_count(), kept + 1);
    Step();
    auto* confirmation = dynamic_cast<gui::ConfirmLevelRestartScreen*>(Screens().top());
    ASSERT_NE(confirmation, nullptr);
    // The dialog is not on top now.
    dialog.on_restart();
    EXPECT_EQ(Controller().kept_count(), kept + 1);

    for (int i = 0; i < 5; ++i)
        Step();
    write_file(folder + "/level_0;2", "written during the level");
    const auto on_stack = [&](const velko::screens::Screen* screen) {
        const auto& stack = Screens().stack();
        return std::find(stack.begin(), stack.end(), screen) != stack.end();
    };
    Click(*confirmation->button("/ok"));
    // The OK click only queues the pops; both screens leave at the next step.
    EXPECT_TRUE(on_stack(confirmation));
    EXPECT_TRUE(on_stack(&dialog));
    Step();
    EXPECT_FALSE(on_stack(confirmation));
    EXPECT_FALSE(on_stack(&dialog));
    Load();
    EXPECT_FALSE(sfs::exists(folder + "/level_0;2"));
    EXPECT_EQ(Game().mission()->state(), logic::Mission::state_playing);
    // A restart is not a continue, so the continue callback never runs.
    EXPECT_EQ(m_continued, 0);
}

} } // namespace
