// Presentation: the screen image goes to the window through the presenter, with the cursor drawn
// on top as a picture of its own. The frame never holds the cursor, so nothing is saved under it
// and nothing restored.
#include "framework/display/DDInterface.h"

#include "base/Log.h"
#include "framework/app/PerfProfiler.h"
#include "framework/display/CursorLayerImage.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/MemoryImage.h"
#include "platform/Screen.h"
#include "platform/Window.h"

#include <algorithm>
#include <vector>

namespace Zest {

namespace {

velko::Logger s_log_warning("Zest.Display", velko::Logger::warning_flag);

// A frame that did not reach the screen: the display is initialised again, as for a lost surface.
constexpr platform::Result kErrSurfaceLost = platform::DisplayError(450);

platform::SurfaceRect ToSurfaceRect(const Rect& rect)
{
    return {rect.mX, rect.mY, rect.mX + rect.mWidth, rect.mY + rect.mHeight};
}

} // namespace

bool DDInterface::CursorPictureAt(std::int32_t x, std::int32_t y, platform::CursorPicture& out)
{
    auto* image = dynamic_cast<MemoryImage*>(mCursorImage);
    if (image == nullptr || image->mWidth <= 0 || image->mHeight <= 0)
        return false;
    const std::uint32_t* bits = image->GetBits();
    if (bits == nullptr)
        return false;

    const std::int32_t areaWidth = mCursorAreaWidth;
    const std::int32_t areaHeight = mCursorAreaHeight;
    const Rect area(x - areaWidth / 2, y - areaHeight / 2, areaWidth, areaHeight);
    const Rect picture(area.mX + (areaWidth - image->mWidth) / 2,
                       area.mY + (areaHeight - image->mHeight) / 2, image->mWidth,
                       image->mHeight);
    const Rect shown = picture.Intersection(area).Intersection(mTargetRect);
    if (shown.mWidth <= 0 || shown.mHeight <= 0)
        return false;

    out.argb = bits;
    out.width = image->mWidth;
    out.height = image->mHeight;
    out.source = ToSurfaceRect(
        Rect(shown.mX - picture.mX, shown.mY - picture.mY, shown.mWidth, shown.mHeight));
    out.target = ToSurfaceRect(shown);
    out.version = (mCursorSerial << 32) ^ std::uint32_t(image->mBitsVersion);
    return true;
}

MemoryImage* DDInterface::BeginCursorLayer()
{
    CriticalSectionLock lock(mDisplayLock);
    if (!mReady || mBufferWidth <= 0 || mBufferHeight <= 0)
        return nullptr;
    if (mCursorLayer == nullptr || mCursorLayer->mWidth != mBufferWidth || mCursorLayer->mHeight != mBufferHeight) {
        mCursorLayer = std::make_unique<CursorLayerImage>();
        mCursorLayer->Create(mBufferWidth, mBufferHeight);
        mCursorLayer->Clear();
        mCursorLayer->TakeDrawnArea();
        return mCursorLayer.get();
    }
    // The bounds and pixels stay what is presented until EndCursorLayer takes the new ones. What
    // was drawn outside a frame's drawing is cleared as well.
    for (const Rect& drawn : {mCursorLayerBounds, mCursorLayer->TakeDrawnArea()})
        if (drawn.mWidth > 0 && drawn.mHeight > 0)
            mCursorLayer->ClearRect(drawn);
    return mCursorLayer.get();
}

bool DDInterface::EndCursorLayer()
{
    CriticalSectionLock lock(mDisplayLock);
    if (mCursorLayer == nullptr)
        return false;
    const std::uint32_t* bits = mCursorLayer->GetBits();
    const std::int32_t width = mCursorLayer->mWidth;
    // Only the area drawn since BeginCursorLayer can hold anything: the rest was cleared.
    const Rect area = mCursorLayer->TakeDrawnArea();
    const std::int32_t areaRight = area.mX + area.mWidth;

    // The rows and columns that hold a pixel that is not fully transparent.
    std::int32_t left = width;
    std::int32_t right = -1;
    std::int32_t top = mCursorLayer->mHeight;
    std::int32_t bottom = -1;
    for (std::int32_t y = area.mY; bits != nullptr && y < area.mY + area.mHeight; ++y) {
        const std::uint32_t* row = bits + std::size_t(y) * std::size_t(width);
        std::int32_t first = area.mX;
        while (first < areaRight && (row[first] >> 24) == 0)
            ++first;
        if (first == areaRight)
            continue;
        std::int32_t last = areaRight - 1;
        while ((row[last] >> 24) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }

    std::vector<std::uint32_t> pixels;
    Rect bounds;
    if (right >= 0) {
        bounds = Rect(left, top, right - left + 1, bottom - top + 1);
        pixels.reserve(std::size_t(bounds.mWidth) * std::size_t(bounds.mHeight));
        for (std::int32_t y = top; y <= bottom; ++y) {
            const std::uint32_t* row = bits + std::size_t(y) * std::size_t(width);
            pixels.insert(pixels.end(), row + left, row + right + 1);
        }
    }
    const bool changed = !(bounds == mCursorLayerBounds && pixels == mCursorLayerPixels);
    // What the next frame clears: the part drawn now.
    mCursorLayerBounds = bounds;
    if (changed) {
        mCursorLayerPixels = std::move(pixels);
        ++mCursorLayerVersion;
    }
    return changed;
}

bool DDInterface::CursorLayerPicture(platform::CursorPicture& out) const
{
    if (mCursorLayerPixels.empty())
        return false;
    if (mBufferWidth <= 0 || mBufferHeight <= 0)
        return false;
    // The layer has the buffer's coordinates; the presentation maps the buffer onto the target
    // rectangle (stretched when the display fills a wider desktop), and the cursor goes with it.
    const auto mapX = [this](std::int32_t x) {
        return mTargetRect.mX + std::int32_t(std::int64_t(x) * mTargetRect.mWidth / mBufferWidth);
    };
    const auto mapY = [this](std::int32_t y) {
        return mTargetRect.mY + std::int32_t(std::int64_t(y) * mTargetRect.mHeight / mBufferHeight);
    };
    const std::int32_t left = mapX(mCursorLayerBounds.mX);
    const std::int32_t top = mapY(mCursorLayerBounds.mY);
    const Rect drawn(left, top, mapX(mCursorLayerBounds.mX + mCursorLayerBounds.mWidth) - left,
                     mapY(mCursorLayerBounds.mY + mCursorLayerBounds.mHeight) - top);
    if (drawn.mWidth <= 0 || drawn.mHeight <= 0)
        return false;
    out.argb = mCursorLayerPixels.data();
    out.width = mCursorLayerBounds.mWidth;
    out.height = mCursorLayerBounds.mHeight;
    // The bounds lie inside the layer, so the whole drawn part shows.
    out.source = ToSurfaceRect(Rect(0, 0, mCursorLayerBounds.mWidth, mCursorLayerBounds.mHeight));
    out.target = ToSurfaceRect(drawn);
    // The top bit keeps these apart from the cursor image's versions.
    out.version = mCursorLayerVersion | (std::uint64_t(1) << 63);
    return true;
}

bool DDInterface::Redraw(const Rect* rect)
{
    ProfiledScope scope("Present");
    CriticalSectionLock lock(mDisplayLock);
    if (!mReady || mScreen == nullptr)
        return false;
    mPresenting = true;

    // A device call that failed during the frame puts the display back in 2D; the application
    // initialises it again.
    const bool in3D = mUse3D && mD3D != nullptr && mRenderDevice != nullptr;
    if (in3D) {
        if (!gD3DDevice.mLastError.empty()) {
            mPresenting = false;
            mUse3D = false;
            return false;
        }
        if (mD3D->mInScene)
            mD3D->EndScene();
        gD3DDevice.mLastError.clear();
    }

    // The screen image draws into the back buffer when it lives in video memory.
    platform::Surface* frame = mScreenInVideoMemory && mBackBuffer != nullptr ? mBackBuffer.get()
                                                                              : mDrawSurface.get();
    Rect source(0, 0, mBufferWidth, mBufferHeight);
    Rect target = mTargetRect;
    if (rect != nullptr && !mAspectAdjusted) {
        source = *rect;
        target = *rect;
    }

    mCursorAreaX = mMouseX;
    mCursorAreaY = mMouseY;
    platform::CursorPicture cursor;
    mCursorShown = CursorLayerPicture(cursor) || CursorPictureAt(mCursorAreaX, mCursorAreaY, cursor);

    const bool lost = mScreen->lost();
    const platform::CursorPicture* shownCursor = mCursorShown ? &cursor : nullptr;
    bool presented = false;
    if (!lost && in3D)
        presented = mScreen->present_texture(mDrawTarget, ToSurfaceRect(source), ToSurfaceRect(target), shownCursor);
    else if (!lost && frame != nullptr)
        presented = mScreen->present(*frame, ToSurfaceRect(source), ToSurfaceRect(target), shownCursor);
    mPresenting = false;
    if (presented)
        return true;

    const char* operation = mWindowedMode ? "Redraw Windowed" : "Redraw FullScreen Flip";
    if (!lost)
        s_log_warning << operation << " failed: " << platform::error_text() << std::endl;
    ReportError(kErrSurfaceLost, operation);
    return false;
}

void DDInterface::UpdateCursorPos(int x, int y)
{
    mMouseX = x;
    mMouseY = y;
    // A presentation under way draws the cursor at this position. The cursor layer moves with the
    // frames that draw it.
    if (mPresenting || CursorLayerInUse())
        return;

    CriticalSectionLock lock(mDisplayLock);
    if (!mReady || mScreen == nullptr)
        return;
    platform::CursorPicture cursor;
    const bool shown = CursorPictureAt(x, y, cursor);
    mCursorAreaX = x;
    mCursorAreaY = y;
    // Without a cursor before and after, the picture on the screen stays as it is.
    if (!shown && !mCursorShown)
        return;
    mCursorShown = shown;
    // A failure shows at the next presentation, which initialises the display again.
    mScreen->represent(shown ? &cursor : nullptr);
}

} // namespace Zest
