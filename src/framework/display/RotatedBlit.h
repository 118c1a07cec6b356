#pragma once
// The core of the rotated blits, shared by the loops that write ARGB memory and those that write
// surfaces: the destination area the turned source rectangle covers, the span of each destination
// row whose four bilinear samples all lie inside the source rectangle, and the alpha-weighted
// bilinear sample itself. The loops differ only in how they store a sample.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/Rect.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zest {

// The destination area covered by the source rectangle turned by angle about (centerX, centerY)
// (relative to the rectangle's top-left corner, which lands at (x, y)), cut to the clip. Corners
// are worked out in single precision, as the drawn pixels depend on those roundings. False when
// the area is empty.
bool ComputeRotatedBounds(float x, float y, const Rect& sourceRect, const Rect& clip, double angle,
                          float centerX, float centerY, RectD& bounds);

// The 16.16 walk keeps u and v below (side << 16): longer sides cannot be addressed.
inline constexpr std::int32_t kRotatedMaxSide = 32767;

// The pixels of one destination row to draw: mCount pixels from column mColumn of row mRow, the
// first sampling source point (mU, mV) (16.16, relative to the source rectangle). The first
// mEdgeHead and the last mEdgeTail of them sample the source's last column or row, where the
// neighbours past it have no weight and must not be read.
struct RotatedSpan {
    std::int32_t mRow = 0;
    std::int32_t mColumn = 0;
    std::int32_t mCount = 0;
    std::int32_t mU = 0;
    std::int32_t mV = 0;
    std::int32_t mEdgeHead = 0;
    std::int32_t mEdgeTail = 0;
};

// The rows of one rotated draw. Every pixel of a span has 0 <= u >> 16 <= width - 2 and
// 0 <= v >> 16 <= height - 2, so the pixel loops read the four samples without tests, except the
// span's edge pixels. Along an axis whose step is a whole pixel or none (no turn, a quarter or a
// half turn) every pixel whose weighted samples lie inside is drawn; on whole source pixels (a
// fraction of 0, or 1, which the weights take alike) that includes the last column or row, so a
// picture at a whole-pixel position shows all of its pixels. Spans are also kept inside a
// destination of destWidth x destHeight whatever the bounds say.
class RotatedRows {
public:
    RotatedRows(const RectD& bounds, float x, float y, std::int32_t sourceWidth,
                std::int32_t sourceHeight, double angle, float centerX, float centerY,
                std::int32_t destWidth, std::int32_t destHeight);

    std::int32_t RowCount() const { return mRowCount; }
    std::int32_t StepU() const { return mDu; }
    std::int32_t StepV() const { return mDv; }
    std::int32_t SourceWidth() const { return mSourceWidth; }
    std::int32_t SourceHeight() const { return mSourceHeight; }
    // False when row i (0 .. RowCount() - 1) draws nothing.
    bool Span(std::int32_t i, RotatedSpan& span) const;

private:
    double mCos = 1.0;
    double mSin = 0.0;
    double mCenterY = 0.0;
    double mY = 0.0;
    double mUBase = 0.0; // centerX + cos * dx0, the part of u that is the same for every row
    double mVBase = 0.0; // centerY + sin * dx0
    std::int32_t mDu = 0;
    std::int32_t mDv = 0;
    std::int32_t mBx = 0;
    std::int32_t mBy = 0;
    std::int32_t mLastColumn = -1;
    std::int32_t mRowCount = 0;
    std::int32_t mSourceWidth = 0;
    std::int32_t mSourceHeight = 0;
    std::int32_t mDestWidth = 0;
    std::int32_t mDestHeight = 0;
};

// The four source pixels around a sample point, of an ARGB source. mBase addresses the source
// rectangle's top-left pixel; rows are mStride pixels apart.
struct RotatedArgbFetch {
    const std::uint32_t* mBase;
    std::ptrdiff_t mStride;

    void operator()(std::int32_t u, std::int32_t v, std::uint32_t (&p)[4]) const
    {
        const std::uint32_t* at = mBase + std::ptrdiff_t(v >> 16) * mStride + (u >> 16);
        p[0] = at[0];
        p[1] = at[1];
        p[2] = at[mStride];
        p[3] = at[mStride + 1];
    }

    // At an edge pixel: a neighbour past the last column or row is the pixel itself.
    void Edge(std::int32_t u, std::int32_t v, std::int32_t lastColumn, std::int32_t lastRow,
              std::uint32_t (&p)[4]) const
    {
        const std::uint32_t* at = mBase + std::ptrdiff_t(v >> 16) * mStride + (u >> 16);
        const std::ptrdiff_t right = (u >> 16) < lastColumn ? 1 : 0;
        const std::ptrdiff_t down = (v >> 16) < lastRow ? mStride : 0;
        p[0] = at[0];
        p[1] = at[right];
        p[2] = at[down];
        p[3] = at[down + right];
    }
};

// The same for a palettised source: four indices looked up in the palette.
struct RotatedPaletteFetch {
    const std::uint8_t* mBase;
    std::ptrdiff_t mStride;
    const std::uint32_t* mPalette;

    void operator()(std::int32_t u, std::int32_t v, std::uint32_t (&p)[4]) const
    {
        const std::uint8_t* at = mBase + std::ptrdiff_t(v >> 16) * mStride + (u >> 16);
        p[0] = mPalette[at[0]];
        p[1] = mPalette[at[1]];
        p[2] = mPalette[at[mStride]];
        p[3] = mPalette[at[mStride + 1]];
    }

    void Edge(std::int32_t u, std::int32_t v, std::int32_t lastColumn, std::int32_t lastRow,
              std::uint32_t (&p)[4]) const
    {
        const std::uint8_t* at = mBase + std::ptrdiff_t(v >> 16) * mStride + (u >> 16);
        const std::ptrdiff_t right = (u >> 16) < lastColumn ? 1 : 0;
        const std::ptrdiff_t down = (v >> 16) < lastRow ? mStride : 0;
        p[0] = mPalette[at[0]];
        p[1] = mPalette[at[right]];
        p[2] = mPalette[at[down]];
        p[3] = mPalette[at[down + right]];
    }
};

// A bilinear sample: total coverage (0..254) and the coverage-weighted channel sums (each at most
// 255 * coverage).
struct RotatedSample {
    std::uint32_t mCoverage;
    std::uint32_t mRed;
    std::uint32_t mGreen;
    std::uint32_t mBlue;
};

// Weights from the fractions with their lowest bit set, so that no product reaches 2^32; with
// kScaleAlpha each sample's coverage is also scaled by the colour's alpha (a shift, not a division).
// Red and blue are summed in one word: their sums stay below 2^16, so neither spills.
template <bool kScaleAlpha>
inline RotatedSample RotatedBilinear(const std::uint32_t (&p)[4], std::int32_t u, std::int32_t v,
                                     std::uint32_t colourAlpha)
{
    const std::uint32_t fx = (std::uint32_t(u) & 0xFFFEu) | 1u;
    const std::uint32_t fy = (std::uint32_t(v) & 0xFFFEu) | 1u;
    const std::uint32_t gx = 0x10000u - fx;
    const std::uint32_t gy = 0x10000u - fy;
#if defined(__SSE2__)
    // The same integers in 16-bit lanes, four products a step: every factor is below 2^16, the
    // high halves of the products are the shifts by 16, and each channel's sum stays below 2^16
    // (255 * 254). Lanes 0 .. 3 are the four pixels.
    const __m128i xs = _mm_shuffle_epi32(_mm_cvtsi32_si128(int(gx | fx << 16)), 0);
    const __m128i ys = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(gy * 0x10001u)),
                                          _mm_cvtsi32_si128(int(fy * 0x10001u)));
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i alphas = _mm_srli_epi32(pixels, 24);
    __m128i a = _mm_mulhi_epu16(_mm_packs_epi32(alphas, alphas), _mm_mulhi_epu16(xs, ys));
    if constexpr (kScaleAlpha)
        a = _mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(std::int16_t(colourAlpha))), 8);
    // Each pixel's channels times its coverage, pixels 0 and 1 beside 2 and 3, then folded.
    const __m128i pairs = _mm_unpacklo_epi16(a, a);
    const __m128i zero = _mm_setzero_si128();
    const __m128i sums =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs)),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs)));
    const __m128i channels = _mm_add_epi16(sums, _mm_srli_si128(sums, 8));
    const __m128i half = _mm_add_epi16(a, _mm_srli_si128(a, 4));
    const std::uint32_t coverage =
        std::uint32_t(_mm_cvtsi128_si32(_mm_add_epi16(half, _mm_srli_si128(half, 2)))) & 0xFFFFu;
    const std::uint32_t blueGreen = std::uint32_t(_mm_cvtsi128_si32(channels));
    const std::uint32_t red = std::uint32_t(_mm_extract_epi16(channels, 2));
    return RotatedSample{coverage, red, blueGreen >> 16, blueGreen & 0xFFFFu};
#else
    std::uint32_t a0 = ((p[0] >> 24) * ((gx * gy) >> 16)) >> 16;
    std::uint32_t a1 = ((p[1] >> 24) * ((fx * gy) >> 16)) >> 16;
    std::uint32_t a2 = ((p[2] >> 24) * ((gx * fy) >> 16)) >> 16;
    std::uint32_t a3 = ((p[3] >> 24) * ((fx * fy) >> 16)) >> 16;
    if constexpr (kScaleAlpha) {
        a0 = (a0 * colourAlpha) >> 8;
        a1 = (a1 * colourAlpha) >> 8;
        a2 = (a2 * colourAlpha) >> 8;
        a3 = (a3 * colourAlpha) >> 8;
    }
    const std::uint32_t rb = (p[0] & 0x00FF00FFu) * a0 + (p[1] & 0x00FF00FFu) * a1 +
                             (p[2] & 0x00FF00FFu) * a2 + (p[3] & 0x00FF00FFu) * a3;
    const std::uint32_t g = (p[0] & 0x0000FF00u) * a0 + (p[1] & 0x0000FF00u) * a1 +
                            (p[2] & 0x0000FF00u) * a2 + (p[3] & 0x0000FF00u) * a3;
    return RotatedSample{a0 + a1 + a2 + a3, rb >> 16, g >> 8, rb & 0xFFFFu};
#endif
}

// Runs every span: for each pixel, the bilinear sample and store(pixel, sample). Pixels are
// PixelT words; row r starts at destBase + r * destPitch bytes.
template <bool kScaleAlpha, class PixelT, class Fetch, class Store>
inline void RunRotatedRows(const RotatedRows& rows, const Fetch& fetch, std::uint32_t colourAlpha,
                           std::uint8_t* destBase, std::ptrdiff_t destPitch, const Store& store)
{
    const std::int32_t du = rows.StepU();
    const std::int32_t dv = rows.StepV();
    const std::int32_t lastColumn = rows.SourceWidth() - 1;
    const std::int32_t lastRow = rows.SourceHeight() - 1;
    RotatedSpan span;
    for (std::int32_t i = 0; i < rows.RowCount(); ++i) {
        if (!rows.Span(i, span))
            continue;
        PixelT* out = reinterpret_cast<PixelT*>(destBase + std::ptrdiff_t(span.mRow) * destPitch) +
                      span.mColumn;
        std::int32_t u = span.mU;
        std::int32_t v = span.mV;
        const std::int32_t inner = span.mCount - span.mEdgeTail;
        std::int32_t n = 0;
        for (; n < span.mEdgeHead; ++n) {
            std::uint32_t p[4];
            fetch.Edge(u, v, lastColumn, lastRow, p);
            store(out[n], RotatedBilinear<kScaleAlpha>(p, u, v, colourAlpha));
            u += du;
            v += dv;
        }
        for (; n < inner; ++n) {
            std::uint32_t p[4];
            fetch(u, v, p);
            store(out[n], RotatedBilinear<kScaleAlpha>(p, u, v, colourAlpha));
            u += du;
            v += dv;
        }
        for (; n < span.mCount; ++n) {
            std::uint32_t p[4];
            fetch.Edge(u, v, lastColumn, lastRow, p);
            store(out[n], RotatedBilinear<kScaleAlpha>(p, u, v, colourAlpha));
            u += du;
            v += dv;
        }
    }
}

// Whether a source rectangle lies inside a source of width x height and is small enough to walk.
inline bool RotatedSourceRectUsable(const Rect& sourceRect, std::int32_t width,
                                    std::int32_t height)
{
    return sourceRect.mX >= 0 && sourceRect.mY >= 0 && sourceRect.mWidth >= 0 &&
           sourceRect.mHeight >= 0 &&
           std::int64_t(sourceRect.mX) + sourceRect.mWidth <= std::int64_t(width) &&
           std::int64_t(sourceRect.mY) + sourceRect.mHeight <= std::int64_t(height) &&
           sourceRect.mWidth <= kRotatedMaxSide && sourceRect.mHeight <= kRotatedMaxSide;
}

} // namespace Zest
