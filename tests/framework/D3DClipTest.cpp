/*
 * Tests the clipping helpers. It covers interpolating one vertex along an edge, clipping an edge
 * against a minimum or maximum bound on one coordinate, and clipping whole polygons to a rectangle
 * or to unit texture coordinates. It also covers the growable vertex list and turning strip, fan
 * and list vertex counts into triangle indices. The helpers At, Polygon and Area build vertices
 * and lists and measure results, so that clipped shapes can be checked by area and bounds instead
 * of exact vertex order.
 */
#include "framework/display/D3DClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/graphics/Rect.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Gives a vertex at a screen position with opaque white and zero texture coordinates unless told
// otherwise; tests that care about depth, rhw or specular set them afterwards.
D3DVertex At(float x, float y, std::uint32_t color = 0xFFFFFFFF, float u = 0, float v = 0)
{
    return MakeD3DVertex(x, y, color, u, v);
}

VertexList Polygon(std::initializer_list<D3DVertex> vertices)
{
    VertexList list;
    for (const D3DVertex& v : vertices)
        list.Append(v);
    return list;
}

// Shoelace formula. Each vertex is paired with the next, and the modulo wraps the last vertex back
// to the first. The absolute value makes either winding give the same area. For example, the
// square (0,0),(5,0),(5,5),(0,5) sums to 50, giving 25. An empty list skips the loop and gives 0.
double Area(const VertexList& polygon)
{
    double twice = 0;
    for (std::int32_t i = 0; i < polygon.Count(); ++i) {
        const D3DVertex& a = polygon[i];
        const D3DVertex& b = polygon[(i + 1) % polygon.Count()];
        twice += double(a.sx) * b.sy - double(b.sx) * a.sy;
    }
    return std::fabs(twice) / 2;
}

// ---- Interpolation -------------------------------------------------------------------------

TEST(D3DClipInterpolate, AFadeCutHalfwayTruncatesEveryChannel)
{
    D3DVertex a = At(0, 0, 0xFF000000, 0, 0);
    a.sz = 0.25f;
    a.rhw = 0.5f;
    a.specular = 0x11223344;
    const D3DVertex b = At(10, 20, 0x00FFFFFF, 1, 0.5f);
    VertexList out;
    // Cutting a to b at x = 5 gives t = 0.5. Each colour channel truncates: 0xFF toward 0x00 and
    // 0x00 toward 0xFF both land on 127.5, which becomes 0x7F. Position and texture coordinates
    // are halved exactly: y 20 gives 10, tv 0.5 gives 0.25.
    ClipEdgeMax(D3DCoordX, 5.0f, a, b, out);
    ASSERT_EQ(out.Count(), 1);
    const D3DVertex& v = out[0];
    EXPECT_EQ(v.color, 0x7F7F7F7Fu);
    EXPECT_FLOAT_EQ(v.sx, 5.0f);
    EXPECT_FLOAT_EQ(v.sy, 10.0f);
    EXPECT_FLOAT_EQ(v.tu, 0.5f);
    EXPECT_FLOAT_EQ(v.tv, 0.25f);
    // Depth, rhw and specular are the first vertex's.
    EXPECT_FLOAT_EQ(v.sz, 0.25f);
    EXPECT_FLOAT_EQ(v.rhw, 0.5f);
    EXPECT_EQ(v.specular, 0x11223344u);

    // A fall and a rise in the same colour.
    EXPECT_EQ(InterpolateVertex(At(0, 0, 0x10F00080), At(1, 0, 0x20100081), 0.25f).color, 0x14B80080u);
    // Equal end colours come back unchanged at any t, so interpolation adds no rounding drift.
    EXPECT_EQ(InterpolateVertex(At(0, 0, 0xAB123456), At(1, 0, 0xAB123456), 0.7f).color, 0xAB123456u);
}

TEST(D3DClipInterpolate, CoordinatesByIndex)
{
    D3DVertex v = At(1, 2, 0, 4, 5);
    v.sz = 3;
    // Indices 0 to 4 read sx, sy, sz, tu, tv, which are given the values 1 to 5 so index k reads k
    // + 1. Any index outside that range reads 0.
    for (std::int32_t k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(GetVertexCoord(v, k), float(k + 1)) << k;
    EXPECT_FLOAT_EQ(GetVertexCoord(v, 5), 0.0f);
    EXPECT_FLOAT_EQ(GetVertexCoord(v, -1), 0.0f);
}

// ---- Edges and polygons --------------------------------------------------------------------

TEST(D3DClipEdges, EachCaseOfAnEdgeAgainstABound)
{
    // Each case clips the edge a to b on x against the bound 0 and lists the sx values appended.
    // Both inside appends b. Leaving appends only the crossing. Entering appends the crossing,
    // then b. On the min side a vertex exactly on the bound is inside; on the max side it is
    // outside.
    struct Case {
        const char* name;
        float ax, bx;
        bool max;
        std::vector<float> expected; // sx of what is appended
    } const cases[] = {
        {"min both inside", 2, 3, false, {3}},
        {"min leaving", 2, -2, false, {0}},
        {"min entering", -2, 2, false, {0, 2}},
        {"min both outside", -3, -1, false, {}},
        {"min on the bound is inside", 0, 0, false, {0}},
        {"max both inside", -2, -1, true, {-1}},
        {"max leaving", -2, 2, true, {0}},
        {"max entering", 2, -2, true, {0, -2}},
        {"max on the bound is outside", 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        VertexList out;
        if (c.max)
            ClipEdgeMax(D3DCoordX, 0.0f, At(c.ax, 0), At(c.bx, 0), out);
        else
            ClipEdgeMin(D3DCoordX, 0.0f, At(c.ax, 0), At(c.bx, 0), out);
        ASSERT_EQ(out.Count(), std::int32_t(c.expected.size())) << c.name;
        for (std::int32_t i = 0; i < out.Count(); ++i)
            EXPECT_FLOAT_EQ(out[i].sx, c.expected[std::size_t(i)]) << c.name;
    }
}

// The square spans -5..5 and the clip spans 0..10, so the overlap is the 5 by 5 corner square,
// area 25.
TEST(D3DClipPolygon, ASquareOverTheCornerKeepsTheOverlap)
{
    const VertexList square = Polygon({At(-5, -5), At(5, -5), At(5, 5), At(-5, 5)});
    VertexList out;
    ASSERT_TRUE(ClipPolygonToRect(square, Rect(0, 0, 10, 10), out));
    EXPECT_NEAR(Area(out), 25.0, 1e-4);
    for (std::int32_t i = 0; i < out.Count(); ++i) {
        EXPECT_GE(out[i].sx, 0.0f);
        EXPECT_LE(out[i].sx, 5.0f);
        EXPECT_GE(out[i].sy, 0.0f);
        EXPECT_LE(out[i].sy, 5.0f);
    }
}

TEST(D3DClipPolygon, APolygonOutsideOrTooSmallGivesNothing)
{
    VertexList out;
    const VertexList right = Polygon({At(20, 0), At(30, 0), At(30, 5)});
    EXPECT_FALSE(ClipPolygonToRect(right, Rect(0, 0, 10, 10), out));
    EXPECT_EQ(out.Count(), 0);
    // Starting exactly on the right edge is outside too.
    const VertexList onEdge = Polygon({At(10, 0), At(12, 0), At(10, 5)});
    EXPECT_FALSE(ClipPolygonToRect(onEdge, Rect(0, 0, 10, 10), out));

    // A polygon of one vertex has no edges to clip, so nothing is appended.
    const VertexList single = Polygon({At(1, 1)});
    ClipPolygonMin(D3DCoordX, 0.0f, single, out);
    EXPECT_EQ(out.Count(), 0);
}

// Rect(10, 20, 100, 50) contains x in [10, 110) and y in [20, 70). Only the third corner varies;
// each case sits just inside or on one bound.
TEST(D3DClipPolygon, ACornerOnTheRightOrBottomEdgeIsOutside)
{
    const Rect clip(10, 20, 100, 50);
    struct Case {
        float x, y;
        bool inside;
    } const cases[] = {
        {10, 20, true},  {109.9f, 69.9f, true}, {110, 30, false},
        {50, 70, false}, {9.99f, 30, false},    {50, 19.99f, false},
    };
    for (const Case& c : cases) {
        const D3DVertex quad[4] = {At(50, 30), At(60, 30), At(c.x, c.y), At(50, 40)};
        EXPECT_EQ(VerticesInside(quad, 4, clip), c.inside) << c.x << ", " << c.y;
    }
}

TEST(D3DClipPolygon, TextureCoordinatesCutToTheUnitSquare)
{
    // u runs -0.5..1.5 over x 0..20: the unit part is x 5..15.
    VertexList quad = Polygon({At(0, 0, 0xFFFFFFFF, -0.5f, 0), At(20, 0, 0xFFFFFFFF, 1.5f, 0),
                               At(20, 10, 0xFFFFFFFF, 1.5f, 1), At(0, 10, 0xFFFFFFFF, -0.5f, 1)});
    ClipToUnitTexCoords(quad);
    ASSERT_GT(quad.Count(), 2);
    // The part with tu in 0..1 is x 5..15 over the full height 0..10, an area of 100.
    EXPECT_NEAR(Area(quad), 100.0, 1e-3);
    for (std::int32_t i = 0; i < quad.Count(); ++i) {
        EXPECT_GE(quad[i].tu, 0.0f);
        EXPECT_LE(quad[i].tu, 1.0f);
        EXPECT_NEAR(quad[i].sx, 5.0f + 10.0f * quad[i].tu, 1e-4);
    }

    // Here u runs only over 1.5..2, wholly outside the unit range, so clipping empties the list.
    VertexList beside = Polygon({At(0, 0, 0, 1.5f, 0), At(1, 0, 0, 2.0f, 0), At(1, 1, 0, 2.0f, 1)});
    ClipToUnitTexCoords(beside);
    EXPECT_EQ(beside.Count(), 0);
}

// ---- Vertex lists --------------------------------------------------------------------------

TEST(D3DVertexList, GrowsPastItsRoomAndCopiesKeepEveryVertex)
{
    VertexList list;
    for (int i = 0; i < 250; ++i)
        list.Append(At(float(i), float(-i)));
    ASSERT_EQ(list.Count(), 250);
    VertexList copy = list;
    VertexList small = Polygon({At(1, 1)});
    // Assigning a 250-vertex list over a one-vertex list must bring all 250 across.
    small = list;
    for (int i = 0; i < 250; ++i) {
        EXPECT_FLOAT_EQ(list[i].sx, float(i));
        EXPECT_FLOAT_EQ(copy[i].sy, float(-i));
        EXPECT_FLOAT_EQ(small[i].sx, float(i));
    }
    // Reserving less room than the list holds leaves its count as it is.
    list.Reserve(10);
    EXPECT_EQ(list.Count(), 250);
}

// ---- Triangle indices ----------------------------------------------------------------------

TEST(D3DTriangleIndices, StripsFansAndListsBecomeTriangles)
{
    std::vector<std::int32_t> out;
    StripToTriangles(4, out);
    // Strips alternate winding, so each odd triangle has its first two indices swapped: 1,2,3
    // becomes 2,1,3, while the third triangle 2,3,4 keeps its order.
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 1, 2, 2, 1, 3}));
    StripToTriangles(5, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    FanToTriangles(5, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    // Seven list vertices make two whole triangles; the seventh is dropped.
    ListToTriangles(7, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    // Fewer than three vertices make no triangle. The output already holds indices from the
    // earlier calls, so this also shows each call replaces rather than appends.
    for (const std::int32_t n : {0, 1, 2}) {
        StripToTriangles(n, out);
        EXPECT_TRUE(out.empty());
        FanToTriangles(n, out);
        EXPECT_TRUE(out.empty());
    }
}

} } // namespace
} // namespace Zest
