/*
 * Checks PakInterface, a file layer that reads entries from archives added with AddPakFile and
 * falls back to files on disk for names no archive holds and for writing modes. Names become
 * uppercase keys with backslashes, relative to the working folder, so PakTest makes work/ the
 * working folder and builds archives there with pak_test::write_pak. The tests cover name
 * normalization, which records and archives win, damaged archives, stdio-like reads and seeks on
 * archive entries and on disk, searches across both, and the process-wide layer with its Pak*
 * access functions.
 */
#include "base/PakInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/PakWriter.h"
#include "base/Encoding.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using pak_test::PakWriterEntry;
using Zest::PakFile;
using Zest::PakFindData;
using Zest::PakInterface;

// Every test works in work/ as its working folder, where the archive and the loose files lie.
class PakTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // add and put rely on relative names, so the working folder is set before the layer's
        // lookup cache is cleared and before any test body runs.
        std::filesystem::current_path(work_path(""));
        platform::fs::clear_lookup_cache();
    }

    // A loose file below the working folder, written around the layer.
    void put(const std::string& relative, const std::string& content) const
    {
        // Written with std::filesystem directly, not through the layer under test.
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), content);
    }

    // Adds an archive made of the entries under the given name.
    bool add(PakInterface& pak, const std::vector<PakWriterEntry>& entries, const std::string& name = "main.pak")
    {
        // The archive is written at its full path but added by its relative name, which resolves
        // against the working folder.
        pak_test::write_pak(work_path(name), entries);
        return pak.AddPakFile(name);
    }

    // Everything left to read, through FRead.
    static std::string read_all(PakInterface& pak, PakFile* file)
    {
        std::string result;
        // Only 7 bytes at a time, so any entry longer than that takes several FRead calls.
        char buffer[7];
        std::size_t n = 0;
        while ((n = pak.FRead(buffer, 1, sizeof buffer, file)) > 0)
            result.append(buffer, n);
        return result;
    }

    // Opens, reads everything and closes; "<null>" when the open fails.
    static std::string open_and_read(PakInterface& pak, const std::string& name, const char* mode = "rb")
    {
        PakFile* file = pak.FOpen(name.c_str(), mode);
        if (!file)
            return "<null>";
        std::string content = read_all(pak, file);
        pak.FClose(file);
        return content;
    }

    // The working folder as the layer's names spell it.
    static std::string cwd() { return velko::utf8_to_cp1251(platform::current_folder()); }
};

// ---- Names ------------------------------------------------------------------------------------

TEST_F(PakTest, NormalizesNames)
{
    // An uppercase spelling of the working folder checks that its prefix is matched regardless of
    // case.
    std::string upper_cwd = cwd();
    for (char& c : upper_cwd)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A name of over 300 characters is kept whole.
    const std::string long_name = std::string(300, 'n') + "/" + std::string(10, 'm');
    // A ".." removes the part before it; a leading ".." with nothing before it stays, and so does
    // ".". The working folder followed by a separator is stripped, but cwd()+"data" with no
    // separator is not treated as that prefix.
    const struct {
        std::string name;
        std::string key;
    } cases[] = {
        {"data/images//logo.png", "DATA\\IMAGES\\LOGO.PNG"},
        {"a\\b\\..\\c.xml", "A\\C.XML"},
        {"ab\\..\\c.xml", "C.XML"},
        {"..\\x.txt", "..\\X.TXT"},
        {"a\\.\\b", "A\\.\\B"},
        {"a/b/../../c", "C"},
        {"a\\b\\..\\\\c", "A\\C"},
        {"a\\...\\b", ".\\B"},
        {"\xC0\xE0/x", "\xC0\xE0\\X"},
        {cwd() + "/data\\x.png", "DATA\\X.PNG"},
        {upper_cwd + "\\Data/x.png", "DATA\\X.PNG"},
        {cwd() + "data/x.png", "\\" + upper_cwd.substr(1) + "DATA\\X.PNG"},
        {"/elsewhere//x", "\\ELSEWHERE\\X"},
        {long_name, std::string(300, 'N') + "\\" + std::string(10, 'M')},
    };
    for (const auto& c : cases) {
        std::string expected = c.key;
        // Expected keys built from the working folder may spell it with '/', so they are turned to
        // backslashes like the result.
        for (char& ch : expected)
            if (ch == '/')
                ch = '\\';
        EXPECT_EQ(PakInterface::NormalizeName(c.name), expected) << c.name;
    }
}

TEST_F(PakTest, FindsAnEntryUnderEveryFormOfItsName)
{
    PakInterface pak;
    // Stored as "data\\x.xml"; each spelling below has to reach it.
    ASSERT_TRUE(add(pak, {{"data\\x.xml", "<x/>"}}));
    for (const std::string& name :
         {std::string("data/x.xml"), std::string("data//x.xml"), std::string("Data\\X.xml"),
          std::string("data/sub/../x.xml"), cwd() + "/DATA/x.XML"}) {
        EXPECT_EQ(open_and_read(pak, name), "<x/>") << name;
    }
    // Neither in the archive nor on disk, so the open fails.
    EXPECT_EQ(open_and_read(pak, "data/y.xml"), "<null>");
}

// ---- Directory --------------------------------------------------------------------------------

TEST_F(PakTest, LaterRecordsAndLaterArchivesWin)
{
    PakInterface pak;
    // The later "A.txt" replaces "a.txt" under key "A.TXT", and mName keeps the winning record's
    // spelling.
    ASSERT_TRUE(add(pak, {{"a.txt", "one"}, {"B.TXT", "bee"}, {"A.txt", "two"}}));
    EXPECT_EQ(open_and_read(pak, "a.txt"), "two");
    EXPECT_EQ(pak.Entries().at("A.TXT").mName, "A.txt");

    // The second archive replaces A but leaves B from the first archive in place.
    ASSERT_TRUE(add(pak, {{"a.txt", "three"}}, "second.pak"));
    EXPECT_EQ(open_and_read(pak, "A.TXT"), "three");
    EXPECT_EQ(open_and_read(pak, "b.txt"), "bee");
}

TEST_F(PakTest, TheArchiveItselfReadsDescrambled)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"x", "payload"}}));
    // The archive itself is an entry under its own name; its last 7 bytes are the single entry's
    // data.
    const std::string whole = open_and_read(pak, "MAIN.pak");
    ASSERT_GE(whole.size(), 8u);
    EXPECT_EQ(whole.substr(0, 8), std::string("\xC0\x4A\xC0\xBA\0\0\0\0", 8));
    EXPECT_EQ(whole.substr(whole.size() - 7), "payload");
}

// Damaged archives: nothing is read outside the file, whatever the directory says.
TEST_F(PakTest, DamagedArchivesReadNothingOutsideTheFile)
{
    const std::vector<PakWriterEntry> entries = {{"a", "AAA"}, {"b", "BBBBB"}, {"c", ""}};
    const std::string good = pak_test::build_pak(entries);
    // Offset at which the data area begins, after the directory.
    const std::size_t data = pak_test::pak_data_offset(entries);
    // The size field of the first record lies after flags, length and its one-byte name.
    const std::size_t first_size = 8 + 2 + 1;
    // Stores v little-endian with each byte XORed with PakScrambleByte, the form in which
    // directory fields lie in the archive.
    const auto scramble = [](std::uint32_t v, std::string& bytes, std::size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(((v >> (8 * i)) & 0xFF) ^ Zest::PakScrambleByte);
    };

    // In "data cut short" B loses its end and the empty C starts past the new end, so only A
    // stays. A first size of 0xFFFFFFF0 drops every entry while the archive is still added.
    const struct {
        const char* what;
        std::function<std::string()> bytes;
        bool added;
        std::set<std::string> keys;  // the archive's own entry aside
    } cases[] = {
        {"intact", [&] { return good; }, true, {"A", "B", "C"}},
        {"empty file", [] { return std::string(); }, false, {}},
        {"header only", [&] { return good.substr(0, 8); }, false, {}},
        {"directory cut inside a record", [&] { return good.substr(0, data - 5); }, false, {}},
        {"no end marker", [&] { return pak_test::build_pak(entries, {.end_marker = false}); }, false, {}},
        {"wrong signature", [&] { return pak_test::build_pak(entries, {.signature = 0xBAC04AC1u}); }, false, {}},
        {"wrong version", [&] { return pak_test::build_pak(entries, {.version = 1}); }, false, {}},
        {"data cut short", [&] { return good.substr(0, good.size() - 2); }, true, {"A"}},
        {"data area missing", [&] { return good.substr(0, data); }, true, {}},
        {"size past the end",
         [&] {
             std::string bytes = good;
             scramble(0xFFFFFFF0u, bytes, first_size);
             return bytes;
         },
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own archive, named by its index in cases.
        const std::string name = std::string("case") + std::to_string(&c - cases) + ".pak";
        write_file(work_path(name), c.bytes());
        PakInterface pak;
        EXPECT_EQ(pak.AddPakFile(name), c.added);
        std::set<std::string> keys;
        for (const auto& [key, entry] : pak.Entries()) {
            ASSERT_NE(entry.mArchive, nullptr);
            // Every entry kept ends within the archive's size, whatever its directory said.
            EXPECT_LE(entry.mStart + entry.mSize, entry.mArchive->mSize) << key;
            // The archive's own entry is left out of the comparison.
            if (entry.mName != name)
                keys.insert(key);
        }
        EXPECT_EQ(keys, c.keys);
        if (c.keys.count("A")) {
            EXPECT_EQ(open_and_read(pak, "a"), "AAA");
        }
        // A dropped entry is not found; the name goes to the disk, where there is nothing.
        if (!c.keys.count("B")) {
            EXPECT_EQ(open_and_read(pak, "b"), "<null>");
        }
    }
}

TEST_F(PakTest, AMissingArchiveAddsNothing)
{
    PakInterface pak;
    EXPECT_FALSE(pak.AddPakFile("main.pak"));
    // A missing archive adds not even an entry for itself.
    EXPECT_TRUE(pak.Entries().empty());
}

// ---- Reads of an archive entry ----------------------------------------------------------------

TEST_F(PakTest, SeekClampsToTheEntry)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"ten", "0123456789"}, {"empty", ""}}));
    // Origins 0, 1 and 2 count from the start, the current position and the end, and the result is
    // clamped to [0, size]. For example, 3 then +2 from current gives 5, and 0x7FFFFFFF from the
    // end stays 10. The unknown origin 7 leaves 4 unchanged, and every seek returns 0.
    const struct {
        const char* name;
        std::int32_t start;
        std::int32_t offset;
        int origin;
        std::int32_t position;
    } cases[] = {
        {"ten", 0, 0, 2, 10},   {"ten", 0, -5, 0, 0},  {"ten", 0, 20, 0, 10}, {"ten", 3, 2, 1, 5},
        {"ten", 3, -9, 1, 0},   {"ten", 0, -3, 2, 7},  {"ten", 4, 1, 7, 4},   {"ten", 0, 0x7FFFFFFF, 2, 10},
        {"ten", 5, 0, 1, 5},    {"empty", 0, 5, 0, 0}, {"empty", 0, 0, 2, 0},
    };
    for (const auto& c : cases) {
        PakFile* file = pak.FOpen(c.name, "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(pak.FSeek(file, c.start, 0), 0);
        EXPECT_EQ(pak.FSeek(file, c.offset, c.origin), 0);
        EXPECT_EQ(pak.FTell(file), c.position) << c.name << " " << c.start << " " << c.offset << " " << c.origin;
        pak.FClose(file);
    }
}

TEST_F(PakTest, CharacterReadsDropCarriageReturnsAndByteReadsDoNot)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"crlf", std::string("a\r\nb")}}));

    // Even when opened "rb", FGetC drops '\r' while FRead keeps it.
    PakFile* file = pak.FOpen("crlf", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(pak.FGetC(file), 'a');
    EXPECT_EQ(pak.FGetC(file), '\n');
    // eof is not set while 'b' is still unread; it is set after the last byte, and the next FGetC
    // gives -1.
    EXPECT_FALSE(pak.FEof(file));
    EXPECT_EQ(pak.FGetC(file), 'b');
    EXPECT_TRUE(pak.FEof(file));
    EXPECT_EQ(pak.FGetC(file), -1);

    pak.FSeek(file, 0, 0);
    char bytes[8] = {};
    EXPECT_EQ(pak.FRead(bytes, 1, sizeof bytes, file), 4u);
    EXPECT_EQ(std::string(bytes, 4), std::string("a\r\nb"));

    pak.FSeek(file, 0, 0);
    char line[16];
    // FGetS ends a line after '\n', keeping it, ends the last line at the entry's end, then
    // answers null.
    ASSERT_EQ(pak.FGetS(line, sizeof line, file), line);
    EXPECT_STREQ(line, "a\n");
    ASSERT_EQ(pak.FGetS(line, sizeof line, file), line);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(pak.FGetS(line, sizeof line, file), nullptr);

    // A short buffer stops at length - 1 bytes.
    pak.FSeek(file, 0, 0);
    char two[2];
    // With a 2-byte buffer, one character and the terminator fit.
    ASSERT_EQ(pak.FGetS(two, sizeof two, file), two);
    EXPECT_STREQ(two, "a");
    pak.FClose(file);
}

TEST_F(PakTest, WideReadsTakeTwoBytesAndSkipCarriageReturns)
{
    PakInterface pak;
    // "A\0" gives 'A', "\r\0" is skipped, "\x16\x04" is little-endian 0x0416 and "\n\0" is '\n'.
    // The lone "z" yields 0xFFFF and the position stays at 8.
    ASSERT_TRUE(add(pak, {{"wide", std::string("A\0\r\0\x16\x04\n\0z", 9)}}));
    PakFile* file = pak.FOpen("wide", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(pak.FGetWC(file), 'A');
    EXPECT_EQ(pak.FGetWC(file), 0x0416);
    EXPECT_EQ(pak.FGetWC(file), '\n');
    EXPECT_EQ(pak.FGetWC(file), 0xFFFF);  // one byte left
    EXPECT_EQ(pak.FTell(file), 8);
    pak.FClose(file);
}

TEST_F(PakTest, ReadCountsWholeElementsAndConsumesAPartialOne)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"five", "12345"}}));
    PakFile* file = pak.FOpen("five", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    // A zero size or a zero count reads nothing and leaves the position at 0.
    EXPECT_EQ(pak.FRead(buffer, 2, 0, file), 0u);
    EXPECT_EQ(pak.FRead(buffer, 0, 2, file), 0u);
    EXPECT_EQ(pak.FTell(file), 0);
    // Five bytes in elements of 2 count as 2 whole elements, yet the fifth byte is copied and
    // consumed too.
    EXPECT_EQ(pak.FRead(buffer, 2, 4, file), 2u);
    EXPECT_EQ(std::string(buffer, 5), "12345");
    EXPECT_EQ(pak.FTell(file), 5);
    EXPECT_EQ(pak.FRead(buffer, 1, 1, file), 0u);
    pak.FClose(file);
}

TEST_F(PakTest, UnGetCStepsBackWithinTheEntry)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"abc", "abc"}}));
    PakFile* file = pak.FOpen("abc", "rb");
    ASSERT_NE(file, nullptr);
    // At position 0 there is nothing to step back over; the character is still returned.
    EXPECT_EQ(pak.UnGetC('z', file), 'z');
    EXPECT_EQ(pak.FTell(file), 0);
    EXPECT_EQ(pak.FGetC(file), 'a');
    EXPECT_EQ(pak.FGetC(file), 'b');
    // Steps back from 2 to 1 rather than storing 'z'.
    EXPECT_EQ(pak.UnGetC('z', file), 'z');
    EXPECT_EQ(pak.FTell(file), 1);
    EXPECT_EQ(pak.FGetC(file), 'b');  // the entry's byte, not the one given
    pak.FClose(file);
}

// ---- The disk side ----------------------------------------------------------------------------

TEST_F(PakTest, NamesMissingFromTheArchiveComeFromTheDisk)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"data\\packed.txt", "packed"}}));
    // The loose file's name differs in case from some lookups below.
    put("data/Loose.txt", "loose");
    EXPECT_EQ(open_and_read(pak, "data/packed.txt"), "packed");
    EXPECT_EQ(open_and_read(pak, "data/Loose.txt"), "loose");
    EXPECT_EQ(open_and_read(pak, "DATA\\loose.TXT"), "loose");
    EXPECT_EQ(open_and_read(pak, "data/absent.txt"), "<null>");
    // A folder opens as nothing.
    EXPECT_EQ(open_and_read(pak, "data", "rb"), "<null>");  // a folder

    // Without any archive everything is read from the disk.
    PakInterface empty;
    EXPECT_EQ(open_and_read(empty, "data\\loose.txt"), "loose");
}

TEST_F(PakTest, WritingModesGoToTheDisk)
{
    PakInterface pak;
    ASSERT_TRUE(add(pak, {{"out.txt", "archived"}, {"bin.dat", "archived"}}));

    // Text mode "w" on disk writes each '\n' as "\r\n".
    PakFile* text = pak.FOpen("out.txt", "w");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(pak.FWrite("x\ny\n", 1, 4, text), 4u);
    EXPECT_EQ(pak.FClose(text), 0);
    EXPECT_EQ(read_file(work_path("out.txt")), "x\r\ny\r\n");

    PakFile* binary = pak.FOpen("bin.dat", "wb");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(pak.FWrite("x\ny", 3, 1, binary), 1u);
    pak.FClose(binary);
    EXPECT_EQ(read_file(work_path("bin.dat")), "x\ny");

    // "ab" appends to the disk file written just above.
    PakFile* append = pak.FOpen("bin.dat", "ab");
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(pak.FWrite("!", 1, 1, append), 1u);
    pak.FClose(append);
    EXPECT_EQ(read_file(work_path("bin.dat")), "x\ny!");

    // Reading still finds the archive's entries; "r+" is a disk mode.
    EXPECT_EQ(open_and_read(pak, "out.txt", "r"), "archived");
    EXPECT_EQ(open_and_read(pak, "bin.dat", "r+b"), "x\ny!");
    // A read-only open cannot write.
    PakFile* reading = pak.FOpen("data.none", "r");
    EXPECT_EQ(reading, nullptr);
    EXPECT_EQ(pak.FOpen("out.txt", "q"), nullptr);
}

TEST_F(PakTest, DiskTextModeReadsCrLfAsLfAndKeepsCtrlZ)
{
    PakInterface pak;
    // Split into two literals so that 'c' is not taken into the \x1A hex escape.
    put("t.txt", std::string("a\r\nb\x1A" "c\rd\r\n"));
    // "r" and "rt" turn CRLF into LF and keep the lone CR and the 0x1A byte; "rb" keeps every
    // byte.
    EXPECT_EQ(open_and_read(pak, "t.txt", "r"), std::string("a\nb\x1A" "c\rd\n"));
    EXPECT_EQ(open_and_read(pak, "t.txt", "rt"), std::string("a\nb\x1A" "c\rd\n"));
    EXPECT_EQ(open_and_read(pak, "t.txt", "rb"), std::string("a\r\nb\x1A" "c\rd\r\n"));

    PakFile* file = pak.FOpen("t.txt", "r");
    ASSERT_NE(file, nullptr);
    char line[16];
    ASSERT_EQ(pak.FGetS(line, sizeof line, file), line);
    EXPECT_STREQ(line, "a\n");
    // FTell counts disk bytes, so it is 3 after "a\r\n".
    EXPECT_EQ(pak.FTell(file), 3);
    EXPECT_EQ(pak.FGetC(file), 'b');
    EXPECT_EQ(pak.UnGetC('Q', file), 'Q');  // the disk pushes the character back
    EXPECT_EQ(pak.FGetC(file), 'Q');
    // The file is 10 bytes; -2 from the end lands on the final "\r\n", which reads as '\n'.
    EXPECT_EQ(pak.FSeek(file, -2, 2), 0);
    EXPECT_EQ(pak.FGetC(file), '\n');
    EXPECT_FALSE(pak.FEof(file));
    EXPECT_EQ(pak.FGetC(file), -1);
    EXPECT_TRUE(pak.FEof(file));
    // A negative absolute position fails with -1; the seek to 0 after it clears eof.
    EXPECT_EQ(pak.FSeek(file, -1, 0), -1);
    EXPECT_EQ(pak.FSeek(file, 0, 0), 0);
    EXPECT_FALSE(pak.FEof(file));
    EXPECT_EQ(pak.FGetC(file), 'a');
    pak.FClose(file);

    PakFile* binary = pak.FOpen("t.txt", "rb");
    ASSERT_NE(binary, nullptr);
    pak.FSeek(binary, 1, 0);
    // Binary mode returns the '\r' at offset 1.
    EXPECT_EQ(pak.FGetC(binary), '\r');
    pak.FClose(binary);
}

TEST_F(PakTest, DiskWideReadsTakeTwoBytes)
{
    PakInterface pak;
    // U+0D0A would be cut by a text-mode byte translation; wide reads take raw bytes.
    put("w.txt", std::string("\x0A\x0D\r\0\x16\x04z", 7));
    PakFile* file = pak.FOpen("w.txt", "r");
    ASSERT_NE(file, nullptr);
    // 0x0A then 0x0D give 0x0D0A, "\r\0" is skipped, then 0x0416; the lone 'z' yields 0xFFFF and
    // sets eof.
    EXPECT_EQ(pak.FGetWC(file), 0x0D0A);
    EXPECT_EQ(pak.FGetWC(file), 0x0416);
    EXPECT_EQ(pak.FGetWC(file), 0xFFFF);
    EXPECT_TRUE(pak.FEof(file));
    pak.FClose(file);
}

// ---- Searches ---------------------------------------------------------------------------------

TEST_F(PakTest, SearchesTheArchiveFirstThenTheDisk)
{
    PakInterface pak;
    // b.png's third value is its write time, which FindFirst reports below.
    ASSERT_TRUE(add(pak, {{"data\\b.png", "bb", 0x01D0000000000000ull},
                          {"data\\sub\\Deep.png", "d"},
                          {"data\\a.png", "a"},
                          {"data\\c.xml", "c"},
                          {"other\\o.png", "o"}}));
    put("data/a.png", "disk a");
    put("data/z.png", "z");
    put("data/n.xml", "n");

    // Tags each name by where it came from (mAttributes 0 counts as the archive) and requires
    // FindFinish to succeed.
    const auto search = [&](const char* pattern) {
        std::vector<std::string> names;
        PakFindData data;
        Zest::PakFind* find = pak.FindFirst(pattern, &data);
        if (!find)
            return names;
        do
            names.push_back(data.mFileName + (data.mAttributes == 0 ? "@pak" : "@disk"));
        while (pak.FindNext(find, &data));
        EXPECT_TRUE(pak.FindFinish(find));
        return names;
    };
    // Archive matches come first in key order and include data\\sub\\Deep.png, then the disk
    // matches; a.png appears from both places.
    EXPECT_EQ(search("data\\*.png"),
              (std::vector<std::string>{"a.png@pak", "b.png@pak", "Deep.png@pak", "a.png@disk", "z.png@disk"}));
    EXPECT_EQ(search("data/*.*"), (std::vector<std::string>{"a.png@pak", "b.png@pak", "c.xml@pak", "Deep.png@pak",
                                                            "a.png@disk", "n.xml@disk", "z.png@disk"}));
    // A pattern with no wildcard returns only the disk match.
    EXPECT_EQ(search("data\\a.png"), (std::vector<std::string>{"a.png@disk"}));
    EXPECT_EQ(search("data\\*.xml"), (std::vector<std::string>{"c.xml@pak", "n.xml@disk"}));
    EXPECT_EQ(search("other\\*"), (std::vector<std::string>{"o.png@pak"}));
    EXPECT_TRUE(search("nothing\\*.png").empty());

    PakFindData data;
    // Matching ignores case; size and write time come from the archive record.
    Zest::PakFind* find = pak.FindFirst("DATA\\B*", &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.mFileName, "b.png");
    EXPECT_EQ(data.mFileSize, 2u);
    EXPECT_EQ(data.mLastWriteTime, 0x01D0000000000000ull);
    pak.FindFinish(find);
}

// ---- The process's layer and the access functions ---------------------------------------------

TEST_F(PakTest, AccessFunctionsUseTheProcessLayer)
{
    PakInterface* shared = Zest::GetSharedPakInterface();
    ASSERT_NE(shared, nullptr);
    // Each call answers the same layer, so the archive added below stays in it.
    EXPECT_EQ(Zest::GetSharedPakInterface(), shared);
    ASSERT_TRUE(add(*shared, {{"data\\p.txt", "p\r\nq"}}, "access.pak"));
    put("data/disk.bin", std::string("\x41\x00\x42\x00", 4));

    PakFile* file = Zest::PakOpenFile("data/p.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Zest::PakGetChar(file), 'p');
    // "r" drops '\r'. After three bytes have been read, ungetting steps back to 2.
    EXPECT_EQ(Zest::PakGetChar(file), '\n');
    EXPECT_EQ(Zest::PakUngetChar('x', file), 'x');
    EXPECT_EQ(Zest::PakTell(file), 2);
    EXPECT_EQ(Zest::PakSeek(file, 0, 0), 0);
    char bytes[4];
    // PakRead keeps the '\r'.
    EXPECT_EQ(Zest::PakRead(bytes, 1, 4, file), 4u);
    EXPECT_EQ(std::string(bytes, 4), "p\r\nq");
    EXPECT_NE(Zest::PakAtEnd(file), 0);
    EXPECT_EQ(Zest::PakCloseFile(file), 0);

    PakFile* disk = Zest::PakOpenFile("data/disk.bin", "rb");
    ASSERT_NE(disk, nullptr);
    // Two little-endian wide characters from 4 bytes, then 0xFFFF at the end.
    EXPECT_EQ(Zest::PakGetWideChar(disk), 'A');
    EXPECT_EQ(Zest::PakGetWideChar(disk), 'B');
    EXPECT_EQ(Zest::PakGetWideChar(disk), 0xFFFF);
    EXPECT_NE(Zest::PakAtEnd(disk), 0);
    EXPECT_EQ(Zest::PakCloseFile(disk), 0);

    // A null handle is refused, not followed.
    EXPECT_EQ(Zest::PakOpenFile("data/none.txt", "rb"), nullptr);
    EXPECT_EQ(Zest::PakGetChar(nullptr), -1);
    EXPECT_EQ(Zest::PakGetWideChar(nullptr), 0xFFFF);
    EXPECT_EQ(Zest::PakRead(bytes, 1, 4, nullptr), 0u);
    EXPECT_EQ(Zest::PakCloseFile(nullptr), -1);
}

} } // namespace
