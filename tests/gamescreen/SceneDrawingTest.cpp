// The desktop's frame on a headless game: the black veil just under the close-up object, the
// interface's panel between the scene and the heads-up layer, and the picture of the scene that the
// level-complete transition takes, drawn without the interface and without moving the last draw
// time.
#include "gamescreen/GameDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "RecordingImage.h"
#include "framework/app/PerfProfiler.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/BasicRenderer.h"
#include "logic/GameTestWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace logic = game_world::logic;
using Zest::test::ImageOp;

// Fills its pixel at (x, 0) with its colour, so that the image shows where it was drawn.
class PixelRenderer : public gui::BasicGameRenderer {
public:
    PixelRenderer(std::int32_t order, int x, Zest::Color color) : BasicGameRenderer(nullptr, 0), m_x(x), m_color(color)
    {
        this->order = order;
    }
    bool is_finished() override { return m_finished; }
    void draw(Zest::Graphics& g) override
    {
        g.SetColor(m_color);
        g.FillRect(m_x, 0, 1, 1);
    }
    void draw_under(Zest::Graphics&) override {}
    void update(float dt) override
    {
        updates.push_back(dt);
        m_finished = finish_in_update;
    }
    bool visible_when_paused() override { return true; }
    std::weak_ptr<logic::Obj> get_obj() override { return obj; }

    std::weak_ptr<logic::Obj> obj;
    bool finish_in_update = false;
    std::vector<float> updates;

private:
    int m_x;
    Zest::Color m_color;
    bool m_finished = false;
};

const Zest::Color kFar(255, 0, 0);
const Zest::Color kBox(0, 255, 0);
const Zest::Color kHud(0, 0, 255);

class SceneDrawingTest : public game_world::GameWorld {
protected:
    // What one frame of the desktop asked of the image: "fill <r,g,b,a>" and "blit".
    std::vector<std::string> Frame()
    {
        Zest::test::RecordingImage image(400, 300);
        Zest::Graphics g(&image);
        Desktop().draw(&g);
        std::vector<std::string> calls;
        for (const Zest::test::ImageCall& call : image.Calls()) {
            if (call.op == ImageOp::FillRect)
                calls.push_back("fill " + std::to_string(call.color.GetRed()) + "," +
                                std::to_string(call.color.GetGreen()) + "," + std::to_string(call.color.GetBlue()) +
                                "," + std::to_string(call.color.GetAlpha()) + " " + std::to_string(call.rect.mWidth) +
                                "x" + std::to_string(call.rect.mHeight));
            else if (call.op == ImageOp::BlitImage)
                calls.push_back("blit");
        }
        return calls;
    }
};

TEST_F(SceneDrawingTest, TheCloseUpObjectLiesOverABlackVeilAndThePanelOverTheScene)
{
    Show();
    auto box = std::make_shared<test_world::TestDynamicObj>("box", "box", "box.png");
    auto far = std::make_shared<PixelRenderer>(1, 1, kFar);
    auto near = std::make_shared<PixelRenderer>(0, 2, kBox);
    near->obj = box;
    auto hud = std::make_shared<PixelRenderer>(-1, 3, kHud);
    Desktop().add_renderer(hud);
    Desktop().add_renderer(near);
    Desktop().add_renderer(far);

    // The interface: the panel, then the tasks list (the level's necessary action, as it has no items).
    EXPECT_EQ(Frame(), (std::vector<std::string>{"fill 255,0,0,255 1x1", "fill 0,255,0,255 1x1", "blit", "blit",
                                                 "fill 0,0,255,255 1x1"}));
    Game().open_separate_window(box);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"fill 255,0,0,255 1x1", "fill 0,0,0,150 400x300",
                                                 "fill 0,255,0,255 1x1", "blit", "blit", "fill 0,0,255,255 1x1"}));
}

TEST_F(SceneDrawingTest, TheSceneAsAPictureHasNoInterfaceAndLeavesTheLastDrawTime)
{
    Show();
    auto scene = std::make_shared<PixelRenderer>(0, 10, kFar);
    auto done = std::make_shared<PixelRenderer>(0, 11, kBox);
    done->finish_in_update = true;
    Desktop().add_renderer(scene);
    Desktop().add_renderer(done);
    Frame();
    const float drawn_at = Desktop().last_draw_time();
    Step();
    Step();
    const float now = Game().level_time();
    ASSERT_GT(now, drawn_at);

    const std::shared_ptr<Zest::MemoryImage> picture = Desktop().render_to_image();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 400);
    EXPECT_EQ(picture->GetHeight(), 300);
    const std::uint32_t* bits = picture->GetBits();
    EXPECT_EQ(bits[10], kFar.ToARGB());
    // Cleared to transparent black where nothing drew, the panel's place too.
    EXPECT_EQ(bits[12], 0u);
    EXPECT_EQ(bits[260 * 400 + 200], 0u);
    // The renderers advanced as in a frame; the finished one is gone.
    EXPECT_EQ(scene->updates.back(), now - drawn_at);
    EXPECT_EQ(Desktop().renderers().size(), 1u);
    EXPECT_EQ(Desktop().last_draw_time(), drawn_at);

    // A frame draws the panel and the tasks list's row, and moves the last draw time on.
    const std::vector<std::string> frame = Frame();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "blit"), 2);
    EXPECT_EQ(Desktop().last_draw_time(), now);
}

TEST_F(SceneDrawingTest, TheDevelopersProfilerShowsTheSceneAndTheInterfaceOfAFrame)
{
    Show();
    Zest::PerfSetFrequency(1000);
    Zest::PerfStart();
    Frame();
    Frame();
    Zest::PerfStop();
    const std::string results = Zest::PerfGetResults();
    Zest::PerfSetFrequency(0);
    EXPECT_NE(results.find("\nScene (2 calls"), std::string::npos) << results;
    EXPECT_NE(results.find("\nInterface (2 calls"), std::string::npos) << results;
}

} } // namespace
