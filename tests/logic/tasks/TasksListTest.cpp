/*
 * Tests a task list that numbers its items, shows a group of them drawn from a seeded random
 * sequence, can draw a second "group 1", marks items done when matching objects are taken, and
 * saves and restores all of that. Each test builds a list with make_list. It then either forces
 * the first draw by asking for visible_items or loads a hand-built saved form through read_into.
 * Where takes matter, it connects the list to the test world's game so take actions reach it.
 * Table-driven suites trace the draw order and short sequences of play, comparing the visible
 * items, group 1, the done items, the erasure messages the creator recorded, and the log. The
 * remaining tests pin down the byte-exact saved form, failed reads, factory round trips, tips and
 * the game and object scaffolding the lists rely on.
 */
#include "logic/tasks/TasksListTitles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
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
#include "logic/catalogue/ObjData.h"
#include "logic/level/ObjPlacement.h"
#include "logic/StreamBytes.h"
#include "logic/TasksListFixture.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace io = velko::io;
using logic::GameAction;
using logic::TasksList;
using logic::TasksListTitles;
using Items = TasksList::Items;
using Erasures = std::vector<std::pair<std::int32_t, std::int32_t>>;
using Titles = std::vector<std::string>;
using tasks_fixture::read_into;
using tasks_fixture::written;

using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

using namespace test_world::titles;

// Ten items; seed 1 shows 1, 6 and 8 first (book, key, lamp).
const Titles ten_titles{apple, book, candle, dagger, feather, globe, key, statue, lamp, apple};

// The saved form of a titles list, written out by hand.
struct Saved : tasks_fixture::SavedBase {
    // Titles in item order, written after the fields the base list saves.
    Titles titles;

    // Appends a u32 title count and each title to the base part. With escaped_count the count is
    // preceded by the 0xFFFFFFFE marker, which gives the second count layout that the reader must
    // accept.
    std::string bytes(bool escaped_count = false) const
    {
        // The base fields come first because the list reads its base state before its titles;
        // swapping the order would misalign every field that follows.
        std::string out = base_bytes();
        out += escaped_count ? u32(0xFFFFFFFEu) + u32(static_cast<std::uint32_t>(titles.size()))
                             : u32(static_cast<std::uint32_t>(titles.size()));
        for (const std::string& title : titles)
            out += str(title);
        return out;
    }
};

// Fixture shared by every test here; the world, log and take helper come from TasksListWorldTest.
class TasksListTest : public tasks_fixture::TasksListWorldTest {
protected:
    // Adds the titles in order, so item i is titles[i], then sets the group size. The tests make
    // the first draw afterwards by calling visible_items, so that draw uses the size set here.
    std::shared_ptr<TasksListTitles> make_list(const Titles& titles, std::uint32_t group_size)
    {
        auto list = std::make_shared<TasksListTitles>();
        for (const std::string& title : titles)
            list->add_title(title);
        list->set_output_group_size(group_size);
        return list;
    }
};

// ---------------------------------------------------------------------------------------------
// Draw order with seed 1 (41, 18467, 6334, 26500, 19169, ...).

struct DrawCase {
    // Case name, also used as the gtest parameter name.
    const char* name;
    std::size_t items;
    std::uint32_t group_size;
    std::uint32_t bonus;  // 0: no bonus group drawn
    // Expected visible items after the first draw, in ascending order.
    Items shown;
    // Expected group 1 items; both the full and the current lists must equal these right after
    // drawing.
    Items bonus_items;
};

// Printing only the name keeps gtest failure messages readable.
std::ostream& operator<<(std::ostream& out, const DrawCase& c)
{
    return out << c.name;
}

class DrawOrderTest : public TasksListTest, public ::testing::WithParamInterface<DrawCase> {};

// Draws the visible group first and the bonus group second, both from one random sequence, so the
// bonus items depend on how many numbers the visible draw used. Drawing the bonus must leave the
// visible items unchanged.
TEST_P(DrawOrderTest, RefillAndBonusGroupDrawInTheSharedSequence)
{
    const DrawCase& c = GetParam();
    Titles titles;
    // Cycles through ten_titles, so any item count gets titles; the cases here stay at ten or
    // fewer.
    for (std::size_t i = 0; i < c.items; ++i)
        titles.push_back(ten_titles[i % ten_titles.size()]);
    auto list = make_list(titles, c.group_size);

    // This first call performs the draw; with three shown it consumes 41, 18467 and 6334.
    EXPECT_EQ(list->visible_items(), c.shown);
    // A fresh draw leaves no refill outstanding.
    EXPECT_FALSE(list->refill_pending());
    if (c.bonus != 0) {
        EXPECT_TRUE(list->make_output_group_1(c.bonus));
        EXPECT_EQ(list->output_group_1_all(), c.bonus_items);
        EXPECT_EQ(list->output_group_1_cur(), c.bonus_items);
        EXPECT_EQ(list->visible_items(), c.shown);
    }
}

// For two items and one shown, 41 % 2 = 1 picks item 1. With fewer items than the group size all
// are shown in order, and a group size of zero shows nothing.
INSTANTIATE_TEST_SUITE_P(
    TasksList, DrawOrderTest,
    ::testing::Values(
        // 41 % 10 = 1; 18467 % 9 = 8; 6334 % 8 = 6 (the work list had 9 moved into place 1).
        DrawCase{"ten_items_three_shown", 10, 3, 0, {1, 6, 8}, {}},
        // Then, from 0 2 3 4 5 7 9: 26500 % 7 = 5 picks 7, and 19169 % 6 = 5 picks 9.
        DrawCase{"bonus_group_after_the_refill", 10, 3, 2, {1, 6, 8}, {7, 9}},
        DrawCase{"fewer_items_than_the_group_shows_all", 4, 10, 0, {0, 1, 2, 3}, {}},
        DrawCase{"group_size_zero_shows_nothing", 5, 0, 0, {}, {}},
        DrawCase{"two_items_one_shown", 2, 1, 0, {1}, {}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The list during play, as a table: a start (drawn with seed 1, or read from a save), then steps.

struct Step {
    // The kinds of step: take adds a catalogue object and takes it, mark_changed asks for a
    // refill, hide hides an item, make_group draws group 1 and checks the answer, and group_2 asks
    // for an output group that does not exist.
    enum Kind { take, mark_changed, hide, make_group, group_2 } kind;
    std::string obj = {};  // take: catalogue object name
    std::uint32_t n = 0;   // hide: item; make_group: group size
    bool result = true;    // make_group: the expected answer
};

// One scenario: the titles and group size, an optional saved state that replaces the first draw,
// the steps, and the state, messages and log expected at the end.
struct PlayCase {
    const char* name;
    Titles titles;
    std::uint32_t group_size;
    std::optional<Saved> saved;  // instead of the first draw
    std::vector<Step> steps;
    Items shown;
    Items group_1_cur;
    Items group_1_all;
    Items done;
    // Each pair is what a take announced: 0 for a visible item or 1 for a group 1 item, then the
    // item index, as the cases show.
    Erasures erasures;
    std::string log;
};

std::ostream& operator<<(std::ostream& out, const PlayCase& c)
{
    return out << c.name;
}

// Builds a saved state whose group 1 current and full lists are equal, as right after a draw.
Saved saved_state(Titles titles, Items shown, Items group_1)
{
    Saved saved;
    saved.titles = std::move(titles);
    saved.shown = std::move(shown);
    // group_1 is copied here before it is moved into group_1_all; reversing the two lines would
    // leave the current list empty.
    saved.group_1_cur = group_1;
    saved.group_1_all = std::move(group_1);
    return saved;
}

class PlayTest : public TasksListTest, public ::testing::WithParamInterface<PlayCase> {};

// Replays the steps against one list and then compares every observable part of its state.
TEST_P(PlayTest, TakesMarkDoneAndAnnounceTheRemoval)
{
    const PlayCase& c = GetParam();
    auto list = make_list(c.titles, c.group_size);
    // A saved state sets the visible items directly; otherwise visible_items makes the first draw
    // now, before any step can change the list.
    if (c.saved)
        read_into(*list, c.saved->bytes());
    else
        list->visible_items();
    // Connecting asks the creator for a packet sender, and clearing afterwards means erasures
    // holds only what the steps announced.
    list->connect(world().game);
    world().creator.clear_actions();

    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::take:
            take(*world().add_obj(step.obj));
            break;
        case Step::mark_changed:
            list->mark_changed();
            break;
        case Step::hide:
            list->hide_item(step.n);
            break;
        case Step::make_group:
            EXPECT_EQ(list->make_output_group_1(step.n), step.result);
            break;
        case Step::group_2:
            EXPECT_TRUE(list->output_group(2).empty());
            break;
        }
    }
    EXPECT_EQ(list->visible_items(), c.shown);
    EXPECT_EQ(list->output_group_1_cur(), c.group_1_cur);
    EXPECT_EQ(list->output_group_1_all(), c.group_1_all);
    EXPECT_EQ(list->done_items(), c.done);
    // Assumes num_left counts every title not done, whether or not it is shown or hidden.
    EXPECT_EQ(list->num_left(), static_cast<std::int32_t>(c.titles.size() - c.done.size()));
    EXPECT_EQ(world().creator.erasures(), c.erasures);
    EXPECT_EQ(log_text(), c.log);
}

// Taking book (item 1, shown) gives {0, 1}. A globe is refused because globe is not shown. With
// six items three are free, so a group of four fails and leaves group 1 empty. In the saved cases
// the take of an item in group 1 is announced with 1 as the first value.
INSTANTIATE_TEST_SUITE_P(
    TasksList, PlayTest,
    ::testing::Values(
        PlayCase{"a_take_leaves_two_shown", ten_titles, 3, {}, {{Step::take, "book"}},
                 {6, 8}, {}, {}, {1}, {{0, 1}}, ""},
        // The refill draws 26500 % 7 = 5 from 0 2 3 4 5 7 9: item 7.
        PlayCase{"mark_changed_shows_three_again", ten_titles, 3, {},
                 {{Step::take, "book"}, {Step::mark_changed}}, {6, 7, 8}, {}, {}, {1}, {{0, 1}}, ""},
        PlayCase{"an_object_of_no_shown_title_is_refused", ten_titles, 3, {}, {{Step::take, "globe"}},
                 {1, 6, 8}, {}, {}, {}, {}, ""},
        // Six items: 41 % 6 = 5, 18467 % 5 = 2, 6334 % 4 = 2 (item 4) show 2, 4, 5; a group of three
        // then draws 26500 % 3 = 1, 19169 % 2 = 1, 15724 % 1 = 0 from 0 1 3: items 1, 3, 0.
        PlayCase{"a_bonus_group_of_four_with_three_free_fails", {apple, book, candle, dagger, feather, globe}, 3, {},
                 {{Step::make_group, "", 4, false}}, {2, 4, 5}, {}, {}, {}, {}, ""},
        PlayCase{"a_bonus_group_of_three_with_three_free", {apple, book, candle, dagger, feather, globe}, 3, {},
                 {{Step::make_group, "", 3, true}}, {2, 4, 5}, {0, 1, 3}, {0, 1, 3}, {}, {}, ""},
        // Two apple items: the one of group 1 wins over the lower shown one.
        PlayCase{"group_1_current_is_preferred", {apple, apple, book}, 3,
                 saved_state({apple, apple, book}, {0}, {1}), {{Step::take, "apple"}}, {0}, {}, {1}, {1}, {{1, 1}}, ""},
        PlayCase{"an_item_in_both_groups_is_announced_with_group_1", {apple, book}, 3,
                 saved_state({apple, book}, {0}, {0}), {{Step::take, "apple_red"}}, {}, {}, {0}, {0}, {{1, 0}}, ""},
        PlayCase{"a_second_apple_completes_the_other_item", {apple, apple, book}, 3,
                 saved_state({apple, apple, book}, {0, 1}, {}), {{Step::take, "apple"}, {Step::take, "apple_red"}},
                 {}, {}, {}, {0, 1}, {{0, 0}, {0, 1}}, ""},
        PlayCase{"a_hidden_item_is_refused", ten_titles, 3, {}, {{Step::hide, "", 1}, {Step::take, "book"}},
                 {6, 8}, {}, {}, {}, {}, ""},
        PlayCase{"output_group_2_logs_its_index", ten_titles, 3, {}, {{Step::group_2}}, {1, 6, 8}, {}, {}, {}, {},
                 "[] error: EXPECT: output_group_index = 2\n"}),
    [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

// Items 0, 2 and 3 are apples; 0 is shown and 2 and 3 form group 1. An apple_red is taken as item
// 2, the lowest group 1 item, ahead of the shown item 0, while candidate_items still lists every
// undone apple. A title the list lacks gives -1.
TEST_F(TasksListTest, ItemForObjPrefersTheLowestBonusItemAndAnswersMinusOneOtherwise)
{
    auto list = make_list({apple, book, apple, apple}, 3);
    // Reading the saved form replaces any drawn state, so the groups are exactly those given.
    read_into(*list, saved_state({apple, book, apple, apple}, {0, 1}, {2, 3}).bytes());
    const auto red = world().add_obj("apple_red");
    EXPECT_EQ(list->item_for_obj(*red), 2);
    EXPECT_EQ(list->candidate_items(*red), (TasksList::ItemList{0, 2, 3}));
    EXPECT_EQ(list->item_for_obj(*world().add_obj("globe")), -1);
    // A body whose presentation is not filed has no title.
    const auto unknown = std::make_shared<test_world::TestObj>("apple", "missing.png");
    unknown->attach(&world().game);
    EXPECT_FALSE(list->contains(*unknown));
    EXPECT_TRUE(list->candidate_items(*unknown).empty());
    // Nor has an object without a body.
    test_world::TestRuleObj rule;
    rule.attach(&world().game);
    EXPECT_FALSE(list->contains(rule));
}

// ---------------------------------------------------------------------------------------------
// Connecting and the messages of a take.

TEST_F(TasksListTest, ConnectAsksForTheSenderAndListensToTakes)
{
    // Connecting sends one request for the packet sender and subscribes once to take actions.
    auto list = make_list({apple}, 1);
    list->connect(world().game);
    EXPECT_EQ(world().creator.action_types(), std::vector<std::int32_t>{logic::action_get_packet_sender});
    EXPECT_TRUE(list->connected());
    EXPECT_EQ(world().sender.handler_count(logic::action_take_obj), 1u);
    // Connecting again replaces the subscription.
    list->connect(world().game);
    EXPECT_EQ(world().sender.handler_count(logic::action_take_obj), 1u);
    // Resetting the pointer must also remove the subscription, so no handler outlives the list.
    list.reset();
    EXPECT_EQ(world().sender.handler_count(logic::action_take_obj), 0u);
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListTest, WithoutASenderNothingIsSubscribed)
{
    // With no sender returned, both the request and the connect log an error and nothing is
    // subscribed.
    world().creator.set_answer_sender(false);
    auto list = make_list({apple}, 1);
    list->connect(world().game);
    EXPECT_FALSE(list->connected());
    EXPECT_EQ(world().sender.handler_count(logic::action_take_obj), 0u);
    EXPECT_EQ(log_text(), "[] error: EXPECT: data->game_packet_sender\n[] error: EXPECT: m_sender\n");
}

// A kind whose items any object completes: the base's take handling without the catalogue.
class AnyObjList : public TasksList {
public:
    // Items exist only as a count; no catalogue titles are involved.
    explicit AnyObjList(std::uint32_t size) : m_size(size) {}
    // An object belongs to the list exactly when the base can choose an item for it.
    bool contains(const logic::Obj& obj) override { return item_for_obj(obj) >= 0; }
    TipObjs tip_objs(const logic::ObjList&) override { return {}; }
    bool is_task_obj(const logic::ObjPlacement&, const std::vector<logic::ObjPlacement>&,
                     const logic::ObjsDataManager&) const override
    {
        return false;
    }
    std::uint32_t size() const override { return m_size; }
    // Uses the base's item choice, so the take path runs without a catalogue lookup.
    std::int32_t take(const logic::Obj& obj) override { return item_for_obj(obj); }
    // Every undone item is a candidate for any object, so the base's preferences alone decide
    // which item a take completes.
    ItemList candidate_items(const logic::Obj&) const override
    {
        ItemList items;
        for (std::uint32_t i = 0; i < m_size; ++i) {
            if (!is_done(static_cast<std::int32_t>(i)))
                items.push_back(i);
        }
        return items;
    }

private:
    std::uint32_t m_size;
};

// A kind that reads as the kinds of the other modes do: its version, the base through
// TasksList::read, then its own items (here only their number), then the index check.
class CountedList : public AnyObjList {
public:
    // The size passed here is ignored by size(), which reports m_count instead.
    explicit CountedList(std::uint32_t size) : AnyObjList(size) {}
    std::uint32_t size() const override { return m_count; }
    // The layout is a version byte, the base fields, then the count, matching read.
    void write(io::OStream& out) const override
    {
        out << std::uint8_t{0};
        TasksList::write(out);
        out.write(m_count);
    }
    // The version byte is read only to advance the stream past it.
    void read(io::IStream& in) override
    {
        std::uint8_t stored_version = 0;
        in >> stored_version;
        TasksList::read(in);
        std::uint32_t count = 0;
        // The count is kept only if it was read, so a short stream leaves the previous count.
        if (in.read(count))
            m_count = count;
        // Runs after the count is known, so saved indexes are checked against the real item count;
        // running it while the count is still 0 would drop every index.
        drop_unknown_items_();
    }
    void set_count(std::uint32_t count) { m_count = count; }

private:
    std::uint32_t m_count = 0;
};

// Reads the base first, then the kind's count, and checks that only out-of-range indexes are lost.
TEST_F(TasksListTest, AKindReadingTheBaseFirstKeepsItsProgress)
{
    Saved saved;
    saved.shown = {1, 4};
    saved.group_1_cur = {0};
    saved.group_1_all = {0, 2};
    saved.done = {2, 3};
    // The kind's own field in place of the titles: four items.
    const std::string bytes = saved.bytes().substr(0, saved.bytes().size() - 4) + u32(4);

    CountedList restored(0);  // as the factory makes it: no items yet
    logic_bytes::Input input(bytes);
    restored.read(input.in);
    ASSERT_TRUE(input.in.good());
    EXPECT_EQ(restored.size(), 4u);
    // Only the index that names no item of the four is dropped.
    EXPECT_EQ(restored.visible_items(), Items{1});
    EXPECT_EQ(restored.output_group_1_cur(), Items{0});
    EXPECT_EQ(restored.output_group_1_all(), (Items{0, 2}));
    EXPECT_EQ(restored.done_items(), (Items{2, 3}));
    // Four items, two done: two left.
    EXPECT_EQ(restored.num_left(), 2);
    EXPECT_EQ(log_text(), "[] error: EXPECT: item < size()\n");
}

// A take action without data, then one with data but no object, is logged and ignored. An object
// not attached to a game still completes the visible item 1, but no erasure is announced and a
// third error is logged.
TEST_F(TasksListTest, BadTakesAreLoggedAndAnObjectWithoutGameStaysDoneUnannounced)
{
    AnyObjList list(2);
    list.set_output_group_size(1);
    EXPECT_EQ(list.visible_items(), Items{1});  // 41 % 2
    list.connect(world().game);
    world().creator.clear_actions();

    // No data record at all.
    world().game.send_action(GameAction(logic::action_take_obj));
    world().game.send_action(GameAction(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>()));
    EXPECT_TRUE(list.done_items().empty());

    test_world::TestObj loose("book", "book.png");
    world().game.send_action(
        GameAction(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&loose, false)));
    // Item 1 is done and leaves the visible items, though the take was not announced.
    EXPECT_EQ(list.done_items(), Items{1});
    EXPECT_TRUE(list.visible_items().empty());
    EXPECT_TRUE(world().creator.erasures().empty());
    EXPECT_EQ(log_text(), "[] error: EXPECT: action.data<GameActionTakeObj>()\n"
                          "[] error: EXPECT: data->obj\n"
                          "[] error: EXPECT: obj->game()\n");

    // Item 0 is neither shown nor in group 1: done without a message.
    loose.attach(&world().game);
    world().game.send_action(
        GameAction(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&loose, false)));
    EXPECT_EQ(list.done_items(), Items{1});
    list.hide_item(0);
    EXPECT_EQ(list.num_left(), 1);
}

// is_done(-1) reports on the necessary action. Once one is set it stays undone until a state
// change arrives for a dynamic object matching the chest; the door does not count. Completing the
// action clears it back to an empty NecessaryAction.
TEST_F(TasksListTest, NecessaryActionIsDoneWhenItsObjectMovesOn)
{
    auto list = make_list({apple}, 1);
    EXPECT_TRUE(list->is_done(-1));  // absent counts as done
    list->set_necessary_action({"open_chest", "chest"});
    EXPECT_FALSE(list->is_done(-1));
    test_world::TestDynamicObj other("door", "door", "door.png");
    list->on_dyn_obj_state(other);
    EXPECT_FALSE(list->is_done(-1));
    test_world::TestDynamicObj chest("chest", "chest", "chest.png");
    list->on_dyn_obj_state(chest);
    EXPECT_TRUE(list->is_done(-1));
    EXPECT_EQ(list->necessary_action(), logic::NecessaryAction{});
}

// ---------------------------------------------------------------------------------------------
// Tips.

TEST_F(TasksListTest, TipPointsAtADisplayedTitleAndDuringABonusOnlyAtItsLowestItem)
{
    // Items 0 and 1 (apple, book) are shown. The objects are globe, apple, dagger, book and
    // apple_red, plus a body-less rule object that can match no title.
    auto list = make_list({apple, book, globe, dagger}, 2);
    read_into(*list, saved_state({apple, book, globe, dagger}, {0, 1}, {}).bytes());
    logic::ObjList objs;
    for (const char* name : {"globe", "apple", "dagger", "book", "apple_red"})
        objs.push_back(world().add_obj(name));
    objs.push_back(std::make_shared<test_world::TestRuleObj>());

    // Candidates apple, book, apple_red in list order; 41 % 3 = 2.
    auto tip = list->tip_objs(objs);
    ASSERT_EQ(tip.size(), 1u);
    // Candidate 2 of apple, book and apple_red is apple_red, the fifth object.
    EXPECT_EQ(tip[0], *std::next(objs.begin(), 4));

    // During a bonus group {2, 3} only globe counts, though apple and book are shown.
    read_into(*list, saved_state({apple, book, globe, dagger}, {0, 1}, {2, 3}).bytes());
    tip = list->tip_objs(objs);
    ASSERT_EQ(tip.size(), 1u);
    EXPECT_EQ(tip[0], objs.front());

    // Nothing displayed to point at: empty, and no draw.
    read_into(*list, saved_state({apple, book, globe, dagger}, {1}, {}).bytes());
    // Removes the book, the only object of the single shown title.
    objs.erase(std::next(objs.begin(), 3));  // book
    // Reseeding and then reading 41 shows that the empty tip drew no random number.
    platform::crt_srand(1);
    EXPECT_TRUE(list->tip_objs(objs).empty());
    EXPECT_EQ(platform::crt_rand(), 41);
}

// Apple is done and book is not, yet objects of both titles count as task objects and an object of
// a title outside the list does not.
TEST_F(TasksListTest, TaskObjectsAreThoseOfAnyTitleDoneOrNot)
{
    auto list = make_list({apple, book}, 1);
    read_into(*list, [] {
        Saved saved = saved_state({apple, book}, {}, {});
        saved.done = {0};
        return saved;
    }().bytes());
    const std::vector<logic::ObjPlacement> none;
    // Only the object name is set; the test relies on that alone deciding the answer.
    const auto placement = [](const std::string& name) {
        logic::ObjPlacement result;
        result.obj_name = name;
        return result;
    };
    EXPECT_TRUE(list->is_task_obj(placement("apple_red"), none, world().data));
    EXPECT_TRUE(list->is_task_obj(placement("book"), none, world().data));
    EXPECT_FALSE(list->is_task_obj(placement("globe"), none, world().data));
}

// ---------------------------------------------------------------------------------------------
// Saved forms.

Saved filled()
{
    // A fully populated saved state shared by the saved-form tests: apple appears twice, every
    // list is non-empty, and a necessary action is set.
    Saved saved;
    saved.group_size = 3;
    saved.shown = {0, 2};
    saved.group_1_cur = {1};
    saved.group_1_all = {1, 3};
    saved.done = {3};
    saved.refill = false;
    saved.action_title = "open_chest";
    saved.action_obj = "chest";
    saved.titles = {apple, book, apple, globe};
    return saved;
}

// The form written by hand must equal the fixed bytes. Reading them must restore every field, and
// writing the list must reproduce them exactly; the same round trip is then checked with the
// refill flag set.
TEST_F(TasksListTest, SavedFormIsByteExactAndReadsBack)
{
    const std::string golden =
        std::string("\x00\x00\x03\x00\x00\x00", 6) +                        // versions, group size
        std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00", 12) +  // shown 0 2
        std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8) +                   // group 1 current
        std::string("\x02\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00", 12) +  // group 1 all
        std::string("\x01\x00\x00\x00\x03\x00\x00\x00", 8) +                   // done
        std::string("\x00\x00", 2) +                                           // refill, action version
        std::string("\x0a\x00\x00\x00", 4) + "open_chest" + std::string("\x05\x00\x00\x00", 4) + "chest" +
        std::string(4, '\0') +                                                  // spare text
        std::string("\x04\x00\x00\x00", 4) + str(apple) + str(book) + str(apple) + str(globe);
    // Checks the helper against the fixed bytes first, so the later comparisons rest on a verified
    // form.
    ASSERT_EQ(filled().bytes(), golden);

    TasksListTitles list;
    read_into(list, golden);
    EXPECT_EQ(list.titles(), filled().titles);
    EXPECT_EQ(list.output_group_size(), 3u);
    EXPECT_EQ(list.visible_items(), (Items{0, 2}));
    EXPECT_EQ(list.output_group_1_cur(), Items{1});
    EXPECT_EQ(list.output_group_1_all(), (Items{1, 3}));
    EXPECT_EQ(list.done_items(), Items{3});
    EXPECT_EQ(list.necessary_action(), (logic::NecessaryAction{"open_chest", "chest"}));
    // Writing back byte for byte shows that no field is lost or reordered.
    EXPECT_EQ(written(list), golden);

    // The refill flag travels too.
    Saved pending = filled();
    pending.refill = true;
    TasksListTitles flagged;
    read_into(flagged, pending.bytes());
    EXPECT_TRUE(flagged.refill_pending());
    EXPECT_EQ(written(flagged), pending.bytes());
}

// The escaped count is accepted on read, but writing always uses the plain count.
TEST_F(TasksListTest, EscapedTitleCountReads)
{
    TasksListTitles list;
    read_into(list, filled().bytes(true));
    EXPECT_EQ(list.titles(), filled().titles);
    EXPECT_EQ(written(list), filled().bytes());
}

// Every prefix shorter than the full form, the empty one included, must fail. The list must keep
// its titles, group size, done items and necessary action, so nothing may be committed before the
// whole form is read. With exceptions enabled, the same prefixes throw io::Failure.
TEST_F(TasksListTest, TruncatedSaveFailsAndLeavesTheListAsItWas)
{
    const std::string bytes = filled().bytes();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        auto list = make_list({dagger}, 7);
        logic_bytes::Input input(bytes.substr(0, length));
        // Turning exceptions off makes the failure show in the stream state instead.
        input.in.exceptions(0);
        list->read(input.in);
        EXPECT_FALSE(input.in.usable());
        EXPECT_EQ(list->titles(), Titles{dagger});
        EXPECT_EQ(list->output_group_size(), 7u);
        EXPECT_TRUE(list->done_items().empty());
        EXPECT_TRUE(list->necessary_action().title_key.empty());

        logic_bytes::Input throwing(bytes.substr(0, length));
        EXPECT_THROW(list->read(throwing.in), io::Failure);
    }
}

// The title count is followed by the four titles, so subtracting their sizes and the count's 4
// bytes from the end finds the count's offset. A count of 0x7FFFFFFF cannot fit in what remains,
// so reading fails and no titles are kept.
TEST_F(TasksListTest, AHugeTitleCountFailsWithoutReading)
{
    Saved saved = filled();
    std::string bytes = saved.bytes();
    // Replace the title count (after the spare text) with a count the rest cannot hold.
    const std::size_t at = bytes.size() - 4 - str(apple).size() * 2 - str(book).size() - str(globe).size();
    bytes.replace(at, 4, u32(0x7FFFFFFF));
    TasksListTitles list;
    logic_bytes::Input input(bytes);
    input.in.exceptions(0);
    list.read(input.in);
    EXPECT_FALSE(input.in.usable());
    EXPECT_TRUE(list.titles().empty());
}

// Indexes 4, 9 and 0xFFFFFFFF name none of the four items and are removed from every list. All of
// these drops together produce a single log line.
TEST_F(TasksListTest, IndexesBeyondTheItemsAreDropped)
{
    Saved saved = filled();
    saved.shown = {0, 4};
    saved.group_1_cur = {1, 9};
    saved.group_1_all = {1, 9};
    saved.done = {3, 0xFFFFFFFFu};
    TasksListTitles list;
    read_into(list, saved.bytes());
    EXPECT_EQ(list.visible_items(), Items{0});
    EXPECT_EQ(list.output_group_1_cur(), Items{1});
    EXPECT_EQ(list.output_group_1_all(), Items{1});
    EXPECT_EQ(list.done_items(), Items{3});
    EXPECT_EQ(log_text(), "[] error: EXPECT: item < size()\n");

    // A tip during the bonus group looks at a real item only.
    const auto globe_obj = world().add_obj("book");
    EXPECT_EQ(list.tip_objs({globe_obj}).size(), 1u);
}

// Stores the list as a shared object and reads it back twice. The stored bytes must contain the
// class name and the list's own saved form, and both reads must return one instance that is not
// connected.
TEST_F(TasksListTest, TheFactoryReadsAndWritesTheListAsASharedObject)
{
    auto list = std::make_shared<TasksListTitles>();
    read_into(*list, filled().bytes());

    tasks_fixture::SharedRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(tasks_fixture::store_and_read_shared(list, trip));
    EXPECT_NE(trip.stored.find(str("class velko::game::logic::TasksListTitles")), std::string::npos);
    EXPECT_NE(trip.stored.find(filled().bytes()), std::string::npos);
    ASSERT_TRUE(trip.first);
    // Reading the same shared object twice yields the same pointer.
    EXPECT_EQ(trip.first, trip.second);
    const auto read = std::dynamic_pointer_cast<TasksListTitles>(trip.first);
    ASSERT_TRUE(read);
    EXPECT_EQ(written(*read), filled().bytes());
    EXPECT_FALSE(read->connected());
}

// Copying a connected list through the factory must not disturb the original's subscription.
// Afterwards, taking a key (item 6, shown) still completes it and announces {0, 6}.
TEST_F(TasksListTest, AFactoryCopyStartsUnconnectedAndLeavesTheOriginalsHandlers)
{
    auto list = make_list(ten_titles, 3);
    list->visible_items();  // {1, 6, 8}
    list->set_necessary_action({"open_chest", "chest"});
    list->connect(world().game);
    ASSERT_NO_FATAL_FAILURE(expect_copy_leaves_the_original(*list));
    // The copy is gone; the original still hears takes.
    world().creator.clear_actions();
    take(*world().add_obj("key"));
    EXPECT_EQ(list->done_items(), Items{6});
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 6}}));
    EXPECT_EQ(log_text(), "");
}

// ---------------------------------------------------------------------------------------------
// The game core and the objects under the lists.

TEST_F(TasksListTest, GameSendsThroughTheCreatorAndSharesItsCatalogue)
{
    // The subscriber flips the value inside this record, which lets the test see whether the same
    // record came back.
    auto data = std::make_shared<logic::GameActionData_Bool>(true);
    int heard = 0;
    logic::GamePacketClient client(&world().sender);
    client.subscribe(logic::action_effects_finished_query, [&](const GameAction& action) {
        ++heard;
        action.data<logic::GameActionData_Bool>()->value = false;
    });
    world().game.send_action(GameAction(logic::action_effects_finished_query, data));
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(data->value);  // the same record came back
    ASSERT_EQ(world().creator.actions().size(), 1u);
    // The creator recorded the action with the very data pointer that was sent.
    EXPECT_EQ(world().creator.actions()[0]->data(), data);

    // The game and the world share one catalogue.
    EXPECT_EQ(&world().game.objs_data_manager().contents(), &world().data.contents());
    const auto obj = world().add_obj("candle");
    ASSERT_TRUE(obj->obj_data());
    EXPECT_EQ(obj->obj_data()->name, "candle");
    // Detaching drops the object's catalogue data.
    obj->detach();
    EXPECT_FALSE(obj->obj_data());

    // A game with no sender set throws std::bad_function_call when sending, so sending goes
    // through an empty std::function.
    logic::Game idle;
    EXPECT_THROW(idle.send_action(GameAction(logic::action_foul)), std::bad_function_call);
}

// The hooks see the game set both when attached and when detached. Afterwards game() is null and
// on_click defaults to false. The object writes a single version byte of 0, accepts version 7 on
// read, and after the read reports no game even though set_game was called.
TEST_F(TasksListTest, ObjectsAttachDetachAndStoreTheirVersion)
{
    struct Hooks : test_world::TestRuleObj {
        std::vector<std::string>* calls = nullptr;
        void on_attached() override { calls->push_back(game() ? "attached with game" : "attached alone"); }
        void on_detached() override { calls->push_back(game() ? "detached with game" : "detached alone"); }
    };
    std::vector<std::string> calls;
    Hooks obj;
    obj.calls = &calls;
    obj.attach(&world().game);
    obj.detach();
    EXPECT_EQ(calls, (std::vector<std::string>{"attached with game", "detached with game"}));
    EXPECT_EQ(obj.game(), nullptr);
    EXPECT_FALSE(obj.on_click());

    logic_bytes::Output output;
    obj.write(output.out);
    EXPECT_EQ(output.bytes(), u8(0));
    obj.set_game(&world().game);
    logic_bytes::Input input(u8(7));
    obj.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(obj.game(), nullptr);
}

// A presentation file maps to its title key; an unknown or empty file name gives an empty key
// without logging.
TEST_F(TasksListTest, TitleKeyOfAPresentation)
{
    EXPECT_EQ(world().data.title_key("apple_red.png"), apple);
    EXPECT_EQ(world().data.title_key("missing.png"), "");
    EXPECT_EQ(world().data.title_key(""), "");
    EXPECT_EQ(log_text(), "");
}

} } // namespace
