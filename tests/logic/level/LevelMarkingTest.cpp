// The dynamic-object descriptions, the level marking file (reading every version, repairs,
// writing and saving) and what loading a level asks of the play parameters' generators.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "base/XmlNodeReader.h"
#include "logic/LevelFixture.h"
#include "logic/level/LevelMarking.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/tasks/NecessaryObjectsTitles.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace level_files;
using namespace logic_bytes;
using Ids = std::vector<std::int32_t>;

// ---- Records and their bytes ----------------------------------------------------------------------

std::string draw_params_bytes() { return default_draw_params_v6() + default_draw_params_v6(); }

// Position(window, plane, (x, y), level, visible) with default drawing records, at version 1.
std::string position_bytes(std::int32_t window, std::int32_t plane, float x, float y, std::int32_t level, bool visible)
{
    // Layout: a version byte 1, window, plane, x and y as floats, level, a visible byte, two
    // default drawing records and an empty string.
    return u8(1) + i32(window) + i32(plane) + floats({x, y}) + i32(level) + u8(visible ? 1 : 0) + draw_params_bytes() +
           str("");
}

// Every field differs from its default, so a field that the stream form skips or misorders makes
// the round trip fail.
DynObjState sample_state()
{
    DynObjState state;
    state.file_name = "door_open.png";
    state.position = Position(1, 2, {3.0f, 4.0f}, 5, true);
    state.separate_window = true;
    state.movement.positions = {{0.5f, {1.0f, 2.0f}}};
    state.movement.alphas = {{0.25f, 0.75f}};
    return state;
}

std::string sample_state_bytes()
{
    // Layout: version byte 0, the file name, the position, a separate_window byte of 1, then the
    // movement. Its lists carry counts 1, 0 and 1: the position point (0.5; 1, 2) and the alpha
    // point (0.25; 0.75), each preceded by a zero byte.
    return u8(0) + str("door_open.png") + position_bytes(1, 2, 3, 4, 5, true) + u8(1) +
           /* movement */ u8(0) + i32(1) + u8(0) + floats({0.5f, 1, 2}) + i32(0) + i32(1) + u8(0) +
           floats({0.25f, 0.75f});
}

std::string default_state_bytes()
{
    // A default state writes an empty file name, plane -1, zero level, invisible, separate_window
    // off, and a movement whose three list counts are all zero.
    return u8(0) + str("") + position_bytes(0, -1, 0, 0, 0, false) + u8(0) + u8(0) + i32(0) + i32(0) + i32(0);
}

// One full state and one default state, so both shapes are in the stream and the state order is
// checked.
DynObjDesc sample_desc()
{
    DynObjDesc desc;
    desc.name = "door_data";
    desc.id = "door";
    desc.states = {sample_state(), DynObjState()};
    desc.locked = true;
    desc.key_name = "gold_key";
    desc.mini_game_type = "puzzle";
    desc.mini_game_id = "p1";
    return desc;
}

std::string sample_desc_bytes()
{
    // Layout: version byte 0, name, id, a state count of 2, the states, a locked byte of 1, then
    // key name, mini-game type and mini-game id.
    return u8(0) + str("door_data") + str("door") + i32(2) + sample_state_bytes() + default_state_bytes() + u8(1) +
           str("gold_key") + str("puzzle") + str("p1");
}

// A fixed place at (x, y) on the plane.
Place place_at(std::int32_t id, std::int32_t plane, std::int32_t level, const std::string& obj_name = "")
{
    // Every place gets window 0, the point (10, 20) and visible, so places differ only in id,
    // plane, level and object name.
    Place place(id, Position(0, plane, {10.0f, 20.0f}, level, true));
    place.set_obj_name(obj_name);
    return place;
}

std::string places_bytes(const std::list<Place>& places)
{
    // The expected bytes come from the same writer the marking uses, so tests need not spell out
    // each place.
    Output output;
    write_places(output.out, places);
    return output.bytes();
}

std::string descs_bytes(const DynObjDescs& descs)
{
    // The same applies to description lists: tests build file bodies from write_dyn_obj_descs
    // output.
    Output output;
    write_dyn_obj_descs(output.out, descs);
    return output.bytes();
}

Ids ids_of(const std::list<Place>& places)
{
    Ids ids;
    for (const Place& place : places)
        ids.push_back(place.id());
    return ids;
}

// Appended after a record, so a test can tell that the reader consumed exactly the record's bytes.
const std::string k_sentinel = i32(0x5EC0DE);

void expect_sentinel_next(velko::io::IStream& in)
{
    // If the reader left bytes behind or took too many, this reads something else and the equality
    // fails.
    std::int32_t value = 0;
    EXPECT_TRUE(in.read(value));
    EXPECT_EQ(value, 0x5EC0DE);
}

// ---- Dynamic-object descriptions ------------------------------------------------------------------

TEST(DynObjDesc, StreamFormFieldByField)
{
    Output output;
    // The written bytes are compared with the hand-built layout field by field.
    sample_desc().write(output.out);
    EXPECT_EQ(output.bytes(), sample_desc_bytes());

    Input input(sample_desc_bytes() + k_sentinel);
    DynObjDesc read;
    // Reading back must rebuild every field and stop right before the sentinel.
    read.read(input.in);
    EXPECT_EQ(read, sample_desc());
    expect_sentinel_next(input.in);
}

TEST(DynObjDesc, EveryFieldTakesPartInEquality)
{
    struct Case {
        const char* what;
        void (*change)(DynObjDesc&);
    };
    // Each change touches a single field; "states swapped" shows that state order matters, not
    // just the set of states.
    const Case cases[] = {
        {"name", [](DynObjDesc& d) { d.name = "other"; }},
        {"id", [](DynObjDesc& d) { d.id = "other"; }},
        {"one state fewer", [](DynObjDesc& d) { d.states.pop_back(); }},
        {"states swapped", [](DynObjDesc& d) { std::swap(d.states[0], d.states[1]); }},
        {"state file name", [](DynObjDesc& d) { d.states[0].file_name = "x.png"; }},
        {"state position", [](DynObjDesc& d) { d.states[0].position.set_level(9); }},
        {"state drawing record", [](DynObjDesc& d) { d.states[1].position.draw_params(0).angle = 1; }},
        {"separate window", [](DynObjDesc& d) { d.states[0].separate_window = false; }},
        {"movement", [](DynObjDesc& d) { d.states[1].movement.angles.push_back({1.0f, 0.5f}); }},
        {"locked", [](DynObjDesc& d) { d.locked = false; }},
        {"key name", [](DynObjDesc& d) { d.key_name.clear(); }},
        {"mini-game type", [](DynObjDesc& d) { d.mini_game_type = "cards"; }},
        {"mini-game id", [](DynObjDesc& d) { d.mini_game_id = "p2"; }},
    };
    const DynObjDesc original = sample_desc();
    // A copy compares equal to its source, so the inequalities below come from the change alone.
    EXPECT_EQ(DynObjDesc(original), original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynObjDesc changed = original;
        c.change(changed);
        EXPECT_NE(changed, original);
        EXPECT_FALSE(changed == original);
        // Comparing one-element lists shows that list equality also sees the field change.
        EXPECT_NE(DynObjDescs{changed}, DynObjDescs{original});
    }
    // A list holding the same description twice differs from one holding it once.
    EXPECT_NE(DynObjDescs{original}, (DynObjDescs{original, original}));
}

TEST(DynObjDesc, ListsAcceptTheCountMarkerAndKeepCompleteRecords)
{
    // The reader accepts a -2 marker before the count.
    Input marked(i32(-2) + i32(2) + sample_desc_bytes() + sample_desc_bytes() + k_sentinel);
    // descs starts with one stray element, which the read replaces rather than appends to.
    DynObjDescs descs{DynObjDesc()};
    // Here it reads two complete records.
    read_dyn_obj_descs(marked.in, descs);
    EXPECT_EQ(descs, (DynObjDescs{sample_desc(), sample_desc()}));
    expect_sentinel_next(marked.in);

    // A cut-off second record is not appended; the stream reports the failure.
    const std::string bytes = i32(2) + sample_desc_bytes() + sample_desc_bytes().substr(0, 30);
    Input cut(bytes);
    // With exceptions off, a short read sets the fail state instead of throwing, and the list
    // keeps only the complete first record.
    cut.in.exceptions(0);
    read_dyn_obj_descs(cut.in, descs);
    // descs held two records before this read and holds one after it, so the read starts from an
    // empty list.
    EXPECT_EQ(descs, DynObjDescs{sample_desc()});
    EXPECT_TRUE(cut.in.fail());

    Output output;
    // States are written as a count followed by each state record.
    write_dyn_obj_states(output.out, {sample_state()});
    EXPECT_EQ(output.bytes(), i32(1) + sample_state_bytes());
}

// ---- Marking body ----------------------------------------------------------------------------------

// One place and one description in force, none from the description file, next id 6.
LevelMarking small_marking()
{
    LevelMarking marking;
    marking.set_places({place_at(5, 0, 3, "cup")});
    marking.dyn_objs() = {sample_desc()};
    // Each call hands out the current id and advances the counter, so six calls leave the next id
    // at 6.
    for (int i = 0; i < 6; ++i)
        marking.new_place_id();
    return marking;
}

std::string small_marking_bytes()
{
    // Place layout: version byte 4, an empty string, a position count of 1, the position, the
    // object name, an empty string, two floats, an empty keys block, a zero light byte, index 0,
    // two flag bytes of 1, and finally the id 5.
    const std::string place = u8(4) + str("") + i32(1) + position_bytes(0, 0, 10, 20, 3, true) + str("cup") + str("") +
                              floats({0, 0}) + /* keys */ u8(0) + i32(0) + /* light */ u8(0) + /* index */ i32(0) +
                              /* flags */ u8(1) + u8(1) + /* id */ i32(5);
    // Body: version byte 4, the places, the in-force descriptions, an empty description-file list
    // (count 0), then the next id 6.
    return u8(4) + i32(1) + place + i32(1) + sample_desc_bytes() + i32(0) + i32(6);
}

TEST(LevelMarkingBody, GoldenBytesAndRoundTrip)
{
    const LevelMarking marking = small_marking();
    Output output;
    // The writer must produce exactly the hand-built bytes.
    marking.write_marking(output.out);
    EXPECT_EQ(output.bytes(), small_marking_bytes());

    Input input(output.bytes() + k_sentinel);
    LevelMarking read;
    // The reader must consume exactly the body and rebuild places, descriptions and next id.
    read.read_marking(input.in);
    EXPECT_EQ(read.places(), marking.places());
    // The stored source list (empty) equals this marking's description list (empty): kept.
    EXPECT_EQ(read.dyn_objs(), marking.dyn_objs());
    EXPECT_EQ(read.next_place_id(), 6);
    expect_sentinel_next(input.in);
}

TEST(LevelMarkingBody, NewPlaceIdsCountUpAndClearKeepsTheDescriptionValues)
{
    LevelMarking marking = small_marking();
    // new_place_id returns the current next id and then advances it.
    EXPECT_EQ(marking.new_place_id(), 6);
    EXPECT_EQ(marking.new_place_id(), 7);
    EXPECT_EQ(marking.next_place_id(), 8);
    ASSERT_NE(marking.find_dyn_obj("door"), nullptr);
    EXPECT_EQ(marking.find_dyn_obj("door")->name, "door_data");
    // Lookup compares ids exactly, so a different letter case finds nothing.
    EXPECT_EQ(marking.find_dyn_obj("Door"), nullptr);

    marking.play_params().emplace_back();
    // clear empties places and descriptions and zeroes the id counter. The one play-parameter set
    // added above survives, as the size check shows.
    marking.clear();
    EXPECT_TRUE(marking.places().empty());
    EXPECT_TRUE(marking.dyn_objs().empty());
    EXPECT_EQ(marking.next_place_id(), 0);
    EXPECT_EQ(marking.play_params().size(), 1u);
}

// Ids are read straight from bytes here, with no level files; the fixture only gives a fresh log
// and its expectation lines.
class MarkingIdsTest : public test_support::FreshLogTest {
protected:
    std::string expectations() const { return expectation_lines(log_text()); }
};

TEST_F(MarkingIdsTest, RepeatedPlaceIdsAreCorrectedInEveryVersion)
{
    struct Case {
        const char* what;
        unsigned version;
        Ids ids;
        std::int32_t next;  // stored from version 4 on
        Ids expected_ids;
        std::int32_t expected_next;
        bool logged;
    };
    // A repeat keeps its first occurrence and gives later ones ids from the next-id counter, which
    // skips ids in use. Trace of "3, 3, 5" with stored next 3: 3 is taken, so the second 3 becomes
    // 4; the counter then passes 5, which is taken, and ends at 6. "no repeats" still moves the
    // stored next 1 past the used 1, to 2.
    const Case cases[] = {
        {"3, 3, 5", 4, {3, 3, 5}, 3, {3, 4, 5}, 6, true},
        {"version 2 counts from 0", 2, {0, 0}, 0, {0, 1}, 2, true},
        {"no repeats", 4, {0, 1}, 1, {0, 1}, 2, false},
        {"three times the same", 1, {7, 7, 7}, 0, {7, 0, 1}, 2, true},
        {"version 0 skips the old lists", 0, {2}, 0, {2}, 0, false},
        {"version 3", 3, {4, 4}, 0, {4, 0}, 1, true},
        {"a newer version reads as 4", 5, {1}, 9, {1}, 9, false},
    };
    const std::string repeated = "EXPECT: Есть точки разметки с одинаковым ID. ID скорректированы\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is reset per case, so each case sees only its own repeated-id line.
        velko::detail::reset_logging_for_tests();
        std::list<Place> places;
        for (std::int32_t id : c.ids)
            places.push_back(place_at(id, 0, 0));
        // The version byte leads, and the version decides which blocks surround the places.
        std::string bytes = u8(c.version);
        // Version 0 has a block before the places, which the reader skips: an int, 16 bytes, the
        // -2 marker, a count of 2 and 16 more bytes.
        if (c.version == 0)
            bytes += i32(1) + std::string(16, 'r') + i32(-2) + i32(2) + std::string(16, 's');
        bytes += places_bytes(places);
        // Version 2 has a block of integers after the places, which must also be skipped.
        if (c.version == 2)
            bytes += i32(1) + i32(11) + i32(-2) + i32(2) + i32(12) + i32(13);
        // From version 3 on, two description lists follow the places; both are empty here.
        if (c.version >= 3)
            bytes += i32(0) + i32(0);
        // Only from version 4 on does the file store the next place id; older versions start the
        // counter at 0.
        if (c.version >= 4)
            bytes += i32(c.next);

        Input input(bytes + k_sentinel);
        LevelMarking marking;
        marking.read_marking(input.in);
        EXPECT_EQ(ids_of(marking.places()), c.expected_ids);
        EXPECT_EQ(marking.next_place_id(), c.expected_next);
        EXPECT_EQ(expectations(), c.logged ? repeated : "");
        // The sentinel shows that each version's layout was consumed to its end.
        expect_sentinel_next(input.in);
    }
}

TEST(LevelMarkingBody, AMarkingThatWouldHandOutNoIdOrANegativeOneIsRefused)
{
    constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        Ids ids;
        std::int32_t next;
        const char* error;
    };
    // Every case would leave the counter unable to hand out an id, or negative. For {last - 1,
    // last}, skipping the used ids runs the counter to the end, and the message names the place id
    // where it stops.
    const Case cases[] = {
        {"the next id at the end", {1}, last, "the next place id 2147483647 leaves no id to hand out"},
        {"a negative next id", {1}, -1, "the next place id -1 is negative"},
        {"ids in use up to the end", {last - 1, last}, last - 1, "the place id 2147483646 leaves no id to hand out"},
        {"a clash with the next id at the end", {3, 3}, last, "the place id 2147483647 leaves no id to hand out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<Place> places;
        for (std::int32_t id : c.ids)
            places.push_back(place_at(id, 0, 0));
        // A version-4 body: places, two empty description lists, then the next id under test.
        Input input(u8(4) + places_bytes(places) + i32(0) + i32(0) + i32(c.next));
        LevelMarking marking;
        try {
            marking.read_marking(input.in);
            ADD_FAILURE() << "read without an error; next id " << marking.next_place_id();
        } catch (const std::runtime_error& failure) {
            // Only the phrase is checked, since the message may carry more text.
            EXPECT_NE(std::string(failure.what()).find(c.error), std::string::npos) << failure.what();
        }
    }

    // The last id there is can still be handed out once.
    Input input(u8(4) + places_bytes({}) + i32(0) + i32(0) + i32(last - 1));
    LevelMarking marking;
    marking.read_marking(input.in);
    // With next id last - 1 one id can still be handed out. The next request throws, and the
    // counter stays at last.
    EXPECT_EQ(marking.new_place_id(), last - 1);
    EXPECT_THROW(marking.new_place_id(), std::runtime_error);
    EXPECT_EQ(marking.next_place_id(), last);
}

// ---- Loading a level -------------------------------------------------------------------------------

// Generators that record what they are asked, into a log shared by all.
class RecordingGenerator : public NecessaryObjects {
public:
    using Log = std::shared_ptr<std::vector<std::string>>;

    RecordingGenerator(std::string tag, Log log, bool can_fill = true)
        : m_tag(std::move(tag)), m_log(std::move(log)), m_can_fill(can_fill)
    {
    }

    // Records which generator checked how many places, then gives the answer set at construction.
    bool check_marking(const Game&, const Places& places) const override
    {
        m_log->push_back(m_tag + " check " + std::to_string(places.size()));
        return m_can_fill;
    }

    // Records the place count and both percentages truncated to whole numbers. It puts "apple" at
    // index 0 on every place given, in their order, with an empty titles tasks list.
    GeneratedObjs generate_objs(const Game&, Places places, float random_filling_percentage,
                                float not_everpresent_objects_percentage) const override
    {
        m_log->push_back(m_tag + " generate " + std::to_string(places.size()) + " " +
                         std::to_string(static_cast<int>(random_filling_percentage)) + " " +
                         std::to_string(static_cast<int>(not_everpresent_objects_percentage)));
        GeneratedObjs generated;
        for (const Place& place : places)
            generated.placements.emplace_back("apple", place, 0);
        generated.tasks_list = std::make_shared<TasksListTitles>();
        return generated;
    }

    bool check_objs_exist(const ObjsDataManager&) const override { return true; }

    // Records the path it was asked for and adds " (none)" when the description has no node there.
    void load_score_groups(const ObjsDataManager&, const velko::fenwix::xml::XmlNodeReader& document,
                           const std::string& path, std::list<Place>&) const override
    {
        m_log->push_back(m_tag + " " + path + (document.node(path) ? "" : " (none)"));
    }

private:
    std::string m_tag;
    // Shared between generators, so the log keeps the order of calls across sets.
    Log m_log;
    bool m_can_fill;
};

class LevelMarkingTest : public LevelFileTest {
protected:
    // Clears configuration values set by a test, such as the debug switches, before the base
    // fixture tears down.
    void TearDown() override
    {
        velko::app_config().reset_for_tests();
        LevelFileTest::TearDown();
    }

    // A level with one window and two planes, and a door of two states on plane 0.
    std::string door_level(const std::string& name, const std::string& door_position = "1;2")
    {
        // door_position is the door's first state position, so a test can change what the
        // description yields and leave the rest alone.
        return write_level(name, level_xml(simple_body() + plane_xml(1, "1400;768") +
                                           dyn_obj_xml(0, "door", state_xml(0, "door.png", 0, door_position, 0) +
                                                                      state_xml(1, "door_open.png", 0, "1;2", 1))));
    }

    static void write_marking_of(const std::string& path, const LevelMarking& marking)
    {
        // write_marking_file frames the body the way save_marking does, as the saved-marking test
        // compares.
        Output output;
        marking.write_marking(output.out);
        write_marking_file(path + ".dat", output.bytes());
    }

    LevelMarking loaded(const std::string& path, bool check = true)
    {
        LevelMarking marking;
        // check defaults to on, which turns on the name and level repairs and the configured
        // marking check.
        marking.load(game(), path, check);
        return marking;
    }
};

TEST_F(LevelMarkingTest, WithoutAMarkingFileTheDescriptionsObjectsAreInForce)
{
    // No ".dat" file is written, so only the description is read.
    const LevelMarking marking = loaded(door_level("level"));
    ASSERT_EQ(marking.dyn_objs_xml().size(), 1u);
    // The in-force descriptions are copied from the description's own.
    EXPECT_EQ(marking.dyn_objs(), marking.dyn_objs_xml());
    // With no marking file, places are empty and the id counter starts at 0.
    EXPECT_TRUE(marking.places().empty());
    EXPECT_EQ(marking.next_place_id(), 0);
    EXPECT_EQ(marking.play_params().size(), 1u);
    EXPECT_EQ(expectations(), "");
}

TEST_F(LevelMarkingTest, OldVersionsTakeTheDescriptionsObjects)
{
    const std::string path = door_level("level");
    // Versions 1 and 2 store no description lists, so the description's objects are taken as they
    // are.
    for (unsigned version : {1u, 2u}) {
        SCOPED_TRACE(version);
        std::string bytes = u8(version) + places_bytes({place_at(0, 0, 5)});
        // Version 2's extra block after the places is written here as two zeros.
        if (version == 2)
            bytes += i32(0) + i32(0);
        write_marking_file(path + ".dat", bytes);
        const LevelMarking marking = loaded(path);
        EXPECT_EQ(ids_of(marking.places()), Ids{0});
        EXPECT_EQ(marking.dyn_objs(), marking.dyn_objs_xml());
        EXPECT_FALSE(marking.dyn_objs().empty());
    }
}

TEST_F(LevelMarkingTest, StoredObjectsHoldUntilTheDescriptionChanges)
{
    const std::string path = door_level("level");
    const DynObjDescs from_file = loaded(path).dyn_objs_xml();
    DynObjDescs edited = from_file;
    edited[0].locked = true;
    edited[0].key_name = "gold_key";
    // Version 3: a zero place count, the edited descriptions, then the description list they were
    // made from. On load the stored source equals the freshly read one, so the edited list is
    // kept.
    write_marking_file(path + ".dat", u8(3) + i32(0) + descs_bytes(edited) + descs_bytes(from_file));

    EXPECT_EQ(loaded(path).dyn_objs(), edited);

    // Any change of what the description yields drops the stored objects.
    door_level("level", "1;3");
    const LevelMarking changed = loaded(path);
    EXPECT_NE(changed.dyn_objs_xml(), from_file);
    // The stored source no longer matches, so the edited descriptions give way to the
    // description's own.
    EXPECT_EQ(changed.dyn_objs(), changed.dyn_objs_xml());
}

TEST_F(LevelMarkingTest, UnknownObjectNamesAreEmptiedWhenChecking)
{
    const std::string path = door_level("level");
    LevelMarking source;
    // Plane -1 keeps these places out of the level renumbering; "unicorn" is a name the test data
    // does not know.
    source.set_places({place_at(0, -1, 0, "apple"), place_at(1, -1, 0, "unicorn"), place_at(2, -1, 0, "")});
    write_marking_of(path, source);

    const LevelMarking checked = loaded(path);
    std::vector<std::string> names;
    for (const Place& place : checked.places())
        names.push_back(place.obj_name());
    // Checking empties the unknown name without a log line; an empty name stays empty.
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "", ""}));
    EXPECT_EQ(expectations(), "");

    names.clear();
    const LevelMarking unchecked = loaded(path, false);
    for (const Place& place : unchecked.places())
        names.push_back(place.obj_name());
    // With the check off, names come back as stored.
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "unicorn", ""}));
}

TEST_F(LevelMarkingTest, RepeatedLevelsOnAPlaneAreRenumberedStatesFirst)
{
    const std::string path = door_level("level");
    LevelMarking source;
    // Plane 0: the door's states (levels 0 and 1 after reading) and two places at level 1 and 4.
    // Plane 1: two places at distinct levels. Plane 7 is no plane of the level.
    source.set_places({place_at(0, 0, 4), place_at(1, 1, 9), place_at(2, 0, 1), place_at(3, 1, 2),
                       place_at(4, 7, 3), place_at(5, 7, 3)});
    write_marking_of(path, source);

    const auto levels = [](const LevelMarking& marking) {
        Ids found;
        for (const DynObjDesc& desc : marking.dyn_objs())
            for (const DynObjState& state : desc.states)
                found.push_back(state.position.level());
        for (const Place& place : marking.places())
            found.push_back(place.positions().front().level());
        return found;
    };
    // Without the check the door's levels 0 and 1 and the places' stored levels pass through, with
    // nothing logged.
    EXPECT_EQ(levels(loaded(path, false)), (Ids{0, 1, 4, 9, 1, 2, 3, 3}));
    EXPECT_EQ(expectations(), "");

    // Plane 0 in level order, ties in collection order: door 0, door 1, place 2 (1), place 0 (4).
    EXPECT_EQ(levels(loaded(path)), (Ids{0, 1, 3, 9, 2, 2, 3, 3}));
    EXPECT_EQ(expectations(), "EXPECT: Есть позиции у объектов одной плоскости с одинаковым уровнем\n"
                              "EXPECT: Уровни позиций скорректированы\n");
}

TEST_F(LevelMarkingTest, TwoPlacesAtOneLevelFollowTheStateOfTheirPlane)
{
    // The door has one state, at level 1 on plane 0.
    const std::string path = write_level(
        "level", level_xml(simple_body() + plane_xml(1, "1400;768") +
                           dyn_obj_xml(0, "door", state_xml(0, "door.png", 0, "1;2", 1))));
    LevelMarking source;
    // Plane 0 has two places at level 4 and plane 1 has levels 4 and 6.
    source.set_places({place_at(0, 0, 4), place_at(1, 0, 4), place_at(2, 1, 4), place_at(3, 1, 6)});
    write_marking_of(path, source);

    const LevelMarking marking = loaded(path);
    EXPECT_EQ(marking.dyn_objs().at(0).states.at(0).position.level(), 0);
    Ids levels;
    for (const Place& place : marking.places())
        levels.push_back(place.positions().front().level());
    // Plane 0 has a tie, so the door and both places are renumbered to 0, 1 and 2. Plane 1 has
    // none and keeps 4 and 6.
    EXPECT_EQ(levels, (Ids{1, 2, 4, 6}));
}

TEST_F(LevelMarkingTest, APlaceWithoutAPositionIsDroppedByName)
{
    const std::string path = door_level("level");
    // A place with an id and no position at all.
    Place broken;
    broken.set_id(4);
    LevelMarking source;
    source.set_places({place_at(3, 0, 5), broken, place_at(5, 0, 6)});
    write_marking_of(path, source);

    // The place without a position is dropped and the others keep their order.
    EXPECT_EQ(ids_of(loaded(path, false).places()), (Ids{3, 5}));
    // The drop is logged with the place's id.
    EXPECT_EQ(expectations(), "EXPECT: A place without a position is dropped: id = 4\n");
}

TEST_F(LevelMarkingTest, AFailedMarkingCheckIsAnErrorOnlyWhenConfigured)
{
    // One title to find and no place to put it.
    const std::string path =
        write_level("level", level_xml(play_params_xml("play_params", 0, "<obj title_key=\"menu/objs/apple\"/>") +
                                       window_xml(0, "0;0", "1024;768")));
    // The marking file holds no places, so the one required title cannot be placed.
    write_marking_of(path, LevelMarking());
    // The check fails, but with the switch off nothing is thrown.
    EXPECT_NO_THROW(loaded(path));

    // Setting the value and loading the values makes the switch take effect for the next load.
    velko::app_config().set("debug/@check_level_marking", true);
    velko::app_config().load_values();
    // The message is the configured text converted to code page 1251, followed by the level's path
    // and ")".
    const std::string expected =
        velko::utf8_to_cp1251("Алгоритм авторазметки не всегда сможет заполнить уровень в соответствии с заданием "
                              "(m_fname = ") +
        path + ")";
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { loaded(path); }), expected);
    // Only a marking file is checked.
    std::filesystem::remove(path + ".dat");
    EXPECT_NO_THROW(loaded(path));
}

TEST_F(LevelMarkingTest, ScoreGroupsAreAskedWithTheUnnumberedPathThenTheNumberedOnes)
{
    const std::string path =
        write_level("level", level_xml(play_params_xml("play_params0", 0) + play_params_xml("play_params1", 1) +
                                       window_xml(0, "0;0", "1024;768")));
    LevelMarking marking = loaded(path);
    ASSERT_EQ(marking.play_params().size(), 2u);
    const auto log = std::make_shared<std::vector<std::string>>();
    marking.play_params()[0].set_necessary_objects(std::make_shared<RecordingGenerator>("first", log));
    marking.play_params()[1].set_necessary_objects(std::make_shared<RecordingGenerator>("second", log));
    marking.assign_score_groups(data());
    // The first set is asked for the unnumbered element even though the level has none, then for
    // its own numbered element; the second set is asked only for its own. Paths are given with a
    // root/ prefix.
    EXPECT_EQ(*log, (std::vector<std::string>{"first root/level/play_params/necessary_objects (none)",
                                              "first root/level/play_params0/necessary_objects",
                                              "second root/level/play_params1/necessary_objects"}));
}

TEST_F(LevelMarkingTest, LoadingGivesThePlacesTheirScoreGroups)
{
    const std::string path = write_level(
        "level", level_xml(play_params_xml("play_params", 0,
                                           "<obj title_key=\"menu/objs/apple\" score_group=\"3\"/>"
                                           "<obj title_key=\"menu/objs/book\" score_group=\"4\"/>") +
                           window_xml(0, "0;0", "1024;768")));
    LevelMarking source;
    // Places named book and apple, and one with no name.
    source.set_places({place_at(0, -1, 0, "book"), place_at(1, -1, 0, "apple"), place_at(2, -1, 0)});
    write_marking_of(path, source);
    const LevelMarking marking = loaded(path);
    Ids groups;
    for (const Place& place : marking.places())
        groups.push_back(place.index());
    // Places get the score group of their object's title, book 4 and apple 3. The place with no
    // name gets 0.
    EXPECT_EQ(groups, (Ids{4, 3, 0}));
}

// The sets share one reading of the description: each generator still takes its own element's
// objects, and the places their groups from the sets' own elements.
TEST_F(LevelMarkingTest, EachPlayParametersSetReadsItsOwnObjectsFromTheOneReadingOfTheDescription)
{
    const std::string path = write_level(
        "level", level_xml(play_params_xml("play_params", 0, "<obj title_key=\"menu/objs/apple\" score_group=\"3\"/>") +
                           play_params_xml("play_params0", 1, "<obj title_key=\"menu/objs/book\"/>") +
                           play_params_xml("play_params1", 2,
                                           "<obj title_key=\"menu/objs/book\"/><obj title_key=\"menu/objs/apple\"/>") +
                           window_xml(0, "0;0", "1024;768")));
    LevelMarking source;
    source.set_places({place_at(0, -1, 0, "book"), place_at(1, -1, 0, "apple")});
    write_marking_of(path, source);
    // Three sets, one per element, each element listing different titles.
    const LevelMarking marking = loaded(path);
    ASSERT_EQ(marking.play_params().size(), 3u);
    const std::vector<std::vector<std::string>> expected = {
        {"menu/objs/apple"}, {"menu/objs/book"}, {"menu/objs/book", "menu/objs/apple"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto* titles =
            dynamic_cast<const NecessaryObjectsTitles*>(marking.play_params()[i].necessary_objects().get());
        ASSERT_NE(titles, nullptr) << i;
        EXPECT_EQ(titles->titles(), expected[i]) << i;
    }
    Ids groups;
    for (const Place& place : marking.places())
        groups.push_back(place.index());
    // Only the unnumbered element gives a score group, 3 for apple; book has none, so its place
    // gets 0.
    EXPECT_EQ(groups, (Ids{0, 3}));
}

TEST_F(LevelMarkingTest, EveryGeneratorChecksTheMarking)
{
    LevelMarking marking = loaded(write_level(
        "level", level_xml(play_params_xml("play_params0", 0) + play_params_xml("play_params1", 1) +
                           play_params_xml("play_params2", 2))));
    const auto log = std::make_shared<std::vector<std::string>>();
    marking.set_places({place_at(0, 0, 0), place_at(1, 0, 1)});
    // The middle generator answers false.
    const bool answers[] = {true, false, true};
    for (std::size_t i = 0; i < 3; ++i)
        marking.play_params()[i].set_necessary_objects(
            std::make_shared<RecordingGenerator>(std::to_string(i), log, answers[i]));
    // One false answer makes the whole check false, yet the log shows that the third generator is
    // still asked.
    EXPECT_FALSE(marking.check_marking(game()));
    EXPECT_EQ(*log, (std::vector<std::string>{"0 check 2", "1 check 2", "2 check 2"}));

    // With every answer true, the check passes.
    marking.play_params()[1].set_necessary_objects(std::make_shared<RecordingGenerator>("1", log, true));
    EXPECT_TRUE(marking.check_marking(game()));
}

TEST_F(LevelMarkingTest, GenerateObjsHandsTheNecessaryActionToTheTasksList)
{
    LevelMarking marking = loaded(door_level("level"));
    marking.set_places({place_at(0, 0, 0), place_at(1, 0, 1), place_at(2, 0, 2)});
    const auto log = std::make_shared<std::vector<std::string>>();
    // generate_objs works with the game's current play parameters, not the marking's list.
    PlayParams& params = game().play_params();
    params.set_necessary_objects(std::make_shared<RecordingGenerator>("current", log));
    params.set_random_filling_percentage(40);
    params.set_not_everpresent_objects_percentage(70);
    params.necessary_action().title_key = "menu/actions/open_door";
    params.necessary_action().dyn_obj_id = "door";

    const GeneratedObjs generated = marking.generate_objs(game());
    // All three places are passed, with the percentages 40 and 70.
    EXPECT_EQ(*log, std::vector<std::string>{"current generate 3 40 70"});
    ASSERT_EQ(generated.placements.size(), 3u);
    EXPECT_EQ(generated.placements[2].index, 0);
    // The third placement sits at the last place's first position, at index 0 as the recording
    // generator sets it.
    EXPECT_EQ(generated.placements[2].position, marking.places().back().positions().front());
    ASSERT_TRUE(generated.tasks_list);
    // The returned tasks list carries the necessary action set on the current parameters.
    EXPECT_EQ(generated.tasks_list->necessary_action(), params.necessary_action());
}

TEST_F(LevelMarkingTest, PlayParamsAreDrawnFromTheProcessGenerator)
{
    LevelMarking marking = loaded(write_level(
        "level", level_xml(play_params_xml("play_params0", 0) + play_params_xml("play_params1", 1) +
                           play_params_xml("play_params2", 2))));
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        // Each seed's first crt_rand() % 3 is computed here; the generator is then reseeded, so
        // play_params_rand sees the same draw.
        platform::crt_srand(seed);
        const int drawn = platform::crt_rand() % 3;
        platform::crt_srand(seed);
        // Comparing addresses proves that a reference into the list is returned, not a copy.
        EXPECT_EQ(&marking.play_params_rand(), &marking.play_params()[static_cast<std::size_t>(drawn)]) << seed;
    }
    marking.play_params().clear();
    // An empty list throws std::runtime_error with this exact message.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { marking.play_params_rand(); }),
              "LevelMarking::m_play_params.empty()");
}

TEST_F(LevelMarkingTest, APreferredPlayModeIsReadAtEveryChoice)
{
    LevelMarking marking = loaded(write_level(
        "level", level_xml(play_params_xml("play_params0", 0) + play_params_xml("play_params1", 1) +
                           play_params_xml("play_params2", 2))));
    // Seeds whose first draw picks the second and the third element.
    std::vector<std::uint32_t> seeds;
    // Finds the first seed whose draw gives element 1, then the first later seed whose draw gives
    // element 2.
    for (std::uint32_t seed = 1; seeds.size() < 2; ++seed) {
        platform::crt_srand(seed);
        if (platform::crt_rand() % 3 == static_cast<int>(seeds.size()) + 1)
            seeds.push_back(seed);
    }

    // Set after start-up, as a developer changes it while the game runs.
    velko::app_config().set("debug/@play_mode_prefer", std::string("by_title"));
    for (std::uint32_t seed : seeds) {
        platform::crt_srand(seed);
        // With by_title preferred, seeds that would draw element 1 or 2 yield element 0.
        EXPECT_EQ(&marking.play_params_rand(), &marking.play_params()[0]) << seed;
    }
    // A mode no element has: drawn among all.
    velko::app_config().set("debug/@play_mode_prefer", std::string("by_keys"));
    platform::crt_srand(seeds[1]);
    // No element has by_keys, so the draw covers all three and seeds[1] gives element 2 as
    // unpreferred.
    EXPECT_EQ(&marking.play_params_rand(), &marking.play_params()[2]);

    velko::app_config().set("debug/@play_mode_prefer", std::string("by_guess"));
    // An unknown preferred mode throws at the choice itself.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { marking.play_params_rand(); }),
              "Wrong play_mode: by_guess");
    marking.play_params().clear();
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { marking.play_params_rand(); }),
              "Wrong play_mode: by_guess");
    velko::app_config().set("debug/@play_mode_prefer", std::string("by_title"));
    // With a valid mode again, the empty list gives its own message.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { marking.play_params_rand(); }),
              "LevelMarking::m_play_params.empty()");
}

// ---- Marking files -----------------------------------------------------------------------------------

TEST_F(LevelMarkingTest, SavedMarkingIsTheHeaderAndTheBodyAndLoadsBack)
{
    const std::string path = door_level("level");
    LevelMarking marking = loaded(path);
    marking.set_places({place_at(2, 1, 0, "apple"), place_at(3, 1, 1)});
    marking.dyn_objs()[0].locked = true;
    // The description-only marking starts at id 0, so four calls leave the next id at 4.
    for (int i = 0; i < 4; ++i)
        marking.new_place_id();
    marking.save_marking();

    Output body;
    marking.write_marking(body.out);
    // The body is version byte 4, the places, the in-force descriptions, the description's own
    // list, then the next id.
    EXPECT_EQ(body.bytes(), u8(4) + places_bytes(marking.places()) + descs_bytes(marking.dyn_objs()) +
                                descs_bytes(marking.dyn_objs_xml()) + i32(4));
    write_marking_file(work_path("reference.dat"), body.bytes());
    // The saved file matches the body framed by write_marking_file.
    EXPECT_EQ(read_file(path + ".dat"), read_file(work_path("reference.dat")));
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_FALSE(velko::is_save_temporary(entry.path().filename().string())) << entry.path();

    const LevelMarking read = loaded(path);
    EXPECT_EQ(read.places(), marking.places());
    EXPECT_EQ(read.dyn_objs(), marking.dyn_objs());
    EXPECT_EQ(read.next_place_id(), 4);
}

TEST_F(LevelMarkingTest, AFailedSaveKeepsTheOldMarking)
{
    const std::string path = door_level("level");
    LevelMarking marking = loaded(path);
    marking.set_places({place_at(1, 0, 0)});
    marking.save_marking();
    const std::string saved = read_file(path + ".dat");

    // The new marking passes a file-size limit: its write fails midway.
    std::list<Place> places;
    // About 5000 places, far past the 64 KiB limit set below.
    for (std::int32_t id = 2; id < 5000; ++id)
        places.push_back(place_at(id, 0, id % 2));
    marking.set_places(places);
    // The limit is set in a child process, so it cannot affect this test process. The child
    // returns 0 when the save throws io::Failure and 1 when it does not.
    const int outcome = test_support::run_in_child([&marking] {
        if (!test_support::limit_file_size(64 * 1024))
            return test_support::child_cannot_run;
        try {
            marking.save_marking();
        } catch (const velko::io::Failure&) {
            return 0;
        }
        return 1;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The earlier file is unchanged byte for byte after the failed save.
    EXPECT_EQ(read_file(path + ".dat"), saved);
    EXPECT_EQ(ids_of(loaded(path).places()), Ids{1});
}

TEST_F(LevelMarkingTest, ALinkedMarkingIsSavedThroughItsLink)
{
    const std::string path = door_level("level");
    std::filesystem::create_directories(work_path("real"));
    LevelMarking source;
    source.set_places({place_at(1, 0, 0)});
    write_marking_of(work_path("real/level"), source);
    // The level's marking file is a symbolic link to a file in another folder.
    std::filesystem::create_symlink(work_path("real/level.dat"), path + ".dat");
    LevelMarking marking = loaded(path);
    EXPECT_EQ(ids_of(marking.places()), Ids{1});
    marking.set_places({place_at(7, 0, 0)});
    // Saving keeps the link and writes the target, as the reload through it shows.
    marking.save_marking();
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".dat"));
    EXPECT_EQ(ids_of(loaded(path).places()), Ids{7});
}

// The level editor edits the game's data: the marking is saved beside the level it read, in the
// program folder (through the demo's links, into the committed file), never into the user's overlay.
TEST_F(LevelMarkingTest, TheMarkingIsSavedBesideTheLevelItReadNotInTheOverlay)
{
    const struct {
        const char* label;
        const char* marking;  // where the program folder's marking lies before the save, if anywhere
        bool linked;          // the marking is a link into committed/
    } cases[] = {
        {"a new marking", nullptr, false},
        {"the program folder's marking", "prog/data/levels/room.dat", false},
        {"a link into the committed marking", "committed/room.dat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case removes what the previous one made, so cases don't leak files into each other.
        std::filesystem::remove_all(at("prog/data"));
        std::filesystem::remove_all(at("committed"));
        std::filesystem::remove_all(at("config/seekscape"));
        std::filesystem::create_directories(at("committed"));
        const std::string level = door_level("room");
        std::filesystem::create_directories(at("prog/data/levels"));
        // The program folder and the committed folder get the same description.
        std::filesystem::copy_file(level + ".xml", at("prog/data/levels/room.xml"));
        std::filesystem::copy_file(level + ".xml", at("committed/room.xml"));
        if (c.marking) {
            // Written outside the program folder, whose writes the file layer takes to the overlay.
            LevelMarking old;
            old.set_places({place_at(1, 0, 0)});
            write_marking_of(work_path("old"), old);
            // The prepared marking is moved to where the case wants it.
            std::filesystem::rename(work_path("old.dat"), at(c.marking));
            if (c.linked)
                std::filesystem::create_symlink(at(c.marking), at("prog/data/levels/room.dat"));
        }
        // The relative path "data/levels/room" now resolves inside the program folder.
        std::filesystem::current_path(at("prog"));

        LevelMarking marking = loaded("data/levels/room");
        EXPECT_EQ(marking.places().size(), c.marking ? 1u : 0u);
        marking.set_places({place_at(7, 0, 0)});
        marking.save_marking();

        // The save must not create the overlay folder.
        EXPECT_FALSE(std::filesystem::exists(at("config/seekscape"))) << "written into the overlay";
        // A linked marking stays a link and a plain one stays plain.
        EXPECT_EQ(std::filesystem::is_symlink(at("prog/data/levels/room.dat")), c.linked);
        if (c.linked) {
            EXPECT_EQ(ids_of(loaded(at("committed/room")).places()), Ids{7});
        }
        // The new id 7 reads back both by absolute path and by the relative path.
        EXPECT_EQ(ids_of(loaded(at("prog/data/levels/room")).places()), Ids{7});
        EXPECT_EQ(ids_of(loaded("data/levels/room").places()), Ids{7});
    }
}

TEST_F(LevelMarkingTest, AMarkingWithoutAnIdToHandOutFailsNamingTheFileAndTheId)
{
    const std::string path = door_level("level");
    LevelMarking source;
    source.set_places({place_at(1, 0, 0)});
    // Advances the source's counter to 2 before writing.
    while (source.next_place_id() < 2)
        source.new_place_id();
    write_marking_of(path, source);
    std::string bytes = read_file(path + ".dat");
    // The next place id is the body's last field.
    bytes.replace(bytes.size() - 4, 4, i32(std::numeric_limits<std::int32_t>::max()));
    write_text(path + ".dat", bytes);
    try {
        loaded(path);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        const std::string message = failure.what();
        // The error names both the marking file and the bad id.
        EXPECT_NE(message.find(path + ".dat"), std::string::npos) << message;
        EXPECT_NE(message.find("2147483647"), std::string::npos) << message;
    }
}

TEST_F(LevelMarkingTest, ATruncatedMarkingFailsNamingTheFile)
{
    const std::string path = door_level("level");
    LevelMarking source;
    source.set_places({place_at(1, 0, 0), place_at(2, 0, 1)});
    write_marking_of(path, source);
    const std::string whole = read_file(path + ".dat");
    // Cuts at the last byte, at the middle, and 3 bytes past the stream header, so short reads in
    // different parts of the file are covered.
    for (std::size_t cut : {whole.size() - 1, whole.size() / 2, std::size_t{velko::io::Stream::header_size} + 3}) {
        SCOPED_TRACE(cut);
        write_text(path + ".dat", whole.substr(0, cut));
        try {
            loaded(path);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(path + ".dat"), std::string::npos) << failure.what();
        }
    }
}

} } // namespace
