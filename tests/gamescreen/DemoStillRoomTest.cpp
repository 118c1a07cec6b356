// The demo's parlour paused, as the player pauses it (the pause notice over it), through the break
// menu and under a lesson of its tutor: once its frame stands, updates draw nothing, and the picture
// left standing is the one a full frame draws. A pointer moved over the dialog, the clock catching up
// with a later play time and the game going on draw the room again.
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
#include "framework/display/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/Interface.h"
#include "gamescreen/TutorTooltip.h"
#include "logic/game/Game.h"
#include "shell/Dialogs.h"
#include "shell/EmptyScreen.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;

class DemoStillRoom : public test_support::DemoFolderTest {
protected:
    // One update as the loop runs it: the widgets, the screens' step, then the frame; whether
    // anything was drawn. A frame draws the whole stack, into a fresh picture here (kept as the
    // last frame) so that it compares with a full draw made later.
    static bool Update(demo_level::DemoLevelWorld& world, std::unique_ptr<Zest::MemoryImage>& frame)
    {
        Zest::WidgetManager& manager = *world.app().mWidgetManager;
        manager.RunUpdate();
        world.Step();
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(1024, 768);
        image->Clear();
        manager.mImage = image.get();
        const bool drew = manager.DrawDirtyWidgets();
        manager.mImage = nullptr;
        if (drew)
            frame = std::move(image);
        return drew;
    }

    // How many of the updates drew something.
    static int Draws(demo_level::DemoLevelWorld& world, std::unique_ptr<Zest::MemoryImage>& frame, int updates)
    {
        int draws = 0;
        for (int i = 0; i < updates; ++i)
            draws += Update(world, frame) ? 1 : 0;
        return draws;
    }

    // Every shown widget drawn afresh into a new picture.
    static std::unique_ptr<Zest::MemoryImage> DrawAll(demo_level::DemoLevelWorld& world)
    {
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(1024, 768);
        image->Clear();
        Zest::WidgetManager& manager = *world.app().mWidgetManager;
        manager.mImage = image.get();
        manager.MarkAllDirty();
        manager.DrawDirtyWidgets();
        manager.mImage = nullptr;
        return image;
    }

    static int PixelsApart(Zest::MemoryImage& a, Zest::MemoryImage& b)
    {
        const std::uint32_t* p = a.GetBits();
        const std::uint32_t* q = b.GetBits();
        int apart = 0;
        for (int i = 0; i < 1024 * 768; ++i)
            apart += p[i] != q[i] ? 1 : 0;
        return apart;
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
        Zest::WidgetManager& manager = *world.app().mWidgetManager;
        std::unique_ptr<Zest::MemoryImage> frame;
        // The room plays: every update draws it.
        EXPECT_EQ(Draws(world, frame, 60), 60);

        c.pause(desktop);
        world.Step();
        auto* dialog = dynamic_cast<gui::TextDialog*>(world.top());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(desktop.is_paused());
        for (int i = 0; i < 500 && dialog->push_effect() != nullptr; ++i)
            EXPECT_TRUE(Update(world, frame)) << "the push effect's update " << i;
        ASSERT_EQ(dialog->push_effect(), nullptr);
        Draws(world, frame, 5);

        // Still: nothing is drawn, and what stands is the frame a full draw makes.
        for (int i = 0; i < 120; ++i)
            EXPECT_FALSE(Update(world, frame)) << "update " << i;
        EXPECT_TRUE(desktop.is_still());
        EXPECT_EQ(PixelsApart(*frame, *DrawAll(world)), 0);
        EXPECT_FALSE(Update(world, frame));

        // The pointer comes over the dialog: drawn at once, then still again.
        manager.OnMouseMove(512, 400);
        EXPECT_TRUE(Update(world, frame));
        Draws(world, frame, 12);
        EXPECT_EQ(Draws(world, frame, 30), 0);
        EXPECT_EQ(PixelsApart(*frame, *DrawAll(world)), 0);

        // The clock lags behind a later play time: drawn until it has caught up, then still again.
        const auto player = world.app().screen_system()->session_controller()->session()
                                .current_profile()->property<core::CampaignPlayer>();
        ASSERT_TRUE(player && player->progress());
        player->progress()->add_play_time(1.0f);
        EXPECT_FALSE(desktop.is_still());
        const int catching_up = Draws(world, frame, 200);
        EXPECT_GT(catching_up, 0);
        EXPECT_LT(catching_up, 200);
        EXPECT_EQ(desktop.interface().shown_time(), player->progress()->play_time());
        EXPECT_EQ(Draws(world, frame, 30), 0);
        EXPECT_EQ(PixelsApart(*frame, *DrawAll(world)), 0);

        // The game goes on: the dialog leaves and the room draws at every update.
        c.go_on(*dialog);
        for (int i = 0; i < 5 && world.top() != &world.screen(); ++i)
            Update(world, frame);
        ASSERT_EQ(world.top(), &world.screen());
        EXPECT_FALSE(desktop.is_paused());
        EXPECT_EQ(Draws(world, frame, 60), 60);
        EXPECT_FALSE(desktop.is_still());
    }
}

TEST_F(DemoStillRoom, ALessonOverThePausedRoomDrawsNothingUntilItsBubbleIsClosed)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", true, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    Zest::WidgetManager& manager = *world.app().mWidgetManager;
    std::unique_ptr<Zest::MemoryImage> frame;
    // The candle's lesson comes at once over the paused room.
    for (int i = 0; i < 900 && dynamic_cast<gui::EmptyScreen*>(world.top()) == nullptr; ++i)
        Update(world, frame);
    auto* lesson = dynamic_cast<gui::EmptyScreen*>(world.top());
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(desktop.is_paused());
    int quiet = 0;
    for (int i = 0; i < 600 && quiet < 30; ++i)
        quiet = Update(world, frame) ? 0 : quiet + 1;
    ASSERT_EQ(quiet, 30);
    EXPECT_EQ(Draws(world, frame, 60), 0);
    EXPECT_EQ(PixelsApart(*frame, *DrawAll(world)), 0);

    // The pointer moves: drawn at once, then still again.
    manager.OnMouseMove(300, 300);
    EXPECT_TRUE(Update(world, frame));
    Draws(world, frame, 12);
    EXPECT_EQ(Draws(world, frame, 30), 0);

    // The bubble is closed: the lesson goes and the room plays again, drawn at every update.
    auto* bubble = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(bubble, nullptr);
    bubble->close();
    for (int i = 0; i < 5 && world.top() != &world.screen(); ++i)
        Update(world, frame);
    ASSERT_EQ(world.top(), &world.screen());
    EXPECT_FALSE(desktop.is_paused());
    EXPECT_EQ(Draws(world, frame, 60), 60);
}

} } // namespace
