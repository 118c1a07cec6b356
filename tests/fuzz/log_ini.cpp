// The log settings file beside the program, read into the channel records.
#include "FuzzTarget.h"
#include "base/Log.h"
#include "base/LogIni.h"

namespace {

fuzz::Outcome read_settings(fuzz::Input input)
{
    fuzz::write_program_file(velko::log_ini_name(), input.view());
    velko::detail::read_log_ini();
    // The records the file named go again, so that they do not pile up from input to input; the
    // logs stay off.
    velko::detail::reset_logging_for_tests();
    ++velko::channel_levels("!").suspension;
    return fuzz::Outcome::read;
}


std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    return {{"channels.log.ini", "; the log settings\n[*]\nerror = 5\nwarning + 2\n[velko.io]\ninfo - 1\n// off\n[!]\n*\n"},
            {"levels.log.ini", "[game.logic]\n= 3\n# skipped\n[*]\nerror * warning = 0 info = 10\n"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_settings)
SEEKSCAPE_FUZZ_SEEDS(seeds)
