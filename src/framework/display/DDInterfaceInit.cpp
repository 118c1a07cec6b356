// Display initialisation: surfaces in the colour depth's format, the window's presenter with the
// display size as its logical size, the aspect handling, the refresh rate and the screen image.
#include "framework/display/DDInterface.h"

#include <algorithm>
#include <utility>

#include "base/Log.h"
#include "framework/app/TextFormat.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDImage.h"
#include "platform/RenderDevice.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace Zest {

bool gD3DDrawingFailed = false;

namespace {

velko::Logger s_log_warning("Zest.Display", velko::Logger::warning_flag);

// The refused switch to full screen and the presenter that could not be made keep the numbers
// of the results they stand for, so the display names them as it always has.
constexpr platform::Result kErrNoExclusiveMode = platform::DisplayError(225);
constexpr platform::Result kErrUnsupportedMode = platform::DisplayError(590);

constexpr std::uint32_t kMinRefreshHz = 60;
constexpr std::uint32_t kMaxRefreshHz = 100;

// The format of the surfaces for a colour depth. A depth the drawing code does not serve gets a
// format of its own bit count, which the primary's check then refuses.
platform::PixelFormat DepthFormat(std::int32_t depth)
{
    switch (depth) {
    case 32: return platform::PixelFormat::Xrgb8888();
    case 16: return platform::PixelFormat::Rgb565();
    case 15: return platform::PixelFormat::Rgb555();
    case 24: return platform::PixelFormat::Rgb888();
    default: return platform::PixelFormat{depth, 0, 0, 0};
    }
}

} // namespace

platform::Result DDInterface::CreateBufferSurface(std::uint32_t caps, platform::SurfacePtr& out)
{
    platform::SurfaceRequest request;
    request.mWidth = mBufferWidth;
    request.mHeight = mBufferHeight;
    request.mCaps = caps;
    return CreateSurface(request, out);
}

std::string DDInterface::ResultCodeName(int code)
{
    switch (code) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

bool DDInterface::AspectIsNarrower(const Ratio& a, const Ratio& b)
{
    // A zero denominator would trap; such a ratio is narrower than nothing.
    if (a.mDenominator == 0 || b.mDenominator == 0)
        return false;
    const std::int64_t ad = std::int64_t(a.mNumerator) * b.mDenominator / a.mDenominator;
    const std::int64_t cb = std::int64_t(b.mNumerator) * a.mDenominator / b.mDenominator;
    return ad < b.mNumerator || a.mNumerator < cb;
}

bool DDInterface::RunVideoCardTest(platform::WindowHandle window)
{
    // One test per display object.
    if (mTester != nullptr)
        return false;
    if (!mOwnerApp->mTest3D && !mOwnerApp->auto_test_3d)
        return false;
    mTester = new D3DTester(mOwnerApp);
    mTester->mMinVidMemory = mOwnerApp->mMinVidMemory;
    mTester->mRecVidMemory = mOwnerApp->mRecVidMemory;

    // The test draws on the window's renderer, which the display has not opened yet: a screen of
    // its own for the time of the test. Only an accelerated renderer is tested at all.
    std::unique_ptr<platform::Screen> screen;
    std::unique_ptr<platform::RenderDevice> device;
    if (mOwnerApp->mPlayingDemo) {
        // The recorded verdict is taken; nothing is drawn.
    } else {
        std::string error;
        platform::Result result = platform::kResultOk;
        screen = platform::Screen::open(window, std::max(mOwnerApp->mWidth, 1), std::max(mOwnerApp->mHeight, 1),
                                        DepthFormat(mOwnerApp->mColorDepth), false, error, result);
        if (screen == nullptr)
            s_log_warning << "no renderer for the video-card test: " << error << std::endl;
        else if (screen->accelerated())
            device = platform::screen_render_device(*screen);
    }
    mTester->RunTest(device.get());
    device.reset();
    screen.reset();

    if (mOwnerApp->auto_test_3d && mTester->mFailureReason.empty() && mTester->mWarning.empty())
        mUse3D = true;
    if (!mTester->mFailureReason.empty())
        mUse3D = false;
    if (mTester->mNewResult && (!mTester->mFailureReason.empty() || !mTester->mWarning.empty()))
        mUse3D = false;
    return true;
}

bool DDInterface::Passed3DTest() const
{
    return mTester != nullptr && mTester->mFailureReason.empty();
}

bool DDInterface::Recommends3D() const
{
    return Passed3DTest() && mTester->mWarning.empty();
}

int DDInterface::Init3D()
{
    if (mRenderDevice == nullptr)
        mRenderDevice = platform::screen_render_device(*mScreen).release();
    // The drawing surface of the 3D path: everything drawn on the screen image lands here and
    // the presentation copies it to the window.
    if (mRenderDevice != nullptr && mDrawTarget == nullptr) {
        mDrawTarget = mRenderDevice->create_texture(mBufferWidth, mBufferHeight, platform::TextureFormat::ARGB8888,
                                                    true);
        if (mDrawTarget == nullptr)
            s_log_warning << "no 3D drawing target: " << mRenderDevice->error() << std::endl;
    }
    if (mD3D == nullptr)
        mD3D = new D3DInterface();
    if (!mD3D->Init(this)) {
        mLastError = "3D init error: " + gD3DDevice.mLastError;
        return RESULT_3D_FAIL;
    }
    return RESULT_OK;
}

void DDInterface::Release3DDevice()
{
    if (mRenderDevice != nullptr && mDrawTarget != nullptr)
        mRenderDevice->destroy_texture(mDrawTarget);
    mDrawTarget = nullptr;
    delete std::exchange(mRenderDevice, nullptr);
}

void DDInterface::ApplyRefreshRate(std::int32_t hz)
{
    std::uint32_t rate = hz > 0 ? std::uint32_t(hz) : 0;
    const bool unusable = rate < kMinRefreshHz || rate > kMaxRefreshHz;
    rate = std::clamp(rate, kMinRefreshHz, kMaxRefreshHz);
    mRefreshHz = rate;
    mFrameMillis = 1000 / rate;
    if (unusable && mOwnerApp != nullptr)
        mOwnerApp->mRefreshRateUnusable = true;
}

int DDInterface::OpenScreen(const char* operation)
{
    const bool vsync = !mWindowedMode ||
                       (mOwnerApp->mWindowedVSync && !mOwnerApp->mVetoWindowedVSync);
    std::string error;
    platform::Result result = platform::kResultOk;
    // The 2D path presents the frames it draws in memory; the 3D path draws through the renderer.
    mScreen = platform::Screen::open(mWindow, mDisplayWidth, mDisplayHeight, DepthFormat(mModeBits),
                                     vsync, error, result,
                                     mUse3D ? platform::ScreenFrames::device : platform::ScreenFrames::memory);
    if (mScreen != nullptr) {
        // Where the screen lets the drawing surface be its frame's memory, presenting copies
        // nothing from it; elsewhere the surface made before is uploaded at each presentation.
        if (platform::SurfacePtr frame =
                mScreen->frame_surface(mBufferWidth, mBufferHeight, platform::kCapsSystemMemory))
            mDrawSurface = std::move(frame);
        return RESULT_OK;
    }
    s_log_warning << operation << " failed: " << error << std::endl;
    ReportError(result < 0 ? result : kErrUnsupportedMode, operation);
    return RESULT_DISPCHANGE_FAIL;
}

void DDInterface::WidenWindowForAspect(const Ratio& aspect)
{
    mAspectAdjusted = true;
    mDisplayWidth = aspect.mNumerator * mBufferHeight / aspect.mDenominator;
    mDisplayHeight = mBufferHeight;
    mDisplayAspect = aspect;

    // The client area grows about its centre. Measured from the client size it has now, so that
    // initialising again (after a lost display) does not move the window a second time.
    std::int32_t originX = 0, originY = 0, clientWidth = 0, clientHeight = 0;
    if (platform::client_origin(mWindow, originX, originY) &&
        platform::client_size(mWindow, clientWidth, clientHeight)) {
        const std::int32_t left = originX - (mDisplayWidth - clientWidth) / 2;
        const std::int32_t top = originY - (mDisplayHeight - clientHeight) / 2;
        const platform::FrameBorders borders = platform::window_borders(mWindow);
        platform::set_client_size(mWindow, mDisplayWidth, mDisplayHeight);
        platform::set_window_position(mWindow, std::max(left - borders.left, 0),
                                      std::max(top - borders.top, 0));
    }

    if (mOwnerApp->mWidenBuffer) {
        mBufferWidth = mDisplayWidth;
        mBufferHeight = mDisplayHeight;
        mBufferAspect = mDisplayAspect;
        mTargetRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
    } else {
        mTargetRect = Rect((mDisplayWidth - mBufferWidth) / 2, 0, mBufferWidth, mBufferHeight);
    }
}

int DDInterface::InitWindowed()
{
    const Ratio& aspect = mOwnerApp->mWindowAspect;
    DebugPrintf(u"Hack aspect is                   [%2d:%2d]\n", aspect.mNumerator,
                aspect.mDenominator);
    if (mOwnerApp->mUseWindowAspect && AspectIsNarrower(mBufferAspect, aspect))
        WidenWindowForAspect(aspect);
    DebugPrintf(u"Window is            %4d x %4d [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
                mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);

    const platform::Result primary = CreateBufferSurface(platform::kCapsPrimarySurface, mPrimary);
    if (primary == platform::kErrInvalidPixelFormat)
        return RESULT_INVALID_COLORDEPTH;
    if (ReportError(primary, "CreateSurface Windowed Primary") ||
        ReportError(CreateBufferSurface(platform::kCapsSystemMemory, mDrawSurface),
                    "CreateSurface Windowed DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return OpenScreen("SetDisplayMode Windowed");
}

int DDInterface::InitFullScreen()
{
    DebugPrintf(u"Desktop is           %4d x %4d [%2d:%2d]\n", mDesktopWidth, mDesktopHeight,
                mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    // Only the 3D back-end stretches the picture over a wider desktop itself; in 2D the
    // presenter letter-boxes the buffer.
    if (mUse3D && AspectIsNarrower(mBufferAspect, mDesktopAspect) && mBufferHeight > 0 &&
        mDesktopAspect.mDenominator != 0) {
        mAspectAdjusted = true;
        mDisplayWidth = mDesktopWidth;
        mDisplayHeight = mDesktopHeight;
        mDisplayAspect = mDesktopAspect;
        if (mOwnerApp->mWidenBuffer) {
            mBufferAspect = mDesktopAspect;
            mBufferWidth =
                mDesktopAspect.mNumerator * mBufferHeight / mDesktopAspect.mDenominator;
            mTargetRect = Rect(0, 0, mDesktopWidth, mDesktopHeight);
        } else {
            const std::int32_t width = mBufferWidth * mDesktopHeight / mBufferHeight;
            mTargetRect = Rect((mDesktopWidth - width) / 2, 0, width, mDesktopHeight);
        }
    }
    DebugPrintf(u"Display is           %4d x %4d [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
                mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);

    // The window was asked for the desktop's full screen; a refusal leaves it windowed.
    if (!platform::is_fullscreen(mWindow)) {
        s_log_warning << "the window is not full screen: " << platform::error_text() << std::endl;
        ReportError(kErrNoExclusiveMode, "SetCooperativeLevel FullScreen");
        return RESULT_EXCLUSIVE_FAIL;
    }

    // The surfaces come before the presenter, so that a colour depth the drawing code does not
    // serve is reported at the primary, as a full-screen mode of that depth would be.
    if (ReportError(CreateBufferSurface(platform::kCapsPrimarySurface, mPrimary),
                    "CreateSurface FullScreen Primary") ||
        ReportError(CreateBufferSurface(platform::kCapsBackBuffer, mBackBuffer),
                    "GetAttachedSurface"))
        return RESULT_SURFACE_FAIL;
    if (mAspectAdjusted) {
        ClearSurface(mPrimary.get());
        ClearSurface(mBackBuffer.get());
    }
    if (ReportError(CreateBufferSurface(platform::kCapsSystemMemory, mDrawSurface),
                    "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return OpenScreen("SetDisplayMode FullScreen");
}

int DDInterface::Init(platform::WindowHandle window, bool windowed)
{
    CriticalSectionLock lock(mDisplayLock);
    mReady = false;
    Cleanup();

    mModeBits = mOwnerApp->mColorDepth;
    mDirectDraw = std::make_unique<platform::DirectDraw>(DepthFormat(mModeBits));

    mFreshVerdict = RunVideoCardTest(window) && mTester->mNewResult;
    if (mFreshVerdict)
        mOwnerApp->On3DTestCompleted();

    mWindow = window;
    mBufferWidth = mOwnerApp->mWidth;
    mBufferHeight = mOwnerApp->mHeight;
    mBufferAspect.Set(mBufferWidth, mBufferHeight);
    const platform::DesktopInfo desktop = platform::desktop_info();
    mDesktopWidth = desktop.width;
    mDesktopHeight = desktop.height;
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    // Every initialisation starts from the buffer's geometry: an aspect adjustment of an earlier
    // one must not outlive the option that made it.
    mAspectAdjusted = false;
    mDisplayWidth = mBufferWidth;
    mDisplayHeight = mBufferHeight;
    mDisplayAspect = mBufferAspect;
    mTargetRect = Rect(0, 0, mBufferWidth, mBufferHeight);
    mOwnerApp->mScreenBounds = mTargetRect;
    mWindowedMode = windowed;
    mCursorShown = false;
    DebugPrintf(u"Application requests %4d x %4d [%2d:%2d]\n", mBufferWidth, mBufferHeight,
                mBufferAspect.mNumerator, mBufferAspect.mDenominator);

    const int result = windowed ? InitWindowed() : InitFullScreen();
    if (result != RESULT_OK)
        return result;
    DebugPrintf(u"Draw buffer is       %4d x %4d [%2d:%2d]\n", mBufferWidth, mBufferHeight,
                mBufferAspect.mNumerator, mBufferAspect.mDenominator);

    ApplyRefreshRate(mScreen->refresh_hz());

    if (ReadPixelFormat() != 0)
        return RESULT_INVALID_COLORDEPTH;
    CreateScreenImage(mScreenInVideoMemory);

    if (mUse3D) {
        const int result3D = Init3D();
        if (result3D != RESULT_OK)
            return result3D;
    }
    mReady = true;
    return RESULT_OK;
}

void DDInterface::CreateScreenImage(bool videoMemory)
{
    CriticalSectionLock lock(mDisplayLock);
    mScreenInVideoMemory = videoMemory;
    if (mBackBuffer == nullptr &&
        CreateBufferSurface(platform::kCapsVideoMemory, mBackBuffer) < 0)
        mScreenInVideoMemory = false;

    // Cleared first: the image's destructor calls back into the display.
    delete std::exchange(mScreenImage, nullptr);
    // In 3D the screen image stands for the 3D drawing target, which the drawing surface names
    // (the choice of video memory stays for 2D).
    const bool onBackBuffer = mScreenInVideoMemory && !mUse3D;
    const platform::SurfacePtr& surface = onBackBuffer ? mBackBuffer : mDrawSurface;
    if (surface == nullptr)
        return;
    mScreenImage = new DDImage(this);
    mScreenImage->SetSurface(surface);
    mScreenImage->mSkipSoftware = onBackBuffer;
    mScreenImage->mVideoMemory = onBackBuffer;
    mScreenImage->SetImageMode(false, false);
}

} // namespace Zest
