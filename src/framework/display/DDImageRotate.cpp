// The rotated blit of a display image: routed to memory when the picture needs alpha, else drawn
// with the shared bilinear core straight into the locked 16- or 32-bit surface. A surface has no
// alpha, so every pixel of every span is rewritten; fixed-layout loops serve 565, 555 and XRGB8888
// with the usual channel order, general-mask loops every other layout.
#include "framework/display/DDImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/RotatedBlit.h"

namespace Zest {

namespace {

using std::uint16_t;
using std::uint32_t;

uint32_t Channel(std::int32_t value)
{
    return uint32_t(std::clamp(value, 0, 255));
}

// What the general-mask loops read once per call: masks of the locked surface, shifts and widths
// of the display.
struct Layout {
    uint32_t mMask[3];
    uint32_t mShift[3];
    uint32_t mWidth[3];
};

// Normal mode, any layout: the sample over the destination weighted by 256 - coverage.
template <class PixelT, bool kColour>
struct GeneralNormal {
    Layout mLayout;
    uint32_t mValueShift[3]; // white: 16 - width; colour: 24 - width (blue 16 - width)
    uint32_t mFactor[3];     // colour channel + 1

    void operator()(PixelT& pixel, const RotatedSample& s) const
    {
        const uint32_t d = pixel;
        const uint32_t keep = 256 - s.mCoverage;
        uint32_t value[3];
        if constexpr (kColour) {
            value[0] = (s.mRed * mFactor[0]) >> mValueShift[0];
            value[1] = (s.mGreen * mFactor[1]) >> mValueShift[1];
            value[2] = ((s.mBlue >> 8) * mFactor[2]) >> mValueShift[2];
        } else {
            value[0] = s.mRed >> mValueShift[0];
            value[1] = s.mGreen >> mValueShift[1];
            value[2] = s.mBlue >> mValueShift[2];
        }
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mLayout.mMask[c];
            out += (value[c] << mLayout.mShift[c]) + ((((d & m) * keep) >> 8) & m);
        }
        pixel = PixelT(out);
    }
};

// White over 565 or 555: all three destination fields weighted by one 5-bit factor.
template <bool k565>
struct Spread16White {
    void operator()(uint16_t& pixel, const RotatedSample& s) const
    {
        constexpr uint32_t kSpread = k565 ? 0x07E0F81Fu : 0x03E07C1Fu;
        const uint32_t d = pixel;
        uint32_t t = ((((d | d << 16) & kSpread) * ((256 - s.mCoverage) >> 3)) >> 5) & kSpread;
        const uint32_t p = (s.mRed >> 8) << 16 | (s.mGreen >> 8) << 8 | (s.mBlue >> 8);
        if constexpr (k565)
            t += ((p & 0xFC00u) << 11) + ((p >> 3) & 0x1Fu) + ((p >> 8) & 0xF800u);
        else
            t += ((p & 0xF800u) << 10) + ((p >> 3) & 0x1Fu) + ((p >> 9) & 0x7C00u);
        pixel = uint16_t(t | (t >> 16));
    }
};

// White over XRGB8888: red and blue weighted together.
struct Xrgb8888White {
    void operator()(uint32_t& pixel, const RotatedSample& s) const
    {
        const uint32_t d = pixel;
        const uint32_t keep = 256 - s.mCoverage;
        pixel = ((s.mRed >> 8) << 16 | (s.mGreen >> 8) << 8 | (s.mBlue >> 8)) +
                ((((d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu) +
                ((((d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u);
    }
};

// Additive, any layout, white or not (white multiplies by 255 too): each channel through the
// display's saturation table.
template <class PixelT>
struct Additive {
    Layout mLayout;
    uint32_t mFactor[3]; // colour channel * alpha / 255
    const std::int32_t* mTable[3];

    void operator()(PixelT& pixel, const RotatedSample& s) const
    {
        const uint32_t d = pixel;
        const uint32_t value[3] = {
            ((s.mRed >> (16 - mLayout.mWidth[0])) * mFactor[0]) >> 8,
            (s.mGreen * mFactor[1]) >> (24 - mLayout.mWidth[1]),
            (s.mBlue * mFactor[2]) >> (24 - mLayout.mWidth[2]),
        };
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t field = (d & mLayout.mMask[c]) >> mLayout.mShift[c];
            out += uint32_t(mTable[c][value[c] + field]) << mLayout.mShift[c];
        }
        pixel = PixelT(out);
    }
};

#if defined(__SSE2__)
// A draw without a turn onto XRGB8888 in white (a picture at a sub-pixel position): u steps by one
// whole pixel and v stays, so the fractions, and with them the four bilinear weights, are the same
// along a span. Its inner pixels go four a step, each in a 32-bit lane, through the same integers as
// RotatedBilinear and Xrgb8888White: every product and sum fits the 16 bits it is taken in (a
// channel times a coverage, the coverages' sum at most 255), and the final word is added up as
// there, carries and all.
void RunTranslatedXrgb8888(const RotatedRows& rows, const RotatedArgbFetch& fetch, std::uint8_t* destBase,
                           std::ptrdiff_t destPitch)
{
    const std::int32_t lastColumn = rows.SourceWidth() - 1;
    const std::int32_t lastRow = rows.SourceHeight() - 1;
    const Xrgb8888White store{};
    const __m128i bytes = _mm_set1_epi32(0xFF);
    const __m128i full = _mm_set1_epi32(256);
    RotatedSpan span;
    for (std::int32_t i = 0; i < rows.RowCount(); ++i) {
        if (!rows.Span(i, span))
            continue;
        uint32_t* out =
            reinterpret_cast<uint32_t*>(destBase + std::ptrdiff_t(span.mRow) * destPitch) + span.mColumn;
        std::int32_t u = span.mU;
        const std::int32_t v = span.mV;
        const std::int32_t inner = span.mCount - span.mEdgeTail;
        std::int32_t n = 0;
        for (; n < span.mEdgeHead; ++n, u += 0x10000) {
            uint32_t p[4];
            fetch.Edge(u, v, lastColumn, lastRow, p);
            store(out[n], RotatedBilinear<false>(p, u, v, 255));
        }
        if (inner - n >= 4) {
            const uint32_t fx = (uint32_t(u) & 0xFFFEu) | 1u;
            const uint32_t fy = (uint32_t(v) & 0xFFFEu) | 1u;
            const uint32_t gx = 0x10000u - fx;
            const uint32_t gy = 0x10000u - fy;
            const __m128i w00 = _mm_set1_epi32(int((gx * gy) >> 16));
            const __m128i w01 = _mm_set1_epi32(int((fx * gy) >> 16));
            const __m128i w10 = _mm_set1_epi32(int((gx * fy) >> 16));
            const __m128i w11 = _mm_set1_epi32(int((fx * fy) >> 16));
            const uint32_t* top = fetch.mBase + std::ptrdiff_t(v >> 16) * fetch.mStride + (u >> 16) - n;
            const uint32_t* bottom = top + fetch.mStride;
            const auto channel = [&](const __m128i& x, int shift) {
                return _mm_and_si128(_mm_srli_epi32(x, shift), bytes);
            };
            for (; n + 4 <= inner; n += 4, u += 4 * 0x10000) {
                const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + n));
                const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + n + 1));
                const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + n));
                const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + n + 1));
                const __m128i a0 = _mm_mulhi_epu16(_mm_srli_epi32(p0, 24), w00);
                const __m128i a1 = _mm_mulhi_epu16(_mm_srli_epi32(p1, 24), w01);
                const __m128i a2 = _mm_mulhi_epu16(_mm_srli_epi32(p2, 24), w10);
                const __m128i a3 = _mm_mulhi_epu16(_mm_srli_epi32(p3, 24), w11);
                const auto sum = [&](int shift) {
                    const __m128i top2 = _mm_add_epi32(_mm_mullo_epi16(channel(p0, shift), a0),
                                                       _mm_mullo_epi16(channel(p1, shift), a1));
                    const __m128i bottom2 = _mm_add_epi32(_mm_mullo_epi16(channel(p2, shift), a2),
                                                          _mm_mullo_epi16(channel(p3, shift), a3));
                    return _mm_add_epi32(top2, bottom2);
                };
                const __m128i coverage = _mm_add_epi32(_mm_add_epi32(a0, a1), _mm_add_epi32(a2, a3));
                const __m128i keep = _mm_sub_epi32(full, coverage);
                const __m128i value = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(sum(16), 8), 16),
                                                                _mm_slli_epi32(_mm_srli_epi32(sum(8), 8), 8)),
                                                   _mm_srli_epi32(sum(0), 8));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + n));
                // keep is at most 256 and a field at most 255: each product fits 16 bits.
                const __m128i red = _mm_srli_epi32(_mm_mullo_epi16(channel(d, 16), keep), 8);
                const __m128i green = _mm_srli_epi32(_mm_mullo_epi16(channel(d, 8), keep), 8);
                const __m128i blue = _mm_srli_epi32(_mm_mullo_epi16(channel(d, 0), keep), 8);
                const __m128i kept =
                    _mm_add_epi32(_mm_or_si128(_mm_slli_epi32(red, 16), blue), _mm_slli_epi32(green, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_add_epi32(value, kept));
            }
        }
        for (; n < inner; ++n, u += 0x10000) {
            uint32_t p[4];
            fetch(u, v, p);
            store(out[n], RotatedBilinear<false>(p, u, v, 255));
        }
        for (; n < span.mCount; ++n, u += 0x10000) {
            uint32_t p[4];
            fetch.Edge(u, v, lastColumn, lastRow, p);
            store(out[n], RotatedBilinear<false>(p, u, v, 255));
        }
    }
}
#endif

struct SurfaceTarget {
    std::uint8_t* mPixels;
    std::ptrdiff_t mPitch;
    std::int32_t mBitCount;
    Layout mLayout;
    bool mRgbOrder;
    bool mXrgb8888;
    const std::vector<std::int32_t>* mTables;
};

template <class PixelT, class Fetch>
void DrawInto(const SurfaceTarget& target, const RotatedRows& rows, const Fetch& fetch,
              const Color& color, int drawMode)
{
    const uint32_t r = Channel(color.mRed);
    const uint32_t g = Channel(color.mGreen);
    const uint32_t b = Channel(color.mBlue);
    const uint32_t a = Channel(color.mAlpha);
    const Layout& layout = target.mLayout;

    if (drawMode != 0) {
        Additive<PixelT> store{layout, {r * a / 255, g * a / 255, b * a / 255}, {}};
        for (int c = 0; c < 3; ++c) {
            // Every index the loop can form must lie inside the table: the largest field of the
            // mask plus the largest value of the channel's width.
            const std::uint64_t highest = std::uint64_t(layout.mMask[c] >> layout.mShift[c]) +
                                          ((std::uint64_t(1) << layout.mWidth[c]) - 1);
            if (target.mTables[c].size() <= highest)
                return;
            store.mTable[c] = target.mTables[c].data();
        }
        RunRotatedRows<false, PixelT>(rows, fetch, 255, target.mPixels, target.mPitch, store);
        return;
    }

    if (color == Color::White) {
        if constexpr (sizeof(PixelT) == 2) {
            if (target.mRgbOrder && layout.mMask[1] == 0x07E0u) {
                RunRotatedRows<false, PixelT>(rows, fetch, 255, target.mPixels, target.mPitch,
                                              Spread16White<true>{});
                return;
            }
            if (target.mRgbOrder && layout.mMask[1] == 0x03E0u) {
                RunRotatedRows<false, PixelT>(rows, fetch, 255, target.mPixels, target.mPitch,
                                              Spread16White<false>{});
                return;
            }
        } else {
            if (target.mRgbOrder && target.mXrgb8888) {
#if defined(__SSE2__)
                if constexpr (std::is_same_v<Fetch, RotatedArgbFetch>) {
                    if (rows.StepU() == 0x10000 && rows.StepV() == 0) {
                        RunTranslatedXrgb8888(rows, fetch, target.mPixels, target.mPitch);
                        return;
                    }
                }
#endif
                RunRotatedRows<false, PixelT>(rows, fetch, 255, target.mPixels, target.mPitch,
                                              Xrgb8888White{});
                return;
            }
        }
        GeneralNormal<PixelT, false> store{layout,
                                           {16 - layout.mWidth[0], 16 - layout.mWidth[1],
                                            16 - layout.mWidth[2]},
                                           {}};
        RunRotatedRows<false, PixelT>(rows, fetch, 255, target.mPixels, target.mPitch, store);
        return;
    }

    GeneralNormal<PixelT, true> store{
        layout,
        {24 - layout.mWidth[0], 24 - layout.mWidth[1], 16 - layout.mWidth[2]},
        {r + 1, g + 1, b + 1}};
    RunRotatedRows<true, PixelT>(rows, fetch, a, target.mPixels, target.mPitch, store);
}

template <class Fetch>
void DrawIntoSurface(const SurfaceTarget& target, const RotatedRows& rows, const Fetch& fetch,
                     const Color& color, int drawMode)
{
    if (target.mBitCount == 16)
        DrawInto<uint16_t>(target, rows, fetch, color, drawMode);
    else if (target.mBitCount == 32)
        DrawInto<uint32_t>(target, rows, fetch, color, drawMode);
}

} // namespace

void DDImage::BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect,
                               const Rect& clip, const Color& color, int drawMode, double angle,
                               float centerX, float centerY)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (mSkipSoftware)
        return;
    AnalyseBits();
    if (Is3DScreenImage()) {
        D3DInterface* d3d = Target3D();
        auto* image = dynamic_cast<MemoryImage*>(source);
        if (d3d != nullptr && image != nullptr && SourceInside(*image, sourceRect))
            d3d->BltRotated(image, x, y, clip, color, drawMode, angle, centerX, centerY, sourceRect);
        return;
    }
    if (DrawsInSoftware()) {
        MemoryImage::BlitImageRotated(source, x, y, sourceRect, clip, color, drawMode, angle,
                                      centerX, centerY);
        return;
    }

    // Into the surface.
    const Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD bounds;
    if (!GetRotatedBounds(x, y, sourceRect, area, angle, bounds, centerX, centerY))
        return;
    // Nothing below discards the memory stores unless the surface was locked and drawn: a call
    // that draws nothing leaves them as the picture's copy.
    auto* image = dynamic_cast<MemoryImage*>(source);
    if (image == nullptr || mDisplay == nullptr)
        return;
    if (!RotatedSourceRectUsable(sourceRect, image->mWidth, image->mHeight))
        return;
    image->AnalyseBits();
    // The surface is made before the source's stores are taken: making it may turn this image's
    // palette into pixels, and this image may be the source.
    if (mSurface == nullptr)
        EnsureSurface();
    if (mSurface == nullptr)
        return;

    const std::ptrdiff_t stride = image->mWidth;
    const std::ptrdiff_t origin = std::ptrdiff_t(sourceRect.mY) * stride + sourceRect.mX;
    const bool palettised = image->mPalette != nullptr && image->mPaletteIndices != nullptr;
    const std::uint32_t* sourceBits = nullptr;
    if (!palettised) {
        sourceBits = image->GetBits();
        if (sourceBits == nullptr)
            return;
    }

    const std::uint32_t before = mRoutineLocks;
    if (!LockSurface())
        return;
    const platform::PixelFormat& format = mLockDesc.mFormat;
    SurfaceTarget target{static_cast<std::uint8_t*>(mLockDesc.mPixels),
                         mLockDesc.mPitch,
                         format.mBitCount,
                         {{format.mRMask, format.mGMask, format.mBMask},
                          {uint32_t(mDisplay->mRShift), uint32_t(mDisplay->mGShift),
                           uint32_t(mDisplay->mBShift)},
                          {uint32_t(mDisplay->mRWidth), uint32_t(mDisplay->mGWidth),
                           uint32_t(mDisplay->mBWidth)}},
                         gRGBPixelOrder,
                         format.mRMask == 0x00FF0000u && format.mGMask == 0x0000FF00u &&
                             format.mBMask == 0x000000FFu,
                         mDisplay->ChannelSaturationTables};
    // Shifts and widths a display can hold (channels of at most 8 bits inside the pixel); others
    // would make undefined shifts.
    bool usable = true;
    for (int c = 0; c < 3; ++c)
        usable = usable && target.mLayout.mShift[c] < 32 && target.mLayout.mWidth[c] <= 8;
    if (usable) {
        const RotatedRows rows(bounds, x, y, sourceRect.mWidth, sourceRect.mHeight, angle,
                               centerX, centerY, std::min(mWidth, mLockDesc.mWidth),
                               std::min(mHeight, mLockDesc.mHeight));
        if (palettised) {
            const RotatedPaletteFetch fetch{image->mPaletteIndices.get() + origin, stride,
                                            image->mPalette.get()};
            DrawIntoSurface(target, rows, fetch, color, drawMode);
        } else {
            DrawIntoSurface(target, rows, RotatedArgbFetch{sourceBits + origin, stride}, color,
                            drawMode);
        }
    }
    UnlockSurface();
    DiscardIfDrawn(before);
}

} // namespace Zest
