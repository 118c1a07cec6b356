#pragma once
// Every result the game records, kept in one file that is rewritten whole after each change:
// best-results tables (rows best first, at most a fixed number each) and per-level result lists
// (every result any player reached on each level, in the order added).
//
// The file, after the object stream header (u32 numbers):
//   version 0 (ignored when read); the number of tables; per table in key order its key, its number
//   of rows and the rows best first (ResultEntry); the number of level lists; per level in id order
//   its id and its results as a vector of shared pointers, in the order added.
//
// Saving goes through the safe save, keeping the file replaced as "<file>.bak" when it was whole. A
// damaged file is kept as "<file>.bad" and the backup is read in its place; the file itself is left
// as it is until the next change.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "base/StringUtils.h"

namespace velko::game::core {

class ResultsManager {
public:
    // Rows best first; rows with equal results in the order they were added.
    using Table = std::vector<ResultEntry>;
    using Tables = std::map<std::string, Table>;
    using LevelResults = std::vector<LevelResultPtr>;
    using Levels = std::map<PooledString, LevelResults>;

    // The maximum of level_results that keeps every result.
    static constexpr std::uint32_t all = 0xFFFFFFFF;

    // Makes the folders of the path and loads the file when there is one; writes nothing.
    ResultsManager(std::string path, std::uint32_t max_rows);
    virtual ~ResultsManager() = default;
    ResultsManager(const ResultsManager&) = delete;
    ResultsManager& operator=(const ResultsManager&) = delete;

    // Adds the row after every row not worse than it, cuts the table to the maximum and saves.
    // Answers the place (from 1) of the best row whose result ties with the row's, 0 when none is left.
    // A row without a result, or of another class than the table's rows, is reported and not added (0).
    std::int32_t add_best_result(const std::string& key, const ResultEntry& entry);
    // The first count rows of the table (sharing their results); none for an unknown key.
    std::vector<ResultEntry> best_results(const std::string& key, std::uint32_t count) const;

    // Appends the result to its level's list and saves; answers whether it was saved. An empty pointer
    // is reported and stores nothing (false).
    bool add_result(const LevelResultPtr& result);
    // The level's score results, best first (equal scores in the order added), at most max_count.
    std::vector<ScoreLevelResultPtr> level_results(const PooledString& level_id, std::uint32_t max_count) const;
    // The place (from 0) of this very result among its level's results; -1 when it is not among them.
    std::int32_t rank_of(const ScoreLevelResultPtr& result) const;

    // Empties every table and list and saves; answers whether it was saved.
    bool clear();

    bool save() { return save_to(m_path); }
    bool load() { return load_from(m_path); }
    // The whole content through the safe save. False, logged with the path, when it cannot be saved:
    // the file stays as it was and the results stay in memory.
    bool save_to(const std::string& path);
    // False, with nothing changed, when there is no file or it does not open. A damaged file is
    // logged and kept as "<path>.bad", and the results become those of "<path>.bak" when it reads
    // whole, else none; nothing is written (false as well).
    bool load_from(const std::string& path);

    const std::string& path() const { return m_path; }
    std::uint32_t max_rows() const { return m_max_rows; }
    const Tables& tables() const { return m_tables; }
    const Levels& levels() const { return m_levels; }

private:
    // Saves after a change; a failure is logged as what was being done.
    bool save_change_(const char* change);

    std::string m_path;
    std::uint32_t m_max_rows;
    Tables m_tables;
    Levels m_levels;
    // The file at the path reads whole (or is missing), so that it may become the backup.
    bool m_file_whole = true;
};

} // namespace velko::game::core
