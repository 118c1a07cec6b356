// The best results on the built demo, as the main menu opens them: the table of the default rows
// under its title, against a reviewed picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "DemoGameTest.h"
#include "framework/GoldenPng.h"
#include "framework/display/DDInterface.h"
#include "fenwix/gui/TextSpots.h"
#include "platform/Screen.h"
#include "shell/GameScreenSystem.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;

using test_support::DemoApp;

class DemoResults : public test_support::DemoGameTest {};

TEST_F(DemoResults, TheBestResultsShowTheirRowsUnderTheirTitle)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    LogInAPlayer(system.session_controller()->session());

    gui::BestResultsScreen* results = system.session_controller()->best_results_screen();
    system.push_modal_screen(results);
    system.calculate();
    ASSERT_EQ(system.top(), results);
    // The demo's three default rows: a name and a score each.
    EXPECT_EQ(results->spots().size(), 6u);
    // The screen's transition runs to its end (it moves on once per drawn frame).
    for (int step = 0; step < 200 && results->push_effect() != nullptr; ++step) {
        app.DrawFrame();
        system.calculate();
        m_now += 50;
    }
    ASSERT_EQ(results->push_effect(), nullptr);
    ASSERT_TRUE(app.DrawFrame());
    std::vector<std::uint32_t> xrgb;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(app.mDDInterface->mScreen->read_pixels(xrgb, width, height));
    std::vector<std::uint32_t> argb(xrgb);
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_best_results.txt",
                                             xrgb, argb, width, height, "demo_best_results.png"));
}

} } // namespace
