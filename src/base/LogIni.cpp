/*
 * Reads the ".log.ini" settings beside the program into the channel records. read_log_ini loads
 * the whole file into a string and passes it to parse_config, which takes tokens from IniTokenizer
 * one at a time. A section token selects the record, a level word limits the next value to one
 * level, and a value token changes thresholds through apply_value. Comments, directives and
 * unknown characters are read and skipped. The global record stays suspended during the read.
 */
#include "base/LogIni.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"

namespace velko {

namespace {

enum class Tok { end, section, error_word, warning_word, info_word, value, comment, directive, unknown };

struct Token {
    Tok kind = Tok::end;
    std::string text;
};

class IniTokenizer {
public:
    explicit IniTokenizer(std::string_view text) : m_text(text) {}

    Token next();
    // Whether a read ran into the end of the text.
    bool hit_end() const { return m_hit_end; }

private:
    static constexpr int eof = -1;

    int peek()
    {
        // m_hit_end is set when a read reaches the end of the text, even if it only peeked;
        // parse_config stops on it.
        if (m_pos >= m_text.size()) {
            m_hit_end = true;
            return eof;
        }
        return static_cast<unsigned char>(m_text[m_pos]);
    }
    int get()
    {
        const int c = peek();
        if (c != eof)
            ++m_pos;
        return c;
    }
    static bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool is_blank(int c) { return c == ' ' || c == '\t'; }
    static bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool is_digit(int c) { return c >= '0' && c <= '9'; }

    void skip_space()
    {
        while (is_space(peek()))
            get();
    }
    void skip_letters()
    {
        while (is_letter(peek()))
            get();
    }
    std::string rest_of_line()
    {
        std::string text;
        // The newline is consumed and not included in the text.
        for (int c = get(); c != eof && c != '\n'; c = get())
            text += static_cast<char>(c);
        return text;
    }
    // The character a backslash stands for.
    int escaped()
    {
        const int c = get();
        // Any other character stands for itself, for example "\]" gives ']'; a backslash at the
        // end of the text gives eof.
        switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        default: return c;
        }
    }
    Token section();
    Token value(int sign);

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_hit_end = false;
};

Token IniTokenizer::next()
{
    skip_space();
    const int c = get();
    switch (c) {
    case eof:
        return {};
    case '[':
        return section();
    // Any word starting with e, w or i counts, for example "err" or "info". The check is
    // case-sensitive, so "Error" is read as one unknown character at a time.
    case 'e':
        skip_letters();
        return {Tok::error_word, {}};
    case 'w':
        skip_letters();
        return {Tok::warning_word, {}};
    case 'i':
        skip_letters();
        return {Tok::info_word, {}};
    // Examples: "= -3" gives "-3" and "= *" gives "+*". "= x" gives "*", which value_number turns
    // into 0.
    case '=': {
        skip_space();
        int sign = 0;
        if (peek() == '+' || peek() == '-')
            sign = get();
        return value(sign);
    }
    case '+':
    case '-': {
        skip_space();
        const int next = peek();
        // "+=" has no meaning: the sign alone is an unknown token, and the "=" is read next.
        if (next == '=' || next == eof)
            return {Tok::unknown, std::string(1, static_cast<char>(c))};
        // A sign without "=" also sets a value, so "+2" acts like "= +2".
        return value(c);
    }
    case '*':
        // A bare "*" raises every selected level to all.
        return {Tok::value, "+*"};
    case ';':
        return {Tok::comment, rest_of_line()};
    case '/':
        if (peek() == '/') {
            get();
            return {Tok::comment, rest_of_line()};
        }
        return {Tok::unknown, "/"};
    case '#':
        skip_letters();
        // Blanks only: a bare "#" must not swallow the next line.
        while (is_blank(peek()))
            get();
        return {Tok::directive, rest_of_line()};
    default:
        return {Tok::unknown, std::string(1, static_cast<char>(c))};
    }
}

Token IniTokenizer::section()
{
    Token token{Tok::section, {}};
    skip_space();
    int c = peek();
    // A quoted name stops at its quote or at ']'; one more character, the expected ']', is
    // consumed after it.
    if (c == '"' || c == '\'') {
        const int quote = get();
        for (c = get(); c != eof && c != quote && c != ']'; c = get())
            token.text += static_cast<char>(c == '\\' ? escaped() : c);
        get();  // the "]" after the closing quote
        return token;
    }
    // Leading spaces are skipped but trailing ones are kept, so "[ io ]" names the channel "io ".
    for (c = get(); c != eof && c != ']'; c = get()) {
        if (c == '\\')
            c = escaped();
        if (c != eof)
            token.text += static_cast<char>(c);
    }
    return token;
}

Token IniTokenizer::value(int sign)
{
    Token token{Tok::value, {}};
    if (sign)
        token.text = static_cast<char>(sign);
    skip_space();
    const int c = peek();
    if (c == '*') {
        get();
        token.text = sign == '-' ? "-*" : "+*";
    } else if (is_digit(c)) {
        // Only consecutive digits are taken; whatever follows is read as the next token.
        while (is_digit(peek()))
            token.text += static_cast<char>(get());
    } else {
        token.text += '*';
    }
    return token;
}

int value_number(const std::string& text)
{
    // Examples: "12" gives 12 and "-3" gives -3. Out-of-range input clamps to all, so
    // "-99999999999" gives -all, which acts like "-*". Text that is not a number gives 0.
    if (text == "+*")
        return ChannelLevels::all;
    if (text == "-*")
        return -ChannelLevels::all;
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    long long n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || end != digits.data() + digits.size())
        return 0;
    if (error == std::errc::result_out_of_range || n > ChannelLevels::all)
        n = ChannelLevels::all;
    return static_cast<int>(negative ? -n : n);
}

void apply_value(const std::string& section, Tok previous, int n)
{
    // This creates the record if needed; values that come before any section header go to the
    // channel named "".
    ChannelLevels& record = channel_levels(section);
    int first = 0;
    int last = 2;
    // previous is the token just before the value, comments excepted, so "e = 3" changes only
    // error, while a value with no level word changes all three levels.
    if (previous == Tok::error_word)
        first = last = Logger::error;
    else if (previous == Tok::warning_word)
        first = last = Logger::warning;
    else if (previous == Tok::info_word)
        first = last = Logger::info;

    for (int level = first; level <= last; ++level) {
        int& threshold = record.threshold[level];
        // Positive values only raise: 2 with "+5" becomes 5. Zero lets only verbosity 0 through.
        // "-3" lowers to at most 2, so verbosity 3 and up is blocked, and "-*" gives -1, which
        // blocks everything.
        if (n > 0)
            threshold = std::max(threshold, n);
        else if (n == 0)
            threshold = 0;
        else if (n == -ChannelLevels::all)
            threshold = std::min(threshold, -1);
        else
            threshold = std::min(threshold, -n - 1);
    }

    // The default record is a template: the change reaches every channel known so far.
    if (section == "*")
        detail::copy_defaults_to_channels();
}

void parse_config(std::string_view text)
{
    IniTokenizer tokens(text);
    std::string section;
    Tok previous = Tok::end;
    for (;;) {
        Token token = tokens.next();
        if (token.kind == Tok::end)
            break;
        switch (token.kind) {
        case Tok::section:
            // The record is created even without values, so a later "[*]" value also resets this
            // channel.
            section = token.text;
            if (section != "*" && section != "!")
                channel_levels(section);
            break;
        case Tok::value:
            apply_value(section, previous, value_number(token.text));
            break;
        default:
            break;
        }
        if (token.kind != Tok::comment)
            previous = token.kind;
        // A value that ends the file still counts; nothing follows it.
        if (tokens.hit_end())
            break;
    }
}

} // namespace

void detail::read_log_ini()
{
    // While suspended, passes rejects every line, so no line is written under partly applied
    // settings.
    ChannelLevels& global = channel_levels("!");
    struct Suspend {
        ChannelLevels& global;
        explicit Suspend(ChannelLevels& g) : global(g) { ++global.suspension; }
        ~Suspend() { --global.suspension; }
    } suspend(global);

    File file;
    // Without the file, every record keeps its initial settings, which let all lines through.
    if (!open_located(file, log_ini_name().c_str(), mode_in, Locate::plain))
        return;
    std::string text;
    char block[4096];
    for (;;) {
        const std::int32_t n = file.read(block, sizeof block);
        // A zero or negative count ends the reading; what was read until then is still parsed.
        if (n <= 0)
            break;
        text.append(block, static_cast<std::size_t>(n));
    }
    file.close();
    parse_config(text);
}

} // namespace velko
