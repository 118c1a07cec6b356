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

    // In 64 bits: in range the quotients are those of 32-bit division (both truncate toward
    // zero), and wild starts or wide sources cannot overflow.
    const std::int64_t u0 = uStart;
    const std::int64_t v0 = vStart;
    const std::int64_t du = mDu;
    const std::int64_t dv = mDv;
    const std::int64_t width16 = std::int64_t(mSourceWidth) << 16;
    const std::int64_t height16 = std::int64_t(mSourceHeight) << 16;
    std::int64_t first = 0;
    std::int64_t last = mLastColumn;

    if (du < 0) {
        if (u0 < 0)
            return false;
        first = std::max(first, (width16 - u0 - 0x27FFF) / du);
        last = std::min(last, (0x7FFF - u0) / du);
    } else if (du > 0) {
        if ((u0 >> 16) >= std::int64_t(mSourceWidth) - 1)
            return false;
        first = std::max(first, (0x10000 - u0) / du);
        last = std::min(last, (width16 - u0 - 0x17FFF) / du);
    } else if (u0 < 0 || u0 >= width16 - 0x10000) {
        return false;
    }

    if (dv < 0) {
        if (v0 < 0)
            return false;
        first = std::max(first, (height16 - v0 - 0x27FFF) / dv);
        // Ends at v = 0, where the falling u rule ends at half a pixel.
        last = std::min(last, -(v0 / dv));
    } else if (dv > 0) {
        if ((v0 >> 16) >= std::int64_t(mSourceHeight) - 1)
            return false;
        first = std::max(first, (0x10000 - v0) / dv);
        last = std::min(last, (height16 - v0 - 0x17FFF) / dv);
    } else if (v0 < 0 || v0 >= height16 - 0x10000) {
        return false;
    }

    // The destination's own edges, for callers whose clip reached outside it.
    first = std::max(first, -std::int64_t(mBx));
    last = std::min(last, std::int64_t(mDestWidth) - 1 - mBx);
    if (first > last)
        return false;

    span.mRow = row;
    span.mColumn = std::int32_t(mBx + first);
    span.mCount = std::int32_t(last - first + 1);
    span.mU = std::int32_t(u0 + first * du);
    span.mV = std::int32_t(v0 + first * dv);
    return true;
}

} // namespace Zest
