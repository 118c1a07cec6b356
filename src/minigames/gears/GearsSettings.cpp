/*
 * Reads the gears game's node from a tree loaded here, checks every value the game divides by,
 * indexes with or sizes with, and raises through the reader's fail with the key and a reason. The
 * constructor calls reread at once, so a built object is either filled or has thrown. reread
 * refills the kinds and the points before the ends, because the ends' indices are checked against
 * those fresh counts. points_text writes the points and ends back in the same key layout, and the
 * radius helpers derive a kind's circles from its teeth and the shared tooth lengths.
 */
#include "minigames/gears/GearsSettings.h"

#include <charconv>
#include <utility>

#include "base/Error.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::gears {

namespace {

// An index read unsigned, checked against the count of what it indexes.
std::uint32_t checked_index(const MiniGameSettingsReader& keys, const std::string& relative, std::size_t count)
{
    // With a count of 0 every index fails, so a file with no points or no kinds cannot name its
    // ends.
    const std::uint32_t index = keys.uint_value(relative);
    if (index >= count)
        keys.fail(relative, "index " + std::to_string(index) + " is not below " + std::to_string(count));
    return index;
}

// As a text stream writes a float by default: general form, 6 significant digits.
std::string stream_number_text(float value)
{
    char text[32];
    // Six significant digits need at most about a dozen characters (say "-1.23457e+38"), so 32 is
    // enough. to_chars writes no terminator, so the string is built from the range up to ptr: 0.1f
    // gives "0.1" and 1234567.0f gives "1.23457e+06".
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

// A pair truncated to ints; a number no int holds (or no number at all) is the file's fault.
math::Point2<std::int32_t> truncated(const MiniGameSettingsReader& keys, const std::string& relative)
{
    const math::Vector2 pair = keys.float_pair(relative);
    for (const float value : {pair.x, pair.y}) {
        // The negated test also fails on NaN, since every comparison with NaN is false.
        // 2147483648.0f is 2^31 exactly, so the strict upper bound keeps the cast below defined.
        // The cast truncates toward zero: 3.7 becomes 3 and -3.7 becomes -3.
        if (!(value >= -2147483648.0f && value < 2147483648.0f))
            keys.fail(relative, float_to_string(value) + " is out of the range of whole numbers");
    }
    return {static_cast<std::int32_t>(pair.x), static_cast<std::int32_t>(pair.y)};
}

} // namespace

GearsSettings::GearsSettings(std::string file_path, std::string node_path, MousePositionFunction mouse_position,
                             GameEventFunction game_event)
    : m_mouse_position(std::move(mouse_position)), m_game_event(std::move(game_event)),
      m_file_path(std::move(file_path)), m_node_path(std::move(node_path))
{
    reread();
}

GearsSettings::~GearsSettings()
{
    m_mouse_position = nullptr;
    m_game_event = nullptr;
}

void GearsSettings::reread()
{
    XmlTree tree;
    // The tree lives only for this call, so every key is read before it returns.
    if (!tree.load(m_file_path.c_str()))
        throw_runtime_error(VELKO_HERE, "Coldnot load: " + m_file_path);
    const MiniGameSettingsReader keys(tree, m_file_path, m_node_path);

    m_images_dir = keys.string("@gears_images_dir");
    m_attach_distance = keys.float_value("gear_attach/@distance");
    // Flights of speed, acceleration or braking 0 would never end.
    m_initial_speed = keys.above_zero("gear_attach/@initial_speed", keys.float_value("gear_attach/@initial_speed"));
    m_speed_max = keys.above_zero("gear_attach/@speed_max", keys.float_value("gear_attach/@speed_max"));
    m_acceleration = keys.above_zero("gear_attach/@acceleration", keys.float_value("gear_attach/@acceleration"));
    m_back_acceleration =
        keys.above_zero("gear_attach/@back_acceleration", keys.float_value("gear_attach/@back_acceleration"));
    m_shadow_free = keys.float_pair("gear_shadow_shift/@free");
    m_shadow_attached = keys.float_pair("gear_shadow_shift/@attached");
    m_alpha_min = keys.float_value("gears/@alpha_min");
    m_field_min = truncated(keys, "game_field/@min");
    m_field_max = truncated(keys, "game_field/@max");
    m_field_border = keys.string("@game_field_border");
    m_h = keys.float_value("gears/tooth/@h");
    m_l0 = keys.float_value("gears/tooth/@l0");
    m_l1 = keys.float_value("gears/tooth/@l1");
    m_d = keys.float_value("gears/tooth/@d");
    // The tooth phases divide by the pitch radius, which is 0 without a tooth's width.
    if (!(m_d + m_l0 > 0.0f))
        keys.fail("gears/tooth/@l0", "the tooth's foot and gap, " + float_to_string(m_l0) + " + " + float_to_string(m_d) +
                                         ", are not above 0");
    // A tooth's lengths reach the gear's pictures, which are as wide as the gear.
    for (const auto& [relative, value] : {std::pair{"gears/tooth/@h", m_h}, std::pair{"gears/tooth/@l0", m_l0},
                                          std::pair{"gears/tooth/@l1", m_l1}, std::pair{"gears/tooth/@d", m_d}}) {
        if (!(value >= 0.0f && value <= max_radius))
            keys.fail(relative, float_to_string(value) + " is not a length from 0 to " + float_to_string(max_radius));
    }

    // Cleared first so a second reread replaces the kinds instead of appending to them.
    m_kinds.clear();
    m_nums.clear();
    m_kinds.reserve(16);
    m_nums.reserve(16);
    // The game makes a gear of every loose one, and a picture of its side for a gear without its own
    // shadow: counts and sizes past these are no file's.
    std::uint64_t loose = 0;
    // The list ends at the first index lacking any of the three keys: with gear0 and gear1
    // complete and gear2 missing @num, there are two kinds even if gear3 exists.
    for (std::size_t i = 0;; ++i) {
        const std::string gear = "gears/gear" + std::to_string(i);
        if (!keys.exists(gear + "/@image") || !keys.exists(gear + "/@n") || !keys.exists(gear + "/@num"))
            break;
        GearKind kind;
        kind.image = keys.string(gear + "/@image");
        kind.n = keys.uint_value(gear + "/@n");
        // The teeth ratio divides by n.
        if (kind.n == 0)
            keys.fail(gear + "/@n", "a gear needs at least one tooth");
        if (kind.n > max_teeth)
            keys.fail(gear + "/@n", std::to_string(kind.n) + " teeth: a gear has at most " +
                                        std::to_string(max_teeth));
        const std::uint32_t num = keys.uint_value(gear + "/@num");
        // Each count is at most 2^32 - 1 and the sum is checked after every add, so the 64-bit
        // total cannot overflow before it fails.
        loose += num;
        if (loose > max_loose_gears)
            keys.fail(gear + "/@num", std::to_string(num) + " loose gears make " + std::to_string(loose) +
                                          ": a game has at most " + std::to_string(max_loose_gears));
        m_kinds.push_back(std::move(kind));
        m_nums.push_back(num);
        // Checked after the push because outer_radius indexes m_kinds. With n at most 1000 and
        // each length at most max_radius, the product stays finite.
        const float radius = outer_radius(m_kinds.size() - 1);
        if (!(radius <= max_radius))
            keys.fail(gear + "/@n", std::to_string(m_kinds.back().n) + " teeth make a gear of radius " +
                                        float_to_string(radius) + ": at most " + float_to_string(max_radius));
    }

    m_points.clear();
    m_points.reserve(64);
    for (std::size_t i = 0;; ++i) {
        const std::string point = "points/@point" + std::to_string(i);
        if (!keys.exists(point))
            break;
        // Every update pairs the points up.
        if (i == max_points)
            keys.fail(point, "a game has at most " + std::to_string(max_points) + " points");
        m_points.push_back(keys.float_pair(point));
    }

    // Read last so the point and kind counts they are checked against are final.
    m_start_point = checked_index(keys, "ends/start/@point", m_points.size());
    m_start_gear = checked_index(keys, "ends/start/@gear", m_kinds.size());
    m_start_speed = keys.float_value("ends/start/@speed");
    m_finish_point = checked_index(keys, "ends/finish/@point", m_points.size());
    m_finish_gear = checked_index(keys, "ends/finish/@gear", m_kinds.size());
}

std::string points_text(const GearsSettings& settings, const std::vector<math::Vector2>& points)
{
    // All points are attributes point0, point1, ... of one points element, matching the
    // "points/@point<i>" keys, each as "x; y".
    std::string text = "<points\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const math::Vector2 at = points[i];
        text += "  point" + std::to_string(i) + " = \"" + stream_number_text(at.x) + "; " + stream_number_text(at.y) +
                "\"\n";
    }
    text += "/>\n";
    text += "\n";
    text += "<ends>\n";
    // Only the start end carries a speed; the finish has none to write.
    text += "  <start point=\"" + std::to_string(settings.start_point()) + "\" gear=\"" +
            std::to_string(settings.start_gear()) + "\" speed = \"" + stream_number_text(settings.start_speed()) +
            "\"/>\n";
    text += "  <finish point=\"" + std::to_string(settings.finish_point()) + "\" gear=\"" +
            std::to_string(settings.finish_gear()) + "\"/>\n";
    text += "</ends>\n";
    return text;
}

float GearsSettings::pitch_radius(std::size_t kind) const
{
    // 0.15915494 is 1/(2π), so n * (d + l0) is the pitch circle's length. For n = 20 and d + l0 =
    // 6.2832 the pitch radius is 20, and with h = 4 outer_radius gives 24.
    return static_cast<float>(m_kinds[kind].n) * (m_d + m_l0) * 0.15915494f;
}

float GearsSettings::outer_radius(std::size_t kind) const
{
    return m_h + pitch_radius(kind);
}

} // namespace velko::gears
