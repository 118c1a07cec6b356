#pragma once
// The statistics file "saves\stats.dat": the object stream header, the application's version byte
// 0, then the session's part, which the caller reads and writes (Session::read_statistics and
// Session::write_statistics: u8 0, the overall record, u32 N, N keyed records).
//
// It is saved whole through the safe save, so a failed write leaves the previous file as it was; the
// replaced file is kept as "<file>.bak" when it read whole. A damaged file is logged with its path and
// kept as "<file>.bad"; the statistics then come from "<file>.bak" when that reads whole, else they
// are what the damaged file gave before the damage. Main thread only.
#include <functional>
#include <string>

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game {

using StatsWriter = std::function<void(io::OStream&)>;
using StatsReader = std::function<void(io::IStream&)>;

// Raises io::Failure naming the path when the file cannot be written. previous_whole: the file being
// replaced read whole (or is missing), so that it may become the backup.
void save_stats_file(const std::string& path, const StatsWriter& write_session, bool previous_whole);

// How a load went.
enum class StatsLoad {
    missing,  // no file: nothing read
    whole,    // the file read whole
    backup,   // the file was damaged; the backup read whole and was taken
    partial,  // the file was damaged and no whole backup: what it gave before the damage was taken
};

// Reads the file into the caller's state with read_session, called once at most, with the stream
// placed after the application's version byte; never raises.
StatsLoad load_stats_file(const std::string& path, const StatsReader& read_session);

} // namespace velko::game
