// The fairy on a headless level: the spawner's schedule (none while the tip is charged, 10 to 15
// seconds ahead otherwise, one fairy and one action 25 when due); catching it within 69 pixels of its
// truncated centre; the faded alpha of a caught fairy; the tip charge of a caught fairy only, also of
// one caught while leaving; its wandering over the scene above the panel. And the animation renderer:
// a strip too short for its frames, a paused game holding the frame, the scene's scroll followed, and
// game action 3.
#include "gamescreen/AnimationRenderer.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/FairySpawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/Interface.h"
#include "logic/level/Planes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace logic = effects_world::logic;
using effects_world::Vector2;

class FairyTest : public effects_world::EffectsWorld {
protected:
    void SetUp() override
    {
        EffectsWorld::SetUp();
        Show();
        platform::crt_srand(5);
    }
    void TearDown() override
    {
        m_client.unsubscribe_all();
        EffectsWorld::TearDown();
    }

    // The scene click as the desktop announces it; whether it still goes on to the level.
    bool Click(int x, int y)
    {
        MoveMouse(x, y);
        const auto click = std::make_shared<logic::GameActionData_OnClick>();
        Session().packet_sender().send(logic::GameAction(logic::action_on_click, click));
        return click->pass_on;
    }

    logic::GamePacketClient m_client;
};

TEST_F(FairyTest, TheSpawnerWaitsWhileTheTipIsChargedAndSendsOneFairyWhenDue)
{
    gui::FairySpawner spawner(Desktop());
    std::vector<std::shared_ptr<gui::FairyRenderer>> announced;
    m_client.set_sender(&Session().packet_sender());
    m_client.subscribe(logic::action_fairy, [&](const logic::GameAction& action) {
        announced.push_back(action.data<gui::GameActionData_Fairy>()->fairy.lock());
    });

    ASSERT_EQ(Game().tip_progress(), 1.0f);
    spawner.update();
    EXPECT_TRUE(std::isinf(spawner.next_time()));

    Game().add_tip_progress(-0.5f);
    const float now = Game().level_time();
    spawner.update();
    EXPECT_GE(spawner.next_time(), now + 10.0f);
    EXPECT_LE(spawner.next_time(), now + 15.0f);
    const float due = spawner.next_time();
    spawner.update();
    EXPECT_EQ(spawner.next_time(), due);
    EXPECT_TRUE(Renderers<gui::FairyRenderer>().empty());

    Game().update(15.5f);
    m_sounds->names.clear();
    spawner.update();
    ASSERT_EQ(Renderers<gui::FairyRenderer>().size(), 1u);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front(), Renderers<gui::FairyRenderer>().front());
    EXPECT_EQ(m_sounds->count("fairy_appear"), 1);
    EXPECT_TRUE(std::isinf(spawner.next_time()));

    // The next is scheduled, not sent.
    spawner.update();
    EXPECT_FALSE(std::isinf(spawner.next_time()));
    EXPECT_EQ(announced.size(), 1u);

    // A charged tip cancels it.
    Game().add_tip_progress(1.0f);
    spawner.update();
    EXPECT_TRUE(std::isinf(spawner.next_time()));
}

TEST_F(FairyTest, AClickWithin69PixelsOfTheTruncatedCentreCatchesIt)
{
    struct Case {
        int x;
        int y;
        bool catches;
    };
    const Case cases[] = {
        {269, 100, true},  {270, 100, false}, {200, 169, true},  {131, 100, true},
        {249, 149, true},  // 69.3 truncates to 69
        {250, 150, false}, // 70.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        gui::FairyRenderer fairy(&Desktop());
        fairy.movement().set_position({200.9f, 100.9f});
        m_sounds->names.clear();
        EXPECT_EQ(Click(c.x, c.y), !c.catches);
        EXPECT_EQ(fairy.caught(), c.catches);
        EXPECT_EQ(m_sounds->count(c.catches ? "fairy_kill" : "fairy_miss"), 1);
        // Caught, it flies to the tip button.
        EXPECT_EQ(fairy.movement().target_mode(), c.catches);
    }
}

TEST_F(FairyTest, ACaughtFairyFadesOverItsLast100Pixels)
{
    EXPECT_EQ(gui::FairyRenderer::caught_alpha(50.0f), 127);
    EXPECT_EQ(gui::FairyRenderer::caught_alpha(0.0f), 0);
    // 100 x 2.55 in single precision is 255: the fairy is drawn whole from there on.
    EXPECT_EQ(gui::FairyRenderer::caught_alpha(100.0f), 255);
    EXPECT_EQ(gui::FairyRenderer::caught_alpha(250.0f), 255);
}

TEST_F(FairyTest, OnlyACaughtFairyChargesTheTipAlsoOneCaughtWhileLeaving)
{
    Game().add_tip_progress(-0.75f);
    {
        gui::FairyRenderer fairy(&Desktop());
        fairy.update(0.1f);
    }
    EXPECT_FLOAT_EQ(Game().tip_progress(), 0.25f);

    {
        gui::FairyRenderer fairy(&Desktop());
        fairy.movement().set_position({200.0f, 100.0f});
        EXPECT_GE(fairy.leave_time(), Game().level_time() + 20.0f);
        EXPECT_LE(fairy.leave_time(), Game().level_time() + 30.0f);
        Game().update(31.0f);
        fairy.update(0.01f);
        ASSERT_TRUE(fairy.movement().target_mode());
        const Vector2 at = fairy.position();
        EXPECT_FALSE(Click(static_cast<int>(at.x), static_cast<int>(at.y)));
        EXPECT_TRUE(fairy.caught());
    }
    EXPECT_FLOAT_EQ(Game().tip_progress(), 0.5f);
}

TEST_F(FairyTest, AFairyWithoutItsPictureIsFinished)
{
    std::filesystem::remove("data/gui/images/fairy_hint.png");
    gui::FairyRenderer fairy(&Desktop());
    EXPECT_TRUE(fairy.is_finished());
}

// The fairy wanders over the scene, not over the panel along the bottom (rows 250 to 300): the area
// of its wandering ends above the panel by half its picture, and starts at the desktop's top.
TEST_F(FairyTest, TheFairyWandersOverTheSceneAboveThePanel)
{
    gui::FairyRenderer fairy(&Desktop());
    ASSERT_FALSE(fairy.is_finished());
    const int panel_top = Desktop().interface().rect().top;
    ASSERT_EQ(panel_top, 250);
    const float half_height = static_cast<float>(fairy.image_size().height / 2);
    float top = 1e9f, bottom = -1e9f;
    for (int corner = 0; corner < 4; ++corner) {
        top = std::min(top, fairy.movement().area().point(corner).y);
        bottom = std::max(bottom, fairy.movement().area().point(corner).y);
    }
    EXPECT_FLOAT_EQ(top, half_height);
    EXPECT_FLOAT_EQ(bottom, static_cast<float>(panel_top) - half_height);
}

// ---- Animations ----------------------------------------------------------------------------------------

class AnimationTest : public FairyTest {
protected:
    // Three frames of 10 x 10 stacked, its junction at (2, 3).
    logic::Position Strip()
    {
        logic::PresentationData& strip = File("clock", "strip.png", 10, 30);
        strip.num_rows = 3;
        strip.junction_point = {2.0f, 3.0f};
        return logic::Position(0, 0, {50.0f - PlaneX(), 60.0f}, 2, true);
    }
};

TEST_F(AnimationTest, AStripTooShortForItsFramesShowsItsFirstAndEnds)
{
    // 1 ms over three frames: a frame time of 0 ms, which the spot makes 100 ms.
    gui::AnimationRenderer animation(&Desktop(), "strip.png", Strip(), 0.001f);
    EXPECT_EQ(animation.spot().frame_count(), 3);
    animation.update(0.0f);
    EXPECT_EQ(animation.spot().current_frame(), 0);
    EXPECT_FALSE(animation.is_finished());
    animation.update(0.002f);
    EXPECT_TRUE(animation.is_finished());
}

TEST_F(AnimationTest, APausedGameHoldsTheFrameAndTheStripFollowsThePlane)
{
    const logic::Position at = Strip();
    gui::AnimationRenderer animation(&Desktop(), "strip.png", at, 0.3f);
    EXPECT_EQ(animation.order, 0);
    EXPECT_EQ(animation.depth, 2);
    animation.update(0.15f);
    EXPECT_EQ(animation.spot().current_frame(), 1);
    // The scene pass gives 0 while the game is paused.
    for (int i = 0; i < 5; ++i)
        animation.update(0.0f);
    EXPECT_EQ(animation.spot().current_frame(), 1);
    EXPECT_FALSE(animation.is_finished());
    EXPECT_EQ(animation.spot().position(), (velko::math::Point2<int>{48, 57}));

    Game().scroll(30.0f);
    animation.update(0.0f);
    EXPECT_EQ(animation.spot().position().x, 48 - 30);

    animation.update(0.2f);
    EXPECT_TRUE(animation.is_finished());
}

TEST_F(AnimationTest, AnAnimatedObjectsActionAddsAnAnimationRenderer)
{
    Desktop().on_game_action(std::make_shared<logic::GameAction>(
        logic::action_animation, std::make_shared<logic::GameActionAnimation>("strip.png", Strip(), 0.3f)));
    ASSERT_EQ(Renderers<gui::AnimationRenderer>().size(), 1u);
    EXPECT_EQ(Renderers<gui::AnimationRenderer>().front()->spot().frame_count(), 3);
}

} } // namespace
