/*
 * Checks TasksListImages by building its saved form by hand with Saved::bytes, reading it into a
 * list with read_into, and then testing the list's behaviour. Saved::bytes is the shared base form
 * followed by an item count and, for each item, a zero byte, the picture name, the angle and two
 * flip bytes. The tests cover which displayed item an object's picture completes, tips drawn after
 * seeding the CRT random with 1, which placements count as task objects, the exact saved bytes,
 * and damaged saves. Tests that take through the game connect the list to the fixture world and
 * clear the creator's actions first, so the erasures checked come only from that take.
 */
#include "logic/tasks/TasksListImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstddef>
#include <iterator>
#include <memory>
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
namespace io = velko::io;
using logic::ImageTaskItem;
using logic::TasksList;
using logic::TasksListImages;
using Items = TasksList::Items;
using Erasures = std::vector<std::pair<std::int32_t, std::int32_t>>;
using tasks_fixture::read_into;
using tasks_fixture::written;
using test_world::TestObj;

using logic_bytes::f32;
using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// The saved form of an images list, written out by hand.
struct Saved : tasks_fixture::SavedBase {
    std::vector<ImageTaskItem> items;

    // With escaped_count the 0xFFFFFFFE marker goes before the real count, so three items cost 8
    // count bytes instead of 4; the saved-form test shows both forms read back the same.
    std::string bytes(bool escaped_count = false) const
    {
        const auto count = static_cast<std::uint32_t>(items.size());
        std::string out = base_bytes() + (escaped_count ? u32(0xFFFFFFFEu) + u32(count) : u32(count));
        for (const ImageTaskItem& item : items)
            out += u8(0) + str(item.presentation_name) + f32(item.angle) + u8(item.flip_x) + u8(item.flip_y);
        return out;
    }
};

// Items 0 and 2 show one picture at different angles; item 1 another.
const std::vector<ImageTaskItem> three_items{
    {"apple.png", 0.0f, false, false}, {"book.png", 12.5f, true, false}, {"apple.png", -90.0f, false, true}};

class TasksListImagesTest : public tasks_fixture::TasksListWorldTest {};

// ---------------------------------------------------------------------------------------------
// Building items.

TEST(ImageTaskItem, TakesAngleAndFlipsFromThePictureRecord)
{
    // Only draw record 0 feeds the item: its angle becomes the item's angle, render_flag_a becomes
    // flip_x and render_flag_b becomes flip_y.
    logic::Position position(1, 0, {10.0f, 20.0f}, 3, true);
    position.draw_params(0).angle = 33.25f;
    position.draw_params(0).render_flag_a = true;
    position.draw_params(0).render_flag_b = false;
    // The other record must not leak into the item.
    position.draw_params(1).angle = -7.0f;
    position.draw_params(1).render_flag_a = false;
    position.draw_params(1).render_flag_b = true;

    EXPECT_EQ(logic::make_image_task_item("vase.png", position), (ImageTaskItem{"vase.png", 33.25f, true, false}));
    // Swapping the two flags swaps the two flips, so each flag drives exactly one flip.
    position.draw_params(0).render_flag_a = false;
    position.draw_params(0).render_flag_b = true;
    EXPECT_EQ(logic::make_image_task_item("vase.png", position), (ImageTaskItem{"vase.png", 33.25f, false, true}));
}

// ---------------------------------------------------------------------------------------------
// Which item an object completes: items as three_items, each case a different display.

struct ImagePickCase {
    const char* name;
    // shown, group_1 and done go into the save; group_1 fills both the current and the whole
    // bonus-group sets.
    Items shown;
    Items group_1;
    Items done;
    std::string presentation;
    // Every matching item that is not done, displayed or not: with done {0} an apple gets only
    // {2}, while with only item 1 shown it still gets {0, 2}.
    TasksList::ItemList candidates;
    bool contains;
    Erasures erasures;  // after a take through the game
};

// Prints only the case name, so gtest failure messages name the case instead of dumping its sets.
std::ostream& operator<<(std::ostream& out, const ImagePickCase& c)
{
    return out << c.name;
}

class ImagesPickTest : public TasksListImagesTest, public ::testing::WithParamInterface<ImagePickCase> {};

TEST_P(ImagesPickTest, AnObjectCompletesTheLowestDisplayedItemOfItsPicture)
{
    const ImagePickCase& c = GetParam();
    Saved saved;
    saved.shown = c.shown;
    saved.group_1_cur = saved.group_1_all = c.group_1;
    saved.done = c.done;
    saved.items = three_items;
    TasksListImages list;
    read_into(list, saved.bytes());
    list.connect(world().game);
    world().creator.clear_actions();

    const auto obj = std::make_shared<TestObj>("any_name", c.presentation);
    obj->attach(&world().game);
    EXPECT_EQ(list.candidate_items(*obj), c.candidates);
    EXPECT_EQ(list.contains(*obj), c.contains);
    take(*obj);
    EXPECT_EQ(world().creator.erasures(), c.erasures);
    // The done set expected afterwards is the saved one plus the item index (second field) of each
    // recorded erasure.
    Items done = c.done;
    for (const auto& erased : c.erasures)
        done.insert(static_cast<std::uint32_t>(erased.second));
    EXPECT_EQ(list.done_items(), done);
    EXPECT_EQ(log_text(), "");
}

// Trace of output_group_1_before_the_shown_items: item 0 is shown and lower, yet the apple
// completes item 2 because it sits in bonus group 1, which is tried first.
INSTANTIATE_TEST_SUITE_P(
    TasksListImages, ImagesPickTest,
    ::testing::Values(
        ImagePickCase{"both_angles_shown_the_lowest_wins", {0, 1, 2}, {}, {}, "apple.png", {0, 2}, true, {{0, 0}}},
        ImagePickCase{"the_lower_one_not_displayed", {1, 2}, {}, {}, "apple.png", {0, 2}, true, {{0, 2}}},
        ImagePickCase{"the_lower_one_done", {1, 2}, {}, {0}, "apple.png", {2}, true, {{0, 2}}},
        ImagePickCase{"output_group_1_before_the_shown_items", {0, 1}, {2}, {}, "apple.png", {0, 2}, true, {{1, 2}}},
        ImagePickCase{"a_picture_not_displayed_is_refused", {1}, {}, {}, "apple.png", {0, 2}, false, {}},
        ImagePickCase{"another_picture_fits_no_item", {0, 1, 2}, {}, {}, "candle.png", {}, false, {}},
        ImagePickCase{"names_compare_byte_for_byte", {0, 1, 2}, {}, {}, "Apple.png", {}, false, {}}),
    [](const ::testing::TestParamInfo<ImagePickCase>& info) { return std::string(info.param.name); });

// add_item followed by set_output_group_size(3) puts all three items on display without a save.
// Each hide_item moves the answer to the next displayed apple, and the answer becomes -1 once none
// is left.
TEST_F(TasksListImagesTest, TakesAnswerTheItemOnlyWhenItIsDisplayed)
{
    TasksListImages list;
    for (const ImageTaskItem& item : three_items)
        list.add_item(item);
    list.set_output_group_size(3);
    ASSERT_EQ(list.visible_items(), (Items{0, 1, 2}));
    const TestObj apple("apple", "apple.png");
    EXPECT_EQ(list.take(apple), 0);
    list.hide_item(0);
    EXPECT_EQ(list.take(apple), 2);
    list.hide_item(2);
    EXPECT_EQ(list.take(apple), -1);
    EXPECT_FALSE(list.contains(apple));
    // An object without a body fits nothing.
    const test_world::TestRuleObj rule;
    EXPECT_FALSE(list.contains(rule));
    EXPECT_TRUE(list.candidate_items(rule).empty());
    EXPECT_EQ(list.take(rule), -1);
}

// ---------------------------------------------------------------------------------------------
// Tips.

TEST_F(TasksListImagesTest, TipPointsAtTheBonusGroupsFirstItemOrAtADisplayedItem)
{
    Saved saved;
    saved.items = three_items;
    saved.shown = {1};
    TasksListImages list;
    read_into(list, saved.bytes());

    // Entries in order: book, apple, candle, apple, book, a body-less rule object and a null
    // pointer. The last two must never appear in a tip.
    logic::ObjList objs;
    for (const char* presentation : {"book.png", "apple.png", "candle.png", "apple.png", "book.png"})
        objs.push_back(std::make_shared<TestObj>("x", presentation));
    objs.push_back(std::make_shared<test_world::TestRuleObj>());
    objs.push_back(nullptr);
    // ObjList is walked with std::next, so at(i) gives the i-th entry.
    const auto at = [&](std::size_t i) { return *std::next(objs.begin(), static_cast<std::ptrdiff_t>(i)); };

    // Shown book only: candidates 0 and 4; 41 % 2 = 1.
    platform::crt_srand(1);
    EXPECT_EQ(list.tip_objs(objs), TasksList::TipObjs{at(4)});

    // A bonus group of items 2 and 1: its lowest item (1, book) names the picture, whatever is shown.
    Saved bonus = saved;
    bonus.shown = {};
    bonus.group_1_cur = bonus.group_1_all = {1, 2};
    // Reading a second save into the same list replaces its whole state.
    read_into(list, bonus.bytes());
    platform::crt_srand(1);
    EXPECT_EQ(list.tip_objs(objs), TasksList::TipObjs{at(4)});
    // Bonus group of item 2 (apple at -90): every apple picture, angle aside; 41 % 2 = 1.
    bonus.group_1_cur = bonus.group_1_all = {2};
    bonus.shown = {1};
    read_into(list, bonus.bytes());
    platform::crt_srand(1);
    EXPECT_EQ(list.tip_objs(objs), TasksList::TipObjs{at(3)});
    // 18467 % 2 = 1 again, 6334 % 2 = 0: both apples are offered.
    platform::crt_srand(1);
    platform::crt_rand();
    platform::crt_rand();
    EXPECT_EQ(list.tip_objs(objs), TasksList::TipObjs{at(1)});

    // No object of the bonus picture: empty.
    const logic::ObjList candles{at(2), at(5)};
    // A candle and the rule object only: neither shows a picture of any item.
    EXPECT_TRUE(list.tip_objs(candles).empty());
}

// ---------------------------------------------------------------------------------------------
// Task objects of the generator.

TEST_F(TasksListImagesTest, TaskObjectsAreThoseShowingAnItemsPictureDoneOrNot)
{
    Saved saved;
    saved.items = {{world().data.presentation_name("book"), 0.0f, false, false},
                   {world().data.presentation_name("apple"), 45.0f, true, true}};
    saved.done = {1};
    TasksListImages list;
    read_into(list, saved.bytes());
    // Each placement carries only an object name, so the list must turn that name into a
    // presentation name through the catalogue data before comparing it with the items.
    const auto is_task = [&](const std::string& name) {
        logic::ObjPlacement placement;
        placement.obj_name = name;
        return list.is_task_obj(placement, {}, world().data);
    };
    EXPECT_TRUE(is_task("book"));
    // Item 1 is done, yet its apple still counts as a task object.
    EXPECT_TRUE(is_task("apple"));
    EXPECT_FALSE(is_task("apple_red"));
    EXPECT_FALSE(is_task("dagger"));
    EXPECT_EQ(log_text(), "");
}

// ---------------------------------------------------------------------------------------------
// Saved form.

Saved filled()
{
    // Every base set holds a different index, so a field read into the wrong set shows up in the
    // checks below.
    Saved saved;
    saved.group_size = 2;
    saved.shown = {0};
    saved.group_1_cur = saved.group_1_all = {1};
    saved.done = {2};
    saved.items = three_items;
    return saved;
}

TEST_F(TasksListImagesTest, SavedFormIsByteExactAndReadsBack)
{
    TasksListImages list;
    list.add_item({"apple.png", 1.5f, true, false});
    list.add_item({"b", -90.0f, false, true});
    const std::string golden =
        std::string("\x00\x00\x00\x00\x00\x00", 6) +           // versions, group size
        std::string(16, '\0') +                                 // four empty sets
        std::string("\x01\x00", 2) +                            // refill pending, action version
        std::string(12, '\0') +                                 // action strings, spare text
        std::string("\x02\x00\x00\x00", 4) +                    // two items
        std::string("\x00\x09\x00\x00\x00", 5) + "apple.png" +  // version, name
        std::string("\x00\x00\xC0\x3F\x01\x00", 6) +            // 1.5f, flip x
        std::string("\x00\x01\x00\x00\x00", 5) + "b" +          //
        std::string("\x00\x00\xB4\xC2\x00\x01", 6);             // -90.0f, flip y
    ASSERT_EQ(written(list), golden);

    TasksListImages read;
    read_into(read, golden);
    // Reading the golden bytes and writing them again must give the same items and the same bytes.
    EXPECT_EQ(read.items(), list.items());
    EXPECT_EQ(written(read), golden);

    // Every field of the base form comes back too; a count with the escape reads the same.
    for (const bool escaped : {false, true}) {
        SCOPED_TRACE(escaped);
        TasksListImages full;
        read_into(full, filled().bytes(escaped));
        EXPECT_EQ(full.items(), three_items);
        EXPECT_EQ(full.output_group_size(), 2u);
        EXPECT_EQ(full.visible_items(), Items{0});
        EXPECT_EQ(full.output_group_1_cur(), Items{1});
        EXPECT_EQ(full.done_items(), Items{2});
        // The rewritten form never keeps the escape; it is always the plain count.
        EXPECT_EQ(written(full), filled().bytes());
    }
    EXPECT_EQ(log_text(), "");
}

// Each prefix shorter than the full save, plus an item count far larger than the bytes that
// follow, must fail the read and leave the earlier contents in place.
TEST_F(TasksListImagesTest, DamagedSavesLeaveTheListAsItWas)
{
    const std::string bytes = filled().bytes();
    std::vector<std::pair<std::string, std::string>> damaged;
    for (std::size_t length = 0; length < bytes.size(); ++length)
        damaged.emplace_back("cut at " + std::to_string(length), bytes.substr(0, length));
    // An item count the rest cannot hold.
    Saved huge = filled();
    huge.items.clear();
    // With no items the count is the last 4 bytes, so cutting them off and appending 0x7FFFFFFF
    // leaves a count that nothing backs.
    damaged.emplace_back("count too large", huge.bytes().substr(0, huge.bytes().size() - 4) + u32(0x7FFFFFFF));

    for (const auto& [what, data] : damaged) {
        SCOPED_TRACE(what);
        TasksListImages list;
        list.add_item({"vase.png", 3.0f, true, true});
        // A distinctive pre-state (one vase item, group size 7), so any partial overwrite by the
        // failed read is visible.
        list.set_output_group_size(7);
        logic_bytes::Input input(data);
        // Stream exceptions are turned off, so the failed read is seen through usable() rather
        // than thrown.
        input.in.exceptions(0);
        list.read(input.in);
        EXPECT_FALSE(input.in.usable());
        EXPECT_EQ(list.items(), (std::vector<ImageTaskItem>{{"vase.png", 3.0f, true, true}}));
        EXPECT_EQ(list.output_group_size(), 7u);
        EXPECT_TRUE(list.done_items().empty());
    }
}

TEST_F(TasksListImagesTest, IndexesBeyondTheItemsAreDropped)
{
    Saved saved = filled();
    saved.shown = {0, 3};
    saved.done = {2, 9};
    TasksListImages list;
    read_into(list, saved.bytes());
    EXPECT_EQ(list.visible_items(), Items{0});
    EXPECT_EQ(list.done_items(), Items{2});
    // Two bad indexes, 3 in shown and 9 in done, produce a single expectation line between them.
    EXPECT_EQ(test_world::expectation_lines(log_text()), "EXPECT: item < size()\n");
}

TEST_F(TasksListImagesTest, TheFactoryReadsWritesAndCopiesTheList)
{
    auto list = std::make_shared<TasksListImages>();
    read_into(*list, filled().bytes(true));

    tasks_fixture::SharedRoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(tasks_fixture::store_and_read_shared(list, trip));
    // The stored form holds the class name string followed by the plain save, even though the
    // escaped form was read.
    EXPECT_NE(trip.stored.find(str("class velko::game::logic::TasksListImages")), std::string::npos);
    EXPECT_NE(trip.stored.find(filled().bytes()), std::string::npos);
    ASSERT_TRUE(trip.first);
    // Both pointers read from the store refer to the same object.
    EXPECT_EQ(trip.first, trip.second);
    const auto read = std::dynamic_pointer_cast<TasksListImages>(trip.first);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->items(), three_items);
    EXPECT_EQ(written(*read), filled().bytes());

    list->connect(world().game);
    ASSERT_NO_FATAL_FAILURE(expect_copy_leaves_the_original(*list));
    // The original still hears takes: the shown apple (item 0) is done.
    world().creator.clear_actions();
    // In filled() item 0 is shown and item 2 is done, so taking an apple completes item 0 and done
    // becomes {0, 2}.
    take(*world().add_obj("apple"));
    EXPECT_EQ(list->done_items(), (Items{0, 2}));
    EXPECT_EQ(world().creator.erasures(), (Erasures{{0, 0}}));
}

} } // namespace
