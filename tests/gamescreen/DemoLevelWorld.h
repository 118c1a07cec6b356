#pragma once
// A level of the built demo played headless: the game application started on the demo's data (SDL's
// dummy drivers, a scripted clock), past the logos and the start-up loading, a player logged in, and a
// game screen of the level pushed and stepped until its level is loaded behind the loading screen.
// The random generator's seed is fixed, so the level's objects are the same on every run. Shared by
// the demo level's test and the drawing benchmark (which includes the tests' folder).
//
// Nothing waits on the wall clock: the loading screens' pauses between their slices return at once
// (the platform clock runs on by the time asked instead), and the steps that bring the level in wait
// for the level-loading worker to finish its walk before they count, so a loaded machine makes the
// world slower, never a level that "did not load".
//
//     DemoLevelWorld world("0;0", "parlour");    // after the working folder is the demo's
//     world.desktop().render_to_image();
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/ConfigStore.h"
#include "base/StringUtils.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelInfo.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/BasicScreen.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "platform/CrtRandom.h"
#include "platform/WindowMessages.h"
#include "shell/GameApp.h"
#include "shell/EmptyScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelLoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/SessionController.h"
#include "support/NoWaitClock.h"

namespace demo_level {

namespace gui = velko::game::gui;

// Stays in the working folder chosen by the caller.
class DemoApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

using NoWaitClock = test_support::NoWaitClock;

class DemoLevelWorld {
public:
    // The working folder must be the built demo's, and the program path set in it. The player has
    // learnt every lesson of the tutor unless new_player, but those named in untaught; a play mode
    // given is the one the level plays in, else one is drawn.
    DemoLevelWorld(const std::string& level_id, const std::string& level_name, bool new_player = false,
                   const std::string& play_mode = "", const std::vector<std::uint32_t>& untaught = {})
    {
        Zest::SetPerformanceCounter({[this] { return m_now += 2; }, 1000});
        // The user folder is worked out once per subfolder: forget the one an earlier world of this
        // process worked out under its own data home, so that its players and saves (a level it left
        // running) are not this world's.
        Zest::SetUserAppDataSubfolder("");
        ::platform::set_seed_source([] { return 20240611u; });
        velko::app_config().set("debug/@fast_level_loading", "true");
        velko::app_config().load_values();
        m_app = std::make_unique<DemoApp>();
        m_app->Init();
        if (!play_mode.empty())
            velko::app_config().set("debug/@play_mode_prefer", play_mode);
        RunPastTheLoading();
        gui::SessionControllerBase& controller = *m_app->screen_system()->session_controller();
        // The profiles an earlier world of this process saved are read again: a new player takes a
        // name of its own.
        const std::string player_name = new_player ? "Newcomer" : "Demo";
        controller.profiles().add(std::make_shared<velko::game::core::Profile>(player_name));
        controller.session().set_current_profile(controller.profiles().find(player_name));
        // A level left by an earlier world of this process was saved for its player: start afresh.
        controller.session().remove_player_folder();
        if (!new_player) {
            const auto player = controller.session().current_profile()->property<velko::game::core::CampaignPlayer>();
            for (std::uint32_t lesson = 0; lesson < 25; ++lesson)
                if (std::find(untaught.begin(), untaught.end(), lesson) == untaught.end())
                    player->mark_lesson_done(lesson);
        }
        // As the campaign starts a level: it is the progress's current one, whose score the level shows.
        const auto player = controller.session().current_profile()->property<velko::game::core::CampaignPlayer>();
        if (player && player->progress())
            player->progress()->set_level_id_curr(velko::PooledString(level_id));
        // The mouse rests in the middle: no edge of the scene scrolls it.
        m_app->screen_system()->input().set_position(512, 300);
        m_screen = std::make_shared<gui::GameScreen>(
            m_app->screen_system(), std::make_shared<gui::LevelInfo>(velko::PooledString(level_id), level_name));
        controller.push_screen(m_screen);
        WaitUntilLoaded();
    }

    ~DemoLevelWorld()
    {
        if (m_app && m_app->screen_system() && m_app->screen_system()->session_controller())
            m_app->screen_system()->session_controller()->clear_kept_screens();
        m_screen.reset();
        // The sounds still playing belong to this application's sound manager.
        velko::fenwix::release_sound_handles();
        m_app.reset();
        // The game's settings (its custom cursors among them) are not the next test's.
        velko::user_config().reset_for_tests();
        ::platform::set_seed_source({});
        Zest::SetPerformanceCounter({});
    }

    velko::game::GameApp& app() { return *m_app; }
    gui::GameScreen& screen() { return *m_screen; }
    gui::GameDesktop& desktop() { return m_screen->desktop(); }
    velko::screens::Screen* top() { return m_app->screen_system()->top(); }
    // The level runs on its screen, or under a lesson of its tutor.
    bool loaded()
    {
        return desktop().is_enabled() &&
               (top() == m_screen.get() || dynamic_cast<gui::EmptyScreen*>(top()) != nullptr);
    }

    // Steps until the level runs on its screen again: after it was pushed, restarted or prepared
    // anew, behind its loading screen.
    void WaitUntilLoaded()
    {
        for (int step = 0; step < 2000 && !loaded(); ++step) {
            WaitForTheLoadingWorker();
            Step();
        }
        if (!loaded()) {
            const auto* shown = dynamic_cast<const velko::fenwix::BasicScreen*>(top());
            throw std::runtime_error("the level " + desktop().level_info().name() + " did not load (on top: " +
                                     (shown != nullptr ? shown->name() : std::string("?")) + ")");
        }
    }

    // Steps until the level's loading has completed, whatever screen then stands over it (a
    // restored level pauses under its pause screen).
    void WaitUntilEnabled()
    {
        for (int step = 0; step < 2000 && !desktop().is_enabled(); ++step) {
            WaitForTheLoadingWorker();
            Step();
        }
        if (!desktop().is_enabled())
            throw std::runtime_error("the level " + desktop().level_info().name() + " did not load");
    }

    void Step()
    {
        m_app->screen_system()->calculate();
        m_now += 16;
    }

    // Steps the level as the loop does: one fixed step, then the desktop's frame.
    void Play(int steps)
    {
        Zest::MemoryImage frame(nullptr);
        frame.Create(desktop().dimensions().width, desktop().dimensions().height);
        Zest::Graphics g(&frame);
        for (int i = 0; i < steps; ++i) {
            Step();
            desktop().draw(&g);
        }
    }

private:
    // While the level-loading screen is on top, until its worker has walked the whole renderer list
    // (or stopped, or failed: the screen's next step says so).
    void WaitForTheLoadingWorker()
    {
        const auto* loading = dynamic_cast<const gui::LevelLoadingScreen*>(top());
        if (loading == nullptr)
            return;
        const gui::LevelLoadingScreen::LevelLoadingData& data = loading->loading_data();
        std::uint32_t total = 0;
        for (auto it = data.list->begin(); it != data.list->end(); ++it)
            ++total;
        while (data.loaded.load(std::memory_order_acquire) < total && data.failed.load(std::memory_order_acquire) == 0 &&
               data.stop.load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
    }

    void RunPastTheLoading()
    {
        int logo_frames = 0;
        for (int step = 0; step < 3000; ++step) {
            m_app->screen_system()->calculate();
            velko::screens::Screen* screen = top();
            const bool logo = screen != nullptr && screen == gui::logo_screen();
            const auto* basic = dynamic_cast<const velko::fenwix::BasicScreen*>(screen);
            if (screen != nullptr && !logo && basic != nullptr && basic->name() != "menu/loading")
                return;
            m_app->DrawFrame();
            if (logo && ++logo_frames == 30)
                m_app->screen_system()->handle_message(platform::WM_KEYDOWN, 0x20, 0);
            m_now += 50;
        }
        throw std::runtime_error("the start-up loading did not end");
    }

    // Declared first: installed before the application starts, put back after it has gone.
    NoWaitClock m_clock;
    std::int64_t m_now = 0;
    std::unique_ptr<DemoApp> m_app;
    std::shared_ptr<gui::GameScreen> m_screen;
};

} // namespace demo_level
