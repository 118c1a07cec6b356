// The walls' list and the geometry the walking game's movement and vision stand on: editing the
// walls, inflating them into obstacles, the crossing and circle tests, and the slides obstacles give.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WalkWorld.h"
#include "minigames/walk/Geometry.h"
#include "minigames/walk/Obstacles.h"
#include "minigames/walk/Paths.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::Circle;
using walk::Point;
using walk::WallSegment;

// The three walls each edit case starts from, in this order, which is the order the edits' indices
// refer to: s0 and s1 are horizontals 5 apart, and s2 is a short diagonal.
const WallSegment s0{{0, 0}, {10, 0}};
const WallSegment s1{{0, 5}, {10, 5}};
const WallSegment s2{{3, 3}, {4, 4}};

// Each case writes the file again and creates a fresh game, so no edit carries over to the next
// case. Removing index 0 gives {s2, s1}: the last wall is moved into the freed slot instead of the
// rest shifting down, so the list's order is not kept.
TEST_F(WalkTest, WallEditsKeepTheListInBoundsAndMarkItChanged)
{
    // bad_index_lines is how many times the "index < m_segments.size()" expectation is logged by
    // this one edit.
    const struct {
        const char* name;
        std::function<void(walk::Collisions&)> edit;
        std::vector<WallSegment> result;
        bool changed;
        std::size_t bad_index_lines;
    } cases[] = {
        {"removing the first moves the last there", [](walk::Collisions& c) { c.remove_segment(0); }, {s2, s1}, true,
         0},
        {"removing the last", [](walk::Collisions& c) { c.remove_segment(2); }, {s0, s1}, true, 0},
        {"setting a wall to itself", [](walk::Collisions& c) { c.set_segment(1, s1); }, {s0, s1, s2}, false, 0},
        {"setting one end", [](walk::Collisions& c) { c.set_segment(1, {{0, 5}, {10, 6}}); },
         {s0, {{0, 5}, {10, 6}}, s2}, true, 0},
        {"removing beyond the list", [](walk::Collisions& c) { c.remove_segment(3); }, {s0, s1, s2}, false, 1},
        {"setting beyond the list", [](walk::Collisions& c) { c.set_segment(7, s0); }, {s0, s1, s2}, false, 1},
    };
    // The data directory must exist before write_file can put obstacles.dat in it.
    std::filesystem::create_directories(at("prog/data/walk"));
    for (const auto& c : cases) {
        // Walls just read: nothing changed yet.
        write_file(data_file("obstacles.dat"), obstacles_file({s0, s1, s2}));
        create_game();
        walk::Collisions& walls = m_game.collisions();
        ASSERT_FALSE(walls.changed());
        // The count is taken before the edit, so only this edit's log lines are compared. An index
        // of 3 or 7 on a three-wall list logs once and leaves the list unchanged and not marked
        // changed.
        const std::size_t before = expectations("index < m_segments.size()");
        c.edit(walls);
        EXPECT_EQ(walls.segments(), c.result) << c.name;
        // Setting a wall to a value equal to the one it holds does not mark the list changed.
        EXPECT_EQ(walls.changed(), c.changed) << c.name;
        EXPECT_EQ(expectations("index < m_segments.size()") - before, c.bad_index_lines) << c.name;
    }
}

// Touching at an end counts as crossing. Collinear overlaps, reversed copies and overlapping
// verticals do not, because their slopes are equal.
TEST(WalkGeometry, SegmentsCrossUnlessTheirSlopesAreEqual)
{
    const struct {
        const char* name;
        WallSegment p, q;
        bool crossing;
    } cases[] = {
        {"a cross", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, true},
        {"touching at an end", {{0, 0}, {10, 0}}, {{5, 0}, {5, 8}}, true},
        {"apart", {{0, 0}, {10, 0}}, {{11, -5}, {11, 5}}, false},
        {"collinear and overlapping", {{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}, false},
        {"the same wall reversed", {{0, 0}, {10, 10}}, {{10, 10}, {0, 0}}, false},
        {"two vertical overlapping", {{3, 0}, {3, 10}}, {{3, 5}, {3, 15}}, false},
        {"vertical across horizontal", {{3, -1}, {3, 1}}, {{0, 0}, {10, 0}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walk::segments_intersect(c.p, c.q), c.crossing) << c.name;
        // Each pair is also checked with its arguments swapped, so the test is symmetric in its
        // two segments.
        EXPECT_EQ(walk::segments_intersect(c.q, c.p), c.crossing) << c.name << " (swapped)";
    }
}

TEST(WalkGeometry, PointsOnSegmentsLinesAndCircles)
{
    const WallSegment s{{0, 0}, {10, 0}};
    // Points beyond an end clamp to that end: (-3, 4) goes to (0, 0) and (13, 4) to (10, 0). A
    // point over the segment drops straight onto it: (4, -7) goes to (4, 0).
    EXPECT_EQ(walk::closest_point_on_segment({-3, 4}, s), (Point{0, 0}));
    EXPECT_EQ(walk::closest_point_on_segment({13, 4}, s), (Point{10, 0}));
    EXPECT_EQ(walk::closest_point_on_segment({4, -7}, s), (Point{4, 0}));
    // The line through (0, 1) with direction (2, 0) is y = 1, so the foot of (4, 9) is (4, 1).
    EXPECT_EQ(walk::project_on_line({4, 9}, {0, 1}, {2, 0}), (Point{4, 1}));

    const Circle circle{{0, 0}, 5};
    // On y = 3 the circle of radius 5 gives x = ±4, since 16 + 9 = 25. On y = 5 the line is
    // tangent and gives the single point (0, 5). On y = 6 it misses the circle.
    EXPECT_EQ(walk::line_circle_points(circle, {-10, 3}, {1, 0}), (std::vector<Point>{{-4, 3}, {4, 3}}));
    EXPECT_EQ(walk::line_circle_points(circle, {-10, 5}, {1, 0}), (std::vector<Point>{{0, 5}}));
    EXPECT_TRUE(walk::line_circle_points(circle, {-10, 6}, {1, 0}).empty());
    // Only those on the segment, within the tolerance past its ends.
    EXPECT_EQ(walk::segment_circle_points(circle, {{0, 3}, {10, 3}}, 0), (std::vector<Point>{{4, 3}}));
    EXPECT_EQ(walk::segment_circle_points(circle, {{-4, 3}, {10, 3}}, 0), (std::vector<Point>{{-4, 3}, {4, 3}}));
    // Both crossings, x = ±4, lie 0.5 past the segment's ends at ±3.5, so a tolerance of 0 drops
    // them and a tolerance of 5 keeps them.
    EXPECT_TRUE(walk::segment_circle_points(circle, {{-3.5f, 3}, {3.5f, 3}}, 0).empty());
    EXPECT_EQ(walk::segment_circle_points(circle, {{-3.5f, 3}, {3.5f, 3}}, 5), (std::vector<Point>{{-4, 3}, {4, 3}}));

    // The touch points, from the target's side: (0.634, -0.866) first.
    const std::vector<Point> touch = walk::circle_touch_points({{0, 0}, 1}, {2, 0});
    // From (2, 0) there are two points, and the one with negative y comes first.
    ASSERT_EQ(touch.size(), 2u);
    EXPECT_NEAR(touch[0].x, 0.634f, 0.001f);
    EXPECT_NEAR(touch[0].y, -0.866f, 0.001f);
    EXPECT_NEAR(touch[1].x, 0.634f, 0.001f);
    EXPECT_NEAR(touch[1].y, 0.866f, 0.001f);
    // A target on the rim gives itself as the only point, and a target inside the circle gives
    // none.
    EXPECT_EQ(walk::circle_touch_points({{0, 0}, 1}, {1, 0}), (std::vector<Point>{{1, 0}}));
    EXPECT_TRUE(walk::circle_touch_points({{0, 0}, 1}, {0.5f, 0}).empty());

    // Passes for (3, 4) against 5 and fails once y moves by 0.01, a change far larger than the
    // tolerance of 0.00001.
    EXPECT_TRUE(walk::equal_with_epsilon({3, 4}, 5, 0.00001f));
    EXPECT_FALSE(walk::equal_with_epsilon({3, 4.01f}, 5, 0.00001f));
}

TEST(WalkGeometry, AWallBecomesACapsuleOfTheFigureRadius)
{
    walk::Collisions walls;
    walls.add_segment({{0, 0}, {10, 0}});
    // Radius 2 turns the wall into four obstacles, in this order: the edge offset along +y, the
    // edge offset along -y, then a circle at the start and one at the end.
    walls.build_obstacles(2);
    const walk::Collisions::Obstacles& obstacles = walls.obstacles();
    ASSERT_EQ(obstacles.size(), 4u);
    const auto* top = dynamic_cast<const walk::ObstacleSegment*>(obstacles[0].get());
    const auto* bottom = dynamic_cast<const walk::ObstacleSegment*>(obstacles[1].get());
    const auto* start = dynamic_cast<const walk::ObstacleCircle*>(obstacles[2].get());
    const auto* end = dynamic_cast<const walk::ObstacleCircle*>(obstacles[3].get());
    ASSERT_TRUE(top && bottom && start && end);
    EXPECT_EQ(top->segment(), (WallSegment{{0, 2}, {10, 2}}));
    EXPECT_EQ(top->normal(), (Point{0, 1}));
    EXPECT_EQ(bottom->segment(), (WallSegment{{0, -2}, {10, -2}}));
    EXPECT_EQ(bottom->normal(), (Point{0, -1}));
    EXPECT_EQ(start->circle().centre, (Point{0, 0}));
    EXPECT_EQ(end->circle().centre, (Point{10, 0}));
    EXPECT_EQ(end->circle().radius, 2.0f);

    // The edge's box reaches back over the strip.
    const walk::Box box = top->box(2);
    // The box of the edge at y = 2 reaches back by the radius to the wall at y = 0. On its outer
    // side and past the end it reaches 1 further, to y = 3 and x = 11.
    EXPECT_EQ(box.min_y, 0.0f);
    EXPECT_EQ(box.max_y, 3.0f);
    EXPECT_EQ(box.max_x, 11.0f);
}

TEST(WalkGeometry, SlidesOffAnObstacle)
{
    // The edge is at y = 5 with outward normal +y, and the circle has radius 5 at the origin, so
    // both match a figure of radius 5.
    const walk::ObstacleSegment edge({{0, 5}, {100, 5}}, {0, 1});
    const walk::ObstacleCircle end({0, 0}, 5);
    const struct {
        const char* name;
        const walk::Obstacle* obstacle;
        Point contact, target;
        Point slide_end;
        bool final;
    } cases[] = {
        {"along the edge to the target's foot", &edge, {40, 5}, {20, -30}, {20, 5}, true},
        {"along the edge to its end", &edge, {40, 5}, {-20, -30}, {0, 5}, false},
        {"a target at the centre stays", &end, {0, 5}, {0, 0}, {0, 5}, true},
        {"round the rim to the foot of a target inside", &end, {0, 5}, {3, 0}, {5, 0}, true},
        {"no farther than the target", &end, {0, 5}, {0, 6}, {0, 5}, false},
    };
    for (const auto& c : cases) {
        // Along the edge, a target whose foot is at x = 20 ends the slide there and is final. A
        // foot at x = -20 lies past the edge's start at x = 0, so the slide stops at (0, 5) and is
        // not final. A target at (3, 0) inside the circle sends the figure round the rim to (5,
        // 0).
        const walk::Obstacle::Slide slide = c.obstacle->slide(c.contact, c.target, 5);
        ASSERT_TRUE(slide.path) << c.name;
        EXPECT_EQ(slide.path->v0(), c.contact) << c.name;
        EXPECT_NEAR(slide.path->v1().x, c.slide_end.x, 0.001f) << c.name;
        EXPECT_NEAR(slide.path->v1().y, c.slide_end.y, 0.001f) << c.name;
        EXPECT_EQ(slide.final, c.final) << c.name;
    }
    // Towards a target outside: to a point where the figure leaves the circle for it (both lie at the
    // same distance from the target).
    const walk::Obstacle::Slide leave = end.slide({0, 5}, {10, 5}, 5);
    const std::vector<Point> exits = walk::circle_touch_points(end.circle(), {10, 5});
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_TRUE(leave.path->v1() == exits[0] || leave.path->v1() == exits[1]);
    EXPECT_FALSE(leave.final);

    // A slide round the circle turns towards its end.
    const walk::Obstacle::Slide round = end.slide({0, 5}, {3, 0}, 5);
    // This is the same slide as the inside-target case, which ends at the rim point (5, 0).
    const auto* arc = dynamic_cast<const walk::PathCircleArc*>(round.path.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->direction(), (Point{5, 0}));
}

} } // namespace
