#pragma once
// The colour of every drawing call: four signed channels, stored as given. Nothing clamps or masks
// them; the range 0..255 is the callers' business. The other drawing value types come with it, as
// every drawing signature takes them together.
#include <cstdint>

#include "framework/graphics/Matrix.h"
#include "framework/graphics/Rect.h"

namespace Zest {

// Three channels as some callers keep them; converts to an opaque Color.
struct ColorRGB {
    std::int32_t mRed = 0;
    std::int32_t mGreen = 0;
    std::int32_t mBlue = 0;
};

class Color {
public:
    std::int32_t mRed = 0;
    std::int32_t mGreen = 0;
    std::int32_t mBlue = 0;
    std::int32_t mAlpha = 255;

    // (255, 255, 255, 255): the colour that leaves an image unmodulated.
    static const Color White;
    static const Color Black;

    // Opaque black.
    constexpr Color() = default;
    // 0xAARRGGBB. A zero alpha byte reads as 255, so 0x00RRGGBB is opaque; alpha 0 needs one of the
    // forms that take the alpha separately.
    constexpr explicit Color(std::uint32_t argb)
        : mRed(std::int32_t((argb >> 16) & 0xFF)), mGreen(std::int32_t((argb >> 8) & 0xFF)),
          mBlue(std::int32_t(argb & 0xFF)),
          mAlpha((argb >> 24) == 0 ? 255 : std::int32_t(argb >> 24)) {}
    // The low 24 bits as red, green, blue; the alpha as given.
    constexpr Color(std::uint32_t rgb, std::int32_t alpha)
        : mRed(std::int32_t((rgb >> 16) & 0xFF)), mGreen(std::int32_t((rgb >> 8) & 0xFF)),
          mBlue(std::int32_t(rgb & 0xFF)), mAlpha(alpha) {}
    constexpr Color(std::int32_t red, std::int32_t green, std::int32_t blue)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(255) {}
    constexpr Color(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
    constexpr explicit Color(const ColorRGB& rgb)
        : mRed(rgb.mRed), mGreen(rgb.mGreen), mBlue(rgb.mBlue), mAlpha(255) {}

    constexpr std::int32_t GetRed() const { return mRed; }
    constexpr std::int32_t GetGreen() const { return mGreen; }
    constexpr std::int32_t GetBlue() const { return mBlue; }
    constexpr std::int32_t GetAlpha() const { return mAlpha; }

    // alpha << 24 | red << 16 | green << 8 | blue, unmasked: a channel outside 0..255 spills into
    // its neighbours ((300, 0, 0, 0) gives 0x012C0000). Done in unsigned arithmetic, so negative
    // channels wrap instead of overflowing.
    constexpr std::uint32_t ToARGB() const {
        return ((((std::uint32_t(mAlpha) << 8) | std::uint32_t(mRed)) << 8 | std::uint32_t(mGreen)) << 8) |
            std::uint32_t(mBlue);
    }

    friend constexpr bool operator==(const Color& a, const Color& b) {
        return a.mRed == b.mRed && a.mGreen == b.mGreen && a.mBlue == b.mBlue && a.mAlpha == b.mAlpha;
    }
    friend constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }
};

} // namespace Zest
