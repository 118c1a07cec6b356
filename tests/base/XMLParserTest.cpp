/*
 * Tests the XML pull parser by writing small files into a temporary folder, opening each with
 * OpenFile and pulling items with NextItem until it returns false. Every item is turned into one
 * UTF-8 line by describe. Lists of those lines are compared with HasFailed, the error text, the
 * current line number and the file name. One table holds most cases: attributes, self-closing
 * tags, comments, text folding, entities, character references, errors and encodings. Further
 * tests cover edge values of UTF-8, surrogate pairs, files longer than one read block, files read
 * from an archive and from disk, and the states after a missing file, no open and a second open.
 */
#include "base/XMLParser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "base/StringUtils.h"
#include "base/PakInterface.h"
#include "framework/PakWriter.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::XMLItem;
using Zest::XMLParser;

// One item as text (UTF-8): "section:" when there is one, then <name [k=v]...>, </name>, 'text' or
// <?target|instruction?>.
std::string describe(const XMLItem& item)
{
    // Built in UTF-16 because every item field is a u16string, and converted to UTF-8 only at the
    // end, so the expected strings can be written as byte literals.
    std::u16string out;
    if (!item.mSection.empty())
        out += item.mSection + u":";
    switch (item.mKind) {
    case XMLItem::Start:
        out += u"<" + item.mValue;
        // Attributes are written in the container's own iteration order, so expected strings list
        // them in that order rather than in file order.
        for (const auto& [name, value] : item.mAttributes)
            out += u" [" + name + u"=" + value + u"]";
        out += u">";
        break;
    case XMLItem::End:
        out += u"</" + item.mValue + u">";
        break;
    case XMLItem::Text:
        out += u"'" + item.mValue + u"'";
        break;
    case XMLItem::Instruction:
        out += u"<?" + item.mValue + u"|" + item.mInstruction + u"?>";
        break;
    default:
        // An unknown kind still yields a readable line holding its number, so a comparison failure
        // shows it instead of hiding it.
        out += u"kind " + velko::wide_string(std::to_string(item.mKind));
        break;
    }
    return velko::utf16_to_utf8(out);
}

// Builds a UTF-16 file image: the byte order mark for the chosen order, then two bytes per code
// unit. For example, 'a' (0x0061) becomes 61 00 when little-endian and 00 61 when big-endian.
// Characters outside the first plane are already two surrogate units in a u16string, so they come
// out as four bytes.
std::string utf16(const std::u16string& text, bool big_endian)
{
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

// Prefixing this mark makes the parser read UTF-8. Without it each byte is taken as one character,
// as the "UTF-8 without a mark reads bytes" case shows.
const std::string bom = "\xEF\xBB\xBF";

struct ParseCase {
    const char* name;
    std::string file;
    std::vector<std::string> items;
    std::string error;  // empty: a clean end
    int line;           // the line number once reading stopped
};

class XMLParserTest : public test_support::TempFolderTest {
protected:
    // Every item up to the end, described.
    static std::vector<std::string> read_all(XMLParser& parser)
    {
        std::vector<std::string> items;
        XMLItem item;
        while (parser.NextItem(&item)) {
            items.push_back(describe(item));
            // Stops after 10001 items, so a parser that keeps returning items still lets the test
            // end and fail on the comparison.
            if (items.size() > 10000)
                break;
        }
        return items;
    }

    // Writes the file, opens it and reads the item after its first start tag (the text inside it).
    void open_and_skip_start(XMLParser& parser, const std::string& name, const std::string& content,
                             XMLItem& item)
    {
        // The first NextItem returns the start tag and the second returns what follows it. The
        // ASSERTs only leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // the test as well.
        const std::string path = work_path(name);
        write_file(path, content);
        ASSERT_TRUE(parser.OpenFile(path));
        ASSERT_TRUE(parser.NextItem(&item));
        ASSERT_TRUE(parser.NextItem(&item));
    }
};

TEST_F(XMLParserTest, ReadsEveryCaseOfTheTable)
{
    // Some rows show rules that are not plain XML. Only double quotes delimit a value, so c='x y'
    // becomes c='x plus a valueless y'. A value ending in a slash closes its tag and loses the
    // slash. A comment needs whitespace after "<!--". Text inside double quotes runs past tags,
    // and a lone quote runs to the end of the file. Entities are decoded once. A character
    // reference must be nonzero, must not be a surrogate or FFFF, and must not exceed 10FFFF.
    const std::vector<ParseCase> cases = {
        // Attribute forms.
        {"unquoted and quoted values", R"(<a b=1 c="x y"></a>)", {"<a [b=1] [c=x y]>", "a:</a>"}, "", 1},
        {"single quotes are ordinary", "<a b=1 c='x y'></a>", {"<a [b=1] [c='x] [y'=]>", "a:</a>"}, "", 1},
        {"spaces around the equals sign", R"(<a b = "1" c= 2 d ="3"/>)", {"<a [b=1] [c=2] [d=3]>", "a:</a>"}, "", 1},
        {"equals sign inside quotes is kept", R"(<a href="page?x=1&amp;y=2"/>)",
         {"<a [href=page?x=1&y=2]>", "a:</a>"}, "", 1},
        {"repeated attribute keeps the last", "<a k=1 k=2 k=3></a>", {"<a [k=3]>", "a:</a>"}, "", 1},
        {"quoted value keeps its line feed", "<a b=\"1\n2\"/>", {"<a [b=1\n2]>", "a:</a>"}, "", 2},
        {"control character inside quotes", "<a b=\"\x01\"/>", {"<a [b=\x01]>", "a:</a>"}, "", 1},

        // Self-closing forms.
        {"slash after the name", "<a/>", {"<a>", "a:</a>"}, "", 1},
        {"slash after a space", "<a />", {"<a>", "a:</a>"}, "", 1},
        {"slash after the last quoted value", R"(<img src="pic.png"/>)", {"<img [src=pic.png]>", "img:</img>"}, "", 1},
        {"slash after an attribute and a space", R"(<img src="pic.png" />)", {"<img [src=pic.png]>", "img:</img>"},
         "", 1},
        {"folder value ending in a slash closes the tag", R"(<r><dir path="data/"><x/></r>)",
         {"<r>", "r:<dir [path=data]>", "r/dir:</dir>", "r:<x>", "r/x:</x>", "r:</r>"}, "", 1},
        {"valueless attribute before the slash", "<a b/></a>", {"<a [b/=]>", "a:</a>"}, "", 1},
        {"nesting gives the section paths", "<a><b><c/></b></a>",
         {"<a>", "a:<b>", "a/b:<c>", "a/b/c:</c>", "a/b:</b>", "a:</a>"}, "", 1},

        // Comments and instructions.
        {"comment with a space after the opening", "<a><!-- note --><b/></a>", {"<a>", "a:<b>", "a/b:</b>", "a:</a>"},
         "", 1},
        {"comment with a line feed after the opening", "<a><!--\n<b>\n--></a>", {"<a>", "a:</a>"}, "", 3},
        {"comment without whitespace is a start tag", "<a><!--x--></a>", {"<a>", "a:<!--x-->"},
         "End 'a' Doesn't Match Start '!--x--'", 1},
        {"declaration is an instruction", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a/>",
         {"<?xml| version=\"1.0\" encoding=\"utf-8\"?>", "<a>", "a:</a>"}, "", 2},

        // Text.
        {"text whitespace folds", "<a>  two \t\r\n  words  </a>", {"<a>", "a:'two words'", "a:</a>"}, "", 2},
        {"quoted text runs past tags", "<a>say \"x  <b> y\" end</a>", {"<a>", "a:'say \"x  <b> y\" end'", "a:</a>"},
         "", 1},
        {"a lone double quote runs to the end", "<a>it\"s</a>\n", {"<a>"}, "Unexpected End of File", 2},
        {"trailing whitespace ends cleanly", "<a/>\n\n  ", {"<a>", "a:</a>"}, "", 3},
        {"trailing text ends badly", "<a></a>tail", {"<a>", "a:</a>"}, "Unexpected End of File", 1},

        // Entities: one pass.
        {"entities decode once", R"(<a b="&amp;lt;" c="&#65;" d="&amp;#65;">&lt;&gt;&quot;&apos;&nbsp;&cr;&x</a>)",
         {"<a [b=&lt;] [c=A] [d=&#65;]>", "a:'<>\"' \n&x'", "a:</a>"}, "", 1},

        // Character references give their character whatever the file's encoding; one outside
        // Windows-1251 is kept as the character itself, as it would be written out in UTF-8.
        {"decimal and hexadecimal references", bom + "<a t=\"&#1055;&#x440;&#X438;\xD0\xB2&#x0435;&#1090;\"/>",
         {"<a [t=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82]>", "a:</a>"}, "", 1},
        {"references in an 8-bit file", R"(<a>&#1046;&#xE9;</a>)", {"<a>", "a:'\xD0\x96\xC3\xA9'", "a:</a>"}, "", 1},
        {"references outside Windows-1251", R"(<a>&#x4E2D;&#128512;&#x10FFFF;</a>)",
         {"<a>", "a:'\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF'", "a:</a>"}, "", 1},
        {"reference in a name", R"(<a &#x62;=1 c="&#x22;"/>)", {"<a [b=1] [c=\"]>", "a:</a>"}, "", 1},

        // Errors with their lines.
        {"less-than inside a tag", "<a>\n<b\n<c>", {"<a>"}, "Unexpected '<'", 3},
        {"greater-than outside tags", "<a>\n>", {"<a>"}, "Unexpected '>'", 2},
        {"greater-than inside text", "<a>x > y</a>", {"<a>"}, "Unexpected '>'", 1},
        {"end tag at top level", "\n\n</a>", {}, "Unexpected End", 3},
        {"mismatched end tag", "<a>\n</b>", {"<a>"}, "End 'b' Doesn't Match Start 'a'", 2},
        {"slash inside an end tag name", "<a><b></a/b>", {"<a>", "a:<b>"}, "End 'a/b' Doesn't Match Start 'b'", 1},
        {"control character outside quotes", "<a>\n\x01</a>", {"<a>"}, "Illegal Character", 2},
        {"unfinished tag", "<a b=\"1\"\n", {}, "Unexpected End of File", 2},
        {"unfinished comment", "<!-- x", {}, "Unexpected End of File", 1},
        {"unfinished instruction", "<?xml x", {}, "Unexpected End of File", 1},
        {"reference without digits", "<a>\n<b c=\"&#;\"/></a>", {"<a>"}, "Bad Character Reference '&#;'", 2},
        {"hexadecimal reference without digits", "<a>\n<b c=\"&#x;\"/></a>", {"<a>"},
         "Bad Character Reference '&#x;'", 2},
        {"reference without its semicolon", "<a>\n<b c=\"&#65\"/></a>", {"<a>"}, "Bad Character Reference '&#65'", 2},
        {"reference with a stray character", "<a>\n<b c=\"&#6a; x\" d=1/></a>", {"<a>"},
         "Bad Character Reference '&#6a;'", 2},
        {"reference to character zero", "<a>\n<b c=\"&#0;\"/></a>", {"<a>"}, "Bad Character Reference '&#0;'", 2},
        {"reference to a surrogate", "<a>\n<b c=\"&#xD800;\"/></a>", {"<a>"}, "Bad Character Reference '&#xD800;'", 2},
        {"reference to FFFF", "<a>\n<b c=\"&#65535;\"/></a>", {"<a>"}, "Bad Character Reference '&#65535;'", 2},
        {"reference beyond 10FFFF", "<a>\n<b c=\"&#x110000;\"/></a>", {"<a>"},
         "Bad Character Reference '&#x110000;'", 2},
        {"reference that would wrap 32 bits", "<a>\n<b c=\"&#x100000041;\"/></a>", {"<a>"},
         "Bad Character Reference '&#x100000041;'", 2},
        {"bad reference in text", "<a>\nx &#-1; y</a>", {"<a>"}, "Bad Character Reference '&#-1;'", 2},

        // Encodings.
        {"8-bit byte widens without a code page", "<a>\xE9</a>", {"<a>", "a:'\xC3\xA9'", "a:</a>"}, "", 1},
        {"UTF-8 without a mark reads bytes", "<a>\xC3\xA9</a>", {"<a>", "a:'\xC3\x83\xC2\xA9'", "a:</a>"}, "", 1},
        {"UTF-8 with a mark", bom + "<a>\xC3\xA9</a>", {"<a>", "a:'\xC3\xA9'", "a:</a>"}, "", 1},
        {"UTF-8 Cyrillic name and value", bom + "<\xD0\xB8 \xD0\xBA=\"\xD1\x8F\"/>",
         {"<\xD0\xB8 [\xD0\xBA=\xD1\x8F]>", "\xD0\xB8:</\xD0\xB8>"}, "", 1},
        {"UTF-16 little-endian", utf16(u"<a k=\"\u00E9\">\u0416</a>\n", false),
         {"<a [k=\xC3\xA9]>", "a:'\xD0\x96'", "a:</a>"}, "", 2},
        {"UTF-16 big-endian", utf16(u"<a k=\"\u00E9\">\u0416</a>\n", true),
         {"<a [k=\xC3\xA9]>", "a:'\xD0\x96'", "a:</a>"}, "", 2},
        {"UTF-16 unit holding the bytes 0D 0A", utf16(u"<a>\u0A0D</a>", false), {"<a>", "a:'\xE0\xA8\x8D'", "a:</a>"},
         "", 1},
        {"UTF-8 surrogate pair", bom + "<a>\xF0\x9F\x98\x80!</a>", {"<a>", "a:'\xF0\x9F\x98\x80!'", "a:</a>"}, "", 1},
        {"UTF-16 surrogate pair", utf16(u"<a>\U0001F600!</a>", false), {"<a>", "a:'\xF0\x9F\x98\x80!'", "a:</a>"},
         "", 1},
        {"UTF-8 encoded surrogate is illegal", bom + "<a/>\xED\xA0\x80", {"<a>", "a:</a>"}, "Illegal Character", 1},
        {"UTF-8 overlong form is illegal", bom + "<a/>\xC0\xAF", {"<a>", "a:</a>"}, "Illegal Character", 1},
        {"UTF-8 cut sequence is illegal", bom + "<a/>\xE2\x82", {"<a>", "a:</a>"}, "Illegal Character", 1},
        {"illegal sequence inside an item", bom + "<a b=\"\xFF\"/>", {}, "Unexpected End of File", 1},
        {"UTF-16 lone high surrogate", utf16(u"<a/>", false) + std::string("\x00\xD8x\x00", 4), {"<a>", "a:</a>"},
         "Illegal Character", 1},
        {"UTF-16 lone low surrogate", utf16(u"<a/>", false) + std::string("\x00\xDC", 2), {"<a>", "a:</a>"},
         "Illegal Character", 1},
        {"UTF-16 high surrogate at the end", utf16(u"<a/>", false) + std::string("\x00\xD8", 2), {"<a>", "a:</a>"},
         "Illegal Character", 1},
        {"UTF-16 odd last byte is the end", utf16(u"<a/>", false) + "x", {"<a>", "a:</a>"}, "", 1},
        {"UTF-16 mark only", utf16(u"", true), {}, "", 1},
    };

    // Each case gets its own file named by its index, so a failing case can be found among the
    // files left on disk.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ParseCase& test = cases[i];
        SCOPED_TRACE(test.name);
        const std::string path = work_path("case" + std::to_string(i) + ".xml");
        write_file(path, test.file);

        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(path));
        // The line counter starts at 1 as soon as the file opens, before any item is read.
        EXPECT_EQ(parser.GetCurrentLineNum(), 1);
        EXPECT_EQ(read_all(parser), test.items);
        // A clean end and a failure both make NextItem return false. Only HasFailed and the error
        // text tell them apart.
        EXPECT_EQ(parser.HasFailed(), !test.error.empty());
        EXPECT_EQ(velko::utf16_to_utf8(parser.GetErrorText()), test.error);
        EXPECT_EQ(parser.GetCurrentLineNum(), test.line);
        // The name given to OpenFile is reported back unchanged.
        EXPECT_EQ(parser.GetFileName(), path);
    }
}

// Only the values D800-DFFF, FFFE and FFFF are illegal; forms of up to five bytes are read. A value
// beyond what UTF-16 holds arrives as the replacement character, and reading goes on after it.
TEST_F(XMLParserTest, Utf8ValuesAtTheEdgesOfTheForms)
{
    struct Utf8Case {
        const char* name;
        std::string bytes;
        // An empty expected value marks a sequence that is illegal, since no legal sequence
        // delivers nothing.
        std::u16string delivered;  // empty: the sequence is illegal
    };
    const std::vector<Utf8Case> cases = {
        {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"first after the surrogates", "\xEE\x80\x80", u"\uE000"},
        {"the replacement character itself", "\xEF\xBF\xBD", u"\uFFFD"},
        {"last value UTF-16 holds", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"FFFE beyond the first plane", "\xF0\x9F\xBF\xBE", u"\U0001FFFE"},
        {"four bytes just beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"four bytes at their top", "\xF7\xBF\xBF\xBF", u"\uFFFD"},
        {"five bytes at their bottom", "\xF8\x88\x80\x80\x80", u"\uFFFD"},
        {"five bytes at their top", "\xFB\xBF\xBF\xBF\xBF", u"\uFFFD"},
        {"last surrogate", "\xED\xBF\xBF", u""},
        {"FFFE", "\xEF\xBF\xBE", u""},
        {"FFFF", "\xEF\xBF\xBF", u""},
        {"five bytes overlong", "\xF8\x87\xBF\xBF\xBF", u""},
        {"five bytes cut short", "\xF8\x88\x80\x80", u""},
        // The forms end at five bytes: a lead byte 1111110x starts none.
        {"six bytes", "\xFC\x84\x80\x80\x80\x80", u""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Utf8Case& test = cases[i];
        SCOPED_TRACE(test.name);
        const std::string path = work_path("utf8-" + std::to_string(i) + ".xml");
        XMLParser parser;
        XMLItem item;
        // An illegal sequence is placed between two top-level elements: reading stops there with
        // the error, and b is never returned.
        if (test.delivered.empty()) {
            write_file(path, bom + "<a/>" + test.bytes + "<b/>");
            ASSERT_TRUE(parser.OpenFile(path));
            EXPECT_EQ(read_all(parser), (std::vector<std::string>{"<a>", "a:</a>"}));
            EXPECT_EQ(velko::utf16_to_utf8(parser.GetErrorText()), "Illegal Character");
            continue;
        }
        // A legal sequence is placed both in an attribute value and in text, with x and y around
        // it. This shows its neighbours survive and that reading goes on to the following b
        // element.
        write_file(path, bom + "<a k=\"x" + test.bytes + "y\">x" + test.bytes + "y</a><b/>");
        ASSERT_TRUE(parser.OpenFile(path));
        const std::u16string expected = u"x" + test.delivered + u"y";
        ASSERT_TRUE(parser.NextItem(&item));
        EXPECT_EQ(item.mAttributes, (std::map<std::u16string, std::u16string>{{u"k", expected}}));
        ASSERT_TRUE(parser.NextItem(&item));
        EXPECT_EQ(item.mKind, XMLItem::Text);
        EXPECT_TRUE(item.mValue == expected);
        // The remaining items, without error, show that the parser resynchronised after the
        // decoded value.
        EXPECT_EQ(read_all(parser), (std::vector<std::string>{"a:</a>", "<b>", "b:</b>"}));
        EXPECT_FALSE(parser.HasFailed()) << velko::utf16_to_utf8(parser.GetErrorText());
    }
}

TEST_F(XMLParserTest, SurrogatePairArrivesAsTwoUnits)
{
    // UTF-8 with a mark and big-endian UTF-16 must give the same result for one character beyond
    // the first plane.
    for (const std::string& file : {bom + "<a>\xF0\x9F\x98\x80</a>", utf16(u"<a>\U0001F600</a>", true)}) {
        XMLParser parser;
        XMLItem item;
        ASSERT_NO_FATAL_FAILURE(open_and_skip_start(parser, "pair.xml", file, item));
        EXPECT_EQ(item.mKind, XMLItem::Text);
        // The character is delivered as its high and low surrogate units, not as a single value.
        EXPECT_EQ(item.mValue, std::u16string(u"\xD83D\xDE00"));
    }
}

// Files larger than one block of the reader, with characters cut by the block edges.
TEST_F(XMLParserTest, LongFilesReadAcrossBlocks)
{
    // Each round adds a two-byte and a four-byte UTF-8 character: 6 bytes per round, 18000 bytes
    // in all. In UTF-16 each round is three units, also 18000 bytes. The mix of lengths makes some
    // characters straddle the reader's block edges.
    std::u16string text;
    std::string utf8_body;
    for (int i = 0; i < 3000; ++i) {
        text += u"\u00E9\U0001F600";
        utf8_body += "\xC3\xA9\xF0\x9F\x98\x80";
    }
    // The two UTF-8 files differ by one byte in the tag name. This shifts every body character by
    // one byte, so the block edges cut different characters.
    const std::vector<std::string> files = {
        bom + "<ab>" + utf8_body + "</ab>",
        bom + "<abc>" + utf8_body + "</abc>",
        utf16(u"<ab>" + text + u"</ab>", false),
        utf16(u"<ab>" + text + u"</ab>", true),
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        XMLParser parser;
        XMLItem item;
        ASSERT_NO_FATAL_FAILURE(open_and_skip_start(parser, "long.xml", files[i], item));
        EXPECT_EQ(item.mKind, XMLItem::Text);
        EXPECT_TRUE(item.mValue == text);
        ASSERT_TRUE(parser.NextItem(&item));
        EXPECT_EQ(item.mKind, XMLItem::End);
        // After the end tag the file is finished, so NextItem returns false without a failure.
        EXPECT_FALSE(parser.NextItem(&item));
        EXPECT_FALSE(parser.HasFailed()) << velko::utf16_to_utf8(parser.GetErrorText());
    }
}

// The disk is read in binary as the archive is: carriage returns inside quotes stay, and UTF-16
// units are never cut by a line-end translation.
TEST_F(XMLParserTest, ArchivedFilesReadAsOnDisk)
{
    // The UTF-16 rows hold the units 0A0D and 0D0A, whose bytes are a carriage return and a line
    // feed in some order. A text-mode line-end translation would break those units.
    const std::vector<std::string> contents = {
        "<a b=\"1\r\n2\">x\r\ny</a>\r\n",
        utf16(u"<a b=\"\u0A0D\r\n\">\u0D0A\u0A0D</a>\r\n", false),
        utf16(u"<a b=\"\u0A0D\r\n\">\u0D0A\u0A0D</a>\r\n", true),
    };
    std::vector<pak_test::PakWriterEntry> entries;
    for (std::size_t i = 0; i < contents.size(); ++i)
        entries.push_back({"xmlparsertest\\case" + std::to_string(i) + ".xml", contents[i]});
    const std::string archive = work_path("test.pak");
    pak_test::write_pak(archive, entries);
    // Registering the archive with the shared interface is what lets OpenFile find the relative
    // "xmlparsertest/..." paths below.
    ASSERT_TRUE(Zest::GetSharedPakInterface()->AddPakFile(archive));

    // A CR LF inside quotes is kept, while in text it folds with the other whitespace into one
    // space.
    const std::vector<std::vector<std::string>> expected = {
        {"<a [b=1\r\n2]>", "a:'x y'", "a:</a>"},
        {"<a [b=\xE0\xA8\x8D\r\n]>", "a:'\xE0\xB4\x8A\xE0\xA8\x8D'", "a:</a>"},
        {"<a [b=\xE0\xA8\x8D\r\n]>", "a:'\xE0\xB4\x8A\xE0\xA8\x8D'", "a:</a>"},
    };
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string disk = work_path("disk" + std::to_string(i) + ".xml");
        write_file(disk, contents[i]);
        for (const std::string& path : {disk, "xmlparsertest/case" + std::to_string(i) + ".xml"}) {
            XMLParser parser;
            ASSERT_TRUE(parser.OpenFile(path)) << path;
            EXPECT_EQ(read_all(parser), expected[i]) << path;
            EXPECT_FALSE(parser.HasFailed()) << path;
            EXPECT_EQ(parser.GetCurrentLineNum(), i == 0 ? 4 : 3) << path;
        }
    }
}

TEST_F(XMLParserTest, MissingFileFailsWithItsNameAndLineZero)
{
    const std::string path = work_path("missing.xml");
    XMLParser parser;
    // A failed open sets the failure at once, names the path in the error text and leaves the line
    // count at 0.
    EXPECT_FALSE(parser.OpenFile(path));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(velko::utf16_to_utf8(parser.GetErrorText()), "Unable to open file " + path);
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);

    XMLItem item;
    // Later reads keep failing rather than acting as a fresh, empty parser.
    EXPECT_FALSE(parser.NextItem(&item));
    EXPECT_TRUE(parser.HasFailed());
}

TEST_F(XMLParserTest, UnopenedParserEndsAtOnceWithoutError)
{
    XMLParser parser;
    XMLItem item;
    // With no file, NextItem ends at once and leaves no error and a line count of 0.
    EXPECT_FALSE(parser.NextItem(&item));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_TRUE(parser.GetErrorText().empty());
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
}

TEST_F(XMLParserTest, SecondOpenStartsAfresh)
{
    const std::string broken = work_path("broken.xml");
    const std::string good = work_path("good.xml");
    write_file(broken, "<a>\n</b>");
    write_file(good, "<c/>");

    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(broken));
    XMLItem item;
    // Draining the broken file stops at its mismatched end tag and leaves the parser failed.
    while (parser.NextItem(&item)) {
    }
    ASSERT_TRUE(parser.HasFailed());

    // Opening again clears the failure and the error text, and reading starts from the new file.
    ASSERT_TRUE(parser.OpenFile(good));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_TRUE(parser.GetErrorText().empty());
    EXPECT_EQ(read_all(parser), (std::vector<std::string>{"<c>", "c:</c>"}));
    EXPECT_FALSE(parser.HasFailed());
}

} } // namespace
