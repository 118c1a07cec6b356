// The lessons that watch the level's heads-up renderers, on the effects' headless level with the
// tutor's skin: a live big ghost holds the desktop's lessons but not those that bypass the gate; the
// fairy's lesson waits for her whole picture to lie on the screen, clear of the panel, points at her
// with her light highlighted, and stands in the middle of the level when she flew off meanwhile.
#include "gamescreen/TutorLessons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "TutorWorld.h"
#include "campaign/CampaignPlayer.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/Ghost.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = tutor_world::gui;
namespace logic = effects_world::logic;
using velko::math::Dimensions2;
using velko::math::Point2;

class TutorEffectsTest : public tutor_world::TutorWorldOf<effects_world::EffectsWorld> {
protected:
    TutorEffectsTest() { m_untaught_lessons = {20}; }

    // A big ghost on the desktop's list.
    std::shared_ptr<gui::GhostRenderer> Hunt()
    {
        auto ghost = std::make_shared<gui::Ghost>(&Desktop(), 0.5f);
        Zest::SharedImageHandle small;
        small.SetKeptImage(drawer_world::filled(10, 10, 0xFFFFFFFFu));
        ghost->set_image_in_rect(small, 1.0f, logic::BoxF{10.0f, 260.0f, 40.0f, 290.0f});
        auto hunt = std::make_shared<gui::GhostRenderer>(&Desktop(), ghost);
        Desktop().add_renderer(hunt);
        return hunt;
    }
    // A fairy on the desktop's list, announced as the spawner announces her.
    std::shared_ptr<gui::FairyRenderer> Fairy()
    {
        auto fairy = std::make_shared<gui::FairyRenderer>(&Desktop());
        Desktop().add_renderer(fairy);
        Desktop().on_game_action(std::make_shared<logic::GameAction>(
            logic::action_fairy, std::make_shared<gui::GameActionData_Fairy>(fairy)));
        return fairy;
    }
};

TEST_F(TutorEffectsTest, ALiveGhostHoldsTheDesktopsLessonsButNotThoseThatBypassTheGate)
{
    Show();
    const auto tip = std::make_shared<gui::TutorLesson_Tip>();
    const auto score = std::make_shared<gui::TutorLesson_Score>();
    const auto bad_clicks = std::make_shared<gui::TutorLesson_BadClicks>();
    const auto ghost = std::make_shared<gui::TutorLesson_Ghost>();
    const auto fairy = std::make_shared<gui::TutorLesson_Fairy>();
    gui::Tutor tutor(Controller(), Desktop(), {tip, score, bad_clicks, ghost, fairy});
    ASSERT_TRUE(tutor.can_teach());
    EXPECT_TRUE(tip->can_teach());
    EXPECT_TRUE(score->can_teach());

    auto hunt = Hunt();
    ASSERT_TRUE(Desktop().has_live_ghost());
    EXPECT_TRUE(tutor.can_teach());
    EXPECT_FALSE(tip->can_teach());
    EXPECT_FALSE(score->can_teach());
    for (const auto& bypassing : std::vector<std::shared_ptr<gui::TutorLesson>>{bad_clicks, ghost, fairy})
        EXPECT_TRUE(bypassing->can_teach()) << bypassing->id();

    hunt.reset();
    Drop<gui::GhostRenderer>();
    EXPECT_FALSE(Desktop().has_live_ghost());
    EXPECT_TRUE(tip->can_teach());
}

TEST_F(TutorEffectsTest, TheFairysLessonWaitsForHerWholePictureOnTheScreenClearOfThePanel)
{
    Show();
    auto* lesson = LessonOf<gui::TutorLesson_Fairy>(Desktop().tutor(), 20);
    ASSERT_NE(lesson, nullptr);
    EXPECT_TRUE(lesson->make_tooltips().empty());

    const auto fairy = Fairy();
    ASSERT_EQ(lesson->fairy(), fairy);
    // Her picture is 20 x 20 about her truncated centre; the screen is 1024 x 768.
    ASSERT_EQ(fairy->image_size(), (Dimensions2<std::int32_t>{20, 20}));
    const struct {
        const char* what;
        velko::math::Vector2 at;
        bool shown;
    } cases[] = {
        {"past the left edge", {9.9f, 200.0f}, false},
        {"at the left edge", {10.9f, 200.0f}, true},
        {"past the right edge", {1014.0f, 200.0f}, false},
        {"a pixel in from the right edge", {1013.9f, 200.0f}, true},
        {"past the top", {500.0f, 9.0f}, false},
        {"past the bottom", {500.0f, 758.0f}, false},
        {"a pixel in from the bottom", {500.0f, 757.5f}, true},
        // The panel (0, 250)-(400, 300): her picture must be clear of it.
        {"her feet on the panel", {200.0f, 241.0f}, false},
        {"just above the panel", {200.0f, 240.0f}, true},
        {"past the panel's right end", {410.9f, 270.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fairy->movement().set_position(c.at);
        const gui::Tutor::Tooltips tooltips = lesson->make_tooltips();
        EXPECT_EQ(tooltips.size(), c.shown ? 1u : 0u);
    }
    // Shown, she is taught at once; the bubble points at her and her light stays bright (30 x 30).
    EXPECT_TRUE(Player()->lesson_done(20));
    fairy->movement().set_position({500.7f, 300.2f});
    const gui::Tutor::Tooltips tooltips = lesson->build_tooltips();
    ASSERT_EQ(tooltips.size(), 1u);
    const gui::TutorTooltip& bubble = *tooltips.front();
    EXPECT_EQ(bubble.text(), Widened("menu/tutor/fairy"));
    const Dimensions2<int> size = bubble.dimensions();
    EXPECT_EQ(bubble.position(), (Point2<int>{500 - size.width + 20, 300 - size.height}));
    EXPECT_EQ(bubble.highlight().x, 500 - 15);
    EXPECT_EQ(bubble.highlight().y, 300 - 15);
    ASSERT_NE(bubble.highlight().image, nullptr);
    EXPECT_EQ(bubble.highlight().image->GetWidth(), 30);
}

TEST_F(TutorEffectsTest, AFairyGoneMeanwhileLeavesTheBubbleInTheMiddleOfTheLevel)
{
    Show();
    auto* lesson = LessonOf<gui::TutorLesson_Fairy>(Desktop().tutor(), 20);
    ASSERT_NE(lesson, nullptr);
    auto fairy = Fairy();
    fairy.reset();
    Drop<gui::FairyRenderer>();
    ASSERT_EQ(lesson->fairy(), nullptr);
    EXPECT_TRUE(lesson->make_tooltips().empty());

    const gui::Tutor::Tooltips tooltips = lesson->build_tooltips();
    ASSERT_EQ(tooltips.size(), 1u);
    const gui::TutorTooltip& bubble = *tooltips.front();
    EXPECT_EQ(bubble.text(), Widened("menu/tutor/fairy"));
    EXPECT_EQ(bubble.highlight().image, nullptr);
    const Dimensions2<int> size = bubble.dimensions();
    EXPECT_EQ(bubble.position(), (Point2<int>{(400 - size.width) / 2, (300 - size.height) / 2}));
}

} } // namespace
