/*
 * Reads the walking game's settings from its node of the settings tree and the walk's developer
 * switches from the application's config store. The switches are read-only config values with
 * defaults, exposed through draw_hero_vision and place_radius. The constructor reads each field
 * once through a MiniGameSettingsReader built on the same tree, file and node, and keeps the mouse
 * position function as given.
 */
#include "minigames/walk/WalkSettings.h"

#include <utility>

#include "base/ConfigStore.h"
#include "base/XmlTree.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::walk {

namespace {

// Declared and stored for the data's sake; the walk gives no hints.
fenwix::ConfigValueReadOnly<float> s_time_for_hint("walk/@time_for_hint", 30.0f);
// Default false, so the hero's vision sector is not drawn unless the store turns it on.
fenwix::ConfigValueReadOnly<bool> s_draw_hero_vision("debug/@walk__draw_hero_vision", false);
// Default 3, used when the store has no value for this key.
fenwix::ConfigValueReadOnly<float> s_place_radius("editor/@place_radius", 3.0f);

// Reads the four speed keys of one node, such as "hero_speed_params/@speed_max_abs", into a
// SpeedParams; the hero and the enemies each have their own node.
SpeedParams read_speed(const MiniGameSettingsReader& keys, const std::string& node)
{
    SpeedParams speed;
    speed.speed_max_abs = keys.float_value(node + "/@speed_max_abs");
    speed.acceleration_abs = keys.float_value(node + "/@acceleration_abs");
    speed.back_acceleration_abs = keys.float_value(node + "/@back_acceleration_abs");
    speed.rotation_speed_abs = keys.float_value(node + "/@rotation_speed_abs");
    return speed;
}

} // namespace

bool draw_hero_vision()
{
    return s_draw_hero_vision.value();
}

float place_radius()
{
    return s_place_radius.value();
}

WalkSettings::WalkSettings(const XmlTree& tree, const std::string& file_path, const std::string& node_path,
                           MousePositionFunction mouse_position)
    : m_mouse_position(std::move(mouse_position))
{
    const MiniGameSettingsReader keys(tree, file_path, node_path);
    m_graphics_dir = keys.string("@graphics_dir");
    m_hero_speed = read_speed(keys, "hero_speed_params");
    m_enemy_speed = read_speed(keys, "enemy_speed_params");
    m_hero_start_position = keys.float_pair("hero_start/@position");
    // The angle is optional: without the key the member keeps its initial 0, so the hero starts
    // facing along the x axis.
    if (keys.exists("hero_start/@angle"))
        m_hero_start_angle = keys.float_value("hero_start/@angle");
    m_finish_position = keys.float_pair("hero_finish/@position");
    m_finish_radius = keys.float_value("hero_finish/@radius");
}

} // namespace velko::walk
