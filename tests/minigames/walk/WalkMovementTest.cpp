// The resolution of a figure's step against the walls inflated by its radius: stopping at walls,
// sliding along them and round their ends, the clipping of moves and arcs, and the cut of deep
// recursions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WalkWorld.h"
#include "base/Factory.h"
#include "framework/display/DDImage.h"
#include "minigames/walk/Obstacles.h"
#include "minigames/walk/Paths.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::Point;
using walk::WallSegment;

// A 6 x 8 picture: a figure of radius 5.
struct Figure {
    Figure() { image.Create(6, 8); }
    Zest::DDImage image{nullptr};
};

const WallSegment floor_wall{{0, 0}, {100, 0}};

TEST_F(WalkTest, StepsStopSlideAndGoRoundWallEnds)
{
    const struct {
        const char* name;
        std::vector<WallSegment> walls;
        Point from, to, end;
    } cases[] = {
        {"a free step", {floor_wall}, {50, 20}, {60, 30}, {60, 30}},
        {"a step ending on the inflated edge", {floor_wall}, {50, 20}, {50, 5}, {50, 5}},
        {"a right-angle step stops on the edge", {floor_wall}, {50, 20}, {50, -20}, {50, 5}},
        {"the nearer of two walls stops it", {floor_wall, {{0, -20}, {100, -20}}}, {50, 20}, {50, -40}, {50, 5}},
        {"a slant step slides to the target's foot", {floor_wall}, {50, 20}, {30, -20}, {30, 5}},
        {"past the wall's end round its end and on", {floor_wall}, {20, 20}, {-20, -20}, {-20, -20}},
        // Meeting a wall's end circle, the figure goes round on the side it came from.
        {"over an end from the left", {{{0, -50}, {0, 0}}}, {-10, 1}, {30, 1}, {30, 1}},
        {"under an end from the left", {{{0, 50}, {0, 0}}}, {-10, -1}, {30, -1}, {30, -1}},
        {"over an end from the right", {{{0, -50}, {0, 0}}}, {10, 1}, {-30, 1}, {-30, 1}},
        {"under an end from the right", {{{0, 50}, {0, 0}}}, {10, -1}, {-30, -1}, {-30, -1}},
        {"beside a wall's end the side stops it", {{{0, -50}, {0, 0}}}, {-10, -1}, {30, -1}, {-5, -1}},
    };
    const Figure figure;
    for (const auto& c : cases) {
        walk::Collisions walls;
        for (const WallSegment& wall : c.walls)
            walls.add_segment(wall);
        const Point end = walls.move(&figure.image, c.from, c.to);
        EXPECT_NEAR(end.x, c.end.x, 1e-4f) << c.name;
        EXPECT_NEAR(end.y, c.end.y, 1e-4f) << c.name;
        EXPECT_EQ(walk::resolve_depth(), 0) << c.name;
        EXPECT_EQ(walk::slide_depth(), 0) << c.name;
    }
    EXPECT_EQ(expectations("stack_n < 10"), 0u);
}

TEST_F(WalkTest, AFigureWithoutItsPictureStays)
{
    walk::Collisions walls;
    EXPECT_EQ(walls.move(nullptr, {1, 2}, {30, 40}), (Point{1, 2}));
    EXPECT_EQ(expectations("image"), 1u);
}

TEST(WalkMovement, AStepStartingInsideAStripIsClippedToItsStart)
{
    // The strip behind the edge y = 5 reaches down to y = 0.
    const walk::ObstacleSegment edge({{0, 5}, {100, 5}}, {0, 1});
    const struct {
        const char* name;
        Point from, to;
        bool clipped;
        Point end;
    } cases[] = {
        {"inside, heading in", {50, 3}, {50, 1}, true, {50, 3}},
        {"inside, heading out", {50, 3}, {50, 10}, false, {50, 10}},
        {"inside, along it", {50, 3}, {60, 3}, false, {60, 3}},
        // On the edge the start is not inside; the move is cut where it crosses the edge's line.
        {"on the edge, heading in", {50, 5}, {50, 1}, true, {50, 5}},
        {"beyond the wall's end", {-1, 3}, {-1, 1}, false, {-1, 1}},
    };
    for (const auto& c : cases) {
        walk::PathSegment step(c.from, c.to);
        EXPECT_EQ(step.intersect_segment(edge, 5), c.clipped) << c.name;
        EXPECT_EQ(step.v1(), c.end) << c.name;
        EXPECT_EQ(step.v0(), c.from) << c.name;
    }
}

TEST(WalkMovement, ArcsAreCutWhereTheyRunIntoAStrip)
{
    // The end circle of a wall ending at the origin, with the strip of the edge y = 5 over x >= 0:
    // the quarter from (0, 5) to (5, 0) is blocked, clockwise.
    const walk::Circle circle{{0, 0}, 5};
    const walk::ObstacleSegment edge({{0, 5}, {100, 5}}, {0, 1});
    const struct {
        const char* name;
        Point start, end, direction;
        bool clipped;
        Point cut_end;
    } cases[] = {
        {"starting in the blocked arc it collapses", {3, 4}, {4, -3}, {4, -3}, true, {3, 4}},
        {"running into it, cut at its start", {-3, 4}, {4, -3}, {4, 3}, true, {0, 5}},
        {"turning the other way it is free", {3, 4}, {-4, 3}, {-4, 3}, false, {-4, 3}},
        {"ending before it", {-4, 3}, {-3, 4}, {3, 4}, false, {-3, 4}},
    };
    for (const auto& c : cases) {
        walk::PathCircleArc arc(circle, c.start, c.end, c.direction);
        EXPECT_EQ(arc.intersect_segment(edge, 5), c.clipped) << c.name;
        EXPECT_NEAR(arc.v1().x, c.cut_end.x, 1e-5f) << c.name;
        EXPECT_NEAR(arc.v1().y, c.cut_end.y, 1e-5f) << c.name;
    }
}

TEST_F(WalkTest, ADeepCornerIsCutAtDepth21)
{
    // A narrow V of two walls meeting at (46, 44): a figure low in it, pushed along, slides from one
    // side to the other and round the end of one without end.
    walk::Collisions walls;
    walls.add_segment({{46, 44}, {38, -31}});
    walls.add_segment({{46, 44}, {29, -29}});
    const Figure figure;
    const Point end = walls.move(&figure.image, {34, -26}, {-18, -26});
    // The deepest slide gives its start: where the circling began.
    EXPECT_NEAR(end.x, 33.7116f, 1e-3f);
    EXPECT_NEAR(end.y, -27.3265f, 1e-3f);
    // Slides 10 to 21 each logged once; the resolution itself stayed shallow.
    EXPECT_EQ(expectations("stack_n < 10"), 12u);
    EXPECT_EQ(walk::resolve_depth(), 0);
    EXPECT_EQ(walk::slide_depth(), 0);

    // The next step starts afresh.
    EXPECT_EQ(walls.move(&figure.image, {80, 80}, {90, 90}), (Point{90, 90}));
}

// A path of a class without a factory: copying it raises inside the resolution.
class UncopiedPath final : public walk::Path {
public:
    Point v0() const override { return {0, 0}; }
    Point v1() const override { return {10, 0}; }
    walk::Box box() const override { return {0, 0, 11, 1}; }
    bool intersect_circle(const walk::ObstacleCircle&, float) override { return false; }
    bool intersect_segment(const walk::ObstacleSegment&, float) override { return false; }
};

TEST_F(WalkTest, AFailureInsideTheResolutionLeavesNoDepthBehind)
{
    walk::Collisions walls;
    walls.add_segment(floor_wall);
    walls.build_obstacles(5);
    EXPECT_THROW(walls.resolve(UncopiedPath(), 5), velko::FactoryExc);
    EXPECT_EQ(walk::resolve_depth(), 0);
    EXPECT_THROW(walls.slide(*walls.obstacles()[0], UncopiedPath(), {10, 0}, 5), velko::FactoryExc);
    EXPECT_EQ(walk::slide_depth(), 0);
    // Steps resolve again.
    const Figure figure;
    EXPECT_EQ(walls.move(&figure.image, {50, 20}, {50, -20}), (Point{50, 5}));
}

} } // namespace
