#pragma once
// What one player reached on one level, kept in the level lists of the results.
//
// Stream forms (u32 version 0 first; a part read with another version keeps its defaults):
//   LevelResultBase: u32 version, string player name, string level id.
//   ScoreLevelResult: the LevelResultBase part, u32 version, i32 score.
#include <cstdint>
#include <string>

#include "campaign/PlayResult.h"
#include "base/StringUtils.h"

namespace velko::game::core {

class LevelResultBase : public PlayResultI {
public:
    LevelResultBase() = default;
    LevelResultBase(PooledString player_name, PooledString level_id)
        : m_player_name(player_name), m_level_id(level_id)
    {
    }

    const PooledString& player_name() const { return m_player_name; }
    const PooledString& level_id() const { return m_level_id; }

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

private:
    PooledString m_player_name;
    PooledString m_level_id;
};

using LevelResultPtr = std::shared_ptr<LevelResultBase>;

class ScoreLevelResult : public LevelResultBase {
public:
    ScoreLevelResult() = default;
    ScoreLevelResult(PooledString player_name, PooledString level_id, std::int32_t score)
        : LevelResultBase(player_name, level_id), m_score(score)
    {
    }

    std::int32_t score() const { return m_score; }

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
    bool equals(const PlayResultI& other) const override;
    bool less(const PlayResultI& other) const override;

private:
    std::int32_t m_score = 0;
};

using ScoreLevelResultPtr = std::shared_ptr<ScoreLevelResult>;

} // namespace velko::game::core
