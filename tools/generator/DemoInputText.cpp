/*
 * Turns problems in input texts into exceptions that name the file and line, and parses a whole
 * text as a finite float by the same path.
 */
#include "DemoInputText.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace seekscape::demo {

void fail_at(const std::filesystem::path& file, int line, const std::string& message)
{
    throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + message);
}

float parse_number(const std::filesystem::path& file, int line, const std::string& text)
{
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Trailing characters ("1.5x" stops at 'x'), empty text and parsed "inf" or "nan" all fail
    // here.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        fail_at(file, line, "\"" + text + "\" is not a number");
    return value;
}

} // namespace seekscape::demo
