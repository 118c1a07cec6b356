/*
 * Keeps best-results tables and per-level result lists in memory and mirrors them to one file that
 * is rewritten whole after each change. read_file parses the file with stream exceptions turned
 * on. read_file_caught turns any exception into a damaged outcome with its message. load_from uses
 * these two for the file and its backup, and save_to uses them to judge a file at another path
 * before replacing it. Every change goes through save_change_, which keeps the change in memory
 * even when saving fails. m_file_whole is set by loading and saving at the manager's own path, and
 * save_to passes it on as previous_whole.
 */
#include "campaign/ResultsManager.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <typeinfo>
#include <utility>

#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/SafeSave.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"

namespace velko::game::core {

namespace {

// Written first in every file; read_file reads it and does not check it.
constexpr std::uint32_t version = 0;

// The table's rows have one class; a row of another, or without a result, cannot be ordered among them.
bool fits_table(const ResultsManager::Table& table, const ResultEntry& row)
{
    // Only the first row is compared, since every row already in the table passed this check when
    // inserted; an empty table takes any row that has a result.
    if (!row.result())
        return false;
    if (table.empty())
        return true;
    const PlayResultI& result = *row.result();
    const PlayResultI& first = *table.front().result();
    return typeid(result) == typeid(first);
}

// After every row that is not worse, so that equal rows keep the order they came in.
void insert_row(ResultsManager::Table& table, const ResultEntry& row)
{
    // With rows A, B, C where only C ranks below the new row, the new row lands between B and C;
    // rows read from a file are placed this way too.
    const auto worse = std::find_if(table.begin(), table.end(),
                                    [&row](const ResultEntry& other) { return other.ranks_below(row); });
    table.insert(worse, row);
}

std::string dropped_row(const char* condition, const ResultEntry& row, const std::string& key, const std::string& where)
{
    return std::string(condition) + " (row \"" + row.name() + "\" of table \"" + key + "\" dropped" + where + ")";
}

enum class FileRead { not_open, whole, damaged };

// Reads the results file into the containers given. Damage raises, as the stream's failure or the
// failure of a class that cannot be read.
FileRead read_file(const std::string& path, ResultsManager::Tables& tables, ResultsManager::Levels& levels)
{
    io::IFStream in;
    in.open(path, mode_in, 0);
    if (!in.is_open())
        return FileRead::not_open;
    // From here on, a short or broken file throws instead of leaving zeros, and read_file_caught
    // reports that as damaged.
    in.exceptions(io::Stream::badbit | io::Stream::failbit);

    std::uint32_t ignored_version = 0;
    in >> ignored_version;
    std::uint32_t count = 0;
    in.read_count(count, false);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::uint32_t rows = 0;
        in >> key;
        in.read_count(rows, false);
        ResultsManager::Table table;
        for (std::uint32_t r = 0; r < rows; ++r) {
            ResultEntry row;
            // A row without a result, or of another class, is reported through expect_failed and
            // not inserted.
            row.read(in);
            if (!row.result())
                expect_failed(dropped_row("row.result()", row, key, " in " + path).c_str());
            else if (!fits_table(table, row))
                expect_failed(dropped_row("typeid(row) == typeid(table)", row, key, " in " + path).c_str());
            else
                insert_row(table, row);
        }
        // A key repeated in the file keeps its later table. Tables are kept at any length here;
        // add_best_result cuts one to the maximum when it next adds a row.
        tables[key] = std::move(table);
    }
    in.read_count(count, false);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string id;
        ResultsManager::LevelResults results;
        in >> id >> results;
        // A level id repeated in the file keeps its later list.
        levels[PooledString(id)] = std::move(results);
    }
    return FileRead::whole;
}

FileRead read_file_caught(const std::string& path, ResultsManager::Tables& tables, ResultsManager::Levels& levels,
                          std::string& problem)
{
    try {
        // not_open is returned as it is; only exceptions become damaged, with their what() as the
        // problem.
        return read_file(path, tables, levels);
    } catch (const std::exception& failure) {
        problem = failure.what();
        return FileRead::damaged;
    }
}

} // namespace

ResultsManager::ResultsManager(std::string path, std::uint32_t max_rows) : m_path(std::move(path)), m_max_rows(max_rows)
{
    // The folders come first so that a later save can create the file; the load here does not
    // save, even over a damaged file.
    create_path_folders(m_path.c_str());
    load();
}

std::int32_t ResultsManager::add_best_result(const std::string& key, const ResultEntry& entry)
{
    // EXPECT reports the empty result; the check below leaves every table unchanged either way.
    EXPECT(entry.result());
    if (!entry.result())
        return 0;
    const auto found = m_tables.find(key);
    if (found != m_tables.end() && !fits_table(found->second, entry)) {
        expect_failed(dropped_row("typeid(entry) == typeid(table)", entry, key, "").c_str());
        return 0;
    }
    // A new table holds the row whatever the maximum; only a table that grows is cut.
    Table& table = found != m_tables.end() ? found->second : m_tables[key];
    insert_row(table, entry);
    // With a maximum of 10 and a full table of ten better rows, the new row goes to place 11 and
    // is cut; its place is then 0 unless a tying row remains.
    if (found != m_tables.end() && table.size() > m_max_rows)
        table.resize(m_max_rows);
    // The place returned does not depend on whether the save worked.
    save_change_("A best result");

    const auto tie = std::find_if(table.begin(), table.end(),
                                  [&entry](const ResultEntry& row) { return row.ties_with(entry); });
    // Searched after the cut, so the place found may belong to an earlier tying row rather than
    // the entry itself.
    return tie == table.end() ? 0 : static_cast<std::int32_t>(tie - table.begin()) + 1;
}

std::vector<ResultEntry> ResultsManager::best_results(const std::string& key, std::uint32_t count) const
{
    const auto found = m_tables.find(key);
    if (found == m_tables.end())
        return {};
    const Table& table = found->second;
    // The rows are copied; a count of 0 or an unknown key gives none.
    return Table(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, table.size())));
}

bool ResultsManager::add_result(const LevelResultPtr& result)
{
    EXPECT(result);
    if (!result)
        return false;
    // Stored before saving, so a false answer still leaves the result in memory.
    m_levels[result->level_id()].push_back(result);
    return save_change_("A level result");
}

std::vector<ScoreLevelResultPtr> ResultsManager::level_results(const PooledString& level_id,
                                                               std::uint32_t max_count) const
{
    const auto found = m_levels.find(level_id);
    if (found == m_levels.end())
        return {};
    std::vector<ScoreLevelResultPtr> scores;
    // Results that are not ScoreLevelResult are left out.
    for (const LevelResultPtr& result : found->second)
        if (ScoreLevelResultPtr score = std::dynamic_pointer_cast<ScoreLevelResult>(result))
            scores.push_back(std::move(score));
    // Highest score first; the sort is stable, so equal scores stay in the order added.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const ScoreLevelResultPtr& a, const ScoreLevelResultPtr& b) { return a->score() > b->score(); });
    if (scores.size() > max_count)
        scores.resize(max_count);
    return scores;
}

std::int32_t ResultsManager::rank_of(const ScoreLevelResultPtr& result) const
{
    if (!result)
        return -1;
    // Ranks the result among every score result of the level, not among a cut list.
    const std::vector<ScoreLevelResultPtr> scores = level_results(result->level_id(), all);
    // Compares pointers, so another object with the same score is not taken for this result.
    const auto found = std::find(scores.begin(), scores.end(), result);
    return found == scores.end() ? -1 : static_cast<std::int32_t>(found - scores.begin());
}

bool ResultsManager::clear()
{
    // Memory is emptied even when the save fails.
    m_tables.clear();
    m_levels.clear();
    return save_change_("Clearing the results");
}

bool ResultsManager::save_change_(const char* change)
{
    if (save())
        return true;
    error_log() << change << " is not saved to '" << m_path << "'; the results stay in memory" << std::endl;
    return false;
}

bool ResultsManager::save_to(const std::string& path)
{
    // Everything is written to memory first, so a write failure leaves the file on disk untouched.
    io::OMemFileStream out;
    try {
        out << version;
        out.write_count(m_tables.size());
        for (const auto& [key, table] : m_tables) {
            out << key;
            out.write_count(table.size());
            for (const ResultEntry& row : table)
                row.write(out);
        }
        out.write_count(m_levels.size());
        for (const auto& [id, results] : m_levels) {
            out.write_string(id.view());
            out << results;
        }
    } catch (const std::exception& failure) {
        error_log() << "The results for '" << path << "' cannot be written: " << failure.what() << std::endl;
        return false;
    }

    SaveOptions options;
    options.backup = true;
    // For the own path, m_file_whole says whether the current file is whole; at another path the
    // file is read quietly, and a missing or unopenable one counts as not damaged.
    if (path == m_path) {
        options.previous_whole = m_file_whole;
    } else {
        // Only a file that reads whole may push out an older backup.
        Tables tables;
        Levels levels;
        std::string ignored;
        velko::detail::QuietScope quiet;
        options.previous_whole = read_file_caught(path, tables, levels, ignored) != FileRead::damaged;
    }
    options.make_folders = true;
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (!saved)
        return false;
    if (path == m_path)
        m_file_whole = true;
    return true;
}

bool ResultsManager::load_from(const std::string& path)
{
    if (!File::exists(path.c_str()))
        return false;
    Tables tables;
    Levels levels;
    std::string problem;
    FileRead read = read_file_caught(path, tables, levels, problem);
    // A file that is there but cannot be opened may still hold every result: it is kept aside as a
    // damaged one is, never replaced by the next save.
    if (read == FileRead::not_open) {
        // An unopenable file takes the damaged path below: it is kept aside and m_file_whole is
        // cleared.
        read = FileRead::damaged;
        problem = "it cannot be opened";
    }
    if (read == FileRead::whole) {
        m_tables = std::move(tables);
        m_levels = std::move(levels);
        if (path == m_path)
            m_file_whole = true;
        return true;
    }

    error_log() << "The results file '" << path << "' is damaged (" << problem << ")" << std::endl;
    keep_damaged_copy(path, "results");
    // Cleared so that the damaged file is not passed on as whole at the next save.
    if (path == m_path)
        m_file_whole = false;

    // The backup, when whole, is the last good state; else the results start empty.
    const std::string backup = path + ".bak";
    m_tables.clear();
    m_levels.clear();
    // read_file may have filled part of these before throwing; clearing them keeps that partial
    // data out of the backup's reading.
    tables.clear();
    levels.clear();
    if (File::exists(backup.c_str())) {
        if (read_file_caught(backup, tables, levels, problem) == FileRead::whole) {
            m_tables = std::move(tables);
            m_levels = std::move(levels);
            error_log() << "The results are read from '" << backup << "'" << std::endl;
            // False even with the backup's results in place, since the file itself did not read
            // whole.
            return false;
        }
        error_log() << "The results backup '" << backup << "' cannot be read either (" << problem << ")" << std::endl;
    }
    error_log() << "The results start empty" << std::endl;
    return false;
}

} // namespace velko::game::core
