#include "minigames/puzzle/PuzzleSettings.h"

#include <utility>

#include "base/XmlTree.h"

namespace velko::puzzle {

namespace {

// Pieces are scattered in floats, which hold every whole pixel up to here; a point further out
// would not come back to an int.
constexpr std::int32_t screen_range = 1 << 24;

math::Point2<std::int32_t> screen_pair(const MiniGameSettingsReader& reader, const std::string& relative)
{
    const math::Point2<std::int32_t> pair = reader.int_pair(relative);
    for (const std::int32_t value : {pair.x, pair.y}) {
        if (value < -screen_range || value > screen_range)
            reader.fail(relative, std::to_string(value) + " is beyond the " + std::to_string(screen_range) +
                                      " pixels a screen reaches either way");
    }
    return pair;
}

} // namespace

PuzzleSettings::PuzzleSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse,
                               GameEventFunction game_event)
    : mouse_position(std::move(mouse)), event(std::move(game_event)), file_path(reader.file_path()),
      node_path(reader.node_path())
{
    image_fname = reader.string("@image_fname");
    mask_fname = reader.string("@mask_fname");
    back_fname = reader.string("@back_fname");
    screen_size = screen_pair(reader, "@screen_size");
    image_pos = screen_pair(reader, "@image_pos");
    shadow_shift = reader.int_pair("piece/shadow/@shift");
    shadow_alpha = reader.uint_value("piece/shadow/@alpha");
    // An alpha, scaled into the shadow's top byte.
    if (shadow_alpha > 255)
        reader.fail("piece/shadow/@alpha", std::to_string(shadow_alpha) + " is above 255");
    attach_distance = reader.uint_value("piece/attach/@distance");
    attach_initial_speed = reader.float_value("piece/attach/@initial_speed");
    attach_acceleration = reader.float_value("piece/attach/@acceleration");
}

void PuzzleSettings::fail(const std::string& relative_key, const std::string& what) const
{
    // The reader words the error; no value of the tree is read.
    const XmlTree none;
    MiniGameSettingsReader(none, file_path, node_path).fail(relative_key, what);
}

} // namespace velko::puzzle
