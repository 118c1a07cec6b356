// Fills, lines, anti-aliased lines and coverage spans drawn into the surfaces of display images,
// in every 16- and 32-bit layout. Expected pixels come from small reference functions, each
// written straight from its formula, or are literal values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/Surfaces.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using testing::DisplayTestWorld;
using testing::FillSurface;
using testing::kAllLayouts;
using testing::kLayout555;
using testing::kLayout565;
using testing::kLayoutBgr565;
using testing::kLayoutXrgb8888;
using testing::SetSurfacePixel;
using testing::SizedRequest;
using testing::SurfaceLayout;
using testing::SurfacePixel;

// A 16-bit layout whose green mask is neither 565's nor 555's: only the general loops serve it.
constexpr SurfaceLayout kLayout444{"444", {16, 0x0F00, 0x00F0, 0x000F}};

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Holds one colour's channels, each 0 to 255, in the same red, green, blue order as the masks from
// Masks, so the reference loops can pair channel i with field i.
struct Rgb {
    u32 mC[3]; // red, green, blue
};

// Gives the three field masks in red, green, blue order to match Rgb::mC; every reference function
// below walks this list.
std::vector<u32> Masks(const platform::PixelFormat& f)
{
    return {f.mRMask, f.mGMask, f.mBMask};
}

// The sums are built in 64 bits, so any bits above the pixel width are cut here: the low 16 bits
// for a 16-bit layout, the low 32 otherwise.
u32 Truncate(const platform::PixelFormat& f, u64 value)
{
    return f.mBitCount == 16 ? u32(value & 0xFFFF) : u32(value & 0xFFFFFFFF);
}

// Fill, alpha 255: 16 bits (M × (c + 1)) >> 8, 32 bits (M × c) >> 8, per field.
u32 RefFillOpaque(const platform::PixelFormat& f, Rgb c)
{
    // Worked: white into 565 red gives (0xF800 × 256) >> 8 = 0xF800, the full field. Into an 8-bit
    // field of 32 bits it gives (0xFF0000 × 255) >> 8 = 0xFE0000, which is 254, as in the opaque
    // white fill below.
    const std::vector<u32> m = Masks(f);
    u64 v = 0;
    for (int i = 0; i < 3; ++i)
        v += ((u64(m[i]) * (f.mBitCount == 16 ? c.mC[i] + 1 : c.mC[i])) >> 8) & m[i];
    return Truncate(f, v);
}

// The colour is first scaled by alpha and rounded, adding 128 in 16 bits and 127 in 32. Plus one,
// it then goes onto the mask as in the opaque fill. The destination field is weighed by 256 - a.
// Each term is masked on its own before the two are summed.
u32 RefFillTranslucent(const platform::PixelFormat& f, Rgb c, u32 a, u32 d)
{
    const std::vector<u32> m = Masks(f);
    u64 s = 0, rest = 0;
    for (int i = 0; i < 3; ++i) {
        if (f.mBitCount == 16) {
            // Worked for a = 128: red 131 gives (16768 + 128) >> 8 = 66 here but (16768 + 127) >>
            // 8 = 65 in 32 bits. Green 67 gives 34 against 33, blue 35 gives 18 against 17. That
            // is why the rounding case uses these channels.
            s += (u64(m[i]) * (((c.mC[i] * a + 128) >> 8) + 1) >> 8) & m[i];
            // Only the 16-bit form adds the mask itself before the shift. With a = 0 both forms
            // still reduce to d & m, because the colour term masks to zero and the mask's extra
            // low bits fall below the field.
            rest += ((u64(m[i]) + u64(d & m[i]) * (256 - a)) >> 8) & m[i];
        } else {
            s += (u64(m[i]) * (((c.mC[i] * a + 127) >> 8) + 1) >> 8) & m[i];
            rest += ((u64(d & m[i]) * (256 - a)) >> 8) & m[i];
        }
    }
    return Truncate(f, s + rest);
}

// Saturating add per field: min(colour share + destination field, field maximum).
u32 RefAdditive(const platform::PixelFormat& f, Rgb c, u32 a, u32 d)
{
    const std::vector<u32> m = Masks(f);
    u32 v = 0;
    for (int i = 0; i < 3; ++i) {
        const int n = std::popcount(m[i]);
        const int s = std::countr_zero(m[i]);
        // The alpha-scaled channel, a × c / 255, is cut to the field's n bits, and the destination
        // field is brought down to bit 0. Worked from the saturation case for 565: red 255 >> 3 =
        // 31 plus 20 holds at 31, green 8 >> 2 = 2 plus 63 holds at 63, blue 16 >> 3 = 2 plus 1
        // gives 3.
        const u32 sum = ((a * c.mC[i]) / 255 >> (8 - n)) + ((d & m[i]) >> s);
        v |= std::min<u32>(sum, (1u << n) - 1) << s;
    }
    return v;
}

// Adds half the mask before the shift, so each field rounds rather than truncates. Worked for
// white in 565: red (0x7C00 + 0xF800 × 255) >> 8 masks to 0xF000, green to 0x7C0, blue to 0x1E.
// Together they make 0xF7DE.
u32 RefLineOpaque(const platform::PixelFormat& f, Rgb c)
{
    const std::vector<u32> m = Masks(f);
    u64 v = 0;
    for (int i = 0; i < 3; ++i)
        v += (((u64(m[i]) >> 1) + u64(m[i]) * c.mC[i]) >> 8) & m[i];
    return Truncate(f, v);
}

// The colour is premultiplied by alpha with the +128 rounding. The source term and the 256 - a
// destination term are each rounded by half the mask and masked on their own before being added.
u32 RefLineTranslucent(const platform::PixelFormat& f, Rgb c, u32 a, u32 d)
{
    const std::vector<u32> m = Masks(f);
    u64 v = 0;
    for (int i = 0; i < 3; ++i) {
        v += (((u64(m[i]) >> 1) + u64(m[i]) * ((a * c.mC[i] + 128) >> 8)) >> 8) & m[i];
        v += (((u64(m[i]) >> 1) + u64(d & m[i]) * (256 - a)) >> 8) & m[i];
    }
    return Truncate(f, v);
}

// The colour converted for the anti-aliased line and the coverage fill: (M × c) >> 8 per field.
u32 RefColor(const platform::PixelFormat& f, Rgb c)
{
    // Worked for white in 565: 0xF800 × 255 >> 8 masks to 0xF000, green to 0x7C0, blue to 0x1E,
    // giving 0xF7DE. That is the converted white the anti-aliased and coverage cases name.
    const std::vector<u32> m = Masks(f);
    u32 v = 0;
    for (int i = 0; i < 3; ++i)
        v |= u32((u64(m[i]) * c.mC[i]) >> 8) & m[i];
    return v;
}

// The four ways the anti-aliased reference can blend; FormOf picks one from a layout's bit count
// and green mask.
enum class AAForm { Fixed32, Spread565, Spread555, General16 };

u32 RefAntiAliased(const platform::PixelFormat& f, AAForm form, u32 color, u32 d, u32 sa)
{
    switch (form) {
    case AAForm::Fixed32: {
        // Red and blue are blended together in one multiply. Each 8-bit channel times a weight of
        // at most 256 fits within 16 bits, so they do not run into each other. Green is blended
        // separately, and any top byte of the colour or destination is dropped.
        const u32 rb = ((color & 0xFF00FF) * sa + (d & 0xFF00FF) * (256 - sa)) >> 8;
        const u32 g = ((color & 0xFF00) * sa + (d & 0xFF00) * (256 - sa)) >> 8;
        return (rb & 0xFF00FF) | (g & 0xFF00);
    }
    case AAForm::Spread565:
    case AAForm::Spread555: {
        const u32 k = form == AAForm::Spread565 ? 0x07E0F81F : 0x03E07C1F;
        // spread copies the 16-bit value into the upper half and masks it, which moves green up by
        // 16 and leaves gaps between the fields. A product by a 5-bit weight then stays in place,
        // and fold brings green back down.
        const auto spread = [k](u32 v) { return ((v << 16) | v) & k; };
        const auto fold = [](u32 w) { return (w >> 16) | w; };
        // The weight is cut to five bits, sa >> 3 over 32. So full coverage, 255, weighs the
        // colour 31/32 and the destination (256 - 255) >> 3 = 0.
        const u32 source = fold(((spread(color) * (sa >> 3)) >> 5) & k);
        const u32 dest = fold(((spread(d) * ((256 - sa) >> 3)) >> 5) & k);
        return (source + dest) & 0xFFFF;
    }
    case AAForm::General16: {
        u32 v = 0;
        for (u32 m : Masks(f))
            v += (((color & m) * sa + (d & m) * (256 - sa)) >> 8) & m;
        return v & 0xFFFF;
    }
    }
    return 0;
}

u32 RefCoverage(const platform::PixelFormat& f, u32 color, u32 alpha, u32 coverage, u32 d)
{
    // With alpha 255 the weight equals the coverage byte for every byte, since ((c + 1) × 255) >>
    // 8 = c: for example 0, 1, 127, 128, 254 and 255 map to themselves. The colour must already be
    // converted by RefColor.
    const u64 weight = ((coverage + 1) * alpha) >> 8;
    u64 v = 0;
    for (u32 m : Masks(f))
        v += (((color & m) * weight + u64(d & m) * (256 - weight)) >> 8) & m;
    return Truncate(f, v);
}

// A background value for every pixel, varied so that every field takes several values.
u32 Background(const platform::PixelFormat& f, int x, int y)
{
    // x and y are mixed, then stepped once more. The 16-bit form keeps bits 8 to 23, and the
    // 32-bit form keeps a 24-bit value, so the top byte of a 32-bit background is always zero.
    const u32 seed = u32(x * 2654435761u) ^ u32(y * 40503u + 0x9E3779B9u);
    const u32 v = seed * 747796405u + 2891336453u;
    return f.mBitCount == 16 ? (v >> 8) & 0xFFFF : (v >> 4) & 0xFFFFFF;
}

// A display image of width x height living in its surface, every pixel its background value.
std::unique_ptr<DDImage> SurfaceImage(DisplayTestWorld& world, const platform::PixelFormat& f, int width,
                                      int height)
{
    // The fill colour is overwritten pixel by pixel below. The throw stops a case from going on
    // with an image that got no surface.
    auto image = world.MakeFilledImage(0xFF000000, width, height);
    if (!image->EnsureSurface())
        throw std::runtime_error("no surface for the test image");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetSurfacePixel(*image, x, y, Background(f, x, y));
    return image;
}

// Names that begin with a digit, such as the 444 layout's, get the prefix "Rgb", giving "Rgb444".
std::string LayoutName(const ::testing::TestParamInfo<SurfaceLayout>& info)
{
    std::string name = info.param.mName;
    return std::isdigit(static_cast<unsigned char>(name[0])) ? "Rgb" + name : name;
}

// The layouts the parameterised suite runs over: 565, 555, BGR565, XRGB8888 and the general-loop
// 444 defined above.
constexpr SurfaceLayout kDrawLayouts[] = {kLayout565, kLayout555, kLayoutXrgb8888, kLayoutBgr565, kLayout444};

// ---- Fills ----------------------------------------------------------------------------------

TEST(DDImageSurfaceFill, OpaqueWhiteFillsEachLayout)
{
    struct Case {
        SurfaceLayout mLayout;
        u32 mWhite;
    };
    // 16 bits fill every field; 32 bits store 254 in each channel.
    for (const Case& c : {Case{kLayout565, 0xFFFF}, Case{kLayout555, 0x7FFF}, Case{kLayoutBgr565, 0xFFFF},
                          Case{kLayoutXrgb8888, 0x00FEFEFE}}) {
        SCOPED_TRACE(c.mLayout.mName);
        DisplayTestWorld world(c.mLayout.mFormat);
        auto image = SurfaceImage(world, c.mLayout.mFormat, 6, 4);
        image->SurfaceFillRect(Rect(1, 1, 4, 2), Color(255, 255, 255));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Rect(1, 1, 4, 2) is read as x, y, width and height here: columns 1 to 4 and rows
                // 1 to 2 change, and every other pixel must keep its background.
                const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
                EXPECT_EQ(SurfacePixel(*image, x, y), inside ? c.mWhite : Background(c.mLayout.mFormat, x, y))
                    << x << "," << y;
            }
    }
}

// Each parameter is one SurfaceLayout; Format hands its pixel format to the world, the images and
// the references.
class DDImageSurfaceDraw : public ::testing::TestWithParam<SurfaceLayout> {
protected:
    const platform::PixelFormat& Format() const { return GetParam().mFormat; }
};

TEST_P(DDImageSurfaceDraw, FillsByFormula)
{
    DisplayTestWorld world(Format());
    struct Case {
        const char* mName;
        Color mColor;
        int mMode; // 0 normal, 1 additive
    };
    const Case cases[] = {
        {"opaque", Color(10, 200, 77, 255), 0},
        {"translucent", Color(200, 100, 50, 128), 0},
        // Channels for which (c × a + 128) >> 8 and (c × a + 127) >> 8 give different fields in
        // every layout.
        {"translucent, rounding", Color(131, 67, 35, 128), 0},
        {"nearly clear", Color(255, 255, 255, 1), 0},
        {"clear", Color(255, 0, 255, 0), 0},
        {"additive", Color(255, 128, 40, 255), 1},
        {"additive, half alpha", Color(200, 255, 90, 128), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case gets a fresh image, so it starts from the backgrounds and not from the
        // previous case's fill.
        auto image = SurfaceImage(world, Format(), 8, 6);
        const Rect rect(2, 1, 5, 4);
        if (c.mMode == 0)
            image->SurfaceFillRect(rect, c.mColor);
        else
            image->SurfaceFillRectAdditive(rect, c.mColor);
        const Rgb rgb{{u32(c.mColor.mRed), u32(c.mColor.mGreen), u32(c.mColor.mBlue)}};
        const u32 a = u32(c.mColor.mAlpha);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const u32 d = Background(Format(), x, y);
                u32 expected = d;
                // Inside the rect, the reference is chosen by mode, then by alpha. Only alpha 255
                // uses the opaque form, so the clear case goes through the translucent reference,
                // which reduces to the background.
                if (rect.Contains(x, y)) {
                    if (c.mMode == 1)
                        expected = RefAdditive(Format(), rgb, a, d);
                    else if (a == 255)
                        expected = RefFillOpaque(Format(), rgb);
                    else
                        expected = RefFillTranslucent(Format(), rgb, a, d);
                }
                // ASSERT stops at the first wrong pixel, so a broken formula does not flood the
                // output with one failure per pixel.
                ASSERT_EQ(SurfacePixel(*image, x, y), expected) << x << "," << y;
            }
        // The fill must leave no lock held on the image.
        EXPECT_EQ(image->mLockCount, 0);
    }
}

TEST(DDImageSurfaceFill, AdditiveSaturatesPerField)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto image = SurfaceImage(world, kLayout565.mFormat, 2, 1);
    // Red field 20, green 63 (full), blue 1.
    SetSurfacePixel(*image, 0, 0, 20u << 11 | 63u << 5 | 1u);
    image->SurfaceFillRectAdditive(Rect(0, 0, 1, 1), Color(255, 8, 16));
    // Red 20 + 31 holds at 31, green 63 + 2 holds at 63, blue 1 + 2 = 3.
    EXPECT_EQ(SurfacePixel(*image, 0, 0), 31u << 11 | 63u << 5 | 3u);
}

// ---- Lines ----------------------------------------------------------------------------------

TEST(DDImageSurfaceLine, OpaqueWhiteLineIsOneStepBelowFull)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto image = SurfaceImage(world, kLayout565.mFormat, 12, 6);
    image->SurfaceDrawLine(0, 0, 10, 3, Color(255, 255, 255));
    // Both end points are drawn. 0xF7DE is the rounded opaque line colour that RefLineOpaque gives
    // for white.
    EXPECT_EQ(SurfacePixel(*image, 0, 0), 0xF7DEu);
    EXPECT_EQ(SurfacePixel(*image, 10, 3), 0xF7DEu);
}

TEST_P(DDImageSurfaceDraw, LinesStepByTheirStartAndBlendByFormula)
{
    DisplayTestWorld world(Format());
    const bool is16 = Format().mBitCount == 16;
    // (0, 0.5) to (10, 3.5): one pixel per column. The row steps come at columns 2, 5, 8 when the
    // line uses the half-pixel start, at 2, 6, 9 when it steps as if from the grid. Transposed,
    // (0.5, 0) to (3.5, 10), the same holds with rows and columns swapped.
    const std::vector<int> fromHalf = {2, 5, 8};
    const std::vector<int> fromGrid = {2, 6, 9};
    struct Case {
        const char* mName;
        Color mColor;
        bool mAdditive;
        bool mTransposed;
        std::vector<int> mSteps;
    };
    const Case cases[] = {
        {"opaque", Color(30, 140, 250, 255), false, false, fromHalf},
        {"opaque, y major", Color(30, 140, 250, 255), false, true, fromHalf},
        // A translucent line into 32 bits takes the fraction of the start x (0 here) when x is the
        // major axis, and of the minor start (x = 0.5) otherwise. The colour's channels tell the
        // rounding term 128 from 127 in every layout.
        {"translucent", Color(131, 67, 35, 128), false, false, is16 ? fromHalf : fromGrid},
        {"translucent, y major", Color(131, 67, 35, 128), false, true, fromHalf},
        {"additive", Color(120, 60, 200, 255), true, false, is16 ? fromHalf : fromGrid},
        {"additive, y major", Color(121, 61, 201, 255), true, true, is16 ? fromHalf : fromGrid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The transposed cases swap the image's size so the major axis still runs over 12 pixels.
        const int width = c.mTransposed ? 6 : 12;
        const int height = c.mTransposed ? 12 : 6;
        auto image = SurfaceImage(world, Format(), width, height);
        const double x1 = c.mTransposed ? 0.5 : 0, y1 = c.mTransposed ? 0 : 0.5;
        const double x2 = c.mTransposed ? 3.5 : 10, y2 = c.mTransposed ? 10 : 3.5;
        if (c.mAdditive)
            image->SurfaceDrawLineAdditive(x1, y1, x2, y2, c.mColor);
        else
            image->SurfaceDrawLine(x1, y1, x2, y2, c.mColor);
        const Rgb rgb{{u32(c.mColor.mRed), u32(c.mColor.mGreen), u32(c.mColor.mBlue)}};
        const u32 a = u32(c.mColor.mAlpha);
        // Along the major axis (m), across it (n).
        int minor = 0;
        // minor counts the row steps passed so far. At each listed column, m moves the drawn pixel
        // one place across.
        for (int m = 0; m < 12; ++m) {
            if (std::find(c.mSteps.begin(), c.mSteps.end(), m) != c.mSteps.end())
                ++minor;
            for (int n = 0; n < 6; ++n) {
                const int x = c.mTransposed ? n : m;
                const int y = c.mTransposed ? m : n;
                const u32 d = Background(Format(), x, y);
                u32 expected = d;
                // Only the pixel on the current minor line, up to and including the end at 10, is
                // drawn. Column 11 and every other row keep the background.
                if (m <= 10 && n == minor) {
                    if (c.mAdditive)
                        expected = RefAdditive(Format(), rgb, a, d);
                    else if (a == 255)
                        expected = RefLineOpaque(Format(), rgb);
                    else
                        expected = RefLineTranslucent(Format(), rgb, a, d);
                }
                ASSERT_EQ(SurfacePixel(*image, x, y), expected) << x << "," << y;
            }
        }
    }
}

// ---- Anti-aliased lines ---------------------------------------------------------------------

AAForm FormOf(const SurfaceLayout& layout)
{
    // 32-bit layouts always take the fixed red-blue and green form, whatever their masks.
    if (layout.mFormat.mBitCount == 32)
        return AAForm::Fixed32;
    // The green mask alone chooses: BGR565 blends in the 565 spread form as well.
    if (layout.mFormat.mGMask == 0x07E0)
        return AAForm::Spread565;
    if (layout.mFormat.mGMask == 0x03E0)
        return AAForm::Spread555;
    // Any other green mask, here the 444 layout's 0x00F0, falls to the per-field loop.
    return AAForm::General16;
}

TEST_P(DDImageSurfaceDraw, AntiAliasedLineBlendsItsCoverage)
{
    DisplayTestWorld world(Format());
    for (const Color& color : {Color(255, 200, 40, 255), Color(90, 255, 180, 128)}) {
        SCOPED_TRACE(color.mAlpha);
        auto image = SurfaceImage(world, Format(), 12, 6);
        image->SurfaceDrawAntiAliasedLine(0, 0, 10, 3, color);
        const u32 c = RefColor(Format(), Rgb{{u32(color.mRed), u32(color.mGreen), u32(color.mBlue)}});
        // An opaque colour passes the coverage unchanged; otherwise alpha plus one scales it.
        // Worked: alpha 128 and coverage 179 give (129 × 179) >> 8 = 90.
        const auto sa = [&](u32 coverage) {
            return color.mAlpha == 255 ? coverage : ((u32(color.mAlpha) + 1) * coverage) >> 8;
        };
        // The first pixel has full coverage; the first step's error 19660 gives f = 76; the last
        // pixel takes 255 - 179.
        struct Expect {
            int mX, mY;
            u32 mCoverage;
        };
        // Coverage 179 and 76 at column 1 add to 255, the one step shared between rows 0 and 1.
        // The end at (10, 3) takes 76 as well.
        for (const Expect& e : {Expect{0, 0, 255}, Expect{1, 0, 179}, Expect{1, 1, 76}, Expect{10, 3, 76}}) {
            const u32 d = Background(Format(), e.mX, e.mY);
            EXPECT_EQ(SurfacePixel(*image, e.mX, e.mY), RefAntiAliased(Format(), FormOf(GetParam()), c, d, sa(e.mCoverage)))
                << e.mX << "," << e.mY;
        }
        // (0, 5) is far from the line and (11, 3) is past its end, so both must keep their
        // backgrounds.
        EXPECT_EQ(SurfacePixel(*image, 0, 5), Background(Format(), 0, 5));
        EXPECT_EQ(SurfacePixel(*image, 11, 3), Background(Format(), 11, 3));
    }
}

TEST(DDImageSurfaceLine, SpreadFormWeighsInFifthsOfFiveBitsGeneralFormDoesNot)
{
    // Full coverage over black: the spread form's weight is 31/32, so 565 white does not come out
    // whole; the general form multiplies by 255/256 and keeps each field.
    struct Case {
        SurfaceLayout mLayout;
        u32 mExpected;
    };
    // 565: white converts to 0xF7DE; 30 * 31 / 32 = 29 red and blue, 62 * 31 / 32 = 60 green.
    // 444: white converts to 0xEEE; each field 14 * 255 / 256 = 13.
    for (const Case& c : {Case{kLayout565, 29u << 11 | 60u << 5 | 29u}, Case{kLayout444, 0xDDD}}) {
        SCOPED_TRACE(c.mLayout.mName);
        DisplayTestWorld world(c.mLayout.mFormat);
        auto image = SurfaceImage(world, c.mLayout.mFormat, 12, 6);
        // A black destination makes the destination term zero, so the stored value is the colour's
        // weighted share alone.
        SetSurfacePixel(*image, 0, 0, 0);
        image->SurfaceDrawAntiAliasedLine(0, 0, 10, 3, Color(255, 255, 255));
        EXPECT_EQ(SurfacePixel(*image, 0, 0), c.mExpected);
    }
}

TEST_P(DDImageSurfaceDraw, SlantedAdditiveAntiAliasedLineDrawsNothing)
{
    DisplayTestWorld world(Format());
    auto image = SurfaceImage(world, Format(), 12, 6);
    // The last argument is mode 1, the mode the fill cases use for additive drawing.
    image->DrawAntiAliasedLine(0, 0, 10, 3, Color(255, 255, 255), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(SurfacePixel(*image, x, y), Background(Format(), x, y));
    // After a draw into the surface, the coverage case expects mBits to be null; here it must
    // still be set.
    EXPECT_NE(image->mBits, nullptr) << "nothing drawn: the stores stay";
}

// ---- Coverage spans -------------------------------------------------------------------------

TEST_P(DDImageSurfaceDraw, CoverageSpansBlendByTheirBytes)
{
    DisplayTestWorld world(Format());
    // The coverage mask starts at (1, 2), rows 8 bytes apart.
    const std::uint8_t coverage[2 * 8] = {0, 1, 127, 128, 254, 255, 60, 200,
                                          255, 255, 0, 30, 90, 170, 240, 10};
    // Read as row, first column and width: row 2 columns 1 to 6, and row 3 columns 3 to 7, all
    // within the coverage mask.
    const Span spans[] = {{2, 1, 6}, {3, 3, 5}};
    for (const Color& color : {Color(255, 64, 0, 255), Color(20, 220, 140, 100)}) {
        for (int mode : {0, 1}) { // the mode is not looked at
            SCOPED_TRACE(std::to_string(color.mAlpha) + " mode " + std::to_string(mode));
            auto image = SurfaceImage(world, Format(), 10, 6);
            image->FillSpansCoverage(spans, 2, color, mode, coverage, 1, 2, 8, 0);
            EXPECT_EQ(image->mBits, nullptr) << "drawn into the surface: the stores go";
            const u32 c = RefColor(Format(), Rgb{{u32(color.mRed), u32(color.mGreen), u32(color.mBlue)}});
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 10; ++x) {
                    const u32 d = Background(Format(), x, y);
                    u32 expected = d;
                    for (const Span& s : spans)
                        if (y == s.mY && x >= s.mX && x < s.mX + s.mWidth)
                            expected = RefCoverage(Format(), c, u32(color.mAlpha), coverage[(y - 2) * 8 + (x - 1)], d);
                    ASSERT_EQ(SurfacePixel(*image, x, y), expected) << x << "," << y;
                }
        }
    }
}

// Spans long enough for the wide steps of the fill, at odd offsets and lengths so that the tail
// pixels of a step are reached too; runs of no and of full coverage among the varied bytes.
TEST_P(DDImageSurfaceDraw, LongCoverageSpansBlendEveryPixel)
{
    DisplayTestWorld world(Format());
    constexpr int kWidth = 48;
    constexpr int kRows = 4;
    std::uint8_t coverage[kRows * kWidth];
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            // Columns 0 to 8 have no coverage, 9 to 17 have full coverage, and the rest get bytes
            // varied by column and row.
            coverage[i] = x < 9 ? 0 : x < 18 ? 255 : std::uint8_t((x * 37 + y * 11) & 255);
        }
    const Span spans[] = {{0, 0, kWidth}, {1, 1, 41}, {5, 2, 17}, {3, 3, 8}};
    // The third colour, opaque white, puts every field at its converted maximum, so the
    // full-coverage run tests the top of each field.
    for (const Color& color : {Color(255, 64, 0, 255), Color(20, 220, 140, 100), Color(255, 255, 255, 255)}) {
        SCOPED_TRACE(std::to_string(color.mRed) + "," + std::to_string(color.mAlpha));
        auto image = SurfaceImage(world, Format(), kWidth, kRows);
        // The coverage origin is (0, 0) with rows kWidth bytes apart, so pixel (x, y) reads byte y
        // × kWidth + x.
        image->FillSpansCoverage(spans, 4, color, 0, coverage, 0, 0, kWidth, 0);
        const u32 c = RefColor(Format(), Rgb{{u32(color.mRed), u32(color.mGreen), u32(color.mBlue)}});
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const u32 d = Background(Format(), x, y);
                u32 expected = d;
                for (const Span& s : spans)
                    if (y == s.mY && x >= s.mX && x < s.mX + s.mWidth)
                        expected = RefCoverage(Format(), c, u32(color.mAlpha), coverage[y * kWidth + x], d);
                ASSERT_EQ(SurfacePixel(*image, x, y), expected) << x << "," << y;
            }
    }
}

TEST(DDImageSurfaceCoverage, FullCoverageOfAnOpaqueColourAndNoSpans)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // This image is made without forcing a surface, so the first call can show whether a surface
    // appears.
    auto image = world.MakeFilledImage(0xFF000000, 4, 1);
    const std::uint8_t coverage[4] = {0, 255, 255, 255};
    const Span none{0, 0, 4};
    // A span count of 0 must leave the image without a surface and keep its bits.
    image->FillSpansCoverage(&none, 0, Color(255, 255, 255), 0, coverage, 0, 0, 4, 0);
    EXPECT_EQ(image->mSurface, nullptr) << "no spans: nothing is made or drawn";
    EXPECT_NE(image->mBits, nullptr);

    // The same span with a count of 1 now draws, into a surface, over the black fill.
    image->FillSpansCoverage(&none, 1, Color(255, 255, 255), 0, coverage, 0, 0, 4, 0);
    // Coverage 0 gives weight 0; 255 gives weight 255 of white (0xF7DE) over black.
    EXPECT_EQ(SurfacePixel(*image, 0, 0), 0u);
    // Worked: weight 255 on the converted white 0xF7DE over black gives red 29, green 61 and blue
    // 29, which is 0xEFBD.
    EXPECT_EQ(SurfacePixel(*image, 1, 0), ((0xF000u * 255) >> 8 & 0xF800) | ((0x7C0u * 255) >> 8 & 0x7E0) |
                                              ((0x1Eu * 255) >> 8 & 0x1F));
}

// The blit that the 3D screen image's coverage fill ends with, caught with a copy of its source.
class BlitRecordingImage : public DDImage {
public:
    using DDImage::DDImage;
    // Records the source's pixels and every blit argument, and counts the calls, in place of
    // drawing.
    void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override
    {
        auto* memory = dynamic_cast<MemoryImage*>(source);
        ASSERT_NE(memory, nullptr);
        // Copies the pixels at once, so the later checks do not depend on the source image living
        // past the call.
        mPixels.assign(memory->GetBits(), memory->GetBits() + memory->PixelCount());
        mSourceWidth = memory->mWidth;
        mX = x;
        mY = y;
        mSourceRect = sourceRect;
        mColor = color;
        mDrawMode = drawMode;
        ++mBlits;
    }
    std::vector<u32> mPixels;
    int mSourceWidth = 0, mX = 0, mY = 0, mDrawMode = -1, mBlits = 0;
    Rect mSourceRect;
    Color mColor;
};

TEST(DDImageSurfaceCoverage, TheThreeDScreenImageBlitsABoxAndLeavesTheSpansAlone)
{
    DisplayTestWorld world(kLayout565.mFormat);
    DDInterface& display = world.Display();
    // The 16 × 16 draw surface is made first so the screen image can take it as its own surface.
    ASSERT_EQ(display.CreateSurface(SizedRequest(16, 16), display.mDrawSurface), platform::kResultOk);
    BlitRecordingImage screen(&display);
    screen.SetSurface(display.mDrawSurface);
    display.mUse3D = true;

    const Span spans[] = {{5, 3, 4}, {6, 2, 2}};
    // A snapshot of the spans, used to check after each pass that the fill left them unchanged.
    const std::vector<Span> before(std::begin(spans), std::end(spans));
    // Coverage origin (0, 5), 8 bytes a row.
    std::uint8_t coverage[2 * 8] = {};
    // Every coverage byte is full, so every span pixel is covered and every other box pixel is
    // not.
    std::fill(std::begin(coverage), std::end(coverage), std::uint8_t(255));
    // The second pass checks that a repeat call blits once more, with the same box and pixels,
    // from the same spans.
    for (int pass = 0; pass < 2; ++pass) {
        screen.FillSpansCoverage(spans, 2, Color(0, 0, 255), 1, coverage, 0, 5, 8, 0);
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(spans[i].mX, before[i].mX);
            EXPECT_EQ(spans[i].mY, before[i].mY);
            EXPECT_EQ(spans[i].mWidth, before[i].mWidth);
        }
        ASSERT_EQ(screen.mBlits, pass + 1);
        // Box from (2, 5) to (6, 6).
        EXPECT_EQ(screen.mX, 2);
        EXPECT_EQ(screen.mY, 5);
        // The spans cover columns 2 to 6 and rows 5 to 6, so the box is 5 wide and 2 high and is
        // blitted to (2, 5).
        EXPECT_EQ(screen.mSourceRect, Rect(0, 0, 5, 2));
        // The blit is made with white and with the fill's mode 1, so the colour lives in the box
        // pixels and not in the blit colour.
        EXPECT_EQ(screen.mColor, Color::White);
        EXPECT_EQ(screen.mDrawMode, 1);
        // Covered pixels are opaque, the rest of the box transparent: row 0 columns 1..4, row 1
        // columns 0..1.
        ASSERT_EQ(screen.mPixels.size(), 10u);
        // Box pixels in row-major order: row 0 is span (row 5, columns 3 to 6), row 1 is span (row
        // 6, columns 2 to 3), both relative to column 2.
        const std::vector<int> covered = {0, 1, 1, 1, 1, 1, 1, 0, 0, 0};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(screen.mPixels[i] >> 24, covered[i] ? 255u : 0u) << "box pixel " << i;
        EXPECT_EQ(screen.mPixels[1] & 0xFFFFFF, 0x0000FEu) << "blue drawn over transparent black";
    }
    // (3, 5) lies inside a span, yet the surface pixel must stay zero, because only the recorded
    // blit was made.
    EXPECT_EQ(SurfacePixel(screen, 3, 5), 0u) << "the surface is the 3D back-end's";
}

// ---- Surfaces the routines do not draw ------------------------------------------------------

TEST(DDImageSurfaceDrawLimits, A24BitSurfaceDrawsNothing)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // A 24-bit surface made apart from the 16-bit world, so the image holds a layout that none of
    // the routines here draws.
    platform::DirectDraw maker(platform::PixelFormat::Rgb888());
    platform::SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(SizedRequest(8, 4), surface), platform::kResultOk);
    const std::size_t bytes = std::size_t(surface->GetPitch()) * 4;
    // Every byte is set to one value, so any write by any routine shows in the byte comparison
    // below.
    std::fill(surface->Pixels(), surface->Pixels() + bytes, std::uint8_t(0x5A));
    const std::vector<std::uint8_t> before(surface->Pixels(), surface->Pixels() + bytes);

    DDImage image(&world.Display());
    image.SetSurface(surface);
    const std::uint8_t coverage[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    const Span span{1, 0, 8};
    const Color color(255, 255, 255, 200);
    image.SurfaceFillRect(Rect(0, 0, 8, 4), color);
    image.SurfaceFillRectAdditive(Rect(0, 0, 8, 4), color);
    image.SurfaceDrawLine(0, 0, 7, 3, color);
    image.SurfaceDrawLineAdditive(0, 0, 7, 3, color);
    image.SurfaceDrawAntiAliasedLine(0, 0, 7, 3, color);
    image.FillSpansCoverage(&span, 1, color, 0, coverage, 0, 1, 8, 0);
    // The general FillRect is tried too, not just the surface routines.
    image.FillRect(Rect(0, 0, 8, 4), color, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(surface->Pixels(), surface->Pixels() + bytes), before);
    EXPECT_EQ(image.mLockCount, 0);
    // Besides the bytes, no routine may leave a lock on the image or on the surface.
    EXPECT_FALSE(surface->IsLocked());
}

TEST(DDImageSurfaceDrawLimits, SkippingSoftwareStopsFillsAndPlainLinesOnly)
{
    DisplayTestWorld world(kLayout565.mFormat);
    const Color color(255, 0, 0);
    const std::uint8_t coverage[4] = {255, 255, 255, 255};
    const Span span{0, 0, 4};
    struct Case {
        const char* mName;
        std::function<void(DDImage&)> mDraw;
        bool mDraws;
    };
    const Case cases[] = {
        {"fill", [&](DDImage& i) { i.SurfaceFillRect(Rect(0, 0, 4, 4), color); }, false},
        {"additive fill", [&](DDImage& i) { i.SurfaceFillRectAdditive(Rect(0, 0, 4, 4), color); }, false},
        {"line", [&](DDImage& i) { i.SurfaceDrawLine(0, 0, 3, 2, color); }, false},
        {"additive line", [&](DDImage& i) { i.SurfaceDrawLineAdditive(0, 0, 3, 2, color); }, false},
        {"anti-aliased line", [&](DDImage& i) { i.SurfaceDrawAntiAliasedLine(0, 0, 3, 2, color); }, true},
        {"coverage", [&](DDImage& i) { i.FillSpansCoverage(&span, 1, color, 0, coverage, 0, 0, 4, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto image = SurfaceImage(world, kLayout565.mFormat, 4, 4);
        // Set after the backgrounds are written, so only the draw call under test sees it.
        image->mSkipSoftware = true;
        c.mDraw(*image);
        // (0, 0) is on every shape.
        EXPECT_EQ(SurfacePixel(*image, 0, 0) != Background(kLayout565.mFormat, 0, 0), c.mDraws);
    }
}

// Runs each parameterised case once per layout in kDrawLayouts, named by LayoutName.
INSTANTIATE_TEST_SUITE_P(Layouts, DDImageSurfaceDraw, ::testing::ValuesIn(kDrawLayouts), LayoutName);

} } // namespace
} // namespace Zest
