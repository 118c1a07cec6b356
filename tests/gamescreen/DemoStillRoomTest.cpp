// The demo's parlour paused, as the player pauses it (the pause notice over it), through the break
// menu and under a lesson of its tutor: once its frame stands, updates draw nothing, and the picture
// left standing is the one a full frame draws. A pointer moved over the dialog, the clock catching up
// with a later play time and the game going on draw the room again. The running parlour is drawn
// once per step of the screens, however often the loop updates between steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DemoFolderTest.h"
#include "DemoLevelWorld.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/Interface.h"
#include "gamescreen/TutorTooltip.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "shell/Dialogs.h"
#include "shell/EmptyScreen.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/SessionController.h"
#include "support/StillFrames.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;

class DemoStillRoom : public test_support::DemoFolderTest {
protected:
    // The world's frames as its loop draws them.
    static test_support::StillFrames Frames(demo_level::DemoLevelWorld& world)
    {
        return test_support::StillFrames(*world.app().mWidgetManager, [&world] { world.Step(); });
    }
};

TEST_F(DemoStillRoom, APausedRoomDrawsNothingUntilSomethingOnItChangesOrTheGameGoesOn)
{
    struct Case {
        const char* name;
        // Pauses the game as the player does: a dialog comes over the room.
        std::function<void(gui::GameDesktop&)> pause;
        // Lets the game go on as the player does.
        std::function<void(gui::TextDialog&)> go_on;
    };
    const Case cases[] = {
        {"the pause notice (Space)", [](gui::GameDesktop& desktop) { desktop.on_pause()(); },
         [](gui::TextDialog& dialog) { static_cast<gui::GamePauseScreen&>(dialog).request_resume(); }},
        {"the break menu", [](gui::GameDesktop& desktop) { desktop.on_break()(); },
         [](gui::TextDialog& dialog) { dialog.on_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        demo_level::DemoLevelWorld world("0;0", "parlour");
        gui::GameDesktop& desktop = world.desktop();
        test_support::StillFrames frames = Frames(world);
        // The room plays: every update draws it.
        EXPECT_EQ(frames.Draws(60), 60);

        c.pause(desktop);
        world.Step();
        auto* dialog = dynamic_cast<gui::TextDialog*>(world.top());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(desktop.is_paused());
        for (int i = 0; i < 500 && dialog->push_effect() != nullptr; ++i)
            EXPECT_TRUE(frames.Update()) << "the push effect's update " << i;
        ASSERT_EQ(dialog->push_effect(), nullptr);
        frames.Draws(5);

        // Still: nothing is drawn, and what stands is the frame a full draw makes.
        for (int i = 0; i < 120; ++i)
            EXPECT_FALSE(frames.Update()) << "update " << i;
        EXPECT_TRUE(desktop.is_still());
        EXPECT_EQ(frames.StaleFromFullDraw(), 0);
        EXPECT_FALSE(frames.Update());

        // The pointer comes over the dialog: drawn at once, then still again.
        frames.ExpectDrawnOnAPointerMoveThenStill(512, 400);

        // The clock lags behind a later play time: drawn until it has caught up, then still again.
        const auto player = world.app().screen_system()->session_controller()->session()
                                .current_profile()->property<core::CampaignPlayer>();
        ASSERT_TRUE(player && player->progress());
        player->progress()->add_play_time(1.0f);
        EXPECT_FALSE(desktop.is_still());
        const int catching_up = frames.Draws(200);
        EXPECT_GT(catching_up, 0);
        EXPECT_LT(catching_up, 200);
        EXPECT_EQ(desktop.interface().shown_time(), player->progress()->play_time());
        EXPECT_EQ(frames.Draws(30), 0);
        EXPECT_EQ(frames.StaleFromFullDraw(), 0);

        // The game goes on: the dialog leaves and the room draws at every update.
        c.go_on(*dialog);
        for (int i = 0; i < 5 && world.top() != &world.screen(); ++i)
            frames.Update();
        ASSERT_EQ(world.top(), &world.screen());
        EXPECT_FALSE(desktop.is_paused());
        EXPECT_EQ(frames.Draws(60), 60);
        EXPECT_FALSE(desktop.is_still());
    }
}

// The loop updates at the display's rate, twice per step of the screens here: the running room
// (its rain falling, its ghosts moving) is drawn after each step and not at the update between two
// steps, where its frame stands as a full draw makes it. A clock lagging behind a later play time
// closes its lag a frame at a time as before: drawn at every update until it caught up. A pointer
// move draws at the updates after it.
TEST_F(DemoStillRoom, ARunningRoomIsDrawnOncePerStepWhenTheLoopUpdatesFasterThanItSteps)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    int updates = 0;
    test_support::StillFrames frames(*world.app().mWidgetManager, [&] {
        if (updates++ % 2 == 0)
            world.Step();
    });
    frames.Draws(40);
    ASSERT_FALSE(desktop.is_paused());
    ASSERT_EQ(updates % 2, 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(frames.Update()) << "the update with step " << i;
        EXPECT_FALSE(frames.Update()) << "the update after step " << i;
        EXPECT_TRUE(desktop.frame_stands());
        if (i % 5 == 0) {
            EXPECT_EQ(frames.StaleFromFullDraw(), 0) << "after step " << i;
        }
    }
    EXPECT_FALSE(desktop.is_still());

    // The clock lags behind a later play time: every update draws until it has caught up.
    const auto player = world.app().screen_system()->session_controller()->session()
                            .current_profile()->property<core::CampaignPlayer>();
    ASSERT_TRUE(player && player->progress());
    player->progress()->add_play_time(1.0f);
    EXPECT_FALSE(desktop.frame_stands());
    int catching_up = 0;
    for (; catching_up < 200 && desktop.interface().shown_time() != player->progress()->play_time(); ++catching_up)
        EXPECT_TRUE(frames.Update()) << "the update " << catching_up << " catching up";
    EXPECT_GT(catching_up, 2);
    EXPECT_LT(catching_up, 200);
    if (updates % 2 == 1)
        frames.Update();
    EXPECT_EQ(frames.Draws(40), 20);

    // The pointer moves: the updates after it draw, steps or not, then once per step again.
    world.app().mWidgetManager->OnMouseMove(500, 320);
    EXPECT_EQ(frames.Draws(6), 6);
    frames.Draws(20);
    EXPECT_EQ(frames.Draws(40), 20);
}

TEST_F(DemoStillRoom, ALessonOverThePausedRoomDrawsNothingUntilItsBubbleIsClosed)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", true, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    test_support::StillFrames frames = Frames(world);
    // The candle's lesson comes at once over the paused room.
    for (int i = 0; i < 900 && dynamic_cast<gui::EmptyScreen*>(world.top()) == nullptr; ++i)
        frames.Update();
    auto* lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
    ASSERT_NE(lesson, nullptr);
    // The room runs on for the lesson's first half second, then pauses.
    for (int i = 0; i < 60 && !lesson->takes_input(); ++i)
        frames.Update();
    ASSERT_TRUE(desktop.is_paused());
    ASSERT_TRUE(frames.Settle(30, 600));
    EXPECT_EQ(frames.Draws(60), 0);
    EXPECT_EQ(frames.StaleFromFullDraw(), 0);

    // The pointer moves: drawn at once, then still again.
    frames.ExpectDrawnOnAPointerMoveThenStill(300, 300);

    // The bubble is closed: the lesson goes and the room plays again, drawn at every update.
    auto* bubble = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(bubble, nullptr);
    bubble->close();
    for (int i = 0; i < 5 && world.top() != &world.screen(); ++i)
        frames.Update();
    ASSERT_EQ(world.top(), &world.screen());
    EXPECT_FALSE(desktop.is_paused());
    EXPECT_EQ(frames.Draws(60), 60);
}

// The won parlour's dialog (its scores, bonus rows and total) asks for no frame of its own: the won
// room plays on under it (the parlour's rain falls), drawn at every update; once the room stands (its
// game paused here) updates draw nothing and the picture left is the one a full frame draws; the
// pointer over the dialog draws it again.
TEST_F(DemoStillRoom, TheWonRoomsDialogDrawsNothingOnceItAndTheRoomStand)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    test_support::StillFrames frames = Frames(world);
    world.desktop().game().mission()->cheat_complete();
    gui::LevelCompleteScreen* dialog = nullptr;
    for (int i = 0; i < 600 && dialog == nullptr; ++i) {
        frames.Update();
        dialog = dynamic_cast<gui::LevelCompleteScreen*>(world.top());
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->has_result());
    EXPECT_FALSE(world.desktop().is_paused());
    EXPECT_EQ(frames.Draws(60), 60);

    world.desktop().pause_game();
    ASSERT_TRUE(frames.Settle(30, 1200));
    EXPECT_EQ(frames.Draws(60), 0);
    EXPECT_EQ(frames.StaleFromFullDraw(), 0);

    // The pointer comes over the dialog: drawn at once, then still again.
    frames.ExpectDrawnOnAPointerMoveThenStill(512, 400);
}

} } // namespace
