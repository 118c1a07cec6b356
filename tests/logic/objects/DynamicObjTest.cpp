/*
 * Tests for DynamicObj, an object that steps through a list of states, each a presentation, a
 * position, an optional movement and a separate-window flag. Its status holds a mode, an index, an
 * enable flag and a locked flag. A key lock or a mini-game lock stands before the first step. An
 * unlock is announced as an action whose on_done callback enables the object and leaves an open
 * pending for the next update. The game tracks which object is open in a separate window, and the
 * tests also cover hover cursors and the stream form. The fixture files "chest" as non-cyclic and
 * "box" as cyclic data. Checks read the actions recorded by the creator and the failed-condition
 * lines in the log.
 */
#include "logic/objects/DynamicObj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FileBuf.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/ObjCreation.h"
#include "logic/RectShape.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksList.h"
#include "logic/WorldFixture.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace io = velko::io;
using logic::DynamicObj;
using logic::DynObjDesc;
using logic::DynObjState;
using logic::DynObjStatus;
using logic::Movement;
using logic::Position;
using velko::math::Vector2;

// The hover kinds that hover_kind is expected to return for these objects.
constexpr std::int32_t cursor_none = 0;
constexpr std::int32_t cursor_lock_open = 3;
constexpr std::int32_t cursor_lock = 4;
constexpr std::int32_t cursor_magnify = 5;

constexpr auto spot = world_fixture::high_spot;

// Builds one state; by default it has no window and no movement.
DynObjState state(const std::string& file_name, const Position& position, bool separate_window = false,
                  const Movement& movement = {})
{
    DynObjState result;
    result.file_name = file_name;
    result.position = position;
    result.separate_window = separate_window;
    result.movement = movement;
    return result;
}

// From one point to another over one second; the angle goes 0 -> 1 and the alpha 1 -> 0.
Movement swing(Vector2 from, Vector2 to)
{
    // Each curve is a list of time and value pairs, here at 0 and 1 second.
    Movement movement;
    movement.positions = {{0.0f, from}, {1.0f, to}};
    movement.angles = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    movement.alphas = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    return movement;
}

// A turn of the angle only over one second: the object stays where it is.
Movement turn()
{
    Movement movement;
    movement.angles = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    return movement;
}

// A description naming the object data, the object's id and its states.
DynObjDesc desc(const std::string& name, const std::string& id, std::vector<DynObjState> states)
{
    DynObjDesc result;
    result.name = name;
    result.id = id;
    result.states = std::move(states);
    return result;
}

// Two plain states: a.png at (10, 10), then b.png at (20, 20).
std::vector<DynObjState> a_then_b()
{
    return {state("a.png", spot(10, 10)), state("b.png", spot(20, 20))};
}

// The description, locked by the key "iron_key".
DynObjDesc key_locked(DynObjDesc description)
{
    // Locked with a key name and no mini-game, so a click with the key held unlocks it.
    description.locked = true;
    description.key_name = "iron_key";
    return description;
}

// Closed (no window) and open (in a separate window), without movements.
std::vector<DynObjState> closed_and_window(float x)
{
    // The open state sits 20 units lower and opens in a separate window.
    return {state("closed.png", spot(x, 100)), state("open.png", spot(x, 120), true)};
}

class DynamicObjTest : public world_fixture::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        start_world();
        // Chest data is non-cyclic: once at the last state it stays there. Box data is cyclic and
        // wraps back to state 0.
        file_dyn_data("chest", false);
        file_dyn_data("box", true);
    }

    void file_dyn_data(const std::string& name, bool cyclic)
    {
        auto data = std::make_shared<logic::DynamicObjData>();
        data->name = name;
        data->states_cyclic = cyclic;
        game().objs_data_manager().contents().objs[name] = data;
    }

    std::shared_ptr<DynamicObj> make(const DynObjDesc& description)
    {
        return logic::create_dyn_obj(game(), description);
    }

    // How many actions of the type the creator has recorded since it was last cleared.
    int sent(std::int32_t type) const { return m_world->creator.action_count(type); }

    // The record of the last action of the type; empty when none was sent.
    template <class T>
    std::shared_ptr<T> last(std::int32_t type) const
    {
        // The actions are walked from the newest, so the most recent action of the type is
        // returned.
        const auto& actions = m_world->creator.actions();
        for (auto each = actions.rbegin(); each != actions.rend(); ++each) {
            if ((*each)->type() == type)
                return (*each)->data<T>();
        }
        return {};
    }

    // Only the failed-condition lines of the log; an empty result means no condition failed.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    // box1 (a_then_b) locked by the key, clicked with the one key the player has: its unlock effect
    // runs.
    std::shared_ptr<DynamicObj> unlocking_box()
    {
        // A cyclic box, so the unlock effect is the only thing pending after this click.
        auto obj = make(key_locked(desc("box", "box1", a_then_b())));
        campaign().key_entries = {{"iron_key", 1}};
        EXPECT_TRUE(obj->on_click());
        return obj;
    }
};

// ---- states -------------------------------------------------------------------------------------

TEST_F(DynamicObjTest, CreationAppliesTheDescription)
{
    const auto description =
        key_locked(desc("chest", "chest1", {state("closed.png", spot(10, 20)), state("open.png", spot(30, 40))}));
    auto obj = make(description);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->name(), "chest");
    EXPECT_EQ(obj->id(), "chest1");
    EXPECT_EQ(obj->states(), description.states);
    EXPECT_EQ(obj->position(), spot(10, 20));
    EXPECT_EQ(obj->presentation_name(), "closed.png");
    EXPECT_EQ(obj->positions(), (std::vector<Position>{spot(10, 20), spot(30, 40)}));
    EXPECT_TRUE(obj->status().locked);
    EXPECT_TRUE(obj->status().enable);
    EXPECT_EQ(obj->key_name(), "iron_key");
    // Creation registers the object under its id, where the game can find it.
    EXPECT_EQ(game().find_dyn_obj("chest1").lock(), obj);
    // Creation logs no failed condition.
    EXPECT_EQ(expectations(), "");
}

TEST_F(DynamicObjTest, NonCyclicObjectPlaysItsMovementThenStaysOpenAndOff)
{
    auto obj = make(desc("chest", "chest1",
                         {state("closed.png", spot(100, 100), false, swing({100, 100}, {200, 150})),
                          state("open.png", spot(300, 300))}));
    creator().clear_actions();

    // With a movement in the current state, the click starts it and disables the object; the state
    // index changes only when the movement ends.
    EXPECT_TRUE(obj->on_click());
    EXPECT_EQ(obj->status().mode, DynObjStatus::mode_moving);
    EXPECT_FALSE(obj->status().enable);
    EXPECT_EQ(obj->status().index, 0);
    EXPECT_EQ(sent(logic::action_dyn_obj_next_state), 0);

    // Half way: the values of the curves, which rest at both ends, are the middle ones.
    obj->update(0.5f);
    // Half way between (100, 100) and (200, 150) is (150, 125); the angle curve also gives 0.5
    // here.
    EXPECT_EQ(obj->position().pos(), (Vector2{150, 125}));
    EXPECT_FLOAT_EQ(obj->position().draw_params(0).angle, 0.5f);
    // The fifth render value also follows a curve that reads 0.5 at half time.
    EXPECT_FLOAT_EQ(obj->position().draw_params(0).render_values[4], 0.5f);
    EXPECT_EQ(obj->status().mode, DynObjStatus::mode_moving);

    // A click while it moves does nothing.
    EXPECT_FALSE(obj->on_click());
    EXPECT_EQ(obj->status().index, 0);

    // 0.5 + 0.6 = 1.1 seconds runs past the one-second curve, but the index is still 0.
    obj->update(0.6f);  // past the end: the clock runs out
    EXPECT_EQ(obj->status().index, 0);
    // The state advances on the first update after the clock has run out.
    obj->update(0.1f);  // finished: the next state
    EXPECT_EQ(obj->status().mode, DynObjStatus::mode_rest);
    EXPECT_EQ(obj->status().index, 1);
    // On the last state of non-cyclic data the object stays disabled.
    EXPECT_FALSE(obj->status().enable);
    EXPECT_TRUE(obj->is_last_state());
    EXPECT_EQ(obj->position(), spot(300, 300));
    EXPECT_EQ(obj->presentation_name(), "open.png");
    // The next state is announced once, when the movement ends, not when the click starts it.
    ASSERT_EQ(sent(logic::action_dyn_obj_next_state), 1);
    EXPECT_EQ(last<logic::GameActionData_DynObj>(logic::action_dyn_obj_next_state)->obj.lock(), obj);

    // Open for good: clicks give the light-source answer and change nothing.
    creator().clear_actions();
    // The click is not used, and later updates change nothing.
    EXPECT_FALSE(obj->on_click());
    obj->update(1.0f);
    EXPECT_EQ(obj->status().index, 1);
    EXPECT_TRUE(creator().actions().empty());
    EXPECT_EQ(expectations(), "");
}

TEST_F(DynamicObjTest, ClicksWithoutMovementsChangeStateAtOnce)
{
    struct Case {
        const char* what;
        const char* data_name;
        std::int32_t editor_mode;
        // The state index expected right after each click, with no update in between.
        std::vector<std::int32_t> indexes;  // after each of three clicks
        std::vector<bool> clicks_used;
        bool enabled_at_end;
        int next_state_actions;
    };
    const std::vector<Case> cases = {
        {"non-cyclic", "chest", 0, {1, 1, 1}, {true, false, false}, false, 1},
        {"cyclic", "box", 0, {1, 0, 1}, {true, true, true}, true, 3},
        {"non-cyclic in the editor", "chest", 1, {1, 0, 1}, {true, true, true}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The editor mode persists in the shared game from one case to the next, so it is set only
        // when it differs. The editor case comes last.
        if (game().editor_mode() != c.editor_mode)
            game().set_editor_mode(c.editor_mode);
        // Each case gets its own id so the game can tell the objects apart.
        auto obj = make(desc(c.data_name, std::string("obj_") + c.what, a_then_b()));
        creator().clear_actions();
        for (std::size_t click = 0; click < c.indexes.size(); ++click) {
            SCOPED_TRACE(click);
            EXPECT_EQ(obj->on_click(), c.clicks_used[click]);
            // The same frame: no update ran.
            EXPECT_EQ(obj->status().index, c.indexes[click]);
            EXPECT_EQ(obj->status().mode, DynObjStatus::mode_rest);
            // With no movement the position jumps to the new state's position within the click.
            EXPECT_EQ(obj->position(), c.indexes[click] == 0 ? spot(10, 10) : spot(20, 20));
            if (click == 0) {
                // The first click of every case sends exactly one next-state action for this
                // object.
                ASSERT_EQ(sent(logic::action_dyn_obj_next_state), 1);
                EXPECT_EQ(last<logic::GameActionData_DynObj>(logic::action_dyn_obj_next_state)->obj.lock(), obj);
            }
        }
        // Non-cyclic data outside the editor ends disabled after one step; in the editor it wraps
        // like cyclic data and stays enabled.
        EXPECT_EQ(obj->status().enable, c.enabled_at_end);
        EXPECT_EQ(sent(logic::action_dyn_obj_next_state), c.next_state_actions);
    }
    EXPECT_EQ(expectations(), "");
}

TEST_F(DynamicObjTest, EnteringTheFinalObjectsNextStateEndsTheNecessaryAction)
{
    const auto& tasks = game().tasks_list();
    ASSERT_TRUE(tasks);
    // The necessary action names chest1, so only chest1 entering its next state ends it.
    tasks->set_necessary_action({"menu/open", "chest1"});
    auto other = make(desc("box", "box1", a_then_b()));
    auto chest = make(desc("chest", "chest1", {state("a.png", spot(30, 10)), state("b.png", spot(40, 20))}));

    other->on_click();
    // box1 changing state leaves the necessary action present.
    EXPECT_TRUE(tasks->necessary_action().present());
    chest->on_click();
    EXPECT_FALSE(tasks->necessary_action().present());
}

TEST_F(DynamicObjTest, EnablingAnnouncesOnlyTheTurnOn)
{
    auto obj = make(desc("chest", "chest1", a_then_b()));
    creator().clear_actions();
    // Enabling an already enabled object sends nothing, and disabling never sends anything.
    obj->set_enabled(true);  // unchanged
    obj->set_enabled(false);
    EXPECT_FALSE(obj->status().enable);
    EXPECT_TRUE(creator().actions().empty());
    // A disabled object ignores the click and keeps its state.
    EXPECT_FALSE(obj->on_click());  // off: the click is not used
    EXPECT_EQ(obj->status().index, 0);

    obj->set_enabled(true);
    obj->set_enabled(true);
    EXPECT_TRUE(obj->status().enable);
    // Turning on sends one enabled action, even though set_enabled(true) was called twice.
    ASSERT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_dyn_obj_enabled});
    EXPECT_EQ(last<logic::GameActionData_DynObj>(logic::action_dyn_obj_enabled)->obj.lock(), obj);
}

TEST_F(DynamicObjTest, FailedConditionsAreLoggedAndChangeNothing)
{
    auto off = make(desc("box", "box1", a_then_b()));
    off->set_enabled(false);
    // deactivate on a disabled object fails the enable condition, logs it and keeps the index.
    off->deactivate();
    EXPECT_EQ(off->status().index, 0);
    EXPECT_EQ(expectations(), "EXPECT: m_state.enable\n");

    // Object data of another kind: its states count as cyclic.
    auto odd = make(desc("apple", "odd", a_then_b()));
    odd->on_click();
    EXPECT_EQ(odd->status().index, 1);
    EXPECT_FALSE(odd->is_last_state());
    EXPECT_TRUE(odd->status().enable);
    EXPECT_NE(expectations().find("EXPECT: dynamic_cast<const DynamicObjData*>(&data)\n"), std::string::npos);

    // No object data at all, or no game: cyclic too, without a crash.
    auto unnamed = make(desc("no_such_data", "unnamed", a_then_b()));
    // No data under the name, so it is treated as cyclic and no failed cast is expected.
    unnamed->on_click();
    EXPECT_EQ(unnamed->status().index, 1);
    EXPECT_FALSE(unnamed->is_last_state());
    // A default-constructed object has no game; with one state, next_state leaves the index at 0.
    DynamicObj loose;
    loose.set_states({state("a.png", spot(10, 10))});
    EXPECT_FALSE(loose.is_last_state());
    loose.next_state();
    EXPECT_EQ(loose.status().index, 0);
}

TEST_F(DynamicObjTest, StateIndexesOutsideTheListNeverIndexIt)
{
    // The marking's states handed again may be fewer than the object has gone through.
    auto obj = make(desc("box", "box1",
                         {state("a.png", spot(10, 10)), state("b.png", spot(20, 20)), state("c.png", spot(30, 30))}));
    obj->on_click();
    obj->on_click();
    // Two clicks on a cyclic box with three states reach index 2.
    ASSERT_EQ(obj->status().index, 2);
    // The one new state leaves index 2 outside the list.
    obj->set_states({state("z.png", spot(90, 90))});
    EXPECT_EQ(obj->presentation_name(), "");
    // With the index out of range there is no presentation, the position stays where state 2 left
    // it, and hovering offers nothing.
    EXPECT_EQ(obj->position(), spot(30, 30));
    EXPECT_EQ(hover_kind(*obj, {35, 35}), cursor_none);
    obj->update(1.0f);
    // A click starts again at the first state.
    EXPECT_TRUE(obj->on_click());
    EXPECT_EQ(obj->status().index, 0);
    EXPECT_EQ(obj->position(), spot(90, 90));

    // No states at all.
    auto empty = make(desc("box", "box2", {}));
    EXPECT_EQ(empty->presentation_name(), "");
    EXPECT_TRUE(empty->positions().empty());
    creator().clear_actions();
    // With no states the click is still reported as used, but no state changes and nothing is
    // sent.
    EXPECT_TRUE(empty->on_click());
    empty->update(1.0f);
    empty->next_state();
    EXPECT_EQ(empty->status().index, 0);
    EXPECT_EQ(empty->status().mode, DynObjStatus::mode_rest);
    EXPECT_TRUE(creator().actions().empty());
}

// ---- locks --------------------------------------------------------------------------------------

TEST_F(DynamicObjTest, KeyLockUsesOneKeyAndOpensAfterTheUnlockEffect)
{
    auto obj = make(key_locked(desc("box", "box1", a_then_b())));
    creator().clear_actions();

    // Without the key nothing changes.
    EXPECT_FALSE(obj->on_click());
    EXPECT_TRUE(obj->status().locked);
    EXPECT_TRUE(obj->status().enable);
    EXPECT_TRUE(creator().actions().empty());

    // Two keys are held to show that unlocking takes exactly one.
    campaign().key_entries = {{"iron_key", 2}};
    EXPECT_TRUE(obj->on_click());
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"iron_key", 1}}));
    EXPECT_FALSE(obj->status().locked);
    // Unlocking disables the object until the unlock effect ends; the state does not advance yet.
    EXPECT_FALSE(obj->status().enable);
    EXPECT_TRUE(obj->unlock_pending());
    EXPECT_EQ(obj->status().index, 0);
    ASSERT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_dyn_obj_unlock});
    const auto unlock = last<logic::GameActionDynObjUnlock>(logic::action_dyn_obj_unlock);
    ASSERT_TRUE(unlock);
    EXPECT_EQ(unlock->obj, obj.get());
    // No listener took the unlock over, so it stays unacknowledged.
    EXPECT_FALSE(unlock->acknowledged);

    // While the effect runs the object waits, disabled.
    obj->update(0.5f);
    // While disabled the click is ignored, even though the object is no longer locked.
    EXPECT_FALSE(obj->on_click());
    EXPECT_EQ(obj->status().index, 0);

    creator().clear_actions();
    ASSERT_TRUE(unlock->on_done);
    // on_done enables the object and leaves the open pending without changing state.
    unlock->on_done();
    EXPECT_TRUE(obj->status().enable);
    EXPECT_TRUE(obj->open_pending());
    EXPECT_FALSE(obj->unlock_pending());
    EXPECT_EQ(obj->status().index, 0);
    // The pending open is carried out on the next update and announced as a next-state action.
    obj->update(0.1f);
    EXPECT_FALSE(obj->open_pending());
    EXPECT_EQ(obj->status().index, 1);
    EXPECT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_dyn_obj_next_state});
    // No second key went.
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"iron_key", 1}}));
    EXPECT_EQ(expectations(), "");
}

TEST_F(DynamicObjTest, UnlockStaysPendingUntilItsEffectEnds)
{
    // Listeners that take the unlock over (or not) and end its effect within the announcement (or
    // later). Whoever took it over, a save before the end must find the unlock pending.
    struct Case {
        const char* what;
        bool acknowledge;
        bool end_at_once;
        bool pending;
    };
    const std::vector<Case> cases = {
        {"taken over, ended at once", true, true, false},
        {"taken over, ending later", true, false, true},
        {"not taken over, ended at once", false, true, false},
        {"not taken over", false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logic::GamePacketClient client;
        client.set_sender(&m_world->sender);
        // The listener runs inside the unlock announcement and may end the effect there through
        // on_done.
        client.subscribe(logic::action_dyn_obj_unlock, [&c](const logic::GameAction& action) {
            auto data = action.data<logic::GameActionDynObjUnlock>();
            data->acknowledged = c.acknowledge;
            if (c.end_at_once)
                data->on_done();
        });
        // Each case gets a fresh id so earlier cases' objects don't interfere.
        auto obj = make(key_locked(desc("box", "box" + std::to_string(n++), a_then_b())));
        campaign().key_entries = {{"iron_key", 1}};

        EXPECT_TRUE(obj->on_click());
        EXPECT_TRUE(campaign().key_entries.empty());
        // Whether the unlock stays pending depends only on whether on_done ran; acknowledging
        // makes no difference.
        EXPECT_EQ(obj->unlock_pending(), c.pending);
        EXPECT_EQ(obj->status().enable, c.end_at_once);
        EXPECT_EQ(obj->open_pending(), c.end_at_once);
        obj->update(0.1f);
        // Only an ended effect opens the box on the next update.
        EXPECT_EQ(obj->status().index, c.end_at_once ? 1 : 0);
    }
}

TEST_F(DynamicObjTest, MiniGameLockComesBeforeTheKey)
{
    auto description = key_locked(desc("box", "box1", a_then_b()));
    description.mini_game_type = "puzzle";
    description.mini_game_id = "puzzle_3";
    auto obj = make(description);
    campaign().key_entries = {{"iron_key", 1}};
    creator().clear_actions();

    EXPECT_TRUE(obj->on_click());
    // The mini-game is run first; the key stays held and the object stays locked.
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"iron_key", 1}}));
    ASSERT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_run_mini_game});
    const auto run = last<logic::GameActionRunMiniGame>(logic::action_run_mini_game);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->mini_game_type, "puzzle");
    EXPECT_EQ(run->mini_game_id, "puzzle_3");
    EXPECT_TRUE(obj->status().locked);
    EXPECT_TRUE(obj->status().enable);

    // Lost: still locked and enabled, nothing announced.
    creator().clear_actions();
    // A loss leaves the lock in place and sends nothing.
    run->on_complete(false);
    EXPECT_TRUE(obj->status().locked);
    EXPECT_TRUE(obj->status().enable);
    EXPECT_TRUE(creator().actions().empty());

    // Won: unlocked as by a key.
    run->on_complete(true);
    EXPECT_FALSE(obj->status().locked);
    EXPECT_FALSE(obj->status().enable);
    EXPECT_TRUE(obj->unlock_pending());
    EXPECT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_dyn_obj_unlock});
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"iron_key", 1}}));

    // A late second win has nothing left to unlock.
    run->on_complete(true);
    EXPECT_EQ(sent(logic::action_dyn_obj_unlock), 1);
}

TEST_F(DynamicObjTest, CompletionCallbacksOutlivingTheirObjectDoNothing)
{
    auto description = desc("box", "box1", a_then_b());
    // Locked without a key name, so the mini-game is the only way to open it.
    description.locked = true;
    description.mini_game_type = "puzzle";
    description.mini_game_id = "puzzle_3";
    auto obj = make(description);
    obj->on_click();
    const auto run = last<logic::GameActionRunMiniGame>(logic::action_run_mini_game);
    ASSERT_TRUE(run);
    run->on_complete(true);
    const auto unlock = last<logic::GameActionDynObjUnlock>(logic::action_dyn_obj_unlock);
    ASSERT_TRUE(unlock);

    // Removed from the level, still held elsewhere: no game to tell anything.
    game().erase_obj(obj.get());
    // Erasing takes effect once the pending removals are processed, which detaches the object from
    // the game.
    game().remove_pending_objs();
    ASSERT_EQ(obj->game(), nullptr);
    creator().clear_actions();
    // With no game, on_done neither enables the object nor leaves an open pending.
    unlock->on_done();
    EXPECT_FALSE(obj->status().enable);
    EXPECT_FALSE(obj->open_pending());

    // Gone altogether.
    std::weak_ptr<DynamicObj> weak = obj;
    obj.reset();
    // expired shows that the recorded actions and their callbacks hold no owning reference to the
    // object.
    ASSERT_TRUE(weak.expired());
    // Both callbacks do nothing once the object is gone.
    run->on_complete(true);
    unlock->on_done();
    EXPECT_TRUE(creator().actions().empty());
}

// ---- separate windows ---------------------------------------------------------------------------

TEST_F(DynamicObjTest, OpeningASeparateWindowMovesTheHolderOnFirst)
{
    auto first = make(desc("box", "first", closed_and_window(100)));
    auto second = make(desc("box", "second", closed_and_window(300)));
    creator().clear_actions();

    // The next state opens in a separate window, so the game records this object as the window's
    // holder.
    EXPECT_TRUE(first->on_click());
    EXPECT_EQ(first->status().index, 1);
    EXPECT_EQ(game().dyn_obj_in_separate_window().lock(), first);
    // Open in its window, it ignores clicks on itself.
    EXPECT_FALSE(first->on_click());
    EXPECT_EQ(first->status().index, 1);
    ASSERT_TRUE(first->shape());
    // In the window state the shape is ready.
    EXPECT_TRUE(first->shape()->is_ready());

    creator().clear_actions();
    EXPECT_TRUE(second->on_click());
    // Clicking another object moves the holder back to state 0 before the newcomer opens.
    EXPECT_EQ(first->status().index, 0);
    EXPECT_EQ(first->position(), spot(100, 100));
    EXPECT_FALSE(first->shape()->is_ready());  // released on leaving its window state
    EXPECT_EQ(second->status().index, 1);
    EXPECT_EQ(game().dyn_obj_in_separate_window().lock(), second);
    // The holder's next state is announced before the newcomer's.
    const auto& actions = creator().actions();
    ASSERT_EQ(creator().action_types(),
              (std::vector<std::int32_t>{logic::action_dyn_obj_next_state, logic::action_dyn_obj_next_state}));
    EXPECT_EQ(actions[0]->data<logic::GameActionData_DynObj>()->obj.lock(), first);
    EXPECT_EQ(actions[1]->data<logic::GameActionData_DynObj>()->obj.lock(), second);

    // Leaving the window state closes the window.
    second->deactivate();
    // On a cyclic box, deactivate returns to state 0, which leaves the window state and clears the
    // holder.
    EXPECT_EQ(second->status().index, 0);
    EXPECT_TRUE(game().dyn_obj_in_separate_window().expired());
    EXPECT_EQ(expectations(), "");
}

// ---- cursor -------------------------------------------------------------------------------------

TEST_F(DynamicObjTest, HoverAsksForTheCursorOfWhatAClickWouldDo)
{
    // plain has a turn on its first state, so deactivate starts a movement; to_window opens a
    // window on the next state; in_window starts already in the window state.
    enum class Layout { plain, to_window, in_window };
    struct Case {
        const char* what;
        Layout layout;
        bool locked;
        bool disabled;
        bool moving;
        bool cursor_on;
        std::int32_t kind;
    };
    const std::vector<Case> cases = {
        {"locked", Layout::plain, true, false, false, true, cursor_lock},
        {"locked, next state in a window", Layout::to_window, true, false, false, true, cursor_lock},
        {"next state in a window", Layout::to_window, false, false, false, true, cursor_magnify},
        {"plain", Layout::plain, false, false, false, true, cursor_lock_open},
        {"cursor elsewhere", Layout::plain, false, false, false, false, cursor_none},
        {"disabled", Layout::plain, false, true, false, true, cursor_none},
        {"moving", Layout::plain, false, false, true, true, cursor_none},
        {"open in its window", Layout::in_window, false, false, false, true, cursor_none},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case in its own spot, so that no object of another case lies under the cursor.
        const float x = 40.0f + 110.0f * static_cast<float>(n);
        const Position where = spot(x, 400);
        std::vector<DynObjState> states;
        switch (c.layout) {
        case Layout::plain:
            states = {state("a.png", where, false, turn()), state("b.png", where)};
            break;
        case Layout::to_window:
            states = {state("a.png", where), state("b.png", where, true)};
            break;
        case Layout::in_window:
            states = {state("b.png", where, true), state("a.png", where)};
            break;
        }
        auto description = desc("box", "obj" + std::to_string(n++), states);
        auto obj = make(c.locked ? key_locked(description) : description);
        if (c.disabled)
            obj->set_enabled(false);
        // deactivate starts the turn movement of the plain first state, so the object is moving
        // when hovered.
        if (c.moving) {
            obj->deactivate();
            ASSERT_EQ(obj->status().mode, DynObjStatus::mode_moving);
        }
        // A y of 410 lies on the object placed at y 400; a y of 300 lies above it.
        EXPECT_EQ(hover_kind(*obj, c.cursor_on ? Vector2{x + 10, 410} : Vector2{x + 10, 300}), c.kind);
    }
}

// ---- stream form --------------------------------------------------------------------------------

std::shared_ptr<DynamicObj> round_trip(const std::shared_ptr<DynamicObj>& obj)
{
    velko::MemBuf buffer;
    {
        io::OStream out(&buffer);
        io::write_shared_ptr(out, std::shared_ptr<logic::Obj>(obj));
        EXPECT_TRUE(out.good());
    }
    std::shared_ptr<logic::Obj> read;
    io::IStream in(&buffer);
    io::read_shared_ptr(in, read);
    EXPECT_TRUE(in.good());
    return std::dynamic_pointer_cast<DynamicObj>(read);
}

TEST_F(DynamicObjTest, StreamFormKeepsEveryField)
{
    const std::vector<DynObjState> states = {state("a.png", spot(100, 100), false, swing({100, 100}, {200, 150})),
                                             state("b.png", spot(300, 300)), state("c.png", spot(400, 300), true)};
    auto obj = make(desc("box", "box1", a_then_b()));
    // One click first, so index 1 is the state that must survive the round trip.
    obj->on_click();
    obj->set_states(states);
    obj->set_key_lock("iron_key");
    obj->set_mini_game_lock("puzzle", "puzzle_3");
    // A disabled object shows that the enable flag is written too.
    obj->set_enabled(false);

    auto restored = round_trip(obj);
    ASSERT_TRUE(restored);
    // A read object belongs to no game until it is appended to one.
    EXPECT_EQ(restored->game(), nullptr);
    EXPECT_EQ(restored->name(), "box");
    EXPECT_EQ(restored->id(), "box1");
    EXPECT_EQ(restored->states(), states);
    // The position is state 1 of the replacing states, not the position left by the click.
    EXPECT_EQ(restored->position(), spot(300, 300));
    EXPECT_EQ(restored->status().mode, DynObjStatus::mode_rest);
    EXPECT_EQ(restored->status().index, 1);
    EXPECT_FALSE(restored->status().enable);
    EXPECT_TRUE(restored->status().locked);
    EXPECT_EQ(restored->key_name(), "iron_key");
    EXPECT_EQ(restored->mini_game_type(), "puzzle");
    EXPECT_EQ(restored->mini_game_id(), "puzzle_3");
    EXPECT_FALSE(restored->open_pending());
    EXPECT_FALSE(restored->unlock_pending());
}

TEST_F(DynamicObjTest, StreamFormFieldOrderAfterTheMaterialPart)
{
    const std::vector<DynObjState> states = a_then_b();
    auto obj = make(desc("box", "box1", states));
    obj->on_click();
    obj->set_key_lock("iron_key");
    obj->set_mini_game_lock("puzzle", "puzzle_3");
    // on_unlocked leaves an open pending without unlock pending, so the two trailing flags differ
    // in the bytes.
    obj->on_unlocked();
    obj->set_enabled(false);
    ASSERT_EQ(obj->status().index, 1);
    ASSERT_TRUE(obj->open_pending());
    ASSERT_FALSE(obj->unlock_pending());

    logic_bytes::Output material;
    obj->MaterialObj::write(material.out);
    logic_bytes::Output states_bytes;
    logic::write_dyn_obj_states(states_bytes.out, states);
    logic_bytes::Output player;
    // A fresh movement player's bytes match the object's player, since no movement has played.
    logic::InterpolatorsManager().write(player.out);
    logic_bytes::Output written;
    obj->write(written.out);

    using namespace logic_bytes;
    // Version, id, states, status (version, mode, index, enable, locked), key, mini-game type and
    // id, the movement player, open pending, unlock pending.
    EXPECT_EQ(written.bytes(), material.bytes() + u8(0) + str("box1") + states_bytes.bytes() + u8(0) + i32(0) +
                                   i32(1) + u8(0) + u8(1) + str("iron_key") + str("puzzle") + str("puzzle_3") +
                                   player.bytes() + u8(1) + u8(0));
}

TEST_F(DynamicObjTest, StreamFormKeepsAMovementHalfPlayed)
{
    auto obj = make(desc("chest", "chest1",
                         {state("a.png", spot(100, 100), false, swing({100, 100}, {200, 150})),
                          state("b.png", spot(300, 300))}));
    obj->on_click();
    // A quarter of the way through the one-second movement.
    obj->update(0.25f);
    ASSERT_EQ(obj->status().mode, DynObjStatus::mode_moving);

    auto restored = round_trip(obj);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->status().mode, DynObjStatus::mode_moving);
    EXPECT_FALSE(restored->status().enable);
    // The restored object is appended so that it has a game for its updates.
    game().append_obj(restored);
    // Both play on alike from where the save was taken.
    obj->update(0.25f);
    restored->update(0.25f);
    EXPECT_EQ(restored->position().pos(), obj->position().pos());
    EXPECT_EQ(restored->position().pos(), (Vector2{150, 125}));
    // The clock runs out within the first update; a later one steps to state 1 and rests.
    for (int i = 0; i < 3; ++i)
        restored->update(0.5f);
    EXPECT_EQ(restored->status().index, 1);
    EXPECT_EQ(restored->status().mode, DynObjStatus::mode_rest);
}

TEST_F(DynamicObjTest, SaveDuringTheUnlockEffectOpensOnTheFirstUpdateAfterTheRestore)
{
    auto obj = unlocking_box();
    ASSERT_TRUE(obj->unlock_pending());
    ASSERT_FALSE(obj->status().enable);

    auto restored = round_trip(obj);
    ASSERT_TRUE(restored);
    // A save during the unlock effect is read back as an open pending with the object enabled, so
    // the restored object opens without waiting for an effect.
    EXPECT_FALSE(restored->unlock_pending());
    EXPECT_TRUE(restored->open_pending());
    EXPECT_TRUE(restored->status().enable);
    EXPECT_FALSE(restored->status().locked);

    // The saved object is replaced in the game by the restored one before the update.
    game().erase_obj(obj.get());
    game().remove_pending_objs();
    game().append_obj(restored);
    creator().clear_actions();
    restored->update(0.1f);
    EXPECT_EQ(restored->status().index, 1);
    EXPECT_EQ(restored->position(), spot(20, 20));
    ASSERT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_dyn_obj_next_state});
    EXPECT_EQ(last<logic::GameActionData_DynObj>(logic::action_dyn_obj_next_state)->obj.lock(), restored);
    // Opening after the restore takes no second key.
    EXPECT_TRUE(campaign().key_entries.empty());
}

TEST_F(DynamicObjTest, RunningLevelSaveDuringTheUnlockEffectOpensInTheRestoredGame)
{
    auto obj = unlocking_box();
    ASSERT_TRUE(obj->unlock_pending());

    velko::MemBuf buffer;
    {
        io::OStream out(&buffer);
        game().save(out);
        ASSERT_TRUE(out.good());
    }
    logic::Game restored_game;
    io::IStream in(&buffer);
    // The new game is built from the saved stream with the same creator, so its actions are
    // recorded alongside the others.
    restored_game.init(creator(), &in);
    platform::crt_srand(1);
    const auto restored = restored_game.find_dyn_obj("box1").lock();
    ASSERT_TRUE(restored);
    // Objects read with the whole game belong to the new game.
    EXPECT_EQ(restored->game(), &restored_game);
    EXPECT_TRUE(restored->open_pending());
    EXPECT_TRUE(restored->status().enable);
    creator().clear_actions();
    restored_game.update(0.1f);
    EXPECT_EQ(restored->status().index, 1);
    EXPECT_EQ(restored->position(), spot(20, 20));
    EXPECT_EQ(last<logic::GameActionData_DynObj>(logic::action_dyn_obj_next_state)->obj.lock(), restored);
    // The object of the saved game is untouched.
    EXPECT_EQ(obj->status().index, 0);
}

TEST_F(DynamicObjTest, AttachingTakesTheCurrentStatesPosition)
{
    auto obj = make(desc("box", "box1", a_then_b()));
    obj->on_click();
    // The position is set away from the state's position before detaching.
    obj->set_position(spot(70, 70));
    obj->detach();
    obj->attach(&game());
    // Attaching again takes the position of the current state, index 1, not the one set before
    // detaching.
    EXPECT_EQ(obj->position(), spot(20, 20));
    ASSERT_TRUE(obj->shape());
}

} } // namespace
