/*
 * Formats printf-style text into narrow and UTF-16 strings. The narrow path passes the whole
 * format to vsnprintf. The wide path walks the UTF-16 format itself: it rebuilds each numeric
 * conversion as a narrow spec, formats it with snprintf and widens the ASCII result, while text
 * and character conversions are cut and padded here in UTF-16 units. Each variadic entry works on
 * a va_copy, so the caller's list is not consumed. FormatThousands and DebugPrintf are built on
 * these.
 */
#include "framework/app/TextFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/Encoding.h"
#include "base/TextConversion.h"
#include "platform/Debugger.h"

namespace Zest {

namespace {

void append_ascii(std::u16string& out, const char* text, std::size_t length)
{
    // Each byte becomes one UTF-16 unit; this is exact only because snprintf's output for the
    // numeric conversions is ASCII.
    for (std::size_t i = 0; i < length; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

template <class T>
void append_formatted(std::u16string& out, const std::string& spec, T value)
{
    // Most numbers fit the stack buffer. snprintf returns the full length even when the buffer is
    // too small, so that length sizes the second pass. For example, "%200d" gives n = 200, which
    // is 128 or more, and is formatted again into 201 bytes.
    char small[128];
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        append_ascii(out, small, static_cast<std::size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    append_ascii(out, big.data(), static_cast<std::size_t>(n));
}

// A text argument with width and precision applied.
void append_padded(std::u16string& out, std::u16string_view text, int width, int precision, bool left)
{
    // Precision cuts the text and width pads it with spaces, both counted in UTF-16 units. For
    // example, width 5 and "ab" give three spaces, placed before the text unless it is
    // left-justified; the 0 flag has no effect here.
    if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
        text = text.substr(0, static_cast<std::size_t>(precision));
    const std::size_t pad =
        width > 0 && static_cast<std::size_t>(width) > text.size() ? static_cast<std::size_t>(width) - text.size() : 0;
    if (!left)
        out.append(pad, u' ');
    out.append(text);
    if (left)
        out.append(pad, u' ');
}

// This returns a u16string so that both branches of the narrow-text conditional have the same type
// as StringToWString's result.
std::u16string null_text() { return u"(null)"; }

// Formats into out, consuming the arguments through *args.
void format_wide(std::u16string& out, const char16_t* format, va_list* args)
{
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        // start marks the '%' so that an unknown conversion can be copied back verbatim.
        const char16_t* const start = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }

        std::string flags;
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            if (*p == u'-')
                left = true;
            // Flags are ASCII, so each one narrows unchanged into the printf spec.
            flags += static_cast<char>(*p++);
        }
        int width = -1;
        if (*p == u'*') {
            width = va_arg(*args, int);
            ++p;
            // As in printf, a negative '*' width means left-justify with its absolute value. The
            // smallest int has no positive counterpart and becomes the largest int instead.
            if (width < 0) {
                left = true;
                flags += '-';
                width = width == -2147483647 - 1 ? 2147483647 : -width;
            }
        } else {
            while (*p >= u'0' && *p <= u'9') {
                // The first digit replaces the -1 that marks "no width". The value is capped so
                // that a long digit run cannot overflow int.
                width = (width < 0 ? 0 : width) * 10 + static_cast<int>(*p - u'0');
                if (width > 100000000)
                    width = 100000000;
                ++p;
            }
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            precision = 0;
            if (*p == u'*') {
                // A negative '*' precision stays negative and is then treated as absent, both in
                // the spec and in append_padded.
                precision = va_arg(*args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = precision * 10 + static_cast<int>(*p - u'0');
                    if (precision > 100000000)
                        precision = 100000000;
                    ++p;
                }
            }
        }

        // Length: hh h l ll L z j t, and the I64 / I32 / I / w of the Windows library.
        enum class Length { none, hh, h, l, ll, L, z, j, t } length = Length::none;
        if (p[0] == u'h' && p[1] == u'h') {
            length = Length::hh;
            p += 2;
        } else if (p[0] == u'l' && p[1] == u'l') {
            length = Length::ll;
            p += 2;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            length = Length::ll;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            // I32 consumes its letters but keeps the plain int length.
            p += 3;
        } else if (*p == u'h') {
            length = Length::h;
            ++p;
        } else if (*p == u'l' || *p == u'w') {
            length = Length::l;
            ++p;
        } else if (*p == u'L') {
            length = Length::L;
            ++p;
        } else if (*p == u'z' || *p == u'I') {
            length = Length::z;
            ++p;
        } else if (*p == u'j') {
            length = Length::j;
            ++p;
        } else if (*p == u't') {
            length = Length::t;
            ++p;
        }

        const char16_t conversion = *p;
        // The narrow spec repeats the flags, width and precision. The length letter is inserted
        // later, just before the conversion letter, so "%5d" with l becomes "%5ld".
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);

        switch (conversion) {
        case u'd':
        case u'i': {
            spec += 'd';
            switch (length) {
            case Length::l:
                append_formatted(out, spec.insert(spec.size() - 1, "l"), va_arg(*args, long));
                break;
            case Length::ll:
            // L on an integer conversion is read as long long.
            case Length::L:
                append_formatted(out, spec.insert(spec.size() - 1, "ll"), va_arg(*args, long long));
                break;
            case Length::z:
            case Length::t:
                append_formatted(out, spec.insert(spec.size() - 1, "t"), va_arg(*args, std::ptrdiff_t));
                break;
            case Length::j:
                append_formatted(out, spec.insert(spec.size() - 1, "j"), va_arg(*args, std::intmax_t));
                break;
            case Length::hh:
                // Variadic promotion passes the value as int, so it is read as int and then
                // truncated. For example, 300 with %hhd prints 44.
                append_formatted(out, spec, static_cast<int>(static_cast<signed char>(va_arg(*args, int))));
                break;
            case Length::h:
                append_formatted(out, spec, static_cast<int>(static_cast<short>(va_arg(*args, int))));
                break;
            default:
                append_formatted(out, spec, va_arg(*args, int));
                break;
            }
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            spec += static_cast<char>(conversion);
            switch (length) {
            case Length::l:
                append_formatted(out, spec.insert(spec.size() - 1, "l"), va_arg(*args, unsigned long));
                break;
            case Length::ll:
            case Length::L:
                append_formatted(out, spec.insert(spec.size() - 1, "ll"), va_arg(*args, unsigned long long));
                break;
            case Length::z:
            case Length::t:
                append_formatted(out, spec.insert(spec.size() - 1, "z"), va_arg(*args, std::size_t));
                break;
            case Length::j:
                append_formatted(out, spec.insert(spec.size() - 1, "j"), va_arg(*args, std::uintmax_t));
                break;
            case Length::hh:
                append_formatted(out, spec,
                                 static_cast<unsigned>(static_cast<unsigned char>(va_arg(*args, unsigned))));
                break;
            case Length::h:
                append_formatted(out, spec,
                                 static_cast<unsigned>(static_cast<unsigned short>(va_arg(*args, unsigned))));
                break;
            default:
                append_formatted(out, spec, va_arg(*args, unsigned));
                break;
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            spec += static_cast<char>(conversion);
            if (length == Length::L)
                append_formatted(out, spec.insert(spec.size() - 1, 1, 'L'), va_arg(*args, long double));
            else
                append_formatted(out, spec, va_arg(*args, double));
            break;
        case u'p':
            append_formatted(out, spec + "p", va_arg(*args, void*));
            break;
        case u's':
        case u'S': {
            // %S is the Windows library's narrow text in a wide format, as %hs.
            if (length == Length::h || conversion == u'S') {
                const char* text = va_arg(*args, const char*);
                append_padded(out, text ? StringToWString(text) : null_text(), width, precision, left);
            } else {
                const char16_t* text = va_arg(*args, const char16_t*);
                append_padded(out, text ? std::u16string_view(text) : std::u16string_view(u"(null)"), width,
                              precision, left);
            }
            break;
        }
        case u'c':
        case u'C': {
            const int value = va_arg(*args, int);
            // %hc and %C keep only the low byte, so 0x141 gives u'A'. Otherwise the low 16 bits
            // are kept.
            const char16_t c = (length == Length::h || conversion == u'C')
                                   ? static_cast<char16_t>(static_cast<unsigned char>(value))
                                   : static_cast<char16_t>(value);
            // Precision is -1 so the single character is never cut.
            append_padded(out, std::u16string_view(&c, 1), width, -1, left);
            break;
        }
        case u'n':
            // Writing through an argument is never done here.
            (void)va_arg(*args, void*);
            break;
        default:
            // Not a conversion: the text stays as it was written.
            out.append(start, p);
            continue;
        }
        // This steps past the conversion letter that was handled.
        ++p;
    }
}

} // namespace

std::string StrFormatV(const char* format, va_list args)
{
    // A null format gives an empty string, as does a negative vsnprintf result.
    if (!format)
        return {};
    char small[160];
    va_list copy;
    // args is read twice, once to measure and once to fill, so each pass needs its own copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string result(static_cast<std::size_t>(n), '\0');
    va_copy(copy, args);
    // The size is n + 1 because std::string keeps room for the terminator past size(), so the
    // terminating null vsnprintf writes stays inside the buffer.
    std::vsnprintf(result.data(), result.size() + 1, format, copy);
    va_end(copy);
    return result;
}

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = StrFormatV(format, args);
    va_end(args);
    return result;
}

std::u16string WStrFormatV(const char16_t* format, va_list args)
{
    std::u16string result;
    if (!format)
        return result;
    va_list copy;
    // format_wide consumes the copy, so the caller's args stays intact.
    va_copy(copy, args);
    format_wide(result, format, &copy);
    va_end(copy);
    return result;
}

std::u16string WStrFormat(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string result = WStrFormatV(format, args);
    va_end(args);
    return result;
}

std::u16string FormatThousands(std::int64_t number)
{
    // Negative numbers give the empty text.
    if (number < 0)
        return {};
    const std::string digits = std::to_string(number);
    std::u16string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before every digit that has a multiple of three digits after it. For
        // 1234567 (7 digits), i = 1 and i = 4 qualify, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u',';
        result += static_cast<char16_t>(digits[i]);
    }
    return result;
}

void DebugPrintf(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = WStrFormatV(format, args);
    va_end(args);
    // An empty result sends nothing; by the header's rule this also covers text with a character
    // above 255.
    if (WStringToString(text).empty())
        return;
    // The debugger output takes UTF-8, so the UTF-16 text is converted first.
    platform::debugger_output(velko::utf16_to_utf8(text));
}

} // namespace Zest
