// The program's first window, presented on SDL's dummy driver and read back: the start screen's
// backdrop from the built demo's skin, on a 1024 x 768 screen (the dummy desktop's size, so full
// screen).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "framework/GoldenPng.h"
#include "framework/display/DDInterface.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ScreenSystem.h"
#include "main/GameApp.h"
#include "main/GameScreenSystem.h"
#include "platform/Folders.h"
#include "platform/Screen.h"
#include "support/TempFolders.h"

namespace {

// Stays in the working folder the test chose.
class FirstWindowApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

class FirstWindow : public test_support::TempFolderTest {
protected:
    FirstWindow() : TempFolderTest("", test_support::TempFolders::UserFolders::made) {}
};

TEST_F(FirstWindow, ShowsTheStartScreensBackdrop)
{
    std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
    // The program's folder is the demo's: what the run writes there (the property files at exit)
    // lands in the user's overlay, never through the demo's links into the sources.
    platform::set_program_path(std::string(SEEKSCAPE_DEMO_DIR) + "/seekscape");
    struct ProgramPathReset {
        ~ProgramPathReset() { platform::set_program_path(""); }
    } reset_program_path;
    FirstWindowApp app;
    app.Init();
    ASSERT_NE(app.mHWnd, 0u);
    ASSERT_NE(app.mDDInterface, nullptr);
    EXPECT_FALSE(app.mIsWindowed);

    // The first step starts the session controller, which queues the start screen; the second
    // applies the push.
    app.screen_system()->calculate();
    app.screen_system()->calculate();
    ASSERT_FALSE(app.screen_system()->is_empty());
    ASSERT_TRUE(app.DrawFrame());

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

} // namespace
