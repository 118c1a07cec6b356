// The demo's gears game on its screen, in the game built from the demo's data: the host frames it
// with the demo's skin, scripted drops close the chain and the completion dialog follows; with
// "debug/@cheating" the developer's keys work, and S writes the points file into the user's overlay of
// the program's folder. Nothing is reported missing on the way. A drag whose button is let go behind
// the pause dialog, over the start gear, ends with the gear back in the column (a reviewed picture).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/ConfigStore.h"
#include "DemoGameTest.h"
#include "GoldenPng.h"
#include "base/FreshLogTest.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Events.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/gears/Gears.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace gears = velko::gears;
using velko::math::Vector2;

using test_support::DemoApp;

class GearsDemoScreen : public test_support::DemoGameTest {
protected:
    static void Press(gui::ScreenSystem& system, Vector2 at)
    {
        system.input().set_position(static_cast<int>(at.x), static_cast<int>(at.y));
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
    }
    static void Release(gui::ScreenSystem& system, Vector2 at)
    {
        system.input().set_position(static_cast<int>(at.x), static_cast<int>(at.y));
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    }
    static void Key(gui::ScreenSystem& system, int code)
    {
        fenwix::KeyPressEvent press(&system.input(), code, false);
        system.dispatch_event(&press);
    }
};

TEST_F(GearsDemoScreen, ScriptedDropsCloseTheChainAndSWritesThePointsIntoTheOverlay)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    // Every lesson learnt: the tutor's lesson on the gears would pause the game.
    const auto player = LogInAPlayer(session, true);
    ASSERT_NE(player, nullptr);
    velko::app_config().set("debug/@cheating", "true");
    velko::app_config().load_values();
    const std::size_t mark = log_text().size();

    std::shared_ptr<gui::MiniGameScreen> screen = gui::create_minigame_screen(&system, "gears", "mini_games/gears_demo");
    controller.push_modal_screen(screen);
    system.calculate();
    ASSERT_EQ(system.top(), screen.get());
    auto& game = dynamic_cast<gears::Gears&>(screen->mini_game());

    // The developer's keys: the outlines shown, the points written beside the program, that is, into
    // the user's overlay of its folder.
    Key(system, 'G');
    EXPECT_TRUE(game.outline_on());
    Key(system, 'S');
    const std::string written = at("config/seekscape/gears_points.xml");
    EXPECT_EQ(read_file(written), game.points_text());
    EXPECT_FALSE(std::filesystem::exists(std::string(SEEKSCAPE_DEMO_DIR) + "/gears_points.xml"));
    {
        Zest::MemoryImage target;
        target.Create(1024, 768);
        Zest::Graphics g(&target);
        screen->on_screen_control_draw(&g);
    }

    // A large gear on point 2, a medium one on point 3, a small one on point 4.
    for (const auto& [kind, point] : {std::pair{2, 2}, std::pair{1, 3}, std::pair{0, 4}}) {
        SCOPED_TRACE(point);
        std::shared_ptr<gears::Gear> gear;
        for (const auto& candidate : game.gears()) {
            if (!gear && candidate->state() == gears::Gear::loose && candidate->kind() == kind)
                gear = candidate;
        }
        ASSERT_TRUE(gear);
        Press(system, gear->position());
        system.input().set_position(static_cast<int>(game.point(point).position.x) + 10,
                                    static_cast<int>(game.point(point).position.y) - 8);
        system.calculate();
        Release(system, gear->position());
        EXPECT_EQ(game.point_of(*gear), point);
        for (int step = 0; step < 100 && gear->state() != gears::Gear::attached; ++step)
            system.calculate();
        EXPECT_EQ(gear->state(), gears::Gear::attached);
    }
    EXPECT_TRUE(game.is_complete());
    system.calculate();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(system.top()), nullptr);

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_NE(added.find("The gears points are saved to '" + written + "'"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
    EXPECT_EQ(added.find("Bad mini-game setting"), std::string::npos) << added;
    system.pop_screen();
    system.pop_screen();
    system.calculate();
}

TEST_F(GearsDemoScreen, AGearLetGoBehindThePauseDialogOverTheStartGearIsBackInTheColumn)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    LogInAPlayer(controller.session(), true);

    std::shared_ptr<gui::MiniGameScreen> screen = gui::create_minigame_screen(&system, "gears", "mini_games/gears_demo");
    controller.push_modal_screen(screen);
    system.calculate();
    ASSERT_EQ(system.top(), screen.get());
    auto& game = dynamic_cast<gears::Gears&>(screen->mini_game());
    std::shared_ptr<gears::Gear> large;
    for (const auto& gear : game.gears()) {
        if (gear->state() == gears::Gear::loose && gear->kind() == 2)
            large = gear;
    }
    ASSERT_TRUE(large);
    const Vector2 place = large->position();

    // The large gear carried over the start gear, where no point takes it; the pause key; the button
    // let go while the pause dialog is in front; the dialog closed.
    Press(system, place);
    const Vector2 over = game.point(0).position + Vector2{20.0f, 10.0f};
    system.input().set_position(static_cast<int>(over.x), static_cast<int>(over.y));
    system.calculate();
    ASSERT_TRUE(large->caught());
    ASSERT_EQ(game.attach_point(*large), -1);
    Key(system, ' ');
    system.calculate();
    ASSERT_NE(dynamic_cast<gui::GamePauseScreen*>(system.top()), nullptr);
    Release(system, over);
    system.pop_screen();
    for (int step = 0; step < 10; ++step)
        system.calculate();
    ASSERT_EQ(system.top(), screen.get());
    EXPECT_FALSE(game.is_paused());
    EXPECT_FALSE(large->caught());
    EXPECT_EQ(large->position(), place);
    EXPECT_FALSE(game.overlaps_board(*large, large->position()));

    Zest::MemoryImage frame;
    frame.Create(1024, 768);
    Zest::Graphics g(&frame);
    screen->on_screen_control_draw(&g);
    const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_gears_let_go.txt",
                                             pixels, pixels, frame.GetWidth(), frame.GetHeight(),
                                             "demo_gears_let_go.png"));
    system.pop_screen();
    system.calculate();
}

} } // namespace
