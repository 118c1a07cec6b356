// The campaign manager's host in the shell: the session controller's session, a pop of the top
// screen, game screens pushed modally or plainly with the callbacks given, the talks, scenario
// actions and mini-games pushed modally, and the comics, pushed and kept.
#include "shell/ShellCampaignHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "campaign/LevelInfo.h"
#include "campaign/Quests.h"
#include "gamescreen/GameWorld.h"
#include "gamescreen/Interface.h"
#include "base/Error.h"
#include "shell/ComicsScreen.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/QuestDialogScreen.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
using velko::game::CampaignManagerHost;
using velko::game::ShellCampaignHost;

// The fixture adds nothing to GameWorld; the tests use its controller, screen stack, Step, Hall
// and log text as they are.
class ShellCampaignHostTest : public game_world::GameWorld {};

TEST_F(ShellCampaignHostTest, GameScreensArePushedModallyOrNotWithTheCallbacksGiven)
{
    ShellCampaignHost host(Controller());
    // The host hands out the controller's own session, so the addresses match.
    EXPECT_EQ(&host.session(), &Session());

    struct Case {
        const char* what;
        bool modal;
        bool all_callbacks;
    };
    // The plain case sets every callback and the modal case sets only the failure, which checks
    // that callbacks left unset stay empty on the desktop rather than being filled in.
    const Case cases[] = {{"plainly, every callback", false, true}, {"modally, the failure alone", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ran;
        CampaignManagerHost::GameScreenCallbacks callbacks;
        callbacks.on_level_failed = [&] { ran += "failed "; };
        if (c.all_callbacks) {
            callbacks.on_level_complete = [&] { ran += "complete "; };
            callbacks.on_level_continue = [&] { ran += "continue "; };
            callbacks.on_leave_level = [&] { ran += "leave "; };
        }
        // Each show_game_screen keeps one more screen on the controller at once, before any Step;
        // the screen reaches the top of the stack only after the Step.
        const std::size_t kept = Controller().kept_count();
        host.show_game_screen(Hall(), c.modal, callbacks);
        EXPECT_EQ(Controller().kept_count(), kept + 1);
        Step();
        auto* screen = dynamic_cast<gui::GameScreen*>(Screens().top());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->is_modal(), c.modal);

        gui::GameDesktop& desktop = screen->desktop();
        // An empty std::function converts to false, so each desktop callback must be set exactly
        // when the caller gave it.
        EXPECT_EQ(static_cast<bool>(desktop.on_level_complete()), c.all_callbacks);
        EXPECT_EQ(static_cast<bool>(desktop.on_level_continue()), c.all_callbacks);
        EXPECT_EQ(static_cast<bool>(desktop.interface().on_leave_level()), c.all_callbacks);
        if (c.all_callbacks) {
            desktop.on_level_complete()();
            desktop.on_level_continue()();
            desktop.interface().on_leave_level()();
        }
        // The failure reaches the campaign through the screen's mission-failed path.
        desktop.on_mission_failed()();
        EXPECT_EQ(ran, c.all_callbacks ? "complete continue leave failed " : "failed ");
        // The Step between cases lets this round settle before the next case reads the kept count
        // and the top screen.
        Step();
    }
}

TEST_F(ShellCampaignHostTest, ThePopTakesTheTopScreen)
{
    ShellCampaignHost host(Controller());
    // The screen below is remembered before the push, so the test can check that the pop returns
    // to it.
    velko::screens::Screen* const below = Screens().top();
    auto screen = std::make_shared<gui::BasicScreen>(&Screens(), "menu/start");
    Controller().push_screen(screen);
    Step();
    ASSERT_EQ(Screens().top(), screen.get());
    // Like the push, the pop takes effect only at the next Step.
    host.pop_screen();
    Step();
    EXPECT_EQ(Screens().top(), below);
}

// The comics are pushed and kept; without pictures they end at their push and go on at once.
TEST_F(ShellCampaignHostTest, TheComicsArePushedAndKept)
{
    ShellCampaignHost host(Controller());
    velko::screens::Screen* const top = Screens().top();
    // The kept count is read before the call, so the test can check that the comics screen is kept
    // and later released.
    const std::size_t kept = Controller().kept_count();
    int ran = 0;
    host.show_comics("data/comics", "menu/comics", [&] { ++ran; });
    EXPECT_EQ(Controller().kept_count(), kept + 1);
    ASSERT_NE(dynamic_cast<gui::ComicsScreen*>(Controller().keep_list().back().get()), nullptr);
    // The first Step ends the comics without pictures, and the callback runs exactly once.
    Step();
    EXPECT_EQ(ran, 1);
    // Two more Steps pass before the test checks that the screen is gone from the stack and no
    // longer kept.
    Step();
    Step();
    EXPECT_EQ(Screens().top(), top);
    EXPECT_EQ(Controller().kept_count(), kept);
}

// The talk, the scenario action and the mini-game each go on the stack modally and are kept until
// popped; the talks here have nothing to say, so they end at their first step.
TEST_F(ShellCampaignHostTest, TalksScenarioActionsAndMiniGamesArePushedModallyAndKept)
{
    namespace quests = velko::fenwix::quests;
    ShellCampaignHost host(Controller());
    std::vector<std::string> asked;
    gui::MiniGameScreenCallbacks given;
    // The creator is replaced so the test can record the type and id it is asked for and hold the
    // mini-game callbacks; the old creator is put back at the end.
    const gui::MiniGameScreenCreator previous = gui::set_minigame_screen_creator(
        [&](gui::ScreenSystem* system, const std::string& type, const std::string& id,
            gui::MiniGameScreenCallbacks callbacks) {
            asked.push_back(type + " " + id);
            given = std::move(callbacks);
            return std::make_shared<gui::BasicModalScreen>(system, "menu/start");
        });
    std::vector<std::string> ran;
    // The talk and the scenario share one holder.
    const auto holder = std::make_shared<quests::QuestDialogHolder>(nullptr, "mute");

    struct Case {
        const char* what;
        std::function<void()> show;
        const char* screen_type;
    };
    // Each case pairs a show call with a part of the class name expected for the pushed screen.
    const Case cases[] = {
        {"talk",
         [&] {
             host.show_quest_dialog(holder, quests::base_quests_events(), [](const std::string&) {},
                                    [&] { ran.push_back("talk closed"); });
         },
         "QuestDialogScreen"},
        {"scenario",
         [&] { host.show_scenario_action(holder, quests::base_quests_events(), "image", [&] { ran.push_back("scenario closed"); }); },
         "ScenarioActionScreen"},
        {"mini-game",
         [&] { host.show_mini_game("gears", "mini_games/g1", [&] { ran.push_back("won"); }, [&] { ran.push_back("left"); }); },
         "BasicModalScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velko::screens::Screen* const below = Screens().top();
        const std::size_t kept = Controller().kept_count();
        c.show();
        EXPECT_EQ(Controller().kept_count(), kept + 1);
        Step();
        ASSERT_NE(Screens().top(), below);
        EXPECT_TRUE(Screens().top()->is_modal());
        const auto& top = *Screens().top();
        // The top screen's runtime type name is matched by substring, so only the class name has
        // to appear in the full name.
        const std::string type = velko::type_name(typeid(top));
        EXPECT_NE(type.find(c.screen_type), std::string::npos) << type;
        if (std::string(c.what) == "mini-game") {
            EXPECT_EQ(asked, (std::vector<std::string>{"gears mini_games/g1"}));
            ASSERT_TRUE(given.on_complete && given.on_close);
            given.on_complete();
            given.on_close();
            Screens().pop_screen();
        }
        Step();
        EXPECT_EQ(Screens().top(), below);
    }
    // The order shows that each case closed before the next began, and that the mini-game ran its
    // win before its leave.
    EXPECT_EQ(ran, (std::vector<std::string>{"talk closed", "scenario closed", "won", "left"}));
    gui::set_minigame_screen_creator(previous);
}

// Without a sub-quest there is nothing to show: logged, and the step ends at once so that the
// campaign goes on.
TEST_F(ShellCampaignHostTest, ATalkOrScenarioWithoutASubQuestIsLoggedAndEndsAtOnce)
{
    namespace quests = velko::fenwix::quests;
    ShellCampaignHost host(Controller());
    velko::screens::Screen* const top = Screens().top();
    const std::size_t kept = Controller().kept_count();
    std::vector<std::string> ran;
    // With a null holder nothing is pushed, yet both end callbacks still run, so the campaign is
    // not left waiting.
    host.show_quest_dialog(nullptr, quests::base_quests_events(), [](const std::string&) {},
                           [&] { ran.push_back("talk"); });
    host.show_scenario_action(nullptr, quests::base_quests_events(), "image", [&] { ran.push_back("scenario"); });
    // A single Step is enough for both end callbacks to have run, in the order the calls were
    // made.
    Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"talk", "scenario"}));
    EXPECT_EQ(Screens().top(), top);
    EXPECT_EQ(Controller().kept_count(), kept);
    // Each operation logs its own line, for example "ShellCampaignHost::show_quest_dialog: no
    // sub-quest".
    for (const char* operation : {"show_quest_dialog", "show_scenario_action"})
        EXPECT_NE(log_text().find(std::string("ShellCampaignHost::") + operation + ": no sub-quest"), std::string::npos)
            << operation;
}

} } // namespace
