#pragma once
// The program's one reader of XML text: it streams a file (from the archive or the disk) as items
// (start tags with their attributes, end tags, text runs, processing instructions). No tree is built.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zest {

struct PakFile;

class XMLItem {
public:
    enum Kind { None = 0, Start = 1, End = 2, Text = 3, Instruction = 4, Comment = 5 };

    XMLItem() = default;
    ~XMLItem() = default;

    int mKind = None;
    std::u16string mSection;      // path of the open start tags when the item began ("a/b")
    std::u16string mValue;        // tag name, text, or instruction target
    std::u16string mInstruction;  // rest of a processing instruction, body of a comment
    std::map<std::u16string, std::u16string> mAttributes;
};

class XMLParser {
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Text without a byte-order mark is taken byte by byte (the data files' Windows-1251), or as
    // UTF-8 when the caller's files are UTF-8 whether marked or not.
    bool OpenFile(const std::string& fileName, bool unmarkedIsUtf8 = false);
    bool NextItem(XMLItem* item);
    bool HasFailed() const;
    std::u16string GetErrorText() const;
    int GetCurrentLineNum() const;
    std::string GetFileName() const;

private:
    enum class Reader { Byte, Utf8, Utf16 };

    void CloseFile();
    void RecordError(const std::u16string& text);
    // The next character: the pushback first, then the reader. False at the end of the input,
    // with illegal set for a malformed byte sequence.
    bool GetChar(char16_t& c, bool& illegal);
    bool ReadByteChar(char16_t& c);
    bool ReadUtf8Char(char16_t& c, bool& illegal);
    bool ReadUtf16Char(char16_t& c, bool& illegal);
    bool ReadUtf16Unit(char16_t& unit);

    // Bytes come through the file layer in blocks; the readers still take them one at a time.
    bool ReadByte(unsigned char& byte)
    {
        if (mBufferPos == mBufferLength && !FillBuffer())
            return false;
        byte = mBuffer[mBufferPos++];
        return true;
    }
    bool FillBuffer();

    std::string mFileName;
    std::u16string mErrorText;
    std::int32_t mLineNum = 0;
    PakFile* mFile = nullptr;
    bool mHasFailed = false;
    std::vector<char16_t> mPushback;  // a stack: the last element is read first
    std::u16string mSection;
    Reader mReader = Reader::Utf8;
    bool mFirstChar = false;
    bool mByteSwap = false;

    std::vector<unsigned char> mBuffer;
    std::size_t mBufferPos = 0;
    std::size_t mBufferLength = 0;
    // The low half of a surrogate pair whose high half was delivered last.
    char16_t mPendingLow = 0;
};

} // namespace Zest
