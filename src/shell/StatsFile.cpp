/*
 * Saves and loads the statistics file. Saving writes the version byte and the caller's part into a
 * memory stream and hands the bytes to the safe save with a backup. Loading first runs check_file,
 * which reads the full layout into scratch records only to decide whether a file is whole, and
 * then read_file, which hands the caller's reader the stream after the version byte. So the
 * caller's state is read once, from the file, its backup or the damaged file.
 */
#include "shell/StatsFile.h"

#include <cstdint>
#include <exception>
#include <ostream>

#include "campaign/GameStatistics.h"
#include "base/ArcStream.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/Stream.h"

namespace velko::game {

namespace {

constexpr std::uint8_t app_version = 0;

// The outcome of check_file: whole when every record read and the stream stayed usable, else
// problem holds the reason the load logs.
struct Check {
    bool whole = false;
    std::string problem;
};

// Reads the whole layout into scratch records, so that the caller's state is filled once, from
// the file that is chosen.
Check check_file(const std::string& path)
{
    Check result;
    try {
        io::IArcStream in;
        in.open(path, mode_in, 0);
        if (!in.is_open()) {
            result.problem = "it cannot be opened";
            return result;
        }
        if (!in.usable()) {
            result.problem = "no stream header";
            return result;
        }
        std::uint8_t ignored = 0;
        core::GameStatistics overall;
        core::StatisticsMap keyed;
        // The first byte is the application's version and the second the leading byte of the
        // session's part; their values are not checked, only that both exist.
        if (in.read(ignored) && in.read(ignored)) {
            overall.read(in);
            // The keyed map is read only if the overall record left the stream usable; the check
            // below catches a failure at any of the three stages.
            if (in.usable())
                core::read_statistics_map(in, keyed);
        }
        if (!in.usable()) {
            result.problem = "it ends early or holds another layout";
            return result;
        }
    } catch (const std::exception& failure) {
        // An exception derived from std::exception becomes the problem text, so a stream or record
        // failure marks the file damaged instead of leaving check_file.
        result.problem = failure.what();
        return result;
    }
    result.whole = true;
    return result;
}

void read_file(const std::string& path, const StatsReader& read_session)
{
    try {
        io::IArcStream in;
        in.open(path, mode_in, 0);
        std::uint8_t ignored = 0;
        // Skips only the version byte, so read_session starts at the session's own leading byte; a
        // stream that is not usable means read_session never runs.
        if (in.usable() && in.read(ignored))
            read_session(in);
    } catch (const std::exception& failure) {
        // Logged and swallowed, so load_stats_file does not raise even on the partial path where
        // the reader meets the damage.
        error_log() << "The statistics file '" << path << "' stopped reading: " << failure.what() << std::endl;
    }
}

} // namespace

void save_stats_file(const std::string& path, const StatsWriter& write_session, bool previous_whole)
{
    io::OMemFileStream out;
    out << app_version;
    write_session(out);

    SaveOptions options;
    options.backup = true;
    options.previous_whole = previous_whole;
    options.make_folders = true;
    // previous_whole goes to the safe save with backup set, so whether the replaced file becomes
    // the backup follows the caller's judgment of it.
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (!saved)
        raise_save_failure(VELKO_HERE, path, saved);
}

StatsLoad load_stats_file(const std::string& path, const StatsReader& read_session)
{
    // No file: nothing is logged and read_session is not called.
    if (!File::exists(path.c_str()))
        return StatsLoad::missing;
    const Check checked = check_file(path);
    if (checked.whole) {
        read_file(path, read_session);
        return StatsLoad::whole;
    }

    error_log() << "The statistics file '" << path << "' is damaged (" << checked.problem << ")" << std::endl;
    // The damaged file is copied aside before the backup is tried, so it is kept even when the
    // backup is taken.
    keep_damaged_copy(path, "statistics");

    const std::string backup = path + ".bak";
    if (File::exists(backup.c_str())) {
        const Check backup_checked = check_file(backup);
        if (backup_checked.whole) {
            error_log() << "The statistics are read from '" << backup << "'" << std::endl;
            read_file(backup, read_session);
            return StatsLoad::backup;
        }
        error_log() << "The statistics backup '" << backup << "' cannot be read either (" << backup_checked.problem
                    << ")" << std::endl;
    }
    error_log() << "The statistics read from '" << path << "' before the damage are kept" << std::endl;
    // Example: a file cut off inside the keyed records with no whole backup gives read_session the
    // overall record and whatever keyed records precede the cut, as far as the reader gets.
    read_file(path, read_session);
    return StatsLoad::partial;
}

} // namespace velko::game
