// Blits of memory images into display-image surfaces: every method of the normal blit (straight
// from the pixels, surface to surface, copy, run walk), additive and multiplied, in 565, 555,
// XRGB8888 and the general-mask layouts BGR565 and XBGR8888. Whole surfaces are compared with a
// per-pixel model written from the blend formulas (no runs, no packed shortcuts); the edge cases
// are checked against literal values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"

namespace {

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
constexpr SurfaceLayout kLayouts[] = {Zest::testing::kLayout565, Zest::testing::kLayout555,
                                      Zest::testing::kLayoutXrgb8888,
                                      Zest::testing::kLayoutBgr565, kLayoutXbgr8888};

u32 Argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }

// ---- The model: one pixel at a time, straight from the formulas ----

u32 Spread565(u32 v) { return (v * 0x10001u) & 0x07E0F81Fu; }
u32 Spread555(u32 v) { return (v * 0x10001u) & 0x03E07C1Fu; }
u32 Fold(u32 y) { return (y | (y >> 16)) & 0xFFFFu; }
u32 ChannelOf(u32 argb, int c) { return (argb >> (16 - 8 * c)) & 0xFF; }

struct Model : Zest::testing::ChannelLayout {
    bool mRgbOrder;

    Model(const Zest::DDInterface& d, const platform::PixelFormat& f)
        : ChannelLayout(d, f), mRgbOrder(Zest::gRGBPixelOrder)
    {
    }

    // Straight from the pixel, not premultiplied.
    u32 Direct(u32 s, u32 d) const
    {
        const u32 sa = s >> 24;
        if (mBits == 16 && mRgbOrder && mMask[1] == 0x07E0) {
            const u32 dd = Spread565(d);
            const u32 ss = ((s & 0xFC00) << 11) + ((s >> 3) & 0x1F) + ((s >> 8) & 0xF800);
            return Fold((dd + (((ss - dd) * (sa >> 3)) >> 5)) & 0x07E0F81F);
        }
        if (mBits == 16 && mRgbOrder && mMask[1] == 0x03E0) {
            const u32 dd = Spread555(d);
            const u32 ss = ((s >> 3) & 0x1F) + ((s >> 9) & 0x7C00) + ((s & 0xF800) << 10);
            return Fold((dd + (((ss - dd) * (sa >> 3)) >> 5)) & 0x03E07C1F);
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
            if (mMask[1] == 0x07E0)
                return (Fold(((Spread565(d) * ((256 - a) >> 3)) >> 5) & 0x07E0F81F) + n) & 0xFFFF;
            if (mMask[1] == 0x03E0)
                return (Fold(((Spread555(d) * ((256 - a) >> 3)) >> 5) & 0x03E07C1F) + n) & 0xFFFF;
            u32 result = n;
            for (int c = 0; c < 3; ++c)
                result += (((d & mMask[c]) * (256 - a)) >> 8) & mMask[c];
            return result & 0xFFFF;
        }
        const u32 ca = u32(color.mAlpha);
        const u32 f[3] = {u32(color.mRed) * ca / 255, u32(color.mGreen) * ca / 255,
                          u32(color.mBlue) * ca / 255};
        const bool grey = f[0] == f[1] && f[1] == f[2];
        const bool full = a == 255 && ca == 255;
        const u32 fw = 256 - a * ca / 255;
        if (grey && mBits == 16 && (mMask[1] == 0x07E0 || mMask[1] == 0x03E0)) {
            const bool is565 = mMask[1] == 0x07E0;
            const u32 fields = is565 ? 0x07E0F81F : 0x03E07C1F;
            const u32 sn = is565 ? Spread565(n & 0xFFFF) : Spread555(n & 0xFFFF);
            const u32 sd = is565 ? Spread565(d) : Spread555(d);
            const u32 k = f[0] >> 3;
            return full ? Fold(((sn * k) >> 5) & fields)
                        : Fold(((sn * k + sd * (fw >> 3)) >> 5) & fields);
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
                // Only method V leaves the source without its native copy.
                EXPECT_EQ(source->mNativeAlpha == nullptr, test.mMethod == Method::Direct);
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

TEST(SurfaceBlitEdgeCases, GiveTheLiteralResults)
{
    for (const LiteralCase& test : kLiteralCases) {
        SCOPED_TRACE(test.mName);
        DisplayTestWorld world(test.mLayout.mFormat);
        auto source = MakeSourceImage({test.mSource}, 1, 1, SourceKind::Argb);
        source->SetVolatile(test.mVolatile);
        auto dest = world.MakeScrambledImage(2, 1);
        SetSurfacePixel(*dest, 0, 0, test.mDest);
        const u32 neighbour = SurfacePixel(*dest, 1, 0);
        const Rect one{0, 0, 1, 1};
        switch (test.mRoutine) {
        case Routine::Normal:
            dest->SurfaceBlitNormal(source.get(), 0, 0, one, test.mColor);
            break;
        case Routine::Additive:
            dest->SurfaceBlitAdditive(source.get(), 0, 0, one, test.mColor);
            break;
        case Routine::Multiply:
            dest->SurfaceBlitMultiply(source.get(), 0, 0, one, test.mColor);
            break;
        }
        EXPECT_EQ(SurfacePixel(*dest, 0, 0), test.mResult)
            << std::hex << "got 0x" << SurfacePixel(*dest, 0, 0) << " want 0x" << test.mResult;
        EXPECT_EQ(SurfacePixel(*dest, 1, 0), neighbour);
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

} // namespace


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

namespace {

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

} // namespace

// Rows from 1 to 640 pixels, starting anywhere in a run, give the model's pixels: every step
// width, every tail, every run cut by the rectangle.
TEST(SurfaceBlitLongRows, RunWalkAndAdditiveMatchTheModelForEveryRowLength)
{
    const Rect rects[] = {{3, 0, 1, 4},   {0, 0, 3, 4},   {5, 0, 7, 4},    {2, 0, 8, 4},
                          {9, 0, 15, 4},  {1, 0, 16, 4},  {11, 0, 17, 4},  {4, 0, 33, 4},
                          {20, 0, 64, 4}, {6, 0, 130, 4}, {0, 0, 640, 4},  {90, 0, 333, 4},
                          {100, 0, 300, 4}, {350, 0, 290, 4}};
    const std::vector<u32> pixels = LongRowPixels();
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
}

// Copies of more than 2 MiB go past the caches: whole rows in one piece, rows apart by a pitch,
// and the 16-bit packing all give the native words.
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
