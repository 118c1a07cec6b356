#include "minigames/walk/WalkSettings.h"

#include <stdexcept>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/XmlTree.h"

namespace velko::walk {

namespace {

// Declared and stored for the data's sake; the walk gives no hints.
fenwix::ConfigValueReadOnly<float> s_time_for_hint("walk/@time_for_hint", 30.0f);
fenwix::ConfigValueReadOnly<bool> s_draw_hero_vision("debug/@walk__draw_hero_vision", false);
fenwix::ConfigValueReadOnly<float> s_place_radius("editor/@place_radius", 3.0f);

// The keys of one node, relative to it ("hero_start/@position"); errors name the key and the file.
class NodeKeys {
public:
    NodeKeys(const XmlTree& tree, const std::string& file_path, const std::string& node_path)
        : m_tree(tree), m_file_path(file_path), m_node_path(node_path)
    {
    }

    std::string key(const std::string& relative) const { return m_node_path + "/" + relative; }
    bool exists(const std::string& relative) const { return m_tree.exists(key(relative)); }
    std::string string(const std::string& relative) const { return m_tree.value_string(key(relative).c_str()); }

    float float_value(const std::string& relative) const
    {
        const std::string full_key = key(relative);
        try {
            return m_tree.value_float(full_key.c_str(), 0.0f);
        } catch (const std::domain_error& failure) {
            throw_domain_error(VELKO_HERE, std::string(failure.what()) + ": " + full_key + " in " + m_file_path);
        }
    }

    // Required: a missing pair, or one without ";", has no value.
    math::Vector2 float_pair(const std::string& relative) const
    {
        if (!exists(relative))
            fail(relative, "the pair \"x;y\" is missing");
        const std::string text = string(relative);
        if (text.find(';') == std::string::npos)
            fail(relative, "\"" + text + "\" is not a pair \"x;y\"");
        return vector2f_from_str(text);
    }

    [[noreturn]] void fail(const std::string& relative, const std::string& what) const
    {
        throw_runtime_error(VELKO_HERE, "Bad mini-game setting: " + key(relative) + " in " + m_file_path + ": " + what);
    }

private:
    const XmlTree& m_tree;
    const std::string& m_file_path;
    const std::string& m_node_path;
};

SpeedParams read_speed(const NodeKeys& keys, const std::string& node)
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
    const NodeKeys keys(tree, file_path, node_path);
    m_graphics_dir = keys.string("@graphics_dir");
    m_hero_speed = read_speed(keys, "hero_speed_params");
    m_enemy_speed = read_speed(keys, "enemy_speed_params");
    m_hero_start_position = keys.float_pair("hero_start/@position");
    if (keys.exists("hero_start/@angle"))
        m_hero_start_angle = keys.float_value("hero_start/@angle");
    m_finish_position = keys.float_pair("hero_finish/@position");
    m_finish_radius = keys.float_value("hero_finish/@radius");
}

} // namespace velko::walk
