/*
 * Tests the archive input stream and the archive formats manager against real files in a fresh
 * work folder with a fresh log. A missing file is opened under four exception masks. Files written
 * by OFStream, with and without a header, are read back value by value and byte for byte. Repeated
 * opens must release the previous file's descriptor, and a truncated header must raise naming the
 * path. The manager's open must report the system error and time itself in a profiler node
 * directly under the root.
 */
#include "base/ArcStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "RecordBytes.h"
#include "base/Log.h"
#include "base/ObjectStream.h"
#include "base/Profiler.h"
#include "platform/FileSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using namespace velko;
using namespace test_records;
using io::Stream;

// Writes id then label and reads them back in the same order; the read-back test stores it through
// pointers.
class ArcEntry : public io::Object {
public:
    ArcEntry() = default;
    ArcEntry(std::int32_t id, std::string label) : id(id), label(std::move(label)) {}
    void write(io::OStream& out) const override { out << id << label; }
    void read(io::IStream& in) override { in >> id >> label; }

    std::int32_t id = 0;
    std::string label;
};

// Registers ArcEntry under this name so that reading an object pointer can create one.
Factory<ArcEntry> s_entry_factory("class velko::test::ArcEntry");

// The descriptors the process holds: a buffer that is released closes its file.
int open_descriptors()
{
    // The iterator holds a descriptor of its own while counting, but it does so on every call, so
    // differences between counts stay exact.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : sfs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The expected failure text: the system message for ENOENT followed by the path in quotes and
// brackets.
std::string missing_message(const std::string& path)
{
    return platform::fs::error_message(ENOENT) + " ('" + path + "')";
}

class ArcStreams : public test_support::FreshLogTest {};

// ---------------------------------------------------------------------------------------------

struct MissingCase {
    const char* name;
    int exceptions;
    bool raises;
};

void PrintTo(const MissingCase& c, std::ostream* out)
{
    *out << c.name;
}

class MissingPaths : public ArcStreams, public ::testing::WithParamInterface<MissingCase> {};

// A fresh stream carries the default mask 13; the mask given to open alone decides.
TEST_P(MissingPaths, LeaveTheStreamBadAndFailedRaisingAsTheGivenMaskSays)
{
    const MissingCase& c = GetParam();
    const std::string path = work_path("missing.dat");
    io::IArcStream in;
    // Before any open, a stream reports only badbit.
    EXPECT_EQ(in.rdstate(), Stream::badbit);
    if (c.raises) {
        try {
            in.open(path, mode_in, c.exceptions);
            FAIL() << "no failure";
        } catch (const io::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), missing_message(path));
        }
    } else {
        EXPECT_NO_THROW(in.open(path, mode_in, c.exceptions));
    }
    // Whatever the mask, a failed open leaves bad and fail set, no buffer, and a log line naming
    // the path.
    EXPECT_EQ(in.rdstate(), Stream::badbit | Stream::failbit);
    EXPECT_EQ(in.exceptions(), c.exceptions);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(in.rdbuf(), nullptr);
    EXPECT_NE(log_text().find("'" + path + "' open failed: "), std::string::npos) << log_text();

    // Later reads do nothing.
    std::int32_t value = 17;
    // With a raising mask, a later read throws. Otherwise it returns false, and a string read
    // empties its target.
    if (c.raises) {
        EXPECT_THROW(in >> value, io::Failure);
    } else {
        EXPECT_FALSE(in.read(value));
        std::string text = "kept";
        in >> text;
        EXPECT_EQ(text, "");
    }
    // In both cases the number read into stays untouched.
    EXPECT_EQ(value, 17);
    EXPECT_EQ(in.rdstate(), Stream::badbit | Stream::failbit);
}

// The end-of-file-only mask does not raise, since a failed open sets bad and fail but not eof.
INSTANTIATE_TEST_SUITE_P(Masks, MissingPaths,
                         ::testing::Values(MissingCase{"Default13", Stream::default_exceptions, true},
                                           MissingCase{"None", 0, false},
                                           MissingCase{"BadOnly", Stream::badbit, true},
                                           MissingCase{"EndOfFileOnly", Stream::eofbit, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct ReadBackCase {
    const char* name;
    int flags;  // of both streams, before opening
    int mode;   // given to the archive stream's open
};

void PrintTo(const ReadBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadBack : public ArcStreams, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ReadBack, FileWrittenByOFStreamReadsBackIdentically)
{
    const ReadBackCase& c = GetParam();
    // Only flag_no_header decides whether a header is written and expected.
    const bool with_header = (c.flags & Stream::flag_no_header) == 0;
    const std::string path = work_path("written.dat");
    {
        ArcEntry entry(5, "lamp");
        const ArcEntry* none = nullptr;
        io::OFStream out;
        out.set_flags(c.flags);
        out.open(path);
        out << std::int32_t{-9} << std::string("profile") << std::vector<std::int32_t>{3, 1, 2};
        // The same object is written twice, then a null pointer. Reading them back must give one
        // shared object and a null.
        out << &entry << &entry << none << 2.5f;
        out.close();
        ASSERT_TRUE(out.good());
    }
    const std::string written = read_file(path);

    io::IArcStream in;
    in.set_flags(c.flags);
    in.open(path, c.mode);
    EXPECT_TRUE(in.is_open());
    // A written header is 21 bytes long; without one, the data starts at byte 0.
    EXPECT_EQ(in.header_length(), with_header ? 21 : 0);
    EXPECT_EQ(in.flags(), c.flags);
    EXPECT_FALSE(in.legacy());
    EXPECT_EQ(in.named_buffer()->name(), path);

    std::int32_t number = 0;
    std::string text;
    std::vector<std::int32_t> values;
    ArcEntry* first = nullptr;
    ArcEntry* second = nullptr;
    ArcEntry sentinel;
    ArcEntry* third = &sentinel;  // overwritten by the null record
    float last = 0;
    in >> number >> text >> values >> first >> second >> third >> last;
    // first and second point to one object, so only first is owned and deleted.
    std::unique_ptr<ArcEntry> owned(first);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(number, -9);
    EXPECT_EQ(text, "profile");
    EXPECT_EQ(values, (std::vector<std::int32_t>{3, 1, 2}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 5);
    EXPECT_EQ(first->label, "lamp");
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(last, 2.5f);
    // Everything written is consumed: the position equals the file size.
    EXPECT_EQ(in.tell(), static_cast<std::int64_t>(written.size()));

    // Byte for byte, header included, whatever mode was asked for.
    io::IArcStream raw;
    // Opening with flag_no_header parses no header, and the mask raises only on bad.
    raw.set_flags(Stream::flag_no_header);
    raw.open(path, c.mode, Stream::badbit);
    // The buffer is one byte larger than the file, so read_some stops at the end and the resize
    // keeps what was read.
    std::string bytes(written.size() + 1, '\0');
    bytes.resize(raw.read_some(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, written);
    // Without a header, the file starts with the encoding of -9, the first value written.
    EXPECT_EQ(bytes.substr(0, with_header ? 21 : 4), with_header ? header : i32(-9));
    EXPECT_EQ(read_file(path), written);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReadBack,
    ::testing::Values(ReadBackCase{"WithHeader", Stream::default_flags, mode_in},
                      ReadBackCase{"WithoutHeader", Stream::default_flags | Stream::flag_no_header, mode_in},
                      ReadBackCase{"WriteModeIsIgnored", Stream::default_flags, mode_out | mode_truncate}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(ArcStreams, EachOpenReleasesTheBufferOfTheOneBefore)
{
    // The descriptor count needs /proc; other systems skip this test.
    if (!sfs::exists("/proc/self/fd"))
        GTEST_SKIP() << "no /proc/self/fd";
    const std::string legacy = work_path("legacy.dat");
    const std::string current = work_path("current.dat");
    // A file without a header opens as legacy and reads raw bytes, so the first char is 'p'.
    write_file(legacy, "plain bytes");
    {
        io::OFStream out(current);
        out << std::int16_t{-3};
    }
    // No log file opens meanwhile.
    detail::QuietScope quiet;
    const int before = open_descriptors();
    {
        io::IArcStream in;
        in.open(legacy);
        EXPECT_TRUE(in.legacy());
        char c = 0;
        in >> c;
        EXPECT_EQ(c, 'p');
        const int one_open = open_descriptors();
        EXPECT_EQ(one_open, before + 1);

        // Reopening keeps the count at one: the legacy file's descriptor is released.
        in.open(current);
        EXPECT_EQ(open_descriptors(), one_open);
        EXPECT_FALSE(in.legacy());
        EXPECT_EQ(in.header_length(), 21);
        std::int16_t value = 0;
        in >> value;
        EXPECT_EQ(value, -3);
        EXPECT_TRUE(in.good());

        // A failed open with mask 0 releases the current file as well and resets the header length
        // to 0.
        in.open(work_path("missing.dat"), mode_in, 0);
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_FALSE(in.is_open());
        EXPECT_EQ(in.rdstate(), Stream::badbit | Stream::failbit);
        EXPECT_EQ(in.header_length(), 0);

        // A failed open does not spoil the next one.
        in.open(current);
        EXPECT_EQ(open_descriptors(), one_open);
        EXPECT_TRUE(in.good());
        // The mask 0 from the failed open is not kept: an open with the default argument restores
        // the default mask.
        EXPECT_EQ(in.exceptions(), Stream::default_exceptions);
        in >> value;
        EXPECT_EQ(value, -3);
    }
    // Destroying the stream closes its last file.
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(ArcStreams, TruncatedHeaderRaisesNamingThePath)
{
    const std::string path = work_path("truncated.dat");
    // The signature is followed by too few header bytes.
    write_file(path, signature + "\x02");
    io::IArcStream in;
    try {
        in.open(path);
        FAIL() << "no failure";
    } catch (const io::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "i/o error ('" + path + "')");
    }
    EXPECT_TRUE(in.fail());
}

// ---------------------------------------------------------------------------------------------

ClockTicks g_ticks = 0;
// Each call returns the next tick, so the profiler's timings do not depend on real time.
ClockTicks stepping_clock()
{
    return g_ticks++;
}

class ArcManager : public ArcStreams {
protected:
    void SetUp() override
    {
        ArcStreams::SetUp();
        // profile.log is written to the work folder.
        sfs::current_path(work_path(""));
        set_clock(&stepping_clock, 1000);
        // Forgetting the profile keeps nodes from earlier tests out of the report, both before and
        // after each test.
        profile_testing::forget_profile();
    }

    void TearDown() override
    {
        profile_testing::forget_profile();
        set_clock(nullptr, 0);
        ArcStreams::TearDown();
    }
};

TEST_F(ArcManager, AnswersAnOpenBufferOrNullWithTheSystemError)
{
    const std::string path = work_path("entry.dat");
    write_file(path, "abc");
    int error = -1;
    // On success the error is 0 and the buffer carries the path as its name.
    std::unique_ptr<StreamBufEx> buffer = io::ArcFormatsManager::instance().open(path, &error);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(buffer->name(), path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(buffer.get()), std::istreambuf_iterator<char>()), "abc");

    // A missing file gives a null buffer and ENOENT. instance() always returns the same manager.
    EXPECT_EQ(io::ArcFormatsManager::instance().open(work_path("missing.dat"), &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(&io::ArcFormatsManager::instance(), &io::ArcFormatsManager::instance());
}

// The lookup's time is gathered in one node under the root, wherever it is called from.
TEST_F(ArcManager, OpensInsideATopLevelProfileScope)
{
    static const char outer[] = "Loader";
    {
        ProfileScope scope(outer);
        io::ArcFormatsManager::instance().open(work_path("missing.dat"));
        io::ArcFormatsManager::instance().open(work_path("missing.dat"));
    }
    write_profile_log(0.0f);
    const std::string report = read_file(work_path("profile.log"));
    EXPECT_NE(report.find("\n  Loader: "), std::string::npos) << report;
    // The two-space indent places the node directly under the root, not under "Loader". "n: 2"
    // after it counts both calls.
    const auto at = report.find("\n  ArcFormatsManager::open: ");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_NE(report.find(". n: 2. ", at), std::string::npos) << report;
}

} } // namespace
