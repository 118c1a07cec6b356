// Still screens: the built demo started headless on SDL's dummy video driver (software renderer), a
// player logged in, and a screen shown with nothing moving: the main menu, the name dialog over it
// (its caret blinking), the options, the change-player list and the best results over it, the map,
// the break menu over the map, the trophy room, the start comics waiting on their first page, each
// demo mini-game whose board rests waiting for the player (the pipes, the lock, the jigsaw, the
// moving pipes, the board recovery, the painter) and the walking game paused under its pause notice,
// the parlour paused (its game alone, under the pause notice, under the break menu, and under the
// cabinet's lock, which adds play time: the room's clock draws once a second), and the won
// parlour under its level-complete dialog (the room plays on under it: its rain falls, so it is
// drawn at every update). Then a fixed number of the screen's updates, each followed by the frame
// the loop draws and presents, against the menu's same updates with nothing drawn. Last, the
// parlour running (its rain falling, its ghosts moving) with the loop updating twice per step of the
// screens, as it does at 60 updates a second over the game's 33 ms step: the room is drawn once per
// step, not again at the update between. The process's CPU time per update and its share of one
// core at 60 updates a second are reported (counters "ms_per_update", "core_share"), with the frames
// drawn and those that reached the window ("drawn", "presented", per 600 updates), and the rows of
// the frame the 3D path read back to compare it ("rows_read_back"). Target: a still screen at most
// 5% of a core, the running parlour at most 10%.
//
// With SEEKSCAPE_IDLE_3D=1 in the environment the worlds switch to the 3D path after start-up
// (a display with OpenGL is needed, such as an X server with Mesa's software renderer; the dummy
// video driver has none, and the worlds then stay on the software path: the "is_3d" counter says which
// path ran).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "BenchMain.h"
#include "DemoFolders.h"
#include "DemoLevelWorld.h"
#include "TempFolder.h"
#include "base/ConfigStore.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ScreenSystem.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "minigames/MiniGameScreen.h"
#include "platform/Folders.h"
#include "platform/Screen.h"
#include "platform/WindowMessages.h"
#include "shell/CampaignScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/OptionsScreen.h"
#include "shell/PlayerScreens.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "shell/TrophyScreen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUpdates = 600; // ten seconds of a screen
constexpr double kUpdatesPerSecond = 60.0;
// Updates for whatever moves as a screen comes on to come to rest.
constexpr int kSettle = 300;

// Whether the run asks for the 3D path (SEEKSCAPE_IDLE_3D=1).
bool Wants3D()
{
    const char* want = std::getenv("SEEKSCAPE_IDLE_3D");
    return want != nullptr && std::string(want) == "1";
}

// Stays in the working folder chosen here.
class BenchApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

// A world the benchmarks step: one update of the game as the loop runs it, then its frame when asked.
class IdleWorld {
public:
    virtual ~IdleWorld() = default;
    virtual velko::game::GameApp& App() = 0;
    virtual void Update(bool draw) = 0;

    std::uint64_t Presented() { return App().mDDInterface->mScreen->presented(); }
    std::uint64_t RowsReadBack() { return App().mDDInterface->mScreen->rows_read_back(); }
    std::int64_t Drawn() { return App().mDrawCount; }
    void Settle()
    {
        for (int step = 0; step < kSettle; ++step)
            Update(true);
    }
};

// The game on the demo's data, on a scripted clock, up to its main menu.
class MenuWorld : public IdleWorld {
public:
    MenuWorld()
    {
        Zest::SetPerformanceCounter({[this] { return m_now += 2; }, 1000});

        m_app = std::make_unique<BenchApp>();
        m_app->Init();
        if (m_app->mDDInterface == nullptr || m_app->mDDInterface->mScreen == nullptr)
            throw std::runtime_error("no display");
        if (Wants3D())
            m_app->SwitchScreenMode(true, true, true);
        if (m_app->mDDInterface == nullptr || m_app->mDDInterface->mScreen == nullptr)
            throw std::runtime_error("no display after switching to 3D");
        // A player who played before, so that the menu asks nothing.
        m_app->profiles().add(std::make_shared<velko::game::core::Profile>("Bench"));
        velko::user_config().set("profiles/@last_logged", std::string("Bench"));

        for (int step = 0; step < 3000 && top_name() != "menu/main"; ++step) {
            Update(true);
            if (top_name() == "logo" && ++m_logo_frames == 30)
                m_app->screen_system()->handle_message(platform::WM_KEYDOWN, 0x20, 0);
        }
        if (top_name() != "menu/main")
            throw std::runtime_error("the main menu did not come: " + top_name());
        Settle();
    }

    ~MenuWorld() override
    {
        m_app.reset();
        Zest::SetPerformanceCounter({});
    }

    velko::game::GameApp& App() override { return *m_app; }

    void Update(bool draw) override
    {
        m_app->UpdateWidgets();
        m_app->screen_system()->calculate();
        if (draw)
            m_app->DrawFrame();
        m_now += 1000 / 60;
    }

    // The screen on top of the menu (modal or not), until Back.
    void Show(velko::screens::Screen* screen, bool modal)
    {
        if (modal)
            m_app->screen_system()->push_modal_screen(screen);
        else
            m_app->screen_system()->push_screen(screen);
        Settle();
        if (m_app->screen_system()->top() != screen)
            throw std::runtime_error("the screen did not come over the menu: " + top_name());
    }
    // A screen kept alive by the session controller, on top of the menu (modal or not).
    void ShowKept(const std::shared_ptr<velko::fenwix::BasicScreen>& screen, bool modal = false)
    {
        if (modal)
            Controller().push_modal_screen(screen);
        else
            Controller().push_screen(screen);
        Settle();
        if (m_app->screen_system()->top() != screen.get())
            throw std::runtime_error("the screen did not come over the menu: " + top_name());
    }
    // Pops the screens over the menu.
    void Back(int screens = 1)
    {
        for (int i = 0; i < screens; ++i)
            m_app->screen_system()->pop_screen();
        Settle();
        if (top_name() != "menu/main")
            throw std::runtime_error("the menu did not come back: " + top_name());
    }

    velko::game::gui::SessionControllerBase& Controller() { return *m_app->screen_system()->session_controller(); }

private:
    std::string top_name() const
    {
        velko::screens::Screen* top = m_app->screen_system()->top();
        if (top == nullptr)
            return "none";
        auto* screen = dynamic_cast<velko::fenwix::BasicScreen*>(top);
        return screen != nullptr ? screen->name() : "logo";
    }

    std::int64_t m_now = 0;
    int m_logo_frames = 0;
    std::unique_ptr<BenchApp> m_app;
};

// The demo's parlour, loaded and paused: its game alone (nothing over the room), or as the player
// pauses it (the pause notice over the room: Space), or through the break menu (the menu button).
class PausedLevelWorld : public IdleWorld {
public:
    enum class How { game_alone, pause_notice, break_menu, won, cabinet_lock, running };

    explicit PausedLevelWorld(How how) : m_level("0;0", "parlour"), m_how(how)
    {
        if (Wants3D())
            m_level.app().SwitchScreenMode(true, true, true);
        if (m_level.app().mDDInterface == nullptr || m_level.app().mDDInterface->mScreen == nullptr)
            throw std::runtime_error("no display");
        velko::game::gui::GameDesktop& desktop = m_level.desktop();
        if (how == How::won) {
            desktop.game().mission()->cheat_complete();
            for (int step = 0; step < 600 && !dynamic_cast<velko::game::gui::LevelCompleteScreen*>(m_level.top()); ++step)
                Update(true);
            if (!dynamic_cast<velko::game::gui::LevelCompleteScreen*>(m_level.top()))
                throw std::runtime_error("the won parlour's dialog did not come");
            Settle();
            return;
        }
        if (how == How::running) {
            Settle();
            if (desktop.is_paused() || m_level.top() != &m_level.screen())
                throw std::runtime_error("the parlour does not run alone");
            return;
        }
        if (how == How::cabinet_lock) {
            // A click on the cabinet brings up its lock over the room it pauses.
            Update(true);
            Update(true);
            const auto cabinet = desktop.game().find_dyn_obj("cabinet").lock();
            if (!cabinet || !cabinet->shape())
                throw std::runtime_error("the parlour has no cabinet");
            const velko::game::logic::BoxF box = cabinet->shape()->bounds();
            const auto x = static_cast<std::uint32_t>((box.left + box.right) / 2.0f);
            const auto y = static_cast<std::uint32_t>((box.top + box.bottom) / 2.0f);
            for (const std::uint32_t message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
                m_level.app().screen_system()->handle_message(message, 0, x | (y << 16));
            Update(true);
            if (!dynamic_cast<velko::game::gui::MiniGameScreen*>(m_level.top()))
                throw std::runtime_error("the cabinet's lock did not come");
            Settle();
            return;
        }
        if (how == How::game_alone)
            desktop.pause_game();
        else if (how == How::pause_notice)
            desktop.on_pause()();
        else
            desktop.on_break()();
        Settle();
        if (!desktop.is_paused())
            throw std::runtime_error("the parlour did not stay paused");
        if (how != How::game_alone && m_level.top() == &m_level.screen())
            throw std::runtime_error("nothing came over the paused parlour");
    }

    velko::game::GameApp& App() override { return m_level.app(); }

    void Update(bool draw) override
    {
        m_level.app().UpdateWidgets();
        // Running, the screens step at every other update.
        if (m_how != How::running || m_updates++ % 2 == 0)
            m_level.Step();
        if (draw)
            m_level.app().DrawFrame();
    }

private:
    demo_level::DemoLevelWorld m_level;
    How m_how;
    std::int64_t m_updates = 0;
};

// The world of the benchmark running: made by the first benchmark that asks for its kind.
std::unique_ptr<IdleWorld> g_world;
MenuWorld* g_menu = nullptr;
PausedLevelWorld::How g_paused_how = PausedLevelWorld::How::game_alone;

MenuWorld& Menu()
{
    if (g_menu == nullptr) {
        g_world.reset();
        auto menu = std::make_unique<MenuWorld>();
        g_menu = menu.get();
        g_world = std::move(menu);
    }
    return *g_menu;
}

IdleWorld& PausedLevel(PausedLevelWorld::How how)
{
    if (g_menu != nullptr || g_world == nullptr || g_paused_how != how) {
        g_world.reset();
        g_menu = nullptr;
        g_paused_how = how;
        g_world = std::make_unique<PausedLevelWorld>(how);
    }
    return *g_world;
}

void Measure(benchmark::State& state, IdleWorld& world, bool draw)
{
    const std::uint64_t presentedBefore = world.Presented();
    const std::uint64_t rowsBefore = world.RowsReadBack();
    const std::int64_t drawnBefore = world.Drawn();
    double cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (int i = 0; i < kUpdates; ++i)
            world.Update(draw);
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    const double updates = double(state.iterations()) * kUpdates;
    state.counters["ms_per_update"] = 1000.0 * cpu / updates;
    state.counters["core_share"] = cpu / updates * kUpdatesPerSecond;
    state.counters["drawn"] = double(world.Drawn() - drawnBefore) / double(state.iterations());
    state.counters["presented"] = double(world.Presented() - presentedBefore) / double(state.iterations());
    state.counters["rows_read_back"] = double(world.RowsReadBack() - rowsBefore) / double(state.iterations());
    state.counters["is_3d"] = world.App().Is3DAccelerated() ? 1 : 0;
}

void BM_IdleMenu(benchmark::State& state, bool draw)
{
    Measure(state, Menu(), draw);
}

void BM_IdleNameDialog(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    // The window has the keyboard, as a player's has: the name box takes the focus and its caret blinks.
    menu.App().mWidgetManager->OnAppFocusGained();
    velko::game::gui::NewPlayerScreen* dialog = menu.Controller().new_player_screen(false);
    menu.Show(dialog, true);
    Measure(state, menu, true);
    menu.Back();
}

void BM_IdleOptions(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.Show(menu.Controller().options_screen(), true);
    Measure(state, menu, true);
    menu.Back();
}

void BM_IdleChangePlayer(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.Show(menu.Controller().select_player_screen(), true);
    Measure(state, menu, true);
    menu.Back();
}

void BM_IdleBestResults(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.Show(menu.Controller().best_results_screen(), true);
    Measure(state, menu, true);
    menu.Back();
}

void BM_IdleMap(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.Show(menu.Controller().campaign_screen(false, false), false);
    Measure(state, menu, true);
    menu.Back();
}

void BM_IdleMapBreakMenu(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.Show(menu.Controller().campaign_screen(false, false), false);
    menu.Show(menu.Controller().game_break_screen(), true);
    Measure(state, menu, true);
    menu.Back(2);
}

void BM_IdleTrophyRoom(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.ShowKept(velko::game::gui::create_trophy_screen(*menu.App().screen_system(), false));
    Measure(state, menu, true);
    menu.Back();
}

void BM_IdleComics(benchmark::State& state)
{
    MenuWorld& menu = Menu();
    menu.ShowKept(velko::game::gui::create_comics_screen(menu.App().screen_system(), "data/Gui/Comics/start",
                                                         "menu/comics/start", [] {}));
    Measure(state, menu, true);
    menu.Back();
}

// A demo mini-game opened over the menu as the campaign opens it; with pause, Space pauses it under
// its pause notice.
void BM_IdleMiniGame(benchmark::State& state, const char* type, const char* node, bool pause)
{
    MenuWorld& menu = Menu();
    // Every lesson learnt: no bubble of the tutor comes over the game.
    const auto player = menu.Controller().session().current_profile()->property<velko::game::core::CampaignPlayer>();
    for (std::uint32_t lesson = 0; player && lesson < 25; ++lesson)
        player->mark_lesson_done(lesson);
    menu.ShowKept(velko::game::gui::create_minigame_screen(menu.App().screen_system(), type, node), true);
    int screens = 1;
    if (pause) {
        menu.App().screen_system()->handle_message(platform::WM_KEYDOWN, 0x20, 0);
        menu.App().screen_system()->handle_message(platform::WM_KEYUP, 0x20, 0);
        menu.Settle();
        screens = 2;
    }
    Measure(state, menu, true);
    menu.Back(screens);
}

void BM_IdleParlourPaused(benchmark::State& state)
{
    Measure(state, PausedLevel(PausedLevelWorld::How::game_alone), true);
}

void BM_IdleParlourPauseNotice(benchmark::State& state)
{
    Measure(state, PausedLevel(PausedLevelWorld::How::pause_notice), true);
}

void BM_IdleParlourBreakMenu(benchmark::State& state)
{
    Measure(state, PausedLevel(PausedLevelWorld::How::break_menu), true);
}

void BM_IdleParlourCabinetLock(benchmark::State& state)
{
    Measure(state, PausedLevel(PausedLevelWorld::How::cabinet_lock), true);
}

void BM_IdleParlourWon(benchmark::State& state)
{
    Measure(state, PausedLevel(PausedLevelWorld::How::won), true);
}

void BM_ParlourRunning(benchmark::State& state)
{
    Measure(state, PausedLevel(PausedLevelWorld::How::running), true);
}

BENCHMARK_CAPTURE(BM_IdleMenu, drawn, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMenu, nothing_drawn, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK(BM_IdleNameDialog)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleOptions)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleChangePlayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleBestResults)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleMap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleMapBreakMenu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleTrophyRoom)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleComics)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, pipes, "pipe", "mini_games/pipe_demo", false)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, lock, "combination_lock", "mini_games/lock_demo", false)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, jigsaw, "puzzle", "mini_games/puzzle_demo", false)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, moving_pipes, "pipe_move", "mini_games/pipe_move_demo", false)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, board_recovery, "board_recovery", "mini_games/board_recovery_demo", false)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, painter, "painter", "mini_games/painter_demo", false)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMiniGame, walk_paused, "walk", "mini_games/walk_demo", true)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
// Last: each level needs a game of its own, made after the menu's is gone.
BENCHMARK(BM_IdleParlourPaused)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleParlourPauseNotice)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleParlourBreakMenu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleParlourCabinetLock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_IdleParlourWon)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_ParlourRunning)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_main(argc, argv, "idle_bench", [&] {
        bench::TempFolder folder("seekscape-idle");
        bench::run_demo_in(folder.path(), SEEKSCAPE_DEMO_DIR);
        // The 3D path needs a display with OpenGL: the X server of the environment.
        if (Wants3D())
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
        benchmark::RunSpecifiedBenchmarks();
        g_world.reset();
        g_menu = nullptr;
        platform::set_program_path("");
    });
}
