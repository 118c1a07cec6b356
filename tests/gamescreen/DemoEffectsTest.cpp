// The demo's heads-up renderers, played headless on the built demo and compared with a reviewed
// picture: the parlour with a purse throwing coins, a fairy and a big ghost, at fixed seeds. (The dark
// attic under the torch is DemoScenesDrawnTest's.)
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelWorld.h"
#include "GoldenPng.h"
#include "base/FreshLogTest.h"
#include "gamescreen/CoinRenderer.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/PurseRenderer.h"
#include "logic/game/GameAction.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "shell/GameScreenSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

class DemoEffects : public test_support::FreshLogTest {
protected:
    DemoEffects() : FreshLogTest("", test_support::TempFolders::UserFolders::made) {}

    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        platform::set_program_path(std::string(SEEKSCAPE_DEMO_DIR) + "/seekscape");
    }
    void TearDown() override
    {
        platform::set_program_path("");
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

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

} } // namespace
