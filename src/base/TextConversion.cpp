/*
 * Converts between narrow and wide strings byte for byte, maps ASCII case, trims white space,
 * searches without regard to case, parses integers, decimals and hexadecimal text, and decodes XML
 * entities. Templates in the unnamed namespace hold the logic once for both char and char16_t. The
 * public functions are thin wrappers over those templates, or work alone. No state is shared and
 * no call order matters. The parsers set their output to 0 before any check, so every failure
 * leaves 0 behind.
 */
#include "base/TextConversion.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zest {

namespace {

// These are the six white-space characters of the C library; DecodeXmlEntities also uses them to
// end a character reference that has no ";".
template <class CharT>
bool is_trim_space(CharT c)
{
    return c == CharT(' ') || c == CharT('\t') || c == CharT('\n') || c == CharT('\v') || c == CharT('\f') ||
           c == CharT('\r');
}

template <class CharT>
CharT upper_ascii(CharT c)
{
    // Only a-z changes, so Windows-1251 Cyrillic bytes and wide characters above 'z' come back
    // unchanged.
    return (c >= CharT('a') && c <= CharT('z')) ? CharT(c - 'a' + 'A') : c;
}

template <class CharT>
CharT lower_ascii(CharT c)
{
    return (c >= CharT('A') && c <= CharT('Z')) ? CharT(c - 'A' + 'a') : c;
}

// A copy with every character mapped.
template <class String, class Map>
String each_mapped(String text, Map map)
{
    // The text is taken by value, so the loop rewrites a copy and the caller's string stays as it
    // was.
    for (auto& c : text)
        c = map(c);
    return text;
}

template <class String>
String trim(const String& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // A text of only blanks moves first up to last, so substr returns an empty string rather than
    // failing.
    while (first < last && is_trim_space(text[first]))
        ++first;
    while (last > first && is_trim_space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The digit's value in the base, or -1.
template <class CharT>
int digit_value(CharT c, bool hex)
{
    if (c >= CharT('0') && c <= CharT('9'))
        return static_cast<int>(c - CharT('0'));
    if (hex && c >= CharT('a') && c <= CharT('f'))
        return static_cast<int>(c - CharT('a')) + 10;
    if (hex && c >= CharT('A') && c <= CharT('F'))
        return static_cast<int>(c - CharT('A')) + 10;
    return -1;
}

template <class String>
bool string_to_int(const String& text, int& out)
{
    // Setting out at the start means the empty text and every early return leave 0.
    out = 0;
    if (text.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    bool hex = false;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const auto c = text[i];
        // "0x1F" reaches 'x' at index 1 while value is 0 and switches to base 16. "-x1F" also
        // works, because i starts at 1 after the sign. "5x" fails because value is 5.
        if (i == 1 && !hex && value == 0 && (c == 'x' || c == 'X')) {
            hex = true;
            continue;
        }
        const int digit = digit_value(c, hex);
        if (digit < 0) {
            out = 0;
            return false;
        }
        // Unsigned arithmetic wraps instead of overflowing: "4294967297" gives 1.
        value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
    }
    if (negative)
        value = 0u - value;
    out = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

// ---- Conversion and case ------------------------------------------------------------------

std::u16string StringToWString(const std::string& text)
{
    std::u16string result(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return result;
}

std::u16string WidenString(const std::string& text) { return StringToWString(text); }

std::string WStringToString(const std::u16string& text)
{
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One unit above 0xFF discards everything built so far.
        if (text[i] > 0xFF)
            return {};
        result[i] = static_cast<char>(text[i]);
    }
    return result;
}

std::string StringToUpper(const std::string& text) { return each_mapped(text, upper_ascii<char>); }
std::string StringToLower(const std::string& text) { return each_mapped(text, lower_ascii<char>); }
std::u16string WStringToUpper(const std::u16string& text) { return each_mapped(text, upper_ascii<char16_t>); }

std::string Trim(const std::string& text) { return trim(text); }
std::u16string Trim(const std::u16string& text) { return trim(text); }

// ---- Searching and parsing ----------------------------------------------------------------

int StrFindNoCase(const std::string& text, const std::string& part)
{
    // An empty text gives -1 even for an empty part. An empty part in a non-empty text matches at
    // 0.
    if (text.empty() || part.size() > text.size())
        return -1;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t k = 0;
        // Both sides are lowered with ASCII rules only, so Cyrillic letters must match exactly.
        while (k < part.size() && lower_ascii(text[i + k]) == lower_ascii(part[k]))
            ++k;
        if (k == part.size())
            return static_cast<int>(i);
    }
    return -1;
}

bool StringToInt(const std::string& text, int& out) { return string_to_int(text, out); }
bool WStringToInt(const std::u16string& text, int& out) { return string_to_int(text, out); }

bool WStringToDouble(const std::u16string& text, double& out)
{
    out = 0;
    if (text.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == u'-') {
        negative = true;
        i = 1;
    }
    double value = 0;
    bool fraction = false;
    double weight = 1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Only the first "." is accepted. A second one reaches digit_value and fails.
        if (c == u'.' && !fraction) {
            fraction = true;
            continue;
        }
        const int digit = digit_value(c, false);
        if (digit < 0) {
            out = 0;
            return false;
        }
        // Each fraction digit gets a weight one tenth of the one before. "1.25" adds 2 × 0.1, then
        // 5 × 0.01, so the result carries the rounding of repeated products.
        if (fraction) {
            weight *= 0.1;
            value += digit * weight;
        } else {
            value = value * 10 + digit;
        }
    }
    out = negative ? -value : value;
    return true;
}

bool HexStringToInt(const std::string& text, int& out)
{
    out = 0;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = digit_value(c, true);
        if (digit < 0)
            return false;
        // Shifting left by 4 pushes out the top digit, so "123456789" keeps 0x23456789.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

int HexDigitValue(char16_t c)
{
    return digit_value(c, true);
}

bool DecodeCharacterReference(std::u16string_view digits, char32_t& code)
{
    code = 0;
    bool hex = false;
    if (!digits.empty() && (digits[0] == u'x' || digits[0] == u'X')) {
        hex = true;
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return false;
    std::uint32_t value = 0;
    for (const char16_t c : digits) {
        const int digit = digit_value(c, hex);
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Checking after every digit keeps value at most 0x10FFFF before the next step. The
        // largest next value, 0x10FFFF × 16 + 15 = 0x10FFFFF, still fits in 32 bits.
        if (value > 0x10FFFF)
            return false;  // stops before the value can wrap
    }
    // No character zero, no half of a surrogate pair, and not the two values the UTF-8 reader
    // refuses as characters either.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return false;
    code = value;
    return true;
}

std::u16string DecodeXmlEntities(const std::u16string& text, std::u16string* badReference)
{
    std::u16string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'&') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'#') {
            // A character reference: its character, or itself as written when it names none. It
            // reaches to its ";", or short of one to the next white space or character of markup.
            std::size_t stop = i + 2;
            // "&#65;" stops at the ";" and yields 'A'. "&#65 x" stops at the blank, is not closed,
            // and is copied as "&#65".
            while (stop < text.size() && std::u16string_view(u";&/\"<>").find(text[stop]) == std::u16string_view::npos &&
                   !is_trim_space(text[stop]))
                ++stop;
            const bool closed = stop < text.size() && text[stop] == u';';
            const std::u16string_view digits(text.data() + i + 2, stop - i - 2);
            if (closed)
                ++stop;
            char32_t code = 0;
            if (closed && DecodeCharacterReference(digits, code)) {
                // Code points above the 16-bit range are split into a surrogate pair. U+1F600
                // minus 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
                // 0xDE00.
                if (code > 0xFFFF) {
                    code -= 0x10000;
                    result += static_cast<char16_t>(0xD800 + (code >> 10));
                    result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
                } else {
                    result += static_cast<char16_t>(code);
                }
            } else {
                // Only an empty badReference is filled, so the first bad reference wins and the
                // caller must pass an empty string.
                if (badReference != nullptr && badReference->empty())
                    *badReference = text.substr(i, stop - i);
                result.append(text, i, stop - i);
            }
            i = stop;
            continue;
        }
        // The name runs to the next ";" wherever it is. "AT&T; x" treats "T" as an unknown name
        // and gives "AT& x".
        const std::size_t end = text.find(u';', i + 1);
        if (end == std::u16string::npos) {
            // With no ";" anywhere later, no named or closed reference can follow, so the rest is
            // copied unchanged and the loop ends.
            result.append(text, i, std::u16string::npos);
            break;
        }
        const std::u16string_view name(text.data() + i + 1, end - i - 1);
        if (name == u"lt")
            result += u'<';
        else if (name == u"amp")
            result += u'&';
        else if (name == u"gt")
            result += u'>';
        else if (name == u"quot")
            result += u'"';
        else if (name == u"apos")
            result += u'\'';
        else if (name == u"nbsp")
            result += u' ';
        else if (name == u"cr")
            result += u'\n';
        else
            result += u'&';
        i = end + 1;
    }
    return result;
}

} // namespace Zest
