/*
 * Turns the three save files of a folder into line-based text. Dump walks a fixed table of file
 * names and calls a reader for each file that is present. Each reader decodes its file through the
 * game's stream and campaign types and appends indented lines to one shared ostringstream. The
 * profile reader descends from profiles into CampaignPlayer properties and their progress, the
 * results reader walks named tables and then per-level results, and the statistics reader prints
 * one overall record and a keyed map. Strings pass through quoted and floats through number, so
 * every value stays on one line.
 */
#include "SaveDump.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <vector>

#include "base/ArcStream.h"
#include "base/File.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/GameStatistics.h"
#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/ResultsManager.h"

namespace savedump {

namespace {

namespace core = velko::game::core;
namespace io = velko::io;

// The bad and fail bits, given to each reader's stream as the states that raise an exception; Dump
// catches that exception and reports the path.
constexpr int reading_faults = io::Stream::badbit | io::Stream::failbit;

// Shortest digits that read back as the same float.
std::string number(float value)
{
    char digits[32];
    // Without a format argument, to_chars writes the shortest form that reads back as the same
    // float, for example 0.1f as "0.1". Thirty-two bytes hold any float, so "?" appears only if
    // to_chars still reports an error.
    const auto [end, failure] = std::to_chars(digits, digits + sizeof digits, value);
    return failure == std::errc() ? std::string(digits, end) : std::string("?");
}

// Bytes as they are but for the quote, the backslash and control bytes, so that a line stays one line.
std::string quoted(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        // The cast makes bytes 0x80 and above large rather than negative, so they pass through
        // unchanged instead of being escaped as control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Two hex digits, high nibble first: a newline (0x0A) gives byte >> 4 = 0 and byte &
            // 15 = 10, so it is written as \x0A.
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The counters of a record; its time total and time base come from the clock and are left out.
void put_statistics(std::ostream& out, const std::string& indent, const core::GameStatistics& stats)
{
    out << indent << "changed " << stats.changed() << " extra " << stats.extra() << " counter " << stats.counter()
        << "\n";
    for (std::size_t i = 0; i < core::GameStatistics::counter_rows; ++i) {
        const auto& row = stats.row(i);
        // All-zero rows with no text are skipped, but the printed index keeps gaps visible. The
        // time row below is printed even when empty.
        const bool empty = row.value == 0 && row.triple == std::array<std::uint32_t, 3>{} && row.text.empty();
        if (empty)
            continue;
        out << indent << "row " << i << ": " << row.value << " (" << row.triple[0] << " " << row.triple[1] << " "
            << row.triple[2] << ") " << quoted(row.text) << "\n";
    }
    const auto& time = stats.time_row();
    out << indent << "time row (" << time.triple[0] << " " << time.triple[1] << " " << time.triple[2] << ") "
        << quoted(time.text) << "\n";
}

void put_progress(std::ostream& out, const core::CampaignProgressBase& progress)
{
    // Only the label comes from this cast; the fields printed next are common to both kinds, and
    // the random kind adds its chosen level at the end.
    const bool random = dynamic_cast<const core::CampaignRandomLevelProgress*>(&progress) != nullptr;
    out << "    progress " << (random ? "random levels" : "graph") << "\n";
    out << "      current level " << quoted(progress.level_id_curr().str()) << "\n";
    out << "      play time " << number(progress.play_time()) << "\n";
    out << "      money " << progress.score(1) << " total score " << progress.score(2) << "\n";
    out << "      fouls left " << progress.fouls_left(0) << " extra count " << progress.extra_count(0) << "\n";
    for (const auto& key : progress.keys(0))
        out << "      key " << quoted(key.name) << " x" << key.count << "\n";
    for (const auto& done : progress.done_actions())
        out << "      done " << quoted(done.level_id.str()) << " action " << done.action_index << "\n";
    const auto& chapters = progress.level_records();
    // Records are nested by chapter and then level, so "level 1,3" is the fourth level of the
    // second chapter.
    for (std::size_t chapter = 0; chapter < chapters.size(); ++chapter) {
        for (std::size_t level = 0; level < chapters[chapter].size(); ++level) {
            const core::LevelRecord& record = chapters[chapter][level];
            out << "      level " << chapter << "," << level << ": completed " << record.completed << " next action "
                << record.action_index << " score " << record.level_score << " time " << number(record.level_time)
                << "\n";
        }
    }
    if (const auto* kind = dynamic_cast<const core::CampaignRandomLevelProgress*>(&progress))
        out << "      chosen level " << quoted(kind->chosen_level_id().str()) << "\n";
}

// The player's record without its save-folder id, which is drawn at random.
void put_player(std::ostream& out, core::CampaignPlayer& player)
{
    out << "    game mode " << player.game_mode() << " single mode opened " << player.single_mode_opened() << "\n";
    out << "    last level won " << player.last_level_won() << " level mark " << player.level_mark().first << " "
        << player.level_mark().second << "\n";
    // Each game mode prints its statistics followed by its save slot, so a mode's lines stay
    // together.
    for (std::uint32_t mode = 0; mode < core::CampaignPlayer::game_modes; ++mode) {
        out << "    mode " << mode << " statistics\n";
        put_statistics(out, "      ", player.mode_statistics(mode));
        const core::PlayerSaveSlot& slot = player.save_slot(mode);
        out << "    mode " << mode << " slot " << slot.first << " " << slot.second << " " << slot.third << " flags "
            << slot.flag_a << slot.flag_b << " values";
        for (const std::uint32_t value : slot.values)
            out << " " << value;
        out << "\n";
    }
    const auto& lessons = player.lessons();
    for (std::size_t i = 0; i < lessons.size(); ++i)
        out << "    lesson " << i << ": done " << lessons[i].done << " shown " << lessons[i].shown_count << "\n";
    for (const std::string& answer : player.dialog_answers())
        out << "    answer " << quoted(answer) << "\n";
    for (const auto& [slot, trophy] : player.trophies())
        out << "    trophy " << trophy << " in slot " << slot << "\n";
    // A player can have no progress; this branch prints a marker instead of dereferencing a null
    // pointer.
    if (player.progress())
        put_progress(out, *player.progress());
    else
        out << "    no progress\n";
}

void dump_profiles(const std::string& path, std::ostream& out)
{
    io::IArcStream in;
    in.open(path, velko::mode_in, reading_faults);
    // The check runs right after open, before any field is read, so a file without the archive
    // header fails with its own message.
    if (!in.usable())
        throw std::runtime_error("no stream header");
    // The version is read and discarded, so every version is printed with this one layout.
    std::uint32_t ignored_version = 0;
    std::uint32_t count = 0;
    in >> ignored_version;
    in.read_count(count, true);
    out << count << " profiles\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        core::ProfilePtr profile;
        io::read_shared_ptr(in, profile);
        // A null profile ends the dump, and the message carries its zero-based index.
        if (!profile)
            throw std::runtime_error("profile " + std::to_string(i) + ": none recorded");
        out << "profile " << quoted(profile->name()) << "\n";
        for (const auto& [key, property] : profile->properties()) {
            out << "  property " << quoted(key) << "\n";
            // dynamic_cast turns a null pointer into null, so a null property fails this test and
            // reaches the else branch. A non-null property of another class prints only its key
            // line.
            if (auto* player = dynamic_cast<core::CampaignPlayer*>(property.get()))
                put_player(out, *player);
            else if (!property)
                out << "    of a class this program does not know\n";
        }
    }
}

std::string result_text(const core::PlayResultPtr& result)
{
    // The score type is tried first, then the time type; a null result fails both casts and gives
    // "none".
    if (const auto* score = dynamic_cast<const core::GameScoreResult*>(result.get()))
        return "score " + std::to_string(score->score());
    if (const auto* time = dynamic_cast<const core::GameTimeResult*>(result.get()))
        return "time " + std::to_string(time->time());
    return result ? "of another class" : "none";
}

void dump_results(const std::string& path, std::ostream& out)
{
    io::IFStream in;
    // The fault mask is set only after is_open succeeds, so a file that cannot be opened gets its
    // own message instead of a stream exception.
    in.open(path, velko::mode_in, 0);
    if (!in.is_open())
        throw std::runtime_error("it cannot be opened");
    in.exceptions(reading_faults);
    std::uint32_t ignored_version = 0;
    std::uint32_t count = 0;
    in >> ignored_version;
    in.read_count(count, false);
    // The first section holds named tables of rows, each table with its own row count; the level
    // section below follows it.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::uint32_t rows = 0;
        in >> key;
        in.read_count(rows, false);
        out << "table " << quoted(key) << "\n";
        for (std::uint32_t r = 0; r < rows; ++r) {
            core::ResultEntry row;
            row.read(in);
            out << "  " << quoted(row.name()) << " " << result_text(row.result()) << "\n";
        }
    }
    // count is reused for the level section, which has its own count.
    in.read_count(count, false);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string id;
        core::ResultsManager::LevelResults results;
        in >> id >> results;
        out << "level " << quoted(id) << "\n";
        for (const core::LevelResultPtr& result : results) {
            if (!result) {
                out << "  none\n";
                continue;
            }
            out << "  " << quoted(result->player_name().str()) << " on " << quoted(result->level_id().str());
            // Only score results add a number; other result classes print just the player and the
            // level.
            if (const auto* scored = dynamic_cast<const core::ScoreLevelResult*>(result.get()))
                out << " score " << scored->score();
            out << "\n";
        }
    }
}

void dump_statistics(const std::string& path, std::ostream& out)
{
    io::IArcStream in;
    in.open(path, velko::mode_in, reading_faults);
    if (!in.usable())
        throw std::runtime_error("no stream header");
    std::uint8_t ignored = 0;
    core::GameStatistics overall;
    core::StatisticsMap keyed;
    in >> ignored >> ignored;
    overall.read(in);
    core::read_statistics_map(in, keyed);
    // Checked once after every read, so a short file or a different layout is reported before any
    // of its text is written.
    if (!in.usable())
        throw std::runtime_error("it ends early or holds another layout");
    out << "overall\n";
    put_statistics(out, "  ", overall);
    for (const auto& [key, record] : keyed) {
        out << "record " << quoted(key) << "\n";
        put_statistics(out, "  ", record);
    }
}

using Dumper = void (*)(const std::string&, std::ostream&);

} // namespace

// Each section opens with "== name", and an absent file adds "missing" without ending the loop.
// The first reader to throw sets error and returns false. text is assigned only after all three
// files, so on failure it keeps its old value.
bool Dump(const std::string& saves_folder, std::string& text, std::string& error)
{
    const struct {
        const char* name;
        Dumper dump;
    } files[] = {{"profiles.dat", dump_profiles}, {"results.bin", dump_results}, {"stats.dat", dump_statistics}};

    std::ostringstream out;
    for (const auto& file : files) {
        // For example, "saves" gives "saves/results.bin".
        const std::string path = saves_folder + "/" + file.name;
        out << "== " << file.name << "\n";
        if (!velko::File::exists(path.c_str())) {
            out << "missing\n";
            continue;
        }
        try {
            file.dump(path, out);
        } catch (const std::exception& failure) {
            error = path + ": " + failure.what();
            return false;
        }
    }
    text = out.str();
    return true;
}

} // namespace savedump
