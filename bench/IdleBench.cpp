// The idle main menu: the built demo started headless on SDL's dummy video driver (software
// renderer), a player logged in, the menu shown with nothing moving; then a fixed number of its
// updates, each followed by the frame the loop draws and presents, against the same updates with
// nothing drawn. The process's CPU time per update and its share of one core at 60 updates a
// second are reported (counters "ms_per_update", "core_share"), with the frames drawn and those that
// reached the window ("drawn", "presented", per 600 updates). Target: drawn updates at most 10% of a core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "DemoFolders.h"
#include "TempFolder.h"
#include "base/ConfigStore.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ScreenSystem.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/DDInterface.h"
#include "platform/Folders.h"
#include "platform/Screen.h"
#include "platform/WindowMessages.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUpdates = 600; // ten seconds of the menu
constexpr double kUpdatesPerSecond = 60.0;

// Stays in the working folder chosen here.
class BenchApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

// The game on the demo's data, in folders of its own, on a scripted clock, up to its main menu.
class MenuWorld {
public:
    MenuWorld() : m_folder("seekscape-idle")
    {
        bench::run_demo_in(m_folder.path(), SEEKSCAPE_DEMO_DIR);
        Zest::SetPerformanceCounter({[this] { return m_now += 2; }, 1000});

        m_app = std::make_unique<BenchApp>();
        m_app->Init();
        if (m_app->mDDInterface == nullptr || m_app->mDDInterface->mScreen == nullptr)
            throw std::runtime_error("no display");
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
        // Whatever moves as the menu comes on comes to rest.
        for (int step = 0; step < 300; ++step)
            Update(true);
    }

    ~MenuWorld()
    {
        m_app.reset();
        Zest::SetPerformanceCounter({});
        platform::set_program_path("");
    }

    // One update of the game's step as the loop runs it, then its frame when asked.
    void Update(bool draw)
    {
        m_app->UpdateWidgets();
        m_app->screen_system()->calculate();
        if (draw)
            m_app->DrawFrame();
        m_now += 1000 / 60;
    }

    std::uint64_t Presented() const { return m_app->mDDInterface->mScreen->presented(); }
    std::int64_t Drawn() const { return m_app->mDrawCount; }

private:
    std::string top_name() const
    {
        velko::screens::Screen* top = m_app->screen_system()->top();
        if (top == nullptr)
            return "none";
        auto* screen = dynamic_cast<velko::fenwix::BasicScreen*>(top);
        return screen != nullptr ? screen->name() : "logo";
    }

    bench::TempFolder m_folder;
    std::int64_t m_now = 0;
    int m_logo_frames = 0;
    std::unique_ptr<BenchApp> m_app;
};

MenuWorld* g_world = nullptr;

void BM_IdleMenu(benchmark::State& state, bool draw)
{
    MenuWorld& world = *g_world;
    const std::uint64_t presentedBefore = world.Presented();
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
}

BENCHMARK_CAPTURE(BM_IdleMenu, drawn, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_IdleMenu, nothing_drawn, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        MenuWorld world;
        g_world = &world;
        benchmark::RunSpecifiedBenchmarks();
        g_world = nullptr;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "idle_bench: %s\n", failure.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
