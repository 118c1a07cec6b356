/*
 * Tests how properties outlive the process and a few process-wide helpers. FenwixPropertyManager
 * reads and writes an XML text form, and the base PropertyManager on a .dat file reads and writes
 * a binary form. Other tests cover how a save replaces the file on disk (backup, read-only files,
 * links, failed writes, an overlay for program-folder files), moving a property between the common
 * and user managers, and mapping data paths into a language folder. Most tests write a file, open
 * a manager on it, change something, let a save run explicitly or at destruction, and compare
 * bytes or a dump of the groups.
 */
#include "base/PropertyManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FreshLogTest.h"
#include "base/PropertyHolder.h"
#include "base/PropertyHolder.h"
#include "base/SkinLanguage.h"
#include "platform/Folders.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;

using velko::fenwix::FenwixPropertyManager;
using velko::properties::Property;
using velko::properties::PropertyManager;

struct Entry {
    const char* group;
    const char* name;
    const char* value;
};

// Creates each group on first use and appends a property with the default saved state, so a
// repeated name adds an entry rather than replacing one, and the manager counts as changed.
void add(PropertyManager& manager, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        auto group = manager.find_group(e.group);
        if (!group)
            group = manager.create_group(e.group);
        group->add_property(std::make_shared<Property>(&manager, e.name, e.value));
    }
}

// Every group with its entries, in the manager's order: "group{name=value,...} ...".
std::string dump(const PropertyManager& manager)
{
    std::string out;
    // groups() iterates in the manager's own order, which the expectations show to be by name, so
    // "a/x" comes before "b".
    for (const auto& [name, group] : manager.groups()) {
        out += name + "{";
        for (const auto& property : group->entries())
            out += property->name() + "=" + property->value() + ",";
        out += "} ";
    }
    return out;
}

// Every XML text the tests expect starts with this declaration followed by a blank line, with CR
// LF line ends.
constexpr const char* k_declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";

using Names = std::vector<std::string>;

class PropertyFileTest : public test_support::FreshLogTest {
protected:
    std::string path() const { return work_path("props.xml"); }
    // The backup a save leaves sits beside the file with ".bak" appended.
    std::string backup() const { return path() + ".bak"; }

    // The names in the work folder, sorted: saves leave no temporary file behind.
    Names saved_files() const
    {
        Names names;
        // Lists the whole work folder, so any leftover temporary or backup file makes a comparison
        // fail.
        for (const sfs::directory_entry& entry : sfs::directory_iterator(work_path("")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens a manager on the file, lets the change act on it and saves it.
    void change_and_save(const std::function<void(PropertyManager&)>& change)
    {
        FenwixPropertyManager manager;
        // Reads the file if it exists; save_if_changed writes only when the change set the flag.
        manager.open(path());
        change(manager);
        manager.save_if_changed();
    }
};

// ---- Writing -------------------------------------------------------------------------------

TEST_F(PropertyFileTest, SavesTheExampleFileByteForByte)
{
    {
        FenwixPropertyManager manager;
        // With no file the manager starts empty and unchanged.
        manager.open(path());  // no file yet
        EXPECT_FALSE(manager.changed());
        add(manager, {{"menu", "a", "1"}, {"menu", "b", "2"}, {"menu/ok", "x", "3"}});
        manager.save_if_changed();
        // A successful save clears the flag.
        EXPECT_FALSE(manager.changed());
    }
    // Attributes go one per line, indented two spaces past their element; "menu/ok" becomes a
    // child element of menu, and an element without children closes with "/>".
    EXPECT_EQ(read_file(path()), std::string(k_declaration) +
                                     "<menu\r\n"
                                     "  a=\"1\"\r\n"
                                     "  b=\"2\"\r\n"
                                     ">\r\n"
                                     "  <ok\r\n"
                                     "    x=\"3\"\r\n"
                                     "  />\r\n"
                                     "</menu>\r\n"
                                     "\r\n");
    // With no previous file the save makes no backup.
    EXPECT_FALSE(sfs::exists(backup()));
    EXPECT_EQ(saved_files(), Names{"props.xml"});
}

TEST_F(PropertyFileTest, OnlyWhatTheProgramSetIsWrittenBack)
{
    const std::string original = std::string(k_declaration) + "<menu\r\n  a=\"1\"\r\n/>\r\n\r\n";
    write_file(path(), original);
    {
        FenwixPropertyManager manager;
        manager.open(path());
        // Read with defaults (as the skin registers its values): in the manager, not to be saved.
        velko::properties::PropertyHolder menu(&manager, "menu");
        velko::properties::PropertyHolder other(&manager, "other");
        // Holders read values with defaults: a value in the file wins, and a missing one is added
        // to the manager unsaved, so neither sets the flag nor reaches the file.
        EXPECT_EQ(menu.value("a", "default"), "1");
        EXPECT_EQ(menu.value("b", "2"), "2");
        EXPECT_EQ(other.value("c", "3"), "3");
        EXPECT_FALSE(manager.changed());
        manager.save_if_changed();
        // The file is left byte for byte as it was.
        EXPECT_EQ(read_file(path()), original);
        EXPECT_EQ(saved_files(), Names{"props.xml"}) << "nothing was written";

        // Changed in the program: saved beside what the file held; what was only read stays out.
        manager.find_group("other")->find("c")->set_value("30");
        EXPECT_TRUE(manager.changed());
    }
    EXPECT_EQ(read_file(path()), std::string(k_declaration) + "<menu\r\n  a=\"1\"\r\n/>\r\n\r\n"
                                                              "<other\r\n  c=\"30\"\r\n/>\r\n\r\n");
}

TEST(PropertyFileText, ElementTreeNamesAndEscapes)
{
    struct Case {
        const char* behaviour;
        std::vector<Entry> entries;
        std::vector<const char*> empty_groups;
        const char* body;
    };
    // Each case fills a manager without a file and compares file_text(), the text a save would
    // write: empty groups vanish, path parts needed by deeper groups become bare elements,
    // top-level elements sort by bytes so "B" precedes "a", four characters become entities, a
    // trailing number 00001 after a dot is cut while v.1234 and w.00001x keep theirs, any empty
    // path part hides the group, and both entries of a duplicated name are written.
    const Case cases[] = {
        {"a group without entries is not written; a path a deeper group needs is a plain element",
         {{"list/x/y", "p", "1"}},
         {"list", "list/x/lone"},
         "<list>\r\n  <x>\r\n    <y\r\n      p=\"1\"\r\n    />\r\n  </x>\r\n</list>\r\n\r\n"},
        {"top-level elements in byte order, each followed by an empty line",
         {{"b", "p", "1"}, {"B", "p", "2"}, {"a", "p", "3"}},
         {},
         "<B\r\n  p=\"2\"\r\n/>\r\n\r\n<a\r\n  p=\"3\"\r\n/>\r\n\r\n<b\r\n  p=\"1\"\r\n/>\r\n\r\n"},
        {"the four characters the reader decodes are written as entities, apostrophes as they are",
         {{"g", "n&<>\"", "say \"<&>\" 'x'"}},
         {},
         "<g\r\n  n&amp;&lt;&gt;&quot;=\"say &quot;&lt;&amp;&gt;&quot; 'x'\"\r\n/>\r\n\r\n"},
        {"only a loading number is cut from a name",
         {{"item.00001", "p", "1"}, {"a.b", "p", "2"}, {"v.1234", "p", "3"}, {"w.00001x", "p", "4"}},
         {},
         "<a.b\r\n  p=\"2\"\r\n/>\r\n\r\n<item.\r\n  p=\"1\"\r\n/>\r\n\r\n<v.1234\r\n  p=\"3\"\r\n/>\r\n\r\n"
         "<w.00001x\r\n  p=\"4\"\r\n/>\r\n\r\n"},
        {"an empty element name hides its group",
         {{"a//b", "p", "1"}, {"/c", "p", "2"}, {"d/", "p", "3"}, {"e", "p", "4"}},
         {},
         "<e\r\n  p=\"4\"\r\n/>\r\n\r\n"},
        {"both entries of a duplicated name are written",
         {{"g", "p", "old"}, {"g", "p", "new"}},
         {},
         "<g\r\n  p=\"old\"\r\n  p=\"new\"\r\n/>\r\n\r\n"},
    };
    for (const Case& c : cases) {
        FenwixPropertyManager manager;
        // Groups created bare hold no entries, so they show what the writer skips.
        for (const char* name : c.empty_groups)
            manager.create_group(name);
        add(manager, c.entries);
        EXPECT_EQ(manager.file_text(), std::string(k_declaration) + c.body) << c.behaviour;
    }
}

// ---- Reading -------------------------------------------------------------------------------

TEST_F(PropertyFileTest, RepeatedElementsAreNumberedAndWrittenBackInOrder)
{
    const std::string original = std::string(k_declaration) +
                                 "<list>\r\n"
                                 "  <item.\r\n    a=\"1\"\r\n  />\r\n"
                                 "  <item.\r\n    a=\"2\"\r\n  />\r\n"
                                 "  <item.\r\n    a=\"3\"\r\n  />\r\n"
                                 "</list>\r\n\r\n";
    write_file(path(), original);
    {
        FenwixPropertyManager manager;
        manager.open(path());
        // Reading numbers each repeated element of one path after its dot, from 00001 up, so the
        // three items stay three groups.
        EXPECT_EQ(dump(manager), "list/item.00001{a=1,} list/item.00002{a=2,} list/item.00003{a=3,} ");
        // Loading counts as no change.
        EXPECT_FALSE(manager.changed()) << "what the file holds is no change";
        // Forcing the flag makes the destructor write the same groups back; the numbers are cut
        // again, so the text equals the original.
        manager.set_changed();
    }  // written back at destruction
    EXPECT_EQ(read_file(path()), original);
    // The backup holds the file as it was before this save, which here is the same text.
    EXPECT_EQ(read_file(backup()), original);

    FenwixPropertyManager again;
    again.open(path());
    EXPECT_EQ(dump(again), "list/item.00001{a=1,} list/item.00002{a=2,} list/item.00003{a=3,} ");
}

TEST_F(PropertyFileTest, DottedNamesAndSpecialCharactersReadBackEqual)
{
    const std::string value = "say \"<&>\" 'x' \xC0\xFF";  // with two Windows-1251 letters
    change_and_save([&](PropertyManager& manager) {
        add(manager, {{"a.b", "p", value.c_str()}, {"a.b/c", "q&", "1"}});
    });
    for (int run = 0; run < 2; ++run) {  // a second save must not grow the file
        FenwixPropertyManager manager;
        manager.open(path());
        // Entity-escaped characters, the dot in "a.b" and "&" in a property name read back
        // unchanged.
        EXPECT_EQ(dump(manager), "a.b{p=" + value + ",} a.b/c{q&=1,} ") << run;
    }
}

TEST_F(PropertyFileTest, LoadingFollowsTheFile)
{
    struct Case {
        const char* behaviour;
        const char* body;
        const char* groups;
    };
    // The later of two g elements replaces the earlier wholly, dropping b too; attributes load
    // sorted by name; numbering is kept per path, so the second l. starts its i. at 00001 again.
    const Case cases[] = {
        {"the later of two elements of one path wins",
         "<g a=\"1\" b=\"2\"/>\r\n<g a=\"3\"/>\r\n", "g{a=3,} "},
        {"attributes in name order; elements without attributes only pass their path on",
         "<top><mid><leaf z=\"1\" a=\"2\"/></mid></top>\r\n", "top/mid/leaf{a=2,z=1,} "},
        {"numbers count per path, so each parent numbers its own children",
         "<l.><i. v=\"1\"/><i. v=\"2\"/></l.><l.><i. v=\"3\"/></l.>\r\n",
         "l.00001/i.00001{v=1,} l.00001/i.00002{v=2,} l.00002/i.00001{v=3,} "},
        {"entities decode", "<g v=\"&lt;&amp;&gt;&quot;\"/>\r\n", "g{v=<&>\",} "},
    };
    for (const Case& c : cases) {
        write_file(path(), std::string(k_declaration) + c.body);
        FenwixPropertyManager manager;
        manager.open(path());
        EXPECT_EQ(dump(manager), c.groups) << c.behaviour;
        // Clearing the flag keeps the destructor from rewriting the file between cases.
        manager.set_changed(false);
    }
}

// Names a damaged file holds and a save would write as something else are left out, named in the
// log; the rest reads, and what is saved reads back the same.
TEST_F(PropertyFileTest, NamesASaveWouldChangeAreSkippedAndSavedFilesReadBackEqual)
{
    struct Case {
        const char* behaviour;
        const char* body;
        const char* groups;
        const char* logged;
    };
    // Each case names in the log the element or attribute it skips; what an element holds is
    // skipped with it, including elements that follow one left open, while later siblings still
    // load.
    const Case cases[] = {
        {"a property name run on by a stray quote past its \"=\"",
         "<app ProdName\"=Seekscape\" ProductVersion=\"0.1\"/>\r\n", "app{ProductVersion=0.1,} ",
         "the property name \"ProdName=Seekscape\" of \"app\" cannot be kept"},
        {"an element that would be saved as a comment, with what it holds",
         "<!--x a=\"1\"><b c=\"2\"/></!--x><d e=\"3\"/>\r\n", "d{e=3,} ",
         "the element name \"!--x\" cannot be kept"},
        {"an element whose name ends in \"/\" (left open), which a save would nest under one of no name",
         "<e f=\"3\"/>\r\n<a/ b=\"1\">\r\n<c d=\"2\"/>\r\n", "e{f=3,} ",
         "the element name \"a/\" cannot be kept"},
        {"an element named as a numbered one, which a save would write as the next repeated element",
         "<l><i.00005 v=\"1\"/><j v=\"2\"/></l>\r\n", "l/j{v=2,} ", "the element name \"i.00005\" cannot be kept"},
        {"an element whose name holds a part ending in \".\" before a \"/\", which a save would number",
         "<j v=\"2\"/>\r\n<i./k v=\"1\"/>\r\n", "j{v=2,} ", "the element name \"i./k\" cannot be kept"},
    };
    for (const Case& c : cases) {
        write_file(path(), std::string(k_declaration) + c.body);
        // Only log text added by this open is searched, since the log grows across the cases.
        const std::size_t logged_before = log_text().size();
        FenwixPropertyManager manager;
        manager.open(path());
        EXPECT_EQ(dump(manager), c.groups) << c.behaviour;
        EXPECT_NE(log_text().substr(logged_before).find(c.logged), std::string::npos) << c.behaviour << "\n"
                                                                                       << log_text();
        const std::string again = work_path("again.xml");
        // Saving what was read to another file and loading it into a second manager must give the
        // same dump, so no kept name changes on the way.
        manager.save(again.c_str());
        FenwixPropertyManager second;
        second.load(again.c_str());
        EXPECT_EQ(dump(second), dump(manager)) << c.behaviour;
        // Keeps the destructor from saving the damaged file.
        manager.set_changed(false);
    }
}

// An element that holds nothing still takes its number: saved, the later ones keep theirs.
TEST_F(PropertyFileTest, NumberedElementsKeepTheirNumbersPastElementsThatHoldNothing)
{
    // The i. elements without attributes create no group, yet they take the numbers 00001, 00003
    // and 00004.
    write_file(path(), std::string(k_declaration) + "<l><i./><i. v=\"2\"/><i./><i./><i. v=\"5\"/></l>\r\n");
    FenwixPropertyManager manager;
    manager.open(path());
    // ASSERT, since the round trip below only means something with these numbers.
    ASSERT_EQ(dump(manager), "l/i.00002{v=2,} l/i.00005{v=5,} ");
    const std::string again = work_path("again.xml");
    manager.save(again.c_str());
    FenwixPropertyManager second;
    second.load(again.c_str());
    // The copy reads back with 00002 and 00005 unchanged.
    EXPECT_EQ(dump(second), dump(manager));
    manager.set_changed(false);
}

TEST_F(PropertyFileTest, AMissingFileLeavesTheManagerEmptyAndUnchanged)
{
    {
        FenwixPropertyManager manager;
        manager.open(path());
        EXPECT_TRUE(manager.groups().empty());
        EXPECT_FALSE(manager.changed());
        // Opening with an empty path also leaves the flag clear.
        manager.open("");
        EXPECT_FALSE(manager.changed());
    }
    // With nothing changed, destruction creates no file.
    EXPECT_FALSE(sfs::exists(path()));
}

// ---- Replacing the file --------------------------------------------------------------------

TEST_F(PropertyFileTest, TheBackupHoldsThePreviousContent)
{
    write_file(path(), std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n\r\n");
    // A stale backup, to show that the save replaces it.
    write_file(backup(), "an older backup");
    const std::string before = read_file(path());
    change_and_save([](PropertyManager& manager) { manager.find_group("g")->find("p")->set_value("2"); });
    // The backup now holds the file as it was before the save, not the older backup.
    EXPECT_EQ(read_file(backup()), before);
    EXPECT_EQ(read_file(path()), std::string(k_declaration) + "<g\r\n  p=\"2\"\r\n/>\r\n\r\n");
}

TEST_F(PropertyFileTest, AReadOnlyFileIsReplaced)
{
    write_file(path(), std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n\r\n");
    const std::string before = read_file(path());
    // Leaves no write permission on the file; the save still replaces it and backs up the previous
    // content.
    sfs::permissions(path(), sfs::perms::owner_read | sfs::perms::group_read | sfs::perms::others_read);
    change_and_save([](PropertyManager& manager) { manager.find_group("g")->find("p")->set_value("2"); });
    EXPECT_EQ(read_file(path()), std::string(k_declaration) + "<g\r\n  p=\"2\"\r\n/>\r\n\r\n");
    EXPECT_EQ(read_file(backup()), before);
}

TEST_F(PropertyFileTest, AWriteThatFailsLeavesFileAndBackupAsTheyWere)
{
    const std::string content = std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n\r\n";
    write_file(path(), content);
    write_file(backup(), "older");
    velko::info_log() << "saving in a child" << std::endl;
    // The file may not grow past a limit the new content passes: every write beyond it fails.
    const int outcome = test_support::run_in_child([this] {
        if (!test_support::limit_file_size(64 * 1024))
            return test_support::child_cannot_run;
        change_and_save([](PropertyManager& manager) {
            // 256 KiB of text exceeds the 64 KiB limit, so writing the new content fails partway.
            manager.find_group("g")->find("p")->set_value(std::string(256 * 1024, 'x'));
        });
        return 0;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The failed save leaves the file and the older backup untouched, no other file in the folder,
    // and a "cannot be written" line in the log.
    EXPECT_EQ(read_file(path()), content);
    EXPECT_EQ(read_file(backup()), "older");
    EXPECT_EQ(saved_files(), (Names{"props.xml", "props.xml.bak"}));
    EXPECT_NE(log_text().find("cannot be written"), std::string::npos) << log_text();
}

TEST_F(PropertyFileTest, OnlyAPreviousFileKnownWholeBecomesTheBackup)
{
    const std::string whole = std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n\r\n";
    // Cut off inside an attribute value, so this text cannot be read whole.
    const std::string damaged = std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n<h q=\"2";
    const struct {
        const char* behaviour;
        const std::string& previous;
        bool opened;  // read by the manager that saves, or not read by it at all
        bool kept;
    } cases[] = {
        {"read whole", whole, true, true},
        {"read damaged", damaged, true, false},
        {"never read, whole", whole, false, true},
        {"never read, damaged", damaged, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        write_file(path(), c.previous);
        write_file(backup(), "older");
        {
            FenwixPropertyManager manager;
            if (c.opened)
                manager.open(path());
            add(manager, {{"k", "v", "3"}});
            // save gets the file's path directly, whether or not this manager opened it; only a
            // previous file that reads whole replaces the "older" backup.
            manager.save(path().c_str());
            // Keeps the destructor from saving a second time.
            manager.set_changed(false);
        }
        EXPECT_EQ(read_file(backup()), c.kept ? c.previous : std::string("older"));
    }
}

TEST_F(PropertyFileTest, ALinkedFileIsSavedThroughItsLink)
{
    sfs::create_directories(work_path("real"));
    write_file(work_path("real/props.xml"), std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n\r\n");
    // A relative link target resolves against the link's own folder.
    sfs::create_symlink("real/props.xml", path());
    change_and_save([](PropertyManager& manager) { manager.find_group("g")->find("p")->set_value("2"); });
    // The link itself stays a link and the new content lands in its target.
    EXPECT_TRUE(sfs::is_symlink(path()));
    EXPECT_EQ(read_file(work_path("real/props.xml")), std::string(k_declaration) + "<g\r\n  p=\"2\"\r\n/>\r\n\r\n");
}

TEST_F(PropertyFileTest, AFileOfTheProgramFolderIsReplacedInTheUsersOverlay)
{
    const std::string original = std::string(k_declaration) + "<g\r\n  p=\"1\"\r\n/>\r\n\r\n";
    sfs::create_directories(at("prog/data"));
    write_file(at("prog/data/properties.xml"), original);
    const std::string file = at("prog/data/properties.xml");
    {
        FenwixPropertyManager manager;
        manager.open(file);
        // Changing the value makes the destructor save.
        manager.find_group("g")->find("p")->set_value("2");
    }
    // The program-folder file keeps its content; the save goes to the matching path under the
    // user's config folder, and the backup is reached only through the file layer under the
    // program-folder name.
    EXPECT_EQ(read_file(at("prog/data/properties.xml")), original);
    EXPECT_EQ(read_file(at("config/seekscape/data/properties.xml")),
              std::string(k_declaration) + "<g\r\n  p=\"2\"\r\n/>\r\n\r\n");
    EXPECT_EQ(read_through_file_layer(file + ".bak"), original);
    FenwixPropertyManager again;
    // Opening the program-folder path again reads the user's copy.
    again.open(file);
    EXPECT_EQ(dump(again), "g{p=2,} ");
    // Keeps this manager from saving at destruction.
    again.set_changed(false);
}

// ---- The binary form -----------------------------------------------------------------------

class BinaryPropertyFileTest : public PropertyFileTest {
protected:
    // Hides the base fixture's path with a .dat name; members defined in the base, such as backup
    // and change_and_save, still call the base's own path.
    std::string path() const { return work_path("props.dat"); }
};

TEST_F(BinaryPropertyFileTest, RoundTrip)
{
    // Holds an embedded null, a byte above 0x7F and CR LF; the length argument keeps the bytes
    // after the null.
    const std::string binary_value("\0\x01\xFF\r\n", 5);
    {
        PropertyManager manager;
        manager.open(path());
        EXPECT_FALSE(manager.changed());
        // c_str() stops at the embedded null, so q starts empty and the next line sets all five
        // bytes; a repeated name and an empty name with an empty value are kept as entries.
        add(manager, {{"b", "p", "1"}, {"a/x", "q", binary_value.c_str()}, {"b", "p", "2"}, {"b", "", ""}});
        manager.find_group("a/x")->find("q")->set_value(binary_value);
        // A group without entries is saved and read back in this form as "empty{}", unlike the XML
        // form.
        manager.create_group("empty");
        // Values merely read are not saved, nor a group that holds only such.
        velko::properties::PropertyHolder reader(&manager, "b");
        // Read with a default, so unsaved; neither this property nor the group "read/only" appears
        // after reloading.
        reader.value("read", "default");
        velko::properties::PropertyHolder only_read(&manager, "read/only");
        only_read.value("r", "default");
    }  // saved at destruction
    PropertyManager manager;
    manager.open(path());
    // Loading counts as no change.
    EXPECT_FALSE(manager.changed()) << "what the file holds is no change";
    // The dump shows the binary value intact, both p entries, and the entry with an empty name.
    EXPECT_EQ(dump(manager), "a/x{q=" + binary_value + ",} b{p=1,p=2,=,} empty{} ");
}

TEST_F(BinaryPropertyFileTest, ALinkedFileIsSavedThroughItsLink)
{
    sfs::create_directories(work_path("real"));
    // The link target does not exist yet; the save must create it through the link.
    sfs::create_symlink("real/props.dat", path());  // leading nowhere yet
    {
        PropertyManager manager;
        manager.open(path());
        add(manager, {{"g", "p", "1"}});
    }
    EXPECT_TRUE(sfs::is_symlink(path()));
    PropertyManager manager;
    // Reading the target directly shows the save went through the link.
    manager.open(work_path("real/props.dat"));
    EXPECT_EQ(dump(manager), "g{p=1,} ");
    manager.set_changed(false);
}

TEST_F(BinaryPropertyFileTest, ADamagedFileIsKeptAndTheManagerEndsEmpty)
{
    {
        PropertyManager manager;
        manager.open(path());
        add(manager, {{"g", "p", "a longer value"}});
    }
    std::string bytes = read_file(path());
    ASSERT_GT(bytes.size(), 8u);
    // Cutting five bytes off the end leaves an incomplete file.
    bytes.resize(bytes.size() - 5);
    write_file(path(), bytes);
    {
        PropertyManager manager;
        manager.open(path());
        // The damaged file loads nothing and leaves the flag clear, so the destructor does not
        // overwrite it.
        EXPECT_TRUE(manager.groups().empty());
        EXPECT_FALSE(manager.changed());
    }
    EXPECT_EQ(read_file(path()), bytes);
    // The log records that the file cannot be read.
    EXPECT_NE(log_text().find("cannot be read"), std::string::npos) << log_text();
}

TEST_F(BinaryPropertyFileTest, AnEmptyFileLoadsNothingAndStaysUnwritten)
{
    // An empty file is not treated as damaged: it loads nothing, logs no read error, and stays at
    // size zero.
    write_file(path(), "");
    {
        PropertyManager manager;
        manager.open(path());
        EXPECT_TRUE(manager.groups().empty());
        EXPECT_FALSE(manager.changed());
    }
    EXPECT_TRUE(sfs::exists(path()));
    EXPECT_EQ(sfs::file_size(path()), 0u);
    EXPECT_EQ(log_text().find("cannot be read"), std::string::npos) << log_text();
}

// ---- Moving properties between the two managers --------------------------------------------

class MovePropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the process-wide common and user managers that the move functions use.
        velko::fenwix::set_property_manager(&m_common);
        velko::fenwix::set_user_property_manager(&m_user);
    }
    void TearDown() override
    {
        // Resets both to null so later tests find no registered manager.
        velko::fenwix::set_property_manager(nullptr);
        velko::fenwix::set_user_property_manager(nullptr);
    }

    PropertyManager m_common;
    PropertyManager m_user;
};

TEST_F(MovePropertyTest, MovesIntoTheManagerTheFlagNames)
{
    struct Case {
        const char* behaviour;
        std::vector<Entry> common;
        std::vector<Entry> user;
        bool flag;
        const char* after_common;
        const char* after_user;
    };
    const Case cases[] = {
        {"from the second into the first; the emptied group goes",
         {}, {{"g", "p", "1"}}, true, "g{p=1,} ", ""},
        {"from the first into the second, leaving the group its other properties",
         {{"g", "p", "1"}, {"g", "q", "2"}}, {}, false, "g{q=2,} ", "g{p=1,} "},
        {"into an existing group of the target",
         {{"g", "p", "1"}}, {{"g", "q", "2"}}, false, "", "g{q=2,p=1,} "},
        {"a property the target has already keeps its value; the source loses its copy",
         {{"g", "p", "target"}}, {{"g", "p", "source"}}, true, "g{p=target,} ", ""},
        {"a property only in the target changes nothing",
         {{"g", "p", "1"}}, {}, true, "g{p=1,} ", ""},
        {"a group without the property changes nothing",
         {}, {{"g", "q", "1"}}, true, "", "g{q=1,} "},
    };
    for (const Case& c : cases) {
        PropertyManager common;
        PropertyManager user;
        // Each case points the globals at fresh local managers, so earlier moves leave nothing
        // behind.
        velko::fenwix::set_property_manager(&common);
        velko::fenwix::set_user_property_manager(&user);
        add(common, c.common);
        add(user, c.user);
        // true moves the property into the common manager and false into the user one; a source
        // group emptied by the move is removed, and a property the target already has keeps the
        // target's value.
        velko::fenwix::move_property("g", "p", c.flag);
        EXPECT_EQ(dump(common), c.after_common) << c.behaviour;
        EXPECT_EQ(dump(user), c.after_user) << c.behaviour;
    }
}

TEST_F(MovePropertyTest, AValueMerelyReadMovesAsOneAndChangesNothingSaved)
{
    velko::properties::PropertyHolder reader(&m_user, "g");
    // Read with a default, so the property is unsaved in the user manager.
    reader.value("p", "read");
    m_common.set_changed(false);
    m_user.set_changed(false);
    velko::fenwix::move_property("g", "p", true);
    // The unsaved property moves as one entry, stays unsaved, and sets neither manager's flag.
    EXPECT_EQ(dump(m_common), "g{p=read,} ");
    EXPECT_FALSE(m_common.find_group("g")->find("p")->saved());
    EXPECT_FALSE(m_common.changed());
    EXPECT_FALSE(m_user.changed());

    // A saved one keeps being saved, and both managers change.
    m_common.find_group("g")->find("p")->set_value("set");
    m_common.set_changed(false);
    velko::fenwix::move_property("g", "p", false);
    EXPECT_TRUE(m_user.find_group("g")->find("p")->saved());
    EXPECT_TRUE(m_common.changed());
    EXPECT_TRUE(m_user.changed());
}

TEST_F(MovePropertyTest, AccessorsAndAMissingTarget)
{
    EXPECT_EQ(velko::fenwix::property_manager(), &m_common);
    EXPECT_EQ(velko::fenwix::user_property_manager(), &m_user);
    // property_manager_for maps true to the common manager and false to the user one, matching
    // move_property's flag.
    EXPECT_EQ(velko::fenwix::property_manager_for(true), &m_common);
    EXPECT_EQ(velko::fenwix::property_manager_for(false), &m_user);

    // With no manager to take it, the property stays where it is.
    add(m_user, {{"g", "p", "1"}});
    // With the common manager cleared, a move towards it finds no target.
    velko::fenwix::set_property_manager(nullptr);
    velko::fenwix::move_property("g", "p", true);
    EXPECT_EQ(dump(m_user), "g{p=1,} ");
}

// ---- Language paths ------------------------------------------------------------------------

class RelativeDataPathTest : public test_support::TempFolderTest {
protected:
    void TearDown() override
    {
        // Clears the language set by the cases so later tests start without one.
        velko::fenwix::set_skin_language(nullptr);
        TempFolderTest::TearDown();
    }
};

TEST_F(RelativeDataPathTest, MapsDataFilesToTheLanguageFolder)
{
    struct Case {
        const char* program_folder;  // below the test's root
        const char* language;
        const char* path;            // "@" stands for the test's root
        const char* expected;
    };
    // The first two cases show "data" matched regardless of case, the rest lowercased below the
    // language folder, and separators after the match kept as written; paths without a data folder
    // come back unchanged.
    const Case cases[] = {
        {"prog", "en", "C:\\Game\\data\\Images\\a.png", "data/en\\images\\a.png"},
        {"prog", "ru", "Data/Images/A.PNG", "data/ru/images/a.png"},
        {"prog", "en", "Images/A.png", "Images/A.png"},  // no "data": unchanged
        {"gamedata/bin", "en", "@gamedata/bin/Data/Img/x.png", "data/en/img/x.png"},
        {"gamedata/bin", "en", "@gamedata/bin/images/x.png", "@gamedata/bin/images/x.png"},
        // The program folder's own name is searched as written: "Data" is not "data".
        {"GameData/bin", "en", "@GameData/bin/data/x.png", "data/en/bin/data/x.png"},
    };
    // Replaces a leading "@" with the test's root, so cases can name absolute paths below a folder
    // that differs per run.
    const auto expand = [this](std::string text) {
        if (!text.empty() && text[0] == '@')
            text = at("") + text.substr(1);
        return text;
    };
    for (const Case& c : cases) {
        // Each case sets its own program location and language before mapping.
        platform::set_program_path(at(std::string(c.program_folder) + "/seekscape"));
        velko::fenwix::set_skin_language(c.language);
        // skin_language() answers the language just set.
        EXPECT_EQ(velko::fenwix::skin_language(), c.language);
        EXPECT_EQ(FenwixPropertyManager::relative_data_path(expand(c.path)), expand(c.expected)) << c.path;
    }
}

} } // namespace
