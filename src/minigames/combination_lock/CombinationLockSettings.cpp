/*
 * Fills the combination lock's settings from its node through the reader, which checks each range
 * and raises its error naming the key. The rollers are read as roller0, roller1 and so on, until
 * the first missing position.
 */
#include "minigames/combination_lock/CombinationLockSettings.h"

#include <utility>

#include "minigames/MiniGameSettingsReader.h"

namespace velko::combination_lock {

CombinationLockSettings::CombinationLockSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position)
    : mouse_position_function(std::move(mouse_position))
{
    background = reader.string("@background");
    lang_xml_path = reader.string("@lang_xml_path");
    image_fname = reader.string("rollers/@image_fname");
    // The rows divide the drum's height, the radius the characters' arcs and the turn's time the
    // angle's step.
    image_num_rows = reader.at_least("rollers/@image_num_rows", reader.int_value("rollers/@image_num_rows"), 1);
    font_id = reader.string("rollers/@font_id");
    rotation_time = reader.above_zero("rollers/@rotation_time", reader.float_value("rollers/@rotation_time"));
    radius = reader.above_zero("rollers/@radius", reader.float_value("rollers/@radius"));
    // Rollers are numbered from 0 with no gaps. A missing roller2 ends the list even if roller3
    // exists, so the roller count is the first absent index.
    for (int n = 0;; ++n) {
        const std::string position = "rollers/roller" + std::to_string(n) + "/@position";
        if (!reader.exists(position))
            break;
        roller_positions.push_back(reader.int_pair(position));
    }
}

} // namespace velko::combination_lock
