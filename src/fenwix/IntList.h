#pragma once
// The integer lists of texts: numbers read without the locale, each after optional blanks and with an
// optional sign, by two separator rules. A number out of the int32 range ends a list without being
// taken.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velko::fenwix {

// Property texts and layout files: after each number exactly one character is skipped, whatever it
// is, until a number cannot be read or the text ends: "10;20", "10; 20" and "10 20" all give
// (10, 20), "10;;20" gives (10).
std::vector<std::int32_t> parse_int_list(std::string_view text);

// Skin values: between two numbers exactly one non-blank character, optional blanks before it, so
// "10 20" gives 10 alone (the "2" is taken as the separator). Fills numbers from the front and
// returns how many were read.
std::size_t parse_skin_int_list(std::string_view text, std::span<std::int32_t> numbers);

} // namespace velko::fenwix
