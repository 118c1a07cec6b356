/*
 * Writes and reads a statistics record, and a map of records, in the stream form the header lays
 * out. Rows go through two shared templates that put a version byte before each row. Readers stop
 * at the first item that fails and leave the rest of the record as it was. The map reader checks
 * the stream after each record, so a half-read record is never stored.
 */
#include "campaign/GameStatistics.h"

#include <utility>

#include "base/Stream.h"

namespace velko::game::core {

namespace {

// This is the version byte written before every record and every row; the readers skip it without
// checking it.
constexpr std::uint8_t version = 0;

template <class Value>
void write_row(io::OStream& out, const StatisticsRow<Value>& row)
{
    out << version << row.value;
    for (const std::uint32_t part : row.triple)
        out << part;
    out << row.text;
}

template <class Value>
bool read_row(io::IStream& in, StatisticsRow<Value>& row)
{
    std::uint8_t ignored = 0;
    if (!in.read(ignored) || !in.read(row.value))
        return false;
    for (std::uint32_t& part : row.triple)
        if (!in.read(part))
            return false;
    return in.read_string(row.text);
}

} // namespace

void GameStatistics::accumulate_time(float value)
{
    // For example, with base 10, total 3 and value 14, the total becomes 3 + (14 − 10) = 7 and the
    // base becomes 14. A value below the base lowers the total.
    const float previous = m_time_base;
    m_changed = true;
    m_time_base = value;
    m_time_row.value += value - previous;
}

void GameStatistics::write(io::OStream& out) const
{
    out << version << m_changed;
    for (const StatisticsRow<std::uint32_t>& row : m_rows)
        write_row(out, row);
    write_row(out, m_time_row);
    out << m_extra << m_counter << m_time_base;
}

void GameStatistics::read(io::IStream& in)
{
    std::uint8_t ignored = 0;
    if (!in.read(ignored) || !in.read(m_changed))
        return;
    for (StatisticsRow<std::uint32_t>& row : m_rows)
        if (!read_row(in, row))
            return;
    if (!read_row(in, m_time_row) || !in.read(m_extra) || !in.read(m_counter))
        return;
    in.read(m_time_base);
}

void write_statistics_map(io::OStream& out, const StatisticsMap& map)
{
    if (!out.write_count(map.size()))
        return;
    for (const auto& [key, record] : map) {
        // Once the stream turns unusable, the loop stops writing entries instead of pushing more
        // into a failed stream.
        if (!out.usable())
            break;
        out << key;
        record.write(out);
    }
}

void read_statistics_map(io::IStream& in, StatisticsMap& map)
{
    map.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, false))
        return;
    // Not the stream's own map reader: that one keeps the first record of a repeated key.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        // Each entry gets a fresh record, so fields that a short read leaves unset hold defaults
        // rather than the previous entry's values.
        GameStatistics record;
        if (!in.read_string(key))
            return;
        record.read(in);
        // record.read returns nothing, so the stream's state decides whether the record was read
        // in full before it is stored.
        if (!in.usable())
            return;
        // Assigning through operator[] replaces an earlier record with the same key.
        map[key] = std::move(record);
    }
}

} // namespace velko::game::core
