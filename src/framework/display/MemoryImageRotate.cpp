// The rotated blit into the ARGB pixels of a memory image: bilinear samples composited normally or
// added, with or without colour modulation. One loop per source kind, mode and colour class.
#include "framework/display/MemoryImage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/app/ZestAppBase.h"
#include "framework/display/RotatedBlit.h"

namespace Zest {

namespace {

using std::uint32_t;

// The same contents as the application's table, for images whose application is gone.
constexpr std::array<std::uint8_t, 512> kSaturation = [] {
    std::array<std::uint8_t, 512> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint8_t(i < 256 ? i : 255);
    return table;
}();

// Colour channels are 0..255 by contract; clamped so that a stray value cannot overflow the
// products. Inside the range nothing changes.
uint32_t Channel(std::int32_t value)
{
    return uint32_t(std::clamp(value, 0, 255));
}

// x / ao for ao in 1 .. 256 and x below 2^17 is (x * kReciprocal[ao]) >> 32: the ceiling's excess
// over 2^32 / ao is below ao, so the product errs by less than x / 2^32 < 1 / ao and cannot reach the
// next multiple. A multiply instead of a division per channel.
constexpr std::array<std::uint64_t, 257> kReciprocal = [] {
    std::array<std::uint64_t, 257> table{};
    for (std::uint64_t ao = 1; ao < table.size(); ++ao)
        table[ao] = ((std::uint64_t(1) << 32) + ao - 1) / ao;
    return table;
}();

// Coverage above 250 stores the premultiplied values as opaque; below, the sample goes over the
// destination with its alpha.
inline void Composite(uint32_t& pixel, uint32_t coverage, uint32_t red, uint32_t green,
                      uint32_t blue)
{
    if (coverage > 250) {
        pixel = 0xFF000000u | red << 16 | green << 8 | blue;
        return;
    }
    const uint32_t d = pixel;
    const uint32_t da = d >> 24;
    const uint32_t keep = 256 - coverage;
    if (da == 255) {
        // An opaque destination gives ao = 256: the division is a shift. Each channel is then
        // value + (((dc * 255) >> 8) * keep) >> 8, red and blue side by side in one word (no
        // product leaves its 16 bits), green in place.
        const uint32_t rb = (((d & 0x00FF00FFu) * 255) >> 8) & 0x00FF00FFu;
        const uint32_t g = (((d & 0x0000FF00u) * 255) >> 8) & 0x0000FF00u;
        const uint32_t rbOut = ((red << 16 | blue) + (((rb * keep) >> 8) & 0x00FF00FFu)) & 0x00FF00FFu;
        const uint32_t gOut = ((green << 8) + (((g * keep) >> 8) & 0x0000FF00u)) & 0x0000FF00u;
        pixel = 0xFF000000u | rbOut | gOut;
        return;
    }
    const uint32_t ao = 256 - (((256 - da) * keep) >> 8); // at least 1
    const std::uint64_t reciprocal = kReciprocal[ao];
    const auto blend = [&](uint32_t value, uint32_t dc) {
        const uint32_t sum = (value << 8) + ((dc * da) >> 8) * keep; // below 2^17
        return uint32_t((sum * reciprocal) >> 32) & 0xFFu;
    };
    pixel = (ao - 1) << 24 | blend(red, (d >> 16) & 0xFFu) << 16 |
            blend(green, (d >> 8) & 0xFFu) << 8 | blend(blue, d & 0xFFu);
}

struct NormalWhite {
    void operator()(uint32_t& pixel, const RotatedSample& s) const
    {
        if (s.mCoverage == 0)
            return;
        Composite(pixel, s.mCoverage, s.mRed >> 8, s.mGreen >> 8, s.mBlue >> 8);
    }
};

struct NormalColour {
    uint32_t mRed1; // colour channel + 1
    uint32_t mGreen1;
    uint32_t mBlue1;

    void operator()(uint32_t& pixel, const RotatedSample& s) const
    {
        if (s.mCoverage == 0)
            return;
        Composite(pixel, s.mCoverage, ((s.mRed * mRed1) >> 16) & 0xFFu,
                  (((s.mGreen >> 8) * mGreen1) >> 8) & 0xFFu,
                  (((s.mBlue >> 8) * mBlue1) >> 8) & 0xFFu);
    }
};

struct AddWhite {
    const std::uint8_t* mTable;

    void operator()(uint32_t& pixel, const RotatedSample& s) const
    {
        if (s.mCoverage == 0)
            return;
        const uint32_t d = pixel;
        pixel = (d & 0xFF000000u) | uint32_t(mTable[((d >> 16) & 0xFFu) + (s.mRed >> 8)]) << 16 |
                uint32_t(mTable[((d >> 8) & 0xFFu) + (s.mGreen >> 8)]) << 8 |
                uint32_t(mTable[(d & 0xFFu) + (s.mBlue >> 8)]);
    }
};

struct AddColour {
    const std::uint8_t* mTable;
    uint32_t mRed; // colour channel * alpha / 255
    uint32_t mGreen;
    uint32_t mBlue;

    void operator()(uint32_t& pixel, const RotatedSample& s) const
    {
        if (s.mCoverage == 0)
            return;
        const uint32_t d = pixel;
        pixel = (d & 0xFF000000u) |
                uint32_t(mTable[((d >> 16) & 0xFFu) + (((s.mRed >> 8) * mRed) >> 8)]) << 16 |
                uint32_t(mTable[((d >> 8) & 0xFFu) + ((s.mGreen * mGreen) >> 16)]) << 8 |
                uint32_t(mTable[(d & 0xFFu) + ((s.mBlue * mBlue) >> 16)]);
    }
};

template <class Fetch>
void DrawRotated(const RotatedRows& rows, const Fetch& fetch, uint32_t* bits,
                 std::int32_t width, const Color& color, int drawMode, const std::uint8_t* table)
{
    auto* base = reinterpret_cast<std::uint8_t*>(bits);
    const std::ptrdiff_t pitch = std::ptrdiff_t(width) * 4;
    const bool white = color == Color::White;
    const uint32_t r = Channel(color.mRed);
    const uint32_t g = Channel(color.mGreen);
    const uint32_t b = Channel(color.mBlue);
    const uint32_t a = Channel(color.mAlpha);
    if (drawMode == 0) {
        if (white)
            RunRotatedRows<false, uint32_t>(rows, fetch, 255, base, pitch, NormalWhite{});
        else
            RunRotatedRows<true, uint32_t>(rows, fetch, a, base, pitch,
                                           NormalColour{r + 1, g + 1, b + 1});
    } else if (white) {
        RunRotatedRows<false, uint32_t>(rows, fetch, 255, base, pitch, AddWhite{table});
    } else {
        RunRotatedRows<false, uint32_t>(rows, fetch, 255, base, pitch,
                                        AddColour{table, r * a / 255, g * a / 255, b * a / 255});
    }
}

} // namespace

bool MemoryImage::GetRotatedBounds(const float& x, const float& y, const Rect& sourceRect,
                                   const Rect& clip, double angle, RectD& bounds, float centerX,
                                   float centerY)
{
    return ComputeRotatedBounds(x, y, sourceRect, clip, angle, centerX, centerY, bounds);
}

void MemoryImage::BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect,
                                   const Rect& clip, const Color& color, int drawMode,
                                   double angle, float centerX, float centerY)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;

    // A clip reaching past this image would write outside its pixels.
    const Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD bounds;
    if (!GetRotatedBounds(x, y, sourceRect, area, angle, bounds, centerX, centerY))
        return;
    auto* image = dynamic_cast<MemoryImage*>(source);
    if (image == nullptr)
        return;
    // Reading outside the source's pixels is refused, not left to the caller.
    if (!RotatedSourceRectUsable(sourceRect, image->mWidth, image->mHeight))
        return;

    // The destination first: when it is the source, building its pixels may replace its palette.
    std::uint32_t* bits = GetBits();
    if (bits == nullptr)
        return;

    const RotatedRows rows(bounds, x, y, sourceRect.mWidth, sourceRect.mHeight, angle, centerX,
                           centerY, mWidth, mHeight);
    const ZestAppBase* app = LiveApp();
    const std::uint8_t* table = app != nullptr ? app->AddSaturationTable : kSaturation.data();
    const std::ptrdiff_t stride = image->mWidth;
    const std::ptrdiff_t origin = std::ptrdiff_t(sourceRect.mY) * stride + sourceRect.mX;
    if (image->mPalette != nullptr && image->mPaletteIndices != nullptr) {
        const RotatedPaletteFetch fetch{image->mPaletteIndices.get() + origin, stride,
                                        image->mPalette.get()};
        DrawRotated(rows, fetch, bits, mWidth, color, drawMode, table);
    } else {
        const std::uint32_t* sourceBits = image->GetBits();
        if (sourceBits == nullptr)
            return;
        DrawRotated(rows, RotatedArgbFetch{sourceBits + origin, stride}, bits, mWidth, color,
                    drawMode, table);
    }
    BitsChanged();
}

} // namespace Zest
