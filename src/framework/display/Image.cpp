/*
 * Implements the base image and its animation record. AnimInfo::Compute turns a partly filled
 * record into a consistent one: cel count, ping-pong frame map, per-frame delays and total time.
 * The image owns its AnimInfo through a raw pointer; the copy constructor and CopyCelLayout
 * deep-copy it, and the destructor frees it. The cel getters divide the image into the mNumCols by
 * mNumRows grid. The drawing virtuals here draw nothing, except DrawRect and FillSpans, which
 * break their work into FillRect calls so that an override of FillRect makes them draw.
 */
#include "framework/display/Image.h"

#include <algorithm>
#include <cstdint>

namespace Zest {

namespace {

// Returns a new heap copy that the caller owns, or null when there is no record to copy.
AnimInfo* CopyAnimation(const AnimInfo* animation)
{
    return animation != nullptr ? new AnimInfo(*animation) : nullptr;
}

} // namespace

void AnimInfo::Compute(int numCels, int beginFrameTime, int endFrameTime)
{
    mNumCels = std::max(numCels, 1);
    // Clamping to at least 1 lets every later delay fall back to a positive value.
    mFrameDelay = std::max(mFrameDelay, 1);

    // Ping-pong with 4 cels gives the map 0,1,2,3,2,1, so mNumCels becomes 6.
    if (mAnimType == 2 && mNumCels > 1) {
        // There and back, without showing either end twice in a row.
        mFrameMap.clear();
        for (int i = 0; i < mNumCels; ++i)
            mFrameMap.push_back(i);
        for (int i = mNumCels - 2; i >= 1; --i)
            mFrameMap.push_back(i);
    }
    // A frame map, whether given by the caller or built above, sets the frame count.
    if (!mFrameMap.empty())
        mNumCels = static_cast<std::int32_t>(mFrameMap.size());

    if (beginFrameTime > 0) {
        if (mPerFrameDelay.empty())
            mPerFrameDelay.resize(1, 0);
        mPerFrameDelay[0] = beginFrameTime;
    }
    if (endFrameTime > 0) {
        // The vector is grown to the frame count so that the last frame has a slot; the zeros
        // added here become mFrameDelay below.
        if (mPerFrameDelay.size() < static_cast<std::size_t>(mNumCels))
            mPerFrameDelay.resize(static_cast<std::size_t>(mNumCels), 0);
        mPerFrameDelay[static_cast<std::size_t>(mNumCels) - 1] = endFrameTime;
    }

    // Summed wide: delays come from data files, and the total only saturates.
    std::int64_t total = 0;
    if (mPerFrameDelay.empty()) {
        total = std::int64_t{mFrameDelay} * mNumCels;
    } else {
        // The vector is cut or padded to the frame count. For example, delays {5,0} with 3 frames
        // and mFrameDelay 3 become {5,3,3}, for a total of 11.
        mPerFrameDelay.resize(static_cast<std::size_t>(mNumCels), 0);
        for (std::int32_t& delay : mPerFrameDelay) {
            if (delay < 1)
                delay = mFrameDelay;
            total += delay;
        }
    }
    mTotalAnimTime = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

Image::Image() = default;

Image::Image(const Image& other)
    : mFilePath(other.mFilePath),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mNumRows(other.mNumRows),
      mNumCols(other.mNumCols),
      mAnimation(CopyAnimation(other.mAnimation))
{
}

Image::~Image()
{
    delete mAnimation;
}

// A grid of zero rows or columns (a bad "rows" or "cols" value) has cels of size 0 instead of
// dividing by zero.
std::int32_t Image::GetCelWidth() const
{
    return mNumCols != 0 ? mWidth / mNumCols : 0;
}

std::int32_t Image::GetCelHeight() const
{
    return mNumRows != 0 ? mHeight / mNumRows : 0;
}

Rect Image::GetCelRect(std::int32_t cel) const
{
    const std::int32_t celWidth = GetCelWidth();
    const std::int32_t celHeight = GetCelHeight();
    // With no columns, every cel number maps to the first cel, which is 0 by 0.
    if (mNumCols == 0)
        return Rect(0, 0, celWidth, celHeight);
    // For example, with 4 columns and 16 by 8 cels, cel 6 is column 2, row 1, at (32, 8).
    return Rect(celWidth * (cel % mNumCols), celHeight * (cel / mNumCols), celWidth, celHeight);
}

Rect Image::GetCelRect(std::int32_t column, std::int32_t row) const
{
    const std::int32_t celWidth = GetCelWidth();
    const std::int32_t celHeight = GetCelHeight();
    return Rect(column * celWidth, row * celHeight, celWidth, celHeight);
}

void Image::CopyCelLayout(const Image& other)
{
    mNumCols = other.mNumCols;
    mNumRows = other.mNumRows;
    // Copying from itself keeps its own record instead of replacing it with a copy of itself.
    if (&other == this)
        return;
    AnimInfo* copy = CopyAnimation(other.mAnimation);
    delete mAnimation;
    mAnimation = copy;
}

bool Image::FillPolygon(const PolygonPoint*, int, const Rect*, const Color&, int, int, int, int)
{
    return false;
}

void Image::FillRect(const Rect&, const Color&, int) {}

void Image::DrawRect(const Rect& rect, const Color& color, int drawMode)
{
    // A 10 by 5 rect fills rows y=0 and y=5 at x 0..10, then columns x=0 and x=10 at y 1..4, so
    // each corner pixel is filled once.
    FillRect(Rect(rect.mX, rect.mY, rect.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(rect.mX, rect.mY + rect.mHeight, rect.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(rect.mX, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
    FillRect(Rect(rect.mX + rect.mWidth, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, int) {}

void Image::DrawAntiAliasedLine(double, double, double, double, const Color&, int) {}

void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode)
{
    // Draws only as much as FillRect does; the base FillRect draws nothing.
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, drawMode);
}

void Image::FillSpansCoverage(const Span*, int, const Color&, int, const std::uint8_t*, int, int,
                              int, int)
{
}

void Image::BlitImage(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BlitImageF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}

void Image::BlitImageRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int,
                             double, float, float)
{
}

void Image::BlitImageStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                               bool)
{
}

void Image::BlitImageMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int,
                            const Rect&, bool)
{
}

void Image::BlitTrianglesTextured(Image*, const TriVertex*, int, const Rect&, const Color&, int,
                                  float, float, bool)
{
}

void Image::BlitImageMirrored(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BlitImageStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&,
                                       int, bool)
{
}

} // namespace Zest
