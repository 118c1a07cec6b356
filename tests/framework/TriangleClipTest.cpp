// The rasterizer's clipper: triangles cut against four inclusive float bounds, cut points taken
// from a per-thread pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "framework/raster/Raster.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Inclusive clip bounds; the defaults make the square 0 to 10 on both axes.
struct Bounds {
    float left = 0.0f;
    float right = 10.0f;
    float top = 0.0f;
    float bottom = 10.0f;
};

// Builds a TriVertex; here the colour comes before u and v, unlike the record's field order.
TriVertex V(float x, float y, std::uint32_t color = 0, float u = 0.0f, float v = 0.0f)
{
    return TriVertex{x, y, u, v, color};
}

// The outcome of one ClipTriangle call: the vertex count, the polygon's pointers and how many cut
// records the pool then held.
struct ClipRun {
    int count = 0;
    std::vector<TriVertex*> polygon;
    int poolRecords = 0;
};

// Clips a, b and c and reads the pool count straight after, before another clip can start it
// again. The result pointers may point at the caller's vertices or at pool records.
ClipRun Clip(TriVertex& a, TriVertex& b, TriVertex& c, const Bounds& bounds = {})
{
    TriVertex* triangle[3] = {&a, &b, &c};
    TriVertex* result[kClipListSize];
    ClipRun run;
    run.count = ClipTriangle(triangle, result, bounds.left, bounds.right, bounds.top, bounds.bottom);
    run.poolRecords = ClipVertexCount();
    if (run.count > 0) {
        for (int i = 0; i < run.count; ++i)
            run.polygon.push_back(result[i]);
        EXPECT_EQ(result[run.count], nullptr) << "the polygon must end with a null pointer";
    }
    return run;
}

// Slack absorbs float rounding in cut points computed on a bound.
bool Inside(const TriVertex& v, const Bounds& b, float slack)
{
    return v.mX >= b.left - slack && v.mX <= b.right + slack && v.mY >= b.top - slack &&
           v.mY <= b.bottom + slack;
}

// Twice the signed area of the polygon (shoelace).
double Area2(const std::vector<TriVertex*>& polygon)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TriVertex& p = *polygon[i];
        const TriVertex& q = *polygon[(i + 1) % polygon.size()];
        // A shoelace term. The sum's sign follows the winding, so callers take the absolute value.
        sum += double(p.mX) * q.mY - double(q.mX) * p.mY;
    }
    return sum;
}

TEST(TriangleClip, TriangleInsideComesBackAsTheSamePointersWithoutCuts)
{
    struct Case {
        const char* name;
        TriVertex a, b, c;
    };
    const Case cases[] = {
        {"interior", V(1, 1), V(9, 2), V(4, 8)},
        {"corners on the bounds", V(0, 0), V(10, 0), V(0, 10)},
        {"reversed winding", V(4, 8), V(9, 2), V(1, 1)},
    };
    // Each case is copied, so its vertices have addresses to compare the result against.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRun run = Clip(c.a, c.b, c.c);
        ASSERT_EQ(run.count, 3);
        EXPECT_EQ(run.polygon[0], &c.a);
        EXPECT_EQ(run.polygon[1], &c.b);
        EXPECT_EQ(run.polygon[2], &c.c);
        // No cut was made, so the pool holds nothing.
        EXPECT_EQ(run.poolRecords, 0);
    }
}

TEST(TriangleClip, CornerBeyondTheLeftBoundBecomesAQuadrilateral)
{
    TriVertex a = V(-5, 10, 0xFF000000u, 0.0f, 0.0f);
    TriVertex b = V(20, 0, 0xFFFFFFFFu, 1.0f, 0.0f);
    TriVertex c = V(20, 20, 0xFFFFFFFFu, 1.0f, 1.0f);
    // Only the left bound at 0 can cut; the others are far away.
    const Bounds wide{0.0f, 100.0f, -100.0f, 100.0f};
    const ClipRun run = Clip(a, b, c, wide);
    // Vertex a alone is outside, so its corner is replaced by two cuts: four vertices and two pool
    // records.
    ASSERT_EQ(run.count, 4);
    EXPECT_EQ(run.poolRecords, 2);
    // The cut from a towards b, then b and c, then the cut from a towards c.
    EXPECT_EQ(run.polygon[1], &b);
    EXPECT_EQ(run.polygon[2], &c);
    const TriVertex& ab = *run.polygon[0];
    const TriVertex& ac = *run.polygon[3];
    EXPECT_NE(&ab, &a);
    EXPECT_NE(&ac, &a);
    // t = 5 / 25 along both edges.
    EXPECT_NEAR(ab.mX, 0.0f, 1e-5f);
    EXPECT_NEAR(ab.mY, 8.0f, 1e-5f);
    EXPECT_NEAR(ab.mU, 0.2f, 1e-6f);
    EXPECT_NEAR(ac.mX, 0.0f, 1e-5f);
    EXPECT_NEAR(ac.mY, 12.0f, 1e-5f);
    EXPECT_NEAR(ac.mV, 0.2f, 1e-6f);
    // 255 * 0.2 = 51 (truncated), alpha stays 255.
    EXPECT_EQ(ab.mColor, 0xFF333333u);
    EXPECT_EQ(ac.mColor, 0xFF333333u);
    // The caller's records are never written.
    EXPECT_EQ(a.mX, -5.0f);
    EXPECT_EQ(a.mColor, 0xFF000000u);
}

TEST(TriangleClip, CutByAllFourBoundsKeepsWithinTheLimits)
{
    struct Case {
        const char* name;
        TriVertex a, b, c;
        int expectedCount;
        int expectedCuts;
    };
    const Case cases[] = {
        // Every corner beyond a bound and the square's corner (10, 10) inside: a heptagon.
        {"heptagon", V(-3, 5), V(5, -3), V(14, 14), 7, 8},
        {"reversed heptagon", V(14, 14), V(5, -3), V(-3, 5), 7, 8},
        // A huge triangle holding the whole square: the square's four corners, each a cut point.
        {"covering", V(-100, -100), V(300, -100), V(-100, 300), 4, 8},
        {"thin sliver", V(-5, 4.5f), V(15, 5.0f), V(-5, 5.5f), 4, 4},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const Bounds bounds;
        const ClipRun run = Clip(c.a, c.b, c.c, bounds);
        EXPECT_EQ(run.count, c.expectedCount);
        // Every bound's cuts take new pool records even when a later bound drops earlier cuts, so
        // the covering case keeps 4 vertices but uses 8 records.
        EXPECT_EQ(run.poolRecords, c.expectedCuts);
        // The caps checked for every case: no more than seven vertices and eight pool records.
        EXPECT_LE(run.count, 7);
        EXPECT_LE(run.poolRecords, 8);
        for (TriVertex* v : run.polygon)
            EXPECT_TRUE(Inside(*v, bounds, 1e-4f)) << v->mX << ", " << v->mY;
    }
}

TEST(TriangleClip, HeptagonHasTheAreaOfTheOverlap)
{
    TriVertex a = V(-3, 5), b = V(5, -3), c = V(14, 14);
    const ClipRun run = Clip(a, b, c);
    ASSERT_EQ(run.count, 7);
    // The square less the corner triangle at (0, 0) (legs 2), the wedge at (10, 0) and the
    // wedge at (0, 10), each worked out by hand from the edge equations.
    const double corner = 2.0;                                  // 2 x 2 / 2
    const double topRight = (10.0 - 5.0 - 27.0 / 17.0) * (58.0 / 9.0) / 2.0; // legs 3.41, 6.44
    const double bottomLeft = (58.0 / 9.0) * (10.0 - 5.0 - 27.0 / 17.0) / 2.0;
    // The absolute value drops the winding's sign.
    EXPECT_NEAR(std::fabs(Area2(run.polygon)) / 2.0, 100.0 - corner - topRight - bottomLeft, 1e-3);
}

TEST(TriangleClip, WhollyLeftEndsAfterTheFirstBound)
{
    TriVertex a = V(-9, -50), b = V(-1, 5), c = V(-4, 80);
    // Every result slot starts on the sentinel, so any write would show.
    TriVertex sentinel;
    TriVertex* triangle[3] = {&a, &b, &c};
    TriVertex* result[kClipListSize];
    for (TriVertex*& slot : result)
        slot = &sentinel;
    EXPECT_EQ(ClipTriangle(triangle, result, 0.0f, 10.0f, 0.0f, 10.0f), 0);
    // Clipping against the right bound would have been the first write into the result.
    EXPECT_EQ(result[0], &sentinel);
    // No cuts were made either.
    EXPECT_EQ(ClipVertexCount(), 0);
}

TEST(TriangleClip, NothingLeftGivesZeroForEachBound)
{
    struct Case {
        const char* name;
        TriVertex a, b, c;
    };
    const Case cases[] = {
        {"right", V(11, 0), V(20, 5), V(12, 9)},
        {"above", V(0, -1), V(9, -5), V(4, -0.5f)},
        {"below", V(0, 11), V(9, 15), V(4, 10.5f)},
        {"across a corner, outside it", V(8, -5), V(15, -5), V(15, 2)},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clip(c.a, c.b, c.c).count, 0);
    }
}

TEST(TriangleClip, CutColourChannelsAreTruncated)
{
    struct Case {
        const char* name;
        std::uint32_t outside, inside, expected;
    };
    const Case cases[] = {
        {"black to white", 0xFF000000u, 0xFFFFFFFFu, 0xFF7F7F7Fu},
        {"white to black", 0xFFFFFFFFu, 0xFF000000u, 0xFF7F7F7Fu},
        {"alpha and channels apart", 0x00FF0010u, 0xC800FF11u, 0x647F7F10u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriVertex cut;
        // A cut at x = 1 halfway along (0, 3) to (2, 7) gives y 5, with each channel the mean
        // truncated. 255 / 2 = 127.5 gives 0x7F either way, 0x10 to 0x11 gives 0x10, and alpha 0
        // to 0xC8 gives 0x64.
        CutAtX(V(0, 3, c.outside), V(2, 7, c.inside), 1.0f, cut);
        EXPECT_EQ(cut.mColor, c.expected);
        EXPECT_EQ(cut.mX, 1.0f);
        EXPECT_EQ(cut.mY, 5.0f);
        // The same at y = 1 along the transposed edge.
        CutAtY(V(3, 0, c.outside), V(7, 2, c.inside), 1.0f, cut);
        EXPECT_EQ(cut.mColor, c.expected);
        EXPECT_EQ(cut.mX, 5.0f);
        EXPECT_EQ(cut.mY, 1.0f);
    }
}

TEST(TriangleClip, SharedEdgeGivesTheSameCutInBothTriangles)
{
    // Two triangles sharing the edge p-q, which crosses the left bound, wound opposite ways along it.
    TriVertex p = V(-3.3f, 1.7f, 0xFF102030u, 0.1f, 0.7f);
    TriVertex q = V(7.9f, 8.1f, 0x80FFEEDDu, 0.9f, 0.3f);
    TriVertex r1 = V(8.0f, 1.0f), r2 = V(1.0f, 9.0f);
    const Bounds bounds{0.0f, 100.0f, 0.0f, 100.0f};

    std::vector<TriVertex> first, second;
    const ClipRun a = Clip(p, q, r1, bounds);
    for (TriVertex* v : a.polygon)
        if (v != &q && v != &r1)
            first.push_back(*v);
    const ClipRun b = Clip(q, p, r2, bounds);
    for (TriVertex* v : b.polygon)
        if (v != &q && v != &r2)
            second.push_back(*v);

    // Each has one cut on the shared edge; find it as the cut with the shared edge's colour mix.
    auto onEdge = [&](const std::vector<TriVertex>& cuts) {
        // A point on the line p-q makes the cross product of (v - p) and (q - p) zero.
        for (const TriVertex& v : cuts)
            if (std::fabs((v.mY - p.mY) * (q.mX - p.mX) - (v.mX - p.mX) * (q.mY - p.mY)) < 1e-3f)
                return v;
        ADD_FAILURE() << "no cut on the shared edge";
        return TriVertex{};
    };
    const TriVertex c1 = onEdge(first);
    const TriVertex c2 = onEdge(second);
    // Bit-for-bit equal whichever way round the edge was given, so the two triangles' clipped
    // edges coincide.
    EXPECT_EQ(c1.mX, c2.mX);
    EXPECT_EQ(c1.mY, c2.mY);
    EXPECT_EQ(c1.mU, c2.mU);
    EXPECT_EQ(c1.mV, c2.mV);
    EXPECT_EQ(c1.mColor, c2.mColor);
}

TEST(TriangleClip, VertexOnABoundPassesUnchanged)
{
    TriVertex a = V(0, 5), b = V(10, 0), c = V(10, 10);
    // Vertex a sits exactly on the left bound; the inclusive bound keeps it with no cut.
    const ClipRun run = Clip(a, b, c);
    ASSERT_EQ(run.count, 3);
    EXPECT_EQ(run.polygon[0], &a);
    EXPECT_EQ(run.poolRecords, 0);
}

TEST(TriangleClip, NotANumberCountsAsInside)
{
    // The clipper lets such a vertex through; the front end is the one that drops the triangle.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TriVertex a = V(nan, 5), b = V(9, 1), c = V(9, 9);
    const ClipRun run = Clip(a, b, c);
    // All three come back unchanged, the NaN vertex first.
    ASSERT_EQ(run.count, 3);
    EXPECT_EQ(run.polygon[0], &a);
}

TEST(TriangleClip, OneBoundRoutinesReportTheirCounts)
{
    TriVertex a = V(-2, 0), b = V(4, 0), c = V(4, 6);
    TriVertex* polygon[4] = {&a, &b, &c, nullptr};
    TriVertex* result[kClipListSize];
    TriVertex* triangle[3] = {&a, &b, &c};
    ClipTriangle(triangle, result, -100.0f, 100.0f, -100.0f, 100.0f); // resets the pool

    // Each routine takes the original triangle, not the previous result. Left at 0: a at x = -2 is
    // outside and is replaced by two cuts, giving 4.
    EXPECT_EQ(ClipPolygonLeft(result, polygon, 0.0f), 4);
    EXPECT_EQ(result[4], nullptr);
    // Right at 2: b and c are outside, so a is kept plus two cuts, giving 3.
    EXPECT_EQ(ClipPolygonRight(result, polygon, 2.0f), 3);
    // Top at 3: a and b are above, so c is kept plus two cuts, giving 3.
    EXPECT_EQ(ClipPolygonTop(result, polygon, 3.0f), 3);
    // Bottom at -1: every vertex is below, nothing is left and the list ends at once.
    EXPECT_EQ(ClipPolygonBottom(result, polygon, -1.0f), 0);
    EXPECT_EQ(result[0], nullptr);
    // 2 + 2 + 2 cuts since the reset.
    EXPECT_EQ(ClipVertexCount(), 6);
}

TEST(TriangleClip, PoolAndCounterBelongToTheThread)
{
    TriVertex a = V(-5, 10), b = V(20, 0), c = V(20, 20);
    const Bounds bounds{0.0f, 100.0f, -100.0f, 100.0f};
    const ClipRun run = Clip(a, b, c, bounds);
    ASSERT_EQ(run.poolRecords, 2);
    // A copy to compare with after the other thread's run.
    const TriVertex cutBefore = *run.polygon[0];

    int otherCount = -1;
    std::thread worker([&] {
        TriVertex d = V(-50, 0), e = V(50, -50), f = V(50, 50);
        TriVertex* triangle[3] = {&d, &e, &f};
        TriVertex* result[kClipListSize];
        ClipTriangle(triangle, result, 0.0f, 10.0f, 0.0f, 10.0f);
        otherCount = ClipVertexCount();
    });
    worker.join();

    // The worker saw its own count, while this thread's count and cut record are as they were.
    EXPECT_GT(otherCount, 2);
    EXPECT_EQ(ClipVertexCount(), 2);
    EXPECT_EQ(run.polygon[0]->mX, cutBefore.mX);
    EXPECT_EQ(run.polygon[0]->mY, cutBefore.mY);
}

TEST(TriangleClip, EachTriangleStartsTheCounterAgain)
{
    TriVertex a = V(-5, 10), b = V(20, 0), c = V(20, 20);
    const Bounds bounds{0.0f, 100.0f, -100.0f, 100.0f};
    EXPECT_EQ(Clip(a, b, c, bounds).poolRecords, 2);
    // The second run of the same triangle again counts two, not four: each ClipTriangle starts the
    // count over.
    EXPECT_EQ(Clip(a, b, c, bounds).poolRecords, 2);
    TriVertex d = V(1, 1), e = V(2, 1), f = V(1, 2);
    // An inside triangle counts zero even straight after one that cut.
    EXPECT_EQ(Clip(d, e, f, bounds).poolRecords, 0);
}

} } // namespace
} // namespace Zest
