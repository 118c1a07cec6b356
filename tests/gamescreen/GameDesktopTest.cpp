// The game desktop's fixed step on a headless game: scrolling by the edge zones, the arrow keys and
// the tip's scroll, what a pause stops and what it leaves running, the play time, the end of a
// cursor-hide foul, the cursor the desktop chooses and its alpha under the cursor-hide foul, and the
// view that the interface's panel leaves.
#include "gamescreen/GameDesktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "GameWorld.h"
#include "campaign/CampaignProgress.h"
#include "fenwix/IntRect.h"
#include "logic/game/ClickError.h"
#include "logic/game/Mission.h"
#include "logic/objects/Obj.h"
#include "shell/CursorManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace core = game_world::core;
namespace logic = game_world::logic;

// Asks the game for a cursor kind at every update, as an object under the mouse does.
class CursorObj : public logic::Obj {
public:
    void update(float) override
    {
        if (game() != nullptr)
            game()->set_cursor_kind(kind);
    }
    std::int32_t kind = 0;
};

void Configure(const std::string& key, const std::string& value)
{
    velko::app_config().set(key, value);
    velko::app_config().load_values();
}

class GameDesktopTest : public game_world::GameWorld {
protected:
    // The first plane's movement in one step.
    float Moved()
    {
        const float before = PlaneX();
        Step();
        return PlaneX() - before;
    }
    // The camera's pixels in one step.
    float CameraStep() { return 100.0f * StepSeconds(); }

    std::shared_ptr<CursorObj> AddCursorObj()
    {
        auto obj = std::make_shared<CursorObj>();
        Game().append_obj(obj);
        return obj;
    }
};

TEST_F(GameDesktopTest, EdgeZonesAndArrowKeysScroll)
{
    Show();
    // The view lies above the panel, a strip of 50 rows along the bottom: (0, 0, 400, 250).
    ASSERT_EQ(Desktop().view_rect(), (velko::fenwix::IntRect{0, 0, 400, 250}));
    const float step = CameraStep();
    struct Case {
        const char* what;
        const char* zone_width;
        int x, y;
        bool left_key, right_key;
        float moved;  // of the planes: left scrolling moves them right
    };
    const Case cases[] = {
        {"left zone", "100", 10, 100, false, false, step},
        {"right zone", "100", 390, 100, false, false, -step},
        {"between the zones", "100", 200, 100, false, false, 0.0f},
        {"a zone outside the view, over the panel", "100", 10, 270, false, false, 0.0f},
        {"both zones, as the view is narrower than two", "250", 200, 100, false, false, 0.0f},
        {"left key", "100", 200, 100, true, false, step},
        {"right key", "100", 200, 100, false, true, -step},
        {"both keys", "100", 200, 100, true, true, 0.0f},
        {"left key in the right zone", "100", 390, 100, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure("game/@scrolling_zone_width", c.zone_width);
        MoveMouse(c.x, c.y);
        Desktop().set_scroll_left_key(c.left_key);
        Desktop().set_scroll_right_key(c.right_key);
        EXPECT_FLOAT_EQ(Moved(), c.moved);
    }
}

TEST_F(GameDesktopTest, BothZonesScrollLeftFirstThenRight)
{
    Show();
    Configure("game/@scrolling_zone_width", "250");
    MoveMouse(200, 100);
    // At the planes' left end a step left moves nothing, so only the step right shows.
    Desktop().start_auto_scroll(-10000.0f);
    while (Desktop().auto_scroll())
        Step();
    ASSERT_EQ(PlaneX(), 0.0f);
    EXPECT_FLOAT_EQ(Moved(), -CameraStep());
}

TEST_F(GameDesktopTest, AnAutoScrollOfExactlyOneStepEndsWithTheNextStepsZeroScroll)
{
    Show();
    MoveMouse(200, 100);
    const float step = CameraStep();
    Desktop().start_auto_scroll(step);
    EXPECT_FLOAT_EQ(Moved(), -step);
    EXPECT_TRUE(Desktop().auto_scroll());
    EXPECT_EQ(Desktop().auto_scroll_rest(), 0.0f);
    EXPECT_EQ(Moved(), 0.0f);
    EXPECT_FALSE(Desktop().auto_scroll());

    // A rest the other way, of two and a half steps: two steps, then the half.
    Desktop().start_auto_scroll(-2.5f * step);
    EXPECT_FLOAT_EQ(Moved(), step);
    EXPECT_FLOAT_EQ(Moved(), step);
    EXPECT_FLOAT_EQ(Moved(), 0.5f * step);
    EXPECT_FALSE(Desktop().auto_scroll());
    // The zones scroll again once it is over.
    MoveMouse(390, 100);
    EXPECT_FLOAT_EQ(Moved(), -step);
}

TEST_F(GameDesktopTest, APauseStopsTheGameAndTheKeysButNotTheCursorChoice)
{
    Show();
    auto obj = AddCursorObj();
    obj->kind = velko::game::gui::kCursorMagnify;
    MoveMouse(200, 100);
    Step();
    EXPECT_EQ(m_app->GetCursorKind(), gui::framework_cursor_of_kind(gui::kCursorMagnify));

    Desktop().set_scroll_left_key(true);
    Desktop().pause_game();
    const float time = Game().level_time();
    EXPECT_EQ(Moved(), 0.0f);
    EXPECT_FALSE(Desktop().scroll_left_key());
    EXPECT_EQ(Game().level_time(), time);
    // The cursor the desktop set is given back.
    EXPECT_EQ(m_app->GetCursorKind(), 0);
    Desktop().resume_game();
    Step();
    EXPECT_GT(Game().level_time(), time);
}

TEST_F(GameDesktopTest, PlayTimeCountsOnlyForALevelWithIdWhileItsMissionRuns)
{
    struct Case {
        const char* what;
        std::string id;
        bool fail_mission;
        bool current;  // the level is the progress's current one
        bool counts;
    };
    const Case cases[] = {
        {"a campaign level", "0;0", false, true, true},
        {"a campaign level other than the current one", "0;0", false, false, true},
        {"a failed mission", "0;0", true, true, false},
        {"a level without id", "", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(Hall(c.id));
        core::CampaignProgressBase& progress = *Player()->progress();
        progress.set_level_id_curr(c.current ? velko::PooledString("0;0") : velko::PooledString());
        if (c.fail_mission)
            Game().mission()->fail();
        const float total = progress.play_time();
        const float level = progress.level_record(velko::PooledString("0;0")).level_time;
        Step();
        const float dt = c.counts ? StepSeconds() : 0.0f;
        EXPECT_FLOAT_EQ(progress.play_time() - total, dt);
        // Once, whichever level is current.
        EXPECT_FLOAT_EQ(progress.level_record(velko::PooledString("0;0")).level_time - level, dt);
        Screens().pop_screen();
        Step();
        // A level left running is saved when its screen goes; the next case starts it afresh.
        m_screen.reset();
        Session().remove_level_save(velko::PooledString("0;0"));
    }
}

TEST_F(GameDesktopTest, WithoutAPlayerTheLevelRunsOnWithoutPlayTime)
{
    Show();
    Session().log_out();
    const std::size_t mark = log_text().size();
    const float time = Game().level_time();
    EXPECT_NO_THROW(Step());
    EXPECT_GT(Game().level_time(), time);
    EXPECT_NE(log_text().find("EXPECT: player", mark), std::string::npos);
}

TEST_F(GameDesktopTest, TheEndOfACursorHideFoulShowsTheCursorEvenWhileDisabled)
{
    Show();
    gui::CursorManager& cursors = Screens().cursor_manager();
    cursors.hide();
    Desktop().set_cursor_hidden_until(Game().level_time() + 1.0f);
    Step();
    EXPECT_FALSE(cursors.is_visible());
    Desktop().set_cursor_hidden_until(Game().level_time());
    Desktop().disable();
    Step();
    EXPECT_TRUE(cursors.is_visible());
    EXPECT_EQ(Desktop().cursor_hidden_until(), std::numeric_limits<float>::infinity());
    Desktop().set_enabled(true);
}

TEST_F(GameDesktopTest, NoKindGivesBackTheApplicationsCursorMapped)
{
    Show();
    auto obj = AddCursorObj();
    struct Case {
        const char* what;
        int remembered;  // the application's cursor before the desktop's
        int given_back;
    };
    const Case cases[] = {
        {"the arrow", 0, 0},
        {"the drag cursor", 2, 2},
        {"the hand", 1, 1},
        {"another framework cursor comes back as the arrow", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->SetCursorKind(c.remembered);
        obj->kind = gui::kCursorLock;
        Step();
        EXPECT_EQ(m_app->GetCursorKind(), gui::framework_cursor_of_kind(gui::kCursorLock));
        obj->kind = gui::kCursorNone;
        Step();
        EXPECT_EQ(m_app->GetCursorKind(), c.given_back);
    }
}

TEST_F(GameDesktopTest, UnderAnotherScreenTheCursorIsGivenBack)
{
    Show();
    auto obj = AddCursorObj();
    obj->kind = gui::kCursorDragging;
    Step();
    ASSERT_EQ(m_app->GetCursorKind(), 2);
    Controller().push_modal_screen(std::make_shared<gui::BasicModalScreen>(&Screens(), "menu/start"));
    Step();
    Step();
    EXPECT_EQ(m_app->GetCursorKind(), 0);
}

TEST_F(GameDesktopTest, UnderTheCursorHideFoulTheCursorFadesWithTheErrorLevel)
{
    Configure("bad_clicks/@click_error", "2.5");
    Configure("bad_clicks/@error_fall_speed", "0");
    Show();
    gui::CursorManager& cursors = Screens().cursor_manager();
    struct Case {
        float error;
        int alpha;
    };
    const Case cases[] = {{0.0f, 255}, {2.5f, 127}, {5.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        while (Game().click_error() < c.error)
            Game().click_error_level().add(false);
        ASSERT_EQ(Game().click_error(), c.error);
        Step();
        EXPECT_EQ(cursors.alpha(), c.alpha);
    }
    // Going under another screen gives the cursor its full alpha.
    Controller().push_modal_screen(std::make_shared<gui::BasicModalScreen>(&Screens(), "menu/start"));
    Step();
    EXPECT_EQ(cursors.alpha(), 255);
}

TEST(IntRectTest, ExcludeCutsABandOnlyWhenThePanelSpansTheRectangle)
{
    using velko::fenwix::IntRect;
    const IntRect view{0, 0, 400, 300};
    struct Case {
        const char* what;
        IntRect panel;
        IntRect left;
    };
    const Case cases[] = {
        {"across the top", {0, 0, 400, 50}, {0, 50, 400, 300}},
        {"across the bottom", {-10, 250, 410, 300}, {0, 0, 400, 250}},
        {"down the left side", {0, 0, 60, 300}, {60, 0, 400, 300}},
        {"down the right side", {320, -5, 400, 300}, {0, 0, 320, 300}},
        {"spanning neither", {0, 0, 100, 50}, {0, 0, 400, 300}},
        {"across the middle cuts nothing", {0, 100, 400, 150}, {0, 0, 400, 300}},
        {"beside the view", {0, 300, 400, 350}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntRect rect = view;
        rect.exclude(c.panel);
        EXPECT_EQ(rect, c.left);
    }
    // Half-open: the left and top edges are inside, the right and bottom ones outside.
    EXPECT_TRUE(view.contains(0, 0));
    EXPECT_FALSE(view.contains(400, 10));
    EXPECT_FALSE(view.contains(10, 300));
    EXPECT_FALSE(view.contains(-1, 10));
}

} } // namespace
