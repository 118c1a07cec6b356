// Plain, additive and mirrored blits: the normal and additive blends into memory images checked
// pixel for pixel against the blend formulas (one pixel at a time, with their divisions), the
// routing of display images between memory and surface, sub-pixel positions handed to the rotated
// blit, and the mirrored surface routines in 565, 555, XRGB8888 and BGR565.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DisplayTestWorld.h"
#include "VectorBuilds.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::DDImage;
using Zest::Image;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::testing::DisplayTestWorld;
using Zest::testing::MakeFilledMemoryImage;
using Zest::testing::MakeMemoryImage;
using Zest::testing::MakeSourceImage;
using Zest::testing::MemoryPixels;
using Zest::testing::ScrambledWord;
using Zest::testing::SetSurfacePixel;
using Zest::testing::SizedRequest;
using Zest::testing::SourceKind;
using Zest::testing::SurfaceLayout;
using Zest::testing::SurfacePixel;
using Zest::testing::SurfaceWords;
using u32 = std::uint32_t;

// Packs four channel values into one ARGB word without masking them, so each must be at most 255
// or it spills into the channel above. For example, Argb(0x80, 0xFF, 0, 0) gives 0x80FF0000.
u32 Argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }

// Values from a fixed sequence.
u32 Mixed(int x, int y, u32 salt)
{
    // Mixes x, y and salt with multiplies and xors, then folds high bits into low ones, so
    // neighbouring coordinates give unrelated words. The same inputs always give the same word,
    // which keeps every picture and every expectation in these tests reproducible from run to run.
    u32 v = u32(x) * 2654435761u ^ u32(y) * 40503u ^ salt;
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    v ^= v >> 15;
    return v;
}

// ---- Pictures ----

constexpr int kSpriteWidth = 300;
// The 300-pixel width is more than a byte can count, so forced runs in rows 0 to 2 must be split
// in a run map. The five rows fit inside the eight-row destination when drawn at kAtY.
constexpr int kSpriteHeight = 5;

// Runs of every alpha class, with runs longer than a map byte holds: row 0 opens with 280 opaque
// pixels, row 1 with 270 transparent ones, row 2 with 260 partial ones. Transparent pixels keep a
// colour. At most 27 colours times 7 alphas, so the picture can be palettised.
u32 SpritePixel(int x, int y, bool withPartial)
{
    // Three levels per channel give the 27 colours. The five partial alphas, together with 0 and
    // 255, give the seven alphas the palettised source needs.
    static const u32 kLevels[3] = {0, 140, 255};
    static const u32 kPartial[5] = {1, 64, 128, 200, 254};
    // The channels step at different strides (x / 4, y + x / 5, x / 7), so neighbouring runs
    // differ in colour. The alpha byte is left 0 here and set by the kind below.
    const u32 colour = Argb(0, kLevels[(x / 4) % 3], kLevels[(y + x / 5) % 3], kLevels[(x / 7) % 3]);
    // The kind changes every 9 pixels and shifts by 11 pixels per row. For example, x = 0, y = 3
    // gives 33 / 9 = 3, which is opaque; x = 9, y = 3 gives 42 / 9 = 4, and 4 % 4 = 0, which is
    // transparent.
    int kind = ((x + 11 * y) / 9) % 4; // 0 transparent, 1 opaque, 2 partial, 3 opaque
    // The forced prefixes override the pattern. Drawn through kRect (from x = 3), they leave runs
    // of 277, 267 and 257 pixels in rows 0, 1 and 2.
    if (y == 0 && x < 280)
        kind = 1;
    else if (y == 1 && x < 270)
        kind = 0;
    else if (y == 2 && x < 260)
        kind = 2;
    // Without partial alpha the partial class turns opaque, so the picture holds only alphas 0 and
    // 255. The additive test asserts that mHasAlpha then stays false.
    if (kind == 2 && !withPartial)
        kind = 3;
    switch (kind) {
    case 0:
        // A transparent pixel keeps its colour under alpha 0. The additive blend without partial
        // alpha adds that colour, so the value matters to the model.
        return colour;
    case 2:
        // The partial alpha cycles through the five values by x % 5. For example, x = 7 takes
        // kPartial[2] = 128.
        return kPartial[x % 5] << 24 | colour;
    default:
        return 0xFF000000u | colour;
    }
}

// Row-major, 300 × 5 = 1500 words, indexed as y * kSpriteWidth + x, which is how Expected reads
// them.
std::vector<u32> SpritePixels(bool withPartial)
{
    std::vector<u32> pixels;
    for (int y = 0; y < kSpriteHeight; ++y)
        for (int x = 0; x < kSpriteWidth; ++x)
            pixels.push_back(SpritePixel(x, y, withPartial));
    return pixels;
}

// The same colours and alphas with each pixel's alpha class drawn at random (4 in 10 transparent,
// 2 partial, 4 opaque): runs a pixel or two long, which the vector steps cross.
std::vector<u32> RandomAlphaSpritePixels()
{
    std::vector<u32> pixels;
    for (int y = 0; y < kSpriteHeight; ++y)
        for (int x = 0; x < kSpriteWidth; ++x) {
            // Takes the picture's colour with the alpha stripped, so only the alpha class differs
            // from SpritePixels.
            const u32 colour = SpritePixel(x, y, false) & 0x00FFFFFFu;
            const u32 kind = Mixed(x, y, 7) % 10;
            // Mixed % 10 gives 0 to 3 for transparent, 4 and 5 for partial, and 6 to 9 for opaque.
            // The partial alpha is read from row 2 at column x % 5, which is inside row 2's forced
            // partial run (x < 260), so it is kPartial[x % 5]. For example, x = 7 gives 128.
            const u32 alpha = kind < 4 ? 0 : kind < 6 ? (SpritePixel(x % 5, 2, true) >> 24) : 255;
            pixels.push_back(alpha << 24 | colour);
        }
    return pixels;
}

// What the destination is like: its pixels and so which path of the normal blend it takes.
// Regions: bands of alpha 0, 255 and 128, each wider than a processor vector.
enum class DestKind { Opaque, Alpha, Transparent, Regions };
// The band index is (x + 5y) / 37 % 3. In row 0, columns 0 to 36 get alpha 0, columns 37 to 73 get
// 255 and columns 74 to 110 get 128. Each further row shifts the bands 5 pixels left.
constexpr u32 kRegionAlphas[3] = {0, 255, 128};

// The colour channels come from ScrambledWord. Only the alpha byte is set by the kind, which
// decides whether the destination counts as opaque, keyed or partially transparent.
std::vector<u32> DestPixels(DestKind kind, int width, int height)
{
    std::vector<u32> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const u32 v = ScrambledWord(x, y);
            if (kind == DestKind::Opaque)
                pixels.push_back(v | 0xFF000000u);
            else if (kind == DestKind::Regions)
                pixels.push_back((v & 0x00FFFFFFu) | kRegionAlphas[(x + 5 * y) / 37 % 3] << 24);
            else if (kind == DestKind::Transparent)
                pixels.push_back((x + y) % 3 == 0 ? v & 0x00FFFFFFu : v | 0xFF000000u);
            else
                pixels.push_back(v); // every alpha, 0 and 255 among them
        }
    return pixels;
}

std::vector<u32> Bits(const MemoryImage& image)
{
    // Copies exactly PixelCount words, so the guard word after the pixels never enters a
    // comparison; EXPECT_GUARD checks it separately.
    return {image.mBits.get(), image.mBits.get() + image.PixelCount()};
}

// ---- The models: one pixel at a time, straight from the formulas ----

u32 RBOf(u32 x) { return x & 0x00FF00FFu; }
u32 GOf(u32 x) { return x & 0x0000FF00u; }

// The model computes the normal blend per pixel. It uses the 256-based fast path when the
// destination is opaque and the colour is white. Otherwise it uses the composing path, which
// derives a new alpha and a weight of up to 255. Each path uses its own truncation order, so
// results are exact, not rounded.
u32 NormalModel(u32 s, u32 d, const Color& color, bool destOpaque)
{
    const u32 sa = s >> 24;
    const u32 da = d >> 24;
    const bool white = color == Color::White;
    if (destOpaque && white) {
        if (sa == 255)
            return s;
        if (sa == 0)
            return d;
        // Each side is shifted separately before the add, so the two truncations can lose one
        // unit. For example, source 0x80FF0000 over 0xFF0000FF gives (0xFF × 128) >> 8 = 0x7F in
        // both red and blue, so the result is 0xFF7F007F.
        const u32 rb = ((RBOf(d) * (256 - sa)) >> 8) + ((RBOf(s) * sa) >> 8);
        const u32 g = ((GOf(d) * (256 - sa)) >> 8) + ((GOf(s) * sa) >> 8);
        // Masking drops whatever crossed into the neighbouring fields, and the result is forced
        // opaque.
        return (rb & 0x00FF00FFu) | (g & 0x0000FF00u) | 0xFF000000u;
    }
    const u32 cr = u32(color.mRed), cg = u32(color.mGreen), cb = u32(color.mBlue);
    // The colour's alpha scales the source alpha with truncating division. For example, sa = 128
    // with colour alpha 1 gives 128 / 255 = 0, so the destination is returned unchanged.
    const u32 a = white ? sa : (sa * u32(color.mAlpha)) / 255;
    if (a == 0)
        return d;
    // na is the alpha of the source composed over the destination. Because na ≥ a ≥ 1, the weight
    // division cannot divide by zero. w is the source's share of the new alpha, scaled to 255. For
    // example, da = 255 gives na = 255 and w = a, and da = 0 gives na = a and w = 255.
    const u32 na = da + ((255 - da) * a) / 255;
    const u32 w = (a * 255) / na;
    if (white) {
        const u32 rb = ((RBOf(d) * (256 - w)) >> 8) + ((RBOf(s) * w) >> 8);
        const u32 g = ((GOf(d) * (256 - w)) >> 8) + ((GOf(s) * w) >> 8);
        return (rb & 0x00FF00FFu) | (g & 0x0000FF00u) | na << 24;
    }
    if (cr == cg && cg == cb) {
        // When all channels are equal, red and blue are scaled by the channel value first (with a
        // mask), then by w; green takes both factors in one product shifted by 16. For example,
        // white over black with kGrey gives 0x7E in red and blue but 0x7F in green, because red
        // and blue truncate twice.
        const u32 rb = ((((((RBOf(s) * cr) >> 8) & 0x00FF00FFu) * w) >> 8)) + ((RBOf(d) * (256 - w)) >> 8);
        const u32 g = ((GOf(s) * w * cr) >> 16) + ((GOf(d) * (256 - w)) >> 8);
        return (rb & 0x00FF00FFu) | (g & 0x0000FF00u) | na << 24;
    }
    // When the channels differ, each one is handled alone. The largest product, 0xFF00 × 255 ×
    // 255, stays below 2^32. For example, white over black with colour (255, 0, 128, 255) gives
    // red 0xFD, green 0 and blue 0x7F.
    const u32 r = (((((s & 0x00FF0000u) * w) >> 8) * cr) >> 8) + (((d & 0x00FF0000u) * (256 - w)) >> 8);
    const u32 g = ((GOf(s) * w * cg) >> 16) + ((GOf(d) * (256 - w)) >> 8);
    const u32 b = (((s & 0xFFu) * w * cb) >> 16) + (((d & 0xFFu) * (256 - w)) >> 8);
    return (r & 0x00FF0000u) | (g & 0x0000FF00u) | (b & 0xFFu) | na << 24;
}

u32 Saturate(u32 v) { return v > 255 ? 255 : v; }

// Additive blending adds the source channels onto the destination and clamps each at 255, always
// keeping the destination's alpha byte. The source alpha weights the add only when the source
// counts as having partial alpha; otherwise alpha-0 pixels add their full colour.
u32 AdditiveModel(u32 s, u32 d, const Color& color, bool sourceHasAlpha)
{
    const u32 sa = s >> 24;
    const u32 db = d & 0xFFu, sb = s & 0xFFu;
    u32 red, green, blue;
    if (color == Color::White && sourceHasAlpha) {
        // The red field is scaled by sa / 256 while still at bits 16 to 23, then the destination's
        // red field is added, so a sum above 0xFF0000 gives a value over 255 after the shift. For
        // example, 0xFF0000 + 0xFF0000 gives 510, which Saturate clamps to 255.
        red = ((((s & 0x00FF0000u) * sa) >> 8) + (d & 0x00FF0000u)) >> 16;
        green = ((((s & 0xFF00u) * sa) >> 8) + (d & 0xFF00u)) >> 8;
        // A worked case: source 0x80FF4020 over 0 gives red 0x7F, green 0x20 and blue 0x10, so the
        // result is 0x007F2010.
        blue = db + ((sb * sa) >> 8);
    } else if (color == Color::White) {
        red = ((d >> 16) & 0xFFu) + ((s >> 16) & 0xFFu);
        green = ((d >> 8) & 0xFFu) + ((s >> 8) & 0xFFu);
        blue = db + sb;
    } else {
        const u32 ca = u32(color.mAlpha);
        // Each multiplier is the colour channel scaled by the colour alpha over 255. For example,
        // (255, 255, 255, 128) gives 128 in each channel, so white adds 0x7F per channel.
        const u32 mr = u32(color.mRed) * ca / 255, mg = u32(color.mGreen) * ca / 255,
                  mb = u32(color.mBlue) * ca / 255;
        if (sourceHasAlpha) {
            // Applies the multiplier first and the source alpha second, each with its own >> 8.
            // For example, 0x80FFFFFF with colour (255, 128, 0) gives red 0x7F and green 0x3F.
            red = ((((((s & 0x00FF0000u) * mr) >> 8) * sa) >> 8) + (d & 0x00FF0000u)) >> 16;
            green = ((((((s & 0xFF00u) * mg) >> 8) * sa) >> 8) + (d & 0xFF00u)) >> 8;
            blue = db + ((((sb * mb) >> 8) * sa) >> 8);
        } else {
            red = ((((s & 0x00FF0000u) * mr) >> 8) + (d & 0x00FF0000u)) >> 16;
            green = ((((s & 0xFF00u) * mg) >> 8) + (d & 0xFF00u)) >> 8;
            blue = db + ((sb * mb) >> 8);
        }
    }
    return Saturate(red) << 16 | Saturate(green) << 8 | Saturate(blue) | (d & 0xFF000000u);
}

// Every destination pixel the rectangle at (x, y) reaches takes rule(source, destination).
template <class Rule>
std::vector<u32> Expected(const std::vector<u32>& before, int destWidth, int destHeight,
                          const std::vector<u32>& source, int sourceWidth, const Rect& rect, int x,
                          int y, Rule rule)
{
    // Starts from the destination as it was, so pixels outside the rectangle, or clipped off, must
    // come back unchanged.
    std::vector<u32> expected = before;
    for (int j = 0; j < rect.mHeight; ++j)
        for (int i = 0; i < rect.mWidth; ++i) {
            const int dx = x + i, dy = y + j;
            // Clips against the destination only. The source index below is not checked, so
            // callers must keep rect inside the source.
            if (dx < 0 || dy < 0 || dx >= destWidth || dy >= destHeight)
                continue;
            u32& d = expected[std::size_t(dy) * std::size_t(destWidth) + std::size_t(dx)];
            d = rule(source[std::size_t(rect.mY + j) * std::size_t(sourceWidth) + std::size_t(rect.mX + i)], d);
        }
    return expected;
}

::testing::AssertionResult SamePixels(const std::vector<u32>& actual, const std::vector<u32>& expected,
                                      const std::vector<u32>& before, int width)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    int mismatches = 0;
    std::ostringstream report;
    for (std::size_t k = 0; k < actual.size(); ++k)
        if (actual[k] != expected[k] && ++mismatches <= 5)
            report << " (" << k % std::size_t(width) << ", " << k / std::size_t(width) << "): got 0x"
                   << std::hex << actual[k] << " want 0x" << expected[k] << " was 0x" << before[k]
                   << std::dec;
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " mismatching pixels:" << report.str();
}

// kGrey and kGreyTranslucent have equal channels, so they take the model's equal-channel branch.
// kColour and kColourTranslucent have unequal channels, so they take the per-channel branch. Each
// pair has one opaque and one translucent colour alpha.
const Color kGrey{128, 128, 128, 255};
const Color kGreyTranslucent{200, 200, 200, 150};
const Color kColour{255, 128, 40, 255};
const Color kColourTranslucent{30, 200, 90, 180};

// The destination is 320 × 8. Drawing kRect at (20, 2) reaches column 309 and row 6, so the main
// tests never clip.
constexpr int kDestWidth = 320;
constexpr int kDestHeight = 8;
// Starts inside runs; every row keeps a run of more than 255 pixels.
const Rect kRect{3, 0, 290, 5};
constexpr int kAtX = 20;
constexpr int kAtY = 2;

// Reads the word just past the last pixel. It still holds kMemoryImageGuardWord only if no blend
// wrote beyond the picture.
#define EXPECT_GUARD(image) \
    EXPECT_EQ((image).mBits[(image).PixelCount()], Zest::kMemoryImageGuardWord) << "pixels overran"

// ---- Memory normal blend ----

// A blit of the sprite at kAtX, kAtY over a destination of the case's kind, with its colour.
struct NormalCase {
    const char* mName;
    DestKind mDest;
    Color mColor;
};

// The destination holds what the blend formulas give for the sprite's kRect over what it held before.
void ExpectNormalBlend(const MemoryImage& dest, const std::vector<u32>& before, const std::vector<u32>& sprite,
                       const NormalCase& test)
{
    // Only an opaque destination lets the model use its fast path, matching the flags asserted in
    // the test below.
    const bool opaque = test.mDest == DestKind::Opaque;
    EXPECT_TRUE(SamePixels(Bits(dest),
                           Expected(before, kDestWidth, kDestHeight, sprite, kSpriteWidth, kRect, kAtX, kAtY,
                                    [&](u32 s, u32 d) { return NormalModel(s, d, test.mColor, opaque); }),
                           before, kDestWidth));
}

// Runs each vector build over 2 sprites × 9 cases × 2 source kinds. Each blit is also checked for
// marking its source used, bumping the destination's version, keeping the guard and giving the
// model's pixels.
TEST(MemoryBlitNormal, EveryPathMatchesTheFormulasForBothSourceKinds)
{
    const NormalCase cases[] = {
        {"fast path", DestKind::Opaque, Color::White},
        {"white over alpha", DestKind::Alpha, Color::White},
        {"white over transparency", DestKind::Transparent, Color::White},
        {"white over regions of alpha 0, 255 and 128", DestKind::Regions, Color::White},
        {"colour over regions", DestKind::Regions, kColourTranslucent},
        {"grey over opaque", DestKind::Opaque, kGrey},
        {"grey translucent over alpha", DestKind::Alpha, kGreyTranslucent},
        {"colour over opaque", DestKind::Opaque, kColour},
        {"colour translucent over alpha", DestKind::Alpha, kColourTranslucent},
    };
    const std::vector<u32> sprites[] = {SpritePixels(true), RandomAlphaSpritePixels()};
    Zest::testing::ForEachVectorBuild([&] {
        for (const std::vector<u32>& sprite : sprites)
            for (const NormalCase& test : cases)
                for (SourceKind kind : {SourceKind::Argb, SourceKind::Palettised}) {
                    SCOPED_TRACE(std::string(test.mName) +
                                 (kind == SourceKind::Palettised ? ", palettised" : ", ARGB") +
                                 (&sprite == &sprites[0] ? ", runs" : ", random alpha"));
                    auto source = MakeSourceImage(sprite, kSpriteWidth, kSpriteHeight, kind);
                    const std::vector<u32> before = DestPixels(test.mDest, kDestWidth, kDestHeight);
                    auto dest = MakeMemoryImage(before, kDestWidth, kDestHeight);
                    // Confirms the flags the blend will see: only the Opaque kind may leave both
                    // mHasAlpha and mHasTrans clear, so the fast-path case really takes the fast
                    // path and the others do not.
                    ASSERT_EQ(!dest->mHasAlpha && !dest->mHasTrans, test.mDest == DestKind::Opaque);
                    // The version must grow after the blit, which shows the blit reported its
                    // change.
                    const int version = dest->mBitsVersion;

                    // The last argument selects the blend; 0 is the normal one, while the additive
                    // tests pass 1.
                    dest->BlitImage(source.get(), kAtX, kAtY, kRect, test.mColor, 0);

                    EXPECT_TRUE(source->mUsedAsSource);
                    EXPECT_GT(dest->mBitsVersion, version);
                    EXPECT_GUARD(*dest);
                    ExpectNormalBlend(*dest, before, sprite, test);
                }
    });
}

// A source drawn without a run map is stepped through: each path gives the formulas' pixels, over
// long runs of every class and over runs a pixel or two long, and no map is built. A palettised
// source, whose rows are not words, and one whose map is already there use their map.
TEST(MemoryBlitNormal, ASourceWithoutARunMapGivesTheSamePixelsAndBuildsNone)
{
    const NormalCase cases[] = {
        {"fast path", DestKind::Opaque, Color::White},
        {"white over alpha", DestKind::Alpha, Color::White},
        {"white over regions of alpha 0, 255 and 128", DestKind::Regions, Color::White},
        {"grey translucent over alpha", DestKind::Alpha, kGreyTranslucent},
        {"colour over opaque", DestKind::Opaque, kColour},
        {"colour translucent over regions", DestKind::Regions, kColourTranslucent},
    };
    // Argb and Palettised start without a run map. ArgbMapBuilt builds its map before the blit, so
    // the test can check the blit keeps that same buffer.
    enum class Map { Argb, ArgbMapBuilt, Palettised };
    const std::vector<u32> sprites[] = {SpritePixels(true), RandomAlphaSpritePixels()};
    Zest::testing::ForEachVectorBuild([&] {
        for (const std::vector<u32>& sprite : sprites)
            for (const NormalCase& test : cases)
                for (Map map : {Map::Argb, Map::ArgbMapBuilt, Map::Palettised}) {
                    SCOPED_TRACE(std::string(test.mName) +
                                 (map == Map::Argb           ? ", ARGB"
                                  : map == Map::ArgbMapBuilt ? ", ARGB with its map"
                                                             : ", palettised") +
                                 (&sprite == &sprites[0] ? ", runs" : ", random alpha"));
                    auto source = MakeSourceImage(sprite, kSpriteWidth, kSpriteHeight,
                                                  map == Map::Palettised ? SourceKind::Palettised : SourceKind::Argb);
                    // The flag is set before the map is asked for, so in the ArgbMapBuilt case the
                    // map is built by the explicit call below and not by the blit.
                    source->SetWithoutRunMap(true);
                    const std::uint8_t* built = map == Map::ArgbMapBuilt ? source->GetRunLengthAlpha() : nullptr;
                    const std::vector<u32> before = DestPixels(test.mDest, kDestWidth, kDestHeight);
                    auto dest = MakeMemoryImage(before, kDestWidth, kDestHeight);

                    dest->BlitImage(source.get(), kAtX, kAtY, kRect, test.mColor, 0);

                    EXPECT_GUARD(*dest);
                    ExpectNormalBlend(*dest, before, sprite, test);
                    // The map pointer after the blit tells which walk was taken. It stays null for
                    // stepped ARGB, stays the same buffer when one was built, and is created for
                    // palettised rows.
                    if (map == Map::Argb)
                        EXPECT_EQ(source->mRLAlpha, nullptr) << "no map built";
                    else if (map == Map::ArgbMapBuilt)
                        EXPECT_EQ(source->mRLAlpha.get(), built) << "the map kept";
                    else
                        EXPECT_NE(source->mRLAlpha, nullptr) << "palette rows walk the map";
                }
    });
}

// The flag goes with a copy of the picture.
TEST(MemoryBlitNormal, ACopyIsDrawnWithoutARunMapToo)
{
    // Uses the random-alpha picture so the copy's runs are short and the stepped path is
    // exercised.
    auto source = MakeSourceImage(RandomAlphaSpritePixels(), kSpriteWidth, kSpriteHeight, SourceKind::Argb);
    source->SetWithoutRunMap(true);
    MemoryImage copy(*source);
    auto dest = MakeMemoryImage(DestPixels(DestKind::Alpha, kDestWidth, kDestHeight), kDestWidth, kDestHeight);
    dest->BlitImage(&copy, kAtX, kAtY, kRect, Color::White, 0);
    // The copy was drawn without building a map, so the flag travelled with it through the copy
    // constructor.
    EXPECT_EQ(copy.mRLAlpha, nullptr);
    // Clearing the flag must bring back the map path, so drawing the original now builds its map.
    source->SetWithoutRunMap(false);
    dest->BlitImage(source.get(), kAtX, kAtY, kRect, Color::White, 0);
    EXPECT_NE(source->mRLAlpha, nullptr) << "drawn with its map again";
}

// The composing path's weights come from a quotient of every source alpha by every new alpha:
// each pair of alphas (source alpha x over destination alpha y) in every vector build.
TEST(MemoryBlitNormal, EverySourceAlphaOverEveryDestinationAlpha)
{
    // Sprite pixel (x, y) has alpha x and destination pixel (x, y) has alpha y. Over the 256 × 256
    // picture, every pair of source and destination alphas meets exactly once.
    constexpr int kSize = 256;
    std::vector<u32> sprite, before;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The colour channels use ScrambledWord with x and y swapped between source and
            // destination, so the two sides of each pair carry different colours.
            sprite.push_back(u32(x) << 24 | (ScrambledWord(x, y) & 0x00FFFFFFu));
            before.push_back(u32(y) << 24 | (ScrambledWord(y, x) & 0x00FFFFFFu));
        }
    const Rect all{0, 0, kSize, kSize};
    Zest::testing::ForEachVectorBuild([&] {
        for (const Color& color : {Color::White, kColourTranslucent}) {
            SCOPED_TRACE("colour alpha " + std::to_string(color.mAlpha));
            auto source = MakeMemoryImage(sprite, kSize, kSize);
            auto dest = MakeMemoryImage(before, kSize, kSize);
            // ScrambledWord alphas include partial values, so the destination must have alpha.
            // This keeps the blit on the composing path, which the model is asked for by passing
            // false.
            ASSERT_TRUE(dest->mHasAlpha);

            dest->BlitImage(source.get(), 0, 0, all, color, 0);

            EXPECT_TRUE(SamePixels(Bits(*dest),
                                   Expected(before, kSize, kSize, sprite, kSize, all, 0, 0,
                                            [&](u32 s, u32 d) { return NormalModel(s, d, color, false); }),
                                   before, kSize));
        }
    });
}

TEST(MemoryBlitNormal, LiteralResults)
{
    struct Case {
        const char* mName;
        u32 mSource;
        u32 mDest;
        Color mColor;
        u32 mResult;
    };
    // Each case blends one source word onto one destination word with one colour. The expected
    // values follow NormalModel's truncations; for example, "grey halves white" gives 0x7E in red
    // and blue but 0x7F in green.
    const Case cases[] = {
        {"fast path copies an opaque word", 0xFF123456u, 0xFF654321u, Color::White, 0xFF123456u},
        {"fast path skips alpha 0", 0x00FFFFFFu, 0xFF654321u, Color::White, 0xFF654321u},
        {"fast path blends half", 0x80FF0000u, 0xFF0000FFu, Color::White, 0xFF7F007Fu},
        // da = 0: na = a and w = 255, so each part is (d >> 8) + ((s * 255) >> 8).
        {"half over transparent", 0x80FF8040u, 0x00204060u, Color::White, 0x80FE7F3Fu},
        {"alpha 0 over transparent", 0x00FF8040u, 0x00204060u, Color::White, 0x00204060u},
        {"grey halves white", 0xFFFFFFFFu, 0xFF000000u, kGrey, 0xFF7E7F7Eu},
        {"grey skips alpha 0", 0x00FFFFFFu, 0xFF102030u, kGrey, 0xFF102030u},
        {"colour", 0xFFFFFFFFu, 0xFF000000u, Color(255, 0, 128, 255), 0xFFFD007Fu},
        {"colour skips alpha 0", 0x00FFFFFFu, 0x80102030u, Color(255, 0, 128, 255), 0x80102030u},
        {"colour alpha 1 makes a 0", 0x80FFFFFFu, 0x80102030u, Color(255, 0, 128, 1), 0x80102030u},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        auto source = MakeMemoryImage({test.mSource}, 1, 1);
        // A second, opaque pixel keeps the flags of a one-pixel opaque destination clear.
        auto dest = MakeMemoryImage({test.mDest, 0xFF000000u}, 2, 1);
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), test.mColor, 0);
        EXPECT_EQ(dest->mBits[0], test.mResult) << std::hex << "got 0x" << dest->mBits[0];
        // The second pixel lies outside the 1 × 1 rectangle and must come back as it was.
        EXPECT_EQ(dest->mBits[1], 0xFF000000u);
    }
}

TEST(MemoryBlitNormal, OpaqueSourceOverOpaqueDestinationCopiesTheWords)
{
    // Whole rows on both sides (one merged copy) and a rectangle inside both (copies per row),
    // small and past a megabyte (copied past the caches).
    struct Case {
        const char* mName;
        // The destination shares the source's width, so whole-row rectangles form one contiguous
        // block in both images.
        int mWidth, mHeight; // of the source; the destination has two rows more
        Rect mRect;
        int mX;
    };
    const Case cases[] = {
        {"whole rows", 600, 4, Rect(0, 0, 600, 4), 0},
        {"inner rectangle", 600, 4, Rect(5, 1, 580, 3), 9},
        {"whole rows, over a megabyte", 1000, 300, Rect(0, 0, 1000, 300), 0},
        {"inner rectangle, over a megabyte", 1000, 300, Rect(3, 1, 990, 297), 7},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        std::vector<u32> opaque;
        for (int i = 0; i < test.mWidth * test.mHeight; ++i)
            opaque.push_back(Mixed(i, 1, 7) | 0xFF000000u);
        auto source = MakeMemoryImage(opaque, test.mWidth, test.mHeight);
        const int destHeight = test.mHeight + 2;
        const std::vector<u32> before = DestPixels(DestKind::Opaque, test.mWidth, destHeight);
        auto dest = MakeMemoryImage(before, test.mWidth, destHeight);
        // Drawing at y = 2 leaves destination rows 0 and 1 untouched, which Expected checks along
        // with the clipped columns.
        dest->BlitImage(source.get(), test.mX, 2, test.mRect, Color::White, 0);
        EXPECT_GUARD(*dest);
        EXPECT_TRUE(SamePixels(Bits(*dest),
                               Expected(before, test.mWidth, destHeight, opaque, test.mWidth, test.mRect,
                                        test.mX, 2, [](u32 s, u32) { return s; }),
                               before, test.mWidth));
    }
}

// A source whose analysis finds it opaque throughout has no runs to walk; every composing path
// must still give the formulas' pixels.
TEST(MemoryBlitNormal, OpaqueSourceOverADestinationWithAlpha)
{
    const std::vector<u32> opaque = [] {
        std::vector<u32> p;
        for (int i = 0; i < kSpriteWidth * kSpriteHeight; ++i)
            p.push_back(Mixed(i, 3, 11) | 0xFF000000u);
        return p;
    }();
    for (DestKind destKind : {DestKind::Alpha, DestKind::Regions})
        for (const Color& color : {Color::White, kGrey, kGreyTranslucent, kColourTranslucent}) {
            SCOPED_TRACE(std::string(destKind == DestKind::Alpha ? "alpha" : "regions") + ", colour " +
                         std::to_string(color.mRed) + "," + std::to_string(color.mAlpha));
            auto source = MakeMemoryImage(opaque, kSpriteWidth, kSpriteHeight);
            // Confirms the source analysis found no alpha and no transparency, so the blend has no
            // runs to walk.
            ASSERT_FALSE(source->mHasAlpha || source->mHasTrans);
            const std::vector<u32> before = DestPixels(destKind, kDestWidth, kDestHeight);
            auto dest = MakeMemoryImage(before, kDestWidth, kDestHeight);
            dest->BlitImage(source.get(), kAtX, kAtY, kRect, color, 0);
            EXPECT_GUARD(*dest);
            // The destination has alpha, so the model's composing path applies even though every
            // source alpha is 255.
            EXPECT_TRUE(SamePixels(Bits(*dest),
                                   Expected(before, kDestWidth, kDestHeight, opaque, kSpriteWidth, kRect,
                                            kAtX, kAtY,
                                            [&](u32 s, u32 d) { return NormalModel(s, d, color, false); }),
                                   before, kDestWidth));
        }
}

TEST(MemoryBlitNormal, BlittingAnImageOntoItselfCopiesInOrder)
{
    std::vector<u32> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.push_back(0xFF000000u | u32(i));
    auto image = MakeMemoryImage(pixels, 16, 1);
    // Source columns 4 to 11 are copied onto columns 0 to 7 of the same row. Reading each word
    // before it is overwritten gives pixel i the value i + 4.
    image->BlitImage(image.get(), 0, 0, Rect(4, 0, 8, 1), Color::White, 0);
    // Only the written columns are checked. Columns 8 to 15 hold whatever the copy left there.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(image->mBits[i], 0xFF000000u | u32(i + 4)) << i;
}

// ---- Memory additive blend ----

TEST(MemoryBlitAdditive, MatchesTheFormulasForEveryColourAndSourceKind)
{
    const Color colours[] = {Color::White, kColour, kColourTranslucent, kGrey};
    Zest::testing::ForEachVectorBuild([&] {
        for (bool withPartial : {true, false})
            for (const Color& color : colours)
                for (SourceKind kind : {SourceKind::Argb, SourceKind::Palettised}) {
                    SCOPED_TRACE(std::string(withPartial ? "partial alpha" : "no partial alpha") +
                                 ", colour " + std::to_string(color.mRed) + "," +
                                 std::to_string(color.mAlpha) +
                                 (kind == SourceKind::Palettised ? ", palettised" : ", ARGB"));
                    // With withPartial false the picture holds only alphas 0 and 255, and the
                    // assert below checks that mHasAlpha agrees. The model is told the same
                    // through withPartial.
                    const std::vector<u32> sprite = SpritePixels(withPartial);
                    auto source = MakeSourceImage(sprite, kSpriteWidth, kSpriteHeight, kind);
                    ASSERT_EQ(source->mHasAlpha, withPartial);
                    const std::vector<u32> before = DestPixels(DestKind::Alpha, kDestWidth, kDestHeight);
                    auto dest = MakeMemoryImage(before, kDestWidth, kDestHeight);
                    const int version = dest->mBitsVersion;

                    // Mode 1 selects the additive blend, which the model handles with
                    // AdditiveModel.
                    dest->BlitImage(source.get(), kAtX, kAtY, kRect, color, 1);

                    EXPECT_TRUE(source->mUsedAsSource);
                    EXPECT_GT(dest->mBitsVersion, version);
                    EXPECT_GUARD(*dest);
                    EXPECT_TRUE(SamePixels(Bits(*dest),
                                           Expected(before, kDestWidth, kDestHeight, sprite,
                                                    kSpriteWidth, kRect, kAtX, kAtY,
                                                    [&](u32 s, u32 d) {
                                                        return AdditiveModel(s, d, color, withPartial);
                                                    }),
                                           before, kDestWidth));
                }
    });
}

// The white additive may take a row's ends in narrower steps than its middle, by where the row
// and its source start in memory: every start within a cache line (the source's rows start at
// different ones) and every length up to four vectors of sixteen pixels give the formulas'
// pixels and leave the pixels beside the row alone.
TEST(MemoryBlitAdditive, WhiteRowsAtEveryStartAndLength)
{
    // The source's 300-word rows start at different offsets within a cache line, so drawing rows 1
    // to 5 of the sprite (from column 3) covers varied source alignments as well as varied
    // destination starts.
    Zest::testing::ForEachVectorBuild([&] {
        for (bool withPartial : {true, false}) {
            const std::vector<u32> sprite = SpritePixels(withPartial);
            auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
            const std::vector<u32> before = DestPixels(DestKind::Alpha, kDestWidth, kDestHeight);
            // 16 starts × 64 widths gives 1024 blits per setting and build. Each blit starts from
            // a fresh copy of the same destination.
            for (int x = 0; x < 16; ++x)
                for (int width = 1; width <= 64; ++width) {
                    SCOPED_TRACE(std::string(withPartial ? "partial alpha" : "no partial alpha") +
                                 ", at " + std::to_string(x) + ", " + std::to_string(width) + " wide");
                    auto dest = MakeMemoryImage(before, kDestWidth, kDestHeight);
                    const Rect rect(3, 0, width, kSpriteHeight);
                    dest->BlitImage(source.get(), x, 1, rect, Color::White, 1);
                    // ASSERT stops the loops at the first failing start and width, rather than
                    // reporting hundreds of failures that repeat one fault.
                    ASSERT_TRUE(SamePixels(Bits(*dest),
                                           Expected(before, kDestWidth, kDestHeight, sprite, kSpriteWidth,
                                                    rect, x, 1,
                                                    [&](u32 s, u32 d) {
                                                        return AdditiveModel(s, d, Color::White, withPartial);
                                                    }),
                                           before, kDestWidth));
                }
        }
    });
}

TEST(MemoryBlitAdditive, LiteralResults)
{
    struct Case {
        const char* mName;
        u32 mSource;
        bool mForceAlpha; // the source counts as having partial alpha
        u32 mDest;
        Color mColor;
        u32 mResult;
    };
    // The first case clamps 0x80 + 0xA0 = 288 to 255 in each channel while keeping alpha 0x12. The
    // alpha-0 cases show that the flag, and not the pixel, decides whether the colour is added.
    const Case cases[] = {
        {"channels stop at 255, alpha stays", 0xFF808080u, false, 0x12A0C0E0u, Color::White, 0x12FFFFFFu},
        {"alpha 0 adds its colour without partial alpha", 0x00102030u, false, 0x80010203u,
         Color::White, 0x80112233u},
        {"alpha 0 adds nothing with partial alpha", 0x00102030u, true, 0x80010203u, Color::White,
         0x80010203u},
        {"weighted by sa / 256", 0x80FF4020u, true, 0x00000000u, Color::White, 0x007F2010u},
        {"colour multipliers", 0xFFFFFFFFu, false, 0xFF000000u, Color(255, 128, 0, 255), 0xFFFE7F00u},
        {"colour alpha scales the multipliers", 0xFFFFFFFFu, false, 0x00000000u,
         Color(255, 255, 255, 128), 0x007F7F7Fu},
        {"colour and source alpha", 0x80FFFFFFu, true, 0x01000000u, Color(255, 128, 0, 255),
         0x017F3F00u},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        auto source = MakeMemoryImage({test.mSource}, 1, 1);
        // Sets the flags directly so the one-pixel source is weighted by its alpha. Without this,
        // its flags would come from its single pixel.
        if (test.mForceAlpha)
            source->SetImageMode(true, true);
        auto dest = MakeMemoryImage({test.mDest}, 1, 1);
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), test.mColor, 1);
        EXPECT_EQ(dest->mBits[0], test.mResult) << std::hex << "got 0x" << dest->mBits[0];
    }
}

// The weighting follows the source's pixels as they are now, not flags from before its last
// change.
TEST(MemoryBlitAdditive, ReadsTheSourcesFlagsAsItsPixelsNowStand)
{
    // The second, opaque pixel keeps the source from being one pixel, while pixel 0 alone is
    // drawn. Both pixels start opaque, so mHasAlpha is false.
    auto source = MakeMemoryImage({0xFFFF4020u, 0xFF000000u}, 2, 1);
    ASSERT_FALSE(source->mHasAlpha);
    source->mBits[0] = 0x80FF4020u; // now half transparent
    // Reports the change, so the next blit must re-read the pixels. The result 0x007F2010 matches
    // the alpha-weighted formula and not the unweighted sum.
    source->BitsChanged();
    auto dest = MakeMemoryImage({0x00000000u}, 1, 1);
    dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_EQ(dest->mBits[0], 0x007F2010u) << std::hex << "got 0x" << dest->mBits[0];
    EXPECT_TRUE(source->mHasAlpha);
}

TEST(MemoryBlitAdditive, SaturatesThroughTheApplicationsTable)
{
    // The destination is tied to this application, so the additive clamp is read from
    // app.AddSaturationTable and not computed.
    Zest::ZestAppBase app;
    auto source = MakeMemoryImage({0xFF808080u}, 1, 1);
    MemoryImage dest(&app);
    const u32 pixel = 0xFFA0A0A0u;
    dest.SetBits(&pixel, 1, 1, true);
    // 0xA0 + 0x80 = 288: the table's entry, whatever it holds, is the channel.
    app.AddSaturationTable[288] = 0x42;
    dest.BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_EQ(dest.mBits[0], 0xFF424242u);
}

// ---- What the memory blends refuse ----

// Pixels that cannot be had.
class NoPixelsImage : public MemoryImage {
public:
    // Create gives the image a size, but GetBits answers null, so a blit onto it has dimensions
    // and no pixels to write.
    NoPixelsImage() : MemoryImage(nullptr) { Create(8, 8); }
    std::uint32_t* GetBits() override { return nullptr; }
};

TEST(MemoryBlitRefusals, DrawNothingAndLeaveTheBitsUnchanged)
{
    struct Case {
        const char* mName;
        int mMode;
        bool mNotMemory;
        Rect mRect;
        int mX;
    };
    // Each case must be refused outright. Modes 2 and 3 are not memory blends. A plain Image has
    // no memory pixels. A source rectangle reaching past either edge of the 4 × 4 source, or of
    // negative size, is refused rather than clipped.
    const Case cases[] = {
        {"mode 2", 2, false, Rect(0, 0, 4, 4), 0},
        {"mode 3", 3, false, Rect(0, 0, 4, 4), 0},
        {"not a memory image", 0, true, Rect(0, 0, 4, 4), 0},
        {"not a memory image, additive", 1, true, Rect(0, 0, 4, 4), 0},
        {"rectangle past the source", 0, false, Rect(2, 0, 4, 4), 0},
        {"rectangle before the source", 1, false, Rect(-1, 0, 4, 4), 0},
        {"negative size", 0, false, Rect(2, 2, -2, 2), 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
        // Only the size is set, so the source passes size checks but is not a MemoryImage.
        Image notMemory;
        notMemory.mWidth = 4;
        notMemory.mHeight = 4;
        Image* from = test.mNotMemory ? &notMemory : source.get();
        const std::vector<u32> before = DestPixels(DestKind::Alpha, 8, 8);
        auto dest = MakeMemoryImage(before, 8, 8);
        const int version = dest->mBitsVersion;
        dest->BlitImage(from, test.mX, 0, test.mRect, Color::White, test.mMode);
        EXPECT_EQ(Bits(*dest), before);
        // An unchanged version shows the refusals return before reporting a change.
        EXPECT_EQ(dest->mBitsVersion, version) << "no BitsChanged";
    }
    // A destination without pixels draws nothing and does not crash.
    NoPixelsImage empty;
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    const int version = empty.mBitsVersion;
    empty.BlitImage(source.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
    empty.BlitImage(source.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 1);
    // Both modes must return without touching the null pixels and without bumping the version.
    EXPECT_EQ(empty.mBitsVersion, version);
}

TEST(MemoryBlitRefusals, EmptyRectangleMarksTheBitsChangedAndStrayPositionsAreCut)
{
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    const std::vector<u32> before = DestPixels(DestKind::Opaque, 6, 5);
    auto dest = MakeMemoryImage(before, 6, 5);
    const int version = dest->mBitsVersion;
    // A zero-width rectangle draws nothing, yet the version grows by exactly one, so this path
    // still reports a change.
    dest->BlitImage(source.get(), 1, 1, Rect(1, 1, 0, 2), Color::White, 0);
    EXPECT_EQ(Bits(*dest), before);
    EXPECT_EQ(dest->mBitsVersion, version + 1);

    for (int mode : {0, 1}) {
        // (-2, -3) leaves only columns 0 and 1 of row 0. (4, 3) leaves columns 4 and 5 of rows 3
        // and 4. (50, 0) misses the 6 × 5 destination entirely. Unlike the source rectangle,
        // destination positions are clipped.
        for (const auto& [x, y] : {std::pair{-2, -3}, std::pair{4, 3}, std::pair{50, 0}}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(x) + ", " +
                         std::to_string(y));
            auto target = MakeMemoryImage(before, 6, 5);
            target->BlitImage(source.get(), x, y, Rect(0, 0, 4, 4), Color::White, mode);
            EXPECT_GUARD(*target);
            EXPECT_TRUE(SamePixels(Bits(*target),
                                   Expected(before, 6, 5, std::vector<u32>(16, 0xFFFFFFFFu), 4,
                                            Rect(0, 0, 4, 4), x, y,
                                            [&](u32 s, u32 d) {
                                                // The source is opaque white over an opaque
                                                // destination, so the normal blend copies the word
                                                // while the additive one saturates.
                                                return mode == 0 ? s : AdditiveModel(s, d, Color::White, false);
                                            }),
                                   before, 6));
        }
    }
}

// ---- Sub-pixel positions ----

// Records the rotated blits and the plain blits asked of it.
template <class Base>
class RotationRecorder : public Base {
public:
    using Base::Base;
    struct Call {
        Image* mSource;
        float mX, mY;
        Rect mRect, mClip;
        Color mColor;
        int mMode;
        double mAngle;
        float mCenterX, mCenterY;
    };
    void BlitImageRotated(Image* source, float x, float y, const Rect& rect, const Rect& clip,
                          const Color& color, int drawMode, double angle, float centerX,
                          float centerY) override
    {
        mCalls.push_back({source, x, y, rect, clip, color, drawMode, angle, centerX, centerY});
    }
    void BlitImage(Image*, int, int, const Rect&, const Color&, int) override { ++mPlainBlits; }
    std::vector<Call> mCalls;
    int mPlainBlits = 0;
};

// Checks that BlitImageF, for integral and fractional positions alike, hands exactly one call to
// the rotated blit. That call must pass the same source, position, rectangle, clip, colour and
// mode, with angle 0 and centre (0, 0), and must mark the source used.
template <class Recorder>
void ExpectDrawnRotatedAtAngleZero(Recorder& dest)
{
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    const Color color(10, 20, 30, 40);
    for (const auto& [x, y] : {std::pair{3.0f, 2.0f}, std::pair{1.25f, 0.5f}}) {
        dest.mCalls.clear();
        // Clearing the flag before each call shows that this call, and not an earlier one, marked
        // the source.
        source->mUsedAsSource = false;
        dest.BlitImageF(source.get(), x, y, Rect(1, 1, 3, 2), Rect(0, 0, 5, 6), color, 1);
        EXPECT_TRUE(source->mUsedAsSource);
        ASSERT_EQ(dest.mCalls.size(), 1u);
        const auto& call = dest.mCalls[0];
        EXPECT_EQ(call.mSource, source.get());
        EXPECT_EQ(call.mX, x);
        EXPECT_EQ(call.mY, y);
        EXPECT_EQ(call.mRect, Rect(1, 1, 3, 2));
        EXPECT_EQ(call.mClip, Rect(0, 0, 5, 6));
        EXPECT_EQ(call.mColor, color);
        EXPECT_EQ(call.mMode, 1);
        EXPECT_EQ(call.mAngle, 0.0);
        EXPECT_EQ(call.mCenterX, 0.0f);
        EXPECT_EQ(call.mCenterY, 0.0f);
    }
    EXPECT_EQ(dest.mPlainBlits, 0) << "integral positions go through the rotated blit too";
    // A rectangle outside the source draws nothing.
    dest.mCalls.clear();
    // Rect(2, 2, 3, 3) reaches column and row 5 of a 4 × 4 source, so it is refused before any
    // rotated call.
    dest.BlitImageF(source.get(), 0.0f, 0.0f, Rect(2, 2, 3, 3), Rect(0, 0, 5, 6), color, 0);
    EXPECT_TRUE(dest.mCalls.empty());
}

TEST(BlitImageF, IsDrawnByTheRotatedBlitAtAngleZero)
{
    {
        SCOPED_TRACE("memory image");
        // A memory image made with a null application, so the check runs without a display.
        RotationRecorder<MemoryImage> dest(nullptr);
        ExpectDrawnRotatedAtAngleZero(dest);
    }
    {
        SCOPED_TRACE("display image");
        DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
        RotationRecorder<DDImage> dest(&world.Display());
        ExpectDrawnRotatedAtAngleZero(dest);
    }
}

// When the display runs 3D and the image holds the display's draw surface, BlitImageF makes no
// rotated call but still marks the source used.
TEST(BlitImageF, TheThreeDScreenImageIsLeftToTheThreeDBackEnd)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    Zest::DDInterface& display = world.Display();
    ASSERT_EQ(display.CreateSurface(SizedRequest(8, 8), display.mDrawSurface), platform::kResultOk);
    RotationRecorder<DDImage> screen(&display);
    screen.SetSurface(display.mDrawSurface);
    display.mUse3D = true;
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    screen.BlitImageF(source.get(), 1.5f, 1.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0);
    EXPECT_TRUE(screen.mCalls.empty());
    EXPECT_TRUE(source->mUsedAsSource);
}

// ---- Display image routing ----

TEST(DDImageBlitRouting, OutsideDrawsNothingAndLeavesTheSourceUnused)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    // With a keyed destination (pixel 0 transparent) the blit would take the memory path; without
    // it, the surface path. Both must stop early when nothing overlaps.
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "memory case" : "surface case");
        std::vector<u32> pixels = DestPixels(DestKind::Opaque, 8, 8);
        if (keyed)
            pixels[0] = 0;
        auto dest = world.MakeImage(pixels, 8, 8);
        ASSERT_TRUE(dest->EnsureSurface());
        const int version = dest->mBitsVersion;
        // Each position puts the 4 × 4 source just outside the 8 × 8 destination. For example,
        // (-4, 2) ends at column -1 and (3, -4) ends at row -1.
        for (const auto& [x, y] : {std::pair{8, 0}, std::pair{0, 8}, std::pair{-4, 2}, std::pair{3, -4}}) {
            source->mUsedAsSource = false;
            dest->BlitImage(source.get(), x, y, Rect(0, 0, 4, 4), Color::White, 0);
            EXPECT_FALSE(source->mUsedAsSource) << x << ", " << y;
        }
        EXPECT_EQ(dest->mBitsVersion, version);
        ASSERT_NE(dest->mBits, nullptr);
        // The memory copy and the surface must both survive a blit that draws nothing.
        EXPECT_EQ(Bits(*dest), pixels);
        EXPECT_NE(dest->mSurface, nullptr);
    }
}

TEST(DDImageBlitRouting, PartlyOutsideIsCutAndTheSourceRectangleMoved)
{
    std::vector<u32> sprite;
    // Distinct opaque colours whose products stay below 0x01000000 (35 × 0x070503 = 0xF5AF69), so
    // the alpha byte stays 0xFF.
    for (int i = 0; i < 36; ++i)
        sprite.push_back(0xFF000000u | u32(i * 0x070503));
    const Rect rect(1, 1, 5, 4);
    struct Case {
        int mX, mY;
    };
    for (const SurfaceLayout& layout : Zest::testing::kAllLayouts)
        for (bool keyed : {true, false})
            for (const Case& at : {Case{-2, -1}, Case{5, 6}, Case{-3, 5}}) {
                SCOPED_TRACE(std::string(layout.mName) + (keyed ? ", memory" : ", surface") + " at " +
                             std::to_string(at.mX) + ", " + std::to_string(at.mY));
                DisplayTestWorld world(layout.mFormat);
                auto source = MakeMemoryImage(sprite, 6, 6);
                std::vector<u32> pixels = DestPixels(DestKind::Opaque, 8, 8);
                // Making the last pixel transparent sends the blit down the memory path without
                // touching the rows the blit reaches.
                if (keyed)
                    pixels[63] = 0;
                auto dest = world.MakeImage(pixels, 8, 8);
                auto reference = world.MakeImage(pixels, 8, 8);
                ASSERT_TRUE(dest->EnsureSurface());
                ASSERT_TRUE(reference->EnsureSurface());

                dest->BlitImage(source.get(), at.mX, at.mY, rect, Color::White, 0);
                // The same pixels, drawn pixel by pixel where they land.
                for (int j = 0; j < rect.mHeight; ++j)
                    for (int i = 0; i < rect.mWidth; ++i) {
                        const int x = at.mX + i, y = at.mY + j;
                        if (x >= 0 && y >= 0 && x < 8 && y < 8)
                            reference->BlitImage(source.get(), x, y, Rect(rect.mX + i, rect.mY + j, 1, 1),
                                                 Color::White, 0);
                    }

                EXPECT_TRUE(source->mUsedAsSource);
                EXPECT_EQ(dest->mSurface == nullptr, keyed) << "memory drawing releases the surface";
                if (keyed) {
                    // The first pixel inside is the moved rectangle's first pixel.
                    const std::size_t to = std::size_t(std::max(at.mY, 0)) * 8 + std::size_t(std::max(at.mX, 0));
                    const int sx = rect.mX + std::max(at.mX, 0) - at.mX;
                    const int sy = rect.mY + std::max(at.mY, 0) - at.mY;
                    ASSERT_NE(dest->mBits, nullptr);
                    EXPECT_EQ(dest->mBits[to],
                              NormalModel(sprite[std::size_t(sy) * 6 + std::size_t(sx)], pixels[to],
                                          Color::White, false));
                }
                EXPECT_EQ(MemoryPixels(*dest), MemoryPixels(*reference));
            }
}

TEST(DDImageBlitRouting, MemoryOrSurfaceByTheFlagsAndTheDisplay)
{
    // Opaque and Keyed make a surface before the blit; Partial and NoSurfacePossible do not.
    // ThreeD and ThreeDCursorArea change the display afterwards, and NoSurfacePossible removes the
    // display's means to make a surface.
    enum class Setup { Opaque, Keyed, Partial, ThreeD, ThreeDCursorArea, NoSurfacePossible };
    struct Case {
        const char* mName;
        Setup mSetup;
        int mMode;
        bool mDrawnInMemory;  // mBits changed, surface released
        bool mDrawnInSurface; // surface changed, stores dropped
    };
    const Case cases[] = {
        {"opaque: surface", Setup::Opaque, 0, false, true},
        {"opaque additive: surface", Setup::Opaque, 1, false, true},
        {"opaque multiply: surface", Setup::Opaque, 2, false, true},
        {"mode 3 onto a surface: nothing, stores kept", Setup::Opaque, 3, false, false},
        {"transparency: memory", Setup::Keyed, 0, true, false},
        {"transparency additive: memory", Setup::Keyed, 1, true, false},
        {"mode 2 onto memory: nothing", Setup::Keyed, 2, false, false},
        {"partial alpha: memory", Setup::Partial, 0, true, false},
        {"display running 3D: memory", Setup::ThreeD, 0, true, false},
        {"cursor area under 3D: surface", Setup::ThreeDCursorArea, 0, false, true},
        {"no surface can be made: stores kept", Setup::NoSurfacePossible, 0, false, false},
    };
    const std::vector<u32> sprite = SpritePixels(true);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
        Zest::DDInterface& display = world.Display();
        std::vector<u32> pixels = DestPixels(DestKind::Opaque, kDestWidth, kDestHeight);
        if (test.mSetup == Setup::Keyed)
            pixels[0] = 0x00000000u;
        if (test.mSetup == Setup::Partial)
            pixels[0] = 0x80000000u;
        auto dest = world.MakeImage(pixels, kDestWidth, kDestHeight);
        if (test.mSetup != Setup::Partial && test.mSetup != Setup::NoSurfacePossible) {
            ASSERT_TRUE(dest->EnsureSurface());
        }
        if (test.mSetup == Setup::ThreeD || test.mSetup == Setup::ThreeDCursorArea)
            display.mUse3D = true;
        if (test.mSetup == Setup::ThreeDCursorArea)
            display.mOldCursorAreaImage = dest.get();
        if (test.mSetup == Setup::NoSurfacePossible)
            display.mDirectDraw.reset();
        const bool hadSurface = dest->mSurface != nullptr;
        // Destination columns 25 and 30 of row 2 take sprite columns 8 and 13 of row 0, which lie
        // inside that row's opaque run, so a surface blit must change them.
        const std::vector<u32> surfaceBefore =
            hadSurface ? std::vector<u32>{SurfacePixel(*dest, kAtX + 5, kAtY), SurfacePixel(*dest, kAtX + 10, kAtY)}
                       : std::vector<u32>{};
        const int version = dest->mBitsVersion;
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);

        dest->BlitImage(source.get(), kAtX, kAtY, kRect, Color::White, test.mMode);

        EXPECT_TRUE(source->mUsedAsSource);
        // Every route must leave the surface unlocked as many times as it locked it.
        EXPECT_EQ(dest->mLockCount, 0);
        if (test.mDrawnInMemory) {
            EXPECT_GT(dest->mBitsVersion, version);
            EXPECT_EQ(dest->mSurface, nullptr);
            ASSERT_NE(dest->mBits, nullptr);
            EXPECT_NE(Bits(*dest), pixels);
        } else if (test.mDrawnInSurface) {
            EXPECT_EQ(dest->mBits, nullptr) << "the surface holds the newer picture";
            ASSERT_NE(dest->mSurface, nullptr);
            EXPECT_NE((std::vector<u32>{SurfacePixel(*dest, kAtX + 5, kAtY), SurfacePixel(*dest, kAtX + 10, kAtY)}),
                      surfaceBefore);
        } else {
            EXPECT_EQ(dest->mBitsVersion, version);
            ASSERT_NE(dest->mBits, nullptr) << "the stores are the picture's copy";
            EXPECT_EQ(Bits(*dest), pixels);
            EXPECT_EQ(dest->mSurface != nullptr, hadSurface);
            if (hadSurface) {
                EXPECT_EQ((std::vector<u32>{SurfacePixel(*dest, kAtX + 5, kAtY), SurfacePixel(*dest, kAtX + 10, kAtY)}),
                          surfaceBefore);
            }
        }
        if (test.mSetup == Setup::ThreeDCursorArea)
            display.mOldCursorAreaImage = nullptr;
    }
}

TEST(DDImageBlitRouting, MemoryCaseGivesTheMemoryBlendsPixels)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    const std::vector<u32> sprite = SpritePixels(true);
    for (int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<u32> before = DestPixels(DestKind::Alpha, kDestWidth, kDestHeight);
        auto dest = world.MakeImage(before, kDestWidth, kDestHeight);
        auto reference = MakeMemoryImage(before, kDestWidth, kDestHeight);
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
        dest->BlitImage(source.get(), kAtX, kAtY, kRect, kColourTranslucent, mode);
        reference->BlitImage(source.get(), kAtX, kAtY, kRect, kColourTranslucent, mode);
        ASSERT_NE(dest->mBits, nullptr);
        EXPECT_EQ(Bits(*dest), Bits(*reference));
    }
}

TEST(DDImageBlitRouting, TheThreeDScreenImageIsLeftToTheThreeDBackEnd)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    Zest::DDInterface& display = world.Display();
    ASSERT_EQ(display.CreateSurface(SizedRequest(8, 8), display.mDrawSurface), platform::kResultOk);
    DDImage screen(&display);
    screen.SetSurface(display.mDrawSurface);
    display.mUse3D = true;
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    screen.BlitImage(source.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
    screen.BlitImageMirrored(source.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
    EXPECT_EQ(SurfacePixel(screen, 1, 1), 0u);
    EXPECT_EQ(screen.mBits, nullptr);
}

// ---- Mirrored blits ----

// A display image with a surface of raw test values.
std::unique_ptr<DDImage> MakeRawDest(DisplayTestWorld& world, int width, int height)
{
    // Starts from an opaque black image so a surface can be made, then overwrites the surface
    // directly. This way, a mirrored routine's untouched pixels can be told apart from written
    // ones.
    auto dest = world.MakeFilledImage(0xFF000000u, width, height);
    if (dest->GetSurface() == nullptr) {
        ADD_FAILURE() << "the destination has no surface";
        // Returns the image anyway, after recording the failure, so callers fail on the missing
        // surface instead of crashing on a null pointer.
        return dest;
    }
    const int bits = dest->mSurface->GetFormat().mBitCount;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const u32 v = Mixed(x, y, 0x1234567u);
            // 16-bit layouts keep only the low half of the value; wider layouts take the whole
            // word.
            SetSurfacePixel(*dest, x, y, bits == 16 ? v & 0xFFFFu : v);
        }
    return dest;
}

TEST(MirroredBlit, RowABCLandsAsCBA)
{
    const u32 a = 0xFFFF0000u, b = 0xFF00FF00u, c = 0xFF0000FFu;
    for (const SurfaceLayout& layout : Zest::testing::kAllLayouts) {
        SCOPED_TRACE(layout.mName);
        DisplayTestWorld world(layout.mFormat);
        const Zest::testing::ChannelLayout channels(world.Display(), layout.mFormat);
        auto source = MakeMemoryImage({a, b, c}, 3, 1);
        auto dest = MakeRawDest(world, 16, 2);
        const std::vector<u32> before = SurfaceWords(*dest);
        dest->SurfaceBlitMirroredNormal(source.get(), 10, 1, Rect(0, 0, 3, 1), Color::White);
        // Stored(Native(...)) turns the ARGB colour into the word the surface holds in this
        // layout. Opaque sources mean the blend reduces to storing that word.
        EXPECT_EQ(SurfacePixel(*dest, 10, 1), channels.Stored(channels.Native(c)));
        EXPECT_EQ(SurfacePixel(*dest, 11, 1), channels.Stored(channels.Native(b)));
        EXPECT_EQ(SurfacePixel(*dest, 12, 1), channels.Stored(channels.Native(a)));
        std::vector<u32> after = SurfaceWords(*dest);
        for (int x = 10; x <= 12; ++x)
            after[16 + std::size_t(x)] = before[16 + std::size_t(x)];
        EXPECT_EQ(after, before) << "nothing else is written";
        EXPECT_EQ(dest->mLockCount, 0);
    }
}

// The mirrored routines give, on each column, what the plain routines give on that column alone.
TEST(MirroredBlit, EachColumnEqualsThePlainRoutineOnThatColumn)
{
    const Color colours[] = {Color::White, kGrey, kGreyTranslucent, kColour, kColourTranslucent};
    // A 292-wide rectangle from column 2 reaches column 293, inside both the sprite and the
    // 320-wide destination when drawn at kX = 11.
    const Rect rect(2, 0, 292, 5);
    constexpr int kX = 11, kY = 1;
    for (const SurfaceLayout& layout : Zest::testing::kAllLayouts)
        for (bool additive : {false, true})
            for (const Color& color : colours)
                for (SourceKind kind : {SourceKind::Argb, SourceKind::Palettised}) {
                    SCOPED_TRACE(std::string(layout.mName) + (additive ? ", additive" : ", normal") +
                                 ", colour " + std::to_string(color.mRed) + "," +
                                 std::to_string(color.mAlpha) +
                                 (kind == SourceKind::Palettised ? ", palettised" : ", ARGB"));
                    DisplayTestWorld world(layout.mFormat);
                    // Partial alpha, so that the plain normal routine walks the runs too.
                    auto source = MakeSourceImage(SpritePixels(true), kSpriteWidth, kSpriteHeight, kind);
                    auto mirrored = MakeRawDest(world, kDestWidth, kDestHeight);
                    auto reference = MakeRawDest(world, kDestWidth, kDestHeight);

                    if (additive)
                        mirrored->SurfaceBlitMirroredAdditive(source.get(), kX, kY, rect, color);
                    else
                        mirrored->SurfaceBlitMirroredNormal(source.get(), kX, kY, rect, color);
                    for (int i = 0; i < rect.mWidth; ++i) {
                        const Rect column(rect.mX + i, rect.mY, 1, rect.mHeight);
                        // Source column rect.mX + i lands at the mirrored place. For example, i =
                        // 0 (column 2) lands at 11 + 291 = 302, and i = 291 lands at 11.
                        const int x = kX + rect.mWidth - 1 - i;
                        if (additive)
                            reference->SurfaceBlitAdditive(source.get(), x, kY, column, color);
                        else
                            reference->SurfaceBlitNormal(source.get(), x, kY, column, color);
                    }

                    EXPECT_TRUE(source->mUsedAsSource);
                    EXPECT_EQ(mirrored->mLockCount, 0);
                    const std::vector<u32> expected = SurfaceWords(*reference);
                    // The reference serves as the "was" column too, since the former surface is
                    // not kept here.
                    EXPECT_TRUE(SamePixels(SurfaceWords(*mirrored), expected, expected, kDestWidth));
                }
}

TEST(MirroredBlit, LiteralResults)
{
    struct Case {
        const char* mName;
        SurfaceLayout mLayout;
        bool mAdditive;
        u32 mSource;
        Color mColor;
        u32 mDest;
        u32 mResult;
    };
    // 0x7BEF in 565 holds 15 in the red and blue fields and 31 in green. In the additive 565 case,
    // 0xA0 in red is 20 in five bits, and 20 + 20 clamps to 31.
    const Case cases[] = {
        {"565 white alpha 128 keeps 16/32 of each field", Zest::testing::kLayout565, false,
         0x80000000u, Color::White, 0xFFFF, 0x7BEF},
        {"XRGB white alpha 128 adds n with its alpha", Zest::testing::kLayoutXrgb8888, false,
         0x80000000u, Color::White, 0x00FFFFFF, 0x807F7F7F},
        {"565 transparent leaves the pixel", Zest::testing::kLayout565, false, 0x00FFFFFFu,
         Color::White, 0x1234, 0x1234},
        {"565 grey 128 halves white", Zest::testing::kLayout565, false, 0xFFFFFFFFu, kGrey, 0x1234,
         0x7BEF},
        {"XRGB grey 128 halves red", Zest::testing::kLayoutXrgb8888, false, 0xFFFF0000u, kGrey,
         0x12345678, 0x007F0000},
        {"additive 565 red 20 + 20 is 31", Zest::testing::kLayout565, true, 0xFFA00000u,
         Color::White, 20u << 11, 31u << 11},
        {"additive black leaves the pixel", Zest::testing::kLayout565, true, 0xFF000000u,
         Color::White, 0xABCD, 0xABCD},
        {"additive XRGB clamps and clears alpha", Zest::testing::kLayoutXrgb8888, true, 0xFF806040u,
         Color::White, 0xAAA0C0E0, 0x00FFFFFF},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        DisplayTestWorld world(test.mLayout.mFormat);
        auto source = MakeMemoryImage({test.mSource}, 1, 1);
        // A two-pixel row: pixel 1 is drawn and pixel 0 must keep its raw value.
        auto dest = MakeRawDest(world, 2, 1);
        SetSurfacePixel(*dest, 1, 0, test.mDest);
        const u32 neighbour = SurfacePixel(*dest, 0, 0);
        if (test.mAdditive)
            dest->SurfaceBlitMirroredAdditive(source.get(), 1, 0, Rect(0, 0, 1, 1), test.mColor);
        else
            dest->SurfaceBlitMirroredNormal(source.get(), 1, 0, Rect(0, 0, 1, 1), test.mColor);
        EXPECT_EQ(SurfacePixel(*dest, 1, 0), test.mResult) << std::hex << "got 0x" << SurfacePixel(*dest, 1, 0);
        EXPECT_EQ(SurfacePixel(*dest, 0, 0), neighbour);
    }
}

TEST(MirroredBlit, ColumnsPastTheSurfaceAreCutFromTheMirroredSide)
{
    const u32 row[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}; // A B C D
    struct Case {
        const char* mName;
        int mX;
        int mY;
        Rect mRect;
        std::vector<std::pair<int, int>> mLanded; // destination column, source column
    };
    // Mirroring puts the source's last column at the leftmost destination column, so columns cut
    // on the right are the source's first ones. For example, at x = 6, destination columns 8 and 9
    // would have held A and B, and only D at 6 and C at 7 land. A source rectangle past the source
    // draws nothing instead of being cut.
    const Case cases[] = {
        {"past the right: A and B cut", 6, 0, Rect(0, 0, 4, 1), {{6, 3}, {7, 2}}},
        {"past the left: C and D cut", -2, 0, Rect(0, 0, 4, 1), {{0, 1}, {1, 0}}},
        {"past both", -1, 0, Rect(0, 0, 4, 1), {{0, 2}, {1, 1}, {2, 0}}},
        {"below the surface", 0, 2, Rect(0, 0, 4, 1), {}},
        {"entirely right", 8, 0, Rect(0, 0, 4, 1), {}},
        {"source rectangle past the source", 0, 0, Rect(1, 0, 4, 1), {}},
        {"negative size", 0, 0, Rect(0, 0, -2, 1), {}},
    };
    for (bool additive : {false, true})
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.mName) + (additive ? ", additive" : ", normal"));
            DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
            const Zest::testing::ChannelLayout channels(world.Display(), Zest::testing::kLayoutXrgb8888.mFormat);
            auto source = MakeMemoryImage({row[0], row[1], row[2], row[3]}, 4, 1);
            auto dest = world.MakeFilledImage(0xFF000000u, 8, 2);
            ASSERT_NE(dest->GetSurface(), nullptr);
            std::vector<u32> expected = SurfaceWords(*dest); // all 0: additive adds the source
            for (const auto& [to, from] : test.mLanded)
                expected[std::size_t(to)] = channels.Native(row[from]) & (additive ? 0x00FFFFFFu : ~0u);
            if (additive)
                dest->SurfaceBlitMirroredAdditive(source.get(), test.mX, test.mY, test.mRect, Color::White);
            else
                dest->SurfaceBlitMirroredNormal(source.get(), test.mX, test.mY, test.mRect, Color::White);
            EXPECT_EQ(SurfaceWords(*dest), expected);
            EXPECT_EQ(dest->mLockCount, 0);
        }
}

TEST(MirroredBlit, TransparentRunsLeaveTheMirroredPixels)
{
    // 300 pixels: 270 transparent, then opaque; the transparent run is longer than a map byte.
    std::vector<u32> row(300, 0x00FFFFFFu);
    for (int i = 270; i < 300; ++i)
        row[std::size_t(i)] = 0xFF102030u;
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    const Zest::testing::ChannelLayout channels(world.Display(), Zest::testing::kLayout565.mFormat);
    auto source = MakeMemoryImage(row, 300, 1);
    auto dest = MakeRawDest(world, 310, 1);
    const std::vector<u32> before = SurfaceWords(*dest);
    dest->SurfaceBlitMirroredNormal(source.get(), 5, 0, Rect(0, 0, 300, 1), Color::White);
    for (int i = 0; i < 300; ++i) {
        // Source column i lands at 5 + 299 - i. For example, column 270, the first opaque one,
        // lands at 34, and column 0 at 304. The transparent columns 0 to 269 must leave
        // destinations 35 to 304 as they were.
        const std::size_t x = std::size_t(5 + 299 - i);
        const u32 want = i < 270 ? before[x] : channels.Stored(channels.Native(row[std::size_t(i)]));
        ASSERT_EQ(SurfacePixel(*dest, int(x), 0), want) << "source column " << i;
    }
}

TEST(MirroredBlit, RoutingOfBlitImageMirrored)
{
    const std::vector<u32> sprite = SpritePixels(true);
    {
        SCOPED_TRACE("a plain memory image draws nothing");
        const std::vector<u32> before = DestPixels(DestKind::Alpha, kDestWidth, kDestHeight);
        auto dest = MakeMemoryImage(before, kDestWidth, kDestHeight);
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
        const int version = dest->mBitsVersion;
        // A plain memory image has no mirrored routine here: nothing changes, the version stays
        // the same and the source is not marked used.
        dest->BlitImageMirrored(source.get(), kAtX, kAtY, kRect, Color::White, 0);
        EXPECT_EQ(Bits(*dest), before);
        EXPECT_EQ(dest->mBitsVersion, version);
        EXPECT_FALSE(source->mUsedAsSource);
    }
    for (const SurfaceLayout& layout : Zest::testing::kAllLayouts) {
        SCOPED_TRACE(std::string(layout.mName) + ": transparency is drawn through the surface");
        DisplayTestWorld world(layout.mFormat);
        std::vector<u32> pixels = DestPixels(DestKind::Opaque, kDestWidth, kDestHeight);
        // A transparent pixel gives the destination transparency but no partial alpha, so the
        // image keeps its surface and the mirrored blit draws there.
        pixels[0] = 0;
        auto dest = world.MakeImage(pixels, kDestWidth, kDestHeight);
        ASSERT_TRUE(dest->mHasTrans);
        ASSERT_TRUE(dest->EnsureSurface());
        auto reference = world.MakeImage(pixels, kDestWidth, kDestHeight);
        ASSERT_TRUE(reference->EnsureSurface());
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
        const std::vector<u32> before = SurfaceWords(*dest);

        dest->BlitImageMirrored(source.get(), kAtX, kAtY, kRect, kColour, 0);
        reference->SurfaceBlitMirroredNormal(source.get(), kAtX, kAtY, kRect, kColour);

        EXPECT_TRUE(source->mUsedAsSource);
        ASSERT_NE(dest->mSurface, nullptr);
        // After drawing into the surface, the memory copy is dropped because it is now stale.
        EXPECT_EQ(dest->mBits, nullptr) << "the surface holds the newer picture";
        EXPECT_EQ(SurfaceWords(*dest), SurfaceWords(*reference));
        EXPECT_NE(SurfaceWords(*dest), before);
    }
    {
        SCOPED_TRACE("additive goes to the additive routine");
        DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
        auto dest = MakeRawDest(world, kDestWidth, kDestHeight);
        auto reference = MakeRawDest(world, kDestWidth, kDestHeight);
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
        dest->BlitImageMirrored(source.get(), kAtX, kAtY, kRect, Color::White, 1);
        reference->SurfaceBlitMirroredAdditive(source.get(), kAtX, kAtY, kRect, Color::White);
        EXPECT_EQ(SurfaceWords(*dest), SurfaceWords(*reference));
        EXPECT_EQ(dest->mBits, nullptr);
    }
    {
        SCOPED_TRACE("partial alpha gets no surface: the mirrored source is drawn in memory");
        DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
        const std::vector<u32> pixels = DestPixels(DestKind::Alpha, kDestWidth, kDestHeight);
        auto dest = world.MakeImage(pixels, kDestWidth, kDestHeight);
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
        // Reverses each row of kRect into a new 290 × 5 picture. Drawing that picture plainly must
        // match the mirrored blit drawn in memory.
        std::vector<u32> flippedPixels;
        for (int y = kRect.mY; y < kRect.mY + kRect.mHeight; ++y)
            for (int x = kRect.mX + kRect.mWidth - 1; x >= kRect.mX; --x)
                flippedPixels.push_back(sprite[std::size_t(y * kSpriteWidth + x)]);
        auto flipped = MakeMemoryImage(flippedPixels, kRect.mWidth, kRect.mHeight);
        auto reference = MakeMemoryImage(pixels, kDestWidth, kDestHeight);
        dest->BlitImageMirrored(source.get(), kAtX, kAtY, kRect, Color::White, 0);
        reference->BlitImage(flipped.get(), kAtX, kAtY, Rect(0, 0, kRect.mWidth, kRect.mHeight),
                             Color::White, 0);
        EXPECT_TRUE(source->mUsedAsSource);
        // Partial alpha keeps the destination in memory, so it has no surface before or after.
        EXPECT_EQ(dest->mSurface, nullptr);
        ASSERT_NE(dest->mBits, nullptr);
        // Shows the reference drawing changed the pixels, so the equality below does not pass
        // merely because nothing was drawn on either side.
        EXPECT_NE(Bits(*reference), pixels);
        EXPECT_EQ(Bits(*dest), Bits(*reference));
        EXPECT_EQ(dest->mLockCount, 0);
    }
    {
        SCOPED_TRACE("mode 2: nothing drawn, source unused, stores kept");
        DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
        const std::vector<u32> pixels = DestPixels(DestKind::Opaque, kDestWidth, kDestHeight);
        auto dest = world.MakeImage(pixels, kDestWidth, kDestHeight);
        ASSERT_TRUE(dest->EnsureSurface());
        const std::vector<u32> before = SurfaceWords(*dest);
        auto source = MakeMemoryImage(sprite, kSpriteWidth, kSpriteHeight);
        dest->BlitImageMirrored(source.get(), kAtX, kAtY, kRect, Color::White, 2);
        EXPECT_FALSE(source->mUsedAsSource);
        EXPECT_EQ(SurfaceWords(*dest), before);
        ASSERT_NE(dest->mBits, nullptr);
        EXPECT_EQ(Bits(*dest), pixels);
    }
}

TEST(MirroredBlit, StopsWithoutDrawing)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    // A separate maker in a 24-bit format gives a surface the mirrored routines do not handle. The
    // surface starts zeroed, so any write would show.
    platform::DirectDraw maker(platform::PixelFormat::Rgb888());
    platform::SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(SizedRequest(16, 4), surface), platform::kResultOk);
    DDImage dest24(&world.Display());
    dest24.SetSurface(surface);
    auto source = MakeMemoryImage(SpritePixels(true), kSpriteWidth, kSpriteHeight);
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive ? "additive" : "normal");
        const Rect rect(0, 0, 10, 4);
        {
            SCOPED_TRACE("24-bit surface");
            if (additive)
                dest24.SurfaceBlitMirroredAdditive(source.get(), 2, 0, rect, Color::White);
            else
                dest24.SurfaceBlitMirroredNormal(source.get(), 2, 0, rect, Color::White);
            const std::uint8_t* bytes = surface->Pixels();
            // Compares pitch × 4 bytes, covering all four rows including any padding, against
            // zeros.
            EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + surface->GetPitch() * 4),
                      std::vector<std::uint8_t>(std::size_t(surface->GetPitch()) * 4, 0));
            EXPECT_EQ(dest24.mLockCount, 0);
            EXPECT_FALSE(surface->IsLocked());
        }
        auto dest = MakeRawDest(world, 16, 4);
        const std::vector<u32> before = SurfaceWords(*dest);
        {
            SCOPED_TRACE("not a memory image");
            Image notMemory;
            notMemory.mWidth = 20;
            notMemory.mHeight = 4;
            if (additive)
                dest->SurfaceBlitMirroredAdditive(&notMemory, 2, 0, rect, Color::White);
            else
                dest->SurfaceBlitMirroredNormal(&notMemory, 2, 0, rect, Color::White);
            // A source that is not a memory image is still marked used, even though nothing is
            // drawn.
            EXPECT_TRUE(notMemory.mUsedAsSource);
            EXPECT_EQ(SurfaceWords(*dest), before);
        }
        {
            SCOPED_TRACE("skipping software drawing");
            // With software drawing skipped, the call marks the source used and draws nothing. The
            // flag is restored right after, so the lock case below draws.
            dest->mSkipSoftware = true;
            source->mUsedAsSource = false;
            if (additive)
                dest->SurfaceBlitMirroredAdditive(source.get(), 2, 0, rect, Color::White);
            else
                dest->SurfaceBlitMirroredNormal(source.get(), 2, 0, rect, Color::White);
            dest->mSkipSoftware = false;
            EXPECT_TRUE(source->mUsedAsSource);
            EXPECT_EQ(SurfaceWords(*dest), before);
        }
        {
            SCOPED_TRACE("locked twice before: left locked twice");
            ASSERT_TRUE(dest->LockSurface());
            ASSERT_TRUE(dest->LockSurface());
            if (additive)
                dest->SurfaceBlitMirroredAdditive(source.get(), 2, 0, rect, Color::White);
            else
                dest->SurfaceBlitMirroredNormal(source.get(), 2, 0, rect, Color::White);
            // The routine's own lock and unlock must balance, leaving the two outer locks in
            // place. The two unlocks below then release the surface before its words are read.
            EXPECT_EQ(dest->mLockCount, 2);
            EXPECT_TRUE(dest->mSurface->IsLocked());
            dest->UnlockSurface();
            dest->UnlockSurface();
            EXPECT_NE(SurfaceWords(*dest), before) << "drawn";
        }
    }
}

} } // namespace
