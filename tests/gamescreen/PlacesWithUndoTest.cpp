// The places editor's document: its snapshot form (an empty list, the -2 count marker), a snapshot
// cut short or damaged keeping the list as it was, the list copied in place, and the history:
// redo dropped by a new save, the oldest of 1001 snapshots dropped, undo and redo back to the exact
// present state.
#include "gamescreen/PlacesWithUndo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/Stream.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
namespace io = velko::io;

// Each field that can vary follows from the arguments (id, x, level, a name and index derived from
// id), while title, offset and flag are fixed, so lists built from different arguments differ and
// a field lost in a snapshot round trip shows up as a mismatch.
logic::Place MakePlace(std::int32_t id, float x, std::int32_t level)
{
    logic::Place place(id, logic::Position(0, 0, {x, 10.0f}, level, true));
    place.set_obj_name("cup" + std::to_string(id));
    place.set_title("soft.png");
    place.set_offset({1.5f, -2.0f});
    place.set_index(id * 3);
    place.set_flag2(false);
    return place;
}

// Place i+1 stands at x = 10·i on level i, so MakePlaces(2) equals the first two places of
// MakePlaces(3); the undo tests rely on this to compare restored lists with freshly built ones.
gui::PlacesWithUndo::Places MakePlaces(int count)
{
    gui::PlacesWithUndo::Places places;
    for (int i = 0; i < count; ++i)
        places.push_back(MakePlace(i + 1, 10.0f * static_cast<float>(i), i));
    return places;
}

// The output stream lives in its own block, so it is gone before str() takes the bytes it wrote.
std::string Snapshot(gui::PlacesWithUndo& document)
{
    std::stringbuf buffer;
    {
        io::OStream out(&buffer);
        document.write_state(out);
    }
    return buffer.str();
}

// Passes on read_state's answer, which the tests below expect to be false for any snapshot that
// does not read whole.
bool Read(gui::PlacesWithUndo& document, const std::string& bytes)
{
    std::stringbuf buffer(bytes);
    io::IStream in(&buffer);
    return document.read_state(in);
}

TEST(PlacesWithUndo, AnEmptyListIsFiveZeroBytesAndReadsBackEmpty)
{
    gui::PlacesWithUndo document;
    const std::string bytes = Snapshot(document);
    // A leading byte and a four-byte count, here 0, with nothing after it.
    EXPECT_EQ(bytes, std::string(5, '\0'));
    gui::PlacesWithUndo other;
    other.places = MakePlaces(2);
    // Reading over a document that already holds two places replaces them, so the list ends up
    // empty rather than kept or appended to.
    ASSERT_TRUE(Read(other, bytes));
    EXPECT_TRUE(other.places.empty());
}

TEST(PlacesWithUndo, PlacesRoundTripAndTheCountMarkerIsFollowedByTheRealCount)
{
    gui::PlacesWithUndo document;
    document.places = MakePlaces(3);
    const std::string bytes = Snapshot(document);
    // After the leading zero byte the count 3 is stored least significant byte first: 03 00 00 00.
    ASSERT_EQ(bytes.substr(0, 5), std::string("\0\3\0\0\0", 5));

    gui::PlacesWithUndo plain;
    ASSERT_TRUE(Read(plain, bytes));
    EXPECT_EQ(plain.places, document.places);

    // The same places with the count announced by FFFFFFFE.
    const std::string marked = std::string("\0\xFE\xFF\xFF\xFF\3\0\0\0", 9) + bytes.substr(5);
    // The marker FE FF FF FF takes the count's place and the real count 3 follows in the next four
    // bytes, then the same place bytes; both forms must read to the same list.
    gui::PlacesWithUndo with_marker;
    ASSERT_TRUE(Read(with_marker, marked));
    EXPECT_EQ(with_marker.places, document.places);
}

TEST(PlacesWithUndo, ASnapshotThatDoesNotReadWholeKeepsTheList)
{
    gui::PlacesWithUndo source;
    source.places = MakePlaces(3);
    const std::string bytes = Snapshot(source);
    // Five places, unlike the source's three, so any partial overwrite or truncation of the list
    // would show in the comparison.
    const gui::PlacesWithUndo::Places kept = MakePlaces(5);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string more = bytes;
    // Raises the count's low byte from 3 to 4, so the reader runs out of bytes when it reaches the
    // fourth place.
    more[1] = 4;  // one place more announced than stored
    const Case cases[] = {
        {"cut inside the last place", bytes.substr(0, bytes.size() - 3)},
        {"cut after the count", bytes.substr(0, 5)},
        {"cut inside the count", bytes.substr(0, 3)},
        {"a count past the places", more},
    };
    // Every case must fail and leave the five kept places untouched: a snapshot is taken all or
    // not at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::PlacesWithUndo document;
        document.places = kept;
        EXPECT_FALSE(Read(document, c.bytes));
        EXPECT_EQ(document.places, kept);
    }
}

TEST(PlacesWithUndo, SetPlacesCopiesInPlaceKeepingTheElements)
{
    gui::PlacesWithUndo document;
    document.places = MakePlaces(3);
    const logic::Place* first = &document.places.front();
    const gui::PlacesWithUndo::Places longer = MakePlaces(4);
    document.set_places(longer);
    EXPECT_EQ(document.places, longer);
    // The front element keeps its address through growing from three places to four and shrinking
    // to one, so existing elements are assigned over rather than the container being replaced.
    EXPECT_EQ(&document.places.front(), first);
    const gui::PlacesWithUndo::Places shorter = MakePlaces(1);
    document.set_places(shorter);
    EXPECT_EQ(document.places, shorter);
    EXPECT_EQ(&document.places.front(), first);
    // set_places stores no snapshot of its own.
    EXPECT_EQ(document.snapshot_count(), 0u);
}

TEST(PlacesWithUndo, ASaveAfterUndoStepsDropsTheRedoSnapshots)
{
    gui::PlacesWithUndo document;
    for (int i = 1; i <= 3; ++i) {
        // Saves lists of 1, 2 and 3 places; the present state is then a list of 4.
        document.places = MakePlaces(i);
        document.save_state();
    }
    document.places = MakePlaces(4);
    document.undo_state();
    document.undo_state();
    // Two undos from the end: the first goes to the 3-place save, the second to the 2-place one.
    EXPECT_EQ(document.places, MakePlaces(2));
    EXPECT_TRUE(document.can_redo());
    // A change after the undo steps saves first, as every editing operation does.
    document.save_state();
    EXPECT_FALSE(document.can_redo());
    document.places = MakePlaces(7);
    // Back at the end, this undo restores the 2-place list just saved and keeps the 7-place
    // present so that redo can return to it.
    document.undo_state();
    EXPECT_EQ(document.places, MakePlaces(2));
    document.redo_state();
    EXPECT_EQ(document.places, MakePlaces(7));
    EXPECT_FALSE(document.can_redo());
}

TEST(PlacesWithUndo, The1001stSaveDropsTheOldestSnapshot)
{
    gui::PlacesWithUndo document;
    for (int i = 0; i <= 1000; ++i) {
        document.places = {MakePlace(i, static_cast<float>(i), 0)};
        document.save_state();
        // The count grows by one per save up to 1000: after save 999 there are 1000, and save 1000
        // keeps the count at 1000.
        EXPECT_EQ(document.snapshot_count(), static_cast<std::size_t>(std::min(i + 1, 1000)));
    }
    document.places.clear();
    document.undo_state();
    ASSERT_EQ(document.places.size(), 1u);
    // The first undo lands on the last save, id 1000; the cleared list is what it keeps for redo.
    EXPECT_EQ(document.places.front().id(), 1000);
    while (document.can_undo())
        document.undo_state();
    // Save 0 went with the 1001st save, save 1 with the present state the first undo stored.
    ASSERT_EQ(document.places.size(), 1u);
    EXPECT_EQ(document.places.front().id(), 2);
}

TEST(PlacesWithUndo, UndoAtTheEndThenRedoReturnsExactly)
{
    gui::PlacesWithUndo document;
    document.places = MakePlaces(2);
    document.save_state();
    document.places = MakePlaces(3);
    // An angle that MakePlaces never sets, so redo must give back this exact state and not a list
    // that merely rebuilds equal.
    document.places.back().positions().front().draw_params(0).set_angle(0.25f);
    const gui::PlacesWithUndo::Places present = document.places;
    document.undo_state();
    EXPECT_EQ(document.places, MakePlaces(2));
    ASSERT_TRUE(document.can_redo());
    document.redo_state();
    EXPECT_EQ(document.places, present);
    EXPECT_FALSE(document.can_redo());
}

} } // namespace
