/*
 * Converts demo files to a line-per-record text and back. Dump decodes the file with
 * DecodeDemoFile and writes the header lines: the product version and seed as comments, then
 * format, total and markers. It then walks the event bits one record at a time, reading a 4-bit
 * update step, a group bit and a 1- or 5-bit kind before DumpRecord reads the payload. Anything
 * that does not read as a whole known record becomes a final tail line of raw bits. Build parses
 * those lines back, refuses any number that does not fit its field, writes records through Writer
 * and tail bits directly, and encodes the result with EncodeDemoFile. Dump and Build both search
 * kPlainRecords and kNumberRecords, so a name and its bit width stay paired in both directions.
 */
#include "DemoText.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "framework/app/Buffer.h"
#include "framework/app/DemoFile.h"

namespace demotext {

namespace {

using Zest::Buffer;

// Record kinds of group 0.
enum Kind {
    // Each value is a 5-bit kind code, so 0 to 31, written after the group bit. A code not listed
    // here has no text form, and Dump ends at such a record with a tail line.
    kMove = 0,
    kActivate = 1,
    kMinimize = 2,
    kKeyDown = 3,
    kKeyUp = 4,
    kChar = 5,
    kClose = 6,
    kMouseEnter = 7,
    kMouseLeave = 8,
    kLoadingDone = 9,
    kRegistryRead = 11,
    kRegistryWrite = 12,
    kFileRead = 15,
    kHttp = 17,
    kSync = 18,
    kWheel = 21,
    kDisplay = 23,
    kCloseRequest = 24,
    kIdle = 31,
};

// Records without a payload, by kind.
struct PlainRecord {
    // The kind code is all such a record carries: Build writes only the record header, and Dump
    // prints only the name.
    int kind;
    const char* name;
};
// The kinds here, those of kNumberRecords and those of DumpRecord's switch never overlap, so the
// order in which they are searched never changes the result.
constexpr PlainRecord kPlainRecords[] = {
    {kClose, "close"}, {kMouseEnter, "mouse_enter"}, {kMouseLeave, "mouse_leave"},
    {kLoadingDone, "loading_done"}, {kCloseRequest, "close_request"}, {kIdle, "idle"},
};

// Records with one number of the given bits (signed or not), by kind.
struct NumberRecord {
    // Width of the single payload field. BitsRange turns this width and isSigned into the bounds
    // that Build accepts.
    int kind;
    const char* name;
    int bits;
    bool isSigned;
};
// For example, wheel is signed 8 bits, so Build accepts -128 to 127; activate is 1 unsigned bit,
// so only 0 or 1.
constexpr NumberRecord kNumberRecords[] = {
    {kActivate, "activate", 1, false}, {kMinimize, "minimize", 8, false}, {kKeyDown, "key_down", 8, false},
    {kKeyUp, "key_up", 8, false},      {kRegistryWrite, "registry_write", 1, false}, {kWheel, "wheel", 8, true},
};

// The text is "x" followed by two lowercase digits per byte, high half first. The bytes 0x0a 0xff
// give "x0aff", and an empty block gives "x" alone.
std::string HexOf(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "x";
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// An odd length is required: the leading "x" plus whole digit pairs. So "x" alone reads as zero
// bytes, while "x0" is refused.
bool BytesOfHex(const std::string& word, std::vector<std::uint8_t>& bytes)
{
    if (word.empty() || word[0] != 'x' || word.size() % 2 == 0)
        return false;
    bytes.clear();
    for (std::size_t i = 1; i < word.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = word.substr(i, 2);
        // Each pair must be used up entirely by strtol, so a pair holding a non-hex character, as
        // in "x0g", is refused.
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// ---- Dump -----------------------------------------------------------------------------------------

class Reader {
public:
    // Has is checked before every read, so a record cut short by the end of the events is reported
    // as incomplete instead of being read past the end.
    explicit Reader(Buffer& buffer) : m_buffer(buffer) {}
    bool Has(std::int64_t bits) const { return bits <= m_buffer.BitsLeft(); }
    std::int32_t Bits(int n, bool isSigned = false) { return m_buffer.ReadNumBits(n, isSigned); }
    // Length-prefixed bytes (a 32-bit length) in hex; false when they do not fit.
    bool Block(std::string& hex)
    {
        if (!Has(32))
            return false;
        // The length is taken as unsigned 32 bits, and the room check multiplies in 64 bits. A
        // length of 0xFFFFFFFF therefore asks for about 34 billion bits and is refused without
        // overflowing.
        const auto size = static_cast<std::uint32_t>(m_buffer.ReadLong());
        if (!Has(static_cast<std::int64_t>(size) * 8))
            return false;
        std::vector<std::uint8_t> bytes(size);
        m_buffer.ReadBytes(bytes.data(), static_cast<std::int32_t>(size));
        hex = HexOf(bytes.data(), bytes.size());
        return true;
    }

private:
    Buffer& m_buffer;
};

// One record's text after its update number; false when it is no whole record of a known kind.
bool DumpRecord(Reader& in, bool group1, int kind, std::string& line)
{
    std::ostringstream out;
    // Group 1 has only two kinds, since its kind field is 1 bit. Kind 0 is a relative move of two
    // signed 6-bit steps (-32 to 31); kind 1 is a button with a 1-bit state and a signed 3-bit
    // number.
    if (group1) {
        if (kind == 0) {
            if (!in.Has(12))
                return false;
            const int dx = in.Bits(6, true);
            out << "move_by " << dx << ' ' << in.Bits(6, true);
        } else {
            if (!in.Has(4))
                return false;
            const bool down = in.Bits(1) != 0;
            out << "button " << (down ? "down " : "up ") << in.Bits(3, true);
        }
        line = out.str();
        return true;
    }
    // A plain record has no payload, so it needs no room check and always reads whole.
    for (const PlainRecord& record : kPlainRecords) {
        if (record.kind == kind) {
            line = record.name;
            return true;
        }
    }
    for (const NumberRecord& record : kNumberRecords) {
        if (record.kind != kind)
            continue;
        // Only the payload bits are checked here; the header was already checked by Dump.
        if (!in.Has(record.bits))
            return false;
        out << record.name << ' ' << in.Bits(record.bits, record.isSigned);
        line = out.str();
        return true;
    }
    std::string hex;
    switch (kind) {
    case kMove: {
        // An absolute move is two unsigned 12-bit coordinates, 0 to 4095. It shares kind 0 with
        // move_by and differs only by its group bit.
        if (!in.Has(24))
            return false;
        const int x = in.Bits(12);
        out << "move " << x << ' ' << in.Bits(12);
        break;
    }
    case kChar: {
        if (!in.Has(1))
            return false;
        // The width flag decides both the payload size and the printed name, "char" for 16 bits
        // and "char8" for 8. Build picks the flag back from the name.
        const bool wide = in.Bits(1) != 0;
        if (!in.Has(wide ? 16 : 8))
            return false;
        out << (wide ? "char " : "char8 ") << in.Bits(wide ? 16 : 8);
        break;
    }
    case kRegistryRead:
    case kFileRead: {
        if (!in.Has(1))
            return false;
        out << (kind == kRegistryRead ? "registry_read " : "file_read ");
        // A presence bit of 0 means "missing" and ends the record with no payload. A registry read
        // then carries a 32-bit value before its block; a file read carries only the block.
        if (in.Bits(1) == 0) {
            out << "missing";
            break;
        }
        if (kind == kRegistryRead) {
            if (!in.Has(32))
                return false;
            // The value is cast to unsigned so that one with its top bit set prints as a positive
            // number that Build's kUint32Range accepts.
            out << static_cast<std::uint32_t>(in.Bits(32)) << ' ';
        }
        if (!in.Block(hex))
            return false;
        out << hex;
        break;
    }
    case kHttp: {
        // An http record holds a 32-bit id, an 8-bit result and a 16-bit length stored low byte
        // first. Low 0x10 with high 0x01, for example, gives 272 payload bytes.
        if (!in.Has(32 + 8 + 16))
            return false;
        const auto id = static_cast<std::uint32_t>(in.Bits(32));
        const int result = in.Bits(8);
        const int low = in.Bits(8);
        const int high = in.Bits(8);
        // A length with its top bit set reads as nothing: no text could give those bytes back.
        if ((high & 0x80) != 0 || !in.Has(static_cast<std::int64_t>(low | (high << 8)) * 8))
            return false;
        // The length is rebuilt from the two bytes already read; the room for those bytes was
        // checked just above.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(low | (high << 8)));
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(in.Bits(8));
        out << "http " << id << ' ' << result << ' ' << HexOf(bytes.data(), bytes.size());
        break;
    }
    case kSync:
        if (!in.Block(hex))
            return false;
        out << "sync " << hex;
        break;
    case kDisplay: {
        if (!in.Has(16))
            return false;
        // Both display fields are unsigned bytes, matching the two WriteByte calls in Build.
        const int windowed = in.Bits(8);
        out << "display " << windowed << ' ' << in.Bits(8);
        break;
    }
    // An unknown kind is treated like a truncated record: Dump rewinds to the record's start and
    // writes a tail.
    default:
        return false;
    }
    line = out.str();
    return true;
}

// The bits from the read position to the end, packed from bit 0.
std::string TailLine(Buffer& events)
{
    // The remaining bits are copied in 8-bit steps, with a shorter last step. With 13 bits left
    // there is one 8-bit and one 5-bit read, giving "tail 13" and two bytes of hex. This is the
    // count-to-bytes rule that Build checks.
    const std::int64_t bits = events.BitsLeft();
    Buffer tail;
    for (std::int64_t left = bits; left > 0; left -= 8) {
        const int n = static_cast<int>(left < 8 ? left : 8);
        tail.WriteNumBits(events.ReadNumBits(n, false), n);
    }
    return "tail " + std::to_string(bits) + " " + HexOf(tail.mData.data(), tail.mData.size());
}

// ---- Build ----------------------------------------------------------------------------------------

class Writer {
public:
    // Writes the record header in the layout Dump reads: the update through WriteDemoTimeTo with
    // the Writer's time, then the group bit, then the kind in 1 bit for group 1 or 5 bits
    // otherwise.
    void Record(std::int32_t update, bool group1, int kind)
    {
        Zest::WriteDemoTimeTo(m_out, m_time, update);
        m_out.WriteNumBits(group1 ? 1 : 0, 1);
        m_out.WriteNumBits(kind, group1 ? 1 : 5);
    }
    Buffer& Out() { return m_out; }
    std::int32_t Time() const { return m_time; }

private:
    // Collects every record and tail bit; Build takes its bytes as the demo's events.
    Buffer m_out;
    // Passed to WriteDemoTimeTo with each record. Build compares each new update with this value
    // to keep records in order.
    std::int32_t m_time = 0;
};

// A whole decimal word; false for anything else, a number beyond 64 bits included.
bool Decimal(const std::string& word, long long& value)
{
    // errno is cleared first because strtoll sets it only on overflow. The end check refuses
    // trailing characters, so "12a" fails, and "99999999999999999999" fails through ERANGE.
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(word.c_str(), &end, 10);
    return !word.empty() && end == word.c_str() + word.size() && errno != ERANGE;
}

bool Number(std::istringstream& in, long long& value)
{
    std::string word;
    return (in >> word) && Decimal(word, value);
}

// The bounds of what a field holds: n bits, signed or not.
struct Range {
    long long low;
    long long high;
};
// The shifts take the width in bits. Signed 6 gives -32 to 31, unsigned 12 gives 0 to 4095, and
// signed 3 gives -4 to 3.
Range BitsRange(int bits, bool isSigned)
{
    return isSigned ? Range{-(1LL << (bits - 1)), (1LL << (bits - 1)) - 1} : Range{0, (1LL << bits) - 1};
}
// Updates may not be negative; the top is the largest signed 32-bit value.
constexpr Range kUpdateRange{0, 0x7FFFFFFF};
constexpr Range kInt32Range{-0x80000000LL, 0x7FFFFFFF};
constexpr Range kUint32Range{0, 0xFFFFFFFFLL};

// Numbers that do not fit their field are refused rather than cut; why names the first.
bool InRange(std::initializer_list<std::pair<long long, Range>> fields, std::string& why)
{
    for (const auto& [value, range] : fields) {
        if (value < range.low || value > range.high) {
            why = std::to_string(value) + " is out of range (" + std::to_string(range.low) + " to " +
                  std::to_string(range.high) + ")";
            return false;
        }
    }
    return true;
}

// The text of a comment line: a backslash and the control bytes escaped, so the text stays on its line.
std::string Escaped(const std::string& text)
{
    // Backslashes are doubled and control bytes, including newline and 0x7F, become \xHH, so a
    // product version holding a newline cannot start a new line that Build would read as a record.
    // Bytes of 0x80 and above pass through unchanged.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool Hex(std::istringstream& in, std::vector<std::uint8_t>& bytes)
{
    std::string word;
    return (in >> word) && BytesOfHex(word, bytes);
}

// A 32-bit length followed by the bytes: the layout that Reader::Block reads back.
void Block(Buffer& out, const std::vector<std::uint8_t>& bytes)
{
    out.WriteLong(static_cast<std::int32_t>(bytes.size()));
    out.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// One record line after its update number; false with why when its arguments do not read or do not
// fit their fields.
bool BuildRecord(std::istringstream& in, const std::string& name, std::int32_t update, Writer& writer,
                 std::string& why)
{
    // This is the error when the name matches nothing or its arguments do not read; InRange
    // replaces it when a number is out of bounds.
    why = "not a record";
    Buffer& out = writer.Out();
    long long a = 0, b = 0;
    std::vector<std::uint8_t> bytes;
    for (const PlainRecord& record : kPlainRecords) {
        if (name == record.name) {
            writer.Record(update, false, record.kind);
            return true;
        }
    }
    for (const NumberRecord& record : kNumberRecords) {
        if (name != record.name)
            continue;
        if (!Number(in, a))
            return false;
        if (!InRange({{a, BitsRange(record.bits, record.isSigned)}}, why))
            return false;
        writer.Record(update, false, record.kind);
        // The header is written only after every check has passed, so a refused line leaves
        // nothing behind in the output.
        out.WriteNumBits(static_cast<std::int32_t>(a), record.bits);
        return true;
    }
    if (name == "move_by" || name == "move") {
        if (!Number(in, a) || !Number(in, b))
            return false;
        const bool relative = name == "move_by";
        // The relative flag chooses both the bounds and the group bit: move_by is signed 6 bits in
        // group 1, move is unsigned 12 bits in group 0.
        const Range range = BitsRange(relative ? 6 : 12, relative);
        if (!InRange({{a, range}, {b, range}}, why))
            return false;
        writer.Record(update, relative, 0);
        out.WriteNumBits(static_cast<std::int32_t>(a), relative ? 6 : 12);
        out.WriteNumBits(static_cast<std::int32_t>(b), relative ? 6 : 12);
    } else if (name == "button") {
        std::string state;
        if (!(in >> state) || (state != "down" && state != "up") || !Number(in, a))
            return false;
        if (!InRange({{a, BitsRange(3, true)}}, why))
            return false;
        writer.Record(update, true, 1);
        out.WriteNumBits(state == "down" ? 1 : 0, 1);
        out.WriteNumBits(static_cast<std::int32_t>(a), 3);
    } else if (name == "char" || name == "char8") {
        if (!Number(in, a))
            return false;
        const bool wide = name == "char";
        if (!InRange({{a, BitsRange(wide ? 16 : 8, false)}}, why))
            return false;
        writer.Record(update, false, kChar);
        out.WriteNumBits(wide ? 1 : 0, 1);
        out.WriteNumBits(static_cast<std::int32_t>(a), wide ? 16 : 8);
    } else if (name == "registry_read" || name == "file_read") {
        const bool registry = name == "registry_read";
        std::string word;
        if (!(in >> word))
            return false;
        // "missing" writes only the 0 presence bit, the form DumpRecord prints as "missing".
        if (word == "missing") {
            writer.Record(update, false, registry ? kRegistryRead : kFileRead);
            out.WriteNumBits(0, 1);
            return true;
        }
        if (registry) {
            // For a registry read the first word is the number and the hex follows it; for a file
            // read the first word is already the hex.
            if (!Decimal(word, a) || !Hex(in, bytes))
                return false;
            if (!InRange({{a, kUint32Range}}, why))
                return false;
        } else if (!BytesOfHex(word, bytes)) {
            return false;
        }
        writer.Record(update, false, registry ? kRegistryRead : kFileRead);
        out.WriteNumBits(1, 1);
        if (registry)
            out.WriteLong(static_cast<std::int32_t>(a));
        Block(out, bytes);
    } else if (name == "http") {
        // Dump reads this payload as a 16-bit length, low byte first, and refuses a length with
        // its top bit set. Capping the bytes at 0x7FFF keeps every accepted http line inside what
        // Dump gives back.
        if (!Number(in, a) || !Number(in, b) || !Hex(in, bytes) || bytes.size() > 0x7FFF)
            return false;
        if (!InRange({{a, kUint32Range}, {b, BitsRange(8, false)}}, why))
            return false;
        writer.Record(update, false, kHttp);
        out.WriteLong(static_cast<std::int32_t>(a));
        out.WriteByte(static_cast<std::uint8_t>(b));
        out.WriteString(std::string(bytes.begin(), bytes.end()));
    } else if (name == "sync") {
        if (!Hex(in, bytes))
            return false;
        writer.Record(update, false, kSync);
        Block(out, bytes);
    } else if (name == "display") {
        if (!Number(in, a) || !Number(in, b))
            return false;
        if (!InRange({{a, BitsRange(8, false)}, {b, BitsRange(8, false)}}, why))
            return false;
        writer.Record(update, false, kDisplay);
        // Written as two whole bytes, which DumpRecord reads as two 8-bit fields.
        out.WriteByte(static_cast<std::uint8_t>(a));
        out.WriteByte(static_cast<std::uint8_t>(b));
    } else {
        return false;
    }
    return true;
}

} // namespace

bool Dump(const std::vector<std::uint8_t>& file, std::string& text, std::string& error)
{
    Zest::DemoFileContents demo;
    std::vector<std::uint8_t> markerBlock;
    // markerBlock receives the raw marker bytes, so that they can be compared with a fresh
    // encoding of the decoded markers.
    if (!Zest::DecodeDemoFile(file.data(), file.size(), nullptr, demo, error, &markerBlock))
        return false;

    std::ostringstream out;
    // The product version and the seed are written as comments, which Build skips. Build takes
    // both as arguments instead, and DumpedSeed recovers the seed from this line.
    out << "# product version: " << Escaped(demo.mProductVersion) << "\n# seed: " << demo.mSeed << "\n";
    out << "format " << demo.mVersion << "\ntotal " << demo.mTotalUpdates << "\n";
    // Marker lines are written only for formats above 1.
    if (demo.mVersion > 1) {
        // Only a block that its markers give back can be written as text.
        if (Zest::EncodeDemoMarkers(demo.mMarkers) != markerBlock) {
            error = "the marker block holds more than its markers";
            return false;
        }
        // Names are written in hex, so any bytes in a name survive the word-splitting of Build.
        for (const auto& [name, update] : demo.mMarkers)
            out << "marker " << update << ' '
                << HexOf(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()) << "\n";
    }

    Buffer events;
    events.SetData(demo.mEvents.data(), static_cast<std::int32_t>(demo.mEvents.size()));
    Reader in(events);
    std::int32_t time = 0;
    while (!events.AtEnd()) {
        // The start is kept so the position can be restored after peeking at padding, and so a
        // tail begins at the first bit of the unreadable record.
        const std::int64_t start = events.mReadBitPos;
        // Fewer than 8 zero bits: the last byte's padding.
        if (events.BitsLeft() < 8 && events.ReadNumBits(static_cast<int>(events.BitsLeft()), false) == 0)
            break;
        events.mReadBitPos = start;
        std::string line;
        // A record needs at least its 4-bit update step and its group bit before its kind can be
        // read.
        bool whole = in.Has(5);
        if (whole) {
            const std::int32_t delta = in.Bits(4);
            const bool group1 = in.Bits(1) != 0;
            whole = in.Has(group1 ? 1 : 5);
            if (whole) {
                const int kind = in.Bits(group1 ? 1 : 5);
                whole = DumpRecord(in, group1, kind, line);
                if (whole)
                    out << (time += delta) << ' ' << line << "\n";
            }
        }
        if (!whole) {
            // Rewinding here puts the header bits of an incomplete record into the tail too, so
            // Build writes back exactly the bits that were read.
            events.mReadBitPos = start;
            out << TailLine(events) << "\n";
            break;
        }
    }
    text = out.str();
    return true;
}

bool Build(const std::string& text, const std::string& productVersion, std::uint32_t seed,
           std::vector<std::uint8_t>& file, std::string& error)
{
    Zest::DemoFileContents demo;
    demo.mProductVersion = productVersion;
    demo.mSeed = seed;
    Writer writer;

    std::istringstream lines(text);
    std::string line;
    // Line numbers start at 1 to match how the text is shown.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        std::string first;
        // Blank lines and lines whose first word starts with '#' are skipped, including Dump's
        // product version and seed lines.
        if (!(in >> first) || first[0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        };
        long long value = 0;
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (first == "format" || first == "total") {
            if (!Number(in, value))
                return fail("a number was expected");
            // format is stored as unsigned 32 bits and total as signed 32 bits. A repeated format
            // or total line simply overwrites the earlier value.
            if (!InRange({{value, first == "format" ? kUint32Range : kInt32Range}}, why))
                return fail(why);
            if (first == "format")
                demo.mVersion = static_cast<std::uint32_t>(value);
            else
                demo.mTotalUpdates = static_cast<std::int32_t>(value);
        } else if (first == "marker") {
            if (!Number(in, value) || !Hex(in, bytes))
                return fail("a marker is an update number and a name in hex");
            if (!InRange({{value, kInt32Range}}, why))
                return fail(why);
            // Markers keep the order of their lines.
            demo.mMarkers.emplace_back(std::string(bytes.begin(), bytes.end()), static_cast<std::int32_t>(value));
        } else if (first == "tail") {
            // The bit count must need exactly as many bytes as the hex gives: 13 bits need 2
            // bytes, so "tail 13 x0a" with a single byte is refused.
            if (!Number(in, value) || !Hex(in, bytes) || value < 0 ||
                value > static_cast<long long>(bytes.size()) * 8 ||
                static_cast<std::size_t>((value + 7) / 8) != bytes.size())
                return fail("a tail is a bit count and as many bits in hex");
            Buffer tail;
            tail.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            // The bits are copied in the same 8-bit steps in which TailLine read them, so a dumped
            // tail is rebuilt bit for bit.
            for (long long left = value; left > 0; left -= 8) {
                const int n = static_cast<int>(left < 8 ? left : 8);
                writer.Out().WriteNumBits(tail.ReadNumBits(n, false), n);
            }
        } else {
            long long update = 0;
            // Any other first word must be a record's update number.
            if (!Decimal(first, update))
                return fail("a record starts with its update number");
            if (!InRange({{update, kUpdateRange}}, why))
                return fail("update " + why);
            // An update equal to the Writer's time is accepted; only a smaller one is refused.
            if (update < writer.Time())
                return fail("records go in the order of their updates");
            std::string name;
            if (!(in >> name))
                return fail("not a record");
            if (!BuildRecord(in, name, static_cast<std::int32_t>(update), writer, why))
                return fail(why);
        }
    }

    // The tail bits sit in this same buffer, so they count as events too.
    demo.mEvents = writer.Out().mData;
    // The game reads no demo file without events.
    if (demo.mEvents.empty()) {
        error = "the text holds no records: a demo file needs at least one";
        return false;
    }
    file = Zest::EncodeDemoFile(demo);
    return true;
}

std::uint32_t DumpedSeed(const std::string& text)
{
    // Stays 0 when the text has no seed line.
    std::uint32_t seed = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Tests whether the line starts with the prefix; the 8-character prefix is then cut off
        // before the number is parsed. When several lines match, the last one wins.
        if (line.rfind("# seed: ", 0) == 0)
            seed = static_cast<std::uint32_t>(std::stoul(line.substr(8)));
    }
    return seed;
}

} // namespace demotext
