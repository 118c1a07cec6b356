// The drawing and scene helpers: frames cut into rectangles, clipped drawing, mirrors, off-screen
// points, scene positions, presentation names and rendered texts.
#include "shell/GuiDrawing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FixedWidthFont.h"
#include "RecordingImage.h"
#include "base/Error.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/catalogue/StaticObjData.h"
#include "logic/level/Planes.h"
#include "logic/level/Windows.h"
#include "platform/CrtRandom.h"

namespace velko::game::gui {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Rect;
using Zest::test::ImageCall;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

struct Piece {
    int x, y;
    Rect source;
};

// The frame's four corners, each unscaled with its source rectangle; odd sizes give the smaller
// half to the left and top pieces; a frame smaller than the rectangle draws nothing.
TEST(DrawFrameToRect, CutsFourCorners)
{
    const struct {
        std::string name;
        int frame_width, frame_height;
        EdgeRect rect;
        std::vector<Piece> pieces;  // top-left, bottom-left, top-right, bottom-right
    } cases[] = {
        {"5 x 3 into an 8 x 6 frame", 8, 6, {10, 20, 15, 23},
         {{10, 20, {0, 0, 2, 1}}, {10, 21, {0, 4, 2, 2}}, {12, 20, {5, 0, 3, 1}}, {12, 21, {5, 4, 3, 2}}}},
        {"even 4 x 4, frame as large", 4, 4, {0, 0, 4, 4},
         {{0, 0, {0, 0, 2, 2}}, {0, 2, {0, 2, 2, 2}}, {2, 0, {2, 0, 2, 2}}, {2, 2, {2, 2, 2, 2}}}},
        {"frame 4 wide, rectangle 5 wide", 4, 6, {10, 20, 15, 23}, {}},
        {"frame 2 high, rectangle 3 high", 8, 2, {10, 20, 15, 23}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImage target(100, 100);
        RecordingImage frame(c.frame_width, c.frame_height);
        Zest::Graphics g(&target);
        draw_frame_to_rect(g, &frame, c.rect);
        const std::vector<ImageCall> blits = target.CallsOf(ImageOp::BlitImage);
        ASSERT_EQ(blits.size(), c.pieces.size()) << target.Log();
        ASSERT_EQ(target.Calls().size(), c.pieces.size()) << target.Log();
        for (std::size_t i = 0; i < blits.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(blits[i].source, &frame);
            EXPECT_EQ(blits[i].x1, c.pieces[i].x);
            EXPECT_EQ(blits[i].y1, c.pieces[i].y);
            EXPECT_EQ(blits[i].sourceRect, c.pieces[i].source);
        }
    }
}

// The clipped draws go through a copy of the context: the copy's clip is the intersection, and the
// caller's clip, font and colour are as before.
TEST(DrawClipped, CopyClipsAndCallerIsUnchanged)
{
    RecordingImage target(200, 200);
    RecordingImage picture(30, 30);
    Zest::test::FixedWidthFont font;
    Zest::test::FixedWidthFont other_font;
    Zest::Graphics g(&target);
    g.ClipRect(0, 0, 50, 50);
    g.SetFont(&other_font);
    g.SetColor(Zest::Color(1, 2, 3, 4));

    draw_image_clipped(g, Rect(10, 10, 100, 5), &picture, 3.5f, 4.5f);
    draw_string_clipped(g, u"text", 7, 8, &font, Zest::Color(200, 100, 50, 255), Rect(20, 30, 10, 100));

    const std::vector<ImageCall> blits = target.CallsOf(ImageOp::BlitImageF);
    ASSERT_EQ(blits.size(), 1u) << target.Log();
    EXPECT_EQ(blits[0].source, &picture);
    EXPECT_EQ(blits[0].clip, Rect(10, 10, 40, 5));
    EXPECT_FLOAT_EQ(static_cast<float>(blits[0].x1), 3.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(blits[0].y1), 4.5f);

    ASSERT_EQ(font.mDrawn.size(), 1u);
    EXPECT_EQ(font.mDrawn[0].text, u"text");
    EXPECT_EQ(font.mDrawn[0].clip, Rect(20, 30, 10, 20));
    EXPECT_EQ(font.mDrawn[0].color, Zest::Color(200, 100, 50, 255));
    EXPECT_TRUE(other_font.mDrawn.empty());

    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 50, 50));
    EXPECT_EQ(g.GetFont(), &other_font);
    EXPECT_EQ(g.GetColor(), Zest::Color(1, 2, 3, 4));
}

std::vector<std::uint32_t> pixels_of(Zest::MemoryImage& image)
{
    const std::uint32_t* bits = image.GetBits();
    return {bits, bits + static_cast<std::size_t>(image.GetWidth()) * image.GetHeight()};
}

TEST(MirrorImage, MirrorsEitherWayAndBoth)
{
    const struct {
        std::string name;
        int width, height;
        bool left_right, top_bottom;
        std::vector<std::uint32_t> expected;  // from pixels 1, 2, 3, ... row by row
    } cases[] = {
        {"none", 3, 2, false, false, {1, 2, 3, 4, 5, 6}},
        {"left-right", 3, 2, true, false, {3, 2, 1, 6, 5, 4}},
        {"top-bottom", 3, 2, false, true, {4, 5, 6, 1, 2, 3}},
        {"top-bottom, odd rows", 2, 3, false, true, {5, 6, 3, 4, 1, 2}},
        {"both: half turn", 3, 2, true, true, {6, 5, 4, 3, 2, 1}},
        {"both, odd size: centre stays", 3, 3, true, true, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"both, even square", 2, 2, true, true, {4, 3, 2, 1}},
        {"left-right, one column", 1, 3, true, false, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zest::MemoryImage image;
        image.Create(c.width, c.height);
        std::uint32_t* bits = image.GetBits();
        ASSERT_NE(bits, nullptr);
        for (int i = 0; i < c.width * c.height; ++i)
            bits[i] = static_cast<std::uint32_t>(i + 1);
        mirror_image(image, c.left_right, c.top_bottom);
        EXPECT_EQ(pixels_of(image), c.expected);
    }
}

// Every point lies on the top, right or bottom edge of the screen grown by half the object's size,
// never on the left one; all three edges come up; the same seed gives the same points.
TEST(RandomOffscreenPoint, LiesOnTopRightOrBottomEdge)
{
    ::platform::crt_srand(12345);
    int top = 0, right = 0, bottom = 0;
    std::vector<math::Vector2> first;
    for (int i = 0; i < 300; ++i) {
        const math::Vector2 p = random_offscreen_point(100.0f, 50.0f);
        first.push_back(p);
        if (p.y == -25.0f) {
            ++top;
            EXPECT_GE(p.x, -50.0f);
            EXPECT_LE(p.x, 1074.0f);
        } else if (p.x == 1074.0f) {
            ++right;
            EXPECT_GE(p.y, -25.0f);
            EXPECT_LE(p.y, 793.0f);
        } else if (p.y == 793.0f) {
            ++bottom;
            EXPECT_GE(p.x, -50.0f);
            EXPECT_LE(p.x, 1074.0f);
        } else {
            ADD_FAILURE() << "off every edge: " << p.x << ", " << p.y;
        }
    }
    EXPECT_GT(top, 0);
    EXPECT_GT(right, 0);
    EXPECT_GT(bottom, 0);

    ::platform::crt_srand(12345);
    for (const math::Vector2& expected : first)
        ASSERT_EQ(random_offscreen_point(100.0f, 50.0f), expected);
}

struct TinyLevel {
    logic::Windows windows;
    logic::Planes planes;
    logic::ObjsDataManager objs_data;

    TinyLevel()
    {
        windows.push_back(logic::Window(0, 0, 1024, 768));
        windows.push_back(logic::Window(100, 50, 300, 200));
        planes.push_back(std::make_shared<logic::Plane>(math::Vector2{-30, 5}, math::Vector2{2000, 768}));
        planes.push_back(std::make_shared<logic::Plane>(math::Vector2{0, 0}, math::Vector2{1024, 768}));
        auto shadow = std::make_shared<logic::ShadowData>();
        shadow->file_name = "round";
        shadow->junction_point = {8, 3};
        objs_data.shared_contents()->shadows["round"] = shadow;
    }
};

TEST(ScenePosition, PlaneThenWindow)
{
    const TinyLevel level;
    const struct {
        ScenePoint where;
        math::Vector2 expected;
    } cases[] = {
        {{0, 1, {10, 20}}, {10, 20}},
        {{1, 0, {10, 20}}, {80, 75}},  // plane (-30, 5), then window (100, 50)
        {{0, 0, {0.5f, 0.25f}}, {-29.5f, 5.25f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene_position(level.windows, level.planes, c.where), c.expected);

    // Shadow: the scene point less the junction point, plus the offset.
    EXPECT_EQ(shadow_position(level.windows, level.planes, level.objs_data, {1, 0, {10, 20}}, "round", {1, 2}),
              (math::Vector2{73, 74}));
}

TEST(ScenePosition, UnknownIndexOrShadowRaises)
{
    const TinyLevel level;
    for (const ScenePoint where : {ScenePoint{0, 2, {}}, ScenePoint{0, -1, {}}, ScenePoint{2, 0, {}},
                                   ScenePoint{-1, 0, {}}})
        EXPECT_THROW(scene_position(level.windows, level.planes, where), Exception);
    EXPECT_THROW(shadow_position(level.windows, level.planes, level.objs_data, {0, 0, {}}, "square", {}), Exception);
}

TEST(CurrentPresentationName, ByKind)
{
    logic::StaticObjData still;
    still.presentation = "vase";
    EXPECT_EQ(current_presentation_name(still), "vase");

    logic::AnimatedObjData animated;
    animated.states.states.resize(3);
    animated.states.states[0].presentation = "closed";
    animated.states.states[1].presentation = "half";
    animated.states.states[2].presentation = "open";
    animated.states.current = 1;
    EXPECT_EQ(current_presentation_name(animated), "half");

    logic::DynamicObjData dynamic;
    dynamic.presentations.push_back("bird");
    try {
        current_presentation_name(dynamic);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
}

TEST(ZeroOriginBox, FourZerosThenSize)
{
    EXPECT_EQ(zero_origin_box(40, 30), (ZeroOriginBox{0, 0, 0, 0, 40, 30}));
}

// The line's size (text width + 20 by the font's height), cleared to transparent black apart from
// what the font draws; no font gives an empty image.
TEST(RenderTextImage, SizedToTheLine)
{
    Zest::test::FixedWidthFont font(10, 12, 2, 16);
    const std::shared_ptr<Zest::MemoryImage> image = render_text_image(&font, u"abc", Zest::Color(255, 0, 0, 255));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 50);
    EXPECT_EQ(image->GetHeight(), 16);
    for (const std::uint32_t pixel : pixels_of(*image))
        ASSERT_EQ(pixel, 0u);
    EXPECT_EQ(font.DrawnTexts(), std::vector<std::u16string>{u"abc"});

    const std::shared_ptr<Zest::MemoryImage> none = render_text_image(nullptr, u"abc", Zest::Color(0, 0, 0, 255));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetWidth(), 0);
    EXPECT_EQ(none->GetHeight(), 0);
}

// Text wrapped for a width: the fitted block two pixels wider, lines centred in the width; and one
// picture per wrapped line.
TEST(RenderTextImage, WrappedForAWidthAndByLines)
{
    Zest::test::FixedWidthFont font(10, 12, 2, 16, 2);
    const Zest::Color white(255, 255, 255, 255);
    const struct {
        const char* name;
        std::u16string text;
        int width;
        int image_width, image_height;
        std::vector<std::u16string> lines;
    } cases[] = {
        // "one two" would be 70: three lines of 16, 2 apart
        {"words wrapped", u"one two three", 50, 52, 52, {u"one", u"two", u"three"}},
        {"one line", u"cup", 90, 32, 16, {u"cup"}},
        // a word wider than the width stays whole
        {"a long word", u"teapots", 40, 72, 16, {u"teapots"}},
        {"empty", u"", 50, 2, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const math::Dimensions2<int> size = text_size(c.text, &font, white, c.width);
        EXPECT_EQ(size.width, c.image_width);
        EXPECT_EQ(size.height, c.image_height);
        font.mDrawn.clear();
        const std::shared_ptr<Zest::MemoryImage> image = render_text_image(c.text, &font, white, c.width);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), c.image_width);
        EXPECT_EQ(image->GetHeight(), c.image_height);
        EXPECT_EQ(font.DrawnTexts(), c.lines);
        // Centred in the width (of the block when the block is wider).
        for (const auto& run : font.mDrawn) {
            const int block = c.image_width - 2;
            EXPECT_EQ(run.x, (block - font.GetStringWidth(run.text)) / 2) << std::string(run.text.begin(), run.text.end());
        }

        const auto pictures = render_text_lines(c.text, &font, white, c.width, false);
        ASSERT_EQ(pictures.size(), c.lines.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i]->GetWidth(), font.GetStringWidth(c.lines[i]) + 2);
            EXPECT_EQ(pictures[i]->GetHeight(), 16);
        }
    }
    // With the option on, a word wider than the width is cut where it overflows.
    EXPECT_EQ(render_text_lines(u"teapots", &font, white, 40, true).size(), 2u);
}

// The modulated blit: white of the alpha, held to 0-255, the context's colour, flag and mode kept.
TEST(DrawImageModulated, BlitsWithTheAlphaHeldToAByte)
{
    RecordingImage target(100, 100);
    RecordingImage picture(10, 10);
    Zest::Graphics g(&target);
    g.SetColor(Zest::Color(1, 2, 3, 4));
    g.SetDrawMode(1);
    const struct {
        int alpha;
        int drawn;
    } cases[] = {{128, 128}, {-5, 0}, {300, 255}};
    for (const auto& c : cases) {
        draw_image_modulated(g, &picture, 3, 4, c.alpha);
        draw_image_modulated(g, &picture, 3.5f, 4.5f, c.alpha);
    }
    ASSERT_EQ(target.Calls().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const ImageCall& call = target.Calls()[i];
        EXPECT_EQ(call.color, Zest::Color(255, 255, 255, cases[i / 2].drawn)) << i;
        EXPECT_EQ(call.drawMode, 0) << i;
        EXPECT_EQ(call.op, i % 2 == 0 ? ImageOp::BlitImage : ImageOp::BlitImageF) << i;
    }
    EXPECT_EQ(g.GetColor(), Zest::Color(1, 2, 3, 4));
    EXPECT_EQ(g.GetDrawMode(), 1);
    EXPECT_FALSE(g.GetColorizeImages());
}

} } // namespace
} // namespace velko::game::gui
