// Golden scenes of the surface routines: one 64 x 64 display-image surface per channel layout,
// drawn by every surface fill, line, anti-aliased line, coverage fill and blit (methods V and K,
// N with white, grey and other colours, additive, multiply; ARGB and palettised sources, some
// wider than 255 pixels). A few pixels are checked against the formulas as the scene is drawn;
// the whole surface is compared with a reviewed checksum in tests/golden/. Also: a palettised
// source draws the same surface pixels as its ARGB expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DisplayTestWorld.h"
#include "GoldenPng.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::DDImage;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::Span;
using Zest::testing::DisplayTestWorld;
using Zest::testing::kAllLayouts;
using Zest::testing::SurfaceLayout;
using Zest::testing::SurfacePixel;
using Zest::testing::SurfaceWords;

// The scene surface is 64 x 64, and the steps below place their 16 x 16 blits at x 0, 16, 32 and
// 48 and at y 0 to 56, so each step owns a cell that later steps may cross with lines and spans.
constexpr int kSceneSize = 64;

// ---- Helpers ----

// The display's view of the surface layout.
struct Channels : Zest::testing::ChannelLayout {
    using ChannelLayout::ChannelLayout;

    // This is the union of the three channel masks, so a comparison masked with it looks only at
    // red, green and blue and ignores any other bits the raw word holds.
    std::uint32_t ColourBits() const { return mMask[0] | mMask[1] | mMask[2]; }

    // A raw surface pixel as opaque ARGB for looking at, each field scaled to 0-255.
    std::uint32_t ToArgb(std::uint32_t raw) const
    {
        // Alpha starts at full, and each field is scaled from its own range to 0-255 by integer
        // division, with red at bit 16, green at 8 and blue at 0. For example, a 5-bit field of 16
        // with Max 31 becomes 16 * 255 / 31 = 131.
        std::uint32_t argb = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            argb |= (Field(raw, c) * 255 / Max(c)) << (16 - 8 * c);
        return argb;
    }
};

// Only r, g and b are masked to 8 bits, so a must already be 0-255. Larger channel values wrap: x
// * 4 at x = 100 gives 400 & 0xFF = 144.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// The raw surface pixels row by row, 16-bit ones widened to 32.
// An opaque gradient, dark at the top left and bright at the bottom right.
std::vector<std::uint32_t> BackgroundPixels(int width, int height)
{
    // Red rises 4 per column and green 4 per row, wrapping through Argb's mask in pictures wider
    // than 64 such as the 400-pixel destinations below. Blue cycles over 96-255 along the
    // diagonals, so neighbouring pixels differ in every channel.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(Argb(255, std::uint32_t(x * 4), std::uint32_t(y * 4),
                                  std::uint32_t(96 + (x + y) % 160)));
    return pixels;
}

// Alpha class of sprite pixel (x, y): 0 transparent, 1 partial, 2 opaque; the runs shift by row.
int SpriteClass(int x, int y)
{
    // k repeats every 16 columns and moves one column per two rows. Values 0-3 are transparent,
    // 4-7 partial and 8-15 opaque. For example, (0, 0) has k = 0 and is transparent, (5, 2) has k
    // = 6 and is partial, and (8, 0) is the first opaque pixel in reading order.
    const int k = (x + y / 2) % 16;
    return k < 4 ? 0 : (k < 8 ? 1 : 2);
}

// 16 x 16: runs of transparent (still coloured), partial and opaque pixels.
std::vector<std::uint32_t> SpritePixels()
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int cls = SpriteClass(x, y);
            // The multiplication and the remainder bind left to right, so a partial alpha is 40 +
            // (30x mod 190): x = 5 gives 190 and x = 7 gives 60. It stays in 40-229 and is never 0
            // or 255. Blue can exceed 255 (40 + 13 * 30 = 430) and is wrapped by Argb.
            const std::uint32_t alpha = cls == 0 ? 0 : (cls == 1 ? std::uint32_t(40 + 30 * x % 190) : 255);
            pixels.push_back(Argb(alpha, std::uint32_t(255 - 12 * x), std::uint32_t(16 * y),
                                  std::uint32_t(40 + 13 * (x + y))));
        }
    return pixels;
}

std::vector<std::uint32_t> OpaquePixels()
{
    // Every pixel has alpha 255, which is what the scene's "method K, opaque source" step relies
    // on. The colour still varies in all three channels per pixel.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(Argb(255, std::uint32_t(16 * y + 7), std::uint32_t(255 - 16 * x),
                                  std::uint32_t(8 * (x + y))));
    return pixels;
}

// Alpha 0 or 255 only: a checker of 4 x 4 squares; the transparent squares keep a colour.
std::vector<std::uint32_t> KeyedPixels()
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A 4 x 4 square is opaque when its column index plus its row index is even, so (0, 0)
            // to (3, 3) is opaque and (4, 0) starts a transparent square. Opaque green rises with
            // y so rows can be told apart.
            const bool opaque = (x / 4 + y / 4) % 2 == 0;
            pixels.push_back(opaque ? Argb(255, 250, std::uint32_t(120 + 8 * y), 20)
                                    : Argb(0, 20, 200, 220));
        }
    return pixels;
}

// At 320 pixels wide, every row's opaque run is longer than 255 pixels. Its 8 rows give run
// lengths from 300 down to 258.
constexpr int kWideWidth = 320;
constexpr int kWideHeight = 8;

// Row y: an opaque run of 300 - 6y pixels (longer than 255), 12 partial pixels, then transparent
// ones. Quantised, the picture has fewer than 256 colours and can be palettised.
int WideOpaqueEnd(int y)
{
    // y = 0 gives 300 and y = 7 gives 258. The 12 partial pixels then end by column 311, so each
    // row keeps at least 8 transparent pixels before column 320.
    return 300 - 6 * y;
}

std::vector<std::uint32_t> WidePixels(bool quantised)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kWideHeight; ++y)
        for (int x = 0; x < kWideWidth; ++x) {
            // Quantised red steps by 16 every 20 columns, giving 16 levels from 0 to 240. Together
            // with 8 greens this makes 128 opaque colours. The partial run adds 4 alphas times 8
            // greens, and the transparent pixel adds one more: 161 colours, below 256. Unquantised
            // red spans 0-255 across the width.
            const std::uint32_t red = quantised ? std::uint32_t(x / 20 * 16) : std::uint32_t(x * 255 / 319);
            const std::uint32_t green = std::uint32_t(y * 32 + 16);
            // Partial alphas cycle 64, 112, 160 and 208 from the end of the opaque run. The tail
            // pixels are 0, so they have no colour.
            if (x < WideOpaqueEnd(y))
                pixels.push_back(Argb(255, red, green, 160));
            else if (x < WideOpaqueEnd(y) + 12)
                pixels.push_back(Argb(std::uint32_t(64 + 48 * ((x - WideOpaqueEnd(y)) % 4)), 230, green, 40));
            else
                pixels.push_back(0);
        }
    return pixels;
}

std::unique_ptr<MemoryImage> MakeSource(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

// The same picture held only as palette and indices.
std::unique_ptr<MemoryImage> MakePalettised(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    auto image = MakeSource(pixels, width, height);
    // A palettised source must hold a palette and no ARGB bits, so that blits of it take the
    // palette path. On failure, the image is still returned so that the scene keeps drawing.
    if (!image->Palettize() || image->mPalette == nullptr || image->mBits != nullptr)
        ADD_FAILURE() << "the source did not palettise";
    return image;
}

// First (x, y) in a width-wide picture whose pixel satisfies the test.
std::pair<int, int> Find(const std::vector<std::uint32_t>& pixels, int width,
                         const std::function<bool(int, int)>& test)
{
    // The scan is in reading order, so this returns the first match. For the sprite, class 0 gives
    // (0, 0) and class 2 gives (8, 0). When nothing matches, a failure is recorded and (0, 0) is
    // returned.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int x = int(i % std::size_t(width)), y = int(i / std::size_t(width));
        if (test(x, y))
            return {x, y};
    }
    ADD_FAILURE() << "no such pixel";
    return {0, 0};
}

// ---- Spot checks by the formulas ----

std::uint32_t OpaqueFillValue(const Channels& ch, const Color& c)
{
    const std::uint32_t colour[3] = {std::uint32_t(c.mRed), std::uint32_t(c.mGreen), std::uint32_t(c.mBlue)};
    std::uint32_t value = 0;
    // Each channel is the mask times the colour, shifted down 8 and cut to the mask. For 16-bit
    // layouts the colour is first raised by 1, so 255 fills the whole mask (0xF800 * 256 >> 8 =
    // 0xF800). For 32-bit layouts, 255 in an 0xFF0000 mask gives 0xFE0000.
    for (int k = 0; k < 3; ++k)
        value += ch.mBits == 16 ? ((std::uint64_t(ch.mMask[k]) * (colour[k] + 1)) >> 8) & ch.mMask[k]
                                : ((std::uint64_t(ch.mMask[k]) * colour[k]) >> 8) & ch.mMask[k];
    return value;
}

std::uint32_t TranslucentFillValue(const Channels& ch, const Color& c, std::uint32_t d)
{
    const std::int64_t colour[3] = {c.mRed, c.mGreen, c.mBlue};
    const std::int64_t a = c.mAlpha;
    const std::int64_t round = ch.mBits == 16 ? 128 : 127;
    std::uint64_t source = 0, kept = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t m = ch.mMask[k];
        // The source part is the colour premultiplied by alpha, with rounding of 128 for 16-bit
        // and 127 otherwise, then raised by 1 and scaled into the mask. Green 200 at alpha 100
        // gives (20000 + 128) >> 8 = 78, and 79 after the increment.
        source += (m * std::uint64_t(((colour[k] * a + round) >> 8) + 1) >> 8) & m;
        // The destination keeps (256 - alpha) / 256 of each field, which is 156/256 at alpha 100.
        // For 16-bit layouts the mask is added before the shift.
        kept += ch.mBits == 16 ? ((m + (d & m) * std::uint64_t(256 - a)) >> 8) & m
                               : (((d & m) * std::uint64_t(256 - a)) >> 8) & m;
    }
    return std::uint32_t(source + kept);
}

std::uint32_t AdditiveFillValue(const Channels& ch, const Color& c, std::uint32_t d)
{
    const std::uint32_t colour[3] = {std::uint32_t(c.mRed), std::uint32_t(c.mGreen), std::uint32_t(c.mBlue)};
    std::uint32_t value = 0;
    for (int k = 0; k < 3; ++k) {
        // The colour is scaled by alpha over 255, dropped to the channel's width, and added to the
        // destination field. Red 90 at alpha 200 gives 18000 / 255 = 70, and 70 >> 3 = 8 in a
        // 5-bit field. The sum is clamped at the field maximum.
        const std::uint32_t index = ((std::uint32_t(c.mAlpha) * colour[k]) / 255 >> (8 - ch.mWidth[k])) + ch.Field(d, k);
        value |= std::min(index, ch.Max(k)) << ch.mShift[k];
    }
    return value;
}

std::uint32_t AdditiveBlitWhiteValue(const Channels& ch, std::uint32_t n, std::uint32_t d)
{
    std::uint32_t value = 0;
    // With a white tint, each native source field is added to the destination field and clamped at
    // the field maximum.
    for (int k = 0; k < 3; ++k)
        value |= std::min(ch.Field(d, k) + ch.Field(n, k), ch.Max(k)) << ch.mShift[k];
    return value;
}

std::uint32_t MultiplyValue(const Channels& ch, std::uint32_t n, std::uint32_t d)
{
    std::uint32_t value = 0;
    // The product of the two fields is shifted down by the field width, so a white source leaves
    // the destination nearly unchanged: 255 * 200 >> 8 = 199 in an 8-bit field. A black source
    // field gives 0.
    for (int k = 0; k < 3; ++k)
        value |= ((ch.Field(d, k) * ch.Field(n, k)) >> ch.mWidth[k]) << ch.mShift[k];
    return value;
}

// ---- The scene ----

struct Sources {
    // The pixel vectors are declared before the images because members are initialised in
    // declaration order, and the images are built from them.
    std::vector<std::uint32_t> mSpritePixels = SpritePixels();
    std::vector<std::uint32_t> mOpaquePixels = OpaquePixels();
    std::vector<std::uint32_t> mKeyedPixels = KeyedPixels();
    // mVolatile and mSprite are separate images of the same pixels, so marking one volatile leaves
    // the other's blits untouched.
    std::unique_ptr<MemoryImage> mVolatile = MakeSource(mSpritePixels, 16, 16);
    std::unique_ptr<MemoryImage> mSprite = MakeSource(mSpritePixels, 16, 16);
    std::unique_ptr<MemoryImage> mOpaque = MakeSource(mOpaquePixels, 16, 16);
    std::unique_ptr<MemoryImage> mKeyed = MakeSource(mKeyedPixels, 16, 16);
    std::unique_ptr<MemoryImage> mKeyedPalettised = MakePalettised(mKeyedPixels, 16, 16);
    std::unique_ptr<MemoryImage> mWide = MakeSource(WidePixels(false), kWideWidth, kWideHeight);
    std::unique_ptr<MemoryImage> mWidePalettised = MakePalettised(WidePixels(true), kWideWidth, kWideHeight);

    Sources() { mVolatile->SetVolatile(true); }
};

// Draws the scene into the image's surface, checking a few pixels on the way.
void DrawSurfaceScene(DDImage& image, const Channels& ch)
{
    // The sources are built anew for each scene, so a layout never sees a source that an earlier
    // layout's blits changed.
    Sources src;
    const auto pixel = [&](int x, int y) { return SurfacePixel(image, x, y); };
    const Color white = Color::White;

    // The steps run in order over one surface. Several read "before" values that earlier steps or
    // the background left, and later lines and spans cross earlier cells, so reordering them
    // changes both the spot checks and the checksum. Steps without an EXPECT are checked only
    // through the checksum.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"opaque fill", [&] {
             const Color c(230, 40, 40, 255);
             image.SurfaceFillRect(Rect(1, 1, 14, 6), c);
             // (3, 3) lies inside the rectangle from (1, 1), 14 wide and 6 high, and no earlier
             // step drew there.
             EXPECT_EQ(pixel(3, 3), OpaqueFillValue(ch, c));
         }},
        {"translucent fill", [&] {
             const Color c(40, 200, 90, 100);
             // The value is read before the fill because the expected pixel depends on the
             // destination. At (4, 10) that is still the background.
             const std::uint32_t before = pixel(4, 10);
             image.SurfaceFillRect(Rect(1, 8, 14, 7), c);
             EXPECT_EQ(pixel(4, 10), TranslucentFillValue(ch, c, before));
         }},
        {"additive fill", [&] {
             const Color c(90, 60, 200, 200);
             const std::uint32_t before = pixel(20, 3);
             image.SurfaceFillRectAdditive(Rect(17, 1, 14, 6), c);
             EXPECT_EQ(pixel(20, 3), AdditiveFillValue(ch, c, before));
         }},
        {"white fills", [&] {
             image.SurfaceFillRect(Rect(17, 8, 6, 7), white);
             EXPECT_EQ(pixel(18, 9), OpaqueFillValue(ch, white));
             // The translucent white fill at alpha 30 has no spot check and is covered only by the
             // checksum.
             image.SurfaceFillRect(Rect(24, 8, 7, 7), Color(255, 255, 255, 30));
         }},
        {"method V, volatile source", [&] {
             // The first transparent sprite pixel is (0, 0), so the check reads surface pixel (32,
             // 0).
             const auto [sx, sy] = Find(src.mSpritePixels, 16, [](int x, int y) { return SpriteClass(x, y) == 0; });
             const std::uint32_t before = pixel(32 + sx, sy);
             image.SurfaceBlitNormal(src.mVolatile.get(), 32, 0, Rect(0, 0, 16, 16), white);
             // Only colour bits are compared, so this check does not depend on what the blit does
             // to the rest of the word.
             EXPECT_EQ(pixel(32 + sx, sy) & ch.ColourBits(), before & ch.ColourBits()) << "alpha 0 keeps the colour";
         }},
        {"method K, opaque source", [&] {
             image.SurfaceBlitNormal(src.mOpaque.get(), 48, 0, Rect(0, 0, 16, 16), white);
             // Surface (50, 3) is source (2, 3), index 3 * 16 + 2. An opaque pixel is expected to
             // land as its value passed through Native and then Stored.
             EXPECT_EQ(pixel(50, 3), ch.Stored(ch.Native(src.mOpaquePixels[3 * 16 + 2])));
         }},
        {"method K, keyed source", [&] {
             // Surface (4, 16) is source (4, 0), in a transparent square (column square 1 plus row
             // square 0 is odd). Surface (1, 17) is source (1, 1), in an opaque square.
             const std::uint32_t before = pixel(4, 16);
             image.SurfaceBlitNormal(src.mKeyed.get(), 0, 16, Rect(0, 0, 16, 16), white);
             EXPECT_EQ(pixel(4, 16), before) << "keyed pixels are skipped";
             EXPECT_EQ(pixel(1, 17), ch.Stored(ch.Native(src.mKeyedPixels[1 * 16 + 1])));
         }},
        {"method N, white", [&] {
             // The first transparent pixel is (0, 0) and the first opaque one is (8, 0), so the
             // checks read (16, 16) and (24, 16).
             const auto [tx, ty] = Find(src.mSpritePixels, 16, [](int x, int y) { return SpriteClass(x, y) == 0; });
             const auto [ox, oy] = Find(src.mSpritePixels, 16, [](int x, int y) { return SpriteClass(x, y) == 2; });
             const std::uint32_t before = pixel(16 + tx, 16 + ty);
             image.SurfaceBlitNormal(src.mSprite.get(), 16, 16, Rect(0, 0, 16, 16), white);
             EXPECT_EQ(pixel(16 + tx, 16 + ty), before) << "transparent runs are skipped";
             EXPECT_EQ(pixel(16 + ox, 16 + oy), ch.Stored(ch.Native(src.mSpritePixels[std::size_t(oy * 16 + ox)])));
         }},
        {"method N, grey", [&] { image.SurfaceBlitNormal(src.mSprite.get(), 32, 16, Rect(0, 0, 16, 16), Color(160, 160, 160, 255)); }},
        {"method N, translucent grey", [&] { image.SurfaceBlitNormal(src.mSprite.get(), 48, 16, Rect(0, 0, 16, 16), Color(200, 200, 200, 128)); }},
        {"method N, colour", [&] { image.SurfaceBlitNormal(src.mSprite.get(), 0, 32, Rect(0, 0, 16, 16), Color(255, 128, 64, 200)); }},
        {"additive, white", [&] {
             // The first opaque pixel (8, 0) lands at (24, 32), where the destination is read
             // first.
             const auto [ox, oy] = Find(src.mSpritePixels, 16, [](int x, int y) { return SpriteClass(x, y) == 2; });
             const std::uint32_t before = pixel(16 + ox, 32 + oy);
             image.SurfaceBlitAdditive(src.mSprite.get(), 16, 32, Rect(0, 0, 16, 16), white);
             EXPECT_EQ(pixel(16 + ox, 32 + oy),
                       AdditiveBlitWhiteValue(ch, ch.Native(src.mSpritePixels[std::size_t(oy * 16 + ox)]), before));
         }},
        {"additive, colour", [&] { image.SurfaceBlitAdditive(src.mSprite.get(), 32, 32, Rect(0, 0, 16, 16), Color(255, 64, 128, 160)); }},
        {"multiply", [&] {
             const auto [ox, oy] = Find(src.mSpritePixels, 16, [](int x, int y) { return SpriteClass(x, y) == 2; });
             const auto [tx, ty] = Find(src.mSpritePixels, 16, [](int x, int y) { return SpriteClass(x, y) == 0; });
             // Both destination values are taken before the blit: the opaque pixel lands at (56,
             // 32) and the transparent one at (48, 32).
             const std::uint32_t before = pixel(48 + ox, 32 + oy);
             const std::uint32_t beforeTransparent = pixel(48 + tx, 32 + ty);
             image.SurfaceBlitMultiply(src.mSprite.get(), 48, 32, Rect(0, 0, 16, 16), white);
             EXPECT_EQ(pixel(48 + ox, 32 + oy),
                       MultiplyValue(ch, ch.Native(src.mSpritePixels[std::size_t(oy * 16 + ox)]), before));
             EXPECT_EQ(pixel(48 + tx, 32 + ty), beforeTransparent) << "runs of black native colour are skipped";
         }},
        {"wide ARGB source, N white", [&] { image.SurfaceBlitNormal(src.mWide.get(), 0, 48, Rect(282, 0, 24, 8), white); }},
        {"wide palettised source, N colour", [&] { image.SurfaceBlitNormal(src.mWidePalettised.get(), 24, 48, Rect(276, 0, 24, 8), Color(255, 128, 64, 200)); }},
        {"opaque source, N opaque colour", [&] { image.SurfaceBlitNormal(src.mOpaque.get(), 48, 48, Rect(0, 0, 16, 8), Color(255, 128, 64, 255)); }},
        {"wide palettised source, additive", [&] { image.SurfaceBlitAdditive(src.mWidePalettised.get(), 0, 56, Rect(250, 0, 24, 8), white); }},
        {"wide palettised source, multiply", [&] { image.SurfaceBlitMultiply(src.mWidePalettised.get(), 24, 56, Rect(286, 0, 24, 8), white); }},
        {"palettised keyed source, K", [&] { image.SurfaceBlitNormal(src.mKeyedPalettised.get(), 48, 56, Rect(0, 8, 16, 8), white); }},
        {"coverage spans", [&] {
             // Coverage is zero in diagonal stripes where (x / 6 + y / 3) is divisible by 3.
             // Elsewhere it ramps by 60 across each 6-column group plus 9 per row. For example, x
             // = 7, y = 0 gives 60, and x = 5, y = 7 gives min(255, 363) = 255.
             std::vector<std::uint8_t> coverage(64 * 8);
             for (int y = 0; y < 8; ++y)
                 for (int x = 0; x < 64; ++x) // strokes with soft edges and gaps
                     coverage[std::size_t(y) * 64 + x] =
                         (x / 6 + y / 3) % 3 == 0 ? 0 : std::uint8_t(std::min(255, (x % 6) * 60 + y * 9));
             std::vector<Span> spans;
             // Each span's fields are 40 + y, y + 2 and 60 - 2y, so successive spans shift by one
             // and shrink by two.
             for (int y = 0; y < 8; ++y)
                 spans.push_back({40 + y, y + 2, 60 - 2 * y});
             image.FillSpansCoverage(spans.data(), int(spans.size()), Color(0, 128, 255, 255), 0, coverage.data(), 0, 40, 64, 0);
             // The second call draws spans 2 to 5 only, with the coverage read 3 bytes further on
             // and a translucent yellow over the first fill.
             image.FillSpansCoverage(spans.data() + 2, 4, Color(255, 255, 0, 128), 1, coverage.data() + 3, 0, 42, 64, 0);
         }},
        {"lines", [&] {
             // The end points mix half-pixel and whole coordinates and both shallow and steep
             // slopes. Only the checksum checks these lines.
             image.SurfaceDrawLine(2.5, 62.5, 61.5, 41.5, Color(255, 255, 0, 255));
             image.SurfaceDrawLine(5, 40, 20, 63, Color(0, 255, 255, 140));
             image.SurfaceDrawLine(61.5, 1.5, 40.5, 14.5, Color(255, 255, 255, 255));
             image.SurfaceDrawLineAdditive(40.5, 63, 63, 44.25, Color(128, 64, 255, 200));
         }},
        {"anti-aliased lines", [&] {
             image.SurfaceDrawAntiAliasedLine(0, 30, 63, 38, Color::White);
             image.SurfaceDrawAntiAliasedLine(45, 0, 38.5, 30.5, Color(255, 0, 128, 180));
             image.SurfaceDrawAntiAliasedLine(63, 2, 20, 12.5, Color(0, 0, 0, 255));
             // The whole surface is taken as raw words so that the next draw can be compared word
             // for word.
             const std::vector<std::uint32_t> before = SurfaceWords(image);
             image.SurfaceDrawAntiAliasedLineAdditive(0, 0, 63, 63, Color::White);
             EXPECT_EQ(SurfaceWords(image), before) << "a slanted additive anti-aliased line draws nothing";
         }},
    };
    // After each step, no lock may remain and the surface must still exist. An ASSERT failure
    // returns from this function only, which stops the scene before later steps read a missing
    // surface.
    for (const auto& [name, draw] : steps) {
        SCOPED_TRACE(name);
        draw();
        EXPECT_EQ(image.mLockCount, 0) << "locks left";
        ASSERT_NE(image.mSurface, nullptr);
    }
}

// Parameters are indices into kAllLayouts, so that a failure prints a readable parameter.
class SurfaceGolden : public ::testing::TestWithParam<int> {};

// Test names become "Layout" followed by the layout's name, so those names must be valid test-name
// characters.
std::string LayoutName(const ::testing::TestParamInfo<int>& info)
{
    return std::string("Layout") + kAllLayouts[info.param].mName;
}

// The range yields each index of kAllLayouts once.
const auto kLayoutIndices = ::testing::Range(0, int(std::size(kAllLayouts)));

TEST_P(SurfaceGolden, SceneMatchesChecksum)
{
    const SurfaceLayout& layout = kAllLayouts[GetParam()];
    DisplayTestWorld world(layout.mFormat);
    // The scene starts from the gradient background, made through the world that uses this
    // layout's format.
    auto image = world.MakeImage(BackgroundPixels(kSceneSize, kSceneSize), kSceneSize, kSceneSize);
    // Surface drawing needs the surface, so the test stops here if it cannot be made.
    ASSERT_TRUE(image->EnsureSurface());
    const Channels ch(world.Display());
    // The display's bit count must match the layout's format, or the formulas in the spot checks
    // would use the wrong field sizes.
    ASSERT_EQ(ch.mBits, layout.mFormat.mBitCount);

    DrawSurfaceScene(*image, ch);

    // The raw words are what the checksum covers, and the ARGB picture is the readable image
    // written beside them under the same name.
    const std::vector<std::uint32_t> words = SurfaceWords(*image);
    std::vector<std::uint32_t> picture;
    for (std::uint32_t raw : words)
        picture.push_back(ch.ToArgb(raw));
    const std::string name = std::string("surface_scene_") + layout.mName;
    // The build names the folder of reviewed goldens (source paths are relative under ccache).
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (name + ".txt"),
                                             words, picture, kSceneSize, kSceneSize, name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SurfaceGolden, kLayoutIndices, LayoutName);

// ---- Palettised sources ----

class SurfacePalettisedBlit : public ::testing::TestWithParam<int> {};

// Every blit of a palettised source leaves the surface as the same blit of its ARGB expansion,
// runs longer than 255 pixels included.
TEST_P(SurfacePalettisedBlit, DrawsAsItsArgbExpansion)
{
    // The 400 x 24 destination holds the widest blits at x offsets up to 80 (80 + 320 = 400) and
    // the keyed ones at 350 and 380.
    constexpr int kWidth = 400;
    constexpr int kHeight = 24;
    DisplayTestWorld world(kAllLayouts[GetParam()].mFormat);
    const std::vector<std::uint32_t> background = BackgroundPixels(kWidth, kHeight);
    // Two identical destinations receive the same sequence of blits, one from each kind of source,
    // so any difference comes from the source kind alone.
    auto fromArgb = world.MakeImage(background, kWidth, kHeight);
    auto fromPalette = world.MakeImage(background, kWidth, kHeight);
    ASSERT_TRUE(fromArgb->EnsureSurface());
    ASSERT_TRUE(fromPalette->EnsureSurface());

    // Only the quantised picture can be palettised, so the ARGB source uses the same quantised
    // pixels to keep the two sources identical in content.
    const std::vector<std::uint32_t> widePixels = WidePixels(true);
    auto wide = MakeSource(widePixels, kWideWidth, kWideHeight);
    auto widePalettised = MakePalettised(widePixels, kWideWidth, kWideHeight);
    const std::vector<std::uint32_t> keyedPixels = KeyedPixels();
    auto keyed = MakeSource(keyedPixels, 16, 16);
    auto keyedPalettised = MakePalettised(keyedPixels, 16, 16);
    ASSERT_NE(widePalettised->mPalette, nullptr);
    ASSERT_NE(keyedPalettised->mPalette, nullptr);

    using Blit = std::function<void(DDImage&, MemoryImage*)>;
    struct Case {
        const char* mName;
        bool mWide;
        Blit mBlit;
    };
    const Color white = Color::White;
    // The wide cases draw the whole source width at different offsets, so the opaque runs of over
    // 255 pixels are drawn in full. The multiply case starts at source row 1.
    const std::vector<Case> cases = {
        {"N white", true, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitNormal(s, 0, 0, Rect(0, 0, kWideWidth, 8), white); }},
        {"N grey", true, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitNormal(s, 40, 8, Rect(0, 0, kWideWidth, 8), Color(160, 160, 160, 255)); }},
        {"N colour", true, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitNormal(s, 80, 16, Rect(0, 0, kWideWidth, 8), Color(255, 128, 64, 200)); }},
        {"additive white", true, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitAdditive(s, 60, 2, Rect(0, 0, kWideWidth, 8), white); }},
        {"additive colour", true, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitAdditive(s, 10, 12, Rect(0, 0, kWideWidth, 8), Color(255, 64, 128, 160)); }},
        {"multiply", true, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitMultiply(s, 70, 14, Rect(0, 1, kWideWidth, 7), white); }},
        {"K keyed", false, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitNormal(s, 350, 0, Rect(0, 0, 16, 16), white); }},
        {"K keyed, part", false, [&](DDImage& d, MemoryImage* s) { d.SurfaceBlitNormal(s, 380, 10, Rect(2, 3, 13, 12), white); }},
        // Last: a volatile source may give up its palette to draw.
        {"V", true, [&](DDImage& d, MemoryImage* s) {
             // The volatile flag is set on whichever source is passed and stays set. This case is
             // listed last so that the earlier cases still draw from intact palettes.
             s->SetVolatile(true);
             d.SurfaceBlitNormal(s, 30, 4, Rect(0, 0, kWideWidth, 8), white);
         }},
    };

    // The cases accumulate on both destinations without clearing, so each comparison also covers
    // every earlier case's pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        MemoryImage* argbSource = c.mWide ? wide.get() : keyed.get();
        MemoryImage* paletteSource = c.mWide ? widePalettised.get() : keyedPalettised.get();
        // The ARGB destination before the blit is kept to prove below that the case changed
        // something.
        const std::vector<std::uint32_t> before = SurfaceWords(*fromArgb);
        c.mBlit(*fromArgb, argbSource);
        c.mBlit(*fromPalette, paletteSource);
        const std::vector<std::uint32_t> expected = SurfaceWords(*fromArgb);
        const std::vector<std::uint32_t> actual = SurfaceWords(*fromPalette);
        // Without this check, a blit that drew nothing on both destinations would pass the
        // comparison.
        ASSERT_NE(expected, before) << "the blit drew nothing";
        // The first differing word stops the case, and its index is turned into x and y by the
        // 400-pixel width.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "first difference at (" << i % kWidth << ", " << i / kWidth << ")";
    }
}

// The first blit alone: an opaque run of 300 pixels is copied whole past its 255th pixel, and the
// transparent tail is left alone, for both kinds of source.
TEST_P(SurfacePalettisedBlit, LongRunsAreCopiedWhole)
{
    DisplayTestWorld world(kAllLayouts[GetParam()].mFormat);
    const Channels ch(world.Display());
    const std::vector<std::uint32_t> widePixels = WidePixels(true);
    for (bool palettised : {false, true}) {
        SCOPED_TRACE(palettised ? "palettised" : "ARGB");
        // A fresh destination the size of the source is built for each kind, so the ARGB run does
        // not draw under the palettised one.
        auto destination = world.MakeImage(BackgroundPixels(kWideWidth, kWideHeight), kWideWidth, kWideHeight);
        ASSERT_TRUE(destination->EnsureSurface());
        const std::vector<std::uint32_t> before = SurfaceWords(*destination);
        auto source = palettised ? MakePalettised(widePixels, kWideWidth, kWideHeight)
                                 : MakeSource(widePixels, kWideWidth, kWideHeight);
        destination->SurfaceBlitNormal(source.get(), 0, 0, Rect(0, 0, kWideWidth, kWideHeight), Color::White);
        // The checked columns are the first column, the three around the 255th pixel, the last
        // opaque pixel, the first transparent pixel after the partial run, and the last column.
        // For y = 7 these include 257 (opaque) and 270 (transparent). Partial pixels are not
        // checked here.
        for (int y = 0; y < kWideHeight; ++y)
            for (int x : {0, 254, 255, 256, WideOpaqueEnd(y) - 1, WideOpaqueEnd(y) + 12, kWideWidth - 1}) {
                const std::uint32_t s = widePixels[std::size_t(y * kWideWidth + x)];
                // Opaque source pixels must land as their native stored value. Every other checked
                // column holds a transparent source pixel and must keep the background.
                const std::uint32_t expected = (s >> 24) == 255 ? ch.Stored(ch.Native(s)) : before[std::size_t(y * kWideWidth + x)];
                EXPECT_EQ(SurfacePixel(*destination, x, y), expected) << "at (" << x << ", " << y << ")";
            }
    }
}

// Each layout runs both palettised tests under the same readable names as the golden scene.
INSTANTIATE_TEST_SUITE_P(Layouts, SurfacePalettisedBlit, kLayoutIndices, LayoutName);

} } // namespace
