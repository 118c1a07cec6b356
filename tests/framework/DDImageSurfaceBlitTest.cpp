// Blits of memory images into display-image surfaces: every method of the normal blit (straight
// from the pixels, surface to surface, copy, run walk), additive and multiplied, in 565, 555,
// XRGB8888 and the general-mask layouts BGR565, RGB444 and XBGR8888. Whole surfaces are compared
// with a per-pixel model written from the blend rules field by field (no runs, no packed
// shortcuts); the edge cases and the 16-bit blends are checked against values worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "VectorBuilds.h"
#include "RecordingImage.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::DDImage;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::testing::DisplayTestWorld;
using Zest::testing::MakeSourceImage;
using Zest::testing::SetSurfacePixel;
using Zest::testing::SizedRequest;
using Zest::testing::SourceKind;
using Zest::testing::SurfaceLayout;
using Zest::testing::SurfacePixel;
using Zest::testing::SurfaceWords;
using u32 = std::uint32_t;

// 32 bits with red and blue swapped: no fixed-layout loop serves it.
constexpr SurfaceLayout kLayoutXbgr8888{"XBGR8888", {32, 0x000000FF, 0x0000FF00, 0x00FF0000}};
// 16 bits in display order whose green mask is neither 565's nor 555's: only the general loops
// serve it.
constexpr SurfaceLayout kLayoutRgb444{"RGB444", {16, 0x0F00, 0x00F0, 0x000F}};
constexpr SurfaceLayout kLayouts[] = {Zest::testing::kLayout565, Zest::testing::kLayout555,
                                      Zest::testing::kLayoutXrgb8888,
                                      Zest::testing::kLayoutBgr565, kLayoutXbgr8888,
                                      kLayoutRgb444};

u32 Argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }

// ---- The model: one pixel at a time, straight from the formulas ----

u32 ChannelOf(u32 argb, int c) { return (argb >> (16 - 8 * c)) & 0xFF; }

struct Model : Zest::testing::ChannelLayout {
    bool mRgbOrder;

    Model(const Zest::DDInterface& d, const platform::PixelFormat& f)
        : ChannelLayout(d, f), mRgbOrder(Zest::gRGBPixelOrder)
    {
    }

    // 565 and 555 (told by the green mask): weights in 32nds, the same for every field.
    bool Weights32nds() const
    {
        return mBits == 16 && (mMask[1] == 0x07E0 || mMask[1] == 0x03E0);
    }

    // Straight from the pixel, not premultiplied.
    u32 Direct(u32 s, u32 d) const
    {
        const u32 sa = s >> 24;
        if (mRgbOrder && Weights32nds()) {
            // A 5-bit alpha; each field (source x alpha + destination x (32 - alpha)) / 32, the
            // source being the top bits of its channel.
            const u32 alpha = sa >> 3;
            u32 result = 0;
            for (int c = 0; c < 3; ++c) {
                const u32 sf = ChannelOf(s, c) >> (8 - mWidth[c]);
                result |= (sf * alpha + Field(d, c) * (32 - alpha)) / 32 << mShift[c];
            }
            return result;
        }
        if (mBits == 32 && mRgbOrder) {
            const u32 rb = (((((s & 0xFF00FF) - (d & 0xFF00FF)) * sa) >> 8) + (d & 0xFF00FF)) & 0xFF00FF;
            const u32 g = (((((s & 0xFF00) - (d & 0xFF00)) * sa) >> 8) + (d & 0xFF00)) & 0xFF00;
            return rb | g;
        }
        u32 result = 0;
        for (int c = 0; c < 3; ++c) {
            const u32 m = mMask[c];
            const u32 sc = ChannelOf(s, c);
            const u32 source = mBits == 16 ? (sc * sa * m) >> 8 : m * ((sc * sa) >> 8);
            result += ((((d & m) * (256 - sa)) + source + (m >> 1)) >> 8) & m;
        }
        return result;
    }

    u32 Copy(u32 n, u32 d, bool skipTransparent) const
    {
        return skipTransparent && (n >> 24) == 0 ? d : Stored(n);
    }

    // The run walk's result for one pixel: its class decides as the run's first pixel would.
    u32 Runs(u32 n, u32 d, const Color& color) const
    {
        const u32 a = n >> 24;
        if (a == 0)
            return d;
        if (color == Color::White) {
            if (a == 255)
                return Stored(n);
            if (mBits == 32)
                return n + ((((d & 0xFF00FF) * (256 - a)) >> 8) & 0xFF00FF) +
                       ((((d & 0xFF00) * (256 - a)) >> 8) & 0xFF00);
            // Each destination field kept in 32nds or 256ths, then n added as a whole word.
            const u32 unit = Weights32nds() ? 32 : 256;
            const u32 kept = Weights32nds() ? (256 - a) >> 3 : 256 - a;
            u32 result = 0;
            for (int c = 0; c < 3; ++c)
                result |= Field(d, c) * kept / unit << mShift[c];
            return (result + n) & 0xFFFF;
        }
        const u32 ca = u32(color.mAlpha);
        const u32 f[3] = {u32(color.mRed) * ca / 255, u32(color.mGreen) * ca / 255,
                          u32(color.mBlue) * ca / 255};
        const bool grey = f[0] == f[1] && f[1] == f[2];
        const bool full = a == 255 && ca == 255;
        const u32 fw = 256 - a * ca / 255;
        if (grey && Weights32nds()) {
            // Each field (n's field x f + the destination's x fw, both in 32nds) / 32.
            const u32 k = f[0] >> 3;
            const u32 kept = full ? 0 : fw >> 3;
            u32 result = 0;
            for (int c = 0; c < 3; ++c)
                result |= (Field(n, c) * k + Field(d, c) * kept) / 32 << mShift[c];
            return result;
        }
        if (grey && mBits == 32) {
            const u32 g = full ? (n & 0xFF00) * f[0] : (d & 0xFF00) * fw + (n & 0xFF00) * f[0];
            const u32 rb = full ? (n & 0xFF00FF) * f[0]
                                : (d & 0xFF00FF) * fw + (n & 0xFF00FF) * f[0];
            return ((g >> 8) & 0xFF00) | ((rb >> 8) & 0xFF00FF);
        }
        u32 result = 0;
        for (int c = 0; c < 3; ++c) {
            const u32 m = mMask[c];
            result += (((full ? 0 : (d & m) * fw) + (n & m) * f[c]) >> 8) & m;
        }
        return result;
    }

    // Saturating per channel; pixels of black display colour are left alone.
    u32 Add(u32 n, u32 d, const Color& color) const
    {
        if ((n & 0xFFFFFF) == 0)
            return d;
        const bool white = color == Color::White;
        const u32 ca = u32(color.mAlpha);
        const u32 mc[3] = {u32(color.mRed) * ca / 255, u32(color.mGreen) * ca / 255,
                           u32(color.mBlue) * ca / 255};
        u32 result = 0;
        for (int c = 0; c < 3; ++c) {
            const u32 sum = white ? Field(d, c) + Field(n, c) : Field(d, c) + ((Field(n, c) * mc[c]) >> 8);
            result |= std::min(sum, Max(c)) << mShift[c];
        }
        return result;
    }

    u32 Multiply(u32 n, u32 d) const
    {
        if ((n & 0xFFFFFF) == 0)
            return d;
        u32 result = 0;
        for (int c = 0; c < 3; ++c)
            result |= ((Field(d, c) * Field(n, c)) >> mWidth[c]) << mShift[c];
        return result;
    }
};

// ---- Pictures ----

constexpr int kSourceWidth = 300;
constexpr int kSourceHeight = 5;
constexpr int kDestWidth = 320;
constexpr int kDestHeight = 8;

// Runs of transparent, opaque, partial, opaque black and partly black pixels, shifted per row; row
// 0 opens with an opaque run of 280 pixels (longer than a map byte holds). Fewer than 256
// distinct values, so the picture can be palettised.
u32 SpritePixel(int x, int y, bool keyedOnly)
{
    static const u32 kRed[3] = {0, 90, 255};
    static const u32 kGreen[3] = {30, 160, 255};
    static const u32 kBlue[3] = {0, 200, 255};
    static const u32 kPartial[5] = {7, 64, 128, 200, 254};
    const u32 colour = Argb(0, kRed[(x / 4) % 3], kGreen[(y + x / 5) % 3], kBlue[(x / 7) % 3]);
    const int kind = (y == 0 && x < 280) ? 1 : ((x + 11 * y) / 9) % 6;
    switch (kind) {
    case 0:
        return colour; // transparent, still coloured
    case 1:
    case 2:
        return 0xFF000000u | colour;
    case 3:
        return keyedOnly ? 0 : Argb(kPartial[x % 5], 0, 0, 0) | colour;
    case 4:
        return 0xFF000000u; // opaque black
    default:
        return keyedOnly ? 0xFF000000u | colour : (x % 2 == 0 ? 0x64000000u : 0x64000000u | colour);
    }
}

std::vector<u32> SpritePixels(bool keyedOnly)
{
    std::vector<u32> pixels;
    for (int y = 0; y < kSourceHeight; ++y)
        for (int x = 0; x < kSourceWidth; ++x)
            pixels.push_back(SpritePixel(x, y, keyedOnly));
    return pixels;
}

std::vector<u32> OpaquePixels()
{
    std::vector<u32> pixels = SpritePixels(true);
    for (u32& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

// Per destination pixel hit by source pixel s over stored d: the model's result.
using PixelRule = std::function<u32(u32 s, u32 d)>;

// The surface after the blit of rect at (x, y) must be the model's, pixel for pixel; pixels of
// the rectangle outside either image are not drawn.
void ExpectSurface(DDImage& dest, const std::vector<u32>& before, const std::vector<u32>& source,
                   int sourceWidth, int sourceHeight, const Rect& rect, int x, int y,
                   const PixelRule& rule)
{
    const int width = dest.mSurface->GetWidth();
    std::vector<u32> expected = before;
    for (int j = 0; j < rect.mHeight; ++j)
        for (int i = 0; i < rect.mWidth; ++i) {
            const int sx = rect.mX + i, sy = rect.mY + j, dx = x + i, dy = y + j;
            if (sx < 0 || sy < 0 || sx >= sourceWidth || sy >= sourceHeight || dx < 0 || dy < 0 ||
                dx >= width || dy >= dest.mSurface->GetHeight())
                continue;
            u32& d = expected[std::size_t(dy) * std::size_t(width) + std::size_t(dx)];
            d = rule(source[std::size_t(sy) * std::size_t(sourceWidth) + std::size_t(sx)], d);
        }
    const std::vector<u32> actual = SurfaceWords(dest);
    int mismatches = 0;
    std::ostringstream report;
    for (std::size_t k = 0; k < actual.size(); ++k)
        if (actual[k] != expected[k] && ++mismatches <= 5)
            report << " (" << k % std::size_t(width) << ", " << k / std::size_t(width) << "): got 0x"
                   << std::hex << actual[k] << " want 0x" << expected[k] << " was 0x" << before[k]
                   << std::dec;
    EXPECT_EQ(mismatches, 0) << "mismatching pixels:" << report.str();
}

const Color kGreyOpaque{100, 100, 100, 255};
const Color kGreyTranslucent{200, 200, 200, 150};
const Color kColourOpaque{255, 128, 40, 255};
const Color kColourTranslucent{30, 200, 90, 180};

// The blitted rectangle starts inside runs and leaves both images' edges alone.
const Rect kRect{3, 0, 290, 5};
constexpr int kAtX = 20;
constexpr int kAtY = 2;

// ---- Normal blits against the model ----

enum class Method { Direct, Copy, Runs };

struct NormalCase {
    const char* mName;
    bool mKeyedOnly;   // no partial alpha
    bool mOpaque;      // no transparency either
    bool mVolatile;
    bool mForceOpaque; // flags forced to no transparency, no alpha
    Color mColor;
    Method mMethod;
};

const NormalCase kNormalCases[] = {
    {"V sprite", false, false, true, false, Color::White, Method::Direct},
    {"V keyed", true, false, true, false, Color::White, Method::Direct},
    {"K opaque", true, true, false, false, Color::White, Method::Copy},
    {"K keyed skips alpha 0", true, false, false, false, Color::White, Method::Copy},
    {"K forced opaque writes alpha 0", true, false, false, true, Color::White, Method::Copy},
    {"N white", false, false, false, false, Color::White, Method::Runs},
    {"N grey opaque", false, false, false, false, kGreyOpaque, Method::Runs},
    {"N grey translucent", false, false, false, false, kGreyTranslucent, Method::Runs},
    {"N colour opaque", false, false, false, false, kColourOpaque, Method::Runs},
    {"N colour translucent", false, false, false, false, kColourTranslucent, Method::Runs},
    {"N colour over an opaque source", true, true, false, false, kColourOpaque, Method::Runs},
    {"N grey over a keyed source", true, false, false, false, kGreyTranslucent, Method::Runs},
};

TEST(SurfaceBlitNormal, EveryMethodMatchesTheFormulasInEveryLayoutAndSourceKind)
{
    for (const SurfaceLayout& layout : kLayouts)
        for (const NormalCase& test : kNormalCases)
            for (SourceKind kind : {SourceKind::Argb, SourceKind::Palettised}) {
                SCOPED_TRACE(std::string(layout.mName) + ", " + test.mName +
                             (kind == SourceKind::Palettised ? ", palettised" : ", ARGB"));
                DisplayTestWorld world(layout.mFormat);
                const std::vector<u32> pixels =
                    test.mOpaque ? OpaquePixels() : SpritePixels(test.mKeyedOnly);
                auto source = MakeSourceImage(pixels, kSourceWidth, kSourceHeight, kind);
                source->SetVolatile(test.mVolatile);
                if (test.mForceOpaque)
                    source->SetImageMode(false, false);
                auto dest = world.MakeScrambledImage(kDestWidth, kDestHeight);
                const Model model(world.Display(), layout.mFormat);
                const std::vector<u32> before = SurfaceWords(*dest);
                const bool skipTransparent = source->mHasTrans;

                dest->SurfaceBlitNormal(source.get(), kAtX, kAtY, kRect, test.mColor);

                EXPECT_TRUE(source->mUsedAsSource);
                EXPECT_EQ(dest->mLockCount, 0);
                // Method V leaves the source without its native copy, and so does an opaque ARGB
                // source on XRGB8888, whose pixels are its native words there.
                const bool ownWords = layout.mFormat == Zest::testing::kLayoutXrgb8888.mFormat &&
                                      kind == SourceKind::Argb && test.mOpaque && !test.mForceOpaque;
                EXPECT_EQ(source->mNativeAlpha == nullptr, test.mMethod == Method::Direct || ownWords);
                ExpectSurface(*dest, before, pixels, kSourceWidth, kSourceHeight, kRect, kAtX, kAtY,
                              [&](u32 s, u32 d) {
                                  switch (test.mMethod) {
                                  case Method::Direct:
                                      return model.Direct(s, d);
                                  case Method::Copy:
                                      return model.Copy(model.Native(s), d, skipTransparent);
                                  default:
                                      return model.Runs(model.Native(s), d, test.mColor);
                                  }
                              });
            }
}

// ---- Additive and multiplied blits against the model ----

TEST(SurfaceBlitAdditiveAndMultiply, MatchTheFormulasInEveryLayoutAndSourceKind)
{
    const Color colours[] = {Color::White, kColourOpaque, kColourTranslucent};
    for (const SurfaceLayout& layout : kLayouts)
        for (SourceKind kind : {SourceKind::Argb, SourceKind::Palettised})
            for (int routine = 0; routine < 4; ++routine) {
                const bool multiply = routine == 3;
                const Color color = multiply ? kColourOpaque : colours[routine];
                SCOPED_TRACE(std::string(layout.mName) +
                             (multiply ? ", multiply" : ", additive colour " + std::to_string(routine)) +
                             (kind == SourceKind::Palettised ? ", palettised" : ", ARGB"));
                DisplayTestWorld world(layout.mFormat);
                const std::vector<u32> pixels = SpritePixels(false);
                auto source = MakeSourceImage(pixels, kSourceWidth, kSourceHeight, kind);
                auto dest = world.MakeScrambledImage(kDestWidth, kDestHeight);
                const Model model(world.Display(), layout.mFormat);
                const std::vector<u32> before = SurfaceWords(*dest);

                if (multiply)
                    dest->SurfaceBlitMultiply(source.get(), kAtX, kAtY, kRect, color);
                else
                    dest->SurfaceBlitAdditive(source.get(), kAtX, kAtY, kRect, color);

                EXPECT_TRUE(source->mUsedAsSource);
                EXPECT_EQ(dest->mLockCount, 0);
                ExpectSurface(*dest, before, pixels, kSourceWidth, kSourceHeight, kRect, kAtX, kAtY,
                              [&](u32 s, u32 d) {
                                  return multiply ? model.Multiply(model.Native(s), d)
                                                  : model.Add(model.Native(s), d, color);
                              });
            }
}

// ---- Literal edge cases ----

enum class Routine { Normal, Additive, Multiply };

struct LiteralCase {
    const char* mName;
    SurfaceLayout mLayout;
    Routine mRoutine;
    bool mVolatile;
    u32 mSource; // one ARGB pixel
    Color mColor;
    u32 mDest;   // raw surface value before
    u32 mResult; // raw surface value after
};

const LiteralCase kLiteralCases[] = {
    // Method N, white, alpha 128 (black, so n adds nothing): 16/32 of each field is kept.
    {"N 565 keeps fields 15, 31, 15", Zest::testing::kLayout565, Routine::Normal, false,
     0x80000000u, Color::White, 0xFFFF, 0x7BEF},
    {"N 555 keeps 15 of 31", Zest::testing::kLayout555, Routine::Normal, false, 0x80000000u,
     Color::White, 0x7FFF, 0x3DEF},
    {"N BGR565 takes the 565 spread", Zest::testing::kLayoutBgr565, Routine::Normal, false,
     0x80000000u, Color::White, 0xFFFF, 0x7BEF},
    {"N XRGB keeps 127 and adds n with its alpha", Zest::testing::kLayoutXrgb8888, Routine::Normal,
     false, 0x80000000u, Color::White, 0x00FFFFFF, 0x807F7F7F},
    {"N 565 adds n to the kept fields", Zest::testing::kLayout565, Routine::Normal, false,
     0x80FF0000u, Color::White, 0xFFFF, 0x7BEF + (0x80 >> 3 << 11)},
    // Method V on 565: 5-bit alpha.
    {"V 565 alpha 7 leaves the pixel", Zest::testing::kLayout565, Routine::Normal, true,
     0x07FFFFFFu, Color::White, 0x1234, 0x1234},
    {"V 565 white over black is 31/32 white", Zest::testing::kLayout565, Routine::Normal, true,
     0xFFFFFFFFu, Color::White, 0x0000, 0xF7BE},
    {"V 555 white over black is 31/32 white", Zest::testing::kLayout555, Routine::Normal, true,
     0xFFFFFFFFu, Color::White, 0x0000, 0x7BDE},
    // Grey, alpha 255: opaque pixels scaled by f >> 3 (16 bits) or f (32 bits), over anything.
    {"N 565 grey 128 halves white", Zest::testing::kLayout565, Routine::Normal, false,
     0xFFFFFFFFu, Color(128, 128, 128, 255), 0x1234, 0x7BEF},
    {"N XRGB grey 128 halves red", Zest::testing::kLayoutXrgb8888, Routine::Normal, false,
     0xFFFF0000u, Color(128, 128, 128, 255), 0x12345678, 0x007F0000},
    // A colour alpha below 255 blends opaque pixels too: fw = 256 - 128.
    {"N XRGB white at alpha 128 blends", Zest::testing::kLayoutXrgb8888, Routine::Normal, false,
     0xFFFF0000u, Color(255, 255, 255, 128), 0x00FFFFFF, 0x00FF7F7F},
    {"N XRGB white at alpha 128 over black", Zest::testing::kLayoutXrgb8888, Routine::Normal,
     false, 0xFFFF0000u, Color(255, 255, 255, 128), 0x00000000, 0x007F0000},
    // Additive: the tables clamp; black adds nothing.
    {"additive 565 red 20 + 20 is 31", Zest::testing::kLayout565, Routine::Additive, false,
     0xFFA00000u, Color::White, 20u << 11, 31u << 11},
    {"additive XRGB clamps and clears alpha", Zest::testing::kLayoutXrgb8888, Routine::Additive,
     false, 0xFF806040u, Color::White, 0xAAA0C0E0, 0x00FFFFFF},
    {"additive black leaves the pixel", Zest::testing::kLayout565, Routine::Additive, false,
     0xFF000000u, Color::White, 0xABCD, 0xABCD},
    // Multiply: (255 * 128) >> 8; a black source is skipped, not multiplied in.
    {"multiply XRGB 255 x 128 is 127", Zest::testing::kLayoutXrgb8888, Routine::Multiply, false,
     0xFF808080u, Color::White, 0x00FFFFFF, 0x007F7F7F},
    {"multiply black leaves the pixel", Zest::testing::kLayoutXrgb8888, Routine::Multiply, false,
     0xFF000000u, Color::White, 0x00FFFFFF, 0x00FFFFFF},
    {"multiply 565 31 x 16 is 15", Zest::testing::kLayout565, Routine::Multiply, false,
     0xFF800000u, Color::White, 0xF800, 15u << 11},
};

// The raw surface value that the blit of source pixel (0, 0) leaves over dest; the pixel beside it
// stays as it was.
u32 BlitOnePixel(const SurfaceLayout& layout, Routine routine, bool isVolatile,
                 const std::vector<u32>& source, const Color& color, u32 dest)
{
    DisplayTestWorld world(layout.mFormat);
    auto image = MakeSourceImage(source, int(source.size()), 1, SourceKind::Argb);
    image->SetVolatile(isVolatile);
    auto target = world.MakeScrambledImage(2, 1);
    SetSurfacePixel(*target, 0, 0, dest);
    const u32 neighbour = SurfacePixel(*target, 1, 0);
    const Rect one{0, 0, 1, 1};
    switch (routine) {
    case Routine::Normal:
        target->SurfaceBlitNormal(image.get(), 0, 0, one, color);
        break;
    case Routine::Additive:
        target->SurfaceBlitAdditive(image.get(), 0, 0, one, color);
        break;
    case Routine::Multiply:
        target->SurfaceBlitMultiply(image.get(), 0, 0, one, color);
        break;
    }
    EXPECT_EQ(SurfacePixel(*target, 1, 0), neighbour);
    return SurfacePixel(*target, 0, 0);
}

TEST(SurfaceBlitEdgeCases, GiveTheLiteralResults)
{
    for (const LiteralCase& test : kLiteralCases) {
        SCOPED_TRACE(test.mName);
        const u32 result = BlitOnePixel(test.mLayout, test.mRoutine, test.mVolatile,
                                        {test.mSource}, test.mColor, test.mDest);
        EXPECT_EQ(result, test.mResult)
            << std::hex << "got 0x" << result << " want 0x" << test.mResult;
    }
}

// ---- The 16-bit blends, worked by hand ----

// The rules field by field, with d a destination field, sa the source pixel's alpha, sc its 8-bit
// channel and s that channel's top bits as the field holds them (5, or 6 for 565's green):
// - Straight from the pixels (method V), 565 and 555 in display order: a 5-bit alpha al = sa >> 3,
//   each field (s * al + d * (32 - al)) / 32. So sa below 8 leaves the pixel, and sa 255 gives
//   31/32 of the source and 1/32 of the destination.
// - Method V, other layouts, each channel in place with mask M at shift S and 8-bit weights:
//   (d * 2^S * (256 - sa) + sc * sa * M / 256 + M / 2) / 2^(S + 8).
// - The run walk (method N) blends the native word n, whose fields hold each channel premultiplied,
//   sc * (sa + 1) / 256, cut to its top bits. White: sa 0 leaves the pixel, 255 stores n, any other
//   alpha keeps d * ((256 - sa) >> 3) / 32 of each field on a 565 or 555 green mask (whatever the
//   order of red and blue), d * (256 - sa) / 256 on others, and adds n.
// - Method N with another colour: fc = channel * ca / 255, and fw = 256 - sa * ca / 255 weights
//   the destination (left out for sa 255 under ca 255). Grey (all fc alike) on a 565 or 555 green
//   mask: each field (n * (fc >> 3) + d * (fw >> 3)) / 32; otherwise (n * fc + d * fw) / 256.
// Every division rounds down. Worked through for the third row of each group: source 0x9C5A31
// has the 565 fields 19, 22, 6 over the destination's 9, 40, 27; at sa 128 method V gives
// (19 * 16 + 9 * 16) / 32 = 14, (22 * 16 + 40 * 16) / 32 = 31, (6 * 16 + 27 * 16) / 32 = 16, that
// is 0x73F0; method N with white keeps 4, 20, 13 and adds n = 9, 11, 3 (78, 45, 24 premultiplied):
// 13, 31, 16, 0x6BF0. On BGR565, method V gives red (9 * 128 + 156 * 128 * 31 / 256 + 15) / 256
// = (1152 + 2418 + 15) / 256 = 14 in the low field.
constexpr u32 kBlendAlphas[] = {0, 1, 7, 8, 127, 128, 200, 254, 255};

struct BlendRow {
    SurfaceLayout mLayout;
    bool mVolatile; // method V, else the run walk
    Color mColor;
    u32 mSource;    // the source pixel's colour, drawn at each alpha of kBlendAlphas
    u32 mDest;      // the raw destination value
    u32 mResult[std::size(kBlendAlphas)];
};

constexpr SurfaceLayout k565 = Zest::testing::kLayout565;
constexpr SurfaceLayout k555 = Zest::testing::kLayout555;
constexpr SurfaceLayout kBgr565 = Zest::testing::kLayoutBgr565;
constexpr SurfaceLayout kRgb444 = kLayoutRgb444;
const Color kGrey128(128, 128, 128, 255);
const Color kGreyPale(200, 200, 200, 100);
const Color kOrange(255, 128, 0, 255);

// For each layout: white over black, black over white, and a colour over a pixel whose red lies
// below the source's and whose green and blue lie above.
const BlendRow kBlendRows[] = {
    // Method V.
    {k565, true, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0000, 0x0020, 0x73AE, 0x7BEF, 0xC638, 0xF7BE, 0xF7BE}},
    {k565, true, Color::White, 0x000000, 0xFFFF,
     {0xFFFF, 0xFFFF, 0xFFFF, 0xF7BE, 0x8430, 0x7BEF, 0x31A6, 0x0020, 0x0020}},
    {k565, true, Color::White, 0x9C5A31, 0x4D1B,
     {0x4D1B, 0x4D1B, 0x4D1B, 0x4CFA, 0x6BF1, 0x73F0, 0x832A, 0x92C6, 0x92C6}},
    {k555, true, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0000, 0x0000, 0x39CE, 0x3DEF, 0x6318, 0x7BDE, 0x7BDE}},
    {k555, true, Color::White, 0x000000, 0x7FFF,
     {0x7FFF, 0x7FFF, 0x7FFF, 0x7BDE, 0x4210, 0x3DEF, 0x18C6, 0x0000, 0x0000}},
    {k555, true, Color::White, 0x9C5A31, 0x267B,
     {0x267B, 0x267B, 0x267B, 0x265A, 0x35F1, 0x39F0, 0x418A, 0x4966, 0x4966}},
    {kBgr565, true, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0020, 0x0841, 0x7BEF, 0x7BEF, 0xC638, 0xF7DE, 0xF7DE}},
    {kBgr565, true, Color::White, 0x000000, 0xFFFF,
     {0xFFFF, 0xF7DE, 0xF7BE, 0xF7BE, 0x7BEF, 0x7BEF, 0x31A6, 0x0000, 0x0000}},
    {kBgr565, true, Color::White, 0x9C5A31, 0xDD09,
     {0xDD09, 0xD509, 0xD4E9, 0xD4E9, 0x83ED, 0x83EE, 0x5350, 0x32D2, 0x32D2}},
    {kRgb444, true, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0000, 0x0000, 0x0777, 0x0777, 0x0BBB, 0x0EEE, 0x0EEE}},
    {kRgb444, true, Color::White, 0x000000, 0x0FFF,
     {0x0FFF, 0x0EEE, 0x0EEE, 0x0EEE, 0x0777, 0x0777, 0x0333, 0x0000, 0x0000}},
    {kRgb444, true, Color::White, 0x9C5A31, 0x049D,
     {0x049D, 0x049C, 0x048C, 0x048C, 0x0678, 0x0677, 0x0865, 0x0952, 0x0952}},
    // Method N, white.
    {k565, false, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0020, 0x0841, 0x7BEF, 0x8410, 0xCE59, 0xFFFF, 0xFFFF}},
    {k565, false, Color::White, 0x000000, 0xFFFF,
     {0xFFFF, 0xF7BE, 0xF7BE, 0xF7BE, 0x7BEF, 0x7BEF, 0x31A6, 0x0000, 0x0000}},
    {k565, false, Color::White, 0x9C5A31, 0x4D1B,
     {0x4D1B, 0x44DA, 0x44DA, 0x44DA, 0x6BF0, 0x6BF0, 0x8329, 0x9AC6, 0x9AC6}},
    {k555, false, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0000, 0x0421, 0x3DEF, 0x4210, 0x6739, 0x7FFF, 0x7FFF}},
    {k555, false, Color::White, 0x000000, 0x7FFF,
     {0x7FFF, 0x7BDE, 0x7BDE, 0x7BDE, 0x3DEF, 0x3DEF, 0x18C6, 0x0000, 0x0000}},
    {k555, false, Color::White, 0x9C5A31, 0x267B,
     {0x267B, 0x225A, 0x225A, 0x225A, 0x35D0, 0x35D0, 0x4189, 0x4D66, 0x4D66}},
    {kBgr565, false, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0020, 0x0841, 0x7BEF, 0x8410, 0xCE59, 0xFFFF, 0xFFFF}},
    {kBgr565, false, Color::White, 0x000000, 0xFFFF,
     {0xFFFF, 0xF7BE, 0xF7BE, 0xF7BE, 0x7BEF, 0x7BEF, 0x31A6, 0x0000, 0x0000}},
    {kBgr565, false, Color::White, 0x9C5A31, 0xDD09,
     {0xDD09, 0xD4C8, 0xD4C8, 0xD4C8, 0x83ED, 0x83ED, 0x4B30, 0x32D3, 0x32D3}},
    {kRgb444, false, Color::White, 0xFFFFFF, 0x0000,
     {0x0000, 0x0000, 0x0000, 0x0000, 0x0777, 0x0888, 0x0CCC, 0x0FFF, 0x0FFF}},
    {kRgb444, false, Color::White, 0x000000, 0x0FFF,
     {0x0FFF, 0x0EEE, 0x0EEE, 0x0EEE, 0x0777, 0x0777, 0x0333, 0x0000, 0x0000}},
    {kRgb444, false, Color::White, 0x9C5A31, 0x049D,
     {0x049D, 0x038C, 0x038C, 0x038C, 0x0667, 0x0667, 0x0754, 0x0953, 0x0953}},
    // Method N, grey, pale grey at alpha 100, and orange (not grey).
    {k565, false, kGrey128, 0x9C5A31, 0x4D1B,
     {0x4D1B, 0x44DA, 0x44DA, 0x44DA, 0x4B2F, 0x4B2F, 0x4A27, 0x4963, 0x4963}},
    {k555, false, kGrey128, 0x9C5A31, 0x267B,
     {0x267B, 0x225A, 0x225A, 0x225A, 0x258F, 0x258F, 0x2507, 0x24A3, 0x24A3}},
    {kBgr565, false, kGrey128, 0x9C5A31, 0xDD09,
     {0xDD09, 0xD4C8, 0xD4C8, 0xD4C8, 0x7B29, 0x7B29, 0x3A29, 0x1969, 0x1969}},
    {kRgb444, false, kGrey128, 0x9C5A31, 0x049D,
     {0x049D, 0x038C, 0x038C, 0x038C, 0x0457, 0x0457, 0x0433, 0x0421, 0x0421}},
    {k565, false, kGreyPale, 0x9C5A31, 0x4D1B,
     {0x4D1B, 0x4D1B, 0x44DA, 0x44DA, 0x4C55, 0x4C55, 0x5413, 0x53B1, 0x53B1}},
    {k555, false, kGreyPale, 0x9C5A31, 0x267B,
     {0x267B, 0x267B, 0x225A, 0x225A, 0x2615, 0x2615, 0x29F3, 0x29D1, 0x29D1}},
    {kBgr565, false, kGreyPale, 0x9C5A31, 0xDD09,
     {0xDD09, 0xDD09, 0xD4C8, 0xD4C8, 0xAC49, 0xAC49, 0x9C0A, 0x8BAA, 0x8BAA}},
    {kRgb444, false, kGreyPale, 0x9C5A31, 0x049D,
     {0x049D, 0x049D, 0x038C, 0x038C, 0x047A, 0x047A, 0x0479, 0x0578, 0x0578}},
    {k565, false, kOrange, 0x9C5A31, 0x4D1B,
     {0x4D1B, 0x44FA, 0x44DA, 0x44DA, 0x6B2D, 0x6B2D, 0x8225, 0x9160, 0x9160}},
    {k555, false, kOrange, 0x9C5A31, 0x267B,
     {0x267B, 0x225A, 0x225A, 0x225A, 0x358D, 0x358D, 0x4105, 0x48A0, 0x48A0}},
    {kBgr565, false, kOrange, 0x9C5A31, 0xDD09,
     {0xDD09, 0xD4E8, 0xD4C8, 0xD4C8, 0x6B2D, 0x6B2D, 0x2A30, 0x0172, 0x0172}},
    {kRgb444, false, kOrange, 0x9C5A31, 0x049D,
     {0x049D, 0x038C, 0x038C, 0x038C, 0x0656, 0x0556, 0x0732, 0x0820, 0x0820}},
};

// The source's second pixel, outside the rectangle, is partly transparent: an opaque pixel takes
// the run walk too rather than the plain copy.
TEST(SurfaceBlit16Bits, EveryLayoutBlendsAsWorkedByHand)
{
    for (const BlendRow& row : kBlendRows)
        for (std::size_t k = 0; k < std::size(kBlendAlphas); ++k) {
            const u32 pixel = kBlendAlphas[k] << 24 | row.mSource;
            SCOPED_TRACE(::testing::Message()
                         << row.mLayout.mName << (row.mVolatile ? " V " : " N ") << std::hex
                         << "0x" << pixel << " over 0x" << row.mDest << std::dec << ", colour "
                         << row.mColor.mRed << " " << row.mColor.mGreen << " "
                         << row.mColor.mBlue << " " << row.mColor.mAlpha);
            EXPECT_EQ(BlitOnePixel(row.mLayout, Routine::Normal, row.mVolatile,
                                   {pixel, 0x80FFFFFFu}, row.mColor, row.mDest),
                      row.mResult[k]);
        }
}

// ---- Method B: surface to surface ----

// A display image with its surface made (colour-keyed when it has transparent pixels).
std::unique_ptr<DDImage> MakeSurfaceSource(DisplayTestWorld& world, const std::vector<u32>& pixels)
{
    auto image = world.MakeImage(pixels, kSourceWidth, kSourceHeight);
    if (image->GetSurface() == nullptr)
        ADD_FAILURE() << "the source has no surface";
    return image;
}

TEST(SurfaceBlitSurfaceToSurface, EqualsTheCopyInTheColourChannels)
{
    for (const SurfaceLayout& layout : kLayouts)
        for (bool keyed : {false, true})
            for (int locks : {0, 1}) {
                SCOPED_TRACE(std::string(layout.mName) + (keyed ? ", keyed" : ", opaque") +
                             ", locked " + std::to_string(locks));
                DisplayTestWorld world(layout.mFormat);
                const std::vector<u32> pixels = keyed ? SpritePixels(true) : OpaquePixels();
                auto surfaceSource = MakeSurfaceSource(world, pixels);
                ASSERT_EQ(surfaceSource->mHasTrans, keyed);
                auto memorySource =
                    MakeSourceImage(pixels, kSourceWidth, kSourceHeight, SourceKind::Argb);
                auto byB = world.MakeScrambledImage(kDestWidth, kDestHeight);
                auto byK = world.MakeScrambledImage(kDestWidth, kDestHeight);
                const std::vector<u32> before = SurfaceWords(*byB);
                for (int k = 0; k < locks; ++k)
                    ASSERT_TRUE(byB->LockSurface());

                byB->SurfaceBlitNormal(surfaceSource.get(), kAtX, kAtY, kRect, Color::White);

                EXPECT_EQ(byB->mLockCount, locks);
                EXPECT_EQ(byB->mSurface->IsLocked(), locks > 0) << "the dropped lock is restored";
                if (locks > 0) {
                    EXPECT_EQ(byB->mLockDesc.mPixels, byB->mSurface->Pixels());
                    for (int k = 0; k < locks; ++k)
                        byB->UnlockSurface();
                }
                EXPECT_EQ(surfaceSource->mNativeAlpha, nullptr) << "method B reads no native copy";
                byK->SurfaceBlitNormal(memorySource.get(), kAtX, kAtY, kRect, Color::White);

                const u32 colourBits = layout.mFormat.mRMask | layout.mFormat.mGMask |
                                       layout.mFormat.mBMask;
                const std::vector<u32> b = SurfaceWords(*byB);
                const std::vector<u32> k = SurfaceWords(*byK);
                int differences = 0;
                int changed = 0;
                for (std::size_t i = 0; i < b.size(); ++i) {
                    differences += (b[i] & colourBits) != (k[i] & colourBits);
                    changed += b[i] != before[i];
                }
                EXPECT_EQ(differences, 0);
                EXPECT_GT(changed, 1000) << "method B drew";
            }
}

TEST(SurfaceBlitSurfaceToSurface, DrawsNothingOntoADestinationThatCannotHaveASurface)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    auto surfaceSource = MakeSurfaceSource(world, OpaquePixels());
    // One partial pixel: this image never gets a surface.
    std::vector<u32> destPixels(std::size_t(kDestWidth) * kDestHeight, 0xFF102030u);
    destPixels[5] = 0x80FFFFFFu;
    auto dest = world.MakeImage(destPixels, kDestWidth, kDestHeight);

    dest->SurfaceBlitNormal(surfaceSource.get(), kAtX, kAtY, kRect, Color::White);

    EXPECT_EQ(dest->mSurface, nullptr);
    EXPECT_EQ(dest->mLockCount, 0);
    ASSERT_NE(dest->mBits, nullptr);
    EXPECT_EQ(std::vector<u32>(dest->mBits.get(), dest->mBits.get() + destPixels.size()),
              destPixels);
}

// ---- What stops the routines ----

struct StopCase {
    const char* mName;
    bool mSurfaceSource; // a display image with a surface (method B)
    bool mVolatile;
    bool mKeyedOnly;
    Routine mRoutine;
    Color mColor;
};

const StopCase kStopCases[] = {
    {"V (falls to K)", false, true, true, Routine::Normal, Color::White},
    {"K", false, false, true, Routine::Normal, Color::White},
    {"N", false, false, false, Routine::Normal, Color::White},
    {"N coloured", false, false, true, Routine::Normal, kColourOpaque},
    {"B", true, false, true, Routine::Normal, Color::White},
    {"additive", false, false, false, Routine::Additive, Color::White},
    {"multiply", false, false, false, Routine::Multiply, Color::White},
};

void Blit(Routine routine, DDImage& dest, Zest::Image* source, const Color& color,
         const Rect& rect = kRect, int x = kAtX, int y = kAtY)
{
    switch (routine) {
    case Routine::Normal:
        dest.SurfaceBlitNormal(source, x, y, rect, color);
        break;
    case Routine::Additive:
        dest.SurfaceBlitAdditive(source, x, y, rect, color);
        break;
    case Routine::Multiply:
        dest.SurfaceBlitMultiply(source, x, y, rect, color);
        break;
    }
}

std::unique_ptr<MemoryImage> MakeStopSource(DisplayTestWorld& world, const StopCase& test)
{
    const std::vector<u32> pixels = SpritePixels(test.mKeyedOnly);
    if (test.mSurfaceSource)
        return MakeSurfaceSource(world, pixels);
    auto source = MakeSourceImage(pixels, kSourceWidth, kSourceHeight, SourceKind::Argb);
    source->SetVolatile(test.mVolatile);
    return source;
}

TEST(SurfaceBlitSkipSoftware, StopsEverySoftwareMethodButNotTheSurfaceCopy)
{
    for (const SurfaceLayout& layout : {Zest::testing::kLayout565, Zest::testing::kLayoutXrgb8888})
        for (const StopCase& test : kStopCases) {
            SCOPED_TRACE(std::string(layout.mName) + ", " + test.mName);
            DisplayTestWorld world(layout.mFormat);
            auto source = MakeStopSource(world, test);
            auto dest = world.MakeScrambledImage(kDestWidth, kDestHeight);
            dest->mSkipSoftware = true;
            const std::vector<u32> before = SurfaceWords(*dest);

            Blit(test.mRoutine, *dest, source.get(), test.mColor);

            EXPECT_EQ(SurfaceWords(*dest) != before, test.mSurfaceSource);
            EXPECT_TRUE(source->mUsedAsSource);
            EXPECT_EQ(dest->mLockCount, 0);
        }
}

TEST(SurfaceBlitLocks, EveryRoutineLeavesTheLockCountAsItFoundIt)
{
    for (const StopCase& test : kStopCases)
        for (int locks : {0, 1, 2}) {
            SCOPED_TRACE(std::string(test.mName) + ", locked " + std::to_string(locks));
            DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
            auto source = MakeStopSource(world, test);
            auto dest = world.MakeScrambledImage(kDestWidth, kDestHeight);
            const std::vector<u32> before = SurfaceWords(*dest);
            for (int k = 0; k < locks; ++k)
                ASSERT_TRUE(dest->LockSurface());

            Blit(test.mRoutine, *dest, source.get(), test.mColor);

            EXPECT_EQ(dest->mLockCount, locks);
            EXPECT_EQ(dest->mSurface->IsLocked(), locks > 0);
            for (int k = 0; k < locks; ++k)
                EXPECT_TRUE(dest->UnlockSurface());
            EXPECT_FALSE(dest->mSurface->IsLocked());
            EXPECT_NE(SurfaceWords(*dest), before) << "the routine drew";
        }
}

TEST(SurfaceBlitStops, NothingIsDrawnIntoA24BitSurfaceOrFromANonMemorySource)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    platform::DirectDraw maker(platform::PixelFormat::Rgb888());
    platform::SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(SizedRequest(kDestWidth, kDestHeight), surface), platform::kResultOk);
    DDImage dest24(&world.Display());
    dest24.SetSurface(surface);
    auto dest32 = world.MakeScrambledImage(kDestWidth, kDestHeight);
    const std::vector<u32> before32 = SurfaceWords(*dest32);
    Zest::Image notMemory;

    for (const StopCase& test : kStopCases) {
        SCOPED_TRACE(test.mName);
        auto source = MakeStopSource(world, test);
        if (!test.mSurfaceSource) {
            Blit(test.mRoutine, dest24, source.get(), test.mColor);
            EXPECT_EQ(dest24.mLockCount, 0);
            EXPECT_FALSE(surface->IsLocked());
            const std::uint8_t* bytes = surface->Pixels();
            EXPECT_EQ(std::set<std::uint8_t>(bytes, bytes + surface->GetPitch() * kDestHeight),
                      std::set<std::uint8_t>{0});
        }
        notMemory.mUsedAsSource = false;
        Blit(test.mRoutine, *dest32, &notMemory, test.mColor);
        EXPECT_TRUE(notMemory.mUsedAsSource);
        EXPECT_EQ(SurfaceWords(*dest32), before32);
        EXPECT_EQ(dest32->mLockCount, 0);
    }
}

// ---- Stray rectangles ----

// Rectangles reaching outside either image draw only the part inside both.
TEST(SurfaceBlitStrayRectangles, DrawOnlyWhereBothImagesHavePixels)
{
    struct Stray {
        const char* mName;
        Rect mRect;
        int mX, mY;
    };
    const Stray strays[] = {
        {"negative source corner", {-5, -2, 40, 4}, 10, 1},
        {"negative destination corner", {10, 1, 40, 6}, -7, -3},
        {"past the source's right and bottom", {280, 3, 60, 9}, 0, 0},
        {"past the destination's right and bottom", {0, 0, 100, 5}, 290, 6},
        {"entirely outside", {0, 0, 10, 5}, 400, 0},
        {"negative size", {0, 0, -10, 5}, 5, 0},
    };
    for (const SurfaceLayout& layout : {Zest::testing::kLayout565, Zest::testing::kLayoutXrgb8888})
        for (const Stray& stray : strays)
            for (const NormalCase& test : {kNormalCases[0], kNormalCases[2], kNormalCases[5]})
                for (Routine routine : {Routine::Normal, Routine::Additive, Routine::Multiply}) {
                    if (routine != Routine::Normal && test.mMethod != Method::Runs)
                        continue;
                    SCOPED_TRACE(std::string(layout.mName) + ", " + stray.mName + ", " + test.mName +
                                 ", routine " + std::to_string(int(routine)));
                    DisplayTestWorld world(layout.mFormat);
                    const std::vector<u32> pixels =
                        test.mOpaque ? OpaquePixels() : SpritePixels(test.mKeyedOnly);
                    auto source =
                        MakeSourceImage(pixels, kSourceWidth, kSourceHeight, SourceKind::Argb);
                    source->SetVolatile(test.mVolatile);
                    auto dest = world.MakeScrambledImage(kDestWidth, kDestHeight);
                    const Model model(world.Display(), layout.mFormat);
                    const std::vector<u32> before = SurfaceWords(*dest);

                    Blit(routine, *dest, source.get(), Color::White, stray.mRect, stray.mX, stray.mY);

                    ExpectSurface(*dest, before, pixels, kSourceWidth, kSourceHeight, stray.mRect,
                                  stray.mX, stray.mY, [&](u32 s, u32 d) {
                                      const u32 n = model.Native(s);
                                      if (routine == Routine::Additive)
                                          return model.Add(n, d, Color::White);
                                      if (routine == Routine::Multiply)
                                          return model.Multiply(n, d);
                                      if (test.mMethod == Method::Direct)
                                          return model.Direct(s, d);
                                      if (test.mMethod == Method::Copy)
                                          return model.Copy(n, d, false);
                                      return model.Runs(n, d, Color::White);
                                  });
                }
}

// ---- Source kinds ----

TEST(SurfaceBlitSourceKinds, APalettisedSourceDrawsAsItsArgbExpansion)
{
    const Color colours[] = {Color::White, kGreyTranslucent, kColourOpaque};
    for (const SurfaceLayout& layout : kLayouts)
        for (const Color& color : colours)
            for (Routine routine : {Routine::Normal, Routine::Additive, Routine::Multiply}) {
                SCOPED_TRACE(std::string(layout.mName) + ", routine " + std::to_string(int(routine)));
                DisplayTestWorld world(layout.mFormat);
                const std::vector<u32> pixels = SpritePixels(false);
                auto palettised =
                    MakeSourceImage(pixels, kSourceWidth, kSourceHeight, SourceKind::Palettised);
                auto argb = MakeSourceImage(pixels, kSourceWidth, kSourceHeight, SourceKind::Argb);
                auto first = world.MakeScrambledImage(kDestWidth, kDestHeight);
                auto second = world.MakeScrambledImage(kDestWidth, kDestHeight);
                const std::vector<u32> before = SurfaceWords(*first);

                Blit(routine, *first, palettised.get(), color);
                Blit(routine, *second, argb.get(), color);

                EXPECT_NE(palettised->mPalette, nullptr) << "drawn from the palette";
                EXPECT_EQ(SurfaceWords(*first), SurfaceWords(*second));
                EXPECT_NE(SurfaceWords(*first), before);
            }
}



// ---- Colours outside 0..255 ----

// Channels outside their range draw as the nearest in-range colour; the table lookups stay inside
// the tables.
TEST(SurfaceBlitColourRange, OutOfRangeChannelsDrawAsClamped)
{
    const Color stray{300, -40, 1000, 400};
    const Color clamped{255, 0, 255, 255};
    for (const SurfaceLayout& layout : kLayouts)
        for (Routine routine : {Routine::Normal, Routine::Additive}) {
            SCOPED_TRACE(std::string(layout.mName) + ", routine " + std::to_string(int(routine)));
            DisplayTestWorld world(layout.mFormat);
            auto source =
                MakeSourceImage(SpritePixels(false), kSourceWidth, kSourceHeight, SourceKind::Argb);
            auto withStray = world.MakeScrambledImage(kDestWidth, kDestHeight);
            auto withClamped = world.MakeScrambledImage(kDestWidth, kDestHeight);
            const std::vector<u32> before = SurfaceWords(*withStray);

            Blit(routine, *withStray, source.get(), stray);
            Blit(routine, *withClamped, source.get(), clamped);

            EXPECT_EQ(SurfaceWords(*withStray), SurfaceWords(*withClamped));
            EXPECT_NE(SurfaceWords(*withStray), before);
        }
}

// ---- Long rows: vector steps across runs, jumps over long runs, streamed copies ----


constexpr int kLongWidth = 640;
constexpr int kLongHeight = 4;

// Runs of every length from 1 to 37, one after another, of the classes transparent (coloured),
// partial, opaque, opaque black and partial black; row 1 holds a transparent run of 300 pixels
// and row 2 an opaque black one of 300, long enough to be jumped over.
std::vector<u32> LongRowPixels()
{
    std::vector<u32> pixels;
    for (int y = 0; y < kLongHeight; ++y) {
        int x = 0;
        for (int k = 0; x < kLongWidth; ++k) {
            const int length = (y == 1 || y == 2) && k == 3 ? 300 : 1 + (k * 7 + y) % 37;
            const int kind = (y == 1 || y == 2) && k == 3 ? (y == 1 ? 0 : 3) : (k + y) % 5;
            for (int i = 0; i < length && x < kLongWidth; ++i, ++x) {
                const u32 colour = Argb(0, u32(x * 5 % 256), u32((x + 40 * y) % 256), u32(255 - x % 200));
                const u32 partial = u32(1 + (x * 37) % 254) << 24;
                const u32 kinds[5] = {colour, partial | colour, 0xFF000000u | colour, 0xFF000000u,
                                      partial};
                pixels.push_back(kinds[kind]);
            }
        }
    }
    return pixels;
}


// Rows from 1 to 640 pixels, starting anywhere in a run, give the model's pixels: every step
// width, every tail, every run cut by the rectangle.
TEST(SurfaceBlitLongRows, RunWalkAndAdditiveMatchTheModelForEveryRowLength)
{
    const Rect rects[] = {{3, 0, 1, 4},   {0, 0, 3, 4},   {5, 0, 7, 4},    {2, 0, 8, 4},
                          {9, 0, 15, 4},  {1, 0, 16, 4},  {11, 0, 17, 4},  {4, 0, 33, 4},
                          {20, 0, 64, 4}, {6, 0, 130, 4}, {0, 0, 640, 4},  {90, 0, 333, 4},
                          {100, 0, 300, 4}, {350, 0, 290, 4}};
    const std::vector<u32> pixels = LongRowPixels();
    Zest::testing::ForEachVectorBuild([&] {
        for (const SurfaceLayout& layout : {Zest::testing::kLayoutXrgb8888, kLayoutXbgr8888, Zest::testing::kLayout565})
            for (Routine routine : {Routine::Normal, Routine::Additive})
                for (const Rect& rect : rects) {
                    SCOPED_TRACE(std::string(layout.mName) + ", routine " + std::to_string(int(routine)) +
                                 ", x " + std::to_string(rect.mX) + ", width " + std::to_string(rect.mWidth));
                    DisplayTestWorld world(layout.mFormat);
                    auto source = MakeSourceImage(pixels, kLongWidth, kLongHeight, SourceKind::Argb);
                    auto dest = world.MakeScrambledImage(kLongWidth + 10, kLongHeight + 2);
                    const Model model(world.Display(), layout.mFormat);
                    const std::vector<u32> before = SurfaceWords(*dest);

                    Blit(routine, *dest, source.get(), Color::White, rect, 7, 1);

                    ExpectSurface(*dest, before, pixels, kLongWidth, kLongHeight, rect, 7, 1, [&](u32 s, u32 d) {
                        const u32 n = model.Native(s);
                        return routine == Routine::Additive ? model.Add(n, d, Color::White)
                                                            : model.Runs(n, d, Color::White);
                    });
                }
    });
}

// A picture with transparent and opaque pixels only (runs of every length of either, and pixels that
// change class every pixel) is copied leaving its transparent pixels out: every build gives the
// model's pixels for rows of every length and tail, on 32 and 16 bits.
TEST(SurfaceBlitLongRows, CopiesLeavingTransparentPixelsOutMatchTheModelForEveryRowLength)
{
    const Rect rects[] = {{3, 0, 1, 4},  {0, 0, 3, 4},   {5, 0, 7, 4},   {2, 0, 8, 4},     {9, 0, 15, 4},
                          {1, 0, 16, 4}, {11, 0, 17, 4}, {4, 0, 33, 4},  {20, 0, 64, 4},   {6, 0, 130, 4},
                          {0, 0, 640, 4}, {90, 0, 333, 4}, {100, 0, 300, 4}, {350, 0, 290, 4}};
    std::vector<u32> pixels = LongRowPixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const u32 alpha = pixels[i] >> 24;
        // Row 3 alternates every pixel; the others keep the runs, partial ones made opaque.
        const bool opaque = i / kLongWidth == 3 ? (i * 7 / 3) % 2 == 0 : alpha != 0;
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | (opaque ? 0xFF000000u : 0u);
    }
    Zest::testing::ForEachVectorBuild([&] {
        for (const SurfaceLayout& layout : {Zest::testing::kLayoutXrgb8888, kLayoutXbgr8888, Zest::testing::kLayout565})
            for (const Rect& rect : rects) {
                SCOPED_TRACE(std::string(layout.mName) + ", x " + std::to_string(rect.mX) + ", width " +
                             std::to_string(rect.mWidth));
                DisplayTestWorld world(layout.mFormat);
                auto source = MakeSourceImage(pixels, kLongWidth, kLongHeight, SourceKind::Argb);
                ASSERT_TRUE(source->mHasTrans);
                ASSERT_FALSE(source->mHasAlpha);
                auto dest = world.MakeScrambledImage(kLongWidth + 10, kLongHeight + 2);
                const Model model(world.Display(), layout.mFormat);
                const std::vector<u32> before = SurfaceWords(*dest);

                dest->SurfaceBlitNormal(source.get(), 7, 1, rect, Color::White);

                ExpectSurface(*dest, before, pixels, kLongWidth, kLongHeight, rect, 7, 1,
                              [&](u32 s, u32 d) { return model.Copy(model.Native(s), d, true); });
            }
    });
}

// A picture whose every pixel is transparent (a shade of alpha 0) is known as such once analysed
// and draws nothing; one visible pixel anywhere, partial or opaque, or flags forced on it make it
// a picture like any other.
TEST(SurfaceBlitNothingVisible, APictureOfTransparentPixelsOnlyIsToldAndDrawsNothing)
{
    constexpr int kWidth = 300;
    constexpr int kHeight = 5;
    const struct {
        const char* mName;
        std::size_t mAt;
        u32 mPixel;
        bool mForce;
        bool mNothingVisible;
    } cases[] = {
        {"all transparent", 0, 0x00123456u, false, true},
        {"one opaque pixel last", kWidth * kHeight - 1, 0xFF102030u, false, false},
        {"one partial pixel in the middle", 700, 0x01FFFFFFu, false, false},
        {"one opaque pixel first", 0, 0xFFFFFFFFu, false, false},
        {"all transparent, flags forced", 0, 0x00000000u, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<u32> pixels(std::size_t(kWidth) * kHeight, 0x00FFFFFFu);
        pixels[c.mAt] = c.mPixel;
        DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
        auto source = MakeSourceImage(pixels, kWidth, kHeight, SourceKind::Argb);
        if (c.mForce)
            source->SetImageMode(true, false);
        source->AnalyseBits();
        EXPECT_EQ(source->mNothingVisible, c.mNothingVisible);

        auto dest = world.MakeScrambledImage(kWidth, kHeight);
        const Model model(world.Display(), Zest::testing::kLayoutXrgb8888.mFormat);
        const std::vector<u32> before = SurfaceWords(*dest);
        dest->SurfaceBlitNormal(source.get(), 0, 0, Rect(0, 0, kWidth, kHeight), Color::White);
        // A picture with partial alpha takes the run walk.
        const bool runs = source->mHasAlpha;
        ExpectSurface(*dest, before, pixels, kWidth, kHeight, Rect(0, 0, kWidth, kHeight), 0, 0, [&](u32 s, u32 d) {
            return runs ? model.Runs(model.Native(s), d, Color::White) : model.Copy(model.Native(s), d, true);
        });
    }
    // A change of the pixels is analysed again: a visible pixel drawn into the shade shows.
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    auto source = MakeSourceImage(std::vector<u32>(std::size_t(kWidth) * kHeight, 0u), kWidth, kHeight, SourceKind::Argb);
    source->AnalyseBits();
    ASSERT_TRUE(source->mNothingVisible);
    source->GetBits()[3] = 0xFF00FF00u;
    source->BitsChanged();
    auto dest = world.MakeScrambledImage(kWidth, kHeight);
    dest->SurfaceBlitNormal(source.get(), 0, 0, Rect(0, 0, kWidth, kHeight), Color::White);
    EXPECT_FALSE(source->mNothingVisible);
    EXPECT_EQ(SurfaceWords(*dest)[3] & 0x00FFFFFFu, 0x0000FF00u);
}

// Colours that change from pixel to pixel, a third of them black (colour runs of a pixel or two,
// where the additive goes in vector steps across runs), give the model's pixels in every build,
// white and coloured, on 16 and 32 bits; the rectangles end in every kind of tail.
TEST(SurfaceBlitLongRows, AdditiveOfColoursChangingEveryPixelMatchesTheModel)
{
    constexpr int kWidth = 300;
    constexpr int kHeight = 3;
    std::mt19937 random(1213);
    std::vector<u32> pixels;
    for (int k = 0; k < kWidth * kHeight; ++k) {
        const u32 word = u32(random());
        pixels.push_back(random() % 3 == 0 ? word & 0xFF000000u : word);
    }
    const struct {
        SurfaceLayout mLayout;
        Color mColor;
    } cases[] = {{Zest::testing::kLayout565, Color::White},     {Zest::testing::kLayout565, kColourTranslucent},
                 {Zest::testing::kLayout555, Color::White},     {Zest::testing::kLayout555, kColourOpaque},
                 {Zest::testing::kLayoutXrgb8888, Color::White}};
    const Rect rects[] = {{0, 0, kWidth, kHeight}, {1, 0, 40, kHeight}, {2, 0, 17, 2}, {5, 0, 7, kHeight}};
    Zest::testing::ForEachVectorBuild([&] {
        for (const auto& test : cases)
            for (const Rect& rect : rects) {
                SCOPED_TRACE(std::string(test.mLayout.mName) + (test.mColor == Color::White ? ", white" : ", coloured") +
                             ", width " + std::to_string(rect.mWidth));
                DisplayTestWorld world(test.mLayout.mFormat);
                auto source = MakeSourceImage(pixels, kWidth, kHeight, SourceKind::Argb);
                auto dest = world.MakeScrambledImage(kWidth + 4, kHeight + 1);
                const Model model(world.Display(), test.mLayout.mFormat);
                const std::vector<u32> before = SurfaceWords(*dest);

                dest->SurfaceBlitAdditive(source.get(), 3, 1, rect, test.mColor);

                ExpectSurface(*dest, before, pixels, kWidth, kHeight, rect, 3, 1,
                              [&](u32 s, u32 d) { return model.Add(model.Native(s), d, test.mColor); });
            }
    });
}

// Copies of more than 2 MiB (whole rows in one piece, rows apart by a pitch, and the 16-bit
// packing, which goes past the caches) all give the native words.
TEST(SurfaceBlitLongRows, LargeCopiesGiveTheNativeWords)
{
    constexpr int kWidth = 1100;
    constexpr int kHeight = 700;
    std::vector<u32> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(Argb(255, u32(x % 256), u32(y % 256), u32((x * 3 + y) % 256)));
    struct Copy {
        const char* mName;
        Rect mRect;
        int mX, mY;
    };
    const Copy copies[] = {
        {"whole image", {0, 0, kWidth, kHeight}, 0, 0},
        {"rows apart by a pitch", {5, 3, 1000, 600}, 7, 2},
        {"odd start and width", {1, 1, 1097, 699}, 3, 0},
    };
    for (const SurfaceLayout& layout : {Zest::testing::kLayoutXrgb8888, Zest::testing::kLayout565})
        for (const Copy& copy : copies) {
            SCOPED_TRACE(std::string(layout.mName) + ", " + copy.mName);
            DisplayTestWorld world(layout.mFormat);
            auto source = MakeSourceImage(pixels, kWidth, kHeight, SourceKind::Argb);
            auto dest = world.MakeScrambledImage(kWidth, kHeight);
            const Model model(world.Display(), layout.mFormat);
            const std::vector<u32> before = SurfaceWords(*dest);

            dest->SurfaceBlitNormal(source.get(), copy.mX, copy.mY, copy.mRect, Color::White);

            ExpectSurface(*dest, before, pixels, kWidth, kHeight, copy.mRect, copy.mX, copy.mY,
                          [&](u32 s, u32 d) { return model.Copy(model.Native(s), d, false); });
        }
}

// An opaque picture drawn onto XRGB8888 is read from its pixels, which are its native words there:
// its first draw makes no native copy. Elsewhere, or with alpha (also where only forced flags say
// there is none), the copy is made; every case draws the native words.
TEST(SurfaceBlitFirstDraw, AnOpaquePictureOnXrgb8888NeedsNoNativeCopy)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 9;
    std::vector<u32> opaque, halfAlpha;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            opaque.push_back(Argb(255, u32(x * 6), u32(y * 25), u32(x ^ y)));
            halfAlpha.push_back(Argb(128, u32(x * 6), u32(y * 25), u32(x ^ y)));
        }
    struct Case {
        const char* mName;
        SurfaceLayout mLayout;
        const std::vector<u32>* mPixels;
        bool mForcedOpaque;
        bool mCopyMade;
    };
    const Case cases[] = {
        {"opaque onto XRGB8888", Zest::testing::kLayoutXrgb8888, &opaque, false, false},
        {"opaque onto 565", Zest::testing::kLayout565, &opaque, false, true},
        {"half alpha onto XRGB8888", Zest::testing::kLayoutXrgb8888, &halfAlpha, false, true},
        {"half alpha forced opaque onto XRGB8888", Zest::testing::kLayoutXrgb8888, &halfAlpha, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        DisplayTestWorld world(c.mLayout.mFormat);
        auto source = MakeSourceImage(*c.mPixels, kWidth, kHeight, SourceKind::Argb);
        if (c.mForcedOpaque)
            source->SetImageMode(false, false);
        auto dest = world.MakeScrambledImage(kWidth, kHeight);
        const Model model(world.Display(), c.mLayout.mFormat);
        const std::vector<u32> before = SurfaceWords(*dest);
        const Rect whole(0, 0, kWidth, kHeight);

        dest->SurfaceBlitNormal(source.get(), 0, 0, whole, Color::White);

        EXPECT_EQ(source->mNativeAlpha != nullptr, c.mCopyMade);
        if (c.mForcedOpaque || c.mPixels == &opaque)
            ExpectSurface(*dest, before, *c.mPixels, kWidth, kHeight, whole, 0, 0,
                          [&](u32 s, u32 d) { return model.Copy(model.Native(s), d, false); });
    }
}

// The first draw of a fresh full-screen picture, whose native copy and run map are made together in
// a block of their own (fresh pages), draws the formulas' pixels in each display format, and so does
// its next draw from the stores it kept.
TEST(SurfaceBlitFirstDraw, AFreshFullScreenPictureDrawsAsTheFormulas)
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    const struct {
        const char* mName;
        u32 (*mPixel)(std::size_t i, u32 random);
    } pictures[] = {
        {"random alpha", [](std::size_t, u32 r) { return r; }},
        {"runs", [](std::size_t i, u32 r) { return (i / 300 % 3 == 0 ? 0u : i / 300 % 3 == 1 ? 0xFF000000u : 0x60000000u) | (r & 0xFFFFFFu); }},
        {"all clear", [](std::size_t, u32 r) { return r & 0xFFFFFFu; }},
        {"all opaque", [](std::size_t, u32 r) { return 0xFF000000u | r; }},
    };
    for (const SurfaceLayout& layout : {Zest::testing::kLayoutXrgb8888, Zest::testing::kLayout565})
        for (const auto& picture : pictures) {
            SCOPED_TRACE(std::string(layout.mName) + ", " + picture.mName);
            std::vector<u32> pixels(std::size_t(kWidth) * kHeight);
            u32 state = 11;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                state = state * 1664525u + 1013904223u;
                pixels[i] = picture.mPixel(i, state);
            }
            DisplayTestWorld world(layout.mFormat);
            auto source = MakeSourceImage(pixels, kWidth, kHeight, SourceKind::Argb);
            const Model model(world.Display(), layout.mFormat);
            const bool runs = source->mHasAlpha;
            const bool skipTransparent = source->mHasTrans;
            const auto rule = [&](u32 s, u32 d) {
                return runs ? model.Runs(model.Native(s), d, Color::White)
                            : model.Copy(model.Native(s), d, skipTransparent);
            };
            const Rect whole(0, 0, kWidth, kHeight);
            for (const char* draw : {"first draw", "second draw"}) {
                SCOPED_TRACE(draw);
                auto dest = world.MakeScrambledImage(kWidth, kHeight);
                const std::vector<u32> before = SurfaceWords(*dest);
                dest->SurfaceBlitNormal(source.get(), 0, 0, whole, Color::White);
                ExpectSurface(*dest, before, pixels, kWidth, kHeight, whole, 0, 0, rule);
            }
        }
}

// ---- Palettised sources onto 32 bits: every palette word, every row length ----


constexpr int kPaletteWidth = 420;
constexpr int kPaletteHeight = 6;

// 256 ARGB entries: every eighth transparent (its colour still set), every eighth opaque, alphas 1
// and 254 among the partial ones.
std::vector<u32> RandomPalette(std::mt19937& random)
{
    std::vector<u32> palette;
    for (u32 i = 0; i < 256; ++i) {
        const u32 colour = random() & 0xFFFFFFu;
        u32 alpha = 1 + random() % 254;
        if (i % 8 == 0)
            alpha = 0;
        else if (i % 8 == 1)
            alpha = 255;
        else if (i % 8 == 2)
            alpha = random() % 2 == 0 ? 1 : 254;
        palette.push_back(alpha << 24 | colour);
    }
    return palette;
}

// Runs of one alpha class (transparent, partial, opaque in turn) of lengths 1, 2 and 3 among
// longer ones, each pixel a random entry of its class; every row holds one run of 300 somewhere
// (past what one map byte and one stretch of vector steps hold), and row 3 is single pixels only.
std::vector<u32> PalettePixels(const std::vector<u32>& palette, std::mt19937& random)
{
    std::vector<u32> byClass[3];
    for (u32 entry : palette)
        byClass[(entry >> 24) == 0 ? 0 : (entry >> 24) == 255 ? 2 : 1].push_back(entry);
    static const int kLengths[] = {1, 2, 3, 1, 5, 40, 4, 7, 2, 9, 33, 1, 3, 17, 64, 6};
    std::vector<u32> pixels;
    for (int y = 0; y < kPaletteHeight; ++y) {
        int x = 0;
        for (int k = 0; x < kPaletteWidth; ++k) {
            const int length = y == 3 ? 1 : k == 2 + y ? 300 : kLengths[(k + 3 * y) % 16];
            const std::vector<u32>& entries = byClass[(k + y) % 3];
            for (int i = 0; i < length && x < kPaletteWidth; ++i, ++x)
                pixels.push_back(entries[random() % entries.size()]);
        }
    }
    return pixels;
}

// What the source's native words are, written over those made from its palette (alpha bytes
// kept, so the classes of the runs stay).
enum class PaletteWords {
    Premultiplied,   // as made from the ARGB entries
    Raw,             // colour bytes at random, most above their alpha: white and grey sums carry
    AtTheWhiteBound, // partial entries at the most a white blend takes without a carry
    PastTheWhiteBound, // the same with one used entry one above it
};

struct PaletteCase {
    const char* mName;
    PaletteWords mWords;
};

const PaletteCase kPaletteCases[] = {
    {"premultiplied", PaletteWords::Premultiplied},
    {"raw", PaletteWords::Raw},
    {"at the white bound", PaletteWords::AtTheWhiteBound},
    {"past the white bound", PaletteWords::PastTheWhiteBound},
};

void RewriteWords(u32* native, PaletteWords words, std::mt19937& random)
{
    for (int i = 0; i < 256; ++i) {
        const u32 a = native[i] >> 24;
        if (words == PaletteWords::Raw) {
            native[i] = (native[i] & 0xFF000000u) | (random() & 0xFFFFFFu);
        } else if (words != PaletteWords::Premultiplied && a != 0 && a != 255) {
            const u32 bound = 255 - ((255 * (256 - a)) >> 8);
            native[i] = a << 24 | bound << 16 | bound << 8 | bound;
        }
    }
    if (words == PaletteWords::PastTheWhiteBound) {
        // The entry of the first partial pixel of row 0: one field one above the bound.
        for (int i = 0; i < 256; ++i) {
            const u32 a = native[i] >> 24;
            if (a != 0 && a != 255) {
                native[i] += 1u << 8;
                break;
            }
        }
    }
}

// The run walk's pixel on 32 bits with the colour's channels taken to 0..255. A colour other than
// white whose channels clamp to white's blends as grey 255 at alpha 255 (each field scaled by
// 255/256), which the model, telling white by its channels, cannot be asked for.
u32 RunsClamped(const Model& model, u32 n, u32 d, const Color& color)
{
    const auto clamp = [](std::int32_t c) { return std::clamp(c, 0, 255); };
    const Color clamped(clamp(color.mRed), clamp(color.mGreen), clamp(color.mBlue), clamp(color.mAlpha));
    if (color == Color::White || !(clamped == Color::White))
        return model.Runs(n, d, clamped);
    const u32 a = n >> 24;
    if (a == 0)
        return d;
    const u32 fw = a == 255 ? 0 : 256 - a;
    return ((((d & 0xFF00FFu) * fw + (n & 0xFF00FFu) * 255) >> 8) & 0xFF00FFu) |
           ((((d & 0xFF00u) * fw + (n & 0xFF00u) * 255) >> 8) & 0xFF00u);
}

// Where two surfaces of one size first differ, with both values; empty when they hold the same.
std::string FirstDifference(DDImage& first, DDImage& second)
{
    const std::vector<u32> a = SurfaceWords(first);
    const std::vector<u32> b = SurfaceWords(second);
    const std::size_t width = std::size_t(first.mSurface->GetWidth());
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (a[k] != b[k]) {
            std::ostringstream text;
            text << "(" << k % width << ", " << k / width << "): 0x" << std::hex << a[k] << " and 0x" << b[k];
            return text.str();
        }
    return a.size() == b.size() ? std::string() : "the sizes differ";
}

struct PlacedRect {
    Rect mRect;
    int mX, mY;
};

// Rows of 1 to 3 pixels, every step and tail width, starts inside runs, and rectangles reaching
// past either image on every side.
const PlacedRect kPlacedRects[] = {
    {{0, 0, kPaletteWidth, kPaletteHeight}, 2, 1},
    {{5, 0, 1, 6}, 3, 0},
    {{0, 0, 2, 6}, 0, 2},
    {{41, 1, 3, 5}, 9, 1},
    {{7, 0, 4, 6}, 1, 0},
    {{2, 0, 5, 6}, 6, 3},
    {{13, 0, 7, 6}, 10, 0},
    {{3, 0, 9, 6}, 4, 4},
    {{60, 0, 31, 6}, 0, 0},
    {{1, 0, 129, 6}, 5, 2},
    {{100, 0, 301, 6}, 11, 0},
    {{10, 1, 60, 5}, -7, -2},
    {{300, 0, 120, 6}, kPaletteWidth - 30, 5},
    {{-4, -1, 50, 9}, 5, 0},
};


// The palettised blit onto 32 bits (XRGB8888, and a layout where only white and grey colours are
// not left to the general loops) gives the model's pixels and those of the same native words drawn
// from an ARGB source, for any palette words, colour and rectangle. Palettes whose sums would carry
// from one channel into the next must give the carried result.
TEST(SurfaceBlitPalettised, EveryPaletteWordDrawsByTheFormulas)
{
    const Color colours[] = {Color::White,
                             kGreyOpaque,
                             kGreyTranslucent,
                             kColourOpaque,
                             kColourTranslucent,
                             Color(255, 255, 255, 128),
                             Color(0, 0, 0, 255),
                             Color(300, -40, 128, 200),
                             Color(-7, -7, -7, 1000),
                             Color(256, 256, 256, 256)}; // clamps to white's channels, blends as a colour
    std::mt19937 random(20261213);
    for (const SurfaceLayout& layout : {Zest::testing::kLayoutXrgb8888, kLayoutXbgr8888})
        for (const PaletteCase& words : kPaletteCases) {
            DisplayTestWorld world(layout.mFormat);
            const Model model(world.Display(), layout.mFormat);
            const std::vector<u32> pixels = PalettePixels(RandomPalette(random), random);
            auto palettised =
                MakeSourceImage(pixels, kPaletteWidth, kPaletteHeight, SourceKind::Palettised);
            auto argb = MakeSourceImage(pixels, kPaletteWidth, kPaletteHeight, SourceKind::Argb);
            ASSERT_NE(palettised->mPalette, nullptr);
            u32* paletteWords = palettised->GetNativeBits(&world.Display());
            u32* pixelWords = argb->GetNativeBits(&world.Display());
            ASSERT_NE(paletteWords, nullptr);
            ASSERT_NE(pixelWords, nullptr);
            RewriteWords(paletteWords, words.mWords, random);
            std::vector<u32> native(pixels.size());
            for (std::size_t i = 0; i < native.size(); ++i)
                native[i] = pixelWords[i] = paletteWords[palettised->mPaletteIndices[i]];

            for (const Color& color : colours)
                for (const PlacedRect& placed : kPlacedRects) {
                    SCOPED_TRACE(std::string(layout.mName) + ", " + words.mName + ", colour " +
                                 std::to_string(color.mRed) + " " + std::to_string(color.mGreen) + " " +
                                 std::to_string(color.mBlue) + " " + std::to_string(color.mAlpha) +
                                 ", rect x " + std::to_string(placed.mRect.mX) + " width " +
                                 std::to_string(placed.mRect.mWidth) + " at " +
                                 std::to_string(placed.mX) + ", " + std::to_string(placed.mY));
                    auto dest = world.MakeScrambledImage(kPaletteWidth + 20, kPaletteHeight + 4);
                    auto byRunWalk = world.MakeScrambledImage(kPaletteWidth + 20, kPaletteHeight + 4);
                    const std::vector<u32> before = SurfaceWords(*dest);

                    dest->SurfaceBlitNormal(palettised.get(), placed.mX, placed.mY, placed.mRect, color);
                    byRunWalk->SurfaceBlitNormal(argb.get(), placed.mX, placed.mY, placed.mRect, color);

                    EXPECT_EQ(dest->mLockCount, 0);
                    EXPECT_EQ(palettised->GetNativeBits(&world.Display()), paletteWords);
                    EXPECT_EQ(FirstDifference(*dest, *byRunWalk), "");
                    ExpectSurface(*dest, before, native, kPaletteWidth, kPaletteHeight, placed.mRect,
                                  placed.mX, placed.mY,
                                  [&](u32 n, u32 d) { return RunsClamped(model, n, d, color); });
                }
        }
}

// A palette given new colours draws by them, though its words are made again in the same place;
// so does a palette drawn again after more colours than a few have been drawn in between.
TEST(SurfaceBlitPalettised, ChangedWordsAndManyColoursNeverReuseAStaleBlend)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    const Model model(world.Display(), Zest::testing::kLayoutXrgb8888.mFormat);
    std::mt19937 random(7);
    const std::vector<u32> pixels = PalettePixels(RandomPalette(random), random);
    auto source = MakeSourceImage(pixels, kPaletteWidth, kPaletteHeight, SourceKind::Palettised);
    u32* words = source->GetNativeBits(&world.Display());
    ASSERT_NE(words, nullptr);
    const Rect whole{0, 0, kPaletteWidth, kPaletteHeight};
    const Color colours[] = {Color::White,        kGreyOpaque,        kColourOpaque,
                             kColourTranslucent,  kGreyTranslucent,   Color(10, 20, 30, 40),
                             Color(256, 256, 256, 256), Color::White};
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            // New colours in the same palette, alphas kept; the words are made again, most likely
            // where the old ones were.
            for (int i = 0; i < 256; ++i)
                source->mPalette[i] ^= round == 1 ? 0x00A5C3E1u : 0x003C5A78u;
            if (round == 1)
                source->BitsChanged();
            else
                source->DropNativeData();
            words = source->GetNativeBits(&world.Display());
            ASSERT_NE(words, nullptr);
        }
        std::vector<u32> native(pixels.size());
        for (std::size_t i = 0; i < native.size(); ++i)
            native[i] = words[source->mPaletteIndices[i]];
        for (const Color& color : colours) {
            SCOPED_TRACE("round " + std::to_string(round) + ", colour " + std::to_string(color.mRed) +
                         " " + std::to_string(color.mAlpha));
            auto dest = world.MakeScrambledImage(kPaletteWidth, kPaletteHeight);
            const std::vector<u32> before = SurfaceWords(*dest);

            dest->SurfaceBlitNormal(source.get(), 0, 0, whole, color);

            ExpectSurface(*dest, before, native, kPaletteWidth, kPaletteHeight, whole, 0, 0,
                          [&](u32 n, u32 d) { return RunsClamped(model, n, d, color); });
        }
    }
}

// ---- A string of glyphs under one lock of the destination ----


// Glyphs A, V and x (6, 7 and 5 pixels wide) of white with four alphas, under a half-dark shadow
// drawn normally and a glow drawn additively.
class StringLockTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        Zest::ImageLib::Image sheet;
        ASSERT_TRUE(sheet.Create(18, 12));
        static const u32 kAlphas[4] = {0, 90, 200, 255};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 18; ++x)
                sheet.GetBits()[y * 18 + x] = kAlphas[(x * 3 + y * 5 + x * y) % 4] << 24 | 0xFFFFFFu;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("glyphs.png"), &sheet));
        write_file(work_path("font.txt"),
                   "Define Chars ('A', 'V', 'x');\n"
                   "CreateHorzSpanRectList Boxes (0, 0, 0, 12) (6, 7, 5);\n"
                   "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                   "LayerSetImageMap Main Chars Boxes; LayerSetCharWidths Main Chars (6, 7, 5); LayerSetAscent Main 10;\n"
                   "CreateLayerFrom Shadow Main; LayerSetOffset Shadow (2, 2); LayerSetBaseOrder Shadow -1;\n"
                   "LayerSetColorMult Shadow (0, 0, 0, 0.5);\n"
                   "CreateLayerFrom Glow Main; LayerSetOffset Glow (1, -1); LayerSetBaseOrder Glow 1;\n"
                   "LayerSetDrawMode Glow 1; LayerSetColorMult Glow (0.3, 0.2, 0.1, 1);\n");
    }
};

enum class StringTarget { Surface, CallerLocked, NoSurfaceYet, Transparent, SkipSoftware };

struct StringCase {
    const char* mName;
    StringTarget mTarget;
    bool mOutside; // every glyph falls outside the image
};

constexpr int kTextWidth = 120;
constexpr int kTextHeight = 30;

std::unique_ptr<DDImage> MakeStringTarget(DisplayTestWorld& world, StringTarget target)
{
    if (target == StringTarget::NoSurfaceYet)
        return world.MakeFilledImage(0xFF336699u, kTextWidth, kTextHeight);
    if (target == StringTarget::Transparent) {
        std::vector<u32> pixels(std::size_t(kTextWidth) * kTextHeight, 0xFF336699u);
        for (std::size_t i = 0; i < pixels.size(); i += 7)
            pixels[i] = 0x00102030u;
        // Uploaded with its transparent pixels keyed: the surface is there, yet the image draws
        // into its memory pixels.
        auto image = world.MakeImage(pixels, kTextWidth, kTextHeight);
        if (image->GetSurface() == nullptr)
            ADD_FAILURE() << "the keyed image has no surface";
        return image;
    }
    auto image = world.MakeScrambledImage(kTextWidth, kTextHeight);
    image->mSkipSoftware = target == StringTarget::SkipSoftware;
    return image;
}


// A string drawn by the font leaves the destination as its glyphs blitted one by one do (each
// taking its own lock): the same pixels, surface, locks and memory stores, whether the string runs
// on the surface, inside a caller's lock, onto an image without a surface yet, in memory or not at
// all; rows cut at every edge.
TEST_F(StringLockTest, AStringLeavesTheImageAsItsGlyphsBlittedOneByOne)
{
    const StringCase cases[] = {
        {"surface", StringTarget::Surface, false},
        {"inside a caller's lock", StringTarget::CallerLocked, false},
        {"no surface yet", StringTarget::NoSurfaceYet, false},
        {"no surface yet, nothing inside", StringTarget::NoSurfaceYet, true},
        {"surface, nothing inside", StringTarget::Surface, true},
        {"transparent pixels: drawn in memory", StringTarget::Transparent, false},
        {"transparent pixels, nothing inside", StringTarget::Transparent, true},
        {"software skipped", StringTarget::SkipSoftware, false},
    };
    const std::string text = "AVxVAxxAVAxVVAxAVxAx";
    struct Placement {
        int mX, mY;
        Color mColor;
    };
    const Placement placements[] = {{-4, 8, Color::White},
                                    {10, 20, Color(255, 200, 40)},
                                    {70, 33, Color(90, 250, 120, 160)},
                                    {5, 2, Color(-30, 300, 128, 255)}};
    const Placement outside[] = {{-500, 8, Color::White}, {10, 200, Color::White}};
    for (const SurfaceLayout& layout : {Zest::testing::kLayoutXrgb8888, Zest::testing::kLayout565})
        for (const StringCase& test : cases) {
            SCOPED_TRACE(std::string(layout.mName) + ", " + test.mName);
            DisplayTestWorld world(layout.mFormat);
            Zest::ImageFont font(&world.app, work_path("font.txt"));
            ASSERT_TRUE(font.mFontData->mInitialized);
            auto byString = MakeStringTarget(world, test.mTarget);
            auto byGlyph = MakeStringTarget(world, test.mTarget);
            const int locks = test.mTarget == StringTarget::CallerLocked ? 1 : 0;
            for (int k = 0; k < locks; ++k) {
                ASSERT_TRUE(byString->LockSurface());
                ASSERT_TRUE(byGlyph->LockSurface());
            }
            const std::vector<u32> before = Zest::testing::MemoryPixels(*byGlyph);

            Zest::Graphics onString(byString.get());
            Zest::test::RecordingImage recorder(kTextWidth, kTextHeight);
            Zest::Graphics onRecorder(&recorder);
            for (const Placement& placement : test.mOutside ? std::span<const Placement>(outside)
                                                            : std::span<const Placement>(placements)) {
                font.DrawStringNarrow(&onString, placement.mX, placement.mY, text, placement.mColor, Rect());
                font.DrawStringNarrow(&onRecorder, placement.mX, placement.mY, text, placement.mColor, Rect());
            }
            const std::vector<Zest::test::ImageCall> blits = recorder.CallsOf(Zest::test::ImageOp::BlitImage);
            ASSERT_EQ(blits.size(), recorder.Calls().size());
            ASSERT_EQ(blits.empty(), test.mOutside);
            for (const Zest::test::ImageCall& blit : blits)
                byGlyph->BlitImage(blit.source, int(blit.x1), int(blit.y1), blit.sourceRect, blit.color,
                                   blit.drawMode);

            EXPECT_EQ(byString->mLockCount, locks);
            EXPECT_EQ(byGlyph->mLockCount, locks);
            ASSERT_EQ(byString->mSurface == nullptr, byGlyph->mSurface == nullptr);
            if (byString->mSurface != nullptr) {
                EXPECT_EQ(byString->mSurface->IsLocked(), locks > 0);
                EXPECT_EQ(byGlyph->mSurface->IsLocked(), locks > 0);
            }
            EXPECT_EQ(byString->mBits == nullptr, byGlyph->mBits == nullptr) << "the memory stores";
            EXPECT_EQ(byString->mNativeAlpha == nullptr, byGlyph->mNativeAlpha == nullptr);
            for (int k = 0; k < locks; ++k) {
                EXPECT_TRUE(byString->UnlockSurface());
                EXPECT_TRUE(byGlyph->UnlockSurface());
            }
            if (byString->mSurface != nullptr) {
                EXPECT_EQ(FirstDifference(*byString, *byGlyph), "");
            }
            const std::vector<u32> drawn = Zest::testing::MemoryPixels(*byString);
            EXPECT_EQ(drawn, Zest::testing::MemoryPixels(*byGlyph));
            EXPECT_EQ(drawn == before, test.mOutside || test.mTarget == StringTarget::SkipSoftware);
        }
}

} } // namespace
