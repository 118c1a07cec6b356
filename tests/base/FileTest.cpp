/*
 * Exercises velko::File against real files in this test's work folder, checking return values,
 * file contents read back with read_file, and the lines each open leaves in the process log
 * through log_text. Opens are tried with many combinations of the mode flags, which decide whether
 * an open is accepted, whether a file is created or truncated, and where writes land. Reading in
 * text mode, 32-bit seeking, handles attached from the platform layer, and the static copy, move,
 * exists and remove calls are covered as well.
 */
#include "base/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FreshLogTest.h"
#include "base/Log.h"
#include "platform/FileSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using namespace velko;

// Files go to work/; the log file lands in the temporary folders too.
class FileTest : public test_support::FreshLogTest {};

TEST_F(FileTest, MissingFileForReadingWarnsAndWritingWithTruncateCreatesIt)
{
    const std::string path = work_path("missing.dat");
    File file;
    // Reading a missing file fails, leaves the File closed, and keeps an error_info whose text
    // says "No such file".
    EXPECT_FALSE(file.open(path.c_str(), mode_in | mode_binary));
    EXPECT_FALSE(file.is_open());
    ASSERT_NE(file.error_info(), nullptr);
    EXPECT_NE(error_text(*file.error_info()).find("No such file"), std::string::npos);

    const std::string log = log_text();
    // A missing file to read is logged as a warning, and no error line names the path.
    EXPECT_NE(log.find("[velko.io] warning: '" + path + "' open failed: No such file"), std::string::npos) << log;
    EXPECT_EQ(log.find("error: '" + path), std::string::npos) << log;

    // Output with truncate creates the file, and mode() hands back exactly the flags given.
    ASSERT_TRUE(file.open(path.c_str(), mode_out | mode_truncate | mode_binary));
    EXPECT_EQ(file.mode(), mode_out | mode_truncate | mode_binary);
    EXPECT_TRUE(sfs::is_regular_file(path));
    EXPECT_NE(log_text().find("[velko.io] '" + path + "' file opened.\n"), std::string::npos) << log_text();
    EXPECT_TRUE(file.close());
    // A second close of the same File reports false.
    EXPECT_FALSE(file.close()) << "closing a closed file";

    // A write open into a missing folder is an error, not a warning.
    EXPECT_FALSE(file.open(work_path("none/x.dat").c_str(), mode_out));
    EXPECT_NE(log_text().find("[velko.io] error: '" + work_path("none/x.dat") + "' open failed: "), std::string::npos);
}

// Callers may write their paths with backslashes (the saves' folders are so written): the log names
// the file where the file layer opens it, with slashes, in the overlay for a file of the program's
// folder.
TEST_F(FileTest, TheLogNamesTheFileAsTheFileLayerOpensIt)
{
    // profiles.dat exists, so the first case opens it; stats.dat does not, so the second case logs
    // a warning.
    sfs::create_directories(work_path("saves"));
    write_file(work_path("saves/profiles.dat"), "profiles");
    const struct {
        std::string written;
        int mode;
        std::string logged;
    } cases[] = {
        {work_path("") + "\\saves\\profiles.dat", mode_in | mode_binary,
         "[velko.io] '" + work_path("saves/profiles.dat") + "' file opened.\n"},
        {work_path("") + "\\saves\\stats.dat", mode_in | mode_binary,
         "[velko.io] warning: '" + work_path("saves/stats.dat") + "' open failed: "},
        {work_path("") + "\\none\\x.dat", mode_out,
         "[velko.io] error: '" + work_path("none/x.dat") + "' open failed: "},
        {at("prog") + "\\notes.txt", mode_out | mode_truncate,
         "[velko.io] '" + platform::fs::resolve(at("prog/notes.txt"), true) + "' file opened.\n"},
    };
    // Each File is destroyed at the end of its pass, and the open result is ignored because only
    // the logged name is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        File file;
        file.open(c.written.c_str(), c.mode);
        EXPECT_NE(log_text().find(c.logged), std::string::npos) << log_text();
    }
    // The log holds no backslash at all, so each path was written with slashes before it was
    // logged.
    EXPECT_EQ(log_text().find('\\'), std::string::npos) << log_text();
}

TEST_F(FileTest, UnsupportedModesFailWithoutALogLine)
{
    const std::string path = work_path("file.dat");
    write_file(path, "content");
    // A first line, so that the log file exists and its growth can be seen.
    File opened;
    // This File stays open to the end, where opening it a second time must fail.
    ASSERT_TRUE(opened.open(path.c_str(), mode_in));
    const std::string log_before = log_text();
    ASSERT_FALSE(log_before.empty());
    ASSERT_NE(log_before.find("' file opened.\n"), std::string::npos) << log_before;

    // Each mode is rejected: it has neither mode_in nor mode_out, or it pairs mode_append with
    // mode_in or mode_truncate, or it has mode_truncate without mode_out.
    const int modes[] = {0,
                         mode_binary,
                         mode_append,
                         mode_at_end,
                         mode_truncate,
                         mode_in | mode_append,
                         mode_in | mode_truncate,
                         mode_out | mode_truncate | mode_append,
                         mode_in | mode_out | mode_append};
    for (int mode : modes) {
        File file;
        EXPECT_FALSE(file.open(path.c_str(), mode)) << mode;
        EXPECT_FALSE(file.is_open()) << mode;
        // A rejected mode must not create a missing file either, as the check on new.dat below
        // shows.
        EXPECT_FALSE(file.open(work_path("new.dat").c_str(), mode)) << mode;
    }
    // An unchanged log shows that a rejected mode writes no line, not even a warning.
    EXPECT_EQ(log_text(), log_before);
    EXPECT_EQ(read_file(path), "content");
    EXPECT_FALSE(sfs::exists(work_path("new.dat")));

    EXPECT_FALSE(opened.open(path.c_str(), mode_in)) << "an open file is not opened again";
}

TEST_F(FileTest, ModesDecideWhereWritesLand)
{
    struct Case {
        int mode;
        bool seek_to_start;
        const char* expected;
    };
    // From "hello", mode_out alone keeps the content and writes at the seek position, giving
    // "XYllo". Truncate empties the file first, giving "XY". mode_at_end only starts at the end:
    // without a seek the bytes land after "hello", and after a seek to 0 they overwrite "he".
    const Case cases[] = {
        {mode_out, true, "XYllo"},
        {mode_out | mode_append, true, "helloXY"},  // append seeks to the end before each write
        {mode_out | mode_truncate, false, "XY"},
        {mode_in | mode_out, true, "XYllo"},
        {mode_in | mode_out | mode_truncate, false, "XY"},
        {mode_out | mode_at_end, false, "helloXY"},
        {mode_out | mode_at_end | mode_binary, true, "XYllo"},
    };
    for (const Case& c : cases) {
        const std::string path = work_path("modes.dat");
        write_file(path, "hello");
        File file;
        ASSERT_TRUE(file.open(path.c_str(), c.mode)) << c.mode;
        if (c.seek_to_start) {
            // seek returns the new position, here 0.
            EXPECT_EQ(file.seek(0, seek_begin), 0);
        }
        EXPECT_EQ(file.write("X", 1), 1);
        EXPECT_EQ(file.write("Y", 1), 1);
        EXPECT_TRUE(file.flush());
        EXPECT_TRUE(file.close());
        EXPECT_EQ(read_file(path), c.expected) << c.mode;
    }

    // Opening for reading and writing creates a missing file.
    File file;
    ASSERT_TRUE(file.open(work_path("created.dat").c_str(), mode_in | mode_out | mode_binary));
    // A file created by opening for reading and writing starts at size 0.
    EXPECT_EQ(file.size(), 0u);
}

TEST_F(FileTest, TextModeReadsTranslateLineEndsAndStopAtCtrlZ)
{
    struct Case {
        std::string content;
        int mode;
        int block;
        std::string expected;
    };
    // Text mode turns each CR LF into LF and stops at the Ctrl-Z byte, while mode_binary returns
    // every byte unchanged. In the third case a block of 2 ends the first read on the CR, yet the
    // pair still becomes one LF. Later reads return nothing past Ctrl-Z. In "ab\r\r\n" only the CR
    // right before the LF is dropped.
    const Case cases[] = {
        {"a\r\nb\x1A" "c", mode_in, 64, "a\nb"},
        {"a\r\nb\x1A" "c", mode_in | mode_binary, 64, "a\r\nb\x1A" "c"},
        {"a\r\nb\x1A" "cdef", mode_in, 2, "a\nb"},   // a CR at a block's end, the rest after Ctrl-Z
        {"ab\r\r\nc\rd\r", mode_in, 3, "ab\r\nc\rd\r"},  // lone CRs stay, also the last byte
        {"\r\n\r\n", mode_in, 1, "\n\n"},
        {"", mode_in, 8, ""},
    };
    for (const Case& c : cases) {
        const std::string path = work_path("text.txt");
        write_file(path, c.content);
        File file;
        ASSERT_TRUE(file.open(path.c_str(), c.mode));
        std::string got;
        char buffer[64];
        // read returns the count of bytes placed in buffer, and 0 or less ends the loop.
        for (int n; (n = file.read(buffer, c.block)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(got, c.expected) << c.block;
    }
}

TEST_F(FileTest, SeekAndSizeUseThirtyTwoBitPositions)
{
    const std::string path = work_path("seek.dat");
    write_file(path, "0123456789");
    File file;
    ASSERT_TRUE(file.open(path.c_str(), mode_in | mode_binary));
    EXPECT_EQ(file.size(), 10u);

    struct Case {
        std::int32_t offset;
        int direction;
        std::int32_t result;  // -1: fails and keeps the position at 4
    };
    // Starting from 4 in a 10-byte file, seek_current +2 gives 6 and seek_end -3 gives 7. seek_end
    // -10 gives 0. A result before 0 (-1 from the start, 4-5, 10-11), a position past the end
    // (10+11) and the unknown direction 3 all fail.
    const Case cases[] = {
        {4, seek_begin, 4},     {-1, seek_begin, -1},  {2, seek_current, 6},
        {-5, seek_current, -1}, {-3, seek_end, 7},     {-10, seek_end, 0},
        {-11, seek_end, -1},    {11, seek_end, -1},    {0, 3, -1},
    };
    for (const Case& c : cases) {
        // The position is reset to 4 before each case, so a failing case can be checked to have
        // left it there.
        ASSERT_EQ(file.seek(4, seek_begin), 4);
        EXPECT_EQ(file.seek(c.offset, c.direction), c.result) << c.offset << " " << c.direction;
        if (c.result == -1) {
            EXPECT_EQ(file.seek(0, seek_current), 4) << c.offset << " " << c.direction;
        }
    }
    char c = 0;
    // One byte before the end of "0123456789" is position 9, which holds '9'.
    ASSERT_EQ(file.seek(-1, seek_end), 9);
    EXPECT_EQ(file.read(&c, 1), 1);
    EXPECT_EQ(c, '9');
}

TEST_F(FileTest, AttachedHandlesAreNotClosed)
{
    const std::string path = work_path("attached.dat");
    int error = 0;
    const platform::fs::Handle handle =
        platform::fs::open(path, {platform::fs::Access::Write, platform::fs::Creation::CreateAlways, true}, error);
    ASSERT_NE(handle, platform::fs::invalid_handle);
    {
        File file;
        // An invalid handle is refused, and the File stays free for the real one.
        EXPECT_FALSE(file.attach(platform::fs::invalid_handle, mode_out));
        ASSERT_TRUE(file.attach(handle, mode_out | mode_binary));
        EXPECT_TRUE(file.is_open());
        // An attached handle stays owned by the caller, so the File's destructor leaves it open.
        EXPECT_FALSE(file.owns_handle());
        EXPECT_FALSE(file.attach(handle, mode_out)) << "already open";
        EXPECT_EQ(file.write("ab", 2), 2);
    }
    // The handle still takes a write after the File is gone, and its byte lands after the File's
    // two.
    EXPECT_EQ(platform::fs::write(handle, "c", 1, error), 1) << "the handle outlives the File";
    EXPECT_TRUE(platform::fs::close(handle, error));
    EXPECT_EQ(read_file(path), "abc");
}

TEST_F(FileTest, CopyOverwritesOnlyWhenAskedAndMoveMakesFolders)
{
    const std::string source = work_path("source.txt");
    const std::string target = work_path("target.txt");
    write_file(source, "new");
    write_file(target, "old");

    // A third argument of 0 refuses to overwrite an existing target and leaves it unchanged.
    EXPECT_FALSE(File::copy(source.c_str(), target.c_str(), 0));
    EXPECT_EQ(read_file(target), "old");
    EXPECT_TRUE(File::copy(source.c_str(), target.c_str(), 1));
    EXPECT_EQ(read_file(target), "new");

    // Copying creates the missing deep/er folders of the target.
    EXPECT_TRUE(File::copy(source.c_str(), work_path("deep/er/copy.txt").c_str(), 0));
    EXPECT_EQ(read_file(work_path("deep/er/copy.txt")), "new");

    EXPECT_TRUE(File::move(source.c_str(), work_path("moved/here/source.txt").c_str()));
    EXPECT_FALSE(File::exists(source.c_str()));
    EXPECT_EQ(read_file(work_path("moved/here/source.txt")), "new");
    // The source is already gone, so moving it again fails.
    EXPECT_FALSE(File::move(source.c_str(), work_path("again.txt").c_str()));

    EXPECT_TRUE(File::exists(work_path("moved").c_str())) << "folders exist too";
    EXPECT_TRUE(File::remove(target.c_str()));
    EXPECT_FALSE(File::exists(target.c_str()));
    // Removing a file that no longer exists reports false.
    EXPECT_FALSE(File::remove(target.c_str()));
}

} } // namespace
