/*
 * Checks TasksListPairs in two task modes. In titles mode there is one item per title, and the
 * second object of a matching pair completes the lowest fitting item. In num mode there is a
 * single item plus a count of pairs still to find. The fixture rebuilds the world with a catalogue
 * that adds apple_green, leaves the game without a tasks list and seeds the CRT random with 1.
 * Saves are built by hand as the base form followed by the mode, titles, pairs left and take
 * count, and are read in with read_into. The tests then drive takes, tips, copies, the factory
 * round trip and damaged input.
 */
#include "logic/tasks/TasksListPairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/GameTestWorld.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/StreamBytes.h"
#include "logic/TasksListFixture.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace io = velko::io;
using logic::SearchPairsTaskMode;
using logic::TasksList;
using logic::TasksListPairs;
using Items = TasksList::Items;
using Names = std::vector<std::string>;
using tasks_fixture::read_into;
using tasks_fixture::written;
namespace titles = test_world::titles;

using logic_bytes::i32;
using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// The saved task mode: 0 reads back as SearchPairsTaskMode::titles and 1 as num, as the saved-form
// and factory tests show.
constexpr std::int32_t titles_mode = 0;
constexpr std::int32_t num_mode = 1;

// The saved form of a pairs list, written out by hand.
struct Saved : tasks_fixture::SavedBase {
    std::int32_t mode = titles_mode;
    Names titles;
    // left is the saved pairs_left(), and takes is the take counter whose parity decides which
    // take closes a pair.
    std::uint32_t left = 0;
    std::uint32_t takes = 0;

    std::string titles_bytes() const
    {
        std::string out = u32(static_cast<std::uint32_t>(titles.size()));
        for (const std::string& title : titles)
            out += str(title);
        return out;
    }
    // Field order after the base form: mode, title count and titles, pairs left, take count.
    std::string bytes() const { return base_bytes() + i32(mode) + titles_bytes() + u32(left) + u32(takes); }
};

// The shared catalogue and an apple of the apple's title with one key more: a pair with the apple
// by title, but not by title and keys.
std::vector<test_world::CatalogueEntry> pairs_catalogue()
{
    std::vector<test_world::CatalogueEntry> entries = test_world::default_catalogue();
    test_world::CatalogueEntry apple_green;
    apple_green.name = "apple_green";
    apple_green.title = titles::apple;
    apple_green.keys = {"fruit", "green"};
    entries.push_back(apple_green);
    return entries;
}

class TasksListPairsTest : public tasks_fixture::TasksListWorldTest {
protected:
    // The base fixture's world is released first, then replaced by one built on the same levels
    // path with pairs_catalogue().
    void SetUp() override
    {
        TasksListWorldTest::SetUp();
        m_world.reset();
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"), pairs_catalogue());
        // With no tasks list set on the game, only the lists a test connects hear takes.
        m_world->game.set_tasks_list(nullptr);
        platform::crt_srand(1);
    }

    // Keeps only the EXPECT lines of the log, so cases can compare the exact expectations they
    // trip.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    // A dynamic object showing the apple's picture: only its kind keeps it out of the pairs.
    std::shared_ptr<test_world::TestDynamicObj> add_chest()
    {
        // The chest record is filed in the catalogue contents under its name before the object is
        // created.
        auto record = std::make_shared<logic::DynamicObjData>();
        record->name = "chest";
        world().data.contents().objs["chest"] = record;
        auto chest = std::make_shared<test_world::TestDynamicObj>("chest", "chest", "apple.png");
        chest->attach(&world().game);
        return chest;
    }

    // A catalogue object shown with another presentation name.
    std::shared_ptr<test_world::TestObj> add_showing(const std::string& name, const std::string& presentation)
    {
        auto obj = std::make_shared<test_world::TestObj>(name, presentation);
        obj->attach(&world().game);
        return obj;
    }
};

// ---------------------------------------------------------------------------------------------
// Takes: only every second one completes.

struct TakeCase {
    const char* name;
    std::int32_t mode;
    Names titles;
    Items shown;
    std::uint32_t left;
    std::uint32_t takes_before;
    Names takes;
    // answers holds the value of each take in turn, and left_after holds pairs_left() right after
    // it.
    std::vector<std::int32_t> answers;
    std::vector<std::uint32_t> left_after;
    std::string logged;
};

std::ostream& operator<<(std::ostream& out, const TakeCase& c)
{
    return out << c.name;
}

class TakeSequence : public TasksListPairsTest, public ::testing::WithParamInterface<TakeCase> {};

// Every take bumps the take counter, and only a take that makes the counter even closes a pair.
// For example, takes_before 1 means the first take of a case is already the second half of a pair.
TEST_P(TakeSequence, CompletesOnTheSecondObjectOfAPair)
{
    const TakeCase& c = GetParam();
    Saved saved;
    saved.mode = c.mode;
    saved.titles = c.titles;
    saved.shown = c.shown;
    saved.left = c.left;
    saved.takes = c.takes_before;
    TasksListPairs list;
    read_into(list, saved.bytes());
    ASSERT_EQ(c.answers.size(), c.takes.size());
    ASSERT_EQ(c.left_after.size(), c.takes.size());

    std::vector<std::int32_t> answers;
    std::vector<std::uint32_t> left_after;
    for (const std::string& name : c.takes) {
        answers.push_back(list.take(*world().add_obj(name)));
        left_after.push_back(list.pairs_left());
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(left_after, c.left_after);
    // The sum is cut to 32 bits: in the wrapping case 0xFFFFFFFF plus one take gives 0.
    EXPECT_EQ(list.take_count(), static_cast<std::uint32_t>(c.takes_before + c.takes.size()));
    EXPECT_EQ(expectations(), c.logged);
}

// In titles_a_a_b, apple gives -1, apple_red closes the pair and completes item 0, book gives -1
// and the second book completes item 2, while pairs left goes 3, 2, 2, 1. When a pair has no
// displayed title, pairs left stays at 2. In num_a_take_at_0, takes_before 1 makes the first and
// third takes close pairs; each of these logs m_num_left > 0 while pairs left stays at 0, which
// gives two lines.
INSTANTIATE_TEST_SUITE_P(
    TasksListPairs, TakeSequence,
    ::testing::Values(
        TakeCase{"num_three_pairs_complete_at_the_sixth_take", num_mode, {titles::apple, titles::apple, titles::book},
                 {0}, 3, 0, {"apple", "apple_red", "apple", "apple_red", "book", "book"},
                 {-1, -1, -1, -1, -1, 0}, {3, 2, 2, 1, 1, 0}, ""},
        TakeCase{"titles_a_a_b_the_pair_completes_the_lowest_a", titles_mode,
                 {titles::apple, titles::apple, titles::book}, {0, 1, 2}, 3, 0, {"apple", "apple_red", "book", "book"},
                 {-1, 0, -1, 2}, {3, 2, 2, 1}, ""},
        TakeCase{"titles_an_a_not_displayed_is_passed_over", titles_mode,
                 {titles::apple, titles::apple, titles::book}, {1, 2}, 3, 0, {"apple", "apple_red"}, {-1, 1}, {3, 2},
                 ""},
        TakeCase{"titles_a_pair_of_no_displayed_title_completes_nothing_but_counts", titles_mode,
                 {titles::apple, titles::book}, {1}, 2, 0, {"apple", "apple_red", "book", "book"}, {-1, -1, -1, 1},
                 {2, 2, 2, 1}, ""},
        TakeCase{"num_restored_half_way_completes_at_the_next_take", num_mode, {titles::apple, titles::book}, {0}, 2,
                 1, {"apple_red", "book", "book"}, {-1, -1, 0}, {1, 1, 0}, ""},
        TakeCase{"num_the_counter_wraps_keeping_its_parity", num_mode, {titles::apple}, {0}, 1, 0xFFFFFFFFu,
                 {"apple_red"}, {0}, {0}, ""},
        TakeCase{"num_a_take_at_0_stays_at_0", num_mode, {titles::apple}, {0}, 0, 1, {"apple", "apple", "apple"},
                 {-1, -1, -1}, {0, 0, 0}, "EXPECT: m_num_left > 0\nEXPECT: m_num_left > 0\n"},
        TakeCase{"titles_a_take_at_0_stays_at_0", titles_mode, {titles::apple}, {0}, 0, 1, {"apple_red"}, {0}, {0},
                 "EXPECT: m_num_left > 0\n"}),
    [](const ::testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

TEST_F(TasksListPairsTest, WhatEachModeWantsAndShows)
{
    const auto apple = world().add_obj("apple");
    const auto book = world().add_obj("book");
    // An apple whose presentation name is not filed in the catalogue.
    const auto unfiled = add_showing("apple", "nowhere.png");

    TasksListPairs by_titles;
    by_titles.add_pair(titles::apple);
    by_titles.add_pair(titles::book);
    by_titles.add_pair(titles::apple);
    by_titles.set_output_group_size(3);
    EXPECT_EQ(by_titles.size(), 3u);
    EXPECT_EQ(by_titles.pairs_left(), 3u);
    EXPECT_EQ(by_titles.titles(), (Names{titles::apple, titles::book, titles::apple}));
    // Both apple titles fit; after item 1 is hidden, book is no longer contained but item 1 stays
    // its candidate.
    EXPECT_EQ(by_titles.candidate_items(*apple), (TasksList::ItemList{0, 2}));
    EXPECT_TRUE(by_titles.contains(*apple));
    by_titles.hide_item(1);
    EXPECT_FALSE(by_titles.contains(*book));
    EXPECT_EQ(by_titles.candidate_items(*book), TasksList::ItemList{1});
    EXPECT_FALSE(by_titles.contains(*unfiled));
    EXPECT_TRUE(by_titles.candidate_items(*unfiled).empty());

    // One item, the count; any object is wanted while a pair is left.
    TasksListPairs by_count(SearchPairsTaskMode::num);
    EXPECT_FALSE(by_count.contains(*apple));
    EXPECT_TRUE(by_count.candidate_items(*apple).empty());
    by_count.add_pair(titles::apple);
    by_count.add_pair(titles::book);
    EXPECT_EQ(by_count.size(), 1u);
    EXPECT_EQ(by_count.pairs_left(), 2u);
    EXPECT_TRUE(by_count.contains(*unfiled));
    EXPECT_EQ(by_count.candidate_items(*book), TasksList::ItemList{0});
    EXPECT_EQ(log_text(), "");

    logic::ObjPlacement placement;
    placement.obj_name = "apple";
    try {
        // In num mode is_task_obj throws an exception with this exact text instead of answering.
        by_count.is_task_obj(placement, {}, world().data);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "NOT IMPLEMENTED");
    }
}

TEST_F(TasksListPairsTest, CopiesKeepTheTaskModeAndProgressButNotTheConnection)
{
    TasksListPairs list(SearchPairsTaskMode::num);
    list.add_pair(titles::apple);
    list.add_pair(titles::book);
    list.connect(world().game);
    take(*world().add_obj("apple"));
    ASSERT_EQ(list.take_count(), 1u);
    // The copy is made after one take, so the half-finished pair shows in take_count.
    const TasksListPairs copy(list);
    EXPECT_EQ(copy.task_mode(), SearchPairsTaskMode::num);
    EXPECT_EQ(copy.titles(), list.titles());
    EXPECT_EQ(copy.take_count(), 1u);
    EXPECT_EQ(copy.pairs_left(), 2u);
    EXPECT_FALSE(copy.connected());
    ASSERT_NO_FATAL_FAILURE(expect_copy_leaves_the_original(list));
}

TEST_F(TasksListPairsTest, TheTakeCounterSurvivesASaveBetweenThePairsTwoTakes)
{
    auto list = std::make_shared<TasksListPairs>(SearchPairsTaskMode::num);
    list->add_pair(titles::apple);
    list->set_output_group_size(1);
    list->connect(world().game);
    take(*world().add_obj("apple"));
    ASSERT_EQ(list->take_count(), 1u);

    tasks_fixture::SharedRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(tasks_fixture::store_and_read_shared(list, trip));
    // Dropping the original leaves only the restored list connected, so only it can hear the next
    // take.
    list.reset();
    const auto restored = std::dynamic_pointer_cast<TasksListPairs>(trip.first);
    ASSERT_TRUE(restored);
    restored->connect(world().game);
    ASSERT_EQ(restored->visible_items(), Items{0});
    world().creator.clear_actions();

    // This second take closes the pair that was begun before the save, which completes item 0 and
    // brings pairs left to 0.
    take(*world().add_obj("apple_red"));
    EXPECT_EQ(restored->done_items(), Items{0});
    EXPECT_EQ(restored->pairs_left(), 0u);
    EXPECT_EQ(world().creator.erasures(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
    EXPECT_EQ(log_text(), "");
}

// ---------------------------------------------------------------------------------------------
// Tips: the two objects of one pair.

TEST_F(TasksListPairsTest, NumTipOffersTwoObjectsThatPairNeverDynamicOnes)
{
    Saved saved;
    saved.mode = num_mode;
    saved.titles = {titles::apple, titles::book};
    saved.shown = {0};
    saved.left = 2;
    TasksListPairs list;
    read_into(list, saved.bytes());

    // The chest shows the apple's picture; the green apple has one key more; the lamp does not pair.
    // The two keys are items, which the click takes alone.
    logic::ObjList objs{add_chest(), world().add_obj("apple"), world().add_obj("key"), world().add_obj("apple_green"),
                        world().add_obj("lamp"), world().add_obj("key"), std::make_shared<test_world::TestRuleObj>(),
                        nullptr};
    // Of these only the apple could pair, and it has no partner yet, so the tip is empty.
    EXPECT_TRUE(list.tip_objs(objs).empty());

    const auto apple_red = world().add_obj("apple_red");
    objs.push_back(apple_red);
    auto tip = list.tip_objs(objs);
    ASSERT_EQ(tip.size(), 2u);
    EXPECT_EQ(tip[0], *std::next(objs.begin()));
    EXPECT_EQ(tip[1], apple_red);

    // Two pairs, in the order of their first object: the draw picks one.
    const auto book = world().add_obj("book");
    const auto book_too = world().add_obj("book");
    objs.push_front(book);
    objs.push_back(book_too);
    platform::crt_srand(1);
    // Draws the value tip_objs will see after the same reseed, picking which of the two pairs is
    // expected.
    const int draw = platform::crt_rand() % 2;
    platform::crt_srand(1);
    tip = list.tip_objs(objs);
    // With the book pushed in front, the apple is now the third entry.
    const std::vector<logic::ObjPtr> pairs[2] = {{book, book_too}, {*std::next(objs.begin(), 2), apple_red}};
    EXPECT_EQ(tip, pairs[draw]);
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListPairsTest, TheTipPointsAtNoPairThatNoClickTakes)
{
    // Two candles (not takeable) pair by title and by keys, as two apples do; only the apples can be
    // picked, so the tip points at them in either mode, whatever it draws.
    for (const std::int32_t mode : {titles_mode, num_mode}) {
        SCOPED_TRACE(mode);
        Saved saved;
        saved.mode = mode;
        saved.titles = {titles::candle, titles::apple};
        saved.shown = {0, 1};
        saved.left = 2;
        TasksListPairs list;
        read_into(list, saved.bytes());
        const auto apple = world().add_obj("apple");
        const auto apple_red = world().add_obj("apple_red");
        const logic::ObjList objs{world().add_obj("candle"), apple, world().add_obj("candle"), apple_red};
        // Eight calls in a row must all give the apples, so no draw ever lands on the candles.
        for (int draw = 0; draw < 8; ++draw)
            EXPECT_EQ(list.tip_objs(objs), (std::vector<logic::ObjPtr>{apple, apple_red}));
    }
}

TEST_F(TasksListPairsTest, NumTipLogsDamageAndSearchesAnyway)
{
    Saved saved;
    saved.mode = num_mode;
    saved.titles = {titles::apple};
    saved.shown = {0};
    // Read as int this is negative, which logs the first expectation while the search still goes
    // on.
    saved.left = 0x80000000u;
    TasksListPairs list;
    read_into(list, saved.bytes());
    // A presentation filed without its record, and one not filed at all: neither pairs.
    world().data.contents().presentations["ghost.png"] = nullptr;
    const auto apple = world().add_obj("apple");
    const auto apple_red = world().add_obj("apple_red");
    const logic::ObjList objs{add_showing("apple", "ghost.png"), apple, add_showing("apple", "nowhere.png"),
                              apple_red};

    // The ghost and unfiled apples each log the missing-presentation expectation once and are
    // skipped, leaving the real apples as the pair.
    EXPECT_EQ(list.tip_objs(objs), (std::vector<logic::ObjPtr>{apple, apple_red}));
    EXPECT_EQ(expectations(), "EXPECT: (int)m_num_left >= 0\n"
                              "EXPECT: presentation_data0 && presentation_data1\n"
                              "EXPECT: presentation_data0 && presentation_data1\n");
}

TEST_F(TasksListPairsTest, TitlesTipFollowsTheBonusGroupThenTheDisplayedItems)
{
    // Item 0 (apple) runs as the bonus group; the two book items are shown.
    Saved saved;
    saved.titles = {titles::apple, titles::book, titles::book, titles::globe};
    saved.shown = {1, 2};
    saved.group_1_cur = {0};
    saved.group_1_all = {0};
    saved.left = 4;
    TasksListPairs list;
    read_into(list, saved.bytes());
    const auto apple = world().add_obj("apple");
    const auto book = world().add_obj("book");
    const auto book_too = world().add_obj("book");
    logic::ObjList objs{world().add_obj("globe"), apple, book, world().add_obj("globe"), book_too};

    // One apple left: no tip, though the shown books would pair.
    EXPECT_TRUE(list.tip_objs(objs).empty());

    const auto apple_red = world().add_obj("apple_red");
    objs.push_back(apple_red);
    EXPECT_EQ(list.tip_objs(objs), (std::vector<logic::ObjPtr>{apple, apple_red}));

    // Without a bonus group only titles displayed now count: the books, never the globes or apples.
    list.clear_output_group_1();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.tip_objs(objs), (std::vector<logic::ObjPtr>{book, book_too}));
    list.hide_item(1);
    list.hide_item(2);
    EXPECT_TRUE(list.tip_objs(objs).empty());
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListPairsTest, ItemsAreTakenAloneAndNeverCount)
{
    const auto key = world().add_obj("key");
    TasksListPairs by_titles;
    by_titles.add_pair(titles::key);
    by_titles.set_output_group_size(1);
    // A key is an item and is never wanted, even when the list holds its title.
    EXPECT_FALSE(by_titles.contains(*key));
    EXPECT_TRUE(by_titles.candidate_items(*key).empty());

    // A key taken between the two objects of a pair leaves the pairs in step.
    TasksListPairs list(SearchPairsTaskMode::num);
    list.add_pair(titles::apple);
    list.add_pair(titles::book);
    list.set_output_group_size(1);
    list.connect(world().game);
    EXPECT_FALSE(list.contains(*key));
    EXPECT_TRUE(list.candidate_items(*key).empty());
    std::vector<std::uint32_t> left;
    for (const char* name : {"apple", "key", "apple_red", "book", "key", "book"}) {
        take(*world().add_obj(name));
        left.push_back(list.pairs_left());
    }
    EXPECT_EQ(left, (std::vector<std::uint32_t>{2, 2, 1, 1, 1, 0}));
    // Six takes, of which the two keys are not counted, so the counter shows 4.
    EXPECT_EQ(list.take_count(), 4u);
    EXPECT_EQ(list.done_items(), Items{0});
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListPairsTest, ADamagedTaskModeOffersNoTip)
{
    const logic::ObjList objs{world().add_obj("apple"), world().add_obj("apple_red")};
    for (const Names& titles : {Names{}, Names{titles::apple}}) {
        SCOPED_TRACE(titles.size());
        Saved saved;
        // Mode 2 is neither titles nor num. The list still reports one item whether it read zero
        // titles or one.
        saved.mode = 2;
        saved.titles = titles;
        saved.shown = {0};
        saved.group_1_cur = saved.group_1_all = {0};
        saved.left = 1;
        TasksListPairs list;
        read_into(list, saved.bytes());
        ASSERT_EQ(list.size(), 1u);
        platform::crt_srand(1);
        EXPECT_TRUE(list.tip_objs(objs).empty());
        // The next value is still the first one after seeding, so tip_objs drew nothing.
        EXPECT_EQ(platform::crt_rand(), 41);
    }
}

// ---------------------------------------------------------------------------------------------
// Saved form.

Saved filled()
{
    Saved saved;
    saved.group_size = 2;
    saved.shown = {1};
    saved.group_1_cur = {0};
    saved.group_1_all = {0};
    saved.done = {2};
    saved.mode = titles_mode;
    saved.titles = {"a", "bc", "a"};
    saved.left = 2;
    saved.takes = 3;
    return saved;
}

TEST_F(TasksListPairsTest, SavedFormIsByteExactAndReadsBack)
{
    const std::string golden =
        std::string("\x00\x00\x02\x00\x00\x00", 6) +                 // versions, group size
        std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8) +          // shown 1
        std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8) +          // group 1 current
        std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8) +          // group 1 all
        std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8) +          // done
        std::string("\x00\x00", 2) + std::string(12, '\0') +          // refill, action, spare text
        std::string("\x00\x00\x00\x00", 4) +                          // task mode
        std::string("\x03\x00\x00\x00\x01\x00\x00\x00", 8) + "a" +    // three titles
        std::string("\x02\x00\x00\x00", 4) + "bc" + std::string("\x01\x00\x00\x00", 4) + "a" +
        std::string("\x02\x00\x00\x00\x03\x00\x00\x00", 8);           // pairs left, takes
    // The hand-built save must match the golden bytes before either is used as the reference.
    ASSERT_EQ(filled().bytes(), golden);

    // The list is made in num mode, so reading titles mode proves the mode comes from the save.
    TasksListPairs list(SearchPairsTaskMode::num);
    read_into(list, golden);
    EXPECT_EQ(list.task_mode(), SearchPairsTaskMode::titles);
    EXPECT_EQ(list.titles(), (Names{"a", "bc", "a"}));
    EXPECT_EQ(list.pairs_left(), 2u);
    EXPECT_EQ(list.take_count(), 3u);
    EXPECT_EQ(list.output_group_size(), 2u);
    EXPECT_EQ(list.visible_items(), Items{1});
    EXPECT_EQ(list.output_group_1_cur(), Items{0});
    EXPECT_EQ(list.done_items(), Items{2});
    EXPECT_EQ(written(list), golden);

    // Built by the generator's calls: a fresh list waits for its first refill.
    TasksListPairs built(SearchPairsTaskMode::num);
    built.add_pair("x");
    built.add_pair("y");
    Saved fresh;
    fresh.group_size = 0;
    fresh.refill = true;
    fresh.mode = num_mode;
    fresh.titles = {"x", "y"};
    fresh.left = 2;
    EXPECT_EQ(written(built), fresh.bytes());
    EXPECT_EQ(log_text(), "");
}

TEST_F(TasksListPairsTest, TheFactoryRestoresTheModeAndReadsTheEscapedCount)
{
    Saved saved = filled();
    saved.mode = num_mode;
    saved.shown = {0};
    saved.group_1_cur = saved.group_1_all = saved.done = {};
    // The list is default-constructed, so the num mode read back below comes from the stored
    // bytes.
    auto list = std::make_shared<TasksListPairs>();
    read_into(*list, saved.bytes());

    tasks_fixture::SharedRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(tasks_fixture::store_and_read_shared(list, trip));
    EXPECT_NE(trip.stored.find(str("class velko::game::logic::TasksListPairs")), std::string::npos);
    ASSERT_EQ(trip.first, trip.second);
    const auto read = std::dynamic_pointer_cast<TasksListPairs>(trip.first);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->task_mode(), SearchPairsTaskMode::num);
    EXPECT_EQ(written(*read), saved.bytes());

    // The same store, the titles count given through its escape (the object's size grows by 4).
    const std::string data = saved.bytes();
    std::string escaped = trip.stored;
    const std::size_t data_at = escaped.find(data);
    ASSERT_NE(data_at, std::string::npos);
    ASSERT_GE(data_at, 4u);
    ASSERT_EQ(escaped.substr(data_at - 4, 4), u32(static_cast<std::uint32_t>(data.size())));
    // The object's length prefix sits just before its data and must grow by 4 for the escape
    // marker added below.
    escaped.replace(data_at - 4, 4, u32(static_cast<std::uint32_t>(data.size() + 4)));
    const std::size_t at = escaped.find(saved.titles_bytes(), data_at);
    ASSERT_NE(at, std::string::npos);
    // The 4-byte title count is replaced by the escape marker followed by the real count, 3.
    escaped.replace(at, 4, u32(0xFFFFFFFEu) + u32(3));
    logic_bytes::Input input(escaped);
    std::shared_ptr<TasksList> again;
    io::read_shared_ptr(input.in, again);
    ASSERT_TRUE(input.in.good());
    const auto pairs = std::dynamic_pointer_cast<TasksListPairs>(again);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->titles(), (Names{"a", "bc", "a"}));
    EXPECT_EQ(pairs->pairs_left(), 2u);
    EXPECT_EQ(pairs->take_count(), 3u);
    EXPECT_EQ(written(*pairs), saved.bytes());
}

TEST_F(TasksListPairsTest, DamagedSavesLeaveTheListOrDropUnknownItems)
{
    const std::string bytes = filled().bytes();
    // Every cut save must fail and leave the num-mode list as it was: title x, one pair left, no
    // takes and nothing done.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        TasksListPairs list(SearchPairsTaskMode::num);
        list.add_pair("x");
        logic_bytes::Input input(bytes.substr(0, length));
        input.in.exceptions(0);
        list.read(input.in);
        EXPECT_FALSE(input.in.usable());
        EXPECT_EQ(list.task_mode(), SearchPairsTaskMode::num);
        EXPECT_EQ(list.titles(), Names{"x"});
        EXPECT_EQ(list.pairs_left(), 1u);
        EXPECT_EQ(list.take_count(), 0u);
        EXPECT_TRUE(list.done_items().empty());
    }

    // Indexes past the items: three titles, and a single item in num mode.
    Saved titled = filled();
    titled.shown = {1, 3};
    Saved counted = filled();
    counted.mode = num_mode;
    counted.shown = {0};
    counted.group_1_cur = counted.group_1_all = {};
    // Num mode has only item 0, so done {1} is out of range and dropped, just as index 3 is
    // dropped from titled.shown.
    counted.done = {1};
    TasksListPairs first;
    read_into(first, titled.bytes());
    EXPECT_EQ(first.visible_items(), Items{1});
    TasksListPairs second;
    read_into(second, counted.bytes());
    EXPECT_TRUE(second.done_items().empty());
    EXPECT_EQ(expectations(), "EXPECT: item < size()\nEXPECT: item < size()\n");
}

} } // namespace
