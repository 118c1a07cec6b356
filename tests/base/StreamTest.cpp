/*
 * Tests the binary io streams. Plain values and standard containers are written little-endian
 * field by field, with strings and containers led by a 32-bit count; special counts such as
 * 0xFFFFFFFF for an empty string and 0xFFFFFFFE as a marker before a vector or list count are read
 * as the cases below show. Replacing global operator new lets the corrupt-count tests record the
 * largest single allocation and show that a huge count never turns into a huge request. Further
 * groups check state bits and exception masks, failure texts, positions, and file streams: their
 * 21-byte header, legacy files without one, reopening, and errors reported on close.
 */
#include "base/Stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "platform/FileSystem.h"

// The largest single allocation while tracking is on: a corrupt count must never turn into a
// huge request (on Linux such a request may even succeed and then fill memory).
namespace { namespace SEEKSCAPE_UNITY_ID {
// Tracking is off except around the reads under test, so allocations by gtest and by setup are not
// recorded.
std::atomic<bool> g_tracking{false};
// Holds the largest size passed to operator new while tracking is on. It is reset to 0 before each
// measured read.
std::atomic<std::size_t> g_largest{0};
} } // namespace

void* operator new(std::size_t size)
{
    // Only a maximum is kept and no other data is published through these atomics, so relaxed
    // ordering is enough.
    if (SEEKSCAPE_UNITY_ID::g_tracking.load(std::memory_order_relaxed)) {
        std::size_t seen = SEEKSCAPE_UNITY_ID::g_largest.load(std::memory_order_relaxed);
        // On failure compare_exchange_weak reloads seen, so the loop retries until g_largest is at
        // least size. For example, seen 16 and size 64 stores 64, while size 8 leaves 16.
        while (size > seen && !SEEKSCAPE_UNITY_ID::g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, which would look like failure, so a zero-byte request asks for
    // one byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    // A replaced throwing operator new must report failure with bad_alloc, not a null return.
    throw std::bad_alloc();
}

// The library's own forms reach the one above, but a tool that intercepts allocation (the address
// sanitizer) takes this one itself and would then see its blocks freed by the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        // The throwing form's bad_alloc becomes the null result the nothrow form must give.
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// GCC sees the malloc behind the replaced new only after inlining and takes free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    // Each replaced new takes its memory from malloc, so each delete form returns it with free.
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    // The size argument is ignored; free needs none.
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using namespace velko;
using io::Stream;

// Values above 127 wrap through char, so 0xFF becomes the byte FF.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string contents(const MemBuf& buffer)
{
    // An empty MemBuf may have no data pointer, and std::string must not be built from null, so
    // empty text is used in that case.
    return std::string(buffer.data() ? buffer.data() : "", buffer.size());
}

// A memory buffer that can neither seek nor tell how much remains beyond its get area.
class PlainBuf : public std::streambuf {
public:
    explicit PlainBuf(std::string data) : m_data(std::move(data))
    {
        // Only the get area is set. Seeking and showmanyc keep the std::streambuf defaults, which
        // report failure and no known remainder, so a reader cannot learn the remaining length in
        // advance.
        setg(m_data.data(), m_data.data(), m_data.data() + m_data.size());
    }

private:
    std::string m_data;
};

void fill(MemBuf& buffer, const std::string& data)
{
    // The bytes are written through the buffer's put side, and the IStream tests then read them
    // from position 0.
    buffer.sputn(data.data(), static_cast<std::streamsize>(data.size()));
}

// blue's bytes 04 03 02 01 make the byte order visible in the Enum case.
enum class Colour : std::int32_t { red = 1, blue = 0x01020304 };

// Plain values are the types with one fixed form; anything else needs an operator of its own.
enum class Wide : std::int64_t {};
// A 32-bit enum counts as a plain value, while a 64-bit enum and long double do not. Strings and C
// strings need operators of their own.
static_assert(io::PlainValue<bool> && io::PlainValue<char> && io::PlainValue<char8_t> && io::PlainValue<char16_t> &&
              io::PlainValue<char32_t> && io::PlainValue<std::int8_t> && io::PlainValue<std::uint16_t> &&
              io::PlainValue<std::int32_t> && io::PlainValue<std::uint64_t> && io::PlainValue<float> &&
              io::PlainValue<double> && io::PlainValue<Colour>);
static_assert(!io::PlainValue<long double> && !io::PlainValue<Wide> && !io::PlainValue<std::string> &&
              !io::PlainValue<const char*>);

// ---------------------------------------------------------------------------------------------

struct ValueCase {
    const char* name;
    std::function<void(io::OStream&)> write;
    std::function<void(io::IStream&)> read_and_check;
    std::string expected;
};

void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.name;
}

template <class T>
ValueCase value_case(const char* name, T value, std::string expected)
{
    // The value is captured by copy so the case outlives this call.
    return {name, [value](io::OStream& out) { out << value; },
            [value](io::IStream& in) {
                // Reading starts from a value-initialized T, so a read that does nothing shows up
                // as a mismatch.
                T back{};
                in >> back;
                EXPECT_EQ(back, value);
            },
            std::move(expected)};
}

class StreamValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StreamValues, AreWrittenLittleEndianFieldByFieldAndReadBack)
{
    const ValueCase& c = GetParam();
    MemBuf buffer;
    io::OStream out(&buffer);
    c.write(out);
    EXPECT_TRUE(out.good());
    // Every byte is compared, so both the count prefixes and the byte order are checked.
    EXPECT_EQ(contents(buffer), c.expected);

    io::IStream in(&buffer);
    c.read_and_check(in);
    EXPECT_TRUE(in.good());
    // The read must consume exactly what was written, no more and no less.
    EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.expected.size()));
}

// FloatOne is 0x3F800000 stored low byte first. Containers write a 4-byte count, sets in sorted
// order and maps in key order, whatever the insertion order.
INSTANTIATE_TEST_SUITE_P(
    Forms, StreamValues,
    ::testing::Values(
        value_case("Int32One", std::int32_t{1}, bytes({1, 0, 0, 0})),
        value_case("FloatOne", 1.0f, bytes({0, 0, 0x80, 0x3F})),
        value_case("Int16", std::int16_t{-2}, bytes({0xFE, 0xFF})),
        value_case("UInt16", std::uint16_t{0x1234}, bytes({0x34, 0x12})),
        value_case("Int64", std::int64_t{0x0102030405060708}, bytes({8, 7, 6, 5, 4, 3, 2, 1})),
        value_case("UInt32", std::uint32_t{0xDEADBEEF}, bytes({0xEF, 0xBE, 0xAD, 0xDE})),
        value_case("DoubleOne", 1.0, bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})),
        value_case("BoolTrue", true, bytes({1})), value_case("BoolFalse", false, bytes({0})),
        value_case("Char", 'A', bytes({0x41})), value_case("Int8", std::int8_t{-1}, bytes({0xFF})),
        value_case("Enum", Colour::blue, bytes({4, 3, 2, 1})),
        value_case("String", std::string("ab"), bytes({2, 0, 0, 0, 'a', 'b'})),
        value_case("EmptyString", std::string(), bytes({0, 0, 0, 0})),
        value_case("Vector", std::vector<std::int32_t>{1, 2}, bytes({2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})),
        value_case("List", std::list<std::int16_t>{5, -1}, bytes({2, 0, 0, 0, 5, 0, 0xFF, 0xFF})),
        value_case("Set", std::set<std::uint8_t>{3, 1}, bytes({2, 0, 0, 0, 1, 3})),
        value_case("MapInKeyOrder", std::map<std::int32_t, std::string>{{2, "b"}, {1, "a"}},
                   bytes({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 1, 0, 0, 0, 'b'})),
        value_case("NestedVector", std::vector<std::vector<std::uint8_t>>{{7}, {}},
                   bytes({2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0}))),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string input;
    std::function<void(io::IStream&)> read_and_check;
    int state;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StreamReads, HandleMarkersAndSpecialLengths)
{
    const ReadCase& c = GetParam();
    MemBuf buffer;
    fill(buffer, c.input);
    io::IStream in(&buffer);
    // Only badbit raises, so eofbit and failbit show up in rdstate for comparison with the
    // expected state.
    in.exceptions(Stream::badbit);
    c.read_and_check(in);
    EXPECT_EQ(in.rdstate(), c.state);
}

// Both forms of an empty string leave the value behind it in place.
void read_empty_string_then_7(io::IStream& in)
{
    // The string starts non-empty so the test sees the read clear it.
    std::string s = "old";
    std::int32_t next = 0;
    in >> s >> next;
    EXPECT_EQ(s, "");
    EXPECT_EQ(next, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamReads,
    ::testing::Values(
        ReadCase{"NoStringIsEmptyAndTheNextValueFollows", bytes({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}), read_empty_string_then_7,
                 Stream::goodbit},
        ReadCase{"ZeroLengthString", bytes({0, 0, 0, 0, 7, 0, 0, 0}), read_empty_string_then_7,
                 Stream::goodbit},
        ReadCase{"VectorCountMarker", bytes({0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}),
                 [](io::IStream& in) {
                     // The marker FE FF FF FF is skipped and the real count 2 follows. The old
                     // element 9 is replaced, not kept.
                     std::vector<std::int32_t> v{9};
                     in >> v;
                     EXPECT_EQ(v, (std::vector<std::int32_t>{1, 2}));
                 },
                 Stream::goodbit},
        ReadCase{"ListCountMarker", bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'x'}),
                 [](io::IStream& in) {
                     std::list<char> l;
                     in >> l;
                     EXPECT_EQ(l, (std::list<char>{'x'}));
                 },
                 Stream::goodbit},
        // Sets take the first count as it is: the marker is a huge count that runs out of data.
        ReadCase{"SetTakesTheMarkerAsACount", bytes({0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}),
                 [](io::IStream& in) {
                     // The bytes 2, 0, 0, 0 become elements and the duplicates collapse, leaving
                     // {0, 2} before the data runs out.
                     std::set<std::uint8_t> s;
                     in >> s;
                     EXPECT_EQ(s, (std::set<std::uint8_t>{0, 2}));
                 },
                 Stream::eofbit | Stream::failbit},
        ReadCase{"ShortStringIsEmpty", bytes({5, 0, 0, 0, 'a', 'b'}),
                 [](io::IStream& in) {
                     std::string s;
                     // The length is 5 but only two bytes follow, so read_string fails and leaves
                     // the string empty rather than holding 'ab'.
                     EXPECT_FALSE(in.read_string(s));
                     EXPECT_EQ(s, "");
                 },
                 Stream::eofbit | Stream::failbit},
        ReadCase{"ReadSomeShortAddsOnlyEndOfFile", bytes({1, 2, 3}),
                 [](io::IStream& in) {
                     char p[8];
                     // A short read_some returns the 3 bytes it got and sets only eofbit, because
                     // it asks for up to the size rather than all of it.
                     EXPECT_EQ(in.read_some(p, sizeof p), 3u);
                     EXPECT_EQ(in.rdstate(), Stream::eofbit);
                 },
                 Stream::eofbit},
        ReadCase{"ReadSomeOfNothingFails", std::string(),
                 [](io::IStream& in) {
                     char p[8];
                     // With nothing to read, read_some returns 0 and adds failbit as well.
                     EXPECT_EQ(in.read_some(p, sizeof p), 0u);
                 },
                 Stream::eofbit | Stream::failbit}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct CutCase {
    const char* name;
    std::function<std::size_t(io::IStream&)> read;  // answers the number of elements kept
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

// Reads a container of the kind, letting the failure pass; answers how many elements it kept.
template <class C>
std::size_t kept_after_failure(io::IStream& in)
{
    // The container outlives the exception, so its size shows what the read kept.
    C c;
    try {
        in >> c;
    } catch (const io::Failure&) {
    }
    return c.size();
}

// Count 5, then only two int32 elements (and the values they map to).
const CutCase cut_cases[] = {
    {"Vector", &kept_after_failure<std::vector<std::int32_t>>},
    {"List", &kept_after_failure<std::list<std::int32_t>>},
    {"Set", &kept_after_failure<std::set<std::int32_t>>},
    {"Map", &kept_after_failure<std::map<std::int16_t, std::int16_t>>},
};

class StreamContainers : public ::testing::TestWithParam<CutCase> {};

TEST_P(StreamContainers, CutShortKeepTheElementsReadBeforeTheFailure)
{
    // Each case runs once with failures as state bits and once with the default mask, which
    // throws. Both runs must keep the same two elements.
    for (int mask : {int(Stream::badbit), Stream::default_exceptions}) {
        MemBuf buffer;
        // Count 5 with 10 bytes behind it: two int32 elements and two stray bytes. For the int16
        // map the same bytes give the pairs (1,0) and (2,0), then a lone key 3.
        fill(buffer, bytes({5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0}));
        io::IStream in(&buffer);
        in.exceptions(mask);
        EXPECT_EQ(GetParam().read(in), 2u) << mask;
        EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
    }
}

// A corrupt count with 10 bytes behind it.
TEST_P(StreamContainers, CorruptCountsNeverAllocateMuch)
{
    MemBuf buffer;
    // The count is 0x7FFFFFFF with only the same 10 bytes behind it, so a reader that reserved by
    // count would ask for gigabytes.
    fill(buffer, bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0}));
    io::IStream in(&buffer);
    g_largest = 0;
    g_tracking = true;
    const std::size_t kept = GetParam().read(in);
    g_tracking = false;
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
    // The 1 MiB cap means growth must follow the bytes actually read, not the count.
    EXPECT_LE(g_largest.load(), std::size_t{1} << 20);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamContainers, ::testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamStrings, CorruptLengthFailsWithoutAllocatingOnAnyBuffer)
{
    const std::string data = bytes({0xFF, 0xFF, 0xFF, 0x7F}) + "0123456789";
    MemBuf memory;
    fill(memory, data);
    PlainBuf plain(data);
    // The same data is read from a seekable MemBuf and from PlainBuf, which cannot report what
    // remains.
    for (std::streambuf* buffer : {static_cast<std::streambuf*>(&memory), static_cast<std::streambuf*>(&plain)}) {
        io::IStream in(buffer);
        std::string s;
        g_largest = 0;
        g_tracking = true;
        // With the default mask the cut read throws, and the target string is still empty
        // afterwards.
        EXPECT_THROW(in >> s, io::Failure);
        g_tracking = false;
        EXPECT_EQ(s, "");
        EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
        // A seekable buffer fails before anything is allocated; one that cannot tell what
        // remains is read in bounded steps.
        const std::size_t limit = buffer == &memory ? std::size_t{64} << 10 : std::size_t{2} << 20;
        EXPECT_LE(g_largest.load(), limit);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(StreamState, AfterAFailureReadsAddFailWithoutTouchingTheBufferAndWritesDoNothing)
{
    MemBuf buffer;
    fill(buffer, bytes({1, 0, 0, 0, 2, 0}));
    io::IStream in(&buffer);
    in.exceptions(Stream::badbit);
    // With eofbit set by hand before any read, the read must fail at once, adding failbit without
    // taking any bytes.
    in.setstate(Stream::eofbit);
    std::int32_t value = 0;
    EXPECT_FALSE(in.read(value));
    EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
    // tell reports -1 while the stream is failed. After clear the position is still 0, which shows
    // nothing was consumed.
    EXPECT_EQ(in.tell(), -1);
    in.clear();
    EXPECT_EQ(in.tell(), 0);  // nothing was taken
    in >> value;
    EXPECT_EQ(value, 1);

    MemBuf target;
    io::OStream out(&target);
    out.exceptions(Stream::badbit);
    // A failed output stream skips writes without raising, because only badbit is in the mask, and
    // leaves the buffer empty.
    out.setstate(Stream::failbit);
    EXPECT_FALSE(out.write(std::int32_t{5}));
    out << std::string("text");
    EXPECT_EQ(target.size(), 0u);
    EXPECT_EQ(out.rdstate(), Stream::failbit);  // skipped silently
}

TEST(StreamState, DataLossAloneKeepsReadingAndWriting)
{
    MemBuf buffer;
    io::OStream out(&buffer);
    // The default mask includes datalossbit, so setting it throws. The bit stays set after the
    // mask is narrowed, as the next checks show.
    EXPECT_THROW(out.setstate(Stream::datalossbit), io::Failure);  // the default mask raises it
    out.exceptions(Stream::badbit);
    // With only datalossbit set, writes and reads still go through.
    out << std::int32_t{42};
    EXPECT_EQ(out.rdstate(), Stream::datalossbit);
    EXPECT_EQ(contents(buffer), bytes({42, 0, 0, 0}));

    io::IStream in(&buffer);
    in.exceptions(Stream::badbit);
    in.setstate(Stream::datalossbit);
    std::int32_t value = 0;
    in >> value;
    EXPECT_EQ(value, 42);
    EXPECT_EQ(in.rdstate(), Stream::datalossbit);
}

TEST(StreamState, WithoutABufferOnlyBadRaises)
{
    // A stream with no buffer starts bad, so asking for badbit exceptions raises at once because
    // that bit is already set.
    io::IStream in(nullptr);
    EXPECT_EQ(in.rdstate(), Stream::badbit);
    try {
        in.exceptions(Stream::badbit);
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        EXPECT_STREQ(failure.what(), "i/o error");
    }
    // With only eofbit in the mask, the failed read adds failbit without raising, and tell gives
    // -1.
    in.exceptions(Stream::eofbit);
    std::int32_t value = 0;
    EXPECT_FALSE(in.read(value));
    EXPECT_EQ(in.rdstate(), Stream::badbit | Stream::failbit);
    EXPECT_EQ(in.tell(), -1);
}

TEST(StreamFailure, TextsAndNames)
{
    // An empty or missing text falls back to 'i/o error'.
    EXPECT_STREQ(io::Failure("").what(), "i/o error");
    EXPECT_STREQ(io::Failure().what(), "i/o error");
    EXPECT_STREQ(io::Failure("disk gone").what(), "disk gone");
    try {
        // throw_exception raises the base Exception, not io::Failure, so the first handler must
        // not catch it.
        Stream::throw_exception("boom");
        FAIL() << "nothing thrown";
    } catch (const io::Failure&) {
        FAIL() << "a plain Exception is expected";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "boom");
    }

    // A buffer without a name is named by its type.
    MemBuf buffer;
    // Two bytes cannot hold an int32. The failure text names the buffer by its type because MemBuf
    // has no name.
    fill(buffer, bytes({1, 2}));
    io::IStream in(&buffer);
    std::int32_t value = 0;
    try {
        in >> value;
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "i/o error ('" + type_name(typeid(MemBuf)) + "')");
    }
}

TEST(StreamPositions, TellAndSeekFollowTheDirection)
{
    MemBuf buffer;
    io::OStream out(&buffer);
    // seek(4) goes back over the second int, which is then overwritten with 3. The input stream
    // keeps a position of its own.
    out << std::int32_t{1} << std::int32_t{2};
    EXPECT_EQ(out.tell(), 8);
    EXPECT_EQ(out.seek(4), 4);
    out << std::int32_t{3};

    io::IStream in(&buffer);
    EXPECT_EQ(in.seek(4), 4);
    std::int32_t value = 0;
    in >> value;
    EXPECT_EQ(value, 3);
    EXPECT_EQ(in.tell(), 8);
    // A relative seek of -8 from position 8 lands at the start.
    EXPECT_EQ(in.seek(-8, seek_current), 0);
}

// ---------------------------------------------------------------------------------------------

// Files go to work/.
class FileStreams : public test_support::FreshLogTest {};

// The signature is 17 characters; with the 4-byte flags word after it, this makes the 21-byte
// header.
const std::string signature = "velko::io::Stream";

TEST_F(FileStreams, HeaderIsWrittenAndReadBack)
{
    const std::string path = work_path("header.dat");
    {
        io::OFStream out(path);
        EXPECT_TRUE(out.is_open());
        // header_length is known right after open, before any data is written.
        EXPECT_EQ(out.header_length(), 21);
        out << std::int32_t{7} << std::string("x");
        out.close();
        EXPECT_TRUE(out.good());
    }
    // The file starts with the signature, then flags 2 written by default, then the data.
    EXPECT_EQ(read_file(path), signature + bytes({2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 'x'}));

    io::IFStream in(path);
    EXPECT_EQ(in.header_length(), 21);
    EXPECT_EQ(in.flags(), 2);
    EXPECT_FALSE(in.legacy());
    std::int32_t value = 0;
    std::string text;
    in >> value >> text;
    EXPECT_EQ(value, 7);
    EXPECT_EQ(text, "x");
    EXPECT_TRUE(in.good());
}

TEST_F(FileStreams, HeaderFlagsAreTakenFromTheFileAndFlag4SkipsTheHeader)
{
    const std::string path = work_path("flags.dat");
    // A header with flags 0x13, followed by one data byte.
    write_file(path, signature + bytes({0x13, 0, 0, 0, 9}));
    io::IFStream in(path);
    EXPECT_EQ(in.flags(), 0x12);  // bit 0 ignored, the others copied

    io::OFStream out;
    // Flags set before open decide the header; with flag_no_header nothing precedes the data.
    out.set_flags(Stream::flag_object_sizes | Stream::flag_no_header);
    out.open(path);
    out << std::uint8_t{9};
    EXPECT_EQ(out.header_length(), 0);
    out.close();
    EXPECT_EQ(read_file(path), bytes({9}));

    io::IFStream raw;
    // The flag is set before open, so the reader expects no header and starts at byte 0.
    raw.set_flags(Stream::flag_no_header);
    raw.open(path);
    std::uint8_t value = 0;
    raw >> value;
    EXPECT_EQ(value, 9);
    EXPECT_EQ(raw.header_length(), 0);
}

TEST_F(FileStreams, ShortReadRaisesIoErrorNamingTheFile)
{
    const std::string path = work_path("short.dat");
    {
        io::OFStream out(path);
        // Only three raw bytes follow the header, too few for a uint32.
        out.write_bytes("abc", 3);
    }
    io::IFStream in(path);
    std::uint32_t value = 0;
    try {
        in >> value;
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        // The failure text carries the file path as the stream's name.
        EXPECT_EQ(std::string(failure.what()), "i/o error ('" + path + "')");
    }
    EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);

    // The third argument is the exception mask. With badbit only, the same short read returns
    // false instead of throwing.
    io::IFStream quiet(path, mode_in, Stream::badbit);
    EXPECT_FALSE(quiet.read(value));
    EXPECT_EQ(quiet.rdstate(), Stream::eofbit | Stream::failbit);
}

TEST_F(FileStreams, MissingFileRaisesTheSystemMessageAndThePath)
{
    const std::string path = work_path("missing.dat");
    try {
        io::IFStream in(path);
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        // An open failure carries the system message for ENOENT followed by the path.
        EXPECT_EQ(std::string(failure.what()), platform::fs::error_message(ENOENT) + " ('" + path + "')");
    }
    io::IFStream quiet(path, mode_in, Stream::badbit);
    EXPECT_FALSE(quiet.is_open());
    // A failed open without exceptions sets only failbit.
    EXPECT_EQ(quiet.rdstate(), Stream::failbit);
}

TEST_F(FileStreams, CorruptLengthInAFileFailsWithoutAllocating)
{
    const std::string path = work_path("corrupt.dat");
    {
        io::OFStream out(path);
        // Length 0x7FFFFFFF followed by ten bytes, laid out as a string would be read.
        out << std::uint32_t{0x7FFFFFFF};
        out.write_bytes("0123456789", 10);
    }
    io::IFStream in(path);
    std::string text;
    g_largest = 0;
    g_tracking = true;
    EXPECT_THROW(in >> text, io::Failure);
    g_tracking = false;
    // Reads from a file are held to the same 64 KiB cap as the seekable memory buffer.
    EXPECT_LE(g_largest.load(), std::size_t{64} << 10);
    EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);
}

struct LegacyCase {
    const char* name;
    std::string content;
};

void PrintTo(const LegacyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Inherits FileStreams for the work directory and file helpers, and adds a parameter.
class LegacyFiles : public FileStreams, public ::testing::WithParamInterface<LegacyCase> {};

// Files written before streams had a header: read from their start, without failure.
TEST_P(LegacyFiles, OpenAsLegacyStreamsAtTheirStart)
{
    const std::string path = work_path("legacy.dat");
    write_file(path, GetParam().content);
    io::IFStream in(path);
    // A file without the signature is legacy: no failure, header length 0, flag_object_sizes
    // clear, and reading starts at byte 0.
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(in.legacy());
    EXPECT_EQ(in.header_length(), 0);
    EXPECT_EQ(in.flags() & Stream::flag_object_sizes, 0);
    EXPECT_EQ(in.tell(), 0);
    char first = 0;
    in >> first;
    EXPECT_EQ(first, GetParam().content[0]);
}

// The cases are text with no signature, a file under four bytes, and text that differs from the
// signature only in the case of its last letter.
INSTANTIATE_TEST_SUITE_P(Contents, LegacyFiles,
                         ::testing::Values(LegacyCase{"Foreign", "hello world, no header here"},
                                           LegacyCase{"ShorterThan4", "ab"},
                                           LegacyCase{"AlmostTheSignature", "velko::io::StreaM and more"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileStreams, TruncatedHeaderFailsNamingTheFile)
{
    const std::string path = work_path("truncated.dat");
    // The signature is present but only two of the four flag bytes follow, so opening fails rather
    // than falling back to legacy.
    write_file(path, signature + bytes({2, 0}));
    try {
        io::IFStream in(path);
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "i/o error ('" + path + "')");
    }
}

TEST_F(FileStreams, ReopeningResetsTheStream)
{
    const std::string first = work_path("first.dat");
    const std::string second = work_path("second.dat");
    write_file(first, "plain");
    {
        io::OFStream out(second);
        out << std::int16_t{-3};
    }
    io::IFStream in(first);
    EXPECT_TRUE(in.legacy());
    // Opening a stream that is already open resets the legacy state and header length for the new
    // file.
    in.open(second);
    EXPECT_FALSE(in.legacy());
    EXPECT_EQ(in.header_length(), 21);
    std::int16_t value = 0;
    in >> value;
    EXPECT_EQ(value, -3);
    in.close();
    EXPECT_FALSE(in.is_open());
    // close also clears the header length.
    EXPECT_EQ(in.header_length(), 0);
}

// Output that cannot reach the disk must not pass for a saved file.
TEST_F(FileStreams, CloseReportsOutputThatCouldNotBeWritten)
{
    // /dev/full accepts the open but fails writes with ENOSPC; on systems without it the test is
    // skipped.
    if (!sfs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    io::OFStream out;
    out.open("/dev/full", mode_out);
    ASSERT_TRUE(out.is_open());
    // The write itself leaves the stream good. The error only appears when close pushes the data
    // to the device.
    out << std::int32_t{1};
    EXPECT_TRUE(out.good());
    try {
        out.close();
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), platform::fs::error_message(ENOSPC) + " ('/dev/full')");
    }
    // After the thrown failure the stream is left failed.
    EXPECT_TRUE(out.fail());
}

} } // namespace
