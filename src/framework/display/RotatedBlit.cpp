#include "framework/display/RotatedBlit.h"

#include <algorithm>
#include <cmath>

namespace Zest {

namespace {

// Toward zero, as the C++ conversion does, but defined for values outside int32 (they saturate)
// and for NaN (0): in range nothing changes.
std::int32_t TruncToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return std::int32_t(value);
}

enum class AxisRule { Skip, Bilinear, WholePixels };

// Narrows [first, last] to the pixels n of a row whose coordinate start + n * step (16.16) may be
// sampled along an axis of size source pixels (columns: u, else v); Skip when none of the row may.
AxisRule NarrowAxis(bool columns, std::int64_t start, std::int64_t step, std::int32_t size,
                    std::int64_t& first, std::int64_t& last)
{
    const std::int64_t size16 = std::int64_t(size) << 16;
    // A step of a whole pixel, or none (no turn, a quarter or a half turn): every pixel of the row
    // has the same fraction, and each is drawn whose weighted samples lie inside. On whole pixels
    // (a fraction of 0, or 1, which the weights take alike) the next pixel has no weight, so the
    // source's last pixel is drawn too.
    if (step == 0 || step == 0x10000 || step == -0x10000) {
        const bool whole = (start & 0xFFFE) == 0;
        const std::int64_t top = whole ? size16 - 0x10000 + 1 : size16 - 0x10000 - 1;
        const AxisRule drawn = whole ? AxisRule::WholePixels : AxisRule::Bilinear;
        if (step == 0)
            return start >= 0 && start <= top ? drawn : AxisRule::Skip;
        if (step > 0) {
            if (start > top)
                return AxisRule::Skip;
            if (start < 0)
                first = std::max(first, (0x10000 - 1 - start) / 0x10000);
            last = std::min(last, (top - start) / 0x10000);
        } else {
            if (start < 0)
                return AxisRule::Skip;
            if (start > top)
                first = std::max(first, (start - top + 0x10000 - 1) / 0x10000);
            last = std::min(last, start / 0x10000);
        }
        return drawn;
    }

    // Any other turn: every pixel's four samples lie inside, a half pixel at some edges left out.
    // In 64 bits: in range the quotients are those of 32-bit division (both truncate toward zero),
    // and wild starts or wide sources cannot overflow.
    if (step < 0) {
        if (start < 0)
            return AxisRule::Skip;
        first = std::max(first, (size16 - start - 0x27FFF) / step);
        // A falling u ends at half a pixel, a falling v at v = 0.
        last = std::min(last, columns ? (0x7FFF - start) / step : -(start / step));
        return AxisRule::Bilinear;
    }
    if ((start >> 16) >= std::int64_t(size) - 1)
        return AxisRule::Skip;
    first = std::max(first, (0x10000 - start) / step);
    last = std::min(last, (size16 - start - 0x17FFF) / step);
    return AxisRule::Bilinear;
}

} // namespace

bool ComputeRotatedBounds(float x, float y, const Rect& sourceRect, const Rect& clip, double angle,
                          float centerX, float centerY, RectD& bounds)
{
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    const float w = float(sourceRect.mWidth);
    const float h = float(sourceRect.mHeight);
    const float cornerX[4] = {0.0f, w, w, 0.0f};
    const float cornerY[4] = {0.0f, 0.0f, h, h};

    float minX = 1e7f;
    float minY = 1e7f;
    float maxX = -1e7f;
    float maxY = -1e7f;
    for (int k = 0; k < 4; ++k) {
        const float px = cornerX[k] - centerX;
        const float py = cornerY[k] - centerY;
        const float cx = x + centerX + px * c + py * s;
        const float cy = y + centerY + py * c - px * s;
        if (cx < minX)
            minX = cx;
        if (cy < minY)
            minY = cy;
        if (cx > maxX)
            maxX = cx;
        if (cy > maxY)
            maxY = cy;
    }

    const RectD covered(minX, minY, maxX - minX, maxY - minY);
    const RectD cut = covered.Intersection(
        RectD(double(clip.mX), double(clip.mY), double(clip.mWidth), double(clip.mHeight)));
    // Written so that NaN counts as empty.
    if (!(cut.mWidth > 0.0) || !(cut.mHeight > 0.0))
        return false;
    bounds = cut;
    return true;
}

RotatedRows::RotatedRows(const RectD& bounds, float x, float y, std::int32_t sourceWidth,
                         std::int32_t sourceHeight, double angle, float centerX, float centerY,
                         std::int32_t destWidth, std::int32_t destHeight)
    : mCos(std::cos(angle)), mSin(std::sin(angle)), mCenterY(centerY), mY(y),
      mSourceWidth(sourceWidth), mSourceHeight(sourceHeight), mDestWidth(std::max(destWidth, 0)),
      mDestHeight(std::max(destHeight, 0))
{
    // |cos| and |sin| are at most 1, so the steps stay within one pixel (the span rules rely on
    // it); a NaN angle gives steps of 0 and bounds that are never non-empty.
    mDu = TruncToInt32(mCos * 65536.0);
    mDv = TruncToInt32(mSin * 65536.0);
    mBx = TruncToInt32(bounds.mX);
    mBy = TruncToInt32(bounds.mY);
    mLastColumn = TruncToInt32(bounds.mWidth - 1.0);
    const double dx0 = double(mBx) - double(centerX) - double(x);
    mUBase = double(centerX) + mCos * dx0;
    mVBase = double(centerY) + mSin * dx0;
    // Rows i = 0, 1, ... while i < height.
    const double rows = std::ceil(bounds.mHeight);
    mRowCount = rows > 0.0 ? TruncToInt32(std::min(rows, double(mDestHeight) + 1.0)) : 0;
}

bool RotatedRows::Span(std::int32_t i, RotatedSpan& span) const
{
    const std::int32_t row = mBy + i;
    if (row < 0 || row >= mDestHeight)
        return false;
    const double dy = double(row) - mCenterY - mY;
    const std::int32_t uStart = TruncToInt32((mUBase - mSin * dy) * 65536.0);
    const std::int32_t vStart = TruncToInt32((mVBase + mCos * dy) * 65536.0);

    std::int64_t first = 0;
    std::int64_t last = mLastColumn;
    const AxisRule u = NarrowAxis(true, uStart, mDu, mSourceWidth, first, last);
    if (u == AxisRule::Skip)
        return false;
    const AxisRule v = NarrowAxis(false, vStart, mDv, mSourceHeight, first, last);
    if (v == AxisRule::Skip)
        return false;

    // The destination's own edges, for callers whose clip reached outside it.
    first = std::max(first, -std::int64_t(mBx));
    last = std::min(last, std::int64_t(mDestWidth) - 1 - mBx);
    if (first > last)
        return false;

    span.mRow = row;
    span.mColumn = std::int32_t(mBx + first);
    span.mCount = std::int32_t(last - first + 1);
    span.mU = std::int32_t(std::int64_t(uStart) + first * mDu);
    span.mV = std::int32_t(std::int64_t(vStart) + first * mDv);
    span.mEdgeHead = 0;
    span.mEdgeTail = 0;
    // Only on whole pixels does a span reach the last column or row: with a step, at its end toward
    // the step (one pixel); without one, the whole span or none of it.
    const auto markEdge = [&](AxisRule rule, std::int64_t start, std::int64_t step, std::int32_t size) {
        if (rule != AxisRule::WholePixels)
            return;
        const std::int64_t lastPixel = std::int64_t(size) - 1;
        if (step == 0) {
            if ((start >> 16) == lastPixel)
                span.mEdgeHead = span.mCount;
        } else if (step > 0) {
            if (((start + last * step) >> 16) == lastPixel)
                span.mEdgeTail = 1;
        } else if (((start + first * step) >> 16) == lastPixel) {
            span.mEdgeHead = std::max(span.mEdgeHead, std::int32_t(1));
        }
    };
    markEdge(u, uStart, mDu, mSourceWidth);
    markEdge(v, vStart, mDv, mSourceHeight);
    if (span.mEdgeHead + span.mEdgeTail >= span.mCount) {
        span.mEdgeHead = span.mCount;
        span.mEdgeTail = 0;
    }
    return true;
}

} // namespace Zest
