#pragma once
// The crash handler. When a processor fault (a bad memory access, a division by zero, an illegal
// instruction) ends the program, it writes the faulting thread's call stack to the log and a small
// dump file named after the program, then passes the signal on to the handler that was in place
// before it, or to the system's default action. It is installed during static initialisation.
//
// Everything the handler needs is prepared at installation (the dump's places, the unwinder), so
// that at crash time it allocates nothing and takes no lock of ours. Only the first crashing thread
// writes; others wait until it is done.
#include <string>
#include <vector>

namespace platform {
struct FaultInfo;
}

namespace velko {

// Installs the handler over whatever is in place now, which then gets the signal after it, and
// prepares the dump's places anew.
void install_crash_handler();

// The dump's file name: the program file's name without folder and extension, plus ".dmp";
// "minidump.dmp" when the program's path is unknown.
std::string dump_file_name();

// Writes the stack of the fault's thread as text to the descriptor: a line end, "CallStack:", two
// line ends, then one line per frame, the symbol's name (mangled) or the address as 0x and 16
// upper-case hexadecimal digits, followed by "();", and a final line end. Parameters are not
// written: nothing inside a signal handler can read them. Safe inside a signal handler.
void CallStack(int fd, const platform::FaultInfo& fault);

// Writes the fault's dump (format in CrashHandler.cpp) in the first prepared place that takes it,
// keeping the dump found there as "<name>.prev.dmp". Returns whether it was written whole. Safe
// inside a signal handler.
bool write_minidump(const platform::FaultInfo& fault);

namespace detail {
// For tests: prepares the dump's places again, after the program path or the user's folders changed.
void prepare_crash_paths_for_tests();
// The system paths the dump is written to, in the order they are tried.
std::vector<std::string> crash_dump_paths();
} // namespace detail

} // namespace velko
