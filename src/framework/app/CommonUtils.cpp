/*
 * Implements the shared helpers for text, formatting, paths, application-data folders and reduced
 * fractions. Narrow text is treated as single bytes that map one to one onto UTF-16 code units 0
 * to 255, and narrow paths are converted from code page 1251 to UTF-8 before any file-system call.
 * Wide formatting is done by its own parser, which rebuilds a narrow printf spec for each
 * conversion and widens what snprintf produces. The folder setters and getters share three cached
 * strings under one mutex, and the user folder is computed on first request after the subfolder is
 * set.
 */
#include "framework/app/CommonUtils.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Encoding.h"
#include "platform/Debugger.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

namespace Zest {

namespace fs = platform::fs;

namespace {

template <class CharT>
bool is_separator(CharT c)
{
    // Both separators count, so mixed Windows and POSIX paths split the same way.
    return c == CharT('/') || c == CharT('\\');
}

template <class CharT>
bool is_trim_space(CharT c)
{
    // The same six characters as C isspace in the default locale, with no locale lookup.
    return c == CharT(' ') || c == CharT('\t') || c == CharT('\n') || c == CharT('\v') || c == CharT('\f') ||
           c == CharT('\r');
}

template <class CharT>
CharT upper_ascii(CharT c)
{
    // ASCII only: bytes above 0x7F and wider code units pass through unchanged.
    return (c >= CharT('a') && c <= CharT('z')) ? CharT(c - 'a' + 'A') : c;
}

template <class CharT>
CharT lower_ascii(CharT c)
{
    return (c >= CharT('A') && c <= CharT('Z')) ? CharT(c - 'A' + 'a') : c;
}

template <class String>
String trim(const String& text)
{
    // Cuts from both ends toward the middle; text made only of spaces gives an empty result,
    // because first reaches last.
    std::size_t first = 0;
    std::size_t last = text.size();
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
    // The value is kept in 32 unsigned bits, so too many digits wrap modulo 2^32 instead of
    // failing; for example "4294967295" gives -1.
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
        // An x or X at index 1 after a leading zero switches to hex: "0x1F" gives 31, and the x
        // itself adds no digit.
        if (i == 1 && !hex && value == 0 && (c == 'x' || c == 'X')) {
            hex = true;
            continue;
        }
        const int digit = digit_value(c, hex);
        if (digit < 0) {
            out = 0;
            return false;
        }
        value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
    }
    // Negation in unsigned arithmetic, so "-2147483648" becomes INT_MIN without signed overflow.
    if (negative)
        value = 0u - value;
    out = static_cast<std::int32_t>(value);
    return true;
}

// Guards the three folder strings below; every accessor takes it.
std::mutex g_folders_mutex;
std::string g_app_data_folder;
std::string g_user_subfolder;
std::string g_user_folder;

// Every folder along a UTF-8 path, failures ignored.
void make_directories_system(const std::string& path)
{
    int error = 0;
    // Starts at index 1 and skips a separator that follows another, so the root is never made and
    // doubled separators make no empty step; "/a/b/c" makes "/a", then "/a/b", then the full path.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (is_separator(path[i]) && !is_separator(path[i - 1]))
            fs::make_folder(path.substr(0, i), error);
    }
    if (!path.empty())
        fs::make_folder(path, error);
}

bool delete_tree_system(const std::string& path)
{
    std::vector<fs::DirEntry> entries;
    int error = 0;
    if (!fs::list_folder(path, entries, error))
        return false;
    // Keeps going after a failure so as much as possible is removed, and reports false if anything
    // stayed.
    bool ok = true;
    for (const fs::DirEntry& entry : entries) {
        const std::string child = path + "/" + entry.name;
        if (entry.attributes.symlink) {
            // The link goes, what it points at stays.
            ok = fs::remove_file(child, error) && ok;
        } else if (entry.attributes.folder) {
            // Recurses into real folders only; symlinked folders were handled above, so the walk
            // never leaves the tree.
            ok = delete_tree_system(child) && ok;
        } else if (entry.attributes.read_only) {
            ok = false;  // as on Windows, a read-only file is not deleted
        } else {
            ok = fs::remove_file(child, error) && ok;
        }
    }
    // Fails when any child stayed, for example a read-only file, so a partly deleted tree always
    // returns false.
    if (!fs::remove_folder(path, error))
        ok = false;
    return ok;
}

// ---- Wide formatting ----------------------------------------------------------------------

void append_ascii(std::u16string& out, const char* text, std::size_t length)
{
    // Each byte becomes the code unit of the same value, the same mapping StringToWString uses.
    for (std::size_t i = 0; i < length; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

template <class T>
void append_formatted(std::u16string& out, const std::string& spec, T value)
{
    char small[128];
    // First try into a stack buffer; snprintf returns the full length it needed even when it
    // truncated.
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        append_ascii(out, small, static_cast<std::size_t>(n));
        return;
    }
    // The length is known from the first call, so one more byte for the terminator is enough.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    append_ascii(out, big.data(), static_cast<std::size_t>(n));
}

// A text argument with width and precision applied.
void append_padded(std::u16string& out, std::u16string_view text, int width, int precision, bool left)
{
    // Precision cuts the text before width pads it, as printf does with %.3s: "abcdef" with width
    // 5 and precision 3 gives "  abc".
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

std::u16string null_text() { return u"(null)"; }

// Formats into out, consuming the arguments through *args.
void format_wide(std::u16string& out, const char16_t* format, va_list* args)
{
    // Ordinary code units are copied as they are; each '%' starts a spec of flags, width,
    // precision, length and conversion, read in that order.
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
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
            flags += static_cast<char>(*p++);
        }
        int width = -1;
        if (*p == u'*') {
            // A '*' width takes an int argument first; a negative one means left-justified with
            // its absolute value, and INT_MIN becomes INT_MAX since it has no positive
            // counterpart.
            width = va_arg(*args, int);
            ++p;
            if (width < 0) {
                left = true;
                flags += '-';
                width = width == -2147483647 - 1 ? 2147483647 : -width;
            }
        } else {
            while (*p >= u'0' && *p <= u'9') {
                width = (width < 0 ? 0 : width) * 10 + static_cast<int>(*p - u'0');
                // Digit widths are capped at 100000000, so a long run of digits cannot overflow
                // int.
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
                // A negative '*' precision stays negative and is then left out of the spec, which
                // acts as no precision.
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
            // I32 is accepted and dropped, leaving the default int size.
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
        // The narrow spec is rebuilt from the parsed parts; width and precision are written as
        // numbers, so '*' arguments are already resolved.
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
                // Inserting before the last character puts the length modifier ahead of the
                // conversion letter: "%5d" becomes "%5ld".
                append_formatted(out, spec.insert(spec.size() - 1, "l"), va_arg(*args, long));
                break;
            case Length::ll:
            case Length::L:
                append_formatted(out, spec.insert(spec.size() - 1, "ll"), va_arg(*args, long long));
                break;
            case Length::z:
            case Length::t:
                // Signed z or t is read as ptrdiff_t with a t modifier, and the unsigned case
                // below uses size_t with z.
                append_formatted(out, spec.insert(spec.size() - 1, "t"), va_arg(*args, std::ptrdiff_t));
                break;
            case Length::j:
                append_formatted(out, spec.insert(spec.size() - 1, "j"), va_arg(*args, std::intmax_t));
                break;
            case Length::hh:
                // Variadic char and short arrive promoted to int, so they are read as int and
                // narrowed again, as hh and h require.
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
                // A null pointer prints "(null)" with the same width and precision as real text.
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
            // With h or C the argument is narrowed to a byte first; otherwise its low 16 bits
            // become the character.
            const char16_t c = (length == Length::h || conversion == u'C')
                                   ? static_cast<char16_t>(static_cast<unsigned char>(value))
                                   : static_cast<char16_t>(value);
            // Precision does not apply to a single character, so -1 is passed.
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
        ++p;
    }
}

} // namespace

// ---- Conversion and case ------------------------------------------------------------------

std::u16string StringToWString(const std::string& text)
{
    // Each byte becomes one code unit of the same value, so the result always has the same length
    // as the input.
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
        // A code unit above 0xFF has no single byte, so the whole conversion fails with an empty
        // string.
        if (text[i] > 0xFF)
            return {};
        result[i] = static_cast<char>(text[i]);
    }
    return result;
}

std::string StringToUpper(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = upper_ascii(c);
    return result;
}

std::string StringToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = lower_ascii(c);
    return result;
}

std::u16string WStringToUpper(const std::u16string& text)
{
    std::u16string result = text;
    for (char16_t& c : result)
        c = upper_ascii(c);
    return result;
}

std::string Trim(const std::string& text) { return trim(text); }
std::u16string Trim(const std::u16string& text) { return trim(text); }

// ---- Searching and parsing ----------------------------------------------------------------

int StrFindNoCase(const std::string& text, const std::string& part)
{
    // An empty text never matches, not even an empty part; an empty part in a non-empty text
    // matches at 0.
    if (text.empty() || part.size() > text.size())
        return -1;
    // Compares at each start position with ASCII case folding; the first match wins, and its byte
    // index is returned.
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t k = 0;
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
        // A second '.' is not taken here and fails as a non-digit.
        if (c == u'.' && !fraction) {
            fraction = true;
            continue;
        }
        const int digit = digit_value(c, false);
        if (digit < 0) {
            out = 0;
            return false;
        }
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
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

std::u16string DecodeXmlEntities(const std::u16string& text)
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
        // An '&' with no ';' after it ends decoding: the rest of the text is copied unchanged.
        const std::size_t end = text.find(u';', i + 1);
        if (end == std::u16string::npos) {
            result.append(text, i, std::u16string::npos);
            break;
        }
        const std::u16string_view name(text.data() + i + 1, end - i - 1);
        // Names are case-sensitive and numeric references are not decoded; an unknown name such as
        // "&foo;" leaves just "&" in the output.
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

// ---- Formatting ---------------------------------------------------------------------------

std::string StrFormatV(const char* format, va_list args)
{
    if (!format)
        return {};
    char small[160];
    // A va_list can be walked only once, so each vsnprintf pass gets its own copy and the caller's
    // list stays unread.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // Text that fits the stack buffer needs no second pass.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string result(static_cast<std::size_t>(n), '\0');
    va_copy(copy, args);
    // size + 1 lets vsnprintf write its terminator into the byte std::string keeps after the last
    // character.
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
    va_copy(copy, args);
    // format_wide takes the list by pointer so all the conversions read one shared position in it.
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

std::u16string FormatThousands(int number)
{
    // Negative numbers give an empty string.
    if (number < 0)
        return {};
    const std::string digits = std::to_string(number);
    std::u16string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567 has
        // seven digits, so commas come before the second and fifth, giving "1,234,567".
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
    // WStringToString is empty for empty text and for text with any code unit above 0xFF; in both
    // cases nothing is printed.
    if (WStringToString(text).empty())
        return;
    platform::debugger_output(velko::utf16_to_utf8(text));
}

// ---- Paths --------------------------------------------------------------------------------

namespace {

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

} // namespace

std::string GetFileName(const std::string& path, bool noExtension)
{
    // The extension is looked for only after the last separator, so "a.b/c" gives "c" and
    // "dir/file.tar.gz" gives "file.tar".
    const std::size_t slash = last_separator(path);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    std::size_t end = path.size();
    if (noExtension) {
        const std::size_t dot = path.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            end = dot;
    }
    return path.substr(begin, end - begin);
}

std::string GetFileDir(const std::string& path, bool withSeparator)
{
    const std::size_t slash = last_separator(path);
    // A path with no separator has no folder, and an empty string is returned.
    if (slash == std::string::npos)
        return {};
    return path.substr(0, withSeparator ? slash + 1 : slash);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && is_separator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path, bool backslash)
{
    // An empty path stays empty instead of becoming a root separator.
    if (path.empty() || is_separator(path.back()))
        return path;
    return path + (backslash ? '\\' : '/');
}

// The narrow path is converted from code page 1251 to UTF-8 before the file system sees it.
void MakeDirectories(const std::string& path) { make_directories_system(velko::cp1251_to_utf8(path)); }

bool DeleteTree(const std::string& path)
{
    // Paths shorter than two characters, and the root after separators are normalized, are
    // refused, so an empty or one-character path can never delete a whole drive.
    if (path.size() < 2)
        return false;
    const std::string system_path = velko::cp1251_to_utf8(path);
    if (fs::normalize_separators(system_path) == "/")
        return false;
    const fs::Attributes attributes = fs::attributes(system_path);
    // A symlink given directly is removed as a link, and the tree it points to stays.
    if (attributes.symlink) {
        int error = 0;
        return fs::remove_file(system_path, error);
    }
    return delete_tree_system(system_path);
}

std::string ResolveRelativePath(const std::string& relative, const std::string& folder)
{
    // A path with a drive letter is already absolute and is returned untouched.
    if (relative.size() >= 2 && relative[1] == ':')
        return relative;
    // Backslashes win if either input has one; every separator in the result is then rewritten to
    // the chosen one.
    const bool backslash =
        relative.find('\\') != std::string::npos || folder.find('\\') != std::string::npos;
    const char separator = backslash ? '\\' : '/';

    std::string rest = relative;
    std::string copy = folder;
    std::string drive;
    // The drive is taken off while components are joined and put back in front at the end.
    if (copy.size() >= 2 && copy[1] == ':') {
        drive = copy.substr(0, 2);
        copy.erase(0, 2);
    }
    if (!copy.empty() && !is_separator(copy.back()))
        copy += separator;

    // Folds each leading component of rest into copy. With relative "../b/c.txt" and folder
    // "C:\x\y", copy goes from "\x\y\" to "\x\" and then "\x\b\", leaving "c.txt", so the result
    // is "C:\x\b\c.txt". An empty folder skips the loop, and only separators are rewritten.
    while (!copy.empty()) {
        const std::size_t slash = rest.find_first_of("/\\");
        if (slash == std::string::npos)
            break;
        const std::string component = rest.substr(0, slash);
        rest.erase(0, slash + 1);
        if (component == "..") {
            // The copy ends with a separator: its last folder name lies before that one.
            std::size_t begin = 0;
            if (copy.size() >= 2) {
                const std::size_t before = copy.find_last_of("/\\", copy.size() - 2);
                begin = before == std::string::npos ? 0 : before + 1;
            }
            const std::string name = copy.substr(begin, copy.size() - 1 - begin);
            // A ".." that cannot climb, because copy already ends in "..", is kept, so "../../a"
            // against ".." gives "../../../a".
            if (name == "..") {
                copy += "..";
                copy += separator;
            } else {
                copy.erase(begin);
            }
        } else if (component.empty()) {
            // An empty component comes from a leading or doubled separator and restarts at the
            // root.
            copy = std::string(1, separator);
        } else if (component != ".") {
            copy += component;
            copy += separator;
        }
    }

    std::string result = drive + copy + rest;
    for (char& c : result) {
        if (is_separator(c))
            c = separator;
    }
    return result;
}

std::int64_t GetFileModificationTime(const std::string& path)
{
    const std::size_t slash = last_separator(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without wildcards the named file is looked up directly; 0 stands for a file that does not
    // exist.
    if (name.find_first_of("*?") == std::string::npos) {
        const fs::Attributes attributes = fs::attributes(velko::cp1251_to_utf8(path));
        return attributes.exists ? attributes.modified : 0;
    }
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // A wildcard name right after a leading separator lists the root folder.
    if (folder.empty())
        folder = path.substr(0, 1);
    std::vector<fs::DirEntry> entries;
    int error = 0;
    if (!fs::list_folder(velko::cp1251_to_utf8(folder), entries, error))
        return 0;
    const std::string pattern = velko::cp1251_to_utf8(name);
    for (const fs::DirEntry& entry : entries) {
        // The first entry the pattern matches gives the time; listing order decides which one that
        // is.
        if (fs::wildcard_match(pattern, entry.name))
            return entry.attributes.modified;
    }
    return 0;
}

// ---- Folders and system -------------------------------------------------------------------

void SetAppDataFolder(const std::string& path)
{
    if (!IsVistaOrLater())
        return;
    std::lock_guard lock(g_folders_mutex);
    // An empty path would otherwise become the root folder.
    if (path.empty())
        g_app_data_folder.clear();
    else
        g_app_data_folder = is_separator(path.back()) ? path : path + "/";
}

std::string GetAppDataFolder()
{
    std::lock_guard lock(g_folders_mutex);
    return g_app_data_folder;
}

void SetUserAppDataSubfolder(const std::string& subpath)
{
    std::lock_guard lock(g_folders_mutex);
    // A different subfolder drops the cached full path, and the next GetUserAppDataFolder builds
    // it again.
    if (subpath != g_user_subfolder)
        g_user_folder.clear();
    g_user_subfolder = subpath;
}

std::string GetUserAppDataFolder()
{
    std::lock_guard lock(g_folders_mutex);
    // The cache holds only a successful result, so an empty answer is worked out again on each
    // call.
    if (!g_user_folder.empty())
        return g_user_folder;
    if (g_user_subfolder.empty())
        return {};
    const std::string home = platform::data_home();
    if (home.empty())
        return {};
    // Only the data home is created; the subfolder under it is left for whoever writes there.
    make_directories_system(home);
    // The home comes back from the platform in UTF-8 and is converted to code page 1251 to match
    // the other narrow paths.
    g_user_folder = velko::utf8_to_cp1251(home) + "/" + g_user_subfolder;
    return g_user_folder;
}

bool IsWin9x() { return false; }
bool IsVistaOrLater() { return true; }

// ---- Ratio --------------------------------------------------------------------------------

void Ratio::Set(std::int32_t numerator, std::int32_t denominator)
{
    // 64 bits, so that INT_MIN with -1 neither traps nor overflows.
    std::int64_t a = numerator;
    std::int64_t b = denominator;
    // Euclid's algorithm; with C++ remainders taking the dividend's sign, the gcd may come out
    // negative. Set(4, -6) ends with a = -2 and stores -2/3. Set(5, 0) gives a = 5 and stores 1/0.
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    // Both zero leaves a at zero; the pair is then stored as given rather than divided by zero.
    const std::int64_t reduced_numerator = a == 0 ? numerator : numerator / a;
    const std::int64_t reduced_denominator = a == 0 ? denominator : denominator / a;
    // INT_MIN / -1 has no 32-bit value: such a fraction is kept as given.
    if (reduced_numerator > INT32_MAX || reduced_denominator > INT32_MAX) {
        mNumerator = numerator;
        mDenominator = denominator;
        return;
    }
    mNumerator = static_cast<std::int32_t>(reduced_numerator);
    mDenominator = static_cast<std::int32_t>(reduced_denominator);
}

} // namespace Zest
