/*
 * Tests the puzzle's zones: ZoneBox, a rectangle that answers containment, size and random points,
 * and ZoneCompound, which holds child zones, sums their areas, picks a child in proportion to its
 * area and takes the random point from that child. Random draws are fixed beforehand with
 * test_draws::script_draws, and the expected points show that a draw of 32767 spans a whole side.
 * The stream tests write zones through io::OStream as std::shared_ptr<Zone>, so a child held twice
 * is written once and read back as one object. They also read damaged data to check that a failed
 * read leaves a compound's children as they were.
 */
#include "minigames/puzzle/Zone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/RecordBytes.h"
#include "base/SharedRefs.h"
#include "minigames/ScriptedDraws.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace test_records;
using puzzle::Zone;
using puzzle::ZoneBox;
using puzzle::ZoneCompound;
using test_support::f32;
using test_support::u8;

// Class names as the streams carry them, used to build the expected bytes below.
const std::string compound_name = "class velko::puzzle::ZoneCompound";
const std::string box_name = "class velko::puzzle::ZoneBox";

std::shared_ptr<ZoneBox> box(float left, float top, float right, float bottom)
{
    return std::make_shared<ZoneBox>(left, top, right, bottom);
}

TEST(ZoneBox, ContainsItsLeftAndTopEdgesButNotItsRightAndBottom)
{
    const ZoneBox zone(10, 20, 30, 50);
    struct Case {
        float x, y;
        bool inside;
    };
    // The box spans x from 10 up to but not including 30, and y from 20 up to but not including
    // 50.
    const Case cases[] = {
        {10, 20, true},  {29.99f, 49.99f, true}, {30, 20, false}, {10, 50, false},
        {9.99f, 30, false}, {20, 19.99f, false},  {20, 35, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zone.contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(ZoneBox, MeasuresItsArea_CentreAndHalfDiagonal)
{
    const ZoneBox zone(2, 4, 8, 12);
    // 6 by 8 gives an area of 48; the half-diagonal is half of sqrt(36 + 64) = 10.
    EXPECT_EQ(zone.area(), 48.0f);
    EXPECT_EQ(zone.center(), (math::Point2<float>{5, 8}));
    EXPECT_EQ(zone.radius(), 5.0f);
}

// y's number is drawn first; 32767 reaches the right and bottom edges exactly.
TEST(ZoneBox, RandomPointDrawsYThenX)
{
    // The box is 1024 wide and 768 high: a first draw of 32767 puts y at 200 + 768 = 968, and a
    // second puts x at 100 + 1024 = 1124.
    const ZoneBox zone(100, 200, 1124, 968);
    struct Case {
        int first, second;
        math::Point2<float> point;
    };
    const Case cases[] = {
        {0, 0, {100, 200}},
        {32767, 32767, {1124, 968}},
        {32767, 0, {100, 968}},
        {0, 32767, {1124, 200}},
    };
    for (const Case& c : cases) {
        test_draws::script_draws({c.first, c.second});
        EXPECT_EQ(zone.random_point(), c.point) << c.first << ", " << c.second;
    }
}

// Boxes of areas 100 and 300: the first takes the draws whose fraction of 400 is at most 100.
TEST(ZoneCompound, ChoosesChildrenByArea)
{
    ZoneCompound zone;
    const auto small = box(0, 0, 10, 10);
    const auto large = box(0, 10, 10, 40);
    zone.add(small);
    zone.add(large);
    EXPECT_EQ(zone.area(), 400.0f);
    struct Case {
        int draw;
        std::shared_ptr<ZoneBox> chosen;
    };
    // Taking a draw as a fraction of 32767, as the box test's edges show, 8191 gives 99.99 of the
    // 400 and 8192 gives 100.003.
    const Case cases[] = {{0, small}, {8191, small}, {8192, large}, {32767, large}};
    for (const Case& c : cases) {
        test_draws::script_draws({c.draw});
        EXPECT_EQ(zone.random_child(), c.chosen) << c.draw;
    }
    // The point comes from the chosen box: the next two draws are the box's.
    test_draws::script_draws({32767, 0});
    const math::Point2<float> point = zone.random_point();
    // A y draw of 32767 lands on the large box's bottom edge, y = 40, which contains excludes, so
    // that point is accepted separately.
    EXPECT_TRUE(large->contains(point.x, point.y) || point.y == 40.0f) << point.x << ", " << point.y;
}

TEST(ZoneCompound, ChildrenWithoutAreaGiveTheFirst)
{
    ZoneCompound zone;
    // The first box has zero width and the next has zero height: both areas are 0, and the first
    // child is still chosen.
    const auto first = box(5, 5, 5, 9);
    zone.add(first);
    zone.add(box(1, 1, 7, 1));
    for (int draw : {0, 16000, 32767}) {
        test_draws::script_draws({draw});
        EXPECT_EQ(zone.random_child(), first) << draw;
    }
}

TEST(ZoneCompound, EmptyHasNoChildAndAnswersItsCentre)
{
    const ZoneCompound zone;
    test_draws::script_draws({32767});
    // With no children there is nothing to choose, the point falls back to the centre (0, 0), and
    // no point is inside.
    EXPECT_EQ(zone.random_child(), nullptr);
    EXPECT_EQ(zone.random_point(), (math::Point2<float>{0, 0}));
    EXPECT_EQ(zone.area(), 0.0f);
    EXPECT_FALSE(zone.contains(0, 0));
}

// Centre: the mean of the children's centres; radius: the farthest child's reach from it.
TEST(ZoneCompound, SumsAreasAndEnclosesItsChildren)
{
    ZoneCompound zone;
    zone.add(box(0, 0, 6, 8));
    zone.add(box(14, 0, 20, 8));
    // The children's centres (3, 4) and (17, 4) average to (10, 4); each lies 7 away from it and
    // has a half-diagonal of 5. The point (10, 1) falls in the gap between x = 6 and x = 14.
    EXPECT_EQ(zone.center(), (math::Point2<float>{10, 4}));
    EXPECT_EQ(zone.area(), 96.0f);
    EXPECT_EQ(zone.radius(), 7.0f + 5.0f);
    EXPECT_TRUE(zone.contains(15, 1));
    EXPECT_FALSE(zone.contains(10, 1));
}

TEST(ZoneCompound, RefusesNothingAndItself)
{
    auto outer = std::make_shared<ZoneCompound>();
    auto inner = std::make_shared<ZoneCompound>();
    inner->add(box(0, 0, 2, 2));
    outer->add(inner);
    // Refused adds: a null pointer, the compound itself, and outer into inner, which outer already
    // holds, so no cycle forms.
    outer->add(nullptr);
    outer->add(outer);
    inner->add(outer);
    EXPECT_EQ(outer->children().size(), 1u);
    EXPECT_EQ(inner->children().size(), 1u);
    EXPECT_FALSE(outer->contains(5, 5));
    inner.reset();
}

// ---- Object streams ---------------------------------------------------------------------------

// A compound holding the box (0, 0, 6, 8) twice: the box is written once, then referenced.
const std::string box_data = u8(0) + u8(0) + f32(0) + f32(0) + f32(6) + f32(8);
// The box record appears once and its second holding refers back to it. The closing floats are the
// centre (3, 4), radius 5 and area 96 checked after reading, the box's 48 counted for each child.
const std::string twice_data = u8(0) + u8(0) + i32(2) +                                          //
                               u32(3) + new_name(box_name) + sized(box_data) +                    //
                               u32(4) + new_name("long") + u32(4) + i32(0) +                      //
                               u32(3) + u32(4) +                                                  //
                               f32(3) + f32(4) + f32(5) + f32(96);
const std::string twice_bytes = u32(2) + new_name(compound_name) + sized(twice_data) +  //
                                u32(5) + u32(3) + u32(4) + i32(0);

class ZoneStreams : public test_support::FreshLogTest {};

TEST_F(ZoneStreams, CompoundHoldingOneBoxTwiceRoundTrips)
{
    const auto shared_box = box(0, 0, 6, 8);
    auto written = std::make_shared<ZoneCompound>();
    written->add(shared_box);
    written->add(shared_box);
    MemBuf buffer;
    {
        io::OStream out(&buffer);
        // Written through the base pointer, so the stream carries the class name and reading
        // builds a ZoneCompound again.
        out << std::shared_ptr<Zone>(written);
        EXPECT_TRUE(out.good());
    }
    EXPECT_EQ(contents(buffer), twice_bytes);

    std::shared_ptr<Zone> read;
    io::IStream in(&buffer);
    in >> read;
    EXPECT_TRUE(in.good());
    const auto compound = std::dynamic_pointer_cast<ZoneCompound>(read);
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->children().size(), 2u);
    // Both children are one object again, as in the written compound.
    EXPECT_EQ(compound->children()[0], compound->children()[1]);
    const auto read_box = std::dynamic_pointer_cast<ZoneBox>(compound->children()[0]);
    ASSERT_NE(read_box, nullptr);
    EXPECT_EQ(read_box->right(), 6.0f);
    EXPECT_EQ(read_box->bottom(), 8.0f);
    EXPECT_EQ(compound->center(), written->center());
    EXPECT_EQ(compound->radius(), 5.0f);
    EXPECT_EQ(compound->area(), 96.0f);
}

// The count may come behind the -2 marker.
TEST_F(ZoneStreams, CountBehindTheMarkerReads)
{
    // The same layout with a count of 1 placed after the -2, and a stored area of 48 for the
    // single box.
    const std::string data = u8(0) + u8(0) + i32(-2) + i32(1) +                     //
                             u32(3) + new_name(box_name) + sized(box_data) +        //
                             u32(4) + new_name("long") + u32(4) + i32(0) +          //
                             f32(3) + f32(4) + f32(5) + f32(48);
    MemBuf buffer;
    fill(buffer, u32(2) + new_name(compound_name) + sized(data) + u32(5) + u32(3) + u32(4) + i32(0));
    std::shared_ptr<Zone> read;
    io::IStream in(&buffer);
    in >> read;
    EXPECT_TRUE(in.good());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<ZoneCompound&>(*read).children().size(), 1u);
    EXPECT_EQ(read->area(), 48.0f);
}

// A part of a class this program does not know, or none at all, fails the stream: the compound
// keeps what it held instead of a part that cannot answer.
TEST_F(ZoneStreams, CompoundWithAMissingPartFailsAndKeepsItsParts)
{
    const std::string unknown_part = u32(3) + new_name("class velko::puzzle::ZoneCircle") + sized(f32(1)) +
                                     u32(4) + new_name("long") + u32(4) + i32(0);
    const std::string null_part = u32(0) + u32(0);
    for (const std::string& part : {unknown_part, null_part}) {
        MemBuf buffer;
        fill(buffer, u8(0) + u8(0) + i32(1) + part + f32(0) + f32(0) + f32(0) + f32(0));
        ZoneCompound zone;
        const auto kept = box(0, 0, 2, 2);
        zone.add(kept);
        io::IStream in(&buffer);
        // With only badbit raising, the failed read sets fail without throwing, so the compound
        // can be inspected afterwards.
        in.exceptions(io::Stream::badbit);
        zone.read(in);
        EXPECT_TRUE(in.fail());
        ASSERT_EQ(zone.children().size(), 1u);
        EXPECT_EQ(zone.children()[0], kept);
        // The area stays that of the kept 2 by 2 box.
        EXPECT_EQ(zone.area(), 4.0f);
    }
}

TEST_F(ZoneStreams, CompoundWithAMissingPartRaisesUnderTheDefaultMask)
{
    MemBuf buffer;
    fill(buffer, u8(0) + u8(0) + i32(1) + u32(0) + u32(0) + f32(0) + f32(0) + f32(0) + f32(0));
    ZoneCompound zone;
    io::IStream in(&buffer);
    // Under the default exception mask the same failure throws io::Failure, and the empty compound
    // stays empty.
    EXPECT_THROW(zone.read(in), io::Failure);
    EXPECT_TRUE(zone.children().empty());
}

// A damaged stream whose compound names itself as its part would never answer a point.
TEST_F(ZoneStreams, CompoundHoldingItselfFails)
{
    const std::string data = u8(0) + u8(0) + i32(1) + u32(2) + u32(3) + new_name("long") + u32(4) + i32(0) +  //
                             f32(0) + f32(0) + f32(0) + f32(0);
    MemBuf buffer;
    fill(buffer, u32(2) + new_name(compound_name) + sized(data) + u32(3));
    std::shared_ptr<Zone> read;
    io::IStream in(&buffer);
    in.exceptions(io::Stream::badbit);
    in >> read;
    EXPECT_TRUE(in.fail());
    // The read pointer may stay empty; if a compound was built, it holds no part.
    if (const auto compound = std::dynamic_pointer_cast<ZoneCompound>(read)) {
        EXPECT_TRUE(compound->children().empty());
    }
}

TEST_F(ZoneStreams, TruncatedBoxFails)
{
    const ZoneBox written(1, 2, 3, 4);
    MemBuf buffer;
    {
        io::OStream out(&buffer);
        written.write(out);
    }
    // A box writes two leading bytes and its four edges; dropping the last byte cuts the bottom
    // edge short.
    EXPECT_EQ(contents(buffer), u8(0) + u8(0) + f32(1) + f32(2) + f32(3) + f32(4));
    const std::string bytes = contents(buffer);
    MemBuf cut;
    fill(cut, bytes.substr(0, bytes.size() - 1));
    ZoneBox read;
    io::IStream in(&cut);
    EXPECT_THROW(read.read(in), io::Failure);
}

} } // namespace
