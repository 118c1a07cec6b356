// The demo's heads-up renderers, played headless on the built demo and compared with a reviewed
// picture: the parlour with a purse throwing coins, a fairy and a big ghost, at fixed seeds. In the
// parlour, bad clicks in a row send a ghost of the panel (the demo's fouls), and a tip used brings a
// fairy. In the attic the fairy wanders over the scene, above the panel, and her lesson shows her
// there. (The dark attic under the torch is DemoScenesDrawnTest's.)
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelWorld.h"
#include "GoldenPng.h"
#include "base/FreshLogTest.h"
#include "DemoFolderTest.h"
#include "campaign/Session.h"
#include "gamescreen/CoinRenderer.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/PurseRenderer.h"
#include "gamescreen/Tutor.h"
#include "gamescreen/TutorLessons.h"
#include "gamescreen/Interface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "platform/WindowMessages.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "shell/GameScreenSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

class DemoEffects : public test_support::DemoFolderTest {
protected:
    static ::testing::AssertionResult MatchesPicture(const Zest::MemoryImage& scene, const char* golden,
                                                     const char* png)
    {
        auto& image = const_cast<Zest::MemoryImage&>(scene);
        const std::vector<std::uint32_t> pixels(image.GetBits(), image.GetBits() + image.PixelCount());
        return Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / golden, pixels, pixels,
                                            image.GetWidth(), image.GetHeight(), png);
    }
};

TEST_F(DemoEffects, TheParlourWithCoinsAFairyAndAGhost)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    // A frame: the panel's small ghosts come out.
    world.Play(1);
    platform::crt_srand(4711);

    // A prize at the mouse, the fairy flying in, and a ghost out of the panel.
    world.app().screen_system()->input().set_position(520, 330);
    desktop.add_renderer(std::make_shared<gui::PurseRenderer>(&desktop, 27));
    auto fairy = std::make_shared<gui::FairyRenderer>(&desktop);
    fairy->movement().set_position({300.0f, 200.0f});
    desktop.add_renderer(fairy);
    desktop.on_game_action(std::make_shared<logic::GameAction>(logic::action_foul));
    ASSERT_EQ(desktop.ghosts().size(), 1u);
    EXPECT_FALSE(desktop.game_cursor_mode());

    world.Play(30);
    std::size_t coins = 0;
    for (const auto& renderer : desktop.renderers())
        coins += std::dynamic_pointer_cast<gui::CoinRenderer>(renderer) != nullptr;
    EXPECT_GE(coins, 1u);
    EXPECT_FALSE(desktop.ghosts().front().expired());
    const std::shared_ptr<Zest::MemoryImage> scene = desktop.render_to_image();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log_text().find("Could not load"), std::string::npos);
    EXPECT_EQ(log_text().find("EXPECT: image"), std::string::npos);
    EXPECT_TRUE(MatchesPicture(*scene, "demo_parlour_heads_up.txt", "demo_parlour_heads_up.png"));
}

// The attic's fairy at the lowest, leftmost point of its wandering stands over the scene, clear of the
// panel's buttons below it.
TEST_F(DemoEffects, TheAtticsFairyWandersAboveThePanel)
{
    demo_level::DemoLevelWorld world("0;1", "attic");
    gui::GameDesktop& desktop = world.desktop();
    world.app().screen_system()->input().set_position(470, 500);
    world.Play(30);
    auto fairy = std::make_shared<gui::FairyRenderer>(&desktop);
    const velko::math::Vector2 low = fairy->movement().area().point(3);
    fairy->movement().set_position(low);
    // It stays there: a wander at no speed.
    fairy->movement().set_speed_and_points(0.0f, 4);
    desktop.add_renderer(fairy);
    world.Play(1);
    EXPECT_FLOAT_EQ(fairy->position().x, low.x);
    EXPECT_FLOAT_EQ(fairy->position().y, low.y);
    const int panel_top = desktop.interface().rect().top;
    EXPECT_LE(fairy->position().y + static_cast<float>(fairy->image_size().height / 2), static_cast<float>(panel_top));

    Zest::MemoryImage frame(nullptr);
    frame.Create(desktop.dimensions().width, desktop.dimensions().height);
    Zest::Graphics g(&frame);
    desktop.draw_into(&g, 0, 0);
    EXPECT_TRUE(MatchesPicture(frame, "demo_attic_fairy.txt", "demo_attic_fairy.png"));
}

// A fairy coming into the attic by the bottom edge passes under the panel: half over the scene and half
// over the panel, only her upper half shows above the panel's edge, and the panel stays as it was.
TEST_F(DemoEffects, TheAtticsFairyComingInByTheBottomPassesUnderThePanel)
{
    demo_level::DemoLevelWorld world("0;1", "attic");
    gui::GameDesktop& desktop = world.desktop();
    world.app().screen_system()->input().set_position(470, 500);
    world.Play(30);
    const auto frame = [&desktop] {
        auto image = std::make_shared<Zest::MemoryImage>(nullptr);
        image->Create(desktop.dimensions().width, desktop.dimensions().height);
        Zest::Graphics g(image.get());
        desktop.draw_into(&g, 0, 0);
        return image;
    };
    const std::shared_ptr<Zest::MemoryImage> without = frame();
    auto fairy = std::make_shared<gui::FairyRenderer>(&desktop);
    const int panel_top = desktop.interface().rect().top;
    fairy->movement().set_position({600.0f, static_cast<float>(panel_top)});
    fairy->movement().set_speed_and_points(0.0f, 4);
    desktop.add_renderer(fairy);
    world.Play(1);
    ASSERT_FLOAT_EQ(fairy->position().y, static_cast<float>(panel_top));
    const std::shared_ptr<Zest::MemoryImage> with = frame();

    const int width = with->GetWidth();
    const auto rows_differ = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < width; ++x)
                if (with->GetBits()[y * width + x] != without->GetBits()[y * width + x])
                    return true;
        return false;
    };
    EXPECT_TRUE(rows_differ(panel_top - 30, panel_top));
    EXPECT_FALSE(rows_differ(panel_top, with->GetHeight()));
    EXPECT_TRUE(MatchesPicture(*with, "demo_attic_fairy_coming_in.txt", "demo_attic_fairy_coming_in.png"));
}

// A fairy flying into the attic from the bottom edge first crosses the panel: her lesson waits until
// her whole picture is over the scene, where the bubble shows her above the panel.
TEST_F(DemoEffects, TheAtticsFairyLessonWaitsUntilSheIsAboveThePanel)
{
    demo_level::DemoLevelWorld world("0;1", "attic", false, "", {20});
    gui::GameDesktop& desktop = world.desktop();
    world.Play(30);
    gui::TutorLesson_Fairy* lesson = nullptr;
    for (const auto& taught : desktop.tutor().lessons())
        if (taught->id() == 20)
            lesson = dynamic_cast<gui::TutorLesson_Fairy*>(taught.get());
    ASSERT_NE(lesson, nullptr);
    auto fairy = std::make_shared<gui::FairyRenderer>(&desktop);
    desktop.add_renderer(fairy);
    desktop.session().packet_sender().send(
        logic::GameAction(logic::action_fairy, std::make_shared<gui::GameActionData_Fairy>(fairy)));
    ASSERT_EQ(lesson->fairy(), fairy);
    const int panel_top = desktop.interface().rect().top;
    const int half = fairy->image_size().height / 2;
    const struct {
        const char* what;
        float y;
        bool shown;
    } cases[] = {
        {"wholly over the panel", static_cast<float>(panel_top + half + 20), false},
        {"her feet on the panel", static_cast<float>(panel_top - half + 2), false},
        {"just above the panel", static_cast<float>(panel_top - half), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fairy->movement().set_position({600.0f, c.y});
        EXPECT_EQ(lesson->make_tooltips().size(), c.shown ? 1u : 0u);
    }
}

TEST_F(DemoEffects, BadClicksInTheParlourSendAGhostAndAUsedTipBringsAFairy)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    world.Play(2);
    const auto click = [&world](int x, int y) {
        const std::uint32_t lparam = std::uint32_t(x) | (std::uint32_t(y) << 16);
        for (const std::uint32_t message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
            world.app().screen_system()->handle_message(message, 0, lparam);
        world.Play(2);
    };
    const auto fairies = [&desktop] {
        std::size_t count = 0;
        for (const auto& renderer : desktop.renderers())
            count += std::dynamic_pointer_cast<gui::FairyRenderer>(renderer) != nullptr;
        return count;
    };

    // The wall above the mantelpiece holds nothing to find: each click there is a bad one. Two are
    // let pass; the third in a row is a foul, and the demo's fouls are ghosts.
    ASSERT_TRUE(desktop.ghosts().empty());
    click(560, 120);
    click(560, 120);
    EXPECT_TRUE(desktop.ghosts().empty());
    click(560, 120);
    ASSERT_EQ(desktop.ghosts().size(), 1u);
    EXPECT_FALSE(desktop.ghosts().front().expired());

    // No fairy while the tip is charged; one comes within the demo's 10 to 15 seconds of play once
    // a tip has been used.
    world.Play(20 * 60);
    EXPECT_EQ(fairies(), 0u);
    ASSERT_FLOAT_EQ(desktop.game().tip_progress(), 1.0f);
    const velko::fenwix::IntRect tip = desktop.interface().tip_button_rect();
    click((tip.left + tip.right) / 2, (tip.top + tip.bottom) / 2);
    EXPECT_LT(desktop.game().tip_progress(), 1.0f);
    for (int step = 0; step < 16 * 60 && fairies() == 0; ++step)
        world.Play(1);
    EXPECT_EQ(fairies(), 1u);
    EXPECT_EQ(log_text().find("Could not load"), std::string::npos);
}

} } // namespace
