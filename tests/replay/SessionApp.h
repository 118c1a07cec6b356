#pragma once
// The game as a recorded session is made and replayed: the built demo as the program's folder, the
// user's folders fresh but for a user store that asks for a window and the software path, and a
// watchdog that ends a replay standing still (its loop going on with nothing done) or a run going on
// too long, naming the update it reached. Recording and replay start alike, so that the replay sees
// what the recording saw.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/GameApp.h"
#include "support/ReplayStandstill.h"

namespace replay {

// Makes the run's folder anew under root: XDG config, data, state, cache and runtime folders (set in
// the environment; the runtime folder holds the single-instance lock) and the demo's user store in the
// data folder. The demo's program path is set to demo_folder.
void prepare_run(const std::string& root, const std::string& demo_folder);

// The folder under root that holds the saves (profiles.dat), empty when there is none.
std::string find_saves_folder(const std::string& root);

// The command line of the game: the program name, then the switches.
void set_game_command_line(const std::vector<std::string>& switches);

class SessionApp : public velko::game::GameApp {
public:
    SessionApp();

    // Stays in the demo folder the run chose.
    bool ChangeDirHook(const std::string&) override { return true; }
    bool UpdateAppStep(bool* updated) override;
    // The game's update, then on_update with the update's number.
    void UpdateWidgets() override;

    // Hook: after each update of the game, numbered from 1.
    virtual void on_update(std::int32_t /*update*/) {}

    bool recording() const { return mRecordingDemo; }
    bool playing() const { return mPlayingDemo; }
    std::int32_t update_count() const { return mUpdateCount; }
    const std::vector<std::pair<std::string, std::int32_t>>& markers() const { return mDemoMarkerList; }

    // The screen image as XRGB words: the frame last drawn, presented or not (fast-forward presents
    // once a second); the cursor is not in it.
    bool read_frame(std::vector<std::uint32_t>& xrgb, std::int32_t& width, std::int32_t& height);

    // The watchdog's limit on a whole run, only for one that would never end: a replay fast-forwards
    // and a recording plays at the game's pace, both well within it. Whether a replay stands still is
    // not judged by the clock: a loaded machine's slow loading or shutdown is no standstill.
    static constexpr std::chrono::minutes run_limit{10};
    static constexpr int watchdog_exit_code = 3;

private:
    std::chrono::steady_clock::time_point m_started;
    test_support::ReplayStandstill m_standstill;
};

} // namespace replay
