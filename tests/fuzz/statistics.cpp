// The statistics file ("saves\stats.dat") through its loader, the session's part read as the session
// reads it into fresh records. What was read is saved through the game's writer, loaded again and
// saved once more: the two files must be the same bytes.
#include <cstdint>

#include "FuzzTarget.h"
#include "base/Stream.h"
#include "campaign/GameStatistics.h"
#include "shell/StatsFile.h"

namespace {

namespace core = velko::game::core;
namespace io = velko::io;

struct SessionPart {
    core::GameStatistics overall;
    core::StatisticsMap keyed;

    // As the session reads and writes its part.
    void read(io::IStream& in)
    {
        std::uint8_t ignored = 0;
        if (!in.read(ignored))
            return;
        overall.read(in);
        if (in.usable())
            core::read_statistics_map(in, keyed);
    }
    void write(io::OStream& out) const
    {
        out << std::uint8_t{0};
        overall.write(out);
        core::write_statistics_map(out, keyed);
    }
};

SessionPart load(const std::string& path, velko::game::StatsLoad& outcome)
{
    SessionPart part;
    outcome = velko::game::load_stats_file(path, [&part](io::IStream& in) { part.read(in); });
    return part;
}

fuzz::Outcome read_statistics(fuzz::Input input)
{
    const std::string path = fuzz::write_file("saves/stats.dat", input.view());
    velko::game::StatsLoad outcome{};
    SessionPart part = load(path, outcome);
    fuzz::check(outcome != velko::game::StatsLoad::missing, "an existing statistics file was missed");
    part.overall.accumulate_time(2.5f);

    const std::string first = fuzz::work_folder() + "again/stats.dat";
    velko::game::save_stats_file(first, [&part](io::OStream& out) { part.write(out); }, true);
    SessionPart again = load(first, outcome);
    fuzz::check(outcome == velko::game::StatsLoad::whole, "a statistics file written does not read whole");
    // Compared as bytes: a time read from a file may be no number, which equals nothing.
    const std::string second = fuzz::work_folder() + "second/stats.dat";
    velko::game::save_stats_file(second, [&again](io::OStream& out) { again.write(out); }, true);
    fuzz::check(fuzz::read_file(second) == fuzz::read_file(first), "a statistics file written twice differs");
    return outcome == velko::game::StatsLoad::whole ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    SessionPart part;
    part.overall.set_counter(4);
    part.overall.accumulate_time(75.25f);
    core::GameStatistics level;
    level.set_counter(2);
    level.accumulate_time(12.0f);
    part.keyed["0;0"] = level;
    part.keyed["\xc8\xe3\xee\xf0\xfc"] = core::GameStatistics();
    const std::string path = fuzz::work_folder() + "saves/stats.dat";
    velko::game::save_stats_file(path, [&part](io::OStream& out) { part.write(out); }, true);
    return {fuzz::file_seed("stats.dat", path)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_statistics)
SEEKSCAPE_FUZZ_SEEDS(seeds)
