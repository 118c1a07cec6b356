// The program's entry point.
#include <ostream>

#include "base/Log.h"
#include "framework/app/CrashReporter.h"
#include "shell/GameMain.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv)
{
    // Started again by a crash of this program: it shows the report and ends.
    Zest::RunCrashViewerIfAsked();
    platform::set_command_line(argc, argv);
    // Until the start-up has tried the single-instance lock the lines wait in memory: a start that
    // hands over to a running game must not rename that game's log away under it.
    velko::hold_log_file();
    velko::Logger log_info("Seekscape", velko::Logger::info_flag);
    log_info << "Seekscape starting" << std::endl;
    const int status = velko::game::run_game();
    log_info << "Seekscape ends" << (status != 0 ? " after a failure" : "") << std::endl;
    return status;
}
