#pragma once
// The statistics record kept per game mode in every campaign player and once in the session, and the
// statistics map (records by name) beside it. A plain value with its own stream form:
//
//   u8 version 0, u8 changed,
//   rows 0..10: u8 version 0, u32 value, three u32 (the triple), string text,
//   row 11:     u8 version 0, f32 value (the time total), three u32, string text,
//   u32 extra, u32 counter, f32 time base.
//
// Version bytes are read and ignored. The map is a u32 count, then key string and record per entry.
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::core {

template <class Value>
struct StatisticsRow {
    Value value{};
    std::array<std::uint32_t, 3> triple{};
    std::string text;

    bool operator==(const StatisticsRow&) const = default;
};

class GameStatistics {
public:
    static constexpr std::size_t counter_rows = 11;

    // Every value 0, every text empty, not changed.
    GameStatistics() = default;

    // Back to the state of a new record.
    void clear() { *this = GameStatistics(); }
    void set_counter(std::uint32_t value) { m_counter = value; }
    void set_time_base(float value) { m_time_base = value; }
    // Adds the time run since the time base to the time total, and takes value as the new base.
    void accumulate_time(float value);

    bool changed() const { return m_changed; }
    const StatisticsRow<std::uint32_t>& row(std::size_t index) const { return m_rows.at(index); }
    const StatisticsRow<float>& time_row() const { return m_time_row; }
    std::uint32_t extra() const { return m_extra; }
    std::uint32_t counter() const { return m_counter; }
    float time_base() const { return m_time_base; }

    void write(io::OStream& out) const;
    // Stops at the first item the stream cannot give; what was read before stays.
    void read(io::IStream& in);

    bool operator==(const GameStatistics&) const = default;

private:
    bool m_changed = false;
    std::array<StatisticsRow<std::uint32_t>, counter_rows> m_rows{};
    StatisticsRow<float> m_time_row;
    std::uint32_t m_extra = 0;
    std::uint32_t m_counter = 0;
    float m_time_base = 0.0f;
};

// Ordered by key byte by byte.
using StatisticsMap = std::map<std::string, GameStatistics>;

void write_statistics_map(io::OStream& out, const StatisticsMap& map);
// Empties the map, then reads entry after entry; a repeated key keeps the last record read. Stops at
// the first entry whose key or record cannot be read, keeping the entries before it.
void read_statistics_map(io::IStream& in, StatisticsMap& map);

} // namespace velko::game::core
