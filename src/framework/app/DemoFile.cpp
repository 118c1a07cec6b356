/*
 * Reads and writes the demo file: a magic word, version, seed, a product version string with a
 * 2-byte length, then (for versions above 1) a marker block prefixed by its 4-byte size, then the
 * total update count and the event bytes up to the end. Every word is little-endian. Encoding
 * appends through PutU32 and Buffer. Decoding goes through ByteReader, which refuses reads past
 * the data, and DecodeMarkers, which checks that each marker fits before Buffer reads it.
 * WriteDemoTimeTo writes the time part of each event record.
 */
#include "framework/app/DemoFile.h"

#include <algorithm>
#include <string_view>

#include "base/File.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "framework/app/Buffer.h"

namespace Zest {

namespace {

velko::Logger s_log_error("Zest.Demo", velko::Logger::error_flag);

// The single message for every structural fault, so callers cannot tell which field failed.
const char* const kInvalid = "Invalid demo file.";

// Example: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A little-endian reader over the file's bytes that never reads past them.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Each read checks Left first, so m_pos never passes m_size and this never wraps.
    std::size_t Left() const { return m_size - m_pos; }
    bool U32(std::uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
        m_pos += 4;
        return true;
    }
    // Example: bytes 0x34 0x12 give 0x1234.
    bool U16(std::uint32_t& value)
    {
        if (Left() < 2)
            return false;
        value = static_cast<std::uint32_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    // Points into the caller's data without copying. On failure it returns null and leaves the
    // position unchanged.
    const std::uint8_t* Take(std::size_t count)
    {
        if (Left() < count)
            return nullptr;
        const std::uint8_t* at = m_data + m_pos;
        m_pos += count;
        return at;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Lets callers write `return Fail(...)` in one step.
bool Fail(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

// The markers of the block; false when fewer than counted can be read.
bool DecodeMarkers(const std::uint8_t* block, std::size_t size,
                   std::vector<std::pair<std::string, std::int32_t>>& markers)
{
    Buffer buffer;
    buffer.SetData(block, static_cast<std::int32_t>(size));
    // The count alone needs 32 bits.
    if (buffer.BitsLeft() < 32)
        return false;
    const std::int32_t count = buffer.ReadLong();
    if (count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        // Each marker holds at least its 2-byte length and its 4-byte number: a count beyond the
        // block ends here, before anything is read that is not there.
        if (buffer.BitsLeft() < 16)
            return false;
        // The length bytes are only peeked here. The position is set back afterwards so ReadString
        // reads them itself.
        const std::int64_t lengthAt = buffer.mReadBitPos;
        const std::uint32_t low = buffer.ReadByte();
        const std::uint32_t high = buffer.ReadByte();
        // Example: low 5, high 0 gives 40 text bits, so 72 bits must remain, counting the 32-bit
        // number. When the high byte's top bit is set, no text bits are counted.
        const std::int64_t textBits = (high & 0x80) ? 0 : static_cast<std::int64_t>(low | (high << 8)) * 8;
        if (buffer.BitsLeft() < textBits + 32)
            return false;
        buffer.mReadBitPos = lengthAt;
        std::string name = buffer.ReadString();
        const std::int32_t update = buffer.ReadLong();
        markers.emplace_back(std::move(name), update);
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeDemoMarkers(const std::vector<std::pair<std::string, std::int32_t>>& markers)
{
    Buffer buffer;
    // The count comes first, then each name and update, in the order DecodeMarkers reads them.
    buffer.WriteLong(static_cast<std::int32_t>(markers.size()));
    for (const auto& [name, update] : markers) {
        buffer.WriteString(name);
        buffer.WriteLong(update);
    }
    return buffer.mData;
}

std::vector<std::uint8_t> EncodeDemoFileHead(const DemoFileContents& demo)
{
    std::vector<std::uint8_t> out;
    PutU32(out, kDemoFileMagic);
    PutU32(out, demo.mVersion);
    PutU32(out, demo.mSeed);
    // Longer product versions are cut to 65535 bytes so the length fits its two bytes, low byte
    // first.
    const std::size_t length = std::min<std::size_t>(demo.mProductVersion.size(), 0xFFFF);
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.insert(out.end(), demo.mProductVersion.begin(),
               demo.mProductVersion.begin() + static_cast<std::ptrdiff_t>(length));
    // Only versions above 1 carry the marker block; DecodeDemoFile makes the same check.
    if (demo.mVersion > 1) {
        const std::vector<std::uint8_t> block = EncodeDemoMarkers(demo.mMarkers);
        PutU32(out, static_cast<std::uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<std::uint8_t> EncodeDemoFile(const DemoFileContents& demo)
{
    std::vector<std::uint8_t> out = EncodeDemoFileHead(demo);
    // EncodeDemoFileHead is kept separate, so the head can also be produced without the count and
    // the events.
    PutU32(out, static_cast<std::uint32_t>(demo.mTotalUpdates));
    out.insert(out.end(), demo.mEvents.begin(), demo.mEvents.end());
    return out;
}

bool DecodeDemoFile(const std::uint8_t* data, std::size_t size, const std::string* expectedProductVersion,
                    DemoFileContents& demo, std::string& error, std::vector<std::uint8_t>* markerBlock)
{
    // Every call starts from default contents and an empty marker block. A failed decode still
    // keeps whatever fields it had read.
    demo = DemoFileContents();
    if (markerBlock != nullptr)
        markerBlock->clear();
    ByteReader reader(data, size);

    std::uint32_t magic = 0;
    if (!reader.U32(magic) || magic != kDemoFileMagic)
        return Fail(error, kInvalid);
    if (!reader.U32(demo.mVersion) || !reader.U32(demo.mSeed))
        return Fail(error, kInvalid);

    std::uint32_t length = 0;
    if (!reader.U16(length))
        return Fail(error, kInvalid);
    const std::uint8_t* text = reader.Take(length);
    if (text == nullptr)
        return Fail(error, kInvalid);
    demo.mProductVersion.assign(reinterpret_cast<const char*>(text), length);
    if (expectedProductVersion != nullptr) {
        // Only the first kDemoVersionCompared characters count; a shorter version is compared
        // whole.
        const std::string compared = demo.mProductVersion.substr(0, kDemoVersionCompared);
        if (compared != *expectedProductVersion)
            return Fail(error, "This demo file appears to be for '" + compared + "'");
    }

    if (demo.mVersion > 1) {
        std::uint32_t blockSize = 0;
        // The block must be strictly shorter than what remains. The check at the total count
        // catches a block that leaves too little room.
        if (!reader.U32(blockSize) || blockSize >= reader.Left())
            return Fail(error, kInvalid);
        const std::uint8_t* block = reader.Take(blockSize);
        if (!DecodeMarkers(block, blockSize, demo.mMarkers))
            return Fail(error, kInvalid);
        // The raw block bytes are copied out as read, not re-encoded.
        if (markerBlock != nullptr)
            markerBlock->assign(block, block + blockSize);
    }

    std::uint32_t total = 0;
    // At least one event byte must follow the count.
    if (!reader.U32(total) || reader.Left() < 1)
        return Fail(error, kInvalid);
    demo.mTotalUpdates = static_cast<std::int32_t>(total);
    // Everything after the count is taken as events.
    const std::size_t eventBytes = reader.Left();
    const std::uint8_t* events = reader.Take(eventBytes);
    demo.mEvents.assign(events, events + eventBytes);
    return true;
}

bool LoadDemoFile(const std::string& path, const std::string* expectedProductVersion, DemoFileContents& demo,
                  std::string& error, std::vector<std::uint8_t>* markerBlock)
{
    std::vector<std::uint8_t> bytes;
    velko::File file;
    // A failed open and a short read both end in the same "not found" message.
    bool read = file.open(path.c_str(), velko::mode_in | velko::mode_binary);
    if (read) {
        bytes.resize(file.size());
        // An empty file skips the read; decoding it then fails at the magic word.
        read = bytes.empty() ||
               file.read(bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
                   static_cast<std::int32_t>(bytes.size());
        file.close();
    }
    if (!read)
        return Fail(error, "Demo file not found: " + path);
    return DecodeDemoFile(bytes.data(), bytes.size(), expectedProductVersion, demo, error, markerBlock);
}

// Each record starts with a 4-bit delta. A gap over 15 is filled with filler records: delta 15, a
// 0 bit and kind 31 in 5 bits. Example: time 0, update 40 writes two fillers (time 30), then delta
// 10, leaving time 40.
void WriteDemoTimeTo(Buffer& events, std::int32_t& time, std::int32_t update)
{
    constexpr std::int32_t kMaxDelta = 15;
    constexpr int kFillerKind = 31;
    while (update - time > kMaxDelta) {
        events.WriteNumBits(kMaxDelta, 4);
        events.WriteNumBits(0, 1);
        events.WriteNumBits(kFillerKind, 5);
        time += kMaxDelta;
    }
    // The count never goes back; should it, the record is kept at the last time.
    events.WriteNumBits(std::max(update - time, 0), 4);
    time = std::max(update, time);
}

bool SaveDemoFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    velko::SaveOptions options;
    // Missing folders on the path are created.
    options.make_folders = true;
    const velko::SaveResult result =
        velko::save_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
    if (!result) {
        // Only failures are logged; success returns true silently.
        s_log_error << "The demo file " << path << " was not written: " << result.problem << std::endl;
        return false;
    }
    return true;
}

} // namespace Zest
