#pragma once
// What the radio reads from its node of the mini-game settings file: the graphics folder and the two
// waves' parameters, the target's under "/wave_dst_params" and the player's under "/wave_user_params".
#include <cstdint>
#include <string>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "framework/graphics/Color.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::radio {

struct WaveParams {
    // Pixels per period; above 0.
    float length = 1.0f;
    // Peak to peak, pixels.
    float amplitude = 0.0f;
    // The box the wave is drawn about: left and top inside, right and bottom outside.
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    Zest::Color color;
    // Pixels per second; a wave without one stands still.
    float speed = 0.0f;
};

class RadioSettings : public fenwix::MiniGameSettingsBase {
public:

    RadioSettings() = default;
    // Reads the game's node; a wave's length not above 0 and a missing or malformed pair of its
    // out box raise the reader's error naming the key.
    RadioSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position);

    // The graphics folder + "/background".
    std::string background_path() const { return graphics_dir + "/background"; }

    // Kept; the radio does not look at the cursor.
    MousePositionFunction mouse_position_function;
    std::string graphics_dir;
    WaveParams wave_dst;
    WaveParams wave_user;
};

} // namespace velko::radio
