#pragma once
// The tuning of the moving-pipes game, read from its node of the mini-game settings file: the
// pictures (the pipe picture, its cutting and marking masks, relative to the graphics folder), how
// pieces snap and attach, the water spray of a leak, and the zones the loose pieces are scattered
// over. At least one zone is required, its position and dimensions within 2^24 pixels either way,
// and pairs need their ";": else "Bad mini-game setting".
#include <cstdint>
#include <string>

#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/pipe_move/Zone.h"

namespace velko::pipe_move {

class PipeMoveSettings : public fenwix::MiniGameSettingsBase {
public:
    // Filled by its maker.
    PipeMoveSettings() = default;
    PipeMoveSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position);

    // graphics_dir + "/" + the relative path.
    std::string pipe_path() const;
    std::string cutting_mask_path() const;
    std::string marking_mask_path() const;
    std::string background_path() const { return graphics_dir + "/background"; }

    // Raises "Bad mini-game setting: <key> in <file>: <what>" for a key of these settings.
    [[noreturn]] void fail(const std::string& relative_key, const std::string& what) const;

    MousePositionFunction mouse_position;
    std::string graphics_dir;
    std::uint32_t visible_pixel_alpha = 0;
    std::uint32_t attach_radius = 0;
    // Seconds.
    float attaching_time = 0.0f;
    float attaching_animation_play_time = 0.0f;
    std::string attaching_animation_image_path;
    std::string pipe_relative_path;
    std::string cutting_mask_relative_path;
    std::string marking_mask_relative_path;
    // Only kept: no shadow is drawn.
    std::int32_t element_shadow_alpha = 0;
    float leak_spots_per_sec = 0.0f;
    float leak_spot_play_time = 0.0f;
    // Pixels per second; 0 and 0 when the key is missing.
    float leak_spot_speed_lowest = 0.0f;
    float leak_spot_speed_highest = 0.0f;
    std::string leak_image_path;
    ZoneCompound elements_creation_zones;

    // Where the settings were read, named in errors.
    std::string file_path;
    std::string node_path;
};

} // namespace velko::pipe_move
