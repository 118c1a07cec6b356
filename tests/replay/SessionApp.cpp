/*
 * Sets up and runs the game for a recorded session. prepare_run gives each run fresh XDG folders
 * and a user store asking for a window on the software path, and set_game_command_line hands over
 * the switches; both come before the game starts. SessionApp adds a watchdog before each update
 * step, a per-update hook after the widgets update, and a copy of the last drawn screen image.
 * find_saves_folder locates the saves the run left under root.
 */
#include "SessionApp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"

namespace replay {

namespace fs = std::filesystem;

void prepare_run(const std::string& root, const std::string& demo_folder)
{
    // Starts from nothing, so that settings, saves or a lock left by an earlier run cannot change
    // what this run does.
    fs::remove_all(root);
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_STATE_HOME", "state"},
                   {"XDG_CACHE_HOME", "cache"},
                   // The single-instance lock lives here: another game running elsewhere is not this run's.
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& entry : folders) {
        const fs::path folder = fs::path(root) / entry.folder;
        fs::create_directories(folder);
        // Each folder is owner-only. The runtime folder is where XDG expects that mode.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv(entry.variable, folder.c_str(), 1);
    }
    // A window on the software path, whatever the desktop offers: the demo's user store (company,
    // product and publisher folder of the demo's properties).
    const fs::path store = fs::path(root) / "data/Tarnwick42/Seekscape/demo/config/config_user.cfg.xml";
    fs::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                              "<root>\n  <screen\n    full_screen=\"false\"\n"
                                              "    acceleration_3d=\"0\"/>\n</root>\n";
    platform::set_program_path(demo_folder + "/seekscape");
}

std::string find_saves_folder(const std::string& root)
{
    std::error_code failure;
    // The error_code overload turns a missing data folder or an unreadable entry into an empty
    // result instead of an exception.
    for (auto it = fs::recursive_directory_iterator(fs::path(root) / "data", failure);
         it != fs::recursive_directory_iterator(); it.increment(failure)) {
        if (failure)
            break;
        if (it->path().filename() == "profiles.dat")
            return it->path().parent_path().string();
    }
    return std::string();
}

void set_game_command_line(const std::vector<std::string>& switches)
{
    // Both vectors are static, so the strings and the pointer array outlive this call. A later
    // call replaces them, and pointers from the earlier call then no longer hold.
    static std::vector<std::string> kept;
    kept = switches;
    kept.insert(kept.begin(), "seekscape");
    static std::vector<const char*> arguments;
    arguments.clear();
    for (const std::string& argument : kept)
        arguments.push_back(argument.c_str());
    platform::set_command_line(static_cast<int>(arguments.size()), arguments.data());
}

SessionApp::SessionApp() : m_started(std::chrono::steady_clock::now()) {}

bool SessionApp::UpdateAppStep(bool* updated)
{
    // A shutdown under way (writing the saves and settings) is not standing still, nor is a recording.
    const bool frozen = mPlayingDemo && mInMainLoop && !mShutdown &&
                        m_standstill.still(mUpdateCount, mDemoBuffer.mReadBitPos,
                                           mLoadingThreadStarted && !mLoadingThreadCompleted);
    // Standing still is checked only while replaying in the main loop. The clock limit applies to
    // every run.
    if (frozen || std::chrono::steady_clock::now() - m_started > run_limit) {
        std::cerr << (frozen ? "The run stands still" : "The run takes too long") << " at update " << mUpdateCount
                  << std::endl;
        ExitProcessNow(watchdog_exit_code);
    }
    return GameApp::UpdateAppStep(updated);
}

void SessionApp::UpdateWidgets()
{
    GameApp::UpdateWidgets();
    // Runs after the game's own update, so the hook sees that update's state under its number.
    on_update(mUpdateCount);
}

bool SessionApp::read_frame(std::vector<std::uint32_t>& xrgb, std::int32_t& width, std::int32_t& height)
{
    Zest::DDImage* screen = mDDInterface != nullptr ? mDDInterface->GetScreenImage() : nullptr;
    const std::uint32_t* bits = screen != nullptr ? screen->GetBits() : nullptr;
    if (bits == nullptr)
        return false;
    width = screen->GetWidth();
    height = screen->GetHeight();
    // The sizes are multiplied as size_t, so large screens do not overflow int. For example, 800 x
    // 600 copies 480000 words.
    xrgb.assign(bits, bits + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return true;
}

} // namespace replay
