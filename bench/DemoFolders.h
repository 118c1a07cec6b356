#pragma once
// Runs a benchmark's game on the built demo, with the user's folders moved into a folder of its own
// and no display or sound card.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Folders.h"

namespace bench {

inline void run_demo_in(const std::filesystem::path& folder, const std::string& demo_dir)
{
    const char* parts[][2] = {{"XDG_DATA_HOME", "data"},
                              {"XDG_CONFIG_HOME", "config"},
                              {"XDG_STATE_HOME", "state"},
                              {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& part : parts) {
        std::filesystem::create_directories(folder / part[1]);
        ::setenv(part[0], (folder / part[1]).c_str(), 1);
    }
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::current_path(demo_dir);
    platform::set_program_path(demo_dir + "/seekscape");
}

} // namespace bench
