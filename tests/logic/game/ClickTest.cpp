/*
 * Drives the game's click handling through a test world. The fixture starts a world, files a
 * cyclic chest record, attaches a two-title tasks list to the game and puts the cursor at a fixed
 * point. Each test then places objects under the cursor or away from it, calls on_click, and reads
 * the actions the game sent and the click-error level. Table-driven suites cover bad clicks up to
 * a foul, taking items and task objects, play modes that ignore the objects under the cursor, and
 * the rules of the separate window. ClickError is then checked alone against its settings and
 * stream form, and PairsSelection for how its selected object survives a write and read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Factory.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/ClickError.h"
#include "logic/ClickWorld.h"
#include "logic/objects/DynamicObj.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjData.h"
#include "logic/tasks/PairsSelection.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace io = velko::io;
using logic::Game;
using logic::GameAction;
using logic::PlayMode;
using logic::Position;
using velko::math::Vector2;
using namespace logic_bytes;

using click_world::ClickDynObj;
using click_world::ClickObj;

// Every test clicks here; the position helpers below are laid out around it.
const Vector2 cursor{100.0f, 100.0f};

// Visible, in the level's only window and plane (placed at the screen's origin).
Position spot(float x, float y, std::int32_t level = 1)
{
    return Position(0, 0, Vector2{x, y}, level, true);
}

// A 64 x 64 body whose top-left corner is (80, 80): the cursor lies well inside it.
Position under_cursor(std::int32_t level = 1)
{
    // 80 + 64 = 144, so the cursor at 100 sits 20 units inside each edge of the body.
    return spot(80.0f, 80.0f, level);
}

// A game of the shared catalogue whose tasks list asks for an apple and a book; the objects a test
// places are the only ones under the cursor.
class ClickTest : public click_world::ClickWorldTest {
protected:
    // The chest record is filed before any test places a chest, and the tasks list is set on the
    // game before it is connected to it.
    void SetUp() override
    {
        ClickWorldTest::SetUp();
        start_world();

        auto chest_data = std::make_shared<logic::DynamicObjData>();
        chest_data->name = "chest";
        chest_data->states_cyclic = true;
        m_world->data.contents().objs["chest"] = chest_data;

        m_tasks = std::make_shared<logic::TasksListTitles>();
        m_tasks->add_title(test_world::titles::apple);
        m_tasks->add_title(test_world::titles::book);
        m_tasks->set_output_group_size(3);
        m_tasks->visible_items();  // both items shown, as the on-screen list makes them
        game().set_tasks_list(m_tasks);
        m_tasks->connect(game());

        m_listener.set_sender(&m_world->sender);
        creator().set_cursor_pos(cursor);
        refile();
        mark_log();
    }

    // Listeners are dropped first so that no callback capturing a test's locals can run during
    // teardown; the tasks list goes before the world it was connected to.
    void TearDown() override
    {
        m_listener.unsubscribe_all();
        m_tasks.reset();
        ClickWorldTest::TearDown();
    }

    // Types of the actions the creator recorded since the last clear, in the order they were sent.
    std::vector<std::int32_t> actions() const { return m_world->creator.action_types(); }

    // The chest: state 0 shows it in its separate window, state 1 closed; no movements, so leaving
    // a state enters the next one at once.
    std::shared_ptr<ClickDynObj> place_chest(const Position& position)
    {
        logic::DynObjState open;
        open.file_name = "chest_open.png";
        open.position = position;
        open.separate_window = true;
        logic::DynObjState closed;
        closed.file_name = "chest.png";
        closed.position = position;
        auto chest = std::make_shared<ClickDynObj>("chest", "chest", "chest.png");
        chest->set_states({open, closed});
        game().append_obj(chest);
        return chest;
    }

    // Returns the earliest recorded action of the given type, or an empty pointer when none was
    // sent, so callers can test it before use.
    std::shared_ptr<GameAction> first_action(std::int32_t type) const
    {
        for (const auto& action : m_world->creator.actions()) {
            if (action->type() == type)
                return action;
        }
        return {};
    }

    // Kept so tests can see which task items a click marked done.
    std::shared_ptr<logic::TasksListTitles> m_tasks;
};

// ---------------------------------------------------------------------------------------------
// Bad clicks on an empty scene

struct BadClickCase {
    const char* name;
    PlayMode mode;
    bool clear_count;  // a listener spares the clicks
    bool clear_reset;  // a listener keeps the level after a foul
    std::vector<float> levels;        // after each click
    std::vector<std::int32_t> fouls;  // action_foul sent so far, after each click
};

class BadClicks : public ClickTest, public ::testing::WithParamInterface<BadClickCase> {};

// Clicks on an empty spot one at a time. Each click must send a bad-click action, plus a foul
// exactly when the case's foul count rises. With the defaults the level goes 2, then 4; the third
// click reaches the threshold, fouls and resets to 0, and the fourth starts again at 2.
TEST_P(BadClicks, RaiseTheErrorLevelUpToAFoul)
{
    const BadClickCase& c = GetParam();
    game().play_params().set_play_mode(c.mode);
    ASSERT_TRUE(game().hash_ranger().objs_at(game(), cursor).empty());

    std::vector<std::pair<bool, bool>> received;
    // The listener records the flags as they were sent, then may clear them: a cleared count
    // leaves the level at 0, and a cleared reset keeps it rising past the foul (6, then 8 with a
    // second foul).
    m_listener.subscribe(logic::action_bad_click, [&](const GameAction& action) {
        auto data = action.data<logic::GameActionData_BadClick>();
        ASSERT_TRUE(data);
        received.emplace_back(data->count, data->reset);
        if (c.clear_count)
            data->count = false;
        if (c.clear_reset)
            data->reset = false;
    });

    std::vector<std::int32_t> expected_types;
    for (std::size_t click = 0; click < c.levels.size(); ++click) {
        SCOPED_TRACE("click " + std::to_string(click + 1));
        game().on_click();
        expected_types.push_back(logic::action_bad_click);
        // The fouls list holds running totals, so a foul is expected only on a click where the
        // total increases.
        const std::int32_t fouls_before = click == 0 ? 0 : c.fouls[click - 1];
        if (c.fouls[click] > fouls_before)
            expected_types.push_back(logic::action_foul);
        EXPECT_FLOAT_EQ(game().click_error(), c.levels[click]);
        EXPECT_EQ(actions(), expected_types);
    }
    // Every click went out with both flags set, whatever the listener did to the earlier ones.
    const std::vector<std::pair<bool, bool>> both_set(c.levels.size(), {true, true});
    EXPECT_EQ(received, both_set);
    // A foul carries nothing.
    if (auto foul = first_action(logic::action_foul)) {
        EXPECT_FALSE(foul->data());
    }
    // No failed expectation may have been logged along the way.
    EXPECT_EQ(expectations(), "");
}

// The three plain modes behave alike for a click on nothing. In ResetCleared the level stays at or
// above the threshold, so every click after the third fouls again.
INSTANTIATE_TEST_SUITE_P(
    Table, BadClicks,
    ::testing::Values(BadClickCase{"ByTitle", PlayMode::by_title, false, false, {2, 4, 0, 2}, {0, 0, 1, 1}},
                      BadClickCase{"ByImage", PlayMode::by_image, false, false, {2, 4, 0, 2}, {0, 0, 1, 1}},
                      BadClickCase{"ByKeys", PlayMode::by_keys, false, false, {2, 4, 0, 2}, {0, 0, 1, 1}},
                      BadClickCase{"CountCleared", PlayMode::by_title, true, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
                      BadClickCase{"ResetCleared", PlayMode::by_title, false, true, {2, 4, 6, 8}, {0, 0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The level falls one unit per second: 2 − 0.5 = 1.5, and a further 3 seconds would take it below
// 0 but it stops at 0. The next click starts again from 0.
TEST_F(ClickTest, TheErrorLevelFallsWithTimeAndStopsAtZero)
{
    game().on_click();
    EXPECT_FLOAT_EQ(game().click_error(), 2.0f);
    game().update(0.5f);
    EXPECT_FLOAT_EQ(game().click_error(), 1.5f);
    game().update(3.0f);
    EXPECT_EQ(game().click_error(), 0.0f);
    game().on_click();
    EXPECT_FLOAT_EQ(game().click_error(), 2.0f);
    EXPECT_EQ(actions(), (std::vector<std::int32_t>{logic::action_bad_click, logic::action_bad_click}));
}

// A bare Game has no cursor callback, so on_click's call through the empty std::function throws
// bad_function_call.
TEST_F(ClickTest, AClickWithoutACursorCallbackRaises)
{
    Game idle;
    EXPECT_THROW(idle.on_click(), std::bad_function_call);
}

// ---------------------------------------------------------------------------------------------
// Taking objects

struct ItemCase {
    const char* name;
    bool veto;
};

class ItemClicks : public ClickTest, public ::testing::WithParamInterface<ItemCase> {};

// The key is counted into the campaign's key entries before before_take_obj goes out, so a
// listener sees it there even when it vetoes; the veto stops only the take action and the removal.
TEST_P(ItemClicks, GiveTheKeyBeforeTheTakeIsAsked)
{
    auto key = place("key", under_cursor());
    refile();
    std::vector<std::string> keys_when_asked;
    m_listener.subscribe(logic::action_before_take_obj, [&](const GameAction& action) {
        for (const auto& entry : m_world->campaign.key_entries)
            keys_when_asked.push_back(entry.name);
        if (GetParam().veto)
            action.data<logic::GameActionBeforeTakeObj>()->allowed = false;
    });

    game().on_click();

    EXPECT_EQ(keys_when_asked, std::vector<std::string>{"key"});
    ASSERT_EQ(m_world->campaign.key_entries.size(), 1u);
    EXPECT_EQ(m_world->campaign.key_entries[0].count, 1u);
    // The object's own click handler is not called when the object is taken.
    EXPECT_EQ(key->clicks, 0);
    EXPECT_EQ(game().click_error(), 0.0f);  // a vetoed take is still a used click

    const auto before = first_action(logic::action_before_take_obj);
    ASSERT_TRUE(before);
    const auto asked = before->data<logic::GameActionBeforeTakeObj>();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->obj, key);
    // -1: the key belongs to no task item.
    EXPECT_EQ(asked->task_item, -1);

    if (GetParam().veto) {
        EXPECT_EQ(actions(), std::vector<std::int32_t>{logic::action_before_take_obj});
        // Even after an update the vetoed key stays in the list.
        game().update(0.0f);
        EXPECT_TRUE(in_list(key.get()));
    } else {
        EXPECT_EQ(actions(), (std::vector<std::int32_t>{logic::action_before_take_obj, logic::action_take_obj}));
        const auto taken = first_action(logic::action_take_obj)->data<logic::GameActionTakeObj>();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->obj, key.get());
        EXPECT_TRUE(taken->to_inventory);
        EXPECT_TRUE(in_list(key.get()));  // until the next update
        game().update(0.0f);
        EXPECT_FALSE(in_list(key.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ItemClicks, ::testing::Values(ItemCase{"Vetoed", true}, ItemCase{"Taken", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickTest, ATaskObjectBelowAnotherIsTakenWithoutTheUpperOneReacting)
{
    // The apple holds the cursor; the dagger, one level higher, only comes near it (its left edge is
    // two units to the right), so it is listed first.
    auto apple = place("apple", under_cursor(1));
    auto dagger = place("dagger", spot(102.0f, 80.0f, 2));
    dagger->answer = true;
    refile();
    const auto hits = game().hash_ranger().objs_at(game(), cursor);
    ASSERT_EQ(hits.size(), 2u);
    // The object on the higher level comes first in the hit list.
    ASSERT_EQ(hits[0].lock(), dagger);
    ASSERT_EQ(hits[1].lock(), apple);

    // The click passes over the dagger, though it would answer true, and takes the apple because
    // it matches a task title.
    game().on_click();

    EXPECT_EQ(dagger->clicks, 0);
    EXPECT_EQ(apple->clicks, 0);
    EXPECT_EQ(actions(), (std::vector<std::int32_t>{logic::action_before_take_obj, logic::action_take_obj,
                                                    logic::action_erase_from_task}));
    const auto asked = first_action(logic::action_before_take_obj)->data<logic::GameActionBeforeTakeObj>();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->obj, apple);
    // 0 is the apple's place in the tasks list, whose first title is the apple.
    EXPECT_EQ(asked->task_item, 0);
    const auto taken = first_action(logic::action_take_obj)->data<logic::GameActionTakeObj>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->obj, apple.get());
    // A task object goes to the task, not to the inventory, and its erase-from-task action follows
    // the take.
    EXPECT_FALSE(taken->to_inventory);
    EXPECT_TRUE(m_tasks->is_done(0));
    EXPECT_TRUE(m_world->campaign.key_entries.empty());  // a task object is no item

    game().update(0.0f);
    EXPECT_FALSE(in_list(apple.get()));
    EXPECT_TRUE(in_list(dagger.get()));
}

TEST_F(ClickTest, ATakenObjectCannotBeTakenAgainBeforeTheUpdateRemovesIt)
{
    // Two clicks in one frame: the second finds what lies beneath the taken apple, not the apple.
    auto apple = place("apple", under_cursor(2));
    auto dagger = place("dagger", under_cursor(1));
    dagger->answer = true;
    refile();

    game().on_click();
    ASSERT_EQ(actions(), (std::vector<std::int32_t>{logic::action_before_take_obj, logic::action_take_obj,
                                                    logic::action_erase_from_task}));
    // Taken, but still listed until the next update.
    EXPECT_TRUE(in_list(apple.get()));

    creator().clear_actions();
    game().on_click();
    // The second click passes over the apple, whose removal is pending, and reaches the dagger;
    // the dagger answers true and nothing is sent.
    EXPECT_TRUE(actions().empty());
    EXPECT_EQ(dagger->clicks, 1);
    EXPECT_EQ(apple->clicks, 0);
    // Only the apple's task item is done.
    EXPECT_EQ(m_tasks->num_left(), static_cast<std::int32_t>(m_tasks->size()) - 1);
}

// An object outside the task decides with its own click handler. False goes the bad-click way and
// raises the level by 2; true is a used click that sends nothing and leaves the level as it was.
// The handler runs both times.
TEST_F(ClickTest, AnObjectOutsideTheTaskDecidesWithItsOwnAnswer)
{
    auto dagger = place("dagger", under_cursor());
    refile();

    dagger->answer = false;
    game().on_click();
    EXPECT_EQ(dagger->clicks, 1);
    EXPECT_EQ(actions(), std::vector<std::int32_t>{logic::action_bad_click});
    EXPECT_FLOAT_EQ(game().click_error(), 2.0f);

    creator().clear_actions();
    dagger->answer = true;
    game().on_click();
    EXPECT_EQ(dagger->clicks, 2);
    EXPECT_TRUE(actions().empty());
    EXPECT_FLOAT_EQ(game().click_error(), 2.0f);
}

TEST_F(ClickTest, TakingAnObjectOutsideTheListAnnouncesNoHandleAndStillTakes)
{
    // The book is made but not placed in the game's object list, so the request carries an empty
    // object handle; the take still goes ahead and marks the book's task item, 1, as done.
    auto loose = m_world->add_obj("book");
    EXPECT_TRUE(game().try_take_obj(*loose));
    EXPECT_EQ(actions(), (std::vector<std::int32_t>{logic::action_before_take_obj, logic::action_take_obj,
                                                    logic::action_erase_from_task}));
    const auto asked = first_action(logic::action_before_take_obj)->data<logic::GameActionBeforeTakeObj>();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(asked->obj);
    EXPECT_EQ(asked->task_item, 1);
    EXPECT_TRUE(m_tasks->is_done(1));

    // A veto answers false and takes nothing.
    creator().clear_actions();
    auto other = m_world->add_obj("apple");
    // This listener stays subscribed and vetoes every later take in this test.
    m_listener.subscribe(logic::action_before_take_obj, [](const GameAction& action) {
        action.data<logic::GameActionBeforeTakeObj>()->allowed = false;
    });
    EXPECT_FALSE(game().try_take_obj(*other));
    EXPECT_EQ(actions(), std::vector<std::int32_t>{logic::action_before_take_obj});
    EXPECT_FALSE(m_tasks->is_done(0));
}

// ---------------------------------------------------------------------------------------------
// Play modes

struct ModeCase {
    const char* name;
    PlayMode mode;
    bool taken;  // false: the click goes the bad-click way
};

class ModeClicks : public ClickTest, public ::testing::WithParamInterface<ModeCase> {};

// In pairs and differences modes a click on the apple goes the bad-click way; the other modes take
// it as a task object. In no mode is the apple's own handler called.
TEST_P(ModeClicks, PairsAndDifferencesDoNotUseTheObjectsUnderTheCursor)
{
    game().play_params().set_play_mode(GetParam().mode);
    auto apple = place("apple", under_cursor());
    apple->answer = true;
    refile();

    game().on_click();

    if (GetParam().taken) {
        EXPECT_EQ(actions(), (std::vector<std::int32_t>{logic::action_before_take_obj, logic::action_take_obj,
                                                        logic::action_erase_from_task}));
        EXPECT_EQ(game().click_error(), 0.0f);
    } else {
        EXPECT_EQ(actions(), std::vector<std::int32_t>{logic::action_bad_click});
        EXPECT_FLOAT_EQ(game().click_error(), 2.0f);
    }
    EXPECT_EQ(apple->clicks, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ModeClicks,
                         ::testing::Values(ModeCase{"ByTitle", PlayMode::by_title, true},
                                           ModeCase{"SearchPairs", PlayMode::search_pairs, false},
                                           ModeCase{"SearchDifferences", PlayMode::search_differences, false},
                                           ModeCase{"ByImage", PlayMode::by_image, true},
                                           ModeCase{"ByKeys", PlayMode::by_keys, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The separate window

enum class UnderCursor {
    stranger,        // a dagger of no one, answering true
    stranger_task,   // an apple of no one
    owned_task,      // an apple of the chest
    owned_stranger,  // a dagger of the chest, answering true
    chest,           // the chest itself
};

struct WindowCase {
    const char* name;
    UnderCursor under;
    bool chest_answer;
    bool window_open_after;
    std::int32_t chest_state_after;
    bool taken;
    bool bad;
    int object_clicks;  // of the object under the cursor
};

class WindowClicks : public ClickTest, public ::testing::WithParamInterface<WindowCase> {};

// The chest holds the window in state 0, and only one object is ever under the cursor. A click on
// anything that does not belong to the chest moves the chest to state 1 and closes the window,
// with no take and no bad click. An owned task object is taken, and an owned stranger answers for
// itself. A click on the chest itself closes the window, and the chest's answer decides whether it
// also counts as a bad click.
TEST_P(WindowClicks, OnlyTheWindowsObjectAndWhatBelongsToItCanBeClicked)
{
    const WindowCase& c = GetParam();
    const bool chest_under_cursor = c.under == UnderCursor::chest;
    // The chest sits away from the cursor unless it is the target itself, so the hit list holds
    // just one object.
    auto chest = place_chest(chest_under_cursor ? under_cursor() : spot(300.0f, 300.0f));
    chest->answer = c.chest_answer;
    std::shared_ptr<ClickObj> obj;
    if (!chest_under_cursor) {
        const bool task = c.under == UnderCursor::stranger_task || c.under == UnderCursor::owned_task;
        obj = place(task ? "apple" : "dagger", under_cursor());
        obj->answer = true;
        if (c.under == UnderCursor::owned_task || c.under == UnderCursor::owned_stranger)
            obj->set_owner(chest, {under_cursor(), under_cursor()});
    }
    refile();
    game().open_separate_window(chest);
    ASSERT_EQ(game().dyn_obj_in_separate_window().lock(), chest);
    ASSERT_EQ(game().hash_ranger().objs_at(game(), cursor).size(), 1u);

    game().on_click();

    EXPECT_EQ(game().dyn_obj_in_separate_window().lock() == chest, c.window_open_after);
    EXPECT_EQ(chest->status().index, c.chest_state_after);
    const std::vector<std::int32_t> types = actions();
    const auto has = [&](std::int32_t type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    EXPECT_EQ(has(logic::action_take_obj), c.taken);
    EXPECT_EQ(has(logic::action_bad_click), c.bad);
    // A next-state action is expected exactly when the chest left state 0.
    EXPECT_EQ(has(logic::action_dyn_obj_next_state), c.chest_state_after != 0);
    EXPECT_EQ(chest_under_cursor ? chest->clicks : obj->clicks, c.object_clicks);
    if (!chest_under_cursor) {
        EXPECT_EQ(chest->clicks, 0);
    }
    EXPECT_EQ(expectations(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowClicks,
    ::testing::Values(WindowCase{"OutsideClosesIt", UnderCursor::stranger, false, false, 1, false, false, 0},
                      WindowCase{"TaskOutsideIsNotTaken", UnderCursor::stranger_task, false, false, 1, false, false, 0},
                      WindowCase{"TaskInsideIsTaken", UnderCursor::owned_task, false, true, 0, true, false, 0},
                      WindowCase{"InsideObjectAnswers", UnderCursor::owned_stranger, false, true, 0, false, false, 1},
                      WindowCase{"ChestItselfUnused", UnderCursor::chest, false, false, 1, false, true, 1},
                      WindowCase{"ChestItselfUsed", UnderCursor::chest, true, false, 1, false, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickTest, OneSeparateWindowAtATime)
{
    auto first = place_chest(spot(300.0f, 300.0f));
    auto second = place_chest(spot(500.0f, 300.0f));
    refile();
    game().open_separate_window(first);
    // While a window is open, an object other than its holder is not accessible.
    EXPECT_FALSE(game().is_obj_accessible(*second));
    EXPECT_TRUE(game().is_obj_accessible(*first));

    // The holder moves on, which closes its window, before the new object takes it.
    game().open_separate_window(second);
    EXPECT_EQ(game().dyn_obj_in_separate_window().lock(), second);
    EXPECT_EQ(first->status().index, 1);
    EXPECT_EQ(actions(), std::vector<std::int32_t>{logic::action_dyn_obj_next_state});
    EXPECT_EQ(expectations(), "");

    // Closing by an object that does not hold the window is logged and changes nothing.
    game().close_separate_window(first.get());
    EXPECT_EQ(game().dyn_obj_in_separate_window().lock(), second);
    EXPECT_EQ(expectations(), "EXPECT: m_dyn_obj_in_separate_window.lock().get() == obj\n");
    game().close_separate_window(second.get());
    EXPECT_TRUE(game().dyn_obj_in_separate_window().expired());
    // With no window open, every object is accessible again.
    EXPECT_TRUE(game().is_obj_accessible(*first));
}

TEST_F(ClickTest, TheDifferencesModeHasNoSeparateWindows)
{
    game().play_params().set_play_mode(PlayMode::search_differences);
    auto chest = place_chest(spot(300.0f, 300.0f));
    game().open_separate_window(chest);
    EXPECT_EQ(expectations(), "EXPECT: play_params().play_mode() != search_differences\n");
    EXPECT_EQ(game().dyn_obj_in_separate_window().lock(), chest);  // logged, then done all the same
}

// ---------------------------------------------------------------------------------------------
// The error level alone

class ClickErrorTest : public test_support::FreshLogTest {
protected:
    // Settings are reset before and after each test, because one test changes them for the whole
    // process and ClickError objects built afterwards pick them up.
    void SetUp() override
    {
        FreshLogTest::SetUp();
        test_world::configure_settings({});
    }
    void TearDown() override
    {
        test_world::configure_settings({});
        FreshLogTest::TearDown();
    }
};

// Defaults as shown here: each counted click adds 2, and the threshold is 6. add returns true on a
// foul; add(true) clears the level after a foul, while add(false) keeps it.
TEST_F(ClickErrorTest, AddsFallsAndFoulsWithTheDefaults)
{
    logic::ClickError error;
    EXPECT_FALSE(error.add(true));
    EXPECT_FALSE(error.add(true));
    EXPECT_TRUE(error.add(true));
    EXPECT_EQ(error.value(), 0.0f);

    // Without reset the level stays above the threshold: every further counted click fouls.
    error.add(false);
    error.add(false);
    EXPECT_TRUE(error.add(false));
    EXPECT_FLOAT_EQ(error.value(), 6.0f);
    EXPECT_TRUE(error.add(false));
    EXPECT_FLOAT_EQ(error.value(), 8.0f);

    // 8 − 2.5 = 5.5 at one unit per second; a far larger fall stops at 0.
    error.fall(2.5f);
    EXPECT_FLOAT_EQ(error.value(), 5.5f);
    error.fall(100.0f);
    EXPECT_EQ(error.value(), 0.0f);
    error.add(true);
    error.clear();
    EXPECT_EQ(error.value(), 0.0f);
}

// With 1.5 per click and a threshold of 3, the second click fouls. Falling at 4 per second, 0.25 s
// takes away 1, which leaves 2, because add(false) kept the level after the foul.
TEST_F(ClickErrorTest, TakesItsValuesFromTheSettings)
{
    test_world::configure_settings({{"bad_clicks/@click_error", "1.5"},
                                    {"bad_clicks/@error_for_foul", "3"},
                                    {"bad_clicks/@error_fall_speed", "4"}});
    logic::ClickError error;
    EXPECT_FALSE(error.add(false));
    EXPECT_FLOAT_EQ(error.value(), 1.5f);
    EXPECT_TRUE(error.add(false));  // exactly at the threshold is a foul
    EXPECT_FLOAT_EQ(error.value(), 3.0f);
    error.fall(0.25f);
    EXPECT_FLOAT_EQ(error.value(), 2.0f);
}

// The stream form is one version byte, 0, then the level as a 32-bit float: 2 − 0.75 = 1.25 here.
TEST_F(ClickErrorTest, StreamsAVersionByteAndTheLevel)
{
    logic::ClickError error;
    error.add(true);
    error.fall(0.75f);
    Output output;
    error.write(output.out);
    EXPECT_EQ(output.bytes(), u8(0) + f32(1.25f));

    logic::ClickError restored;
    Input input(u8(0) + f32(3.5f));
    restored.read(input.in);
    EXPECT_FLOAT_EQ(restored.value(), 3.5f);
    EXPECT_TRUE(restored.add(true));  // 5.5: a foul, then reset
    EXPECT_EQ(restored.value(), 0.0f);
}

// Negative, NaN and infinite stored levels all read back as 0 and replace the level already held
// (2). A record whose float is cut to two bytes throws io::Failure and leaves the earlier level of
// 2.
TEST_F(ClickErrorTest, ADamagedLevelReadsAsZeroAndAShortRecordChangesNothing)
{
    for (const float stored : {-3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(stored);
        logic::ClickError error;
        error.add(true);
        Input input(u8(0) + f32(stored));
        error.read(input.in);
        EXPECT_EQ(error.value(), 0.0f);
    }

    logic::ClickError error;
    error.add(true);
    Input input(u8(0) + std::string(2, '\0'));
    EXPECT_THROW(error.read(input.in), io::Failure);
    EXPECT_FLOAT_EQ(error.value(), 2.0f);
}

// ---------------------------------------------------------------------------------------------
// The pairs state's stream form

// A material object with the smallest stream form of its own.
class PairObj : public logic::MaterialObj {
public:
    void write(io::OStream& out) const override { out << m_name; }
    void read(io::IStream& in) override { in >> m_name; }
    std::string presentation_name() const override { return m_name + ".png"; }
    std::vector<Position> positions() const override { return {m_position}; }
};

// Registered under a class name; the round-trip test below reads a PairObj back through
// read_shared_ptr.
velko::Factory<PairObj> s_pair_obj_factory("class velko::test::PairObj");

class PairsSelectionTest : public test_support::FreshLogTest {};

// The pairs state is written after the object it selects, as in a level's record. On reading, it
// resolves to the object already read, not to a copy.
TEST_F(PairsSelectionTest, TheSelectedObjectComesBackAsTheSameObject)
{
    auto selected = std::make_shared<PairObj>();
    selected->set_name("apple");
    logic::PairsSelection pairs(nullptr);
    pairs.set_selected(selected);

    // As in the level's record: the object list first, the pairs state later.
    Output output;
    io::write_shared_ptr(output.out, std::shared_ptr<logic::MaterialObj>(selected));
    pairs.write(output.out);

    Input input(output.bytes());
    std::shared_ptr<logic::MaterialObj> obj;
    io::read_shared_ptr(input.in, obj);
    logic::PairsSelection restored(nullptr);
    restored.read(input.in);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->name(), "apple");
    EXPECT_EQ(restored.selected().lock(), obj);
    // The reads left the stream in a good state.
    EXPECT_TRUE(input.in.good());
}

// An empty selection and an expired one are both written as a zero byte followed by eight zero
// bytes; reading that form clears a selection that was set.
TEST_F(PairsSelectionTest, NothingOrAGoneObjectIsWrittenAsNull)
{
    const std::string null_form = u8(0) + std::string(8, '\0');
    logic::PairsSelection pairs(nullptr);
    Output empty;
    pairs.write(empty.out);
    EXPECT_EQ(empty.bytes(), null_form);

    {
        auto gone = std::make_shared<PairObj>();
        pairs.set_selected(gone);
    }
    Output expired;
    pairs.write(expired.out);
    EXPECT_EQ(expired.bytes(), null_form);

    auto held = std::make_shared<PairObj>();
    logic::PairsSelection restored(nullptr);
    restored.set_selected(held);
    Input input(null_form);
    restored.read(input.in);
    EXPECT_TRUE(restored.selected().expired());
}

} } // namespace
