/*
 * Tests the cubic key curve, the three-channel key lists of a movement, and the manager that plays
 * a movement over time. The curve tests cover end slopes, tangent parameters, key sorting, lazily
 * computed tangents and the curve's byte form. The movement tests cover its time range, equality,
 * byte form and XML loading. The manager tests cover playback, copies, and a saved state that
 * resumes identically. Expected bytes are built with the i32, u32, u8 and floats helpers and
 * compared with Output; Input feeds bytes back, and tests of truncated records clear the stream's
 * exception mask so that failure shows as an unusable stream instead of a throw.
 */
#include "logic/objects/Movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "logic/StreamBytes.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace logic_bytes;
using velko::XmlTree;
using velko::game::logic::CubicInterpolator;
using velko::game::logic::InterpolatorsManager;
using velko::game::logic::Movement;
using velko::game::logic::PositionKey;
using velko::game::logic::ValueKey;
using velko::math::Vector2;

// Positions from (0, 0) at 0 s to (100, 0) at 2 s.
Movement slide()
{
    Movement movement;
    movement.positions = {{0, {0, 0}}, {2, {100, 0}}};
    return movement;
}

// All three channels, over 0.5 .. 3 s.
Movement full_movement()
{
    Movement movement;
    // The channels start and end at different times (positions 0.5 .. 3, angles 0.5 .. 2, alphas 1
    // .. 3), so the combined range 0.5 .. 3 depends on more than one list.
    movement.positions = {{0.5f, {10, 20}}, {1.5f, {30, -20}}, {3, {0, 0}}};
    movement.angles = {{0.5f, 0}, {2, 1.5f}};
    movement.alphas = {{1, 1}, {2.5f, 0}, {3, 0.25f}};
    return movement;
}

// A curve that starts and ends at rest, as the manager builds them.
CubicInterpolator<Vector2> resting(const std::vector<PositionKey>& keys)
{
    CubicInterpolator<Vector2> curve;
    // A default-constructed slope at each end makes the curve leave the first key and reach the
    // last one with a zero tangent.
    curve.set_start_slope({});
    curve.set_end_slope({});
    curve.set_keys(keys);
    return curve;
}

TEST(CubicInterpolator, RestingEndsGiveTheSmoothStep)
{
    CubicInterpolator<Vector2> curve = resting(slide().positions);
    struct Case {
        float t;
        Vector2 expected;
    };
    // With zero end tangents the value follows the smooth step 3s² − 2s³ of the segment fraction
    // s: t = 0.5 gives s = 0.25 and 100 × (3/16 − 2/64) = 15.625, and t = 1.5 gives s = 0.75 and
    // 84.375. Times outside 0 .. 2 hold the nearest end key.
    const Case cases[] = {
        {1, {50, 0}}, {0.5f, {15.625f, 0}}, {1.5f, {84.375f, 0}}, {0, {0, 0}},
        {-1, {0, 0}}, {2, {100, 0}},        {2.5f, {100, 0}},     {1e9f, {100, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(curve.value(c.t), c.expected) << c.t;
}

TEST(CubicInterpolator, FreeEndsTakeTheDifferenceToTheNeighbour)
{
    // With both end tangents equal to the step the curve between two keys is a straight line.
    CubicInterpolator<float> line;
    // No slopes are set, so each end tangent is the whole step to the neighbour, 100. At s = 0.25
    // the Hermite sum is 100 × (9/64 + 10/64 − 3/64) = 25, a quarter of the way, as on the line.
    line.add_key(0, 0);
    line.add_key(100, 2);
    EXPECT_EQ(line.value(0.5f), 25);
    EXPECT_EQ(line.value(1), 50);
    EXPECT_EQ(line.keys()[0].out_tangent, 100);
    EXPECT_EQ(line.keys()[1].in_tangent, 100);
}

TEST(CubicInterpolator, InnerTangentsFollowTheTangentParameters)
{
    struct Case {
        float bias;
        float tension;
        float continuity;
        float out_tangent;
        float in_tangent;
    };
    // Steps d0 = 10 and d1 = 30 around the middle key.
    const Case cases[] = {
        {0, 0, 0, 20, 20},
        {0, 0.5f, 0, 10, 10},
        {1, 0, 0, 10, 10},         // all weight on the incoming step
        {-1, 0, 0, 30, 30},        // all weight on the outgoing step
        {0, 0, 1, 30, 10},         // continuity splits the two sides
        {0, 0, -0.5f, 15, 25},
        {0.5f, 0.5f, -0.5f, 7.5f, 7.5f},
    };
    // The expectations fit a middle tangent of (1 − tension)/2 times a blend of d0 and d1. With
    // all parameters 0 that is (10 + 30)/2 = 20, and tension 0.5 halves it to 10. Continuity −0.5
    // gives out (1.5 × 10 + 0.5 × 30)/2 = 15 and in (0.5 × 10 + 1.5 × 30)/2 = 25.
    for (const Case& c : cases) {
        CubicInterpolator<float> curve;
        curve.set_parameters(c.bias, c.tension, c.continuity);
        curve.add_key(0, 0);
        curve.add_key(10, 1);
        curve.add_key(40, 2);
        // Tangents are computed only when a value is asked for; this call makes computed() true so
        // that the tangents can be inspected.
        curve.value(1);
        ASSERT_TRUE(curve.computed());
        EXPECT_EQ(curve.keys()[1].out_tangent, c.out_tangent) << c.bias << " " << c.tension << " " << c.continuity;
        EXPECT_EQ(curve.keys()[1].in_tangent, c.in_tangent) << c.bias << " " << c.tension << " " << c.continuity;
    }

    // Per axis for points.
    CubicInterpolator<Vector2> points;
    // Each axis blends its own steps. The middle key sits between (10, −4) and (30, 12), averaging
    // (20, 4); the first key's out tangent and the last key's in tangent are each the single step
    // beside them.
    points.add_key({0, 0}, 0);
    points.add_key({10, -4}, 1);
    points.add_key({40, 8}, 2);
    points.value(0);
    EXPECT_EQ(points.keys()[1].out_tangent, (Vector2{20, 4}));
    EXPECT_EQ(points.keys()[1].in_tangent, (Vector2{20, 4}));
    EXPECT_EQ(points.keys()[0].out_tangent, (Vector2{10, -4}));
    EXPECT_EQ(points.keys()[2].in_tangent, (Vector2{30, 12}));
}

TEST(CubicInterpolator, KeysOutOfOrderGiveTheSameCurve)
{
    const std::vector<PositionKey> sorted = {{0, {0, 0}}, {1, {40, 10}}, {2, {100, 0}}, {3, {90, -5}}};
    const std::vector<PositionKey> shuffled = {sorted[2], sorted[0], sorted[3], sorted[1]};
    CubicInterpolator<Vector2> a = resting(sorted);
    CubicInterpolator<Vector2> b = resting(shuffled);
    // Sampled every 0.125 s, across and beyond the keys, both curves must agree exactly;
    // afterwards the shuffled curve's keys() are in time order.
    for (float t = -0.5f; t <= 3.5f; t += 0.125f)
        EXPECT_EQ(a.value(t), b.value(t)) << t;
    EXPECT_EQ(b.keys()[0].time, 0);
    EXPECT_EQ(b.keys()[3].time, 3);
}

TEST(CubicInterpolator, ChangingTheKeysRecomputesTheTangents)
{
    CubicInterpolator<float> curve;
    curve.add_key(0, 0);
    curve.add_key(10, 1);
    EXPECT_EQ(curve.value(0.5f), 5);
    curve.add_key(10, 0.5f);  // now 0, 10, 10: the first half rises faster
    EXPECT_FALSE(curve.computed());
    EXPECT_EQ(curve.value(1), 10);
    // The new key reaches 10 already at 0.5 s, so at 0.25 s the value lies past 5, which the old
    // straight line reached only at 0.5 s.
    EXPECT_GT(curve.value(0.25f), 5);

    // An empty curve yields a default value, 0 here. A single key holds its value at every time:
    // before, at and after its own.
    CubicInterpolator<float> empty;
    EXPECT_EQ(empty.value(1), 0);
    CubicInterpolator<float> single;
    single.add_key(7, 3);
    EXPECT_EQ(single.value(-5), 7);
    EXPECT_EQ(single.value(3), 7);
    EXPECT_EQ(single.value(10), 7);
}

TEST(CubicInterpolator, KeysWithoutATimeGoLastAndBreakNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CubicInterpolator<float> curve;
    for (float time : {2.0f, nan, 0.0f, nan, 1.0f, nan})
        curve.add_key(std::isnan(time) ? -1.0f : time * 10, time);
    EXPECT_EQ(curve.value(1), 10);
    EXPECT_EQ(curve.value(0), 0);
    ASSERT_EQ(curve.keys().size(), 6u);
    EXPECT_EQ(curve.keys()[2].time, 2);
    EXPECT_TRUE(std::isnan(curve.keys()[3].time));
}

TEST(CubicInterpolator, StreamFormOfAPointCurve)
{
    CubicInterpolator<Vector2> curve = resting({{0, {0, 0}}, {2, {100, 0}}});
    curve.set_parameters(0.25f, 0, -0.5f);
    curve.value(1);  // computes the tangents
    // The bytes hold a leading i32, the three parameters in set_parameters order, the key count,
    // and seven floats per key (value x and y, time, out tangent, in tangent). Three flag bytes
    // and the two slopes follow. In this test and the next, the first flag follows computed() and
    // the other two follow whether a start and an end slope were set.
    const std::string expected = i32(1) + floats({0.25f, 0, -0.5f}) + i32(2) +
                                 floats({0, 0, 0, 0, 0, 0, 0}) +        // (0, 0) at 0, out (0, 0), in (0, 0)
                                 floats({100, 0, 2, 0, 0, 0, 0}) +      // (100, 0) at 2
                                 u8(1) + u8(1) + u8(1) + floats({0, 0, 0, 0});
    Output output;
    curve.write(output.out);
    EXPECT_EQ(output.bytes(), expected);
    // 4 + 12 + 4 + 56 + 3 + 16 = 95 bytes.
    EXPECT_EQ(expected.size(), 4 + 12 + 4 + 2 * 28 + 3 + 16u);

    CubicInterpolator<Vector2> read;
    Input input(expected);
    read.read(input.in);
    EXPECT_TRUE(input.in.usable());
    EXPECT_EQ(read.keys(), curve.keys());
    // The computed state is read back with the tangents, so the read curve gives the same smooth
    // step, 15.625 at 0.5 s.
    EXPECT_TRUE(read.computed());
    EXPECT_EQ(read.value(0.5f), (Vector2{15.625f, 0}));
}

TEST(CubicInterpolator, StreamFormOfAValueCurve)
{
    CubicInterpolator<float> curve;
    curve.add_key(3, 1);
    curve.add_key(5, 2);
    curve.set_end_slope(-1);
    // Only the end slope was set, so the flags are 0, 0, 1 and the slope floats hold the default 0
    // and −1. A value key takes four floats: value, time, out and in tangent.
    const std::string expected = i32(1) + floats({0, 0, 0}) + i32(2) + floats({3, 1, 0, 0}) +
                                 floats({5, 2, 0, 0}) + u8(0) + u8(0) + u8(1) + floats({0, -1});
    Output output;
    curve.write(output.out);
    EXPECT_EQ(output.bytes(), expected);

    // Stored tangents (the first one flat, where the keys alone would give 2), the marker count and a
    // version the reader ignores.
    const std::string stored = i32(7) + floats({0, 0, 0}) + i32(-2) + u32(2) + floats({3, 1, 0, 0}) +
                               floats({5, 2, 0, 2}) + u8(1) + u8(0) + u8(0) + floats({0, 0});
    // This record starts with 7 in place of 1 and gives the count as the marker −2 followed by an
    // unsigned 2. It stores a first out tangent of 0 and a last in tangent of 2, and its first
    // flag is set.
    CubicInterpolator<float> read;
    Input input(stored);
    read.read(input.in);
    EXPECT_TRUE(input.in.usable());
    ASSERT_EQ(read.keys().size(), 2u);
    EXPECT_TRUE(read.computed());
    EXPECT_EQ(read.keys()[0].out_tangent, 0);
    EXPECT_EQ(read.keys()[1].in_tangent, 2);
    // At 1.25 s, s = 0.25 between 3 and 5 with tangents 0 and 2, so 3 × 54/64 + 5 × 10/64 + 2 ×
    // (−3/64) = 206/64 = 3.21875.
    EXPECT_EQ(read.value(1.25f), 3.21875f);  // not the straight line's 3.5

    // A cut-short record is not trusted to hold computed tangents.
    CubicInterpolator<float> cut;
    // Dropping 9 bytes removes both slope floats and the last flag byte. The keys are still read,
    // but the set first flag does not make the curve computed.
    Input short_input(stored.substr(0, stored.size() - 9));
    short_input.in.exceptions(0);
    cut.read(short_input.in);
    EXPECT_FALSE(short_input.in.usable());
    EXPECT_EQ(cut.keys().size(), 2u);
    EXPECT_FALSE(cut.computed());

    // Keys stored out of order are sorted again, whatever the stored flag says.
    const std::string unsorted = i32(1) + floats({0, 0, 0}) + i32(2) + floats({5, 2, 0, 0}) +
                                 floats({3, 1, 0, 0}) + u8(1) + u8(0) + u8(0) + floats({0, 0});
    CubicInterpolator<float> resorted;
    Input unsorted_input(unsorted);
    resorted.read(unsorted_input.in);
    EXPECT_TRUE(unsorted_input.in.usable());
    EXPECT_FALSE(resorted.computed());
    // After resorting, the tangents come anew from the keys, 3 at 1 s and 5 at 2 s. With free ends
    // that is a straight line, so 1.5 s gives 4.
    EXPECT_EQ(resorted.value(1.5f), 4);
    EXPECT_EQ(resorted.keys()[0].time, 1);
}

TEST(Movement, TimeRangeCoversTheFirstAndLastKeyOfEveryList)
{
    struct Case {
        const char* what;
        Movement movement;
        float start;
        float end;
    };
    Movement angles_only;
    angles_only.angles = {{0.25f, 1}, {0.75f, 2}};
    Movement single;
    single.alphas = {{0, 1}};
    Movement unsorted;
    unsorted.positions = {{1, {}}, {0, {}}, {2, {}}};  // as stored: 1 and 2
    Movement unsorted_end;
    unsorted_end.positions = {{2, {}}, {0, {}}, {1, {}}};  // as stored: 2 and 1
    Movement before_zero;
    before_zero.alphas = {{-1, 0}, {0.5f, 1}};
    before_zero.angles = {{3, 0}};
    // The range is the least and greatest of each list's first and last keys as stored, so inner
    // keys such as the 0 in both unsorted lists are not looked at. The lists of before_zero, −1 ..
    // 0.5 and 3 .. 3, combine into −1 .. 3.
    const Case cases[] = {
        {"empty", Movement{}, 1, -1},
        {"all lists", full_movement(), 0.5f, 3},
        {"angles only", angles_only, 0.25f, 0.75f},
        {"one key", single, 0, 0},
        {"unsorted", unsorted, 1, 2},
        {"unsorted end", unsorted_end, 1, 2},
        {"lists apart", before_zero, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [start, end] = c.movement.time_range();
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        // A movement counts as empty exactly when its range is reversed, as the empty movement's 1
        // .. −1 is.
        EXPECT_EQ(c.movement.is_empty(), c.start > c.end);
    }
}

TEST(Movement, EqualityComparesEveryKey)
{
    const Movement base = full_movement();
    EXPECT_EQ(base, full_movement());
    Movement shorter = base;
    shorter.alphas.pop_back();
    Movement other_time = base;
    other_time.angles[1].time = 2.5f;
    Movement other_y = base;
    other_y.positions[0].value.y = 21;
    Movement with_nan = base;
    with_nan.alphas[0].value = std::numeric_limits<float>::quiet_NaN();
    for (const Movement* different : {&shorter, &other_time, &other_y, &with_nan})
        EXPECT_NE(base, *different);
    // The NaN alpha makes the movement unequal even to itself, because any float comparison with
    // NaN is false.
    EXPECT_NE(with_nan, with_nan);
}

TEST(Movement, StreamForm)
{
    Movement movement;
    movement.positions = {{0.5f, {10, 20}}};
    movement.angles = {{1, 1.5f}, {2, -1}};
    // A movement writes a leading byte and then, for each list, an i32 count. Each key is a zero
    // byte, the time and the value's floats: 13 bytes for a position key and 9 for an angle or
    // alpha key.
    const std::string expected = u8(0) + i32(1) + u8(0) + floats({0.5f, 10, 20}) + i32(2) + u8(0) +
                                 floats({1, 1.5f}) + u8(0) + floats({2, -1}) + i32(0);
    Output output;
    movement.write(output.out);
    EXPECT_EQ(output.bytes(), expected);

    // Reading replaces each list instead of appending to what full_movement() put there.
    Movement read = full_movement();  // replaced
    Input input(expected);
    read.read(input.in);
    EXPECT_TRUE(input.in.usable());
    EXPECT_EQ(read, movement);

    // The marker before a list's real count, and version bytes the reader ignores.
    const std::string marked = u8(3) + i32(-2) + u32(1) + u8(5) + floats({0.5f, 10, 20}) + i32(0) + i32(-2) +
                               u32(0);
    // A count of −2 is taken as a marker, with the real count following as a u32. The leading byte
    // 3 and the per-key byte 5 change nothing in the result.
    Movement from_marked;
    Input marked_input(marked);
    from_marked.read(marked_input.in);
    EXPECT_TRUE(marked_input.in.usable());
    EXPECT_EQ(from_marked.positions, movement.positions);
    EXPECT_TRUE(from_marked.angles.empty());
}

TEST(Movement, ACutShortStreamKeepsTheKeysReadBeforeTheFailure)
{
    Output output;
    full_movement().write(output.out);
    const std::string bytes = output.bytes();
    // Cut inside the angles' second key.
    const std::size_t cut = 1 + 4 + 3 * 13 + 4 + 9 + 5;
    Movement read = full_movement();
    Input input(bytes.substr(0, cut));
    input.in.exceptions(0);
    read.read(input.in);
    EXPECT_FALSE(input.in.usable());
    EXPECT_EQ(read.positions, full_movement().positions);
    // Only fully read keys are kept: the partial second angle key is dropped, and the alphas that
    // full_movement() had filled end up empty.
    EXPECT_EQ(read.angles, (std::vector<ValueKey>{{0.5f, 0}}));
    EXPECT_TRUE(read.alphas.empty());

    // A count far beyond the stream fails without reserving for it.
    Movement huge;
    // The declared count is 2147483647, but only one key follows. The reader keeps that key and
    // fails on the next without growing the list's capacity toward the count.
    Input huge_input(u8(0) + i32(0x7FFFFFFF) + u8(0) + floats({1, 2, 3}));
    huge_input.in.exceptions(0);
    huge.read(huge_input.in);
    EXPECT_FALSE(huge_input.in.usable());
    EXPECT_EQ(huge.positions.size(), 1u);
    EXPECT_LT(huge.positions.capacity(), 1000u);
}

class MovementXml : public test_support::FreshLogTest {
protected:
    MovementXml() : FreshLogTest("movement") {}

    XmlTree tree_of(const std::string& body)
    {
        // The body is wrapped in root and level elements and written into the fixture's work
        // directory, so load paths start at "level". A file that fails to load fails the test.
        const std::string path = work_path("level.xml");
        write_file(path, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><level>\n" + body +
                             "\n</level></root>\n");
        XmlTree tree;
        EXPECT_TRUE(tree.load(path.c_str()));
        return tree;
    }
};

TEST_F(MovementXml, ReadsTheThreeListsUpToTheirFirstGap)
{
    const XmlTree tree = tree_of(R"(
        <state0><movement>
          <positions>
            <point0 time="0" value="10;20"/>
            <point1 time="0.5" value="-3.5; 4.25"/>
            <point2 time="1" value="7"/>
            <point4 time="2" value="1;1"/>
          </positions>
          <angles>
            <point0 time="1.5" value="0.25"/>
            <point1 time="0"/>
            <point2 time="3" value="1"/>
          </angles>
          <alphas>
            <point1 time="0" value="1"/>
          </alphas>
        </movement></state0>)");
    Movement movement = full_movement();  // replaced
    movement.load(tree, "level/state0/movement");
    // The positions stop before point4 because there is no point3. "7" with no second component
    // becomes (7, 0), and a space after the semicolon is accepted.
    EXPECT_EQ(movement.positions, (std::vector<PositionKey>{{0, {10, 20}}, {0.5f, {-3.5f, 4.25f}}, {1, {7, 0}}}));
    // The angles stop at point1, which has no value attribute, so point2 is never read. The alphas
    // begin at point1, and with no point0 none are read.
    EXPECT_EQ(movement.angles, (std::vector<ValueKey>{{1.5f, 0.25f}}));
    EXPECT_TRUE(movement.alphas.empty());

    Movement none = full_movement();
    // A path with no movement node leaves all three lists empty, replacing what was there.
    none.load(tree, "level/state1/movement");
    EXPECT_EQ(none, Movement{});
}

TEST_F(MovementXml, ATextThatIsNoNumberRaisesTheConversionError)
{
    const std::string bodies[] = {
        R"(<m><angles><point0 time="1" value="fast"/></angles></m>)",
        R"(<m><alphas><point0 time="soon" value="1"/></alphas></m>)",
        R"(<m><positions><point0 time="0,5" value="1;2"/></positions></m>)",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const XmlTree tree = tree_of(body);
        Movement movement;
        // A word, and a decimal comma as in "0,5", both fail with the same domain_error text,
        // whichever list or attribute holds them.
        EXPECT_EQ(test_support::error_text<std::domain_error>([&] { movement.load(tree, "level/m"); }),
                  "Cannot convert value to float");
    }
}

TEST(InterpolatorsManager, StartsIdleAndFinished)
{
    InterpolatorsManager manager;
    // A fresh manager has the reversed range 1 .. −1, time 0 and no channels, and counts as
    // finished. An update leaves the position at its zero default.
    EXPECT_TRUE(manager.is_finished());
    EXPECT_EQ(manager.start_time(), 1);
    EXPECT_EQ(manager.end_time(), -1);
    EXPECT_EQ(manager.time(), 0);
    EXPECT_FALSE(manager.has_positions() || manager.has_angles() || manager.has_alphas());
    manager.update(0.5f);
    EXPECT_TRUE(manager.is_finished());
    EXPECT_EQ(manager.position(), (Vector2{0, 0}));

    manager.set_movement(Movement{});
    EXPECT_TRUE(manager.is_finished());
}

TEST(InterpolatorsManager, PlaysAMovementWithRestingEnds)
{
    InterpolatorsManager manager;
    manager.set_movement(slide());
    EXPECT_FALSE(manager.is_finished());
    EXPECT_TRUE(manager.has_positions());
    EXPECT_FALSE(manager.has_angles());
    EXPECT_EQ(manager.position(), (Vector2{0, 0}));
    manager.update(0.5f);
    // Playback feeds the accumulated time into the resting curve: 0.5 s gives 15.625 and 1 s gives
    // 50, as in the smooth-step test.
    EXPECT_EQ(manager.position(), (Vector2{15.625f, 0}));
    manager.update(0.5f);
    EXPECT_EQ(manager.position(), (Vector2{50, 0}));
    manager.update(1);
    EXPECT_EQ(manager.time(), 2);
    EXPECT_EQ(manager.position(), (Vector2{100, 0}));
    EXPECT_FALSE(manager.is_finished());  // the end time itself still plays
    manager.update(0.25f);
    // At 2.25 s the time has passed the end, so the manager is finished and the position holds the
    // last played value.
    EXPECT_TRUE(manager.is_finished());
    EXPECT_EQ(manager.position(), (Vector2{100, 0}));

    // restart sets the time back to 0 and evaluates the start frame again.
    manager.restart();
    EXPECT_EQ(manager.time(), 0);
    EXPECT_FALSE(manager.is_finished());
    EXPECT_EQ(manager.position(), (Vector2{0, 0}));
}

TEST(InterpolatorsManager, AStepPastTheEndKeepsTheLastFrameBeforeIt)
{
    InterpolatorsManager manager;
    manager.set_movement(slide());
    manager.update(1);
    ASSERT_EQ(manager.position(), (Vector2{50, 0}));
    // The jump from 1 s to 6 s skips the end frame. Past the end the position is not evaluated
    // again, so it stays at the 1 s value of 50 instead of 100.
    manager.update(5);
    EXPECT_TRUE(manager.is_finished());
    EXPECT_EQ(manager.time(), 6);
    EXPECT_EQ(manager.position(), (Vector2{50, 0}));
}

TEST(InterpolatorsManager, AChannelWithoutKeysKeepsItsValue)
{
    InterpolatorsManager manager;
    manager.set_movement(slide());
    manager.update(1);
    ASSERT_EQ(manager.position(), (Vector2{50, 0}));

    Movement turn;
    turn.angles = {{0, 0}, {1, 2}};
    // The new movement has no positions, so the position keeps 50. Four quarter-second steps reach
    // 1 s, the angles' end time, which still plays and gives 2. Alpha never had keys and stays 0.
    manager.set_movement(turn);
    EXPECT_FALSE(manager.has_positions());
    EXPECT_TRUE(manager.has_angles());
    for (int step = 0; step < 4; ++step) {
        manager.update(0.25f);
        EXPECT_EQ(manager.position(), (Vector2{50, 0})) << step;
    }
    EXPECT_EQ(manager.angle(), 2);
    EXPECT_EQ(manager.alpha(), 0);
}

TEST(InterpolatorsManager, TimeRangeComesFromTheStoredKeys)
{
    Movement unsorted;
    unsorted.positions = {{1, {10, 0}}, {0, {0, 0}}, {2, {30, 0}}};
    InterpolatorsManager manager;
    manager.set_movement(unsorted);
    // The range uses the stored first and last keys, 1 and 2, even though a key at 0 s exists.
    EXPECT_EQ(manager.start_time(), 1);
    EXPECT_EQ(manager.end_time(), 2);
    EXPECT_EQ(manager.movement(), unsorted);  // kept as given
    // The curve itself is the sorted one: at 0 s the first key by time.
    EXPECT_EQ(manager.position(), (Vector2{0, 0}));
    manager.update(1);
    // At 1 s the curve passes through the key of value (10, 0).
    EXPECT_EQ(manager.position(), (Vector2{10, 0}));
}

TEST(InterpolatorsManager, ACopyPlaysOnItsOwn)
{
    InterpolatorsManager manager;
    manager.set_movement(slide());
    manager.update(0.5f);
    // The copy takes the state at 0.5 s and then plays apart from the original. After one more
    // half second each is at 1 s, and both give 50.
    InterpolatorsManager copy(manager);
    manager.update(0.5f);
    EXPECT_EQ(copy.time(), 0.5f);
    EXPECT_EQ(copy.position(), (Vector2{15.625f, 0}));
    copy.update(0.5f);
    EXPECT_EQ(copy.position(), manager.position());

    InterpolatorsManager assigned;
    // Assignment copies the state at 1 s as well. Resetting the source afterwards leaves the
    // target untouched, and another half second gives 84.375 at 1.5 s.
    assigned = copy;
    copy.set_movement(Movement{});
    EXPECT_EQ(assigned.movement(), slide());
    assigned.update(0.5f);
    EXPECT_EQ(assigned.position(), (Vector2{84.375f, 0}));
}

TEST(InterpolatorsManager, StreamForm)
{
    InterpolatorsManager manager;
    manager.set_movement(slide());
    manager.update(0.5f);
    Output movement_bytes;
    slide().write(movement_bytes.out);
    const std::string expected =
        u8(0) + movement_bytes.bytes() + floats({15.625f, 0, 0, 0}) + u8(0) + floats({0, 2, 0.5f});
    Output output;
    manager.write(output.out);
    EXPECT_EQ(output.bytes(), expected);
}

TEST(InterpolatorsManager, AManagerReadMidMovementContinuesIdentically)
{
    InterpolatorsManager manager;
    manager.set_movement(full_movement());
    // Two uneven steps put the saved time at 1.15 s, inside the range of every channel.
    manager.update(0.7f);
    manager.update(0.45f);
    Output output;
    manager.write(output.out);

    InterpolatorsManager read;
    read.set_movement(slide());  // replaced
    Input input(output.bytes());
    read.read(input.in);
    ASSERT_TRUE(input.in.usable());
    EXPECT_EQ(read.movement(), manager.movement());
    EXPECT_EQ(read.time(), manager.time());
    EXPECT_EQ(read.start_time(), 0.5f);
    EXPECT_EQ(read.end_time(), 3);
    EXPECT_EQ(read.position(), manager.position());
    EXPECT_EQ(read.angle(), manager.angle());
    EXPECT_EQ(read.alpha(), manager.alpha());
    // Twelve steps of 0.2 s take both managers to 3.55 s, past the 3 s end, so the loop also
    // checks that both finish on the same step.
    for (int step = 0; step < 12; ++step) {
        manager.update(0.2f);
        read.update(0.2f);
        EXPECT_EQ(read.position(), manager.position()) << step;
        EXPECT_EQ(read.angle(), manager.angle()) << step;
        EXPECT_EQ(read.alpha(), manager.alpha()) << step;
        EXPECT_EQ(read.is_finished(), manager.is_finished()) << step;
    }
    EXPECT_TRUE(read.is_finished());
}

TEST(InterpolatorsManager, ACutShortRecordLeavesTheManagerAsItWas)
{
    InterpolatorsManager saved;
    saved.set_movement(full_movement());
    saved.update(1);
    Output output;
    saved.write(output.out);
    const std::string bytes = output.bytes();

    // Every strict prefix of the record, the empty one included, must fail. Each must leave the
    // movement, the time and the playback as before the read, which the next half second confirms
    // by reaching 50 at 1 s.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        InterpolatorsManager manager;
        manager.set_movement(slide());
        manager.update(0.5f);
        Input input(bytes.substr(0, length));
        input.in.exceptions(0);
        manager.read(input.in);
        EXPECT_FALSE(input.in.usable());
        EXPECT_EQ(manager.movement(), slide());
        EXPECT_EQ(manager.time(), 0.5f);
        manager.update(0.5f);
        EXPECT_EQ(manager.position(), (Vector2{50, 0}));
    }
}

} } // namespace
