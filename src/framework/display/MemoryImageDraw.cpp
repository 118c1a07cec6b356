// Fills, clears, plain and anti-aliased lines and coverage spans drawn into the ARGB pixels of a
// memory image. The formulas decide the stored pixels bit for bit; the fast paths only rearrange
// the same integer arithmetic.
//
// The drawing context clips everything before it gets here. The routines still keep every write
// inside the pixels: rectangles and spans are cut to the image, and line pixels outside it are
// skipped, so a bad caller cannot write past mBits.
#include "framework/display/MemoryImage.h"

#include "framework/display/LineStepping.h"
#include "framework/display/VectorKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace Zest {

namespace {

using detail::LineEndpointsUsable;
using detail::StartFraction;
using detail::StepAntiAliasedLine;
using detail::StepLine;
using detail::StraightLineRect;
using detail::TruncToInt;

using Pixel = std::uint32_t;

// The bulk loops exist twice: eight pixels a step for processors with AVX2, four for the x86-64
// baseline; the processor is asked once. Both compute the same integers, so the pixels do not
// depend on the machine. They are written once over the compiler's generic vectors (no
// intrinsics); every vector goes by reference, as 32-byte vectors passed by value would change
// the calling convention between the two builds.
using vector_kernels::HasAvx2;
using vector_kernels::Load;
using vector_kernels::Store;

template <int N>
struct Vectors {
    // N pixels, and their channels as 2N 16-bit lanes: (blue, red) of each pixel in one vector,
    // (green, alpha) in another.
    typedef std::uint32_t Pixels __attribute__((vector_size(4 * N)));
    typedef std::uint16_t Lanes __attribute__((vector_size(4 * N)));
    typedef std::uint64_t Quads __attribute__((vector_size(4 * N)));
};

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint16_t Words8 __attribute__((vector_size(16)));
typedef std::uint64_t Quads2 __attribute__((vector_size(16)));

constexpr Pixel kAlphaMask = 0xFF000000u;
constexpr Pixel kRedBlueMask = 0x00FF00FFu;
constexpr Pixel kGreenMask = 0x0000FF00u;

// ---- Colours and conversions ----

// The colour's channels held to 0..255. Out-of-range channels would make the compositing divide
// by zero; every in-range colour stays as it is.
struct Paint {
    std::uint32_t mRed;
    std::uint32_t mGreen;
    std::uint32_t mBlue;
    std::uint32_t mAlpha;
    Pixel mRGB; // red << 16 | green << 8 | blue
};

std::uint32_t ClampChannel(std::int32_t value)
{
    return std::uint32_t(std::clamp<std::int32_t>(value, 0, 255));
}

Paint MakePaint(const Color& color)
{
    Paint paint;
    paint.mRed = ClampChannel(color.mRed);
    paint.mGreen = ClampChannel(color.mGreen);
    paint.mBlue = ClampChannel(color.mBlue);
    paint.mAlpha = ClampChannel(color.mAlpha);
    paint.mRGB = paint.mRed << 16 | paint.mGreen << 8 | paint.mBlue;
    return paint;
}

// ---- "over": alpha compositing onto ARGB pixels ----
//
// For destination alpha da and effective source alpha sa (1..255):
//   A = da + (255 - da) * sa / 255,  w = sa * 255 / A,
//   each colour channel c' = (cs * w + cd * (256 - w)) >> 8,  result alpha A.
// A pixel whose effective alpha is 0 is left alone.

// ceil(2^24 / d): (n * r) >> 24 equals n / d for every n below 2^16 (the error stays under 1/256
// while n / d is at least 1/255 below the next integer), and a lookup is cheaper than a division.
constexpr std::array<std::uint32_t, 256> kReciprocals = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t d = 1; d < 256; ++d)
        table[d] = ((1u << 24) + d - 1) / d;
    return table;
}();

inline std::uint32_t OverAlpha(std::uint32_t da, std::uint32_t sa)
{
    return da + (255 - da) * sa / 255;
}

// sa <= A, so the weight is 1..255.
inline std::uint32_t OverWeight(std::uint32_t sa, std::uint32_t resultAlpha)
{
    return std::uint32_t((std::uint64_t(sa * 255) * kReciprocals[resultAlpha]) >> 24);
}

// The colour channels of (source × w + destination × (256 − w)) >> 8; red and blue share one
// product, green has its own. No channel carries into the next: each sum stays below 2^16.
inline Pixel MixRGB(Pixel d, Pixel rgb, std::uint32_t w)
{
    const std::uint32_t inverse = 256 - w;
    const std::uint32_t rb = (((rgb & kRedBlueMask) * w + (d & kRedBlueMask) * inverse) >> 8) & kRedBlueMask;
    const std::uint32_t g = (((rgb & kGreenMask) * w + (d & kGreenMask) * inverse) >> 8) & kGreenMask;
    return rb | g;
}

inline Pixel Over(Pixel d, Pixel rgb, std::uint32_t sa)
{
    const std::uint32_t a = OverAlpha(d >> 24, sa);
    return a << 24 | MixRGB(d, rgb, OverWeight(sa, a));
}

template <int N>
ZEST_VECTOR_KERNEL bool AllZero(const typename Vectors<N>::Pixels& v)
{
    const typename Vectors<N>::Quads q = typename Vectors<N>::Quads(v);
    std::uint64_t any = 0;
    for (int i = 0; i < N / 2; ++i)
        any |= q[i];
    return any == 0;
}

// One effective alpha over destinations of any alpha: A and w depend on the destination alpha
// alone, so they are worked out once per alpha that occurs in the call.
class OverTable {
public:
    OverTable(Pixel rgb, std::uint32_t sa) : mRGB(rgb), mSA(sa) {}

    // 0 marks an entry not worked out yet: a real weight is at least sa, so at least 1.
    std::uint32_t Weight(std::uint32_t da)
    {
        if (mWeight[da] == 0) {
            const std::uint32_t a = OverAlpha(da, mSA);
            mAlpha[da] = std::uint8_t(a);
            mWeight[da] = std::uint16_t(OverWeight(mSA, a));
        }
        return mWeight[da];
    }

    std::uint32_t ResultAlpha(std::uint32_t da) const { return mAlpha[da]; }
    Pixel RGB() const { return mRGB; }

    Pixel Apply(Pixel d)
    {
        const std::uint32_t da = d >> 24;
        const std::uint32_t w = Weight(da);
        return std::uint32_t(mAlpha[da]) << 24 | MixRGB(d, mRGB, w);
    }

private:
    Pixel mRGB;
    std::uint32_t mSA;
    std::array<std::uint16_t, 256> mWeight{};
    std::array<std::uint8_t, 256> mAlpha{};
};

// N pixels that share one destination alpha, so one weight and one result alpha.
template <int N>
struct UniformMix {
    using Pixels = typename Vectors<N>::Pixels;
    using Lanes = typename Vectors<N>::Lanes;

    Lanes mSourceRB = {}; // source blue and red × w
    Lanes mSourceG = {};  // source green × w (alpha lanes 0: the alpha is set whole)
    Lanes mInverse = {};  // 256 − w
    Pixels mAlphaBits = {};

    ZEST_VECTOR_KERNEL void Set(Pixel rgb, std::uint32_t w, std::uint32_t resultAlpha)
    {
        const Pixels source = Pixels{} + rgb;
        mSourceRB = Lanes(source & kRedBlueMask) * std::uint16_t(w);
        mSourceG = Lanes((source >> 8) & 0xFFu) * std::uint16_t(w);
        mInverse = Lanes{} + std::uint16_t(256 - w);
        mAlphaBits = Pixels{} + (resultAlpha << 24);
    }

    ZEST_VECTOR_KERNEL void Apply(Pixel* p) const
    {
        Pixels d;
        Load(d, p);
        const Lanes rb = (Lanes(d & kRedBlueMask) * mInverse + mSourceRB) >> 8;
        const Lanes ga = (Lanes((d >> 8) & kRedBlueMask) * mInverse + mSourceG) >> 8;
        Store(p, Pixels(rb) | ((Pixels(ga) << 8) & kGreenMask) | mAlphaBits);
    }
};

// Opaque fill of a run: aligned stores after a short head.
template <int N>
ZEST_VECTOR_KERNEL void FillRunN(Pixel* p, std::size_t count, Pixel value)
{
    std::size_t i = 0;
    while (i < count && (reinterpret_cast<std::uintptr_t>(p + i) & 63) != 0)
        p[i++] = value;
    const typename Vectors<N>::Pixels values = typename Vectors<N>::Pixels{} + value;
#pragma GCC unroll 8
    for (; i + N <= count; i += N)
        Store(p + i, values);
    for (; i < count; ++i)
        p[i] = value;
}

// "over" with one effective alpha along a run. Pixels go in chunks of 32: a chunk whose pixels
// share one alpha is mixed N at a time, any other chunk pixel by pixel.
template <int N>
ZEST_VECTOR_KERNEL void OverRunN(Pixel* p, std::size_t count, OverTable& table)
{
    using Pixels = typename Vectors<N>::Pixels;
    constexpr std::size_t kChunk = 32;
    int mixAlpha = -1;
    UniformMix<N> mix;
    std::size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        Pixels all = ~Pixels{};
        Pixels any = {};
        for (std::size_t k = 0; k < kChunk; k += N) {
            Pixels d;
            Load(d, p + i + k);
            all &= d;
            any |= d;
        }
        if (!AllZero<N>((all ^ any) & kAlphaMask)) {
            for (std::size_t k = 0; k < kChunk; ++k)
                p[i + k] = table.Apply(p[i + k]);
            continue;
        }
        const int da = int(any[0] >> 24);
        if (da != mixAlpha) {
            const std::uint32_t w = table.Weight(std::uint32_t(da));
            mix.Set(table.RGB(), w, table.ResultAlpha(std::uint32_t(da)));
            mixAlpha = da;
        }
        for (std::size_t k = 0; k < kChunk; k += N)
            mix.Apply(p + i + k);
    }
    for (; i < count; ++i)
        p[i] = table.Apply(p[i]);
}

// ---- Coverage ----

// The coverage bytes of N pixels, each in both 16-bit lanes of its pixel: interleaved with zero
// bytes, then each 16-bit value with itself (the unpack steps every vector unit has).
template <int N>
ZEST_VECTOR_KERNEL void SpreadCoverage(typename Vectors<N>::Lanes& lanes, const std::uint8_t* coverage)
{
    // Through an integer register: a vector load from a part-written stack slot would stall.
    std::conditional_t<N == 8, std::uint64_t, std::uint32_t> packed;
    std::memcpy(&packed, coverage, N);
    const Bytes16 bytes = Bytes16(Quads2{std::uint64_t(packed), 0});
    const Bytes16 zero = {};
    const Words8 words = Words8(__builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const Words8 low = __builtin_shufflevector(words, words, 0, 8, 1, 9, 2, 10, 3, 11);
    if constexpr (N == 4) {
        lanes = low;
    } else {
        static_assert(N == 8);
        const Words8 high = __builtin_shufflevector(words, words, 4, 12, 5, 13, 6, 14, 7, 15);
        lanes = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
}

// N opaque destination pixels under coverage: A is 255 for any sa, and w = sa, so each pixel
// mixes with its own effective alpha as weight. The source's alpha lane is 255, which keeps the
// result's alpha at 255; a lane with sa 0 gets weight 0 and keeps its pixel.
template <int N>
struct OpaqueCoverageMix {
    using Pixels = typename Vectors<N>::Pixels;
    using Lanes = typename Vectors<N>::Lanes;

    Lanes mSourceRB;
    Lanes mSourceGA;
    std::uint16_t mAlpha;

    ZEST_VECTOR_KERNEL OpaqueCoverageMix(Pixel rgb, std::uint32_t alpha)
    {
        const Pixels source = Pixels{} + (rgb | kAlphaMask);
        mSourceRB = Lanes(source & kRedBlueMask);
        mSourceGA = Lanes((source >> 8) & kRedBlueMask);
        mAlpha = std::uint16_t(alpha);
    }

    ZEST_VECTOR_KERNEL void Apply(Pixel* p, const Pixels& d, const std::uint8_t* coverage) const
    {
        Lanes c;
        SpreadCoverage<N>(c, coverage);
        const Lanes sa = ((c + 1) * mAlpha) >> 8; // (c + 1) × alpha < 2^16
        const Lanes inverse = 256 - sa;
        const Lanes rb = (Lanes(d & kRedBlueMask) * inverse + mSourceRB * sa) >> 8;
        const Lanes ga = (Lanes((d >> 8) & kRedBlueMask) * inverse + mSourceGA * sa) >> 8;
        Store(p, Pixels(rb) | (Pixels(ga) << 8));
    }
};

inline void CoveragePixel(Pixel& d, Pixel rgb, std::uint32_t alpha, std::uint8_t coverage)
{
    const std::uint32_t sa = (alpha * (std::uint32_t(coverage) + 1)) >> 8;
    if (sa != 0)
        d = Over(d, rgb, sa);
}

// One span's pixels with their coverage bytes, eight at a time: no coverage leaves them (sa is 0
// for coverage 0 at any alpha); otherwise opaque destinations mix N together, others go one by one.
template <int N>
ZEST_VECTOR_KERNEL void CoverageRunN(Pixel* p, const std::uint8_t* coverage, std::size_t count, Pixel rgb, std::uint32_t alpha)
{
    using Pixels = typename Vectors<N>::Pixels;
    const OpaqueCoverageMix<N> mix(rgb, alpha);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t covered;
        std::memcpy(&covered, coverage + i, sizeof covered);
        if (covered == 0)
            continue;
        for (std::size_t h = i; h < i + 8; h += N) {
            Pixels d;
            Load(d, p + h);
            if (AllZero<N>(~d & kAlphaMask)) {
                mix.Apply(p + h, d, coverage + h);
                continue;
            }
            for (std::size_t k = h; k < h + N; ++k)
                CoveragePixel(p[k], rgb, alpha, coverage[k]);
        }
    }
    for (; i < count; ++i)
        CoveragePixel(p[i], rgb, alpha, coverage[i]);
}

// ---- The two builds of the bulk loops ----

#if ZEST_VECTOR_AVX2
__attribute__((target("avx2"))) void FillRunAvx2(Pixel* p, std::size_t count, Pixel value)
{
    FillRunN<8>(p, count, value);
}

__attribute__((target("avx2"))) void OverRunAvx2(Pixel* p, std::size_t count, OverTable& table)
{
    OverRunN<8>(p, count, table);
}

__attribute__((target("avx2"))) void CoverageRunAvx2(Pixel* p, const std::uint8_t* coverage, std::size_t count, Pixel rgb,
                                                     std::uint32_t alpha)
{
    CoverageRunN<8>(p, coverage, count, rgb, alpha);
}
#endif

void FillRun(Pixel* p, std::size_t count, Pixel value)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx2())
        return FillRunAvx2(p, count, value);
#endif
    FillRunN<4>(p, count, value);
}

void OverRun(Pixel* p, std::size_t count, OverTable& table)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx2())
        return OverRunAvx2(p, count, table);
#endif
    OverRunN<4>(p, count, table);
}

void CoverageRun(Pixel* p, const std::uint8_t* coverage, std::size_t count, Pixel rgb, std::uint32_t alpha)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx2())
        return CoverageRunAvx2(p, coverage, count, rgb, alpha);
#endif
    CoverageRunN<4>(p, coverage, count, rgb, alpha);
}

void FillPixels(Pixel* p, std::size_t count, Pixel value)
{
    // A value of four equal bytes (black, white, clear) is what the C library fills fastest.
    if (value == (value & 0xFFu) * 0x01010101u)
        std::memset(p, int(value & 0xFFu), count * sizeof(Pixel));
    else
        FillRun(p, count, value);
}

// ---- Lines ----

// Where a line may write: the image's pixels.
struct Canvas {
    Pixel* mBits;
    std::int32_t mWidth;
    std::int32_t mHeight;

    bool Inside(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
    Pixel& At(std::int64_t x, std::int64_t y) const { return mBits[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)]; }
};

// Line endpoints are inside the image, give or take a pixel (LineStepping.h).
bool EndpointsUsable(const MemoryImage& image, double x1, double y1, double x2, double y2)
{
    return LineEndpointsUsable(image.mWidth, image.mHeight, x1, y1, x2, y2);
}

// The course both kinds of line take: a straight line is a fill of its pixels in any draw mode; a
// slanted one goes to drawSlanted(canvas, paint) when its routine draws in this mode and its
// endpoints are usable.
template <typename DrawSlanted>
void DrawLineOn(MemoryImage& image, double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                bool slantedDraws, DrawSlanted drawSlanted)
{
    if (const std::optional<Rect> fill = StraightLineRect(x1, y1, x2, y2)) {
        image.FillRect(*fill, color, drawMode);
        return;
    }
    if (!slantedDraws)
        return;
    Pixel* bits = image.GetBits();
    if (bits == nullptr)
        return;
    if (EndpointsUsable(image, x1, y1, x2, y2))
        drawSlanted(Canvas{bits, image.mWidth, image.mHeight}, MakePaint(color));
    image.BitsChanged();
}

} // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& color, int /*drawMode*/)
{
    // The draw mode is not looked at: an additive fill into ARGB pixels is a normal fill.
    Pixel* bits = GetBits();
    if (bits == nullptr)
        return;
    const Rect area = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (area.mWidth > 0 && area.mHeight > 0) {
        const Paint paint = MakePaint(color);
        const std::size_t pitch = std::size_t(mWidth);
        // Whole rows are one run.
        const bool oneRun = area.mWidth == mWidth;
        const std::size_t runLength = oneRun ? std::size_t(area.mWidth) * std::size_t(area.mHeight) : std::size_t(area.mWidth);
        const std::int32_t runs = oneRun ? 1 : area.mHeight;
        Pixel* first = bits + std::size_t(area.mY) * pitch + std::size_t(area.mX);
        if (paint.mAlpha == 255) {
            for (std::int32_t row = 0; row < runs; ++row)
                FillPixels(first + std::size_t(row) * pitch, runLength, kAlphaMask | paint.mRGB);
        } else if (paint.mAlpha != 0) {
            OverTable table(paint.mRGB, paint.mAlpha);
            for (std::int32_t row = 0; row < runs; ++row)
                OverRun(first + std::size_t(row) * pitch, runLength, table);
        }
    }
    BitsChanged();
}

void MemoryImage::ClearRect(const Rect& rect)
{
    Pixel* bits = GetBits();
    if (bits == nullptr)
        return;
    const Rect area = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (area.mWidth > 0 && area.mHeight > 0) {
        const std::size_t pitch = std::size_t(mWidth);
        for (std::int32_t row = 0; row < area.mHeight; ++row)
            std::memset(bits + std::size_t(area.mY + row) * pitch + std::size_t(area.mX), 0,
                        std::size_t(area.mWidth) * sizeof(Pixel));
    }
    BitsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // Slanted lines have a normal and an additive routine; other modes draw nothing.
    const bool slantedDraws = drawMode == 0 || drawMode == 1;
    DrawLineOn(*this, x1, y1, x2, y2, color, drawMode, slantedDraws, [&](const Canvas& canvas, const Paint& paint) {
        if (drawMode == 1) {
            // Saturating add of the colour scaled by its alpha; the pixel becomes opaque.
            const std::uint32_t addRed = paint.mRed * paint.mAlpha / 255;
            const std::uint32_t addGreen = paint.mGreen * paint.mAlpha / 255;
            const std::uint32_t addBlue = paint.mBlue * paint.mAlpha / 255;
            StepLine(x1, y1, x2, y2, StartFraction::None, [&](std::int64_t x, std::int64_t y) {
                if (!canvas.Inside(x, y))
                    return;
                Pixel& d = canvas.At(x, y);
                const std::uint32_t red = std::min<std::uint32_t>(((d >> 16) & 0xFF) + addRed, 255);
                const std::uint32_t green = std::min<std::uint32_t>(((d >> 8) & 0xFF) + addGreen, 255);
                const std::uint32_t blue = std::min<std::uint32_t>((d & 0xFF) + addBlue, 255);
                d = kAlphaMask | red << 16 | green << 8 | blue;
            });
        } else if (paint.mAlpha == 255) {
            // c' = (c × 255 + 127) >> 8: a full channel stores 254.
            const auto scale = [](std::uint32_t c) { return (c * 255 + 127) >> 8; };
            const Pixel value = kAlphaMask | scale(paint.mRed) << 16 | scale(paint.mGreen) << 8 | scale(paint.mBlue);
            StepLine(x1, y1, x2, y2, StartFraction::Minor, [&](std::int64_t x, std::int64_t y) {
                if (canvas.Inside(x, y))
                    canvas.At(x, y) = value;
            });
        } else {
            // Each channel: the colour's share (c × a, rounded, then scaled by 255/256) plus the
            // destination's share (dc × (256 − a), rounded); the sum stays below 256. The result is opaque.
            const std::uint32_t a = paint.mAlpha;
            const auto source = [a](std::uint32_t c) { return ((((c * a + 128) >> 8) * 255) + 127) >> 8; };
            const Pixel sourcePart = kAlphaMask | source(paint.mRed) << 16 | source(paint.mGreen) << 8 | source(paint.mBlue);
            const std::uint32_t keep = 256 - a;
            StepLine(x1, y1, x2, y2, StartFraction::XIfMajor, [&](std::int64_t x, std::int64_t y) {
                if (!canvas.Inside(x, y))
                    return;
                Pixel& d = canvas.At(x, y);
                const std::uint32_t red = ((((d >> 16) & 0xFF) * keep + 127) >> 8) << 16;
                const std::uint32_t green = ((((d >> 8) & 0xFF) * keep + 127) >> 8) << 8;
                const std::uint32_t blue = ((d & 0xFF) * keep + 127) >> 8;
                d = sourcePart + red + green + blue;
            });
        }
    });
}

void MemoryImage::DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                                      int drawMode)
{
    // What a slanted anti-aliased line should add is not settled: it draws only in normal mode.
    DrawLineOn(*this, x1, y1, x2, y2, color, drawMode, drawMode == 0, [&](const Canvas& canvas, const Paint& paint) {
        StepAntiAliasedLine(x1, y1, x2, y2, mWidth, mHeight, [&](std::int64_t x, std::int64_t y, std::uint32_t coverage) {
            if (!canvas.Inside(x, y))
                return;
            const std::uint32_t sa = paint.mAlpha == 255 ? coverage : ((paint.mAlpha + 1) * coverage) >> 8;
            if (sa != 0) {
                Pixel& d = canvas.At(x, y);
                d = Over(d, paint.mRGB, sa);
            }
        });
    });
}

void MemoryImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int /*drawMode*/,
                                    const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                                    int /*callerData*/)
{
    // Every draw mode draws normally.
    if (spans == nullptr || coverage == nullptr)
        return;
    Pixel* bits = GetBits();
    if (bits == nullptr)
        return;
    const Paint paint = MakePaint(color);
    if (paint.mAlpha != 0) {
        for (int i = 0; i < count; ++i) {
            const Span& span = spans[i];
            if (span.mY < 0 || span.mY >= mHeight)
                continue;
            const std::int64_t left = std::max<std::int64_t>(span.mX, 0);
            const std::int64_t right = std::min<std::int64_t>(std::int64_t(span.mX) + span.mWidth, mWidth);
            if (left >= right)
                continue;
            const std::uint8_t* cover =
                coverage + (std::ptrdiff_t(span.mY) - coverY) * coverStride + (std::ptrdiff_t(left) - coverX);
            CoverageRun(bits + std::size_t(span.mY) * std::size_t(mWidth) + std::size_t(left), cover,
                        std::size_t(right - left), paint.mRGB, paint.mAlpha);
        }
    }
    BitsChanged();
}

} // namespace Zest
