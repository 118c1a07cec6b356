#include "base/StringUtils.h"

#include "base/Encoding.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_set>

namespace velko {

// ---- Pooled identifiers -------------------------------------------------------------------

template <class CharT, class Traits>
const CharT* BasicStrDup<CharT, Traits>::intern(const CharT* text, std::size_t length)
{
    if (text == nullptr || length == 0)
        return k_empty;

    struct Pool {
        std::mutex mutex;
        // Views into texts; a deque never moves its elements, so the views stay valid.
        std::unordered_set<View> index = std::unordered_set<View>(100);
        std::deque<std::basic_string<CharT, Traits>> texts;
    };
    // Made on first use, so ids built during static initialisation work; never destroyed,
    // because static objects may hold pooled pointers until the very end.
    static Pool* const pool = new Pool;

    const View key(text, length);
    const std::lock_guard lock(pool->mutex);
    if (const auto it = pool->index.find(key); it != pool->index.end())
        return it->data();
    // Grow first: should that fail, the pool is unchanged.
    pool->index.reserve(pool->index.size() + 1);
    const auto& stored = pool->texts.emplace_back(key);
    pool->index.insert(View(stored));
    return stored.c_str();
}

template class BasicStrDup<char>;
template class BasicStrDup<char16_t>;

// ---- Text conversions ---------------------------------------------------------------------

namespace {

constexpr char k_system_default_char = '?';

bool is_blank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char32_t c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The answer of a failed conversion: -1, with the output emptied.
template <class Text>
int failed(Text& out)
{
    out.clear();
    return -1;
}

// Converts with the function for the code page (1251 and the system's own code page alike); an
// unknown code page, or a result longer than an int can count, fails.
template <class Text, class FromCp1251, class FromUtf8>
int convert_by_code_page(unsigned code_page, Text& out, FromCp1251 from_cp1251, FromUtf8 from_utf8)
{
    Text result;
    switch (code_page) {
    case code_page_ansi:
    case code_page_1251:
        result = from_cp1251();
        break;
    case code_page_utf8:
        result = from_utf8();
        break;
    default:
        return failed(out);
    }
    if (result.size() > static_cast<std::size_t>(INT_MAX))
        return failed(out);
    out = std::move(result);
    return static_cast<int>(out.size());
}

} // namespace

int to_multibyte(std::u16string_view text, std::string& out, unsigned code_page)
{
    return convert_by_code_page(code_page, out,
                                [&] { return utf16_to_cp1251(text, k_system_default_char); },
                                [&] { return utf16_to_utf8(text); });
}

int to_multibyte(const char16_t* text, std::string& out, unsigned code_page)
{
    return text ? to_multibyte(std::u16string_view(text), out, code_page) : failed(out);
}

int to_multibyte(const char16_t* text, std::size_t length, std::string& out, unsigned code_page)
{
    return text || length == 0 ? to_multibyte(std::u16string_view(text, length), out, code_page) : failed(out);
}

int to_wide(std::string_view text, std::u16string& out, unsigned code_page)
{
    return convert_by_code_page(code_page, out,
                                [&] { return cp1251_to_utf16(text); },
                                [&] { return utf8_to_utf16(text); });
}

int to_wide(const char* text, std::u16string& out, unsigned code_page)
{
    return text ? to_wide(std::string_view(text), out, code_page) : failed(out);
}

int to_wide(const char* text, std::size_t length, std::u16string& out, unsigned code_page)
{
    return text || length == 0 ? to_wide(std::string_view(text, length), out, code_page) : failed(out);
}

std::string narrow_string(std::u16string_view text)
{
    // Characters U+0080-U+00FF without a Windows-1251 byte narrow to their own byte: the XML reader
    // widens 8-bit files byte for byte, so text written as Windows-1251 bytes reads back unchanged.
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        char byte;
        if (utf16_char_to_cp1251(unit, byte))
            out += byte;
        else if (unit >= 0x80 && unit <= 0xFF)
            out += static_cast<char>(unit);
        else
            out += '?';
    }
    return out;
}

std::u16string wide_string(std::string_view text)
{
    std::u16string out;
    if (to_wide(text, out, code_page_ansi) < 0)
        return {};
    return out;
}

namespace {

// Windows-1251 lower case for every byte.
constexpr std::array<unsigned char, 256> k_lower_table = [] {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        table[i] = static_cast<unsigned char>(i + 0x20);
    for (int i = 0xC0; i <= 0xDF; ++i)
        table[i] = static_cast<unsigned char>(i + 0x20);
    // The capitals outside the two runs, each with its small letter.
    constexpr std::pair<int, int> k_pairs[] = {
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
        {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
        {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    };
    for (const auto& [upper, lower] : k_pairs)
        table[upper] = static_cast<unsigned char>(lower);
    return table;
}();

} // namespace

char to_lower(char c)
{
    return static_cast<char>(k_lower_table[static_cast<unsigned char>(c)]);
}

void to_lower(std::string& text)
{
    for (char& c : text)
        c = to_lower(c);
}

std::string to_lower_copy(std::string_view text)
{
    std::string out(text);
    to_lower(out);
    return out;
}

// ---- Numbers in text ----------------------------------------------------------------------

void append_xml_escaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

namespace {

bool has_blank_or_control(std::string_view name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

} // namespace

bool xml_attribute_name_keeps(std::string_view name)
{
    return !name.empty() && !has_blank_or_control(name) && name.find('=') == std::string_view::npos;
}

bool xml_element_name_keeps(std::string_view name)
{
    return !name.empty() && !has_blank_or_control(name) && name.front() != '!' && name.front() != '?';
}

std::string int_to_string(std::int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string float_to_string(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// Skips the blanks and the sign before a number as strtol and strtod do; answers whether the sign
// was a minus.
template <class CharT>
bool skip_blanks_and_sign(std::basic_string_view<CharT> text, std::size_t& p)
{
    while (p < text.size() && is_blank(text[p]))
        ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        return text[p++] == '-';
    return false;
}

// Reads an integer at pos the way strtol does (with a 32-bit long), moving pos past it.
template <class CharT>
int read_int(std::basic_string_view<CharT> text, std::size_t& pos)
{
    std::size_t p = pos;
    const bool negative = skip_blanks_and_sign(text, p);
    if (p >= text.size() || !is_digit(text[p]))
        return 0;

    constexpr std::uint64_t k_limit = std::uint64_t{1} << 31; // |INT_MIN|
    std::uint64_t magnitude = 0;
    for (; p < text.size() && is_digit(text[p]); ++p) {
        if (magnitude <= k_limit)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[p] - '0');
    }
    pos = p;
    if (negative)
        return magnitude >= k_limit ? INT_MIN : -static_cast<int>(magnitude);
    return magnitude >= k_limit ? INT_MAX : static_cast<int>(magnitude);
}

// Whether an out-of-range number (the text from_chars matched, without its sign) is too large
// rather than too small: the place of its first significant digit plus its exponent tells.
bool is_overflow(std::string_view number, bool hex)
{
    const auto is_mantissa_digit = [hex](char c) { return hex ? is_hex_digit(c) : is_digit(c); };
    std::size_t p = 0;
    while (p < number.size() && is_mantissa_digit(number[p]))
        ++p;
    const auto integer_digits = static_cast<long long>(p);
    long long position = 0; // power of the base at the first significant digit
    bool found = false;
    for (long long i = 0; i < integer_digits && !found; ++i) {
        if (number[static_cast<std::size_t>(i)] != '0') {
            position = integer_digits - 1 - i;
            found = true;
        }
    }
    if (p < number.size() && number[p] == '.') {
        ++p;
        for (long long j = 0; p < number.size() && is_mantissa_digit(number[p]); ++p, ++j) {
            if (!found && number[p] != '0') {
                position = -(j + 1);
                found = true;
            }
        }
    }
    if (!found)
        return false;
    long long exponent = 0;
    if (p < number.size()) {
        ++p; // 'e' or 'p'
        bool negative = false;
        if (p < number.size() && (number[p] == '+' || number[p] == '-'))
            negative = number[p++] == '-';
        for (; p < number.size() && is_digit(number[p]); ++p) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (number[p] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    return (hex ? position * 4 : position) + exponent > 0;
}

// Reads a decimal or hexadecimal floating-point number at pos as strtod does, moving pos past it.
double read_double(std::string_view text, std::size_t& pos)
{
    std::size_t p = pos;
    const bool negative = skip_blanks_and_sign(text, p);
    const std::string_view rest = text.substr(std::min(p, text.size()));
    // from_chars takes a '-' of its own, which strtod would not after a sign.
    if (rest.empty() || rest[0] == '-' || rest[0] == '+')
        return 0.0;

    bool hex = false;
    std::size_t start = 0;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')
        && (is_hex_digit(rest[2]) || (rest[2] == '.' && rest.size() > 3 && is_hex_digit(rest[3])))) {
        hex = true;
        start = 2;
    }
    double value = 0.0;
    const char* first = rest.data() + start;
    const auto result = std::from_chars(first, rest.data() + rest.size(), value,
                                        hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        const bool overflow = is_overflow(std::string_view(first, result.ptr - first), hex);
        value = overflow ? HUGE_VAL : 0.0;
    }
    pos = p + static_cast<std::size_t>(result.ptr - rest.data());
    return negative ? -value : value;
}

// Rounds to float without leaving the range: beyond the largest float plus half a step is infinity.
float to_float(double value)
{
    constexpr double k_rounds_to_infinity = 0x1.ffffffp+127;
    if (value >= k_rounds_to_infinity)
        return std::numeric_limits<float>::infinity();
    if (value <= -k_rounds_to_infinity)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Reads count numbers: the first at the start, each further one just after the next ';'.
template <class T, std::size_t N, class Reader>
std::array<T, N> read_list(std::string_view text, Reader read)
{
    std::array<T, N> values{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t after = pos;
        values[i] = read(text, after);
        const std::size_t separator = text.find(';', after);
        pos = separator == std::string_view::npos ? text.size() : separator + 1;
    }
    return values;
}

} // namespace

int int_from_str(std::string_view text)
{
    std::size_t pos = 0;
    return read_int(text, pos);
}

int int_from_str(std::u16string_view text)
{
    std::size_t pos = 0;
    return read_int(text, pos);
}

double double_from_str(std::string_view text)
{
    std::size_t pos = 0;
    return read_double(text, pos);
}

bool double_from_str(std::string_view text, double& value)
{
    std::size_t pos = 0;
    const double read = read_double(text, pos);
    if (pos == 0)
        return false;
    value = read;
    return true;
}

bool hex_from_str(std::string_view text, std::uint32_t& value)
{
    std::size_t p = 0;
    const bool negative = skip_blanks_and_sign(text, p);
    if (p + 2 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')
        && is_hex_digit(text[p + 2]))
        p += 2;
    if (p >= text.size() || !is_hex_digit(text[p]))
        return false;
    std::uint32_t result = 0;
    for (; p < text.size() && is_hex_digit(text[p]); ++p) {
        const char c = text[p];
        const std::uint32_t digit = is_digit(c) ? std::uint32_t(c - '0') : std::uint32_t((c | 0x20) - 'a' + 10);
        result = result << 4 | digit;
    }
    value = negative ? 0u - result : result;
    return true;
}

std::pair<int, int> parse_int_pair(std::string_view text)
{
    const auto values = read_list<int, 2>(text, read_int<char>);
    return {values[0], values[1]};
}

math::Vector2 vector2f_from_str(std::string_view text)
{
    const auto values = read_list<double, 2>(text, read_double);
    return {to_float(values[0]), to_float(values[1])};
}

std::array<int, 3> rgb_from_str(std::string_view text)
{
    return read_list<int, 3>(text, read_int<char>);
}

// ---- Two-dimensional helpers --------------------------------------------------------------

namespace math {

int sign(float value)
{
    if (value == 0.0f)
        return 0;
    return value > 0.0f ? 1 : -1;
}

Vector2 Line2::unit_direction() const
{
    const float length_squared = direction.x * direction.x + direction.y * direction.y;
    // No direction has no unit vector: (0, 0) rather than two NaNs that would spread into positions.
    if (length_squared == 0.0f)
        return {0.0f, 0.0f};
    const float k = 1.0f / std::sqrt(length_squared);
    return {direction.x * k, direction.y * k};
}

bool intersect_lines(const Line2& a, const Line2& b, Vector2& point)
{
    const float e = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::fabs(e) < 0.000001f)
        return false;
    const float t = (a.direction.x * (a.point.y - b.point.y) - a.direction.y * (a.point.x - b.point.x)) / e;
    point = {b.point.x + t * b.direction.x, b.point.y + t * b.direction.y};
    return true;
}

} // namespace math

} // namespace velko
