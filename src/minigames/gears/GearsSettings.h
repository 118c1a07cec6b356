#pragma once
// The gears game's tuning, read from its node of the mini-game settings file: the gear kinds with
// their tooth geometry, the axis points, the two ends of the chain, the drop and flight values, the
// shadow offsets and the field of the loose gears. Unlike the other games' settings it loads the file
// itself, from the path the host gives.
//
// Keys under the node N (missing numbers read 0, missing texts empty):
//   N/@gears_images_dir, N/@game_field_border
//   N/gear_attach/@distance, @initial_speed, @speed_max, @acceleration, @back_acceleration
//   N/gear_shadow_shift/@free, @attached           pairs "x;y", required
//   N/game_field/@min, @max                         pairs "x;y", required, truncated to int (each
//                                                   number within the int range)
//   N/gears/@alpha_min
//   N/gears/tooth/@h, @l0, @l1, @d
//   N/gears/gear<i>/@image, @n, @num                i = 0, 1, ... up to the first one lacking any
//   N/points/@point<i>                              pairs "x;y", up to the first missing
//   N/ends/start/@point, @gear, @speed; N/ends/finish/@point, @gear
//
// Values the game could not work with raise "Bad mini-game setting: <key> in <file>: <what>": ends
// that name no point or no kind, a kind without teeth or teeth of no width (the pitch radius would be
// 0), and flight values that are not above 0 (a flight would never end). So do sizes and counts past
// the bounds of the class (a tooth length outside 0 to max_radius, more than max_teeth teeth, a gear
// whose tips' circle passes max_radius, more than max_loose_gears loose gears in all, more than
// max_points points).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::gears {

struct GearKind {
    std::string image;       // below the images folder
    std::uint32_t n = 0;     // teeth
};

class GearsSettings : public fenwix::MiniGameSettingsBase {
public:
    static constexpr std::uint32_t max_teeth = 1000;
    // Pixels: a gear's tips' circle, and each tooth length.
    static constexpr float max_radius = 1024.0f;
    static constexpr std::uint64_t max_loose_gears = 100;
    static constexpr std::size_t max_points = 256;

    // Reads the file at once (reread). The game event is called when a gear is sent to an axis point.
    GearsSettings(std::string file_path, std::string node_path, MousePositionFunction mouse_position,
                  GameEventFunction game_event);
    ~GearsSettings() override;

    // Loads the file into a tree of its own and reads every key again; raises "Coldnot load: " with
    // the path when the file cannot be loaded, and the setting errors above.
    void reread();

    const MousePositionFunction& mouse_position_function() const { return m_mouse_position; }
    const GameEventFunction& game_event_function() const { return m_game_event; }
    const std::string& file_path() const { return m_file_path; }
    const std::string& node_path() const { return m_node_path; }

    const std::string& gears_images_dir() const { return m_images_dir; }
    float tooth_h() const { return m_h; }
    float tooth_l0() const { return m_l0; }
    float tooth_l1() const { return m_l1; }
    float tooth_d() const { return m_d; }
    const std::vector<GearKind>& kinds() const { return m_kinds; }
    // Loose gears of each kind, in the kinds' order.
    const std::vector<std::uint32_t>& nums() const { return m_nums; }
    const std::vector<math::Vector2>& points() const { return m_points; }

    std::uint32_t start_point() const { return m_start_point; }
    std::uint32_t start_gear() const { return m_start_gear; }
    // Radians per second.
    float start_speed() const { return m_start_speed; }
    std::uint32_t finish_point() const { return m_finish_point; }
    std::uint32_t finish_gear() const { return m_finish_gear; }
    // The points editor keeps the ends on their points while it renumbers them.
    void set_start_point(std::uint32_t index) { m_start_point = index; }
    void set_finish_point(std::uint32_t index) { m_finish_point = index; }

    math::Point2<std::int32_t> game_field_min() const { return m_field_min; }
    math::Point2<std::int32_t> game_field_max() const { return m_field_max; }
    const std::string& game_field_border() const { return m_field_border; }

    // Pixels.
    float attach_distance() const { return m_attach_distance; }
    // Flights per second, per second squared.
    float initial_speed() const { return m_initial_speed; }
    float speed_max() const { return m_speed_max; }
    float acceleration() const { return m_acceleration; }
    float back_acceleration() const { return m_back_acceleration; }

    math::Vector2 shadow_shift_free() const { return m_shadow_free; }
    math::Vector2 shadow_shift_attached() const { return m_shadow_attached; }
    // 0..255.
    float alpha_min() const { return m_alpha_min; }

    // ---- Geometry of a kind (an index into kinds) ----
    std::uint32_t teeth(std::size_t kind) const { return m_kinds[kind].n; }
    // n * (d + l0) / (2 pi): the circle the tooth feet stand on.
    float pitch_radius(std::size_t kind) const;
    // h + the pitch radius: the tips' circle.
    float outer_radius(std::size_t kind) const;

private:
    MousePositionFunction m_mouse_position;
    GameEventFunction m_game_event;
    std::string m_images_dir;
    float m_h = 0.0f;
    float m_l0 = 0.0f;
    float m_l1 = 0.0f;
    float m_d = 0.0f;
    std::vector<GearKind> m_kinds;
    std::vector<std::uint32_t> m_nums;
    std::vector<math::Vector2> m_points;
    std::uint32_t m_start_point = 0;
    std::uint32_t m_start_gear = 0;
    float m_start_speed = 0.0f;
    std::uint32_t m_finish_point = 0;
    std::uint32_t m_finish_gear = 0;
    math::Point2<std::int32_t> m_field_min;
    math::Point2<std::int32_t> m_field_max;
    std::string m_field_border;
    float m_attach_distance = 0.0f;
    float m_initial_speed = 0.0f;
    float m_speed_max = 0.0f;
    float m_acceleration = 0.0f;
    float m_back_acceleration = 0.0f;
    math::Vector2 m_shadow_free;
    math::Vector2 m_shadow_attached;
    float m_alpha_min = 0.0f;
    std::string m_file_path;
    std::string m_node_path;
};

// The points file the editor writes: the points (as the editor holds them) and the settings' ends,
// a fragment of the settings node, numbers in 6 significant digits.
std::string points_text(const GearsSettings& settings, const std::vector<math::Vector2>& points);

} // namespace velko::gears
