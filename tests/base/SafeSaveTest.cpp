/*
 * Tests save_file. It writes the content to a temporary file beside the target and then replaces
 * the target with that file, and when asked it keeps the previous content as a ".bak" file. Each
 * test works in a fresh folder from FreshLogTest and compares the folder's listing afterwards, so
 * a leftover temporary or a stray backup fails it. Failures are checked through the SaveResult's
 * failure kind, errno and problem text, and through the log. Cases that need a file-size limit or
 * an unprivileged user run in a child process and are skipped when that cannot be set up.
 */
#include "base/SafeSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;

using velko::SaveOptions;
using velko::SaveResult;
using velko::is_save_temporary;
using velko::save_file;

using Names = std::vector<std::string>;

// Asks for a backup; the backup table below shows that the backup is made only while
// previous_whole is true.
SaveOptions with_backup(bool previous_whole = true)
{
    SaveOptions options;
    options.backup = true;
    options.previous_whole = previous_whole;
    return options;
}

// The target and its backup sit in the fixture's work folder; the backup's name is the target's
// name plus ".bak".
class SafeSaveTest : public test_support::FreshLogTest {
protected:
    std::string target() const { return work_path("save.dat"); }
    std::string backup() const { return target() + ".bak"; }

    // The names in a folder, sorted; links are listed, not followed.
    static Names names_in(const std::string& folder)
    {
        Names names;
        for (const sfs::directory_entry& entry : sfs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Sorting makes the result comparable with Names literals whatever order the directory
        // lists its entries in.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Keeps only the names that is_save_temporary accepts, the pattern tested near the end of this
    // file.
    static Names temporaries_in(const std::string& folder)
    {
        Names found;
        for (const std::string& name : names_in(folder))
            if (is_save_temporary(name))
                found.push_back(name);
        return found;
    }
};

// ---- Replacing -----------------------------------------------------------------------------------

TEST_F(SafeSaveTest, TheWholeContentWaitsBesideTheTargetUntilItReplacesIt)
{
    // The old content is longer than the new one, so any old bytes left over would show if the
    // file were overwritten in place rather than replaced.
    write_file(target(), "previous content, longer than the new one");
    // The length 13 is given so the string keeps the bytes after the embedded NUL; the CR LF
    // checks that the bytes are written unchanged.
    const std::string content("new\0content\r\n", 13);
    SaveOptions options;
    Names seen;
    std::string waiting;
    // before_replace runs once the temporary holds the full content and before it takes the
    // target's place; here it lists the folder, reads the temporary and checks that the target is
    // still the old file.
    options.before_replace = [&] {
        seen = names_in(work_path(""));
        for (const std::string& name : seen)
            if (is_save_temporary(name))
                waiting = read_file(work_path(name));
        EXPECT_EQ(read_file(target()), "previous content, longer than the new one");
    };
    const SaveResult saved = save_file(target(), content, options);
    ASSERT_TRUE(saved) << saved.problem;
    // At that moment the folder holds the target and one temporary named "save.dat.~…"; afterwards
    // only the target remains.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "save.dat");
    EXPECT_EQ(seen[1].rfind("save.dat.~", 0), 0u) << seen[1];
    EXPECT_EQ(waiting, content);
    EXPECT_EQ(read_file(target()), content);
    EXPECT_EQ(names_in(work_path("")), Names{"save.dat"});
}

TEST_F(SafeSaveTest, AWriteThatFailsMidwayLeavesTargetAndBackupAsTheyWere)
{
    write_file(target(), "previous");
    write_file(backup(), "older");
    // A file-size limit makes the write fail once the temporary file passes it, as a full disk does.
    const std::string content(256 * 1024, 'n');
    // The log file is opened here, so that the child's lines land in it.
    velko::info_log() << "saving in a child" << std::endl;
    // The child's return code reports the result: 0 is the expected write failure with EFBIG, the
    // error for passing the size limit; 1 is an unwanted success, 2 a wrong failure kind or empty
    // problem text, and 3 any other errno.
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(64 * 1024))
            return test_support::child_cannot_run;
        const SaveResult saved = save_file(target(), content, with_backup());
        if (saved)
            return 1;
        if (saved.failure != SaveResult::Failure::write || saved.problem.empty())
            return 2;
        return saved.error == EFBIG ? 0 : 3;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The target and the older backup are unchanged, and the listing shows that the temporary was
    // removed.
    EXPECT_EQ(read_file(target()), "previous");
    EXPECT_EQ(read_file(backup()), "older");
    EXPECT_EQ(names_in(work_path("")), (Names{"save.dat", "save.dat.bak"}));
    EXPECT_NE(log_text().find("'" + target() + "' cannot be saved (writing failed)"), std::string::npos)
        << log_text();
}

TEST_F(SafeSaveTest, AReplaceThatFailsRemovesTheTemporaryFile)
{
    // A folder with something in it cannot be replaced by a file.
    sfs::create_directories(target());
    write_file(target() + "/inside.txt", "inside");
    // With default options, writing the temporary succeeds and only the replace fails; the listing
    // shows that the temporary did not survive.
    const SaveResult saved = save_file(target(), "new");
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.failure, SaveResult::Failure::replace);
    EXPECT_FALSE(saved.problem.empty());
    EXPECT_EQ(read_file(target() + "/inside.txt"), "inside");
    EXPECT_EQ(names_in(work_path("")), Names{"save.dat"});
    EXPECT_NE(log_text().find("'" + target() + "' cannot be saved (replacing failed)"), std::string::npos)
        << log_text();
}

TEST_F(SafeSaveTest, ATargetInAReadOnlyFolderFailsCleanly)
{
    const std::string folder = work_path("locked");
    const std::string file = folder + "/save.dat";
    sfs::create_directories(folder);
    write_file(file, "previous");
    write_file(file + ".bak", "older");
    // Permission bits do not stop root: the save runs as an unprivileged user then.
    test_support::let_others_through(root(), folder);
    // Read and execute but no write for anyone, so no temporary can be created beside the target
    // and the save fails at the write with EACCES.
    sfs::permissions(folder, sfs::perms::owner_read | sfs::perms::owner_exec | sfs::perms::group_read |
                                 sfs::perms::group_exec | sfs::perms::others_read | sfs::perms::others_exec);
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::drop_root())
            return test_support::child_cannot_run;
        const SaveResult saved = save_file(file, "new", with_backup());
        if (saved)
            return 1;
        if (saved.failure != SaveResult::Failure::write)
            return 2;
        return saved.error == EACCES ? 0 : 3;
    });
    // Gives the owner full rights again once the child is done, so the folder can be written and
    // removed after the test.
    sfs::permissions(folder, sfs::perms::owner_all, sfs::perm_options::add);
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "running as root without the right to become another user";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(read_file(file), "previous");
    EXPECT_EQ(read_file(file + ".bak"), "older");
    EXPECT_EQ(names_in(folder), (Names{"save.dat", "save.dat.bak"}));
}

TEST_F(SafeSaveTest, FoldersAreMadeOnlyWhenAsked)
{
    // Without make_folders, missing parent folders make the write fail with ENOENT, and nothing is
    // created.
    const std::string file = work_path("new/folders/save.dat");
    const SaveResult refused = save_file(file, "content");
    EXPECT_EQ(refused.failure, SaveResult::Failure::write);
    EXPECT_EQ(refused.error, ENOENT);
    EXPECT_FALSE(sfs::exists(work_path("new")));

    SaveOptions options;
    options.make_folders = true;
    ASSERT_TRUE(save_file(file, "content", options));
    EXPECT_EQ(read_file(file), "content");
}

// ---- The backup ----------------------------------------------------------------------------------

TEST_F(SafeSaveTest, TheBackupIsMadeOnlyWhenAskedAndThePreviousFileIsWhole)
{
    // Each row gives whether a backup is asked for, whether the previous file is whole, whether it
    // exists, and what the ".bak" must hold afterwards.
    const struct {
        const char* behaviour;
        bool backup;
        bool previous_whole;
        bool previous_exists;
        const char* backup_after;
    } cases[] = {
        {"asked, previous whole: the older backup is replaced", true, true, true, "previous"},
        {"asked, previous damaged: the older backup stays", true, false, true, "older"},
        {"not asked", false, true, true, "older"},
        {"asked, no previous file", true, true, false, "older"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each round starts over: the target is removed and made again only when the row wants it,
        // and the backup is rewritten as "older".
        sfs::remove(target());
        if (c.previous_exists)
            write_file(target(), "previous");
        write_file(backup(), "older");
        SaveOptions options;
        options.backup = c.backup;
        options.previous_whole = c.previous_whole;
        const SaveResult saved = save_file(target(), "new", options);
        ASSERT_TRUE(saved) << saved.problem;
        EXPECT_TRUE(saved.backup_problem.empty()) << saved.backup_problem;
        EXPECT_EQ(read_file(target()), "new");
        EXPECT_EQ(read_file(backup()), c.backup_after);
        // In every row the folder ends with exactly the target and one backup, with no temporary
        // left.
        EXPECT_EQ(names_in(work_path("")), (Names{"save.dat", "save.dat.bak"}));
    }
}

TEST_F(SafeSaveTest, ABackupThatCannotBeMadeIsLoggedAndTheSaveGoesOn)
{
    write_file(target(), "previous");
    // A folder where the backup would go.
    sfs::create_directories(backup() + "/inner");
    // A failed backup does not fail the save: saved is true, backup_problem is set, the blocking
    // folder stays, and no temporary is left.
    const SaveResult saved = save_file(target(), "new", with_backup());
    ASSERT_TRUE(saved) << saved.problem;
    EXPECT_FALSE(saved.backup_problem.empty());
    EXPECT_EQ(read_file(target()), "new");
    EXPECT_TRUE(sfs::is_directory(backup() + "/inner"));
    EXPECT_TRUE(temporaries_in(work_path("")).empty());
    const std::string log = log_text();
    EXPECT_NE(log.find("The previous content of '" + target() + "' cannot be kept in '" + backup() + "': " +
                       saved.backup_problem),
              std::string::npos)
        << log;
}

// ---- Where the file lands --------------------------------------------------------------------------

TEST_F(SafeSaveTest, ASymbolicLinkStaysALinkAndTheFileItLeadsToGetsTheContent)
{
    sfs::create_directories(work_path("real"));
    write_file(work_path("real/save.dat"), "previous");
    // The link's target is relative, so it is resolved from the folder of link.dat.
    sfs::create_symlink("real/save.dat", work_path("link.dat"));

    const SaveResult saved = save_file(work_path("link.dat"), "new", with_backup());
    ASSERT_TRUE(saved) << saved.problem;
    ASSERT_TRUE(sfs::is_symlink(work_path("link.dat")));
    EXPECT_EQ(sfs::read_symlink(work_path("link.dat")), "real/save.dat");
    EXPECT_EQ(read_file(work_path("real/save.dat")), "new");
    // The backup stands beside the file it keeps.
    EXPECT_EQ(read_file(work_path("real/save.dat.bak")), "previous");
    EXPECT_EQ(names_in(work_path("")), (Names{"link.dat", "real"}));
    EXPECT_EQ(names_in(work_path("real")), (Names{"save.dat", "save.dat.bak"}));
}

TEST_F(SafeSaveTest, AFileOfTheProgramFolderIsSavedInTheUsersOverlay)
{
    // Paths under at() act as a whole tree: "prog" is the program folder and "config/seekscape"
    // the user's overlay.
    sfs::create_directories(at("prog/data"));
    write_file(at("prog/data/save.dat"), "shipped");

    // "Data" differs in letter case from the folder that exists; the save still lands in the
    // overlay's "data" folder, and the backup holds the program file's content, "shipped", while
    // the program file is left alone.
    const SaveResult saved = save_file(at("prog/Data/save.dat"), "new", with_backup());
    ASSERT_TRUE(saved) << saved.problem;
    EXPECT_EQ(names_in(at("prog/data")), Names{"save.dat"});
    EXPECT_EQ(read_file(at("prog/data/save.dat")), "shipped");
    EXPECT_EQ(read_file(at("config/seekscape/data/save.dat")), "new");
    EXPECT_EQ(read_file(at("config/seekscape/data/save.dat.bak")), "shipped");
    EXPECT_EQ(names_in(at("config/seekscape/data")), (Names{"save.dat", "save.dat.bak"}));
}

// The data editors' saves land where a read finds the file, never in a new copy in the overlay.
TEST_F(SafeSaveTest, AnInPlaceSaveWritesTheFileItsReadFinds)
{
    // overlay_untouched chooses what is checked: either the overlay folder must not exist, or the
    // program file must still hold "shipped".
    struct Case {
        const char* label;
        std::function<void()> make;
        const char* written;       // where the content lands, below the root
        const char* kept;          // where the previous content is kept as ".bak" (none: "")
        bool overlay_untouched;    // nothing is made below config/seekscape
    };
    const Case cases[] = {
        {"the program folder's file",
         [this] { write_file(at("prog/data/level.dat"), "previous"); },
         "prog/data/level.dat", "prog/data/level.dat.bak", true},
        {"a new file beside the files of its folder", [] {}, "prog/data/level.dat", "", true},
        {"a link of the program folder into the committed file",
         [this] {
             sfs::create_directories(at("committed/data"));
             write_file(at("committed/data/level.dat"), "previous");
             sfs::create_symlink(at("committed/data/level.dat"), at("prog/data/level.dat"));
         },
         "committed/data/level.dat", "committed/data/level.dat.bak", true},
        {"the overlay's copy, which a read finds first",
         [this] {
             write_file(at("prog/data/level.dat"), "shipped");
             sfs::create_directories(at("config/seekscape/data"));
             write_file(at("config/seekscape/data/level.dat"), "previous");
         },
         "config/seekscape/data/level.dat", "config/seekscape/data/level.dat.bak", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All three trees are removed each round, so no row sees files left by the row before it.
        for (const char* folder : {"prog/data", "committed", "config/seekscape"})
            sfs::remove_all(at(folder));
        sfs::create_directories(at("prog/data"));
        c.make();
        // Measured before the save; in the new-file row nothing exists, so the kept path, "", is
        // never read.
        const bool had_previous = sfs::exists(at(c.written));

        SaveOptions options = with_backup();
        options.in_place = true;
        // Written as the game names its files: another letter case, Windows separators.
        const SaveResult saved = save_file(at("prog/Data\\level.dat"), "new", options);
        ASSERT_TRUE(saved) << saved.problem;
        EXPECT_EQ(read_file(at(c.written)), "new");
        // A read through the file layer must find the content just saved, whichever of the four
        // places it went to.
        EXPECT_EQ(read_through_file_layer(at("prog/data/level.dat")), "new");
        if (had_previous) {
            EXPECT_EQ(read_file(at(c.kept)), "previous");
        }
        if (c.overlay_untouched) {
            EXPECT_FALSE(sfs::exists(at("config/seekscape")));
        } else {
            EXPECT_EQ(read_file(at("prog/data/level.dat")), "shipped");
        }
        EXPECT_TRUE(temporaries_in(at("prog/data")).empty());
        // The name stays a link only in the committed row, which is the only one whose written
        // path starts with "committed".
        EXPECT_TRUE(sfs::is_symlink(at("prog/data/level.dat")) == (std::string(c.written).rfind("committed", 0) == 0));
    }
}

// ---- Temporary names -------------------------------------------------------------------------------

TEST(SaveTemporaryNames, OnlyTheSavesOwnPatternCounts)
{
    // The rows show the accepted pattern: a non-empty name, then ".~", exactly 16 lowercase hex
    // digits, and ".tmp" at the very end.
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {"save.dat.~0123456789abcdef.tmp", true},
        {"x.~ffffffffffffffff.tmp", true},
        {"save.dat", false},
        {"save.dat.tmp", false},                    // an older program's leftover is not ours to skip
        {"save.dat.~0123456789abcdeg.tmp", false},  // not a hex digit
        {"save.dat.~0123456789ABCDEF.tmp", false},
        {"save.dat.~0123456789abcde.tmp", false},   // one digit short
        {"save.dat.~0123456789abcdef.tmp.xml", false},
        {".~0123456789abcdef.tmp", false},          // no name before it
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_save_temporary(c.name), c.temporary) << c.name;
}

TEST_F(SafeSaveTest, ALongNameKeepsItsTemporaryWithinTheSystemsLimit)
{
    // 250 characters plus ".~", 16 digits and ".tmp" would make 272, which is over 255; so the
    // name must be shortened, yet it must still start with at least 200 of its characters.
    const std::string name(250, 'n');
    const std::string file = work_path(name);
    std::string temporary;
    SaveOptions options;
    options.before_replace = [&] {
        for (const std::string& entry : names_in(work_path("")))
            if (is_save_temporary(entry))
                temporary = entry;
    };
    ASSERT_TRUE(save_file(file, "content", options));
    EXPECT_EQ(read_file(file), "content");
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary.rfind(std::string(200, 'n'), 0), 0u) << temporary;
}

} } // namespace
