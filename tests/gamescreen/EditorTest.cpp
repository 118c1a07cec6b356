// The level places editor on the headless hall, with a dialog double: F4 in and out (the places
// copied both ways, the lists filled), selecting and the values shown, picking places with the mouse
// (the pick radius, window 0 only, the first of equal distances, the topmost picture), creating
// places (level, id, the tie to a dynamic object under the mouse), undo and redo, copy and paste,
// saving the marking beside the level, working without a dialog, the corner and edge handles, masks
// cut and painted, and the editor's keys while a field of the dialog holds the focus.
#include "gamescreen/EditorInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EditorWorld.h"
#include "campaign/MaskData.h"
#include "fenwix/gui/Boxes.h"
#include "logic/level/LevelMarking.h"
#include "logic/objects/DynamicObj.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = editor_world::gui;
namespace logic = editor_world::logic;
namespace fenwix = editor_world::fenwix;
using S = gui::EditorCallbacks;

class EditorTest : public editor_world::EditorWorld {
protected:
    void Call(std::size_t slot) { Params().slots[slot](); }
    const logic::Place* Selected() { return Editor().selected_place(); }
    const logic::Place& PlaceAt(std::size_t index) { return *std::next(Places().begin(), static_cast<long>(index)); }
};

TEST_F(EditorTest, EnteringCopiesThePlacesAndFillsTheLists)
{
    Show();
    File("cup", "cup.png");
    File("vase", "vase.png");
    FileShadow("soft.png");
    FileShadow("long.png");
    write("levels/dialogs/intro.xml", game_world::level_xml());
    SetPlaces({MakePlace(1, "cup", 150, 100, 1), MakePlace(2, "vase", 200, 100, 2)});
    ASSERT_NE(Desktop().editor(), nullptr);
    EXPECT_FALSE(Editor().is_visible());

    Enter();
    EXPECT_TRUE(Editor().is_visible());
    EXPECT_EQ(Places(), Game().level_marking().places());
    for (const logic::Place& place : Places())
        EXPECT_NE(RendererOf(place), nullptr) << place.id();
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_GE(m_script.applies, 1);

    const gui::EditorCallbacks& p = Params();
    ASSERT_FALSE(p.objects.empty());
    EXPECT_EQ(p.objects.front(), (std::pair<std::string, std::string>("<empty>", "<empty>")));
    const auto listed = [&](const std::string& name) {
        return std::count(p.objects.begin(), p.objects.end(), std::pair<std::string, std::string>("Things", name));
    };
    EXPECT_EQ(listed("cup"), 1);
    EXPECT_EQ(listed("vase"), 1);
    // The chest is dynamic: it goes into the dynamic objects list instead.
    for (const auto& [group, name] : p.objects)
        EXPECT_NE(name, "chest");
    EXPECT_EQ(p.shadows, (std::vector<std::string>{"<empty>", "long.png", "soft.png"}));
    EXPECT_EQ(p.dyn_objs, (std::vector<std::pair<std::string, std::int32_t>>{{"chest", 2}}));
    EXPECT_EQ(p.levels, (std::vector<std::string>{"hall", "/dialogs/intro"}));
    ASSERT_EQ(Editor().levels().size(), 2u);
    EXPECT_EQ(Editor().levels()[0].level_id(), velko::PooledString("0;0"));
    EXPECT_TRUE(Editor().levels()[1].level_id().empty());
    for (const std::int32_t selection : {p.levels_selection, p.objects_selection, p.shadows_selection})
        EXPECT_EQ(selection, -1);

    // Leaving puts the edited places into the marking; the renderers go with the mode.
    Places().back().set_index(42);
    Press(platform::VK_F4);
    EXPECT_EQ(Game().editor_mode(), 0);
    EXPECT_FALSE(Editor().is_visible());
    EXPECT_EQ(Game().level_marking().places().back().index(), 42);
    EXPECT_TRUE(Editor().place_renderers().empty());
}

TEST_F(EditorTest, LeavingWithAMarkingThatCannotBeFilledSaysSoInABox)
{
    std::vector<platform::MessageBoxRequest> boxes;
    const platform::MessageBoxHandler previous = platform::set_message_box_handler(
        [&](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return platform::MessageAnswer::Ok;
        });
    Show();
    Enter();
    // The hall asks for two objects and has no place to put them.
    Press(platform::VK_F4);
    platform::set_message_box_handler(previous);
    EXPECT_EQ(Game().editor_mode(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Алгоритм авторазметки не всегда сможет заполнить уровень в соответствии с заданием");
}

TEST_F(EditorTest, ChoosingAnotherLevelPreparesItAndShowsItsPlacesOnceLoaded)
{
    std::string intro = game_world::level_xml();
    write("levels/dialogs/intro.xml", intro);
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    Enter();
    ASSERT_EQ(Params().levels, (std::vector<std::string>{"hall", "/dialogs/intro"}));
    Call(S::save_marking);

    // The level shown already: nothing happens.
    Params().levels_selection = 0;
    Call(S::load_level);
    EXPECT_EQ(Places().size(), 1u);

    // A level without an id is ready at once: its (empty) marking is the editor's.
    Params().levels_selection = 1;
    Call(S::load_level);
    EXPECT_EQ(Desktop().level_info().name(), "/dialogs/intro");
    EXPECT_TRUE(Places().empty());
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(Game().editor_mode(), 1);

    // The hall again, with the place saved in its marking: it loads behind the loading screen, whose
    // worker walks the renderers; the places come at the first frame after.
    Params().levels_selection = 0;
    Call(S::load_level);
    EXPECT_EQ(Desktop().level_info().name(), "hall");
    EXPECT_FALSE(Desktop().is_enabled());
    EXPECT_TRUE(Places().empty());
    Load();
    DrawFrame();
    ASSERT_EQ(Places().size(), 1u);
    EXPECT_NE(RendererOf(Places().front()), nullptr);
}

TEST_F(EditorTest, SelectingShowsThePlacesValuesAndNoneShowsTheDefaults)
{
    Show();
    File("cup", "cup.png");
    FileShadow("soft.png");
    logic::Place place = MakePlace(1, "cup", 150, 100, 1);
    place.set_light_on(true);
    place.set_flag1(false);
    place.set_flag2(true);
    place.set_index(7);
    place.set_title("soft.png");
    logic::Position& position = place.positions().front();
    position.set_visible(false);
    position.set_presentation_name("cup_alt.png");
    logic::ObjDrawingParams& object = position.draw_params(0);
    object.render_values = {0.1f, 0.2f, 0.3f, 0.4f, -0.5f};
    object.render_flag = true;
    object.render_flag_a = true;
    ASSERT_TRUE(object.set_angle(0.25f));
    ASSERT_TRUE(object.set_scale(0.75f));
    logic::ObjDrawingParams& shadow = position.draw_params(1);
    shadow.render_values[4] = -0.25f;
    ASSERT_TRUE(shadow.set_angle(0.5f));
    ASSERT_TRUE(shadow.set_scale(1.5f));
    SetPlaces({place});
    Enter();
    const int applies = m_script.applies;

    ClickAt(150, 100);
    ASSERT_EQ(Selected(), &Places().front());
    EXPECT_GT(m_script.applies, applies);
    const gui::EditorCallbacks& p = Params();
    EXPECT_TRUE(p.first_flag);
    EXPECT_FALSE(p.second_flag);
    EXPECT_TRUE(p.third_flag);
    EXPECT_EQ(p.place_integer, 7);
    EXPECT_FALSE(p.position_flag);
    EXPECT_EQ(p.point_x, 150.0f - PlaneX());
    EXPECT_EQ(p.point_y, 100.0f);
    EXPECT_EQ((std::vector<float>{p.brightness, p.contrast, p.saturation, p.hue, p.alpha}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, -0.5f}));
    EXPECT_EQ(p.angle, 0.25f);
    EXPECT_EQ(p.scale, 0.75f);
    EXPECT_TRUE(p.flip_x);
    EXPECT_FALSE(p.flip_y);
    EXPECT_TRUE(p.tint);
    EXPECT_EQ(p.shadow_alpha, -0.25f);
    EXPECT_EQ(p.shadow_angle, 0.5f);
    EXPECT_EQ(p.shadow_scale, 1.5f);
    EXPECT_EQ(p.presentation_name, "cup_alt.png");
    ASSERT_GE(p.objects_selection, 0);
    EXPECT_EQ(p.objects[static_cast<std::size_t>(p.objects_selection)].second, "cup");
    ASSERT_GE(p.shadows_selection, 0);
    EXPECT_EQ(p.shadows[static_cast<std::size_t>(p.shadows_selection)], "soft.png");

    // No place: the defaults, but the lists keep their choice.
    Editor().select_place(Places().end());
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_TRUE(p.position_flag);
    EXPECT_FALSE(p.first_flag || p.second_flag || p.third_flag || p.flip_x || p.tint);
    EXPECT_EQ((std::vector<float>{p.point_x, p.point_y, p.brightness, p.alpha, p.angle, p.shadow_alpha, p.shadow_angle}),
              (std::vector<float>(7, 0.0f)));
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_EQ(p.shadow_scale, 1.0f);
    EXPECT_EQ(p.place_integer, 0);
    EXPECT_TRUE(p.presentation_name.empty());
    EXPECT_GE(p.objects_selection, 0);
}

TEST_F(EditorTest, APlaceIsPickedWithinSixPixelsOfItsPoint)
{
    struct Case {
        const char* what;
        const char* radius;  // "editor/@place_radius"; null: the default 3
        int dx, dy;
        bool picked;
    };
    const Case cases[] = {
        {"on the point", nullptr, 0, 0, true},
        {"5 pixels off", nullptr, 5, 0, true},
        {"6 pixels off: the default radius is raised to 6", nullptr, 0, -6, true},
        {"just past 6 pixels", nullptr, 6, 1, false},
        {"a radius of 10 reaches 9 pixels", "10", 9, 0, true},
        {"but not 11", "10", 11, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velko::app_config().set("editor/@place_radius", c.radius ? c.radius : "3");
        velko::app_config().load_values();
        Show();
        File("cup", "cup.png");
        SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
        Enter();
        ClickAt(150.0f + static_cast<float>(c.dx), 100.0f + static_cast<float>(c.dy));
        // A click that picks nothing makes a place there.
        EXPECT_EQ(Selected() == &Places().front(), c.picked);
        EXPECT_EQ(Places().size(), c.picked ? 1u : 2u);
        Screens().pop_screen();
        Step();
    }
}

TEST_F(EditorTest, AClickOutsideTheFirstWindowNeitherSelectsNorCreates)
{
    // A second window beside the first one, with its own copy of the scene.
    std::string level = editor_world::chest_level_xml();
    level.insert(level.find("<plane0"), R"(<window1 position="250;0" dimensions="150;200"/>)");
    level.replace(level.find(R"(dimensions="400;300")"), 20, R"(dimensions="250;300")");
    write("levels/hall.xml", level);
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 100, 100, 1)});
    Enter();
    ASSERT_EQ(Game().windows().size(), 2u);
    for (const auto& [x, y] : {std::pair{300, 100}, std::pair{300, 250}}) {
        for (const std::int32_t mode : {S::set_edit_mode_0, S::set_edit_mode_4}) {
            Call(static_cast<std::size_t>(mode));
            ClickAt(static_cast<float>(x), static_cast<float>(y));
            EXPECT_EQ(Selected(), nullptr);
            EXPECT_EQ(Places().size(), 1u);
        }
    }
}

TEST_F(EditorTest, OfEqualDistancesTheFirstPlaceInTheListIsPicked)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Show();
        File("cup", "cup.png");
        const logic::Place left = MakePlace(1, "cup", 147, 100, 1);
        const logic::Place right = MakePlace(2, "cup", 153, 100, 1);
        SetPlaces(reversed ? std::list<logic::Place>{right, left} : std::list<logic::Place>{left, right});
        Enter();
        ClickAt(150, 100);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->id(), reversed ? 2 : 1);
        Screens().pop_screen();
        Step();
    }
}

TEST_F(EditorTest, ACreatedPlaceGoesOnTopWithTheNextIdAndTiesToADynamicObjectUnderTheMouse)
{
    Show();
    File("cup", "cup.png");
    logic::Place high = MakePlace(1, "cup", 60, 60, 2);
    // A place on another plane does not count.
    logic::Place elsewhere = MakePlace(2, "cup", 60, 200, 9);
    elsewhere.positions().front().set_plane(1);
    SetPlaces({high, elsewhere});
    Enter();
    // One above the highest level of plane 0, the chest's states included.
    std::int32_t top = 2;
    for (const logic::DynObjDesc& desc : Game().level_marking().dyn_objs())
        for (const logic::DynObjState& state : desc.states)
            top = std::max(top, state.position.level());
    const std::int32_t next_id = Game().level_marking().next_place_id();
    ClickAt(250, 60);
    ASSERT_EQ(Places().size(), 3u);
    const logic::Place& created = Places().back();
    EXPECT_EQ(Selected(), &created);
    EXPECT_EQ(created.id(), next_id);
    EXPECT_EQ(Game().level_marking().next_place_id(), next_id + 1);
    EXPECT_TRUE(created.dyn_obj_name().empty());
    ASSERT_EQ(created.positions().size(), 1u);
    const logic::Position& at = created.positions().front();
    EXPECT_EQ(at.window(), 0);
    EXPECT_EQ(at.plane(), 0);
    EXPECT_EQ(at.pos(), (velko::math::Vector2{250.0f - PlaneX(), 60.0f}));
    EXPECT_EQ(at.level(), top + 1);
    EXPECT_TRUE(at.visible());
    EXPECT_TRUE(created.obj_name().empty());
    EXPECT_TRUE(created.title().empty());
    EXPECT_FALSE(created.light_on());
    EXPECT_EQ(created.index(), 0);
    EXPECT_TRUE(created.flag1());
    EXPECT_TRUE(created.flag2());
    EXPECT_NE(RendererOf(created), nullptr);

    // Over the chest (its picture drawn and filed for hits), the new place follows it: one position
    // per state, one level higher again.
    DrawFrame();
    Step();
    ClickAt(ScreenX(300), 120);
    ASSERT_EQ(Places().size(), 4u);
    const logic::Place& tied = Places().back();
    EXPECT_EQ(tied.dyn_obj_name(), "chest");
    ASSERT_EQ(tied.positions().size(), 2u);
    EXPECT_EQ(tied.positions()[0], tied.positions()[1]);
    EXPECT_EQ(tied.positions()[0].level(), top + 2);
}

TEST_F(EditorTest, ByPictureTheTopmostPlaceWins)
{
    for (const bool cup_on_top : {false, true}) {
        SCOPED_TRACE(cup_on_top);
        Show();
        File("cup", "cup.png");
        File("vase", "vase.png");
        SetPlaces({MakePlace(1, "cup", 150, 100, cup_on_top ? 5 : 1), MakePlace(2, "vase", 155, 100, 3)});
        Enter();
        Call(S::set_edit_mode_4);
        DrawFrame();
        // Too far from both points, on both pictures.
        ClickAt(158, 108);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->obj_name(), cup_on_top ? "cup" : "vase");
        // Off both pictures: the selection stays.
        ClickAt(100, 40);
        ASSERT_NE(Selected(), nullptr);
        Screens().pop_screen();
        Step();
    }
}

TEST_F(EditorTest, APlaceWithoutALiveRendererCannotBePickedByPicture)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    Enter();
    Call(S::set_edit_mode_4);
    MoveMouse(170, 120);
    const auto message = [this] {
        try {
            Editor().on_press();
        } catch (const std::exception& failure) {
            return std::string(failure.what());
        }
        return std::string("nothing raised");
    };
    // A place the editor made no renderer for.
    Places().push_back(MakePlace(2, "cup", 170, 140, 3));
    EXPECT_EQ(message(), "Could not find renderer for place");
    Places().pop_back();
    // The desktop let go of the renderers.
    Desktop().renderers().clear();
    EXPECT_EQ(message(), "PlaceRenderer expired");
}

TEST_F(EditorTest, UndoAndRedoRestoreThePlacesAndClearTheSelection)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    Enter();
    ClickAt(150, 100);
    ASSERT_NE(Selected(), nullptr);
    const std::list<logic::Place> before = Places();
    Params().point_x = 10.0f;
    Call(S::apply_point);
    const std::list<logic::Place> after = Places();
    ASSERT_NE(after, before);

    Press('Z');
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(Places(), before);
    EXPECT_NE(RendererOf(Places().front()), nullptr);
    Editor().select_place(Places().begin());
    Press('X');
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(Places(), after);
    // Nothing to redo: nothing changes.
    Press('X');
    EXPECT_EQ(Places(), after);
}

TEST_F(EditorTest, CopyAndPasteTheDrawingValuesAndAnEmptyClipboardStillSavesAnUndoState)
{
    Show();
    File("cup", "cup.png");
    logic::Place turned = MakePlace(1, "cup", 150, 100, 1);
    ASSERT_TRUE(turned.positions().front().draw_params(0).set_angle(0.5f));
    SetPlaces({turned, MakePlace(2, "cup", 250, 100, 1)});
    Enter();
    ClickAt(250, 100);
    const std::size_t snapshots = Editor().document().snapshot_count();
    Press('V');
    EXPECT_EQ(Editor().document().snapshot_count(), snapshots + 1);
    EXPECT_EQ(PlaceAt(1).positions().front().draw_params(0).angle, 0.0f);

    ClickAt(150, 100);
    Press('C');
    ClickAt(250, 100);
    Press('V');
    EXPECT_EQ(PlaceAt(1).positions().front().draw_params(0), PlaceAt(0).positions().front().draw_params(0));
    EXPECT_EQ(Params().angle, 0.5f);
    // The clipboard outlives the level.
    ASSERT_NE(gui::EditorInterface::drawing_params_clipboard(), nullptr);
    EXPECT_EQ(gui::EditorInterface::drawing_params_clipboard()->angle, 0.5f);
}

TEST_F(EditorTest, SavingWritesTheMarkingBesideTheLevelThatReadsBackEqual)
{
    // The program's folder is the working folder: a plain write would land in the user's overlay.
    platform::set_program_path(work_path("seekscape"));
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    Enter();
    ClickAt(250, 60);
    Params().place_integer = 5;
    Call(S::apply_place_integer);
    Call(S::save_marking);

    EXPECT_EQ(Game().level_marking().places(), Places());
    EXPECT_TRUE(std::filesystem::exists(work_path("levels/hall.dat")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(at("config")))
        EXPECT_NE(entry.path().filename(), "hall.dat") << entry.path();
    logic::LevelMarking reread;
    reread.load(Game(), Game().level_marking().fname(), false);
    EXPECT_EQ(reread.places(), Places());
    platform::set_program_path(at("prog/seekscape"));
}

TEST_F(EditorTest, AMarkingThatCannotBeWrittenIsReportedAndTheEditingGoesOn)
{
    std::vector<platform::MessageBoxRequest> boxes;
    const platform::MessageBoxHandler previous = platform::set_message_box_handler(
        [&](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return platform::MessageAnswer::Ok;
        });
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    Enter();
    // A folder stands where the marking goes.
    std::filesystem::create_directories(work_path("levels/hall.dat/in_the_way"));
    EXPECT_NO_THROW(Call(S::save_marking));
    platform::set_message_box_handler(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find("hall.dat"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(Places().size(), 1u);
    EXPECT_EQ(Game().level_marking().places(), Places());
}

TEST_F(EditorTest, WithoutADialogTheEditorWorksAndSaysWhatIsMissing)
{
    m_script.fills_slot = false;
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    const std::size_t mark = log_mark();
    EXPECT_NO_THROW(Enter());
    EXPECT_NE(expectations(mark).find("EXPECT: m_callbacks.editor_apply_params"), std::string::npos);
    EXPECT_NO_THROW(ClickAt(150, 100));
    EXPECT_EQ(Selected(), &Places().front());
}

TEST_F(EditorTest, APlaceIsDraggedByItsPointAndItsShadowWithTheRightButton)
{
    Show();
    File("cup", "cup.png");
    FileShadow("soft.png", 16, 8);
    logic::Place place = MakePlace(1, "cup", 150, 100, 1);
    place.set_title("soft.png");
    SetPlaces({place});
    Enter();
    ClickAt(150, 100);
    MoveMouse(152, 101);
    LeftPress();
    ASSERT_NE(Editor().drag_handle(), nullptr);
    MoveMouse(160, 111);
    DrawFrame();
    EXPECT_EQ(Places().front().positions().front().pos(), (velko::math::Vector2{158.0f - PlaneX(), 110.0f}));
    EXPECT_EQ(Params().point_x, 158.0f - PlaneX());
    LeftRelease();
    EXPECT_EQ(Editor().drag_handle(), nullptr);

    // The shadow lies at the point less its junction: (150, 106) to (166, 114).
    MoveMouse(160, 112);
    RightPress();
    ASSERT_TRUE(Editor().shadow_drag());
    MoveMouse(165, 120);
    DrawFrame();
    EXPECT_EQ(Places().front().offset(), (velko::math::Vector2{5.0f, 8.0f}));
    RightRelease();
    EXPECT_FALSE(Editor().shadow_drag());
    // Off the shadow the right button drags nothing.
    MoveMouse(300, 40);
    RightPress();
    EXPECT_FALSE(Editor().shadow_drag());
    RightRelease();
}

TEST_F(EditorTest, ACornerLocksOnTheFirstEdgeTheMouseClearlyFollows)
{
    Show();
    File("cup", "cup.png");
    logic::Place place = MakePlace(1, "cup", 150, 100, 1);
    place.positions().front().draw_params(0) = logic::ObjDrawingParams();
    place.positions().front().draw_params(0).set_rect({20, 20}, {0.5f, 0.5f});
    SetPlaces({place});
    Enter();
    logic::Place& edited = Places().front();
    const logic::ObjDrawingParams& params = edited.positions().front().draw_params(0);
    ASSERT_EQ(params.corner(1), (velko::math::Vector2{10, -10}));

    gui::MoveablePoint_TextureCorner corner(Game(), edited, 1, {160, 90});
    // Along both edges alike, and along one edge by less than the threshold: nothing moves.
    corner.move({}, {0.6f, -0.6f});
    corner.move({}, {0.98f, 0.0f});
    EXPECT_EQ(corner.locked_edge(), -1);
    EXPECT_EQ(params.corner(1), (velko::math::Vector2{10, -10}));
    // 0.985 squared passes 0.97: the corner slides along the edge from corner 0, and only it moves.
    corner.move({}, {0.985f, 0.0f});
    EXPECT_EQ(corner.locked_edge(), 0);
    EXPECT_FLOAT_EQ(params.corner(1).x, 10.985f);
    EXPECT_FLOAT_EQ(params.corner(1).y, -10.0f);
    EXPECT_EQ(params.corner(0), (velko::math::Vector2{-10, -10}));
    EXPECT_EQ(params.corner(2), (velko::math::Vector2{10, 10}));
    // Locked: a move across the edge does nothing, one along it slides on.
    corner.move({}, {0.0f, 3.0f});
    EXPECT_FLOAT_EQ(params.corner(1).y, -10.0f);
    corner.move({}, {-2.0f, 5.0f});
    EXPECT_FLOAT_EQ(params.corner(1).x, 8.985f);
    EXPECT_FLOAT_EQ(params.corner(1).y, -10.0f);

    // The middle of the edge from corner 1 to corner 2 moves the whole edge along its own line.
    edited.positions().front().draw_params(0) = place.positions().front().draw_params(0);
    gui::MoveablePoint_TextureCorner edge(Game(), edited, 5, {160, 100});
    const velko::math::Vector2 one = params.corner(1);
    const velko::math::Vector2 two = params.corner(2);
    edge.move({}, {3.0f, 4.0f});
    EXPECT_FLOAT_EQ(params.corner(1).x, one.x);
    EXPECT_FLOAT_EQ(params.corner(1).y, one.y + 4.0f);
    EXPECT_FLOAT_EQ(params.corner(2).y, two.y + 4.0f);

    // In the corners mode a press near a corner of the selected place takes it.
    edited.positions().front().draw_params(0) = place.positions().front().draw_params(0);
    ClickAt(150, 100);
    Call(S::set_edit_mode_1);
    MoveMouse(141, 91);
    LeftPress();
    const auto* taken = dynamic_cast<const gui::MoveablePoint_TextureCorner*>(Editor().drag_handle().get());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->index(), 0);
    LeftRelease();
}

TEST_F(EditorTest, AMaskIsCutFromAnotherPlacesPictureThenPaintedAndErased)
{
    Show();
    File("cup", "cup.png");
    File("vase", "vase.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1), MakePlace(2, "vase", 250, 100, 1)});
    Enter();
    ClickAt(250, 100);
    Call(S::set_edit_mode_3);
    ClickAt(150, 100);
    velko::game::core::ObjsDataReader& reader = Session().objs_data_manager();
    const std::string name = PlaceAt(1).obj_name();
    EXPECT_EQ(name, "mask_cup.png_0");
    const velko::game::core::MaskDataPtr mask = reader.mask(name);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->source_image(), "cup.png");
    EXPECT_EQ(mask->source_origin(), PlaceAt(0).positions().front().pos());
    EXPECT_EQ(mask->position(), PlaceAt(1).positions().front().pos());
    // Spread over the whole source, all cut away.
    ASSERT_EQ(mask->mask().size(), 400u);
    EXPECT_EQ(std::count(mask->mask().begin(), mask->mask().end(), 0), 400);

    // The brush's middle at 5, 5 of the source: raised to full, then lowered to nothing.
    Call(S::set_edit_mode_2);
    Params().brush_size = 2.0f;
    const std::size_t middle = 5 + 5 * 20;
    MoveMouse(155, 105);
    DrawFrame();
    LeftPress();
    DrawFrame();
    EXPECT_EQ(mask->mask()[middle], 255);
    EXPECT_EQ(Screens().cursor(), 11);
    LeftRelease();
    RightPress();
    DrawFrame();
    EXPECT_EQ(mask->mask()[middle], 0);
    RightRelease();
    // Without a button held nothing is painted.
    DrawFrame();
    EXPECT_EQ(mask->mask()[middle], 0);
}

TEST_F(EditorTest, AFieldOfTheDialogHoldingTheFocusKeepsTheEditorsKeys)
{
    Show();
    File("cup", "cup.png");
    logic::Place turned = MakePlace(1, "cup", 150, 100, 1);
    ASSERT_TRUE(turned.positions().front().draw_params(0).set_angle(0.5f));
    SetPlaces({turned, MakePlace(2, "cup", 250, 100, 1)});
    Enter();
    ClickAt(150, 100);
    Press('C');
    ClickAt(250, 100);

    fenwix::EditBox field(&Editor(), "menu/editor-interface/field");
    field.focus();
    ASSERT_TRUE(Editor().child_has_focus());
    const std::size_t snapshots = Editor().document().snapshot_count();
    for (const std::uint32_t key : {std::uint32_t{'V'}, std::uint32_t{'Z'}, std::uint32_t{46}, std::uint32_t{187},
                                    std::uint32_t{platform::VK_SPACE}, std::uint32_t{platform::VK_LEFT}})
        Press(key);
    EXPECT_EQ(PlaceAt(1).positions().front().draw_params(0).angle, 0.0f);
    EXPECT_EQ(Places().size(), 2u);
    EXPECT_EQ(Editor().document().snapshot_count(), snapshots);
    EXPECT_FALSE(Desktop().scroll_left_key());
    EXPECT_FALSE(Desktop().is_paused());

    // A click in the scene takes the focus away: the keys work again.
    ClickAt(250, 100);
    EXPECT_FALSE(Editor().child_has_focus());
    Press('V');
    EXPECT_EQ(PlaceAt(1).positions().front().draw_params(0).angle, 0.5f);
}

TEST_F(EditorTest, TheEditorKeysActOnlyInTheEditorMode)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 100, 1)});
    Enter();
    ClickAt(150, 100);
    Press(46);
    EXPECT_TRUE(Places().empty());
    EXPECT_EQ(Selected(), nullptr);
    Press('Z');
    EXPECT_EQ(Places().size(), 1u);

    // Planes: the hall has one, so + stays on it.
    Press(187);
    EXPECT_EQ(Editor().current_plane(), 0u);
    Press(189);
    EXPECT_EQ(Editor().current_plane(), 0u);

    // F6 hides the control, F7 shows it at the right edge, F5 at the left.
    Press(platform::VK_F6);
    EXPECT_FALSE(Editor().is_visible());
    Press(platform::VK_F7);
    EXPECT_TRUE(Editor().is_visible());
    EXPECT_EQ(Editor().position().x, 1024 - Editor().dimensions().width);
    Press(platform::VK_F5);
    EXPECT_EQ(Editor().position().x, 0);

    // Back in play: Delete, Z and V leave the level's places alone.
    Press(platform::VK_F4);
    ASSERT_EQ(Game().editor_mode(), 0);
    const std::list<logic::Place> kept = Places();
    for (const std::uint32_t key : {std::uint32_t{46}, std::uint32_t{'Z'}, std::uint32_t{'V'}})
        Press(key);
    EXPECT_EQ(Places(), kept);
}

TEST_F(EditorTest, TheRightButtonMovesADynamicObjectToItsNextStateAndShowsTheValuesAgain)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({});
    Enter();
    DrawFrame();
    Step();
    ClickAt(ScreenX(300), 120);
    ASSERT_NE(Selected(), nullptr);
    ASSERT_EQ(Selected()->dyn_obj_name(), "chest");
    const std::shared_ptr<logic::DynamicObj> chest = Game().find_dyn_obj("chest").lock();
    ASSERT_NE(chest, nullptr);
    const std::int32_t state = chest->status().index;
    const int applies = m_script.applies;
    MoveMouse(static_cast<int>(ScreenX(300)), 120);
    RightPress();
    RightRelease();
    EXPECT_NE(chest->status().index, state);
    EXPECT_GT(m_script.applies, applies);
}

} } // namespace
