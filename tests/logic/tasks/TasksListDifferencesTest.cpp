/*
 * Checks the differences tasks list, which holds a single item that is completed when its count of
 * differences left reaches zero. Takes, made either on the list directly or through a connected
 * game, count that number down. Tips pick objects that one window shows and the other lacks. The
 * saved form round-trips byte for byte. Saves are built by hand from the shared base layout plus a
 * trailing count, so any change to the written form shows up as a byte mismatch, and failed checks
 * are read back from the test world's log.
 */
#include "logic/tasks/TasksListDifferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/Stream.h"
#include "logic/GameTestWorld.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/Position.h"
#include "logic/StreamBytes.h"
#include "logic/TasksListFixture.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::Position;
using logic::TasksList;
using logic::TasksListDifferences;
using Items = TasksList::Items;
using Erasures = std::vector<std::pair<std::int32_t, std::int32_t>>;
using velko::math::Vector2;
using tasks_fixture::read_into;
using tasks_fixture::written;

using logic_bytes::str;
using logic_bytes::u32;

// The saved form of a differences list, written out by hand.
struct Saved : tasks_fixture::SavedBase {
    // Appended after the base fields, so it is always the last four bytes of a save; the golden
    // test shows it written lowest byte first.
    std::uint32_t num_left = 0;

    std::string bytes() const { return base_bytes() + u32(num_left); }
};

class TasksListDifferencesTest : public tasks_fixture::TasksListWorldTest {
protected:
    // Keeps only the expectation lines of the log, so cases can compare failed checks without
    // other log text.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }
};

// ---------------------------------------------------------------------------------------------
// Counting down, as a table: a start (a new list, or a save), then takes one after the other.

struct DifferencesCountCase {
    const char* name;
    std::optional<std::uint32_t> made_with;  // a new list of this count
    std::optional<Saved> saved;              // otherwise read from this save
    std::vector<std::int32_t> answers;       // one take per answer
    std::vector<std::uint32_t> counts;       // the count after each take
    // Expectation lines the whole run must leave in the log; empty when no take fails a check.
    std::string logged;
};

std::ostream& operator<<(std::ostream& out, const DifferencesCountCase& c)
{
    return out << c.name;
}

// A save that shows item 0 in a group of one, with nothing done; a num_left of zero therefore
// describes a damaged save.
Saved saved_at(std::uint32_t num_left)
{
    Saved saved;
    saved.group_size = 1;
    saved.shown = {0};
    saved.num_left = num_left;
    return saved;
}

class DifferencesCountTest : public TasksListDifferencesTest, public ::testing::WithParamInterface<DifferencesCountCase> {};

TEST_P(DifferencesCountTest, EachTakeCountsOneDownAndNeverBelowZero)
{
    const DifferencesCountCase& c = GetParam();
    // Both starts use the same constructor: with a save, made_with is empty and the count 0 is
    // replaced by the read.
    TasksListDifferences list(c.made_with.value_or(0));
    if (c.saved)
        read_into(list, c.saved->bytes());
    const auto apple = world().add_obj("apple");
    // A take answers -1 while differences remain and 0, the item's index, at the take that reaches
    // zero; made with 5, the fifth take answers 0 and leaves 0.
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.take(*apple), c.answers[i]);
        EXPECT_EQ(list.differences_left(), c.counts[i]);
    }
    EXPECT_EQ(expectations(), c.logged);
    // What is left is what is saved.
    Saved after = saved_at(c.counts.back());
    after.group_size = c.saved ? 1 : 0;
    after.shown = c.saved ? Items{0} : Items{};
    after.refill = !c.saved;
    EXPECT_EQ(written(list), after.bytes());
}

INSTANTIATE_TEST_SUITE_P(
    TasksListDifferences, DifferencesCountTest,
    ::testing::Values(
        DifferencesCountCase{"five_differences_complete_at_the_fifth", 5, std::nullopt, {-1, -1, -1, -1, 0}, {4, 3, 2, 1, 0}, ""},
        DifferencesCountCase{"a_take_at_zero_stays_at_zero", 1, std::nullopt, {0, -1, -1}, {0, 0, 0},
                  "EXPECT: m_num_left > 0\nEXPECT: m_num_left > 0\n"},
        DifferencesCountCase{"a_damaged_save_at_zero_with_the_item_not_done", std::nullopt, saved_at(0), {-1}, {0},
                  "EXPECT: m_num_left > 0\n"},
        DifferencesCountCase{"a_restored_count_goes_on", std::nullopt, saved_at(2), {-1, 0}, {1, 0}, ""}),
    [](const ::testing::TestParamInfo<DifferencesCountCase>& info) { return std::string(info.param.name); });

TEST_F(TasksListDifferencesTest, TheGameCompletesTheItemAtTheLastDifferenceAndThenTakesNoMore)
{
    TasksListDifferences list(3);
    // Group size 1 makes item 0 visible; clearing the creator's actions after connecting leaves
    // only the erasures that takes cause.
    list.set_output_group_size(1);
    EXPECT_EQ(list.size(), 1u);
    ASSERT_EQ(list.visible_items(), Items{0});
    list.connect(world().game);
    world().creator.clear_actions();

    // Any object counts, whatever its name or whether it has a body.
    const auto apple = world().add_obj("apple");
    // A rule object has no body, yet the list contains it and offers item 0 as its candidate.
    const test_world::TestRuleObj rule;
    EXPECT_TRUE(list.contains(rule));
    EXPECT_EQ(list.candidate_items(rule), TasksList::ItemList{0});
    // The fixture's take goes through the connected game; two of them bring 3 down to 1.
    for (int i = 0; i < 2; ++i)
        take(*apple);
    EXPECT_EQ(list.differences_left(), 1u);
    // An item (both pictures hold it, the player's keys take it) is no difference.
    const auto key = world().add_obj("key");
    // key is the one name refused here: no candidate, and its take changes neither the count, the
    // done items nor the erasures.
    EXPECT_FALSE(list.contains(*key));
    EXPECT_TRUE(list.candidate_items(*key).empty());
    take(*key);
    EXPECT_EQ(list.differences_left(), 1u);
    EXPECT_TRUE(list.done_items().empty());
    EXPECT_TRUE(world().creator.erasures().empty());

    // The third counted take reaches zero: item 0 becomes done, num_left drops to 0 and one
    // erasure is recorded.
    take(*world().add_obj("book"));
    EXPECT_EQ(list.differences_left(), 0u);
    EXPECT_EQ(list.done_items(), Items{0});
    EXPECT_EQ(list.num_left(), 0);
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 0}}));

    // Nothing left: no candidate, and a further take through the game is not counted.
    EXPECT_FALSE(list.contains(*apple));
    EXPECT_TRUE(list.candidate_items(*apple).empty());
    // Once done, a take through the game neither counts below zero nor logs a failed check, unlike
    // list.take in the count table.
    take(*apple);
    EXPECT_EQ(list.differences_left(), 0u);
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 0}}));
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListDifferencesTest, TaskObjectsAreNotAvailable)
{
    TasksListDifferences list(2);
    logic::ObjPlacement placement;
    placement.obj_name = "apple";
    try {
        // is_task_obj must throw an exception whose text is exactly NOT IMPLEMENTED; returning
        // normally fails the test.
        list.is_task_obj(placement, {}, world().data);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "NOT IMPLEMENTED");
    }
}

// ---------------------------------------------------------------------------------------------
// Tips: the objects a window shows and the other lacks.

const Vector2 corner{100.0f, 200.0f};
// The next float above 100, so a copy placed here differs from corner by the smallest step: tips
// compare positions exactly, with no tolerance.
const Vector2 just_right{std::nextafter(100.0f, 101.0f), 200.0f};

// One object of the tip scene: window 0 or 1, plane, position, whether it is made dynamic, and
// whether the list should offer it as a difference.
struct Placed {
    std::string name;
    std::int32_t window;
    std::int32_t plane = 0;
    Vector2 at = corner;
    bool dynamic = false;
    bool difference = false;  // expected
};

// One scene; every object in it is checked on its own.
const std::vector<Placed> scene{
    {"apple", 0, 0, corner, false, false},       // 0, twin of 1
    {"apple", 1, 0, corner, false, false},       // 1, twin of 0
    {"book", 0, 0, corner, false, true},         // 2, alone
    {"candle", 0, 0, corner, false, true},       // 3, its copy stands just right of it
    {"candle", 1, 0, just_right, false, true},   // 4
    {"globe", 0, 0, corner, false, true},        // 5, its copy is on another plane
    {"globe", 1, 1, corner, false, true},        // 6
    {"key", 1, 0, corner, false, true},          // 7, the other window holds a different name there
    {"lamp", 0, 0, corner, false, true},         // 8
    {"dagger", 0, 0, corner, true, false},       // 9, dynamic and alone
    {"feather", 0, 0, corner, false, false},     // 10, its copy is a dynamic object
    {"feather", 1, 0, corner, true, false},      // 11
    {"statue", 0, 0, corner, false, true},       // 12, two copies in the same window
    {"statue", 0, 0, corner, false, true},       // 13
};

class DifferencesTipTest : public TasksListDifferencesTest {
protected:
    // Makes a dynamic or static test object, places it and appends it to the game, so tip_objs can
    // find its copies among the game's objects even when asked about one object alone.
    std::shared_ptr<logic::MaterialObj> place(const Placed& p)
    {
        std::shared_ptr<logic::MaterialObj> obj;
        if (p.dynamic)
            obj = std::make_shared<test_world::TestDynamicObj>(p.name, p.name, p.name + ".png");
        else
            obj = std::make_shared<test_world::TestObj>(p.name, p.name + ".png");
        obj->set_position(Position(p.window, p.plane, p.at, 1, true));
        world().game.append_obj(obj);
        return obj;
    }

    // Four differences left; no test here takes, so the count must stay at 4.
    TasksListDifferences m_list{4};
};

TEST_F(DifferencesTipTest, OffersOnlyStaticObjectsWithoutAnIdenticalCopyInTheOtherWindow)
{
    // Every scene object is placed first, so each single-object check below sees the whole scene.
    logic::ObjList objs;
    for (const Placed& p : scene)
        objs.push_back(place(p));
    // A bodiless rule object and a null entry follow the scene; the whole-list tip must skip both,
    // since only the nine scene differences may be drawn.
    objs.push_back(std::make_shared<test_world::TestRuleObj>());
    objs.push_back(nullptr);

    logic::ObjList expected;
    auto obj = objs.begin();
    // Walks objs in step with scene; the trace names the object and how many differences came
    // before it.
    for (const Placed& p : scene) {
        SCOPED_TRACE(std::to_string(expected.size()) + " " + p.name);
        const logic::ObjList alone{*obj};
        const TasksList::TipObjs tip = m_list.tip_objs(alone);
        if (p.difference) {
            EXPECT_EQ(tip, TasksList::TipObjs{*obj});
            expected.push_back(*obj);
        } else {
            EXPECT_TRUE(tip.empty());
        }
        ++obj;
    }

    // The whole list: one of the differences, in list order, drawn with the shared sequence.
    ASSERT_EQ(expected.size(), 9u);
    // Seeded with 1 the first draw is 41, and 41 % 9 = 5 picks the sixth difference, key: the tip
    // makes one draw taken modulo the number of candidates.
    platform::crt_srand(1);
    EXPECT_EQ(m_list.tip_objs(objs), TasksList::TipObjs{*std::next(expected.begin(), 41 % 9)});
    // With one draw spent, the tip gets the second, 18467, and 18467 % 9 = 8 picks the last
    // difference, the second statue.
    platform::crt_srand(1);
    platform::crt_rand();
    EXPECT_EQ(m_list.tip_objs(objs), TasksList::TipObjs{*std::next(expected.begin(), 18467 % 9)});
    // The count left does not matter to the tip.
    EXPECT_EQ(m_list.differences_left(), 4u);
}

// Twins offer nothing; moving the right copy by the least step in x or y, or onto another plane,
// makes each copy a difference on its own.
TEST_F(DifferencesTipTest, MovingOneCopyMakesBothCopiesDifferences)
{
    const auto left = place({"apple", 0});
    const auto right = place({"apple", 1});
    const logic::ObjList objs{left, right};
    EXPECT_TRUE(m_list.tip_objs(objs).empty());

    struct Move {
        const char* what;
        Vector2 at;
        std::int32_t plane;
    };
    for (const Move& move : {Move{"x by the least step", just_right, 0},
                             Move{"y by the least step", {100.0f, std::nextafter(200.0f, 0.0f)}, 0},
                             Move{"to another plane", corner, 2}}) {
        SCOPED_TRACE(move.what);
        right->set_position(Position(1, move.plane, move.at, 1, true));
        // Asked about either copy alone, the tip returns it, since the match needs the same
        // position and plane exactly.
        EXPECT_EQ(m_list.tip_objs({left}), TasksList::TipObjs{left});
        EXPECT_EQ(m_list.tip_objs({right}), TasksList::TipObjs{right});
    }
    // Moved back: twins again.
    right->set_position(Position(1, 0, corner, 1, true));
    EXPECT_TRUE(m_list.tip_objs(objs).empty());
}

TEST_F(DifferencesTipTest, NothingToOfferDrawsNothing)
{
    const logic::ObjList objs{place({"apple", 0}), place({"apple", 1}), place({"dagger", 1, 0, corner, true})};
    platform::crt_srand(1);
    EXPECT_TRUE(m_list.tip_objs(objs).empty());
    // With nothing to offer, tip_objs makes no draw: the next value after seeding 1 is still the
    // first, 41.
    EXPECT_EQ(platform::crt_rand(), 41);
}

// ---------------------------------------------------------------------------------------------
// Saved form.

TEST_F(TasksListDifferencesTest, SavedFormIsByteExactAndReadsBack)
{
    // A count whose four bytes all differ, so the golden's last four bytes show the order they are
    // written in.
    TasksListDifferences list(0x01020304u);
    const std::string golden = std::string("\x00\x00\x00\x00\x00\x00", 6) +  // versions, group size
                               std::string(16, '\0') +                        // four empty sets
                               std::string("\x01\x00", 2) +                   // refill pending, action version
                               std::string(12, '\0') +                        // action strings, spare text
                               std::string("\x04\x03\x02\x01", 4);            // count left
    ASSERT_EQ(written(list), golden);

    TasksListDifferences read;
    // A default list read from the golden takes its count from the save and writes the same bytes
    // back.
    read_into(read, golden);
    EXPECT_EQ(read.differences_left(), 0x01020304u);
    EXPECT_EQ(written(read), golden);

    Saved saved = saved_at(3);
    // Reading a second save into the same list replaces the count and the output group state.
    saved.group_1_cur = saved.group_1_all = {0};
    read_into(read, saved.bytes());
    EXPECT_EQ(read.differences_left(), 3u);
    EXPECT_EQ(read.output_group_size(), 1u);
    EXPECT_EQ(read.output_group_1_cur(), Items{0});
    EXPECT_EQ(written(read), saved.bytes());
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListDifferencesTest, DamagedSavesAreMendedOrLeaveTheListAsItWas)
{
    // Only item 0 exists: other indexes go.
    Saved saved = saved_at(2);
    // The list has only item 0, so shown 1 and done 5 are dropped on read, leaving a single failed
    // check in the log.
    saved.shown = {0, 1};
    saved.done = {5};
    TasksListDifferences list;
    read_into(list, saved.bytes());
    EXPECT_EQ(list.visible_items(), Items{0});
    EXPECT_TRUE(list.done_items().empty());
    EXPECT_EQ(expectations(), "EXPECT: item < size()\n");

    const std::string bytes = saved_at(9).bytes();
    // Every proper prefix of a valid save: with exceptions off the stream only turns unusable, and
    // the list must keep count 7 and group size 4, so a read changes nothing unless it all
    // succeeds.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        TasksListDifferences kept(7);
        kept.set_output_group_size(4);
        logic_bytes::Input input(bytes.substr(0, length));
        input.in.exceptions(0);
        kept.read(input.in);
        EXPECT_FALSE(input.in.usable());
        EXPECT_EQ(kept.differences_left(), 7u);
        EXPECT_EQ(kept.output_group_size(), 4u);
    }
}

TEST_F(TasksListDifferencesTest, TheFactoryReadsWritesAndCopiesTheList)
{
    auto list = std::make_shared<TasksListDifferences>();
    read_into(*list, saved_at(2).bytes());

    tasks_fixture::SharedRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(tasks_fixture::store_and_read_shared(list, trip));
    // The stored form names the class and embeds the list's own saved bytes, so the factory can
    // recreate the right type.
    EXPECT_NE(trip.stored.find(str("class velko::game::logic::TasksListDifferences")), std::string::npos);
    EXPECT_NE(trip.stored.find(saved_at(2).bytes()), std::string::npos);
    ASSERT_TRUE(trip.first);
    // Reading the same shared pointer twice yields one object, not two.
    EXPECT_EQ(trip.first, trip.second);
    const auto read = std::dynamic_pointer_cast<TasksListDifferences>(trip.first);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->differences_left(), 2u);
    EXPECT_EQ(written(*read), saved_at(2).bytes());

    list->connect(world().game);
    // After connecting, a copy must leave the original connected: its next take still counts, 2
    // down to 1.
    ASSERT_NO_FATAL_FAILURE(expect_copy_leaves_the_original(*list));
    take(*world().add_obj("apple"));
    EXPECT_EQ(list->differences_left(), 1u);
}

} } // namespace
