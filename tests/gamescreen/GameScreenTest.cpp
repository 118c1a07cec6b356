// The game screen on a headless game: its first step prepares the level and does nothing else, the
// focus loss pauses only the top screen and only once, the break menu's buttons and its options,
// repeated break requests, the failed mission, the level's playlist and a window close over the
// level.
#include "gamescreen/GameScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "GameWorld.h"
#include "fenwix/gui/Skin.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/LevelLoadingScreen.h"
#include "shell/OptionsScreen.h"
#include "shell/OptionsSettings.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using game_world::gui::GameScreen;
namespace gui = game_world::gui;

class GameScreenTest : public game_world::GameWorld {
protected:
    // The options dialog the break menu opens: its buttons, sliders and check boxes.
    GameScreenTest()
    {
        m_skin = game_world::skin_xml();
        m_skin.insert(m_skin.rfind("</menu>"), R"(<options-screen dimensions="300;290">
  <ok position="10;250" dimensions="80;30"/><cancel position="100;250" dimensions="80;30"/>
  <credits position="200;250" dimensions="80;30"/>
  <music position="20;40" dimensions="200;20"/><sound position="20;80" dimensions="200;20"/>
  <full-screen position="20;120" dimensions="20;20"/><acceleration position="20;150" dimensions="20;20"/>
  <custom-cursors position="20;180" dimensions="20;20"/>
</options-screen>
)");
        m_manifest_extra = R"(<Image id="menu/options-screen/music/thumb" path="data/panel.png"/>
    <Image id="menu/options-screen/sound/thumb" path="data/panel.png"/>
)";
    }

    // The break menu asked for by the interface's menu button, shown.
    gui::GameBreakScreen& OpenBreak()
    {
        Desktop().on_break()();
        Step();
        auto* menu = dynamic_cast<gui::GameBreakScreen*>(Screens().top());
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
};

TEST_F(GameScreenTest, TheFirstStepOnlyPreparesTheLevel)
{
    struct Case {
        const char* what;
        std::string id;
        bool loads;  // behind the level-loading screen
    };
    const Case cases[] = {{"a campaign level", "0;0", true}, {"a level without id", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_screen = std::make_shared<GameScreen>(&Screens(), Hall(c.id));
        Controller().push_screen(m_screen);
        Step();
        EXPECT_TRUE(m_screen->started());
        EXPECT_TRUE(Game().started());
        EXPECT_EQ(Game().level_time(), 0.0f);
        EXPECT_EQ(Desktop().is_enabled(), !c.loads);
        Step();
        EXPECT_EQ(dynamic_cast<gui::LevelLoadingScreen*>(Screens().top()) != nullptr, c.loads);
        // While the level loads the game stands still.
        for (int i = 0; i < 10 && !Desktop().is_enabled(); ++i) {
            Step();
            EXPECT_EQ(Game().level_time(), 0.0f);
        }
        ASSERT_TRUE(Desktop().is_enabled());
        Step();
        EXPECT_EQ(Screens().top(), m_screen.get());
        EXPECT_GT(Game().level_time(), 0.0f);
        Screens().pop_screen();
        Step();
    }
}

TEST_F(GameScreenTest, LosingTheFocusPausesTheGameOnlyOnTopAndOnlyOnce)
{
    Show();
    // Under a modal dialog the new state is taken, but nothing pauses.
    auto dialog = std::make_shared<gui::BasicModalScreen>(&Screens(), "menu/start");
    Controller().push_modal_screen(dialog);
    Step();
    Screens().set_focus_lost(true);
    Step();
    EXPECT_FALSE(Desktop().is_paused());
    Screens().set_focus_lost(false);
    Step();
    Screens().pop_screen();
    Step();
    EXPECT_FALSE(Desktop().is_paused());
    ASSERT_EQ(Screens().top(), m_screen.get());

    // On top: paused, with the pause notice over the level.
    Screens().set_focus_lost(true);
    Step();
    EXPECT_TRUE(Desktop().is_paused());
    Step();
    auto* pause = dynamic_cast<gui::GamePauseScreen*>(Screens().top());
    ASSERT_NE(pause, nullptr);
    // Focus back and lost again over the notice: no second pause.
    Screens().set_focus_lost(false);
    Step();
    Screens().set_focus_lost(true);
    Step();
    Screens().set_focus_lost(false);
    pause->request_resume();
    Step();
    Step();
    EXPECT_EQ(Screens().top(), m_screen.get());
    EXPECT_FALSE(Desktop().is_paused());
}

TEST_F(GameScreenTest, TheBreakMenusButtons)
{
    struct Case {
        const char* button;
        std::size_t stack_after;  // screens left on the stack: the menu, the level and the one below go
        bool paused_after;
    };
    const Case cases[] = {
        {"/continue", 2, false},
        {"/exit", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (Screens().stack().empty()) {
            Controller().push_screen(std::make_shared<gui::BasicScreen>(&Screens(), "menu/start"));
            Step();
        }
        Show();
        ASSERT_EQ(Screens().stack().size(), 2u);
        gui::GameBreakScreen& menu = OpenBreak();
        EXPECT_TRUE(Desktop().is_paused());
        EXPECT_TRUE(Desktop().may_save());
        Click(*menu.button(c.button));
        Step();
        EXPECT_EQ(Screens().stack().size(), c.stack_after);
        EXPECT_EQ(Desktop().is_paused(), c.paused_after);
        // Leaving finishes the level: it may no longer be saved.
        EXPECT_EQ(Desktop().may_save(), c.stack_after != 0);
        if (c.stack_after != 0) {
            Screens().pop_screen();
            Step();
        }
        // A level left running is saved when its screen goes; the next case starts it afresh.
        m_screen.reset();
        Session().remove_level_save(velko::PooledString("0;0"));
    }
}

TEST_F(GameScreenTest, OptionsFromTheBreakMenuKeepTheGamePausedUntilTheyClose)
{
    struct Case {
        const char* what;
        bool ok;  // closed with OK, else with Esc
    };
    const Case cases[] = {{"closed with OK", true}, {"closed with Esc", false}};
    // No display switch nor volume change reaches the headless application.
    struct Quiet : gui::OptionsApplication {
        void switch_screen_mode(bool, bool, bool) override {}
        void enable_custom_cursors(bool) override {}
        bool passed_3d_test() override { return true; }
        void set_sound_volume(int) override {}
        void set_music_volume(int) override {}
    };
    const std::shared_ptr<gui::OptionsApplication> previous = gui::set_options_application(std::make_shared<Quiet>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show();
        gui::GameBreakScreen& menu = OpenBreak();
        ASSERT_TRUE(menu.button("/options")->is_enabled());
        Click(*menu.button("/options"));
        Step();
        auto* options = dynamic_cast<gui::OptionsScreen*>(Screens().top());
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options, Controller().slot(gui::ScreenSlot::options));
        for (int i = 0; i < 3; ++i) {
            Step();
            EXPECT_TRUE(Desktop().is_paused());
        }
        if (c.ok)
            Click(options->button("/ok"));
        else
            options->on_back();
        Step();
        EXPECT_EQ(Screens().top(), m_screen.get());
        EXPECT_FALSE(Desktop().is_paused());
        Screens().pop_screen();
        Step();
        m_screen.reset();
        Session().remove_level_save(velko::PooledString("0;0"));
    }
    gui::set_options_application(previous);
}

TEST_F(GameScreenTest, ARepeatedBreakRequestIsIgnored)
{
    Show();
    const std::size_t depth = Screens().stack().size();
    gui::GameBreakScreen& menu = OpenBreak();
    Desktop().on_break()();
    Step();
    EXPECT_EQ(Screens().top(), &menu);
    EXPECT_EQ(Screens().stack().size(), depth + 1);
    // One pause to resume.
    Click(*menu.button("/continue"));
    Step();
    EXPECT_FALSE(Desktop().is_paused());
}

TEST_F(GameScreenTest, AFailedMissionPausesShowsItsDialogRunsTheCallbackAndPlaysItsSound)
{
    struct Case {
        const char* what;
        bool callback;
    };
    const Case cases[] = {{"with the campaign's callback", true}, {"without one", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show();
        int failed = 0;
        if (c.callback)
            m_screen->set_on_level_failed([&] { ++failed; });
        m_sounds->names.clear();
        const std::size_t log_mark = log_text().size();
        EXPECT_NO_THROW(Desktop().on_mission_failed()());
        EXPECT_TRUE(Desktop().is_paused());
        EXPECT_EQ(failed, c.callback ? 1 : 0);
        EXPECT_EQ(m_sounds->count("game_level_failed"), 1);
        if (!c.callback) {
            EXPECT_NE(log_text().find("no level-failed callback", log_mark), std::string::npos);
        }
        Step();
        auto* dialog = dynamic_cast<gui::MissionFailedScreen*>(Screens().top());
        ASSERT_NE(dialog, nullptr);
        // Its one button leaves the level.
        Click(*dialog->button("/restart"));
        Step();
        EXPECT_NE(Screens().top(), m_screen.get());
        EXPECT_FALSE(Desktop().may_save());
    }
}

TEST_F(GameScreenTest, TheLevelsPlaylistIsSetOnceItHasStartedAndOnlyWhenTheScreenHasNone)
{
    m_screen = std::make_shared<GameScreen>(&Screens(), Hall());
    Controller().push_screen(m_screen);
    // Started, but loading: none yet.
    Step();
    Step();
    ASSERT_TRUE(m_screen->started());
    ASSERT_FALSE(Desktop().is_enabled());
    EXPECT_EQ(m_screen->playlist(), "");
    Load();
    Step();
    EXPECT_EQ(m_screen->playlist(), "data/music/hall.txt");

    // A screen with a playlist of its own keeps it.
    Screens().pop_screen();
    Step();
    m_screen.reset();
    Session().remove_level_save(velko::PooledString("0;0"));
    auto own = std::make_shared<GameScreen>(&Screens(), Hall());
    own->set_playlist("data/music/own.txt");
    Show(own);
    Step();
    EXPECT_EQ(m_screen->playlist(), "data/music/own.txt");
}

// A level left has what it freed given back to the system once, as the next level opens: not in the
// steps after its screen went, where the walk over the heap stalled the map coming back.
TEST_F(GameScreenTest, ALevelLeftHasTheFreeMemoryGivenBackAsTheNextLevelOpensOnce)
{
    m_screen = std::make_shared<GameScreen>(&Screens(), Hall());
    Controller().push_screen(m_screen);
    Step();
    Step();
    Load();
    Step();
    ASSERT_TRUE(Desktop().is_enabled());
    const std::uint64_t before = velko::fenwix::free_memory_given_back();
    Screens().pop_screen();
    Step();
    m_screen.reset();
    Step();
    Step();
    EXPECT_EQ(velko::fenwix::free_memory_given_back(), before);
    m_screen = std::make_shared<GameScreen>(&Screens(), Hall());
    EXPECT_EQ(velko::fenwix::free_memory_given_back(), before + 1);
    auto another = std::make_shared<GameScreen>(&Screens(), Hall());
    EXPECT_EQ(velko::fenwix::free_memory_given_back(), before + 1);
}

TEST_F(GameScreenTest, AWindowCloseOverTheLevelPausesItAndNoResumesIt)
{
    Show();
    EXPECT_FALSE(m_app->on_close_request());
    EXPECT_TRUE(Desktop().is_paused());
    Step();
    auto* confirm = dynamic_cast<gui::ConfirmCloseGameScreen*>(Screens().top());
    ASSERT_NE(confirm, nullptr);
    confirm->on_back();
    EXPECT_FALSE(Desktop().is_paused());
    Step();
    EXPECT_EQ(Screens().top(), m_screen.get());
    EXPECT_FALSE(m_app->is_exiting());
}

} } // namespace
