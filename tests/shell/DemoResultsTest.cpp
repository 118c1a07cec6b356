// The best results on the built demo, as the main menu opens them: the table of the default rows
// under its title, and with the logged-in player's own row among them, marked, against reviewed
// pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "campaign/PlayResult.h"
#include "campaign/Session.h"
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

// The best results pushed over the menu, drawn once their transition has ended, against the golden
// picture of the name.
void ExpectTheTableLooksAsReviewed(DemoApp& app, gui::BestResultsScreen* results, std::int64_t& now,
                                   const std::string& name)
{
    gui::ScreenSystem& system = *app.screen_system();
    // The screen's transition runs to its end (it moves on once per drawn frame).
    for (int step = 0; step < 200 && results->push_effect() != nullptr; ++step) {
        app.DrawFrame();
        system.calculate();
        now += 50;
    }
    ASSERT_EQ(results->push_effect(), nullptr);
    ASSERT_TRUE(app.DrawFrame());
    std::vector<std::uint32_t> xrgb;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(app.mDDInterface->mScreen->read_pixels(xrgb, width, height));
    std::vector<std::uint32_t> argb(xrgb);
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (name + ".txt"), xrgb,
                                             argb, width, height, name + ".png"));
}

TEST_F(DemoResults, TheBestResultsShowTheirRowsUnderTheirTitle)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();

    gui::BestResultsScreen* results = system.session_controller()->best_results_screen();
    system.push_modal_screen(results);
    system.calculate();
    ASSERT_EQ(system.top(), results);
    // The demo's three default rows: a name and a score each.
    EXPECT_EQ(results->spots().size(), 6u);
    ExpectTheTableLooksAsReviewed(app, results, m_now, "demo_best_results");
}

// A player who finished the campaign looks for their own score among the best: their row stands
// out from the others.
TEST_F(DemoResults, ThePlayersOwnRowStandsOutAmongTheBestResults)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    velko::game::core::Session& session = system.session_controller()->session();
    LogInAPlayer(session, false, "Anna");
    session.add_best_result(
        velko::game::core::ResultEntry("Anna", std::make_shared<velko::game::core::GameScoreResult>(1230)));

    gui::BestResultsScreen* results = system.session_controller()->best_results_screen();
    system.push_modal_screen(results);
    system.calculate();
    ASSERT_EQ(system.top(), results);
    ASSERT_EQ(results->spots().size(), 8u);
    EXPECT_EQ(results->spots()[4]->text(), u"Anna");
    ExpectTheTableLooksAsReviewed(app, results, m_now, "demo_best_results_player");
}

} } // namespace
