#pragma once
// What the painter mini-game reads from its node of the mini-game settings file: its graphics folder.
#include <cstdint>
#include <string>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::mini_game_painter {

class MiniGamePainterSettings : public fenwix::MiniGameSettingsBase {
public:

    MiniGamePainterSettings() = default;
    MiniGamePainterSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position);

    // The graphics folder + "/background".
    std::string background_path() const { return graphics_dir + "/background"; }

    // Kept; the painter takes no input.
    MousePositionFunction mouse_position_function;
    std::string graphics_dir;
};

} // namespace velko::mini_game_painter
