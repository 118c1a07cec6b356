// Fills, lines and coverage spans drawn into the locked surface of a display image, in the
// surface's own 16- or 32-bit layout. The integer formulas decide the stored pixels bit for bit;
// surfaces of other bit counts draw nothing.
//
// The drawing context clips everything before it gets here; the routines still keep every write
// inside the surface, so a bad caller cannot write past its pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/LineStepping.h"
#include "framework/display/VectorKernels.h"

namespace Zest {

namespace {

using detail::StartFraction;
using vector_kernels::Load;
using vector_kernels::Store;

std::uint32_t ClampChannel(std::int32_t value)
{
    return std::uint32_t(std::clamp<std::int32_t>(value, 0, 255));
}

// The colour with its channels held to 0..255, in the order red, green, blue.
struct Paint {
    std::uint32_t mChannel[3];
    std::uint32_t mAlpha;

    explicit Paint(const Color& color)
        : mChannel{ClampChannel(color.mRed), ClampChannel(color.mGreen), ClampChannel(color.mBlue)},
          mAlpha(ClampChannel(color.mAlpha))
    {
    }
};

// A negative amount shifts left.
std::uint32_t ShiftRight(std::uint32_t value, std::int32_t amount)
{
    if (amount >= 32 || amount <= -32)
        return 0;
    return amount >= 0 ? value >> amount : value << -amount;
}

// The locked surface: rows pitch bytes apart, pixels of 16 or 32 bits.
struct Canvas {
    std::uint8_t* mPixels;
    std::ptrdiff_t mPitch;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mBitCount;
    std::uint32_t mMask[3]; // red, green, blue

    explicit Canvas(const platform::SurfaceDesc& desc)
        : mPixels(static_cast<std::uint8_t*>(desc.mPixels)), mPitch(desc.mPitch),
          mWidth(desc.mWidth), mHeight(desc.mHeight), mBitCount(desc.mFormat.mBitCount),
          mMask{desc.mFormat.mRMask, desc.mFormat.mGMask, desc.mFormat.mBMask}
    {
    }

    bool Drawable() const { return mPixels != nullptr && (mBitCount == 16 || mBitCount == 32); }
    bool Inside(std::int64_t x, std::int64_t y) const
    {
        return x >= 0 && y >= 0 && x < mWidth && y < mHeight;
    }

    template <typename P>
    P* Row(std::int64_t y) const
    {
        return reinterpret_cast<P*>(mPixels + std::ptrdiff_t(y) * mPitch);
    }

    // Calls pixel(P&) on every pixel of the part of the rectangle that lies on the surface.
    template <typename P, typename PixelOp>
    void ForEachInRect(const Rect& rect, PixelOp pixel) const
    {
        const Rect area = rect.Intersection(Rect(0, 0, mWidth, mHeight));
        for (std::int32_t y = area.mY; y < area.mY + area.mHeight; ++y) {
            P* row = Row<P>(y) + area.mX;
            for (std::int32_t x = 0; x < area.mWidth; ++x)
                pixel(row[x]);
        }
    }
};

// Runs draw.template operator()<P>() for the surface's pixel type; other bit counts draw nothing.
template <typename Draw>
void ByPixelType(const Canvas& canvas, Draw draw)
{
    if (canvas.mBitCount == 16)
        draw(std::uint16_t());
    else if (canvas.mBitCount == 32)
        draw(std::uint32_t());
}

// Saturating add per channel through the display's tables: the colour scaled by its alpha, cut to
// the channel's width, plus the destination's field.
class AdditivePixel {
public:
    // False when the display has no tables for its format: nothing can be added then.
    bool Set(const DDInterface* display, const Canvas& canvas, const Paint& paint)
    {
        if (display == nullptr)
            return false;
        const std::int32_t widths[3] = {display->mRWidth, display->mGWidth, display->mBWidth};
        const std::int32_t shifts[3] = {display->mRShift, display->mGShift, display->mBShift};
        for (int c = 0; c < 3; ++c) {
            const std::vector<std::int32_t>& table = display->ChannelSaturationTables[c];
            if (table.empty())
                return false;
            mTable[c] = &table;
            mMask[c] = canvas.mMask[c];
            mShift[c] = shifts[c];
            mAdd[c] = ShiftRight((paint.mAlpha * paint.mChannel[c]) / 255, 8 - widths[c]);
        }
        return true;
    }

    std::uint32_t operator()(std::uint32_t d) const
    {
        std::uint32_t value = 0;
        for (int c = 0; c < 3; ++c) {
            const std::vector<std::int32_t>& table = *mTable[c];
            // A surface field wider than the display's channel would index past the table.
            const std::size_t index =
                std::min<std::size_t>(mAdd[c] + ShiftRight(d & mMask[c], mShift[c]), table.size() - 1);
            value |= ShiftRight(std::uint32_t(table[index]), -mShift[c]);
        }
        return value;
    }

private:
    const std::vector<std::int32_t>* mTable[3] = {};
    std::uint32_t mMask[3] = {};
    std::int32_t mShift[3] = {};
    std::uint32_t mAdd[3] = {};
};

// The colour in the surface's layout: each field (M × c) >> 8.
std::uint32_t SurfaceColor(const Canvas& canvas, const Paint& paint)
{
    std::uint32_t value = 0;
    for (int c = 0; c < 3; ++c)
        value |= std::uint32_t((std::uint64_t(canvas.mMask[c]) * paint.mChannel[c]) >> 8) & canvas.mMask[c];
    return value;
}

// Only surfaces with a pixel format that the stepping can reach: endpoints near the surface.
bool LineUsable(const Canvas& canvas, double x1, double y1, double x2, double y2)
{
    return detail::LineEndpointsUsable(canvas.mWidth, canvas.mHeight, x1, y1, x2, y2);
}

// ---- The coverage fill into fixed X8R8G8B8 ----
//
// The layout of most screens, and text's hot path. Per channel the generic formula,
// (C x w + D x (256 - w)) >> 8 with w = ((coverage + 1) x alpha) >> 8, in 16-bit lanes (no sum
// passes 255 x 256); the X byte comes out 0, as in the generic form. N pixels a step: 4 in the
// baseline build, 8 in the AVX2 one.

struct CoverXrgb {
    std::uint32_t mColor; // the colour in the surface's layout, X byte 0
    std::uint32_t mAlpha; // 0..255
};

// Red and blue in one product, green in another.
ZEST_VECTOR_KERNEL std::uint32_t CoverXrgbOne(const CoverXrgb& k, std::uint32_t d, std::uint8_t coverage)
{
    const std::uint32_t weight = ((std::uint32_t(coverage) + 1) * k.mAlpha) >> 8;
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb = (((k.mColor & 0x00FF00FFu) * weight + (d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = (((k.mColor & 0x0000FF00u) * weight + (d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
    return rb | g;
}

template <int N>
struct CoverLanes {
    typedef std::uint32_t Words __attribute__((vector_size(4 * N)));
    typedef std::uint8_t Bytes __attribute__((vector_size(4 * N)));
    typedef std::uint16_t Halves __attribute__((vector_size(8 * N)));
    // The N coverage bytes as one number, to test them all for 0.
    typedef std::conditional_t<N == 4, std::uint32_t, std::uint64_t> CoverageWord;
};

typedef std::uint8_t CoverBytes16 __attribute__((vector_size(16)));

// Each of the N coverage bytes (in one number) four times, for the four bytes of its pixel.
ZEST_VECTOR_KERNEL void Spread(CoverLanes<4>::Bytes& out, std::uint32_t all)
{
    typedef std::uint32_t Words4 __attribute__((vector_size(16)));
    const CoverBytes16 c = CoverBytes16(Words4{all, 0, 0, 0});
    out = __builtin_shufflevector(c, c, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
}

ZEST_VECTOR_KERNEL void Spread(CoverLanes<8>::Bytes& out, std::uint64_t all)
{
    typedef std::uint64_t Quads2 __attribute__((vector_size(16)));
    const CoverBytes16 c = CoverBytes16(Quads2{all, 0});
    out = __builtin_shufflevector(c, c, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6,
                                  6, 6, 6, 7, 7, 7, 7);
}

// The loop's constants in vectors.
template <int N>
struct CoverXrgbVectors {
    typename CoverLanes<N>::Halves mColor;
    typename CoverLanes<N>::Halves mAlpha;

    ZEST_VECTOR_KERNEL explicit CoverXrgbVectors(const CoverXrgb& k)
    {
        typedef typename CoverLanes<N>::Halves Halves;
        const typename CoverLanes<N>::Words color = typename CoverLanes<N>::Words{} + k.mColor;
        mColor = __builtin_convertvector(typename CoverLanes<N>::Bytes(color), Halves);
        mAlpha = Halves{} + std::uint16_t(k.mAlpha);
    }
};

template <int N>
ZEST_VECTOR_KERNEL void CoverXrgbStep(const CoverXrgbVectors<N>& k, std::uint32_t* d, const std::uint8_t* cover)
{
    using L = CoverLanes<N>;
    typedef typename L::Halves Halves;
    typename L::Words pixels;
    Load(pixels, d);
    typename L::CoverageWord all;
    std::memcpy(&all, cover, sizeof all);
    if (all == 0) {
        // Weight 0 everywhere: only the X byte changes.
        Store(d, pixels & 0x00FFFFFFu);
        return;
    }
    typename L::Bytes spread;
    Spread(spread, all);
    const Halves w = ((__builtin_convertvector(spread, Halves) + 1) * k.mAlpha) >> 8;
    const Halves dest = __builtin_convertvector(typename L::Bytes(pixels), Halves);
    const Halves mixed = (k.mColor * w + dest * (256 - w)) >> 8;
    Store(d, typename L::Words(__builtin_convertvector(mixed, typename L::Bytes)) & 0x00FFFFFFu);
}

template <int N>
ZEST_VECTOR_KERNEL void CoverXrgbRunN(const CoverXrgb& k, std::uint32_t* d, const std::uint8_t* cover,
                                      std::ptrdiff_t n)
{
    const CoverXrgb scalar = k;
    std::ptrdiff_t x = 0;
    if (n >= N) {
        const CoverXrgbVectors<N> vectors(scalar);
        for (; x + N <= n; x += N)
            CoverXrgbStep<N>(vectors, d + x, cover + x);
    }
    if constexpr (N > 4) {
        if (x + 4 <= n) {
            CoverXrgbStep<4>(CoverXrgbVectors<4>(scalar), d + x, cover + x);
            x += 4;
        }
    }
    for (; x < n; ++x)
        d[x] = CoverXrgbOne(scalar, d[x], cover[x]);
}

#if ZEST_VECTOR_AVX2
ZEST_VECTOR_BUILD
__attribute__((target("avx2"))) void CoverXrgbRunAvx2(const CoverXrgb& k, std::uint32_t* d,
                                                      const std::uint8_t* cover, std::ptrdiff_t n)
{
    CoverXrgbRunN<8>(k, d, cover, n);
}
#endif

ZEST_VECTOR_BUILD
void CoverXrgbRunBase(const CoverXrgb& k, std::uint32_t* d, const std::uint8_t* cover, std::ptrdiff_t n)
{
    CoverXrgbRunN<4>(k, d, cover, n);
}

// One span's pixels d[0..n) with their coverage bytes.
void CoverXrgbRun(const CoverXrgb& k, std::uint32_t* d, const std::uint8_t* cover, std::ptrdiff_t n)
{
#if ZEST_VECTOR_AVX2
    if (vector_kernels::HasAvx2())
        return CoverXrgbRunAvx2(k, d, cover, n);
#endif
    CoverXrgbRunBase(k, d, cover, n);
}

} // namespace

// ---- Fills ----------------------------------------------------------------------------------

void DDImage::SurfaceFillRect(const Rect& rect, const Color& color)
{
    if (mSkipSoftware || !LockSurface())
        return;
    const Canvas canvas(mLockDesc);
    const Paint paint(color);
    const std::uint32_t a = paint.mAlpha;
    ByPixelType(canvas, [&](auto pixelType) {
        using P = decltype(pixelType);
        constexpr bool k16 = sizeof(P) == 2;
        if (a == 255) {
            std::uint64_t value = 0;
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t m = canvas.mMask[c];
                const std::uint64_t c8 = paint.mChannel[c];
                // 16 bits: (M × (c + 1)) >> 8, so white fills the whole field; 32 bits: (M × c) >> 8.
                value += ((m * (k16 ? c8 + 1 : c8)) >> 8) & m;
            }
            const P stored = P(value);
            canvas.ForEachInRect<P>(rect, [stored](P& d) { d = stored; });
            return;
        }
        std::uint64_t source = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t m = canvas.mMask[c];
            const std::int64_t rounded = (std::int64_t(paint.mChannel[c] * a) + (k16 ? 128 : 127)) >> 8;
            source += ((m * std::uint64_t(rounded + 1)) >> 8) & m;
        }
        const std::uint64_t keep = 256 - a;
        canvas.ForEachInRect<P>(rect, [&](P& d) {
            std::uint64_t value = source;
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t m = canvas.mMask[c];
                // The 16-bit form adds the mask before the shift, the 32-bit form does not.
                value += (((k16 ? m : 0) + (d & m) * keep) >> 8) & m;
            }
            d = P(value);
        });
    });
    UnlockSurface();
}

void DDImage::SurfaceFillRectAdditive(const Rect& rect, const Color& color)
{
    if (mSkipSoftware || !LockSurface())
        return;
    const Canvas canvas(mLockDesc);
    AdditivePixel add;
    if (add.Set(mDisplay, canvas, Paint(color))) {
        ByPixelType(canvas, [&](auto pixelType) {
            using P = decltype(pixelType);
            canvas.ForEachInRect<P>(rect, [&add](P& d) { d = P(add(d)); });
        });
    }
    UnlockSurface();
}

// ---- Lines ----------------------------------------------------------------------------------

void DDImage::SurfaceDrawLine(double x1, double y1, double x2, double y2, const Color& color)
{
    if (mSkipSoftware || !LockSurface())
        return;
    const Canvas canvas(mLockDesc);
    const Paint paint(color);
    const std::uint32_t a = paint.mAlpha;
    if (LineUsable(canvas, x1, y1, x2, y2)) {
        ByPixelType(canvas, [&](auto pixelType) {
            using P = decltype(pixelType);
            constexpr bool k16 = sizeof(P) == 2;
            if (a == 255) {
                std::uint64_t value = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::uint64_t m = canvas.mMask[c];
                    value += (((m >> 1) + m * paint.mChannel[c]) >> 8) & m;
                }
                const P stored = P(value);
                detail::StepLine(x1, y1, x2, y2, StartFraction::Minor, [&](std::int64_t x, std::int64_t y) {
                    if (canvas.Inside(x, y))
                        canvas.Row<P>(y)[x] = stored;
                });
                return;
            }
            std::uint64_t source = 0;
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t m = canvas.mMask[c];
                source += (((m >> 1) + m * ((a * paint.mChannel[c] + 128) >> 8)) >> 8) & m;
            }
            const std::uint64_t keep = 256 - a;
            // A translucent line into 32 bits steps from the start x's fraction when x is major.
            const StartFraction fraction = k16 ? StartFraction::Minor : StartFraction::XIfMajor;
            detail::StepLine(x1, y1, x2, y2, fraction, [&](std::int64_t x, std::int64_t y) {
                if (!canvas.Inside(x, y))
                    return;
                P& d = canvas.Row<P>(y)[x];
                std::uint64_t value = source;
                for (int c = 0; c < 3; ++c) {
                    const std::uint64_t m = canvas.mMask[c];
                    value += (((m >> 1) + (d & m) * keep) >> 8) & m;
                }
                d = P(value);
            });
        });
    }
    UnlockSurface();
}

void DDImage::SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color)
{
    if (mSkipSoftware || !LockSurface())
        return;
    const Canvas canvas(mLockDesc);
    AdditivePixel add;
    if (LineUsable(canvas, x1, y1, x2, y2) && add.Set(mDisplay, canvas, Paint(color))) {
        ByPixelType(canvas, [&](auto pixelType) {
            using P = decltype(pixelType);
            // Into 32 bits the additive line steps as if it started on the pixel grid.
            const StartFraction fraction = sizeof(P) == 2 ? StartFraction::Minor : StartFraction::None;
            detail::StepLine(x1, y1, x2, y2, fraction, [&](std::int64_t x, std::int64_t y) {
                if (!canvas.Inside(x, y))
                    return;
                P& d = canvas.Row<P>(y)[x];
                d = P(add(d));
            });
        });
    }
    UnlockSurface();
}

void DDImage::SurfaceDrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color)
{
    if (!LockSurface())
        return;
    const Canvas canvas(mLockDesc);
    const Paint paint(color);
    const std::uint32_t a = paint.mAlpha;
    const std::uint32_t colorValue = SurfaceColor(canvas, paint);
    const auto effectiveAlpha = [a](std::uint32_t coverage) {
        return a == 255 ? coverage : ((a + 1) * coverage) >> 8;
    };
    const auto step = [&](auto blend) {
        detail::StepAntiAliasedLine(x1, y1, x2, y2, canvas.mWidth, canvas.mHeight,
                                    [&](std::int64_t x, std::int64_t y, std::uint32_t coverage) {
                                        if (canvas.Inside(x, y))
                                            blend(x, y, effectiveAlpha(coverage));
                                    });
    };

    if (LineUsable(canvas, x1, y1, x2, y2)) {
        if (canvas.mBitCount == 32) {
            // Fixed X8R8G8B8: red and blue in one product, green in another; the alpha byte is 0.
            const std::uint32_t colorRB = colorValue & 0x00FF00FFu;
            const std::uint32_t colorG = colorValue & 0x0000FF00u;
            step([&](std::int64_t x, std::int64_t y, std::uint32_t sa) {
                std::uint32_t& d = canvas.Row<std::uint32_t>(y)[x];
                const std::uint32_t keep = 256 - sa;
                const std::uint32_t rb = ((colorRB * sa + (d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
                const std::uint32_t g = ((colorG * sa + (d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
                d = rb | g;
            });
        } else if (canvas.mBitCount == 16 && (canvas.mMask[1] == 0x07E0u || canvas.mMask[1] == 0x03E0u)) {
            // 565 and 555: the green field moves to the upper half-word, so one product blends
            // the whole pixel with 5-bit weights.
            const std::uint32_t k = canvas.mMask[1] == 0x07E0u ? 0x07E0F81Fu : 0x03E07C1Fu;
            const auto spread = [k](std::uint32_t v) { return ((v << 16) | v) & k; };
            const auto fold = [](std::uint32_t w) { return (w >> 16) | w; };
            const std::uint32_t spreadColor = spread(colorValue);
            step([&](std::int64_t x, std::int64_t y, std::uint32_t sa) {
                std::uint16_t& d = canvas.Row<std::uint16_t>(y)[x];
                const std::uint32_t source = fold(((spreadColor * (sa >> 3)) >> 5) & k);
                const std::uint32_t dest = fold(((spread(d) * ((256 - sa) >> 3)) >> 5) & k);
                d = std::uint16_t(source + dest);
            });
        } else if (canvas.mBitCount == 16) {
            step([&](std::int64_t x, std::int64_t y, std::uint32_t sa) {
                std::uint16_t& d = canvas.Row<std::uint16_t>(y)[x];
                std::uint32_t value = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t m = canvas.mMask[c];
                    value += (((colorValue & m) * sa + (d & m) * (256 - sa)) >> 8) & m;
                }
                d = std::uint16_t(value);
            });
        }
    }
    UnlockSurface();
}

void DDImage::SurfaceDrawAntiAliasedLineAdditive(double, double, double, double, const Color&)
{
    // What a slanted additive anti-aliased line should add is not settled: it draws nothing.
}

// ---- Coverage spans -------------------------------------------------------------------------

void DDImage::SurfaceFillSpansCoverage(const Span* spans, int count, const Color& color,
                                       const std::uint8_t* coverage, int coverX, int coverY,
                                       int coverStride)
{
    if (!LockSurface())
        return;
    const Canvas canvas(mLockDesc);
    const Paint paint(color);
    const std::uint32_t colorValue = SurfaceColor(canvas, paint);
    const bool xrgb8888 = canvas.mBitCount == 32 && canvas.mMask[0] == 0x00FF0000u &&
                          canvas.mMask[1] == 0x0000FF00u && canvas.mMask[2] == 0x000000FFu;
    const CoverXrgb fixed{colorValue, paint.mAlpha};
    ByPixelType(canvas, [&](auto pixelType) {
        using P = decltype(pixelType);
        for (int i = 0; i < count; ++i) {
            const Span& span = spans[i];
            if (span.mY < 0 || span.mY >= canvas.mHeight)
                continue;
            const std::int64_t left = std::max<std::int64_t>(span.mX, 0);
            const std::int64_t right = std::min<std::int64_t>(std::int64_t(span.mX) + span.mWidth, canvas.mWidth);
            if (right <= left)
                continue;
            const std::uint8_t* cover =
                coverage + (std::ptrdiff_t(span.mY) - coverY) * coverStride + (std::ptrdiff_t(left) - coverX);
            P* row = canvas.Row<P>(span.mY);
            if constexpr (sizeof(P) == 4) {
                if (xrgb8888) {
                    CoverXrgbRun(fixed, row + left, cover, std::ptrdiff_t(right - left));
                    continue;
                }
            }
            for (std::int64_t x = left; x < right; ++x, ++cover) {
                const std::uint64_t weight = ((std::uint32_t(*cover) + 1) * paint.mAlpha) >> 8;
                const std::uint64_t keep = 256 - weight;
                const P d = row[x];
                std::uint64_t value = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::uint64_t m = canvas.mMask[c];
                    value += (((colorValue & m) * weight + (d & m) * keep) >> 8) & m;
                }
                row[x] = P(value);
            }
        }
    });
    UnlockSurface();
}

void DDImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                                int callerData)
{
    // Every draw mode draws normally; no spans draw nothing on every path.
    if (spans == nullptr || coverage == nullptr || count <= 0)
        return;

    if (!Is3DScreenImage()) {
        // As the fills: an image with transparency (one with partial alpha never has a surface)
        // or any image while the display runs 3D is drawn in memory.
        AnalyseBits();
        if (DrawsInSoftware()) {
            MemoryImage::FillSpansCoverage(spans, count, color, drawMode, coverage, coverX, coverY,
                                           coverStride, callerData);
            return;
        }
        const std::uint32_t before = mRoutineLocks;
        SurfaceFillSpansCoverage(spans, count, color, coverage, coverX, coverY, coverStride);
        DiscardIfDrawn(before);
        return;
    }

    // The 3D screen image: the spans go into a picture of their bounding box, which is then blitted.
    // The box is held to this image (spans outside it could not be seen) and the spans are moved
    // in a copy: the caller may draw the same list again.
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        minX = std::min<std::int64_t>(minX, spans[i].mX);
        minY = std::min<std::int64_t>(minY, spans[i].mY);
        maxX = std::max<std::int64_t>(maxX, std::int64_t(spans[i].mX) + spans[i].mWidth - 1);
        maxY = std::max<std::int64_t>(maxY, spans[i].mY);
    }
    minX = std::max<std::int64_t>(minX, 0);
    minY = std::max<std::int64_t>(minY, 0);
    maxX = std::min<std::int64_t>(maxX, std::int64_t(mWidth) - 1);
    maxY = std::min<std::int64_t>(maxY, std::int64_t(mHeight) - 1);
    if (maxX < minX || maxY < minY)
        return;
    const std::int32_t boxWidth = std::int32_t(maxX - minX + 1);
    const std::int32_t boxHeight = std::int32_t(maxY - minY + 1);

    std::vector<Span> moved(spans, spans + count);
    for (Span& span : moved) {
        span.mX = std::int32_t(std::clamp<std::int64_t>(std::int64_t(span.mX) - minX, INT32_MIN, INT32_MAX));
        span.mY = std::int32_t(span.mY - minY);
    }
    MemoryImage box(mApp);
    box.Create(boxWidth, boxHeight);
    box.FillSpansCoverage(moved.data(), count, color, drawMode, coverage, std::int32_t(coverX - minX),
                          std::int32_t(coverY - minY), coverStride, callerData);
    BlitImage(&box, std::int32_t(minX), std::int32_t(minY), Rect(0, 0, boxWidth, boxHeight), Color::White,
              drawMode);
}

} // namespace Zest
