// The second chapter's rooms of the built demo played headless in the game: the study (by icons), the
// shed (by parts) and the pantry (by pairs). The level loads with its own objects, every object on the
// screen is drawn with its picture found, and the tasks list shows what the room asks for: the icon or
// the part of every object of a by-image task, the pairs to find by name in the pantry.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "DemoLevelWorld.h"
#include "base/FreshLogTest.h"
#include "DemoFolderTest.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Skin.h"
#include "framework/text/Font.h"
#include "gamescreen/Interface.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TasksListView.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/TasksListImages.h"
#include "platform/Folders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

struct Room {
    const char* level_id;
    const char* name;
    logic::PlayMode mode;
    std::size_t items;  // the task's pictures, or 0 for a count
};

const Room rooms[] = {
    {"1;2", "study", logic::PlayMode::by_image, 6},
    {"1;3", "shed", logic::PlayMode::by_image, 6},
    {"1;4", "pantry", logic::PlayMode::search_pairs, 0},
};

class DemoRoomsScene : public test_support::DemoFolderTest, public ::testing::WithParamInterface<Room> {};

TEST_P(DemoRoomsScene, EveryObjectIsDrawnAndTheTasksListShowsWhatToFind)
{
    const Room& room = GetParam();
    // The second chapter's last three levels, a room each.
    demo_level::DemoLevelWorld world(room.level_id, room.name);
    gui::GameDesktop& desktop = world.desktop();
    ASSERT_EQ(desktop.game().play_params().play_mode(), room.mode);

    // Twelve seconds: the tasks list's elements have come in.
    world.Play(750);

    std::set<std::string> shown;
    for (const auto& renderer : desktop.renderers()) {
        const auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
        if (!obj_renderer)
            continue;
        const auto obj = std::dynamic_pointer_cast<logic::MaterialObj>(obj_renderer->get_obj().lock());
        if (!obj || !obj->position().visible())
            continue;
        SCOPED_TRACE(obj->name());
        EXPECT_TRUE(obj_renderer->drawer().drawn());
        EXPECT_NE(obj_renderer->drawer().presentation_curr(), nullptr);
        shown.insert(obj->name());
    }
    EXPECT_EQ(shown.count(std::string(room.name) + "_backdrop"), 1u);
    EXPECT_GE(shown.size(), 9u);

    const gui::TasksListView& view = desktop.interface().tasks_list_view();
    ASSERT_GT(view.element_count(), 0u);
    if (room.mode == logic::PlayMode::by_image) {
        // Every picture the task asks for loads as its kind, fitted to the list's 64 rows.
        const auto* list = dynamic_cast<const logic::TasksListImages*>(desktop.game().tasks_list().get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->items().size(), room.items);
        for (const logic::ImageTaskItem& item : list->items()) {
            SCOPED_TRACE(item.presentation_name);
            const gui::TasksListView::ElementImage image = view.object_image(item);
            ASSERT_NE(image.picture, nullptr);
            EXPECT_EQ(image.picture->GetHeight(), 64);
            EXPECT_EQ(image.plain, nullptr);
        }
        for (const gui::TasksListView::Element& element : view.elements()) {
            EXPECT_TRUE(element.text.empty());
            EXPECT_NE(element.picture, nullptr);
        }
    } else {
        // The four pairs by name, all on show ("Two cheeses").
        ASSERT_EQ(view.element_count(), 4u);
        for (const gui::TasksListView::Element& element : view.elements()) {
            const std::string text = velko::narrow_string(element.text);
            EXPECT_EQ(text.rfind("Two ", 0), 0u) << text;
            EXPECT_NE(element.picture, nullptr);
        }
        // The lead of a count of pairs left, as the differences use it, ends in a no-break space
        // (the XML reader drops a trailing plain space); it draws as wide as a space.
        EXPECT_EQ(velko::fenwix::existing_skin().text("menu/game/interface/tasks_list/pairs/left"), u"Pairs left:\u00A0");
        Zest::Font* font = velko::fenwix::existing_skin().font("menu/game/interface/tasks_list/elements_font");
        EXPECT_EQ(font->GetStringWidth(u"\u00A0"), font->GetStringWidth(u" "));
    }
    for (const char* missing : {"Could not load image", "EXPECT: image", "Font resource not found"})
        EXPECT_EQ(log_text().find(missing), std::string::npos) << missing;
}

INSTANTIATE_TEST_SUITE_P(Rooms, DemoRoomsScene, ::testing::ValuesIn(rooms),
                         [](const ::testing::TestParamInfo<Room>& info) { return std::string(info.param.name); });

} } // namespace
