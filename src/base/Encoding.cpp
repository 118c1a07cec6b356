/*
 * Converts text between Windows-1251 bytes, UTF-16 and UTF-8. Bytes 0x00..0x7F and 0xC0..0xFF map
 * by arithmetic, and 0x80..0xBF go through a 64-entry table, which is also sorted at compile time
 * into a reverse table for the way back. The Unicode conversions decode one code point at a time
 * and re-encode it, with U+FFFD where input is ill-formed. utf8_to_cp1251 chains the UTF-8 decoder
 * with the reverse lookup instead.
 */
#include "base/Encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace velko {

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F and 0x00..0x7F are ASCII.
constexpr std::array<char16_t, 64> k_high_specials = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98 (0x98 is undefined)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

struct ReverseEntry {
    char16_t unit;
    unsigned char byte;
};

// The specials sorted by unit, for a binary search; the other ranges are computed.
constexpr std::array<ReverseEntry, 64> k_reverse_specials = [] {
    // Entry i starts as table unit i with byte 0x80 + i, so each unit keeps its own byte through
    // the sort. The lambda runs at compile time, which needs C++20's constexpr std::sort.
    std::array<ReverseEntry, 64> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {k_high_specials[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(table.begin(), table.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.unit < b.unit; });
    return table;
}();

constexpr char32_t k_replacement = 0xFFFD;

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reads one code point from UTF-8 at text[pos], advancing pos. An ill-formed sequence yields
// *malformed = true and consumes only its longest valid-looking prefix (at least one byte),
// so that one bad byte never swallows the good character after it.
char32_t decode_utf8(std::string_view text, std::size_t& pos, bool& malformed)
{
    // Example: C3 A9 has lead 0xC3 and one trail byte, so c = 0x03, then (0x03 << 6) | 0x29 =
    // U+00E9, and pos moves by two. For C3 41 the trail byte 0x41 is outside 0x80..0xBF: U+FFFD is
    // returned with pos past 0xC3 only, so the next call reads 'A'.
    const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte_at(pos++);
    malformed = false;
    if (lead < 0x80)
        return lead;

    int trail_count = 0;
    // These bounds apply to the first trail byte only; later ones always take 0x80..0xBF.
    // Narrowing them after leads 0xE0, 0xED, 0xF0 and 0xF4 rejects overlongs, encoded surrogates
    // and values above U+10FFFF.
    unsigned char second_min = 0x80, second_max = 0xBF;
    char32_t c = 0;
    // Leads start at 0xC2 because 0xC0 and 0xC1 could only encode ASCII in two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail_count = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail_count = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            second_min = 0xA0; // overlong
        else if (lead == 0xED)
            second_max = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail_count = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            second_min = 0x90; // overlong
        else if (lead == 0xF4)
            second_max = 0x8F; // above U+10FFFF
    } else {
        malformed = true; // stray continuation byte, overlong lead 0xC0/0xC1, or 0xF5..0xFF
        return k_replacement;
    }

    for (int i = 0; i < trail_count; ++i) {
        // A run cut short by the end of the text is malformed; pos stays at the end, so the
        // caller's loop stops.
        if (pos >= text.size()) {
            malformed = true;
            return k_replacement;
        }
        const unsigned char b = byte_at(pos);
        const unsigned char lo = i == 0 ? second_min : 0x80;
        const unsigned char hi = i == 0 ? second_max : 0xBF;
        if (b < lo || b > hi) {
            malformed = true;
            return k_replacement;
        }
        c = (c << 6) | (b & 0x3F);
        ++pos;
    }
    return c;
}

// Reads one code point from UTF-16; an unpaired surrogate yields U+FFFD.
char32_t decode_utf16(std::u16string_view text, std::size_t& pos)
{
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate followed
    // by anything else yields U+FFFD and leaves the next unit unread.
    const char32_t unit = text[pos++];
    if (is_high_surrogate(unit)) {
        if (pos < text.size() && is_low_surrogate(text[pos])) {
            const char32_t low = text[pos++];
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        return k_replacement;
    }
    if (is_low_surrogate(unit))
        return k_replacement;
    return unit;
}

// Encodes one code point in one to four bytes; the decoders here never pass a value above
// U+10FFFF. Example: U+0415 is below 0x800, giving 0xC0 | 0x10 = 0xD0 and 0x80 | 0x15 = 0x95.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points above U+FFFF become a pair: U+1F600 less 0x10000 is 0xF600, whose top ten bits give
// 0xD83D and low ten bits 0xDE00.
void append_utf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

// Example: byte 0xC5 gives 0x0410 + 5 = U+0415; bytes 0x80..0xBF index the table at byte - 0x80.
char16_t cp1251_char_to_utf16(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return static_cast<char16_t>(0x0410 + (byte - 0xC0));
    return k_high_specials[byte - 0x80];
}

// Reverses cp1251_char_to_utf16. ASCII and U+0410..U+044F are mapped by arithmetic (U+0415 gives
// 0xC5), and anything else by binary search of the sorted reverse table. byte is written only on
// success.
bool utf16_char_to_cp1251(char16_t unit, char& byte)
{
    if (unit < 0x80) {
        byte = static_cast<char>(unit);
        return true;
    }
    if (unit >= 0x0410 && unit <= 0x044F) {
        byte = static_cast<char>(0xC0 + (unit - 0x0410));
        return true;
    }
    const auto it = std::lower_bound(k_reverse_specials.begin(), k_reverse_specials.end(), unit,
                                     [](const ReverseEntry& e, char16_t u) { return e.unit < u; });
    if (it == k_reverse_specials.end() || it->unit != unit)
        return false;
    byte = static_cast<char>(it->byte);
    return true;
}

bool fits_cp1251(std::u16string_view text)
{
    char byte = 0;
    return std::all_of(text.begin(), text.end(), [&byte](char16_t unit) { return utf16_char_to_cp1251(unit, byte); });
}

std::u16string cp1251_to_utf16(std::string_view text)
{
    std::u16string out;
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = cp1251_char_to_utf16(static_cast<unsigned char>(text[i]));
    return out;
}

std::string utf16_to_cp1251(std::u16string_view text, char default_char, bool* lossless)
{
    std::string out;
    // One byte per unit, each unit looked up alone, so a surrogate pair becomes two default_char
    // bytes.
    out.resize(text.size());
    bool all_mapped = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!utf16_char_to_cp1251(text[i], out[i])) {
            out[i] = default_char;
            all_mapped = false;
        }
    }
    if (lossless)
        *lossless = all_mapped;
    return out;
}

std::string cp1251_to_utf8(std::string_view text)
{
    std::string out;
    // Only a lower bound: bytes above 0x7F take two or three UTF-8 bytes.
    out.reserve(text.size());
    for (const char byte : text)
        append_utf8(out, cp1251_char_to_utf16(static_cast<unsigned char>(byte)));
    return out;
}

std::string utf8_to_cp1251(std::string_view text, char default_char, bool* lossless)
{
    std::string out;
    out.reserve(text.size());
    bool all_mapped = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool malformed = false;
        const char32_t c = decode_utf8(text, pos, malformed);
        char byte = default_char;
        // A code point above U+FFFF cannot be narrowed to one unit, so it becomes default_char
        // like a malformed run; each malformed run yields one default_char.
        if (malformed || c > 0xFFFF || !utf16_char_to_cp1251(static_cast<char16_t>(c), byte)) {
            byte = default_char;
            all_mapped = false;
        }
        out += byte;
    }
    if (lossless)
        *lossless = all_mapped;
    return out;
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
        append_utf8(out, decode_utf16(text, pos));
    return out;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool malformed = false;
        // The malformed flag goes unused here because decode_utf8 has already returned U+FFFD for
        // the run.
        append_utf16(out, decode_utf8(text, pos, malformed));
    }
    return out;
}

} // namespace velko
