#pragma once
// The tuning of one sliding-rows game, read from its node of the mini-game settings file: the board
// (where, how many rows and columns), the element kinds with the frames and times of their five
// animation states, how long a run must be to be consumed and how many consumed elements win, how
// close to a whole cell a dragged line must be for a preview, how lines move, and the pause between
// an element's idle flourishes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::wobblix {

// The five states of an element: the resting loop, the idle flourish drawn additively over it, the
// highlight of a previewed element, the disappearance of a consumed one, and the hint layer drawn
// additively over the resting loop.
enum ElementState : std::uint32_t {
    state_normal0 = 0,
    state_normal1 = 1,
    state_active = 2,
    state_disappear = 3,
    state_hint = 4,
};
inline constexpr std::size_t state_count = 5;
// The states' names in picture paths.
inline constexpr std::array<const char*, state_count> state_names = {"normal0", "normal1", "active", "disappear",
                                                                       "hint"};

// One element kind: its id names its pictures; per state the frames stacked in the picture's rows
// and the animation's time.
struct WobblixElementDesc {
    std::string id;
    std::array<std::uint32_t, state_count> rows_in_animation{};
    std::array<float, state_count> animation_time{};
};

class WobblixSettings : public fenwix::MiniGameSettingsBase {
public:
    // Filled by its maker.
    WobblixSettings() = default;
    // Reads the game's node. The pairs are required; a board needs a row and a column (256 of each
    // at most), every animation a row of frames, and the game three kinds at least: else "Bad
    // mini-game setting".
    WobblixSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position,
                    GameEventFunction event);

    // Raises "Bad mini-game setting: <key> in <file>: <what>" for a key of these settings (the
    // game's pictures and its deals find their faults only when the game is made).
    [[noreturn]] void fail(const std::string& relative_key, const std::string& what) const;

    math::Point2<std::int32_t> board_pos;
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::string cells_images_dir;
    // The cursor in the screen's pixels.
    MousePositionFunction mouse_position;
    // Elements were consumed; may be empty.
    GameEventFunction event;
    // The kind of an element is its index here.
    std::vector<WobblixElementDesc> elements;
    // The shortest run that is consumed.
    std::uint32_t consume_num = 0;
    std::uint32_t num_consume_for_complete = 0;
    // Pixels from a whole cell within which a dragged line is previewed: while nothing is, and while
    // something is.
    std::uint32_t dist_start = 0;
    std::uint32_t dist_finish = 0;
    // Pixels per second, per second squared, and the braking distance in pixels.
    float initial_speed = 0.0f;
    float acceleration = 0.0f;
    float speed_max = 0.0f;
    float back_accel_path = 0.0f;
    // Seconds between an element's idle flourishes: min + a random fraction of (max - min).
    float normal1_min = 0.0f;
    float normal1_max = 0.0f;

    // Where the settings were read, named in errors.
    std::string file_path;
    std::string node_path;
};

} // namespace velko::wobblix
