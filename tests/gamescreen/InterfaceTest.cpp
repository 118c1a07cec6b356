// The in-level interface: the clock's text and its catching up, the score, the panel's opaque part
// and rectangle, the buttons' availability and visibility, the tip button's two looks and clicks.
#include "gamescreen/Interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "GameWorld.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/game/Mission.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/ScreenControls.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace core = game_world::core;

// Each case is a count of seconds and the text the clock shows for it. 59.9 shows as 59, so part
// seconds are dropped, not rounded. 360000 s is 100 hours, so the hours take as many digits as
// they need. A negative time shows as zero. 1e12 shows as 1193046:28:15, which is 1193046 × 3600 +
// 28 × 60 + 15 = 4294967295 seconds: the largest 32-bit unsigned count.
TEST(ClockText, ShowsHoursMinutesAndSecondsWithTwoDigitsAtLeast)
{
    struct Case {
        float seconds;
        const char16_t* text;
    };
    const Case cases[] = {
        {0.0f, u"00:00:00"},      {59.9f, u"00:00:59"},        {3661.0f, u"01:01:01"},
        {360000.0f, u"100:00:00"}, {-5.0f, u"00:00:00"},       {1e12f, u"1193046:28:15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::clock_text(c.seconds), c.text) << c.seconds;
}

class InterfaceTest : public game_world::GameWorld {
protected:
    // Every test starts with a cleared 400 × 300 canvas, the size the panel's rectangle and pixel
    // checks below assume.
    void SetUp() override
    {
        GameWorld::SetUp();
        m_canvas.Create(400, 300);
        m_canvas.Clear();
    }

    gui::Interface& Panel() { return Desktop().interface(); }
    // Draws the panel onto the canvas. The step is the frame's length in seconds, and the clock's
    // catching up is measured in it.
    void Draw(float step = 0.01f)
    {
        Zest::Graphics g(&m_canvas);
        Panel().draw(g, 0.0f, step);
    }
    core::CampaignProgressBase& Progress() { return *Player()->progress(); }

    Zest::MemoryImage m_canvas;
};

TEST_F(InterfaceTest, TheClockCatchesUpFiveTimesTheStepAndClosesASmallerLagAtOnce)
{
    Show();
    // Sets the play time to exactly 10 s, whatever the world started with. The first draw then
    // shows it in full.
    Progress().add_play_time(10.0f - Progress().play_time());
    Draw();
    EXPECT_EQ(Panel().shown_time(), 10.0f);
    EXPECT_EQ(Panel().time_text(), u"00:00:10");

    // A minute later: 5 x 0.5 s a frame until caught up.
    Progress().add_play_time(60.0f);
    // At a step of 0.5 s the clock gains 5 × 0.5 = 2.5 s a frame: 12.5, 15 and 17.5 after three
    // frames. The text drops the half second, giving 00:00:17.
    for (int frame = 1; frame <= 3; ++frame) {
        Draw(0.5f);
        EXPECT_FLOAT_EQ(Panel().shown_time(), 10.0f + 2.5f * float(frame));
    }
    EXPECT_EQ(Panel().time_text(), u"00:00:17");
    // The remaining 52.5 s need 21 more frames at 2.5 s each. Thirty frames are more than enough
    // to reach 70.
    for (int frame = 0; frame < 30; ++frame)
        Draw(0.5f);
    EXPECT_EQ(Panel().shown_time(), 70.0f);
    // A lag below one catch-up step is closed at once, and so is a time behind the clock.
    Progress().add_play_time(2.0f);
    // The 2 s lag is below one 2.5 s step, so this single draw shows 72 exactly instead of 72.5.
    Draw(0.5f);
    EXPECT_EQ(Panel().shown_time(), 72.0f);
    EXPECT_EQ(Panel().time_text(), u"00:01:12");
}

TEST_F(InterfaceTest, TheScoreShowsTheLevelsScoreAndZeroOnceTheMissionFailed)
{
    Show();
    Progress().set_level_id_curr(velko::PooledString("0;0"));
    // Sets level "0;0" as the current one first, so that score(0) below reads the score this prize
    // added.
    Progress().inc_score(250, velko::game::logic::ScoreEvent::coin_prize);
    const std::int32_t score = Progress().score(0);
    ASSERT_GT(score, 0);
    Draw();
    EXPECT_EQ(Panel().score_text(), u"Score " + velko::wide_string(std::to_string(score)));
    // Once the mission has failed, the panel shows zero whatever the stored score is.
    Game().mission()->fail();
    Draw();
    EXPECT_EQ(Panel().score_text(), u"Score 0");
}

TEST_F(InterfaceTest, APointIsCoveredOnlyOnAnOpaquePixelOfThePanel)
{
    Show();
    // The panel: 400 x 50 at (0, 250), its left column transparent.
    EXPECT_EQ(Panel().rect(), (velko::fenwix::IntRect{0, 250, 400, 300}));
    struct Case {
        int x, y;
        bool covered;
    };
    // The right and bottom edges (x 400, y 300) are outside, so the rectangle's right and bottom
    // are exclusive. (0, 260) lies inside the rectangle but on the transparent column, so it is
    // not covered.
    const Case cases[] = {{1, 250, true}, {399, 299, true}, {0, 260, false}, {-1, 260, false},
                          {5, 249, false}, {400, 260, false}, {5, 300, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Panel().covers(c.x, c.y), c.covered) << c.x << ", " << c.y;
}

TEST_F(InterfaceTest, ABackgroundThatDoesNotLoadIsAPanelOfNoSize)
{
    // Without the background file the panel keeps its place at y 250 but has zero width and
    // height. It covers nothing and has no picture.
    std::filesystem::remove(work_path("data/panel.png"));
    Show();
    EXPECT_EQ(Panel().rect(), (velko::fenwix::IntRect{0, 250, 0, 250}));
    EXPECT_FALSE(Panel().covers(0, 250));
    EXPECT_FALSE(Panel().covers(10, 260));
    EXPECT_EQ(Panel().render_image(), nullptr);
    Draw();
    // The whole view scrolls.
    EXPECT_EQ(Desktop().view_rect().bottom, 300);
}

TEST_F(InterfaceTest, TheButtonsShowOnlyForARunningLevelWithIdAndWorkOnlyWhileTheCursorShows)
{
    Show();
    Draw();
    EXPECT_TRUE(Panel().menu_button().is_visible());
    EXPECT_TRUE(Panel().tip_button().is_visible());
    EXPECT_TRUE(Panel().menu_button().is_enabled());
    // The close button stays hidden in a running level even while the other buttons show.
    EXPECT_FALSE(Panel().close_button().is_visible());

    gui::CursorManager& cursors = Screens().cursor_manager();
    // Hiding the cursor disables every panel button; showing it again enables them. Visibility
    // does not change with the cursor.
    cursors.hide();
    Draw();
    EXPECT_FALSE(Panel().menu_button().is_enabled());
    EXPECT_FALSE(Panel().campaign_button().is_enabled());
    EXPECT_FALSE(Panel().restart_button().is_enabled());
    EXPECT_FALSE(Panel().tip_button().is_enabled());
    cursors.show();
    Draw();
    EXPECT_TRUE(Panel().restart_button().is_enabled());

    // A disabled desktop hides the buttons, not only disables them.
    Desktop().disable();
    Draw();
    EXPECT_FALSE(Panel().menu_button().is_visible());
    EXPECT_FALSE(Panel().tip_button().is_visible());
}

TEST_F(InterfaceTest, ALevelWithoutIdDrawsNoPanelAndHidesItsButtons)
{
    Show(Hall(""));
    Draw();
    EXPECT_FALSE(Panel().menu_button().is_visible());
    EXPECT_FALSE(Panel().restart_button().is_visible());
    // The canvas is 400 wide, so this reads the pixel at x 200 on rows 250 to 290. It stays zero
    // as cleared because no panel is drawn.
    for (int y = 250; y < 300; y += 10)
        EXPECT_EQ(m_canvas.GetBits()[y * 400 + 200], 0u) << y;
}

TEST_F(InterfaceTest, ThePanelAsAPictureHoldsTheBackgroundAtItsPlace)
{
    Show();
    // The picture is the size of the whole canvas. Pixel (200, 260) lies inside the panel and is
    // fully opaque. Pixel (200, 100) lies above it and stays zero.
    const std::shared_ptr<Zest::MemoryImage> picture = Panel().render_image();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 400);
    EXPECT_EQ(picture->GetHeight(), 300);
    const std::uint32_t panel = picture->GetBits()[260 * 400 + 200];
    EXPECT_EQ(panel >> 24, 0xFFu);
    EXPECT_NEAR(double(panel & 0xFF), double(0x60), 1.0);
    EXPECT_NEAR(double(panel >> 16 & 0xFF), double(0x20), 1.0);
    EXPECT_EQ(picture->GetBits()[100 * 400 + 200], 0u);
}

TEST_F(InterfaceTest, TheRestartButtonAsksFirstAndOnlyAtRest)
{
    Show();
    Draw();
    Click(Panel().restart_button());
    Step();
    // The confirmation opens only after a step, and it belongs to this level's desktop.
    auto* confirmation = dynamic_cast<gui::ConfirmLevelRestartScreen*>(Screens().top());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(&confirmation->desktop(), &Desktop());
    // With the confirmation on top the level's buttons do nothing.
    Click(Panel().restart_button());
    Step();
    EXPECT_EQ(Screens().top(), confirmation);
}

TEST_F(InterfaceTest, TheCampaignButtonSavesTheRunningLevelThenLeaves)
{
    Show();
    int left = 0;
    // Counts how often the level is left. The save of "0;0" must exist after the click.
    Panel().set_on_leave_level([&] { ++left; });
    Draw();
    Click(Panel().campaign_button());
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(Session().level_save_exists(velko::PooledString("0;0")));
}

// ---- The tip button ----------------------------------------------------------------------------

class TipButtonTest : public InterfaceTest {
protected:
    // The fixture's constructor edits the skin text before SetUp runs. If the text
    // "score_initial=\"1000\"" is missing, find gives npos and replace throws std::out_of_range.
    explicit TipButtonTest(bool tip_buy = true)
    {
        if (tip_buy) {
            const std::string plain = "score_initial=\"1000\"";
            m_common_skin.replace(m_common_skin.find(plain), plain.size(), plain + " tip_buy=\"true\"");
        }
    }
};

class TipButtonWithoutBuyingTest : public TipButtonTest {
protected:
    // The same fixture without the tip_buy attribute, so buying stays off.
    TipButtonWithoutBuyingTest() : TipButtonTest(false) {}
};

TEST_F(TipButtonTest, AChargingTipShowsTheBuySetAndAClickOffersTheTip)
{
    Show();
    int tips = 0;
    Panel().tip_button().set_on_tip([&] { ++tips; });
    EXPECT_TRUE(gui::tip_buy_enabled());
    // While the tip is charged the button shows its plain look, and a click calls the tip callback
    // directly.
    EXPECT_FALSE(Panel().tip_button().shows_buy_set());
    Draw();
    Click(Panel().tip_button());
    EXPECT_EQ(tips, 1);

    // Taking half the progress away leaves the tip charging, so the button switches to its buy
    // look. A click then skips the callback and, after a step, opens the buy screen.
    Game().add_tip_progress(-0.5f);
    ASSERT_LT(Game().tip_progress(), 1.0f);
    EXPECT_TRUE(Panel().tip_button().shows_buy_set());
    Click(Panel().tip_button());
    EXPECT_EQ(tips, 1);
    Step();
    EXPECT_NE(dynamic_cast<gui::TipBuyScreen*>(Screens().top()), nullptr);
}

TEST_F(TipButtonWithoutBuyingTest, WithoutBuyingAClickOnAChargingTipStillAsksForTheTip)
{
    Show();
    int tips = 0;
    Panel().tip_button().set_on_tip([&] { ++tips; });
    EXPECT_FALSE(gui::tip_buy_enabled());
    Game().add_tip_progress(-0.5f);
    // With buying off, a charging tip keeps the plain look. The click still calls the callback and
    // no screen is pushed.
    EXPECT_FALSE(Panel().tip_button().shows_buy_set());
    Draw();
    Click(Panel().tip_button());
    EXPECT_EQ(tips, 1);
    Step();
    EXPECT_EQ(Screens().top(), m_screen.get());
}

} } // namespace
