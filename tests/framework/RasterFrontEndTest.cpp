// The rasterizer's front end: strip order, clipping and fans, the conversion to fixed point, the
// choice of the fill slot and what the fills are handed. A recording fill stands in the table for
// most cases; the coverage cases draw with the real fills.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "RecordingTriangleFill.h"
#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using testing::MakeFilledMemoryImage;
using testing::RecordedFill;
using testing::RecordingTriangleFills;

// Builds a TriVertex from position, texture coordinates and packed colour in that order; u, v and
// colour default to zero, so most cases give only a position.
TriVertex V(float x, float y, float u = 0.0f, float v = 0.0f, std::uint32_t color = 0)
{
    return TriVertex{x, y, u, v, color};
}

// The 16.16 value of a float coordinate: truncated toward zero.
std::int32_t Fixed(float value)
{
    // Scaling in double keeps the float's product exact before truncation: -3.3f gives -216268.8,
    // which becomes -216268, not -216269 as flooring would give.
    return std::int32_t(std::trunc(double(value) * 65536.0));
}

// Clip bounds are mX to mX + mWidth - 1, here -100..299, far beyond every coordinate the recording
// cases use, so none of their triangles is cut.
const Rect kWideClip(-100, -100, 400, 400);

// Defaults: no texture, white, the wide clip, no smoothing, vertex colours on, format 0x8888, null
// bits and pitch 400. Every caller here has a RecordingTriangleFills alive, and the fills read
// only what they are handed.
void Draw(const std::vector<TriVertex>& vertices, int count, MemoryImage* texture = nullptr,
          const Color& color = Color::White, const Rect& clip = kWideClip, bool smooth = false,
          bool vertexColors = true, int formatCode = 0x8888, void* bits = nullptr,
          std::int32_t pitch = 400)
{
    // The 0 is the draw mode; bits and pitch come before the format code in RasterizeTriangles'
    // argument order.
    RasterizeTriangles(vertices.data(), count, texture, color, 0, clip, bits, pitch, formatCode,
                       smooth, vertexColors);
}

// ---- Strips and fans ------------------------------------------------------------------------

TEST(RasterFrontEnd, StripOrderKeepsTheWinding)
{
    const std::vector<TriVertex> strip = {V(1, 1), V(9, 1), V(1, 9), V(9, 9), V(5, 14)};
    struct Case {
        int count;
        std::vector<std::array<int, 3>> triangles;
    };
    // Fewer than three vertices, including a negative count, draw nothing; each further vertex
    // adds one triangle. Odd triangles swap their last two vertices, so triangle 1 is {1, 3, 2}
    // and keeps the winding of {0, 1, 2}.
    const Case cases[] = {
        {0, {}},
        {-3, {}},
        {2, {}},
        {3, {{0, 1, 2}}},
        {4, {{0, 1, 2}, {1, 3, 2}}},
        {5, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        // A fresh recorder per case keeps Calls() to this case's triangles only.
        RecordingTriangleFills fills;
        Draw(strip, c.count);
        ASSERT_EQ(fills.Calls().size(), c.triangles.size());
        for (std::size_t t = 0; t < c.triangles.size(); ++t) {
            for (int i = 0; i < 3; ++i) {
                // Only x and y are compared; the strip's vertices have no texture coordinates or
                // colours worth checking.
                const TriVertex& expected = strip[std::size_t(c.triangles[t][std::size_t(i)])];
                EXPECT_EQ(fills.Calls()[t].mVertices[i].x, Fixed(expected.mX)) << t << "/" << i;
                EXPECT_EQ(fills.Calls()[t].mVertices[i].y, Fixed(expected.mY)) << t << "/" << i;
            }
        }
    }
}

// The records the front end should hand over for a clipped polygon: 16.16 positions, 8.16 colours.
std::vector<RasterVertex> ClippedRecords(std::vector<TriVertex> triangle, const Rect& clip)
{
    // ClipTriangle is run directly, with the same inclusive bounds the front end derives: Rect(0,
    // 0, 11, 11) becomes 0..10 on both axes.
    TriVertex* corners[3] = {&triangle[0], &triangle[1], &triangle[2]};
    TriVertex* result[kClipListSize];
    // n is the polygon's vertex count; result points at the corners or at vertices made at the
    // cuts.
    const int n = ClipTriangle(corners, result, float(clip.mX), float(clip.mX + clip.mWidth - 1),
                               float(clip.mY), float(clip.mY + clip.mHeight - 1));
    std::vector<RasterVertex> records;
    for (int i = 0; i < n; ++i) {
        RasterVertex r;
        r.x = Fixed(result[i]->mX);
        r.y = Fixed(result[i]->mY);
        // Colours are packed as ARGB, one byte each, and each channel becomes 8.16: 0x80402010
        // gives a = 128 << 16, r = 64 << 16, g = 32 << 16, b = 16 << 16.
        r.a = std::int32_t(result[i]->mColor >> 24) << 16;
        r.r = std::int32_t((result[i]->mColor >> 16) & 0xFF) << 16;
        r.g = std::int32_t((result[i]->mColor >> 8) & 0xFF) << 16;
        r.b = std::int32_t(result[i]->mColor & 0xFF) << 16;
        records.push_back(r);
    }
    return records;
}

// u and v are not compared, since the callers draw untextured.
void ExpectSameRecord(const RasterVertex& got, const RasterVertex& want, const std::string& where)
{
    EXPECT_EQ(got.x, want.x) << where;
    EXPECT_EQ(got.y, want.y) << where;
    EXPECT_EQ(got.a, want.a) << where;
    EXPECT_EQ(got.r, want.r) << where;
    EXPECT_EQ(got.g, want.g) << where;
    EXPECT_EQ(got.b, want.b) << where;
}

TEST(RasterFrontEnd, ClippedPolygonIsDrawnAsAFanAroundItsFirstVertex)
{
    const Rect clip(0, 0, 11, 11); // bounds 0..10
    struct Case {
        const char* name;
        std::vector<TriVertex> triangle;
        std::size_t expectedVertices;
    };
    // The expected vertex counts are asserted against ClipTriangle before drawing, so a change in
    // clipping shows up as a count failure rather than as fan mismatches.
    const Case cases[] = {
        {"one corner cut off", {V(-5, 4, 0, 0, 0xFF000000u), V(9, 1, 0, 0, 0xFFFFFFFFu),
                                V(9, 8, 0, 0, 0x80402010u)}, 4},
        {"heptagon", {V(-3, 5, 0, 0, 0xFF0000FFu), V(5, -3, 0, 0, 0xFF00FF00u),
                      V(14, 14, 0, 0, 0xFFFF0000u)}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected polygon comes from the clipper itself, so this test checks only how the
        // front end turns it into triangles.
        const std::vector<RasterVertex> polygon = ClippedRecords(c.triangle, clip);
        ASSERT_EQ(polygon.size(), c.expectedVertices);
        RecordingTriangleFills fills;
        Draw(c.triangle, 3, nullptr, Color::White, clip);
        // An n-vertex polygon becomes n - 2 triangles, triangle j using vertices 0, j + 1 and j +
        // 2: the heptagon gives five calls, the last using 0, 5 and 6.
        ASSERT_EQ(fills.Calls().size(), polygon.size() - 2);
        for (std::size_t j = 0; j < fills.Calls().size(); ++j) {
            const RecordedFill& call = fills.Calls()[j];
            const std::string where = "call " + std::to_string(j);
            ExpectSameRecord(call.mVertices[0], polygon[0], where + " vertex 0");
            ExpectSameRecord(call.mVertices[1], polygon[j + 1], where + " vertex 1");
            ExpectSameRecord(call.mVertices[2], polygon[j + 2], where + " vertex 2");
        }
    }
}

TEST(RasterFrontEnd, NothingInsideTheClipCallsNoFill)
{
    RecordingTriangleFills fills;
    // Rect(0, 0, 10, 10) has bounds 0..9, and this triangle lies wholly at 20..30.
    Draw({V(20, 20), V(30, 20), V(20, 30)}, 3, nullptr, Color::White, Rect(0, 0, 10, 10));
    // The clip's last column and row are never drawn: a triangle beyond them is dropped too.
    Draw({V(10.5f, 0), V(30, 0), V(30, 9)}, 3, nullptr, Color::White, Rect(0, 0, 11, 10));
    // An empty clip rectangle.
    Draw({V(0, 0), V(9, 0), V(0, 9)}, 3, nullptr, Color::White, Rect(0, 0, 0, 10));
    // A single check after all three draws covers them together: any one of them calling a fill
    // fails it.
    EXPECT_TRUE(fills.Calls().empty());
}

TEST(RasterFrontEnd, TriangleWithANonFiniteVertexIsDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto texture = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    struct Case {
        const char* name;
        TriVertex bad;
        bool textured;
        // The strip is triangles {0, 1, 2} and {1, 3, 2}; only the second uses the bad fourth
        // vertex.
        std::size_t expectedCalls; // of the strip's two triangles, the second has the bad vertex
    };
    const Case cases[] = {
        {"x not a number", V(nan, 9), false, 1},
        {"y infinite", V(9, -inf), false, 1},
        {"u not a number", V(9, 9, nan, 0.5f), true, 1},
        {"v infinite", V(9, 9, 0.5f, inf), true, 1},
        // Without a texture u and v are never read.
        {"u not a number, untextured", V(9, 9, nan, 0.5f), false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTriangleFills fills;
        // The texture is passed only in the textured cases, since u and v are checked only when a
        // texture is drawn.
        Draw({V(1, 1), V(9, 1), V(1, 9), c.bad}, 4, c.textured ? texture.get() : nullptr);
        ASSERT_EQ(fills.Calls().size(), c.expectedCalls);
        // The remaining call is the first triangle, whose second vertex is (9, 1); the second
        // triangle's would be the bad vertex.
        EXPECT_EQ(fills.Calls()[0].mVertices[1].x, Fixed(9));
    }
}

TEST(RasterFrontEnd, NullSlotIsSkipped)
{
    RecordingTriangleFills fills;
    const int slot = 4; // group 0, untextured, vertex colours
    // With its slot empty, the draw must neither call anything nor fail.
    gTriangleFills[slot] = nullptr;
    Draw({V(1, 1), V(9, 1), V(1, 9)}, 3);
    EXPECT_TRUE(fills.Calls().empty());
    // Slot 36, group 1 with the same features, now holds the recorder installed for 37. A record
    // of 37 therefore shows the front end called whatever pointer sits at 36, and that only slot 4
    // was skipped.
    gTriangleFills[slot + 32] = gTriangleFills[slot + 33]; // the recorder of slot 37
    Draw({V(1, 1), V(9, 1), V(1, 9)}, 3, nullptr, Color::White, kWideClip, false, true, 0x888);
    ASSERT_EQ(fills.Calls().size(), 1u);
    EXPECT_EQ(fills.Calls()[0].mSlot, 37);
}

// ---- Conversion -----------------------------------------------------------------------------

TEST(RasterFrontEnd, VerticesBecomeFixedPointTruncatedTowardZero)
{
    // u and v scale by the texture's width and height into 16.16: with width 8, u = 0.5 gives 4 <<
    // 16; with height 4, v = 0.25 gives 1 << 16; u = -0.125 gives -(1 << 16).
    auto texture = MakeFilledMemoryImage(0xFFFFFFFFu, 8, 4);
    const std::vector<TriVertex> triangle = {
        V(-3.3f, 2.75f, 0.5f, 0.25f, 0x80FF4001u),
        V(10.5f, -0.1f, 1.0f, 1.0f, 0x00000000u),
        V(4.0f, 7.999f, -0.125f, 0.0f, 0xFFFFFFFFu),
    };
    struct Expected {
        std::int32_t x, y, u, v, a, r, g, b;
    };
    // Positions truncate toward zero: 7.999f times 65536 is about 524222.5, giving 524222; -0.1f
    // gives -6553. Colour 0x80FF4001 splits into a 128, r 255, g 64, b 1.
    const Expected expected[3] = {
        {-216268, 180224, 4 << 16, 1 << 16, 128 << 16, 255 << 16, 64 << 16, 1 << 16},
        {688128, -6553, 8 << 16, 4 << 16, 0, 0, 0, 0},
        {262144, 524222, -(1 << 16), 0, 255 << 16, 255 << 16, 255 << 16, 255 << 16},
    };
    struct Case {
        const char* name;
        bool textured;
        bool vertexColors;
    };
    const Case cases[] = {
        {"textured with vertex colours", true, true},
        {"textured", true, false},
        {"vertex colours only", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTriangleFills fills;
        Draw(triangle, 3, c.textured ? texture.get() : nullptr, Color::White, kWideClip, false,
             c.vertexColors);
        ASSERT_EQ(fills.Calls().size(), 1u);
        for (int i = 0; i < 3; ++i) {
            const RasterVertex& r = fills.Calls()[0].mVertices[i];
            const Expected& e = expected[i];
            SCOPED_TRACE("vertex " + std::to_string(i));
            EXPECT_EQ(r.x, e.x);
            EXPECT_EQ(r.y, e.y);
            // Fields of a feature that is off come out as zero rather than as converted values.
            EXPECT_EQ(r.u, c.textured ? e.u : 0);
            EXPECT_EQ(r.v, c.textured ? e.v : 0);
            EXPECT_EQ(r.a, c.vertexColors ? e.a : 0);
            EXPECT_EQ(r.r, c.vertexColors ? e.r : 0);
            EXPECT_EQ(r.g, c.vertexColors ? e.g : 0);
            EXPECT_EQ(r.b, c.vertexColors ? e.b : 0);
        }
    }
}

TEST(RasterFrontEnd, TextureCoordinatesBeyondTheFixedRangeAreClamped)
{
    auto texture = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    RecordingTriangleFills fills;
    // Scaled by the width 4, u = 1e20 and 3e9 exceed the 16.16 range, and v = -1e20 falls below
    // it.
    Draw({V(1, 1, 1e20f, -1e20f), V(9, 1, 0.5f, 0.5f), V(1, 9, 3e9f, 0.5f)}, 3, texture.get());
    ASSERT_EQ(fills.Calls().size(), 1u);
    const RecordedFill& call = fills.Calls()[0];
    // INT32_MAX is not a float; the nearest float below 2^31 is 2^31 - 128, which is max - 127, so
    // a clamp done in float may land there.
    EXPECT_GE(call.mVertices[0].u, std::numeric_limits<std::int32_t>::max() - 127);
    // -2^31 is exactly representable, so the low clamp is exact.
    EXPECT_EQ(call.mVertices[0].v, std::numeric_limits<std::int32_t>::min());
    // An in-range value is untouched: 0.5 times 4 gives 2 << 16.
    EXPECT_EQ(call.mVertices[1].u, 2 << 16);
    EXPECT_GE(call.mVertices[2].u, std::numeric_limits<std::int32_t>::max() - 127);
}

TEST(RasterFrontEnd, TextureRecordDescribesTheTexture)
{
    struct Case {
        int width, height, shift;
    };
    // The listed shifts agree with 16 minus the floor of log2 of the width: width 10 gives 16 - 3
    // = 13, width 3 gives 15, and the height plays no part in these cases.
    const Case cases[] = {{1, 1, 16}, {2, 3, 15}, {3, 2, 15}, {8, 4, 13}, {10, 7, 13},
                          {256, 1, 8}, {1024, 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto texture = MakeFilledMemoryImage(0xFF123456u, c.width, c.height);
        RecordingTriangleFills fills;
        Draw({V(1, 1), V(9, 1), V(1, 9)}, 3, texture.get());
        ASSERT_EQ(fills.Calls().size(), 1u);
        const RasterTexture& t = fills.Calls()[0].mTexture;
        EXPECT_EQ(t.bits, texture->GetBits());
        EXPECT_EQ(t.shift, c.shift);
        // uMax and vMax are the last texel's column and row in 16.16.
        EXPECT_EQ(t.uMax, (c.width - 1) << 16);
        EXPECT_EQ(t.vMax, (c.height - 1) << 16);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.pixelCount, c.width * c.height);
    }
}

TEST(RasterFrontEnd, ColourBitsAndPitchArePassedAsGiven)
{
    RecordingTriangleFills fills;
    std::uint16_t dummy = 0;
    // The Color arguments are red, green, blue, alpha. An odd pitch of 1001 shows the pitch is not
    // rounded; dummy is compared only as a pointer.
    Draw({V(1, 1), V(9, 1), V(1, 9)}, 3, nullptr, Color(10, 20, 30, 40), kWideClip, false, true,
         0x565, &dummy, 1001);
    ASSERT_EQ(fills.Calls().size(), 1u);
    const RecordedFill& call = fills.Calls()[0];
    EXPECT_EQ(call.mColor.alpha, 40);
    EXPECT_EQ(call.mColor.red, 10);
    EXPECT_EQ(call.mColor.green, 20);
    EXPECT_EQ(call.mColor.blue, 30);
    EXPECT_EQ(call.mBits, &dummy);
    EXPECT_EQ(call.mPitch, 1001);
}

// ---- Slot choice ----------------------------------------------------------------------------

enum class Tex { None, Opaque, Transparent, Alpha };

// Read together, the expected slots split as a group per format times 32 (0x8888, 0 and unknown
// codes 0, 0x888 1, 0x565 2, 0x555 3) plus 16 for a texture, 8 for blending, 4 for vertex colours,
// 2 for modulation and 1 for smoothing: 121 = 96 + 16 + 8 + 1.
TEST(RasterFrontEnd, SlotFollowsFormatAndFeatures)
{
    struct Case {
        const char* name;
        int formatCode;
        Tex texture;
        bool smooth;
        bool vertexColors;
        Color color;
        int slot;
    };
    const Color tint(255, 255, 255, 254);
    const Case cases[] = {
        {"plain untextured", 0x8888, Tex::None, false, false, Color::White, 0},
        {"unknown code uses the ARGB group", 0x4444, Tex::None, false, true, Color::White, 4},
        {"code 0 uses the ARGB group", 0, Tex::Opaque, false, false, Color::White, 16},
        {"XRGB, vertex colours, alpha 254 modulates", 0x888, Tex::None, false, true, tint, 38},
        {"565 opaque texture", 0x565, Tex::Opaque, false, false, Color::White, 80},
        {"555 opaque texture, smooth blends", 0x555, Tex::Opaque, true, false, Color::White, 121},
        {"transparent texture blends", 0x8888, Tex::Transparent, false, false, Color::White, 24},
        {"alpha texture, all features", 0x8888, Tex::Alpha, true, true, tint, 31},
        {"opaque texture, tint alpha 128 does not blend", 0x888, Tex::Opaque, false, false,
         Color(255, 255, 255, 128), 50},
        {"untextured smooth sets only the filter bit", 0x8888, Tex::None, true, true,
         Color::White, 5},
        {"565 untextured modulated", 0x565, Tex::None, false, true, Color(0, 0, 0), 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MemoryImage> texture;
        if (c.texture == Tex::Opaque)
            texture = MakeFilledMemoryImage(0xFF808080u, 2, 2);
        else if (c.texture == Tex::Transparent)
            texture = MakeFilledMemoryImage(0x00808080u, 2, 2);
        else if (c.texture == Tex::Alpha)
            texture = MakeFilledMemoryImage(0x80808080u, 2, 2);
        RecordingTriangleFills fills;
        // Every draw mode must pick the same slot, so the mode plays no part in the choice for
        // these cases.
        for (int drawMode : {0, 1, 2})
            RasterizeTriangles(std::vector<TriVertex>{V(1, 1), V(9, 1), V(1, 9)}.data(), 3,
                               texture.get(), c.color, drawMode, kWideClip, nullptr, 40,
                               c.formatCode, c.smooth, c.vertexColors);
        ASSERT_EQ(fills.Calls().size(), 3u);
        for (const RecordedFill& call : fills.Calls())
            EXPECT_EQ(call.mSlot, c.slot);
    }
}

TEST(RasterFrontEnd, TextureFlagsAreAnalysedEvenForTooShortAStrip)
{
    // SetBits with true analyses the pixels for alpha; with false the old flags stay, so mHasAlpha
    // is still false though the texels are translucent.
    auto texture = std::make_unique<MemoryImage>(nullptr);
    const std::vector<std::uint32_t> opaque(4, 0xFF000000u);
    texture->SetBits(opaque.data(), 2, 2, true);
    ASSERT_FALSE(texture->mHasAlpha);
    const std::vector<std::uint32_t> translucent(4, 0x80000000u);
    texture->SetBits(translucent.data(), 2, 2, false); // flags left stale
    ASSERT_FALSE(texture->mHasAlpha);

    RecordingTriangleFills fills;
    // Two vertices make no triangle, yet the draw must still bring the texture's flags up to date.
    Draw({V(1, 1), V(9, 1)}, 2, texture.get());
    EXPECT_TRUE(texture->mHasAlpha);
    EXPECT_TRUE(fills.Calls().empty());
}

TEST(RasterFrontEnd, TextureWithoutPixelsDrawsNothing)
{
    auto texture = std::make_unique<MemoryImage>(nullptr);
    // A width of zero leaves the texture without pixels.
    texture->Create(0, 4);
    RecordingTriangleFills fills;
    Draw({V(1, 1), V(9, 1), V(1, 9)}, 3, texture.get());
    EXPECT_TRUE(fills.Calls().empty());
}

// ---- With the real fills --------------------------------------------------------------------

TEST(RasterFrontEnd, TableHoldsTheEmptyFillAndSharedMembers)
{
    // Rebuilds the real table, replacing whatever earlier recording cases left in it.
    InitTriangleRasterizers();
    for (int group = 0; group < 4; ++group) {
        SCOPED_TRACE("group " + std::to_string(group));
        const TriangleFill* g = &gTriangleFills[group * 32];
        // These are the untextured slots without the vertex-colour bit 4; whatever blending,
        // modulation or smoothing asks, they hold the empty fill.
        for (int slot : {0, 1, 2, 3, 8, 9, 10, 11})
            EXPECT_EQ(g[slot], &EmptyTriangleFill) << slot;
        for (int slot = 0; slot < 32; ++slot)
            EXPECT_NE(g[slot], nullptr) << slot;
        // For untextured slots the blend and smoothing bits share a fill (12 and 13 with 4, 14 and
        // 15 with 6); only modulation, bit 2, picks a different one.
        for (int slot : {5, 12, 13})
            EXPECT_EQ(g[slot], g[4]) << slot;
        for (int slot : {7, 14, 15})
            EXPECT_EQ(g[slot], g[6]) << slot;
        EXPECT_NE(g[4], g[6]);
        // All 16 textured slots of a group hold distinct fills, none of them empty.
        const std::set<TriangleFill> textured(g + 16, g + 32);
        EXPECT_EQ(textured.size(), 16u);
        EXPECT_EQ(textured.count(&EmptyTriangleFill), 0u);
    }
    // ARGB and XRGB share the unmodulated opaque textured fills, 16 and 17, but not the modulated
    // one, 18.
    EXPECT_EQ(gTriangleFills[16], gTriangleFills[48]);
    EXPECT_EQ(gTriangleFills[17], gTriangleFills[49]);
    EXPECT_NE(gTriangleFills[18], gTriangleFills[50]);
}

// A destination of one of the four formats, every pixel a marker value.
struct Destination {
    int formatCode;
    int width;
    int height;
    int bytesPerPixel;
    std::vector<std::uint8_t> bytes;

    // 565 and 555 take two bytes a pixel and every other code four; rows are packed with no
    // padding.
    Destination(int code, int w, int h, std::uint32_t marker)
        : formatCode(code), width(w), height(h),
          bytesPerPixel(code == 0x565 || code == 0x555 ? 2 : 4),
          bytes(std::size_t(w) * std::size_t(h) * std::size_t(bytesPerPixel))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, marker);
    }
    std::int32_t Pitch() const { return width * bytesPerPixel; }
    std::uint32_t Get(int x, int y) const
    {
        return testing::LoadPixel(&bytes[Offset(x, y)], bytesPerPixel);
    }
    void Set(int x, int y, std::uint32_t value)
    {
        testing::StorePixel(&bytes[Offset(x, y)], bytesPerPixel, value);
    }
    std::size_t Offset(int x, int y) const
    {
        // Row-major: row y starts y * width pixels into the buffer.
        return (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(bytesPerPixel);
    }
};

struct FormatCase {
    const char* name;
    int code;
    std::uint32_t marker; // a value no draw of these tests produces
};
// Each marker fits its format's pixel size: 32 bits for ARGB and XRGB, 16 bits for 565 and 555.
const FormatCase kFormats[] = {
    {"ARGB", 0x8888, 0x12345678u},
    {"XRGB", 0x888, 0x12345678u},
    {"565", 0x565, 0x1234u},
    {"555", 0x555, 0x1234u},
};

TEST(RasterFrontEnd, TriangleOverTheWholeClipFillsAllButItsLastColumnAndRow)
{
    InitTriangleRasterizers();
    const Rect clip(2, 3, 10, 6); // columns 2..11, rows 3..8
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        Destination dest(f.code, 16, 12, f.marker);
        // Vertices far outside the clip mean the clipped polygon is the whole clip rectangle.
        const std::vector<TriVertex> cover = {V(-100, -100, 0, 0, 0xFFFF0000u),
                                              V(300, -100, 0, 0, 0xFFFF0000u),
                                              V(-100, 300, 0, 0, 0xFFFF0000u)};
        RasterizeTriangles(cover.data(), 3, nullptr, Color::White, 0, clip, dest.bytes.data(),
                           dest.Pitch(), f.code, false, true);
        for (int y = 0; y < dest.height; ++y) {
            for (int x = 0; x < dest.width; ++x) {
                // The last column, 11, and the last row, 8, stay undrawn; so only columns 2..10
                // and rows 3..7 change.
                const bool drawn = x >= 2 && x <= 10 && y >= 3 && y <= 7;
                EXPECT_EQ(dest.Get(x, y) != f.marker, drawn) << x << ", " << y;
            }
        }
    }
}

TEST(RasterFrontEnd, HugeCoordinatesNeverDrawOutsideTheClip)
{
    InitTriangleRasterizers();
    // Rect(4, 4, 8, 8) spans 4..11, and its last column and row are not drawn.
    const Rect clip(4, 4, 8, 8); // drawable columns and rows 4..10
    struct Case {
        const char* name;
        std::vector<TriVertex> triangle;
    };
    const Case cases[] = {
        // The cut at the right bound comes out at x = 0 in float: far left of the clip.
        {"far right", {V(1e30f, 6, 0, 0, 0xFFFF0000u), V(5, 5, 0, 0, 0xFFFF0000u),
                       V(7, 8, 0, 0, 0xFFFF0000u)}},
        {"far below", {V(6, 1e30f, 0, 0, 0xFFFF0000u), V(5, 5, 0, 0, 0xFFFF0000u),
                       V(7, 8, 0, 0, 0xFFFF0000u)}},
        {"far on both sides", {V(-1e30f, 6, 0, 0, 0xFFFF0000u), V(1e30f, 5, 0, 0, 0xFFFF0000u),
                               V(7, 9e29f, 0, 0, 0xFFFF0000u)}},
        // Differences that overflow make cut points that are not numbers.
        {"at the ends of the float range", {V(-3e38f, 6, 0, 0, 0xFFFF0000u),
                                            V(3e38f, 5, 0, 0, 0xFFFF0000u),
                                            V(7, 3e38f, 0, 0, 0xFFFF0000u)}},
        {"thin and long", {V(-3e9f, 7.2f, 0, 0, 0xFFFF0000u), V(3e9f, 7.3f, 0, 0, 0xFFFF0000u),
                           V(-3e9f, 7.9f, 0, 0, 0xFFFF0000u)}},
        {"beyond the fixed range", {V(40000, 40000, 0, 0, 0xFFFF0000u),
                                    V(-40000, 5, 0, 0, 0xFFFF0000u),
                                    V(5, -40000, 0, 0, 0xFFFF0000u)}},
    };
    for (const FormatCase& f : kFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            Destination dest(f.code, 16, 16, f.marker);
            RasterizeTriangles(c.triangle.data(), 3, nullptr, Color::White, 0, clip,
                               dest.bytes.data(), dest.Pitch(), f.code, false, true);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // Only pixels outside the clip are checked; inside, whatever these degenerate
                    // triangles draw is accepted.
                    if (x < 4 || x > 10 || y < 4 || y > 10) {
                        EXPECT_EQ(dest.Get(x, y), f.marker) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(RasterFrontEnd, UntexturedWithoutVertexColoursDrawsNothing)
{
    InitTriangleRasterizers();
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        Destination dest(f.code, 8, 8, f.marker);
        const std::vector<TriVertex> cover = {V(-10, -10, 0, 0, 0xFFFF0000u),
                                              V(30, -10, 0, 0, 0xFFFF0000u),
                                              V(-10, 30, 0, 0, 0xFFFF0000u)};
        // Untextured with vertex colours off selects one of the empty slots, so the solid colour
        // must reach no pixel.
        RasterizeTriangles(cover.data(), 3, nullptr, Color(200, 10, 10), 0, Rect(0, 0, 8, 8),
                           dest.bytes.data(), dest.Pitch(), f.code, false, false);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(dest.Get(x, y), f.marker) << x << ", " << y;
    }
}

// Whether the integer point (x, y) lies inside the convex polygon by at least margin.
bool InsideConvex(const std::vector<TriVertex>& polygon, double x, double y, double margin)
{
    // The sign of the first edge's distance fixes the winding, so either vertex order works.
    double sign = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TriVertex& a = polygon[i];
        const TriVertex& b = polygon[(i + 1) % polygon.size()];
        const double ex = double(b.mX) - a.mX, ey = double(b.mY) - a.mY;
        // The cross product divided by the edge length is the signed distance from the edge's line
        // to (x, y).
        const double cross = (ex * (y - a.mY) - ey * (x - a.mX)) / std::hypot(ex, ey);
        if (sign == 0.0)
            sign = cross > 0 ? 1.0 : -1.0;
        // A point within margin of any edge, or on its outer side, counts as outside.
        if (cross * sign < margin)
            return false;
    }
    return true;
}

TEST(RasterFrontEnd, StripSharingAClippedEdgeCoversEveryPixelOnce)
{
    InitTriangleRasterizers();
    // Translucent white texels blend, so a pixel drawn twice would come out lighter.
    auto texture = MakeFilledMemoryImage(0x80FFFFFFu, 1, 1);
    // The shared diagonal (second and third vertex) crosses the clip's right and bottom bounds.
    const std::vector<TriVertex> strip = {V(-7.3f, 2.2f, 0.5f, 0.5f), V(30.6f, 4.1f, 0.5f, 0.5f),
                                          V(-3.9f, 27.7f, 0.5f, 0.5f),
                                          V(25.2f, 29.9f, 0.5f, 0.5f)};
    // The strip's vertex order 0, 1, 2, 3 zigzags; 0, 1, 3, 2 walks the quad's boundary, as
    // InsideConvex needs.
    const std::vector<TriVertex> outline = {strip[0], strip[1], strip[3], strip[2]};
    const Rect clip(1, 1, 20, 14); // bounds 1..20, 1..14
    // Opaque black for the 32-bit formats and zero for the 16-bit ones, both values the blended
    // white cannot produce.
    const std::uint32_t background[] = {0xFF000000u, 0xFF000000u, 0x0000u, 0x0000u};
    for (int k = 0; k < 4; ++k) {
        const FormatCase& f = kFormats[k];
        SCOPED_TRACE(f.name);
        Destination dest(f.code, 24, 18, background[k]);
        RasterizeTriangles(strip.data(), 4, texture.get(), Color::White, 0, clip,
                           dest.bytes.data(), dest.Pitch(), f.code, false, false);
        std::uint32_t once = 0;
        bool seen = false;
        for (int y = 0; y < dest.height; ++y) {
            for (int x = 0; x < dest.width; ++x) {
                const std::uint32_t value = dest.Get(x, y);
                // The clip's bounds are 1..20 and 1..14, but its last column and row stay undrawn.
                const bool inClip = x >= 1 && x <= 19 && y >= 1 && y <= 13;
                if (!inClip) {
                    EXPECT_EQ(value, background[k]) << x << ", " << y;
                    continue;
                }
                // The 0.01 margin leaves pixels lying on the outline free to be drawn or not; only
                // those clearly inside must be.
                if (InsideConvex(outline, x, y, 0.01)) {
                    EXPECT_NE(value, background[k]) << "gap at " << x << ", " << y;
                }
                if (value == background[k])
                    continue;
                if (!seen) {
                    // The first drawn value becomes the reference every other drawn pixel must
                    // equal.
                    once = value;
                    seen = true;
                }
                EXPECT_EQ(value, once) << "drawn twice at " << x << ", " << y;
            }
        }
        // Guards against a pass in which nothing was drawn at all.
        EXPECT_TRUE(seen);
    }
}

} } // namespace
} // namespace Zest
