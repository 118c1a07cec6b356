/*
 * Unit tests for the level records Position, Place, ObjPlacement and NecessaryAction, covering
 * defaults, equality and their versioned binary stream form. Expected bytes are built field by
 * field with the logic_bytes helpers and compared with what each record writes. expect_stream_form
 * then reads those bytes back with a sentinel appended, which proves the reader consumed exactly
 * the record's own bytes. Place tests also cover reading older versions, following a dynamic
 * object, and list reading through read_places. Failures are checked both with stream exceptions
 * off (through fail()) and on (through velko::io::Failure).
 */
#include "logic/level/Place.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "logic/StreamBytes.h"
#include "base/FreshLogTest.h"
#include "logic/level/NecessaryAction.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/Position.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace logic_bytes;
using namespace velko::game::logic;

// Appended after a record's bytes; a reader that takes too few or too many bytes finds some other
// four bytes where this value should be.
const std::string k_sentinel = i32(0x5A5A5A5A);

// The rest of the stream must be the sentinel: the record took exactly its own bytes.
void expect_sentinel_next(velko::io::IStream& in)
{
    std::int32_t sentinel = 0;
    // ASSERT only returns from this helper; it fails when the record read already used up the
    // stream.
    ASSERT_TRUE(in.read(sentinel));
    EXPECT_EQ(sentinel, 0x5A5A5A5A);
}

// The record writes exactly the bytes, and reads them back as an equal record that takes no more;
// answers the record read.
template <class Record>
Record expect_stream_form(const Record& record, const std::string& bytes)
{
    Output output;
    record.write(output.out);
    EXPECT_EQ(output.bytes(), bytes);

    // Record must be default-constructible and comparable with == for the read-back check.
    Input input(bytes + k_sentinel);
    Record read;
    read.read(input.in);
    EXPECT_EQ(read, record);
    expect_sentinel_next(input.in);
    return read;
}

Position sample_position()
{
    Position position(1, 2, {10.5f, -3.0f}, 4, true);
    position.set_presentation_name("cup");
    return position;
}

// sample_position stored at version 1: both drawing records default.
std::string sample_position_bytes()
{
    // Version byte 1, then window, plane, pos, level, visible, two drawing records and the
    // presentation name, in the order of the constructor arguments.
    return u8(1) + i32(1) + i32(2) + floats({10.5f, -3.0f}) + i32(4) + u8(1) + default_draw_params_v6() +
           default_draw_params_v6() + str("cup");
}

// A default position at version 1.
std::string default_position_bytes()
{
    // Same layout with the defaults the first test checks: window 0, plane -1, level 0, not
    // visible, empty name.
    return u8(1) + i32(0) + i32(-1) + floats({0, 0}) + i32(0) + u8(0) + default_draw_params_v6() +
           default_draw_params_v6() + str("");
}

Place sample_place()
{
    Place place(7, "door", 2, sample_position());
    // The second position is reset to default so the two stored positions differ and their order
    // in the bytes is visible.
    place.positions()[1] = Position();
    place.set_obj_name("cup");
    place.set_title("Cup");
    place.set_offset({1.5f, 2.0f});
    // Inserted kitchen then blue, yet the bytes carry blue first: the key set writes its entries
    // in sorted order.
    place.keys().insert("kitchen");
    place.keys().insert("blue");
    place.set_light_on(true);
    place.set_index(3);
    place.set_flag1(false);
    place.set_flag2(true);
    return place;
}

// sample_place at version 4, written out field by field.
std::string sample_place_bytes()
{
    // Version 4 writes the dynamic object name, the position count and positions, then names,
    // offset, keys, light, index and both flags; the id comes last.
    return u8(4) + str("door") + i32(2) + sample_position_bytes() + default_position_bytes() + str("cup") +
           str("Cup") + floats({1.5f, 2.0f}) + u8(0) + i32(2) + str("blue") + str("kitchen") + u8(1) + i32(3) +
           u8(0) + u8(1) + i32(7);
}

TEST(Position, DefaultsAndStreamForm)
{
    const Position position;
    EXPECT_EQ(position.window(), 0);
    EXPECT_EQ(position.plane(), -1);
    EXPECT_EQ(position.level(), 0);
    EXPECT_FALSE(position.visible());
    EXPECT_TRUE(position.presentation_name().empty());

    expect_stream_form(sample_position(), sample_position_bytes());
}

TEST(Position, VersionZeroHasNoPresentationName)
{
    // Version 0 has no trailing name string, so the sentinel follows the second drawing record
    // directly.
    Input input(u8(0) + i32(3) + i32(1) + floats({5, 6}) + i32(9) + u8(1) + default_draw_params_v6() +
                default_draw_params_v6() + k_sentinel);
    Position read;
    // The stale name checks that reading a version without the field clears it rather than keeping
    // the old value.
    read.set_presentation_name("stale");
    read.read(input.in);
    EXPECT_EQ(read, Position(3, 1, {5, 6}, 9, true));
    EXPECT_TRUE(read.presentation_name().empty());
    expect_sentinel_next(input.in);
}

TEST(Position, EqualityComparesEveryFieldAsAValue)
{
    const Position base = sample_position();
    Position corner = base;
    // A half-unit shift in one corner of the second drawing record is enough to make the positions
    // unequal.
    corner.draw_params(1).corners[2].x += 0.5f;
    Position name = base;
    name.set_presentation_name("jug");
    Position level = base;
    level.set_level(5);
    Position nan = base;
    nan.set_pos({std::nanf(""), 0.0f});

    EXPECT_EQ(base, sample_position());
    EXPECT_NE(base, corner);
    EXPECT_NE(base, name);
    EXPECT_NE(base, level);
    // NaN never equals itself, so this shows floats are compared by value with ==, not bitwise.
    EXPECT_NE(nan, nan);
}

TEST(Position, FailedReadLeavesThePositionAsItWas)
{
    const std::string bytes = sample_position_bytes();
    // Dropping the last two bytes truncates the name string; exceptions(0) makes the short read
    // set fail() instead of throwing.
    Input input(bytes.substr(0, bytes.size() - 2));
    input.in.exceptions(0);
    Position position(8, 8, {8, 8}, 8, false);
    position.read(input.in);
    EXPECT_TRUE(input.in.fail());
    // Nothing may be assigned unless the whole record was read, so every field keeps its earlier
    // value of 8.
    EXPECT_EQ(position, Position(8, 8, {8, 8}, 8, false));
}

TEST(Place, DefaultsAndConstructors)
{
    const Place empty;
    EXPECT_EQ(empty.id(), -1);
    EXPECT_TRUE(empty.positions().empty());
    EXPECT_EQ(empty.index(), 0);
    // A default place starts with both flags on, light off, no positions and id -1.
    EXPECT_TRUE(empty.flag1());
    EXPECT_TRUE(empty.flag2());
    EXPECT_FALSE(empty.light_on());

    const Place fixed(4, sample_position());
    EXPECT_EQ(fixed.id(), 4);
    EXPECT_TRUE(fixed.dyn_obj_name().empty());
    EXPECT_EQ(fixed.positions(), std::vector<Position>{sample_position()});

    // The id, name, count and position constructor copies the one position into each of the count
    // states.
    const Place following(5, "chest", 3, sample_position());
    EXPECT_EQ(following.dyn_obj_name(), "chest");
    EXPECT_EQ(following.positions(), std::vector<Position>(3, sample_position()));
}

TEST(Place, GoldenVersionFour)
{
    // The id is written last at version 4, so reading it back also confirms the full record was
    // consumed.
    const Place read = expect_stream_form(sample_place(), sample_place_bytes());
    EXPECT_EQ(read.id(), 7);
    EXPECT_FALSE(read.flag1());
}

TEST(Place, OlderVersionsReadWithDefaults)
{
    struct Case {
        int version;
        bool light_on;
        std::int32_t index;
        bool flag1;
        bool flag2;
    };
    // Each version adds fields: 1 adds light_on, 2 adds index, 3 adds both flags; the id only
    // exists from version 4.
    const Case cases[] = {
        {0, false, 0, true, true},
        {1, true, 0, true, true},
        {2, true, 5, true, true},
        {3, true, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string bytes = u8(static_cast<unsigned>(c.version)) + str("") + i32(1) + sample_position_bytes() +
                            str("cup") + str("Cup") + floats({1.5f, 2.0f}) + u8(0) + i32(1) + str("blue");
        if (c.version >= 1)
            bytes += u8(1);
        if (c.version >= 2)
            bytes += i32(5);
        // Version 3 stores both flags as 0, which is why only that row expects them false.
        if (c.version >= 3)
            bytes += u8(0) + u8(0);
        Input input(bytes + k_sentinel);
        // Starting from sample_place (id 7, index 3, flag1 false) shows that fields absent from an
        // older version are reset to defaults rather than kept.
        Place read = sample_place();
        read.read(input.in);
        EXPECT_EQ(read.id(), -1);
        EXPECT_TRUE(read.dyn_obj_name().empty());
        EXPECT_EQ(read.positions(), std::vector<Position>{sample_position()});
        EXPECT_EQ(read.obj_name(), "cup");
        EXPECT_EQ(read.title(), "Cup");
        EXPECT_EQ(read.keys(), KeysSet{"blue"});
        EXPECT_EQ(read.light_on(), c.light_on);
        EXPECT_EQ(read.index(), c.index);
        EXPECT_EQ(read.flag1(), c.flag1);
        EXPECT_EQ(read.flag2(), c.flag2);
        expect_sentinel_next(input.in);
    }
}

TEST(Place, FollowingADynamicObject)
{
    Place place(1, sample_position());
    // Following with 3 states turns the single position into three copies of it.
    place.follow_dyn_obj("chest", 3);
    EXPECT_EQ(place.dyn_obj_name(), "chest");
    EXPECT_EQ(place.positions(), std::vector<Position>(3, sample_position()));

    place.positions()[2].set_level(9);
    // The result is two copies of the first position, so the altered third position does not
    // survive refollowing.
    place.follow_dyn_obj("chest", 2);
    EXPECT_EQ(place.positions(), std::vector<Position>(2, sample_position()));

    // Unfollowing leaves exactly one default position, not the first followed one.
    place.unfollow_dyn_obj();
    EXPECT_TRUE(place.dyn_obj_name().empty());
    EXPECT_EQ(place.positions(), std::vector<Position>{Position()});
}

class PlaceLogTest : public test_support::FreshLogTest {};

TEST_F(PlaceLogTest, TyingAPlaceWithoutPositionsIsReportedAndGoesOn)
{
    // Every state still gets a position: the place's followers index them by state.
    Place place;
    // With no positions to copy, each call logs the failed expectation once and still fills in
    // default positions, giving the two log lines below.
    place.follow_dyn_obj("chest", 3);
    EXPECT_EQ(place.dyn_obj_name(), "chest");
    EXPECT_EQ(place.positions(), std::vector<Position>(3, Position()));

    Place untied;
    untied.unfollow_dyn_obj();
    EXPECT_TRUE(untied.dyn_obj_name().empty());
    EXPECT_EQ(untied.positions(), std::vector<Position>{Position()});
    EXPECT_EQ(log_text(), "[] error: EXPECT: !m_positions.empty()\n"
                          "[] error: EXPECT: !m_positions.empty()\n");
}

TEST(Places, ListsRoundTripAndAcceptTheCountMarker)
{
    std::list<Place> places{sample_place(), Place(9, Position(0, 3, {1, 1}, 2, true))};
    Output output;
    write_places(output.out, places);
    // Skipping the 4-byte count and the first place's bytes leaves the second place, so the
    // comparison really checks the count and the first place.
    const std::string second = output.bytes().substr(4 + sample_place_bytes().size());
    EXPECT_EQ(output.bytes(), i32(2) + sample_place_bytes() + second);

    Input input(output.bytes());
    // The list starts with an extra place to show read_places replaces the contents rather than
    // appending.
    std::list<Place> read{Place()};
    read_places(input.in, read);
    EXPECT_EQ(read, places);

    // The marker -2 announces the real count; positions inside a place accept it too.
    const std::string marked_place = u8(4) + str("") + i32(-2) + i32(1) + sample_position_bytes() + str("") +
                                     str("") + floats({0, 0}) + u8(0) + i32(0) + u8(0) + i32(0) + u8(1) + u8(1) +
                                     i32(11);
    // The -2 marker is followed by the real count of 2; the second place uses the same marker for
    // its position count and ends with id 11.
    Input marked(i32(-2) + i32(2) + sample_place_bytes() + marked_place + k_sentinel);
    std::vector<Place> vector_read;
    read_places(marked.in, vector_read);
    ASSERT_EQ(vector_read.size(), 2u);
    EXPECT_EQ(vector_read[0], sample_place());
    EXPECT_EQ(vector_read[1].id(), 11);
    EXPECT_EQ(vector_read[1].positions(), std::vector<Position>{sample_position()});
    expect_sentinel_next(marked.in);

    // A count of zero empties the vector left over from the previous read.
    Input none(i32(0));
    read_places(none.in, vector_read);
    EXPECT_TRUE(vector_read.empty());
}

TEST(Places, CorruptCountKeepsCompletePlacesWithoutALargeAllocation)
{
    // The count claims far more places than the bytes hold: one complete place and 40 bytes of a
    // second.
    const std::string bytes = i32(0x7FFFFFF0) + sample_place_bytes() + sample_place_bytes().substr(0, 40);
    {
        Input input(bytes);
        input.in.exceptions(0);
        std::vector<Place> places;
        read_places(input.in, places);
        EXPECT_TRUE(input.in.fail());
        EXPECT_EQ(places, std::vector<Place>{sample_place()});
        // Room for what the bytes could hold, not for the count.
        EXPECT_LE(places.capacity(), bytes.size() / Place::min_stream_bytes);
    }
    {
        // With the usual exceptions the failure is raised; what was complete is kept.
        Input input(bytes);
        std::list<Place> places;
        // With the default exceptions, the truncated second place raises velko::io::Failure.
        EXPECT_THROW(read_places(input.in, places), velko::io::Failure);
        EXPECT_EQ(places, std::list<Place>{sample_place()});
    }
}

TEST(ObjPlacement, BuiltFromAPlaceInAWindow)
{
    const Place place = sample_place();
    // Copies title, offset, dynamic object name, light and index from the place; the object name
    // comes from the argument, and each copied position gets window 1.
    const ObjPlacement placement("mug", place, 1);
    EXPECT_EQ(placement.obj_name, "mug");
    EXPECT_EQ(placement.title, "Cup");
    EXPECT_EQ(placement.offset.x, 1.5f);
    EXPECT_EQ(placement.dyn_obj_name, "door");
    EXPECT_TRUE(placement.light_on);
    EXPECT_EQ(placement.index, 3);
    Position expected_first = sample_position();
    expected_first.set_window(1);
    EXPECT_EQ(placement.position, expected_first);
    Position expected_second;
    expected_second.set_window(1);
    EXPECT_EQ(placement.positions, (std::vector<Position>{expected_first, expected_second}));
    // The place itself is untouched.
    EXPECT_EQ(place.positions()[1].window(), 0);
}

TEST(ObjPlacement, StreamForm)
{
    // Arguments are object name, title, offset, position, dynamic object name, positions, light_on
    // and index, matching the order of the expected bytes after the version byte.
    const ObjPlacement placement("mug", "Mug", {0.5f, -1.0f}, sample_position(), "chest",
                                 {sample_position(), Position()}, true, -4);
    const std::string expected = u8(0) + str("mug") + str("Mug") + floats({0.5f, -1.0f}) + sample_position_bytes() +
                                 str("chest") + i32(2) + sample_position_bytes() + default_position_bytes() +
                                 u8(1) + i32(-4);
    expect_stream_form(placement, expected);

    EXPECT_NE(ObjPlacement(), placement);
    // GeneratedObjs holds the placements and a pointer, here null.
    const GeneratedObjs generated{{placement}, nullptr};
    EXPECT_EQ(generated.placements.front(), placement);
}

TEST(NecessaryAction, StreamFormAndClear)
{
    NecessaryAction action{"task/open_chest", "chest1"};
    Output output;
    action.write(output.out);
    EXPECT_EQ(output.bytes(), u8(0) + str("task/open_chest") + str("chest1"));

    // A higher version byte (3) is still read as the same two strings.
    Input input(u8(3) + str("t") + str("d") + k_sentinel);
    NecessaryAction read;
    read.read(input.in);
    EXPECT_EQ(read, (NecessaryAction{"t", "d"}));
    expect_sentinel_next(input.in);

    EXPECT_TRUE(action.present());
    // present() needs both strings non-empty; clear() returns the action to its default, which is
    // not present.
    EXPECT_FALSE((NecessaryAction{"task/open_chest", ""}.present()));
    EXPECT_FALSE((NecessaryAction{"", "chest1"}.present()));
    action.clear();
    EXPECT_FALSE(action.present());
    EXPECT_EQ(action, NecessaryAction{});
}

} } // namespace
