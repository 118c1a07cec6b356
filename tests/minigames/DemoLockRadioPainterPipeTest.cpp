// The demo's combination lock, radio, painter and pipe connection game, built by the host from the
// built demo as the game builds them, drawn, and played to the end where they have one: the lock's
// code stands on its rollers, the pipe board has a way through. Nothing is reported missing. In the
// parlour, a click on the wall cabinet brings up its lock; won and continued, the cabinet opens and the
// key inside can be taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <memory>
#include <string>
#include <tuple>

#include "DemoGameTest.h"
#include "base/FreshLogTest.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/combination_lock/CombinationLockRoller.h"
#include "minigames/combination_lock/CombinationLockSettings.h"
#include "minigames/pipe/PipeConnection.h"
#include "gamescreen/DemoLevelWorld.h"
#include "logic/game/Game.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "shell/Dialogs.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;

using test_support::DemoApp;

class DemoLockRadioPainterPipe : public test_support::DemoGameTest {};

TEST_F(DemoLockRadioPainterPipe, BuildDrawAndCanBeWon)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    const std::size_t mark = log_text().size();

    // The games are stepped by hand below: the host pauses a game whose window is not active.
    const auto show = [&](const std::string& type, const std::string& node) {
        std::shared_ptr<gui::MiniGameScreen> screen(gui::create_minigame_screen(&system, type, node));
        controller.push_modal_screen(screen);
        system.calculate();
        EXPECT_EQ(system.top(), screen.get()) << node;
        Zest::MemoryImage target;
        target.Create(1024, 768);
        Zest::Graphics g(&target);
        screen->on_screen_control_draw(&g);
        return screen;
    };

    // The lock: each letter of the code on its roller; turned to it, the lock opens.
    const auto lock_screen = show("combination_lock", "mini_games/lock_demo");
    auto& lock = dynamic_cast<velko::combination_lock::CombinationLock&>(lock_screen->mini_game());
    ASSERT_EQ(lock.rollers().size(), 3u);
    const fenwix::Skin& skin = *fenwix::skin();
    const std::u16string code = skin.text("menu/mini_games/lock_demo");
    ASSERT_EQ(code.size(), 3u);
    EXPECT_FALSE(lock.is_complete());
    for (std::size_t n = 0; n < 3; ++n) {
        const std::u16string letters = skin.text("menu/mini_games/lock_demo/rollers/roller" + std::to_string(n));
        const std::size_t at = letters.find(code[n]);
        ASSERT_NE(at, std::u16string::npos) << n;
        const auto& roller = *lock.rollers()[n];
        // No turn takes the cylinder's window out of order.
        EXPECT_LE(roller.roller_rect().size().height, 2 * 120);
        for (std::size_t turn = 0; turn < at; ++turn) {
            const velko::fenwix::IntRect rect = roller.roller_rect();
            system.input().set_position(rect.left + 5, rect.top + 5);
            lock.on_select_press();
            for (int step = 0; step < 60 && roller.state() != 0; ++step)
                lock.on_update(0.033f);
        }
        EXPECT_EQ(roller.char_index(), static_cast<std::int32_t>(at)) << n;
    }
    EXPECT_TRUE(lock.is_complete());

    // The pipes: the straight, the two elbows and the straight between the ends, turned their way.
    const auto pipe_screen = show("pipe", "mini_games/pipe_demo");
    auto& pipes = dynamic_cast<velko::pipe::PipeConnection&>(pipe_screen->mini_game());
    ASSERT_EQ(pipes.elements().size(), 20u);
    for (const auto& [x, y, orientation] : {std::tuple{1, 1, 0}, {2, 1, 2}, {2, 2, 0}, {3, 2, 0}})
        pipes.element({x, y})->set_orientation(orientation);
    EXPECT_TRUE(pipes.is_complete());
    pipes.on_update(0.033f);
    EXPECT_EQ(pipes.elements()[14]->activation(), 255.0f);

    show("radio", "mini_games/radio_demo");
    show("painter", "mini_games/painter_demo");

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
    EXPECT_EQ(added.find("cannot be loaded"), std::string::npos) << added;
}

TEST_F(DemoLockRadioPainterPipe, TheParloursCabinetOpensOnceItsLockIsWonAndGivesTheKey)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", false, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    velko::game::logic::Game& game = desktop.game();
    gui::ScreenSystem& system = *world.app().screen_system();
    const auto cabinet = game.find_dyn_obj("cabinet").lock();
    ASSERT_NE(cabinet, nullptr);
    std::shared_ptr<velko::game::logic::MaterialObj> key;
    for (const auto& obj : game.objs()) {
        auto material = std::dynamic_pointer_cast<velko::game::logic::MaterialObj>(obj);
        if (material && material->name() == "key")
            key = material;
    }
    ASSERT_NE(key, nullptr);
    world.Play(2);
    // Presses and releases the left button at the middle of the object as the screen shows it.
    const auto click_on = [&](const velko::game::logic::MaterialObj& obj) {
        ASSERT_NE(obj.shape(), nullptr);
        const velko::game::logic::BoxF box = obj.shape()->bounds();
        const auto x = static_cast<std::uint32_t>((box.left + box.right) / 2.0f);
        const auto y = static_cast<std::uint32_t>((box.top + box.bottom) / 2.0f);
        for (const std::uint32_t message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
            system.handle_message(message, 0, x | (y << 16));
    };

    // The click on the shut cabinet brings up its lock over the paused level.
    click_on(*cabinet);
    world.Step();
    auto* lock_screen = dynamic_cast<gui::MiniGameScreen*>(world.top());
    ASSERT_NE(lock_screen, nullptr);
    EXPECT_TRUE(game.is_paused());
    auto& lock = dynamic_cast<velko::combination_lock::CombinationLock&>(lock_screen->mini_game());

    // Each roller turned to its letter of the code; the lock opens and says so.
    const fenwix::Skin& skin = *fenwix::skin();
    const std::u16string code = skin.text("menu/mini_games/lock_demo");
    ASSERT_EQ(lock.rollers().size(), code.size());
    for (std::size_t n = 0; n < code.size(); ++n) {
        const std::u16string letters = skin.text("menu/mini_games/lock_demo/rollers/roller" + std::to_string(n));
        const std::size_t at = letters.find(code[n]);
        ASSERT_NE(at, std::u16string::npos) << n;
        const auto& roller = *lock.rollers()[n];
        for (std::size_t turn = 0; turn < at; ++turn) {
            const velko::fenwix::IntRect rect = roller.roller_rect();
            system.input().set_position(rect.left + 5, rect.top + 5);
            lock.on_select_press();
            for (int step = 0; step < 60 && roller.state() != 0; ++step)
                lock.on_update(0.033f);
        }
    }
    ASSERT_TRUE(lock.is_complete());
    // The screens are drawn as the loop draws them: a dialog's way in runs as it is drawn.
    const auto frame = [&world] {
        world.Step();
        world.app().DrawFrame();
    };
    gui::MiniGameCompleteScreen* done = nullptr;
    for (int step = 0; step < 60 && done == nullptr; ++step) {
        frame();
        done = dynamic_cast<gui::MiniGameCompleteScreen*>(world.top());
    }
    ASSERT_NE(done, nullptr);
    // Still shut until the player goes on, once the dialog's way in has ended.
    EXPECT_TRUE(cabinet->status().locked);
    for (int step = 0; step < 120; ++step)
        frame();
    ASSERT_EQ(world.top(), done);
    const auto* go_on = done->button("/continue");
    ASSERT_NE(go_on, nullptr);
    // As a hand does: onto the button, a moment later down, a moment later up.
    const auto at = go_on->absolute_position();
    const auto size = go_on->dimensions();
    const std::uint32_t middle =
        std::uint32_t(at.x + size.width / 2) | (std::uint32_t(at.y + size.height / 2) << 16);
    for (const auto& [message, steps] :
         {std::pair{platform::WM_MOUSEMOVE, 8}, {platform::WM_LBUTTONDOWN, 6}, {platform::WM_LBUTTONUP, 1}}) {
        system.handle_message(message, 0, middle);
        for (int step = 0; step < steps; ++step)
            frame();
    }

    // Back in the level, the cabinet is unlocked; its unlock played, it opens and shows the key.
    for (int step = 0; step < 600 && cabinet->status().index == 0; ++step)
        world.Play(1);
    EXPECT_EQ(world.top(), &world.screen());
    EXPECT_FALSE(game.is_paused());
    EXPECT_FALSE(cabinet->status().locked);
    ASSERT_EQ(cabinet->status().index, 1);
    EXPECT_EQ(cabinet->presentation_name(), "cabinet_open.png");
    EXPECT_TRUE(key->position().visible());

    // A click takes it into the player's keys.
    world.Play(2);
    click_on(*key);
    world.Play(2);
    EXPECT_EQ(game.obj_shared_ptr(key.get()), nullptr);
    EXPECT_TRUE(game.keys_holder().has_key("key"));
}


// The parlour's letter lock has its code told in the room's own story: a phrase of the dialog that
// opens the first level speaks of the wall cabinet and names the lock's word, as the skin holds it.
TEST(DemoLockClue, TheFirstLevelsDialogNamesTheCabinetsCode)
{
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::filesystem::path data = std::filesystem::path(SEEKSCAPE_DEMO_DIR) / "data";
    std::smatch found;
    const std::string texts = read(data / "en.xml");
    ASSERT_TRUE(std::regex_search(texts, found, std::regex("<lock_demo>([^<]+)<rollers>")));
    const std::string code = found[1];
    ASSERT_EQ(code.size(), 3u);
    // The lock is the cabinet's.
    EXPECT_NE(read(data / "logic/levels/parlour.xml")
                  .find("<mini_game type=\"combination_lock\" id=\"mini_games/lock_demo\"/>"),
              std::string::npos);

    const std::string dialogs = read(data / "logic/levels/dialogs.xml");
    const std::size_t intro = dialogs.find("<intro ");
    const std::size_t intro_end = dialogs.find("</intro>");
    ASSERT_NE(intro, std::string::npos);
    ASSERT_NE(intro_end, std::string::npos);
    const std::string opening = dialogs.substr(intro, intro_end - intro);
    const std::regex phrase("<phrase talker=\"[a-z]+\" text=\"([^\"]*)\"");
    int clues = 0;
    for (std::sregex_iterator at(opening.begin(), opening.end(), phrase), end; at != end; ++at) {
        const std::string text = (*at)[1];
        if (text.find("cabinet") != std::string::npos && text.find(code) != std::string::npos)
            ++clues;
    }
    EXPECT_EQ(clues, 1) << opening;
}

} } // namespace
