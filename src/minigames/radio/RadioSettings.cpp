/*
 * Reads the graphics folder and both waves from the game's node, each wave from its own subtree.
 */
#include "minigames/radio/RadioSettings.h"

#include <array>
#include <utility>

#include "base/StringUtils.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::radio {

namespace {

WaveParams read_wave(const MiniGameSettingsReader& reader, const std::string& path)
{
    WaveParams wave;
    // The length divides the phase's step and the samples.
    wave.length = reader.above_zero(path + "/@length", reader.float_value(path + "/@length"));
    wave.amplitude = reader.float_value(path + "/@amplitude");
    // Position and dimensions become edges: (10, 20) and (300, 100) give x0 10, y0 20, x1 310, y1
    // 120.
    const math::Point2<std::int32_t> position = reader.int_pair(path + "/out_box/@position");
    const math::Point2<std::int32_t> size = reader.int_pair(path + "/out_box/@dimensions");
    wave.x0 = position.x;
    wave.y0 = position.y;
    wave.x1 = position.x + size.x;
    wave.y1 = position.y + size.y;
    const std::array<int, 3> rgb = rgb_from_str(reader.string(path + "/@color"));
    // Always opaque; only the red, green and blue come from the setting.
    wave.color = Zest::Color(rgb[0], rgb[1], rgb[2], 255);
    // A wave without a speed stands still.
    if (reader.exists(path + "/@speed"))
        wave.speed = reader.float_value(path + "/@speed");
    return wave;
}

} // namespace

// Both waves share read_wave; only their subtree paths differ.
RadioSettings::RadioSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position)
    : mouse_position_function(std::move(mouse_position)),
      graphics_dir(reader.string("@graphics_dir")),
      wave_dst(read_wave(reader, "wave_dst_params")),
      wave_user(read_wave(reader, "wave_user_params"))
{
}

} // namespace velko::radio
