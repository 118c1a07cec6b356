// Display initialisation on a window of SDL's dummy driver: results, surfaces in the colour
// depth's format, the aspect geometry, the refresh rate and the screen image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DisplayOnWindow.h"
#include "framework/display/DDImage.h"
#include "platform/Screen.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;
using Zest::testing::DisplayOnWindow;
using platform::PixelFormat;

// ---- Names and ratios ----

TEST(DisplayResultNames, EveryCodeHasItsNameAndOthersAreUnknown)
{
    // Each row pairs a result code with the exact string ResultCodeName must return; codes past
    // the named range and negative codes both fall back to the unknown name.
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0, "RESULT_OK"},
        {1, "RESULT_FAIL"},
        {2, "RESULT_DD_CREATE_FAIL"},
        {3, "RESULT_SURFACE_FAIL"},
        {4, "RESULT_EXCLUSIVE_FAIL"},
        {5, "RESULT_DISPCHANGE_FAIL"},
        {6, "RESULT_INVALID_COLORDEPTH"},
        {7, "RESULT_UNKNOWN"}, // the 3D failure has no name of its own
        {8, "RESULT_UNKNOWN"},
        {-1, "RESULT_UNKNOWN"},
    };
    // The code is streamed into the failure message so that a mismatch names the row that failed.
    for (const auto& c : cases)
        EXPECT_EQ(DDInterface::ResultCodeName(c.code), c.name) << c.code;
}

// Narrower is strict, so equal ratios give false. The expected results agree with comparing cross
// products: for 533:300 against 16:9, 533*9 = 4797 is below 16*300 = 4800, so the first ratio is
// narrower.
TEST(DisplayAspect, NarrowerByIntegerArithmetic)
{
    // Each row holds two ratios and whether the first is expected to be narrower than the second.
    const struct {
        Ratio a, b;
        bool narrower;
    } cases[] = {
        {{4, 3}, {16, 9}, true},
        {{4, 3}, {16, 10}, true},
        {{5, 4}, {4, 3}, true},
        {{16, 9}, {4, 3}, false},
        {{16, 10}, {16, 9}, true},
        {{4, 3}, {4, 3}, false},
        {{16, 9}, {16, 9}, false},
        // A hair apart: 533:300 (1.7767) against 16:9 (1.7778).
        {{533, 300}, {16, 9}, true},
        {{16, 9}, {533, 300}, false},
        // No ratio with a zero denominator is narrower than anything, nor anything than it.
        {{4, 0}, {16, 9}, false},
        {{4, 3}, {1, 0}, false},
    };
    // Both ratios are printed as numerator:denominator so that a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(DDInterface::AspectIsNarrower(c.a, c.b), c.narrower)
            << c.a.mNumerator << ":" << c.a.mDenominator << " against " << c.b.mNumerator << ":"
            << c.b.mDenominator;
}

// ---- Refresh rate ----

TEST(DisplayRefreshRate, OutsideSixtyToHundredIsClampedAndReported)
{
    // Rates below 60, including zero and negatives, become 60, and rates above 100 become 100. The
    // frame time is 1000 divided by the rate and truncated, so 75 Hz gives 13 and 60 Hz gives 16.
    // The unusable flag is set exactly when the input lay outside 60 to 100.
    const struct {
        std::int32_t hz;
        std::uint32_t rate, frameMillis;
        bool unusable;
    } cases[] = {
        {0, 60, 16, true}, // unknown
        {-5, 60, 16, true},
        {59, 60, 16, true},
        {120, 100, 10, true},
        {60, 60, 16, false},
        {75, 75, 13, false},
        {100, 100, 10, false},
    };
    // Each row builds a fresh application and display, so an unusable flag set by one row cannot
    // carry into the next.
    for (const auto& c : cases) {
        ZestAppBase app;
        // The display is given the application, and ApplyRefreshRate reports the unusable rate
        // through that application's flag.
        DDInterface display(&app);
        display.ApplyRefreshRate(c.hz);
        EXPECT_EQ(display.mRefreshHz, c.rate) << c.hz;
        EXPECT_EQ(display.mFrameMillis, c.frameMillis) << c.hz;
        EXPECT_EQ(app.mRefreshRateUnusable, c.unusable) << c.hz;
    }
}

// ---- Initialisation on a window ----

using DisplayInit = DisplayOnWindow;

TEST_F(DisplayInit, WindowedSurfacesTakeTheColourDepthsFormat)
{
    // A depth of 32 must produce Xrgb8888 surfaces and a depth of 16 must produce Rgb565 surfaces.
    const struct {
        std::int32_t depth;
        PixelFormat format;
    } cases[] = {
        {32, PixelFormat::Xrgb8888()},
        {16, PixelFormat::Rgb565()},
    };
    // The window is opened once and both depths are initialised on it in turn, so the second row
    // also covers a re-initialisation.
    OpenWindow(320, 240);
    app.mWidth = 320;
    app.mHeight = 240;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        app.mColorDepth = c.depth;
        // ASSERT ends the test at the first failed initialisation, and mLastError is printed to
        // show why it failed.
        ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
        DDInterface& display = Display();
        EXPECT_TRUE(display.mReady);
        EXPECT_EQ(display.mBitCount, c.depth);
        EXPECT_EQ(display.mRMask, c.format.mRMask);
        // The primary and the drawing surface must both carry the depth's format and the full
        // 320x240 size.
        for (const platform::SurfacePtr& surface : {display.mPrimary, display.mDrawSurface}) {
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->GetFormat(), c.format);
            EXPECT_EQ(surface->GetWidth(), 320);
            EXPECT_EQ(surface->GetHeight(), 240);
        }
        ASSERT_NE(display.mScreen, nullptr);
        EXPECT_EQ(display.mScreen->logical_width(), 320);
        EXPECT_EQ(display.mScreen->logical_height(), 240);
        // Without an aspect adjustment, the target rectangle and the application's screen bounds
        // cover the whole client area.
        EXPECT_EQ(display.mTargetRect, Rect(0, 0, 320, 240));
        EXPECT_EQ(app.mScreenBounds, Rect(0, 0, 320, 240));
        // The screen image draws into the drawing surface.
        ASSERT_NE(display.GetScreenImage(), nullptr);
        EXPECT_EQ(display.GetScreenImage()->mSurface, display.mDrawSurface);
        // No cursor areas: the frame never holds the cursor.
        EXPECT_EQ(display.mOldCursorArea, nullptr);
        EXPECT_EQ(display.mNewCursorArea, nullptr);
    }
}

TEST_F(DisplayInit, DepthOtherThanSixteenOrThirtyTwo)
{
    // A depth of 24 is neither of the two accepted depths.
    app.mWidth = 320;
    app.mHeight = 240;
    app.mColorDepth = 24;

    OpenWindow(320, 240);
    // Windowed: the desktop's depth is wrong, which the application answers with full screen.
    EXPECT_EQ(InitDisplay(true), DDInterface::RESULT_INVALID_COLORDEPTH);
    // The invalid-depth result leaves mLastError empty, unlike the surface failure below, which
    // records its step and error.
    EXPECT_EQ(Display().mLastError, "");
    EXPECT_FALSE(Display().mReady);
    // The display is cleaned up and the window destroyed before the window is reopened for full
    // screen.
    Display().Cleanup();
    platform::destroy_window(window);

    // Full screen: the mode's primary is refused like any failed surface.
    OpenWindow(320, 240, true);
    EXPECT_EQ(InitDisplay(false), DDInterface::RESULT_SURFACE_FAIL);
    // The message names the failing step, then the error code.
    EXPECT_EQ(Display().mLastError, "CreateSurface FullScreen Primary: DDERR_INVALIDPIXELFORMAT");
    EXPECT_FALSE(Display().mReady);
}

TEST_F(DisplayInit, FullScreenKeepsTheBuffersGeometryForThePresenterToScale)
{
    app.mWidth = 640;
    app.mHeight = 480;
    OpenWindow(640, 480, true);
    ASSERT_EQ(InitDisplay(false), DDInterface::RESULT_OK) << Display().mLastError;
    DDInterface& display = Display();
    EXPECT_FALSE(display.mWindowedMode);
    // The recorded desktop is 1024x768 while the buffer, screen and target all stay at 640x480.
    EXPECT_EQ(display.mDesktopWidth, 1024);
    EXPECT_EQ(display.mDesktopHeight, 768);
    // The presenter scales and letter-boxes; the geometry keeps the buffer's numbers.
    EXPECT_EQ(display.mScreen->logical_width(), 640);
    EXPECT_EQ(display.mTargetRect, Rect(0, 0, 640, 480));
    // Full screen has a back buffer at the buffer's width.
    ASSERT_NE(display.mBackBuffer, nullptr);
    EXPECT_EQ(display.mBackBuffer->GetWidth(), 640);
}

TEST_F(DisplayInit, VerticalSyncAlwaysInFullScreenWindowedOnlyWhenWantedAndNotVetoed)
{
    // Windowed vsync is on only in the row where it is wanted and not vetoed, while the
    // full-screen row gets vsync with neither condition met.
    const struct {
        bool windowed, wanted, vetoed, vsync;
    } cases[] = {
        {true, false, true, false}, // the defaults
        {true, true, true, false},
        {true, false, false, false},
        {true, true, false, true},
        {false, false, true, true},
    };
    app.mWidth = 320;
    app.mHeight = 240;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "windowed " << c.windowed << ", wanted " << c.wanted
                                          << ", vetoed " << c.vetoed);
        // A full-screen window is opened whenever the row is not windowed.
        OpenWindow(320, 240, !c.windowed);
        app.mWindowedVSync = c.wanted;
        app.mVetoWindowedVSync = c.vetoed;
        ASSERT_EQ(InitDisplay(c.windowed), DDInterface::RESULT_OK) << Display().mLastError;
        EXPECT_EQ(Display().mScreen->vsync(), c.vsync);
        // Each row tears down its display and window, and window is zeroed after destruction,
        // before the next row opens its own.
        Display().Cleanup();
        platform::destroy_window(window);
        window = 0;
    }
}

TEST_F(DisplayInit, FullScreenOnAWindowThatIsNotGivesFour)
{
    app.mWidth = 320;
    app.mHeight = 240;
    OpenWindow(320, 240, false);
    // Full screen was requested on a window opened without the full-screen flag, so initialisation
    // fails with the exclusive-mode result.
    EXPECT_EQ(InitDisplay(false), DDInterface::RESULT_EXCLUSIVE_FAIL);
    EXPECT_EQ(Display().mLastError, "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE");
    // The failure leaves no screen created.
    EXPECT_EQ(Display().mScreen, nullptr);
}

TEST_F(DisplayInit, WindowAspectWidensTheWindowAboutItsCentre)
{
    // Worked numbers: 600 * 16 / 9 = 1066.67, truncated to 1066; the 266 extra columns split as
    // 133 on each side. So the window moves left by 133, and the 800-wide buffer is drawn at x =
    // 133.
    app.mWidth = 800;
    app.mHeight = 600;
    app.mUseWindowAspect = true;
    app.mWindowAspect = Ratio(16, 9);
    OpenWindow(800, 600, false, 200, 50);
    std::int32_t x0 = 0, y0 = 0;
    // The client origin is read before initialising so the shift caused by widening can be
    // measured.
    ASSERT_TRUE(platform::client_origin(window, x0, y0));

    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
    DDInterface& display = Display();
    EXPECT_TRUE(display.mAspectAdjusted);
    // The display takes the widened geometry while the buffer and drawing surface keep 800.
    EXPECT_EQ(display.mDisplayWidth, 1066);
    EXPECT_EQ(display.mDisplayHeight, 600);
    EXPECT_EQ(display.mDisplayAspect, Ratio(16, 9));
    EXPECT_EQ(display.mTargetRect, Rect(133, 0, 800, 600));
    EXPECT_EQ(display.mBufferWidth, 800);
    EXPECT_EQ(display.mDrawSurface->GetWidth(), 800);
    EXPECT_EQ(display.mScreen->logical_width(), 1066);
    std::int32_t width = 0, height = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(platform::client_size(window, width, height));
    EXPECT_EQ(width, 1066);
    EXPECT_EQ(height, 600);
    ASSERT_TRUE(platform::client_origin(window, x1, y1));
    EXPECT_EQ(x1, x0 - 133);
    EXPECT_EQ(y1, y0);

    // Initialising again (as after a lost display) keeps the window where it is.
    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
    // A second initialisation must not shift the window by another 133; its origin stays at x1.
    std::int32_t x2 = 0, y2 = 0;
    ASSERT_TRUE(platform::client_origin(window, x2, y2));
    EXPECT_EQ(x2, x1);
    EXPECT_EQ(Display().mTargetRect, Rect(133, 0, 800, 600));

    // With the widen-buffer option the buffer takes the window's size.
    app.mWidenBuffer = true;
    // With the buffer widened, it takes the full 1066 width and the 16:9 aspect, and the target
    // fills the window from x = 0.
    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
    EXPECT_EQ(Display().mBufferWidth, 1066);
    EXPECT_EQ(Display().mBufferAspect, Ratio(16, 9));
    EXPECT_EQ(Display().mTargetRect, Rect(0, 0, 1066, 600));
    EXPECT_EQ(Display().mDrawSurface->GetWidth(), 1066);
    EXPECT_EQ(Display().GetScreenImage()->mWidth, 1066);

    // Once the option is off, nothing of the adjustment is left.
    app.mUseWindowAspect = false;
    app.mWidenBuffer = false;
    // Turning both options off and initialising again restores an unadjusted 800x600 target at the
    // origin.
    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
    EXPECT_FALSE(Display().mAspectAdjusted);
    EXPECT_EQ(Display().mTargetRect, Rect(0, 0, 800, 600));
}

TEST_F(DisplayInit, ThreeDimensionalModeFailsWithoutAnAcceleratedRenderer)
{
    // The dummy driver's renderer is a software one.
    app.mWidth = 320;
    app.mHeight = 240;
    OpenWindow(320, 240);
    // mUse3D is set on the display before InitDisplay, which then also tries to create the 3D
    // device.
    Display().mUse3D = true;
    EXPECT_EQ(InitDisplay(), DDInterface::RESULT_3D_FAIL);
    // The 3D failure is reported with a prefix ahead of the failing step and its error code.
    EXPECT_EQ(Display().mLastError, "3D init error: CreateDevice IID_IDirect3DHALDevice: DDERR_UNSUPPORTED");
    EXPECT_FALSE(Display().mReady);
    // Redraw returns false while the display is not ready.
    EXPECT_FALSE(Display().Redraw());

    // Clearing the flag and initialising again succeeds on the same window, so the failed 3D
    // attempt does not block a later plain initialisation.
    Display().mUse3D = false;
    EXPECT_EQ(InitDisplay(), DDInterface::RESULT_OK);
    EXPECT_TRUE(Display().mReady);
}

TEST_F(DisplayInit, ScreenImageLivesOnTheBackBufferOrTheDrawingSurface)
{
    app.mWidth = 320;
    app.mHeight = 240;
    OpenWindow(320, 240);
    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK);
    DDInterface& display = Display();
    // Windowed, the back buffer is made by the first screen image even when it is not used.
    ASSERT_NE(display.mBackBuffer, nullptr);
    // The raw pointer is kept to check that CreateScreenImage(true) reuses this back buffer rather
    // than making another.
    const platform::Surface* backBuffer = display.mBackBuffer.get();
    EXPECT_EQ(backBuffer->GetWidth(), 320);
    EXPECT_FALSE(display.GetScreenImage()->mVideoMemory);

    // Placing the screen image in video memory puts it on the back buffer and marks it as both
    // video-memory and skip-software.
    display.CreateScreenImage(true);
    EXPECT_TRUE(display.mScreenInVideoMemory);
    EXPECT_EQ(display.mBackBuffer.get(), backBuffer);
    ASSERT_NE(display.GetScreenImage(), nullptr);
    EXPECT_EQ(display.GetScreenImage()->mSurface, display.mBackBuffer);
    EXPECT_TRUE(display.GetScreenImage()->mVideoMemory);
    EXPECT_TRUE(display.GetScreenImage()->mSkipSoftware);

    // Passing false moves the image back to the drawing surface and clears the skip-software flag.
    display.CreateScreenImage(false);
    EXPECT_EQ(display.GetScreenImage()->mSurface, display.mDrawSurface);
    EXPECT_FALSE(display.GetScreenImage()->mSkipSoftware);
}

TEST_F(DisplayInit, RefreshRateComesFromTheDisplayMode)
{
    app.mWidth = 320;
    app.mHeight = 240;
    OpenWindow(320, 240);
    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK);
    const std::int32_t reported = Display().mScreen->refresh_hz();
    // The usable range is 60 to 100 inclusive, the same range the clamping test above checks.
    const bool usable = reported >= 60 && reported <= 100;
    EXPECT_EQ(app.mRefreshRateUnusable, !usable) << reported;
    // Whatever rate the mode reports, the frame time is 1000 divided by the clamped rate, using
    // integer division.
    EXPECT_EQ(Display().mFrameMillis, 1000 / Display().mRefreshHz);
}

} } // namespace
