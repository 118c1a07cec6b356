#pragma once
// The process's command line as main received it, kept for the application, which reads it during
// its start-up.
#include <string>
#include <vector>

namespace platform {

// Keeps argv[1..argc-1]; argv[0], the program, is left out.
void set_command_line(int argc, const char* const* argv);
// The arguments after the program name (UTF-8); empty until set_command_line.
std::vector<std::string> command_line();

} // namespace platform
