#pragma once
// The places editor on the headless hall (GameWorld.h) with the developer switch on: a dialog double
// that records the editor's calls of its slot 39, pictures and static objects filed in the objects
// data, a chest (a dynamic object with a closed and an open state) in the level description, and
// helpers that click, press keys and draw frames.
//
//     Show();  File("cup", "cup.png", 20, 20);  SetPlaces({...});  Enter();   // F4
//     ClickAt(ScreenX(50), 40);  Editor().selected_place();
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "base/ConfigStore.h"
#include "campaign/ObjsDataReader.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/EditorCallbacks.h"
#include "gamescreen/EditorDialogLibrary.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/PlaceRenderer.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/catalogue/StaticObjData.h"
#include "logic/level/LevelMarking.h"
#include "platform/WindowMessages.h"

namespace editor_world {

namespace gui = game_world::gui;
namespace logic = game_world::logic;
namespace fenwix = game_world::fenwix;

// What the dialog double saw.
struct DialogScript {
    // Without it the dialog leaves slot 39 empty, as a missing dialog does.
    bool fills_slot = true;
    int applies = 0;
    gui::EditorCallbacks* block = nullptr;
    // Run on every call of slot 39 (after counting it).
    std::function<void()> on_apply;
};

class ScriptedDialog : public gui::EditorDialog {
public:
    explicit ScriptedDialog(DialogScript& script) : m_script(script) {}
    void init(gui::EditorCallbacks* callbacks) override
    {
        m_script.block = callbacks;
        if (m_script.fills_slot) {
            callbacks->slots[gui::EditorCallbacks::editor_apply_params] = [this] {
                ++m_script.applies;
                if (m_script.on_apply)
                    m_script.on_apply();
            };
        }
    }
    void show() override {}
    void hide() override {}
    bool inited() override { return true; }

private:
    DialogScript& m_script;
};

// The hall's chest: closed (state 0) and open (state 1), both at (300, 120) of plane 0, 32 x 32 with
// the junction in the middle.
inline std::string chest_level_xml()
{
    std::string level = game_world::level_xml();
    const std::string chest =
        R"(<dyn_obj0 id="chest"><name value="chest"/>)"
        R"(<state0 plane_index="0" position="300;120" level="4"><presentation file_name="chest.png" junction_point="16;16"/></state0>)"
        R"(<state1 plane_index="0" position="300;120" level="5"><presentation file_name="chest_open.png" junction_point="16;16"/></state1>)"
        R"(</dyn_obj0>)";
    level.insert(level.find("</level>"), chest);
    return level;
}

class EditorWorld : public game_world::GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        velko::app_config().set("debug/@cheating", "true");
        // The mouse does not scroll the scene: the places stay where the tests put them.
        velko::app_config().set("game/@scrolling_zone_width", "0");
        velko::app_config().load_values();
        m_previous_dialog = gui::register_editor_dialog(
            [this](fenwix::Control*) { return std::make_unique<ScriptedDialog>(m_script); });
        WritePicture("chest.png", 32, 32, 0xFF603010u);
        WritePicture("chest_open.png", 32, 32, 0xFF805030u);
        write("levels/hall.xml", chest_level_xml());
        gui::EditorInterface::drawing_params_clipboard().reset();
    }
    void TearDown() override
    {
        gui::register_editor_dialog(m_previous_dialog);
        gui::EditorInterface::drawing_params_clipboard().reset();
        GameWorld::TearDown();
    }

    logic::ObjsDataManager Catalogue() { return Session().objs_data_manager().data(); }

    // A picture file of the objects folder: w x h of one colour.
    void WritePicture(const std::string& file, int width, int height, std::uint32_t argb)
    {
        Zest::ImageLib::Image image;
        image.Create(width, height);
        std::fill(image.mBits, image.mBits + width * height, argb);
        const std::string path = work_path("data/gui/objects/" + file);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path, &image));
    }

    // A static object showing a presentation with a picture of w x h, its junction in the middle.
    logic::PresentationData& File(const std::string& obj, const std::string& presentation, int width = 20,
                                  int height = 20, std::uint32_t argb = 0xFF806040u)
    {
        if (width > 0)
            WritePicture(presentation, width, height, argb);
        auto record = std::make_shared<logic::PresentationData>();
        record->file_name = presentation;
        record->junction_point = {static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f};
        Catalogue().contents().presentations[presentation] = record;
        auto data = std::make_shared<logic::StaticObjData>();
        data->name = obj;
        data->group = "Things";
        data->presentation = presentation;
        Catalogue().contents().objs[obj] = data;
        return *record;
    }

    void FileShadow(const std::string& name, int width = 16, int height = 8)
    {
        WritePicture("shadows/" + name, width, height, 0x80000000u);
        auto record = std::make_shared<logic::ShadowData>();
        record->file_name = name;
        record->junction_point = {static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f};
        Catalogue().contents().shadows[name] = record;
    }

    // A place of plane 0 showing the object, its point given on the screen.
    logic::Place MakePlace(std::int32_t id, const std::string& obj, float screen_x, float screen_y,
                           std::int32_t level)
    {
        logic::Place place(id, logic::Position(0, 0, {screen_x - PlaneX(), screen_y}, level, true));
        place.set_obj_name(obj);
        return place;
    }
    void SetPlaces(const std::list<logic::Place>& places) { Game().level_marking().set_places(places); }

    gui::EditorInterface& Editor()
    {
        gui::EditorInterface* editor = Desktop().editor();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    gui::EditorCallbacks& Params() { return Editor().params(); }
    std::list<logic::Place>& Places() { return Editor().document().places; }

    const fenwix::Control* Press(std::uint32_t key)
    {
        fenwix::KeyPressEvent press(&Screens().input(), static_cast<std::int32_t>(key), false);
        Screens().dispatch_event(&press);
        return press.handled_by();
    }
    // F4 into the editor (or out of it).
    void Enter()
    {
        Press(platform::VK_F4);
        EXPECT_EQ(Game().editor_mode(), 1);
    }

    // Button presses and releases at the mouse.
    void LeftPress()
    {
        fenwix::SelectPressEvent press(&Screens().input());
        Screens().dispatch_event(&press);
    }
    void LeftRelease()
    {
        fenwix::SelectReleaseEvent release(&Screens().input());
        Screens().dispatch_event(&release);
    }
    void ClickAt(float x, float y)
    {
        MoveMouse(static_cast<int>(x), static_cast<int>(y));
        LeftPress();
        LeftRelease();
    }
    void RightPress()
    {
        fenwix::ContextPressEvent press(&Screens().input());
        Screens().dispatch_event(&press);
    }
    void RightRelease()
    {
        fenwix::ContextReleaseEvent release(&Screens().input());
        Screens().dispatch_event(&release);
    }

    void DrawFrame()
    {
        Zest::MemoryImage image(nullptr);
        image.Create(400, 300);
        Zest::Graphics g(&image);
        Desktop().draw(&g);
    }

    // The renderer the editor keeps for the place.
    std::shared_ptr<gui::PlaceRenderer> RendererOf(const logic::Place& place)
    {
        const auto found = Editor().place_renderers().find(&place);
        return found == Editor().place_renderers().end() ? nullptr : found->second.lock();
    }
    // The screen x of a plane x on plane 0.
    float ScreenX(float plane_x) { return plane_x + PlaneX(); }

    DialogScript m_script;
    gui::EditorDialogMaker m_previous_dialog;
};

} // namespace editor_world
