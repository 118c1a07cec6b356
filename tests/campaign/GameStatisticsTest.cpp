/*
 * Runs a statistics record and a keyed map of records through their byte form and back. The
 * helpers build the expected bytes field by field: a version byte and a second byte, eleven
 * integer rows, one float time row, then extra, counter and time base. `written` and `read_record`
 * pass a record through the output and input byte streams. The tests compare a fresh record with a
 * cleared one, check that every field and every copy round-trips, follow `accumulate_time`, and
 * cover how the map is written and read, including repeated keys and a stream cut short.
 */
#include "campaign/GameStatistics.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Stream.h"
#include "logic/StreamBytes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace core = velko::game::core;

using core::GameStatistics;
using core::StatisticsMap;
using test_support::f32;
using test_support::str;
using test_support::u32;
using test_support::u8;

// A row as stored: version, value, triple, text.
std::string stored_row(const std::string& value, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                       const std::string& text)
{
    // One stored row: a zero version byte, the value bytes exactly as given (a `u32` for integer
    // rows, an `f32` for the time row), the three triple words, then the text string.
    return u8(0) + value + u32(a) + u32(b) + u32(c) + str(text);
}

std::string new_record_bytes()
{
    // A fresh record: both leading bytes are zero, every row is zeroed with empty text, and the
    // trailing extra, counter and time base are zero too.
    std::string bytes = u8(0) + u8(0);
    for (int i = 0; i < 11; ++i)
        bytes += stored_row(u32(0), 0, 0, 0, "");
    return bytes + stored_row(f32(0.0f), 0, 0, 0, "") + u32(0) + u32(0) + f32(0.0f);
}

// A record with every field set, as a file may hold it (the version bytes are ignored).
std::string full_record_bytes(std::uint32_t counter)
{
    // The second byte is 1 here, and the test below sees `changed()` true after reading it; the
    // new record writes 0 and reports false.
    std::string bytes = u8(0) + u8(1);
    for (std::uint32_t i = 0; i < 11; ++i)
        bytes += stored_row(u32(10 + i), i, i + 1, i + 2, "row" + std::to_string(i));
    // The trailing words appear in getter order: extra is 44, then the caller's counter, then time
    // base 3.25. The map tests tell records apart by that counter.
    return bytes + stored_row(f32(12.5f), 7, 8, 9, "time") + u32(44) + u32(counter) + f32(3.25f);
}

std::string written(const GameStatistics& record)
{
    logic_bytes::Output output;
    record.write(output.out);
    return output.bytes();
}

GameStatistics read_record(const std::string& bytes)
{
    GameStatistics record;
    logic_bytes::Input input(bytes);
    record.read(input.in);
    // The read must end with the stream still good, so every byte of the record was present and
    // accepted.
    EXPECT_TRUE(input.in.good());
    return record;
}

TEST(GameStatisticsTest, ANewAndAClearedRecordWriteTheSameBytes)
{
    EXPECT_EQ(written(GameStatistics()), new_record_bytes());

    // Reading a full record and then accumulating time marks it changed. `clear` must reset that
    // flag as well as every field, or the bytes would differ from a fresh record's.
    GameStatistics record = read_record(full_record_bytes(6));
    record.accumulate_time(9.0f);
    record.clear();
    EXPECT_EQ(written(record), new_record_bytes());
}

TEST(GameStatisticsTest, EveryFieldTravelsThroughTheStream)
{
    const GameStatistics record = read_record(full_record_bytes(6));
    EXPECT_TRUE(record.changed());
    EXPECT_EQ(record.row(10).value, 20u);
    EXPECT_EQ(record.row(3).triple, (std::array<std::uint32_t, 3>{3, 4, 5}));
    EXPECT_EQ(record.time_row().text, "time");
    EXPECT_EQ(record.time_row().value, 12.5f);
    EXPECT_EQ(record.extra(), 44u);
    EXPECT_EQ(record.counter(), 6u);
    EXPECT_EQ(record.time_base(), 3.25f);
    // Writing reproduces the input byte for byte, so the changed flag read in also survives the
    // write.
    EXPECT_EQ(written(record), full_record_bytes(6));
    // Copies are whole.
    const GameStatistics copy = record;
    EXPECT_EQ(written(copy), full_record_bytes(6));
}

TEST(GameStatisticsTest, AccumulatingAddsTheTimeSinceTheBase)
{
    GameStatistics record;
    // Setting the counter and the time base alone does not mark the record changed, as the next
    // line checks.
    record.set_counter(3);
    record.set_time_base(2.0f);
    EXPECT_FALSE(record.changed());
    // With base 2 and now 5, the time row gains 5 - 2 = 3, the base moves to 5, and the record
    // becomes changed. A second call at 5 then adds 0 and leaves the counter alone.
    record.accumulate_time(5.0f);
    EXPECT_TRUE(record.changed());
    EXPECT_EQ(record.time_row().value, 3.0f);
    EXPECT_EQ(record.time_base(), 5.0f);
    record.accumulate_time(5.0f);
    EXPECT_EQ(record.time_row().value, 3.0f);
    EXPECT_EQ(record.counter(), 3u);
}

TEST(StatisticsMapTest, AnEmptyMapIsItsCountAndReadingEmptiesTheMap)
{
    logic_bytes::Output output;
    core::write_statistics_map(output.out, StatisticsMap());
    // An empty map is written as its count alone, a zero `u32`.
    EXPECT_EQ(output.bytes(), u32(0));

    StatisticsMap map{{"old", GameStatistics()}};
    logic_bytes::Input input(output.bytes());
    // Reading replaces the map's contents rather than merging into them, so the preexisting "old"
    // entry is gone.
    core::read_statistics_map(input.in, map);
    EXPECT_TRUE(map.empty());
}

TEST(StatisticsMapTest, EntriesTravelInKeyOrderAndARepeatedKeyKeepsTheLastRecord)
{
    StatisticsMap map{{"b", read_record(full_record_bytes(2))}, {"a", read_record(full_record_bytes(1))}};
    logic_bytes::Output output;
    core::write_statistics_map(output.out, map);
    // "b" was inserted first, yet "a" is written first. Each entry is its key string followed by
    // the full record bytes.
    EXPECT_EQ(output.bytes(), u32(2) + str("a") + full_record_bytes(1) + str("b") + full_record_bytes(2));

    StatisticsMap read;
    // The count is 3, but "a" appears twice. The later "a" record (counter 3) replaces the first,
    // leaving two entries.
    logic_bytes::Input input(u32(3) + str("a") + full_record_bytes(1) + str("b") + full_record_bytes(2) + str("a") +
                             full_record_bytes(3));
    core::read_statistics_map(input.in, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at("a").counter(), 3u);
    EXPECT_EQ(read.at("b").counter(), 2u);
}

TEST(StatisticsMapTest, AMapCutInItsThirdEntryKeepsTheFirstTwo)
{
    const std::string whole =
        u32(3) + str("a") + full_record_bytes(1) + str("b") + full_record_bytes(2) + str("c") + full_record_bytes(3);
    // The read runs twice, once with the stream's default exceptions (it throws `Failure`) and
    // once with none (it returns with the stream failed). Both must keep the two entries that were
    // complete.
    for (const int exceptions : {velko::io::Stream::default_exceptions, 0}) {
        SCOPED_TRACE(exceptions);
        StatisticsMap map;
        // Dropping the last 5 bytes removes the third record's 4-byte time base and the last byte
        // of its counter. The cut therefore falls inside entry "c", which must not be added.
        logic_bytes::Input input(whole.substr(0, whole.size() - 5));
        input.in.exceptions(exceptions);
        if (exceptions != 0)
            EXPECT_THROW(core::read_statistics_map(input.in, map), velko::io::Failure);
        else
            core::read_statistics_map(input.in, map);
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.at("b").counter(), 2u);
    }
}

} } // namespace
