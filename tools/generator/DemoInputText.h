#pragma once
// Reading the generator's input texts: every error names the file and the line.
#include <filesystem>
#include <string>

namespace seekscape::demo {

// Throws "<file>:<line>: <message>".
[[noreturn]] void fail_at(const std::filesystem::path& file, int line, const std::string& message);

// The whole text as a finite number; otherwise fails at the line with "\"<text>\" is not a number".
float parse_number(const std::filesystem::path& file, int line, const std::string& text);

} // namespace seekscape::demo
