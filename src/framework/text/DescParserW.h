#pragma once
// The language of font description files. A file is a sequence of commands ended by ';'; a command
// is a name followed by arguments, each a token (number, quoted string or name) or a parenthesised
// list of arguments. Names defined once stand for their value afterwards. The parser cuts a file
// into commands, splits each into values and hands it to RunCommand of the subclass, which knows
// the commands; the conversions below turn the raw arguments into strings and numbers.
//
// Characters are 16-bit codes. A file starting FF FE (or FE FF) holds little-endian (big-endian)
// 16-bit units; any other file is read byte by byte, each byte the code 0-255 (no code page).
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zest {

// A value: a token or a list of values.
class DataElement {
public:
    virtual ~DataElement() = default;
    // A new deep copy.
    virtual std::unique_ptr<DataElement> Clone() const = 0;

    bool IsList() const { return mIsList; }

    const bool mIsList;

protected:
    explicit DataElement(bool isList) : mIsList(isList) {}
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = delete;
};

// A token exactly as written, quotes included.
class SingleDataElementW : public DataElement {
public:
    SingleDataElementW() : DataElement(false) {}
    explicit SingleDataElementW(std::u16string text) : DataElement(false), mText(std::move(text)) {}
    SingleDataElementW(const SingleDataElementW& other) = default;
    SingleDataElementW& operator=(const SingleDataElementW& other)
    {
        mText = other.mText;
        return *this;
    }

    std::unique_ptr<DataElement> Clone() const override;

    std::u16string mText;
};

// An ordered list of owned values.
class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    // Deep copies.
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);

    std::unique_ptr<DataElement> Clone() const override;
    // Replaces the elements by deep copies of the other's.
    void Assign(const ListDataElement& other);

    std::size_t Size() const { return mElements.size(); }
    DataElement& operator[](std::size_t index) const { return *mElements[index]; }
    // Returns the element added.
    DataElement& Add(std::unique_ptr<DataElement> element);

    std::vector<std::unique_ptr<DataElement>> mElements;
};

class DescParserW {
public:
    DescParserW() = default;
    // Frees the defines too: subclasses do not delete them.
    virtual ~DescParserW();
    DescParserW(const DescParserW&) = delete;
    DescParserW& operator=(const DescParserW&) = delete;

    // Stores the message in mErrorText and returns false. When called during loading, mCurrentLine
    // holds the failing command and mCurrentLineNumber the line on which it begins.
    virtual bool ReportError(const std::u16string& message);
    // The value defined under the name (a-z and A-Z alike), or null.
    virtual DataElement* FindDefine(const std::u16string& name);
    // One command: the name first, then the raw (unresolved) arguments. False stops loading; a
    // failing command reports its error itself.
    virtual bool RunCommand(ListDataElement& params) = 0;

    // Opens the file through the pak layer and runs its commands in order. True when the file was
    // opened and every command succeeded; a file that cannot be opened gives false with no message.
    bool LoadFile(const std::string& fileName);
    // Tokenizes and runs one command's text; a blank command succeeds and does nothing.
    bool ParseCommandLine(const std::u16string& line);
    // Splits text from pos into dest; pos is shared with the nested lists. False after reporting.
    bool Tokenize(const std::u16string& text, ListDataElement& dest, bool inList, std::size_t& pos);
    // 'abc' -> abc, 'it''s' -> it's; a token not starting with a quote is returned unchanged.
    static std::u16string StripQuotes(const std::u16string& token);
    // Copies source into dest with quotes stripped and names replaced by their values.
    bool ResolveList(const ListDataElement& source, ListDataElement& dest);
    // A list resolved as by ResolveList, or a name defined as a list copied. False after reporting an
    // undefined name, or without a message when a token is no name of a list.
    bool ResolveElement(const DataElement& value, ListDataElement& dest);
    // A token (or a name defined as a token) without its quotes; false for a list.
    bool ElementToString(const DataElement& value, std::u16string& out);
    // A list of tokens, or a name defined as one. False on an undefined name (reported), on a name
    // not defined as a list, or on a nested list (out emptied).
    bool ElementToStrings(const DataElement& value, std::vector<std::u16string>& out);
    // As ElementToStrings, and false when any item is not a number.
    bool ElementToInts(const DataElement& value, std::vector<int>& out);
    bool ElementToDoubles(const DataElement& value, std::vector<double>& out);
    // A token's text; a list as "(" + its items joined by ", " + ")".
    static std::u16string ElementToText(const DataElement& value);

    // 1: a ';' outside quotes ends a command. Nothing changes it.
    int mSeparatorFlags = 1;
    // The last message given to the base ReportError.
    std::u16string mErrorText;
    // Line on which the command being run begins (1-based); 0 outside loading.
    int mCurrentLineNumber = 0;
    // Text of the command being run.
    std::u16string mCurrentLine;
    // Keys upper-cased (a-z only).
    std::map<std::u16string, std::unique_ptr<DataElement>> mDefines;

    // Deeper lists fail with "Lists Nested Too Deeply": every walk over a value recurses, so a
    // hostile file must not be able to exhaust the stack. The bound holds for a command's lists
    // and for resolved values, which could otherwise grow through names defined in terms of each
    // other.
    static constexpr int MaxListDepth = 256;

private:
    // dest is a list at nesting depth (1: a value of its own).
    bool ResolveListAt(const ListDataElement& source, ListDataElement& dest, int depth);

    int mListDepth = 0;
};

} // namespace Zest
