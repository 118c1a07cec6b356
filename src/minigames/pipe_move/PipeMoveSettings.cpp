/*
 * Reads the moving-pipes settings from one XML node: picture paths, attach and leak tuning, and a
 * numbered list of creation zones that must not be empty. Each attribute is read through the
 * reader, which reports a bad or missing value; the file and node paths are kept so fail can
 * report later problems against the same place.
 */
#include "minigames/pipe_move/PipeMoveSettings.h"

#include <memory>
#include <utility>

#include "base/XmlTree.h"

namespace velko::pipe_move {

namespace {

// Index 2 gives "elements_creation_zone_2"; the key is a child node path.
std::string zone_key(int index)
{
    return "elements_creation_zone_" + std::to_string(index);
}

// Pieces are placed in floats and then at whole pixels, which floats hold up to here; a zone
// further out would place a piece past every int.
constexpr float screen_range = 16777216.0f;  // 2^24

math::Vector2 screen_pair(const MiniGameSettingsReader& reader, const std::string& relative)
{
    const math::Vector2 pair = reader.float_pair(relative);
    for (const float value : {pair.x, pair.y}) {
        // Written as a negated range test so NaN fails too, not only values past 2^24.
        if (!(value >= -screen_range && value <= screen_range))
            reader.fail(relative, "\"" + reader.string(relative) +
                                      "\" is beyond the 16777216 pixels a screen reaches either way");
    }
    return pair;
}

} // namespace

PipeMoveSettings::PipeMoveSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse)
    : mouse_position(std::move(mouse)), file_path(reader.file_path()), node_path(reader.node_path())
{
    graphics_dir = reader.string("@graphics_dir");
    visible_pixel_alpha = reader.uint_value("@visible_pixel_alpha");
    attach_radius = reader.uint_value("@attach_radius");
    attaching_time = reader.float_value("@attaching_time");
    attaching_animation_play_time = reader.float_value("@attaching_animation_play_time");
    attaching_animation_image_path = reader.string("@attaching_animation_image_path");
    pipe_relative_path = reader.string("@pipe_relative_path");
    cutting_mask_relative_path = reader.string("@cutting_mask_relative_path");
    marking_mask_relative_path = reader.string("@marking_mask_relative_path");
    element_shadow_alpha = reader.int_value("@element_shadow_alpha");
    leak_spots_per_sec = reader.float_value("@leak_spots_per_sec");
    leak_spot_play_time = reader.float_value("@leak_spot_play_time");
    // Optional, but a value without its ";" has no highest speed.
    if (reader.exists("@leak_spot_speed_interval")) {
        const math::Vector2 speeds = reader.float_pair("@leak_spot_speed_interval");
        leak_spot_speed_lowest = speeds.x;
        leak_spot_speed_highest = speeds.y;
    }
    leak_image_path = reader.string("@leak_image_path");

    // The list ends at the first zone that lacks either attribute.
    for (int index = 0;; ++index) {
        const std::string zone = zone_key(index);
        if (!reader.exists(zone + "/@position") || !reader.exists(zone + "/@dimensions"))
            break;
        const math::Vector2 position = screen_pair(reader, zone + "/@position");
        const math::Vector2 dimensions = screen_pair(reader, zone + "/@dimensions");
        // The second pair is a size, so position (100, 50) and dimensions (200, 80) make a box
        // from (100, 50) to (300, 130).
        elements_creation_zones.add(std::make_shared<ZoneBox>(position.x, position.y,
                                                              position.x + dimensions.x,
                                                              position.y + dimensions.y));
    }
    // Every loose piece needs a box to be dropped in.
    if (elements_creation_zones.zones().empty())
        reader.fail(zone_key(0), "no creation zone: the pieces have nowhere to be placed");
}

std::string PipeMoveSettings::pipe_path() const
{
    // Paths join the graphics directory and the relative name with a slash, with no normalising.
    return graphics_dir + "/" + pipe_relative_path;
}

std::string PipeMoveSettings::cutting_mask_path() const
{
    return graphics_dir + "/" + cutting_mask_relative_path;
}

std::string PipeMoveSettings::marking_mask_path() const
{
    return graphics_dir + "/" + marking_mask_relative_path;
}

void PipeMoveSettings::fail(const std::string& relative_key, const std::string& what) const
{
    // An empty tree suffices because fail only needs the stored file and node paths to name the
    // place; it lets checks after construction report like reading does.
    const XmlTree none;
    MiniGameSettingsReader(none, file_path, node_path).fail(relative_key, what);
}

} // namespace velko::pipe_move
