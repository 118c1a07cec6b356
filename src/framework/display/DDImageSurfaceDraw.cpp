// Fills, lines and coverage spans drawn into the locked surface of a display image, in the
// surface's own 16- or 32-bit layout. The integer formulas decide the stored pixels bit for bit;
// surfaces of other bit counts draw nothing.
//
// The drawing context clips everything before it gets here; the routines still keep every write
// inside the surface, so a bad caller cannot write past its pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/LineStepping.h"

namespace Zest {

namespace {

using detail::StartFraction;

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
    ByPixelType(canvas, [&](auto pixelType) {
        using P = decltype(pixelType);
        for (int i = 0; i < count; ++i) {
            const Span& span = spans[i];
            if (span.mY < 0 || span.mY >= canvas.mHeight)
                continue;
            const std::int64_t left = std::max<std::int64_t>(span.mX, 0);
            const std::int64_t right = std::min<std::int64_t>(std::int64_t(span.mX) + span.mWidth, canvas.mWidth);
            const std::uint8_t* cover =
                coverage + (std::ptrdiff_t(span.mY) - coverY) * coverStride + (std::ptrdiff_t(left) - coverX);
            P* row = canvas.Row<P>(span.mY);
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
