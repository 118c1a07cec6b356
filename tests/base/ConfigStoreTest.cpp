/*
 * Checks ConfigStore end to end. It splits keys into node and attribute, keeps an ordered
 * node-to-attributes mapping behind insert, find, get and set, and converts values typed to text
 * and back. It also saves the mapping as an indented XML file and loads it again, skipping names
 * that could not be written back as read. Config values registered with the application and user
 * stores fill from them through load_values, and SettingBetweenChanges caches a setting against
 * the global change counter. The fixture resets both global stores in SetUp and feeds file input
 * through its own work folder, whose log the tests search for reports.
 */
#include "base/ConfigStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FreshLogTest.h"
#include "base/ConfigChanges.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::ConfigStore;
using Nodes = ConfigStore::Nodes;

// Config values of this test program; they register with the two stores before main runs.
velko::fenwix::ConfigValueReadOnly<int> s_count("test/@count", 7);
// Each global value below is registered before main runs. The two User values go to user_config
// and the rest to app_config, as the registration test checks.
velko::fenwix::ConfigValueReadOnly<float> s_speed("test/@speed", 0.032f);
velko::fenwix::ConfigValueReadOnly<std::string> s_title("test/@title", "Seek");
velko::fenwix::ConfigValueReadOnly<bool> s_enabled("test/@enabled", true);
velko::fenwix::UserConfigValueReadOnly<int> s_volume("sound/@volume", 80);
velko::fenwix::UserConfigValue<bool> s_full_screen("screen/@full_screen", true);

class ConfigStoreTest : public test_support::FreshLogTest {
protected:
    // The static values stay registered for the whole program, so each test starts from emptied
    // stores and unloaded values as a fresh process would.
    void SetUp() override
    {
        FreshLogTest::SetUp();
        velko::app_config().reset_for_tests();
        velko::user_config().reset_for_tests();
    }

    // Loads text saved as a file into the store.
    bool load_text(ConfigStore& store, const std::string& text)
    {
        // Always the same file name, which is why logged reports can be matched as
        // "in.cfg.xml(...)".
        const std::string path = work_path("in.cfg.xml");
        write_file(path, text);
        return store.load(path);
    }

    static std::string domain_error_text(const std::function<void()>& action)
    {
        // Gives the text of the std::domain_error raised by the action, so the conversion messages
        // can be compared.
        return test_support::error_text<std::domain_error>(action);
    }
};

// ---- Keys ----------------------------------------------------------------------------------

TEST(ConfigStoreKeys, SplitAtTheLastAtDroppingTheCharacterBeforeIt)
{
    struct Case {
        const char* key;
        const char* node;
        const char* attribute;
    };
    // The key is split at its last "@". The node is everything before the character just before
    // it, and the attribute is everything after it. For "screen/@lx" the "@" sits at index 7, so
    // the node takes the first 6 characters, "screen", and the attribute is "lx". For "x@y" the
    // node takes 0 characters.
    const Case cases[] = {
        {"screen/@lx", "screen", "lx"},
        {"a/b/@c", "a/b", "c"},
        {"debug", "debug", "debug"},    // no "@": the whole key both times
        {"@lx", "@lx", "lx"},           // a leading "@": the node keeps it
        {"x@y", "", "y"},               // the character before "@" is dropped, whatever it is
        {"a@b/@c", "a@b", "c"},         // the last "@" counts
        {"screen/@", "screen", ""},
    };
    for (const Case& c : cases) {
        const ConfigStore::KeyParts parts = ConfigStore::split_key(c.key);
        EXPECT_EQ(parts.node, c.node) << c.key;
        EXPECT_EQ(parts.attribute, c.attribute) << c.key;
    }
}

TEST(ConfigStoreKeys, InsertFindAndExistsGoThroughTheMapping)
{
    ConfigStore store;
    store.insert("screen/@lx", "1024");
    store.insert("screen/@ly", "768");
    store.insert("debug", "1");
    // Nodes maps each node name, in sorted order, to its attribute list of name and value pairs in
    // insertion order. A key without "@" uses itself as both node and attribute name.
    const Nodes expected = {{"debug", {{"debug", "1"}}}, {"screen", {{"lx", "1024"}, {"ly", "768"}}}};
    EXPECT_EQ(store.nodes(), expected);

    EXPECT_TRUE(store.exists("screen/@ly"));
    EXPECT_TRUE(store.exists("debug"));
    // Only a whole node-and-attribute key exists; looking up a node name alone finds nothing.
    EXPECT_FALSE(store.exists("screen"));      // a node alone is no key
    EXPECT_FALSE(store.exists("Screen/@lx"));  // names compare exactly
    EXPECT_FALSE(store.exists("screen/@LX"));
    ASSERT_NE(store.find("screen/@lx"), nullptr);
    EXPECT_EQ(store.find("screen/@lx")->second, "1024");

    // insert never looks for an earlier entry; lookups find the first.
    store.insert("screen/@lx", "800");
    // The repeated insert appended a third entry to the "screen" list next to the original "lx".
    EXPECT_EQ(store.nodes().at("screen").size(), 3u);
    // get still answers from the first "lx" entry.
    EXPECT_EQ(store.get("screen/@lx"), "1024");
}

// ---- Typed reads and writes ----------------------------------------------------------------

TEST(ConfigStoreTyped, SetWritesTheFormForMissingOrExistingKeysAndBothReadBack)
{
    ConfigStore store;
    // On a missing key, set writes a bool as "true"/"false".
    store.set("b/@on", true);
    store.set("b/@off", false);
    EXPECT_EQ(store.get("b/@on"), "true");
    EXPECT_EQ(store.get("b/@off"), "false");
    // On an existing key, set writes the same bools as "1"/"0", and both forms read back through
    // the typed get.
    store.set("b/@on", true);
    store.set("b/@off", false);
    EXPECT_EQ(store.get("b/@on"), "1");
    EXPECT_EQ(store.get("b/@off"), "0");
    EXPECT_TRUE(store.get("b/@on", false));
    EXPECT_FALSE(store.get("b/@off", true));

    store.set("n/@int", -42);
    store.set("n/@uint", 4294967295u);
    store.set("n/@float", 0.032f);
    store.set("n/@whole", 100.0f);
    store.set("n/@text", std::string(" as it is "));
    store.set("n/@c_text", "plain");
    EXPECT_EQ(store.get("n/@int"), "-42");
    EXPECT_EQ(store.get("n/@uint"), "4294967295");
    EXPECT_EQ(store.get("n/@float"), "0.032");
    EXPECT_EQ(store.get("n/@whole"), "100");
    EXPECT_EQ(store.get("n/@text"), " as it is ");
    EXPECT_EQ(store.get("n/@c_text"), "plain");
    EXPECT_EQ(store.get("n/@int", 0), -42);
    EXPECT_EQ(store.get("n/@uint", 0u), 4294967295u);
    // The exact float comparison holds because the written "0.032" reads back to the same float.
    EXPECT_EQ(store.get("n/@float", 0.0f), 0.032f);
    EXPECT_EQ(store.get("n/@text", std::string("x")), " as it is ");

    // Setting an existing key replaces its first entry and adds none.
    store.set("n/@int", 5);
    // Six attributes were set on "n", and setting "@int" again replaced its entry rather than
    // adding a seventh.
    EXPECT_EQ(store.nodes().at("n").size(), 6u);
    EXPECT_EQ(store.get("n/@int", 0), 5);
}

TEST(ConfigStoreTyped, MissingKeysGiveTheDefaultAndAddNothing)
{
    ConfigStore store;
    EXPECT_TRUE(store.get("a/@b", true));
    EXPECT_EQ(store.get("a/@b", 12), 12);
    EXPECT_EQ(store.get("a/@b", 1.5f), 1.5f);
    EXPECT_EQ(store.get("a/@b", "fallback"), "fallback");
    // The text get of a missing key answers an empty string.
    EXPECT_EQ(store.get("a/@b"), "");
    // Reading with a default never inserts the key.
    EXPECT_TRUE(store.nodes().empty());
}

TEST_F(ConfigStoreTest, TextsThatDoNotConvertRaiseTheConversionFailure)
{
    ConfigStore store;
    store.insert("a/@flag", "yes");
    store.insert("a/@count", " 5");
    // "-1" fails for an unsigned read instead of wrapping round to a huge count.
    store.insert("a/@size", "-1");
    store.insert("a/@speed", "fast");
    EXPECT_EQ(domain_error_text([&] { store.get("a/@flag", false); }), "Cannot convert value to bool");
    EXPECT_EQ(domain_error_text([&] { store.get("a/@count", 0); }), "Cannot convert value to Int");
    EXPECT_EQ(domain_error_text([&] { store.get("a/@size", 0u); }), "Cannot convert value to UInt");
    EXPECT_EQ(domain_error_text([&] { store.get("a/@speed", 0.0f); }), "Cannot convert value to float");
    // A failed conversion leaves the stored text as it was.
    EXPECT_EQ(store.get("a/@flag"), "yes");  // the text stays
}

// ---- Saving --------------------------------------------------------------------------------

TEST_F(ConfigStoreTest, SavesTheFileLayoutByteForByte)
{
    ConfigStore store;
    store.set("screen/@lx", 1024);
    store.set("screen/@ly", 768);
    store.set("app/@dt", 0.032f);
    store.set("debug/@debug_keys", true);
    const std::string path = work_path("config/app.cfg.xml");
    // The store does not create folders, so the test makes "config" first.
    std::filesystem::create_directories(work_path("config"));
    ASSERT_TRUE(store.save(path));
    // The expected file starts with an encoding declaration under a root element named "root", and
    // every line ends in CRLF. Nodes come in name order with two spaces of indent per level. Each
    // attribute sits on its own line, and the last one closes the element with "/>".
    EXPECT_EQ(read_file(path),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<root>\r\n"
              "  <app\r\n"
              "    dt=\"0.032\"/>\r\n"
              "  <debug\r\n"
              "    debug_keys=\"true\"/>\r\n"
              "  <screen\r\n"
              "    lx=\"1024\"\r\n"
              "    ly=\"768\"/>\r\n"
              "</root>\r\n");
    // Written through a temporary file that does not stay behind.
    EXPECT_EQ(std::vector<std::filesystem::directory_entry>(std::filesystem::directory_iterator(work_path("config")), {})
                  .size(),
              1u);
}

TEST_F(ConfigStoreTest, EscapesTheFourEntitiesAndNestsNamesHoldingSlashes)
{
    ConfigStore store;
    store.set("a/b/@c", 1);
    store.set("a/b/@say", std::string("\"<&>"));
    store.set("x/@v", std::string("it's"));
    const std::string path = work_path("nested.cfg.xml");
    ASSERT_TRUE(store.save(path));
    // "a/b" is written as a <b> inside an <a>. Quote, less-than, ampersand and greater-than are
    // escaped as entities, and the apostrophe is written unchanged.
    EXPECT_EQ(read_file(path),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<root>\r\n"
              "  <a>\r\n"
              "    <b\r\n"
              "      c=\"1\"\r\n"
              "      say=\"&quot;&lt;&amp;&gt;\"/>\r\n"
              "  </a>\r\n"
              "  <x\r\n"
              "    v=\"it's\"/>\r\n"
              "</root>\r\n");
}

// A repeated element's attribute of a name already read would be saved twice in one element, and
// the parser keeps the later one: a value set through the first would be lost at the next start.
TEST_F(ConfigStoreTest, AnAttributeNameRepeatedByTheLoadedFileKeepsItsFirstValueThroughSetAndSave)
{
    ConfigStore store;
    // Both <s> elements join one node: the second "v" is dropped and "w" is added after it.
    ASSERT_TRUE(load_text(store, "<root><s v=\"1\"/><s v=\"2\" w=\"3\"/></root>"));
    EXPECT_EQ(store.get("s/@v", 0), 1);
    store.set("s/@v", 5);
    const std::string path = work_path("twice.cfg.xml");
    ASSERT_TRUE(store.save(path));
    // The store holds one "v", so the saved element has "v" only once, with the value that set
    // gave it.
    EXPECT_EQ(read_file(path),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<root>\r\n"
              "  <s\r\n"
              "    v=\"5\"\r\n"
              "    w=\"3\"/>\r\n"
              "</root>\r\n");
    ConfigStore loaded;
    ASSERT_TRUE(loaded.load(path));
    // Reading the saved file back gives the value set, not the original one.
    EXPECT_EQ(loaded.get("s/@v", 0), 5);
}

// Names that a damaged file holds and that the writer could not give back as they were: their
// values are left out with the file and line named, everything else is read, and what is saved
// reads back the same. Names the writer escapes are kept.
TEST_F(ConfigStoreTest, NamesThatCannotBeSavedAsReadAreSkippedAndSavedStoresReadBackEqual)
{
    struct Case {
        const char* what;
        const char* text;
        Nodes nodes;
        const char* logged;  // empty when nothing is skipped
    };
    const Case cases[] = {
        {"an attribute name run on by a stray quote, with its blanks and \"=\"",
         "<root>\n<b c=\"1\"/><app\n full\"\n volume=\"30\"\n gamma=\"1.25\"/>\n<p\n x=\"y &lt;>\n",
         {{"app", {{"<", ""}}}, {"b", {{"c", "1"}}}},
         "in.cfg.xml(7): the attribute name \"full"},
        {"an element that would be saved as a comment",
         "<root><!--x a=\"1\"/><b c=\"2\"/></root>",
         {{"b", {{"c", "2"}}}},
         "the element name \"!--x\" cannot be kept"},
        {"a name whose part before a \"/\" decodes to a quote, which that part is written without",
         "<root><a&quot;b/c d=\"1\"></c></a&quot;b><e f=\"2\"/></root>",
         {{"e", {{"f", "2"}}}},
         "the element name \"a\"b/c\" cannot be kept"},
        {"names with escaped characters and entities are kept",
         "<root><a&amp;b c=\"1\" x&lt;y=\"2\" q&quot;=\"3\"><d e=\"4\"/></a&amp;b></root>",
         {{"a&b", {{"c", "1"}, {"q\"", "3"}, {"x<y", "2"}}}, {"a&amp;b/d", {{"e", "4"}}}},
         ""},
    };
    for (const Case& c : cases) {
        ConfigStore store;
        // Only the log written during this case is searched.
        const std::size_t logged_before = log_text().size();
        ASSERT_TRUE(load_text(store, c.text)) << c.what;
        EXPECT_EQ(store.nodes(), c.nodes) << c.what;
        const std::string logged = log_text().substr(logged_before);
        // Rows with a message must find it in the log; the last row, with nothing skipped, must
        // log no "cannot be kept".
        if (*c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << c.what << "\n" << logged;
        else
            EXPECT_EQ(logged.find("cannot be kept"), std::string::npos) << c.what << "\n" << logged;

        const std::string path = work_path("again.cfg.xml");
        ASSERT_TRUE(store.save(path)) << c.what;
        ConfigStore loaded;
        ASSERT_TRUE(loaded.load(path)) << c.what;
        // Whatever was kept must save and load back to exactly the same mapping.
        EXPECT_EQ(loaded.nodes(), store.nodes()) << c.what;
    }
}

TEST_F(ConfigStoreTest, SavedStoresReadBackEqualWithSpecialCharactersCyrillicAndNesting)
{
    // "Игрок" and "Привет" in Windows-1251.
    const std::string player = "\xc8\xe3\xf0\xee\xea";
    const std::string hello = "\xcf\xf0\xe8\xe2\xe5\xf2";
    ConfigStore store;
    // Non-ASCII bytes in names and values, together with quotes, angle brackets, ampersands and an
    // already escaped entity in a value, must survive the save and load unchanged.
    store.set("profiles/@last_logged", player);
    store.set("profiles/@" + hello, std::string("say \"hi\" <b> & 'bye' &amp;"));
    store.set("text/@" + hello, std::string("\xe0\xff\x80\xa0\xb9"));
    // The three "a" levels are set deepest first, so saving must reorder them by name.
    store.set("a/b/c/@deep", 3);
    store.set("a/@top", 1);
    store.set("a/b/@mid", 2);

    const std::string path = work_path("round.cfg.xml");
    ASSERT_TRUE(store.save(path));
    ConfigStore loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.nodes(), store.nodes());
    EXPECT_EQ(loaded.get("profiles/@last_logged"), player);
}

TEST_F(ConfigStoreTest, SaveReplacesAnExistingFileAndFailsWhereNoFileCanBeMade)
{
    const std::string path = work_path("user.cfg.xml");
    // The old content is longer than the new file, so any leftover bytes would break the reload
    // below.
    write_file(path, "old content that is longer than the new one, to be sure nothing of it stays");
    ConfigStore store;
    store.set("s/@v", 1);
    ASSERT_TRUE(store.save(path));
    ConfigStore loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.nodes(), store.nodes());

    // The store does not make folders: the caller does.
    EXPECT_FALSE(store.save(work_path("missing/user.cfg.xml")));
    EXPECT_FALSE(std::filesystem::exists(work_path("missing")));
}

TEST_F(ConfigStoreTest, ALinkedFileIsSavedThroughItsLink)
{
    std::filesystem::create_directories(work_path("real"));
    write_file(work_path("real/user.cfg.xml"), "old");
    // The link's relative target resolves from the work folder, where the link itself lives.
    std::filesystem::create_symlink("real/user.cfg.xml", work_path("user.cfg.xml"));
    ConfigStore store;
    store.set("s/@v", 1);
    ASSERT_TRUE(store.save(work_path("user.cfg.xml")));
    // Saving keeps the link instead of replacing it with a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(work_path("user.cfg.xml")));
    ConfigStore loaded;
    // Reading the target file proves the data went through the link.
    ASSERT_TRUE(loaded.load(work_path("real/user.cfg.xml")));
    EXPECT_EQ(loaded.nodes(), store.nodes());
}

// ---- Loading -------------------------------------------------------------------------------

TEST_F(ConfigStoreTest, LoadingKeepsAttributedElementsUnderTheirNamesBelowTheRoot)
{
    struct Case {
        const char* what;
        const char* text;
        Nodes nodes;
    };
    const Case cases[] = {
        {"root of any name; its own attributes under its name",
         "<settings version=\"2\"><screen ly=\"768\" lx=\"1024\"/></settings>",
         {{"screen", {{"lx", "1024"}, {"ly", "768"}}}, {"settings", {{"version", "2"}}}}},
        {"an element without attributes adds no node; its children do",
         "<root><a><b c=\"1\"/></a><empty/></root>",
         {{"a/b", {{"c", "1"}}}}},
        {"a repeated element adds to its node; a repeated attribute name keeps its first value",
         "<root><s v=\"1\"/><s w=\"2\" v=\"3\"/></root>",
         {{"s", {{"v", "1"}, {"w", "2"}}}}},
        {"text and comments leave nothing",
         "<?xml version=\"1.0\"?><!-- note --><root>text<a x=\"1\">more</a></root>",
         {{"a", {{"x", "1"}}}}},
        {"a syntax error keeps what came before it",
         "<root><a x=\"1\"/><b y=\"2\"/><c z=\"3\" <d w=\"4\"/></root>",
         {{"a", {{"x", "1"}}}, {"b", {{"y", "2"}}}}},
    };
    for (const Case& c : cases) {
        ConfigStore store;
        // A key set before loading must not survive it: the load replaces the store's contents.
        store.set("old/@key", 1);
        // load reports true even for the row with a syntax error, which keeps only the elements
        // read before the error.
        EXPECT_TRUE(load_text(store, c.text)) << c.what;
        EXPECT_EQ(store.nodes(), c.nodes) << c.what;
    }
}

TEST_F(ConfigStoreTest, ElementsNamedAcrossNestingOpensAndClosesKeepTheirWholeNames)
{
    struct Case {
        const char* what;
        const char* text;
        Nodes nodes;
    };
    const Case cases[] = {
        {"back up from a deep branch into a sibling, then into the root's own attributes again",
         "<r v=\"0\"><a x=\"1\"><b y=\"2\"><c z=\"3\"/></b></a><a x=\"4\"><d w=\"5\"/></a>"
         "<e><a q=\"6\"/></e></r>",
         {{"a", {{"x", "1"}}}, {"a/b", {{"y", "2"}}}, {"a/b/c", {{"z", "3"}}}, {"a/d", {{"w", "5"}}},
          {"e/a", {{"q", "6"}}}, {"r", {{"v", "0"}}}}},
        {"a name holding \"/\" that its end tag cuts into",
         "<r><a/b c=\"1\"><d e=\"2\"/></b><f g=\"3\"/></r>",
         {{"a/b", {{"c", "1"}}}, {"a/b/d", {{"e", "2"}}}, {"a/f", {{"g", "3"}}}}},
        {"an element's own name decoded, an ancestor's as written",
         "<r><a&amp;b c=\"1\"><d e=\"2\"/></a&amp;b></r>",
         {{"a&b", {{"c", "1"}}}, {"a&amp;b/d", {{"e", "2"}}}}},
        {"a root whose name holds \"/\" drops only its first part",
         "<r/s t=\"1\"><u v=\"2\"/></s></r>",
         {{"r/s", {{"t", "1"}}}, {"s/u", {{"v", "2"}}}}},
        {"a second top element names its children alone again",
         "<r><a x=\"1\"><b y=\"2\"/></a></r><q><b z=\"3\"/></q>",
         {{"a", {{"x", "1"}}}, {"a/b", {{"y", "2"}}}, {"b", {{"z", "3"}}}}},
    };
    for (const Case& c : cases) {
        ConfigStore store;
        EXPECT_TRUE(load_text(store, c.text)) << c.what;
        EXPECT_EQ(store.nodes(), c.nodes) << c.what;
        // Every node in these tables has a single attribute, so front() is the value that find
        // must return for it.
        for (const auto& [node, attributes] : c.nodes)
            for (const auto& [name, value] : attributes) {
                ASSERT_NE(store.find(node + "/@" + name), nullptr) << c.what << ": " << node << "/@" << name;
                EXPECT_EQ(store.find(node + "/@" + name)->second, attributes.front().second) << c.what;
            }
    }
}

// Every element numbered and keyed on its way down, then a second branch off the middle, with the
// nodes it gives; the names grow with the depth, so the whole names are built here part by part.
struct DeepFile {
    // The whole file text, opened by a root <deep> and closed at the end.
    std::string text;
    // The mapping the loader should produce from text.
    Nodes nodes;
};

// For depth 40 the loop opens 40 levels of "a.", each with "i" and "j", and puts "leaf" under the
// 40th. It then closes levels 40 down to 21, puts "side" under level 20 and closes the remaining
// 20.
DeepFile deep_file(int depth)
{
    DeepFile file{"<deep top=\"yes\">", {{"deep", {{"top", "yes"}}}}};
    std::string name;
    for (int level = 1; level <= depth; ++level) {
        file.text += "<a. i=\"" + std::to_string(level) + "\" j=\"x" + std::to_string(level) + "\">";
        // Whole names grow by "a." at the first level and by "/a." after that.
        name += name.empty() ? "a." : "/a.";
        file.nodes[name] = {{"i", std::to_string(level)}, {"j", "x" + std::to_string(level)}};
    }
    file.text += "<leaf k=\"bottom\"/>";
    file.nodes[name + "/leaf"] = {{"k", "bottom"}};
    for (int level = depth; level > depth / 2; --level) {
        file.text += "</a.>";
        // Each closed level removes its three-character "/a." from the running name.
        name.resize(name.size() - 3);
    }
    file.text += "<side s=\"half\"/>";
    file.nodes[name + "/side"] = {{"s", "half"}};
    for (int level = depth / 2; level >= 1; --level)
        file.text += "</a.>";
    file.text += "</deep>";
    return file;
}

TEST_F(ConfigStoreTest, EveryValueOfADeeplyNestedFileIsRead)
{
    // 1500 levels plus the leaf, the side element and the root's own node give 1503 nodes to
    // compare.
    const DeepFile file = deep_file(1500);
    ConfigStore store;
    ASSERT_TRUE(load_text(store, file.text));
    EXPECT_EQ(store.nodes(), file.nodes);
    for (const auto& [node, attributes] : file.nodes)
        for (const auto& [attribute, value] : attributes)
            ASSERT_EQ(store.get(node + "/@" + attribute), value) << node << "/@" << attribute;
}

// The names of the open elements are checked as they open: a name that cannot be kept, however deep,
// leaves out its own values and all below it, and nothing above it or after it closes.
TEST_F(ConfigStoreTest, ANameThatCannotBeKeptLeavesOutWhatIsBelowItAtAnyDepthAndNothingElse)
{
    struct Case {
        const char* what;
        std::string text;
        Nodes nodes;
    };
    // The part "!x" after the slash cannot be kept. "b/!x" and its children "c" and "d" are left
    // out, while "a", the sibling "a/e" after it and "f" remain.
    std::vector<Case> cases = {
        {"a part of a name holding a slash, a few levels down",
         "<root><a v=\"1\"><b/!x v=\"2\"><c v=\"3\"><d v=\"4\"/></c></!x></b><e v=\"5\"/></a><f v=\"6\"/></root>",
         {{"a", {{"v", "1"}}}, {"a/e", {{"v", "5"}}}, {"f", {{"v", "6"}}}}},
    };
    // The same 99 levels down, with 100 more below the name and a sibling after it.
    Case deep{"a part of a name holding a slash, 100 levels down", "<root>", {}};
    std::string name;
    for (int level = 1; level < 100; ++level) {
        deep.text += "<n v=\"" + std::to_string(level) + "\">";
        // The running name is the whole name of the current level: "n", then "n/n", and so on.
        name += level > 1 ? "/n" : "n";
        deep.nodes[name] = {{"v", std::to_string(level)}};
    }
    // At level 100 an element whose name holds a slash opens; neither its value nor anything
    // nested under it is kept.
    deep.text += "<n/?x v=\"bad\">";
    for (int level = 101; level <= 200; ++level)
        deep.text += "<n v=\"" + std::to_string(level) + "\">";
    for (int level = 101; level <= 200; ++level)
        deep.text += "</n>";
    // The end tags cut into the bad name. After them, "t" is a sibling under the 99-level name,
    // and it must be kept.
    deep.text += "</?x></n><t v=\"after\"/>";
    deep.nodes[name + "/t"] = {{"v", "after"}};
    for (int level = 1; level < 100; ++level)
        deep.text += "</n>";
    deep.text += "</root>";
    cases.push_back(std::move(deep));

    for (const Case& c : cases) {
        ConfigStore store;
        const std::size_t logged_before = log_text().size();
        ASSERT_TRUE(load_text(store, c.text)) << c.what;
        EXPECT_EQ(store.nodes(), c.nodes) << c.what;
        // The search starts at this case's part of the log.
        EXPECT_NE(log_text().find("cannot be kept", logged_before), std::string::npos) << c.what;
    }
}

TEST_F(ConfigStoreTest, ANestedStoreSavesBackTheSame)
{
    // Each node is written with all its ancestors, so this stays shallow.
    const DeepFile file = deep_file(40);
    ConfigStore store;
    ASSERT_TRUE(load_text(store, file.text));
    const std::string path = work_path("deep.cfg.xml");
    ASSERT_TRUE(store.save(path));
    ConfigStore loaded;
    ASSERT_TRUE(loaded.load(path));
    // The reloaded store must match the mapping built for the file, not just the store that saved
    // it.
    EXPECT_EQ(loaded.nodes(), file.nodes);
}

TEST_F(ConfigStoreTest, NodesAreSavedInTheByteOrderOfTheirWholeNames)
{
    // "-" and "." sort before "/", "0" after it: a part's own node, its descendants and the names that
    // merely begin with the part interleave.
    ConfigStore store;
    for (const char* key : {"a0/@v", "a/b/@v", "a.b/x/@v", "a-c/@v", "a/@v", "a/b/c/@v", "a/-/@v"})
        store.set(key, std::string(key).substr(0, std::string(key).size() - 3));
    const std::string path = work_path("order.cfg.xml");
    ASSERT_TRUE(store.save(path));
    // "a" is opened three separate times, once for each of its descendants' chains, because "a-c"
    // and "a.b/x" sort between "a" and "a/-".
    EXPECT_EQ(read_file(path),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<root>\r\n"
              "  <a\r\n"
              "    v=\"a\"/>\r\n"
              "  <a-c\r\n"
              "    v=\"a-c\"/>\r\n"
              "  <a.b>\r\n"
              "    <x\r\n"
              "      v=\"a.b/x\"/>\r\n"
              "  </a.b>\r\n"
              "  <a>\r\n"
              "    <-\r\n"
              "      v=\"a/-\"/>\r\n"
              "  </a>\r\n"
              "  <a>\r\n"
              "    <b\r\n"
              "      v=\"a/b\"/>\r\n"
              "  </a>\r\n"
              "  <a>\r\n"
              "    <b>\r\n"
              "      <c\r\n"
              "        v=\"a/b/c\"/>\r\n"
              "    </b>\r\n"
              "  </a>\r\n"
              "  <a0\r\n"
              "    v=\"a0\"/>\r\n"
              "</root>\r\n");
}

TEST_F(ConfigStoreTest, AFileThatCannotBeOpenedLeavesTheStoreEmpty)
{
    ConfigStore store;
    // A key set before the failed load must be gone afterwards.
    store.set("old/@key", 1);
    EXPECT_FALSE(store.load(work_path("absent.cfg.xml")));
    EXPECT_TRUE(store.nodes().empty());
}

// ---- Config values -------------------------------------------------------------------------

TEST_F(ConfigStoreTest, ValuesRegisterWithTheirStoreAndReadZeroUntilLoaded)
{
    // Registration is checked by address, so only the very object counts.
    const auto registered = [](const ConfigStore& store, const velko::fenwix::BasicConfigValue& value) {
        for (const velko::fenwix::BasicConfigValue* v : store.values())
            if (v == &value)
                return true;
        return false;
    };
    EXPECT_TRUE(registered(velko::app_config(), s_count));
    EXPECT_TRUE(registered(velko::app_config(), s_title));
    EXPECT_TRUE(registered(velko::user_config(), s_volume));
    EXPECT_TRUE(registered(velko::user_config(), s_full_screen));
    EXPECT_FALSE(registered(velko::app_config(), s_volume));

    // Not the default: nothing has been loaded (since the reset, as in a fresh process).
    EXPECT_EQ(s_count.value(), 0);
    EXPECT_EQ(s_title.value(), "");
    EXPECT_FALSE(s_enabled.value());
}

TEST_F(ConfigStoreTest, TheTestResetUnloadsValuesAndEmptiesTheStoreButKeepsRegistrations)
{
    velko::ConfigStore& app = velko::app_config();
    ASSERT_TRUE(load_text(app, "<config><test count=\"3\"/></config>"));
    app.load_values();
    ASSERT_EQ(s_count.value(), 3);
    // The title was missing from the file, so load_values filled in its default.
    ASSERT_EQ(s_title.value(), "Seek");
    const std::size_t registered = app.values().size();

    app.reset_for_tests();
    EXPECT_TRUE(app.nodes().empty());
    // The reset also forgets the path of the file last loaded.
    EXPECT_EQ(app.path(), "");
    // Registrations survive the reset, so later tests still see every static value.
    EXPECT_EQ(app.values().size(), registered);
    EXPECT_EQ(s_count.value(), 0);
    EXPECT_EQ(s_title.value(), "");
    EXPECT_FALSE(s_enabled.value());
}

TEST_F(ConfigStoreTest, LoadingValuesWritesMissingDefaultsAndReportsWhetherItDid)
{
    velko::ConfigStore& app = velko::app_config();
    app.set("test/@count", 12);
    // The store lacked the other three app keys, so load_values writes their defaults and reports
    // true.
    EXPECT_TRUE(app.load_values());
    EXPECT_EQ(s_count.value(), 12);  // from the store
    EXPECT_EQ(s_speed.value(), 0.032f);
    EXPECT_EQ(s_title.value(), "Seek");
    EXPECT_TRUE(s_enabled.value());
    EXPECT_EQ(app.get("test/@enabled"), "true");  // a default is written in the form for a missing key
    EXPECT_EQ(app.get("test/@speed"), "0.032");
    // A second call finds every key present and reports false.
    EXPECT_FALSE(app.load_values());  // complete now

    velko::ConfigStore& user = velko::user_config();
    EXPECT_TRUE(user.load_values());
    EXPECT_TRUE(user.load_values());  // user values always count as a change
    EXPECT_EQ(s_volume.value(), 80);
    EXPECT_EQ(user.get("screen/@full_screen"), "true");
}

TEST_F(ConfigStoreTest, AValueWhoseTextDoesNotConvertFailsTheLoadingNamingFileAndKey)
{
    // The store is loaded from the fixture's "in.cfg.xml", which the log message must name.
    ASSERT_TRUE(load_text(velko::app_config(), "<root><test count=\"many\"/></root>"));
    EXPECT_EQ(domain_error_text([] { velko::app_config().load_values(); }), "Cannot convert value to Int");
    // The log tells the player's support which file and setting to mend.
    EXPECT_NE(log_text().find("in.cfg.xml': the setting 'test/@count' cannot be read: Cannot convert value to Int"),
              std::string::npos)
        << log_text();
}

// ---- Settings kept between changes -------------------------------------------------------

// A setting asked for on every draw is read from its store only after a change of either store, and
// always answers what the store's own get answers at that moment, whichever way the store changed.
TEST_F(ConfigStoreTest, ASettingKeptBetweenChangesFollowsEveryChangeOfTheStores)
{
    // Each setting takes the accessor of its store, a key and a default, so it can read the store
    // again whenever the change counter has moved.
    velko::SettingBetweenChanges<bool> kept(velko::user_config, "screen/@acceleration_3d", false);
    velko::SettingBetweenChanges<int> count(velko::app_config, "test/@count", 3);
    const auto expect_in_step = [&](const char* what) {
        EXPECT_EQ(kept.get(), velko::user_config().get<bool>("screen/@acceleration_3d", false)) << what;
        EXPECT_EQ(count.get(), velko::app_config().get<int>("test/@count", 3)) << what;
        // Read now: current until the next change, and only as what was read.
        EXPECT_TRUE(kept.current_is(kept.get())) << what;
        // current_is compares with the cached value only, so a value it has not read never counts
        // as current.
        EXPECT_FALSE(kept.current_is(!kept.get())) << what;
    };
    // config_changes is a global counter that every change to either store raises.
    const std::uint64_t start = velko::config_changes();
    expect_in_step("nothing set: the defaults");
    EXPECT_EQ(velko::config_changes(), start) << "reading changes nothing";

    // Each entry changes a store by a different route: set on a missing or existing key, set on
    // the other store, writing through find, insert, clear, load and reset.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a missing key set", [] { velko::user_config().set<bool>("screen/@acceleration_3d", true); }},
        {"an existing key set", [] { velko::user_config().set<bool>("screen/@acceleration_3d", false); }},
        {"the other store set", [] { velko::app_config().set<int>("test/@count", 12); }},
        {"written through find", [] { velko::app_config().find("test/@count")->second = "40"; }},
        {"a key inserted before it", [] { velko::user_config().insert("screen/@acceleration_3d", "1"); }},
        {"cleared", [] { velko::app_config().clear(); }},
        {"loaded", [this] {
             ASSERT_TRUE(load_text(velko::user_config(), "<config><screen acceleration_3d=\"true\"/></config>"));
         }},
        {"reset", [] { velko::user_config().reset_for_tests(); }},
    };
    for (const auto& [what, change] : changes) {
        // Checks the cached values before the change.
        expect_in_step(what);  // kept from before the change
        const std::uint64_t before = velko::config_changes();
        change();
        EXPECT_GT(velko::config_changes(), before) << what;
        // After any change, neither value counts as current until get reads the store again, even
        // when the setting's own key did not change.
        EXPECT_FALSE(kept.current_is(false) || kept.current_is(true)) << what << ": to be read again";
        // Reading again must match the store's own get after the change.
        expect_in_step(what);
    }
}

} } // namespace
