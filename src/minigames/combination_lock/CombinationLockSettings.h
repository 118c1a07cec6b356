#pragma once
// What the combination lock reads from its node of the mini-game settings file: the background, the
// skin text key of the code (the rollers' characters are texts beside it), the drum's picture and
// frames, the characters' font, the time of one turn, the cylinder's radius and the rollers'
// top-left corners.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::combination_lock {

class CombinationLockSettings : public fenwix::MiniGameSettingsBase {
public:

    CombinationLockSettings() = default;
    // Reads the game's node; a drum without frames, a radius or a turn time not above 0 and a
    // roller position without its ";" raise the reader's error naming the key.
    CombinationLockSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position);

    // The cursor in the game's pixels.
    MousePositionFunction mouse_position_function;
    std::string background;
    // The code's text key; roller N's characters are the text of lang_xml_path + "/rollers/roller" + N.
    std::string lang_xml_path;
    std::string image_fname;
    // Frames of the drum picture, one below the other.
    std::int32_t image_num_rows = 1;
    std::string font_id;
    // Seconds of one turn by one character.
    float rotation_time = 1.0f;
    // Pixels; the characters are drawn on a cylinder of this radius.
    float radius = 1.0f;
    // One per roller, in order.
    std::vector<math::Point2<std::int32_t>> roller_positions;
};

} // namespace velko::combination_lock
