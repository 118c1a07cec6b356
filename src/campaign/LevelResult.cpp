/*
 * Streams level results: the base part writes a version, the player name and the level id, and a
 * score result follows it with its own version and its score. Score results compare by score
 * through compare_, with equality or less.
 */
#include "campaign/LevelResult.h"

#include <functional>

#include "base/Stream.h"

namespace velko::game::core {

namespace {

constexpr std::uint32_t version = 0;

Factory<ScoreLevelResult> s_factory("class velko::game::core::ScoreLevelResult");

} // namespace

void LevelResultBase::write(io::OStream& out) const
{
    out << version;
    out.write_string(m_player_name.view());
    out.write_string(m_level_id.view());
}

void LevelResultBase::read(io::IStream& in)
{
    if (!read_version_(in))
        return;
    std::string text;
    if (!in.read_string(text))
        return;
    m_player_name = PooledString(text);
    // If the level id fails to read, the default id stays while the player name is already set.
    if (in.read_string(text))
        m_level_id = PooledString(text);
}

void ScoreLevelResult::write(io::OStream& out) const
{
    LevelResultBase::write(out);
    out << version << m_score;
}

void ScoreLevelResult::read(io::IStream& in)
{
    LevelResultBase::read(in);
    read_value_(in, m_score);
}

bool ScoreLevelResult::equals(const PlayResultI& other) const
{
    return compare_(other, &ScoreLevelResult::score, std::equal_to<>());
}

bool ScoreLevelResult::less(const PlayResultI& other) const
{
    return compare_(other, &ScoreLevelResult::score, std::less<>());
}

} // namespace velko::game::core
