// The demo's walking game on its screen, in the game built from the demo's data: the host builds it
// from the campaign's action, F4 puts up the editor's panel with the demo's font and check pictures,
// S writes the data files where they were read and "hero.txt" into the user's overlay of the
// program's folder, and the developer's teleport to the finish completes it. Nothing is reported
// missing on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/ConfigStore.h"
#include "DemoGameTest.h"
#include "base/FreshLogTest.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/WalkEditor.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkEditor.h"
#include "minigames/walk/WalkSettings.h"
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
namespace walk = velko::walk;

using test_support::DemoApp;

class WalkDemoScreen : public test_support::DemoGameTest {
protected:
    static void Key(gui::ScreenSystem& system, int code)
    {
        fenwix::KeyPressEvent press(&system.input(), code, false);
        system.dispatch_event(&press);
    }

    static void Draw(gui::MiniGameScreen& screen)
    {
        Zest::MemoryImage target;
        target.Create(1024, 768);
        Zest::Graphics g(&target);
        screen.on_screen_control_draw(&g);
    }
};

TEST_F(WalkDemoScreen, ThePanelTheSaveAndTheTeleportToTheFinish)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    const auto player = LogInAPlayer(session, true);
    ASSERT_NE(player, nullptr);
    velko::app_config().set("debug/@cheating", "true");
    velko::app_config().load_values();
    const std::size_t mark = log_text().size();

    std::shared_ptr<gui::MiniGameScreen> screen = gui::create_minigame_screen(&system, "walk", "mini_games/walk_demo");
    controller.push_modal_screen(screen);
    system.calculate();
    ASSERT_EQ(system.top(), screen.get());
    auto& game = dynamic_cast<walk::Walk&>(screen->mini_game());
    EXPECT_EQ(game.persons().size(), 4u);
    Draw(*screen);

    // F4 and E: the paths' panel, with the demo's font and pictures.
    Key(system, 115);
    Key(system, 'E');
    system.calculate();
    auto* panel = dynamic_cast<gui::WalkEditor*>(screen->panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->closed_button().current_image(), nullptr);
    panel->closed_button().set_checked(true);
    EXPECT_NE(panel->closed_button().current_image(), nullptr);
    panel->closed_button().set_checked(false);
    EXPECT_TRUE(panel->rotations_box().mVisible);
    Draw(*screen);

    // S: the unchanged data files where they were read, the hero beside the program (in the overlay).
    const std::string obstacles = read_file(std::string(SEEKSCAPE_DEMO_DIR) + "/" + game.settings().obstacles_path());
    Key(system, 'S');
    EXPECT_EQ(read_file(std::string(SEEKSCAPE_DEMO_DIR) + "/" + game.settings().obstacles_path()), obstacles);
    EXPECT_EQ(read_file(at("config/seekscape/hero.txt")).substr(0, 5), "Hero\n");
    EXPECT_FALSE(std::filesystem::exists(std::string(SEEKSCAPE_DEMO_DIR) + "/hero.txt"));

    // Back in play, the developer's teleport to the finish wins.
    Key(system, 115);
    const velko::math::Vector2 finish = game.settings().finish_position();
    system.input().set_position(static_cast<int>(finish.x), static_cast<int>(finish.y));
    fenwix::ContextPressEvent press(&system.input());
    system.dispatch_event(&press);
    EXPECT_TRUE(game.is_complete());
    // The step that sees it pushes the dialog; the next one puts it on top.
    system.calculate();
    system.calculate();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(system.top()), nullptr);

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not saved"), std::string::npos) << added;
    system.pop_screen();
    system.pop_screen();
    system.calculate();
}

} } // namespace
