#include "base/XmlTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/XmlNodeReader.h"

#include "FreshLogTest.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::XmlTree;
using Values = XmlTree::Values;

// A document and every entry its tree should hold.
struct FlattenCase {
    const char* what;
    const char* text;
    Values values;
};

class XmlTreeTest : public test_support::FreshLogTest {
protected:
    template <std::size_t count>
    void expect_flattened(const FlattenCase (&cases)[count])
    {
        for (const FlattenCase& c : cases) {
            XmlTree tree;
            EXPECT_TRUE(load_text(tree, c.text)) << c.what;
            EXPECT_EQ(tree.values(), c.values) << c.what;
        }
    }

    bool load_text(XmlTree& tree, const std::string& text, const std::string& name = "tree.xml")
    {
        const std::string path = work_path(name);
        write_file(path, text);
        return tree.load(path.c_str());
    }

    static std::string domain_error_text(const std::function<void()>& action)
    {
        return test_support::error_text<std::domain_error>(action);
    }
};

TEST_F(XmlTreeTest, FlattensAttributesIntoKeys)
{
    const FlattenCase cases[] = {
        {"children below the root drop the root's name; the root's own attributes keep it",
         "<root version=\"3\"><level prize=\"100\"><plane0 dimensions=\"1024;768\"/></level></root>",
         {{"level/@prize", "100"}, {"level/plane0/@dimensions", "1024;768"}, {"root/@version", "3"}}},
        {"siblings of one name without a trailing dot collapse; the later value wins",
         "<root><a x=\"1\" y=\"2\"/><a x=\"3\" z=\"4\"/></root>",
         {{"a/@x", "3"}, {"a/@y", "2"}, {"a/@z", "4"}}},
        {"numbered elements count in document order; one without attributes is not counted",
         "<root><item. n=\"a\"/><item./><item. n=\"b\"/><item. n=\"c\"/></root>",
         {{"item.00001/@n", "a"}, {"item.00002/@n", "b"}, {"item.00003/@n", "c"}}},
        {"a numbered element inside a numbered one is keyed with its parent's number, counted per parent",
         "<root><item. id=\"1\"><sub. v=\"a\"/><sub. v=\"b\"/></item.>"
         "<item. id=\"2\"><sub. v=\"c\"/></item.></root>",
         {{"item.00001/@id", "1"},
          {"item.00001/sub.00001/@v", "a"},
          {"item.00001/sub.00002/@v", "b"},
          {"item.00002/@id", "2"},
          {"item.00002/sub.00001/@v", "c"}}},
        {"each path has its own counter",
         "<root><a><i. v=\"1\"/></a><b><i. v=\"2\"/></b><a><i. v=\"3\"/></a></root>",
         {{"a/i.00001/@v", "1"}, {"a/i.00002/@v", "3"}, {"b/i.00001/@v", "2"}}},
        {"a numbered parent without attributes gives no number to its children",
         "<root><list.><i. v=\"1\"/></list.></root>",
         {{"list./i.00001/@v", "1"}}},
        {"text, comments and elements without attributes leave nothing",
         "<?xml version=\"1.0\"?><!-- c --><data><empty/><t>words</t><a><b c=\"1\"/></a></data>",
         {{"a/b/@c", "1"}}},
        {"a syntax error keeps the entries read before it",
         "<root><a x=\"1\"/><b y=\"2\"/><c z=\"3\" <d w=\"4\"/></root>",
         {{"a/@x", "1"}, {"b/@y", "2"}}},
    };
    expect_flattened(cases);
}

// Ancestors appear in their descendants' keys by their names as the file writes them, each with its
// number, so that the count restarts under every numbered parent; the element's own name is decoded.
TEST_F(XmlTreeTest, NumberedAncestorsKeepTheirNumbersWhateverTheirNames)
{
    const FlattenCase cases[] = {
        {"a name holding an entity",
         "<r><x&amp;. k=\"1\"><y. v=\"1\"/><y. v=\"2\"/></x&amp;.><x&amp;. k=\"2\"><y. v=\"3\"/></x&amp;.></r>",
         {{"x&.00001/@k", "1"},
          {"x&amp;.00001/y.00001/@v", "1"},
          {"x&amp;.00001/y.00002/@v", "2"},
          {"x&.00002/@k", "2"},
          {"x&amp;.00002/y.00001/@v", "3"}}},
        // No entity decodes to "/"; the parser takes one written plainly in a start tag's name, and
        // its end tag closes at the last "/", so "</b.></a>" closes it. The path is the same as that of
        // b. inside a, whose count it shares.
        {"a name holding a slash",
         "<r><a/b. k=\"1\"><y. v=\"1\"/></b.></a><a/b. k=\"2\"><y. v=\"2\"/><y. v=\"3\"/></b.></a>"
         "<a><b. k=\"3\"><y. v=\"4\"/></b.></a></r>",
         {{"a/b.00001/@k", "1"},
          {"a/b.00001/y.00001/@v", "1"},
          {"a/b.00002/@k", "2"},
          {"a/b.00002/y.00001/@v", "2"},
          {"a/b.00002/y.00002/@v", "3"},
          {"a/b.00003/@k", "3"},
          {"a/b.00003/y.00001/@v", "4"}}},
        {"an unnumbered parent with an entity counts on across its elements",
         "<r><p&amp;q><i. v=\"1\"/></p&amp;q><p&amp;q><i. v=\"2\"/></p&amp;q></r>",
         {{"p&amp;q/i.00001/@v", "1"}, {"p&amp;q/i.00002/@v", "2"}}},
        {"a numbered root",
         "<r. k=\"1\"><i. v=\"1\"/></r.>",
         {{"r.00001/@k", "1"}, {"i.00001/@v", "1"}}},
    };
    expect_flattened(cases);
}

// Nothing on the way recurses, so depth costs no stack; past 10,000 levels (where the keys of a file
// with attributes all the way down already take hundreds of megabytes) the reading stops with a
// warning naming the file and line, keeping what it read.
TEST_F(XmlTreeTest, DeepFilesLoadUpToTheDepthLimit)
{
    constexpr int depth = 100000;
    constexpr int limit = 10000;
    const std::set<int> keyed = {2, 3, limit - 1, limit, limit + 1, depth};
    std::string text;
    Values expected;
    std::string path;  // the keys' path down to the current level, the root's name left out
    for (int level = 1; level <= depth; ++level) {
        const bool numbered = keyed.count(level) != 0;
        text += numbered ? "<a. at=\"" + std::to_string(level) + "\">\n" : std::string("<a>\n");
        if (level == 1 || level > limit)
            continue;
        const std::string name = numbered ? "a.00001" : "a";
        if (numbered)
            expected[path + name + "/@at"] = std::to_string(level);
        path += name + "/";
    }
    for (int level = depth; level >= 1; --level)
        text += keyed.count(level) ? "</a.>" : "</a>";

    XmlTree tree;
    ASSERT_TRUE(load_text(tree, text, "deep.xml"));
    EXPECT_EQ(tree.values().size(), 4u);
    EXPECT_TRUE(tree.values() == expected);
    EXPECT_NE(log_text().find(work_path("deep.xml") + "(" + std::to_string(limit + 1) +
                              "): elements nested more than 10000 deep"),
              std::string::npos)
        << log_text();
}

// Deep keys are each written once and put in after the last one when they sort there: a deep file
// whose attributes come in every order (keys before and after the last one put in, and a key given
// again) holds the same entries as its keys spelled out plainly.
TEST_F(XmlTreeTest, DeepNumberedFilesWithAttributesInAnyOrderHoldEveryKey)
{
    constexpr int depth = 300;
    std::string text = "<root>";
    Values expected;
    std::string path;  // down to the current level, the root's name left out
    for (int level = 1; level <= depth; ++level) {
        const std::string n = std::to_string(level);
        // An unnumbered sibling before the numbered element, holding a key given twice.
        text += "<s z=\"" + n + "\" z=\"again" + n + "\"/>";
        expected[path + "s/@z"] = "again" + n;
        text += "<e. z=\"" + n + "\" a=\"" + n + "\" m=\"" + n + "\">";
        path += "e.00001/";
        for (const char* attribute : {"z", "a", "m"})
            expected[path.substr(0, path.size() - 1) + "/@" + attribute] = n;
    }
    for (int level = depth; level >= 1; --level) {
        text += "</e.>";
        // A second numbered element after each closes: numbered 2 on its level.
        path.resize(path.size() - std::string("e.00001/").size());
        text += "<e. b=\"x\"/>";
        expected[path + "e.00002/@b"] = "x";
    }
    text += "</root>";

    XmlTree tree;
    ASSERT_TRUE(load_text(tree, text, "deep-any-order.xml"));
    EXPECT_EQ(tree.values().size(), expected.size());
    EXPECT_TRUE(tree.values() == expected);
}

// A UTF-8 character beyond what UTF-16 holds (five bytes, or four above U+10FFFF) is read like any
// other and narrows to "?", as characters without a Windows-1251 byte do; the rest of the file loads.
TEST_F(XmlTreeTest, CharactersBeyondUtf16LoadAsOthersDo)
{
    XmlTree tree;
    ASSERT_TRUE(load_text(tree, "\xEF\xBB\xBF<r><a v=\"x\xF8\x88\x80\x80\x80y\" w=\"\xF4\x90\x80\x80\"/>"
                                "<b v=\"\xD0\x96\xE2\x82\xAC\xE2\x82\xB9\"/><c v=\"end\"/></r>"));
    EXPECT_EQ(tree.values(), (Values{{"a/@v", "x?y"}, {"a/@w", "?"}, {"b/@v", "\xC6\x88?"}, {"c/@v", "end"}}));
}

TEST_F(XmlTreeTest, NumbersHaveAtLeastFiveDigits)
{
    std::string text = "<root>";
    for (int i = 0; i < 12; ++i)
        text += "<i. v=\"" + std::to_string(i + 1) + "\"/>";
    text += "</root>";
    XmlTree tree;
    ASSERT_TRUE(load_text(tree, text));
    EXPECT_EQ(tree.value_string("i.00012/@v"), "12");
    EXPECT_EQ(tree.value_string("i.00009/@v"), "9");
}

TEST_F(XmlTreeTest, ExistsOnlyForAttributeKeys)
{
    XmlTree tree;
    ASSERT_TRUE(load_text(tree, "<root><level prize=\"5\"/></root>"));
    EXPECT_TRUE(tree.exists("level/@prize"));
    EXPECT_TRUE(tree.exists(std::string("level/@prize")));
    EXPECT_FALSE(tree.exists("level"));
    EXPECT_FALSE(tree.exists(std::string("level")));
    EXPECT_FALSE(tree.exists("level/@Prize"));
    EXPECT_FALSE(tree.exists(nullptr));
}

TEST_F(XmlTreeTest, TypedGettersConvertOrGiveTheDefault)
{
    XmlTree tree;
    ASSERT_TRUE(load_text(tree, "<root><v b=\"1\" f=\"0.032\" i=\"-12\" u=\"4000000000\" s=\" text \""
                                " bad=\"yes\" half=\"4x\"/></root>"));
    EXPECT_EQ(tree.value_string("v/@s"), " text ");
    EXPECT_EQ(tree.value_string("v/@none"), "");
    EXPECT_EQ(tree.value_string("v/@none", "dflt"), "dflt");
    EXPECT_TRUE(tree.value_bool("v/@b", false));
    EXPECT_FALSE(tree.value_bool("v/@none", false));
    EXPECT_EQ(tree.value_float("v/@f", 1.0f), 0.032f);
    EXPECT_EQ(tree.value_float("v/@none", 1.5f), 1.5f);
    EXPECT_EQ(tree.get_int("v/@i", 0), -12);
    EXPECT_EQ(tree.get_int("v/@none", 9), 9);
    EXPECT_EQ(tree.get_uint("v/@u", 0u), 4000000000u);
    EXPECT_EQ(tree.get_uint("v/@none", 3u), 3u);

    EXPECT_EQ(domain_error_text([&] { tree.value_bool("v/@bad", true); }), "Cannot convert value to bool");
    EXPECT_EQ(domain_error_text([&] { tree.get_int("v/@half", 0); }), "Cannot convert value to Int");
    EXPECT_EQ(domain_error_text([&] { tree.get_uint("v/@i", 0u); }), "Cannot convert value to UInt");
    EXPECT_EQ(domain_error_text([&] { tree.value_float("v/@bad", 0.0f); }), "Cannot convert value to float");
}

TEST_F(XmlTreeTest, ASecondLoadStartsFromEmpty)
{
    XmlTree tree;
    ASSERT_TRUE(load_text(tree, "<root><first a=\"1\"/></root>", "one.xml"));
    ASSERT_TRUE(load_text(tree, "<root><second b=\"2\"/></root>", "two.xml"));
    EXPECT_EQ(tree.values(), (Values{{"second/@b", "2"}}));

    EXPECT_FALSE(tree.load(work_path("absent.xml").c_str()));
    EXPECT_TRUE(tree.values().empty());
    EXPECT_FALSE(tree.load(nullptr));
}

// A document as text, walked without recursion (a case nests past the tree's depth limit):
// name[attributes]'text' of each node in document order, with its depth.
std::string document_text(const velko::fenwix::xml::XmlNodeReader& document)
{
    std::string out;
    std::vector<std::pair<const velko::fenwix::xml::Node*, std::size_t>> pending;
    for (auto it = document.nodes().rbegin(); it != document.nodes().rend(); ++it)
        pending.emplace_back(it->get(), 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out += std::to_string(depth) + ":" + node->name() + "[";
        for (const auto& [name, attribute] : node->attributes())
            out += name + "=" + velko::utf16_to_utf8(attribute.value()) + ",";
        out += "]'" + velko::utf16_to_utf8(node->text()) + "' ";
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.emplace_back(it->get(), depth + 1);
    }
    return out;
}

// The log's lines from the file's name on, sorted (the order of the two readers' lines may differ).
std::vector<std::string> lines_naming(const std::string& log, const std::string& path)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(path);
        if (at != std::string::npos)
            found.push_back(line.substr(at));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// One parse for both the tree and the document gives each exactly what its own load gives, also
// where the two stop reading at different places (an end tag at top level, the tree's depth
// limit), and logs the same warnings naming the file and line.
TEST_F(XmlTreeTest, LoadWithTheDocumentGivesWhatTheirOwnLoadsGive)
{
    std::string deep;
    for (int level = 0; level < 10002; ++level)
        deep += "<a k=\"" + std::to_string(level) + "\">";
    deep += "<b/>";
    for (int level = 0; level < 10002; ++level)
        deep += "</a>";
    const std::pair<const char*, std::string> cases[] = {
        {"numbered elements, texts, entities and comments",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root v=\"1\"><item. n=\"a\">hello</item.><!-- c -->"
         "<item. n=\"b\"/><x amp=\"&amp;&lt;\"><y.z q=\"2\">text</y.z></x></root>"},
        {"several top-level elements", "<a x=\"1\"/><b y=\"2\"><c z=\"3\"/></b>"},
        {"a syntax error in the middle", "<root><a x=\"1\"/>\n<b y=2/><c z=\"3\"/></root>"},
        {"a bad character reference", "<root><a x=\"1\"/>\n\n<b y=\"&#xZZ;\"/></root>"},
        {"an end tag at top level, then more", "<a x=\"1\"/></b><c y=\"2\"/>"},
        {"an element left open", "<root><a x=\"1\"><b y=\"2\"/>"},
        {"nested past the tree's depth limit", deep},
        {"empty", ""},
    };
    int index = 0;
    for (const auto& [what, text] : cases) {
        const std::string path = work_path("both" + std::to_string(index++) + ".xml");
        write_file(path, text);
        const std::string log_before = log_text();
        XmlTree own_tree;
        const bool own_loaded = own_tree.load(path.c_str());
        velko::fenwix::xml::XmlNodeReader own_document;
        own_document.load(path);
        const std::string log_between = log_text();

        XmlTree tree;
        velko::fenwix::xml::XmlNodeReader document("");
        EXPECT_EQ(tree.load(path.c_str(), document), own_loaded) << what;
        EXPECT_TRUE(tree.values() == own_tree.values()) << what;
        EXPECT_EQ(document_text(document), document_text(own_document)) << what;
        EXPECT_EQ(document.whole(), own_document.whole()) << what;
        EXPECT_EQ(lines_naming(log_text().substr(log_between.size()), path),
                  lines_naming(log_between.substr(log_before.size()), path))
            << what;
    }

    // A file that cannot be opened gives neither.
    XmlTree tree;
    velko::fenwix::xml::XmlNodeReader document("");
    EXPECT_FALSE(tree.load(work_path("absent.xml").c_str(), document));
    EXPECT_TRUE(tree.values().empty());
    EXPECT_TRUE(document.nodes().empty());
}

} } // namespace
