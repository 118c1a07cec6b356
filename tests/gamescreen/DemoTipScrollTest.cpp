// The tip in the demo's rooms wider than the screen (the parlour, the study, the shed and the pantry):
// an object whose picture lies wholly beyond an edge of the view, its picture's transparent margin
// reaching one pixel into it, is scrolled into view, in every room alike, from either side.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DemoFolderTest.h"
#include "DemoLevelWorld.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "logic/hit/Shape.h"
#include "logic/objects/MaterialObj.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

constexpr float kViewWidth = 1024.0f;

struct ScrollingRoom {
    const char* name;
    const char* id;  // "<chapter>;<level>" of the campaign's level that plays it
};

void PrintTo(const ScrollingRoom& room, std::ostream* out)
{
    *out << room.name;
}

const ScrollingRoom scrolling_rooms[] = {{"parlour", "0;0"}, {"study", "1;2"}, {"shed", "1;3"}, {"pantry", "1;4"}};

// An object shown in the room whose visible pixels lie wholly beyond the view's left edge (or its
// right edge) with a transparent margin on the side towards the view; nullptr when there is none.
logic::MaterialObj* ObjectBeyond(logic::Game& game, bool left)
{
    for (const auto& obj : game.objs()) {
        auto* material = dynamic_cast<logic::MaterialObj*>(obj.get());
        if (material == nullptr || !material->position().visible() || !material->shape())
            continue;
        const logic::BoxF box = material->shape()->bounds();
        const logic::BoxF seen = material->shape()->visible_box();
        if (seen.right <= seen.left)
            continue;
        if (left ? seen.right <= 0.0f && box.right - seen.right >= 2.0f
                 : seen.left >= kViewWidth && seen.left - box.left >= 2.0f)
            return material;
    }
    return nullptr;
}

class DemoTipScroll : public test_support::DemoFolderTest, public ::testing::WithParamInterface<ScrollingRoom> {};

TEST_P(DemoTipScroll, AnObjectWhosePictureLiesOffTheViewIsScrolledIntoIt)
{
    const ScrollingRoom& room = GetParam();
    demo_level::DemoLevelWorld world(room.id, room.name);
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    world.Play(2);
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "beyond the left edge" : "beyond the right edge");
        // The view at the room's other end, then moved until the object's frame reaches one pixel
        // into it while its picture stays outside.
        game.scroll(left ? 2000.0f : -2000.0f);
        world.Play(1);
        logic::MaterialObj* obj = ObjectBeyond(game, left);
        ASSERT_NE(obj, nullptr);
        SCOPED_TRACE(obj->name());
        const logic::BoxF frame = obj->shape()->bounds();
        game.scroll(left ? frame.right - 1.0f : frame.left - (kViewWidth - 1.0f));
        world.Play(1);
        const logic::BoxF before = obj->shape()->bounds();
        const logic::BoxF seen_before = obj->shape()->visible_box();
        ASSERT_TRUE(left ? before.right > 0.0f && seen_before.right <= 0.0f
                         : before.left < kViewWidth && seen_before.left >= kViewWidth)
            << before.left << ".." << before.right << ", seen " << seen_before.left << ".." << seen_before.right;

        desktop.show_tip({obj});
        EXPECT_TRUE(desktop.auto_scroll());
        for (int step = 0; step < 600 && desktop.auto_scroll(); ++step)
            world.Play(1);
        world.Play(1);
        // The picture's far edge comes to the view's edge (give or take the planes' float sums).
        const logic::BoxF seen = obj->shape()->visible_box();
        EXPECT_GE(seen.left, -0.01f);
        EXPECT_LE(seen.right, kViewWidth + 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(ScrollingRooms, DemoTipScroll, ::testing::ValuesIn(scrolling_rooms),
                         [](const ::testing::TestParamInfo<ScrollingRoom>& info) { return std::string(info.param.name); });

} } // namespace
