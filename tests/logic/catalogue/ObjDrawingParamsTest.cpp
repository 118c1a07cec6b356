/*
 * Tests ObjDrawingParams, a record that holds a picture's four-corner frame, angle, scale, size,
 * pivot and render fields. A parameterised suite applies one operation from each FrameCase to a
 * fresh record. It then checks the returned flag, the corners within a tolerance, the angle and
 * scale, that a refused change leaves the record equal to its copy, and the set_scale lines
 * logged. Further tests cover mapping of normalised picture points, the corner and edge index
 * helpers, Parallelogram, the versioned little-endian stream form against hand-built bytes, and
 * equality over every field, including NaN.
 */
#include "logic/catalogue/ObjDrawingParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "base/FileBuf.h"
#include "base/FreshLogTest.h"
#include "base/Stream.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::MemBuf;
using velko::game::logic::ObjDrawingParams;
using velko::game::logic::Parallelogram;
using velko::game::logic::Point2;
using Corners = std::array<Point2, 4>;

// Kept in float so expected angles match the record's float angle without conversion.
constexpr float pi = std::numbers::pi_v<float>;

// The frame a fresh record is expected to hold: a 128-unit square centred on the origin, with
// corners listed going round the frame.
const Corners default_corners = {Point2{-64, -64}, Point2{64, -64}, Point2{64, 64}, Point2{-64, 64}};

// The set_scale lines of a log, from "set_scale(" to the end of each line.
std::vector<std::string> scale_lines(const std::string& log)
{
    std::vector<std::string> found;
    // Each search restarts one past the previous hit, so every occurrence is found once.
    for (std::size_t at = log.find("set_scale("); at != std::string::npos; at = log.find("set_scale(", at + 1))
        found.push_back(log.substr(at, log.find('\n', at) - at));
    return found;
}

void expect_corners(const ObjDrawingParams& record, const Corners& expected, float tolerance, const char* name)
{
    // Compares x and y separately and tags each failure with the case name and corner index; a
    // tolerance of 0 demands exact values.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(record.corner(i).x, expected[i].x, tolerance) << name << " corner " << i;
        EXPECT_NEAR(record.corner(i).y, expected[i].y, tolerance) << name << " corner " << i;
    }
}

// ---- Frame geometry -----------------------------------------------------------------------

struct FrameCase {
    // Also serves as the gtest parameter name, so it must stay a valid identifier.
    const char* name;
    std::optional<Corners> start;  // corners set before the operation; the default frame otherwise
    // Run once per case; its return value is compared with result.
    std::function<bool(ObjDrawingParams&)> operation;
    bool result;
    Corners corners;
    // Absolute tolerance for each corner coordinate.
    float tolerance;
    float angle;
    // Compared exactly, so set_scale must store the requested value as given.
    float scale;
    std::vector<std::string> log;  // the set_scale lines written
};

// A sheared frame: not a rectangle, so rescaling goes through the extension, and affine, so the
// projective answer is known exactly.
const Corners sheared = {Point2{-64, -64}, Point2{64, -64}, Point2{96, 64}, Point2{-32, 64}};
// A frame in perspective: its sides meet at (5, -5).
const Corners trapezoid = {Point2{0, 0}, Point2{10, 0}, Point2{20, 10}, Point2{-10, 10}};
// Its sides meet at (0, -20), far enough away that doubling the frame still leaves that point
// outside it.
const Corners mild_trapezoid = {Point2{-10, 0}, Point2{10, 0}, Point2{15, 10}, Point2{-15, 10}};
// A unit step along a 45° side. The shifted edge's corners are expected 1 and 2 units from the
// meeting point (5, -5), on the line through corners 1 and 2.
const float r = 1.0f / std::sqrt(2.0f);

// Worked example for the sheared cases: the frame's corner mean is (16, 0), so doubling sends
// (-64, -64) to (16 + 2·(-80), -128) = (-144, -128), and halving sends it to (-24, -32).
const FrameCase frame_cases[] = {
    {"Default", {}, [](ObjDrawingParams&) { return true; }, true, default_corners, 0.0f, 0.0f, 1.0f, {}},
    {"ScaleTwo", {}, [](ObjDrawingParams& p) { return p.set_scale(2.0f); }, true,
     {Point2{-128, -128}, Point2{128, -128}, Point2{128, 128}, Point2{-128, 128}}, 1e-4f, 0.0f, 2.0f,
     {"set_scale(2)"}},
    {"SameScaleWritesNothing", {}, [](ObjDrawingParams& p) { return p.set_scale(1.0f); }, true, default_corners,
     0.0f, 0.0f, 1.0f, {}},
    {"TinyScaleIsRefused", {}, [](ObjDrawingParams& p) { return p.set_scale(0.001f); }, false, default_corners,
     0.0f, 0.0f, 1.0f, {"set_scale(0.001)"}},
    {"QuarterTurnOfASquareKeepsTheFrame", {}, [](ObjDrawingParams& p) { return p.set_angle(pi / 2); }, true,
     default_corners, 1e-3f, pi / 2, 1.0f, {}},
    {"QuarterTurnOfAWidePicture", {},
     [](ObjDrawingParams& p) {
         // A 256 by 128 picture with a centred pivot, set before the turn.
         p.set_rect({256, 128}, {0.5f, 0.5f});
         // A quarter turn swaps the picture's sides, so the expected frame is 128 wide and 256
         // tall, still centred on the origin.
         return p.set_angle(pi / 2);
     },
     true, {Point2{-64, -128}, Point2{64, -128}, Point2{64, 128}, Point2{-64, 128}}, 1e-3f, pi / 2, 1.0f, {}},
    {"NewPivotMovesTheFrame", {},
     [](ObjDrawingParams& p) {
         // A pivot of (0, 0) puts the frame's first corner at the origin instead of centring the
         // frame there.
         p.set_rect({128, 128}, {0.0f, 0.0f});
         return p.pivot == Point2{0, 0};
     },
     true, {Point2{0, 0}, Point2{128, 0}, Point2{128, 128}, Point2{0, 128}}, 1e-4f, 0.0f, 1.0f, {}},
    {"ShearedFrameScalesAboutItsCentre", sheared, [](ObjDrawingParams& p) { return p.set_scale(2.0f); }, true,
     {Point2{-144, -128}, Point2{112, -128}, Point2{176, 128}, Point2{-80, 128}}, 0.2f, 0.0f, 2.0f,
     {"set_scale(2)"}},
    {"ShearedFrameShrinksAboutItsCentre", sheared, [](ObjDrawingParams& p) { return p.set_scale(0.5f); }, true,
     {Point2{-24, -32}, Point2{40, -32}, Point2{56, 32}, Point2{-8, 32}}, 0.2f, 0.0f, 0.5f, {"set_scale(0.5)"}},
    // Rows and columns keep their perspective: the sides meet at (0, -20), so the row above is
    // shallower than the one below.
    {"PerspectiveFrameDoublesProjectively", mild_trapezoid, [](ObjDrawingParams& p) { return p.set_scale(2.0f); },
     true, {Point2{-120.0f / 7, -20.0f / 7}, Point2{120.0f / 7, -20.0f / 7}, Point2{40, 20}, Point2{-40, 20}}, 0.3f,
     0.0f, 2.0f, {"set_scale(2)"}},
    {"PerspectiveFrameScalesBack", mild_trapezoid,
     [](ObjDrawingParams& p) { return p.set_scale(2.0f) && p.set_scale(1.0f); }, true, mild_trapezoid, 0.3f, 0.0f,
     1.0f, {"set_scale(2)", "set_scale(1)"}},
    // Twice as deep would reach past the horizon where the sides meet: the frame cannot follow.
    {"SteepPerspectiveCannotDouble", trapezoid, [](ObjDrawingParams& p) { return p.set_scale(2.0f); }, false,
     trapezoid, 0.0f, 0.0f, 1.0f, {"set_scale(2)"}},
    // A sheared frame extends without end: the number of extensions is bounded.
    {"HugeScaleIsRefused", sheared, [](ObjDrawingParams& p) { return p.set_scale(1e30f); }, false, sheared, 0.0f,
     0.0f, 1.0f, {"set_scale(1e+30)"}},
    {"NaNScaleIsRefused", {}, [](ObjDrawingParams& p) { return p.set_scale(std::numeric_limits<float>::quiet_NaN()); },
     false, default_corners, 0.0f, 0.0f, 1.0f, {"set_scale(nan)"}},
    {"StretchKeepsHalfAUnit", Corners{Point2{0, 0}, Point2{1, 0}, Point2{1, 128}, Point2{0, 128}},
     [](ObjDrawingParams& p) {
         // Stretching edge 0 of a 1-wide frame by -1 would leave it no width; the expected top
         // corners keep 0.5 of it, from 0.25 to 0.75.
         p.stretch_edge(0, -1.0f);
         return true;
     },
     true, {Point2{0.25f, 0}, Point2{0.75f, 0}, Point2{1, 128}, Point2{0, 128}}, 1e-5f, 0.0f, 1.0f, {}},
    {"ShiftStopsShortOfTheMeetingPoint", trapezoid,
     [](ObjDrawingParams& p) {
         // The shift of 100 is far larger than the distance to (5, -5), so only the stopping point
         // is checked.
         p.shift_edge(1, 100.0f);
         return true;
     },
     true, {Point2{0, 0}, Point2{5 + r, -5 + r}, Point2{5 + 2 * r, -5 + 2 * r}, Point2{-10, 10}}, 1e-3f, 0.0f,
     1.0f, {}},
    {"ShiftAwayIsFree", trapezoid,
     [](ObjDrawingParams& p) {
         // Only corners 0 and 1 move, 4 units to the left; corners 2 and 3 keep their places.
         p.shift_edge(0, -4.0f);
         return true;
     },
     true, {Point2{-4, 0}, Point2{6, 0}, Point2{20, 10}, Point2{-10, 10}}, 1e-5f, 0.0f, 1.0f, {}},
};

// FreshLogTest supplies log_text(), which is read after each case to compare the set_scale lines.
class FrameGeometry : public test_support::FreshLogTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    FrameGeometry() : FreshLogTest("frames") {}
};

TEST_P(FrameGeometry, FollowsAngleScaleSizeAndDragging)
{
    const FrameCase& c = GetParam();
    ObjDrawingParams record;
    // Only the corners are replaced; angle, scale, size and pivot stay at their defaults.
    if (c.start)
        record.corners = *c.start;
    // Copied before the operation so that a refused change can be checked against it.
    const ObjDrawingParams before = record;

    // The operation runs exactly once here; every later check sees its effects.
    EXPECT_EQ(c.operation(record), c.result);
    expect_corners(record, c.corners, c.tolerance, c.name);
    EXPECT_NEAR(record.angle, c.angle, 1e-6f);
    EXPECT_EQ(record.scale, c.scale);
    if (!c.result) {
        EXPECT_TRUE(record == before) << "a refused change leaves the record as it was";
    }
    // Refused calls are logged too (set_scale(0.001), set_scale(nan)). A call with the unchanged
    // scale logs nothing.
    EXPECT_EQ(scale_lines(log_text()), c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameGeometry, ::testing::ValuesIn(frame_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameMapping, RotatesMapsAndRecognisesRectangles)
{
    using velko::game::logic::rotate_normalised;
    // With angle 0 the normalised point comes back unchanged.
    EXPECT_EQ(rotate_normalised({100, 50}, 0.0f, {0.3f, 0.9f}), (Point2{0.3f, 0.9f}));
    // A half turn maps (x, y) to (1 - x, 1 - y): (0.25, 0.5) becomes (0.75, 0.5).
    const Point2 turned = rotate_normalised({100, 50}, pi, {0.25f, 0.5f});
    EXPECT_NEAR(turned.x, 0.75f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.5f, 1e-5f);

    ObjDrawingParams record;
    record.corners = {Point2{10, 20}, Point2{110, 20}, Point2{110, 70}, Point2{10, 70}};
    // In a 100 by 50 rectangle at (10, 20), the centre is (10 + 50, 20 + 25) = (60, 45).
    const Point2 centre = record.map_normalised({0.5f, 0.5f});
    EXPECT_NEAR(centre.x, 60.0f, 0.1f);
    EXPECT_NEAR(centre.y, 45.0f, 0.1f);
    const Point2 origin = record.map_normalised({0.0f, 0.0f});
    EXPECT_NEAR(origin.x, 10.0f, 0.1f);
    EXPECT_NEAR(origin.y, 20.0f, 0.1f);
    // In perspective the picture's middle is where the diagonals cross, not the mean of the corners.
    record.corners = trapezoid;
    // The diagonals (0,0)–(20,10) and (10,0)–(-10,10) cross at parameter 0.25, giving (5, 2.5),
    // while the corner mean would be (5, 5).
    const Point2 middle = record.map_normalised({0.5f, 0.5f});
    EXPECT_NEAR(middle.x, 5.0f, 0.1f);
    EXPECT_NEAR(middle.y, 2.5f, 0.1f);
    // rotated_bounds turns the picture point first: the top-left of a half-turned picture is drawn
    // at the bottom-right.
    record.reset();
    record.angle = pi;
    // The half turn takes (0, 0) to (1, 1), which is the default frame's corner (64, 64).
    const Point2 drawn = record.rotated_bounds({0.0f, 0.0f}, 128, 128);
    EXPECT_NEAR(drawn.x, 64.0f, 0.1f);
    EXPECT_NEAR(drawn.y, 64.0f, 0.1f);

    // A skew of 0.05 in one corner still counts as a rectangle, while 0.2 below does not, so the
    // tolerance lies between the two.
    record.corners = {Point2{0, 0}, Point2{100, 0}, Point2{100.05f, 50}, Point2{0, 50}};
    EXPECT_TRUE(record.is_rectangle());
    record.corners = {Point2{0, 0}, Point2{100, 0}, Point2{100.2f, 50}, Point2{0, 50}};
    EXPECT_FALSE(record.is_rectangle());
    record.corners = sheared;
    // Its sides pair up at 128 and √(32² + 128²), but its diagonals measure √(160² + 128²) and
    // √(96² + 128²).
    EXPECT_FALSE(record.is_rectangle()) << "equal opposite sides, unequal diagonals";
}

TEST(FrameHelpers, EdgesDiagonalsAndParallelograms)
{
    using namespace velko::game::logic;
    // Edge i joins corners i and (i + 1) mod 4, and the argument order does not matter: (3, 0) and
    // (0, 3) both give edge 3.
    EXPECT_EQ(edge_of_corners(0, 1), 0);
    EXPECT_EQ(edge_of_corners(2, 1), 1);
    EXPECT_EQ(edge_of_corners(0, 3), 3);
    EXPECT_EQ(edge_of_corners(3, 0), 3);
    EXPECT_EQ(diagonal(0), (std::pair<int, int>{1, 3}));
    EXPECT_EQ(diagonal(1), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(corner_bits(3), (std::array<int, 3>{1, 0, 1}));
    EXPECT_EQ(corner_bits(2), (std::array<int, 3>{0, 1, 1}));

    ObjDrawingParams record;
    record.corners = trapezoid;
    // The line starts at corner i + 1 and points to corner i: for edge 1 that is (20,10) toward
    // (10,0), and for edge 3 it is corner 0 minus corner 3, giving (10, -10).
    const velko::math::Line2 edge1 = record.edge_line(1);
    EXPECT_EQ(edge1.point, (Point2{20, 10}));
    EXPECT_EQ(edge1.direction, (Point2{-10, -10}));
    EXPECT_EQ(record.edge_line(3).direction, (Point2{10, -10}));

    RectCorners cell;
    cell.vertices = {RectCorners::Vertex{{0, 0}, {}}, {{4, 0}, {}}, {{4, 1}, {}}, {{0, 1}, {}}};
    // Edges 0 and 2 both have length 4, and 0 is expected.
    EXPECT_EQ(cell.longest_edge(), 0);
    EXPECT_EQ(cell.center(), (Point2{2, 0.5f}));

    // One flag byte plus four points of two 4-byte floats gives 1 + 4·8 = 33.
    static_assert(sizeof(Parallelogram) == 33, "packed: the flag, then four points");
    Parallelogram shape({1, 1}, {3, 1}, {4, 2});
    EXPECT_EQ(shape.unset, 0);
    // The fourth point completes the parallelogram as p0 + p2 − p1 = (1,1) + (4,2) − (3,1) = (2,
    // 2).
    EXPECT_EQ(shape.point(3), (Point2{2, 2}));
    shape.clear();
    EXPECT_EQ(shape.unset, 1);
    // clear sets the flag but keeps the stored points.
    EXPECT_EQ(shape.point(0), (Point2{1, 1}));
}

// ---- Stream form --------------------------------------------------------------------------

// Little-endian bytes of 32-bit words, as the stream form lays them out.
void put32(std::string& out, std::uint32_t word)
{
    // Low byte first: 0x3F800000 is emitted as 00 00 80 3F.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((word >> (8 * i)) & 0xFF);
}

// Every field is set away from its default, so a round trip that drops any field fails the
// comparison.
ObjDrawingParams sample_record()
{
    ObjDrawingParams p;
    p.render_values = {1, 2, 3, 4, 5};
    p.render_values_extra = {6, 7, 8};
    p.render_flag = true;
    for (std::size_t i = 0; i < 12; ++i)
        p.render_bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    p.render_flag_a = true;
    p.render_flag_b = false;
    p.angle = 0.5f;
    p.scale = 2.0f;
    p.corners = {Point2{-16, -24}, Point2{48, -24}, Point2{48, 8}, Point2{-16, 8}};
    p.size = {64, 32};
    p.pivot = {0.25f, 0.75f};
    return p;
}

// The sample written by hand, field by field, up to the given stream version.
std::string sample_bytes(int version)
{
    // The first byte is the stream version; the fields follow in write order.
    std::string b(1, static_cast<char>(version));
    for (std::uint32_t v : {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0x40A00000u})  // 1..5
        put32(b, v);
    put32(b, 0x3F000000u);  // angle 0.5
    put32(b, 0x40000000u);  // scale 2
    b += '\x01';            // render_flag
    for (int i = 0; i < 12; ++i)
        b += static_cast<char>(0xF0 + i);
    // corners (-16, -24), (48, -24), (48, 8), (-16, 8)
    for (std::uint32_t v : {0xC1800000u, 0xC1C00000u, 0x42400000u, 0xC1C00000u, 0x42400000u, 0x41000000u,
                            0xC1800000u, 0x41000000u})
        put32(b, v);
    // Version 4 adds size and pivot, version 5 adds the two flag bytes (render_flag_a, then
    // render_flag_b), and version 6 adds the three extra values.
    if (version >= 4) {
        for (std::uint32_t v : {0x42800000u, 0x42000000u, 0x3E800000u, 0x3F400000u})  // 64, 32, 0.25, 0.75
            put32(b, v);
    }
    if (version >= 5)
        b += std::string("\x01\x00", 2);
    if (version >= 6) {
        for (std::uint32_t v : {0x40C00000u, 0x40E00000u, 0x41000000u})  // 6, 7, 8
            put32(b, v);
    }
    return b;
}

std::string written(const ObjDrawingParams& record)
{
    MemBuf buffer;
    velko::io::OStream out(&buffer);
    record.write(out);
    return std::string(buffer.data(), buffer.size());
}

// Reads the bytes into target; answers the stream state after the read.
int read_into(ObjDrawingParams& target, const std::string& bytes)
{
    MemBuf buffer;
    buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    velko::io::IStream in(&buffer);
    // Clearing the exception mask makes a failed read set state bits instead of throwing, so the
    // caller can inspect rdstate.
    in.exceptions(0);
    target.read(in);
    return in.rdstate();
}

TEST(DrawingParamsStream, WritesVersionSixFieldByFieldAndReadsItBack)
{
    const std::string golden = sample_bytes(6);
    // 1 + 5·4 + 4 + 4 + 1 + 12 + 8·4 + 4·4 + 2 + 3·4 = 104 bytes.
    ASSERT_EQ(golden.size(), 104u);
    EXPECT_EQ(written(sample_record()), golden);

    ObjDrawingParams read;
    EXPECT_EQ(read_into(read, golden), 0);
    EXPECT_TRUE(read == sample_record());
}

TEST(DrawingParamsStream, OlderVersionsGetTheirDefaults)
{
    struct Case {
        int version;
        Point2 size, pivot;
        bool flag_a;
    };
    // Version 3 has no size or pivot, so the read must yield 128×128 and a centred pivot and clear
    // render_flag_a even though it was preset true. Version 5 carries all three.
    for (const Case& c : {Case{3, {128, 128}, {0.5f, 0.5f}, false}, Case{5, {64, 32}, {0.25f, 0.75f}, true}}) {
        ObjDrawingParams read;
        // Neither version carries extra values, so the preset 9s must survive the read.
        read.render_values_extra = {9, 9, 9};  // no extra values in the stream: these stay
        read.render_flag_a = true;
        EXPECT_EQ(read_into(read, sample_bytes(c.version)), 0) << c.version;
        ObjDrawingParams expected = sample_record();
        expected.render_values_extra = {9, 9, 9};
        expected.size = c.size;
        expected.pivot = c.pivot;
        expected.render_flag_a = c.flag_a;
        EXPECT_TRUE(read == expected) << c.version;
    }
}

TEST(DrawingParamsStream, BadInputLeavesTheRecordAlone)
{
    std::string unknown = sample_bytes(6);
    // Version 7 is beyond the newest form written.
    unknown[0] = 7;
    std::string cut = sample_bytes(6);
    // Cutting 3 bytes ends the stream inside the last extra value.
    cut.resize(cut.size() - 3);
    for (const std::string& bytes : {unknown, cut}) {
        ObjDrawingParams read;
        EXPECT_NE(read_into(read, bytes) & velko::io::Stream::failbit, 0);
        // Both failures must leave every field at its default, with no partial assignment.
        EXPECT_TRUE(read == ObjDrawingParams());
    }
}

TEST(DrawingParamsCompare, EveryFieldCountsAndNaNNeverEquals)
{
    // Each entry changes one field, and each must make the record compare unequal to a default
    // one.
    const std::vector<std::function<void(ObjDrawingParams&)>> changes = {
        [](ObjDrawingParams& p) { p.render_values[4] = 1; },
        [](ObjDrawingParams& p) { p.render_values_extra[2] = 1; },
        [](ObjDrawingParams& p) { p.render_flag = true; },
        [](ObjDrawingParams& p) { p.render_bytes[11] = 1; },
        [](ObjDrawingParams& p) { p.render_flag_b = true; },
        [](ObjDrawingParams& p) { p.angle = 0.1f; },
        [](ObjDrawingParams& p) { p.scale = 3; },
        [](ObjDrawingParams& p) { p.corners[3].y = 0; },
        [](ObjDrawingParams& p) { p.size.y = 1; },
        [](ObjDrawingParams& p) { p.pivot.x = 0; },
        [](ObjDrawingParams& p) { p.angle = std::numeric_limits<float>::quiet_NaN(); },
    };
    EXPECT_TRUE(ObjDrawingParams() == ObjDrawingParams());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        ObjDrawingParams changed;
        changes[i](changed);
        EXPECT_TRUE(changed != ObjDrawingParams()) << i;
    }
    ObjDrawingParams nan;
    nan.corners[0].x = std::numeric_limits<float>::quiet_NaN();
    // A NaN coordinate makes a record unequal even to itself, so floats are compared by value, not
    // by bits.
    EXPECT_FALSE(nan == nan);
}

} } // namespace
