/*
 * Tests XmlNodeReader, which loads an XML file into a tree of shared Node pointers with sorted
 * attributes. In that tree, names are narrowed to Windows-1251 bytes while values and text stay
 * UTF-16. describe turns a tree into one line, and the tests check it together with whole, which
 * reports whether reading reached the end with every element closed. Other tests cover path
 * lookups with either slash, set_attribute and find_or_create building paths, split_node_path,
 * reloads and failed loads. The last test shows that a very deep tree loads and is freed, and that
 * a node held outside outlives its document.
 */
#include "base/XmlNodeReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::fenwix::xml;

// A tree as text (UTF-8 for names and values): name[attr=value,...]'text'(children...), siblings
// separated by spaces.
std::string describe(const std::vector<NodePtr>& nodes)
{
    // Recurses once per level of children. Names are converted back from Windows-1251, and values
    // and text from UTF-16, so expectations are plain UTF-8.
    std::string out;
    for (const NodePtr& node : nodes) {
        if (!out.empty())
            out += ' ';
        out += velko::cp1251_to_utf8(node->name());
        // Appended piece by piece: prepending to a temporary string trips a false -Wrestrict in GCC 12.
        const char* separator = "[";
        for (const auto& [name, attribute] : node->attributes()) {
            // Each attribute is keyed by its own name, so the map key and the stored name must
            // agree.
            EXPECT_EQ(name, attribute.name());
            out += separator;
            out += velko::cp1251_to_utf8(name);
            out += '=';
            out += velko::utf16_to_utf8(attribute.value());
            separator = ",";
        }
        // The bracket is closed only when at least one attribute opened it.
        if (!node->attributes().empty())
            out += ']';
        if (!node->text().empty()) {
            out += '\'';
            out += velko::utf16_to_utf8(node->text());
            out += '\'';
        }
        if (!node->children().empty()) {
            out += '(';
            out += describe(node->children());
            out += ')';
        }
    }
    return out;
}

class XmlNodeReaderTest : public test_support::TempFolderTest {
protected:
    std::string file(const std::string& content)
    {
        // The counter gives every call a new file name, so cases in one test never overwrite each
        // other.
        const std::string path = work_path("doc" + std::to_string(m_count++) + ".xml");
        write_file(path, content);
        return path;
    }

    int m_count = 0;
};

TEST_F(XmlNodeReaderTest, LoadsTreesOfTheTable)
{
    struct Case {
        const char* name;
        std::string content;
        std::string tree;
        // False when a syntax error stopped reading or the file ended with elements still open.
        bool whole;  // read to its end, every element closed
    };
    // Later text replaces earlier text of the same element, so "first" is lost. After an error,
    // the tree read so far is kept.
    const std::vector<Case> cases = {
        {"attributes sorted by name", R"(<r b="2" a="1"><c x="y"/></r>)", "r[a=1,b=2](c[x=y])", true},
        {"comments and instructions leave no trace",
         "<?xml version=\"1.0\"?>\n<!-- top --><r><?pi x?><!-- c --><a k=\"1\"/><!-- d --></r>", "r(a[k=1])", true},
        {"the last text chunk stays", "<r>first<c/>last</r>", "r'last'(c)", true},
        {"text of nested elements", "<r><a>one</a><b>two</b></r>", "r(a'one' b'two')", true},
        {"siblings of one name stay in order", R"(<r><a k="1"/><a k="2"/></r>)", "r(a[k=1] a[k=2])", true},
        {"several top-level elements", "<a/><b/>", "a b", true},
        {"text at top level is ignored", "x<a/>", "a", true},
        {"a syntax error keeps what was read", R"(<r><a k="1"><b/></r><z/>)", "r(a[k=1](b))", false},
        {"an element cut off by the end is kept", "<r><a><b>t</b>", "r(a(b't'))", false},
        {"a stray end tag ends the reading", "<a/></b><c/>", "a", false},
        {"names narrow to Windows-1251", "\xEF\xBB\xBF<\xD0\xB8\xD0\xBC\xD1\x8F \xD0\xBA=\"\xD0\x96\"/>",
         "\xD0\xB8\xD0\xBC\xD1\x8F[\xD0\xBA=\xD0\x96]", true},
        {"empty file", "", "", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        XmlNodeReader document;
        // load returns true even when whole is false, so its result only tells whether the file
        // could be read.
        EXPECT_TRUE(document.load(file(test.content)));
        EXPECT_EQ(describe(document.nodes()), test.tree);
        EXPECT_EQ(document.whole(), test.whole);
    }
}

TEST_F(XmlNodeReaderTest, NarrowNamesAreWindows1251Bytes)
{
    XmlNodeReader document(file("\xEF\xBB\xBF<\xD0\xB8 \xD0\xBA=\"1\"/>"));
    ASSERT_EQ(document.nodes().size(), 1u);
    // A UTF-8 name arrives as its Windows-1251 byte, and attribute and node look names up by those
    // same bytes.
    EXPECT_EQ(document.nodes()[0]->name(), "\xE8");
    EXPECT_NE(document.nodes()[0]->attribute("\xEA"), nullptr);
    EXPECT_NE(document.node("\xE8"), nullptr);
}

TEST_F(XmlNodeReaderTest, AnswersPathQueriesOfTheTable)
{
    const XmlNodeReader document(file(R"(<r>
        <a k="first" n="  -42x">
            <b k="deep"/>
        </a>
        <a k="second"><c k="other"/></a>
        <Mixed k="case"/>
    </r>)"));

    struct Case {
        const char* path;
        const char* attribute;
        std::optional<std::u16string> value;  // none: the lookup fails
    };
    // Either slash separates pieces. Names are case-sensitive, and only the first sibling with a
    // matching name is searched. A path must start at a top-level element and must contain no
    // empty piece.
    const std::vector<Case> cases = {
        {"r/a", "k", u"first"},
        {"r\\a", "k", u"first"},
        {"r/a/b", "k", u"deep"},
        {"r\\a/b", "k", u"deep"},
        {"r/a/c", "k", std::nullopt},  // only the first a is searched
        {"r/Mixed", "k", u"case"},
        {"r/mixed", "k", std::nullopt},
        {"r/a", "missing", std::nullopt},
        {"r/x", "k", std::nullopt},
        {"r//a", "k", std::nullopt},
        {"/r/a", "k", std::nullopt},
        {"r/a/", "k", std::nullopt},
        {"", "k", std::nullopt},
        {"a", "k", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.path) + " @" + test.attribute);
        // Preset so that a failed lookup can be seen to leave the output unchanged.
        std::u16string out = u"untouched";
        EXPECT_EQ(document.read_attribute(test.path, test.attribute, out), test.value.has_value());
        EXPECT_EQ(out, test.value.value_or(u"untouched"));
        const NodePtr node = document.node(test.path);
        if (test.value) {
            ASSERT_NE(node, nullptr);
            ASSERT_NE(node->attribute(test.attribute), nullptr);
            EXPECT_EQ(node->attribute(test.attribute)->value(), *test.value);
        }
    }

    const Attribute* number = document.node("r/a")->attribute("n");
    ASSERT_NE(number, nullptr);
    // "  -42x" reads as -42: leading spaces are skipped, and reading stops at the first non-digit.
    // A value with no leading number gives 0.
    EXPECT_EQ(number->int_value(), -42);
    EXPECT_EQ(Attribute("x", u"abc").int_value(), 0);
    // An attribute built from a name alone has an empty value.
    EXPECT_EQ(Attribute("x").value(), u"");
}

TEST_F(XmlNodeReaderTest, SetAttributeCreatesPathsAndKeepsExistingValues)
{
    XmlNodeReader document(file(R"(<r><a k="1"/></r>)"));

    // Missing elements along the path are created, with mixed separators accepted, and the deepest
    // one is returned.
    const NodePtr created = document.set_attribute("r/b\\c", "v", u"new");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name(), "c");
    EXPECT_EQ(describe(document.nodes()), "r(a[k=1] b(c[v=new]))");

    // A second value for the same name is dropped.
    EXPECT_EQ(document.set_attribute("r/b/c", "v", u"other"), created);
    EXPECT_EQ(document.set_attribute("r/a", "k", u"2"), document.node("r/a"));
    EXPECT_EQ(describe(document.nodes()), "r(a[k=1] b(c[v=new]))");

    // Empty pieces are skipped; a new top-level element goes after the existing one.
    EXPECT_NE(document.set_attribute("/s//t/", "x", u"1"), nullptr);
    EXPECT_EQ(describe(document.nodes()), "r(a[k=1] b(c[v=new])) s(t[x=1])");
    // A path made only of separators names nothing, so nothing is created and nullptr is returned.
    EXPECT_EQ(document.set_attribute("//", "x", u"1"), nullptr);
    EXPECT_EQ(document.find_or_create(""), nullptr);
    EXPECT_EQ(describe(document.nodes()), "r(a[k=1] b(c[v=new])) s(t[x=1])");
}

TEST_F(XmlNodeReaderTest, SplitKeepsEmptyPieces)
{
    // Unlike set_attribute, splitting keeps empty pieces, so an empty path gives one empty piece.
    EXPECT_EQ(split_node_path(""), (std::vector<std::string>{""}));
    EXPECT_EQ(split_node_path("a\\b/c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(split_node_path("/a//b/"), (std::vector<std::string>{"", "a", "", "b", ""}));
}

TEST_F(XmlNodeReaderTest, FailedLoadsAndReloads)
{
    XmlNodeReader document(file("<a/>"));
    ASSERT_EQ(describe(document.nodes()), "a");
    // Holding a shared pointer keeps this node alive through the later reloads.
    const NodePtr kept = document.node("a");

    EXPECT_TRUE(document.load(file("<b/>")));
    EXPECT_EQ(describe(document.nodes()), "b");
    EXPECT_TRUE(document.whole());
    // A failed load clears the nodes read before and makes whole false.
    EXPECT_FALSE(document.load(work_path("missing.xml")));
    EXPECT_TRUE(document.nodes().empty());
    EXPECT_FALSE(document.whole());
    EXPECT_FALSE(document.load(""));

    // A node outlives its document.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name(), "a");

    // A bad path given to the constructor leaves an empty tree.
    EXPECT_TRUE(XmlNodeReader("").nodes().empty());
    EXPECT_TRUE(XmlNodeReader(work_path("missing.xml")).nodes().empty());
}

TEST_F(XmlNodeReaderTest, DeeplyNestedFileLoadsAndFreesWithoutRecursion)
{
    constexpr int depth = 100000;
    std::string content;
    // Each level takes 7 bytes ("<a>" and "</a>"), so 9 per level leaves room for the bottom
    // element.
    content.reserve(depth * 9);
    for (int i = 0; i < depth; ++i)
        content += "<a>";
    content += "<b k=\"bottom\"/>";
    for (int i = 0; i < depth; ++i)
        content += "</a>";
    const std::string path = file(content);

    NodePtr bottom;
    {
        XmlNodeReader document(path);
        ASSERT_EQ(document.nodes().size(), 1u);
        int levels = 0;
        NodePtr node = document.nodes()[0];
        // Descends while the single child is another "a". A count of exactly depth shows that no
        // level was lost or merged.
        while (node->name() == "a" && node->children().size() == 1) {
            ++levels;
            node = node->children()[0];
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(node->name(), "b");
        ASSERT_NE(node->attribute("k"), nullptr);
        EXPECT_EQ(node->attribute("k")->value(), u"bottom");
        bottom = node;
    }
    // The tree is gone; a node still held elsewhere is not.
    EXPECT_EQ(bottom.use_count(), 1);
    EXPECT_EQ(bottom->attribute("k")->value(), u"bottom");

    // Freeing goes deeper than loading can in a test's time: a hand-made chain of half a million
    // nodes. A subtree held from outside keeps its children when the rest of the chain goes.
    constexpr int chain = 500000;
    NodePtr middle;
    {
        // Only the root is held in scope. Every other node is owned by its parent's children
        // vector, so leaving the scope frees the whole chain except the half held through middle.
        auto root = std::make_shared<Node>();
        Node* last = root.get();
        for (int i = 1; i < chain; ++i) {
            auto child = std::make_shared<Node>();
            if (i == chain / 2)
                middle = child;
            // The raw pointer is taken before the move, because child is empty afterwards.
            Node* next = child.get();
            last->children().push_back(std::move(child));
            last = next;
        }
    }
    int below = 0;
    for (const Node* node = middle.get(); !node->children().empty(); node = node->children()[0].get())
        ++below;
    // With chain 500000, middle is node 250000, so 500000 - 250000 - 1 = 249999 nodes lie below
    // it.
    EXPECT_EQ(below, chain - chain / 2 - 1);
    // Releasing the last owner frees the remaining half chain here.
    middle.reset();
}

} } // namespace
