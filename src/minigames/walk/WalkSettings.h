#pragma once
// The walking game's tuning, read from its node of the mini-game settings file: the folder of its
// pictures and data files, the hero's and the enemies' speeds, the hero's start and the finish circle.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko {
class XmlTree;
}

namespace velko::walk {

using velko::MousePositionFunction;

struct SpeedParams {
    float speed_max_abs = 0.0f;          // pixels per second
    float acceleration_abs = 0.0f;       // kept for the figures; no movement reads it
    float back_acceleration_abs = 0.0f;  // the same
    float rotation_speed_abs = 0.0f;     // radians per second
};

// The walk's developer switches of the application store, as read when it was loaded.
// "debug/@walk__draw_hero_vision": the hero's vision sector is drawn too.
bool draw_hero_vision();
// "editor/@place_radius": half the side of the developer's markers (default 3).
float place_radius();

class WalkSettings : public fenwix::MiniGameSettingsBase {
public:
    // Reads the keys below node_path of the loaded settings file (file_path names it in errors).
    // Numbers default to 0; the hero's start and the finish position are required pairs "x;y".
    WalkSettings(const XmlTree& tree, const std::string& file_path, const std::string& node_path,
                 MousePositionFunction mouse_position);

    const MousePositionFunction& mouse_position_function() const { return m_mouse_position; }
    const std::string& graphics_dir() const { return m_graphics_dir; }
    const SpeedParams& hero_speed() const { return m_hero_speed; }
    const SpeedParams& enemy_speed() const { return m_enemy_speed; }
    math::Vector2 hero_start_position() const { return m_hero_start_position; }
    float hero_start_angle() const { return m_hero_start_angle; }
    math::Vector2 finish_position() const { return m_finish_position; }
    float finish_radius() const { return m_finish_radius; }

    // The data files and the pictures' resource names, in the graphics folder.
    std::string obstacles_path() const { return m_graphics_dir + "/obstacles.dat"; }
    std::string enemies_path() const { return m_graphics_dir + "/enemies.dat"; }
    std::string hero_image() const { return m_graphics_dir + "/hero"; }
    std::string enemy_image() const { return m_graphics_dir + "/enemy"; }
    std::string vision_image() const { return m_graphics_dir + "/vision_sector"; }
    std::string background_path() const { return m_graphics_dir + "/background"; }

private:
    MousePositionFunction m_mouse_position;
    std::string m_graphics_dir;
    SpeedParams m_hero_speed;
    SpeedParams m_enemy_speed;
    math::Vector2 m_hero_start_position;
    float m_hero_start_angle = 0.0f;
    math::Vector2 m_finish_position;
    float m_finish_radius = 0.0f;
};

} // namespace velko::walk
