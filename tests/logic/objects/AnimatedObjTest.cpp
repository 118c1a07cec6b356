/*
 * Exercises AnimatedObj, a material object that plays its current state's animation when clicked
 * and moves to the next state when the level time reaches the animation's end. A state may also
 * name a new object, which is created once per state at the parent's position moved by a delta and
 * one level higher. Its disable_parent limitation then blocks clicks until that object is gone.
 * The fixture files AnimatedObjData into the world's catalogue, creates objects through
 * create_material_obj, drives them with game().update, and reads the creator's recorded actions
 * and announcements. Further tests check the byte layout of the object's stream form, the refusal
 * of bad state indexes and entry counts, and a save and restore that keeps the animation's end
 * time and the link to the created object.
 */
#include "logic/objects/AnimatedObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/FileBuf.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/level/DynObjDesc.h"
#include "logic/objects/DynamicObj.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/ObjCreation.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/StreamBytes.h"
#include "logic/WorldFixture.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::AnimatedObj;
using logic::AnimatedObjData;
using logic::Position;
using velko::math::Vector2;

// Cursor kinds compared with what hover_kind reports over an object.
constexpr std::int32_t cursor_none = 0;
constexpr std::int32_t cursor_lock_open = 3;
constexpr std::int32_t cursor_turn_on = 7;

constexpr auto spot = world_fixture::high_spot;

// Builds one animation state; the defaults name no new object, move it by nothing and set no
// limitation.
AnimatedObjData::State state(const std::string& presentation, const std::string& animation, float time,
                             const std::string& new_name = "", Vector2 delta = {},
                             std::int32_t limitation = AnimatedObjData::limitation_none)
{
    AnimatedObjData::State result;
    result.presentation = presentation;
    result.animation = animation;
    result.animation_time = time;
    result.obj_new_name = new_name;
    result.obj_new_position_delta = delta;
    result.obj_new_limitation = limitation;
    return result;
}

// The clock: its door opens in 2 s and drops the key 15 right of and 5 above the clock; then it
// closes in 1 s, leaving nothing.
std::vector<AnimatedObjData::State> clock_states(std::int32_t limitation = AnimatedObjData::limitation_none)
{
    // Only the first state creates something, and only it gets the limitation; the second keeps
    // the defaults, so it creates nothing and sets no limitation.
    return {state("clock_shut.png", "clock_opening", 2.0f, "key", {15, -5}, limitation),
            state("clock_open.png", "clock_closing", 1.0f)};
}

// A dynamic-object state showing the file at the position.
logic::DynObjState dyn_state(const std::string& file_name, const Position& position, bool separate_window = false)
{
    logic::DynObjState result;
    result.file_name = file_name;
    result.position = position;
    result.separate_window = separate_window;
    return result;
}

// Each test starts with a running world; helpers file catalogue data by name and build objects in
// game(), and they rely on SetUp having started the world first.
class AnimatedObjTest : public world_fixture::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        start_world();
    }

    // Filing under an existing name replaces its data, which lets case loops refile "clock" with
    // different states.
    void file_animated(const std::string& name, std::vector<AnimatedObjData::State> states, std::int32_t current = 0)
    {
        auto data = std::make_shared<AnimatedObjData>();
        data->name = name;
        data->states.states = std::move(states);
        data->states.current = current;
        m_world->data.contents().objs[name] = data;
    }

    // Every field differs from its default, so the creation tests can tell which ones reach the
    // object (all of them) and which ones a created object inherits (title and offset, not
    // light_on or index).
    static logic::ObjPlacement placement_of(const std::string& name, const Position& position)
    {
        logic::ObjPlacement placement;
        placement.obj_name = name;
        placement.title = "menu/objs/clock";
        placement.offset = {3, 4};
        placement.position = position;
        placement.light_on = true;
        placement.index = 7;
        return placement;
    }

    std::shared_ptr<AnimatedObj> make(const std::string& name, const Position& position = spot(100, 100))
    {
        // The cast gives null when the created object is not an AnimatedObj; the EXPECT records
        // that, but callers still check the pointer before use.
        auto obj =
            std::dynamic_pointer_cast<AnimatedObj>(logic::create_material_obj(game(), placement_of(name, position)));
        EXPECT_TRUE(obj);
        return obj;
    }

    // A dynamic object of the states given, cycling through them, its data filed under its name.
    std::shared_ptr<logic::DynamicObj> make_cycling_dyn_obj(const std::string& name, const std::string& id,
                                                            std::vector<logic::DynObjState> states)
    {
        // states_cyclic makes the object step through its states on clicks and wrap around after
        // the last one.
        auto data = std::make_shared<logic::DynamicObjData>();
        data->name = name;
        data->states_cyclic = true;
        m_world->data.contents().objs[name] = data;
        logic::DynObjDesc desc;
        desc.name = name;
        desc.id = id;
        desc.states = std::move(states);
        return logic::create_dyn_obj(game(), desc);
    }

    int sent(std::int32_t type) const
    {
        int count = 0;
        // Counts the recorded actions of that type since the creator's last clear_actions.
        for (const std::int32_t each : m_world->creator.action_types())
            count += each == type ? 1 : 0;
        return count;
    }

    // The objects of the game's list of that name.
    static std::vector<std::shared_ptr<logic::MaterialObj>> objs_named(const logic::Game& game, const std::string& name)
    {
        std::vector<std::shared_ptr<logic::MaterialObj>> found;
        for (const logic::ObjPtr& obj : game.objs()) {
            // Objects that are not material objects are skipped.
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (material && material->name() == name)
                found.push_back(material);
        }
        return found;
    }

    // Clicks the object and lets the game run the animation's time.
    void play(AnimatedObj& obj)
    {
        // The time is read before the click because the end of the animation moves current on;
        // updating by exactly this time ends the animation, since it ends on the first update that
        // reaches its end time.
        const float time = obj.animation().states.at(static_cast<std::size_t>(obj.animation().current)).animation_time;
        ASSERT_TRUE(obj.on_click());
        game().update(time);
        ASSERT_FALSE(obj.animating());
    }

    // The object taken by the player: gone from the list at the next update.
    void take(const std::shared_ptr<logic::MaterialObj>& obj)
    {
        // remove_pending_objs drops the taken object from the list at once, so the weak pointers
        // held to it expire while the test runs.
        game().take_obj(*obj);
        game().remove_pending_objs();
    }

    // The game saved and read back into the target; the stream is gone when this returns, and the
    // draws start from seed 1 again.
    void save_and_restore(logic::Game& target)
    {
        velko::MemBuf buffer;
        {
            velko::io::OStream out(&buffer);
            game().save(out);
            ASSERT_TRUE(out.good());
        }
        velko::io::IStream in(&buffer);
        // init reads the whole level from the stream into the target game.
        target.init(creator(), &in);
        platform::crt_srand(1);
    }

    // The last animated object of the game's list.
    static std::shared_ptr<AnimatedObj> animated_in(const logic::Game& game)
    {
        // Stays null when the game has no animated object.
        std::shared_ptr<AnimatedObj> found;
        for (const logic::ObjPtr& each : game.objs()) {
            if (auto animated = std::dynamic_pointer_cast<AnimatedObj>(each))
                found = animated;
        }
        return found;
    }

    std::string log_lines() const { return log_text(); }

    // A screen the game may be started with instead of the world's; outlives the game.
    std::unique_ptr<test_world::RefusingGameCreator> m_refusing;
};

// ---- creation -----------------------------------------------------------------------------------

TEST_F(AnimatedObjTest, CreationCopiesTheStatesAndShowsTheCurrentOne)
{
    // Current is 1, so the object shows the second state's presentation, "clock_open.png".
    file_animated("clock", clock_states(), 1);
    const std::size_t before = game().objs().size();
    auto obj = make("clock");
    ASSERT_TRUE(obj);

    EXPECT_EQ(game().objs().size(), before + 1);
    EXPECT_EQ(game().obj_shared_ptr(obj.get()), obj);
    EXPECT_EQ(obj->game(), &game());
    EXPECT_TRUE(obj->shape());
    EXPECT_EQ(obj->name(), "clock");
    EXPECT_EQ(obj->title(), "menu/objs/clock");
    EXPECT_EQ(obj->offset(), (Vector2{3, 4}));
    EXPECT_TRUE(obj->light_on());
    EXPECT_EQ(obj->placement(), placement_of("clock", spot(100, 100)));
    EXPECT_EQ(obj->animation().states, clock_states());
    EXPECT_EQ(obj->animation().current, 1);
    // One created entry per state, each with no object and a count of 0.
    ASSERT_EQ(obj->created().size(), 2u);
    for (const AnimatedObj::Created& entry : obj->created()) {
        EXPECT_TRUE(entry.obj.expired());
        EXPECT_EQ(entry.count, 0);
    }
    EXPECT_FALSE(obj->animating());
    EXPECT_EQ(obj->limitation(), AnimatedObjData::limitation_none);
    EXPECT_EQ(obj->presentation_name(), "clock_open.png");
    // Without positions in the placement, the list holds only the placement's position.
    EXPECT_EQ(obj->positions(), std::vector<Position>{spot(100, 100)});
}

TEST_F(AnimatedObjTest, AnimatedDataThatNamesNoStateIsRefused)
{
    struct Case {
        const char* what;
        std::vector<AnimatedObjData::State> states;
        std::int32_t current;
        std::string message;
    };
    const Case cases[] = {
        {"no states", {}, 0, "Cannot create object 'clock' of kind 2: it has no animation states"},
        {"index before the states", clock_states(), -1,
         "Cannot create object 'clock' of kind 2: its animation state -1 names none of its 2 states"},
        {"index past the states", clock_states(), 2,
         "Cannot create object 'clock' of kind 2: its animation state 2 names none of its 2 states"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case refiles the data and must leave the object list and the creator's
        // announcements as they were.
        file_animated("clock", c.states, c.current);
        const std::size_t before = game().objs().size();
        const std::size_t announced = creator().added().size();
        EXPECT_EQ(test_support::error_text<std::runtime_error>(
                      [&] { logic::create_material_obj(game(), placement_of("clock", spot(1, 1))); }),
                  c.message);
        EXPECT_EQ(game().objs().size(), before);
        EXPECT_EQ(creator().added().size(), announced);
    }
}

// ---- clicks and the cursor ----------------------------------------------------------------------

TEST_F(AnimatedObjTest, AClickPlaysTheAnimationOnlyWhenTheStateHasOne)
{
    struct Case {
        const char* what;
        std::string animation;
        bool lamp;  // the state's presentation is a light that a plain click switches on
        bool used;
        std::int32_t cursor;
        std::vector<std::int32_t> actions;
    };
    const Case cases[] = {
        {"with an animation", "clock_opening", false, true, cursor_lock_open, {logic::action_animation}},
        {"without an animation", "", false, false, cursor_none, {}},
        // The light switches first; without an animation its result is the click's.
        {"a lamp with an animation", "clock_opening", true, true, cursor_lock_open,
         {logic::action_light_source_change, logic::action_animation}},
        {"a lamp without an animation", "", true, true, cursor_none, {logic::action_light_source_change}},
    };
    // Each case's object sits 200 further right, so the hover points of one case cannot hit an
    // earlier case's object.
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("clock ") + c.what;
        const std::string shown = name + ".png";
        auto presentation = std::make_shared<logic::PresentationData>();
        presentation->file_name = shown;
        // A light source in the presentation makes the state a lamp.
        if (c.lamp)
            presentation->light_source = std::make_shared<logic::PresentationData::LightSource>();
        m_world->data.contents().presentations[shown] = presentation;
        file_animated(name, {state(shown, c.animation, 2.0f), state("clock_open.png", "closing", 1.0f)});
        auto obj = make(name, spot(x, 100));
        // The object starts unlit so that a click switching the light on can be seen in light_on
        // and in the actions.
        obj->set_light_on(false);
        x += 200;
        // The level time moves on before the click, so the end time below is checked against a
        // level time that is not zero.
        game().update(10.0f);
        // An unlit lamp asks for "turn_on" on its own; the animation's cursor comes after it.
        EXPECT_EQ(hover_kind(*obj, obj->position().pos() + Vector2{5, 5}),
                  c.cursor == cursor_none && c.lamp ? cursor_turn_on : c.cursor);
        // Beside the object nothing is asked for.
        EXPECT_EQ(hover_kind(*obj, obj->position().pos() + Vector2{-5, -5}), cursor_none);
        // Only the click's own actions are compared below.
        creator().clear_actions();

        // A lamp without an animation still counts as used, because switching the light is the
        // click's result.
        EXPECT_EQ(obj->on_click(), c.used);
        EXPECT_EQ(obj->light_on(), c.lamp);
        EXPECT_EQ(creator().action_types(), c.actions);
        const bool animated = !c.animation.empty();
        EXPECT_EQ(obj->animating(), animated);
        if (!animated) {
            EXPECT_EQ(obj->presentation_name(), shown);
            continue;
        }
        // While the animation plays, no presentation is shown.
        EXPECT_EQ(obj->presentation_name(), "");
        EXPECT_EQ(obj->end_time(), game().level_time() + 2.0f);
        // The last recorded action carries the animation's name, the object's position and its
        // running time.
        const auto data = creator().actions().back()->data<logic::GameActionAnimation>();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->animation, c.animation);
        EXPECT_EQ(data->position, obj->position());
        EXPECT_EQ(data->animation_time, 2.0f);
    }
}

TEST_F(AnimatedObjTest, NoCursorIsAskedForWhileASeparateWindowShutsTheObjectOut)
{
    // The box's second state opens a separate window; the click below moves the box into it.
    const auto box = make_cycling_dyn_obj(
        "box", "box1", {dyn_state("box_shut.png", spot(600, 500)), dyn_state("box_inside.png", spot(600, 500), true)});

    file_animated("clock", clock_states());
    auto obj = make("clock");
    const Vector2 over = obj->position().pos() + Vector2{5, 5};
    ASSERT_EQ(hover_kind(*obj, over), cursor_lock_open);
    ASSERT_TRUE(box->on_click());
    ASSERT_EQ(game().dyn_obj_in_separate_window().lock(), box);
    // The separate window only hides the cursor; the object itself could still animate.
    EXPECT_TRUE(obj->can_animate());
    EXPECT_EQ(hover_kind(*obj, over), cursor_none);
}

TEST_F(AnimatedObjTest, TheAnimationEndsOnTheFirstUpdateAtItsEndTime)
{
    file_animated("clock", clock_states());
    auto obj = make("clock");
    // Trace: the level time is 10, so the click sets the end time to 10 + 2 = 12.
    game().update(10.0f);
    ASSERT_EQ(game().level_time(), 10.0f);
    ASSERT_TRUE(obj->on_click());
    EXPECT_EQ(obj->end_time(), 12.0f);

    // At 11.5 the animation still plays, the state is unchanged and no key exists yet.
    game().update(1.5f);
    EXPECT_TRUE(obj->animating());
    EXPECT_EQ(obj->animation().current, 0);
    EXPECT_EQ(obj->presentation_name(), "");
    EXPECT_TRUE(objs_named(game(), "key").empty());

    // At exactly 12 the animation ends, the state moves to 1, its presentation shows and the first
    // state's key appears.
    game().update(0.5f);
    ASSERT_EQ(game().level_time(), 12.0f);
    EXPECT_FALSE(obj->animating());
    EXPECT_EQ(obj->animation().current, 1);
    EXPECT_EQ(obj->presentation_name(), "clock_open.png");
    EXPECT_EQ(objs_named(game(), "key").size(), 1u);
}

TEST_F(AnimatedObjTest, AClickDuringTheAnimationStartsItAgain)
{
    file_animated("clock", clock_states());
    auto obj = make("clock");
    // Trace: the first click would end at 2; the second click at 1.5 restarts it to end at 1.5 + 2
    // = 3.5.
    ASSERT_TRUE(obj->on_click());
    game().update(1.5f);
    ASSERT_TRUE(obj->on_click());
    EXPECT_EQ(obj->end_time(), 3.5f);
    // At 2.0, the first click's end time, it still plays; at 3.5 it ends, with one key and not
    // two.
    game().update(0.5f);
    EXPECT_TRUE(obj->animating());
    game().update(1.5f);
    EXPECT_FALSE(obj->animating());
    EXPECT_EQ(obj->animation().current, 1);
    EXPECT_EQ(objs_named(game(), "key").size(), 1u);
}

// ---- the new object -----------------------------------------------------------------------------

TEST_F(AnimatedObjTest, TheNewObjectSitsOneLevelAboveMovedByTheDelta)
{
    struct Case {
        const char* what;
        std::int32_t level;
        std::int32_t new_level;
    };
    // The new object goes one level up, but at the highest int32 level it stays there instead of
    // overflowing.
    const Case cases[] = {
        {"an ordinary level", 1000, 1001},
        {"the highest level", std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
    };
    file_animated("clock", clock_states());
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The position carries a level and a presentation name; the key's expected position below
        // copies both and changes only the point and the level.
        Position where = spot(x, 100);
        where.set_level(c.level);
        where.set_presentation_name("clock_shut.png");
        auto obj = make("clock", where);
        x += 200;
        creator().clear_actions();
        play(*obj);

        const auto key = obj->created()[0].obj.lock();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->name(), "key");
        Position expected = where;
        // The first state's delta moves the key 15 right and 5 up from the clock.
        expected.set_pos(where.pos() + Vector2{15, -5});
        expected.set_level(c.new_level);
        EXPECT_EQ(key->position(), expected);
        EXPECT_EQ(key->title(), "menu/objs/clock");
        EXPECT_EQ(key->offset(), (Vector2{3, 4}));
        EXPECT_FALSE(key->light_on());
        // The key's placement keeps the parent's title and offset but is unlit, names no dynamic
        // object and has index -1.
        EXPECT_EQ(key->placement(), logic::ObjPlacement("key", "menu/objs/clock", {3, 4}, expected, "", {}, false, -1));
        // The clock has no dynamic owner, so the key has none either.
        EXPECT_TRUE(key->owner().expired());
        EXPECT_EQ(key->game(), &game());
        // The new object is announced to the creator and added to the game's list.
        EXPECT_EQ(creator().added().back().lock(), key);
        EXPECT_NE(std::find(game().objs().begin(), game().objs().end(), key), game().objs().end());

        // Counts are kept per state: only the first state has made its object.
        EXPECT_EQ(obj->created()[0].count, 1);
        EXPECT_EQ(obj->created()[1].count, 0);
        // The parent did not move.
        EXPECT_EQ(obj->position(), where);
    }
}

TEST_F(AnimatedObjTest, AfterTheLastStateTheFirstComesBackWithoutASecondObject)
{
    file_animated("clock", clock_states());
    auto obj = make("clock");
    // First play: state 1 with the key. Second play: the states wrap back to 0. Third play: state
    // 1 again, but no second key, because state 0's count is already 1.
    play(*obj);
    ASSERT_EQ(objs_named(game(), "key").size(), 1u);
    // The player takes the key: the state still made its object once.
    take(objs_named(game(), "key").front());
    ASSERT_TRUE(objs_named(game(), "key").empty());

    play(*obj);
    EXPECT_EQ(obj->animation().current, 0);
    EXPECT_EQ(obj->presentation_name(), "clock_shut.png");
    play(*obj);
    EXPECT_EQ(obj->animation().current, 1);
    EXPECT_TRUE(objs_named(game(), "key").empty());
    EXPECT_EQ(obj->created()[0].count, 1);
    EXPECT_EQ(obj->created()[1].count, 0);
}

TEST_F(AnimatedObjTest, DisableParentWaitsUntilTheNewObjectIsGone)
{
    struct Case {
        const char* what;
        std::int32_t limitation;
        bool blocked;
    };
    const Case cases[] = {
        {"none", AnimatedObjData::limitation_none, false},
        {"disable_parent", AnimatedObjData::limitation_disable_parent, true},
    };
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("clock_") + c.what;
        file_animated(name, clock_states(c.limitation));
        // Both cases play the first state, so each has a live key before the checks.
        auto obj = make(name, spot(x, 100));
        x += 200;
        play(*obj);
        EXPECT_EQ(obj->limitation(), c.limitation);
        std::weak_ptr<logic::MaterialObj> key = obj->created()[0].obj;
        ASSERT_FALSE(key.expired());

        // With disable_parent, the live key blocks the clock: it cannot animate, asks for no
        // cursor and refuses clicks.
        EXPECT_EQ(obj->can_animate(), !c.blocked);
        EXPECT_EQ(hover_kind(*obj, obj->position().pos() + Vector2{5, 5}), c.blocked ? cursor_none : cursor_lock_open);
        creator().clear_actions();
        if (c.blocked) {
            EXPECT_FALSE(obj->on_click());
            EXPECT_FALSE(obj->animating());
            EXPECT_TRUE(creator().actions().empty());
            EXPECT_EQ(obj->presentation_name(), "clock_open.png");
            // Once the key is taken and its weak pointer expires, the clock may animate again.
            take(key.lock());
            ASSERT_TRUE(key.expired());
            EXPECT_TRUE(obj->can_animate());
            creator().clear_actions();
        }
        // Either way the click now plays, sending exactly one animation action.
        EXPECT_TRUE(obj->on_click());
        EXPECT_EQ(sent(logic::action_animation), 1);
    }
}

TEST_F(AnimatedObjTest, AnObjectOfADynamicObjectHandsTheOwnerOnMoved)
{
    // The chest's two states put it in different places; the clock below follows it with one
    // position per chest state.
    const auto chest = make_cycling_dyn_obj(
        "chest", "chest1", {dyn_state("chest_shut.png", spot(500, 500)), dyn_state("chest_open.png", spot(500, 400))});

    file_animated("clock", clock_states());
    logic::ObjPlacement placement = placement_of("clock", spot(100, 100));
    // The placement ties the clock to the chest by its id and lists one clock position per chest
    // state.
    placement.dyn_obj_name = "chest1";
    placement.positions = {spot(100, 100), spot(100, 50)};
    auto obj = std::dynamic_pointer_cast<AnimatedObj>(logic::create_material_obj(game(), placement));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->positions(), placement.positions);
    play(*obj);

    const auto keys = objs_named(game(), "key");
    ASSERT_EQ(keys.size(), 1u);
    const auto& key = keys.front();
    // The key inherits the chest as its owner, along with its id.
    EXPECT_EQ(key->owner().lock(), chest);
    EXPECT_EQ(key->placement().dyn_obj_name, "chest1");
    // The owner positions are the clock's, (100, 100) and (100, 50), each moved by (15, -5) and
    // one level up.
    Position first = spot(115, 95);
    first.set_level(1001);
    Position second = spot(115, 45);
    second.set_level(1001);
    EXPECT_EQ(key->owner_positions(), (std::vector<Position>{first, second}));
    // Following the owner keeps the key beside the clock, not on it.
    game().update(0.0f);
    EXPECT_EQ(key->position(), first);
    // The click moves the chest to its second state; the next update carries both the clock and
    // the key to their second positions.
    chest->on_click();
    game().update(0.0f);
    EXPECT_EQ(key->position(), second);
    EXPECT_EQ(obj->position(), spot(100, 50));
}

TEST_F(AnimatedObjTest, AStateNamingAnUnknownObjectStillAdvances)
{
    // No catalogue data is filed as "unicorn", so the first state's object cannot be made.
    file_animated("clock", {state("clock_shut.png", "opening", 1.0f, "unicorn"), state("clock_open.png", "", 0.0f)});
    auto obj = make("clock");
    const std::size_t announced = creator().added().size();
    play(*obj);
    // The state still moves on, but nothing is counted, linked or announced, and the failure is
    // written to the log.
    EXPECT_EQ(obj->animation().current, 1);
    EXPECT_EQ(obj->presentation_name(), "clock_open.png");
    EXPECT_EQ(obj->created()[0].count, 0);
    EXPECT_TRUE(obj->created()[0].obj.expired());
    EXPECT_EQ(creator().added().size(), announced);
    EXPECT_TRUE(objs_named(game(), "unicorn").empty());
    EXPECT_NE(log_lines().find("Cannot create object 'unicorn'"), std::string::npos) << log_lines();
}

TEST_F(AnimatedObjTest, ANewObjectTheScreenRefusesLeavesNothingBehind)
{
    file_animated("clock", clock_states());
    // A creator that refuses to load "key" replaces the world's for this game; it is kept in the
    // fixture so it outlives the game.
    m_refusing =
        std::make_unique<test_world::RefusingGameCreator>(m_world->sender, m_world->data, work_path("levels") + "/test");
    m_refusing->refuse("key");
    m_refusing->set_campaign_data(&m_world->campaign);
    game().init(*m_refusing);
    auto obj = make("clock");
    // The bonuses of a level without bonus parameters leave at the first step.
    game().update(0.0f);
    // The list after the first update is the baseline for each failed creation.
    const std::size_t listed = game().objs().size();

    // Each pass through the state tries again, and each failure leaves the list as it was.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // A refused key leaves the count at 0, so the next pass through state 0 tries again.
        play(*obj);
        EXPECT_EQ(obj->animation().current, 1);
        EXPECT_TRUE(objs_named(game(), "key").empty());
        EXPECT_EQ(game().objs().size(), listed);
        EXPECT_EQ(obj->created()[0].count, 0);
        EXPECT_TRUE(obj->created()[0].obj.expired());
        play(*obj);
        EXPECT_EQ(obj->animation().current, 0);
    }
    // The screen's refusal is not swallowed silently.
    EXPECT_NE(log_lines().find("The animated object \"clock\" could not create \"key\": cannot load key.png"),
              std::string::npos)
        << log_lines();
}

// ---- stream form --------------------------------------------------------------------------------

TEST_F(AnimatedObjTest, StreamFormAfterTheMaterialPart)
{
    file_animated("clock", clock_states());
    auto obj = make("clock");
    // Trace: the level time is 4; the first play runs 2 s to level time 6 and moves to state 1;
    // the click starts its 1 s animation, ending at 7.
    game().update(4.0f);
    play(*obj);
    ASSERT_TRUE(obj->on_click());
    ASSERT_EQ(obj->end_time(), 7.0f);

    logic_bytes::Output material;
    obj->MaterialObj::write(material.out);
    logic_bytes::Output states;
    obj->animation().write(states.out);
    // The key as the stream stores it, once met: a stream of its own holds the same record.
    logic_bytes::Output key;
    velko::io::write_shared_ptr(key.out, obj->created()[0].obj.lock());
    logic_bytes::Output written;
    obj->write(written.out);

    using namespace logic_bytes;
    // The second state's created entry has no object and is written as these eight zero bytes.
    const std::string null_pointer(8, '\0');
    // Version, presentation (none while animating), states, created entries, animating, end time,
    // limitation.
    EXPECT_EQ(written.bytes(), material.bytes() + u8(0) + str("") + states.bytes() + u32(2) + key.bytes() + i32(1) +
                                   null_pointer + i32(0) + u8(1) + f32(7.0f) + i32(0));
}

TEST_F(AnimatedObjTest, MidAnimationSaveEndsAtTheSameLevelTimeAfterTheRestore)
{
    file_animated("clock", clock_states(AnimatedObjData::limitation_disable_parent));
    auto obj = make("clock");
    // Trace: the first play makes the key and ends at 2; the key is taken; the second play wraps
    // to state 0 at 3; then the level time reaches 10 and the click sets the end time to 12; after
    // one more update it is saved at 11.
    play(*obj);
    // The key is taken: the second state may play.
    take(objs_named(game(), "key").front());
    play(*obj);
    game().update(7.0f);
    ASSERT_EQ(game().level_time(), 10.0f);
    ASSERT_TRUE(obj->on_click());  // the first state again, which made its key already
    game().update(1.0f);

    logic::Game restored_game;
    ASSERT_NO_FATAL_FAILURE(save_and_restore(restored_game));
    const std::shared_ptr<AnimatedObj> restored = animated_in(restored_game);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->game(), &restored_game);
    EXPECT_TRUE(restored->animating());
    // The restore keeps the absolute end time, so 0.5 s more gives 11.5, still playing, and
    // another 0.5 s ends it exactly at 12.
    EXPECT_EQ(restored->end_time(), 12.0f);
    EXPECT_EQ(restored->animation(), obj->animation());
    EXPECT_EQ(restored->limitation(), AnimatedObjData::limitation_disable_parent);
    ASSERT_EQ(restored->created().size(), 2u);
    // The first state's count survives the restore while its object stays gone, so ending in state
    // 1 creates no new key.
    EXPECT_EQ(restored->created()[0].count, 1);
    EXPECT_TRUE(restored->created()[0].obj.expired());

    restored_game.update(0.5f);
    EXPECT_TRUE(restored->animating());
    restored_game.update(0.5f);
    ASSERT_EQ(restored_game.level_time(), 12.0f);
    EXPECT_FALSE(restored->animating());
    EXPECT_EQ(restored->animation().current, 1);
    EXPECT_EQ(restored->presentation_name(), "clock_open.png");
    EXPECT_TRUE(objs_named(restored_game, "key").empty());
    // The object of the saved game is untouched.
    EXPECT_TRUE(obj->animating());
}

TEST_F(AnimatedObjTest, ARestoredNewObjectIsTheOneOfTheRestoredLevel)
{
    file_animated("clock", clock_states(AnimatedObjData::limitation_disable_parent));
    auto obj = make("clock");
    play(*obj);

    logic::Game restored_game;
    // The stream keeps what it read alive while it lives: it is gone before the checks.
    ASSERT_NO_FATAL_FAILURE(save_and_restore(restored_game));
    const std::shared_ptr<AnimatedObj> restored = animated_in(restored_game);
    ASSERT_TRUE(restored);
    std::weak_ptr<logic::MaterialObj> key;
    {
        const auto keys = objs_named(restored_game, "key");
        ASSERT_EQ(keys.size(), 1u);
        key = keys.front();
    }
    // The restored created entry points at the restored level's key, which keeps blocking the
    // clock under disable_parent.
    EXPECT_EQ(restored->created()[0].obj.lock(), key.lock());
    // Still blocked by its key, until the player takes it.
    EXPECT_FALSE(restored->can_animate());
    // Taking the key in the restored game expires it and unblocks the clock.
    restored_game.take_obj(*key.lock());
    restored_game.remove_pending_objs();
    EXPECT_TRUE(key.expired());
    EXPECT_TRUE(restored->can_animate());
}

TEST_F(AnimatedObjTest, ADamagedStateIndexRefusesTheRestoredLevel)
{
    // Set up by hand, past the checks of creation.
    AnimatedObjData data;
    data.states.states = clock_states();
    // Index 2 names no state among the two; set_animation takes it unchecked, and the catalogue
    // still holds a sound "clock".
    data.states.current = 2;
    auto obj = std::make_shared<AnimatedObj>();
    obj->set_animation(data);
    obj->set_name("clock");
    obj->set_position(spot(100, 100));
    file_animated("clock", clock_states());
    game().append_obj(obj);

    logic::Game restored_game;
    // The save succeeds and the restore refuses, naming the object and the bad index, and leaves
    // the game unstarted and with no objects.
    const std::string message =
        test_support::error_text<std::runtime_error>([&] { save_and_restore(restored_game); });
    EXPECT_NE(message.find("\"clock\""), std::string::npos) << message;
    EXPECT_NE(message.find("state 2 names none of its 2 states"), std::string::npos) << message;
    EXPECT_FALSE(restored_game.started());
    EXPECT_TRUE(restored_game.objs().empty());
}

TEST_F(AnimatedObjTest, ReadingRefusesIndexesAndCreatedEntriesThatDoNotFitTheStates)
{
    file_animated("clock", clock_states());
    auto obj = make("clock");
    logic_bytes::Output material;
    obj->MaterialObj::write(material.out);

    using namespace logic_bytes;
    // Serialises a States record with the given states and index, for splicing into hand-made
    // object bytes.
    const auto states_bytes = [](std::vector<AnimatedObjData::State> states, std::int32_t current) {
        AnimatedObjData::States record;
        record.states = std::move(states);
        record.current = current;
        Output output;
        record.write(output.out);
        return output.bytes();
    };
    // A created entry with no object and a count of 0.
    const std::string entry = std::string(8, '\0') + i32(0);
    // The fields after the entries: not animating, end time 0 and limitation 0.
    const std::string tail = u8(0) + f32(0) + i32(0);
    struct Case {
        const char* what;
        std::string bytes;
        std::string fragment;  // empty: read without an error
    };
    const Case cases[] = {
        {"sound", states_bytes(clock_states(), 1) + u32(2) + entry + entry, ""},
        {"index past the states", states_bytes(clock_states(), 2) + u32(2) + entry + entry,
         "state 2 names none of its 2 states"},
        {"negative index", states_bytes(clock_states(), -1) + u32(2) + entry + entry,
         "state -1 names none of its 2 states"},
        {"no states", states_bytes({}, 0) + u32(0), "state 0 names none of its 0 states"},
        {"fewer created entries", states_bytes(clock_states(), 0) + u32(1) + entry,
         "1 created entries for its 2 states"},
        {"more created entries", states_bytes(clock_states(), 0) + u32(3) + entry + entry + entry,
         "3 created entries for its 2 states"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The object's bytes: its material part, the version byte, the presentation name, the
        // case's states and entries, then the tail.
        Input input(material.bytes() + u8(0) + str("clock_open.png") + c.bytes + tail);
        AnimatedObj target;
        const std::string message = test_support::error_text<std::runtime_error>([&] { target.read(input.in); });
        if (c.fragment.empty()) {
            // error_text returns this text when the call throws nothing.
            EXPECT_EQ(message, "<no exception>");
            EXPECT_EQ(target.presentation_name(), "clock_open.png");
            EXPECT_EQ(target.animation().current, 1);
            EXPECT_EQ(target.created().size(), 2u);
            continue;
        }
        // A refusal names the object and says which index or entry count fails to match the
        // states.
        EXPECT_NE(message.find("\"clock\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
}

} } // namespace
