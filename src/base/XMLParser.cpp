/*
 * Turns a file read through the pak layer into a stream of XML items, one per NextItem call.
 * OpenFile chooses a character reader from the byte-order mark or from the caller's default.
 * GetChar then serves pushed-back characters before asking that reader, and NextItem runs a
 * per-character state machine that fills the caller's XMLItem. mSection keeps the path of open
 * start tags across calls, so each end tag is checked against it, and a self-closing tag is
 * answered by pushing a matching end tag back into the input. OpenFile must succeed before
 * NextItem yields anything; HasFailed tells an error from a clean end.
 */
#include "base/XMLParser.h"

#include "base/StringUtils.h"
#include "base/TextConversion.h"
#include "base/PakInterface.h"

namespace Zest {

namespace {

// One block per PakRead call; OpenFile also relies on it holding the three bytes a byte-order mark
// needs.
constexpr std::size_t kBufferSize = 4096;

// Exactly these six: U+0085 and U+00A0 are ordinary bytes of Windows-1251 text.
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Most names and values hold no entity; skip the copy for them. A character reference that names
// no character is kept as written and put in badReference (the first one only).
std::u16string Decode(const std::u16string& text, std::u16string& badReference)
{
    if (text.find(u'&') == std::u16string::npos)
        return text;
    return DecodeXmlEntities(text, &badReference);
}

bool EndsWith(const std::u16string& text, std::u16string_view tail)
{
    // The size test keeps the substring start from going below zero; for "a-->" and "-->" it
    // compares characters 1 to 3.
    return text.size() >= tail.size() && std::u16string_view(text).substr(text.size() - tail.size()) == tail;
}

} // namespace

XMLParser::XMLParser() = default;

XMLParser::~XMLParser()
{
    CloseFile();
}

void XMLParser::CloseFile()
{
    if (mFile)
        PakCloseFile(mFile);
    mFile = nullptr;
    // Resetting the positions and the pending low surrogate keeps bytes or half pairs of the
    // previous file from being served after a reopen.
    mBufferPos = 0;
    mBufferLength = 0;
    mPendingLow = 0;
}

bool XMLParser::OpenFile(const std::string& fileName, bool unmarkedIsUtf8)
{
    // Clearing the pushback and the section here lets one parser read several files in turn.
    CloseFile();
    mFileName = fileName;
    mPushback.clear();
    mSection.clear();
    mReader = unmarkedIsUtf8 ? Reader::Utf8 : Reader::Byte;

    // Binary: a text-mode read would turn the byte pair CR LF into LF inside UTF-16 units, and
    // archive entries come as plain bytes anyway, so both sources read alike.
    mFile = PakOpenFile(fileName.c_str(), "rb");
    if (!mFile) {
        mLineNum = 0;
        RecordError(u"Unable to open file " + velko::wide_string(fileName));
        return false;
    }

    // The buffer is allocated on the first successful open and kept for later ones.
    if (mBuffer.size() != kBufferSize)
        mBuffer.resize(kBufferSize);
    // The byte-order mark is only looked at here; the chosen reader reads it again and drops it.
    while (mBufferLength < 3) {
        // PakRead may return fewer bytes than asked, so this repeats until three bytes are in or
        // the file ends; mBufferPos stays 0.
        const std::size_t got = PakRead(mBuffer.data() + mBufferLength, 1, kBufferSize - mBufferLength, mFile);
        if (got == 0)
            break;
        mBufferLength += got;
    }
    const unsigned char* head = mBuffer.data();
    // Both UTF-16 marks choose the same reader; ReadUtf16Char settles the byte order from the
    // first unit it builds.
    if (mBufferLength >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        mReader = Reader::Utf16;
    else if (mBufferLength >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        mReader = Reader::Utf8;

    mLineNum = 1;
    mHasFailed = false;
    mErrorText.clear();
    // mFirstChar lets the chosen reader drop the mark once; mByteSwap starts as little-endian.
    mFirstChar = true;
    mByteSwap = false;
    return true;
}

bool XMLParser::FillBuffer()
{
    if (!mFile)
        return false;
    mBufferPos = 0;
    // At the end of the file mBufferLength becomes 0, equal to mBufferPos, so each later ReadByte
    // calls here again and keeps getting false.
    mBufferLength = PakRead(mBuffer.data(), 1, mBuffer.size(), mFile);
    return mBufferLength != 0;
}

bool XMLParser::HasFailed() const
{
    return mHasFailed;
}

std::u16string XMLParser::GetErrorText() const
{
    return mErrorText;
}

int XMLParser::GetCurrentLineNum() const
{
    return mLineNum;
}

std::string XMLParser::GetFileName() const
{
    return mFileName;
}

void XMLParser::RecordError(const std::u16string& text)
{
    // A later error overwrites the text of an earlier one; the flag stays set until the next
    // OpenFile.
    mHasFailed = true;
    mErrorText = text;
}

bool XMLParser::ReadByteChar(char16_t& c)
{
    unsigned char byte;
    if (!ReadByte(byte))
        return false;
    c = byte;  // no code page: bytes 0x80-0xFF become U+0080-U+00FF
    return true;
}

bool XMLParser::ReadUtf8Char(char16_t& c, bool& illegal)
{
    // The second half of a pair split at the previous call is served before any byte is read.
    if (mPendingLow) {
        c = mPendingLow;
        mPendingLow = 0;
        return true;
    }
    for (;;) {
        unsigned char lead;
        if (!ReadByte(lead))
            return false;
        if (lead < 0x80) {
            c = lead;
            return true;
        }
        // Set before the checks so every false return below reports a malformed sequence; an end
        // of file at the lead byte returns with it unset, which is a clean end.
        illegal = true;
        int length;
        char32_t value;
        // The lead byte's high bits give the length and its low bits the first payload bits:
        // 110xxxxx two bytes, 1110xxxx three, 11110xxx four, 111110xx five.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else if ((lead & 0xFC) == 0xF8) {
            length = 5;
            value = lead & 0x03;
        } else {
            return false;  // a continuation byte, a six-byte form or no form at all
        }
        unsigned char second = 0;
        for (int i = 1; i < length; ++i) {
            unsigned char next;
            if (!ReadByte(next) || (next & 0xC0) != 0x80)
                return false;
            if (i == 1)
                second = next;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms are refused: lead 0xC0 or 0xC1 can only encode values below 0x80, and
        // 0xE0 followed by a byte below 0xA0 encodes a value below 0x800 that two bytes could
        // hold.
        if ((length == 2 && lead < 0xC2) || (length == 3 && lead == 0xE0 && second < 0xA0) ||
            (length == 4 && lead == 0xF0 && second < 0x90) || (length == 5 && lead == 0xF8 && second < 0x88))
            return false;
        // Surrogate code points, U+FFFE and U+FFFF are refused even when well formed.
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
            return false;
        illegal = false;
        if (value == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        if (value > 0x10FFFF) {
            // Well formed, but beyond what UTF-16 can hold: the replacement character stands for it,
            // and narrows to "?" as any character without a Windows-1251 byte does.
            c = u'\uFFFD';
            return true;
        }
        if (value > 0xFFFF) {
            // Beyond one unit: the high surrogate now, the low one at the next call.
            value -= 0x10000;
            c = static_cast<char16_t>(0xD800 + (value >> 10));
            mPendingLow = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
            return true;
        }
        c = static_cast<char16_t>(value);
        return true;
    }
}

bool XMLParser::ReadUtf16Unit(char16_t& unit)
{
    unsigned char low, high;
    if (!ReadByte(low) || !ReadByte(high))
        return false;  // a lone last byte counts as the end
    // Example: bytes 3C 00 give 0x003C without the swap and 0x3C00 with it.
    unit = static_cast<char16_t>(mByteSwap ? (low << 8) | high : (high << 8) | low);
    return true;
}

bool XMLParser::ReadUtf16Char(char16_t& c, bool& illegal)
{
    if (mPendingLow) {
        c = mPendingLow;
        mPendingLow = 0;
        return true;
    }
    char16_t unit;
    if (!ReadUtf16Unit(unit))
        return false;
    // The first unit is built little-endian, so bytes FF FE give 0xFEFF and keep that order, while
    // FE FF give 0xFFFE and turn on the swap. Either mark is dropped and the next unit read in its
    // place; a file holding only the mark ends cleanly.
    if (mFirstChar) {
        mFirstChar = false;
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mByteSwap = unit == 0xFFFE;
            if (!ReadUtf16Unit(unit))
                return false;
        }
    }
    // A low surrogate with no high one before it is malformed.
    if (IsLowSurrogate(unit)) {
        illegal = true;
        return false;
    }
    // A high surrogate is delivered only when a low one follows, and that low one waits in
    // mPendingLow for the next call; otherwise both units are consumed and the input counts as
    // malformed.
    if (IsHighSurrogate(unit)) {
        char16_t low;
        if (!ReadUtf16Unit(low) || !IsLowSurrogate(low)) {
            illegal = true;
            return false;
        }
        mPendingLow = low;
    }
    c = unit;
    return true;
}

bool XMLParser::GetChar(char16_t& c, bool& illegal)
{
    // Pushed-back characters come before the file and are served even when no file is open.
    if (!mPushback.empty()) {
        c = mPushback.back();
        mPushback.pop_back();
        return true;
    }
    if (!mFile)
        return false;
    switch (mReader) {
    case Reader::Byte:
        return ReadByteChar(c);
    case Reader::Utf8:
        return ReadUtf8Char(c, illegal);
    case Reader::Utf16:
        return ReadUtf16Char(c, illegal);
    }
    return false;
}

bool XMLParser::NextItem(XMLItem* item)
{
    // A null item gives false with no error recorded.
    if (!item)
        return false;

    // The loop repeats only after a comment, which is read whole and dropped, so callers never
    // receive Comment items.
    for (;;) {
        item->mKind = XMLItem::None;
        // Taken before the tag changes mSection: a start tag carries its parent's path, an end tag
        // the path that still includes its own element.
        item->mSection = mSection;
        item->mValue.clear();
        item->mInstruction.clear();
        item->mAttributes.clear();

        std::u16string attrName;
        std::u16string attrValue;
        std::u16string lastAttrName;
        // pendingSpace holds whitespace seen after something was collected until the next content
        // character decides its meaning; quoteClosed marks that a quoted value ended, so an empty
        // "" still counts as a value.
        bool pendingSpace = false;
        bool inQuote = false;
        bool quoteClosed = false;
        bool inAttributes = false;
        bool afterEquals = false;
        bool finished = false;
        std::u16string badReference;

        // False, with the error recorded, when a character reference named no character.
        const auto decodedWell = [&] {
            if (badReference.empty())
                return true;
            RecordError(u"Bad Character Reference '" + badReference + u"'");
            return false;
        };
        // Through operator[] a repeated attribute name overwrites the earlier value.
        auto commitAttribute = [&] {
            item->mAttributes[Decode(attrName, badReference)] = Decode(attrValue, badReference);
            attrName.clear();
            attrValue.clear();
            lastAttrName.clear();
            afterEquals = false;
            return decodedWell();
        };

        while (!finished) {
            char16_t c;
            bool illegal = false;
            // At the end of input inside an item both errors may be recorded, the second
            // overwriting the first; between items the end is clean and leaves no error.
            if (!GetChar(c, illegal)) {
                if (illegal)
                    RecordError(u"Illegal Character");
                if (item->mKind != XMLItem::None)
                    RecordError(u"Unexpected End of File");
                return false;
            }
            // Newlines are counted from every source: comments, quotes and pushback alike.
            if (c == u'\n')
                ++mLineNum;

            const int kind = item->mKind;
            // A comment body is collected raw, with no quote or tag handling, up to the first
            // "-->". It begins only when whitespace follows "<!--", and "<!-- a -->" gives the
            // body "a ".
            if (kind == XMLItem::Comment) {
                item->mInstruction += c;
                if (c == u'>' && EndsWith(item->mInstruction, u"-->")) {
                    item->mInstruction.resize(item->mInstruction.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (kind == XMLItem::Instruction) {
                // The target collects characters until the first whitespace, and from then on
                // everything, that whitespace included, goes to mInstruction: <?xml
                // version="1.0"?> gives mValue "xml" and mInstruction ' version="1.0"'.
                std::u16string& target = item->mInstruction.empty() && !IsSpace(c) ? item->mValue : item->mInstruction;
                target += c;
                if (c == u'>' && EndsWith(target, u"?>")) {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            bool content = false;
            // Every double quote flips inQuote. Inside tags the quote itself is not stored; in
            // text it is, and a "<" or ">" between quotes stays text.
            if (c == u'"') {
                inQuote = !inQuote;
                if (!inQuote)
                    quoteClosed = true;
                if (kind != XMLItem::None && kind != XMLItem::Text)
                    continue;
                content = true;
            } else if (inQuote) {
                content = true;
            } else if (c == u'<') {
                // The "<" that ends a text run is pushed back so the next call begins the tag with
                // it.
                if (kind == XMLItem::Text) {
                    mPushback.push_back(c);
                    finished = true;
                } else if (kind == XMLItem::None) {
                    item->mKind = XMLItem::Start;
                } else {
                    RecordError(u"Unexpected '<'");
                    return false;
                }
            } else if (c == u'>') {
                // A self-closing tag shows as a lone "/" attribute, as a trailing "/" on the last
                // attribute's value, or as a trailing "/" on the name when there are no
                // attributes; in each case the slash is removed.
                if (kind == XMLItem::Start) {
                    bool closesItself = false;
                    if (attrName == u"/") {
                        // The closing mark, not an attribute.
                        attrName.clear();
                        attrValue.clear();
                        closesItself = true;
                    } else {
                        if (!attrName.empty()) {
                            const std::u16string name = Decode(attrName, badReference);
                            item->mAttributes[name] = Decode(attrValue, badReference);
                            if (!decodedWell())
                                return false;
                            lastAttrName = name;
                            attrName.clear();
                            attrValue.clear();
                        }
                        if (!lastAttrName.empty()) {
                            std::u16string& stored = item->mAttributes[lastAttrName];
                            if (!stored.empty() && stored.back() == u'/') {
                                stored.pop_back();
                                closesItself = true;
                            }
                        } else if (!item->mValue.empty() && item->mValue.back() == u'/') {
                            item->mValue.pop_back();
                            closesItself = true;
                        }
                    }
                    // The stack is read from its back, so for the name "ab" the pushes '>', 'b',
                    // 'a', '/', '<' read out in order as the end tag.
                    if (closesItself) {
                        // "</name>" is read next, giving the matching end tag as the next item.
                        mPushback.push_back(u'>');
                        mPushback.insert(mPushback.end(), item->mValue.rbegin(), item->mValue.rend());
                        mPushback.push_back(u'/');
                        mPushback.push_back(u'<');
                    }
                    // mSection grows after the item took its copy, so the start item shows its
                    // parent's path and the items inside show this one.
                    if (!mSection.empty())
                        mSection += u'/';
                    mSection += item->mValue;
                    finished = true;
                } else if (kind == XMLItem::End) {
                    // Only the last piece of the path is compared, before any entity decoding:
                    // with mSection "a/b", "</b>" leaves "a", and "</a>" then leaves "".
                    const std::size_t slash = mSection.rfind(u'/');
                    if (slash == std::u16string::npos && mSection.empty()) {
                        RecordError(u"Unexpected End");
                        return false;
                    }
                    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
                    if (std::u16string_view(mSection).substr(nameStart) != item->mValue) {
                        RecordError(u"End '" + item->mValue + u"' Doesn't Match Start '" +
                                    mSection.substr(nameStart) + u"'");
                        return false;
                    }
                    mSection.resize(slash == std::u16string::npos ? 0 : slash);
                    finished = true;
                } else {
                    RecordError(u"Unexpected '>'");
                    return false;
                }
            } else if ((c == u'/' || c == u'?') && kind == XMLItem::Start && item->mValue.empty()) {
                item->mKind = c == u'/' ? XMLItem::End : XMLItem::Instruction;
            } else if (IsSpace(c)) {
                if (!item->mValue.empty())
                    pendingSpace = true;
                if (kind == XMLItem::Start && item->mValue == u"!--")
                    item->mKind = XMLItem::Comment;
            } else if (c <= 0x20) {
                RecordError(u"Illegal Character");
                return false;
            } else {
                content = true;
            }
            if (!content)
                continue;

            if (item->mKind == XMLItem::None)
                item->mKind = XMLItem::Text;
            if (item->mKind == XMLItem::Start) {
                // Inside quotes "=" is an ordinary character of the name or value.
                const bool equals = c == u'=' && !inQuote;
                // The first whitespace after the tag name opens the attributes. Later whitespace
                // ends the current attribute unless it stands next to "=" or before a value not
                // yet begun: in a = "1" b="2" only the space before b commits, and in <x flag
                // other> flag is committed with an empty value.
                if (pendingSpace) {
                    if (!inAttributes) {
                        inAttributes = true;
                        afterEquals = false;
                    } else if ((!afterEquals && !equals) || (afterEquals && (!attrValue.empty() || quoteClosed))) {
                        if (!commitAttribute())
                            return false;
                    }
                    pendingSpace = false;
                }
                if (!inAttributes)
                    item->mValue += c;
                else if (equals) {
                    afterEquals = true;
                    quoteClosed = false;
                } else if (afterEquals)
                    attrValue += c;
                else
                    attrName += c;
            } else {
                if (pendingSpace) {
                    item->mValue += u' ';
                    pendingSpace = false;
                }
                item->mValue += c;
            }
        }

        if (!attrName.empty())
            item->mAttributes[Decode(attrName, badReference)] = Decode(attrValue, badReference);
        // Entities are decoded only once the item is complete, so a bad reference anywhere in it
        // fails the whole item.
        item->mValue = Decode(item->mValue, badReference);
        if (!decodedWell())
            return false;
        if (item->mKind != XMLItem::Comment)
            return true;
    }
}

} // namespace Zest
