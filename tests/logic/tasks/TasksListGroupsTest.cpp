/*
 * Checks the groups tasks list, whose items are groups kept in a map ordered by the bytes of their
 * title keys, each with a key set and a count of objects still to take. An object counts towards a
 * not-done group whose keys it carries in full. It picks the lowest displayed such group,
 * preferring output group 1 current over the shown items. A group is done and erased when its
 * count reaches zero. Saves are built by hand from the shared base layout plus the groups; the
 * tests cover byte-exact writing, mending damaged saves, all-or-nothing reads of truncated ones,
 * tips and the factory round trip.
 */
#include "logic/tasks/TasksListGroups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Factory.h"
#include "base/FileBuf.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/GameTestWorld.h"
#include "logic/level/ObjPlacement.h"
#include "logic/StreamBytes.h"
#include "logic/TasksListFixture.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace io = velko::io;
using logic::KeysSet;
using logic::TasksList;
using logic::TasksListGroups;
using Items = TasksList::Items;
using Erasures = std::vector<std::pair<std::int32_t, std::int32_t>>;
using Names = std::vector<std::string>;
using tasks_fixture::read_into;
using tasks_fixture::written;

using logic_bytes::i32;
using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// Keys of the shared catalogue: "fruit" apple and apple_red; "paper" book and feather; "light"
// candle and lamp; "metal" lamp alone. dagger, globe, key and statue carry none.

// One stored group; the title key is also its name unless name says otherwise.
struct Group {
    std::string title;
    Names keys;
    // Objects still to take; 1 matches a group made by a single add_obj.
    std::int32_t count = 1;
    // Written in place of the title when not empty, so tests can tell the stored name from the
    // title key.
    std::string name = {};
};

std::string keys_bytes(const Names& keys)
{
    // A key set is the byte 0, a 32-bit count and each key as a string; an empty set is just the
    // byte and a zero count.
    std::string bytes = u8(0) + i32(static_cast<std::int32_t>(keys.size()));
    for (const std::string& key : keys)
        bytes += str(key);
    return bytes;
}

// The saved form of a groups list, written out by hand; the groups must be given in byte order.
struct Saved : tasks_fixture::SavedBase {
    // Groups saves use group size 5 unless a test sets another.
    Saved() { group_size = 5; }

    std::vector<Group> groups;

    std::string bytes() const
    {
        // After the base fields come the group count and, per group, its title, a 0 byte, its
        // name, its keys and its count; groups must come in map order for written bytes to compare
        // equal.
        std::string out = base_bytes() + u32(static_cast<std::uint32_t>(groups.size()));
        for (const Group& group : groups) {
            out += str(group.title) + u8(0) + str(group.name.empty() ? group.title : group.name) +
                   keys_bytes(group.keys) + i32(group.count);
        }
        return out;
    }
};

// KeysSet iterates its keys sorted: keys added as metal, light are written as light, metal.
KeysSet keys_of(const Names& names)
{
    KeysSet keys;
    for (const std::string& name : names)
        keys.insert(name);
    return keys;
}

Names names_of(const KeysSet& keys)
{
    return Names(keys.begin(), keys.end());
}

// Counts in groups() order, which is also item index order.
std::vector<std::int32_t> counts_of(const TasksListGroups& list)
{
    std::vector<std::int32_t> counts;
    for (const auto& entry : list.groups())
        counts.push_back(entry.second.count);
    return counts;
}

Names group_names(const TasksListGroups& list)
{
    // Names by item index, so this also exercises group_at.
    Names names;
    for (std::uint32_t i = 0; i < list.size(); ++i)
        names.push_back(list.group_at(i).name);
    return names;
}

class TasksListGroupsTest : public tasks_fixture::TasksListWorldTest {
protected:
    // Keeps only the expectation lines of the log.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }
};

// ---------------------------------------------------------------------------------------------
// Counting down.

TEST_F(TasksListGroupsTest, AGroupOfThreeIsDoneAtItsThirdObject)
{
    TasksListGroups list;
    // Three adds of one title make one group of count 3; light sorts before paper, so paper is
    // item 1.
    list.add_obj("menu/groups/light", keys_of({"light"}));
    for (int i = 0; i < 3; ++i)
        list.add_obj("menu/groups/paper", keys_of({"paper"}));
    list.set_output_group_size(5);
    ASSERT_EQ(list.visible_items(), (Items{0, 1}));
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 3}));

    const auto book = world().add_obj("book");
    const auto feather = world().add_obj("feather");
    // book and feather both carry paper; each take answers -1 until the third returns the done
    // group's index, 1.
    EXPECT_EQ(list.take(*book), -1);
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(list.take(*feather), -1);
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(list.take(*book), 1);
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListGroupsTest, TakesThroughTheGameMarkTheGroupDoneOnlyAtItsLastObject)
{
    TasksListGroups list;
    for (int i = 0; i < 3; ++i)
        list.add_obj("menu/groups/paper", keys_of({"paper"}));
    list.add_obj("menu/groups/fruit", keys_of({"fruit"}));
    list.set_output_group_size(5);
    // After connecting, clearing the creator's actions leaves only the erasures from the takes
    // below.
    list.connect(world().game);
    world().creator.clear_actions();

    const auto book = world().add_obj("book");
    take(*book);
    take(*world().add_obj("feather"));
    EXPECT_TRUE(list.done_items().empty());
    // Paper is down to 1 but not done, so both groups still count as left.
    EXPECT_EQ(list.num_left(), 2);
    EXPECT_TRUE(world().creator.erasures().empty());
    EXPECT_EQ(list.visible_items(), (Items{0, 1}));

    take(*book);
    EXPECT_EQ(list.done_items(), Items{1});
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 1}}));
    EXPECT_EQ(list.num_left(), 1);
    // The group is done: a fourth paper object fits no displayed group and is not taken for it.
    EXPECT_FALSE(list.contains(*book));
    // The refused take leaves the done group at 0, not below, and logs nothing.
    take(*book);
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(log_text(), "");
}

// ---------------------------------------------------------------------------------------------
// Which displayed group an object counts towards. Groups, in byte order: 0 "a_light" {light},
// 1 "b_lamp" {light, metal}, 2 "c_any" {} (every object); lamp belongs to all three, candle to 0
// and 2, dagger to 2 only.

struct PickCase {
    const char* name;
    Items shown;
    Items group_1;
    // Counts for groups 0, 1 and 2 in the save.
    std::vector<std::int32_t> saved_counts;
    std::string obj;
    bool contains;
    // Erasures the take causes; in these cases a shown item is erased as {0, item} and an item of
    // output group 1 current as {1, item}.
    Erasures erasures;
    std::vector<std::int32_t> counts;
    // Every not-done group whose keys the object carries, displayed or not.
    TasksList::ItemList candidates;
};

std::ostream& operator<<(std::ostream& out, const PickCase& c)
{
    return out << c.name;
}

class PickTest : public TasksListGroupsTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, AnObjectCountsTowardsTheLowestDisplayedGroup)
{
    const PickCase& c = GetParam();
    Saved saved;
    saved.shown = c.shown;
    saved.group_1_cur = c.group_1;
    saved.group_1_all = c.group_1;
    // Keys are a set the object must carry whole: lamp has light and metal and fits all three,
    // candle lacks metal and fits 0 and 2, dagger has no keys and fits only the empty set.
    saved.groups = {{"a_light", {"light"}, c.saved_counts[0]},
                    {"b_lamp", {"light", "metal"}, c.saved_counts[1]},
                    {"c_any", {}, c.saved_counts[2]}};
    TasksListGroups list;
    read_into(list, saved.bytes());
    list.connect(world().game);
    world().creator.clear_actions();

    const auto obj = world().add_obj(c.obj);
    EXPECT_EQ(list.candidate_items(*obj), c.candidates);
    EXPECT_EQ(list.contains(*obj), c.contains);
    // The take goes through the game, so completing a group records an erasure.
    take(*obj);
    EXPECT_EQ(world().creator.erasures(), c.erasures);
    EXPECT_EQ(counts_of(list), c.counts);
    EXPECT_EQ(log_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    TasksListGroups, PickTest,
    ::testing::Values(
        PickCase{"all_shown_the_lowest_wins", {0, 1, 2}, {}, {1, 1, 1}, "lamp", true, {{0, 0}}, {0, 1, 1}, {0, 1, 2}},
        PickCase{"output_group_1_current_wins_over_a_lower_shown_group", {0, 2}, {1}, {1, 1, 1}, "lamp", true,
                 {{1, 1}}, {1, 0, 1}, {0, 1, 2}},
        PickCase{"the_lowest_of_output_group_1_current", {0}, {1, 2}, {1, 1, 1}, "lamp", true, {{1, 1}}, {1, 0, 1},
                 {0, 1, 2}},
        PickCase{"a_group_not_displayed_is_passed_over", {1, 2}, {}, {1, 1, 1}, "lamp", true, {{0, 1}}, {1, 0, 1},
                 {0, 1, 2}},
        PickCase{"a_count_above_one_falls_without_completing", {0, 1, 2}, {}, {3, 1, 1}, "lamp", true, {}, {2, 1, 1},
                 {0, 1, 2}},
        PickCase{"an_object_of_a_group_not_displayed_is_refused", {1}, {}, {1, 1, 1}, "candle", false, {}, {1, 1, 1},
                 {0, 2}},
        PickCase{"an_object_of_no_keys_fits_the_empty_key_set", {0, 1, 2}, {}, {1, 1, 1}, "dagger", true, {{0, 2}},
                 {1, 1, 0}, {2}}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST_F(TasksListGroupsTest, DoneGroupsAreNoCandidatesAndBodilessObjectsFitNoGroup)
{
    Saved saved;
    saved.shown = {1};
    saved.done = {0};
    saved.groups = {{"a_light", {"light"}, 0}, {"b_lamp", {"light", "metal"}, 2}};
    TasksListGroups list;
    read_into(list, saved.bytes());
    const auto lamp = world().add_obj("lamp");
    // Group 0 is done with count 0, so lamp's only candidate is group 1, which item_for_obj also
    // returns.
    EXPECT_EQ(list.candidate_items(*lamp), TasksList::ItemList{1});
    EXPECT_EQ(list.item_for_obj(*lamp), 1);
    EXPECT_TRUE(list.contains(*lamp));

    // An object whose name is not filed, one without a game, one without a body.
    const auto unknown = std::make_shared<test_world::TestObj>("missing", "lamp.png");
    // Attached to the game but with a name the catalogue lacks: refused.
    unknown->attach(&world().game);
    EXPECT_FALSE(list.contains(*unknown));
    EXPECT_TRUE(list.candidate_items(*unknown).empty());
    // Same name as the lamp but never attached to a game: refused.
    test_world::TestObj loose("lamp", "lamp.png");
    EXPECT_FALSE(list.contains(loose));
    test_world::TestRuleObj rule;
    // Attached, but a rule object has no body: refused, with no candidates.
    rule.attach(&world().game);
    EXPECT_FALSE(list.contains(rule));
    EXPECT_TRUE(list.candidate_items(rule).empty());
}

// ---------------------------------------------------------------------------------------------
// Numbering and adding.

TEST_F(TasksListGroupsTest, GroupsAreNumberedInByteOrderOfTheirTitleKeys)
{
    // "\xC0" is a Cyrillic capital letter in Windows-1251: it sorts after every ASCII byte.
    const std::string cyrillic = "menu/groups/\xC0";
    // Titles compare as bytes, with std::string ordering char as unsigned: Alpha before alpha, and
    // the 0xC0 byte after zeta.
    TasksListGroups list;
    list.add_obj("menu/groups/zeta", keys_of({"paper"}));
    list.add_obj(cyrillic, keys_of({"light", "metal"}));
    list.add_obj("menu/groups/alpha", keys_of({"fruit"}));
    list.add_obj("menu/groups/Alpha", keys_of({"light"}));
    // A later object of a group keeps the keys the group was made with.
    list.add_obj(cyrillic, keys_of({"paper"}));
    // An add with no keys still raises zeta's count and leaves its keys paper.
    list.add_obj("menu/groups/zeta", {});

    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(group_names(list), (Names{"menu/groups/Alpha", "menu/groups/alpha", "menu/groups/zeta", cyrillic}));
    // Alpha and alpha were added once each, zeta and the high-byte title twice.
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(names_of(list.group_at(2).keys), Names{"paper"});
    EXPECT_EQ(names_of(list.group_at(3).keys), (Names{"light", "metal"}));
    // A group made by add_obj takes its title as its name.
    for (const auto& [title, group] : list.groups())
        EXPECT_EQ(group.name, title);

    // The takes name the items by that order.
    list.set_output_group_size(4);
    ASSERT_EQ(list.visible_items(), (Items{0, 1, 2, 3}));
    list.connect(world().game);
    world().creator.clear_actions();
    const auto lamp = world().add_obj("lamp");
    // lamp fits Alpha, with light, at 0 and the high-byte group, with light and metal, at 3.
    EXPECT_EQ(list.candidate_items(*lamp), (TasksList::ItemList{0, 3}));
    // The first lamp goes to Alpha, the lowest, completing it and erasing {0, 0}; the second takes
    // item 3 from 2 to 1, and feather takes zeta from 2 to 1.
    take(*lamp);
    take(*lamp);
    take(*world().add_obj("feather"));
    EXPECT_EQ(list.done_items(), Items{0});
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 0}}));
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{0, 1, 1, 1}));
    EXPECT_EQ(log_text(), "");

    // Past the groups: an error naming the index, not a read past the map.
    EXPECT_THROW(list.group_at(4), std::runtime_error);
    EXPECT_NE(log_text().find("group index 4 past the 4 groups of the tasks list"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Failed takes.

TEST_F(TasksListGroupsTest, ATakeFittingNoDisplayedGroupLogsTheObjectsName)
{
    TasksListGroups list;
    list.add_obj("menu/groups/paper", keys_of({"paper"}));
    list.add_obj("menu/groups/light", keys_of({"light"}));
    list.set_output_group_size(5);
    ASSERT_EQ(list.visible_items(), (Items{0, 1}));
    // Items are light 0 and paper 1; hiding item 1 leaves only light displayed.
    list.hide_item(1);  // "menu/groups/paper"

    // dagger has no keys and book's group is hidden: each take answers -1, changes no count and
    // logs a line naming the object.
    EXPECT_EQ(list.take(*world().add_obj("dagger")), -1);
    EXPECT_EQ(list.take(*world().add_obj("book")), -1);
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(expectations(), "EXPECT: Взят объект name = dagger , для которого нет группы\n"
                              "EXPECT: Взят объект name = book , для которого нет группы\n");
}

// Answers one item more than it has groups, and the object always fits that item: the take finds
// a displayed item past the groups.
class OvercountedList : public TasksListGroups {
public:
    // One item more than there are groups, so set_output_group_size can make the phantom item
    // visible.
    std::uint32_t size() const override { return TasksListGroups::size() + 1; }
    // Every object names the phantom item, whose index equals the group count.
    ItemList candidate_items(const logic::Obj&) const override { return {TasksListGroups::size()}; }
};

TEST_F(TasksListGroupsTest, AnItemPastTheGroupsIsLoggedAndCompletesNothing)
{
    OvercountedList list;
    list.add_obj("menu/groups/paper", keys_of({"paper"}));
    list.set_output_group_size(5);
    // The real group 0 and the phantom 1 are both visible.
    ASSERT_EQ(list.visible_items(), (Items{0, 1}));
    // The take reaches the phantom, fails the m_groups index check, logs the no-group line and
    // leaves the real group's count at 1.
    EXPECT_EQ(list.take(*world().add_obj("book")), -1);
    EXPECT_EQ(list.group_at(0).count, 1);
    EXPECT_EQ(expectations(), "EXPECT: (UInt)index < m_groups.size()\n"
                              "EXPECT: Взят объект name = book , для которого нет группы\n");
}

TEST_F(TasksListGroupsTest, TaskObjectsAreNotAvailable)
{
    TasksListGroups list;
    list.add_obj("menu/groups/paper", keys_of({"paper"}));
    logic::ObjPlacement placement;
    placement.obj_name = "book";
    try {
        // Not supported here either; the throw must come even with a group present.
        list.is_task_obj(placement, {}, world().data);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "NOT IMPLEMENTED");
    }
}

// ---------------------------------------------------------------------------------------------
// Tips.

TEST_F(TasksListGroupsTest, TipPointsAtAnObjectOfADisplayedGroupDrawnAtRandom)
{
    Saved saved;
    saved.shown = {0};
    saved.group_1_cur = {2};
    saved.group_1_all = {2};
    // a_paper is shown and c_fruit is output group 1 current, while b_light is not displayed.
    saved.groups = {{"a_paper", {"paper"}}, {"b_light", {"light"}}, {"c_fruit", {"fruit"}}};
    TasksListGroups list;
    read_into(list, saved.bytes());
    logic::ObjList objs;
    // Objects in order lamp, apple, dagger, book, candle, feather, then a bodiless rule object and
    // a null entry, which the tip skips.
    for (const char* name : {"lamp", "apple", "dagger", "book", "candle", "feather"})
        objs.push_back(world().add_obj(name));
    objs.push_back(std::make_shared<test_world::TestRuleObj>());
    objs.push_back(nullptr);

    // Candidates apple, book, feather in list order (the bonus group does not narrow them); 41 % 3.
    platform::crt_srand(1);
    auto tip = list.tip_objs(objs);
    ASSERT_EQ(tip.size(), 1u);
    // 41 % 3 = 2 picks the third candidate, feather, at index 5 of objs.
    EXPECT_EQ(tip[0], *std::next(objs.begin(), 5));
    // Only light objects, whose group is not displayed: empty, and no draw.
    const logic::ObjList light{objs.front(), *std::next(objs.begin(), 4), objs.back()};
    platform::crt_srand(1);
    EXPECT_TRUE(list.tip_objs(light).empty());
    // No candidate means no draw: the next value is still the first after seeding.
    EXPECT_EQ(platform::crt_rand(), 41);
}

// ---------------------------------------------------------------------------------------------
// Saved forms.

Saved filled()
{
    // A save touching every field: g/fruit shown with 2 left, g/lamp in output group 1 with 1
    // left, g/none done with 0 left.
    Saved saved;
    saved.group_size = 3;
    saved.shown = {0};
    saved.group_1_cur = {1};
    saved.group_1_all = {1};
    saved.done = {2};
    saved.groups = {{"g/fruit", {"fruit"}, 2}, {"g/lamp", {"light", "metal"}, 1}, {"g/none", {}, 0}};
    return saved;
}

TEST_F(TasksListGroupsTest, SavedFormIsByteExactAndReadsBack)
{
    const std::string golden =
        std::string("\x00\x00\x03\x00\x00\x00", 6) +                 // versions, group size
        std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8) +          // shown 0
        std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8) +          // group 1 current
        std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8) +          // group 1 all
        std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8) +          // done
        std::string("\x00\x00", 2) +                                  // refill, action version
        std::string(12, '\0') +                                       // action strings, spare text
        std::string("\x03\x00\x00\x00", 4) +                          // three groups
        std::string("\x07\x00\x00\x00", 4) + "g/fruit" + std::string("\x00\x07\x00\x00\x00", 5) + "g/fruit" +
        std::string("\x00\x01\x00\x00\x00\x05\x00\x00\x00", 9) + "fruit" + std::string("\x02\x00\x00\x00", 4) +
        std::string("\x06\x00\x00\x00", 4) + "g/lamp" + std::string("\x00\x06\x00\x00\x00", 5) + "g/lamp" +
        std::string("\x00\x02\x00\x00\x00\x05\x00\x00\x00", 9) + "light" + std::string("\x05\x00\x00\x00", 4) +
        "metal" + std::string("\x01\x00\x00\x00", 4) +
        std::string("\x06\x00\x00\x00", 4) + "g/none" + std::string("\x00\x06\x00\x00\x00", 5) + "g/none" +
        std::string("\x00\x00\x00\x00\x00", 5) + std::string("\x00\x00\x00\x00", 4);
    // The hand-built save must match the golden bytes, so Saved::bytes is checked before the list
    // is.
    ASSERT_EQ(filled().bytes(), golden);

    TasksListGroups list;
    // Reading the golden restores every field, and writing gives the same bytes back.
    read_into(list, golden);
    EXPECT_EQ(group_names(list), (Names{"g/fruit", "g/lamp", "g/none"}));
    EXPECT_EQ(names_of(list.group_at(0).keys), Names{"fruit"});
    EXPECT_EQ(names_of(list.group_at(1).keys), (Names{"light", "metal"}));
    EXPECT_TRUE(list.group_at(2).keys.empty());
    EXPECT_EQ(counts_of(list), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(list.output_group_size(), 3u);
    EXPECT_EQ(list.visible_items(), Items{0});
    EXPECT_EQ(list.output_group_1_cur(), Items{1});
    EXPECT_EQ(list.done_items(), Items{2});
    EXPECT_EQ(written(list), golden);

    // A list built by adding objects writes the same groups.
    TasksListGroups built;
    // Groups are added out of order and g/lamp's keys reversed; the map and the key set sort them,
    // so the written groups match filled's.
    built.add_obj("g/none", {});
    built.add_obj("g/lamp", keys_of({"metal", "light"}));
    built.add_obj("g/fruit", keys_of({"fruit"}));
    built.add_obj("g/fruit", keys_of({"fruit"}));
    Saved fresh = filled();
    fresh.group_size = 0;
    fresh.shown = fresh.group_1_cur = fresh.group_1_all = fresh.done = {};
    // g/none was added once, so its count is 1, not the save's 0.
    fresh.groups[2].count = 1;
    // A new list waits for its first refill.
    std::string expected = fresh.bytes();
    // Offset 22 is the refill byte: 2 version bytes, 4 for group size and 4 for each of the four
    // empty sets.
    expected[2 + 4 + 16] = '\x01';
    EXPECT_EQ(written(built), expected);
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListGroupsTest, ReadingEntersEachGroupUnderItsStoredTitleKey)
{
    Saved saved;
    saved.shown = {0, 1};
    // The name travels apart from the title key; a repeated title key keeps the later group.
    saved.groups = {{"a", {"paper"}, 1, "named"}, {"b", {"fruit"}, 1}, {"b", {"light"}, 4}};
    TasksListGroups list;
    read_into(list, saved.bytes());
    // The second b replaces the first, so two groups remain and item 1 holds the light keys with
    // count 4.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.groups().begin()->first, "a");
    EXPECT_EQ(list.group_at(0).name, "named");
    EXPECT_EQ(names_of(list.group_at(1).keys), Names{"light"});
    EXPECT_EQ(list.group_at(1).count, 4);

    // Reading again replaces every group.
    read_into(list, filled().bytes());
    EXPECT_EQ(group_names(list), (Names{"g/fruit", "g/lamp", "g/none"}));
}

TEST_F(TasksListGroupsTest, IndexesBeyondTheGroupsAreDropped)
{
    Saved saved = filled();
    // With three groups, shown 3 and done 7 are out of range and dropped; a single failed check is
    // logged.
    saved.shown = {0, 3};
    saved.done = {2, 7};
    TasksListGroups list;
    read_into(list, saved.bytes());
    EXPECT_EQ(list.visible_items(), Items{0});
    EXPECT_EQ(list.done_items(), Items{2});
    EXPECT_EQ(log_text(), "[] error: EXPECT: item < size()\n");
}

TEST_F(TasksListGroupsTest, AGroupWithNothingLeftIsDoneAfterReading)
{
    struct Case {
        const char* what;
        std::int32_t count;
        Items shown;
        Items group_1;
        bool refill;  // the visible items are drawn again
    };
    // g/none (item 2) has nothing left to take, yet the save does not have it done.
    const Case cases[] = {
        {"count 0, shown", 0, {0, 2}, {1}, true},
        {"count below 0, in the bonus group", -3, {0}, {1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark limits each case's check to lines logged since it began.
        const std::size_t mark = log_text().size();
        Saved saved = filled();
        saved.groups[2].count = c.count;
        saved.shown = c.shown;
        saved.group_1_cur = saved.group_1_all = c.group_1;
        saved.done = {};
        TasksListGroups list;
        read_into(list, saved.bytes());

        // Reading marks g/none done although the save did not, logs the check once, and keeps the
        // stored count even when negative.
        EXPECT_EQ(list.done_items(), Items{2});
        EXPECT_TRUE(list.is_done(2));
        EXPECT_EQ(list.num_left(), 2);
        EXPECT_EQ(list.group_at(2).count, c.count);
        // Only when g/none was among the shown items does the read ask for a refill.
        EXPECT_EQ(list.refill_pending(), c.refill);
        EXPECT_EQ(list.output_group_1_cur(), Items{1});
        // The bonus group keeps the record of what was drawn.
        EXPECT_EQ(list.output_group_1_all(), c.group_1);
        // Three displayed, but only g/fruit is free for the visible items.
        EXPECT_EQ(list.visible_items(), Items{0});
        // The dagger fits only g/none, which takes nothing more.
        const auto dagger = world().add_obj("dagger");
        EXPECT_TRUE(list.candidate_items(*dagger).empty());
        EXPECT_FALSE(list.contains(*dagger));
        EXPECT_EQ(test_world::expectation_lines_since(log_text(), mark), "EXPECT: group.count > 0 || done\n");
    }

    // A group done as it should be, or with something left, is read as it stands.
    const std::size_t mark = log_text().size();
    // Count 1 with no done entry is consistent, so nothing is marked or logged and all three
    // groups remain left.
    Saved sound = filled();
    sound.done = {};
    sound.groups[2].count = 1;
    TasksListGroups list;
    read_into(list, sound.bytes());
    EXPECT_TRUE(list.done_items().empty());
    EXPECT_EQ(list.num_left(), 3);
    EXPECT_EQ(log_text().size(), mark);
}

TEST_F(TasksListGroupsTest, TruncatedSaveFailsAndLeavesTheListAsItWas)
{
    const std::string bytes = filled().bytes();
    // Each proper prefix must fail: with exceptions off the stream turns unusable and the list
    // keeps its one group, count 1, group size 7 and no done items; with exceptions on, the same
    // read throws io::Failure.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        TasksListGroups list;
        list.add_obj("menu/groups/paper", keys_of({"paper"}));
        list.set_output_group_size(7);
        logic_bytes::Input input(bytes.substr(0, length));
        input.in.exceptions(0);
        list.read(input.in);
        EXPECT_FALSE(input.in.usable());
        EXPECT_EQ(group_names(list), Names{"menu/groups/paper"});
        EXPECT_EQ(counts_of(list), std::vector<std::int32_t>{1});
        EXPECT_EQ(list.output_group_size(), 7u);
        EXPECT_TRUE(list.done_items().empty());

        logic_bytes::Input throwing(bytes.substr(0, length));
        EXPECT_THROW(list.read(throwing.in), io::Failure);
    }
}

TEST_F(TasksListGroupsTest, AGroupCountTheRestCannotHoldFailsWithoutReading)
{
    Saved saved;
    saved.groups = {{"a", {"paper"}}};
    std::string bytes = saved.bytes();
    // u32(1) followed by the title a is the group count and the first group's title.
    const std::size_t at = bytes.find(u32(1) + str("a"));
    ASSERT_NE(at, std::string::npos);
    // The group count becomes 0x7FFFFFFF, far beyond what the remaining bytes can hold: the read
    // must fail and add no group.
    bytes.replace(at, 4, u32(0x7FFFFFFF));
    TasksListGroups list;
    logic_bytes::Input input(bytes);
    input.in.exceptions(0);
    list.read(input.in);
    EXPECT_FALSE(input.in.usable());
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(TasksListGroupsTest, TheFactoryReadsWritesAndCopiesTheList)
{
    auto list = std::make_shared<TasksListGroups>();
    read_into(*list, filled().bytes());

    tasks_fixture::SharedRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(tasks_fixture::store_and_read_shared(list, trip));
    // The stored form names the class and embeds the list's own saved bytes.
    EXPECT_NE(trip.stored.find(str("class velko::game::logic::TasksListGroups")), std::string::npos);
    EXPECT_NE(trip.stored.find(filled().bytes()), std::string::npos);
    ASSERT_TRUE(trip.first);
    // The same shared pointer read twice resolves to one object.
    EXPECT_EQ(trip.first, trip.second);
    const auto read = std::dynamic_pointer_cast<TasksListGroups>(trip.first);
    ASSERT_TRUE(read);
    EXPECT_EQ(written(*read), filled().bytes());

    list->connect(world().game);
    // Connecting does not change the saved form.
    ASSERT_EQ(written(*list), filled().bytes());
    ASSERT_NO_FATAL_FAILURE(expect_copy_leaves_the_original(*list));
    // The original still hears takes.
    world().creator.clear_actions();
    // apple and apple_red both carry fruit: two takes finish g/fruit from count 2, making it done
    // beside g/none and erasing {0, 0}.
    take(*world().add_obj("apple"));
    take(*world().add_obj("apple_red"));
    EXPECT_EQ(list->done_items(), (Items{0, 2}));
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 0}}));
}

} } // namespace
