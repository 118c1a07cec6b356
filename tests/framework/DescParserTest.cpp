/*
 * Tests DescParserW through a subclass that logs each command it runs and each error it reports,
 * together with the parser's current line number and command text at that moment. Tokenizing,
 * quote stripping and list copying are checked on strings. Resolving defines and converting values
 * to strings and numbers run against names set up by Define commands. Loading runs on files
 * written into a temporary work folder, as 8-bit text, as UTF-16 in both byte orders and from a
 * pak archive. Expected commands are compared as ElementToText strings, which write every list in
 * parentheses with ", " between values.
 */
#include "framework/text/DescParserW.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PakWriter.h"
#include "framework/app/CommonUtils.h"
#include "base/PakInterface.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::DataElement;
using Zest::DescParserW;
using Zest::ListDataElement;
using Zest::SingleDataElementW;

// Records every command and every error with the state at the time of the report. Knows three
// commands: "Define name value" stores the resolved value under the name, "Use args..." resolves its
// arguments, "Fail" fails without a message; every other command succeeds.
class RecordingParser : public DescParserW {
public:
    // One run of RunCommand; line and source let tests check which line a multi-line command is
    // given and how its text was gathered.
    struct Command {
        std::u16string text;  // ElementToText of the whole command
        int line = 0;
        std::u16string source;  // mCurrentLine while it ran
    };
    // One call of ReportError, with the same line and source captured, so an error can be traced
    // to the command that raised it.
    struct Error {
        std::u16string message;
        int line = 0;
        std::u16string source;
    };

    // Every command is recorded first, so one that fails still appears in mCommands. The name is
    // cast as a token: a command whose first value is a list is refused by the tokenizer with
    // Missing Command before it gets here.
    bool RunCommand(ListDataElement& params) override
    {
        mCommands.push_back({ElementToText(params), mCurrentLineNumber, mCurrentLine});
        const std::u16string name = static_cast<SingleDataElementW&>(params[0]).mText;
        if (name == u"Define") {
            ListDataElement value;
            ListDataElement rest;
            // The value goes into a one-element list so ResolveList handles it like any argument,
            // stripping quotes and replacing names; when ResolveList fails it has already reported
            // the error.
            rest.Add(params[2].Clone());
            if (!ResolveList(rest, value))
                return false;
            // The key is upper-cased, so later lookups match names written in any case, and a
            // second Define of the same name replaces its value.
            mDefines[Zest::WStringToUpper(static_cast<SingleDataElementW&>(params[1]).mText)] =
                std::move(value.mElements[0]);
            return true;
        }
        if (name == u"Use") {
            // Use only resolves its arguments and drops the result, so it fails exactly when
            // resolution fails: an unknown name or a value nested past the bound.
            ListDataElement args;
            for (std::size_t i = 1; i < params.Size(); ++i)
                args.Add(params[i].Clone());
            ListDataElement resolved;
            return ResolveList(args, resolved);
        }
        // Fail returns false without calling ReportError, so loading stops with mErrorText left
        // empty.
        return name != u"Fail";
    }

    bool ReportError(const std::u16string& message) override
    {
        // The base call still runs, so mErrorText holds the message as the tests expect, and its
        // result is passed on.
        mErrors.push_back({message, mCurrentLineNumber, mCurrentLine});
        return DescParserW::ReportError(message);
    }

    std::vector<std::u16string> CommandTexts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& command : mCommands)
            texts.push_back(command.text);
        return texts;
    }

    // The values of one command text, as the tokenizer splits it.
    ListDataElement Split(const std::u16string& text)
    {
        ListDataElement list;
        std::size_t pos = 0;
        // The text is narrowed unit by unit for the failure message, which reads correctly for the
        // ASCII texts used here.
        EXPECT_TRUE(Tokenize(text, list, false, pos)) << std::string(text.begin(), text.end());
        return list;
    }

    std::vector<Command> mCommands;
    std::vector<Error> mErrors;
};

// The text of a token, failing the test when the element is a list.
const std::u16string& TokenText(const DataElement& element)
{
    EXPECT_FALSE(element.IsList());
    return static_cast<const SingleDataElementW&>(element).mText;
}

// The element as a list, failing the test when it is a single token.
const ListDataElement& AsList(const DataElement& element)
{
    EXPECT_TRUE(element.IsList());
    return static_cast<const ListDataElement&>(element);
}

// 8-bit bytes as 16-bit units, with the byte-order mark first.
std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Each test gets a fresh work folder and one parser; repeated loads within a test reuse the same
// mParser.
class DescFileTest : public test_support::TempFolderTest {
protected:
    // Writes the bytes to a file in work/ and loads it.
    bool Load(const std::string& bytes, const std::string& name = "font.txt")
    {
        // Files are written as raw bytes, so tests control the encoding, byte-order mark and line
        // endings exactly.
        write_file(work_path(name), bytes);
        return mParser.LoadFile(work_path(name));
    }

    RecordingParser mParser;
};

// ---- Tokenizing and quotes ------------------------------------------------------------------

TEST(DescTokenize, SplitsTokensQuotesAndNestedLists)
{
    RecordingParser parser;
    // Spaces and commas both separate values, quoted tokens keep their quotes, and each pair of
    // parentheses becomes a nested list, here two deep.
    const ListDataElement values = parser.Split(u"A \"b c\" (1, 2 (3)) 'd'");
    ASSERT_EQ(values.Size(), 4u);
    EXPECT_EQ(TokenText(values[0]), u"A");
    EXPECT_EQ(TokenText(values[1]), u"\"b c\"");
    const ListDataElement& list = AsList(values[2]);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(TokenText(list[0]), u"1");
    EXPECT_EQ(TokenText(list[1]), u"2");
    const ListDataElement& inner = AsList(list[2]);
    ASSERT_EQ(inner.Size(), 1u);
    EXPECT_EQ(TokenText(inner[0]), u"3");
    EXPECT_EQ(TokenText(values[3]), u"'d'");
    EXPECT_EQ(DescParserW::ElementToText(values), u"(A, \"b c\", (1, 2, (3)), 'd')");
}

TEST(DescTokenize, SeparatorsEscapesAndQuotedSpecials)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> tokens;
    };
    // Tab and line feed separate like space and comma, a backslash makes the next character
    // literal outside quotes, and inside quotes commas and parentheses are plain text; a text of
    // separators alone yields no token.
    const Case cases[] = {
        {u"a,b\tc\nd", {u"a", u"b", u"c", u"d"}},
        {u"a\\,b", {u"a,b"}},                   // an escaped comma is part of the token
        {u"\\(x\\)", {u"(x)"}},                 // escaped parentheses too
        {u"'a, (b)' \"x'y\"", {u"'a, (b)'", u"\"x'y\""}},
        {u"'it\\'s'", {u"'it's'"}},             // the escaped quote does not close
        {u"a\\", {u"a"}},                       // a backslash at the end is dropped
        {u"  ,, ", {}},
    };
    for (const auto& c : cases) {
        RecordingParser parser;
        const ListDataElement values = parser.Split(c.text);
        std::vector<std::u16string> tokens;
        for (const auto& element : values.mElements)
            tokens.push_back(TokenText(*element));
        EXPECT_EQ(tokens, c.tokens) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(DescTokenize, SyntaxErrors)
{
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    // A list opening right after a token with no separator is an error, and so is a list where the
    // command name should be; none of these reaches RunCommand.
    const Case cases[] = {
        {u"a 'b", u"Unterminated Single Quotes"},
        {u"a \"b", u"Unterminated Double Quotes"},
        {u"a (b (c)", u"Unterminated List"},
        {u"a b)", u"Unexpected List End"},
        {u"a b(c)", u"Unexpected List Start"},
        {u"(a) b", u"Missing Command"},
    };
    for (const auto& c : cases) {
        RecordingParser parser;
        EXPECT_FALSE(parser.ParseCommandLine(c.text));
        EXPECT_EQ(parser.mErrorText, c.message) << std::string(c.text.begin(), c.text.end());
        EXPECT_TRUE(parser.mCommands.empty());
    }
}

TEST(DescTokenize, NestingDepthIsBounded)
{
    const auto nested = [](int depth) {
        return u"Cmd " + std::u16string(std::size_t(depth), u'(') + u"x" + std::u16string(std::size_t(depth), u')');
    };
    RecordingParser parser;
    // Exactly MaxListDepth nested lists are accepted.
    EXPECT_TRUE(parser.ParseCommandLine(nested(DescParserW::MaxListDepth)));
    ASSERT_EQ(parser.mCommands.size(), 1u);
    EXPECT_TRUE(parser.mErrorText.empty());

    // Far deeper than any stack would take: refused with a message, not a crash.
    EXPECT_FALSE(parser.ParseCommandLine(nested(1000000)));
    EXPECT_EQ(parser.mErrorText, u"Lists Nested Too Deeply");
    // The refused command did not run.
    EXPECT_EQ(parser.mCommands.size(), 1u);
    // The depth is counted afresh for the next command.
    parser.mErrorText.clear();
    EXPECT_TRUE(parser.ParseCommandLine(nested(DescParserW::MaxListDepth)));
    EXPECT_TRUE(parser.mErrorText.empty());
}

TEST(DescTokenize, NamesDoNotNestValuesPastTheBound)
{
    // Two names defined in terms of each other, each wrapping the other in more lists: unbounded,
    // the depth grows with every command until a walk over the value runs out of stack.
    const std::u16string open(100, u'('), close(100, u')');
    RecordingParser parser;
    // A holds 100 lists around 1; B holds 100 lists around A's value, so it is about 200 deep;
    // redefining A around B would add 100 more, which the test expects to pass the bound.
    ASSERT_TRUE(parser.ParseCommandLine(u"Define A " + open + u"1" + close));
    ASSERT_TRUE(parser.ParseCommandLine(u"Define B " + open + u"A" + close));
    EXPECT_FALSE(parser.ParseCommandLine(u"Define A " + open + u"B" + close));
    EXPECT_EQ(parser.mErrorText, u"Lists Nested Too Deeply");

    // Right at the bound a name still resolves; one list more is refused.
    const std::u16string deepest(std::size_t(DescParserW::MaxListDepth), u'(');
    const std::u16string closing(std::size_t(DescParserW::MaxListDepth), u')');
    RecordingParser edge;
    ASSERT_TRUE(edge.ParseCommandLine(u"Define Deep " + deepest + u"1" + closing));
    // Use Deep resolves to exactly MaxListDepth levels. The tokenizer accepts (Deep) because it is
    // only one list deep, but once the name is replaced it is one level past the bound, so
    // resolution refuses it.
    EXPECT_TRUE(edge.ParseCommandLine(u"Use Deep"));
    EXPECT_TRUE(edge.mErrorText.empty());
    EXPECT_FALSE(edge.ParseCommandLine(u"Use (Deep)"));
    EXPECT_EQ(edge.mErrorText, u"Lists Nested Too Deeply");
}

TEST(DescTokenize, StripQuotes)
{
    // Only a token starting with a quote changes: its outer pair goes and doubled quotes of the
    // same kind inside shrink, so 'it''s' gives it's.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"'abc'", u"abc"},
        {u"'it''s'", u"it's"},
        {u"'a''''b'", u"a'''b"},              // a run of n quotes inside gives n - 1
        {u"\"say 'hi'\"", u"say 'hi'"},       // the other kind of quote stays
        {u"\"a\"\"b\"", u"a\"b"},
        {u"plain", u"plain"},
        {u"a'b'", u"a'b'"},                   // not starting with a quote: unchanged
    };
    for (const auto& [token, expected] : cases)
        EXPECT_EQ(DescParserW::StripQuotes(token), expected) << std::string(token.begin(), token.end());
}

TEST(DescTokenize, BlankCommandDoesNothing)
{
    RecordingParser parser;
    // Only separators: no tokens, so no command runs and no error is reported, yet the call
    // succeeds.
    EXPECT_TRUE(parser.ParseCommandLine(u" \t, \n"));
    EXPECT_TRUE(parser.mCommands.empty());
    EXPECT_TRUE(parser.mErrors.empty());
}

// ---- Values ---------------------------------------------------------------------------------

TEST(DescValues, ListCopiesAreDeep)
{
    RecordingParser parser;
    // The copy constructor copies nested lists too: changing the copy's inner token leaves the
    // original's (2, 3) as it was.
    ListDataElement original = parser.Split(u"1 (2 3)");
    ListDataElement copy(original);
    static_cast<SingleDataElementW&>(AsList(copy[1])[0]).mText = u"changed";
    EXPECT_EQ(DescParserW::ElementToText(original), u"(1, (2, 3))");
    EXPECT_EQ(DescParserW::ElementToText(copy), u"(1, (changed, 3))");

    // The clone stays whole after the original's elements are cleared, so it shares none of them.
    std::unique_ptr<DataElement> clone = original.Clone();
    original.mElements.clear();
    EXPECT_EQ(DescParserW::ElementToText(*clone), u"(1, (2, 3))");

    ListDataElement assigned = parser.Split(u"x y z");
    // Assign replaces the three tokens with a copy of the clone's values.
    assigned.Assign(static_cast<const ListDataElement&>(*clone));
    EXPECT_EQ(DescParserW::ElementToText(assigned), u"(1, (2, 3))");
    // Assigning a list its own element replaces it by that element's copy.
    assigned.Assign(AsList(assigned[1]));
    EXPECT_EQ(DescParserW::ElementToText(assigned), u"(2, 3)");
    // An empty list prints as ().
    EXPECT_EQ(DescParserW::ElementToText(ListDataElement()), u"()");
}

// Four defines are made through RunCommand before each test: a quoted single value, a flat pair, a
// nested list and a list of quoted words. Quotes are stripped when the values are stored, so
// Single holds a b.
class DescDefinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mParser.ParseCommandLine(u"Define Single 'a b'"));
        ASSERT_TRUE(mParser.ParseCommandLine(u"Define Pair (2, 3)"));
        ASSERT_TRUE(mParser.ParseCommandLine(u"Define Nested (1, (2))"));
        ASSERT_TRUE(mParser.ParseCommandLine(u"Define Words ('x y', \"z\")"));
    }

    // The first value of the text.
    std::unique_ptr<DataElement> Value(const std::u16string& text)
    {
        // The value is moved out, so the caller owns it and the split list keeps an empty slot.
        ListDataElement values = mParser.Split(text);
        EXPECT_EQ(values.Size(), 1u);
        return std::move(values.mElements[0]);
    }

    RecordingParser mParser;
};

TEST_F(DescDefinesTest, NamesAreFoundInAnyCase)
{
    ASSERT_NE(mParser.FindDefine(u"single"), nullptr);
    EXPECT_EQ(mParser.FindDefine(u"SINGLE"), mParser.FindDefine(u"Single"));
    EXPECT_EQ(TokenText(*mParser.FindDefine(u"sInGlE")), u"a b");
    EXPECT_EQ(mParser.FindDefine(u"Missing"), nullptr);
}

TEST_F(DescDefinesTest, ResolveListReplacesNamesAndStripsQuotes)
{
    ListDataElement resolved;
    // Quotes are stripped, signed and hex numbers stay as written, and names are replaced by their
    // values wherever they sit, including inside a nested list, where single becomes a b.
    ASSERT_TRUE(mParser.ResolveList(mParser.Split(u"'q' -1 +2 7 pair (single, 0x10)"), resolved));
    EXPECT_EQ(DescParserW::ElementToText(resolved), u"(q, -1, +2, 7, (2, 3), (a b, 0x10))");

    ListDataElement failed;
    // One bare name with no define fails the whole call, even inside a nested list, and the
    // message quotes that name.
    EXPECT_FALSE(mParser.ResolveList(mParser.Split(u"1 (2, Unknown)"), failed));
    EXPECT_EQ(mParser.mErrorText, u"Unable to Dereference \"Unknown\"");
}

TEST_F(DescDefinesTest, ResolveElementTakesListsAndNamesOfLists)
{
    ListDataElement fromList;
    // A list is resolved member by member; a name is accepted only when its value is a list.
    EXPECT_TRUE(mParser.ResolveElement(*Value(u"(pair, 4)"), fromList));
    EXPECT_EQ(DescParserW::ElementToText(fromList), u"((2, 3), 4)");

    ListDataElement fromName;
    EXPECT_TRUE(mParser.ResolveElement(*Value(u"PAIR"), fromName));
    EXPECT_EQ(DescParserW::ElementToText(fromName), u"(2, 3)");

    ListDataElement none;
    // A name whose value is a single token and an unknown bare name both fail with no message,
    // unlike the unknown name inside a list below.
    EXPECT_FALSE(mParser.ResolveElement(*Value(u"Single"), none));
    EXPECT_FALSE(mParser.ResolveElement(*Value(u"Unknown"), none));
    EXPECT_TRUE(mParser.mErrorText.empty());

    EXPECT_FALSE(mParser.ResolveElement(*Value(u"(Unknown)"), none));
    EXPECT_EQ(mParser.mErrorText, u"Unable to Dereference \"Unknown\"");
}

TEST_F(DescDefinesTest, ElementToString)
{
    struct Case {
        std::u16string value;
        bool ok;
        std::u16string text;
    };
    // A token resolves to one string: quoted text loses its quotes, a define gives its value, and
    // a bare word with no define is kept as written. A list, or a name whose value is a list,
    // fails.
    const Case cases[] = {
        {u"'quoted, text'", true, u"quoted, text"},
        {u"single", true, u"a b"},
        {u"word", true, u"word"},  // not a define: as written
        {u"12", true, u"12"},
        {u"pair", false, u""},
        {u"(1)", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_EQ(mParser.ElementToString(*Value(c.value), out), c.ok) << std::string(c.value.begin(), c.value.end());
        if (c.ok) {
            EXPECT_EQ(out, c.text);
        }
    }
}

TEST_F(DescDefinesTest, ElementToStrings)
{
    std::vector<std::u16string> out;
    // Each member of a flat list becomes one string by the same rules; a name of a flat list gives
    // its members.
    EXPECT_TRUE(mParser.ElementToStrings(*Value(u"(1, 'two', single)"), out));
    EXPECT_EQ(out, (std::vector<std::u16string>{u"1", u"two", u"a b"}));
    EXPECT_TRUE(mParser.ElementToStrings(*Value(u"words"), out));
    EXPECT_EQ(out, (std::vector<std::u16string>{u"x y", u"z"}));
    EXPECT_TRUE(mParser.mErrorText.empty());

    // A name defined as a single value: no message.
    EXPECT_FALSE(mParser.ElementToStrings(*Value(u"single"), out));
    EXPECT_TRUE(mParser.mErrorText.empty());
    // Nested lists, directly or through a define.
    EXPECT_FALSE(mParser.ElementToStrings(*Value(u"(1, pair)"), out));
    // A failed call leaves out empty, not holding the strings converted before the nested list.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(mParser.ElementToStrings(*Value(u"nested"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(mParser.mErrorText.empty());

    EXPECT_FALSE(mParser.ElementToStrings(*Value(u"Unknown"), out));
    EXPECT_EQ(mParser.mErrorText, u"Unable to Dereference \"Unknown\"");
}

TEST_F(DescDefinesTest, ElementToNumbers)
{
    std::vector<int> ints;
    // Decimals may have a leading minus, and hex takes 0x or 0X with digits in either letter case:
    // 0x1F is 31 and 0XaB is 10 * 16 + 11 = 171.
    EXPECT_TRUE(mParser.ElementToInts(*Value(u"(1, -20, 0x1F, 0XaB)"), ints));
    EXPECT_EQ(ints, (std::vector<int>{1, -20, 31, 171}));
    EXPECT_TRUE(mParser.ElementToInts(*Value(u"pair"), ints));
    EXPECT_EQ(ints, (std::vector<int>{2, 3}));
    // A plus sign, a fraction, a word, an empty quoted token or a name of a single value each
    // fail, and the vector, seeded with 9, comes back empty.
    for (const char16_t* bad : {u"(1, +2)", u"(1.5)", u"(1, x)", u"('')", u"(single)"}) {
        ints = {9};
        EXPECT_FALSE(mParser.ElementToInts(*Value(bad), ints)) << std::string(bad, bad + 4);
        EXPECT_TRUE(ints.empty());
    }

    std::vector<double> doubles;
    // Plain decimals with an optional minus; a value with no point, such as 3, becomes 3.0.
    EXPECT_TRUE(mParser.ElementToDoubles(*Value(u"(1.5, -0.25, 3)"), doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1.5, -0.25, 3.0}));
    // Exponents, a plus sign, a second point and hex are all refused.
    for (const char16_t* bad : {u"(1e3)", u"(+1.0)", u"(1.5.2)", u"(0x10)"}) {
        doubles = {9.0};
        EXPECT_FALSE(mParser.ElementToDoubles(*Value(bad), doubles)) << std::string(bad, bad + 4);
        EXPECT_TRUE(doubles.empty());
    }
}

// ---- Files ----------------------------------------------------------------------------------

TEST_F(DescFileTest, CommandsEndAtSemicolonsNotAtLineEnds)
{
    ASSERT_TRUE(Load("First a\n  b c;\nSecond 'x;y';;\n\n Third (1,\n 2) ;"));
    EXPECT_EQ(mParser.CommandTexts(),
              (std::vector<std::u16string>{u"(First, a, b, c)", u"(Second, 'x;y')", u"(Third, (1, 2))"}));
    // The command keeps its line feeds; leading blanks of each line are dropped.
    EXPECT_EQ(mParser.mCommands[0].source, u"First a\nb c");
    EXPECT_EQ(mParser.mCommands[0].line, 1);
    EXPECT_EQ(mParser.mCommands[1].line, 3);
    EXPECT_EQ(mParser.mCommands[2].line, 5);
    // After loading, the current line and its number are reset.
    EXPECT_TRUE(mParser.mCurrentLine.empty());
    EXPECT_EQ(mParser.mCurrentLineNumber, 0);
}

TEST_F(DescFileTest, CommentsAndCarriageReturns)
{
    // A '#' where a command would start, after any blanks or after a ';' on the same line,
    // comments out the rest of that line, but a '#' inside a token stays. Every carriage return is
    // dropped, even inside quotes.
    ASSERT_TRUE(Load("# heading; not a command\r\n"
                     "One 1; # after a semicolon\r\n"
                     "   # indented comment\r\n"
                     "Two a#b 'c\r\nd';\r\n"
                     "# the end"));
    EXPECT_EQ(mParser.CommandTexts(), (std::vector<std::u16string>{u"(One, 1)", u"(Two, a#b, 'c\nd')"}));
    EXPECT_EQ(mParser.mCommands[1].line, 4);
}

TEST_F(DescFileTest, BackslashesInAndOutsideQuotes)
{
    // Outside quotes a backslash does not protect a ';' (the tokenizer drops the one left at the
    // end); inside quotes it keeps the next character from closing them.
    ASSERT_TRUE(Load("One a\\;Two 'b\\';c' d\\,e;"));
    // The text splits into two commands at the first ';' because its backslash does not protect
    // it; the recorded source keeps the backslashes and the tokens drop them.
    ASSERT_EQ(mParser.mCommands.size(), 2u);
    EXPECT_EQ(mParser.mCommands[0].text, u"(One, a)");
    EXPECT_EQ(mParser.mCommands[1].source, u"Two 'b\\';c' d\\,e");
    EXPECT_EQ(mParser.mCommands[1].text, u"(Two, 'b';c', d,e)");
}

TEST_F(DescFileTest, EveryErrorNamesTheCommandAndItsFirstLine)
{
    struct Case {
        std::string body;  // placed on lines 3 to 5
        std::u16string message;
    };
    const Case cases[] = {
        {"Bad 'one\ntwo\nthree", u"Unterminated Single Quotes"},
        {"Bad \"one\ntwo\nthree", u"Unterminated Double Quotes"},
        {"Bad (one\ntwo\nthree;", u"Unterminated List"},
        {"Bad one\ntwo)\nthree;", u"Unexpected List End"},
        {"Bad one\ntwo(2)\nthree;", u"Unexpected List Start"},
        {"(Bad) one\ntwo\nthree;", u"Missing Command"},
        {"Use one\n2\nthree;", u"Unable to Dereference \"three\""},
    };
    for (const auto& c : cases) {
        RecordingParser parser;
        const std::string path = work_path("bad.txt");
        write_file(path, "Define one 1;\n\n" + c.body + "\nAfter;\n");
        EXPECT_FALSE(parser.LoadFile(path)) << c.body;
        ASSERT_EQ(parser.mErrors.size(), 1u) << c.body;
        EXPECT_EQ(parser.mErrors[0].message, c.message);
        EXPECT_EQ(parser.mErrors[0].line, 3) << c.body;
        // The source begins with the body's first nine characters, including a line feed where one
        // falls within them, so the recorded text is the failing command from its first line.
        EXPECT_EQ(parser.mErrors[0].source.substr(0, 9), Zest::WidenString(c.body.substr(0, 9))) << c.body;
        EXPECT_EQ(parser.mErrorText, c.message);
        // Commands before the failing one took effect; none after it ran.
        ASSERT_FALSE(parser.mCommands.empty());
        EXPECT_EQ(parser.mCommands[0].text, u"(Define, one, 1)");
        for (const auto& command : parser.mCommands)
            EXPECT_NE(command.text, u"(After)");
        // The current line is reset even when loading stops at an error.
        EXPECT_TRUE(parser.mCurrentLine.empty());
        EXPECT_EQ(parser.mCurrentLineNumber, 0);
    }
}

TEST_F(DescFileTest, UndefinedNameCarriesTheWholeCommand)
{
    EXPECT_FALSE(Load("Define one 1;\n\nUse one\n  (two)\n  1;\nAfter;"));
    ASSERT_EQ(mParser.mErrors.size(), 1u);
    EXPECT_EQ(mParser.mErrors[0].message, u"Unable to Dereference \"two\"");
    EXPECT_EQ(mParser.mErrors[0].source, u"Use one\n(two)\n1");
    EXPECT_EQ(mParser.mErrors[0].line, 3);
}

TEST_F(DescFileTest, FailingCommandStopsLoading)
{
    EXPECT_FALSE(Load("One;Fail;Two;"));
    // Loading stops at Fail, so Two never runs; with no ReportError call there is no message.
    EXPECT_EQ(mParser.CommandTexts(), (std::vector<std::u16string>{u"(One)", u"(Fail)"}));
    EXPECT_TRUE(mParser.mErrorText.empty());
}

TEST_F(DescFileTest, MissingFileFailsWithoutMessage)
{
    // The stale text is gone after the failed load, although no error was reported.
    mParser.mErrorText = u"stale";
    EXPECT_FALSE(mParser.LoadFile(work_path("absent.txt")));
    EXPECT_TRUE(mParser.mErrors.empty());
    EXPECT_TRUE(mParser.mErrorText.empty());
}

TEST_F(DescFileTest, EmptyAndOneByteFiles)
{
    // An empty file succeeds with nothing run; a single byte with no ';' still becomes a command
    // at the end of the file.
    EXPECT_TRUE(Load(""));
    EXPECT_TRUE(mParser.mCommands.empty());
    EXPECT_TRUE(Load("X", "one.txt"));
    EXPECT_EQ(mParser.CommandTexts(), (std::vector<std::u16string>{u"(X)"}));
}

TEST_F(DescFileTest, EightBitBytesAreCharacterCodes)
{
    // 0xC0 is U+00C0 (no code page); 0xFF is a character, not the end of the file.
    ASSERT_TRUE(Load("Char \xC0\xFF '\xE0';\nNext;"));
    ASSERT_EQ(mParser.mCommands.size(), 2u);
    // A quoted byte above 127 is kept the same way: E0 becomes U+00E0.
    EXPECT_EQ(mParser.mCommands[0].text, std::u16string(u"(Char, \u00C0\u00FF, '\u00E0')"));
    EXPECT_EQ(mParser.mCommands[1].text, u"(Next)");
}

TEST_F(DescFileTest, SixteenBitFilesReadAsTheEightBitFile)
{
    const std::string text = "# fonts\r\nDefine Face 'A b';\r\nUse (Face, 1)\r\n  2;\r\nChar \xC0 '\xFF';";
    ASSERT_TRUE(Load(text, "narrow.txt"));
    // The 8-bit reading is the reference. The same text widened to UTF-16, with a byte-order mark,
    // must give the same command texts on the same lines in each byte order.
    const auto expected = mParser.mCommands;
    ASSERT_EQ(expected.size(), 3u);

    const std::u16string wide = Zest::WidenString(text);
    for (bool bigEndian : {false, true}) {
        RecordingParser parser;
        const std::string path = work_path(bigEndian ? "be.txt" : "le.txt");
        write_file(path, Utf16(wide, bigEndian));
        ASSERT_TRUE(parser.LoadFile(path)) << bigEndian;
        ASSERT_EQ(parser.mCommands.size(), expected.size()) << bigEndian;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parser.mCommands[i].text, expected[i].text) << bigEndian;
            EXPECT_EQ(parser.mCommands[i].line, expected[i].line) << bigEndian;
        }
    }
}

TEST_F(DescFileTest, SixteenBitUnitsKeepTheirByteOrder)
{
    // Codes above 255, including those whose swapped bytes would be a carriage return or a line feed.
    const std::u16string text = u"Cyr \u0441\u0416 \u0D0A\u0A0D;";
    for (bool bigEndian : {false, true}) {
        RecordingParser parser;
        const std::string path = work_path(bigEndian ? "be.txt" : "le.txt");
        write_file(path, Utf16(text, bigEndian));
        ASSERT_TRUE(parser.LoadFile(path)) << bigEndian;
        ASSERT_EQ(parser.mCommands.size(), 1u) << bigEndian;
        EXPECT_EQ(parser.mCommands[0].text, std::u16string(u"(Cyr, \u0441\u0416, \u0D0A\u0A0D)")) << bigEndian;
    }
}

TEST_F(DescFileTest, FilesInTheArchiveLoadLikeLooseOnes)
{
    // The pak is named by a relative path, so the working directory moves to the work folder
    // first.
    std::filesystem::current_path(work_path(""));
    const std::string narrow = "Cmd a\r\n  b;\r\nChar \xC0;";
    const std::string wide = Utf16(Zest::WidenString(narrow), false);
    // Entries are stored with backslashes but opened with forward slashes. One holds the 8-bit
    // text and one its little-endian UTF-16 form, and both must give the same commands as loose
    // files.
    pak_test::write_pak(work_path("fonts.pak"), {{"fonts\\narrow.txt", narrow}, {"fonts\\wide.txt", wide}});
    ASSERT_TRUE(Zest::GetSharedPakInterface()->AddPakFile("fonts.pak"));
    for (const char* name : {"fonts/narrow.txt", "fonts/wide.txt"}) {
        RecordingParser parser;
        ASSERT_TRUE(parser.LoadFile(name)) << name;
        EXPECT_EQ(parser.CommandTexts(), (std::vector<std::u16string>{u"(Cmd, a, b)", u"(Char, \u00C0)"})) << name;
    }
}

} } // namespace
