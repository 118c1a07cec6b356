// The triangle fill family: the table InitTriangleRasterizers builds, the fill rule shared by every
// member, and the per-pixel decisions and blends of each destination group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/raster/Raster.h"
#include "framework/raster/TriangleFillKernel.h"
#include "platform/CrtRandom.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

// 16.16 from a double, truncated toward zero: 1.99 gives 130416.64, kept as 130416.
constexpr std::int32_t Fx(double value)
{
    return static_cast<std::int32_t>(value * 65536.0); // truncates toward zero
}

// Slots within a group.
constexpr int kGouraud = 4;
// Slot 6 is Gouraud modulated by the fill's colour. The table test shows slots 5, 12 and 13
// aliasing slot 4 and slots 7, 14 and 15 aliasing slot 6.
constexpr int kGouraudModulated = 6;

// Group index as used in the fill table, where a group's slots start at group × 32.
constexpr const char* kGroupNames[4] = {"ARGB", "XRGB", "RGB565", "RGB555"};

// A destination of one group: 32- or 16-bit pixels, rows pitch bytes apart (rounded down as the
// fills do), with spare bytes after the last row so a stray write stays observable.
struct Canvas {
    int group = 0;
    int width = 0;
    int height = 0;
    // The bytes given to the fill; rows in memory are Stride() apart.
    std::int32_t pitch = 0;
    // height + 1 rows, the last a zeroed guard row.
    std::vector<std::uint8_t> bytes;

    Canvas(int group_, int width_, int height_, std::uint32_t background, std::int32_t pitch_ = 0)
        : group(group_), width(width_), height(height_)
    {
        // The default pitch is one row of pixels exactly.
        pitch = pitch_ != 0 ? pitch_ : width * Bpp();
        bytes.assign(static_cast<std::size_t>(Stride()) * (height + 1), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, background);
    }
    // RGB565 and RGB555 (groups 2 and 3) have 2-byte pixels.
    int Bpp() const { return group >= 2 ? 2 : 4; }
    // Pitch rounded down to whole pixels: 1003 gives 1000 for 4-byte pixels and 1001 gives 1000
    // for 2-byte ones.
    int Stride() const { return group >= 2 ? (pitch >> 1) * 2 : (pitch >> 2) * 4; }
    std::uint8_t* Address(int x, int y) { return bytes.data() + y * Stride() + x * Bpp(); }
    std::uint32_t At(int x, int y) const
    {
        return testing::LoadPixel(bytes.data() + y * Stride() + x * Bpp(), Bpp());
    }
    void Set(int x, int y, std::uint32_t value)
    {
        testing::StorePixel(Address(x, y), Bpp(), value);
    }
    void Draw(int slot, const RasterVertex* vertices, const RasterTexture* texture = nullptr,
              const RasterColor* color = nullptr)
    {
        static const RasterTexture kNoTexture{};
        static const RasterColor kWhite{};
        // The fill for this group's slot.
        const TriangleFill fill = gTriangleFills[group * 32 + slot];
        ASSERT_NE(fill, nullptr);
        // The raw pitch is passed, so rows land Stride() apart only if the fill does the same
        // rounding.
        fill(vertices, bytes.data(), pitch, texture ? texture : &kNoTexture,
             color ? color : &kWhite);
    }
};

// A vertex with only its position set.
RasterVertex At(double x, double y)
{
    RasterVertex v;
    v.x = Fx(x);
    v.y = Fx(y);
    return v;
}

// A vertex whose 8.16 colour channels are given whole.
RasterVertex Colored(double x, double y, std::int32_t a, std::int32_t r, std::int32_t g,
                     std::int32_t b)
{
    RasterVertex v = At(x, y);
    v.a = a;
    v.r = r;
    v.g = g;
    v.b = b;
    return v;
}

RasterVertex OpaqueWhite(double x, double y)
{
    // Opaque white: every 8.16 channel is 255.
    return Colored(x, y, 255 << 16, 255 << 16, 255 << 16, 255 << 16);
}

struct Texture {
    std::vector<std::uint32_t> texels;
    RasterTexture info;
    Texture(int width, int height, std::uint32_t fill) : texels(width * height, fill)
    {
        info.bits = texels.data();
        info.width = width;
        info.height = height;
        info.pixelCount = width * height;
        // uMax and vMax are the last texel in 16.16.
        info.uMax = (width - 1) << 16;
        info.vMax = (height - 1) << 16;
        int log = 0;
        // log ends as the largest value with 2 to the power log ≤ width. Width 16 gives 4 and a
        // shift of 12; width 4 gives 2 and a shift of 14; width 2 gives 1 and a shift of 15.
        while ((2 << log) <= width)
            ++log;
        info.shift = 16 - log;
    }
};

// Draws the square [x0, x1) x [y0, y1) as two triangles sharing its diagonal, every vertex with the
// same colour; texel (x, y) is sampled at its centre in pixel (x, y), so bilinear members read
// one texel only.
void DrawSquare(Canvas& canvas, int slot, int x0, int y0, int x1, int y1, const RasterVertex& colour,
                const RasterTexture* texture = nullptr, const RasterColor* color = nullptr)
{
    auto corner = [&](int x, int y) {
        RasterVertex v = colour;
        v.x = x << 16;
        v.y = y << 16;
        v.u = (x << 16) + 0x8000;
        v.v = (y << 16) + 0x8000;
        return v;
    };
    // Both triangles run from (x0, y0) to (x1, y1), sharing that diagonal, so the fill rule draws
    // each pixel of the square once.
    const RasterVertex first[3] = {corner(x0, y0), corner(x1, y0), corner(x1, y1)};
    const RasterVertex second[3] = {corner(x0, y0), corner(x1, y1), corner(x0, y1)};
    canvas.Draw(slot, first, texture, color);
    canvas.Draw(slot, second, texture, color);
}

// True where a pixel differs between two canvases of the same size.
std::vector<bool> Changed(const Canvas& before, const Canvas& after)
{
    std::vector<bool> changed(before.width * before.height);
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            changed[y * before.width + x] = before.At(x, y) != after.At(x, y);
    return changed;
}

class TriangleFillTest : public ::testing::Test {
protected:
    // Every test needs the table built.
    void SetUp() override { InitTriangleRasterizers(); }
};

// ---- The table ----

TEST_F(TriangleFillTest, TableHoldsSeventyRoutinesInTheirSlots)
{
    // Distinct non-empty routines across all groups: (2 Gouraud + 16 textured) × 4 = 72. Less the
    // two ARGB textured slots shared with XRGB, that gives 70.
    std::set<TriangleFill> routines;
    for (int group = 0; group < 4; ++group) {
        SCOPED_TRACE(kGroupNames[group]);
        const TriangleFill* slots = &gTriangleFills[group * 32];
        // These eight slots hold the empty fill in every group.
        for (int s : {0, 1, 2, 3, 8, 9, 10, 11})
            EXPECT_EQ(slots[s], &EmptyTriangleFill) << s;
        for (int s : {5, 12, 13})
            EXPECT_EQ(slots[s], slots[4]) << s;
        for (int s : {7, 14, 15})
            EXPECT_EQ(slots[s], slots[6]) << s;
        EXPECT_NE(slots[4], slots[6]);
        // Each group's 16 textured slots are distinct routines.
        std::set<TriangleFill> textured(slots + 16, slots + 32);
        EXPECT_EQ(textured.size(), 16u);
        for (int s = 0; s < 32; ++s) {
            ASSERT_NE(slots[s], nullptr) << s;
            if (slots[s] != &EmptyTriangleFill)
                routines.insert(slots[s]);
        }
    }
    // ARGB slots 16 and 17 are the same routines as XRGB's.
    EXPECT_EQ(gTriangleFills[16], gTriangleFills[48]);
    EXPECT_EQ(gTriangleFills[17], gTriangleFills[49]);
    EXPECT_EQ(routines.size(), 70u);

    // Slot 100 is group 3, slot 4; building the table again leaves it the same.
    const TriangleFill first = gTriangleFills[100];
    InitTriangleRasterizers();
    EXPECT_EQ(gTriangleFills[100], first);
}

// ---- Fill rule, for every group ----

class FillRuleTest : public TriangleFillTest, public ::testing::WithParamInterface<int> {};

TEST_P(FillRuleTest, RowsWithinOneIntegerStepOrAFlatTriangleDrawNothing)
{
    const int group = GetParam();
    struct Case {
        const char* name;
        RasterVertex v[3];
    };
    // In the first case no integer y lies from 10.2 to 10.9. In the other two the middle vertex is
    // on the long edge, so the triangle has zero area.
    const Case cases[] = {
        {"y 10.2, 10.5, 10.9", {OpaqueWhite(1, 10.2), OpaqueWhite(30, 10.5), OpaqueWhite(5, 10.9)}},
        {"middle on the long edge", {OpaqueWhite(0, 0), OpaqueWhite(8, 8), OpaqueWhite(16, 16)}},
        {"middle on the long edge, reversed",
         {OpaqueWhite(16, 16), OpaqueWhite(8, 8), OpaqueWhite(0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(group, 40, 30, 0x1234);
        const Canvas before = canvas;
        canvas.Draw(kGouraud, c.v);
        // Not one byte changes, guard row included.
        EXPECT_EQ(canvas.bytes, before.bytes);
    }
}

TEST_P(FillRuleTest, TopAndLeftEdgesAreDrawnBottomAndRightAreNot)
{
    const int group = GetParam();
    Canvas canvas(group, 40, 30, 0);
    const Canvas before = canvas;
    // Rows 10.0 to 20.0; on row 10 the span runs from 3.0 to 7.0.
    const RasterVertex v[3] = {OpaqueWhite(3, 10), OpaqueWhite(7, 10), OpaqueWhite(3, 20)};
    canvas.Draw(kGouraud, v);
    const std::vector<bool> drawn = Changed(before, canvas);
    auto row = [&](int y) {
        std::vector<int> columns;
        for (int x = 0; x < canvas.width; ++x)
            if (drawn[y * canvas.width + x])
                columns.push_back(x);
        return columns;
    };
    // Row 10 runs from column 3 up to, but not including, 7.
    EXPECT_EQ(row(10), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_FALSE(row(19).empty());
    // Rows 9 and 20 are outside; the bottom edge at y = 20 is not drawn.
    EXPECT_TRUE(row(9).empty());
    EXPECT_TRUE(row(20).empty());
    for (int y = 10; y < 20; ++y) {
        ASSERT_FALSE(row(y).empty()) << y;
        // The left edge at x = 3 is drawn on every row.
        EXPECT_EQ(row(y).front(), 3) << y;
    }
}

TEST_P(FillRuleTest, TrianglesSharingAnEdgeDrawEachPixelOnce)
{
    const int group = GetParam();
    // Half alpha: a pixel drawn twice comes out different from one drawn once.
    const RasterVertex half = Colored(0, 0, 128 << 16, 255 << 16, 255 << 16, 255 << 16);
    auto vertex = [&](double x, double y) {
        RasterVertex v = half;
        v.x = Fx(x);
        v.y = Fx(y);
        return v;
    };
    struct Quad {
        const char* name;
        double p[4][2];
    };
    const Quad quads[] = {
        {"diagonal", {{1.3, 1.7}, {30.2, 2.4}, {28.9, 27.1}, {2.6, 28.8}}},
        {"steep", {{10.5, 0.25}, {12.75, 0.5}, {20.1, 29.9}, {1.0, 28.0}}},
        {"shallow", {{0.1, 10.3}, {39.7, 12.9}, {38.2, 14.6}, {0.9, 15.2}}},
    };
    for (const Quad& q : quads) {
        SCOPED_TRACE(q.name);
        const RasterVertex a[3] = {vertex(q.p[0][0], q.p[0][1]), vertex(q.p[1][0], q.p[1][1]),
                                   vertex(q.p[2][0], q.p[2][1])};
        const RasterVertex b[3] = {vertex(q.p[0][0], q.p[0][1]), vertex(q.p[2][0], q.p[2][1]),
                                   vertex(q.p[3][0], q.p[3][1])};
        // Three copies of one blank canvas: one for each triangle alone and one for both in turn.
        const Canvas blank(group, 40, 32, 0);
        Canvas onlyA = blank, onlyB = blank, both = blank;
        onlyA.Draw(kGouraud, a);
        onlyB.Draw(kGouraud, b);
        both.Draw(kGouraud, a);
        both.Draw(kGouraud, b);
        const std::vector<bool> inA = Changed(blank, onlyA), inB = Changed(blank, onlyB);
        int drawnPixels = 0;
        for (int y = 0; y < blank.height; ++y) {
            int first = -1, last = -1, count = 0;
            for (int x = 0; x < blank.width; ++x) {
                const int i = y * blank.width + x;
                // No pixel is in both triangles.
                ASSERT_FALSE(inA[i] && inB[i]) << x << "," << y;
                const std::uint32_t once = inA[i] ? onlyA.At(x, y) : onlyB.At(x, y);
                // Drawing both gives each pixel the value of a single draw, not a double blend.
                EXPECT_EQ(both.At(x, y), once) << x << "," << y;
                if (inA[i] || inB[i]) {
                    first = first < 0 ? x : first;
                    last = x;
                    ++count;
                }
            }
            // The quad is convex: no hole along the shared edge.
            if (count > 0) {
                // The drawn pixels of each row are contiguous.
                EXPECT_EQ(last - first + 1, count) << "row " << y;
            }
            drawnPixels += count;
        }
        // Enough pixels that the checks are not vacuous.
        EXPECT_GT(drawnPixels, 100);
    }
}

TEST_P(FillRuleTest, TriangleOverTheWholeClipLeavesItsLastColumnAndRow)
{
    const int group = GetParam();
    // The clipper hands over the clip's last column and row as the far bounds.
    Canvas canvas(group, 24, 16, 0);
    const Canvas before = canvas;
    const RasterVertex first[3] = {OpaqueWhite(0, 0), OpaqueWhite(23, 0), OpaqueWhite(23, 15)};
    const RasterVertex second[3] = {OpaqueWhite(0, 0), OpaqueWhite(23, 15), OpaqueWhite(0, 15)};
    canvas.Draw(kGouraud, first);
    canvas.Draw(kGouraud, second);
    const std::vector<bool> drawn = Changed(before, canvas);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(drawn[y * 24 + x], x < 23 && y < 15) << x << "," << y;
}

TEST_P(FillRuleTest, RowsArePitchRoundedDownApart)
{
    const int group = GetParam();
    // 1001 bytes for 16-bit pixels and 1003 for 32-bit ones both put rows 1000 bytes apart.
    const std::int32_t pitch = group >= 2 ? 1001 : 1003;
    // Opaque white in each group's form: 15 bits for RGB555, 16 for RGB565, all 32 for ARGB and
    // XRGB.
    const std::uint32_t white = group == 3 ? 0x7FFF : group == 2 ? 0xFFFF : 0xFFFFFFFF;
    Canvas canvas(group, 8, 4, 0, pitch);
    ASSERT_EQ(canvas.Stride(), 1000);
    const RasterVertex v[3] = {OpaqueWhite(2, 0), OpaqueWhite(4, 0), OpaqueWhite(2, 4)};
    canvas.Draw(kGouraud, v);
    const int bpp = canvas.Bpp();
    // Column 2 of each row, 1000 bytes apart.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(testing::LoadPixel(canvas.bytes.data() + y * 1000 + 2 * bpp, bpp), white)
            << "row " << y;
    // Row 4 is the guard row, left at 0.
    EXPECT_EQ(testing::LoadPixel(canvas.bytes.data() + 4 * 1000 + 2 * bpp, bpp), 0u);
}

// Edges so steep or triangles so thin that a 16.16 slope or gradient does not fit 32 bits.
TEST_P(FillRuleTest, NearlyHorizontalEdgeDrawsItsExactSpan)
{
    const int group = GetParam();
    Canvas canvas(group, 128, 24, 0);
    const Canvas before = canvas;
    const double unit = 1.0 / 65536.0;
    // One row (10) crosses the triangle; there the long edge is at 50 and the short one at 60.
    const RasterVertex v[3] = {OpaqueWhite(0, 10 - unit), OpaqueWhite(60, 10),
                               OpaqueWhite(100, 10 + unit)};
    canvas.Draw(kGouraud, v);
    const std::vector<bool> drawn = Changed(before, canvas);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            EXPECT_EQ(drawn[y * canvas.width + x], y == 10 && x >= 50 && x < 60) << x << "," << y;
}

TEST_P(FillRuleTest, ThinTrianglesNeverLeaveTheirBox)
{
    const int group = GetParam();
    Texture texture(16, 16, 0xFF808080);
    // A fixed linear congruential sequence, so every run draws the same 400 triangles.
    std::uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int n = 0; n < 400; ++n) {
        RasterVertex v[3];
        // Whole coordinates, so a spread of a few units crosses a row or column boundary.
        const std::int32_t baseX = (20 + static_cast<std::int32_t>(next() % 100)) << 16;
        const std::int32_t baseY = (20 + static_cast<std::int32_t>(next() % 100)) << 16;
        for (int i = 0; i < 3; ++i) {
            // Alternately nearly horizontal (y within a few units) and nearly vertical.
            const std::int32_t spreadWide = static_cast<std::int32_t>(next()) * 100;
            // -2 to 2 in units of 1/65536.
            const std::int32_t spreadThin = static_cast<std::int32_t>(next() % 5) - 2;
            const bool flat = (n & 1) == 0;
            v[i].x = baseX + (flat ? spreadWide : spreadThin);
            v[i].y = baseY + (flat ? spreadThin : spreadWide);
            v[i].a = static_cast<std::int32_t>(next() % 256) << 16;
            v[i].r = static_cast<std::int32_t>(next() % 256) << 16;
            v[i].g = static_cast<std::int32_t>(next() % 256) << 16;
            v[i].b = static_cast<std::int32_t>(next() % 256) << 16;
            v[i].u = static_cast<std::int32_t>(next() % 16) << 16;
            v[i].v = static_cast<std::int32_t>(next() % 16) << 16;
        }
        std::int64_t minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
        for (const RasterVertex& p : v) {
            minX = std::min<std::int64_t>(minX, p.x);
            maxX = std::max<std::int64_t>(maxX, p.x);
            minY = std::min<std::int64_t>(minY, p.y);
            maxY = std::max<std::int64_t>(maxY, p.y);
        }
        // The Gouraud member and slot 29, a textured bilinear blending member with vertex colours.
        for (int slot : {kGouraud, 29}) {
            // A 256-pixel square canvas: a base up to 119 plus a spread up to 100 stays inside.
            Canvas canvas(group, 256, 256, 0x5555);
            const Canvas before = canvas;
            canvas.Draw(slot, v, &texture.info);
            const std::vector<bool> drawn = Changed(before, canvas);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    if (drawn[y * 256 + x]) {
                        // Every drawn pixel lies in the box rounded outward, from floor(min) up to
                        // but excluding ceil(max); adding 0xFFFF before the shift rounds up.
                        ASSERT_GE(x, minX >> 16) << "triangle " << n;
                        ASSERT_LT(x, (maxX + 0xFFFF) >> 16) << "triangle " << n;
                        ASSERT_GE(y, minY >> 16) << "triangle " << n;
                        ASSERT_LT(y, (maxY + 0xFFFF) >> 16) << "triangle " << n;
                    }
        }
    }
}

// Vertex colours at or near 0: the stepped value can come out a few 1/65536 below zero at the
// triangle's edge, and must count as 0 there, not wrap round to full intensity.
TEST_P(FillRuleTest, ColourNearZeroNeverWrapsToFullIntensity)
{
    const int group = GetParam();
    Texture texture(4, 4, 0xFFFFFFFF);
    std::uint32_t seed = 1;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    // The brightest red field a pixel may show: red and alpha stay at or below 3 everywhere.
    auto redField = [&](std::uint32_t pixel) -> std::uint32_t {
        // The red field: 8 bits in ARGB and XRGB, 5 bits from bit 11 in RGB565 and from bit 10 in
        // RGB555.
        if (group <= 1)
            return (pixel >> 16) & 0xFF;
        return group == 2 ? (pixel >> 11) & 0x1F : (pixel >> 10) & 0x1F;
    };
    // Channel values up to 3 keep no bits in a 5-bit field, since 3 >> 3 = 0.
    const std::uint32_t limit = group <= 1 ? 3 : 0;
    // Background black in each group's stored form; a pixel that differs from it was drawn.
    const std::uint32_t black = group <= 1 ? 0xFF000000u : 0u;
    int drawn = 0;
    for (int n = 0; n < 3000; ++n) {
        RasterVertex v[3];
        for (RasterVertex& p : v) {
            // Random positions with random fraction bits, so edges fall anywhere within a pixel.
            p.x = static_cast<std::int32_t>((next() % 64) << 16 | next());
            p.y = static_cast<std::int32_t>((next() % 64) << 16 | next());
            p.u = static_cast<std::int32_t>(next() % 4) << 16;
            p.v = static_cast<std::int32_t>(next() % 4) << 16;
        }
        struct Draw {
            int slot;
            bool lowAlpha; // alpha near 0, colour white; else opaque green with red near 0
        };
        // Gouraud, slot 20 (textured with vertex colours) and slot 28 (the same with blending).
        for (const Draw& d : {Draw{kGouraud, false}, Draw{20, true}, Draw{28, true}}) {
            for (RasterVertex& p : v) {
                // Each vertex has the low channel at 0 or 3, so the interpolated value sits near 0
                // along edges.
                const std::int32_t low = (next() & 1) != 0 ? 0 : 3 << 16;
                p.a = d.lowAlpha ? low : 255 << 16;
                p.r = d.lowAlpha ? 255 << 16 : low;
                p.g = 255 << 16; // so that the opaque fill shows where it drew
                p.b = d.lowAlpha ? 255 << 16 : 0;
            }
            Canvas canvas(group, 64, 64, black);
            canvas.Draw(d.slot, v, &texture.info);
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const std::uint32_t pixel = canvas.At(x, y);
                    drawn += pixel != black ? 1 : 0;
                    ASSERT_LE(redField(pixel), limit)
                        << "slot " << d.slot << " triangle " << n << " at " << x << "," << y;
                }
            }
        }
    }
    // The opaque fills did draw: the check looked at real pixels.
    EXPECT_GT(drawn, 1000);
}

INSTANTIATE_TEST_SUITE_P(Groups, FillRuleTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kGroupNames[info.param]);
                         });

// ---- Decisions and blends ----

struct PixelCase {
    const char* name;
    int group;
    int slot; // within the group
    std::uint32_t texel;  // the whole texture, for textured slots
    RasterVertex colour;  // vertex colours (8.16), for vertex-colour slots
    RasterColor tint;     // the modulating colour, for modulated slots
    std::uint32_t background;
    // How many times the square is drawn, to show a blend building up.
    int draws;
    std::uint32_t expected;
};

RasterVertex VC(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b)
{
    // Vertex colours alone; DrawSquare sets the position.
    return Colored(0, 0, a, r, g, b);
}

// Opaque white vertex colours, for cases whose slot has no vertex-colour bit.
const RasterVertex kNoColour = VC(255 << 16, 255 << 16, 255 << 16, 255 << 16);
// RasterColor is alpha first, then red, green and blue.
const RasterColor kWhite{255, 255, 255, 255};
const RasterColor kAlpha0{0, 255, 255, 255};
const RasterColor kAlmostWhite{254, 255, 255, 255};
const RasterColor kHalfTint{128, 255, 255, 255};

// The group prefix keeps the four groups' cases apart, and any character that is not a letter or
// digit becomes '_' so the name suits gtest.
std::string CaseName(const ::testing::TestParamInfo<PixelCase>& info)
{
    std::string name = std::string(kGroupNames[info.param.group]) + "_" + info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class PixelRuleTest : public TriangleFillTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelRuleTest, EveryPixelOfTheSquareGetsTheExpectedWord)
{
    const PixelCase& c = GetParam();
    Texture texture(16, 16, c.texel);
    // A 12 x 12 canvas with the square from 2 to 10; the ring around it must keep the background.
    Canvas canvas(c.group, 12, 12, c.background);
    for (int i = 0; i < c.draws; ++i)
        DrawSquare(canvas, c.slot, 2, 2, 10, 10, c.colour, &texture.info, &c.tint);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // Worked values from the cases: white at texel alpha 9 over black comes out 0x08 per
            // channel in ARGB (255 × 9 / 256 truncated), and at 239 comes out 0xEE.
            const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10;
            // 0xFFC08040 stored in RGB565 is 0xC408: red 0xC0 >> 3 = 24, green 0x80 >> 2 = 32,
            // blue 0x40 >> 3 = 8. 0x00080408 gives 1, 1, 1 (0x0821), while 0x00070307 truncates to
            // 0.
            ASSERT_EQ(canvas.At(x, y), inside ? c.expected : c.background) << x << "," << y;
        }
}

// Texel alpha in the nearest blending member: 8 skipped, 9 and 239 blended, 240 stored.
INSTANTIATE_TEST_SUITE_P(TexelAlpha, PixelRuleTest, ::testing::Values(
    PixelCase{"a8_skipped", 0, 24, 0x08FFFFFF, kNoColour, kWhite, 0xFF000000, 1, 0xFF000000},
    PixelCase{"a9_blended", 0, 24, 0x09FFFFFF, kNoColour, kWhite, 0xFF000000, 1, 0xFF080808},
    PixelCase{"a239_blended", 0, 24, 0xEFFFFFFF, kNoColour, kWhite, 0xFF000000, 1, 0xFFEEEEEE},
    PixelCase{"a240_stored", 0, 24, 0xF0FFFFFF, kNoColour, kWhite, 0xFF000000, 1, 0xFFFFFFFF},
    PixelCase{"a8_skipped", 1, 24, 0x08FFFFFF, kNoColour, kWhite, 0x00000000, 1, 0x00000000},
    PixelCase{"a9_blended", 1, 24, 0x09FFFFFF, kNoColour, kWhite, 0x00000000, 1, 0xFF080808},
    PixelCase{"a239_blended", 1, 24, 0xEFFFFFFF, kNoColour, kWhite, 0x00000000, 1, 0xFFEEEEEE},
    PixelCase{"a240_stored", 1, 24, 0xF0FFFFFF, kNoColour, kWhite, 0x00000000, 1, 0xFFFFFFFF},
    PixelCase{"a8_skipped", 2, 24, 0x08FFFFFF, kNoColour, kWhite, 0x0000, 1, 0x0000},
    PixelCase{"a9_blended", 2, 24, 0x09FFFFFF, kNoColour, kWhite, 0x0000, 1, 0x0841},
    PixelCase{"a239_blended", 2, 24, 0xEFFFFFFF, kNoColour, kWhite, 0x0000, 1, 0xEF7D},
    PixelCase{"a240_stored", 2, 24, 0xF0FFFFFF, kNoColour, kWhite, 0x0000, 1, 0xFFFF},
    PixelCase{"a8_skipped", 3, 24, 0x08FFFFFF, kNoColour, kWhite, 0x7FFF, 1, 0x7FFF},
    PixelCase{"a9_blended", 3, 24, 0x09FFFFFF, kNoColour, kWhite, 0x0000, 1, 0x0421},
    PixelCase{"a239_blended", 3, 24, 0xEFFFFFFF, kNoColour, kWhite, 0x0000, 1, 0x77BD},
    PixelCase{"a240_stored", 3, 24, 0xF0FFFFFF, kNoColour, kWhite, 0x0000, 1, 0x7FFF}),
    CaseName);

// Interpolated 8.16 alpha of the Gouraud member: 8.0 skipped, a fraction more blends; 240.0
// blends, a fraction more stores.
INSTANTIATE_TEST_SUITE_P(VertexAlpha, PixelRuleTest, ::testing::Values(
    PixelCase{"a8_0", 0, 4, 0, VC(0x80000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFF000000},
    PixelCase{"a8_0_plus", 0, 4, 0, VC(0x80001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFF070707},
    PixelCase{"a240_0", 0, 4, 0, VC(0xF00000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFFEFEFEF},
    PixelCase{"a240_0_plus", 0, 4, 0, VC(0xF00001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFFFFFFFF},
    PixelCase{"a8_0", 1, 4, 0, VC(0x80000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFF000000},
    PixelCase{"a8_0_plus", 1, 4, 0, VC(0x80001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFF070707},
    PixelCase{"a240_0", 1, 4, 0, VC(0xF00000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFFEFEFEF},
    PixelCase{"a240_0_plus", 1, 4, 0, VC(0xF00001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0xFF000000, 1, 0xFFFFFFFF},
    PixelCase{"a8_0", 2, 4, 0, VC(0x80000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x0000, 1, 0x0000},
    PixelCase{"a8_0_plus", 2, 4, 0, VC(0x80001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x0000, 1, 0x0020},
    PixelCase{"a240_0", 2, 4, 0, VC(0xF00000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x0000, 1, 0xEF7D},
    PixelCase{"a240_0_plus", 2, 4, 0, VC(0xF00001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x0000, 1, 0xFFFF},
    PixelCase{"a8_0", 3, 4, 0, VC(0x80000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x7FFF, 1, 0x7FFF},
    PixelCase{"a8_0_plus", 3, 4, 0, VC(0x80001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x7FFF, 1, 0x77BD},
    PixelCase{"a240_0", 3, 4, 0, VC(0xF00000, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x0000, 1, 0x77BD},
    PixelCase{"a240_0_plus", 3, 4, 0, VC(0xF00001, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x0000, 1, 0x7FFF}),
    CaseName);

// White draws the texel as it is; (255, 255, 255, 254) already multiplies.
INSTANTIATE_TEST_SUITE_P(Modulation, PixelRuleTest, ::testing::Values(
    PixelCase{"white", 0, 24, 0xFFC08040, kNoColour, kWhite, 0, 1, 0xFFC08040},
    PixelCase{"alpha254", 0, 26, 0xFFC08040, kNoColour, kAlmostWhite, 0, 1, 0xFFBF7F3F},
    PixelCase{"white", 1, 24, 0xFFC08040, kNoColour, kWhite, 0, 1, 0xFFC08040},
    PixelCase{"alpha254", 1, 26, 0xFFC08040, kNoColour, kAlmostWhite, 0, 1, 0xFFBF7F3F},
    PixelCase{"white", 2, 24, 0xFFC08040, kNoColour, kWhite, 0, 1, 0xC408},
    PixelCase{"alpha254", 2, 26, 0xFFC08040, kNoColour, kAlmostWhite, 0, 1, 0xBBE7},
    PixelCase{"white", 3, 24, 0xFFC08040, kNoColour, kWhite, 0, 1, 0x6208},
    PixelCase{"alpha254", 3, 26, 0xFFC08040, kNoColour, kAlmostWhite, 0, 1, 0x5DE7}),
    CaseName);

// Each group's own blend.
INSTANTIATE_TEST_SUITE_P(Blends, PixelRuleTest, ::testing::Values(
    // ARGB: "over" with the destination's alpha.
    PixelCase{"over_alpha0", 0, 24, 0x80C86432, kNoColour, kWhite, 0x00000000, 1, 0x7FC86432},
    PixelCase{"over_grey", 0, 24, 0x80C86432, kNoColour, kWhite, 0xFF646464, 1, 0xFF95634A},
    PixelCase{"sA0_over_alpha0_unchanged", 0, 18, 0xFFFFFFFF, kNoColour, kAlpha0, 0x00123456, 1, 0x00123456},
    PixelCase{"sA0_over_grey", 0, 18, 0xFFFFFFFF, kNoColour, kAlpha0, 0xFF646464, 1, 0xFE636363},
    // XRGB: linear weights, top byte written 0xFF.
    PixelCase{"straight", 1, 24, 0x80FF8040, kNoColour, kWhite, 0x00204080, 1, 0xFF8E5F5F},
    PixelCase{"white_over_white_239", 1, 24, 0xEFFFFFFF, kNoColour, kWhite, 0xFFFFFFFF, 1, 0xFFFDFDFD},
    PixelCase{"copy_ignores_alpha", 1, 16, 0x00123456, kNoColour, kWhite, 0x00000000, 1, 0xFF123456},
    PixelCase{"argb_copy_is_xrgb_copy", 0, 16, 0x00123456, kNoColour, kWhite, 0x00000000, 1, 0xFF123456},
    // RGB565: truncating writes, 5-bit destination weight.
    PixelCase{"write_white", 2, 16, 0xFFFFFFFF, kNoColour, kWhite, 0x1234, 1, 0xFFFF},
    PixelCase{"write_7_3_7", 2, 16, 0x00070307, kNoColour, kWhite, 0x1234, 1, 0x0000},
    PixelCase{"write_8_4_8", 2, 16, 0x00080408, kNoColour, kWhite, 0x1234, 1, 0x0821},
    PixelCase{"untextured_fractions", 2, 4, 0, VC(255 << 16, 0xFFFD70, 0x808000, 0x7E666), kWhite, 0x1234, 1, 0xFC00},
    PixelCase{"white_128_over_black", 2, 24, 0x80FFFFFF, kNoColour, kWhite, 0x0000, 1, 0x7BEF},
    PixelCase{"white_128_over_white", 2, 24, 0x80FFFFFF, kNoColour, kWhite, 0xFFFF, 1, 0xEF9D},
    PixelCase{"black_239_over_white", 2, 24, 0xEF000000, kNoColour, kWhite, 0xFFFF, 1, 0x0861},
    PixelCase{"alpha0_tint_once", 2, 18, 0xFFFFFFFF, kNoColour, kAlpha0, 0xFFFF, 1, 0xF7BE},
    PixelCase{"alpha0_tint_twice", 2, 18, 0xFFFFFFFF, kNoColour, kAlpha0, 0xFFFF, 2, 0xEF7D},
    PixelCase{"alpha0_tint_thrice", 2, 18, 0xFFFFFFFF, kNoColour, kAlpha0, 0xFFFF, 3, 0xE73C},
    // RGB555.
    PixelCase{"white_128_over_black", 3, 24, 0x80FFFFFF, kNoColour, kWhite, 0x0000, 1, 0x3DEF},
    PixelCase{"write_white_bit15_clear", 3, 16, 0xFFFFFFFF, kNoColour, kWhite, 0x8000, 1, 0x7FFF}),
    CaseName);

// A bilinear sample modulated by a tint with alpha 128: the colour is scaled by that alpha too, so
// a 16-bit blend never carries from one field into the next.
INSTANTIATE_TEST_SUITE_P(TintedBilinear, PixelRuleTest, ::testing::Values(
    PixelCase{"blend", 0, 27, 0xFFFFFFFF, kNoColour, kHalfTint, 0xFFFFFFFF, 1, 0xFFFDFDFD},
    PixelCase{"blend", 1, 27, 0xFFFFFFFF, kNoColour, kHalfTint, 0xFFFFFFFF, 1, 0xFFFDFDFD},
    PixelCase{"blend", 2, 27, 0xFFFFFFFF, kNoColour, kHalfTint, 0xFFFF, 1, 0xF7DE},
    PixelCase{"blend", 3, 27, 0xFFFFFFFF, kNoColour, kHalfTint, 0x7FFF, 1, 0x7BDE},
    PixelCase{"no_blend_bit", 3, 19, 0xFFFFFFFF, kNoColour, kHalfTint, 0x7FFF, 1, 0x7BDE},
    PixelCase{"vertex_alpha", 3, 29, 0xFFFFFFFF, VC(128 << 16, 255 << 16, 255 << 16, 255 << 16), kWhite, 0x7FFF, 1, 0x7BDE}),
    CaseName);

// ---- Member details ----

TEST_F(TriangleFillTest, ArgbGouraudBlendKeepsRedAndGreenFractionsXrgbDoesNot)
{
    // Channels 1.99 at alpha 200: the fraction lifts ARGB's red and green to 1.
    const RasterVertex colour = VC(200 << 16, Fx(1.99), Fx(1.99), Fx(1.99));
    // Over black, ARGB gets red and green 1 and blue 0. XRGB gets 0 for all three, and the 16-bit
    // groups get 0 too.
    const std::uint32_t expected[4] = {0xFF010100, 0xFF000000, 0x0000, 0x0000};
    for (int group = 0; group < 4; ++group) {
        SCOPED_TRACE(kGroupNames[group]);
        // Black in each group's form.
        Canvas canvas(group, 4, 4, group >= 2 ? 0 : 0xFF000000);
        // A 2 x 2 square, so pixel (1, 1) is inside.
        DrawSquare(canvas, kGouraud, 0, 0, 2, 2, colour);
        EXPECT_EQ(canvas.At(1, 1), expected[group]);
    }
}

TEST_F(TriangleFillTest, NearestIndexIsBoundedOnlyAsAWhole)
{
    // 2 x 2 texture: a column past the right edge reads the next row, past the last row reads 0.
    Texture texture(2, 2, 0);
    texture.texels = {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444};
    // Re-pointed at the vector's storage, which the assignment may have moved.
    texture.info.bits = texture.texels.data();
    struct Case {
        double u, v;
        std::uint32_t expected[4];
    };
    const Case cases[] = {
        {2.5, 0.5, {0xFF333333, 0xFF333333, 0x3186, 0x18C6}},
        {0.5, 2.5, {0xFF000000, 0xFF000000, 0x0000, 0x0000}},
    };
    for (const Case& c : cases)
        for (int group = 0; group < 4; ++group) {
            SCOPED_TRACE(std::string(kGroupNames[group]) + " u " + std::to_string(c.u) + " v " +
                         std::to_string(c.v));
            Canvas canvas(group, 4, 4, 0x5555);
            RasterVertex v[3] = {At(0, 0), At(3, 0), At(0, 3)};
            for (RasterVertex& p : v) {
                p.u = Fx(c.u);
                p.v = Fx(c.v);
            }
            // Slot 16: nearest, opaque, unmodulated.
            canvas.Draw(16, v, &texture.info);
            EXPECT_EQ(canvas.At(1, 1), c.expected[group]);
        }
}

TEST_F(TriangleFillTest, ModulatedVertexColoursAreScaledOnceAndRecordsStayUnchanged)
{
    // (r, g, b) = (200, 100, 50) times (128, 255, 255) / 256, alpha 255 * 255 / 256 still opaque.
    const RasterColor tint{255, 128, 255, 255};
    // 100, 99 and 49 come from 200 × 128 / 256, 100 × 255 / 256 and 50 × 255 / 256, truncated.
    const std::uint32_t expected[4] = {0xFF646331, 0xFF646331, 0x6306, 0x3186};
    for (int group = 0; group < 4; ++group) {
        SCOPED_TRACE(kGroupNames[group]);
        const RasterVertex original[3] = {Colored(0, 0, 255 << 16, 200 << 16, 100 << 16, 50 << 16),
                                          Colored(8, 0, 255 << 16, 200 << 16, 100 << 16, 50 << 16),
                                          Colored(0, 8, 255 << 16, 200 << 16, 100 << 16, 50 << 16)};
        RasterVertex records[3];
        std::memcpy(records, original, sizeof records);
        Canvas canvas(group, 10, 10, 0);
        canvas.Draw(kGouraudModulated, records, nullptr, &tint);
        // The fill leaves the caller's vertices as they were.
        EXPECT_EQ(std::memcmp(records, original, sizeof records), 0);
        // A second draw with the same records gives the same once-scaled colour, not a double
        // scaling.
        canvas.Draw(kGouraudModulated, records, nullptr, &tint);
        EXPECT_EQ(canvas.At(2, 2), expected[group]);
    }
}

TEST_F(TriangleFillTest, GouraudInterpolatesAcrossTheTriangle)
{
    // Red from 0 on the left to 64 at column 64, exact in 16.16: column c gets red c.
    const RasterVertex v[3] = {Colored(0, 0, 255 << 16, 0, 0, 0),
                               Colored(64, 0, 255 << 16, 64 << 16, 0, 0),
                               Colored(0, 64, 255 << 16, 0, 0, 0)};
    Canvas canvas(0, 64, 64, 0);
    canvas.Draw(kGouraud, v);
    // Column x of row 1 has red x, with green and blue 0.
    for (int x : {0, 1, 17, 40, 62})
        EXPECT_EQ(canvas.At(x, 1), 0xFF000000u | (std::uint32_t(x) << 16)) << x;
}

// ---- Blending spans, several pixels a step ----

// Spans of the plain nearest and bilinear blending members through each build of their span loop
// against the per-pixel rule (the sample, then Shader::Apply, pixel by pixel), on texels of random
// alpha (every value, and the bounds 8, 9, 239 and 240 often) and of long runs, over random
// destinations; ARGB destinations are mostly opaque, with spans where some pixels are translucent
// or transparent.
template <int Group, bool Filter>
void CheckBlendSpans()
{
    using namespace fill_kernel;
    using Pixel = PixelOf<Group>;
    using Shade = Shader<Group, true, true, false, false, Filter>;
    using Build = void (*)(const Shade&, const TexelView&, Pixel*, i64, u32, u32, u32, u32);
    // Each build of the span loop under test: the baseline always, and the AVX2 build only when it
    // is compiled in and the CPU supports it.
    std::vector<std::pair<const char*, Build>> builds = {{"baseline", &BlendSpanBase<Shade, Pixel>}};
#if ZEST_VECTOR_AVX2
    if (vector_kernels::HasAvx2())
        builds.push_back({"avx2", &BlendSpanAvx2<Shade, Pixel>});
#endif

    // A fixed seed, so runs repeat.
    platform::CrtRandom random(1);
    // Three draws shifted together to fill 32 bits.
    const auto next = [&] {
        return std::uint32_t(random.next()) << 17 ^ std::uint32_t(random.next()) << 2 ^
               std::uint32_t(random.next());
    };
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    std::vector<std::uint32_t> texels(kWidth * kHeight);
    // Alpha values on both sides of the skip and store thresholds, plus the extremes.
    const std::uint32_t bounds[] = {0, 8, 9, 239, 240, 255};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t alpha = next() & 0xFF;
            if (x >= kWidth / 2)
                alpha = bounds[(x / 16 + y / 4) % 6]; // runs of 16
            else if (next() % 3 == 0)
                alpha = bounds[next() % 6];
            texels[y * kWidth + x] = alpha << 24 | (next() & 0xFFFFFF);
        }
    // The texels, the row width and the total texel count.
    const TexelView view{texels.data(), kWidth, kWidth * kHeight};
    const Shade shade;
    // Positions that read only texels in range: a bilinear sample reads one more column and row.
    const i64 uLimit = i64(kWidth - (Filter ? 1 : 0)) << 16;
    const i64 vLimit = i64(kHeight - (Filter ? 1 : 0)) << 16;

    for (int span = 0; span < 3000; ++span) {
        // 0 to 69 pixels; a count of 0 must write nothing.
        const int count = int(next() % 70);
        // Both ends inside: every position between them is too.
        const i64 u0 = i64(next() % uLimit), u1 = i64(next() % uLimit);
        const i64 v0 = i64(next() % vLimit), v1 = i64(next() % vLimit);
        // Steps between the first and last pixel, 1 for spans of 0 or 1 pixels, so the division is
        // defined.
        const i64 steps = count > 1 ? count - 1 : 1;
        // Every fourth span a quarter texel a pixel along a row from column 40: through the runs.
        const bool runs = span % 4 == 0;
        // In run spans the step is -1, 0 or +1 quarter texel (1 << 14). A negative step wraps in
        // u32 and still acts as a decrement under the modular additions below.
        const u32 du = u32(runs ? (i64(next() % 3) - 1) << 14 : (u1 - u0) / steps);
        // Every fifth span stays on one texel row.
        const u32 dv = u32(span % 5 == 0 ? 0 : (v1 - v0) / steps);
        // Run spans start at column 40, inside the runs.
        const u32 uStart = runs ? u32(kWidth / 2 + 8) << 16 : u32(u0);

        // One extra pixel in front, which no build may write.
        std::vector<Pixel> before(std::size_t(count) + 1);
        // ARGB destinations: 0 keeps every pixel opaque, 1 leaves about one pixel in 16 with
        // random alpha, and 2 about half.
        const int translucent = Group == 0 ? int(next() % 3) : 0; // none, few, many
        for (Pixel& p : before) {
            std::uint32_t word = next();
            if (Group == 0 && (translucent == 0 || next() % (translucent == 1 ? 16 : 2) != 0))
                word |= 0xFF000000u;
            p = Pixel(word);
        }
        std::vector<Pixel> expected = before;
        // The reference is the per-pixel rule applied pixel by pixel, starting at index 1.
        for (int k = 0; k < count; ++k)
            shade.template TexturedPixel<true>(&expected[std::size_t(k) + 1], uStart + du * u32(k),
                                               u32(v0) + dv * u32(k), nullptr, view);
        for (const auto& [name, build] : builds) {
            std::vector<Pixel> pixels = before;
            // From the second pixel on: the loads and stores need not be aligned.
            build(shade, view, pixels.data() + 1, count, uStart, u32(v0), du, dv);
            // Every pixel, the guard in front included, must match.
            for (int k = 0; k <= count; ++k)
                ASSERT_EQ(pixels[std::size_t(k)], expected[std::size_t(k)])
                    << name << " span " << span << " pixel " << k - 1 << " of " << count;
        }
    }
}

// Groups are template arguments, so each is instantiated by name.
template <bool Filter>
void CheckBlendSpansOfEveryGroup()
{
    SCOPED_TRACE(Filter ? "bilinear" : "nearest");
    {
        SCOPED_TRACE(kGroupNames[0]);
        CheckBlendSpans<0, Filter>();
    }
    {
        SCOPED_TRACE(kGroupNames[1]);
        CheckBlendSpans<1, Filter>();
    }
    {
        SCOPED_TRACE(kGroupNames[2]);
        CheckBlendSpans<2, Filter>();
    }
    {
        SCOPED_TRACE(kGroupNames[3]);
        CheckBlendSpans<3, Filter>();
    }
}

TEST(BlendSpan, EveryBuildWritesWhatThePixelRuleWrites)
{
    // Nearest first, then bilinear, for all four groups.
    CheckBlendSpansOfEveryGroup<false>();
    CheckBlendSpansOfEveryGroup<true>();
}

} } // namespace
} // namespace Zest
