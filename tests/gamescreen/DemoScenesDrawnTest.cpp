// The demo's attic, kitchen, garden and gallery played headless on the built demo, as a player sees
// them: the level loaded behind the loading screen with every object's pictures found and drawn, the
// attic dark under the level's own darkening with the torch lighting the mouse, the others lit; the
// screen with its panel and tasks list matches its reviewed picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoLevelWorld.h"
#include "GoldenPng.h"
#include "base/FreshLogTest.h"
#include "DemoFolderTest.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/Lighting.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/objects/MaterialObj.h"
#include "platform/Folders.h"
#include "shell/GameScreenSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

// A scene: its level id and name, the darkening it is played under (none when lit), the objects
// always drawn, and where the mouse rests.
struct DrawnScene {
    const char* level_id;
    const char* name;
    const char* darkening;
    std::vector<std::string> always_shown;
    int mouse_x, mouse_y;
};

const DrawnScene drawn_scenes[] = {
    {"0;1", "attic", "data/gui/images/attic_darkening", {"attic_backdrop", "teddy", "rocking_horse"}, 470, 500},
    {"0;2", "kitchen", nullptr, {"kitchen_backdrop", "teapot", "bread", "bread_rye", "jar", "jar_green"}, 512, 300},
    {"1;0", "garden", nullptr, {"garden_backdrop", "bucket", "basket", "snail", "tulip"}, 512, 300},
    // The differences: the tasks list's count stands over the right copy of the wall.
    {"1;1", "gallery", nullptr, {"gallery_backdrop", "teapot", "bell"}, 512, 300},
};

class DemoScenesDrawn : public test_support::DemoFolderTest {};

TEST_F(DemoScenesDrawn, EachSceneIsDrawnWithItsPicturesAndMatchesItsReviewedPicture)
{
    for (const DrawnScene& scene : drawn_scenes) {
        SCOPED_TRACE(scene.name);
        demo_level::DemoLevelWorld world(scene.level_id, scene.name);
        gui::GameDesktop& desktop = world.desktop();
        gui::Lighting& lighting = desktop.lighting();
        EXPECT_EQ(lighting.is_on(), scene.darkening != nullptr);
        if (scene.darkening != nullptr) {
            EXPECT_EQ(lighting.darkening_path(), scene.darkening);
            // The tests' display is the plain one, which lays the common darkening over the scene.
            EXPECT_TRUE(lighting.software());
        }

        world.app().screen_system()->input().set_position(scene.mouse_x, scene.mouse_y);
        world.Play(30);
        std::set<std::string> shown;
        std::size_t objects = 0;
        for (const auto& renderer : desktop.renderers()) {
            const auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
            const auto obj = obj_renderer ? std::dynamic_pointer_cast<logic::MaterialObj>(obj_renderer->get_obj().lock())
                                          : nullptr;
            if (!obj || !obj->position().visible())
                continue;
            SCOPED_TRACE(obj->name());
            EXPECT_FALSE(obj_renderer->drawer().caches().empty());
            EXPECT_TRUE(obj_renderer->drawer().drawn());
            shown.insert(obj->name());
            ++objects;
        }
        for (const std::string& name : scene.always_shown)
            EXPECT_EQ(shown.count(name), 1u) << name;
        EXPECT_GE(objects, 10u);
        if (scene.darkening != nullptr) {
            EXPECT_EQ(lighting.last_drawn(), lighting.darkening_with_torch().get());
        }
        // Every picture, font and value was found.
        for (const char* missing : {"Could not load", "EXPECT: image", "EXPECT: normal.", "Empty value for"})
            EXPECT_EQ(log_text().find(missing), std::string::npos) << missing;

        // The screen with its panel and tasks list.
        Zest::MemoryImage frame(nullptr);
        frame.Create(desktop.dimensions().width, desktop.dimensions().height);
        Zest::Graphics g(&frame);
        desktop.draw_into(&g, 0, 0);
        const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
        const std::string golden = std::string("demo_") + scene.name;
        EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (golden + ".txt"),
                                                 pixels, pixels, frame.GetWidth(), frame.GetHeight(),
                                                 golden + ".png"));
    }
}

} } // namespace
