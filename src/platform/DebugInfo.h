#pragma once
// What a crash report learns about a program beyond its own records: code addresses of a living
// process resolved to functions, source files and lines through the debugging information of its
// modules (the modules are found through /proc/<pid>/maps), and the running system's name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SourceLocation {
    // The function holding the address (demangled where it is a C++ name) and the address's
    // distance from its start; empty when no symbol covers it.
    std::string function;
    std::uint64_t function_offset = 0;
    // The source file and line of the code at the address, and the address's distance from the
    // line's first instruction; an empty file when the module has no line information.
    std::string file;
    int line = 0;
    std::uint64_t line_offset = 0;
};

// The modules of one process, read once; the process must stay alive while it is used.
class ProcessDebugInfo {
public:
    explicit ProcessDebugInfo(int process_id);
    ~ProcessDebugInfo();
    ProcessDebugInfo(const ProcessDebugInfo&) = delete;
    ProcessDebugInfo& operator=(const ProcessDebugInfo&) = delete;

    // Whether the process's modules could be read.
    bool ok() const;
    // Looks address up; return_address: the address follows a call (the call's own instruction,
    // one byte before, is looked up, so that a call ending a function finds that function).
    // False when no module holds the address.
    bool resolve(std::uint64_t address, bool return_address, SourceLocation& where);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A crashed thread as its dump keeps it.
struct CrashedThread {
    std::uint64_t thread_id = 0;
    // The general registers, in the machine context's order (see FaultInfo in Signals.h).
    std::vector<std::uint64_t> registers;
    // The frames' addresses: the faulting instruction, then return addresses.
    std::vector<std::uint64_t> frames;
    // Memory kept with the dump (the thread's stack from the stack pointer up).
    struct Memory {
        std::uint64_t address = 0;
        std::string bytes;
    };
    std::vector<Memory> memory;
    // The process's memory map (the text of /proc/<pid>/maps), naming the modules and their places.
    std::string maps;
    // The crashed process while it still lives, waiting: memory the dump does not keep is read from
    // it. 0: the dump's memory alone.
    int process_id = 0;
};

// One parameter of a frame's function.
struct ParameterDescription {
    // The type's name, one "*" per pointer or reference level, a blank and the parameter's name:
    // "int count", "char* label".
    std::string text;
    // The outermost value first (the parameter's own), then the values reached through its
    // pointers; none where the parameter's place cannot be worked out at the frame's address.
    std::vector<std::string> values;
};

struct FrameDescription {
    // The function's qualified name, without its parameters' list ("crash_test::read_through");
    // empty when nothing covers the address.
    std::string function;
    std::vector<ParameterDescription> parameters;
};

// Describes every frame of the thread, one entry per address of thread.frames, through the
// debugging information of the modules its memory map names (the files must still be there).
// Parameter values are read where their place is a register, or memory at a register's or the
// frame's base's distance, and that memory is kept (or readable in the living process).
std::vector<FrameDescription> describe_crashed_frames(const CrashedThread& thread);

// The running system as one line's text: kernel name, release, version and machine, separated by
// blanks ("Linux 6.1.0-18-amd64 #1 SMP ... x86_64"); empty when unknown.
std::string system_version_text();

} // namespace platform
