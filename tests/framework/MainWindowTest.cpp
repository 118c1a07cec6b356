// The main window and its display on SDL's dummy driver (a 1024 x 768 desktop): placement, mode
// switches on the one window, the fallbacks of display initialisation and its fatal ends (in child
// processes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "DisplayOnWindow.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/ChildProcess.h"
#include "support/ScriptedClock.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;
using Zest::DDInterface;

// Runs a test's step before each display initialisation: what makes the display refuse a mode.
class WindowApp : public Zest::ZestAppBase {
public:
    // A 640 x 480 client is what the placement and aspect cases below compute against on the 1024
    // x 768 desktop.
    WindowApp()
    {
        mWidth = 640;
        mHeight = 480;
        mTitle = u"main window test";
    }
    // Counted on each initialisation, so a test can tell a rebuilt display from a switch that did
    // nothing by comparing counts before and after.
    void PreDisplayInit() override
    {
        ++displayInits;
        if (beforeDisplay)
            beforeDisplay(*this);
    }

    // Empty unless a test sets it; it runs inside every attempt, so it sees that attempt's
    // mIsWindowed and can act on the full-screen try alone.
    std::function<void(WindowApp&)> beforeDisplay;
    int displayInits = 0;
};

// The layer's window refuses the desktop's full screen: it stays a window.
void RefuseFullScreen(WindowApp& app)
{
    // Windowed attempts pass untouched, so the fallback to a window can still succeed after the
    // full-screen try is spoiled.
    if (app.mIsWindowed)
        return;
    WindowRequest request;
    request.client_width = app.mWidth;
    request.client_height = app.mHeight;
    request.shown = true;
    configure_window(app.mHWnd, request);
}

// A desktop depth the drawing code serves only in full screen.
void DepthUnusableInAWindow(WindowApp& app)
{
    // A windowed attempt fails and a full-screen one succeeds, which drives the code into its
    // forced full screen.
    app.mColorDepth = app.mIsWindowed ? 24 : 32;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a video driver nothing here can run, so the assertion ends the test before any
        // window is made.
        std::string error;
        ASSERT_TRUE(video_init(error)) << error;
        app = std::make_unique<WindowApp>();
    }

    // The window goes before the application, video last.
    void TearDown() override
    {
        Zest::testing::CloseMainWindow(*app);
        app.reset();
        video_quit();
    }

    // The display is ready and the widgets draw on its screen image.
    void ExpectDrawingOnTheDisplay()
    {
        // Asserted, not expected: the lines after it dereference the interface.
        ASSERT_NE(app->mDDInterface, nullptr);
        EXPECT_TRUE(app->mDDInterface->mReady);
        EXPECT_NE(app->mWidgetManager->mImage, nullptr);
        // The same pointer, not just a non-null one: after a mode switch or a display option a
        // stale image would fail here.
        EXPECT_EQ(app->mWidgetManager->mImage, app->mDDInterface->GetScreenImage());
    }

    std::unique_ptr<WindowApp> app;
};

// ---- Placement -----------------------------------------------------------------------------

struct DesktopPlacement {
    const char* name;
    std::int32_t preferredX, preferredY;
    std::int32_t x, y;
};

class MainWindowPlacement : public MainWindow, public ::testing::WithParamInterface<DesktopPlacement> {};

TEST_P(MainWindowPlacement, OpensWhereTheDesktopAllows)
{
    app->mPreferredX = GetParam().preferredX;
    app->mPreferredY = GetParam().preferredY;
    app->CreateMainWindow();
    ASSERT_NE(app->mHWnd, 0u);
    EXPECT_TRUE(app->mIsWindowed);
    std::int32_t x = 0, y = 0;
    // A false return means no position could be read, and the coordinates would be meaningless.
    ASSERT_TRUE(window_position(app->mHWnd, x, y));
    EXPECT_EQ(x, GetParam().x);
    EXPECT_EQ(y, GetParam().y);
    // A window waits for the loop to show it.
    EXPECT_FALSE(is_visible(app->mHWnd));
    ExpectDrawingOnTheDisplay();
}

// Centred means x = (1024 - 640) / 2 = 192, and y is the free height 288 times about 0.382, giving
// 110; a far-off request is pulled back to 4 pixels from the left and bottom edges: x 4, y 768 - 4
// - 480 = 284.
INSTANTIATE_TEST_SUITE_P(
    Positions, MainWindowPlacement,
    ::testing::Values(DesktopPlacement{"FarOffLands4PixelsInside", -200, 5000, 4, 768 - 4 - 480},
                      DesktopPlacement{"NoneIsCentredAtTheGoldenSection", -1, -1, 192, 110},
                      DesktopPlacement{"InsideIsKept", 300, 200, 300, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Modes ---------------------------------------------------------------------------------

TEST_F(MainWindow, ModeSwitchesKeepTheOneWindow)
{
    // This preferred position is what the return to a window must restore at the end of the test.
    app->mPreferredX = 100;
    app->mPreferredY = 60;
    app->CreateMainWindow();
    const WindowHandle window = app->mHWnd;

    // False asks for full screen; the same handle afterwards shows the window was reconfigured
    // rather than recreated.
    app->SwitchScreenMode(false);
    EXPECT_EQ(app->mHWnd, window);
    EXPECT_FALSE(app->mWantWindowed);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_TRUE(is_fullscreen(window));
    EXPECT_TRUE(is_visible(window));
    ExpectDrawingOnTheDisplay();

    app->SwitchScreenMode(true);
    EXPECT_EQ(app->mHWnd, window);
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_FALSE(is_fullscreen(window));
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(window_position(window, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 60);
    ExpectDrawingOnTheDisplay();
}

TEST_F(MainWindow, SameModeWithoutForceOnlyChangesThe3DState)
{
    app->CreateMainWindow();
    const int inits = app->displayInits;
    // Already windowed and not forced, so the initialisation count must not move.
    app->SwitchScreenMode(true);
    EXPECT_EQ(app->displayInits, inits);
    // Forced, the window is made again in the same mode.
    app->SwitchScreenMode();
    EXPECT_EQ(app->displayInits, inits + 1);
    EXPECT_TRUE(app->mIsWindowed);
    ExpectDrawingOnTheDisplay();
}

TEST_F(MainWindow, DepthUnusableInAWindowForcesFullScreen)
{
    // Set before the window is made, so the very first initialisation already sees the unusable
    // windowed depth.
    app->beforeDisplay = DepthUnusableInAWindow;
    app->CreateMainWindow();
    EXPECT_TRUE(app->mForceFullscreen);
    EXPECT_FALSE(app->mWantWindowed);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_TRUE(is_fullscreen(app->mHWnd));
    ExpectDrawingOnTheDisplay();

    // A forced full screen ignores a request for a window.
    const int inits = app->displayInits;
    // mForceFullscreen makes the request for a window a no-op: neither the mode nor the
    // initialisation count changes.
    app->SwitchScreenMode(true);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_EQ(app->displayInits, inits);
}

TEST_F(MainWindow, RefusedFullScreenFallsBackToAWindow)
{
    // The first attempt is full screen, which the hook refuses; the code must then set
    // mFullscreenFailed and settle on a window.
    app->mWantWindowed = false;
    app->beforeDisplay = RefuseFullScreen;
    app->CreateMainWindow();
    EXPECT_TRUE(app->mFullscreenFailed);
    EXPECT_TRUE(app->mWantWindowed);
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_FALSE(is_fullscreen(app->mHWnd));
    ExpectDrawingOnTheDisplay();
}

TEST_F(MainWindow, ThreeDFailureFallsBackTo2DAndTheWindowKeepsItsTimer)
{
    test_support::ScriptedClock clock;
    // An interface created ahead of time with mUse3D set makes the initialisation try 3D; the
    // dummy driver cannot give it, so the drawing falls back to 2D and the setting is marked as
    // changed.
    app->mDDInterface = new DDInterface(app.get());
    app->mDDInterface->mUse3D = true;
    app->CreateMainWindow();
    EXPECT_FALSE(app->Is3DAccelerated());
    EXPECT_TRUE(app->mUserChanged3DSetting);
    ExpectDrawingOnTheDisplay();

    // The 10 ms step timer reaches the queue.
    clock.advance_ms(10);
    // Advancing the scripted clock by 10 ms lets the step timer fire, and pumping moves its
    // WM_TIMER into the deferred queue; 100 is the timer id checked below.
    pump_messages();
    ASSERT_FALSE(app->mDeferredMessages.empty());
    EXPECT_EQ(app->mDeferredMessages.back().message, WM_TIMER);
    EXPECT_EQ(app->mDeferredMessages.back().wParam, 100u);
}

TEST_F(MainWindow, WindowMoveIsRememberedOnlyForAWindow)
{
    app->CreateMainWindow();
    // The move is sent as a message and only handled when the deferred queue is processed, which
    // is where the preferred position is updated.
    set_window_position(app->mHWnd, 300, 200);
    send_message(app->mHWnd, WM_MOVE, 0, make_lparam(300, 200));
    app->ProcessDeferredMessages(false);
    EXPECT_EQ(app->mPreferredX, 300);
    EXPECT_EQ(app->mPreferredY, 200);

    // In full screen a move to 0,0 must be ignored, or a later return to a window would open at
    // the corner.
    app->SwitchScreenMode(false);
    send_message(app->mHWnd, WM_MOVE, 0, 0);
    app->ProcessDeferredMessages(false);
    EXPECT_EQ(app->mPreferredX, 300);
    EXPECT_EQ(app->mPreferredY, 200);
}

struct AspectCase {
    const char* name;
    bool widenBuffer;
    Zest::Rect screenBounds;
};

class MainWindowAspect : public MainWindow, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(MainWindowAspect, MouseMapsFromTheFrameOntoTheLogicalScreen)
{
    // At height 480, 16:9 gives a frame of 480 * 16 / 9 = 853 pixels, 213 wider than the buffer; a
    // widened buffer starts at x = -106, about half the extra width.
    app->mUseWindowAspect = true;
    app->mWindowAspect = Zest::Ratio(16, 9);
    app->mWidenBuffer = GetParam().widenBuffer;
    app->CreateMainWindow();
    // 640 x 480 shown 16:9 is a frame 853 pixels wide.
    EXPECT_EQ(app->mScreenBounds, GetParam().screenBounds);

    // The frame's left margin of 106 plus 10 lands on logical x 10 in both cases, with or without
    // a widened buffer.
    int x = 106 + 10;
    int y = 20;
    app->mWidgetManager->MapMousePoint(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

INSTANTIATE_TEST_SUITE_P(Buffers, MainWindowAspect,
                         ::testing::Values(AspectCase{"BufferKept", false, Zest::Rect(0, 0, 640, 480)},
                                           AspectCase{"BufferWidened", true, Zest::Rect(-106, 0, 853, 480)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, DisplayOptionGivesTheWidgetsTheNewScreenImage)
{
    app->CreateMainWindow();
    // Starting outside video memory makes the option below a real change.
    ASSERT_FALSE(app->mDDInterface->GetScreenImage()->mVideoMemory);
    app->SetDisplayOption(true);
    EXPECT_TRUE(app->mDDInterface->mScreenInVideoMemory);
    EXPECT_TRUE(app->mDDInterface->GetScreenImage()->mVideoMemory);
    ExpectDrawingOnTheDisplay();
    // The same value again changes nothing.
    app->mWidgetManager->mImage = nullptr;
    app->SetDisplayOption(true);
    EXPECT_EQ(app->mWidgetManager->mImage, nullptr);
}

// ---- Fatal ends ----------------------------------------------------------------------------

struct FatalCase {
    const char* name;
    std::function<void(WindowApp&)> setUp;
    const char* text; // the message box's text begins with it
};

class MainWindowFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(MainWindowFatal, ShowsTheMessageAndEndsWithCode1)
{
    // The fatal path runs in a child process, so the message box text reaches the parent through
    // this pipe.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const FatalCase& c = GetParam();
    // The lambda's return of 0 is only reached if creating the window did not end the process; the
    // expected fatal end gives code 1.
    const int code = test_support::run_in_child([&] {
        ::close(pipeEnds[0]);
        std::string error;
        // A separate code tells a missing video driver apart from a real failure, so the parent
        // can report it instead of a wrong exit code.
        if (!video_init(error))
            return test_support::child_cannot_run;
        set_message_box_handler([&](const MessageBoxRequest& request) {
            const std::string text = request.text;
            (void)!::write(pipeEnds[1], text.data(), text.size());
            return MessageAnswer::Ok;
        });
        WindowApp app;
        c.setUp(app);
        app.CreateMainWindow();
        return 0;
    });
    ::close(pipeEnds[1]);
    std::string shown;
    char buffer[512];
    // The parent closed its write end first, so this loop reaches end of file once the child has
    // exited.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);

    ASSERT_NE(code, test_support::child_cannot_run);
    EXPECT_EQ(code, 1);
    // rfind at position 0 succeeds only when the shown text begins with the expected text.
    EXPECT_EQ(shown.rfind(c.text, 0), 0u) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MainWindowFatal,
    ::testing::Values(
        // Windowed 6, full screen, then 3 from the surfaces.
        FatalCase{"DepthUnusableEverywhere", [](WindowApp& app) { app.mColorDepth = 24; },
                  "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL CreateSurface"},
        FatalCase{"WindowDepthUnusableAfterFullScreenFailed",
                  [](WindowApp& app) {
                      // Full screen is tried first and refused, then the windowed fallback meets
                      // the unusable depth, leaving only the advice about desktop depth.
                      app.mWantWindowed = false;
                      app.beforeDisplay = [](WindowApp& inner) {
                          RefuseFullScreen(inner);
                          DepthUnusableInAWindow(inner);
                      };
                  },
                  "Please set your desktop color depth to 16 bit."},
        FatalCase{"NoWindowCanBeMade", [](WindowApp& app) { app.mWidth = 0; },
                  "Failed to initialize DirectDraw: RESULT_FAIL CreateWindow: "},
        // Neither a window nor full screen: nothing could ever be shown.
        FatalCase{"ForcedFullScreenRefused",
                  [](WindowApp& app) {
                      // With full screen both wanted and forced, the refusal leaves no windowed
                      // fallback to turn to.
                      app.mWantWindowed = false;
                      app.mForceFullscreen = true;
                      app.beforeDisplay = RefuseFullScreen;
                  },
                  "Failed to initialize DirectDraw: RESULT_EXCLUSIVE_FAIL"}),
    [](const auto& info) { return std::string(info.param.name); });

} } // namespace
