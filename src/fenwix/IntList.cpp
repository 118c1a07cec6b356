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

} // namespace

std::vector<std::int32_t> parse_int_list(std::string_view text)
{
    std::vector<std::int32_t> numbers;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end) {
        while (at != end && is_blank(*at))
            ++at;
        // from_chars takes a minus sign but not a plus.
        if (at != end && *at == '+' && end - at > 1 && is_digit(at[1]))
            ++at;
        std::int32_t number = 0;
        const std::from_chars_result read = std::from_chars(at, end, number);
        if (read.ec != std::errc())
            break;
        numbers.push_back(number);
        at = read.ptr;
        if (at != end)
            ++at;  // the separator, whatever it is
    }
    return numbers;
}

} // namespace velko::fenwix
