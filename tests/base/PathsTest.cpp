/*
 * Tests for the path helpers. split_path must return views into the caller's string, and
 * find_last_of and find_range must search pointer ranges. The program, data, temp and current
 * folders must be reported in the narrow code page. The file-system tests cover
 * create_path_folders and remove_folder, the Locate modes of open_located (keeping the previous
 * file, unique names, falling back to the program folder), and FileFinder listing. The PathsTest
 * fixture adds only a substring counter, used on log_text() to count the log lines that retries
 * write.
 */
#include "base/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "base/File.h"
#include "base/Log.h"
#include "platform/Folders.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using namespace velko;

class PathsTest : public test_support::FreshLogTest {
protected:
    // Counts occurrences, overlaps included, because each search restarts one past the last hit:
    // "aa" in "aaa" gives 2. An empty `what` matches at every position up to the end, so it gives
    // text.size() + 1.
    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
            ++n;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------

TEST(SplitPath, GivesFolderNameAndExtensionAsRangesIntoThePath)
{
    // An empty string stands for an empty part.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    };
    // The last '/' or '\\' ends the folder, and only the last dot after it starts the extension.
    // "a/b\\c.d.e" splits at the separator at index 3 and the dot at 7, giving "a/b", "c.d" and
    // ".e". A dot in a folder ("dir.x/file") is ignored. A leading dot makes the whole name the
    // extension. A lone root keeps "/" as its folder.
    const Case cases[] = {
        {"a.b\\c", "a.b", "c", ""},
        {"data\\levels\\a.b.xml", "data\\levels", "a.b", ".xml"},
        {"readme", "", "readme", ""},
        {"data\\levels\\", "data\\levels", "", ""},
        {"data/levels/", "data/levels", "", ""},
        {"dir.x/file", "dir.x", "file", ""},
        {"a/b\\c.d.e", "a/b", "c.d", ".e"},
        {"/readme.txt", "/", "readme", ".txt"},
        {"/var/log/hog.log", "/var/log", "hog", ".log"},
        {"name.", "", "name", "."},
        {".hidden", "", "", ".hidden"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // The path is held in a std::string so the parts' addresses can be checked against its
        // buffer.
        const std::string path = c.path;
        const PathParts parts = split_path(path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
        // Every non-empty part must lie inside the path's buffer, showing the parts are ranges,
        // not copies. Empty views are skipped because their data pointer says nothing.
        for (std::string_view part : {parts.folder, parts.name, parts.extension})
            if (!part.empty()) {
                EXPECT_GE(part.data(), path.data()) << c.path;
                EXPECT_LE(part.data() + part.size(), path.data() + path.size()) << c.path;
            }
    }
}

TEST(PathSearch, FindsLastOfSetAndSubRanges)
{
    // Indexes: the '/' is at 11, the dots at 13 and 15, and "levels" starts at 5.
    const std::string text = "data\\levels/a.b.xml";
    const char* first = text.data();
    const char* last = first + text.size();
    // find_last_of returns the last character that is in the set, or the range end if there is
    // none. An empty set never matches.
    EXPECT_EQ(find_last_of(first, last, "\\/") - first, 11);
    EXPECT_EQ(find_last_of(first, last, ".") - first, 15);
    EXPECT_EQ(find_last_of(first, first + 4, "\\/"), first + 4);  // none within the range
    EXPECT_EQ(find_last_of(first, last, ""), last);

    const std::string sub = "levels";
    // find_range returns the start of the match, or `last` when the subrange does not occur.
    EXPECT_EQ(find_range(first, last, sub.data(), sub.data() + sub.size()) - first, 5);
    const std::string missing = "level5";
    EXPECT_EQ(find_range(first, last, missing.data(), missing.data() + missing.size()), last);
}

TEST_F(PathsTest, FoldersComeInTheNarrowCodePage)
{
    // "игра" in UTF-8 on disk is e8 e3 f0 e0 in Windows-1251.
    const std::string utf8_folder = (root() / "prog" / "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0").string();
    // The program path is given in UTF-8. module_path must hand it back with the non-ASCII folder
    // converted.
    platform::set_program_path(utf8_folder + "/seekscape");
    PathBuffer path;
    // The returned length must equal the string's size, so the result holds no trailing padding.
    const int length = module_path(path);
    EXPECT_EQ(length, static_cast<int>(path.size()));
    EXPECT_EQ(path, (root() / "prog").string() + "/\xE8\xE3\xF0\xE0/seekscape");

    // With this setup, the app-data folder is the fixture's "data" folder.
    EXPECT_GT(special_folder(SpecialFolder::app_data, path), 0);
    EXPECT_EQ(path, at("data"));

    // The temp path ends with a separator, so file names can be appended directly.
    EXPECT_GT(temp_path(path), 0);
    EXPECT_EQ(path.back(), '/');

    // current_directory also returns a length, checked against the real working folder.
    EXPECT_EQ(current_directory(path), static_cast<int>(sfs::current_path().string().size()));
    EXPECT_EQ(sfs::path(path), sfs::current_path());
}

TEST_F(PathsTest, CreatePathFoldersMakesEveryFolderButNeverTheFile)
{
    // Separators may be mixed. Every component except the last is made a folder, and the last is
    // taken to be a file.
    ASSERT_TRUE(create_path_folders((at("a") + "\\b/c\\file.txt").c_str()));
    EXPECT_TRUE(sfs::is_directory(at("a/b/c")));
    EXPECT_FALSE(sfs::exists(at("a/b/c/file.txt")));

    // Empty, "." and ".." components, and folders that exist already.
    ASSERT_TRUE(create_path_folders((at("a") + "//./b/../d/x.txt").c_str()));
    // After "//", "." and "..", d ends up directly under a, and the existing a and b cause no
    // failure.
    EXPECT_TRUE(sfs::is_directory(at("a/d")));

    // Names reach the disk in UTF-8.
    ASSERT_TRUE(create_path_folders((at("") + "\xEF\xE0\xEF\xEA\xE0/x").c_str()));
    // The name is given in the narrow code page and must reach the disk as the UTF-8 bytes checked
    // here.
    EXPECT_TRUE(sfs::is_directory(at("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0")));

    // A file where a folder should be.
    write_file(at("plain"), "x");
    // A regular file standing where a folder belongs makes the call fail, and nothing is made
    // beneath it.
    EXPECT_FALSE(create_path_folders((at("plain") + "/sub/x.txt").c_str()));
    EXPECT_FALSE(sfs::exists(at("plain/sub")));

    // A file name alone has no folders to make.
    EXPECT_TRUE(create_path_folders("name.txt"));
}

// Processes making the same folders at once: each finds them made, by itself or another.
TEST_F(PathsTest, CreatePathFoldersSucceedsWhenAnotherProcessMakesTheSameFolders)
{
    // Eight children over ten fresh folders give the concurrent creations many chances to overlap.
    constexpr int kProcesses = 8;
    for (int round = 0; round < 10; ++round) {
        const std::string folder = at("round" + std::to_string(round));
        // Children wait in pass() until the parent calls open() after all have started, so their
        // calls begin together.
        test_support::StartGate gate;
        ASSERT_TRUE(gate.made());
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            children.push_back(test_support::start_child([&] {
                gate.pass();
                // The child's exit status carries the result: 0 for success, 1 for failure.
                return create_path_folders((folder + "/a/b/c/d/e/f/g/h/file.txt").c_str()) ? 0 : 1;
            }));
        }
        gate.open();
        for (const pid_t child : children)
            EXPECT_EQ(test_support::wait_for_child(child), 0) << "round " << round;
        EXPECT_TRUE(sfs::is_directory(folder + "/a/b/c/d/e/f/g/h"));
    }
}

TEST_F(PathsTest, RemoveFolderDeletesTheTreeWithReadOnlyFiles)
{
    sfs::create_directories(at("tree/sub/deeper"));
    write_file(at("tree/a.txt"), "a");
    write_file(at("tree/sub/ro.txt"), "r");
    write_file(at("tree/sub/deeper/.hidden"), "h");
    sfs::permissions(at("tree/sub/ro.txt"), sfs::perms::owner_read);

    // A trailing separator is accepted. The read-only file and the hidden file must go too.
    EXPECT_TRUE(remove_folder((at("tree") + "/").c_str()));
    EXPECT_FALSE(sfs::exists(at("tree")));

    // A missing folder is reported as failure.
    EXPECT_FALSE(remove_folder(at("missing").c_str()));
}

TEST_F(PathsTest, RemoveFolderRemovesLinksWithoutFollowingThem)
{
    sfs::create_directories(at("outside/inner"));
    write_file(at("outside/keep.txt"), "keep");
    write_file(at("outside/inner/keep2.txt"), "keep");
    sfs::create_directories(at("tree/sub"));
    sfs::create_symlink(at("outside/keep.txt"), at("tree/file_link"));
    sfs::create_directory_symlink(at("outside"), at("tree/sub/folder_link"));

    EXPECT_TRUE(remove_folder(at("tree").c_str()));
    // symlink_status is used so that a leftover link, even a dangling one, would still count as
    // existing.
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(at("tree"))));
    EXPECT_EQ(read_file(at("outside/keep.txt")), "keep");
    EXPECT_EQ(read_file(at("outside/inner/keep2.txt")), "keep");

    // A linked folder given itself goes as the link.
    sfs::create_directory_symlink(at("outside"), at("link"));
    // A trailing separator on a directory link still removes only the link. The target's contents
    // stay.
    EXPECT_TRUE(remove_folder(at("link/").c_str()));
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(at("link"))));
    EXPECT_EQ(read_file(at("outside/inner/keep2.txt")), "keep");

    // A bare root is refused with either separator.
    EXPECT_FALSE(remove_folder("/"));
    EXPECT_FALSE(remove_folder("\\"));
}

TEST_F(PathsTest, RelocatingOpenKeepsThePreviousFileAsPrev)
{
    sfs::create_directories(at("logs"));
    write_file(at("logs/hog.log"), "last run");
    write_file(at("logs/hog.prev.log"), "older run");

    File file;
    // With relocate, the existing hog.log becomes hog.prev.log, replacing the older prev file,
    // before a new hog.log is opened.
    ASSERT_TRUE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_truncate, Locate::relocate));
    EXPECT_EQ(file.write("new", 3), 3);
    // An open file is not opened again, and nothing is renamed for it.
    EXPECT_FALSE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_truncate, Locate::relocate));
    file.close();

    EXPECT_EQ(read_file(at("logs/hog.log")), "new");
    // The previous run's content moved to prev, and the older run is gone.
    EXPECT_EQ(read_file(at("logs/hog.prev.log")), "last run");
}

// The log of a start that hands over: the running instance's file stays as it is, and gets the lines.
TEST_F(PathsTest, AnAppendingRelocatingOpenRenamesNothing)
{
    sfs::create_directories(at("logs"));
    write_file(at("logs/hog.log"), "running ");
    write_file(at("logs/hog.prev.log"), "older run");

    File file;
    // relocate_appending with mode_append keeps the running file and its prev as they are and
    // appends to the file.
    ASSERT_TRUE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_append, Locate::relocate_appending));
    EXPECT_EQ(file.write("joined", 6), 6);
    file.close();

    EXPECT_EQ(read_file(at("logs/hog.log")), "running joined");
    EXPECT_EQ(read_file(at("logs/hog.prev.log")), "older run");
}

TEST_F(PathsTest, RelocatingOpenFallsBackToUniqueNames)
{
    // A folder with the file's name makes opening fail. The name then becomes base, '_', six
    // base-36 digits and the extension, starting at 000000.
    sfs::create_directories(at("logs/hog.log"));  // cannot be opened as a file
    {
        File file;
        ASSERT_TRUE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_truncate, Locate::relocate));
    }
    EXPECT_TRUE(sfs::is_regular_file(at("logs/hog_000000.log")));
    EXPECT_TRUE(sfs::is_directory(at("logs/hog.log"))) << "a folder in the way is not renamed";
    EXPECT_FALSE(sfs::exists(at("logs/hog.prev.log")));
    // The first unique name was free, so no retry was logged.
    EXPECT_EQ(count(log_text(), "can't create unique file, trying again"), 0);

    // Numbers count on in base 36 while names are taken, one info line per retry.
    sfs::remove(at("logs/hog_000000.log"));
    // With 000000 and 000001 blocked by folders, the third try, 000002, succeeds after two logged
    // retries.
    sfs::create_directories(at("logs/hog_000000.log"));
    sfs::create_directories(at("logs/hog_000001.log"));
    {
        File file;
        ASSERT_TRUE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_truncate, Locate::relocate));
    }
    EXPECT_TRUE(sfs::is_regular_file(at("logs/hog_000002.log")));
    EXPECT_EQ(count(log_text(), "can't create unique file, trying again"), 2);

    // This blocks 000002 through 00000z as well, so all of 000000 to 00000z are taken. The next
    // name is 000010, which is 36 in base 36.
    for (int i = 2; i < 36; ++i) {
        // The base-36 digit: 2 to 9 map to '2' to '9', and 10 to 35 map to 'a' to 'z' (10 gives
        // 'a').
        const char digit = static_cast<char>(i < 10 ? '0' + i : 'a' + i - 10);
        sfs::remove(at(std::string("logs/hog_00000") + digit + ".log"));
        sfs::create_directories(at(std::string("logs/hog_00000") + digit + ".log"));
    }
    File file;
    ASSERT_TRUE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_truncate, Locate::relocate));
    EXPECT_TRUE(sfs::is_regular_file(at("logs/hog_000010.log")));
}

TEST_F(PathsTest, RelocatingOpenTriesTheProgramFolderWithoutThePathsFolder)
{
    File file;
    // The folder does not exist, so the file lands in the program folder (at("prog") here) under
    // its bare name. No folder is made there or at the given location.
    ASSERT_TRUE(open_located(file, at("missing\\saves\\stats.dat").c_str(), mode_out | mode_truncate | mode_binary,
                             Locate::relocate));
    EXPECT_EQ(file.write("s", 1), 1);
    file.close();

    const std::string in_program = at("prog/stats.dat");
    EXPECT_TRUE(File::exists(in_program.c_str()));
    EXPECT_FALSE(File::exists(at("prog/saves").c_str()));
    EXPECT_FALSE(sfs::exists(at("missing")));
    File check;
    ASSERT_TRUE(check.open(in_program.c_str(), mode_in | mode_binary));
    EXPECT_EQ(check.size(), 1u);
}

TEST_F(PathsTest, RelocatingOpenForReadingTriesOnlyTheFirstCandidate)
{
    const auto old_cwd = sfs::current_path();
    sfs::create_directories(at("cwd"));
    // The tests below use relative names, so the working folder is changed and restored at the
    // end. Only EXPECT checks come before the restore, so it always runs.
    sfs::current_path(at("cwd"));
    write_file(at("cwd/config.log.ini"), "[*]\n");
    write_file(at("cwd/only_here.dat"), "x");

    File file;
    // A copy present only in the working folder is not found in either mode. Reading does not fall
    // back to further candidates or create anything.
    EXPECT_FALSE(open_located(file, "config.log.ini", mode_in, Locate::relocate));
    EXPECT_FALSE(open_located(file, "config.log.ini", mode_in, Locate::plain));
    EXPECT_FALSE(open_located(file, "missing\\only_here.dat", mode_in, Locate::relocate));
    EXPECT_FALSE(file.is_open());

    write_file(at("prog/config.log.ini"), "[*]\n");
    // Once the program folder has a copy, both modes open it. A bare name is therefore looked up
    // in the program folder.
    EXPECT_TRUE(open_located(file, "config.log.ini", mode_in, Locate::relocate));
    file.close();
    EXPECT_TRUE(open_located(file, "config.log.ini", mode_in, Locate::plain));
    file.close();

    // Nothing was created anywhere while looking.
    EXPECT_FALSE(sfs::exists(at("data/missing")));
    EXPECT_FALSE(sfs::exists(at("cwd/missing")));
    sfs::current_path(old_cwd);
}

TEST_F(PathsTest, PlainOpenRenamesNothingAndReportsFailure)
{
    sfs::create_directories(at("logs"));
    write_file(at("logs/hog.log"), "last run");

    File file;
    // Without a Locate argument, the open is plain. The existing file is truncated and no prev
    // file is made.
    ASSERT_TRUE(open_located(file, at("logs/hog.log").c_str(), mode_out | mode_truncate));
    file.close();
    EXPECT_FALSE(sfs::exists(at("logs/hog.prev.log")));
    EXPECT_EQ(read_file(at("logs/hog.log")), "");

    // A plain open fails in a missing folder or on a folder in the way. It makes no unique name,
    // no program-folder copy and no folders.
    EXPECT_FALSE(open_located(file, at("missing/hog.log").c_str(), mode_out | mode_truncate));
    sfs::create_directories(at("logs/dir.log"));
    EXPECT_FALSE(open_located(file, at("logs/dir.log").c_str(), mode_out | mode_truncate));
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(sfs::exists(at("logs/dir_000000.log")));
    EXPECT_FALSE(sfs::exists(at("prog/hog.log")));
    EXPECT_FALSE(sfs::exists(at("missing")));

    // A name without a folder is written to the program's folder (through its overlay).
    ASSERT_TRUE(open_located(file, "written.txt", mode_out | mode_truncate));
    file.close();
    EXPECT_TRUE(File::exists(at("prog/written.txt").c_str()));
}

TEST_F(PathsTest, FileFinderListsMatchingNamesFilteredByKind)
{
    sfs::create_directories(at("list/folder"));
    sfs::create_directories(at("list/level.dir"));
    write_file(at("list/a.txt"), "12345");
    write_file(at("list/B.TXT"), "");
    write_file(at("list/noext"), "");
    write_file(at("list/.hidden"), "");
    write_file(at("list/ro.xml"), "");
    sfs::permissions(at("list/ro.xml"), sfs::perms::owner_read);

    // Collects names in the finder's iteration order. The cases compare whole vectors, so order
    // matters.
    auto names = [](const FileFinder& finder) {
        std::vector<std::string> result;
        for (const FileEntry& entry : finder)
            result.push_back(entry.name());
        return result;
    };
    struct Case {
        const char* pattern;
        int flags;
        std::vector<std::string> names;
    };
    // Matching ignores case ("*.txt" finds B.TXT), "*.*" also matches names without a dot, and "?"
    // stands for one character. The expected order is the names sorted alphabetically without
    // regard to case.
    const Case cases[] = {
        {"*.*", FileFinder::files, {".hidden", "a.txt", "B.TXT", "noext", "ro.xml"}},
        {"*.*", FileFinder::folders, {"folder", "level.dir"}},
        {"*.*", FileFinder::all, {".hidden", "a.txt", "B.TXT", "folder", "level.dir", "noext", "ro.xml"}},
        {"*.txt", FileFinder::all, {"a.txt", "B.TXT"}},
        {"?.txt", FileFinder::files, {"a.txt", "B.TXT"}},
        {"*.txt", FileFinder::folders, {}},
        {"*.none", FileFinder::all, {}},
    };
    for (const Case& c : cases) {
        // The folder and pattern are joined with a backslash, which the finder must accept.
        const std::string pattern = at("list") + "\\" + c.pattern;
        EXPECT_EQ(names(FileFinder(pattern.c_str(), c.flags)), c.names) << c.pattern << " " << c.flags;
    }

    FileFinder none((at("list") + "/*.none").c_str());
    EXPECT_FALSE(none.found());
    // With no match, current() already equals position(), so a loop over the entries runs zero
    // times.
    EXPECT_FALSE(none.current() != none.position());
    // A missing folder also counts as not found rather than as an error.
    EXPECT_FALSE(FileFinder((at("missing") + "/*.*").c_str()).found());

    FileFinder finder((at("list") + "/*.*").c_str());
    std::set<std::string> seen;
    // Steps an entry from current() with ++ until it reaches position(), the end.
    for (FileEntry e = finder.current(); e != finder.position(); ++e) {
        EXPECT_EQ(e.path(), at("list") + "/" + e.name());
        EXPECT_EQ(e.folder_path(), at("list"));
        // Attributes form a bitmask. Folders, dot-names and read-only files each set their own
        // bit, and a plain file has 0.
        const int expected = (e.name() == "folder" || e.name() == "level.dir" ? FileEntry::folder : 0) |
                             (e.name() == ".hidden" ? FileEntry::hidden : 0) |
                             (e.name() == "ro.xml" ? FileEntry::read_only : 0);
        EXPECT_EQ(e.attributes(), expected) << e.name();
        if (e.name() == "a.txt") {
            EXPECT_EQ(e.size(), 5u);
        }
        seen.insert(e.name());
    }
    // All seven names are visited once.
    EXPECT_EQ(seen.size(), 7u);

    // start() reuses the finder with a new pattern and kind filter.
    finder.start((at("list") + "/f*").c_str(), FileFinder::folders);
    EXPECT_EQ(finder.current().name(), "folder");
}

TEST_F(PathsTest, FileEntriesOfLinksCarryTheLinkMarkBesideWhatTheyLeadTo)
{
    sfs::create_directories(at("links/folder"));
    write_file(at("links/plain"), "p");
    sfs::create_symlink(at("links/plain"), at("links/to_file"));
    sfs::create_directory_symlink(at("links/folder"), at("links/to_folder"));
    sfs::create_symlink(at("links/nowhere"), at("links/dangling"));

    std::map<std::string, int> seen;
    for (const FileEntry& entry : FileFinder((at("links") + "/*.*").c_str()))
        seen[entry.name()] = entry.attributes();
    // A link carries the link bit, plus the folder bit when it leads to a folder. A dangling link
    // or a link to a file has only the link bit.
    const std::map<std::string, int> expected = {
        {"dangling", FileEntry::link},
        {"folder", FileEntry::folder},
        {"plain", 0},
        {"to_file", FileEntry::link},
        {"to_folder", FileEntry::link | FileEntry::folder},
    };
    EXPECT_EQ(seen, expected);
    // A pattern without wildcards yields just the named entry.
    EXPECT_TRUE(FileFinder((at("links") + "/to_file").c_str()).current().is_link());
    EXPECT_FALSE(FileFinder((at("links") + "/plain").c_str()).current().is_link());
}

TEST_F(PathsTest, FileEntryPathJoinsWithOneSeparator)
{
    const auto old_cwd = sfs::current_path();
    sfs::create_directories(at("cwd"));
    write_file(at("cwd/x.txt"), "");
    sfs::current_path(at("cwd"));
    // A pattern without a folder gives the bare name as the path, with no leading separator.
    EXPECT_EQ(FileFinder("*.txt").current().path(), "x.txt");
    // A pattern ending in a separator names no entry.
    EXPECT_EQ(FileFinder((at("cwd") + "/").c_str()).current().valid(), false);
    // A backslash in the pattern still joins the folder and name with a single '/'.
    EXPECT_EQ(FileFinder((at("cwd") + "\\*.txt").c_str()).current().path(), at("cwd") + "/x.txt");
    sfs::current_path(old_cwd);
}

} } // namespace
