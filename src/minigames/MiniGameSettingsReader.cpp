/*
 * Reads one mini-game's settings from the loaded XML tree by joining the node path and a relative
 * key, then reading through the tree's own value readers. The number readers wrap the tree's
 * domain error so that it names the full key and the file. The pair readers check that the pair is
 * there and has a ";" before the core parsers read it. Each range check either gives the value
 * back or goes to fail, which raises a runtime error naming the key and the file.
 */
#include "minigames/MiniGameSettingsReader.h"

#include <stdexcept>
#include <utility>

#include "base/Error.h"
#include "base/XmlTree.h"

namespace velko {

MiniGameSettingsReader::MiniGameSettingsReader(const XmlTree& tree, std::string file_path, std::string node_path)
    : m_tree(&tree), m_file_path(std::move(file_path)), m_node_path(std::move(node_path))
{
}

std::string MiniGameSettingsReader::key(const std::string& relative) const
{
    // For the node "mini_games/puzzle" and "@speed" the key is "mini_games/puzzle/@speed"; the
    // parts are joined as they stand, with nothing trimmed.
    return m_node_path + "/" + relative;
}

bool MiniGameSettingsReader::exists(const std::string& relative) const
{
    return m_tree->exists(key(relative));
}

std::string MiniGameSettingsReader::string(const std::string& relative) const
{
    return m_tree->value_string(key(relative).c_str());
}

// The tree's conversion error, with the key and the file it came from.
#define VELKO_SETTING_CONVERSION(expression)                                                                \
    try {                                                                                                   \
        return expression;                                                                                  \
    } catch (const std::domain_error& failure) {                                                            \
        throw_domain_error(VELKO_HERE, std::string(failure.what()) + ": " + full_key + " in " + m_file_path); \
    }

float MiniGameSettingsReader::float_value(const std::string& relative, float default_value) const
{
    // The full key is built before the macro because the macro's catch clause puts full_key in the
    // raised message.
    const std::string full_key = key(relative);
    VELKO_SETTING_CONVERSION(m_tree->value_float(full_key.c_str(), default_value))
}

std::int32_t MiniGameSettingsReader::int_value(const std::string& relative, std::int32_t default_value) const
{
    const std::string full_key = key(relative);
    VELKO_SETTING_CONVERSION(m_tree->get_int(full_key.c_str(), default_value))
}

std::uint32_t MiniGameSettingsReader::uint_value(const std::string& relative, std::uint32_t default_value) const
{
    const std::string full_key = key(relative);
    VELKO_SETTING_CONVERSION(m_tree->get_uint(full_key.c_str(), default_value))
}

bool MiniGameSettingsReader::bool_value(const std::string& relative, bool default_value) const
{
    const std::string full_key = key(relative);
    VELKO_SETTING_CONVERSION(m_tree->value_bool(full_key.c_str(), default_value))
}

#undef VELKO_SETTING_CONVERSION

std::string MiniGameSettingsReader::pair_text(const std::string& relative) const
{
    // Presence is checked first, so a missing pair gets its own message instead of an error from
    // reading empty text.
    if (!exists(relative))
        fail(relative, "a required pair is missing");
    std::string text = string(relative);
    // Only the separator is checked here; "3;4" passes, and reading the two numbers is left to the
    // core parsers.
    if (text.find(';') == std::string::npos)
        fail(relative, "\"" + text + "\" is not a pair of numbers separated by \";\"");
    return text;
}

math::Vector2 MiniGameSettingsReader::float_pair(const std::string& relative) const
{
    return vector2f_from_str(pair_text(relative));
}

math::Point2<std::int32_t> MiniGameSettingsReader::int_pair(const std::string& relative) const
{
    const std::pair<int, int> pair = parse_int_pair(pair_text(relative));
    return {pair.first, pair.second};
}

float MiniGameSettingsReader::above_zero(const std::string& relative, float value) const
{
    // The negated comparison also rejects NaN, since every comparison with NaN is false; 0 and
    // negative values fail as well.
    if (!(value > 0.0f))
        fail(relative, float_to_string(value) + " is not above 0");
    return value;
}

std::int32_t MiniGameSettingsReader::above_zero(const std::string& relative, std::int32_t value) const
{
    // 0 fails as well: with 0 the message is "0 is not above 0".
    if (value <= 0)
        fail(relative, std::to_string(value) + " is not above 0");
    return value;
}

std::int32_t MiniGameSettingsReader::at_least(const std::string& relative, std::int32_t value,
                                              std::int32_t minimum) const
{
    if (value < minimum)
        fail(relative, std::to_string(value) + " is less than " + std::to_string(minimum));
    return value;
}

std::int32_t MiniGameSettingsReader::index_below(const std::string& relative, std::int32_t index,
                                                 std::int32_t count) const
{
    // The negative case is checked first, so index -1 with count 0 reports "index -1 is negative",
    // not "is not below 0".
    if (index < 0)
        fail(relative, "index " + std::to_string(index) + " is negative");
    if (index >= count)
        fail(relative, "index " + std::to_string(index) + " is not below " + std::to_string(count));
    return index;
}

void MiniGameSettingsReader::fail(const std::string& relative, const std::string& what) const
{
    // The message carries the absolute tree key, not the relative one the caller passed.
    throw_runtime_error(VELKO_HERE, "Bad mini-game setting: " + key(relative) + " in " + m_file_path + ": " + what);
}

} // namespace velko
