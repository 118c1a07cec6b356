/*
 * Provides pixel surfaces in main memory and the maker that checks and creates them.
 * DirectDraw::CheckRequest decides whether a size and format are acceptable; CreateSurface returns
 * its codes, while the Surface constructors turn the same refusals into exceptions. A Surface
 * either owns zeroed pixels or borrows a caller's buffer until OwnPixels copies it. Lock and
 * Unlock only toggle a busy flag that Blt also refuses to work under. Every Lock, writable Pixels
 * call or Blt grows a written box that TakeWrittenArea hands out and clears, and each surface gets
 * a process-unique serial to tell whose box it is.
 */
#include "platform/Surfaces.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Rounds the row up to whole 4-byte groups: width 3 at 24 bits is 9 bytes, giving 12; width 5 at
// 16 bits is 10, giving 12.
std::int64_t RowBytes(std::int32_t width, const PixelFormat& format)
{
    const std::int64_t bytes = std::int64_t(width) * (format.mBitCount / 8);
    return (bytes + 3) & ~std::int64_t(3);
}

// Checks only the outer bounds; Blt pairs it with RectEmpty to reject rectangles whose right or
// bottom is not beyond left or top.
bool RectFits(const SurfaceRect& rect, const Surface& surface)
{
    return rect.mLeft >= 0 && rect.mTop >= 0 && rect.mRight <= surface.GetWidth() &&
           rect.mBottom <= surface.GetHeight();
}

// Counting starts at 1, so no surface gets serial 0; relaxed ordering suffices because only
// uniqueness matters.
std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool RectEmpty(const SurfaceRect& rect)
{
    return rect.mRight <= rect.mLeft || rect.mBottom <= rect.mTop;
}

// For 2- and 3-byte pixels the upper bytes stay zero, so the colour key compares the pixel's own
// bits only.
std::uint32_t ReadPixel(const std::uint8_t* at, int bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, std::size_t(bytes)); // little-endian, as the pixels are stored
    return value;
}

// Source pixel index of each destination pixel along one axis: the one under the destination
// pixel's centre.
std::vector<std::int32_t> NearestMap(std::int32_t sourceStart, std::int32_t sourceLength,
                                     std::int32_t destLength)
{
    // The products are taken in 64 bits so large sizes cannot overflow, and since 2i + 1 < 2 *
    // destLength every index stays below sourceStart + sourceLength. Source 4 onto 2 gives 1, 3;
    // source 2 onto 4 gives 0, 0, 1, 1.
    std::vector<std::int32_t> map(std::size_t(destLength), 0);
    for (std::int32_t i = 0; i < destLength; ++i)
        map[std::size_t(i)] = sourceStart + static_cast<std::int32_t>(
                                                (std::int64_t(2) * i + 1) * sourceLength /
                                                (std::int64_t(2) * destLength));
    return map;
}

void ThrowIfRefused(std::int32_t width, std::int32_t height, const PixelFormat& format)
{
    const Result check = DirectDraw::CheckRequest(width, height, format);
    // Only a direct constructor call can throw here; CreateSurface runs the same check first and
    // returns its code.
    if (check == kErrOutOfMemory)
        throw std::bad_alloc();
    if (check != kResultOk)
        throw std::invalid_argument("a surface needs a positive size and 16, 24 or 32 bits");
}

} // namespace

Surface::Surface(std::int32_t width, std::int32_t height, const PixelFormat& format,
                 std::uint32_t caps)
    : mWidth(width), mHeight(height), mPitch(0), mFormat(format), mCaps(caps), mSerial(NextSerial())
{
    ThrowIfRefused(width, height, format);
    // Computed only after the check, which bounds the row so that pitch times height stays within
    // kMaxSurfaceBytes and fits the int32.
    mPitch = static_cast<std::int32_t>(RowBytes(width, format));
    // The empty parentheses value-initialise the buffer, which is why new pixels start zeroed.
    mOwnedPixels.reset(new std::uint8_t[std::size_t(mPitch) * std::size_t(height)]());
    mPixels = mOwnedPixels.get();
}

Surface::Surface(std::int32_t width, std::int32_t height, const PixelFormat& format,
                 std::uint32_t caps, std::uint8_t* pixels, std::int32_t pitch)
    : mWidth(width), mHeight(height), mPitch(pitch), mFormat(format), mCaps(caps), mPixels(pixels),
      mSerial(NextSerial())
{
    ThrowIfRefused(width, height, format);
    // mOwnedPixels stays null here, so OwnsPixels is false until OwnPixels copies the buffer.
    if (pixels == nullptr || pitch < RowBytes(width, format))
        throw std::invalid_argument("borrowed pixels need memory and a pitch of a whole row");
}

void Surface::OwnPixels()
{
    if (OwnsPixels())
        return;
    // Copies pitch times height bytes, so the borrowed buffer must include the padding of its last
    // row as well.
    const std::size_t bytes = std::size_t(mPitch) * std::size_t(mHeight);
    std::unique_ptr<std::uint8_t[]> own(new std::uint8_t[bytes]);
    std::memcpy(own.get(), mPixels, bytes);
    // The copy is complete before the pointers change; a throwing new leaves the surface still
    // borrowing.
    mOwnedPixels = std::move(own);
    mPixels = mOwnedPixels.get();
}

SurfaceDesc Surface::GetSurfaceDesc() const
{
    SurfaceDesc desc;
    desc.mWidth = mWidth;
    desc.mHeight = mHeight;
    desc.mPitch = mPitch;
    desc.mFormat = mFormat;
    desc.mCaps = mCaps;
    return desc;
}

Result Surface::Lock(SurfaceDesc& out)
{
    if (mLocked)
        return kErrSurfaceBusy;
    // Field by field into the caller's description: every surface routine locks, most of them to
    // draw a few pixels, and a temporary copied over the description cost more than the rest.
    out.mWidth = mWidth;
    out.mHeight = mHeight;
    out.mPitch = mPitch;
    out.mPixels = mPixels;
    out.mFormat = mFormat;
    out.mCaps = mCaps;
    mLocked = true;
    // The whole surface counts as written at once, because the caller may change any pixel through
    // the pointer.
    mWritten = {0, 0, mWidth, mHeight};
    return kResultOk;
}

SurfaceRect Surface::TakeWrittenArea()
{
    const SurfaceRect written = mWritten;
    mWritten = {};
    // Empty boxes are normalised to all zeros, so callers can test a single form.
    return RectEmpty(written) ? SurfaceRect{} : written;
}

Result Surface::Unlock()
{
    if (!mLocked)
        return kErrNotLocked;
    mLocked = false;
    return kResultOk;
}

void Surface::SetColorKey(std::uint32_t low, std::uint32_t high)
{
    mHasColorKey = true;
    mKeyLow = low;
    mKeyHigh = high;
}

void Surface::ClearColorKey()
{
    mHasColorKey = false;
    mKeyLow = 0;
    mKeyHigh = 0;
}

Result Surface::Blt(const SurfaceRect* destRect, Surface* source, const SurfaceRect* sourceRect,
                    std::uint32_t flags)
{
    if (source == nullptr)
        return kErrInvalidParams;
    if (mLocked || source->mLocked)
        return kErrSurfaceBusy;
    if (!(mFormat == source->mFormat))
        return kErrInvalidPixelFormat;

    const SurfaceRect dest = destRect != nullptr ? *destRect : SurfaceRect{0, 0, mWidth, mHeight};
    const SurfaceRect src = sourceRect != nullptr
                                ? *sourceRect
                                : SurfaceRect{0, 0, source->mWidth, source->mHeight};
    // All checks come before mWritten changes or any pixel moves, so a refused copy leaves the
    // surface untouched.
    if (RectEmpty(dest) || RectEmpty(src) || !RectFits(dest, *this) || !RectFits(src, *source))
        return kErrInvalidRect;

    const bool keyed = (flags & kBltKeySrc) != 0;
    if (keyed && !source->mHasColorKey)
        return kErrNoColorKey;
    // Grows the box to cover both: written {0,0,10,10} plus dest {20,5,30,15} gives {0,0,30,15}. A
    // keyed copy counts its whole rectangle even if it skips pixels.
    if (RectEmpty(mWritten))
        mWritten = dest;
    else
        mWritten = {std::min(mWritten.mLeft, dest.mLeft), std::min(mWritten.mTop, dest.mTop),
                    std::max(mWritten.mRight, dest.mRight), std::max(mWritten.mBottom, dest.mBottom)};

    const int bytes = mFormat.mBitCount / 8;
    const std::int32_t destWidth = dest.mRight - dest.mLeft;
    const std::int32_t destHeight = dest.mBottom - dest.mTop;
    const std::int32_t srcWidth = src.mRight - src.mLeft;
    const std::int32_t srcHeight = src.mBottom - src.mTop;

    // A copy within one surface reads a snapshot of the source rows, so overlapping rectangles
    // copy the picture as it was.
    const std::uint8_t* srcPixels = source->mPixels;
    std::int32_t srcPitch = source->mPitch;
    std::int32_t srcOriginX = 0;
    std::int32_t srcOriginY = 0;
    std::vector<std::uint8_t> snapshot;
    if (source == this) {
        // The snapshot is packed without padding and holds only the source rectangle; the origins
        // make sourceRow(src.mTop) and sourceColumn(src.mLeft) land on its first byte.
        srcPitch = static_cast<std::int32_t>(std::int64_t(srcWidth) * bytes);
        snapshot.resize(std::size_t(srcPitch) * std::size_t(srcHeight));
        for (std::int32_t y = 0; y < srcHeight; ++y)
            std::memcpy(snapshot.data() + std::size_t(y) * std::size_t(srcPitch),
                        mPixels + std::ptrdiff_t(src.mTop + y) * mPitch +
                            std::ptrdiff_t(src.mLeft) * bytes,
                        std::size_t(srcPitch));
        srcPixels = snapshot.data();
        srcOriginX = src.mLeft;
        srcOriginY = src.mTop;
    }
    auto sourceRow = [&](std::int32_t y) {
        return srcPixels + std::ptrdiff_t(y - srcOriginY) * srcPitch;
    };
    auto sourceColumn = [&](std::int32_t x) { return std::ptrdiff_t(x - srcOriginX) * bytes; };

    // A key range with low above high matches no value, so a keyed copy then copies every pixel.
    const std::uint32_t keyLow = source->mKeyLow;
    const std::uint32_t keyHigh = source->mKeyHigh;

    // Equal sizes copy whole rows at once; only the keyed case needs to test pixel by pixel.
    if (destWidth == srcWidth && destHeight == srcHeight) {
        for (std::int32_t y = 0; y < destHeight; ++y) {
            const std::uint8_t* from = sourceRow(src.mTop + y) + sourceColumn(src.mLeft);
            std::uint8_t* to =
                mPixels + std::ptrdiff_t(dest.mTop + y) * mPitch +
                std::ptrdiff_t(dest.mLeft) * bytes;
            if (!keyed) {
                std::memmove(to, from, std::size_t(destWidth) * std::size_t(bytes));
                continue;
            }
            for (std::int32_t x = 0; x < destWidth; ++x, from += bytes, to += bytes) {
                const std::uint32_t value = ReadPixel(from, bytes);
                if (value < keyLow || value > keyHigh)
                    std::memcpy(to, from, std::size_t(bytes));
            }
        }
        return kResultOk;
    }

    // Both maps are built once per call, so each destination pixel costs a table lookup rather
    // than a division.
    const std::vector<std::int32_t> columns = NearestMap(src.mLeft, srcWidth, destWidth);
    const std::vector<std::int32_t> rows = NearestMap(src.mTop, srcHeight, destHeight);
    for (std::int32_t y = 0; y < destHeight; ++y) {
        const std::uint8_t* fromRow = sourceRow(rows[std::size_t(y)]);
        std::uint8_t* to = mPixels + std::ptrdiff_t(dest.mTop + y) * mPitch +
                           std::ptrdiff_t(dest.mLeft) * bytes;
        for (std::int32_t x = 0; x < destWidth; ++x, to += bytes) {
            const std::uint8_t* from = fromRow + sourceColumn(columns[std::size_t(x)]);
            if (keyed) {
                const std::uint32_t value = ReadPixel(from, bytes);
                if (value >= keyLow && value <= keyHigh)
                    continue;
            }
            std::memcpy(to, from, std::size_t(bytes));
        }
    }
    return kResultOk;
}

DirectDraw::DirectDraw(const PixelFormat& displayFormat) : mDisplayFormat(displayFormat) {}

Result DirectDraw::CheckRequest(std::int32_t width, std::int32_t height,
                                const PixelFormat& format)
{
    if (width < 1 || height < 1)
        return kErrInvalidParams;
    if (format.mBitCount != 16 && format.mBitCount != 24 && format.mBitCount != 32)
        return kErrInvalidPixelFormat;
    const std::uint64_t pixelBits =
        format.mBitCount == 32 ? 0xFFFFFFFFull : (std::uint64_t(1) << format.mBitCount) - 1;
    if (((std::uint64_t(format.mRMask) | format.mGMask | format.mBMask) & ~pixelBits) != 0)
        return kErrInvalidPixelFormat;
    // For 32 bits at width 8192 the row is 32768 bytes: height 8192 allows exactly 32768 and
    // passes, height 8193 allows 32764 and is refused.
    if (RowBytes(width, format) > kMaxSurfaceBytes / height) // no overflow on the way
        return kErrOutOfMemory;
    return kResultOk;
}

Result DirectDraw::CreateSurface(const SurfaceRequest& request, SurfacePtr& out)
{
    // Cleared first so every failing return leaves out null.
    out.reset();
    const PixelFormat& format = request.mHasFormat ? request.mFormat : mDisplayFormat;
    const Result check = CheckRequest(request.mWidth, request.mHeight, format);
    if (check != kResultOk)
        return check;
    // Sizes and formats were checked above, so only an allocation failure can still arise, and it
    // becomes kErrOutOfMemory instead of an exception.
    try {
        out = std::make_shared<Surface>(request.mWidth, request.mHeight, format, request.mCaps);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kResultOk;
}

} // namespace platform
