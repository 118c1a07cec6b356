// The screen a lesson is shown on, on the game's screen system of a headless game, over a mini-game
// whose pause counter tells what was resumed: it goes at the first step at which none of its
// controls is enabled (at once without controls), queues its pop once and resumes the game once,
// ending the lesson at the game's time; with its tutor gone it goes and resumes nothing.
#include "shell/EmptyScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessGame.h"
#include "fenwix/MiniGame.h"
#include "fenwix/gui/Control.h"
#include "gamescreen/Tutor.h"
#include "shell/BasicScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;

class StillGame : public fenwix::MiniGameBase {
public:
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase>) override {}
    void release() override {}
    void draw(Zest::Graphics*) override {}
    void on_select_press() override {}
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return false; }
    void on_update(float) override {}
};

class Owner : public gui::MiniGameTutorOwner {
public:
    explicit Owner(gui::ScreenSystem& system) : screen(std::make_shared<gui::BasicScreen>(&system, "menu/owner")) {}

    gui::BasicScreen& tutor_screen() override { return *screen; }
    fenwix::MiniGameBase& mini_game() override { return game; }
    const std::string& mini_game_kind() const override { return kind; }

    std::shared_ptr<gui::BasicScreen> screen;
    StillGame game;
    std::string kind = "gears";
};

class EmptyScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({"<menu><owner position=\"0;0\" dimensions=\"400;300\"/></menu>", "<menu/>",
                   "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>", "<menu/>"});
        Step();
        Step();
        m_owner = std::make_unique<Owner>(*m_system);
        Controller().push_screen(m_owner->screen);
        Step();
        ASSERT_EQ(m_system->top(), m_owner->screen.get());
        m_tutor = std::make_unique<gui::Tutor>(Controller(), *m_owner, gui::Tutor::Lessons{});
        m_owner->game.update(2.5f);
    }

    // 2.5 seconds into the game, something else holds it paused, and so does the lesson.
    void HoldAndTeach()
    {
        m_owner->game.pause();
        m_tutor->pause_owner();
    }

    void TearDown() override
    {
        m_tutor.reset();
        Controller().clear_kept_screens();
        m_owner.reset();
        StopGame();
        CampaignTestBase::TearDown();
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }

    std::shared_ptr<gui::EmptyScreen> Lesson(const std::vector<std::shared_ptr<fenwix::Control>>& controls)
    {
        auto screen = std::make_shared<gui::EmptyScreen>(m_system.get(), *m_tutor);
        for (const auto& control : controls)
            screen->add_control(control);
        Controller().push_modal_screen(screen);
        return screen;
    }

    // The game's pause counter, read by resuming it until it runs and pausing it again as often.
    int Pauses()
    {
        int pauses = 0;
        for (; m_owner->game.is_paused() && pauses < 10; ++pauses)
            m_owner->game.resume();
        for (int i = 0; i < pauses; ++i)
            m_owner->game.pause();
        return pauses;
    }

    std::unique_ptr<Owner> m_owner;
    std::unique_ptr<gui::Tutor> m_tutor;
};

TEST_F(EmptyScreenTest, ItGoesOnceNoControlIsEnabledAndResumesTheGameOnce)
{
    for (const int count : {0, 2}) {
        SCOPED_TRACE(count);
        HoldAndTeach();
        std::vector<std::shared_ptr<fenwix::Control>> controls;
        for (int i = 0; i < count; ++i)
            controls.push_back(std::make_shared<fenwix::Control>());
        const std::shared_ptr<gui::EmptyScreen> screen = Lesson(controls);
        // Shown, it covers the whole screen with the controls on its root.
        Step();
        EXPECT_EQ(screen->control()->dimensions(), (velko::math::Dimensions2<int>{400, 300}));
        for (const auto& control : controls) {
            EXPECT_EQ(control->parent(), screen->control());
            EXPECT_EQ(m_system->top(), screen.get());
            EXPECT_FALSE(screen->finished());
            control->disable();
            Step();
        }
        // Without controls it went at its first step.
        EXPECT_TRUE(screen->finished());
        EXPECT_EQ(Pauses(), 1);
        EXPECT_FALSE(m_tutor->shown());
        EXPECT_EQ(m_tutor->last_lesson_time(), 2.5f);
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_EQ(m_system->top(), m_owner->screen.get());
        // The one pause left is the other holder's.
        EXPECT_EQ(Pauses(), 1);
        m_owner->game.resume();
    }
}

TEST_F(EmptyScreenTest, WithItsTutorGoneItGoesAndResumesNothing)
{
    HoldAndTeach();
    const auto bubble = std::make_shared<fenwix::Control>();
    const std::shared_ptr<gui::EmptyScreen> screen = Lesson({bubble});
    Step();
    ASSERT_EQ(m_system->top(), screen.get());
    m_tutor.reset();
    bubble->disable();
    Step();
    EXPECT_TRUE(screen->finished());
    Step();
    EXPECT_EQ(m_system->top(), m_owner->screen.get());
    // Both pauses still hold.
    EXPECT_EQ(Pauses(), 2);
    EXPECT_NE(log_text().find("the lesson's tutor is gone"), std::string::npos);
}

} } // namespace
