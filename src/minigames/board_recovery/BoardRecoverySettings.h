#pragma once
// What the board-recovery game reads from its node of the mini-game settings file: the graphics
// folder (its background and the pictures of the repaired lines, "line0", "line1", ...), the source of
// the ends' pictures (followed by "-normal", "-selected", "-active" or "-complete"), the brush's
// diameter and the lines, each two end positions ("lines/line<i>/@end0_position" and
// "@end1_position", the top-left corners of the end pictures). The list ends at the first line node
// that lacks either position.
//
// The brush must be above 0 (and at most the brush masks' limit) and each end position a pair with
// its ";", else "Bad mini-game setting".
#include <cstdint>
#include <string>
#include <vector>

#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::board_recovery {

// Screen pixels, the top-left corners of the two ends' pictures.
struct LineDescriptor {
    std::int32_t end0_x = 0;
    std::int32_t end0_y = 0;
    std::int32_t end1_x = 0;
    std::int32_t end1_y = 0;

    bool operator==(const LineDescriptor&) const = default;
};

class BoardRecoverySettings : public fenwix::MiniGameSettingsBase {
public:
    // Filled by its maker.
    BoardRecoverySettings() = default;
    BoardRecoverySettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position);

    std::string background_path() const { return graphics_dir + "/background"; }
    // graphics_dir + "/line" + the index.
    std::string line_path(std::size_t index) const;
    // end_graphics_source + "-" + the state ("normal", "selected", "active", "complete").
    std::string end_path(const char* state) const { return end_graphics_source + "-" + state; }

    // Raises "Bad mini-game setting: <key> in <file>: <what>" for a key of these settings.
    [[noreturn]] void fail(const std::string& relative_key, const std::string& what) const;

    MousePositionFunction mouse_position;
    std::string graphics_dir;
    std::string end_graphics_source;
    std::vector<LineDescriptor> lines;
    // Pixels, the diameter.
    float brush_size = 0.0f;

    // Where the settings were read, named in errors.
    std::string file_path;
    std::string node_path;
};

} // namespace velko::board_recovery
