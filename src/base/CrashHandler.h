#pragma once
// The crash handler. When a processor fault (a bad memory access, a division by zero, an illegal
// instruction) ends the program, it writes a small dump file named after the program and the
// faulting thread's call stack to the log, then passes the signal on to the handler that was in
// place before it, or to the system's default action. It is installed during static initialisation.
//
// Everything the handler needs is prepared at installation (the dump's places, the unwinder), so
// that at crash time it allocates nothing and takes no lock of ours. Only the first crashing thread
// writes; others wait until it is done.
//
// The call stack with the frames' parameters needs the modules' debugging information, which
// nothing inside a signal handler can read: the handler starts the program once more, which reads
// the dump just written (and the waiting process's memory) and writes the text to the log. When
// that fails, or no dump could be written, the handler writes the frames' names alone (CallStack).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DebugInfo.h"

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
// written: nothing inside a signal handler can read them (call_stack_text does, from the dump).
// Safe inside a signal handler.
void CallStack(int fd, const platform::FaultInfo& fault);

// Writes the fault's dump (format in CrashHandler.cpp) in the first prepared place that takes it,
// keeping the dump found there as "<name>.prev.dmp". Returns whether it was written whole. Safe
// inside a signal handler.
bool write_minidump(const platform::FaultInfo& fault);

// A dump read back, of any version written so far.
struct CrashDump {
    std::uint32_t version = 0;
    std::int32_t signal = 0;
    std::int32_t code = 0;
    std::uint64_t address = 0;
    std::uint64_t thread_id = 0;
    std::vector<std::uint64_t> registers;
    std::vector<std::uint64_t> frames;
    // The faulting thread's stack (none in dumps of version 1).
    std::vector<platform::CrashedThread::Memory> memory;
    std::string maps;
};

// Reads a dump from its bytes; false, with what is wrong in error, when they are none.
bool read_dump(const std::string& bytes, CrashDump& dump, std::string& error);
// The same from a file (system path); the error names the file.
bool read_dump_file(const std::string& path, CrashDump& dump, std::string& error);

// The dump's call stack as CallStack writes it, each frame with its function's parameters between
// the brackets, separated by ", ": the type's name with one "*" per pointer level, a blank and the
// parameter's name; then, where its place can be read, " = " and its value, and "(" the value it
// points to ")" for a pointer:
//   crash_test::fill(int count = 3, char* label = 0x00007FFC1A2B3C40("key"), int* out = 0x00000000000042A8(<bad ptr>));
// A parameter whose place cannot be worked out (no debugging information for it, kept in a register
// the frame does not keep, in memory the dump does not hold) shows its type and name alone. The
// modules the dump's map names are read for their debugging information. process_id: the crashed
// process while it lives, whose memory is read where the dump's is not; 0 for the dump's alone.
std::string call_stack_text(const CrashDump& dump, int process_id = 0);

namespace detail {
// For tests: prepares the dump's places again, after the program path or the user's folders changed.
void prepare_crash_paths_for_tests();
// The system paths the dump is written to, in the order they are tried.
std::vector<std::string> crash_dump_paths();
} // namespace detail

} // namespace velko
