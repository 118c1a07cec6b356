/*
 * Reads a file of text commands, splits it into tokens and nested lists, and turns arguments into
 * plain values. LoadFile cuts the text into commands and hands each to ParseCommandLine, which
 * tokenizes it into a ListDataElement and passes that to RunCommand. The Resolve and ElementTo
 * helpers then strip quotes and replace names with values from mDefines. mListDepth is shared
 * across the recursive Tokenize calls, and mErrorText keeps the message of the last failure.
 */
#include "framework/text/DescParserW.h"

#include <algorithm>
#include <cstdint>

#include "framework/app/CommonUtils.h"
#include "base/PakInterface.h"

namespace Zest {

namespace {

bool IsQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

// A comma counts as whitespace, so "(1,2)" and "(1 2)" tokenize alike; LoadFile drops carriage
// returns before they reach here.
bool IsSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u',';
}

std::u16string DereferenceMessage(const std::u16string& name)
{
    return u"Unable to Dereference \"" + name + u"\"";
}

// How deep lists nest in a value: 0 for a token, 1 for a list of tokens.
int ListDepth(const DataElement& value)
{
    if (!value.IsList())
        return 0;
    int deepest = 0;
    for (const auto& element : static_cast<const ListDataElement&>(value).mElements)
        deepest = std::max(deepest, ListDepth(*element));
    // Example: "((a) b)" gives 2, and an empty list gives 1.
    return deepest + 1;
}

// Every text converted, in order; on the first that does not convert, out is left empty.
template <typename Number>
bool ConvertAll(const std::vector<std::u16string>& texts, std::vector<Number>& out,
                bool (*convert)(const std::u16string&, Number&))
{
    out.reserve(texts.size());
    for (const auto& text : texts) {
        Number number{};
        if (!convert(text, number)) {
            out.clear();
            return false;
        }
        out.push_back(number);
    }
    return true;
}

// Closes the file however loading ends.
class FileCloser {
public:
    explicit FileCloser(PakFile* file) : mFile(file) {}
    ~FileCloser() { PakCloseFile(mFile); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    PakFile* mFile;
};

// Clears the per-command state however loading ends, so no stale command outlives it.
class LoadStateReset {
public:
    explicit LoadStateReset(DescParserW& parser) : mParser(parser) {}
    // This runs on every return, so once LoadFile has returned mCurrentLineNumber is 0; the line
    // of a command is only meaningful while it is being parsed or run.
    ~LoadStateReset()
    {
        mParser.mCurrentLine.clear();
        mParser.mCurrentLineNumber = 0;
    }
    LoadStateReset(const LoadStateReset&) = delete;
    LoadStateReset& operator=(const LoadStateReset&) = delete;

private:
    DescParserW& mParser;
};

} // namespace

// ---- Values ---------------------------------------------------------------------------------

std::unique_ptr<DataElement> SingleDataElementW::Clone() const
{
    return std::make_unique<SingleDataElementW>(*this);
}

// This is a deep copy: each element is cloned through Assign, never shared.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    Assign(other);
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

std::unique_ptr<DataElement> ListDataElement::Clone() const
{
    return std::make_unique<ListDataElement>(*this);
}

// The clones go into a separate vector, so if a Clone throws, this list keeps its old elements.
void ListDataElement::Assign(const ListDataElement& other)
{
    // Copy first: other may be one of our own elements.
    std::vector<std::unique_ptr<DataElement>> copies;
    copies.reserve(other.mElements.size());
    for (const auto& element : other.mElements)
        copies.push_back(element->Clone());
    mElements = std::move(copies);
}

// The returned element keeps its address when mElements grows, because only the owning pointer
// moves. Tokenize relies on this to go on appending to a token after later Adds.
DataElement& ListDataElement::Add(std::unique_ptr<DataElement> element)
{
    mElements.push_back(std::move(element));
    return *mElements.back();
}

// ---- Parser ---------------------------------------------------------------------------------

DescParserW::~DescParserW() = default;

bool DescParserW::ReportError(const std::u16string& message)
{
    mErrorText = message;
    return false;
}

DataElement* DescParserW::FindDefine(const std::u16string& name)
{
    // Lookups match without regard to case only if mDefines is keyed by the upper-cased name.
    auto it = mDefines.find(WStringToUpper(name));
    return it == mDefines.end() ? nullptr : it->second.get();
}

bool DescParserW::LoadFile(const std::string& fileName)
{
    // Reset before the open, so a file that cannot be opened returns false with no error text left
    // over from an earlier load.
    mCurrentLineNumber = 0;
    mErrorText.clear();

    PakFile* file = PakOpenFile(fileName.c_str(), "rb");
    if (file == nullptr)
        return false;
    FileCloser closer(file);
    LoadStateReset reset(*this);

    // FF FE: little-endian 16-bit units; FE FF: big-endian. Anything else (a file under two bytes
    // too) is read byte by byte.
    std::uint8_t mark[2] = {0, 0};
    bool wide = false;
    bool bigEndian = false;
    // Only FF FE and FE FF add up to 0x1FD.
    if (PakRead(mark, 1, 2, file) == 2 && mark[0] + mark[1] == 0x1FD) {
        wide = true;
        bigEndian = mark[0] == 0xFE;
    } else {
        // The rewind gives the two bytes back to byte-by-byte reading.
        PakSeek(file, 0, 0);
    }

    // The next character, or -1 at the end. Units are read as raw bytes, so no code is lost to
    // the layer's carriage-return skipping; a unit 0xFFFF ends the text like the end of the file.
    auto next = [&]() -> int {
        if (!wide)
            return PakGetChar(file);
        std::uint8_t unit[2];
        if (PakRead(unit, 1, 2, file) != 2)
            return -1;
        int code = bigEndian ? (unit[0] << 8) | unit[1] : unit[0] | (unit[1] << 8);
        return code == 0xFFFF ? -1 : code;
    };

    // Counts every newline read so far, including those in comments and blank lines.
    int lineCount = 0;
    bool ended = false;
    bool failed = false;
    // Each pass collects one command. A command ends only at a ';' outside quotes (when bit 1 of
    // mSeparatorFlags is set) or at the end of the text, so newlines alone never separate commands
    // and a command may span lines.
    while (!ended && !failed) {
        // This is also true at the start of each command, so in "a; # note" the text after '#' is
        // a comment.
        bool atLineStart = true;
        bool comment = false;
        bool inSingle = false;
        bool inDouble = false;
        bool heldBackslash = false;
        mCurrentLine.clear();

        for (;;) {
            int code = next();
            if (code < 0) {
                ended = true;
                break;
            }
            char16_t c = static_cast<char16_t>(code);
            if (c == u'\r')
                continue;
            if (c == u'\n')
                ++lineCount;
            if (atLineStart) {
                // Leading spaces, tabs and blank lines before a command or line are skipped and
                // never stored.
                if (c == u' ' || c == u'\t' || c == u'\n')
                    continue;
                atLineStart = false;
                if (c == u'#') {
                    comment = true;
                    continue;
                }
            }
            if (comment) {
                if (c == u'\n') {
                    comment = false;
                    atLineStart = true;
                }
                continue;
            }
            if (c == u'\n')
                atLineStart = true;

            if (heldBackslash) {
                // Escaped inside quotes: kept, and neither a quote nor a separator.
                heldBackslash = false;
            } else if (c == u'\\') {
                // Outside quotes a backslash holds nothing here; it is stored as-is, and Tokenize
                // applies it later.
                heldBackslash = inSingle || inDouble;
            } else if (c == u'\'' && !inDouble) {
                inSingle = !inSingle;
            } else if (c == u'"' && !inSingle) {
                inDouble = !inDouble;
            } else if (c == u';' && !inSingle && !inDouble && (mSeparatorFlags & 1) != 0) {
                // The ';' itself is not stored.
                break;
            }

            // Example: if the first stored character comes after two newlines, lineCount is 2 and
            // the command's line is 3.
            if (mCurrentLine.empty())
                mCurrentLineNumber = lineCount + 1;
            mCurrentLine.push_back(c);
        }

        // A failing command stops the load; commands before it have already run.
        if (!mCurrentLine.empty() && !ParseCommandLine(mCurrentLine))
            failed = true;
    }
    return !failed;
}

bool DescParserW::ParseCommandLine(const std::u16string& line)
{
    ListDataElement params;
    std::size_t pos = 0;
    if (!Tokenize(line, params, false, pos))
        return false;
    // Text made only of separators, such as ",,", gives no tokens and counts as success.
    if (params.Size() == 0)
        return true;
    // RunCommand is only reached when the first parameter is a token.
    if (params[0].IsList())
        return ReportError(u"Missing Command");
    return RunCommand(params);
}

// pos is shared with the recursive calls: an inner call returns just past its ')' and the caller
// goes on from there.
bool DescParserW::Tokenize(const std::u16string& text, ListDataElement& dest, bool inList,
                           std::size_t& pos)
{
    bool inSingle = false;
    bool inDouble = false;
    // The token being collected; null after a separator.
    SingleDataElementW* token = nullptr;
    auto append = [&](char16_t c) {
        if (token == nullptr)
            token = static_cast<SingleDataElementW*>(&dest.Add(std::make_unique<SingleDataElementW>()));
        token->mText.push_back(c);
    };

    while (pos < text.size()) {
        char16_t c = text[pos++];
        if (c == u'\\') {
            // A backslash at the very end has nothing to protect and is dropped.
            if (pos < text.size())
                append(text[pos++]);
            continue;
        }
        // Quotes stay in the token text for StripQuotes to remove. A quoted part joins the text
        // next to it, so "\"a\"b" is one token.
        if (c == u'\'' && !inDouble) {
            inSingle = !inSingle;
            append(c);
            continue;
        }
        if (c == u'"' && !inSingle) {
            inDouble = !inDouble;
            append(c);
            continue;
        }
        if (inSingle || inDouble) {
            append(c);
            continue;
        }
        if (IsSeparator(c)) {
            token = nullptr;
            continue;
        }
        if (c == u'(') {
            // A list cannot follow token text directly: "a(b)" fails, while "a (b)" is a token
            // followed by a list.
            if (token != nullptr)
                return ReportError(u"Unexpected List Start");
            if (mListDepth >= MaxListDepth)
                return ReportError(u"Lists Nested Too Deeply");
            auto& list = static_cast<ListDataElement&>(dest.Add(std::make_unique<ListDataElement>()));
            // The depth is restored whether the inner call succeeds or fails, so a later command
            // starts from the same count.
            ++mListDepth;
            const bool ok = Tokenize(text, list, true, pos);
            --mListDepth;
            if (!ok)
                return false;
            continue;
        }
        if (c == u')') {
            // The caller's token is still null, because '(' was only accepted with no token open,
            // so text after ')' starts a new token.
            if (inList)
                return true;
            return ReportError(u"Unexpected List End");
        }
        append(c);
    }

    // Open quotes are reported before an open list; for "('a" the message is about the single
    // quote.
    if (inSingle)
        return ReportError(u"Unterminated Single Quotes");
    if (inDouble)
        return ReportError(u"Unterminated Double Quotes");
    if (inList)
        return ReportError(u"Unterminated List");
    return true;
}

// Only the opening quote's kind is removed, and the other kind is kept. Example: "'it''s'" gives
// "it's": each lone quote is dropped, and the second of the doubled pair is kept.
std::u16string DescParserW::StripQuotes(const std::u16string& token)
{
    if (token.empty() || !IsQuote(token[0]))
        return token;
    const char16_t quote = token[0];
    std::u16string result;
    result.reserve(token.size());
    bool previousWasQuote = false;
    for (char16_t c : token) {
        if (c == quote) {
            // A run of n quotes gives n - 1.
            if (previousWasQuote)
                result.push_back(quote);
            previousWasQuote = true;
        } else {
            result.push_back(c);
            previousWasQuote = false;
        }
    }
    return result;
}

bool DescParserW::ResolveList(const ListDataElement& source, ListDataElement& dest)
{
    return ResolveListAt(source, dest, 1);
}

// depth is 1 for the command's own elements, so up to MaxListDepth levels of lists can sit inside
// a command.
bool DescParserW::ResolveListAt(const ListDataElement& source, ListDataElement& dest, int depth)
{
    // A whole command is one list deeper than its deepest argument.
    constexpr int deepest = MaxListDepth + 1;
    for (const auto& element : source.mElements) {
        if (element->IsList()) {
            if (depth + 1 > deepest)
                return ReportError(u"Lists Nested Too Deeply");
            auto& list = static_cast<ListDataElement&>(dest.Add(std::make_unique<ListDataElement>()));
            if (!ResolveListAt(static_cast<const ListDataElement&>(*element), list, depth + 1))
                return false;
            continue;
        }
        const std::u16string& text = static_cast<const SingleDataElementW&>(*element).mText;
        if (!text.empty() && IsQuote(text[0])) {
            dest.Add(std::make_unique<SingleDataElementW>(StripQuotes(text)));
        } else if (!text.empty() && (text[0] == u'+' || text[0] == u'-' || (text[0] >= u'0' && text[0] <= u'9'))) {
            dest.Add(element->Clone());
        } else {
            // Any other bare token must name a define. Its value is cloned as stored, and tokens
            // inside it are not looked up again.
            DataElement* value = FindDefine(text);
            if (value == nullptr)
                return ReportError(DereferenceMessage(text));
            // Example: at depth 2, a define holding a list of lists (ListDepth 2) reaches 4, which
            // fails unless MaxListDepth is at least 3.
            if (depth + ListDepth(*value) > deepest)
                return ReportError(u"Lists Nested Too Deeply");
            dest.Add(value->Clone());
        }
    }
    return true;
}

// A token must name a define that holds a list; its elements are cloned without resolving.
// Otherwise the result is false and mErrorText is left as it was.
bool DescParserW::ResolveElement(const DataElement& value, ListDataElement& dest)
{
    if (value.IsList())
        return ResolveList(static_cast<const ListDataElement&>(value), dest);
    DataElement* defined = FindDefine(static_cast<const SingleDataElementW&>(value).mText);
    if (defined == nullptr || !defined->IsList())
        return false;
    for (const auto& element : static_cast<const ListDataElement&>(*defined).mElements)
        dest.Add(element->Clone());
    return true;
}

bool DescParserW::ElementToString(const DataElement& value, std::u16string& out)
{
    if (value.IsList())
        return false;
    const SingleDataElementW* token = &static_cast<const SingleDataElementW&>(value);
    // A token that names no define is used as its own text, so an unquoted word passes through.
    if (const DataElement* defined = FindDefine(token->mText)) {
        if (defined->IsList())
            return false;
        token = static_cast<const SingleDataElementW*>(defined);
    }
    out = StripQuotes(token->mText);
    return true;
}

// The two paths differ: a list is resolved (quotes stripped, names replaced), while a define's
// elements are taken as stored, quotes included.
bool DescParserW::ElementToStrings(const DataElement& value, std::vector<std::u16string>& out)
{
    out.clear();
    ListDataElement resolved;
    const ListDataElement* items = nullptr;
    if (value.IsList()) {
        if (!ResolveList(static_cast<const ListDataElement&>(value), resolved))
            return false;
        items = &resolved;
    } else {
        const std::u16string& name = static_cast<const SingleDataElementW&>(value).mText;
        const DataElement* defined = FindDefine(name);
        // Only a missing name sets error text; a define that is not a list returns false silently.
        if (defined == nullptr)
            return ReportError(DereferenceMessage(name));
        if (!defined->IsList())
            return false;
        items = static_cast<const ListDataElement*>(defined);
    }
    for (const auto& element : items->mElements) {
        if (element->IsList()) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<const SingleDataElementW&>(*element).mText);
    }
    return true;
}

bool DescParserW::ElementToInts(const DataElement& value, std::vector<int>& out)
{
    // Cleared first, so a failure anywhere leaves out empty.
    out.clear();
    std::vector<std::u16string> strings;
    return ElementToStrings(value, strings) && ConvertAll(strings, out, WStringToInt);
}

bool DescParserW::ElementToDoubles(const DataElement& value, std::vector<double>& out)
{
    out.clear();
    std::vector<std::u16string> strings;
    return ElementToStrings(value, strings) && ConvertAll(strings, out, WStringToDouble);
}

// Example: "((a b) c)" renders as "((a, b), c)"; tokens are shown as stored, quotes included.
std::u16string DescParserW::ElementToText(const DataElement& value)
{
    if (!value.IsList())
        return static_cast<const SingleDataElementW&>(value).mText;
    std::u16string text = u"(";
    const auto& elements = static_cast<const ListDataElement&>(value).mElements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += u", ";
        text += ElementToText(*elements[i]);
    }
    text += u")";
    return text;
}

} // namespace Zest
