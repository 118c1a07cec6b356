// The program's first window, presented on SDL's dummy driver and read back: the run opens with the
// logos, loads the start-up group behind the loading picture, and then shows the main menu from the
// built demo's skin with the new-player dialog of a first start over it, on a 1024 x 768 screen (the
// dummy desktop's size, so full screen). Time is a scripted counter: each read moves it on a little, as loading takes time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "framework/GoldenPng.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/DDInterface.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ScreenSystem.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "campaign/PlayResult.h"
#include "campaign/Session.h"
#include "shell/SessionController.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/Folders.h"
#include "platform/Screen.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

// Stays in the working folder the test chose.
class FirstWindowApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

// The first window's picture on the presented screen matches the golden one.
void check_first_window(FirstWindowApp& app);

class FirstWindow : public test_support::TempFolderTest {
protected:
    FirstWindow() : TempFolderTest("", test_support::TempFolders::UserFolders::made)
    {
        Zest::SetPerformanceCounter({[this] { return m_now += 2; }, 1000});
        velko::game::gui::detail::reset_loading_report_for_tests();
    }
    ~FirstWindow() override { Zest::SetPerformanceCounter({}); }

    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        // The program's folder is the demo's: what the run writes there (the property files at
        // exit) lands in the user's overlay, never through the demo's links into the sources.
        platform::set_program_path(std::string(SEEKSCAPE_DEMO_DIR) + "/seekscape");
    }

    void TearDown() override
    {
        platform::set_program_path("");
        // The user's folders the game worked out lie in this test's root: the next test's game works
        // them out anew rather than writing into a root that is gone.
        velko::game::detail::reset_startup_caches_for_tests();
        TempFolderTest::TearDown();
    }

    // The top screen's name: "logo", the screen's skin key, or "none".
    static std::string top_name(FirstWindowApp& app)
    {
        velko::screens::Screen* top = app.screen_system()->top();
        if (top == nullptr)
            return "none";
        if (top == velko::game::gui::logo_screen())
            return "logo";
        auto* screen = dynamic_cast<velko::fenwix::BasicScreen*>(top);
        return screen != nullptr ? screen->name() : "?";
    }

    // Steps and draws frames, 50 ms apart, until the top screen is the one named (at most 2000);
    // the names of the screens on top on the way, each once. A key skips the logos once they show.
    std::vector<std::string> run_until(FirstWindowApp& app, const std::string& name)
    {
        std::vector<std::string> tops;
        for (int step = 0; step < 2000; ++step) {
            app.screen_system()->calculate();
            const std::string top = top_name(app);
            if (tops.empty() || tops.back() != top)
                tops.push_back(top);
            if (top == name)
                break;
            app.DrawFrame();
            if (top == "logo" && m_logo_frames == 29)
                app.mDDInterface->mScreen->read_pixels(m_logo_shot, m_logo_width, m_logo_height);
            if (top == "logo" && ++m_logo_frames == 30)
                app.screen_system()->handle_message(platform::WM_KEYDOWN, 0x20, 0);
            m_now += 50;
        }
        return tops;
    }

    std::int64_t m_now = 0;
    int m_logo_frames = 0;
    // The presented screen of the last logo frame before the key.
    std::vector<std::uint32_t> m_logo_shot;
    std::int32_t m_logo_width = 0;
    std::int32_t m_logo_height = 0;
};

TEST_F(FirstWindow, TheLogoShowsInTheMiddleOfTheScreen)
{
    FirstWindowApp app;
    app.Init();
    ASSERT_EQ(run_until(app, "menu/loading").back(), "menu/loading");
    ASSERT_EQ(m_logo_width, 1024);
    ASSERT_EQ(m_logo_height, 768);
    ASSERT_EQ(m_logo_shot.size(), std::size_t{1024} * 768u);
    // The box round everything lit on the black.
    int left = m_logo_width, top = m_logo_height, right = -1, bottom = -1;
    for (int y = 0; y < m_logo_height; ++y)
        for (int x = 0; x < m_logo_width; ++x) {
            const std::uint32_t pixel = m_logo_shot[std::size_t(y) * std::size_t(m_logo_width) + std::size_t(x)];
            // The pointer stands at the top-left corner.
            if ((pixel & 0x00FFFFFFu) == 0 || (x < 40 && y < 40))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << "no logo drawn";
    EXPECT_GT(right - left, 100);
    EXPECT_NEAR((left + right) / 2, m_logo_width / 2, 4);
    EXPECT_NEAR((top + bottom) / 2, m_logo_height / 2, 4);
}

TEST_F(FirstWindow, ShowsTheLogosThenTheLoadingThenTheMainMenuAskingForAName)
{
    const std::int32_t cursor_base = platform::cursor_display_count();
    {
        FirstWindowApp app;
        app.Init();
        ASSERT_NE(app.mHWnd, 0u);
        ASSERT_NE(app.mDDInterface, nullptr);
        EXPECT_FALSE(app.mIsWindowed);

        // Nobody has played yet: the menu asks for the first player's name as it comes on, in the
        // same step.
        EXPECT_EQ(run_until(app, "menu/new-player"),
                  (std::vector<std::string>{"none", "logo", "menu/loading", "menu/new-player"}));
        const auto& stack = app.screen_system()->stack();
        ASSERT_EQ(stack.size(), 2u);
        auto* menu = dynamic_cast<velko::fenwix::BasicScreen*>(stack.front());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->name(), "menu/main");
        // The group took several slices; the application heard of the end of the loading.
        EXPECT_GT(velko::game::gui::loading_report().frames, 1u);
        EXPECT_TRUE(velko::game::gui::loading_report().written);
        EXPECT_EQ(velko::game::gui::logo_screen(), nullptr);
        EXPECT_FALSE(app.screen_system()->session_controller()->session().best_results(1).empty());
        // The dialog's transition runs to its end (it moves on once per drawn frame).
        auto* dialog = dynamic_cast<velko::fenwix::BasicScreen*>(app.screen_system()->top());
        ASSERT_NE(dialog, nullptr);
        for (int step = 0; step < 200 && dialog->push_effect() != nullptr; ++step) {
            app.DrawFrame();
            app.screen_system()->calculate();
            m_now += 50;
        }
        EXPECT_EQ(dialog->push_effect(), nullptr);
        ASSERT_TRUE(app.DrawFrame());
        check_first_window(app);
    }
    EXPECT_EQ(platform::cursor_display_count(), cursor_base);
}

TEST_F(FirstWindow, ACloseRequestDuringTheLoadingClosesAtOnce)
{
    const std::int32_t cursor_base = platform::cursor_display_count();
    {
        FirstWindowApp app;
        app.Init();
        ASSERT_EQ(run_until(app, "menu/loading").back(), "menu/loading");
        EXPECT_TRUE(app.on_close_request());
    }
    // The logo screen, still kept for the loading, went with the application, and gave the pointer
    // back.
    EXPECT_EQ(velko::game::gui::logo_screen(), nullptr);
    EXPECT_EQ(platform::cursor_display_count(), cursor_base);
}

void check_first_window(FirstWindowApp& app)
{

    std::vector<std::uint32_t> xrgb;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(app.mDDInterface->mScreen->read_pixels(xrgb, width, height));
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    std::vector<std::uint32_t> argb(xrgb);
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "first_window.txt", xrgb,
                                             argb, width, height, "first_window.png"));
}

} } // namespace
