/*
 * Tests material objects of the game logic: light sources switched by clicks and the cursor they
 * request while hovered, following the state of an owning dynamic object, bounding rectangles
 * through window and plane offsets, the stream form and its round trip, creation of static,
 * dynamic and bonus objects, and places tied to dynamic objects. Each fixture test runs on a fresh
 * GameTestWorld built in SetUp, with the C runtime generator reseeded to 1. Checks read the game's
 * object list, the creator's recorded actions and announced objects, the campaign's key entries,
 * and the expectation lines of the log. Parameterised suites take one case struct per row and
 * print only its name.
 */
#include "logic/objects/MaterialObj.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Factory.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/bonuses/BonusGoodClicks.h"
#include "logic/bonuses/BonusGroup.h"
#include "logic/bonuses/BonusWithoutTips.h"
#include "logic/level/DynObjDesc.h"
#include "logic/objects/DynamicObj.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/ObjCreation.h"
#include "logic/catalogue/ObjData.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/Place.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/objects/StaticObj.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::BoxF;
using logic::DynamicObj;
using logic::MaterialObj;
using logic::ObjPlacement;
using logic::Place;
using logic::Position;
using velko::math::Vector2;

// Tests store this as the cursor kind before an update and compare after it; if it is still there,
// no object asked for a cursor.
constexpr std::int32_t no_request = -1;

// Reorders the arguments into the Position constructor's order (window, plane, point, level) and
// always passes true last; window and plane default to 0, the only window and plane of the simple
// level.
Position pos_at(float x, float y, std::int32_t level = 0, std::int32_t window = 0, std::int32_t plane = 0)
{
    return Position(window, plane, Vector2{x, y}, level, true);
}

// Only the name and position are set; every other field keeps the ObjPlacement default until a
// test overrides it.
ObjPlacement placement_of(const std::string& name, const Position& position)
{
    ObjPlacement placement;
    placement.obj_name = name;
    placement.position = position;
    return placement;
}

// A shape whose screen box the test chooses.
class FixedShape : public logic::Shape {
public:
    // Both bounds and visible_box return the box given here, so the bounding-rect tests see
    // exactly this box before any window or plane offset is applied.
    explicit FixedShape(BoxF box) : m_box(box) {}
    bool is_ready() const override { return true; }
    BoxF bounds() const override { return m_box; }
    BoxF visible_box() const override { return m_box; }
    // Hit testing always answers no and map_point returns the zero vector; only the bounding-rect
    // tests use this shape, and they never hit-test.
    bool contains(Vector2) const override { return false; }
    Vector2 map_point(Vector2) const override { return {}; }
    void release() override {}

private:
    BoxF m_box;
};

// A test object whose shape the test hands over.
class ShapedObj : public test_world::TestObj {
public:
    using TestObj::TestObj;
    // Replaces the stored shape directly, bypassing the screen's shape function, so the test
    // decides the box.
    void set_shape(std::shared_ptr<logic::Shape> shape) { m_shape = std::move(shape); }
};

// Records, when the screen is asked for an object's shape, whether that object was announced
// already.
class OrderCreator : public test_world::TestGameCreator {
public:
    using TestGameCreator::TestGameCreator;

    // Wraps the base creator's shape function. Before delegating, it records whether the last
    // entry of added() is the very object being shaped. The pointer is cast to logic::Obj* so that
    // it can be compared with the locked weak pointer, and an empty added list counts as not
    // announced.
    ObjShapeFunc obj_shape_func() override
    {
        ObjShapeFunc base = TestGameCreator::obj_shape_func();
        return [this, base](MaterialObj* obj) {
            const bool announced = !added().empty() && added().back().lock().get() == static_cast<logic::Obj*>(obj);
            announced_at_shape.push_back(announced);
            return base(obj);
        };
    }

    // One entry per shape request, in request order; the announcement test reads only the last
    // one.
    std::vector<bool> announced_at_shape;
};

class ObjTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // A new world for every test, so objects, actions and key entries never carry over from
        // one test to the next.
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"));
        // The game seeded the generator from the clock.
        platform::crt_srand(1);
    }

    void TearDown() override
    {
        // The world is destroyed before the base fixture tears down, which is the reverse of the
        // order used in SetUp.
        m_world.reset();
        FreshLogTest::TearDown();
    }

    test_world::GameTestWorld& world() { return *m_world; }
    logic::Game& game() { return m_world->game; }

    // Recomputed from the whole log text on each call, keeping only its expectation lines.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }
    // Only what is logged from now on counts for new_expectations.
    void mark_log() { m_mark = expectations().size(); }
    // Slices the expectation text at the character count saved by mark_log. For example, with 25
    // characters saved, it returns everything from index 25 on. A mark beyond the current length
    // makes substr throw std::out_of_range.
    std::string new_expectations() const { return expectations().substr(m_mark); }

    // Gives the presentation of the catalogue object a light source.
    void give_light(const std::string& obj_name, const std::string& turn_on_key, bool turn_off_available)
    {
        // Finds the object's catalogue data by name, then its presentation by the data's
        // presentation name. ASSERT_TRUE inside a void helper returns only from the helper, so the
        // calling test carries on.
        const auto presentation = world().data.presentation(world().data.data(obj_name)->presentation_name());
        ASSERT_TRUE(presentation);
        // A new light source replaces any earlier one on the shared presentation record in the
        // world's catalogue.
        auto light = std::make_shared<logic::PresentationData::LightSource>();
        light->turn_on_obj_key = turn_on_key;
        light->turn_off_available = turn_off_available;
        presentation->light_source = light;
    }

    // A dynamic object of the game, made from a description with one empty-movement state per
    // position; its object data is filed as cyclic.
    std::shared_ptr<DynamicObj> make_dyn_obj(const std::string& id, const std::string& name,
                                             const std::vector<Position>& positions)
    {
        // The data is filed under the name before create_dyn_obj runs. The description's id is a
        // separate string, and owners and places look objects up by that id.
        auto data = std::make_shared<logic::DynamicObjData>();
        data->name = name;
        world().data.contents().objs[name] = data;
        logic::DynObjDesc desc;
        desc.name = name;
        desc.id = id;
        for (std::size_t index = 0; index < positions.size(); ++index) {
            logic::DynObjState state;
            // Files are named after the data name and state index, for example "chest_data0.png"
            // and "chest_data1.png" for two positions.
            state.file_name = name + std::to_string(index) + ".png";
            state.position = positions[index];
            desc.states.push_back(state);
        }
        return logic::create_dyn_obj(game(), desc);
    }

    // Held by pointer so that TearDown can destroy the world at a chosen point.
    std::unique_ptr<test_world::GameTestWorld> m_world;
    // Character count of the expectation text at the last mark_log, zero until one is made.
    std::size_t m_mark = 0;
};

// ---------------------------------------------------------------------------------------------
// Light sources: clicks.

struct ClickCase {
    // has_light decides whether the lamp's presentation gets a light source, configured by key and
    // turn_off_available. start_on is the placement's light state and held is the campaign's key
    // entries before the click. used, on_after and held_after are the expected outcomes.
    const char* name;
    bool has_light;
    std::string key;
    bool turn_off_available;
    bool start_on;
    logic::KeyEntries held;
    bool used;
    bool on_after;
    logic::KeyEntries held_after;
};

// googletest finds this overload through argument-dependent lookup and prints only the case name
// in failure messages.
void PrintTo(const ClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class LightClickTest : public ObjTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LightClickTest, SwitchesAndReportsOnlyRealChanges)
{
    const ClickCase& c = GetParam();
    if (c.has_light)
        give_light("lamp", c.key, c.turn_off_available);
    world().campaign.key_entries = c.held;
    ObjPlacement placement = placement_of("lamp", pos_at(100, 100));
    placement.light_on = c.start_on;
    const auto lamp = logic::create_material_obj(game(), placement);
    // Actions recorded while the lamp was created are dropped, so only what the click records is
    // checked.
    world().creator.clear_actions();

    EXPECT_EQ(lamp->on_click(), c.used);
    EXPECT_EQ(lamp->light_on(), c.on_after);
    EXPECT_EQ(world().campaign.key_entries, c.held_after);
    // A click that is used must record exactly one light-source-change action, and its data must
    // point back at this lamp.
    if (c.used) {
        ASSERT_EQ(world().creator.action_types(), std::vector<std::int32_t>{logic::action_light_source_change});
        const auto data = world().creator.actions()[0]->data<logic::GameActionLightSourceChange>();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->obj.lock(), lamp);
    } else {
        EXPECT_TRUE(world().creator.actions().empty());
    }
}

// In key_used_up, the lamp needs key "light" and the campaign holds book 1 and candle 2. The click
// is used and the candle count goes from 2 to 1. In key_not_needed_to_switch_off, switching a lit
// lamp off leaves the single candle untouched. In plain_off_refused, a lit lamp without
// turn_off_available refuses the click and stays on.
INSTANTIATE_TEST_SUITE_P(
    Cases, LightClickTest,
    ::testing::Values(
        ClickCase{"plain_on", true, "", false, false, {}, true, true, {}},
        ClickCase{"plain_off_allowed", true, "", true, true, {}, true, false, {}},
        ClickCase{"plain_off_refused", true, "", false, true, {}, false, true, {}},
        // book carries "paper" only: the candle, carrying "light", is the one used up.
        ClickCase{"key_used_up", true, "light", false, false, {{"book", 1}, {"candle", 2}}, true, true,
                  {{"book", 1}, {"candle", 1}}},
        ClickCase{"key_missing", true, "light", false, false, {{"book", 1}}, false, false, {{"book", 1}}},
        ClickCase{"key_not_needed_to_switch_off", true, "light", true, true, {{"candle", 1}}, true, false,
                  {{"candle", 1}}},
        ClickCase{"no_light_source", false, "", true, false, {}, false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjTest, LightOfUnknownPresentationIgnoresClicksAndHovering)
{
    give_light("lamp", "", true);
    // Built directly with presentation "lamp.png" instead of through create_material_obj, so that
    // the test can later change the presentation name on the object itself.
    auto obj = std::make_shared<test_world::TestObj>("lamp", "lamp.png");
    obj->set_position(pos_at(100, 100));
    game().append_obj(obj);
    // The hash ranger is refreshed after the object is appended and before any update that checks
    // the cursor, as in every hover test here.
    game().hash_ranger().refresh(game(), game().objs());
    world().creator.set_cursor_pos({110, 110});

    // The filed presentation lights up on hovering.
    game().set_cursor_kind(no_request);
    obj->update(0.0f);
    // This first kind must be reached before the presentation changes; that makes the later
    // no_request a result of the unknown presentation alone.
    ASSERT_EQ(game().cursor_kind(), 7);

    // No presentation is filed under "no_such.png", so no light source is found. The test expects
    // no cursor, a refused click, the light still off, and no recorded action.
    obj->set_presentation("no_such.png");
    game().set_cursor_kind(no_request);
    obj->update(0.0f);
    EXPECT_EQ(game().cursor_kind(), no_request);

    world().creator.clear_actions();
    EXPECT_FALSE(obj->on_click());
    EXPECT_FALSE(obj->light_on());
    EXPECT_TRUE(world().creator.actions().empty());
}

// ---------------------------------------------------------------------------------------------
// Light sources: the cursor when hovered.

struct HoverCase {
    // key and turn_off_available configure the light, lit is the placement's light state, and
    // holds_candle gives the campaign one candle. over puts the cursor on or off the lamp, and
    // kind is the expected cursor kind after one update.
    const char* name;
    std::string key;
    bool turn_off_available;
    bool lit;
    bool holds_candle;
    bool over;
    std::int32_t kind;
};

void PrintTo(const HoverCase& c, std::ostream* out)
{
    *out << c.name;
}

class LightHoverTest : public ObjTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(LightHoverTest, RequestsTheCursorOfWhatAClickWouldDo)
{
    const HoverCase& c = GetParam();
    give_light("lamp", c.key, c.turn_off_available);
    if (c.holds_candle)
        world().campaign.key_entries = {{"candle", 1}};
    ObjPlacement placement = placement_of("lamp", pos_at(100, 100));
    placement.light_on = c.lit;
    const auto lamp = logic::create_material_obj(game(), placement);
    game().hash_ranger().refresh(game(), game().objs());
    // (120, 130) lies over the lamp placed at (100, 100), and (500, 500) lies away from it.
    world().creator.set_cursor_pos(c.over ? Vector2{120, 130} : Vector2{500, 500});
    game().set_cursor_kind(no_request);

    lamp->update(0.0f);

    EXPECT_EQ(game().cursor_kind(), c.kind);
    // Hovering uses nothing up.
    EXPECT_EQ(world().campaign.key_entries.size(), c.holds_candle ? 1u : 0u);
    EXPECT_EQ(lamp->light_on(), c.lit);
}

// unlit_key_held and unlit_key_missing share the key "light" and differ only in whether a candle
// is held. lit_cannot_switch_off asks for nothing because a lit lamp cannot be switched off there.
INSTANTIATE_TEST_SUITE_P(Cases, LightHoverTest,
                         ::testing::Values(HoverCase{"unlit_no_key_needed", "", false, false, false, true, 7},
                                           HoverCase{"unlit_key_held", "light", false, false, true, true, 2},
                                           HoverCase{"unlit_key_missing", "light", false, false, false, true,
                                                     no_request},
                                           HoverCase{"lit_can_switch_off", "", true, true, false, true, 8},
                                           HoverCase{"lit_cannot_switch_off", "", false, true, false, true,
                                                     no_request},
                                           HoverCase{"not_under_cursor", "", true, false, false, false,
                                                     no_request}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjTest, OnlyTheTopObjectUnderTheCursorRequestsACursor)
{
    give_light("lamp", "", true);
    // The lamp sits on level 1 and the globe on level 5. At (155, 155) both are under the cursor
    // and the globe is on top, so the lamp's update must request nothing even though it has a
    // light source.
    const auto lamp = logic::create_material_obj(game(), placement_of("lamp", pos_at(100, 100, 1)));
    const auto globe = logic::create_material_obj(game(), placement_of("globe", pos_at(150, 150, 5)));
    game().hash_ranger().refresh(game(), game().objs());
    world().creator.set_cursor_pos({155, 155});
    game().set_cursor_kind(no_request);

    lamp->update(0.0f);
    EXPECT_EQ(game().cursor_kind(), no_request);

    // Far off the globe, but still on the lamp.
    world().creator.set_cursor_pos({101, 101});
    lamp->update(0.0f);
    EXPECT_EQ(game().cursor_kind(), 7);
}

// ---------------------------------------------------------------------------------------------
// Following the owner's states.

TEST_F(ObjTest, FollowsTheOwnersStateOnTheNextUpdate)
{
    // The placement position is on level 0, while the owner positions are on level 1. The first
    // update moving the book to level 1 therefore shows that it took the owner position for state
    // 0.
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40)});
    ObjPlacement placement = placement_of("book", pos_at(12, 12));
    placement.dyn_obj_name = "chest";
    // One owner position per chest state, in state order.
    placement.positions = {pos_at(12, 12, 1), pos_at(302, 42, 1)};
    const auto book = logic::create_material_obj(game(), placement);
    ASSERT_EQ(book->owner().lock(), chest);

    book->update(0.0f);
    EXPECT_EQ(book->position(), pos_at(12, 12, 1));

    chest->next_state();
    ASSERT_EQ(chest->status().index, 1);
    EXPECT_EQ(book->position(), pos_at(12, 12, 1));  // not before its own update
    book->update(0.0f);
    // State index 1 selects the second owner position, (302, 42) on level 1.
    EXPECT_EQ(book->position(), pos_at(302, 42, 1));
}

TEST_F(ObjTest, KeepsItsPositionWhenTheOwnerIsGoneOrHasNoPositionForItsState)
{
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40)});
    const auto book = logic::create_material_obj(game(), placement_of("book", pos_at(50, 60)));

    // Fewer owner positions than states (a damaged save): the state without one is skipped.
    book->set_owner(chest, {pos_at(12, 12)});
    // The chest is now in state 1, but only one owner position was given, so the update leaves the
    // book at (50, 60).
    chest->next_state();
    ASSERT_EQ(chest->status().index, 1);
    book->update(0.0f);
    EXPECT_EQ(book->position(), pos_at(50, 60));

    // An owner that expired.
    {
        // The only strong reference lives in this block, so once the block ends the book's owner
        // pointer has expired.
        auto gone = std::make_shared<DynamicObj>();
        book->set_owner(gone, {pos_at(1, 1), pos_at(2, 2)});
    }
    book->update(0.0f);
    // An expired owner leaves the position untouched, just like the missing state position above.
    EXPECT_EQ(book->position(), pos_at(50, 60));
}

// ---------------------------------------------------------------------------------------------
// Bounding rectangles.

TEST_F(ObjTest, BoundingRectTakesTheShapeBoxThroughWindowAndPlane)
{
    std::string level = test_world::simple_level_xml();
    const std::string window = "<window0 position=\"0;0\"";
    // This relies on the simple level text containing this exact window opening; if it did not,
    // find would return npos and replace would throw.
    level.replace(level.find(window), window.size(), "<window0 position=\"100;50\"");
    test_world::GameTestWorld offset(work_path("offset"), test_world::default_catalogue(), level);
    ASSERT_EQ(offset.game.windows().size(), 1u);
    ASSERT_EQ(offset.game.planes().size(), 1u);
    // The plane's position is set after the level is read, so only the window offset comes from
    // the level text.
    offset.game.planes().at(0)->set_position({-188, 0});

    auto obj = std::make_shared<ShapedObj>("lamp", "lamp.png");
    obj->attach(&offset.game);
    obj->set_position(pos_at(0, 0));
    obj->set_shape(std::make_shared<FixedShape>(BoxF{150, 80, 214, 144}));

    // Each coordinate has the window and plane positions subtracted. For x: 150 - 100 - (-188) =
    // 238. For y: 80 - 50 - 0 = 30. The 64 by 64 size is kept.
    EXPECT_EQ(obj->bounding_rect(), (BoxF{238, 30, 302, 94}));
}

TEST_F(ObjTest, BoundingRectIsZeroWithoutShapeOrForAWindowOrPlaneTheLevelLacks)
{
    ASSERT_EQ(game().windows().size(), 1u);
    ASSERT_EQ(game().planes().size(), 1u);
    // A fresh object per call, attached to the fixture's game and given the same fixed box, so
    // only the position's window and plane decide the result.
    const auto check = [&](const Position& position, bool expect_box) {
        auto obj = std::make_shared<ShapedObj>("lamp", "lamp.png");
        obj->attach(&game());
        obj->set_position(position);
        obj->set_shape(std::make_shared<FixedShape>(BoxF{10, 20, 40, 60}));
        const BoxF box = obj->bounding_rect();
        if (expect_box)
            EXPECT_EQ(box, (BoxF{10, 20, 40, 60})) << position.window() << "/" << position.plane();
        else
            EXPECT_EQ(box, BoxF{}) << position.window() << "/" << position.plane();
    };
    check(pos_at(0, 0, 0, 0, 0), true);
    // Window 1 and window -1 are outside the single window the level has, and planes 1 and -1
    // likewise, so each gives the empty box.
    check(pos_at(0, 0, 0, 1, 0), false);
    check(pos_at(0, 0, 0, -1, 0), false);
    check(pos_at(0, 0, 0, 0, 1), false);
    check(pos_at(0, 0, 0, 0, -1), false);

    // No shape from the screen.
    world().creator.set_shape_size(0, 0);
    const auto bare = logic::create_material_obj(game(), placement_of("lamp", pos_at(100, 100)));
    EXPECT_FALSE(bare->shape());
    EXPECT_EQ(bare->bounding_rect(), BoxF{});

    // A 64 x 64 rectangle from the screen, then detached.
    world().creator.set_shape_size(64, 64);
    const auto shaped = logic::create_material_obj(game(), placement_of("lamp", pos_at(100, 100)));
    // In this world window 0 and plane 0 add no offset, so the 64 by 64 shape at (100, 100) ends
    // at (164, 164).
    EXPECT_EQ(shaped->bounding_rect(), (BoxF{100, 100, 164, 164}));
    shaped->detach();
    // Once detached, the object has no shape and the bounding rectangle falls back to the empty
    // box.
    EXPECT_EQ(shaped->bounding_rect(), BoxF{});
}

// ---------------------------------------------------------------------------------------------
// Stream form.

TEST_F(ObjTest, StreamFormWithoutOwner)
{
    ObjPlacement placement = placement_of("lamp", pos_at(7, 8, 2));
    placement.title = "menu/objs/lamp";
    placement.offset = {3, 4};
    placement.light_on = true;
    const auto lamp = logic::create_material_obj(game(), placement);

    // The position and the placement are written by their own write methods, so the expected bytes
    // stay correct without spelling out their layouts here.
    logic_bytes::Output position_bytes;
    placement.position.write(position_bytes.out);
    logic_bytes::Output placement_bytes;
    placement.write(placement_bytes.out);
    logic_bytes::Output written;
    lamp->write(written.out);

    using namespace logic_bytes;
    // Obj and MaterialObj versions, name, title, offset, position, light, a null owner (object and
    // counter records), no owner positions, the placement, the StaticObj version.
    EXPECT_EQ(written.bytes(), u8(0) + u8(0) + str("lamp") + str("menu/objs/lamp") + floats({3, 4}) +
                                   position_bytes.bytes() + u8(1) + std::string(8, '\0') + i32(0) +
                                   placement_bytes.bytes() + u8(0));
}

// The parameter chooses whether the owning chest is written before the lamp or is reached through
// the lamp's owner record.
class ObjRoundTripTest : public ObjTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ObjRoundTripTest, RestoresFieldsOwnerAndFetchesAShapeAnew)
{
    const bool owner_first = GetParam();
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40)});
    ObjPlacement placement = placement_of("lamp", pos_at(12, 12));
    placement.title = "menu/objs/lamp";
    placement.offset = {-2, 5};
    placement.light_on = true;
    placement.index = 3;
    placement.dyn_obj_name = "chest";
    placement.positions = {pos_at(12, 12, 1), pos_at(302, 42, 1)};
    const auto lamp = logic::create_material_obj(game(), placement);
    ASSERT_TRUE(lamp->shape());

    logic_bytes::Output output;
    const std::vector<logic::ObjPtr> written =
        owner_first ? std::vector<logic::ObjPtr>{chest, lamp} : std::vector<logic::ObjPtr>{lamp, chest};
    for (const auto& obj : written)
        velko::io::write_shared_ptr(output.out, obj);
    // Checked after all the writes, so a failure at any step shows up here.
    ASSERT_TRUE(output.out.usable());

    logic_bytes::Input input(output.bytes());
    std::vector<logic::ObjPtr> read(2);
    for (auto& obj : read)
        velko::io::read_shared_ptr(input.in, obj);
    ASSERT_TRUE(input.in.usable());

    const auto restored_chest = std::dynamic_pointer_cast<DynamicObj>(read[owner_first ? 0 : 1]);
    const auto restored = std::dynamic_pointer_cast<logic::StaticObj>(read[owner_first ? 1 : 0]);
    ASSERT_TRUE(restored_chest);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->owner().lock(), restored_chest);
    EXPECT_EQ(restored_chest->id(), "chest");

    EXPECT_EQ(restored->name(), "lamp");
    EXPECT_EQ(restored->title(), "menu/objs/lamp");
    EXPECT_EQ(restored->offset(), (Vector2{-2, 5}));
    EXPECT_EQ(restored->position(), lamp->position());
    EXPECT_TRUE(restored->light_on());
    EXPECT_EQ(restored->owner_positions(), placement.positions);
    EXPECT_EQ(restored->placement(), placement);
    // Objects read from a stream are not attached, so they have no game and no shape until attach
    // is called.
    EXPECT_EQ(restored->game(), nullptr);
    EXPECT_FALSE(restored->shape());

    restored->attach(&game());
    ASSERT_TRUE(restored->shape());
    // Attaching fetches a new shape from the screen instead of reusing the original lamp's shape.
    EXPECT_NE(restored->shape(), lamp->shape());
    EXPECT_EQ(restored->presentation_name(), "lamp.png");
}

INSTANTIATE_TEST_SUITE_P(Orders, ObjRoundTripTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OwnerFirst" : "OwnerInside"; });

// ---------------------------------------------------------------------------------------------
// Creation.

TEST_F(ObjTest, CreateMaterialObjMakesAStaticObjectAndAppendsIt)
{
    ObjPlacement placement = placement_of("lamp", pos_at(40, 50, 3));
    placement.title = "menu/objs/lamp";
    placement.offset = {1, 2};
    placement.light_on = true;
    placement.index = 2;
    // Counted before creation, to prove that exactly one object is appended and that it is the
    // last.
    const std::size_t before = game().objs().size();

    const auto lamp = logic::create_material_obj(game(), placement);

    ASSERT_TRUE(std::dynamic_pointer_cast<logic::StaticObj>(lamp));
    EXPECT_EQ(lamp->name(), "lamp");
    EXPECT_EQ(lamp->title(), "menu/objs/lamp");
    EXPECT_EQ(lamp->offset(), (Vector2{1, 2}));
    EXPECT_EQ(lamp->position(), pos_at(40, 50, 3));
    EXPECT_TRUE(lamp->light_on());
    EXPECT_EQ(lamp->placement(), placement);
    EXPECT_TRUE(lamp->owner().expired());
    EXPECT_TRUE(lamp->owner_positions().empty());
    EXPECT_EQ(lamp->presentation_name(), "lamp.png");
    // Without an owner, the object has a single position, the placement's own.
    EXPECT_EQ(lamp->positions(), std::vector<Position>{pos_at(40, 50, 3)});
    EXPECT_EQ(lamp->obj_data(), world().data.data("lamp"));

    ASSERT_EQ(game().objs().size(), before + 1);
    EXPECT_EQ(game().objs().back(), lamp);
    EXPECT_EQ(lamp->game(), &game());
    EXPECT_TRUE(lamp->shape());
    ASSERT_FALSE(world().creator.added().empty());
    // Being at the back of the creator's added list shows that the lamp was announced.
    EXPECT_EQ(world().creator.added().back().lock(), lamp);
}

TEST_F(ObjTest, CreateMaterialObjTakesTheOwnerByIdWhenThereIsOne)
{
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40)});
    ObjPlacement placement = placement_of("book", pos_at(12, 12));
    placement.dyn_obj_name = "chest";
    placement.positions = {pos_at(12, 12), pos_at(302, 42)};

    const auto owned = logic::create_material_obj(game(), placement);
    EXPECT_EQ(owned->owner().lock(), chest);
    EXPECT_EQ(owned->owner_positions(), placement.positions);
    // With an owner, the object's positions are the owner positions, one per chest state.
    EXPECT_EQ(owned->positions(), placement.positions);

    // The data name is no id.
    placement.dyn_obj_name = "chest_data";
    const auto orphan = logic::create_material_obj(game(), placement);
    EXPECT_TRUE(orphan->owner().expired());
    // No owner is found, yet the owner positions from the placement are still kept.
    EXPECT_EQ(orphan->owner_positions(), placement.positions);
}

TEST_F(ObjTest, CreateMaterialObjAnnouncesTheObjectBeforeItIsAttached)
{
    // A separate game is built around OrderCreator, because its shape function must be overridden
    // before init runs.
    const std::string level = work_path("order/test");
    logic::GamePacketSender sender;
    const logic::ObjsDataManager data = test_world::read_catalogue(level);
    test_world::write_level(level, test_world::simple_level_xml());
    test_world::TestCampaignData campaign;
    OrderCreator creator(sender, data, level);
    // The campaign data is set before init, which hands the creator to the game.
    creator.set_campaign_data(&campaign);
    logic::Game order_game;
    order_game.init(creator);

    const auto lamp = logic::create_material_obj(order_game, placement_of("lamp", pos_at(1, 1)));
    ASSERT_FALSE(creator.announced_at_shape.empty());
    // When the lamp's shape was requested, the lamp was already the last announced object.
    EXPECT_TRUE(creator.announced_at_shape.back());
    EXPECT_TRUE(lamp->shape());
}

struct RejectCase {
    const char* name;
    std::shared_ptr<logic::ObjData> record;  // filed under "odd"; null files nothing
    std::string message;
};

void PrintTo(const RejectCase& c, std::ostream* out)
{
    *out << c.name;
}

class CreateRejectTest : public ObjTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(CreateRejectTest, RaisesAnErrorNamingTheObjectAndAddsNothing)
{
    const RejectCase& c = GetParam();
    if (c.record) {
        // The record's name is set to match the key it is filed under, so the lookup by "odd"
        // finds it.
        c.record->name = "odd";
        world().data.contents().objs["odd"] = c.record;
    }
    const std::size_t before = game().objs().size();
    // Both counts are taken first; a rejected creation must leave the object list and the
    // announcements unchanged.
    const std::size_t announced = world().creator.added().size();

    EXPECT_EQ(test_support::error_text<std::runtime_error>(
                  [&] { logic::create_material_obj(game(), placement_of("odd", pos_at(1, 1))); }),
              c.message);
    EXPECT_EQ(game().objs().size(), before);
    EXPECT_EQ(world().creator.added().size(), announced);
}

// not_filed files nothing under "odd". dynamic files dynamic data, which create_material_obj
// refuses. animated_without_states files animated data that has no states.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateRejectTest,
    ::testing::Values(
        RejectCase{"not_filed", nullptr, "Cannot create object 'odd': not in the objects data"},
        RejectCase{"dynamic", std::make_shared<logic::DynamicObjData>(), "Cannot create object 'odd' of kind 1"},
        RejectCase{"animated_without_states", std::make_shared<logic::AnimatedObjData>(),
                   "Cannot create object 'odd' of kind 2: it has no animation states"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjTest, CreateDynObjAppliesTheDescription)
{
    logic::DynObjDesc desc;
    desc.name = "chest_data";
    desc.id = "chest";
    logic::DynObjState closed;
    closed.file_name = "closed.png";
    closed.position = pos_at(5, 6);
    logic::DynObjState open = closed;
    open.file_name = "open.png";
    open.position = pos_at(7, 8);
    desc.states = {closed, open};
    desc.locked = true;
    desc.key_name = "iron";
    desc.mini_game_type = "puzzle";
    desc.mini_game_id = "p1";
    const std::size_t before = game().objs().size();

    const auto chest = logic::create_dyn_obj(game(), desc);

    EXPECT_EQ(chest->name(), "chest_data");
    EXPECT_EQ(chest->id(), "chest");
    EXPECT_EQ(chest->states(), desc.states);
    // A new dynamic object starts at the position of its first state.
    EXPECT_EQ(chest->position(), pos_at(5, 6));
    EXPECT_TRUE(chest->status().locked);
    EXPECT_EQ(chest->key_name(), "iron");
    EXPECT_EQ(chest->mini_game_type(), "puzzle");
    EXPECT_EQ(chest->mini_game_id(), "p1");
    ASSERT_EQ(game().objs().size(), before + 1);
    EXPECT_EQ(game().objs().back(), chest);
    EXPECT_EQ(chest->game(), &game());

    // Unlocked, and a mini-game needs both names.
    desc.id = "box";
    desc.locked = false;
    // The mini-game type is still "puzzle", but with the id cleared the object ends up with no
    // mini-game type.
    desc.mini_game_id.clear();
    const auto box = logic::create_dyn_obj(game(), desc);
    EXPECT_FALSE(box->status().locked);
    EXPECT_TRUE(box->mini_game_type().empty());
    // Unlocked, the object keeps no key name, even though the description still carries "iron".
    EXPECT_TRUE(box->key_name().empty());
}

// ---------------------------------------------------------------------------------------------
// Bonuses.

TEST(ObjFactories, AreRegisteredUnderTheirStoredNames)
{
    // Each stored name is the "class " spelling of the full type name and must map to a factory
    // whose recorded type equals that type.
    const std::vector<std::pair<std::string, const std::type_info*>> classes{
        {"class velko::game::logic::StaticObj", &typeid(logic::StaticObj)},
        {"class velko::game::logic::BonusGroup", &typeid(logic::BonusGroup)},
        {"class velko::game::logic::BonusGoodClicks", &typeid(logic::BonusGoodClicks)},
        {"class velko::game::logic::BonusWithoutTips", &typeid(logic::BonusWithoutTips)},
    };
    for (const auto& [name, type] : classes) {
        const velko::AbstractFactory* factory = velko::find_factory(name);
        // A missing factory or type ends the test at the first bad entry, and the streamed name
        // identifies which one.
        ASSERT_NE(factory, nullptr) << name;
        ASSERT_NE(factory->type(), nullptr) << name;
        EXPECT_EQ(*factory->type(), *type) << name;
    }
}

struct BonusCase {
    const char* name;
    bool group;
    bool good_clicks;
    bool without_tips;
    bool tasks_list;
    // Bonus kinds expected to remain after pending removals, in the order they appear in the
    // object list.
    std::vector<std::string> kept;  // in list order
};

void PrintTo(const BonusCase& c, std::ostream* out)
{
    *out << c.name;
}

class BonusTest : public ObjTest, public ::testing::WithParamInterface<BonusCase> {};

// Classifies an object by trying dynamic casts. Anything that is not a bonus becomes "other",
// which the kept list skips.
std::string bonus_kind(const logic::ObjPtr& obj)
{
    if (std::dynamic_pointer_cast<logic::BonusGroup>(obj))
        return "group";
    if (std::dynamic_pointer_cast<logic::BonusGoodClicks>(obj))
        return "good_clicks";
    if (std::dynamic_pointer_cast<logic::BonusWithoutTips>(obj))
        return "without_tips";
    return "other";
}

TEST_P(BonusTest, ADisabledBonusErasesItselfWhenAttached)
{
    const BonusCase& c = GetParam();
    // Clears removals already pending, so the later removal pass handles only what the bonuses
    // queue.
    game().remove_pending_objs();
    const logic::PlayParams& params = game().play_params();
    // The params reference is const, but the bonus parameter records are reached through pointers
    // and can still be changed.
    params.bonus_group_params()->enabled = c.group;
    params.bonus_good_clicks_params()->enabled = c.good_clicks;
    params.bonus_without_tips_params()->enabled = c.without_tips;
    // The group case depends on this: group_without_tasks_list shows an enabled group is still
    // removed when the game has no task list.
    game().set_tasks_list(c.tasks_list ? std::make_shared<logic::TasksListTitles>() : nullptr);
    const std::size_t before = game().objs().size();

    logic::create_bonuses(game());

    // All three are appended, in this order, and attached.
    ASSERT_EQ(game().objs().size(), before + 3);
    std::vector<std::string> appended;
    // Walks only the entries appended after the saved count.
    for (auto obj = std::next(game().objs().begin(), static_cast<std::ptrdiff_t>(before)); obj != game().objs().end();
         ++obj)
        appended.push_back(bonus_kind(*obj));
    EXPECT_EQ(appended, (std::vector<std::string>{"group", "good_clicks", "without_tips"}));

    // The disabled ones leave the list with the pending removals.
    game().remove_pending_objs();
    std::vector<std::string> kept;
    for (const auto& obj : game().objs()) {
        if (bonus_kind(obj) != "other")
            kept.push_back(bonus_kind(obj));
    }
    EXPECT_EQ(kept, c.kept);
}

// all_disabled still appends three bonuses but keeps none. without_tips_only keeps its bonus even
// without a task list.
INSTANTIATE_TEST_SUITE_P(
    Cases, BonusTest,
    ::testing::Values(BonusCase{"all_disabled", false, false, false, true, {}},
                      BonusCase{"all_enabled", true, true, true, true, {"group", "good_clicks", "without_tips"}},
                      BonusCase{"group_without_tasks_list", true, true, true, false, {"good_clicks", "without_tips"}},
                      BonusCase{"group_only", true, false, false, true, {"group"}},
                      BonusCase{"without_tips_only", false, false, true, false, {"without_tips"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Places and their dynamic objects.

TEST_F(ObjTest, PlacePositionFollowsTheStateOfItsDynamicObject)
{
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40)});
    // Everything logged while the chest was created is excluded from the check at the end.
    mark_log();

    // A place without a dynamic object has one position and returns it whatever the game holds.
    const Place fixed(1, pos_at(5, 5));
    EXPECT_EQ(fixed.position(game()), pos_at(5, 5));

    // A place tied to id "chest" with two positions; index 1 is set next so that the two states
    // can be told apart.
    Place following(2, "chest", 2, pos_at(20, 20));
    following.positions()[1] = pos_at(320, 50);
    EXPECT_EQ(following.position(game()), pos_at(20, 20));
    chest->next_state();
    // The chest is now at state 1, so the place returns its second position.
    EXPECT_EQ(following.position(game()), pos_at(320, 50));
    EXPECT_EQ(new_expectations(), "");
}

TEST_F(ObjTest, PlacePositionWithoutItsDynamicObjectIsTheFirstAndLogged)
{
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40)});
    chest->next_state();
    ASSERT_EQ(chest->status().index, 1);
    mark_log();

    // Places follow ids, not data names.
    Place missing(1, "chest_data", 2, pos_at(20, 20));
    missing.positions()[1] = pos_at(320, 50);
    // No object has the id "chest_data", so the place falls back to its first position and logs
    // the failed check.
    EXPECT_EQ(missing.position(game()), pos_at(20, 20));
    EXPECT_EQ(new_expectations(), "EXPECT: dyn_obj of place\n");

    // The object's state has no position in the place.
    mark_log();
    // A single position while the chest is at state 1: the first position is returned and a
    // different check is logged.
    const Place short_place(2, "chest", 1, pos_at(30, 30));
    EXPECT_EQ(short_place.position(game()), pos_at(30, 30));
    EXPECT_EQ(new_expectations(), "EXPECT: dyn_obj state of place\n");

    mark_log();
    const Place empty{};
    // With no positions at all, the result is a default Position.
    EXPECT_EQ(empty.position(game()), Position());
    EXPECT_EQ(new_expectations(), "EXPECT: !m_positions.empty()\n");
}

TEST_F(ObjTest, PlaceSetDynObjTiesByIdAndUnties)
{
    const auto chest = make_dyn_obj("chest", "chest_data", {pos_at(10, 10), pos_at(300, 40), pos_at(500, 40)});
    mark_log();

    Place place(1, pos_at(5, 5));
    // Tying the place takes the object's id and grows the positions to one per state; the chest
    // has three, so (5, 5) is copied into slots 1 and 2.
    place.set_dyn_obj(chest.get());
    EXPECT_EQ(place.dyn_obj_name(), "chest");
    EXPECT_EQ(place.positions(), (std::vector<Position>{pos_at(5, 5), pos_at(5, 5), pos_at(5, 5)}));

    // Positions it has are kept; new ones copy the first.
    Place partial(2, "chest", 2, pos_at(6, 6));
    partial.positions()[1] = pos_at(7, 7);
    partial.set_dyn_obj(chest.get());
    // Slot 0 keeps (6, 6) and slot 1 keeps (7, 7); slot 2 is new and copies the first position.
    EXPECT_EQ(partial.positions(), (std::vector<Position>{pos_at(6, 6), pos_at(7, 7), pos_at(6, 6)}));

    place.set_dyn_obj(nullptr);
    EXPECT_EQ(place.dyn_obj_name(), "");
    // Untying clears the name and leaves one default Position, not the (5, 5) the place had.
    EXPECT_EQ(place.positions(), std::vector<Position>{Position()});
    EXPECT_EQ(new_expectations(), "");

    // Without a position to copy: logged, and every state still gets one.
    Place bare;
    // An empty place has no first position to copy, so all three states get a default Position and
    // the empty check is logged.
    bare.set_dyn_obj(chest.get());
    EXPECT_EQ(bare.dyn_obj_name(), "chest");
    EXPECT_EQ(bare.positions(), std::vector<Position>(3, Position()));
    EXPECT_EQ(new_expectations(), "EXPECT: !m_positions.empty()\n");
}

} } // namespace
