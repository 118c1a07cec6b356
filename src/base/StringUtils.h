#pragma once
// Small helpers used everywhere: pooled identifier strings, conversions between narrow
// (Windows-1251), wide (UTF-16) and UTF-8 text, letter case, the number lists of the data files
// ("10;20", "255;128;0") and a few two-dimensional float operations.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velko {

// ---- Pooled identifiers -------------------------------------------------------------------

// An identifier text kept once in a process-wide pool: equal texts share one pointer, so
// equality and copies cost one pointer operation. Pooled texts are never freed, so the
// pointer stays valid for the whole run (static destructors included). Creating a value
// locks the pool, so ids may be made from any thread.
template <class CharT, class Traits = std::char_traits<CharT>>
class BasicStrDup {
public:
    using View = std::basic_string_view<CharT, Traits>;

    BasicStrDup() noexcept : m_text(k_empty) {}
    // A null text counts as empty.
    BasicStrDup(const CharT* text, std::size_t length) : m_text(intern(text, length)) {}
    explicit BasicStrDup(const CharT* text)
        : m_text(text ? intern(text, Traits::length(text)) : k_empty) {}
    explicit BasicStrDup(View text) : m_text(intern(text.data(), text.size())) {}

    const CharT* c_str() const noexcept { return m_text; }
    // Up to the first NUL: a pooled text with embedded NULs still has its own pointer.
    View view() const noexcept { return View(m_text); }
    std::basic_string<CharT, Traits> str() const { return std::basic_string<CharT, Traits>(view()); }
    bool empty() const noexcept { return Traits::eq(m_text[0], CharT()); }

    friend bool operator==(const BasicStrDup& a, const BasicStrDup& b) noexcept
    {
        return a.m_text == b.m_text;
    }
    // Orders by text, byte by byte (a prefix first), so ordered containers are deterministic.
    friend auto operator<=>(const BasicStrDup& a, const BasicStrDup& b) noexcept
    {
        return a.view() <=> b.view();
    }

private:
    static constexpr CharT k_empty[1] = {};

    static const CharT* intern(const CharT* text, std::size_t length);

    const CharT* m_text;
};

extern template class BasicStrDup<char>;
extern template class BasicStrDup<char16_t>;

using PooledString = BasicStrDup<char>;

// ---- Text conversions ---------------------------------------------------------------------

// Code pages known to to_multibyte and to_wide. The system's ANSI page is Windows-1251 here.
inline constexpr unsigned code_page_ansi = 0;
inline constexpr unsigned code_page_1251 = 1251;
inline constexpr unsigned code_page_utf8 = 65001;

// Wide text into out in the code page; returns the byte count (no terminating NUL counted), or -1
// (out cleared) for an unknown code page or a null text. For Windows-1251 every UTF-16 unit
// without a byte becomes '?', the system's default character.
int to_multibyte(std::u16string_view text, std::string& out, unsigned code_page = code_page_ansi);
int to_multibyte(const char16_t* text, std::string& out, unsigned code_page = code_page_ansi);
int to_multibyte(const char16_t* text, std::size_t length, std::string& out,
                 unsigned code_page = code_page_ansi);

// Narrow text in the code page into out; returns the count of UTF-16 units, or -1 (out cleared).
int to_wide(std::string_view text, std::u16string& out, unsigned code_page = code_page_ansi);
int to_wide(const char* text, std::u16string& out, unsigned code_page = code_page_ansi);
int to_wide(const char* text, std::size_t length, std::u16string& out, unsigned code_page = code_page_ansi);

// Wide text in the ANSI code page; empty when the conversion fails.
std::string narrow_string(std::u16string_view text);
// Narrow text from the ANSI code page.
std::u16string wide_string(std::string_view text);

// Windows-1251 lower case: ASCII and the Cyrillic capitals; every other byte is kept.
char to_lower(char c);
void to_lower(std::string& text);
std::string to_lower_copy(std::string_view text);

// ---- Numbers in text ----------------------------------------------------------------------

// Appends text with the four characters that would end an XML value or name early written as the
// entities the XML reader decodes (&amp; &lt; &gt; &quot;); other text is appended as it is.
void append_xml_escaped(std::string& out, std::string_view text);
// Whether a name written escaped reads back as the same name: a blank or a control character
// would end or split any name, "=" an attribute's, and a leading "!" or "?" make a comment or an
// instruction of an element. Names a damaged file holds may fail these.
bool xml_attribute_name_keeps(std::string_view name);
bool xml_element_name_keeps(std::string_view name);

std::string int_to_string(std::int32_t value);
// The shortest text that reads back as the value, without the locale (numbers in errors as the
// files write them).
std::string float_to_string(float value);

// As the C library reads numbers, but independent of the locale: leading blanks, an optional
// sign, then as many characters as fit; 0 when no digits come. Integers out of range saturate.
int int_from_str(std::string_view text);
int int_from_str(std::u16string_view text);
// Decimal, hexadecimal ("0x1.8p1"), "inf" and "nan" forms; out of range gives +-HUGE_VAL or 0.
double double_from_str(std::string_view text);
// The same, but false (value unchanged) when no number starts the text.
bool double_from_str(std::string_view text, double& value);
// A hexadecimal number as the C library scans one: leading blanks, an optional sign, an optional
// "0x", then digits, wrapping in 32 bits. False (value unchanged) when no digit comes.
bool hex_from_str(std::string_view text, std::uint32_t& value);

namespace math {

// Two floats, x then y (the layout of a float point).
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    Vector2 operator+(const Vector2& other) const { return {x + other.x, y + other.y}; }
    Vector2 operator-(const Vector2& other) const { return {x - other.x, y - other.y}; }
    bool operator==(const Vector2& other) const { return x == other.x && y == other.y; }
    // A NaN component counts as different.
    bool operator!=(const Vector2& other) const { return !(*this == other); }
};

// A float rectangle from its top-left corner (x0, y0) to its bottom-right one (x1, y1).
struct Rect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    // The left and top edges belong to the rectangle, the right and bottom ones do not.
    bool contains(const Vector2& point) const
    {
        return x0 <= point.x && point.x < x1 && y0 <= point.y && point.y < y1;
    }
};

// 0 for either zero, 1 for positive, -1 for negative and for NaN.
int sign(float value);

// A line through point with the given direction (of any length).
struct Line2 {
    Vector2 point;
    Vector2 direction;

    // The direction scaled to length 1 (one reciprocal square root, two products); (0, 0) for a
    // zero direction.
    Vector2 unit_direction() const;
};

// False when the lines are (nearly) parallel; otherwise true and the crossing point.
// Single-precision arithmetic in a fixed order, so results match bit for bit everywhere.
bool intersect_lines(const Line2& a, const Line2& b, Vector2& point);

} // namespace math

// Number lists: each number is read from the start of the text or from just after the next ";";
// text after a number up to the ";" is ignored and a missing number reads as 0.
std::pair<int, int> parse_int_pair(std::string_view text);
// Each number read as a double and stored as float.
math::Vector2 vector2f_from_str(std::string_view text);
std::array<int, 3> rgb_from_str(std::string_view text);

} // namespace velko

template <class CharT, class Traits>
struct std::hash<velko::BasicStrDup<CharT, Traits>> {
    std::size_t operator()(const velko::BasicStrDup<CharT, Traits>& value) const noexcept
    {
        return std::hash<const CharT*>()(value.c_str());
    }
};
