// The demo's levels played headless on the built demo. The parlour: the loading worker prepared every object's
// pictures, every object of the level is drawn by its renderer with its pictures found, and the scene
// (the backdrop, the objects with their shadows, a tinted, a recoloured, a turned, a smaller and a
// flattened place, the clouds in the window and the rain on its sill) matches its reviewed picture.
// The won combination lock opens the wall cabinet, and the key inside, hidden until then, is drawn.
// The panel along the bottom with its buttons matches its reviewed picture. A new player meets the
// tasks list's lesson, whose bubble over the parlour matches its reviewed picture. The gallery: its
// wall stands in both copies of the picture, the cursor has a twin at the same place of the other
// copy, and the editor's right-click shuts what it hits in both copies. With "debug/@cheating", F4
// turns the parlour into its places and the editor's panel, against a reviewed picture.
// A click on the lamp made while the tip's lesson is only asked for uses the tip, and the lesson goes.
// A lesson closed unlearnt comes back after the demo's forty seconds of play. The candle the first
// lesson names is taken by a click after OK, whichever way the parlour plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoLevelWorld.h"
#include "GoldenPng.h"
#include "RecordingImage.h"
#include "base/FreshLogTest.h"
#include "DemoFolderTest.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "gamescreen/EditorDialogLibrary.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/EditorPanel.h"
#include "gamescreen/Interface.h"
#include "gamescreen/PlaceRenderer.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Events.h"
#include "logic/game/Game.h"
#include "logic/level/LevelMarking.h"
#include "platform/WindowMessages.h"
#include "gamescreen/Tutor.h"
#include "gamescreen/TutorTooltip.h"
#include "shell/EmptyScreen.h"
#include "gamescreen/ObjRenderer.h"
#include "shell/ScreenControls.h"
#include "gamescreen/RainDrawer.h"
#include "logic/game/Game.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Tooltip.h"
#include "logic/hit/Shape.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/GameTestWorld.h"
#include "platform/Folders.h"
#include "shell/CursorManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

class DemoParlour : public test_support::DemoFolderTest {
protected:
    // The application's settings as the game reads them at its start: from the user's copy of the
    // program folder.
    void WriteSettings(const std::string& xml)
    {
        std::filesystem::create_directories(at("config/seekscape/config"));
        std::ofstream(at("config/seekscape/config/config.cfg.xml")) << xml;
    }

    // The objects data reader writes the editor's mask cache into the demo as it ends under
    // "debug/@cheating": the built demo is left as it was.
    struct KeepMasks {
        std::filesystem::path path = std::filesystem::path(SEEKSCAPE_DEMO_DIR) / "data/logic/objects/mask_data.dat";
        bool had = std::filesystem::exists(path);
        ~KeepMasks()
        {
            if (!had)
                std::filesystem::remove(path);
        }
    };

    static void MoveMouse(demo_level::DemoLevelWorld& world, int x, int y)
    {
        world.app().screen_system()->input().set_position(x, y);
        velko::fenwix::PositionEvent move(&world.app().screen_system()->input(), {0, 0});
        world.app().screen_system()->dispatch_event(&move);
    }
};

TEST_F(DemoParlour, EveryObjectIsDrawnAndTheSceneMatchesItsPicture)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();

    // Behind the loading screen the worker built the pictures of every visible object.
    std::vector<std::shared_ptr<gui::ObjRenderer>> renderers;
    for (const auto& renderer : desktop.renderers())
        if (auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer))
            renderers.push_back(obj_renderer);
    ASSERT_GE(renderers.size(), 12u);
    for (const auto& renderer : renderers) {
        const auto obj = std::dynamic_pointer_cast<logic::MaterialObj>(renderer->get_obj().lock());
        ASSERT_NE(obj, nullptr);
        if (obj->position().visible()) {
            EXPECT_FALSE(renderer->drawer().caches().empty()) << obj->name();
        }
    }

    // Half a second of play: the clouds drift, the rain has begun.
    world.Play(30);
    const std::shared_ptr<Zest::MemoryImage> scene = desktop.render_to_image();
    ASSERT_NE(scene, nullptr);

    std::set<std::string> shown;
    bool rained = false;
    for (const auto& renderer : renderers) {
        const auto obj = std::dynamic_pointer_cast<logic::MaterialObj>(renderer->get_obj().lock());
        if (!obj || !obj->position().visible())
            continue;
        SCOPED_TRACE(obj->name());
        EXPECT_TRUE(renderer->drawer().drawn());
        EXPECT_NE(renderer->drawer().presentation_curr(), nullptr);
        shown.insert(obj->name());
        if (const auto& rain = renderer->drawer().rain_drawer())
            rained = !rain->drops().empty();
    }
    for (const char* name : {"parlour_backdrop", "clouds", "rain", "chest", "teapot", "bell", "candlestick"})
        EXPECT_EQ(shown.count(name), 1u) << name;
    EXPECT_TRUE(rained);
    // Every picture was found.
    EXPECT_EQ(log_text().find("Could not load image"), std::string::npos);
    EXPECT_EQ(log_text().find("EXPECT: image"), std::string::npos);
    // The rain's drop and splash are named as the cache looks for them: the name, then ".png".
    const std::string text = log_text();
    int looked_for = 0;
    for (std::size_t at = text.find("File::exists("); at != std::string::npos;
         at = text.find("File::exists(", at + 1)) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(line.find(") = 1"), std::string::npos) << line;
        looked_for += line.find("/drop.png)") != std::string::npos || line.find("/splash.png)") != std::string::npos;
    }
    EXPECT_EQ(looked_for, 2);

    const std::vector<std::uint32_t> pixels(scene->GetBits(), scene->GetBits() + scene->PixelCount());
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_parlour.txt", pixels,
                                             pixels, scene->GetWidth(), scene->GetHeight(), "demo_parlour.png"));
}

TEST_F(DemoParlour, TheWonLockOpensTheCabinetAndShowsTheKeyInside)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    const auto cabinet = game.find_dyn_obj("cabinet").lock();
    ASSERT_NE(cabinet, nullptr);
    std::shared_ptr<gui::ObjRenderer> cabinet_renderer;
    std::shared_ptr<gui::ObjRenderer> key_renderer;
    std::shared_ptr<logic::MaterialObj> key;
    for (const auto& renderer : desktop.renderers()) {
        auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
        const auto obj = obj_renderer ? std::dynamic_pointer_cast<logic::MaterialObj>(obj_renderer->get_obj().lock())
                                      : nullptr;
        if (obj && obj->name() == "key") {
            key = obj;
            key_renderer = obj_renderer;
        } else if (obj && obj == cabinet) {
            cabinet_renderer = obj_renderer;
        }
    }
    ASSERT_NE(key_renderer, nullptr);
    ASSERT_NE(cabinet_renderer, nullptr);
    // The loading worker prepared the key's picture for the open cabinet, where it is shown.
    EXPECT_FALSE(key_renderer->drawer().caches().empty());

    // Shut: the cabinet is drawn, the key inside it is not.
    world.Play(30);
    EXPECT_TRUE(cabinet_renderer->drawer().drawn());
    EXPECT_EQ(cabinet->presentation_name(), "cabinet_closed.png");
    EXPECT_FALSE(key->position().visible());
    EXPECT_FALSE(key_renderer->drawer().drawn());

    // The lock won (as the mini-game's screen ends it): the screen plays the unlock and the cabinet opens.
    cabinet->on_mini_game_result(true);
    for (int step = 0; step < 600 && cabinet->status().index == 0; ++step)
        world.Play(1);
    ASSERT_EQ(cabinet->status().index, 1);
    world.Play(30);
    EXPECT_EQ(cabinet->presentation_name(), "cabinet_open.png");
    EXPECT_TRUE(key->position().visible());
    EXPECT_TRUE(key_renderer->drawer().drawn());
    EXPECT_NE(key_renderer->drawer().presentation_curr(), nullptr);
    EXPECT_EQ(log_text().find("Could not load image"), std::string::npos);

    const std::shared_ptr<Zest::MemoryImage> scene = desktop.render_to_image();
    ASSERT_NE(scene, nullptr);
    const std::vector<std::uint32_t> pixels(scene->GetBits(), scene->GetBits() + scene->PixelCount());
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_parlour_cabinet.txt",
                                             pixels, pixels, scene->GetWidth(), scene->GetHeight(),
                                             "demo_parlour_cabinet.png"));
}

TEST_F(DemoParlour, ThePanelWithItsButtonsMatchesItsPicture)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    world.Play(30);
    // The desktop with its children, as the screen shows it: the panel's buttons are controls.
    Zest::MemoryImage frame(nullptr);
    frame.Create(desktop.dimensions().width, desktop.dimensions().height);
    Zest::Graphics g(&frame);
    desktop.draw_into(&g, 0, 0);

    const gui::Interface& panel = desktop.interface();
    const velko::fenwix::IntRect area = panel.rect();
    EXPECT_EQ(area, (velko::fenwix::IntRect{0, 648, 1024, 768}));
    EXPECT_TRUE(panel.menu_button().is_visible());
    EXPECT_TRUE(panel.tip_button().is_enabled());
    // Every picture, font and value of the panel was found.
    for (const char* missing : {"Could not load image", "EXPECT: normal.", "No normal.font", "Empty value for",
                                "EXPECT: m_image"})
        EXPECT_EQ(log_text().find(missing), std::string::npos) << missing;

    std::vector<std::uint32_t> pixels;
    for (int y = area.top; y < area.bottom; ++y)
        pixels.insert(pixels.end(), frame.GetBits() + y * frame.GetWidth() + area.left,
                      frame.GetBits() + y * frame.GetWidth() + area.right);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_panel.txt", pixels,
                                             pixels, area.right - area.left, area.bottom - area.top,
                                             "demo_panel.png"));
}

TEST_F(DemoParlour, F4ShowsTheParloursPlacesAndTheEditorsPanel)
{
    KeepMasks keep_masks;
    // As a developer turns it on: in the application's configuration, which the game reads at its
    // start from the user's copy of the program folder.
    WriteSettings(R"(<root><debug cheating="true"/></root>)");
    {
        demo_level::DemoLevelWorld world("0;0", "parlour");
        gui::GameDesktop& desktop = world.desktop();
        ASSERT_NE(desktop.editor(), nullptr);
        auto* panel = dynamic_cast<gui::EditorPanel*>(desktop.editor_dialog_library().dialog());
        ASSERT_NE(panel, nullptr);
        velko::fenwix::KeyPressEvent f4(&world.app().screen_system()->input(), platform::VK_F4, false);
        world.app().screen_system()->dispatch_event(&f4);
        gui::EditorInterface& editor = *desktop.editor();
        ASSERT_EQ(desktop.game().editor_mode(), 1);
        EXPECT_TRUE(desktop.editor_dialog_library().shown());
        EXPECT_EQ(editor.document().places, desktop.game().level_marking().places());
        ASSERT_GE(editor.document().places.size(), 12u);
        // The place of the bell, outlined; its values in the panel.
        auto bell = editor.document().places.begin();
        while (bell != editor.document().places.end() && bell->obj_name() != "bell")
            ++bell;
        ASSERT_NE(bell, editor.document().places.end());
        editor.select_place(bell);
        world.Play(10);
        for (const auto& place : editor.document().places) {
            const auto found = editor.place_renderers().find(&place);
            ASSERT_NE(found, editor.place_renderers().end());
            EXPECT_FALSE(found->second.expired());
        }
        for (const char* list : {"objects", "shadows", "levels", "dyn_objs"})
            EXPECT_NE(panel->list(list), nullptr) << list;
        EXPECT_EQ(std::stof(velko::narrow_string(panel->field("point_x")->text())),
                  bell->positions().front().pos().x);
        for (const char* missing : {"Could not load image", "EXPECT: m_callbacks.editor_apply_params",
                                    "list has no font", "Font resource not found"})
            EXPECT_EQ(log_text().find(missing), std::string::npos) << missing;

        Zest::MemoryImage frame(nullptr);
        frame.Create(desktop.dimensions().width, desktop.dimensions().height);
        Zest::Graphics g(&frame);
        desktop.draw_into(&g, 0, 0);
        const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
        EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_editor.txt",
                                                 pixels, pixels, frame.GetWidth(), frame.GetHeight(),
                                                 "demo_editor.png"));
    }
}

TEST_F(DemoParlour, ALevelPlayedByPicturesExportsTheContoursOfItsMarkedPlaces)
{
    std::filesystem::create_directories(at("config/seekscape/config"));
    std::ofstream(at("config/seekscape/config/config.cfg.xml"))
        << R"(<root><debug create_task_list_contours="true" play_mode_prefer="by_image"/></root>)";
    demo_level::DemoLevelWorld world("0;0", "parlour");
    ASSERT_EQ(world.desktop().game().play_params().play_mode(), logic::PlayMode::by_image);
    // Written beside the program as every write is: into the user's copy of its folder.
    const std::filesystem::path contours = at("config/seekscape/!contours");
    EXPECT_TRUE(std::filesystem::exists(contours / "bell.png.png"));
    EXPECT_TRUE(std::filesystem::exists(contours / "clock.png.png"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(SEEKSCAPE_DEMO_DIR) / "!contours"));
}

TEST_F(DemoParlour, ANewPlayerMeetsTheTasksListLessonOverTheParlour)
{
    // Played by title (the list of objects to find; playing by keys has no lesson).
    demo_level::DemoLevelWorld world("0;0", "parlour", true, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    const auto next_lesson = [&world]() -> gui::EmptyScreen* {
        for (int i = 0; i < 4000 && dynamic_cast<gui::EmptyScreen*>(world.top()) == nullptr; ++i)
            world.Play(1);
        return dynamic_cast<gui::EmptyScreen*>(world.top());
    };
    // The candle stands in the room: its lesson comes first, at once.
    gui::EmptyScreen* lesson = next_lesson();
    ASSERT_NE(lesson, nullptr);
    auto* candle = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(candle, nullptr);
    EXPECT_EQ(velko::narrow_string(candle->text()), "A candle! Take it, the candlestick needs it.");
    EXPECT_LT(desktop.game().level_time(), 0.5f);
    candle->close();
    world.Step();
    world.Step();
    ASSERT_EQ(world.top(), &world.screen());

    // The demo's 45 seconds between lessons later (the tasks list's first element long in), its
    // lesson comes up over the level, paused once the lesson takes the input.
    const float closed_at = desktop.game().level_time();
    lesson = next_lesson();
    ASSERT_NE(lesson, nullptr);
    EXPECT_GE(desktop.game().level_time() - closed_at, 45.0f);
    ASSERT_EQ(lesson->controls().size(), 1u);
    const auto* tooltip = dynamic_cast<const gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(tooltip, nullptr);
    for (int i = 0; i < 60 && !lesson->takes_input(); ++i)
        world.Play(1);
    EXPECT_TRUE(desktop.game().is_paused());
    EXPECT_EQ(velko::narrow_string(tooltip->text()),
              "Find the objects listed here. Click on one in the room to take it.");
    // The tasks list's column stays bright, and the bubble points at its middle.
    EXPECT_EQ(tooltip->highlight().x, 828);
    EXPECT_EQ(tooltip->highlight().y, 96);
    ASSERT_NE(tooltip->highlight().image, nullptr);
    EXPECT_EQ(tooltip->highlight().image->GetWidth(), 180);
    EXPECT_FALSE(tooltip->uses_fallback_font());
    const velko::fenwix::IntRect list = desktop.interface().tasks_list_rect();
    const auto at = tooltip->position();
    const auto size = tooltip->dimensions();
    EXPECT_EQ(at.x + size.width - 20, (list.left + list.right) / 2);
    EXPECT_EQ(at.y + size.height, (list.top + list.bottom) / 2);
    for (const char* missing : {"Image resource not found", "Font resource not found", "region_without_dark.mask",
                                "EXPECT: normal."})
        EXPECT_EQ(log_text().find(missing), std::string::npos) << missing;

    // The level as the screen shows it, with the lesson's screen over it.
    Zest::MemoryImage frame(nullptr);
    frame.Create(desktop.dimensions().width, desktop.dimensions().height);
    Zest::Graphics g(&frame);
    desktop.draw_into(&g, 0, 0);
    lesson->control()->draw_into(&g, 0, 0);
    const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_lesson.txt", pixels,
                                             pixels, frame.GetWidth(), frame.GetHeight(), "demo_lesson.png"));
}

TEST_F(DemoParlour, TheGalleryDrawsItsWallInBothCopies)
{
    demo_level::DemoLevelWorld world("1;1", "gallery");
    world.Play(2);
    int backdrops = 0;
    for (const auto& renderer : world.desktop().renderers()) {
        const auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
        const auto obj = obj_renderer ? std::dynamic_pointer_cast<logic::MaterialObj>(obj_renderer->get_obj().lock())
                                      : nullptr;
        if (!obj || !obj->position().visible())
            continue;
        SCOPED_TRACE(obj->name());
        EXPECT_NE(obj_renderer->drawer().presentation_curr(), nullptr);
        if (obj->name() == "gallery_backdrop") {
            ++backdrops;
            // Each copy's wall starts at its window's left edge.
            EXPECT_EQ(obj_renderer->drawer().position().x, obj->position().window() == 0 ? 0.0f : 512.0f);
        }
    }
    EXPECT_EQ(backdrops, 2);
    EXPECT_EQ(log_text().find("Could not load image"), std::string::npos);
}


TEST_F(DemoParlour, TheGallerysCursorHasATwinAtTheSamePlaceOfTheOtherCopy)
{
    demo_level::DemoLevelWorld world("1;1", "gallery");
    gui::GameDesktop& desktop = world.desktop();
    ASSERT_EQ(desktop.game().play_params().play_mode(), logic::PlayMode::search_differences);
    world.Play(2);
    gui::CursorManager& cursors = world.app().screen_system()->cursor_manager();
    ASSERT_TRUE(cursors.is_visible());
    ASSERT_NE(cursors.current_data(), nullptr);
    Zest::Image* cursor = cursors.current_data()->image.GetImage();
    ASSERT_NE(cursor, nullptr);
    const velko::math::Point2<std::int32_t> hot_spot = cursors.current_offset();

    // Where the desktop's frame draws the cursor's picture (the twin: the cursor itself is drawn by the
    // screen system over everything).
    const auto twins = [&] {
        Zest::test::RecordingImage image(1024, 768);
        Zest::Graphics g(&image);
        desktop.draw(&g);
        std::vector<std::pair<int, int>> at;
        for (const Zest::test::ImageCall& call : image.CallsOf(Zest::test::ImageOp::BlitImage))
            if (call.source == cursor)
                at.emplace_back(static_cast<int>(call.x1), static_cast<int>(call.y1));
        return at;
    };
    struct Case {
        int x, y;          // the mouse
        int twin_x, twin_y;  // the same place of the other copy (the windows: x 0-511 and 512-1023)
    };
    // The edge the copies share belongs to the first: there the twin stands just past the screen.
    for (const Case& c : {Case{300, 400, 812, 400}, Case{800, 120, 288, 120}, Case{511, 300, 1023, 300},
                          Case{513, 300, 1, 300}, Case{512, 300, 1024, 300}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        MoveMouse(world, c.x, c.y);
        EXPECT_EQ(twins(), (std::vector<std::pair<int, int>>{{c.twin_x - hot_spot.x, c.twin_y - hot_spot.y}}));
    }
}

TEST_F(DemoParlour, TheEditorsRightClickInTheGalleryShutsWhatItHitsInBothCopies)
{
    KeepMasks keep_masks;
    WriteSettings(R"(<root><debug cheating="true"/></root>)");
    demo_level::DemoLevelWorld world("1;1", "gallery");
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    ASSERT_NE(desktop.editor(), nullptr);
    std::string wall;
    for (const auto& obj : game.objs())
        if (const auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            material && material->name() == "gallery_backdrop")
            wall = material->presentation_name();
    ASSERT_FALSE(wall.empty());
    velko::fenwix::KeyPressEvent f4(&world.app().screen_system()->input(), platform::VK_F4, false);
    world.app().screen_system()->dispatch_event(&f4);
    ASSERT_EQ(game.editor_mode(), 1);

    // Two doors of two states in the same place of each copy, showing the wall's picture (the gallery
    // has no door of its own).
    std::shared_ptr<test_world::TestDynamicObj> doors[2];
    for (int window = 0; window < 2; ++window) {
        doors[window] = std::make_shared<test_world::TestDynamicObj>("door" + std::to_string(window), "door", wall);
        logic::DynObjState shut;
        shut.position = logic::Position(window, 0, {0.0f, 0.0f}, 40, true);
        doors[window]->set_states({shut, shut});
        game.append_obj(doors[window]);
    }
    world.Play(2);
    // The middle of the door of the second copy, clear of the editor's panel; the other door lies
    // under the same point of the first copy.
    ASSERT_TRUE(doors[0]->shape() && doors[1]->shape());
    const logic::BoxF box = doors[1]->shape()->bounds();
    const int x = static_cast<int>((box.left + box.right) / 2);
    const int y = static_cast<int>((box.top + box.bottom) / 2);
    ASSERT_FALSE(desktop.editor()->is_visible() && desktop.editor()->contains({x, y}));
    ASSERT_TRUE(doors[1]->shape()->contains({static_cast<float>(x), static_cast<float>(y)}));
    ASSERT_TRUE(doors[0]->shape()->contains({static_cast<float>(x - 512), static_cast<float>(y)}));

    MoveMouse(world, x, y);
    velko::fenwix::ContextPressEvent press(&world.app().screen_system()->input());
    world.app().screen_system()->dispatch_event(&press);
    velko::fenwix::ContextReleaseEvent release(&world.app().screen_system()->input());
    world.app().screen_system()->dispatch_event(&release);
    EXPECT_EQ(doors[1]->status().index, 1);  // under the cursor
    EXPECT_EQ(doors[0]->status().index, 1);  // under its twin
}

} } // namespace

namespace { namespace SEEKSCAPE_UNITY_ID {

TEST_F(DemoParlour, AClickOnTheLampMadeAsTheTipsLessonComesUpUsesTheTipAndTheLessonGoes)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", true, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    gui::Tutor& tutor = desktop.tutor();
    const auto tip_lesson = [&tutor]() -> const gui::TutorLesson* {
        for (const auto& lesson : tutor.lessons())
            if (lesson->id() == 11)
                return lesson.get();
        return nullptr;
    };
    ASSERT_NE(tip_lesson(), nullptr);
    // The player knows everything else; the tip's lesson is caught while its screen is only asked for.
    for (const auto& lesson : tutor.lessons())
        if (lesson->id() != 11)
            lesson->mark_taught();
    bool queued = false;
    for (int i = 0; i < 5000 && !queued; ++i) {
        world.Play(1);
        ASSERT_EQ(dynamic_cast<gui::EmptyScreen*>(world.top()), nullptr);
        queued = tutor.shown();
    }
    ASSERT_TRUE(queued);
    ASSERT_FALSE(tip_lesson()->shown_tooltips().empty());
    ASSERT_FLOAT_EQ(desktop.game().tip_progress(), 1.0f);

    // The player, who does not see the lesson yet, clicks on the lamp.
    const velko::fenwix::IntRect lamp = desktop.interface().tip_button_rect();
    const std::uint32_t at = static_cast<std::uint32_t>((lamp.left + lamp.right) / 2) |
                             (static_cast<std::uint32_t>((lamp.top + lamp.bottom) / 2) << 16);
    velko::game::gui::ScreenSystem& system = *world.app().screen_system();
    system.handle_message(platform::WM_MOUSEMOVE, 0, at);
    system.handle_message(platform::WM_LBUTTONDOWN, 1, at);
    system.handle_message(platform::WM_LBUTTONUP, 0, at);
    EXPECT_LT(desktop.game().tip_progress(), 1.0f);
    // The used tip closed the lesson: its screen goes at once and the level runs.
    world.Step();
    world.Step();
    EXPECT_EQ(world.top(), &world.screen());
    EXPECT_FALSE(tutor.shown());
    EXPECT_FALSE(desktop.game().is_paused());
    EXPECT_FALSE(tip_lesson()->tooltip_visible());
}

// The hint of the empty candlestick ("A candle is needed") shows under the mouse resting on it, but
// not while a lesson's bubble darkens the scene: the mouse is then over the lesson, not the room.
TEST_F(DemoParlour, TheCandlesticksHintWaitsWhileALessonIsUp)
{
    // Every lesson learnt but the candle's, which comes up at the level's start.
    demo_level::DemoLevelWorld world("0;0", "parlour", false, "by_title", {15});
    gui::GameDesktop& desktop = world.desktop();
    gui::EmptyScreen* lesson = nullptr;
    for (int i = 0; i < 600 && lesson == nullptr; ++i) {
        world.Play(1);
        lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
    }
    ASSERT_NE(lesson, nullptr);
    logic::Game& game = desktop.game();
    const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
    std::shared_ptr<logic::MaterialObj> stick;
    for (const logic::ObjPtr& obj : game.objs())
        if (auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            material && material->name() == lights.compound_name)
            stick = material;
    ASSERT_NE(stick, nullptr);
    ASSERT_EQ(stick->presentation_name(), lights.main_presentation);
    const logic::BoxF box = stick->shape()->bounds();
    MoveMouse(world, static_cast<int>((box.left + box.right) / 2.0f), static_cast<int>(box.top) + 50);
    world.Play(3);
    EXPECT_EQ(world.top(), lesson);
    EXPECT_EQ(desktop.hint_tooltip(), nullptr);

    for (const auto& control : lesson->controls())
        if (auto* tooltip = dynamic_cast<gui::TutorTooltip*>(control.get()))
            tooltip->close();
    world.Play(3);
    ASSERT_NE(desktop.hint_tooltip(), nullptr);
    EXPECT_EQ(velko::narrow_string(desktop.hint_tooltip()->text()),
              velko::narrow_string(velko::fenwix::existing_skin().text("menu/tips/need_candle")));
}

} } // namespace

namespace { namespace SEEKSCAPE_UNITY_ID {

// A lesson closed before the player did what it teaches comes back after the demo's forty seconds of
// play, not after the few seconds a player needs to find the first object; as any lesson, it waits for
// the demo's 45 seconds between lessons as well.
TEST_F(DemoParlour, TheTasksListsLessonClosedUnlearntComesBackAfterFortySecondsOfPlay)
{
    // The player has learnt every lesson but the tasks list's by title.
    demo_level::DemoLevelWorld world("0;0", "parlour", false, "by_title", {1});
    gui::GameDesktop& desktop = world.desktop();
    const auto next_lesson = [&world, &desktop](float until) -> gui::TutorTooltip* {
        while (desktop.game().level_time() < until && dynamic_cast<gui::EmptyScreen*>(world.top()) == nullptr)
            world.Play(1);
        auto* lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
        return lesson != nullptr ? dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get()) : nullptr;
    };
    gui::TutorTooltip* bubble = next_lesson(30.0f);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(velko::narrow_string(bubble->text()),
              "Find the objects listed here. Click on one in the room to take it.");
    bubble->close();
    world.Step();
    world.Step();
    ASSERT_EQ(world.top(), &world.screen());
    const float closed_at = desktop.game().level_time();

    bubble = next_lesson(closed_at + 60.0f);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(velko::narrow_string(bubble->text()),
              "Find the objects listed here. Click on one in the room to take it.");
    EXPECT_GE(desktop.game().level_time() - closed_at, 44.9f);
    EXPECT_LT(desktop.game().level_time() - closed_at, 46.0f);
}

} } // namespace

namespace { namespace SEEKSCAPE_UNITY_ID {

// The first lesson a new player meets says "A candle! Take it": whichever way the parlour plays, the
// candle is taken by the first click on it after OK, made as a hesitant player makes it, a few
// seconds later (the lesson does not come back over it meanwhile), before any match is held.
class DemoParlourCandle : public DemoParlour, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(EveryPlay, DemoParlourCandle,
                         ::testing::Values("by_title", "by_keys", "by_image", "search_pairs"));

TEST_P(DemoParlourCandle, TheCandleOfTheFirstLessonIsTakenByAClickAfterOk)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", true, GetParam());
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    gui::EmptyScreen* lesson = nullptr;
    for (int i = 0; i < 600 && lesson == nullptr; ++i) {
        world.Play(1);
        lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
    }
    ASSERT_NE(lesson, nullptr);
    auto* bubble = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(velko::narrow_string(bubble->text()), "A candle! Take it, the candlestick needs it.");
    const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
    EXPECT_FALSE(game.keys_holder().has_key(lights.item));
    EXPECT_FALSE(game.keys_holder().has_key(lights.lighter_name));
    bubble->close();
    world.Step();
    world.Step();
    ASSERT_EQ(world.top(), &world.screen());

    std::shared_ptr<logic::MaterialObj> candle;
    for (const logic::ObjPtr& obj : game.objs())
        if (auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj); material && material->name() == lights.item)
            candle = material;
    ASSERT_NE(candle, nullptr);
    // Four seconds to read, find the candle and click, the mouse away from the edges that scroll.
    MoveMouse(world, 512, 300);
    const float closed_at = game.level_time();
    while (game.level_time() < closed_at + 4.0f)
        world.Play(1);
    ASSERT_EQ(world.top(), &world.screen()) << "a lesson came up over the candle";
    const logic::BoxF box = candle->shape()->bounds();
    const int x = static_cast<int>((box.left + box.right) / 2), y = static_cast<int>((box.top + box.bottom) / 2);
    MoveMouse(world, x, y);
    ASSERT_TRUE(candle->shape()->contains({static_cast<float>(x), static_cast<float>(y)}));
    const std::uint32_t at = static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16);
    velko::game::gui::ScreenSystem& system = *world.app().screen_system();
    system.handle_message(platform::WM_LBUTTONDOWN, 1, at);
    system.handle_message(platform::WM_LBUTTONUP, 0, at);
    world.Play(2);
    EXPECT_TRUE(game.keys_holder().has_key(lights.item));
    EXPECT_FALSE(game.keys_holder().has_key(lights.lighter_name));
    EXPECT_EQ(std::find(game.objs().begin(), game.objs().end(), candle), game.objs().end()) << "the candle is still there";
}

} } // namespace

namespace { namespace SEEKSCAPE_UNITY_ID {

// The parlour is wider than the screen and scrolls while the pointer rests in a zone along either
// side of the view. A player aiming slowly rests on an object before clicking it: resting on any
// object seen whole at the start view (the first lesson's candle, near the left side, among them)
// for a few seconds leaves the room where it is, so the click meets the object; pointing at either
// side of the view still scrolls the room.
TEST_F(DemoParlour, APointerRestingOnAnObjectInViewLeavesTheRoomWhereItIs)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    const velko::fenwix::IntRect view = desktop.view_rect();
    ASSERT_LT(view.left, view.right);
    const auto rest = [&](int x, int y, float seconds) {
        MoveMouse(world, x, y);
        const float from = game.level_time();
        while (game.level_time() < from + seconds)
            world.Play(1);
    };
    world.Play(2);

    const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
    std::vector<std::shared_ptr<logic::MaterialObj>> seen;
    std::shared_ptr<logic::MaterialObj> candle;
    for (const logic::ObjPtr& obj : game.objs()) {
        auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
        if (!material || !material->shape())
            continue;
        // Drawn (a hidden object has no box) and whole in the view.
        const logic::BoxF box = material->shape()->bounds();
        if (box.left < box.right && box.left >= static_cast<float>(view.left) && box.right <= static_cast<float>(view.right) &&
            box.top >= static_cast<float>(view.top) && box.bottom <= static_cast<float>(view.bottom))
            seen.push_back(material);
        if (material->name() == lights.item)
            candle = material;
    }
    ASSERT_NE(candle, nullptr);
    const auto candle_at = std::find(seen.begin(), seen.end(), candle);
    ASSERT_NE(candle_at, seen.end()) << "the candle is not seen whole at the start";
    // The candle first, as the first lesson asks for it.
    std::iter_swap(seen.begin(), candle_at);
    // The room can scroll both ways from its start view.
    ASSERT_GT(candle->shape()->bounds().left, 0.0f);

    for (const auto& obj : seen) {
        const logic::BoxF before = obj->shape()->bounds();
        const int x = static_cast<int>((before.left + before.right) / 2);
        const int y = static_cast<int>((before.top + before.bottom) / 2);
        rest(x, y, 3.0f);
        const logic::BoxF after = obj->shape()->bounds();
        EXPECT_EQ(after.left, before.left) << obj->name() << " at " << before.left << " - " << before.right
                                           << " went away from under the pointer at " << x;
    }

    // At either side of the view the room scrolls: the candle moves the other way.
    const int middle_y = (view.top + view.bottom) / 2;
    float was = candle->shape()->bounds().left;
    rest(view.left + 2, middle_y, 1.0f);
    EXPECT_GT(candle->shape()->bounds().left, was + 50.0f) << "pointing at the left side";
    was = candle->shape()->bounds().left;
    rest(view.right - 3, middle_y, 1.0f);
    EXPECT_LT(candle->shape()->bounds().left, was - 50.0f) << "pointing at the right side";
}

// The rain falls outside the window: its drops start above the room's top, and the wall above the
// window, the curtains and the frame stand in front of them, so they are seen through the glass only.
// Over two seconds of rain, no pixel of the wall above the window, of the curtains or of the frame's
// sides changes visibly (the tutor's first bubble comes no higher than 190 on the screen).
TEST_F(DemoParlour, TheRainIsSeenThroughTheWindowsGlassOnly)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    world.app().screen_system()->input().set_position(512, 400);
    world.Play(30);
    const logic::Planes& planes = desktop.game().planes();
    ASSERT_FALSE(planes.empty());
    const float scroll = planes.at(0)->x();
    // In the room's coordinates: the wall and curtains above the frame, the frame's top, its sides.
    struct Area {
        int left, top, right, bottom;
    };
    const Area areas[] = {{282, 0, 560, 48}, {282, 48, 312, 190}, {528, 48, 560, 190}, {416, 48, 424, 190}};
    const auto area_pixels = [&] {
        const std::shared_ptr<Zest::MemoryImage> scene = desktop.render_to_image();
        std::vector<std::uint32_t> pixels;
        if (scene == nullptr)
            return pixels;
        const std::uint32_t* bits = scene->GetBits();
        for (const Area& area : areas)
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left + static_cast<int>(scroll); x < area.right + static_cast<int>(scroll); ++x)
                    if (x >= 0 && x < scene->GetWidth())
                        pixels.push_back(bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(scene->GetWidth()) +
                                              static_cast<std::size_t>(x)]);
        return pixels;
    };
    const std::vector<std::uint32_t> first = area_pixels();
    ASSERT_GT(first.size(), 10000u);
    std::size_t drops_seen = 0;
    for (int frame = 0; frame < 40; ++frame) {
        world.Play(3);
        EXPECT_EQ(planes.at(0)->x(), scroll);
        for (const auto& renderer : desktop.renderers())
            if (const auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer))
                if (const auto& rain = obj_renderer->drawer().rain_drawer())
                    drops_seen += rain->drops().size();
        const std::vector<std::uint32_t> now = area_pixels();
        ASSERT_EQ(now.size(), first.size());
        // A drop under an opaque pixel may leave the last bit of a channel (the blend's rounding).
        const auto seen = [](std::uint32_t a, std::uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (difference > 1 || difference < -1)
                    return true;
            }
            return false;
        };
        std::size_t changed = 0, at = now.size();
        for (std::size_t i = 0; i < now.size(); ++i)
            if (seen(now[i], first[i])) {
                at = std::min(at, i);
                ++changed;
            }
        ASSERT_EQ(changed, 0u) << "frame " << frame << ": " << changed << " pixels around the window changed, the first "
                               << at << " of the areas' pixels";
    }
    EXPECT_GT(drops_seen, 40u);
}

} } // namespace

namespace { namespace SEEKSCAPE_UNITY_ID {

// A new player who finds nothing, reads each lesson for two seconds and closes it, meets the
// parlour's lessons one at a time: never two within the demo's 45 seconds of play between lessons,
// at most three in the first ninety seconds, and the lamp's "Stuck?" only after a minute without a
// find.
TEST_F(DemoParlour, ANewPlayerWhoFindsNothingMeetsOneLessonAtATime)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", true, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    const float tip_after = 60.0f;
    const std::string stuck = velko::narrow_string(velko::fenwix::existing_skin().text("menu/tutor/tip"));
    struct Met {
        float at;
        float closed;
        std::string text;
    };
    std::vector<Met> met;
    while (desktop.game().level_time() < 200.0f) {
        world.Play(1);
        auto* lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
        if (lesson == nullptr)
            continue;
        auto* bubble = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
        ASSERT_NE(bubble, nullptr);
        const float at = desktop.game().level_time();
        // Two seconds to read it (the level stands meanwhile), then OK.
        world.Play(125);
        bubble->close();
        world.Play(2);
        ASSERT_EQ(world.top(), &world.screen());
        met.push_back({at, desktop.game().level_time(), velko::narrow_string(bubble->text())});
    }
    ASSERT_GE(met.size(), 2u);
    int first_ninety = 0;
    for (std::size_t i = 0; i < met.size(); ++i) {
        SCOPED_TRACE(met[i].text + " at " + std::to_string(met[i].at) + " s");
        if (met[i].at < 90.0f)
            ++first_ninety;
        if (i > 0) {
            EXPECT_GE(met[i].at - met[i - 1].closed, 45.0f);
        }
        if (met[i].text == stuck) {
            EXPECT_GE(met[i].at, tip_after);
        }
    }
    EXPECT_LE(first_ninety, 3);
}

// The player comes back from the won combination lock as a lesson is due: the wall cabinet opens
// first (the unlock's stars, then its doors), and the lesson comes over the open cabinet, not over the
// shut one that the paused level would keep shut until the lesson is closed.
TEST_F(DemoParlour, TheUnlockedCabinetOpensBeforeALessonComesOverIt)
{
    // Every lesson learnt but the clock's, due after the demo's two and a half minutes of play.
    demo_level::DemoLevelWorld world("0;0", "parlour", false, "by_title", {18});
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    const auto cabinet = game.find_dyn_obj("cabinet").lock();
    ASSERT_NE(cabinet, nullptr);
    while (game.level_time() < 149.9f)
        world.Play(1);
    ASSERT_EQ(world.top(), &world.screen());
    ASSERT_EQ(cabinet->status().index, 0);

    // The lock won, as the mini-game's screen ends it.
    cabinet->on_mini_game_result(true);
    gui::EmptyScreen* lesson = nullptr;
    for (int i = 0; i < 1200 && lesson == nullptr; ++i) {
        world.Play(1);
        lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
    }
    ASSERT_NE(lesson, nullptr);
    EXPECT_EQ(cabinet->status().index, 1);
    EXPECT_EQ(cabinet->presentation_name(), "cabinet_open.png");
    EXPECT_FALSE(desktop.has_changing_dyn_obj());
    auto* bubble = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(velko::narrow_string(bubble->text()),
              velko::narrow_string(velko::fenwix::existing_skin().text("menu/tutor/time")));
}

} } // namespace
