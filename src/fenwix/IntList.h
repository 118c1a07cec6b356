#pragma once
// The integer lists of property texts and layout files: numbers separated by any one character.
#include <cstdint>
#include <string_view>
#include <vector>

namespace velko::fenwix {

// Reads a decimal integer (white space before it skipped, an optional sign), then skips exactly one
// character, and again, until a number cannot be read or the text ends: "10;20", "10; 20" and
// "10 20" all give (10, 20), "10;;20" gives (10). A number out of the int32 range ends the list
// without being taken. No locale is involved.
std::vector<std::int32_t> parse_int_list(std::string_view text);

} // namespace velko::fenwix
