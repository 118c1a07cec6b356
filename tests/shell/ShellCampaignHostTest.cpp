// The campaign manager's host in the shell: the session controller's session, a pop of the top
// screen, game screens pushed modally or plainly with the callbacks given, and the operations not
// served yet, which only log.
#include "shell/ShellCampaignHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/LevelInfo.h"
#include "campaign/Quests.h"
#include "gamescreen/GameWorld.h"
#include "gamescreen/Interface.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
using velko::game::CampaignManagerHost;
using velko::game::ShellCampaignHost;

class ShellCampaignHostTest : public game_world::GameWorld {};

TEST_F(ShellCampaignHostTest, GameScreensArePushedModallyOrNotWithTheCallbacksGiven)
{
    ShellCampaignHost host(Controller());
    EXPECT_EQ(&host.session(), &Session());

    struct Case {
        const char* what;
        bool modal;
        bool all_callbacks;
    };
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
        const std::size_t kept = Controller().kept_count();
        host.show_game_screen(Hall(), c.modal, callbacks);
        EXPECT_EQ(Controller().kept_count(), kept + 1);
        Step();
        auto* screen = dynamic_cast<gui::GameScreen*>(Screens().top());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->is_modal(), c.modal);

        gui::GameDesktop& desktop = screen->desktop();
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
        Step();
    }
}

TEST_F(ShellCampaignHostTest, ThePopTakesTheTopScreen)
{
    ShellCampaignHost host(Controller());
    velko::screens::Screen* const below = Screens().top();
    auto screen = std::make_shared<gui::BasicScreen>(&Screens(), "menu/start");
    Controller().push_screen(screen);
    Step();
    ASSERT_EQ(Screens().top(), screen.get());
    host.pop_screen();
    Step();
    EXPECT_EQ(Screens().top(), below);
}

TEST_F(ShellCampaignHostTest, TheOperationsNotServedYetLogAndShowNothing)
{
    ShellCampaignHost host(Controller());
    velko::screens::Screen* const top = Screens().top();
    const std::size_t kept = Controller().kept_count();
    int ran = 0;
    host.show_mini_game("gears", "g1", [&] { ++ran; }, [&] { ++ran; });
    host.show_comics("data/comics", "menu/comics", [&] { ++ran; });
    host.show_quest_dialog(nullptr, velko::fenwix::quests::base_quests_events(), [&](const std::string&) { ++ran; },
                           [&] { ++ran; });
    host.show_scenario_action(nullptr, velko::fenwix::quests::base_quests_events(), "image", [&] { ++ran; });
    Step();
    EXPECT_EQ(Screens().top(), top);
    EXPECT_EQ(Controller().kept_count(), kept);
    EXPECT_EQ(ran, 0);
    const std::string log = log_text();
    for (const char* operation : {"show_mini_game", "show_comics", "show_quest_dialog", "show_scenario_action"})
        EXPECT_NE(log.find(std::string("ShellCampaignHost::") + operation), std::string::npos) << operation;
}

} } // namespace
