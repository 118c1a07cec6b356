// The second chapter's last rooms of the built demo as a player meets them, headless: the study's
// lesson on the object that opens points at it where the player sees it; the pantry's tasks list
// reads light on the dark wall it stands on.
// The screens shown match their reviewed pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoFolderTest.h"
#include "DemoLevelWorld.h"
#include "GoldenPng.h"
#include "base/StringUtils.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TutorTooltip.h"
#include "logic/game/Game.h"
#include "logic/objects/DynamicObj.h"
#include "shell/EmptyScreen.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

class DemoLastRooms : public test_support::DemoFolderTest {
protected:
    // The desktop and, over it, the lesson's screen when one is up.
    static ::testing::AssertionResult MatchesReviewed(gui::GameDesktop& desktop, const std::string& golden,
                                                      gui::EmptyScreen* lesson = nullptr)
    {
        Zest::MemoryImage frame(nullptr);
        frame.Create(desktop.dimensions().width, desktop.dimensions().height);
        Zest::Graphics g(&frame);
        desktop.draw_into(&g, 0, 0);
        if (lesson != nullptr)
            lesson->control()->draw_into(&g, 0, 0);
        const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
        return Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (golden + ".txt"), pixels,
                                            pixels, frame.GetWidth(), frame.GetHeight(), golden + ".png");
    }
};

// The study is wider than the screen and scrolls while the mouse rests at an edge. Wherever the
// player has scrolled it, the lesson on the object that opens (a minute in) finds the easel on the
// screen and points at it from above and to its left, never from the screen's corner.
TEST_F(DemoLastRooms, TheStudysLessonPointsAtTheEaselOnTheScreenWhereverTheRoomIsScrolled)
{
    const struct {
        const char* edge;
        int mouse_x;
    } edges[] = {{"left", 4}, {"right", 1020}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(std::string("scrolled to the ") + edge.edge);
        // Every lesson learnt but the one on objects that open (12).
        demo_level::DemoLevelWorld world("1;2", "study", false, "", {12});
        gui::GameDesktop& desktop = world.desktop();
        world.app().screen_system()->input().set_position(edge.mouse_x, 300);
        gui::EmptyScreen* lesson = nullptr;
        for (int i = 0; i < 5000 && lesson == nullptr; ++i) {
            world.Play(1);
            lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
        }
        ASSERT_NE(lesson, nullptr) << "no lesson in " << desktop.game().level_time() << " s";
        ASSERT_EQ(lesson->controls().size(), 1u);
        const auto* tooltip = dynamic_cast<const gui::TutorTooltip*>(lesson->controls().front().get());
        ASSERT_NE(tooltip, nullptr);
        EXPECT_EQ(velko::narrow_string(tooltip->text()), "Something here opens. Click on it to see what is inside.");

        const std::shared_ptr<logic::MaterialObj> easel = desktop.game().nth_dyn_obj(0).lock();
        ASSERT_NE(easel, nullptr);
        EXPECT_EQ(easel->name(), "easel");
        const logic::BoxF box = easel->shape()->bounds();
        EXPECT_GE(box.left, 0.0f);
        EXPECT_LE(box.right, 1024.0f);
        // The bubble's tail ends at the easel's middle.
        const auto at = tooltip->position();
        const auto size = tooltip->dimensions();
        EXPECT_EQ(at.x + size.width - 20, static_cast<int>((box.left + box.right) / 2.0f));
        EXPECT_EQ(at.y + size.height, static_cast<int>((box.top + box.bottom) / 2.0f));
        if (edge.mouse_x < 512) {
            EXPECT_TRUE(MatchesReviewed(desktop, "demo_study_lesson", lesson));
        }
    }
}

TEST_F(DemoLastRooms, ThePantrysTasksListReadsOnItsDarkWall)
{
    demo_level::DemoLevelWorld world("1;4", "pantry");
    // Twelve seconds: the tasks list's elements have come in.
    world.Play(750);
    EXPECT_TRUE(MatchesReviewed(world.desktop(), "demo_pantry"));
}

} } // namespace
