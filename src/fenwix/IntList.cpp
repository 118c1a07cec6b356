#include "fenwix/IntList.h"

#include <charconv>

namespace velko::fenwix {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skip_blanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_blank(text[at]))
        ++at;
    return at;
}

// The number at (blanks before it skipped), at moved past it; false, at and value untouched, when
// none stands there or it leaves the int32 range.
bool read_number(std::string_view text, std::size_t& at, std::int32_t& value)
{
    std::size_t start = skip_blanks(text, at);
    // from_chars takes a minus sign but not a plus.
    if (start + 1 < text.size() && text[start] == '+' && is_digit(text[start + 1]))
        ++start;
    std::int32_t number = 0;
    const std::from_chars_result read = std::from_chars(text.data() + start, text.data() + text.size(), number);
    if (read.ec != std::errc())
        return false;
    value = number;
    at = std::size_t(read.ptr - text.data());
    return true;
}

} // namespace

std::vector<std::int32_t> parse_int_list(std::string_view text)
{
    std::vector<std::int32_t> numbers;
    std::size_t at = 0;
    std::int32_t number = 0;
    while (at < text.size() && read_number(text, at, number)) {
        numbers.push_back(number);
        ++at;  // the separator, whatever it is (past the end when the text ends)
    }
    return numbers;
}

std::size_t parse_skin_int_list(std::string_view text, std::span<std::int32_t> numbers)
{
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < numbers.size()) {
        if (count > 0) {
            at = skip_blanks(text, at);
            if (at == text.size())
                break;
            ++at;  // the separator
        }
        if (!read_number(text, at, numbers[count]))
            break;
        ++count;
    }
    return count;
}

} // namespace velko::fenwix
