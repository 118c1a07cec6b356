// The campaign manager running levels through a recording host: which screens each action opens,
// what each screen's outcome does to the player's progress, and the developer's start-level jump.
#include "shell/CampaignManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "logic/SkinDouble.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "framework/app/AppDataFolders.h"
#include "shell/RecordingHost.h"
#include "shell/SessionWorld.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace core = velko::game::core;
namespace logic = velko::game::logic;
using velko::PooledString;
using velko::game::CampaignManager;
using test_support::RecordingHost;
using Kind = RecordingHost::Kind;

std::string level(int index, const std::string& attributes, const std::string& actions)
{
    const std::string name = "level" + std::to_string(index);
    return "<" + name + " level_button_id=\"b" + std::to_string(index) + "\" " + attributes + ">" + actions + "</" +
           name + ">";
}

std::string chapter(int index, const std::string& levels)
{
    const std::string name = "chapter" + std::to_string(index);
    return "<" + name + " background=\"c" + std::to_string(index) + "\">" + levels + "</" + name + ">";
}

std::string action(int index, const std::string& attributes)
{
    return "<action" + std::to_string(index) + " " + attributes + "/>";
}

std::string game(int index, const std::string& fname)
{
    return action(index, "type=\"game\" fname=\"" + fname + "\"");
}

// Chapter 0 is a chain: 0;1 opens when 0;0 is completed. Chapter 1 holds a level of each shape.
const std::string k_campaign = campaign_files::campaign(
    "graph",
    chapter(0, level(0, "", game(0, "first")) + level(1, "level_for_activation_0=\"0\"", game(0, "second"))) +
        chapter(1,
                // 1;0: two scenes
                level(0, "", game(0, "parlour") + game(1, "hall")) +
                // 1;1: a dialog over a background scene, then a scenario action
                level(1, "",
                      action(0, "type=\"dialog\" id=\"intro\" background_level=\"hall_bg\"") +
                          action(1, "type=\"scenario_action\" id=\"letter\" image=\"letter_image\"")) +
                // 1;2: dialogs only
                level(2, "", action(0, "type=\"dialog\" id=\"intro\"") + action(1, "type=\"dialog\" id=\"outro\"")) +
                // 1;3: a mini-game, then comics
                level(3, "",
                      action(0, "type=\"mini_game\" mini_game_type=\"gears\" id=\"gears/easy\"") +
                          action(1, "type=\"comics\" images_folder=\"comics/one\" fragments_skin_path=\"menu/comics\"")) +
                // 1;4: a dialog the dialogs file lacks, then a scene
                level(4, "", action(0, "type=\"dialog\" id=\"missing\"") + game(1, "after"))));

// A level without actions can never be completed.
const std::string k_unfinishable_campaign =
    campaign_files::campaign("graph", chapter(0, level(0, "", "") + level(1, "", game(0, "only"))));

// The same in every test, though each test's first manager reads them afresh.
const std::string k_dialogs = R"(<?xml version="1.0" encoding="windows-1251"?>
<quests><q><sub_quests>
  <intro><dialog><question talker="maid" text="Ready?"><answer text="No"/><answer text="Yes"/></question></dialog></intro>
  <outro><dialog><phrase talker="butler" text="Farewell"/></dialog></outro>
  <letter><dialog><phrase talker="narrator" text="A letter"/></dialog></letter>
</sub_quests></q></quests>
)";

class CampaignManagerTest : public test_support::SessionWorld {
protected:
    void TearDown() override
    {
        m_host.reset();
        m_session.reset();
        m_profiles.reset();
        logic::uninstall_skins();
        SessionWorld::TearDown();
    }

    // The levels folder with the campaign and the dialogs, and settings (key, value) on top.
    void start(const std::string& campaign_text = k_campaign,
               const std::vector<std::pair<std::string, std::string>>& settings = {})
    {
        write_levels(campaign_text, k_dialogs);
        for (const auto& [key, value] : settings)
            velko::app_config().set(key, value);
        velko::app_config().load_values();

        m_profiles = std::make_unique<core::ProfilesList>();
        m_profiles->load(Zest::GetUserAppDataFolder() + "saves\\profiles.dat");
        m_session = std::make_unique<core::SingleSession>(*m_profiles);
        m_session->packet_sender().add(logic::action_level_result_stored,
                                       [this](const logic::GameAction&) { ++m_campaign_complete_sent; });
        m_host = std::make_unique<RecordingHost>(*m_session);
    }

    void log_in(const std::string& name = "Ann")
    {
        auto profile = std::make_shared<core::Profile>(name);
        m_profiles->add(profile);
        m_session->set_current_profile(profile);
    }

    core::CampaignProgressBase& progress()
    {
        return *m_session->current_profile()->property<core::CampaignPlayer>()->progress();
    }

    // A manager whose callbacks count their runs.
    std::unique_ptr<CampaignManager> manager()
    {
        auto made = std::make_unique<CampaignManager>(*m_host);
        made->set_on_level_finished([this] { ++m_level_finished; });
        made->set_on_answer([this] { ++m_answers; });
        return made;
    }

    std::unique_ptr<core::ProfilesList> m_profiles;
    std::unique_ptr<core::SingleSession> m_session;
    std::unique_ptr<RecordingHost> m_host;
    int m_campaign_complete_sent = 0;
    int m_level_finished = 0;
    int m_answers = 0;
};

// A screen as "[modal ]kind detail", a game screen with the number of callbacks it was given.
std::string describe(const RecordingHost::Shown& shown, const std::string& levels_folder)
{
    std::string text = shown.modal ? "modal " : "";
    switch (shown.kind) {
    case Kind::game: {
        const auto& c = shown.game;
        const int callbacks = !!c.on_level_complete + !!c.on_level_continue + !!c.on_level_failed + !!c.on_leave_level;
        std::string path = shown.level->path();
        if (path.rfind(levels_folder, 0) == 0)
            path.erase(0, levels_folder.size());
        return text + "game " + shown.level->level_id().str() + " " + path + " " + std::to_string(callbacks);
    }
    case Kind::quest_dialog:
        return text + "dialog " + shown.sub_quest->name();
    case Kind::scenario_action:
        return text + "scenario " + shown.sub_quest->name() + " " + shown.image;
    case Kind::mini_game:
        return text + "mini_game " + shown.first + " " + shown.second;
    case Kind::comics:
        return text + "comics " + shown.first + " " + shown.second;
    }
    return text;
}

struct ManagerCase {
    const char* name;
    const std::string* campaign;
    std::vector<std::pair<std::string, std::string>> settings;
    // "start <id>" starts a level; the others run an outcome of the screen shown last: "complete"
    // (a scene's mission or a mini-game), "continue", "failed", "leave", "close", "answer <key>".
    std::vector<std::string> steps;
    std::vector<std::string> screens;
    // After the steps: the current level, the next action of the level named, and the counts.
    const char* level;
    std::string state;
    // Dialog answers recorded, and a text the error log must hold.
    std::vector<std::string> answers;
    std::string logged;
};

void PrintTo(const ManagerCase& c, std::ostream* out)
{
    *out << c.name;
}

class CampaignManagerCases : public CampaignManagerTest, public ::testing::WithParamInterface<ManagerCase> {
protected:
    void run_step(CampaignManager& runner, const std::string& step)
    {
        if (step.rfind("start ", 0) == 0) {
            runner.start_level(PooledString(step.substr(6)));
            return;
        }
        ASSERT_FALSE(m_host->screens.empty()) << step;
        RecordingHost::Shown& shown = m_host->screens.back();
        // Run from a copy: the screen's callback may show the next screen.
        std::function<void()> outcome;
        if (step == "complete")
            outcome = shown.kind == Kind::game ? shown.game.on_level_complete : shown.on_complete;
        else if (step == "continue")
            outcome = shown.game.on_level_continue;
        else if (step == "failed")
            outcome = shown.game.on_level_failed;
        else if (step == "leave")
            outcome = shown.game.on_leave_level;
        else if (step == "close")
            outcome = shown.on_close;
        else if (step.rfind("answer ", 0) == 0)
            outcome = [answer = shown.on_answer, key = step.substr(7)] { answer(key); };
        ASSERT_TRUE(outcome) << step;
        outcome();
    }
};

TEST_P(CampaignManagerCases, RunsTheActionsOfALevelThroughTheirScreens)
{
    const ManagerCase& c = GetParam();
    start(*c.campaign, c.settings);
    log_in();
    const std::size_t mark = log_mark();
    auto runner = manager();
    for (const std::string& step : c.steps)
        run_step(*runner, step);

    std::vector<std::string> screens;
    for (const RecordingHost::Shown& shown : m_host->screens)
        screens.push_back(describe(shown, velko::game::core::levels_folder()));
    EXPECT_EQ(screens, c.screens);
    const std::string state = "current=" + progress().level_id_curr().str() +
                              " next=" + std::to_string(progress().level_action_index(PooledString(c.level))) +
                              " pops=" + std::to_string(m_host->pops) +
                              " finished=" + std::to_string(m_level_finished) +
                              " answered=" + std::to_string(m_answers);
    EXPECT_EQ(state, c.state);
    const auto& recorded = m_session->current_profile()->property<core::CampaignPlayer>()->dialog_answers();
    EXPECT_EQ(std::vector<std::string>(recorded.begin(), recorded.end()), c.answers);
    EXPECT_EQ(expectations(mark), "");
    if (!c.logged.empty()) {
        EXPECT_NE(log_text().find(c.logged, mark), std::string::npos) << log_text();
    }
}

const std::vector<std::pair<std::string, std::string>> k_skip_dialogs = {{"debug/@skip_dialogs", "true"}};

INSTANTIATE_TEST_SUITE_P(
    Manager, CampaignManagerCases,
    ::testing::Values(
        // Nothing at all for an empty id: the level started before stays current.
        ManagerCase{"EmptyId", &k_campaign, {}, {"start 1;0", "start "}, {"game 1;0 /parlour 4"}, "1;0",
                    "current=1;0 next=0 pops=0 finished=0 answered=0", {}, ""},
        ManagerCase{"EmptyLevel", &k_unfinishable_campaign, {}, {"start 0;0"}, {}, "0;0",
                    "current=0;0 next=0 pops=0 finished=1 answered=0", {}, ""},
        // A level of dialogs completes at once.
        ManagerCase{"DialogsSkipped", &k_campaign, k_skip_dialogs, {"start 1;2"}, {}, "1;2",
                    "current=1;2 next=2 pops=0 finished=1 answered=0", {}, ""},
        // A won scene counts when its mission succeeds; the next runs after the level-complete screens.
        ManagerCase{"SceneWon", &k_campaign, {}, {"start 1;0", "complete"}, {"game 1;0 /parlour 4"}, "1;0",
                    "current=1;0 next=1 pops=0 finished=0 answered=0", {}, ""},
        ManagerCase{"SceneWonAndContinued", &k_campaign, {}, {"start 1;0", "complete", "continue"},
                    {"game 1;0 /parlour 4", "game 1;0 /hall 4"}, "1;0",
                    "current=1;0 next=1 pops=0 finished=0 answered=0", {}, ""},
        ManagerCase{"LastSceneWon", &k_campaign, {}, {"start 1;0", "complete", "continue", "complete", "continue"},
                    {"game 1;0 /parlour 4", "game 1;0 /hall 4"}, "1;0",
                    "current=1;0 next=2 pops=0 finished=1 answered=0", {}, ""},
        // A lost scene stays next: starting the level again repeats it.
        ManagerCase{"SceneLost", &k_campaign, {}, {"start 1;0", "failed", "start 1;0"},
                    {"game 1;0 /parlour 4", "game 1;0 /parlour 4"}, "1;0",
                    "current=1;0 next=0 pops=0 finished=0 answered=0", {}, ""},
        // Leaving a scene pops it; a closed mini-game has popped itself.
        ManagerCase{"SceneLeft", &k_campaign, {}, {"start 1;0", "leave"}, {"game 1;0 /parlour 4"}, "1;0",
                    "current= next=0 pops=1 finished=0 answered=0", {}, ""},
        ManagerCase{"MiniGameClosed", &k_campaign, {}, {"start 1;3", "close"}, {"modal mini_game gears gears/easy"},
                    "1;3", "current= next=0 pops=0 finished=0 answered=0", {}, ""},
        ManagerCase{"MiniGameAndComics", &k_campaign, {}, {"start 1;3", "complete", "close"},
                    {"modal mini_game gears gears/easy", "comics comics/one menu/comics"}, "1;3",
                    "current=1;3 next=2 pops=0 finished=1 answered=0", {}, ""},
        // The background scene under a dialog takes no callbacks and is popped when the dialog closes.
        ManagerCase{"DialogOverBackground", &k_campaign, {}, {"start 1;1", "close", "close"},
                    {"modal game  //dialogs/hall_bg 0", "modal dialog intro", "modal scenario letter letter_image"},
                    "1;1", "current=1;1 next=2 pops=1 finished=1 answered=0", {}, ""},
        ManagerCase{"Answer", &k_campaign, {}, {"start 1;1", "answer intro-1"},
                    {"modal game  //dialogs/hall_bg 0", "modal dialog intro"}, "1;1",
                    "current=1;1 next=0 pops=0 finished=0 answered=1", {"intro-1"}, ""},
        // A dialog the dialogs file lacks is logged with its id and counts as done.
        ManagerCase{"MissingSubQuest", &k_campaign, {}, {"start 1;4"}, {"game 1;4 /after 4"}, "1;4",
                    "current=1;4 next=1 pops=0 finished=0 answered=0", {},
                    "error: No sub-quest of quest \"q\" for the action id \"missing\""}),
    [](const ::testing::TestParamInfo<ManagerCase>& info) { return std::string(info.param.name); });

std::vector<std::pair<std::string, std::string>> start_at(const std::string& level_id)
{
    return {{"debug/@cheating", "true"}, {"debug/@start_level_id", level_id}};
}

// Under "debug/@cheating" construction completes the levels offered before the start level and leaves
// the last one completed current; the player then picks the start level.
TEST_F(CampaignManagerTest, TheStartLevelJumpCompletesTheLevelsBeforeIt)
{
    start(k_campaign, start_at("0;1"));
    log_in();
    auto runner = manager();
    EXPECT_EQ(progress().level_id_curr().str(), "0;0");
    EXPECT_TRUE(progress().level_record(PooledString("0;0")).completed);
    EXPECT_FALSE(progress().level_record(PooledString("0;1")).completed);
    EXPECT_TRUE(m_host->screens.empty());
    EXPECT_EQ(m_campaign_complete_sent, 0);
}

// A start id that names no level completes the whole campaign on the way: the campaign's end is
// recorded once, with the total score, even a score of 0.
TEST_F(CampaignManagerTest, AJumpToNoLevelFinishesTheCampaignThenRaises)
{
    start(k_campaign, start_at("7;7"));
    log_in();
    ASSERT_EQ(progress().score(2), 0);
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { manager(); }), "Could not start level = 7;7");
    EXPECT_EQ(m_campaign_complete_sent, 1);
    const std::vector<core::ResultEntry> rows = m_session->best_results(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name(), "Ann");
    const auto score = std::dynamic_pointer_cast<core::GameScoreResult>(rows[0].result());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->score(), 0);
}

// A level without actions is never completed, so it stays offered: the jump gives up instead of
// going round for ever.
TEST_F(CampaignManagerTest, AJumpPastALevelThatCannotBeCompletedRaises)
{
    start(k_unfinishable_campaign, start_at("0;5"));
    log_in();
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { manager(); }), "Could not start level = 0;5");
    EXPECT_EQ(m_campaign_complete_sent, 0);
}

// Without a logged-in player every operation stops at the report; the jump is skipped.
TEST_F(CampaignManagerTest, WithoutAPlayerEveryOperationStopsAtTheReport)
{
    start(k_campaign, start_at("0;1"));
    auto runner = manager();
    runner->start_level(PooledString("1;0"));
    runner->run_next_action();
    m_session->packet_sender().send(logic::GameAction(logic::action_level_result_stored));
    EXPECT_TRUE(m_host->screens.empty());
    EXPECT_TRUE(m_session->best_results(10).empty());
    EXPECT_EQ(expectations(), "EXPECT: player\nEXPECT: player\nEXPECT: player\nEXPECT: player\n");
}

// A copy (the trophy room binds one into a button) runs levels like the original, but the end of the
// campaign adds one row, not one per copy.
TEST_F(CampaignManagerTest, ACopyRunsLevelsButRecordsNoSecondRow)
{
    start();
    log_in();
    auto runner = manager();
    CampaignManager copy(*runner);
    copy.start_level(PooledString("1;2"));
    ASSERT_EQ(m_host->screens.size(), 1u);
    m_host->screens.back().on_answer("intro-0");
    EXPECT_EQ(m_answers, 1);

    m_session->packet_sender().send(logic::GameAction(logic::action_level_result_stored));
    EXPECT_EQ(m_session->best_results(10).size(), 1u);
}

} } // namespace
