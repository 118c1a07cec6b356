// The places editor's parameters and drawing order on the headless hall: which values save an undo
// state, the hue's tint colour, refused angles and scales snapping back, the object's picture fitted
// to the drawing record, tying and untying, and raising and lowering places past the pictures they
// overlap (the level model told each time), also for a place whose picture is missing.
#include "gamescreen/EditorInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EditorWorld.h"
#include "logic/game/GameAction.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = editor_world::gui;
namespace logic = editor_world::logic;
using S = gui::EditorCallbacks;

// Fixture for the parameter slots: it calls a slot by index, reads places by list position, and
// counts the level model's reapply actions through its own packet client.
class EditorParamsTest : public editor_world::EditorWorld {
protected:
    // Unsubscribes before the world's own teardown, because the lambda subscribed in
    // CountReapplies captures this and bumps m_reapplies.
    void TearDown() override
    {
        m_client.unsubscribe_all();
        EditorWorld::TearDown();
    }
    // Slots take no arguments and read the values already set in Params(), so each test writes the
    // fields first and then calls the slot.
    void Call(std::size_t slot) { Params().slots[slot](); }
    // Places() is a list, so the index is walked with std::next and nothing checks it against the
    // size: it must be below Places().size().
    logic::Place& PlaceAt(std::size_t index) { return *std::next(Places().begin(), static_cast<long>(index)); }
    logic::Position& PositionOf(std::size_t index) { return PlaceAt(index).positions().front(); }
    // Reads the level of each place's first position, in list order, which is the order the raise
    // and lower tests expect.
    std::vector<std::int32_t> Levels()
    {
        std::vector<std::int32_t> levels;
        for (const logic::Place& place : Places())
            levels.push_back(place.positions().front().level());
        return levels;
    }
    // Counts the level model's calls to apply the dynamic objects' states again.
    void CountReapplies()
    {
        // The client listens on the session's own packet sender, and each
        // action_reapply_dyn_obj_states it hears adds one to m_reapplies.
        m_client.set_sender(&Session().packet_sender());
        m_client.subscribe(logic::action_reapply_dyn_obj_states, [this](const logic::GameAction&) { ++m_reapplies; });
    }

    logic::GamePacketClient m_client;
    int m_reapplies = 0;
};

// Every case runs twice, first with the place selected and then with nothing selected, so a save
// is counted in both passes.
TEST_F(EditorParamsTest, OnlyTheValuesThatChangeWhatAPlaceIsSaveAnUndoState)
{
    struct Case {
        const char* what;
        std::size_t slot;
        std::function<void(gui::EditorCallbacks&)> set;
        bool saves;
    };
    // Twelve cases (point through tie) save a snapshot. The eleven colour, alpha, tint, angle and
    // scale cases do not. Each setter must change a value that still differs after the earlier
    // cases ran.
    const Case cases[] = {
        {"point", S::apply_point, [](gui::EditorCallbacks& p) { p.point_x += 3; }, true},
        {"presentation name", S::apply_presentation_name, [](gui::EditorCallbacks& p) { p.presentation_name = "x"; },
         true},
        {"position flag", S::apply_position_flag, [](gui::EditorCallbacks& p) { p.position_flag = false; }, true},
        {"first flag", S::apply_first_flag, [](gui::EditorCallbacks& p) { p.first_flag = true; }, true},
        {"second flag", S::apply_second_flag, [](gui::EditorCallbacks& p) { p.second_flag = false; }, true},
        {"third flag", S::apply_third_flag, [](gui::EditorCallbacks& p) { p.third_flag = false; }, true},
        {"place integer", S::apply_place_integer, [](gui::EditorCallbacks& p) { p.place_integer = 4; }, true},
        {"flip x", S::apply_flip_x, [](gui::EditorCallbacks& p) { p.flip_x = true; }, true},
        {"flip y", S::apply_flip_y, [](gui::EditorCallbacks& p) { p.flip_y = true; }, true},
        {"object", S::apply_object, [](gui::EditorCallbacks& p) { p.objects_selection = 0; }, true},
        {"shadow", S::apply_shadow, [](gui::EditorCallbacks& p) { p.shadows_selection = 1; }, true},
        {"tie", S::apply_dyn_obj_tie, [](gui::EditorCallbacks& p) { p.dyn_obj_name = "chest"; }, true},
        {"brightness", S::apply_brightness, [](gui::EditorCallbacks& p) { p.brightness = 0.5f; }, false},
        {"contrast", S::apply_contrast, [](gui::EditorCallbacks& p) { p.contrast = 0.5f; }, false},
        {"saturation", S::apply_saturation, [](gui::EditorCallbacks& p) { p.saturation = 0.5f; }, false},
        {"hue", S::apply_hue, [](gui::EditorCallbacks& p) { p.hue = 0.5f; }, false},
        {"alpha", S::apply_alpha, [](gui::EditorCallbacks& p) { p.alpha = -0.5f; }, false},
        {"tint", S::apply_tint, [](gui::EditorCallbacks& p) { p.tint = true; }, false},
        {"angle", S::apply_angle, [](gui::EditorCallbacks& p) { p.angle = 0.3f; }, false},
        {"scale", S::apply_scale, [](gui::EditorCallbacks& p) { p.scale = 0.5f; }, false},
        {"shadow alpha", S::apply_shadow_alpha, [](gui::EditorCallbacks& p) { p.shadow_alpha = -0.5f; }, false},
        {"shadow angle", S::apply_shadow_angle, [](gui::EditorCallbacks& p) { p.shadow_angle = 0.3f; }, false},
        {"shadow scale", S::apply_shadow_scale, [](gui::EditorCallbacks& p) { p.shadow_scale = 0.5f; }, false},
    };
    Show();
    File("cup", "cup.png");
    // The shadows list begins with "<empty>", so filing soft.png makes the shadow case's selection
    // 1 name a real shadow.
    FileShadow("soft.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    for (const bool selected : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (selected ? ", selected" : ", nothing selected"));
            Editor().select_place(selected ? Places().begin() : Places().end());
            // The list and the snapshot count are taken again for each case, so each case is
            // measured against the state the one before it left.
            const std::list<logic::Place> before = Places();
            const std::size_t snapshots = Editor().document().snapshot_count();
            c.set(Params());
            Call(c.slot);
            // Saved or not, selected or not; only a selected place changes.
            EXPECT_EQ(Editor().document().snapshot_count(), snapshots + (c.saves ? 1 : 0));
            EXPECT_EQ(Places() != before, selected);
        }
    }
}

// The flip saves a snapshot and the brightness and hue changes do not, so one undo drops all three
// together.
TEST_F(EditorParamsTest, AnUndoAfterUnsavedChangesReturnsToTheLastSavedStateAndRedoBringsThemBack)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    Editor().select_place(Places().begin());
    Params().flip_x = true;
    Call(S::apply_flip_x);
    const std::list<logic::Place> flipped = Places();
    Params().brightness = 0.25f;
    Call(S::apply_brightness);
    Params().hue = 0.5f;
    Call(S::apply_hue);
    const std::list<logic::Place> recoloured = Places();
    Editor().undo();
    // The flip saved the state before it; the colours saved none.
    EXPECT_FALSE(Places().front().positions().front().draw_params(0).render_flag_a);
    Editor().redo();
    EXPECT_EQ(Places(), recoloured);
    // Redo brings back the colours as well, so the list is not merely the flipped one.
    EXPECT_NE(Places(), flipped);
}

// The table shows the hue repeats every 2: 2.0 gives red like 0.0, and -0.5 gives the same colour
// as 1.5. Halfway, 1.0 gives cyan, the colour opposite red.
TEST_F(EditorParamsTest, TheHueGivesTheTintColour)
{
    struct Case {
        float hue;
        gui::HueColor color;
    };
    const Case cases[] = {
        {0.0f, {255, 0, 0}},   {0.5f, {127, 0, 255}}, {2.0f, {255, 0, 0}},  {1.0f, {0, 255, 255}},
        {1.5f, {127, 255, 0}}, {-0.5f, {127, 255, 0}}, {0.25f, {255, 0, 191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        EXPECT_EQ(gui::hue_to_rgb(c.hue), c.color);
    }

    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    Editor().select_place(Places().begin());
    // A reference into the live place, so the later reads see what the slots wrote into it.
    const logic::ObjDrawingParams& params = Places().front().positions().front().draw_params(0);
    Params().hue = 0.5f;
    Call(S::apply_hue);
    // The hue lands in render_values[3], after brightness, contrast and saturation.
    EXPECT_EQ(params.render_values[3], 0.5f);
    EXPECT_EQ(gui::tint_color(params), (std::array<std::int32_t, 3>{127, 0, 255}));
    // Applying a hue alone leaves the tint flag off.
    EXPECT_FALSE(params.render_flag);
    // The tint takes its colour from the hue shown.
    Params().hue = 0.0f;
    Params().tint = true;
    Call(S::apply_tint);
    EXPECT_TRUE(params.render_flag);
    EXPECT_EQ(gui::tint_color(params), (std::array<std::int32_t, 3>{255, 0, 0}));
}

TEST_F(EditorParamsTest, ARefusedAngleOrScaleSnapsTheValueBack)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    Editor().select_place(Places().begin());
    const logic::ObjDrawingParams& params = Places().front().positions().front().draw_params(0);
    Params().scale = 0.5f;
    Call(S::apply_scale);
    EXPECT_EQ(params.scale, 0.5f);
    EXPECT_EQ(Params().scale, 0.5f);
    // Too small a frame for its edges: refused, and the value shown is the frame's again.
    const logic::ObjDrawingParams kept = params;
    Params().scale = 0.0001f;
    Call(S::apply_scale);
    // The whole record is compared, so a refused scale may change none of its fields.
    EXPECT_EQ(params, kept);
    EXPECT_EQ(Params().scale, 0.5f);
    // A zero shadow scale: whatever the slot does, the value shown ends equal to the shadow
    // record's own scale, draw_params(1).
    Params().shadow_scale = 0.0f;
    Call(S::apply_shadow_scale);
    EXPECT_EQ(Params().shadow_scale, Places().front().positions().front().draw_params(1).scale);
}

// Worked numbers for the vase, 40 x 10 with its junction at (10, 5). The pivot is the junction
// over the size, (0.25, 0.5). Corner 0 is minus the junction, (-10, -5), and corner 2 is the size
// less the junction, (30, 5).
TEST_F(EditorParamsTest, ChoosingAnObjectFitsTheRecordToItsPicture)
{
    Show();
    File("cup", "cup.png", 20, 20);
    logic::PresentationData& vase = File("vase", "vase.png", 40, 10);
    vase.junction_point = {10, 5};
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    Editor().select_place(Places().begin());
    // Finds the entry by name, the pair's second member, and returns -1 when no entry has it.
    const auto entry = [&](const std::string& name) {
        for (std::size_t i = 0; i < Params().objects.size(); ++i)
            if (Params().objects[i].second == name)
                return static_cast<std::int32_t>(i);
        return -1;
    };
    Params().objects_selection = entry("vase");
    Call(S::apply_object);
    const logic::ObjDrawingParams& params = Places().front().positions().front().draw_params(0);
    EXPECT_EQ(Places().front().obj_name(), "vase");
    EXPECT_EQ(params.size, (velko::math::Vector2{40, 10}));
    EXPECT_EQ(params.pivot, (velko::math::Vector2{0.25f, 0.5f}));
    EXPECT_EQ(params.corner(0), (velko::math::Vector2{-10, -5}));
    EXPECT_EQ(params.corner(2), (velko::math::Vector2{30, 5}));
    // "<empty>" means no object; the record keeps its frame.
    const logic::ObjDrawingParams kept = params;
    Params().objects_selection = 0;
    Call(S::apply_object);
    EXPECT_TRUE(Places().front().obj_name().empty());
    EXPECT_EQ(params, kept);
}

TEST_F(EditorParamsTest, TyingFollowsADynamicObjectAndAnUnknownNameChangesNothing)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    Editor().select_place(Places().begin());
    const logic::Position first = PositionOf(0);

    // The chest has two states, so tying gives two positions, each a copy of the one the place
    // had.
    Params().dyn_obj_name = "chest";
    Call(S::apply_dyn_obj_tie);
    EXPECT_EQ(PlaceAt(0).dyn_obj_name(), "chest");
    EXPECT_EQ(PlaceAt(0).positions(), (std::vector<logic::Position>{first, first}));

    const std::list<logic::Place> tied = Places();
    const int applies = m_script.applies;
    // An unknown name leaves the places as they were. The block is shown again, which raises
    // m_script.applies and clears the name field.
    Params().dyn_obj_name = "no such chest";
    Call(S::apply_dyn_obj_tie);
    EXPECT_EQ(Places(), tied);
    EXPECT_TRUE(Params().dyn_obj_name.empty());
    EXPECT_GT(m_script.applies, applies);

    // Untied: one default position.
    Params().dyn_obj_name.clear();
    Call(S::apply_dyn_obj_tie);
    EXPECT_TRUE(PlaceAt(0).dyn_obj_name().empty());
    EXPECT_EQ(PlaceAt(0).positions(), (std::vector<logic::Position>{logic::Position()}));
    // Such a place is nowhere on the screen: a frame draws without it.
    EXPECT_NO_THROW(DrawFrame());
}

// Worked numbers for levels 3, 5 and 6. Place 1 overlaps place 2 (level 5), so it goes to 6. Place
// 3 was at 6, and although it overlaps nothing it is pushed to 7: every level from the new one up
// moves by one.
TEST_F(EditorParamsTest, RaisingAPlaceLiftsItJustAboveTheLowestPlaceAboveThatItOverlaps)
{
    Show();
    File("cup", "cup.png");
    // 20 x 20 pictures: the first two overlap, the third stands apart (but on the same plane).
    SetPlaces({MakePlace(1, "cup", 150, 40, 3), MakePlace(2, "cup", 160, 45, 5), MakePlace(3, "cup", 300, 40, 6)});
    Enter();
    CountReapplies();
    Editor().select_place(Places().begin());
    Call(S::raise_place);
    EXPECT_EQ(Levels(), (std::vector<std::int32_t>{6, 5, 7}));
    EXPECT_EQ(m_reapplies, 1);
    // On top now: nothing changes, but the level model hears of it again.
    Call(S::raise_place);
    EXPECT_EQ(Levels(), (std::vector<std::int32_t>{6, 5, 7}));
    EXPECT_EQ(m_reapplies, 2);
}

// Worked numbers for levels 5, 3, 4 and 2. Place 1 overlaps only place 2, so it takes level 3. The
// levels from 3 up to below 5 (3 and 4) each move up by one, and level 2 is untouched.
TEST_F(EditorParamsTest, LoweringAPlacePutsItWhereTheHighestPlaceBelowThatItOverlapsWas)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 5), MakePlace(2, "cup", 160, 45, 3), MakePlace(3, "cup", 300, 40, 4),
               MakePlace(4, "cup", 250, 40, 2)});
    Enter();
    CountReapplies();
    Editor().select_place(Places().begin());
    const std::size_t snapshots = Editor().document().snapshot_count();
    Call(S::lower_place);
    EXPECT_EQ(Levels(), (std::vector<std::int32_t>{3, 4, 5, 2}));
    EXPECT_EQ(m_reapplies, 1);
    EXPECT_EQ(Editor().document().snapshot_count(), snapshots + 1);
    // A place without an object is not ordered.
    PlaceAt(0).set_obj_name("");
    Call(S::lower_place);
    EXPECT_EQ(Levels(), (std::vector<std::int32_t>{3, 4, 5, 2}));
    // Unlike a place already on top, a place with no object is skipped without the level model
    // being told.
    EXPECT_EQ(m_reapplies, 1);
}

TEST_F(EditorParamsTest, APlaceWhosePictureIsMissingOverlapsNothingAndKeepsItsFrame)
{
    Show();
    File("cup", "cup.png");
    // Filed, but its picture does not exist.
    File("ghost", "ghost.png", 0, 0);
    SetPlaces({MakePlace(1, "ghost", 150, 40, 3), MakePlace(2, "cup", 150, 40, 5)});
    Enter();
    DrawFrame();
    const logic::ObjDrawingParams ghost = PositionOf(0).draw_params(0);
    const logic::ObjDrawingParams cup = PositionOf(1).draw_params(0);
    // The failed lookup of the missing picture must show up in the log written after this mark.
    const std::size_t mark = log_mark();
    gui::PlaceRect rect;
    EXPECT_FALSE(gui::image_rect_at(Desktop(), "ghost.png", PositionOf(0), rect));
    EXPECT_NE(expectations(mark).find("ghost.png"), std::string::npos);

    Editor().select_place(Places().begin());
    // The ghost shares the cup's point, but with no picture it overlaps nothing: levels and frames
    // stay as they were.
    Call(S::raise_place);
    EXPECT_EQ(Levels(), (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(PositionOf(0).draw_params(0), ghost);
    EXPECT_EQ(PositionOf(1).draw_params(0), cup);
    // The 0 x 0 filing must leave every corner finite (only x is checked).
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(PositionOf(0).draw_params(0).corner(i).x));
    // The cup overlaps nothing either: the ghost covers nothing.
    Editor().select_place(std::next(Places().begin()));
    Call(S::lower_place);
    EXPECT_EQ(Levels(), (std::vector<std::int32_t>{3, 5}));
}

TEST_F(EditorParamsTest, TheStatesOfADynamicObjectAreOrderedByName)
{
    Show();
    File("cup", "cup.png");
    Enter();
    logic::DynObjDesc* chest = Game().level_marking().find_dyn_obj("chest");
    ASSERT_NE(chest, nullptr);
    // A place over the chest's closed state, one level above it.
    const std::int32_t closed = chest->states[0].position.level();
    SetPlaces({MakePlace(1, "cup", ScreenX(300), 120, closed + 1)});
    // The places were set after Enter, so the editor is made to read them again.
    Editor().reload_places();
    CountReapplies();
    // The state slots read which object to order from ordering_dyn_obj_name and which state from
    // state_index.
    Params().ordering_dyn_obj_name = "chest";
    Params().state_index = 0;
    Call(S::raise_dyn_state);
    // State 0 goes just above the cup place at closed + 1, so it lands at closed + 2.
    EXPECT_EQ(chest->states[0].position.level(), closed + 2);
    EXPECT_EQ(m_reapplies, 1);

    const std::size_t mark = log_mark();
    // State 7 and an object named "cupboard" are each refused with a logged expectation, and
    // neither reaches the level model.
    Params().state_index = 7;
    Call(S::raise_dyn_state);
    Params().ordering_dyn_obj_name = "cupboard";
    Call(S::lower_dyn_state);
    const std::string said = expectations(mark);
    EXPECT_NE(said.find("EXPECT: state != NULL"), std::string::npos) << said;
    EXPECT_NE(said.find("EXPECT: info"), std::string::npos) << said;
    EXPECT_EQ(m_reapplies, 1);
}

} } // namespace
