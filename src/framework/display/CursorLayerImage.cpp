/*
 * Keeps, in four bounds, the smallest rectangle inside the image that covers every drawing call
 * since TakeDrawnArea last ran. Each override marks an area and then hands the call to MemoryImage
 * unchanged, except SetBits, which marks afterwards because it sets the image's size. Mark clips
 * to the image and grows the bounds, while MarkBox first turns fractional or out-of-range
 * coordinates into whole pixels with a margin. TakeDrawnArea hands back the bounds and resets them
 * to empty.
 */
#include "framework/display/CursorLayerImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zest {

namespace {

// A coordinate held to the int range (far-off or not-a-number ones mark the whole image).
std::int64_t Held(double value, bool up)
{
    // Only NaN compares unequal to itself; it becomes the far int32 end in the rounding direction,
    // so a NaN edge reaches the image's border once clipped.
    if (!(value == value))
        return up ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    // Rounds outward so the box covers partly touched pixels: 3.2 gives 3 as a left or top edge
    // and 4 as a right or bottom edge; infinities are then clamped to the int32 range.
    const double whole = up ? std::ceil(value) : std::floor(value);
    return std::int64_t(std::clamp(whole, -2147483648.0, 2147483647.0));
}

} // namespace

Rect CursorLayerImage::TakeDrawnArea()
{
    // All zeros is the empty state, so resetting to zeros is enough for the next Mark to start
    // afresh.
    const Rect drawn = mRight > mLeft && mBottom > mTop ? Rect(mLeft, mTop, mRight - mLeft, mBottom - mTop) : Rect();
    mLeft = mTop = mRight = mBottom = 0;
    return drawn;
}

void CursorLayerImage::Mark(const Rect& area)
{
    const Rect inside = area.Intersection(Rect(0, 0, mWidth, mHeight));
    if (inside.mWidth <= 0 || inside.mHeight <= 0)
        return;
    // When nothing is marked yet the bounds are replaced, not joined; a union with the reset zeros
    // would stretch the area to the origin.
    if (mRight <= mLeft || mBottom <= mTop) {
        mLeft = inside.mX;
        mTop = inside.mY;
        mRight = inside.mX + inside.mWidth;
        mBottom = inside.mY + inside.mHeight;
        return;
    }
    mLeft = std::min(mLeft, inside.mX);
    mTop = std::min(mTop, inside.mY);
    mRight = std::max(mRight, inside.mX + inside.mWidth);
    mBottom = std::max(mBottom, inside.mY + inside.mHeight);
}

void CursorLayerImage::MarkBox(double left, double top, double right, double bottom, int margin, const Rect* clip)
{
    // Clamping to -1 and to size + 1 keeps every value within int32 for the casts below while
    // still reaching past the image, which Mark then clips. Example: left 10.4 with margin 1 gives
    // 10 - 1 = 9, and right 20.2 gives 21 + 1 = 22, so the box is x 9, width 13.
    const std::int64_t x0 = std::max<std::int64_t>(Held(left, false) - margin, -1);
    const std::int64_t y0 = std::max<std::int64_t>(Held(top, false) - margin, -1);
    const std::int64_t x1 = std::min<std::int64_t>(Held(right, true) + margin, std::int64_t(mWidth) + 1);
    const std::int64_t y1 = std::min<std::int64_t>(Held(bottom, true) + margin, std::int64_t(mHeight) + 1);
    // A box that is inverted or of zero size marks nothing.
    if (x1 <= x0 || y1 <= y0)
        return;
    const Rect box(std::int32_t(x0), std::int32_t(y0), std::int32_t(x1 - x0), std::int32_t(y1 - y0));
    Mark(clip != nullptr ? box.Intersection(*clip) : box);
}

void CursorLayerImage::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    Mark(rect);
    MemoryImage::FillRect(rect, color, drawMode);
}

void CursorLayerImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // The end points' bounding box with one whole pixel around it; the anti-aliased form below
    // uses two.
    MarkBox(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 1);
    MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
}

void CursorLayerImage::DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                                           int drawMode)
{
    MarkBox(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 2);
    MemoryImage::DrawAntiAliasedLine(x1, y1, x2, y2, color, drawMode);
}

void CursorLayerImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                         const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                                         int callerData)
{
    // Each span marks a row one pixel high; null spans mark nothing.
    for (int i = 0; spans != nullptr && i < count; ++i)
        Mark(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1));
    MemoryImage::FillSpansCoverage(spans, count, color, drawMode, coverage, coverX, coverY, coverStride,
                                   callerData);
}

void CursorLayerImage::BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                                 int drawMode)
{
    // The destination rectangle at the source rectangle's size; Mark clips it to the image.
    Mark(Rect(x, y, sourceRect.mWidth, sourceRect.mHeight));
    MemoryImage::BlitImage(source, x, y, sourceRect, color, drawMode);
}

void CursorLayerImage::BlitImageF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                                  const Color& color, int drawMode)
{
    MarkBox(x, y, double(x) + sourceRect.mWidth, double(y) + sourceRect.mHeight, 1, &clip);
    MemoryImage::BlitImageF(source, x, y, sourceRect, clip, color, drawMode);
}

void CursorLayerImage::BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                                        const Color& color, int drawMode, double angle, float centerX,
                                        float centerY)
{
    RectD bounds;
    // The rotated bounds are marked only when GetRotatedBounds reports them; the blit runs either
    // way.
    if (GetRotatedBounds(x, y, sourceRect, clip, angle, bounds, centerX, centerY))
        MarkBox(bounds.mX, bounds.mY, bounds.mX + bounds.mWidth, bounds.mY + bounds.mHeight, 1, &clip);
    MemoryImage::BlitImageRotated(source, x, y, sourceRect, clip, color, drawMode, angle, centerX, centerY);
}

void CursorLayerImage::BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                                          const Rect& clip, const Color& color, int drawMode, bool nearest)
{
    Mark(destRect.Intersection(clip));
    MemoryImage::BlitImageStretched(source, destRect, sourceRect, clip, color, drawMode, nearest);
}

void CursorLayerImage::BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                                       const Color& color, int drawMode, const Rect& sourceRect, bool linearFilter)
{
    // The whole clip is marked, since where the matrix sends the source is not worked out here.
    Mark(clip);
    MemoryImage::BlitImageMatrix(source, x, y, matrix, clip, color, drawMode, sourceRect, linearFilter);
}

void CursorLayerImage::BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count, const Rect& clip,
                                             const Color& color, int drawMode, float offsetX, float offsetY,
                                             bool linearFilter)
{
    Mark(clip);
    MemoryImage::BlitTrianglesTextured(source, triangles, count, clip, color, drawMode, offsetX, offsetY,
                                       linearFilter);
}

void CursorLayerImage::SetBits(const std::uint32_t* bits, std::int32_t width, std::int32_t height, bool analyse)
{
    MemoryImage::SetBits(bits, width, height, analyse);
    // Marked after the call, since SetBits may change mWidth and mHeight, which Mark clips
    // against.
    Mark(Rect(0, 0, mWidth, mHeight));
}

} // namespace Zest
