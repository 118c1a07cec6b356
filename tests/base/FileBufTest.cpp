/*
 * Tests stream buffers over files: BasicFileBuf over MemoryFile, an in-memory AbstractFile that
 * counts the calls reaching it; FileBuf over real files in the fixture's work directory; and
 * MemBuf, which grows in memory. The tests cover how many file reads each buffer setting costs,
 * putback inside and before the get area, in_avail, a failed write blocking all I/O until set_file
 * rebinds, and switching between reading and writing. They also check that put_position and
 * get_position agree with seekoff and that patch succeeds only on bytes still in the put area.
 * Held fields keep bytes in the buffer when it is written out, and an object record's size field
 * is filled in, sought back to, or left unknown.
 */
#include "base/FileBuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "RecordBytes.h"
#include "base/ObjectStream.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using namespace velko;
using traits = std::char_traits<char>;

// An AbstractFile in memory that counts the calls reaching it; writes beyond write_limit bytes
// in all fail, and every seek fails while it is not seekable (a pipe).
class MemoryFile : public AbstractFile {
public:
    // pos starts at zero here and again on each open_file, so every open reads and writes from the
    // start of data.
    explicit MemoryFile(std::string content = {}) : data(std::move(content)) {}

    bool open_file(const char*, int) override
    {
        pos = 0;
        return true;
    }
    bool close_file() override { return true; }
    std::uint32_t size() override { return static_cast<std::uint32_t>(data.size()); }
    bool flush() override { return true; }
    // Copies up to count bytes from pos; every call is counted, even one at or past the end that
    // returns 0, which is why the expected read counts include one read that finds the end.
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        ++reads;
        // Computed in 64 bits so a pos beyond the data gives a negative n, which returns 0 instead
        // of copying.
        const auto n = std::min<std::int64_t>(count, static_cast<std::int64_t>(data.size()) - pos);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data.data() + pos, static_cast<std::size_t>(n));
        pos += n;
        return static_cast<std::int32_t>(n);
    }
    // With write_limit at 0 or more, only that many bytes are accepted across all calls: with a
    // limit of 4, writing 10 bytes accepts 4 and any later write accepts 0. A write past the end
    // grows data, zero-filling any gap.
    std::int32_t write(const void* buffer, std::int32_t count) override
    {
        ++writes;
        std::int64_t n = count;
        if (write_limit >= 0)
            n = std::clamp<std::int64_t>(write_limit - written, 0, count);
        if (static_cast<std::size_t>(pos + n) > data.size())
            data.resize(static_cast<std::size_t>(pos + n));
        std::memcpy(data.data() + pos, buffer, static_cast<std::size_t>(n));
        pos += n;
        written += n;
        return static_cast<std::int32_t>(n);
    }
    // Every call is counted; it fails with -1 while not seekable or when the target is negative,
    // and otherwise allows positions beyond the data. Any direction other than current or end
    // counts from 0.
    std::int32_t seek(std::int32_t offset, int direction) override
    {
        ++seeks;
        if (!seekable)
            return -1;
        std::int64_t base = 0;
        if (direction == seek_current)
            base = pos;
        else if (direction == seek_end)
            base = static_cast<std::int64_t>(data.size());
        if (base + offset < 0)
            return -1;
        pos = base + offset;
        return static_cast<std::int32_t>(pos);
    }
    const ErrorInfo* error_info() const override { return nullptr; }

    std::string data;
    std::int64_t pos = 0;
    // Total bytes accepted over the file's life, compared with write_limit.
    std::int64_t written = 0;
    // -1 means no limit.
    std::int64_t write_limit = -1;
    bool seekable = true;
    int reads = 0;
    int writes = 0;
    int seeks = 0;
};

// Deterministic letters whose sequence shifts every 26 bytes, so misplaced blocks show up as
// mismatches: i=0 gives 'a', i=1 'h', i=26 gives (182+1)%26 = 1, so 'b'.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

// Reads with sbumpc until eof, returning everything from the current get position.
std::string drain(std::streambuf& buffer)
{
    std::string out;
    for (int c = buffer.sbumpc(); !traits::eq_int_type(c, traits::eof()); c = buffer.sbumpc())
        out += traits::to_char_type(c);
    return out;
}

// ---------------------------------------------------------------------------------------------

struct BlockCase {
    const char* name;
    int setbuf_kind;  // 0 none, 1 unbuffered, 2 user buffer of 100, 3 user buffer after input started
    // File reads expected for 10000 bytes, counting the final read that returns 0.
    int expected_reads;
};

void PrintTo(const BlockCase& c, std::ostream* out)
{
    *out << c.name;
}

class BasicFileBufBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BasicFileBufBlocks, ReadsThroughTheFileInBlocksOfTheBufferSize)
{
    const BlockCase& c = GetParam();
    const std::string content = pattern(10000);
    MemoryFile file(content);
    ASSERT_TRUE(file.open("memory", mode_in | mode_binary));
    BasicFileBuf buffer(&file);
    char user[100];
    if (c.setbuf_kind == 1)
        buffer.pubsetbuf(nullptr, 0);
    else if (c.setbuf_kind == 2)
        buffer.pubsetbuf(user, sizeof user);
    std::string read;
    // Taking one byte starts input before pubsetbuf, so the later call leaves the default buffer
    // in place: 4096, 4096 and 1808 bytes plus the end gives 4 reads, as in Default.
    if (c.setbuf_kind == 3) {
        read += traits::to_char_type(buffer.sbumpc());
        buffer.pubsetbuf(user, sizeof user);
    }
    read += drain(buffer);
    EXPECT_EQ(read, content);
    // Every block read, plus the one that found the end.
    EXPECT_EQ(file.reads, c.expected_reads);
}

// Default and SetbufTooLate: 2+1+1 = 4; unbuffered: one read per byte plus the end, 10001; a
// 100-byte user buffer: 100 reads plus the end, 101.
INSTANTIATE_TEST_SUITE_P(Cases, BasicFileBufBlocks,
                         ::testing::Values(BlockCase{"Default", 0, 10000 / 4096 + 1 + 1},
                                           BlockCase{"Unbuffered", 1, 10000 + 1},
                                           BlockCase{"UserBuffer", 2, 10000 / 100 + 1},
                                           BlockCase{"SetbufTooLate", 3, 10000 / 4096 + 1 + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BasicFileBuf, PutsBackInsideAndBeforeTheGetArea)
{
    MemoryFile file("abcdef");
    ASSERT_TRUE(file.open("memory", mode_in | mode_binary));
    BasicFileBuf buffer(&file);

    EXPECT_EQ(buffer.sbumpc(), 'a');
    EXPECT_EQ(buffer.sbumpc(), 'b');
    // Steps back inside the get area: position 1 again, holding 'b'.
    EXPECT_EQ(buffer.sungetc(), 'b');
    // Now before the get area: 'Z' is held aside and the reported position becomes 0.
    EXPECT_EQ(buffer.sputbackc('Z'), 'Z');
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), 0);
    EXPECT_EQ(buffer.sbumpc(), 'Z');
    EXPECT_EQ(buffer.sbumpc(), 'b');

    // After a seek the get area is empty: a different character is held aside.
    EXPECT_EQ(buffer.pubseekpos(3), 3);
    // After the seek to 3, 'Q' is held at position 2 instead of the file's 'c'.
    EXPECT_EQ(buffer.sputbackc('Q'), 'Q');
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), 2);
    EXPECT_EQ(buffer.sbumpc(), 'Q');
    EXPECT_EQ(buffer.sbumpc(), 'd');

    // Stepping back over the file's own byte reads it again.
    EXPECT_EQ(buffer.pubseekpos(3), 3);
    // Without a put-back character, stepping back rereads the file's byte at 2.
    EXPECT_EQ(buffer.sungetc(), 'c');
    EXPECT_EQ(drain(buffer), "cdef");
}

TEST(BasicFileBuf, ShowmanycCountsFromThePositionToTheEndOfTheFile)
{
    MemoryFile file(pattern(10000));
    ASSERT_TRUE(file.open("memory", mode_in | mode_binary));
    BasicFileBuf buffer(&file);

    // Before any read there is no block, so the count runs from position 0 to the file's size.
    EXPECT_EQ(buffer.in_avail(), 10000);
    buffer.sbumpc();
    EXPECT_EQ(buffer.in_avail(), 4095);  // what the block holds
    ASSERT_EQ(buffer.pubseekpos(9000), 9000);
    EXPECT_EQ(buffer.in_avail(), 1000);
    ASSERT_EQ(buffer.pubseekoff(0, std::ios_base::end), 10000);
    EXPECT_EQ(buffer.in_avail(), 0);
}

// With write_limit 4, the buffered ten bytes only partly reach the file, so sync fails. The
// failure then blocks writing, seeking and reading until set_file(nullptr) and set_file(&file)
// rebind the buffer.
TEST(BasicFileBuf, FailedWriteStopsInputAndOutputUntilRebound)
{
    MemoryFile file;
    file.write_limit = 4;
    ASSERT_TRUE(file.open("memory", mode_in | mode_out | mode_binary));
    BasicFileBuf buffer(&file);

    EXPECT_EQ(buffer.sputn("0123456789", 10), 10);  // buffered
    EXPECT_EQ(buffer.pubsync(), -1);
    EXPECT_EQ(file.data, "0123");
    EXPECT_EQ(buffer.sputc('x'), traits::eof());
    EXPECT_EQ(buffer.pubseekpos(0), std::streampos(std::streamoff(-1)));
    EXPECT_EQ(buffer.sgetc(), traits::eof());

    file.write_limit = -1;
    buffer.set_file(nullptr);
    buffer.set_file(&file);
    // After rebinding, writing at 0 overwrites the first two bytes and leaves "23" from before.
    EXPECT_EQ(buffer.pubseekpos(0), 0);
    EXPECT_EQ(buffer.sputn("AB", 2), 2);
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(file.data, "AB23");
}

// ---------------------------------------------------------------------------------------------

// Files go to work/.
class FileBufTest : public test_support::FreshLogTest {};

// Nothing reaches the file until close, which flushes the put area before closing; a second close
// finds nothing open. The append-mode buffer flushes in its destructor at the end of the block.
TEST_F(FileBufTest, CloseWritesPendingOutputBeforeReleasingTheFile)
{
    const std::string path = work_path("pending.bin");
    FileBuf buffer(path.c_str(), mode_out | mode_truncate | mode_binary);
    ASSERT_TRUE(buffer.is_open());
    EXPECT_EQ(buffer.name(), path);
    EXPECT_EQ(buffer.sputn("hello", 5), 5);
    EXPECT_EQ(sfs::file_size(path), 0u);  // still in the buffer
    EXPECT_TRUE(buffer.close());
    EXPECT_FALSE(buffer.is_open());
    EXPECT_EQ(read_file(path), "hello");
    EXPECT_FALSE(buffer.close());  // nothing open any more

    {
        FileBuf again(path.c_str(), mode_out | mode_append | mode_binary);
        again.sputn(" world", 6);
    }
    EXPECT_EQ(read_file(path), "hello world");
}

// The constructor records the path as the name, but open() is expected to leave the name empty. A
// second open on an open buffer returns nullptr, and a failed open on a missing file leaves
// error_info set.
TEST_F(FileBufTest, OpenKeepsTheNameAndRefusesAnOpenFile)
{
    const std::string path = work_path("named.bin");
    FileBuf buffer;
    EXPECT_FALSE(buffer.is_open());
    EXPECT_EQ(buffer.open(path.c_str(), mode_out | mode_truncate | mode_binary), &buffer);
    EXPECT_EQ(buffer.name(), "");
    EXPECT_EQ(buffer.open(path.c_str(), mode_out | mode_binary), nullptr);
    EXPECT_TRUE(buffer.close());

    EXPECT_EQ(buffer.open(work_path("missing.bin").c_str(), mode_in | mode_binary), nullptr);
    EXPECT_FALSE(buffer.is_open());
    ASSERT_NE(buffer.error_info(), nullptr);
}

// Mixes reads and writes on "abcdef". XY overwrites positions 3 and 4, the read then continues at
// 5 with 'f', and '!' overwrites position 4 again, so the file ends as "abcX!f".
TEST_F(FileBufTest, SwitchesBetweenInputAndOutputOnAReadWriteFile)
{
    const std::string path = work_path("switch.bin");
    {
        std::ofstream(path, std::ios::binary) << "abcdef";
    }
    FileBuf buffer(path.c_str(), mode_in | mode_out | mode_binary);
    ASSERT_TRUE(buffer.is_open());

    EXPECT_EQ(buffer.pubseekpos(1), 1);
    char two[2];
    EXPECT_EQ(buffer.sgetn(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "bc");
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), 3);
    EXPECT_EQ(buffer.sputn("XY", 2), 2);
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), 5);
    EXPECT_EQ(buffer.sbumpc(), 'f');  // leaves output, reads on from the logical position
    EXPECT_EQ(buffer.sgetc(), traits::eof());
    EXPECT_EQ(buffer.pubseekoff(-2, std::ios_base::end), 4);
    EXPECT_EQ(buffer.sputc('!'), '!');
    EXPECT_EQ(buffer.pubseekpos(0), 0);
    EXPECT_EQ(drain(buffer), "abcX!f");
    EXPECT_TRUE(buffer.close());
    EXPECT_EQ(read_file(path), "abcX!f");
}

// Writes of 9999 and 9900 bytes exceed the buffer and go to the file directly, mixed with small
// buffered ones; the last read asks for 10000 bytes but gets the 4997 that remain after 15003.
TEST_F(FileBufTest, LargeAndSmallTransfersRoundTrip)
{
    const std::string path = work_path("large.bin");
    const std::string content = pattern(20000);
    {
        FileBuf out(path.c_str(), mode_out | mode_truncate | mode_binary);
        out.sputc(content[0]);
        EXPECT_EQ(out.sputn(content.data() + 1, 9999), 9999);  // beyond the buffer: written through
        EXPECT_EQ(out.sputn(content.data() + 10000, 100), 100);
        EXPECT_EQ(out.sputn(content.data() + 10100, 9900), 9900);
        EXPECT_EQ(out.pubseekoff(0, std::ios_base::cur), 20000);
    }
    ASSERT_EQ(read_file(path), content);

    FileBuf in(path.c_str(), mode_in | mode_binary);
    std::string back(content.size(), '\0');
    EXPECT_EQ(in.sgetn(back.data(), 3), 3);
    EXPECT_EQ(in.sgetn(back.data() + 3, 15000), 15000);
    EXPECT_EQ(in.pubseekoff(0, std::ios_base::cur), 15003);
    EXPECT_EQ(in.sgetn(back.data() + 15003, 10000), 20000 - 15003);
    EXPECT_EQ(back, content);
}

// ---------------------------------------------------------------------------------------------

struct GrowthCase {
    std::size_t bytes;
    // Expected capacity: 0 stays unallocated, anything up to 4096 takes one page, and it doubles
    // beyond that, so 4097 takes 8192 and 8193 takes 16384.
    std::size_t capacity;
};

class MemBufGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(MemBufGrowth, DoublesFromAPageAndReadsBackWhatWasWritten)
{
    const auto [bytes, capacity] = GetParam();
    const std::string content = pattern(bytes);
    MemBuf buffer;
    EXPECT_EQ(buffer.sputn(content.data(), static_cast<std::streamsize>(bytes)),
              static_cast<std::streamsize>(bytes));
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.size(), bytes);
    // Reading has its own position, still at 0 after writing, and it is set explicitly before
    // draining.
    ASSERT_EQ(buffer.pubseekpos(0, std::ios_base::in), 0);
    EXPECT_EQ(drain(buffer), content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemBufGrowth,
                         ::testing::Values(GrowthCase{0, 0}, GrowthCase{1, 4096}, GrowthCase{4096, 4096},
                                           GrowthCase{4097, 8192}, GrowthCase{5000, 8192},
                                           GrowthCase{8193, 16384}),
                         [](const auto& info) { return std::to_string(info.param.bytes); });

TEST(MemBuf, SeeksWithinTheBlock)
{
    const std::string content = pattern(5000);
    MemBuf buffer;
    buffer.sputn(content.data(), 5000);
    const auto in = std::ios_base::in;
    const std::streampos failed(std::streamoff(-1));

    struct Step {
        std::streamoff offset;
        std::ios_base::seekdir way;
        std::streamoff expected;
    };
    // Seeks are bounded by the block's capacity, 8192 for 5000 bytes, not by the data size: -1 and
    // 9000 fail, and the end is 8192.
    const Step steps[] = {
        {-1, std::ios_base::beg, -1},
        {9000, std::ios_base::beg, -1},               // beyond the block
        {100, std::ios_base::beg, 100},
        {5, std::ios_base::cur, 105},                 // from the read position
        {0, std::ios_base::end, 8192},                // the end of the block, not of the data
        {-8192 + 10, std::ios_base::end, 10},
    };
    std::streamoff position = 0;
    // Tracks the last successful target, 10 here, and the character read afterwards must be the
    // data's byte at that position.
    for (const Step& step : steps) {
        const std::streampos got = buffer.pubseekoff(step.offset, step.way, in);
        EXPECT_EQ(std::streamoff(got), step.expected) << step.offset;
        if (got != failed)
            position = step.expected;
    }
    EXPECT_EQ(buffer.sgetc(), content[static_cast<std::size_t>(position)]);

    // Past the data the read position finds the end, never the unused part of the block.
    ASSERT_EQ(buffer.pubseekoff(0, std::ios_base::end, in), 8192);
    EXPECT_EQ(buffer.sgetc(), traits::eof());

    // Overwriting moves the write position only; the data keeps its length.
    ASSERT_EQ(buffer.pubseekpos(10, std::ios_base::out), 10);
    EXPECT_EQ(buffer.sputc('#'), '#');
    EXPECT_EQ(buffer.size(), 5000u);
    ASSERT_EQ(buffer.pubseekpos(10, in), 10);
    EXPECT_EQ(buffer.sbumpc(), '#');
}

TEST(MemBuf, AWriteAfterAGapReadsZerosInTheGap)
{
    // Freed memory of the block's size, likely handed out again: the gap must not show it.
    std::make_unique<std::string>(MemBuf::min_capacity, 'Z').reset();
    MemBuf buffer;
    buffer.sputn("head", 4);
    ASSERT_EQ(buffer.pubseekpos(3000, std::ios_base::out), 3000);
    // Writing at 3000 extends the data to 3001 bytes, and bytes 4 to 2999 must read as zeros, not
    // as leftover memory.
    EXPECT_EQ(buffer.sputc('x'), 'x');
    ASSERT_EQ(buffer.size(), 3001u);
    EXPECT_EQ(std::string(buffer.data(), 4), "head");
    EXPECT_EQ(std::string(buffer.data() + 4, 2996), std::string(2996, '\0'));
    EXPECT_EQ(buffer.data()[3000], 'x');
}

// ---------------------------------------------------------------------------------------------
// Positions known without asking the file, and bytes patched while still in the put area.

struct PositionCase {
    const char* name;
    // Selects the buffer under test; in the file cases MemoryFile holds the same 100 bytes as the
    // MemBuf.
    int kind;  // 0 MemBuf, 1 BasicFileBuf, 2 with a buffer of 8 bytes, 3 unbuffered
};

void PrintTo(const PositionCase& c, std::ostream* out)
{
    *out << c.name;
}

class CheapPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(CheapPositions, AgreeWithSeekoffThroughWritesReadsPutBackAndSeeks)
{
    const PositionCase& c = GetParam();
    MemoryFile file(pattern(100));
    ASSERT_TRUE(file.open("memory", mode_in | mode_out | mode_binary));
    // Before the buffer that flushes from it when it goes.
    char user[8];
    // Declared after file and user so it is destroyed first, while both still exist.
    std::unique_ptr<StreamBufEx> owned;
    if (c.kind == 0) {
        owned = std::make_unique<MemBuf>();
        owned->sputn(pattern(100).data(), 100);
        // Rewound so the MemBuf starts at 0 like a freshly opened file.
        owned->pubseekpos(0);
    } else {
        auto file_buffer = std::make_unique<BasicFileBuf>(&file);
        if (c.kind == 2)
            file_buffer->pubsetbuf(user, sizeof user);
        else if (c.kind == 3)
            file_buffer->pubsetbuf(nullptr, 0);
        owned = std::move(file_buffer);
    }
    StreamBufEx& buffer = *owned;
    const std::string long_text = pattern(50);
    char back[64];

    // Each step, and the position that must be known after it: the write position while writing
    // ('p'), the read position while reading ('g'); after a seek a file buffer knows neither.
    struct Step {
        const char* name;
        char known;
        std::function<void()> act;
    };
    // Steps mix writes smaller and larger than the buffer, seeks, reads, putback and sync. The
    // expected known position only has to be available; when either cheap position is known it
    // must equal seekoff's answer.
    const Step steps[] = {
        {"small write", 'p', [&] { buffer.sputn("abc", 3); }},
        {"write beyond the buffer", 'p', [&] { buffer.sputn(long_text.data(), 50); }},
        {"one byte", 'p', [&] { buffer.sputc('x'); }},
        {"seek", ' ', [&] { buffer.pubseekpos(10); }},
        {"small read", 'g', [&] { buffer.sgetn(back, 4); }},
        {"read beyond the buffer", 'g', [&] { buffer.sgetn(back, 40); }},
        {"put back", ' ', [&] { buffer.sputbackc('Q'); }},
        {"read the put-back byte", ' ', [&] { buffer.sbumpc(); }},
        {"seek back", ' ', [&] { buffer.pubseekoff(-5, std::ios_base::cur); }},
        {"write after reading", 'p', [&] { buffer.sputn("zz", 2); }},
        {"sync", 'p', [&] { buffer.pubsync(); }},
        {"write after sync", 'p', [&] { buffer.sputn("yy", 2); }},
    };
    for (const Step& step : steps) {
        step.act();
        // The cheap forms first: asking seekoff may move a memory buffer's areas.
        const std::int64_t put = buffer.put_position();
        const std::int64_t get = buffer.get_position();
        if (step.known == 'p') {
            EXPECT_NE(put, -1) << step.name;
        } else if (step.known == 'g') {
            EXPECT_NE(get, -1) << step.name;
        }
        if (put != -1) {
            EXPECT_EQ(put, std::streamoff(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::out))) << step.name;
        }
        if (get != -1) {
            EXPECT_EQ(get, std::streamoff(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in))) << step.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, CheapPositions,
                         ::testing::Values(PositionCase{"MemBuf", 0}, PositionCase{"FileBuf", 1},
                                           PositionCase{"SmallFileBuf", 2}, PositionCase{"Unbuffered", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A buffer of 16 bytes of the caller's over a file in memory open for output.
struct SmallOutput {
    // The file is opened before the 16-byte user buffer is installed; buffer is constructed with
    // file's address because it is declared after file.
    SmallOutput()
    {
        EXPECT_TRUE(file.open("memory", mode_out | mode_binary));
        buffer.pubsetbuf(user, sizeof user);
    }

    MemoryFile file;
    BasicFileBuf buffer{&file};
    char user[16];
};

// Ten bytes fit in the 16-byte area. patch succeeds only when every byte lies between the area's
// start and what has been put, so a patch at 9 covering 10 fails. Repeated put_position calls may
// ask the file at most once.
TEST(BasicFileBuf, PatchesBytesStillInThePutAreaAndAsksTheFileOncePerArea)
{
    SmallOutput output;
    MemoryFile& file = output.file;
    BasicFileBuf& buffer = output.buffer;

    ASSERT_EQ(buffer.sputn("0123456789", 10), 10);
    const int seeks = file.seeks;
    EXPECT_EQ(buffer.put_position(), 10);
    EXPECT_EQ(buffer.put_position(), 10);
    EXPECT_LE(file.seeks, seeks + 1);
    EXPECT_TRUE(buffer.patch(2, "AB", 2));
    EXPECT_FALSE(buffer.patch(9, "XY", 2));  // one of them not put yet
    EXPECT_FALSE(buffer.patch(-1, "XY", 2));

    // The first 16 bytes go out to the file: they can no longer be patched in the buffer.
    ASSERT_EQ(buffer.sputn("abcdefghij", 10), 10);
    ASSERT_EQ(file.data, "01AB456789abcdef");
    EXPECT_EQ(buffer.put_position(), 20);
    EXPECT_FALSE(buffer.patch(3, "C", 1));
    EXPECT_TRUE(buffer.patch(17, "Z", 1));
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(file.data, "01AB456789abcdefgZij");
}

// A full put area is written out but for the bytes from the outermost held field that take up
// at most half the buffer: those stay, so that the field is patched without a seek.
struct HeldFieldCase {
    const char* name;
    // Positions of nested held fields; the loop below holds them in this order and releases them
    // in reverse.
    std::vector<std::int64_t> held;  // outermost first
    std::string written_out;         // when the area first runs full
};

void PrintTo(const HeldFieldCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldFields : public ::testing::TestWithParam<HeldFieldCase> {};

// Each case fills the 16-byte area exactly, holds the fields, then overflows it with four more
// bytes. Bytes from the outermost field are kept only if they are 8 or fewer: {12} keeps 4, {9,12}
// keeps 7, {2,12} would keep 14, so 12 is used, and {4} or {0} keep nothing.
TEST_P(HeldFields, StayInThePutAreaWhenItIsWrittenOut)
{
    const HeldFieldCase& c = GetParam();
    SmallOutput output;
    MemoryFile& file = output.file;
    BasicFileBuf& buffer = output.buffer;

    // Less than a buffer at a time, or it would go straight to the file.
    ASSERT_EQ(buffer.sputn("0123456789", 10), 10);
    ASSERT_EQ(buffer.sputn("abcdef", 6), 6);
    ASSERT_EQ(buffer.put_position(), 16);
    std::vector<StreamBufEx::HeldField> fields(c.held.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i].pos = c.held[i];
        buffer.hold_field(fields[i]);
    }
    ASSERT_EQ(buffer.sputn("ghij", 4), 4);
    EXPECT_EQ(file.data, c.written_out);
    EXPECT_EQ(buffer.put_position(), 20);
    std::string expected = "0123456789abcdefghij";
    // A patch succeeds exactly for positions still in the buffer, from the written-out length up
    // to 20, and those patches must then reach the file on sync.
    for (std::size_t i = fields.size(); i-- > 0;) {
        const std::int64_t pos = fields[i].pos;
        const bool waiting = pos >= static_cast<std::int64_t>(c.written_out.size()) && pos < 20;
        EXPECT_EQ(buffer.patch(pos, "#", 1), waiting) << pos;
        if (waiting)
            expected[static_cast<std::size_t>(pos)] = '#';
        buffer.release_field(fields[i]);
    }
    // The file was asked its position once, for the first area.
    EXPECT_EQ(file.seeks, 1);
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(file.data, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HeldFields,
    ::testing::Values(HeldFieldCase{"None", {}, "0123456789abcdef"},
                      HeldFieldCase{"OneNearTheEnd", {12}, "0123456789ab"},
                      HeldFieldCase{"OuterOneWithinHalf", {9, 12}, "012345678"},
                      HeldFieldCase{"OuterOneTooFarBack", {2, 12}, "0123456789ab"},
                      HeldFieldCase{"OnlyOneTooFarBack", {4}, "0123456789abcdef"},
                      HeldFieldCase{"AtTheStartOfTheArea", {0}, "0123456789abcdef"},
                      HeldFieldCase{"InnerOneBeyondTheOutput", {12, 30}, "0123456789ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// A MemBuf patches only bytes put since the write position was last placed; after the seek to 4,
// byte 2 predates it and must be reached by seeking instead.
TEST(MemBuf, PatchesWhatWasPutSincePlacingTheWritePosition)
{
    MemBuf buffer;
    ASSERT_EQ(buffer.sputn("0123456789", 10), 10);
    EXPECT_EQ(buffer.put_position(), 10);
    EXPECT_TRUE(buffer.patch(0, "AB", 2));
    EXPECT_FALSE(buffer.patch(9, "XY", 2));
    ASSERT_EQ(buffer.pubseekpos(4, std::ios_base::out), 4);
    EXPECT_FALSE(buffer.patch(2, "C", 1));  // put before the position was placed: seek instead
    EXPECT_EQ(buffer.sputc('-'), '-');
    EXPECT_TRUE(buffer.patch(4, "+", 1));
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), "AB23+56789");

    // Direct access stays inside the areas.
    EXPECT_EQ(buffer.reserve_put(MemBuf::min_capacity), nullptr);
    ASSERT_EQ(buffer.pubseekpos(8, std::ios_base::in), 8);
    // Only bytes 8 and 9 remain to read, so taking 3 fails; taking 2 returns them and moves the
    // read position to 10.
    EXPECT_EQ(buffer.take_direct(3), nullptr);
    const char* two = buffer.take_direct(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(two, 2), "89");
    EXPECT_EQ(buffer.get_position(), 10);
}

// The size field of an object record is filled in where it waits in the buffer, by seeking back
// once the buffer wrote it out, and not at all when the file cannot seek.
struct SizeFieldCase {
    const char* name;
    bool seekable;
    // Positive values install a user buffer of that size.
    std::streamsize buffer_size;  // 0: the default; -1: unbuffered
    bool size_known;
};

void PrintTo(const SizeFieldCase& c, std::ostream* out)
{
    *out << c.name;
}

class SizeField : public ::testing::TestWithParam<SizeFieldCase> {};

class Sample : public io::Object {
public:
    void write(io::OStream& out) const override { out << value << text; }
    void read(io::IStream& in) override { in >> value >> text; }
    std::int32_t value = 7;
    // Longer than the 16-byte buffer, so in that case the size field has left the buffer before
    // the data ends.
    std::string text = "a text longer than a small buffer";
};

TEST_P(SizeField, IsFilledInOrLeftUnknown)
{
    using namespace test_records;
    const SizeFieldCase& c = GetParam();
    MemoryFile file;
    file.seekable = c.seekable;
    ASSERT_TRUE(file.open("memory", mode_out | mode_binary));
    BasicFileBuf buffer(&file);
    // At least one element, so data() has storage to point to even when no user buffer is
    // installed.
    std::vector<char> user(static_cast<std::size_t>(std::max<std::streamsize>(c.buffer_size, 1)));
    if (c.buffer_size > 0)
        buffer.pubsetbuf(user.data(), c.buffer_size);
    else if (c.buffer_size < 0)
        buffer.pubsetbuf(nullptr, 0);

    const std::string name = "class velko::test::Sample";
    const Sample sample;
    {
        io::OStream out(&buffer);
        // Only badbit is made to throw, so the unseekable case ends with datalossbit in rdstate
        // rather than an exception.
        out.exceptions(io::Stream::badbit);
        EXPECT_TRUE(out.write_object(&sample, name));
        EXPECT_TRUE(out.write_object(&sample, name));  // a reference: its key alone
        EXPECT_EQ(out.rdstate(), c.size_known ? io::Stream::goodbit : io::Stream::datalossbit);
    }
    ASSERT_EQ(buffer.pubsync(), 0);
    const std::string data = i32(7) + str(sample.text);
    // The size field holds the data's length when it could be filled in, and the all-ones value
    // otherwise.
    const std::string size = c.size_known ? u32(static_cast<std::uint32_t>(data.size())) : u32(0xFFFFFFFF);
    // The second write of the same object adds only the trailing u32, after the first record's
    // name, size and data.
    EXPECT_EQ(file.data, u32(2) + new_name(name) + size + data + u32(2));
}

// Default buffer: the field is still in the put area; 16 bytes or unbuffered: it was written out
// and is reached by seeking back; an unseekable file leaves it unknown.
INSTANTIATE_TEST_SUITE_P(Buffers, SizeField,
                         ::testing::Values(SizeFieldCase{"InThePutArea", true, 0, true},
                                           SizeFieldCase{"WrittenOutAlready", true, 16, true},
                                           SizeFieldCase{"Unbuffered", true, -1, true},
                                           SizeFieldCase{"NotSeekable", false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Small records written through a file buffer of a few of them: each one's size field is still in
// the put area when its data is done, whatever buffer boundary the record crosses.
class Point : public io::Object {
public:
    void write(io::OStream& out) const override { out << x << y; }
    void read(io::IStream& in) override { in >> x >> y; }
    std::int32_t x = 0;
    std::int32_t y = 0;
};

TEST(SizeField, OfRecordsAcrossManyBufferLoadsIsFilledInWithoutSeeking)
{
    const std::string name = "class velko::test::Point";
    std::vector<Point> points(300);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].x = static_cast<std::int32_t>(i);
        points[i].y = -static_cast<std::int32_t>(i);
    }
    // Writes every point through a fresh OStream over the given buffer; the MemBuf run gives the
    // expected bytes for the file run.
    const auto write_all = [&](std::streambuf& buffer) {
        io::OStream out(&buffer);
        for (const Point& point : points)
            EXPECT_TRUE(out.write_object(&point, name));
        EXPECT_TRUE(out.good());
    };
    MemBuf memory;
    write_all(memory);

    MemoryFile file;
    ASSERT_TRUE(file.open("memory", mode_out | mode_binary));
    BasicFileBuf buffer(&file);
    char user[100];  // a record of 20 bytes crosses every fifth boundary or so
    buffer.pubsetbuf(user, sizeof user);
    write_all(buffer);
    ASSERT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(file.data, std::string(memory.data(), memory.size()));
    // The single seek is the first position query; no record needed a seek back to its size field.
    // More than 60 writes show the 100-byte buffer was written out many times.
    EXPECT_EQ(file.seeks, 1);
    EXPECT_GT(file.writes, 60);
}

} } // namespace
