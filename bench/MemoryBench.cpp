// Resident memory per room: the built demo started headless (SDL's dummy drivers, software path, a
// scripted clock) up to its main menu with a player logged in, then its campaign map; every
// hidden-object room of the campaign and every mini-game is opened over the map, played for a few
// seconds with its frames drawn and presented, and left for the map (a room through its map button,
// saved as the player left it; a mini-game closed), in campaign order, round after round. Each update
// runs as the main loop's pass does (the framework's update, the game's step, the music playlist, the
// frame). After each room the game steps a second more on the map, and the process's resident memory
// is read from /proc/self/status as it stands and once the allocator has given its free pages back
// (malloc_trim; MEMORY_BENCH_UNTRIMMED=1 leaves that to the game, so that the game's own give-back
// as the next room opens has the whole of it to do).
//
// One benchmark per visit, in order, with one iteration each; counters:
//   raw_mb    resident memory after the room, as it stands
//   rss_mb    resident memory after the room once the allocator gave back what it holds free
//   heap_mb, free_mb  the allocator's bytes in use and held free (mallinfo2, every arena) before that
//   keep_mb   the freed pixel blocks kept for reuse (PixelStore.h; bounded)
//   kept_mb   what the rooms left behind: rss_mb over that at the first map
//   grown_mb  rss_mb over that once every room was visited (later rounds only)
//   images, image_mb        the pictures alive and the megabytes of their pixel stores
//   sounds, sound_mb, songs the sound effects loaded, their samples' megabytes, the music tracks held
//   open_step_ms   the main thread's wall time of the room's opening: its screen made and pushed, and
//                  the first update; the game gives back there what the room before left (the
//                  allocator's walk over its heaps, malloc_trim), while the screen changes anyway
//   leave_step_ms  the longest update from the room's leaving until the map settled: the hitch a
//                  player sees as the map comes back
//   gave_back      how often the game gave its free memory back in the opening (once after a room)
// first_menu and first_map give the same figures before any room; first_map's is_3d says which path
// ran. The goal: the later rounds keep no more than the first, so an hour of play costs no more than
// a tour of every room.
// MEMORY_BENCH_PASSES=n tours the rooms n times (two by default); MEMORY_BENCH_IMAGES=1 lists the
// pictures alive after each room, by file (pictures made in memory by size), on the error output;
// MEMORY_BENCH_3D=1 runs the 3D path on the X server of the environment (such as Xvfb with Mesa).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "DemoFolders.h"
#include "TempFolder.h"
#include "base/ConfigStore.h"
#include "base/StringUtils.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelInfo.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/MusicPlaylist.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/PerfTimer.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/PixelStore.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "platform/AudioMixer.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/Interface.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/CampaignScreen.h"
#include "shell/EmptyScreen.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LogoScreen.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/SessionController.h"

namespace {

namespace gui = velko::game::gui;

// The process's resident memory in megabytes, as /proc/self/status reads it now.
double status_rss_mb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Whether the run leaves the giving back of the free memory to the game (MEMORY_BENCH_UNTRIMMED=1):
// rss_mb is then resident memory as it stands.
bool LeavesTrimToGame()
{
    const char* want = std::getenv("MEMORY_BENCH_UNTRIMMED");
    return want != nullptr && std::string(want) == "1";
}

// Resident memory as it stands and once the allocator has given back what is free (malloc_trim),
// with the allocator's own count of what it holds in use and free just before the trim.
struct Resident {
    double raw_mb = 0;
    double trimmed_mb = 0;
    double heap_used_mb = 0;
    double heap_free_mb = 0;
};

Resident resident()
{
    Resident figures;
    figures.raw_mb = status_rss_mb();
    const struct mallinfo2 info = ::mallinfo2();
    figures.heap_used_mb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    figures.heap_free_mb = double(info.fordblks) / (1024.0 * 1024.0);
    if (!LeavesTrimToGame())
        ::malloc_trim(0);
    figures.trimmed_mb = status_rss_mb();
    return figures;
}

// The pictures alive in the application and the bytes of their pixel stores (ARGB, palette indices,
// the display-format copy).
struct ImageCensus {
    std::size_t count = 0;
    double mb = 0;
    std::map<std::string, double> by_file; // megabytes per file path, or per size for pictures made in memory
};

ImageCensus image_census(const Zest::ZestAppBase& app)
{
    ImageCensus census;
    for (const Zest::MemoryImage* image : app.mMemoryImageSet) {
        const double pixels = double(image->PixelCount());
        double bytes = 0;
        if (image->mBits)
            bytes += pixels * 4;
        if (image->mPaletteIndices)
            bytes += pixels;
        if (image->mNativeAlpha)
            bytes += image->mPaletteIndices ? 1024 : pixels * 4;
        ++census.count;
        census.mb += bytes / (1024.0 * 1024.0);
        // Pictures made in memory are told apart by their size.
        const std::string key = !image->mFilePath.empty()
                                    ? image->mFilePath
                                    : "(in memory " + std::to_string(image->GetWidth()) + " x " +
                                          std::to_string(image->GetHeight()) + ")";
        census.by_file[key] += bytes / (1024.0 * 1024.0);
    }
    return census;
}

// Whether the run asks for the 3D path (MEMORY_BENCH_3D=1): the game then draws through OpenGL on the
// X server of the environment (DISPLAY), such as Xvfb with Mesa's software renderer.
bool Wants3D()
{
    const char* want = std::getenv("MEMORY_BENCH_3D");
    return want != nullptr && std::string(want) == "1";
}

// The main thread's wall-clock milliseconds of a room's opening (its screen made and pushed, and the
// first update) and of the longest update from its leaving until the map settled.
struct VisitSteps {
    double open_step_ms = 0;
    double leave_step_ms = 0;
    double gave_back = 0; // how often the game gave its free memory back during the opening
};

// Stays in the working folder chosen here.
class BenchApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

struct Room {
    std::string name;     // the room's name in the report
    std::string level_id; // a hidden-object room: its level's id; empty for a mini-game
    std::string level;    // the level's file name, or the mini-game's type
    std::string node;     // the mini-game's node in the settings
};

// The campaign's rooms in the order a player meets them.
const std::vector<Room>& rooms()
{
    static const std::vector<Room> list = {
        {"parlour", "0;0", "parlour", ""},
        {"lock", "", "combination_lock", "mini_games/lock_demo"},
        {"radio", "", "radio", "mini_games/radio_demo"},
        {"attic", "0;1", "attic", ""},
        {"kitchen", "0;2", "kitchen", ""},
        {"pipes", "", "pipe", "mini_games/pipe_demo"},
        {"garden", "1;0", "garden", ""},
        {"gears", "", "gears", "mini_games/gears_demo"},
        {"walk", "", "walk", "mini_games/walk_demo"},
        {"gallery", "1;1", "gallery", ""},
        {"jigsaw", "", "puzzle", "mini_games/puzzle_demo"},
        {"sliding_rows", "", "wobblix", "mini_games/wobblix_demo"},
        {"study", "1;2", "study", ""},
        {"shed", "1;2", "shed", ""},
        {"pantry", "1;2", "pantry", ""},
        {"board", "", "board_recovery", "mini_games/board_recovery_demo"},
        {"moving_pipes", "", "pipe_move", "mini_games/pipe_move_demo"},
    };
    return list;
}

// The game on the demo's data, in folders of its own, up to its main menu.
class RoomsWorld {
public:
    RoomsWorld() : m_folder("seekscape-memory")
    {
        bench::run_demo_in(m_folder.path(), SEEKSCAPE_DEMO_DIR);
        if (Wants3D())
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
        Zest::SetPerformanceCounter({[this] { return m_now += 2; }, 1000});
        ::platform::set_seed_source([] { return 20240611u; });
        velko::app_config().set("debug/@fast_level_loading", "true");
        velko::app_config().load_values();

        m_app = std::make_unique<BenchApp>();
        m_app->Init();
        if (Wants3D())
            m_app->SwitchScreenMode(true, true, true);
        if (m_app->mDDInterface == nullptr || m_app->mDDInterface->mScreen == nullptr)
            throw std::runtime_error("no display");
        gui::SessionControllerBase& controller = *m_app->screen_system()->session_controller();
        // A player who played before and learnt every lesson: the menu asks nothing and no lesson
        // covers a room.
        controller.profiles().add(std::make_shared<velko::game::core::Profile>("Bench"));
        controller.session().set_current_profile(controller.profiles().find("Bench"));
        velko::user_config().set("profiles/@last_logged", std::string("Bench"));
        if (const auto player = controller.session().current_profile()->property<velko::game::core::CampaignPlayer>()) {
            for (std::uint32_t lesson = 0; lesson < 25; ++lesson)
                player->mark_lesson_done(lesson);
        }

        int logo_frames = 0;
        for (int step = 0; step < 3000 && top_name() != "menu/main"; ++step) {
            Update();
            if (top_name() == "logo" && ++logo_frames == 30)
                m_app->screen_system()->handle_message(platform::WM_KEYDOWN, 0x20, 0);
        }
        if (top_name() != "menu/main")
            throw std::runtime_error("the main menu did not come: " + top_name());
        for (int step = 0; step < 120; ++step)
            Update();
        m_menu = resident();
        // The rooms are entered from the campaign map and left for it, as a player goes.
        m_app->screen_system()->push_screen(controller.campaign_screen(false, false));
        for (int step = 0; step < 120; ++step)
            Update();
        if (top_name() != "menu/campaign")
            throw std::runtime_error("the map did not come: " + top_name());
        m_map = resident();
    }

    ~RoomsWorld()
    {
        m_app->screen_system()->session_controller()->clear_kept_screens();
        velko::fenwix::release_sound_handles();
        m_app.reset();
        ::platform::set_seed_source({});
        Zest::SetPerformanceCounter({});
        platform::set_program_path("");
    }

    const Resident& menu() const { return m_menu; }
    const Resident& map() const { return m_map; }
    bool is_3d() const { return m_app->Is3DAccelerated(); }
    ImageCensus images() const { return image_census(*m_app); }

    // Sound effects loaded, songs held by the music interface and the megabytes of their samples
    // and files.
    void sound_census(double& sounds, double& sound_mb, double& songs) const
    {
        sounds = sound_mb = songs = 0;
        if (auto* manager = dynamic_cast<Zest::DSoundManager*>(m_app->mSoundManager)) {
            for (int id = 0; id < Zest::SoundIdCount; ++id) {
                if (const auto buffer = manager->GetSoundBuffer(id)) {
                    ++sounds;
                    sound_mb += double(buffer->bytes().size()) / (1024.0 * 1024.0);
                }
            }
        }
        if (auto* music = dynamic_cast<Zest::BassMusicInterface*>(m_app->mMusicInterface)) {
            for (int id = 0; id < 100000; ++id)
                songs += music->FindSong(id) != nullptr ? 1 : 0;
        }
    }

    // Opens the room over the map, plays it, closes it and lets the game settle. Returns the main
    // thread's wall time of the opening and of the updates from the room's leaving on.
    VisitSteps Visit(const Room& room)
    {
        gui::SessionControllerBase& controller = *m_app->screen_system()->session_controller();
        std::shared_ptr<velko::fenwix::BasicScreen> screen;
        VisitSteps steps;
        const auto ms_since = [](std::chrono::steady_clock::time_point start) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        const std::uint64_t given = velko::fenwix::free_memory_given_back();
        const auto opened = std::chrono::steady_clock::now();
        if (!room.level_id.empty()) {
            if (const auto player =
                    controller.session().current_profile()->property<velko::game::core::CampaignPlayer>();
                player && player->progress())
                player->progress()->set_level_id_curr(velko::PooledString(room.level_id));
            m_app->screen_system()->input().set_position(512, 300);
            auto game = std::make_shared<gui::GameScreen>(
                m_app->screen_system(), std::make_shared<gui::LevelInfo>(velko::PooledString(room.level_id), room.level));
            // The interface's map button: the level closed in the progress and its screen popped.
            game->set_on_leave_level([this, &controller, id = velko::PooledString(room.level_id)] {
                if (const auto player =
                        controller.session().current_profile()->property<velko::game::core::CampaignPlayer>();
                    player && player->progress())
                    player->progress()->close_level(id);
                m_app->screen_system()->pop_screen();
            });
            controller.push_screen(game);
            Update();
            steps.open_step_ms = ms_since(opened);
            steps.gave_back = double(velko::fenwix::free_memory_given_back() - given);
            for (int step = 0; step < 2000 && !(game->desktop().is_enabled() && on_top(game.get())); ++step)
                Update();
            if (!game->desktop().is_enabled())
                throw std::runtime_error("the room " + room.name + " did not load");
            screen = game;
        } else {
            screen = gui::create_minigame_screen(m_app->screen_system(), room.level, room.node, {});
            if (!screen)
                throw std::runtime_error("no mini-game " + room.name);
            controller.push_modal_screen(screen);
            Update();
            steps.open_step_ms = ms_since(opened);
            steps.gave_back = double(velko::fenwix::free_memory_given_back() - given);
        }
        // A few seconds of play, every frame drawn.
        for (int step = 0; step < 300; ++step)
            Update();
        // A room is left through its map button, saved as the player left it.
        const std::uint64_t trims = velko::fenwix::free_memory_given_back();
        const auto timed_update = [&] {
            const auto start = std::chrono::steady_clock::now();
            Update();
            steps.leave_step_ms = std::max(steps.leave_step_ms, ms_since(start));
        };
        if (auto* game = dynamic_cast<gui::GameScreen*>(screen.get()); game != nullptr && on_top(game)) {
            game->desktop().save_running_level();
            if (const auto& leave = game->desktop().interface().on_leave_level())
                leave();
            timed_update();
        }
        // Closed as the player leaves it: off the stack with whatever it opened over itself (a
        // dialog the room raised); the session controller's keep list lets it go.
        const velko::screens::Screen* shown = screen.get();
        screen.reset();
        for (int step = 0; step < 50 && m_app->screen_system()->contains(shown); ++step) {
            m_app->screen_system()->pop_screen();
            timed_update();
        }
        if (m_app->screen_system()->contains(shown))
            throw std::runtime_error("the room " + room.name + " did not close (on top: " + top_name() + ")");
        velko::fenwix::release_sound_handles();
        for (int step = 0; step < 60; ++step)
            timed_update();
        if (top_name() != "menu/campaign")
            throw std::runtime_error("the map did not come back after " + room.name + " (on top: " + top_name() + ")");
        if (velko::fenwix::free_memory_given_back() != trims)
            throw std::runtime_error("the free memory was given back as " + room.name + " was left");
        return steps;
    }

private:
    // One pass of the main loop: the framework's update, the game's step, the playlist, the frame.
    void Update()
    {
        m_app->UpdateWidgets();
        m_app->screen_system()->calculate();
        m_app->music_playlist().update();
        m_app->DrawFrame();
        m_now += 1000 / 60;
    }

    bool on_top(const velko::screens::Screen* screen) const
    {
        const velko::screens::Screen* top = m_app->screen_system()->top();
        return top == screen || dynamic_cast<const gui::EmptyScreen*>(top) != nullptr;
    }

    std::string top_name() const
    {
        velko::screens::Screen* top = m_app->screen_system()->top();
        if (top == nullptr)
            return "none";
        if (top == gui::logo_screen())
            return "logo";
        auto* screen = dynamic_cast<velko::fenwix::BasicScreen*>(top);
        return screen != nullptr ? screen->name() : "?";
    }

    bench::TempFolder m_folder;
    std::int64_t m_now = 0;
    std::unique_ptr<BenchApp> m_app;
    Resident m_menu;
    Resident m_map;
};

RoomsWorld* g_world = nullptr;
double g_first_tour_mb = 0; // resident memory once every room was visited

// The resident figures of one moment as counters.
void ReportResident(benchmark::State& state, const Resident& figures)
{
    state.counters["rss_mb"] = figures.trimmed_mb;
    state.counters["raw_mb"] = figures.raw_mb;
    state.counters["heap_mb"] = figures.heap_used_mb;
    state.counters["free_mb"] = figures.heap_free_mb;
    state.counters["keep_mb"] = double(Zest::pixel_store::KeptBytes()) / (1024.0 * 1024.0);
}

void BM_Room(benchmark::State& state, const Room& room, int pass)
{
    Resident figures;
    VisitSteps steps;
    for (auto _ : state) {
        steps = g_world->Visit(room);
        figures = resident();
    }
    state.counters["open_step_ms"] = steps.open_step_ms;
    state.counters["leave_step_ms"] = steps.leave_step_ms;
    state.counters["gave_back"] = steps.gave_back;
    const double rss = figures.trimmed_mb;
    ReportResident(state, figures);
    const ImageCensus census = g_world->images();
    state.counters["images"] = double(census.count);
    state.counters["image_mb"] = census.mb;
    double sounds = 0, sound_mb = 0, songs = 0;
    g_world->sound_census(sounds, sound_mb, songs);
    state.counters["sounds"] = sounds;
    state.counters["sound_mb"] = sound_mb;
    state.counters["songs"] = songs;
    // MEMORY_BENCH_IMAGES=1 lists the pictures alive after each room on the error output.
    if (const char* list = std::getenv("MEMORY_BENCH_IMAGES"); list != nullptr && *list == '1') {
        std::fprintf(stderr, "after %s (pass %d):\n", room.name.c_str(), pass);
        for (const auto& [file, mb] : census.by_file)
            std::fprintf(stderr, "  %8.3f MB %s\n", mb, file.c_str());
    }
    state.counters["kept_mb"] = rss - g_world->map().trimmed_mb;
    if (pass == 1)
        g_first_tour_mb = rss;
    else
        state.counters["grown_mb"] = rss - g_first_tour_mb;
}

void BM_FirstMenu(benchmark::State& state)
{
    for (auto _ : state) {
    }
    ReportResident(state, g_world->menu());
}

void BM_FirstMap(benchmark::State& state)
{
    for (auto _ : state) {
    }
    ReportResident(state, g_world->map());
    state.counters["is_3d"] = g_world->is_3d() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::run_main(argc, argv, "memory_bench", [&] {
        RoomsWorld world;
        g_world = &world;
        benchmark::RegisterBenchmark("memory/first_menu", BM_FirstMenu)->Iterations(1);
        benchmark::RegisterBenchmark("memory/first_map", BM_FirstMap)->Iterations(1);
        // MEMORY_BENCH_PASSES tours every room that many times (two by default).
        const char* passes_text = std::getenv("MEMORY_BENCH_PASSES");
        const int passes = passes_text != nullptr && std::atoi(passes_text) > 0 ? std::atoi(passes_text) : 2;
        for (int pass = 1; pass <= passes; ++pass) {
            for (const Room& room : rooms()) {
                benchmark::RegisterBenchmark(("memory/pass" + std::to_string(pass) + "/" + room.name).c_str(),
                                             [&room, pass](benchmark::State& state) { BM_Room(state, room, pass); })
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::RunSpecifiedBenchmarks();
        g_world = nullptr;
    });
}
