// The place renderers of the places editor on the headless hall: finished as the editor mode ends or
// the editor lets go of the place, a place of an unknown object drawing nothing and keeping its
// frame, a frame of another size refitted about the picture's junction point, the shadow drawn under
// the picture, the selected place outlined unless the developer switch turns it off, and the places
// in the developer's shapes overlay.
#include "gamescreen/PlaceRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EditorWorld.h"
#include "RecordingImage.h"
#include "framework/graphics/Graphics.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = editor_world::gui;
namespace logic = editor_world::logic;
using Zest::test::ImageOp;

class PlaceRendererTest : public editor_world::EditorWorld {
protected:
    std::size_t PlaceRenderersInList()
    {
        std::size_t count = 0;
        for (const auto& renderer : Desktop().renderers())
            count += std::dynamic_pointer_cast<gui::PlaceRenderer>(renderer) != nullptr ? 1 : 0;
        return count;
    }
};

TEST_F(PlaceRendererTest, PlacesAreDrawnOnlyInTheEditorMode)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 150, 40, 1), MakePlace(2, "cup", 250, 40, 2)});
    Enter();
    DrawFrame();
    EXPECT_EQ(PlaceRenderersInList(), 2u);
    const std::shared_ptr<gui::PlaceRenderer> first = RendererOf(Places().front());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->is_finished());
    EXPECT_TRUE(first->visible_when_paused());
    EXPECT_EQ(first->order, 0);
    EXPECT_EQ(first->depth, 1);
    EXPECT_TRUE(first->drawer().drawn());
    // A deleted place's renderer goes at the next frame.
    Editor().select_place(Places().begin());
    Editor().delete_place();
    EXPECT_TRUE(first->is_finished());
    DrawFrame();
    EXPECT_EQ(PlaceRenderersInList(), 1u);

    const std::shared_ptr<gui::PlaceRenderer> second = RendererOf(Places().front());
    ASSERT_NE(second, nullptr);
    Press(platform::VK_F4);
    ASSERT_EQ(Game().editor_mode(), 0);
    EXPECT_TRUE(second->is_finished());
    DrawFrame();
    EXPECT_EQ(PlaceRenderersInList(), 0u);
}

TEST_F(PlaceRendererTest, APlaceOfAnUnknownObjectDrawsNothingAndKeepsItsFrame)
{
    Show();
    SetPlaces({MakePlace(1, "unknown", 150, 40, 1)});
    Enter();
    const logic::ObjDrawingParams before = Places().front().positions().front().draw_params(0);
    DrawFrame();
    const std::shared_ptr<gui::PlaceRenderer> renderer = RendererOf(Places().front());
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->drawer().drawn());
    EXPECT_EQ(Places().front().positions().front().draw_params(0), before);
    EXPECT_EQ(before.size, (velko::math::Vector2{128, 128}));
}

TEST_F(PlaceRendererTest, AFrameOfAnotherSizeIsRefittedAboutTheJunction)
{
    Show();
    logic::PresentationData& cup = File("cup", "cup.png", 20, 20);
    cup.junction_point = {5, 15};
    SetPlaces({MakePlace(1, "cup", 150, 40, 1)});
    Enter();
    DrawFrame();
    const logic::ObjDrawingParams& params = Places().front().positions().front().draw_params(0);
    EXPECT_EQ(params.size, (velko::math::Vector2{20, 20}));
    EXPECT_EQ(params.pivot, (velko::math::Vector2{0.25f, 0.75f}));
    EXPECT_EQ(params.corner(0), (velko::math::Vector2{-5, -15}));
    EXPECT_EQ(params.corner(2), (velko::math::Vector2{15, 5}));
    // The picture's top-left corner stands at the point less the junction.
    const std::shared_ptr<gui::PlaceRenderer> renderer = RendererOf(Places().front());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->drawer().position(), (velko::math::Vector2{145, 25}));
}

TEST_F(PlaceRendererTest, TheShadowIsDrawnUnderThePicture)
{
    Show();
    File("cup", "cup.png");
    FileShadow("soft.png", 16, 8);
    logic::Place place = MakePlace(1, "cup", 150, 40, 1);
    place.set_title("soft.png");
    place.set_offset({2, 3});
    SetPlaces({place});
    Enter();
    DrawFrame();
    Zest::test::RecordingImage image(400, 300);
    Zest::Graphics g(&image);
    Desktop().draw(&g);
    const std::shared_ptr<gui::PlaceRenderer> renderer = RendererOf(Places().front());
    ASSERT_NE(renderer, nullptr);
    std::vector<std::string> order;
    for (const Zest::test::ImageCall& call : image.Calls()) {
        if (call.op != ImageOp::BlitImage)
            continue;
        if (call.source == renderer->drawer().shadow_image().get()) {
            order.push_back("shadow");
            // The shadow's junction (8, 4) and the place's offset (2, 3).
            EXPECT_EQ(call.x1, 144.0);
            EXPECT_EQ(call.y1, 39.0);
        }
        if (call.source == renderer->drawer().presentation_curr().get())
            order.push_back("cup");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"shadow", "cup"}));
}

TEST_F(PlaceRendererTest, TheSelectedPlaceIsOutlinedUnlessTheSwitchSaysNo)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        velko::app_config().set("debug/@disable_draw_selected_obj_contour_in_editor", disabled ? "true" : "false");
        velko::app_config().load_values();
        Show();
        File("cup", "cup.png");
        SetPlaces({MakePlace(1, "cup", 150, 40, 1), MakePlace(2, "cup", 250, 40, 1)});
        Enter();
        Editor().select_place(Places().begin());
        DrawFrame();
        const auto outlined = [&](const logic::Place& place) {
            const std::shared_ptr<gui::PlaceRenderer> renderer = RendererOf(place);
            const gui::ObjDrawer::PresentationCache* cache =
                renderer ? renderer->drawer().presentation_curr_data() : nullptr;
            return cache != nullptr && !cache->contours_frames.empty();
        };
        EXPECT_EQ(outlined(Places().front()), !disabled);
        EXPECT_FALSE(outlined(Places().back()));
        Screens().pop_screen();
        Step();
    }
}

TEST_F(PlaceRendererTest, TheShapesOverlayShowsThePlacesOfTheEditor)
{
    velko::app_config().set("debug/@draw_shapes", "true");
    velko::app_config().set("debug/@draw_shapes_rects", "true");
    velko::app_config().load_values();
    Show();
    // A cup that can be taken (its pixels are marked) and a bell that cannot (its box only).
    File("cup", "cup.png", 20, 10).takeable = true;
    File("bell", "bell.png", 12, 16).takeable = false;
    SetPlaces({MakePlace(1, "cup", 150, 40, 1), MakePlace(2, "bell", 250, 40, 1)});
    Enter();
    DrawFrame();
    Zest::test::RecordingImage image(400, 300);
    Zest::Graphics g(&image);
    Desktop().draw(&g);

    const auto boxes_at = [&](int x, int y, int width, int height) {
        int count = 0;
        for (const Zest::test::ImageCall& call : image.CallsOf(ImageOp::DrawRect))
            count += call.rect == Zest::Rect(x, y, width, height) && call.color == Zest::Color(0, 0, 0) ? 1 : 0;
        return count;
    };
    const auto points_in = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (const Zest::test::ImageCall& call : image.CallsOf(ImageOp::DrawLine))
            count += call.x1 == call.x2 && call.y1 == call.y2 && call.x1 >= left && call.x1 < right &&
                             call.y1 >= top && call.y1 < bottom && call.color == Zest::Color(0, 0, 0)
                         ? 1
                         : 0;
        return count;
    };
    // Each place's picture around its point: the cup's 20 x 10 every pixel of it, the bell's box alone.
    EXPECT_EQ(boxes_at(140, 35, 20, 10), 1);
    EXPECT_EQ(points_in(140, 35, 160, 45), 200);
    EXPECT_EQ(boxes_at(244, 32, 12, 16), 1);
    EXPECT_EQ(points_in(244, 32, 256, 48), 0);
}

} } // namespace
