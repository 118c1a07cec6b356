#pragma once
// The tuning of one jigsaw puzzle, read from its node of the mini-game settings file: the picture,
// its mask and the back picture behind it (resource names of animation images), where the picture
// stands on the screen, the pieces' shadow and how a piece dropped near its place glides into it.
#include <cstdint>
#include <string>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::puzzle {

class PuzzleSettings : public fenwix::MiniGameSettingsBase {
public:
    // Filled by its maker.
    PuzzleSettings() = default;
    // Reads the game's node. The pairs are required, the screen's size and the picture's place
    // within 2^24 pixels either way, and the shadow's alpha is at most 255: else "Bad mini-game
    // setting".
    PuzzleSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position,
                   GameEventFunction event);

    // Raises "Bad mini-game setting: <key> in <file>: <what>" for a key of these settings; the
    // pictures are loaded only when the game is made, so their errors come from there.
    [[noreturn]] void fail(const std::string& relative_key, const std::string& what) const;

    std::string image_fname;
    std::string mask_fname;
    std::string back_fname;
    math::Point2<std::int32_t> screen_size;
    math::Point2<std::int32_t> image_pos;
    // The cursor in the screen's pixels.
    MousePositionFunction mouse_position;
    // A piece dropped on its place; may be empty.
    GameEventFunction event;
    math::Point2<std::int32_t> shadow_shift;
    // 0..255
    std::uint32_t shadow_alpha = 0;
    // Pixels.
    std::uint32_t attach_distance = 0;
    // Fractions of the glide per second, and per second squared.
    float attach_initial_speed = 0.0f;
    float attach_acceleration = 0.0f;

    // Where the settings were read, named in errors.
    std::string file_path;
    std::string node_path;
};

} // namespace velko::puzzle
