// Smooth movement and the random points of an area: which draw places a point along which edge, the
// margins a box keeps from the edges, a wanderer without speed, a step past the end of a path, a
// flight to the point where the mover stands, and paths keyed by their arc length.
#include "gamescreen/SmoothMovement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
using velko::math::Vector2;

float Distance(Vector2 a, Vector2 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The next n draws of the generator seeded with seed.
std::vector<int> Draws(unsigned seed, int n)
{
    platform::crt_srand(seed);
    std::vector<int> draws;
    for (int i = 0; i < n; ++i)
        draws.push_back(platform::crt_rand());
    platform::crt_srand(seed);
    return draws;
}

TEST(RandomPointInAreaTest, TheFirstDrawGoesAlongP0P3AndTheSecondAlongP0P1)
{
    // P0-P1 runs right over 300 pixels, P0-P3 down over 100: the two draws are told apart.
    const logic::Parallelogram area({10.0f, 20.0f}, {310.0f, 20.0f}, {310.0f, 120.0f});
    const std::vector<int> draws = Draws(7, 3);
    const Vector2 point = gui::random_point_in_area(area, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(point.x, 10.0f + static_cast<float>(draws[1]) * 300.0f / 32767.0f);
    EXPECT_FLOAT_EQ(point.y, 20.0f + static_cast<float>(draws[0]) * 100.0f / 32767.0f);
    // Exactly two draws were taken.
    EXPECT_EQ(platform::crt_rand(), draws[2]);
}

TEST(RandomPointInAreaTest, ABoxKeepsItsHalfFromTheEdgesAndSitsOnTheMiddleOfATooNarrowEdge)
{
    struct Case {
        const char* what;
        logic::Parallelogram area;
        Vector2 size;
        float min_x, max_x, min_y, max_y;
    };
    const Case cases[] = {
        {"a box inside a rectangle", logic::Parallelogram({0.0f, 0.0f}, {200.0f, 0.0f}, {200.0f, 100.0f}),
         {40.0f, 20.0f}, 20.0f, 180.0f, 10.0f, 90.0f},
        {"a rectangle narrower than the box", logic::Parallelogram({0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 100.0f}),
         {64.0f, 20.0f}, 15.0f, 15.0f, 10.0f, 90.0f},
        {"a rectangle lower than the box", logic::Parallelogram({0.0f, 0.0f}, {200.0f, 0.0f}, {200.0f, 10.0f}),
         {20.0f, 64.0f}, 10.0f, 190.0f, 5.0f, 5.0f},
        // Corners given from the bottom right: the edges point left and up.
        {"edges pointing left and up", logic::Parallelogram({200.0f, 100.0f}, {0.0f, 100.0f}, {0.0f, 0.0f}),
         {40.0f, 20.0f}, 20.0f, 180.0f, 10.0f, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(3);
        for (int i = 0; i < 200; ++i) {
            const Vector2 point = gui::random_point_in_area(c.area, c.size);
            ASSERT_GE(point.x, c.min_x - 1e-3f);
            ASSERT_LE(point.x, c.max_x + 1e-3f);
            ASSERT_GE(point.y, c.min_y - 1e-3f);
            ASSERT_LE(point.y, c.max_y + 1e-3f);
        }
    }
}

TEST(RandomPointInAreaTest, AnEmptyAreaGivesTheOriginWithoutDrawing)
{
    const std::vector<int> draws = Draws(11, 1);
    const Vector2 point = gui::random_point_in_area(logic::Parallelogram(), {10.0f, 10.0f});
    EXPECT_EQ(point, (Vector2{0.0f, 0.0f}));
    EXPECT_EQ(platform::crt_rand(), draws[0]);
}

TEST(ArcLengthPathTest, ATwoPointPathEndsAtTheirDistanceAndACurvedOneIsLongerThanItsChords)
{
    gui::Path2 path;
    const Vector2 line[] = {{10.0f, 10.0f}, {310.0f, 410.0f}};
    gui::build_arc_length_path(path, line, 2, 0.01f);
    ASSERT_EQ(path.keys().size(), 2u);
    EXPECT_EQ(path.keys()[0].time, 0.0f);
    // Within the rounding of a float sum of the samples.
    EXPECT_NEAR(path.keys()[1].time, 500.0f, 500.0f * 1e-3f);

    const Vector2 bend[] = {{0.0f, 0.0f}, {300.0f, 0.0f}, {300.0f, 300.0f}};
    gui::build_arc_length_path(path, bend, 3, 0.01f);
    ASSERT_EQ(path.keys().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(path.keys()[i].value, bend[i]);
    // The curve bulges out of the corner, so each leg is longer than its chord, yet not by much.
    EXPECT_GT(path.keys()[1].time, 300.0f);
    EXPECT_LT(path.keys()[1].time, 330.0f);
    EXPECT_GT(path.keys()[2].time - path.keys()[1].time, 300.0f);
}

// The arc-length keys measured with the interpolator's own value at every sample.
std::vector<float> ArcTimesThroughTheInterpolator(const std::vector<Vector2>& points, float min_step)
{
    gui::Path2 chord;
    std::vector<float> times{0.0f};
    chord.add_key(points[0], 0.0f);
    for (std::size_t i = 1; i < points.size(); ++i) {
        times.push_back(times.back() + Distance(points[i], points[i - 1]));
        chord.add_key(points[i], times.back());
    }
    float step = times.back() * 0.00001f;
    if (!(step > min_step))
        step = min_step;
    std::vector<float> arc_times{0.0f};
    for (std::size_t i = 1; i < points.size(); ++i) {
        Vector2 previous = points[i - 1];
        float arc = 0.0f;
        for (float s = times[i - 1] + step; s < times[i]; s += step) {
            const Vector2 at = chord.value(s);
            arc += Distance(at, previous);
            previous = at;
        }
        arc_times.push_back(arc_times.back() + arc + Distance(points[i], previous));
    }
    return arc_times;
}

TEST(ArcLengthPathTest, TheKeysAreExactlyThoseMeasuredThroughTheInterpolator)
{
    platform::crt_srand(21);
    const logic::Parallelogram view({0.0f, 0.0f}, {1024.0f, 0.0f}, {1024.0f, 768.0f});
    for (const int count : {2, 3, 10}) {
        for (const float min_step : {0.0f, 0.011f, 5.0f}) {
            SCOPED_TRACE(std::to_string(count) + " points, step at least " + std::to_string(min_step));
            std::vector<Vector2> points;
            for (int i = 0; i < count; ++i)
                points.push_back(gui::random_point_in_area(view, {64.0f, 64.0f}));
            // A point repeated: a segment of no length.
            points.push_back(points.back());
            gui::Path2 path;
            gui::build_arc_length_path(path, points.data(), static_cast<std::int32_t>(points.size()), min_step);
            const std::vector<float> expected = ArcTimesThroughTheInterpolator(points, min_step);
            ASSERT_EQ(path.keys().size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(path.keys()[i].time, expected[i]) << i;
                EXPECT_EQ(path.keys()[i].value, points[i]) << i;
            }
        }
    }
}

class SmoothMovementTest : public ::testing::Test {
protected:
    void SetUp() override { platform::crt_srand(5); }
};

TEST_F(SmoothMovementTest, AWandererWithoutSpeedStaysAndKeepsItsFirstPath)
{
    gui::SmoothMovement mover(0.01f);
    mover.set_area(0.0f, 0.0f, 800.0f, 600.0f);
    mover.set_speed_and_points(0.0f, 4);
    mover.set_position({100.0f, 100.0f});
    mover.update(0.1f);
    ASSERT_TRUE(mover.path().has_keys());
    const auto first_path = mover.path().keys();
    for (int i = 0; i < 50; ++i)
        mover.update(0.1f);
    EXPECT_EQ(mover.position(), (Vector2{100.0f, 100.0f}));
    EXPECT_EQ(mover.path().keys(), first_path);
    EXPECT_FALSE(mover.is_finished());
}

TEST_F(SmoothMovementTest, AStepPastTheEndLaysTheNextPathFromWhereTheMoverStandsFirst)
{
    gui::SmoothMovement mover(0.01f);
    mover.set_area(0.0f, 0.0f, 800.0f, 600.0f);
    mover.set_speed_and_points(100.0f, 3);
    mover.set_position({400.0f, 300.0f});
    mover.update(0.01f);
    const float end = mover.path().keys().back().time;
    // Walk until the next step would reach the end.
    while (mover.travelled() + 1.0f < end)
        mover.update(0.01f);
    const Vector2 before = mover.position();
    const Vector2 old_end = mover.path().keys().back().value;
    mover.update(0.01f);
    ASSERT_EQ(mover.path().keys().front().value, before);
    EXPECT_NE(mover.path().keys().back().value, old_end);
    // travelled restarted at 0 before the step was added.
    EXPECT_FLOAT_EQ(mover.travelled(), 1.0f);
    EXPECT_LT(Distance(mover.position(), before), 1.0f + 1e-3f);
}

TEST_F(SmoothMovementTest, AFlightStopsShortOfItsTargetAndIsFinished)
{
    gui::SmoothMovement mover(0.01f);
    mover.set_position({0.0f, 0.0f});
    // 4.8 pixels a step along a path of 500.
    mover.set_speed(48.0f);
    mover.start({300.0f, 400.0f});
    EXPECT_TRUE(mover.target_mode());
    EXPECT_FALSE(mover.is_finished());
    int steps = 0;
    while (!mover.is_finished() && steps < 1000) {
        mover.update(0.1f);
        ++steps;
    }
    EXPECT_EQ(steps, 105);
    // The last step passed the end, so the point stayed where the step before left it.
    EXPECT_LE(Distance(mover.position(), {300.0f, 400.0f}), 4.8f + 1e-2f);
    EXPECT_GT(Distance(mover.position(), {300.0f, 400.0f}), 0.0f);
    // A finished flight stays where it is.
    const Vector2 stopped = mover.position();
    mover.update(0.1f);
    EXPECT_EQ(mover.position(), stopped);
}

TEST_F(SmoothMovementTest, AFlightToTheCurrentPositionIsFinishedAtOnce)
{
    gui::SmoothMovement mover(0.01f);
    mover.set_position({40.0f, 50.0f});
    mover.set_speed(50.0f);
    mover.start({40.0f, 50.0f});
    EXPECT_TRUE(mover.is_finished());
    mover.update(0.1f);
    EXPECT_EQ(mover.position(), (Vector2{40.0f, 50.0f}));
}

TEST_F(SmoothMovementTest, ANewAreaDropsThePathAndTheNextStartsWhereTheMoverStands)
{
    gui::SmoothMovement mover(0.01f);
    mover.set_area({0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f});
    EXPECT_EQ(mover.area().point(3), (Vector2{0.0f, 100.0f}));
    mover.set_speed_and_points(30.0f, 3);
    mover.update(0.5f);
    const Vector2 here = mover.position();
    mover.set_area(500.0f, 500.0f, 600.0f, 600.0f);
    EXPECT_FALSE(mover.path().has_keys());
    mover.update(0.0f);
    EXPECT_EQ(mover.path().keys().front().value, here);
    for (std::size_t i = 1; i < mover.path().keys().size(); ++i) {
        const Vector2 point = mover.path().keys()[i].value;
        EXPECT_GE(point.x, 500.0f);
        EXPECT_LE(point.y, 600.0f);
    }
}

} } // namespace
