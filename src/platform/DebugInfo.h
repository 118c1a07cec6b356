#pragma once
// What a crash report learns about a program beyond its own records: code addresses of a living
// process resolved to functions, source files and lines through the debugging information of its
// modules (the modules are found through /proc/<pid>/maps), and the running system's name.
#include <cstdint>
#include <memory>
#include <string>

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

// The running system as one line's text: kernel name, release, version and machine, separated by
// blanks ("Linux 6.1.0-18-amd64 #1 SMP ... x86_64"); empty when unknown.
std::string system_version_text();

} // namespace platform
