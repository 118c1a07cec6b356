// Start-up on SDL's dummy driver (a 1024 x 768 desktop), each run in a child process where it may
// end the process: the second instance, the forced full screen, a missing display, the data folder;
// and the drawn cursors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/app/AppDataFolders.h"
#include "framework/app/CursorPictures.h"
#include "framework/app/PathUtils.h"
#include "framework/app/SettingsStore.h"
#include "framework/app/ZestAppBase.h"
#include "ProcessRandomGuard.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "support/ChildProcess.h"
#include "support/ScriptedClock.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using test_support::run_in_child;

// Stays in the test's working folder and counts the requests to come forward.
class StartupApp : public Zest::ZestAppBase {
public:
    // Defaults to 640 x 480, smaller than the 1024 x 768 dummy desktop, so the default instance
    // starts windowed; the full-screen cases pass their own sizes.
    explicit StartupApp(std::int32_t width = 640, std::int32_t height = 480)
    {
        mWidth = width;
        mHeight = height;
        mProductName = "StartupTest";
        mTitle = u"start-up test";
    }
    bool ChangeDirHook(const std::string&) override { return true; }
    // Counts each request and then forwards it, so the base class still handles it.
    void BringToForeground(std::uint32_t wParam, std::uint32_t lParam) override
    {
        ++raised;
        ZestAppBase::BringToForeground(wParam, lParam);
    }
    int raised = 0;
};

class AppStartup : public test_support::TempFolderTest {
protected:
    AppStartup() : TempFolderTest("", test_support::TempFolders::UserFolders::made) {}
};

TEST_F(AppStartup, ASecondInstanceEndsWithZeroAndRaisesTheFirst)
{
    Zest::testing::ProcessRandomGuard random;
    StartupApp first;
    first.Init();
    // The first instance must have its window before the child starts, so that the child finds a
    // running instance to hand over to.
    ASSERT_NE(first.mHWnd, 0u);

    // The child's exit code comes back here. If Init ever returned, the 3 would show up in place
    // of the 0 expected from a handover.
    const int code = run_in_child([] {
        StartupApp second;
        second.Init();
        // Not reached: the second instance ends inside Init.
        return 3;
    });
    EXPECT_EQ(code, 0);

    // The notice arrives on the first instance's socket, read by its message pump.
    for (int i = 0; i < 200 && first.raised == 0; ++i) {
        platform::pump_messages();
        if (first.raised == 0)
            ::usleep(5000);
    }
    // Exactly one request: the notice must be neither lost nor handled twice.
    EXPECT_EQ(first.raised, 1);
}

// The second start hands over before it reads or writes the user's settings: the run the first one
// marked is not marked again, and nothing of the file changes.
TEST_F(AppStartup, ASecondInstanceHandsOverBeforeItTouchesTheSettings)
{
    Zest::testing::ProcessRandomGuard random;
    class KeyedApp : public StartupApp {
    public:
        KeyedApp() { mRegistryKey = "Tests\\Startup"; }
    };
    KeyedApp first;
    first.Init();
    ASSERT_NE(first.mHWnd, 0u);
    const std::string settings = at("config/Tests/Startup/settings.xml");
    // Writes an InProgress DWORD of zero after the first Init, so the file exists with known
    // contents that the second start must leave alone.
    Zest::SettingsValue in_progress{Zest::kSettingsDword, {0, 0, 0, 0}};
    ASSERT_TRUE(Zest::SettingsStore("Tests\\Startup").Write("InProgress", in_progress));
    const std::string before = read_file(settings);
    // The write time is compared as well as the bytes, so even a rewrite with identical contents
    // fails the test.
    const auto modified = std::filesystem::last_write_time(settings);

    const int code = run_in_child([] {
        KeyedApp second;
        second.Init();
        return 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(settings), before);
    EXPECT_EQ(std::filesystem::last_write_time(settings), modified);
}

struct DesktopFit {
    const char* name;
    std::int32_t width, height;
    bool fullScreen;
};

// Combines the fixture's temporary user folders with one desktop-fit case per instantiation.
class AppStartupFit : public AppStartup, public ::testing::WithParamInterface<DesktopFit> {};

TEST_P(AppStartupFit, ALogicalSizeAsLargeAsTheDesktopForcesFullScreen)
{
    const DesktopFit fit = GetParam();
    const int code = run_in_child([&fit] {
        StartupApp app(fit.width, fit.height);
        app.Init();
        // Flags and the real window state must agree. A window that reports full screen without
        // being full screen, or the reverse, yields exit code 1.
        const bool fullScreen = app.mForceFullscreen && !app.mWantWindowed && !app.mIsWindowed &&
                                platform::is_fullscreen(app.mHWnd);
        const bool window = !app.mForceFullscreen && app.mWantWindowed && app.mIsWindowed &&
                            !platform::is_fullscreen(app.mHWnd);
        return fit.fullScreen ? (fullScreen ? 0 : 1) : (window ? 0 : 1);
    });
    EXPECT_EQ(code, 0);
}

// The desktop is 1024 x 768. The 1024 x 600 case matches only the width and is still forced to
// full screen, so matching one dimension is enough; 800 x 600 is smaller in both and stays
// windowed.
INSTANTIATE_TEST_SUITE_P(Sizes, AppStartupFit,
                         ::testing::Values(DesktopFit{"DesktopSized", 1024, 768, true},
                                           DesktopFit{"AsWide", 1024, 600, true},
                                           DesktopFit{"Smaller", 800, 600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStartup, WithoutADisplayItSaysSoAndEndsWithOne)
{
    const std::string box = work_path("box.txt");
    const int code = run_in_child([&box] {
        // Stops any video already started, then names a driver that cannot exist, so starting the
        // display inside Init fails.
        platform::video_quit();
        ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        // The child's memory is lost when it exits, so the handler writes the caption and text to
        // a file for the parent to read.
        platform::set_message_box_handler([&box](const platform::MessageBoxRequest& request) {
            std::ofstream(box) << request.caption << "\n" << request.text;
            return platform::MessageAnswer::Ok;
        });
        StartupApp app;
        app.Init();
        return 3;
    });
    // Exit code 1 marks the missing-display path, distinct from the 0 of a handover and the 3 of
    // returning normally.
    EXPECT_EQ(code, 1);

    std::ifstream in(box);
    std::string caption, text;
    std::getline(in, caption);
    std::getline(in, text);
    EXPECT_EQ(caption, "You need DirectX");
    // rfind from position 0 returns 0 only when the text begins with this prefix.
    EXPECT_EQ(text.rfind("This application requires DirectX to run. The display could not be started: ", 0), 0u)
        << text;
    // SDL's own reason follows.
    EXPECT_GT(text.size(), std::string("This application requires DirectX to run. The display could not be "
                                       "started: ")
                               .size());
}

TEST_F(AppStartup, TheDataFolderLiesBelowTheUsersDataHomeWhateverItsName)
{
    // A data home whose name is not plain ASCII: the folder made from the data folder is that one.
    const std::string home = at("данные");
    std::filesystem::create_directories(home);
    // The variable is set only in the child, so the parent's environment is unchanged.
    const int code = run_in_child([&home] {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        StartupApp app;
        app.mCompanyName = "Velko";
        app.Init();
        Zest::MakeDirectories(Zest::GetAppDataFolder() + "cached");
        return 0;
    });
    EXPECT_EQ(code, 0);
    // The folder sits below the data home, then the company name, then the product name.
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Velko/StartupTest/cached"));
}

TEST_F(AppStartup, VideoStartedByAnotherOwnerOutlivesTheApplication)
{
    const int code = run_in_child([] {
        std::string error;
        // If video cannot start even in the child, it returns a distinct code; the parent's
        // ASSERT_NE turns that into a failure.
        if (!platform::video_init(error))
            return test_support::child_cannot_run;
        {
            StartupApp app;
            app.Init();
        }
        return platform::video_running() ? 0 : 1;
    });
    ASSERT_NE(code, test_support::child_cannot_run);
    EXPECT_EQ(code, 0);
}

// ---- The drawn cursors ---------------------------------------------------------------------

bool Drawn(const Zest::CursorMasks& masks, int x, int y)
{
    // The AND mask is 32 pixels wide at 4 bytes a row, most significant bit first, and a clear bit
    // means drawn. The hand's hot spot (11, 4) reads byte 4 * 4 + 1 = 17 and bit 0x80 >> 3 = 0x10.
    return (masks.andMask[y * 4 + x / 8] & (0x80 >> (x % 8))) == 0;
}

struct CursorCase {
    const char* name;
    Zest::CursorMasks (*make)();
    std::int32_t hotX, hotY;
};

class AppCursors : public ::testing::TestWithParam<CursorCase> {};

TEST_P(AppCursors, TheHotSpotLiesOnThePictureWhichHasNoInvertedPixels)
{
    const Zest::CursorMasks masks = GetParam().make();
    EXPECT_EQ(masks.hotX, GetParam().hotX);
    EXPECT_EQ(masks.hotY, GetParam().hotY);
    EXPECT_TRUE(Drawn(masks, masks.hotX, masks.hotY));
    int drawn = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // A set XOR bit where the AND bit is also set would invert the screen, so white may
            // appear only on drawn pixels.
            const bool white = (masks.xorMask[y * 4 + x / 8] & (0x80 >> (x % 8))) != 0;
            EXPECT_FALSE(white && !Drawn(masks, x, y)) << x << "," << y;
            drawn += Drawn(masks, x, y) ? 1 : 0;
        }
    }
    // More than 150 of the 1024 pixels must be drawn, which rules out an empty or nearly empty
    // picture.
    EXPECT_GT(drawn, 150);
}

INSTANTIATE_TEST_SUITE_P(Cursors, AppCursors,
                         ::testing::Values(CursorCase{"Hand", &Zest::HandCursorMasks, 11, 4},
                                           CursorCase{"Drag", &Zest::DragCursorMasks, 15, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

} } // namespace
