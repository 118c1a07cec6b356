/*
 * Tests platform::fs, the file layer that finds paths in any letter case and sends writes aimed at
 * the program folder to overlay folders. Pure helpers, separator folding and wildcard matching,
 * are checked by table; the rest runs in TempTreeTest, a fresh temporary tree where data/ holds
 * ordinary files, prog/ is the program folder, and config/seekscape and state/seekscape take its
 * redirected writes. Files are laid out and read back with std::filesystem (put, raw, snapshot)
 * and go through the layer with write_through and read_through, so what the layer reports is
 * checked against the disk. Snapshots of prog taken before and after show the program folder left
 * as it was.
 */
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace fs = platform::fs;
namespace stdfs = std::filesystem;

namespace { namespace SEEKSCAPE_UNITY_ID {

// A fresh temporary tree (see TempFolderTest) with data/ for the tests' own files: the layer never
// uses the data home, so the folder may double as that. The user folders are not made beforehand:
// the layer makes the overlay folders it writes to itself.
class TempTreeTest : public test_support::TempFolderTest {
protected:
    TempTreeTest() : TempFolderTest("seekscape", UserFolders::not_made) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        stdfs::create_directories(at("data"));
        // The lookup cache is shared by every caller, so listings cached while an earlier test ran
        // are dropped before this tree is used.
        fs::clear_lookup_cache();
    }

    // Bypasses the layer: how tests lay out the program folder, which the layer never writes.
    void put(const std::string& relative, const std::string& content) const
    {
        // The parent folders are made first, since the stream does not create them.
        stdfs::create_directories(stdfs::path(at(relative)).parent_path());
        // Binary mode keeps the content's bytes as given.
        std::ofstream(at(relative), std::ios::binary) << content;
    }

    // Gives nullopt when the file cannot be opened, so a missing file differs from an empty one,
    // which gives "".
    std::optional<std::string> raw(const std::string& relative) const
    {
        std::ifstream in(at(relative), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every file and folder below a folder with the file contents: to see that nothing changed.
    std::map<std::string, std::string> snapshot(const std::string& relative) const
    {
        std::map<std::string, std::string> result;
        // Keys are paths relative to the folder; folders get "<folder>" and unreadable files "?",
        // so comparing two snapshots catches any entry added, removed or changed.
        for (const auto& entry : stdfs::recursive_directory_iterator(at(relative))) {
            const std::string name = stdfs::relative(entry.path(), at(relative)).string();
            result[name] = entry.is_directory() ? std::string("<folder>") : raw(relative + "/" + name).value_or("?");
        }
        return result;
    }

    // A failed ASSERT here returns from this helper only; the calling test goes on.
    static void write_through(const std::string& file, const std::string& content,
                              fs::Creation creation = fs::Creation::CreateAlways)
    {
        int error = 0;
        // The request lists access, creation and the truncate flag, in that order, as the
        // truncating open in ReadsWritesSeeksAndReportsErrors shows.
        const fs::Handle h = fs::open(file, {fs::Access::Write, creation, false}, error);
        ASSERT_NE(h, fs::invalid_handle) << file << ": " << fs::error_message(error);
        EXPECT_EQ(fs::write(h, content.data(), content.size(), error), static_cast<std::int64_t>(content.size()));
        EXPECT_TRUE(fs::close(h, error));
    }

    static std::optional<std::string> read_through(const std::string& file)
    {
        int error = 0;
        // The default request fails with ENOENT on a missing file and makes nothing, as the
        // failure table further down checks.
        const fs::Handle h = fs::open(file, {}, error);
        if (h == fs::invalid_handle)
            return std::nullopt;
        // The buffer is sized from the open file, and a short read counts as failure.
        std::string content(static_cast<std::size_t>(fs::size(h, error)), '\0');
        const std::int64_t n = fs::read(h, content.data(), content.size(), error);
        fs::close(h, error);
        if (n != static_cast<std::int64_t>(content.size()))
            return std::nullopt;
        return content;
    }
};


TEST(NormalizeSeparators, TurnsBackslashesIntoSlashesAndFoldsRuns)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"data\\levels\\a.xml", "data/levels/a.xml"},
        {"data\\\\levels//\\a.xml", "data/levels/a.xml"},
        {"\\\\root\\x", "/root/x"},
        {"Data/./A.XML", "Data/./A.XML"},
        {"folder\\", "folder/"},
        {"", ""},
    };
    // Backslashes become slashes and runs of either fold into one, so "\\\\root\\x" gives
    // "/root/x"; "." parts, letter case and a trailing separator stay as written, and the empty
    // string stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(fs::normalize_separators(c.in), c.out) << c.in;
}

TEST(WildcardMatch, FollowsWindowsRules)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "level.xml", true},
        {"*.*", "README", true},
        {"*.*", ".hidden", true},
        {"*", "anything.at.all", true},
        {"*.xml", "Level.XML", true},
        {"*.XML", "level.xml", true},
        {"*.xml", "level.xml.bak", false},
        {"*.xml", "xml", false},
        {"level?.xml", "level1.xml", true},
        {"level?.xml", "level10.xml", false},
        {"level?.xml", "level.xml", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*b", "abab", true},
        {"readme.*", "README", true},
        {"readme.*", "readme.txt", true},
        {"readme.*", "readmes", false},
        {"*x.*", "a.bx", false},
        {"", "", true},
        {"", "a", false},
        {"\xC0*", "\xC0\xE1", true},
        {"\xE0*", "\xC0\xE1", false},  // only ASCII letters fold
    };
    // Letters fold only within ASCII. A trailing ".*" also matches a name with no dot, so
    // "readme.*" and "*.*" take "README"; a name with a dot must match the dot, so "*x.*" refuses
    // "a.bx". "?" takes exactly one character, and the empty pattern matches only the empty name.
    for (const auto& c : cases)
        EXPECT_EQ(fs::wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST_F(TempTreeTest, LookupFindsPathsInAnyLetterCase)
{
    put("data/levels/a.xml", "level a");
    put("data/Data2/Sub/B.TXT", "b");
    put("data/\xC0\xE1.txt", "cyrillic");
    // Two entries that differ only in letter case, to see which one a lookup picks.
    put("data/mix/Same.txt", "upper");
    put("data/mix/same.txt", "lower");

    const struct {
        const char* written;
        const char* found;
        const char* content;  // nullptr: missing
    } cases[] = {
        {"data\\levels\\a.xml", "data/levels/a.xml", "level a"},
        {"Data\\Levels\\A.XML", "data/levels/a.xml", "level a"},
        {"DATA/levels\\\\a.Xml", "data/levels/a.xml", "level a"},
        {"data/./LEVELS/a.xml", "data/./levels/a.xml", "level a"},
        {"data\\data2\\sub\\b.txt", "data/Data2/Sub/B.TXT", "b"},
        {"Data\\Levels\\missing.xml", "data/levels/missing.xml", nullptr},
        {"Data\\Nope\\Deeper\\X.xml", "data/Nope/Deeper/X.xml", nullptr},
        {"data/\xC0\xE1.txt", "data/\xC0\xE1.txt", "cyrillic"},
        {"data/\xE0\xE1.txt", "data/\xE0\xE1.txt", nullptr},  // other bytes do not fold
        {"data/mix/same.txt", "data/mix/same.txt", "lower"},
        {"data/mix/Same.txt", "data/mix/Same.txt", "upper"},
        {"data/mix/SAME.TXT", "data/mix/Same.txt", "upper"},  // first spelling in byte order
    };
    // Each component is matched in any letter case and takes the spelling found on disk; from the
    // first missing component on the rest stays as written, "Nope/Deeper/X.xml" here. An exact
    // spelling wins; otherwise the first match in byte order does, and "Same.txt" sorts before
    // "same.txt" because 'S' is 0x53 and 's' is 0x73.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(fs::resolve(at(c.written)), at(c.found));
        // Below data/, away from the program folder, the lookup for a write gives the same path as
        // the one for a read.
        EXPECT_EQ(fs::resolve(at(c.written), true), at(c.found));
        EXPECT_EQ(fs::exists(at(c.written)), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(read_through(at(c.written)), c.content);
        }
    }

    // Relative paths stay relative.
    ASSERT_EQ(::chdir(at("data").c_str()), 0);
    // The working folder is now data/, so the relative paths below are read against it.
    EXPECT_EQ(fs::resolve("LEVELS\\A.xml"), "levels/a.xml");
    // ".." stays as written and the parts after it are matched below the parent folder.
    EXPECT_EQ(fs::resolve("..\\DATA\\levels\\A.XML"), "../data/levels/a.xml");
}

TEST_F(TempTreeTest, LookupSeesChangesMadeThroughTheLayerAndAfterClearing)
{
    put("data/dir/keep.txt", "k");
    // An old time stamp lets the folder's listing stay cached.
    const auto old_time = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
    stdfs::last_write_time(at("data/dir"), old_time);
    // Looking up a missing name caches the folder's listing and keeps the name as written.
    EXPECT_EQ(fs::resolve(at("data/DIR/New.txt")), at("data/dir/New.txt"));

    write_through(at("data/dir/new.txt"), "n");
    stdfs::last_write_time(at("data/dir"), old_time);  // as if within one coarse time stamp
    // With the stamp set back the listing is not read again; the new name is found through the
    // layer's own write updating its cache.
    EXPECT_EQ(fs::resolve(at("data/DIR/NEW.TXT")), at("data/dir/new.txt"));

    int error = 0;
    ASSERT_TRUE(fs::rename(at("data/dir/new.txt"), at("data/dir/Moved.txt"), error));
    stdfs::last_write_time(at("data/dir"), old_time);
    EXPECT_EQ(fs::resolve(at("data/dir/moved.txt")), at("data/dir/Moved.txt"));
    // The old name is gone from the cached listing too.
    EXPECT_FALSE(fs::exists(at("data/dir/new.txt")));

    // Changed outside the layer, under the same time stamp: seen after clearing.
    put("data/dir/Outside.txt", "o");
    stdfs::last_write_time(at("data/dir"), old_time);
    fs::clear_lookup_cache();
    EXPECT_EQ(fs::resolve(at("data/dir/OUTSIDE.txt")), at("data/dir/Outside.txt"));

    // A change of letter case only renames the file.
    ASSERT_TRUE(fs::rename(at("data/dir/keep.txt"), at("data/dir/KEEP.txt"), error));
    // Both spellings are checked with std::filesystem: the file has its new spelling on disk and
    // the old one is gone.
    EXPECT_TRUE(stdfs::exists(at("data/dir/KEEP.txt")));
    EXPECT_FALSE(stdfs::exists(at("data/dir/keep.txt")));
}

TEST_F(TempTreeTest, ReadsWritesSeeksAndReportsErrors)
{
    const std::string file = at("data/io.bin");
    int error = 0;
    // ReadWrite with CreateAlways gives a fresh file that the same handle can read back.
    fs::Handle h = fs::open(file, {fs::Access::ReadWrite, fs::Creation::CreateAlways, false}, error);
    ASSERT_NE(h, fs::invalid_handle);
    EXPECT_EQ(fs::write(h, "0123456789", 10, error), 10);
    EXPECT_TRUE(fs::flush(h, error));
    EXPECT_EQ(fs::size(h, error), 10);
    // Origin 0 counts from the start, 1 from the current place and 2 from the end; -4 from the end
    // of 10 bytes is 6.
    EXPECT_EQ(fs::seek(h, -4, 2, error), 6);
    char buffer[16] = {};
    EXPECT_EQ(fs::read(h, buffer, sizeof buffer, error), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // At the end of the file a read gives 0, not an error.
    EXPECT_EQ(fs::read(h, buffer, sizeof buffer, error), 0);
    EXPECT_EQ(fs::seek(h, 2, 0, error), 2);
    EXPECT_EQ(fs::seek(h, 3, 1, error), 5);
    // Origin 7 is none of these: -1 and EINVAL.
    EXPECT_EQ(fs::seek(h, 0, 7, error), -1);
    EXPECT_EQ(error, EINVAL);
    EXPECT_TRUE(fs::close(h, error));

    // OpenAlways keeps the content; truncate empties it.
    h = fs::open(file, {fs::Access::Write, fs::Creation::OpenAlways, false}, error);
    EXPECT_EQ(fs::size(h, error), 10);
    fs::close(h, error);
    // The truncate flag set here empties the 10 bytes on opening.
    h = fs::open(file, {fs::Access::Write, fs::Creation::OpenExisting, true}, error);
    EXPECT_EQ(fs::size(h, error), 0);
    fs::close(h, error);

    const struct {
        std::string file;
        fs::OpenRequest request;
        int error;
    } failures[] = {
        {at("data/missing.bin"), {}, ENOENT},
        {at("data/missing.bin"), {fs::Access::Write, fs::Creation::OpenExisting, false}, ENOENT},
        {at("data/no/such/folder.bin"), {fs::Access::Write, fs::Creation::CreateAlways, false}, ENOENT},
        {at("data"), {}, EISDIR},
    };
    // A missing file gives ENOENT whatever the access, CreateAlways cannot make a file in a folder
    // that does not exist, and opening a folder gives EISDIR.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.file);
        error = 0;
        EXPECT_EQ(fs::open(f.file, f.request, error), fs::invalid_handle);
        EXPECT_EQ(error, f.error);
    }
    // None of the failed opens made a file.
    EXPECT_FALSE(stdfs::exists(at("data/missing.bin")));

    // An invalid handle gives -1 and EBADF for reading and writing alike.
    EXPECT_EQ(fs::read(fs::invalid_handle, buffer, 1, error), -1);
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(fs::write(fs::invalid_handle, buffer, 1, error), -1);
    EXPECT_EQ(error, EBADF);
}

TEST_F(TempTreeTest, ErrorMessagesAreTheSystemsWithoutLineBreak)
{
    // The three system codes must match std::generic_category's text; 123456 is only checked for
    // some text without a line break.
    for (int code : {ENOENT, EACCES, EEXIST, 123456}) {
        const std::string text = fs::error_message(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.back(), '\n');
        if (code != 123456) {
            EXPECT_EQ(text, std::generic_category().message(code));
        }
    }
    int error = 0;
    EXPECT_EQ(fs::open(at("data/none"), {}, error), fs::invalid_handle);
    // The failed open leaves its errno in last_error too.
    EXPECT_EQ(fs::last_error(), ENOENT);
}

TEST_F(TempTreeTest, AttributesDescribeFilesFoldersAndLinks)
{
    put("data/file.txt", "12345");
    // A leading dot marks the file hidden.
    put("data/.hidden", "h");
    stdfs::create_directories(at("data/Folder"));
    // The link reports its target's size, 5, and is no folder.
    stdfs::create_symlink(at("data/file.txt"), at("data/link"));
    put("data/locked.txt", "l");
    // With every write bit removed the file counts as read-only.
    stdfs::permissions(at("data/locked.txt"), stdfs::perms::owner_write | stdfs::perms::group_write |
                                                    stdfs::perms::others_write, stdfs::perm_options::remove);

    const struct {
        const char* name;
        bool exists, folder, read_only, hidden, symlink;
        std::uint64_t size;
    } cases[] = {
        {"data/FILE.txt", true, false, false, false, false, 5},
        {"data/.hidden", true, false, false, true, false, 1},
        {"data/folder", true, true, false, false, false, 0},
        {"data/link", true, false, false, false, true, 5},
        {"data/locked.txt", true, false, true, false, false, 1},
        {"data/absent", false, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names are found in any letter case, so FILE.txt and folder reach file.txt and Folder; an
        // absent name reports false everywhere and size 0.
        const fs::Attributes a = fs::attributes(at(c.name));
        EXPECT_EQ(a.exists, c.exists);
        EXPECT_EQ(a.folder, c.folder);
        EXPECT_EQ(a.read_only, c.read_only);
        EXPECT_EQ(a.hidden, c.hidden);
        EXPECT_EQ(a.symlink, c.symlink);
        EXPECT_EQ(a.size, c.size);
        EXPECT_EQ(fs::is_folder(at(c.name)), c.folder);
        if (c.exists) {
            EXPECT_GT(a.modified, 0);
        }
    }

    // The time keeps its fraction of a second: two writes within one second differ.
    const auto stamp = std::filesystem::file_time_type(std::chrono::seconds(1700000000) + std::chrono::nanoseconds(123456700));
    std::filesystem::last_write_time(at("data/locked.txt"), stamp);
    // The nanosecond part, 123456700, of the stamp set just above comes back in modified_ns.
    EXPECT_EQ(fs::attributes(at("data/locked.txt")).modified_ns, 123456700);

    int error = 0;
    // A file marked read-only refuses an open for writing with EACCES; the mark is then cleared
    // again.
    EXPECT_TRUE(fs::set_read_only(at("data/file.txt"), true, error));
    EXPECT_TRUE(fs::attributes(at("data/file.txt")).read_only);
    EXPECT_EQ(fs::open(at("data/file.txt"), {fs::Access::Write, fs::Creation::OpenExisting, false}, error),
              fs::invalid_handle);
    EXPECT_EQ(error, EACCES);
    EXPECT_TRUE(fs::set_read_only(at("data/file.txt"), false, error));
    EXPECT_FALSE(fs::attributes(at("data/file.txt")).read_only);
}

TEST_F(TempTreeTest, CopyFileKeepsOrReplacesTheTarget)
{
    put("data/a.txt", "first");
    put("data/b.txt", "second");
    int error = 0;

    // B.TXT finds the existing b.txt, so a copy without overwrite is refused with EEXIST and b.txt
    // keeps its content.
    EXPECT_FALSE(fs::copy_file(at("data/a.txt"), at("data/B.TXT"), false, error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(raw("data/b.txt"), "second");

    EXPECT_TRUE(fs::copy_file(at("data/A.TXT"), at("data/b.txt"), true, error));
    EXPECT_EQ(raw("data/b.txt"), "first");

    EXPECT_TRUE(fs::copy_file(at("data/a.txt"), at("data/c.txt"), false, error));
    EXPECT_EQ(raw("data/c.txt"), "first");
    // The copy keeps the source's modification time, down to the nanosecond.
    EXPECT_EQ(fs::attributes(at("data/c.txt")).modified, fs::attributes(at("data/a.txt")).modified);
    EXPECT_EQ(fs::attributes(at("data/c.txt")).modified_ns, fs::attributes(at("data/a.txt")).modified_ns);

    // Onto itself: refused, and the file keeps its bytes.
    EXPECT_FALSE(fs::copy_file(at("data/a.txt"), at("data/A.txt"), true, error));
    EXPECT_EQ(raw("data/a.txt"), "first");

    // A missing source gives ENOENT and leaves no target behind.
    EXPECT_FALSE(fs::copy_file(at("data/none.txt"), at("data/d.txt"), true, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(stdfs::exists(at("data/d.txt")));
}

TEST_F(TempTreeTest, FoldersAreMadeListedAndRemoved)
{
    int error = 0;
    EXPECT_TRUE(fs::make_folder(at("data/New"), error));
    // "new" finds the existing "New" in another letter case, so the second make is refused.
    EXPECT_FALSE(fs::make_folder(at("data/new"), error));
    EXPECT_EQ(error, EEXIST);
    put("data/New/b.txt", "bb");
    put("data/New/A.txt", "a");
    stdfs::create_directories(at("data/New/c"));

    std::vector<fs::DirEntry> entries;
    // Backslashes, upper case and a trailing separator all reach data/New; for these three names
    // byte order and case-free order agree on the order listed.
    ASSERT_TRUE(fs::list_folder(at("data\\NEW\\"), entries, error));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "A.txt");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_EQ(entries[1].attributes.size, 2u);
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_TRUE(entries[2].attributes.folder);

    EXPECT_FALSE(fs::list_folder(at("data/absent"), entries, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(fs::list_folder(at("data/New/b.txt"), entries, error));
    EXPECT_EQ(error, ENOTDIR);

    // A folder that still has entries gives ENOTEMPTY; each removal below finds its entry in any
    // letter case.
    EXPECT_FALSE(fs::remove_folder(at("data/new"), error));
    EXPECT_EQ(error, ENOTEMPTY);
    EXPECT_TRUE(fs::remove_folder(at("data/new/C"), error));
    EXPECT_TRUE(fs::remove_file(at("data/new/B.TXT"), error));
    EXPECT_TRUE(fs::remove_file(at("data/new/a.txt"), error));
    // A second removal of the same file gives ENOENT.
    EXPECT_FALSE(fs::remove_file(at("data/new/a.txt"), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(fs::remove_folder(at("data/new"), error));
    EXPECT_FALSE(stdfs::exists(at("data/New")));
}

// ---- The write overlay of the program folder ----

TEST_F(TempTreeTest, CreateNewMakesOnlyAFileThatIsNotThere)
{
    put("data/taken.txt", "kept");
    put("prog/shipped.txt", "program");
    stdfs::create_symlink(at("data/nowhere"), at("data/dangling"));
    const struct {
        const char* name;
        int error;  // 0: made
    } cases[] = {
        {"data/fresh.txt", 0},
        {"data/TAKEN.TXT", EEXIST},    // in another letter case
        {"data/dangling", EEXIST},     // a link, even one leading nowhere, is not followed
        {"prog/SHIPPED.txt", EEXIST},  // only in the program folder
        {"prog/new.txt", 0},           // lands in the overlay
    };
    // CreateNew refuses with EEXIST any name already present in any letter case, in data/ or in
    // the program folder, and makes the rest; a new name below the program folder is made in the
    // overlay.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        const fs::Handle h = fs::open(at(c.name), {fs::Access::Write, fs::Creation::CreateNew, false}, error);
        if (c.error == 0) {
            ASSERT_NE(h, fs::invalid_handle) << fs::error_message(error);
            EXPECT_TRUE(fs::close(h, error));
        } else {
            EXPECT_EQ(h, fs::invalid_handle);
            EXPECT_EQ(error, c.error);
        }
    }
    EXPECT_EQ(raw("data/taken.txt"), "kept");
    // The dangling link's target was not created through the link.
    EXPECT_FALSE(stdfs::exists(at("data/nowhere")));
    // raw gives "" only for a file that exists, so the overlay holds the new empty file, while the
    // refused program-folder name got no overlay copy.
    EXPECT_EQ(raw("config/seekscape/new.txt"), "");
    EXPECT_FALSE(stdfs::exists(at("config/seekscape/shipped.txt")));
}

TEST_F(TempTreeTest, FollowLinksGivesTheEndOfALinkChainWhereAWriteWouldLand)
{
    put("data/real/file.txt", "real");
    put("data/plain.txt", "plain");
    stdfs::create_directories(at("data/links"));
    // A relative target is read against the link's own folder, links/, so ../real reaches
    // data/real.
    stdfs::create_symlink("../real/file.txt", at("data/links/relative"));
    stdfs::create_symlink(at("data/links/relative"), at("data/chain"));
    stdfs::create_symlink("gone/file.txt", at("data/dangling"));
    stdfs::create_symlink("loop_b", at("data/loop_a"));
    stdfs::create_symlink("loop_a", at("data/loop_b"));
    put("prog/data/shipped.txt", "program");
    stdfs::create_symlink(at("data/plain.txt"), at("prog/data/linked.txt"));
    // Followed targets come back under the data folder's canonical path, so the expectations are
    // built from real_data rather than from at().
    const std::string real_data = stdfs::canonical(at("data")).string();

    const struct {
        const char* path;
        std::string target;  // "" for the path as given
    } cases[] = {
        {"data/plain.txt", ""},
        {"data/absent.txt", ""},
        {"data/links/relative", real_data + "/real/file.txt"},  // read from the link's folder
        {"data/chain", real_data + "/real/file.txt"},
        {"data/dangling", real_data + "/gone/file.txt"},
        {"data/LINKS/Relative", real_data + "/real/file.txt"},  // found in any letter case
        {"prog/data/shipped.txt", ""},
        // The program folder's link is never written through: the write lands in the overlay.
        {"prog/data/linked.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string target;
        int error = 0;
        // A path that is no link, or is missing, comes back as given; a dangling link gives its
        // target though nothing is there.
        ASSERT_TRUE(fs::follow_links(at(c.path), target, error)) << fs::error_message(error);
        EXPECT_EQ(target, c.target.empty() ? at(c.path) : c.target);
    }

    std::string target;
    int error = 0;
    // Two links naming each other give ELOOP.
    EXPECT_FALSE(fs::follow_links(at("data/loop_a"), target, error));
    EXPECT_EQ(error, ELOOP);
}

TEST_F(TempTreeTest, FlushFolderOfReachesTheFolderAWriteLandsIn)
{
    put("data/file.txt", "x");
    int error = 0;
    // The folder a write would land in is flushed, so the file itself need not exist, and DATA
    // finds data.
    EXPECT_TRUE(fs::flush_folder_of(at("data/file.txt"), error)) << fs::error_message(error);
    EXPECT_TRUE(fs::flush_folder_of(at("DATA/new.txt"), error)) << fs::error_message(error);
    // A folder that exists nowhere gives ENOENT.
    EXPECT_FALSE(fs::flush_folder_of(at("missing/file.txt"), error));
    EXPECT_EQ(error, ENOENT);
    // A program folder's file is written in the overlay: that folder must exist to be flushed.
    put("prog/data/levels.xml", "levels");
    // The write would land in config/seekscape/data, which no write has made yet, so flushing
    // fails until write_through below creates it.
    EXPECT_FALSE(fs::flush_folder_of(at("prog/data/levels.xml"), error));
    EXPECT_EQ(error, ENOENT);
    write_through(at("prog/data/levels.xml"), "changed");
    EXPECT_TRUE(fs::flush_folder_of(at("prog/data/levels.xml"), error)) << fs::error_message(error);
}

TEST_F(TempTreeTest, WritesAimedAtTheProgramFolderLandInTheOverlay)
{
    put("prog/seekscape", "program");
    put("prog/data/levels.xml", "levels");
    stdfs::create_directories(at("prog/dumps"));
    // The program folder as it was, to compare at the end.
    const auto before = snapshot("prog");

    const struct {
        const char* written;  // below the program folder
        const char* lands;    // below the temporary root
    } cases[] = {
        {"settings.xml", "config/seekscape/settings.xml"},
        {"Game.LOG", "state/seekscape/Game.LOG"},
        {"dumps\\crash.DMP", "state/seekscape/dumps/crash.DMP"},
        {"DATA\\profile.dat", "config/seekscape/data/profile.dat"},  // the program folder's spelling
        {"data/levels.xml", "config/seekscape/data/levels.xml"},
        {"data/game.log.txt", "config/seekscape/data/game.log.txt"},
    };
    // resolve with true gives where a write lands: names ending in .LOG and the dumps folder go
    // below state/seekscape, the rest below config/seekscape, keeping the folder spelling found in
    // the program folder; read_through then finds the overlay copy at the path written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The mixed separators are left for the layer to fold.
        const std::string target = at("prog") + "/" + c.written;
        EXPECT_EQ(fs::resolve(target, true), at(c.lands));
        write_through(target, c.written);
        EXPECT_EQ(raw(c.lands), c.written);
        EXPECT_EQ(read_through(target), c.written);
    }

    // The program folder spelt in another letter case, and reached by a relative path.
    write_through(at("PROG/Other.xml"), "other");
    EXPECT_EQ(raw("config/seekscape/Other.xml"), "other");
    // From prog/data, ..\\relative.xml names prog/relative.xml, which lands at the top of the
    // overlay.
    ASSERT_EQ(::chdir(at("prog/data").c_str()), 0);
    write_through("..\\relative.xml", "relative");
    EXPECT_EQ(raw("config/seekscape/relative.xml"), "relative");

    // A folder that exists nowhere is not made up for a write.
    int error = 0;
    EXPECT_EQ(fs::open(at("prog/nowhere/x.txt"), {fs::Access::Write, fs::Creation::CreateAlways, false}, error),
              fs::invalid_handle);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(stdfs::exists(at("config/seekscape/nowhere")));

    // The program folder holds exactly what it held before.
    EXPECT_EQ(snapshot("prog"), before);
}

// The data editors' exception: their writes land on the file a read finds, in the program folder too.
TEST_F(TempTreeTest, DataEditorWritesLandOnTheFileAReadFinds)
{
    put("prog/seekscape", "program");
    put("prog/data/levels/hall.dat", "shipped");
    put("prog/data/masks/mask.dat", "shipped");
    put("config/seekscape/data/masks/mask.dat", "edited");
    put("committed/room.dat", "committed");
    stdfs::create_symlink(at("committed/room.dat"), at("prog/data/levels/room.dat"));
    stdfs::create_directories(at("config/seekscape/only_here"));

    // Truncating CreateAlways writes; found_file turns the target to the file a read would find.
    fs::OpenRequest request{fs::Access::Write, fs::Creation::CreateAlways, true};
    request.target = fs::WriteTarget::found_file;
    const struct {
        const char* written;  // below the program folder
        const char* lands;    // below the temporary root
    } cases[] = {
        {"Data\\Levels\\hall.dat", "prog/data/levels/hall.dat"},           // the program folder's file
        {"data/levels/new.dat", "prog/data/levels/new.dat"},               // beside the files it goes with
        {"data/levels/room.dat", "committed/room.dat"},                    // through the link
        {"data/masks/mask.dat", "config/seekscape/data/masks/mask.dat"},  // the copy a read finds first
        {"only_here/x.dat", "config/seekscape/only_here/x.dat"},           // a folder only the overlay has
    };
    // Each write is read back through the layer, so the read finds exactly the file that was
    // written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string target = at("prog") + "/" + c.written;
        int error = 0;
        const fs::Handle h = fs::open(target, request, error);
        ASSERT_NE(h, fs::invalid_handle) << fs::error_message(error);
        EXPECT_EQ(fs::write(h, "new", 3, error), 3);
        EXPECT_TRUE(fs::close(h, error));
        EXPECT_EQ(raw(c.lands), "new");
        EXPECT_EQ(read_through(target), "new");
    }
    // The link itself stays; the write went through it to the committed file.
    EXPECT_TRUE(stdfs::is_symlink(at("prog/data/levels/room.dat")));
    // No overlay folder was made for levels, which the program folder has.
    EXPECT_FALSE(stdfs::exists(at("config/seekscape/data/levels")));

    // The steps of a save: a temporary beside the file, renamed over it, or removed.
    request.creation = fs::Creation::CreateNew;
    int error = 0;
    // CreateNew with found_file makes the temporary in the program folder, beside hall.dat.
    const fs::Handle h = fs::open(at("prog/data/levels/hall.dat.new"), request, error);
    ASSERT_NE(h, fs::invalid_handle) << fs::error_message(error);
    EXPECT_TRUE(fs::close(h, error));
    ASSERT_TRUE(raw("prog/data/levels/hall.dat.new").has_value());
    EXPECT_TRUE(fs::rename(at("prog/data/levels/hall.dat.new"), at("prog/data/levels/hall.dat"), error,
                           fs::WriteTarget::found_file))
        << fs::error_message(error);
    // The temporary was made empty, so after the rename hall.dat is empty: its content came from
    // the renamed file.
    EXPECT_EQ(raw("prog/data/levels/hall.dat"), "");
    EXPECT_FALSE(stdfs::exists(at("prog/data/levels/hall.dat.new")));
    // With found_file the program folder's own file is removed; without it such a removal is
    // refused, as a later test shows.
    EXPECT_TRUE(fs::remove_file(at("prog/data/levels/new.dat"), error, fs::WriteTarget::found_file));
    EXPECT_FALSE(stdfs::exists(at("prog/data/levels/new.dat")));
    std::string followed;
    // With found_file a program-folder link is followed to its target and a plain program file
    // gives its own path; the default leaves such a link unfollowed, as the follow_links test
    // shows.
    EXPECT_TRUE(fs::follow_links(at("prog/DATA/levels/room.dat"), followed, error, fs::WriteTarget::found_file));
    EXPECT_EQ(followed, at("committed/room.dat"));
    EXPECT_TRUE(fs::follow_links(at("prog/DATA/levels/hall.dat"), followed, error, fs::WriteTarget::found_file));
    EXPECT_EQ(followed, at("prog/data/levels/hall.dat"));
}

// Processes exclude each other: a lock held here cannot be taken by a child until it is released.
TEST_F(TempTreeTest, AFileLockHoldsAgainstOtherProcessesUntilReleased)
{
    stdfs::create_directories(at("config"));
    const std::string path = at("config/settings.xml.lock");
    // 0: the child got the lock, 1: it is held elsewhere, 2: the child could not try.
    const auto child_tries = [&path] {
        // Each try runs in a new child process, which opens the existing lock file, tries a
        // non-blocking exclusive flock and returns one of the codes above.
        return test_support::run_in_child([&path] {
            const int fd = ::open(path.c_str(), O_RDWR);
            if (fd < 0)
                return 2;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return 0;
            return errno == EWOULDBLOCK ? 1 : 2;
        });
    };
    fs::FileLock lock;
    int error = 0;
    // acquire makes the lock file: the child opens it without O_CREAT and succeeds later.
    ASSERT_TRUE(lock.acquire(path, error)) << fs::error_message(error);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(child_tries(), 1);
    lock.release();
    EXPECT_FALSE(lock.held());
    // Once released, the child gets the lock, and its lock ends with the child, so the lock can be
    // taken again below.
    EXPECT_EQ(child_tries(), 0);
    // Taken again, it holds as before; a lock file in a missing folder is not made.
    ASSERT_TRUE(lock.acquire(path, error));
    EXPECT_EQ(child_tries(), 1);
    EXPECT_FALSE(fs::FileLock().acquire(at("config/missing/x.lock"), error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(TempTreeTest, ReadsPreferTheOverlayAndWritesKeepTheProgramFilesContent)
{
    put("prog/settings.xml", "program");
    put("prog/data/table.txt", "abc");
    const auto before = snapshot("prog");
    const std::string settings = at("prog/Settings.XML");

    // Before any write, the lookup finds the program file in any letter case.
    EXPECT_EQ(fs::resolve(settings), at("prog/settings.xml"));
    EXPECT_EQ(read_through(settings), "program");
    write_through(settings, "overlay!");
    // Once the overlay has a copy, reads find it first; 8 is the length of "overlay!".
    EXPECT_EQ(fs::resolve(settings), at("config/seekscape/settings.xml"));
    EXPECT_EQ(read_through(settings), "overlay!");
    EXPECT_EQ(fs::attributes(settings).size, 8u);

    // Opening a program file for writing without truncating starts from its content.
    int error = 0;
    // Opened for writing without truncation, the program file's content goes to the overlay first:
    // seeking to the end gives 3, and appending leaves "abcdef" there.
    const fs::Handle h = fs::open(at("prog/data/TABLE.txt"), {fs::Access::ReadWrite, fs::Creation::OpenExisting, false}, error);
    ASSERT_NE(h, fs::invalid_handle);
    EXPECT_EQ(fs::seek(h, 0, 2, error), 3);
    EXPECT_EQ(fs::write(h, "def", 3, error), 3);
    fs::close(h, error);
    EXPECT_EQ(raw("config/seekscape/data/table.txt"), "abcdef");

    // Opening for reading with OpenAlways makes nothing when the file exists.
    put("prog/read.txt", "r");
    const fs::Handle r = fs::open(at("prog/read.txt"), {fs::Access::Read, fs::Creation::OpenAlways, false}, error);
    ASSERT_NE(r, fs::invalid_handle);
    fs::close(r, error);
    // Read access with OpenAlways on an existing file makes no overlay copy.
    EXPECT_FALSE(stdfs::exists(at("config/seekscape/read.txt")));

    EXPECT_EQ(fs::open(at("prog/missing.txt"), {fs::Access::Write, fs::Creation::OpenExisting, false}, error),
              fs::invalid_handle);
    EXPECT_EQ(error, ENOENT);
    // A write open of a missing program-folder file fails and makes no overlay file.
    EXPECT_FALSE(stdfs::exists(at("config/seekscape/missing.txt")));

    // read.txt was put after the snapshot, so it is removed before comparing.
    stdfs::remove(at("prog/read.txt"));
    EXPECT_EQ(snapshot("prog"), before);
}

TEST_F(TempTreeTest, ListingMergesTheOverlaysWithTheProgramFolder)
{
    put("prog/a.txt", "a");
    put("prog/B.txt", "bb");
    stdfs::create_directories(at("prog/sub"));
    put("config/seekscape/b.txt", "bbbbb");
    put("config/seekscape/c.txt", "ccc");
    put("state/seekscape/game.log", "log");

    std::vector<fs::DirEntry> entries;
    int error = 0;
    // The listing merges prog with both overlays: B.txt from prog and b.txt from config become one
    // entry with the overlay's name and size 5, c.txt and game.log come only from the overlays,
    // and sub only from prog.
    ASSERT_TRUE(fs::list_folder(at("prog"), entries, error));
    const struct {
        const char* name;
        std::uint64_t size;
        bool folder;
    } expected[] = {{"a.txt", 1, false}, {"b.txt", 5, false}, {"c.txt", 3, false}, {"game.log", 3, false},
                    {"sub", 0, true}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].attributes.size, expected[i].size) << expected[i].name;
        EXPECT_EQ(entries[i].attributes.folder, expected[i].folder) << expected[i].name;
    }

    // A folder made through the layer, with a log in it, lists as one folder.
    EXPECT_TRUE(fs::make_folder(at("prog/Logs"), error));
    write_through(at("prog/logs/run.log"), "run");
    // run.log lands below state/seekscape, in a Logs folder spelt as the one made.
    EXPECT_EQ(raw("state/seekscape/Logs/run.log"), "run");
    ASSERT_TRUE(fs::list_folder(at("prog/LOGS"), entries, error));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "run.log");

    // The program folder gained no Logs folder.
    EXPECT_FALSE(stdfs::exists(at("prog/Logs")));
}

TEST_F(TempTreeTest, TheProgramFoldersFilesAreNeverRemovedRenamedOrChanged)
{
    put("prog/old.txt", "old");
    put("prog/shared.txt", "program");
    stdfs::create_directories(at("prog/sub"));
    put("prog/full/x.txt", "x");
    const auto before = snapshot("prog");
    int error = 0;

    // A file found only in the program folder cannot be removed: EACCES.
    EXPECT_FALSE(fs::remove_file(at("prog/OLD.txt"), error));
    EXPECT_EQ(error, EACCES);

    // The overlay's copy is removed; the program folder's shows again.
    write_through(at("prog/shared.txt"), "overlay");
    EXPECT_TRUE(fs::remove_file(at("prog/shared.txt"), error));
    EXPECT_EQ(read_through(at("prog/shared.txt")), "program");

    // Renaming a file found only in the program folder copies it and leaves it.
    EXPECT_TRUE(fs::rename(at("prog/old.txt"), at("prog/new.txt"), error));
    EXPECT_EQ(raw("config/seekscape/new.txt"), "old");
    EXPECT_EQ(read_through(at("prog/new.txt")), "old");
    EXPECT_TRUE(fs::exists(at("prog/old.txt")));

    // The save pattern: written aside, renamed over the old one.
    write_through(at("prog/save.dat"), "first");
    write_through(at("prog/save.tmp"), "second");
    // Both files live in the overlay, so the rename replaces save.dat there and save.tmp is gone.
    EXPECT_TRUE(fs::rename(at("prog/save.tmp"), at("prog/save.dat"), error));
    EXPECT_EQ(read_through(at("prog/save.dat")), "second");
    EXPECT_FALSE(fs::exists(at("prog/save.tmp")));

    // Folders.
    EXPECT_TRUE(fs::make_folder(at("prog/made"), error));
    // The new folder is made below config/seekscape.
    EXPECT_TRUE(stdfs::is_directory(at("config/seekscape/made")));
    EXPECT_FALSE(fs::make_folder(at("prog/SUB"), error));
    EXPECT_EQ(error, EEXIST);
    // An empty folder found only in prog cannot be removed (EACCES), a non-empty one gives
    // ENOTEMPTY, and the overlay's own folder can be removed.
    EXPECT_FALSE(fs::remove_folder(at("prog/sub"), error));
    EXPECT_EQ(error, EACCES);
    EXPECT_FALSE(fs::remove_folder(at("prog/full"), error));
    EXPECT_EQ(error, ENOTEMPTY);
    EXPECT_TRUE(fs::remove_folder(at("prog/made"), error));
    EXPECT_FALSE(fs::exists(at("prog/made")));

    // The read-only mark goes on a copy.
    EXPECT_TRUE(fs::set_read_only(at("prog/old.txt"), true, error));
    EXPECT_TRUE(fs::attributes(at("prog/old.txt")).read_only);
    EXPECT_EQ(raw("config/seekscape/old.txt"), "old");
    // The overlay copy now refuses writes with EACCES; with the mark cleared, the next write lands
    // in that copy.
    EXPECT_EQ(fs::open(at("prog/old.txt"), {fs::Access::Write, fs::Creation::CreateAlways, false}, error),
              fs::invalid_handle);
    EXPECT_EQ(error, EACCES);
    EXPECT_TRUE(fs::set_read_only(at("prog/old.txt"), false, error));
    write_through(at("prog/old.txt"), "changed");

    // The copy lands in the overlay's full/ folder; copying onto x.txt, which the program folder
    // has, without overwrite gives EEXIST.
    EXPECT_TRUE(fs::copy_file(at("prog/full/x.txt"), at("prog/full/y.txt"), false, error));
    EXPECT_EQ(raw("config/seekscape/full/y.txt"), "x");
    EXPECT_FALSE(fs::copy_file(at("prog/full/y.txt"), at("prog/full/x.txt"), false, error));
    EXPECT_EQ(error, EEXIST);

    EXPECT_EQ(snapshot("prog"), before);
    // The program file keeps its owner write bit: set_read_only changed only the overlay copy.
    EXPECT_EQ(stdfs::status(at("prog/old.txt")).permissions() & stdfs::perms::owner_write, stdfs::perms::owner_write);
}

TEST_F(TempTreeTest, MappedFilesShowTheWholeFileThroughTheLookupAndOverlay)
{
    write_file(at("prog/Data.PAK"), "archive bytes");
    fs::MappedFile view;
    int error = 0;
    // Found case-insensitively in the program folder, as every read is.
    ASSERT_TRUE(view.map(at("prog/data.pak"), error)) << fs::error_message(error);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), "archive bytes");

    // Moving leaves the source with no data, and the new object keeps all 13 bytes of "archive
    // bytes".
    fs::MappedFile moved(std::move(view));
    EXPECT_EQ(view.data(), nullptr);
    EXPECT_EQ(moved.size(), 13u);

    write_file(at("prog/empty.pak"), "");
    // An empty file maps with size 0.
    EXPECT_TRUE(view.map(at("prog/empty.pak"), error));
    EXPECT_EQ(view.size(), 0u);

    // A failed map gives ENOENT and leaves the view's data null.
    EXPECT_FALSE(view.map(at("prog/missing.pak"), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(view.data(), nullptr);
}

} } // namespace
