/*
 * Tests the text, number, formatting, path and folder helpers of CommonUtils with tables of inputs
 * and expected outputs, checking the narrow and UTF-16 variants together where both exist. Narrow
 * text is treated as single bytes, each mapped to the code point of the same value. That is why
 * narrowing fails for anything above U+00FF. The folder tests run inside a temporary folder from
 * TempFolderTest, and its make helper creates each file together with its parent folders.
 */
#include "framework/app/CommonUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "base/Encoding.h"
#include "platform/Debugger.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using namespace Zest;

// ---- Conversion, case, trimming ---------------------------------------------------------------

TEST(CommonUtilsText, ConvertsAndFoldsCase)
{
    // Widening maps each byte to the code point of the same value, and narrowing reverses it.
    // Narrowing returns an empty string for the whole text as soon as any unit is above U+00FF.
    // Embedded NULs survive both ways because the lengths are kept.
    EXPECT_EQ(StringToWString("a\xC0\xFF"), std::u16string(u"a\u00C0\u00FF"));
    EXPECT_EQ(WidenString("\xE9"), std::u16string(u"\u00E9"));
    EXPECT_EQ(WStringToString(u"a\u00E9\u00FF"), "a\xE9\xFF");
    EXPECT_EQ(WStringToString(u"ab\u0416"), "");  // a Cyrillic letter cannot be narrowed
    EXPECT_EQ(WStringToString(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));

    // Case changes touch only ASCII letters. \xE0, \xC0 and the wide Cyrillic and accented letters
    // come back unchanged, and neighbours of the letter ranges such as { and @ are left alone.
    EXPECT_EQ(StringToUpper("abz\xE0{Z"), "ABZ\xE0{Z");
    EXPECT_EQ(StringToLower("ABZ\xC0@a"), "abz\xC0@a");
    EXPECT_EQ(WStringToUpper(u"az\u0436\u00E9"), std::u16string(u"AZ\u0436\u00E9"));

    // Trim removes only the six ASCII blanks, and a text of blanks only trims to empty. \xA0, and
    // in the wide form U+0085 and U+3000, are kept.
    const struct {
        std::string text;
        std::string trimmed;
    } trims[] = {
        {"", ""}, {" \t\n\v\f\r", ""}, {"  a b  ", "a b"}, {"\xA0x\xA0", "\xA0x\xA0"}, {"x", "x"},
    };
    for (const auto& t : trims) {
        EXPECT_EQ(Trim(t.text), t.trimmed) << t.text;
        EXPECT_EQ(Trim(StringToWString(t.text)), StringToWString(t.trimmed)) << t.text;
    }
    EXPECT_EQ(Trim(std::u16string(u"\u0085a\u3000")), std::u16string(u"\u0085a\u3000"));
}

TEST(CommonUtilsText, FindsWithoutRegardToCase)
{
    // StrFindNoCase returns the index of the first match or -1. An empty part matches at 0 in a
    // non-empty text, but an empty text gives -1 even for an empty part. Bytes \xC0 and \xE0 are
    // not taken as one letter, so the match is at 1.
    const struct {
        const char* text;
        const char* part;
        int index;
    } cases[] = {
        {"Hello", "LL", 2}, {"Hello", "hello", 0}, {"abc", "", 0}, {"", "", -1},  {"", "a", -1},
        {"ab", "abc", -1},  {"abcabc", "CA", 2},   {"abc", "d", -1}, {"\xC0\xE0", "\xE0", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrFindNoCase(c.text, c.part), c.index) << c.text << " / " << c.part;
}

// ---- Numbers ----------------------------------------------------------------------------------

TEST(CommonUtilsNumbers, ParsesIntegers)
{
    // Accepted forms are decimal digits with an optional minus, 0x or 0X hex, and x hex after a
    // minus: -x1F is -31 while -0x1F fails. Values wrap modulo 2^32, so 0xFFFFFFFF is -1 and
    // 4294967297 is 1. A lone minus and a bare 0x succeed as 0. An empty text, a plus sign, a
    // leading blank or trailing junk all fail.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"123", true, 123},         {"-45", true, -45},          {"12a", false, 0},  {"0x", true, 0},
        {"x5", false, 0},           {"-x1F", true, -31},         {"-0x1F", false, 0}, {"0X1f", true, 31},
        {"0xFFFFFFFF", true, -1},   {"4294967297", true, 1},     {"-", true, 0},     {"", false, 0},
        {"+5", false, 0},           {" 5", false, 0},            {"5x1", false, 0},  {"0x1x", false, 0},
        {"-2147483648", true, INT_MIN},
    };
    for (const auto& c : cases) {
        // out starts at 77 so each failing row proves that a failed parse still writes 0 rather
        // than leaving out untouched.
        int out = 77;
        EXPECT_EQ(StringToInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
        out = 77;
        EXPECT_EQ(WStringToInt(StringToWString(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(CommonUtilsNumbers, ParsesDoublesAndHex)
{
    // Accepted are digits with at most one point and an optional minus; a lone minus gives 0.
    // Exponents and plus signs fail, and each failure writes 0.
    const struct {
        const char16_t* text;
        bool ok;
        double value;
    } doubles[] = {
        {u"1.", true, 1.0},  {u".5", true, 0.5}, {u"1e3", false, 0},   {u"-2.25", true, -2.25},
        {u"", false, 0},     {u"1.2.3", false, 0}, {u"12", true, 12.0}, {u"-", true, 0},
        {u"+1", false, 0},
    };
    for (const auto& d : doubles) {
        double out = 77;
        EXPECT_EQ(WStringToDouble(d.text, out), d.ok) << velko::utf16_to_utf8(d.text);
        EXPECT_DOUBLE_EQ(out, d.value) << velko::utf16_to_utf8(d.text);
    }

    // Only bare hex digits are read, with no 0x prefix and no blanks, and only the low 32 bits are
    // kept: 123456789 keeps 23456789. An empty text succeeds as 0.
    const struct {
        const char* text;
        bool ok;
        int value;
    } hexes[] = {
        {"", true, 0},     {"1F", true, 31},  {"ffffffff", true, -1}, {"123456789", true, 0x23456789},
        {"g", false, 0},   {"1 ", false, 0},  {"0x1", false, 0},
    };
    for (const auto& h : hexes) {
        int out = 77;
        EXPECT_EQ(HexStringToInt(h.text, out), h.ok) << h.text;
        EXPECT_EQ(out, h.value) << h.text;
    }
}

TEST(CommonUtilsText, DecodesEntitiesInOnePass)
{
    // Named entities are replaced, with nbsp giving a blank and cr a newline. An unknown name
    // between & and the next ; is dropped along with the ;, leaving a lone &: both &unknown; and &
    // y; become &. An & with no later ; stays as written. Decimal and x or X hex references are
    // decoded, and a code above U+FFFF becomes a surrogate pair. Replacements are not decoded
    // again, so &amp;lt; gives &lt;.
    const struct {
        const char16_t* text;
        const char16_t* decoded;
    } cases[] = {
        {u"a&amp;b&lt;&unknown;c", u"a&b<&c"},
        {u"x & y; z", u"x & z"},
        {u"&amp;lt;", u"&lt;"},
        {u"a & b", u"a & b"},
        {u"&quot;&apos;&gt;&nbsp;&cr;", u"\"'> \n"},
        {u"&#65;", u"A"},
        {u"&amp;#65;", u"&#65;"},
        {u"&#1055;&#x440;&#X438;", u"\u041F\u0440\u0438"},
        {u"&#x1F600;!", u"\U0001F600!"},
        {u"&;", u"&"},
        {u"tail&", u"tail&"},
        {u"\u0416&lt;", u"\u0416<"},
    };
    for (const auto& c : cases) {
        std::u16string bad;
        // bad stays empty in every row, since only a malformed numeric reference is reported.
        EXPECT_EQ(DecodeXmlEntities(c.text, &bad), std::u16string(c.decoded)) << velko::utf16_to_utf8(c.text);
        EXPECT_EQ(bad, u"") << velko::utf16_to_utf8(c.text);
    }
}

// A reference that names no character stays as written, and the first one is reported.
TEST(CommonUtilsText, KeepsAndReportsABadCharacterReference)
{
    // A numeric reference with no digits, the value 0, a surrogate, a value above U+10FFFF, or no
    // ; right after the digits is copied unchanged. Decoding goes on after it, as the later &lt;
    // and &#65; show. Only the first bad reference is reported. Without a closing ; the report
    // stops at the digits, and a blank after &# reports just &#.
    const struct {
        const char16_t* text;
        const char16_t* decoded;
        const char16_t* bad;
    } cases[] = {
        {u"a&#;b", u"a&#;b", u"&#;"},
        {u"&#x;&#0;", u"&#x;&#0;", u"&#x;"},
        {u"&#65&lt;", u"&#65<", u"&#65"},
        {u"&#65 and; x", u"&#65 and; x", u"&#65"},
        {u"&#65", u"&#65", u"&#65"},
        {u"&#xDFFF;&#65;", u"&#xDFFF;A", u"&#xDFFF;"},
        {u"&#1114112;", u"&#1114112;", u"&#1114112;"},
        {u"&#xFFFFFFFF41;", u"&#xFFFFFFFF41;", u"&#xFFFFFFFF41;"},
        {u"&# 65;", u"&# 65;", u"&#"},
    };
    for (const auto& c : cases) {
        std::u16string bad;
        EXPECT_EQ(DecodeXmlEntities(c.text, &bad), std::u16string(c.decoded)) << velko::utf16_to_utf8(c.text);
        EXPECT_EQ(bad, std::u16string(c.bad)) << velko::utf16_to_utf8(c.text);
        // The call without a report pointer must decode the text the same way.
        EXPECT_EQ(DecodeXmlEntities(c.text), std::u16string(c.decoded)) << velko::utf16_to_utf8(c.text);
    }
}

TEST(CommonUtilsText, ReadsTheDigitsOfACharacterReference)
{
    // The digits are decimal, or hex after x or X, and leading zeros are allowed. Decoding fails
    // for no digits, for zero, for surrogates up to 57343 (0xDFFF), for U+FFFE, and for anything
    // above 0x10FFFF (1114112 is 0x110000). It also fails for values past 32 bits (4294967361 is
    // 2^32 + 65), hex letters in decimal, signs and blanks. Each failure sets code to 0.
    const struct {
        const char16_t* digits;
        bool ok;
        char32_t code;
    } cases[] = {
        {u"65", true, 0x41},     {u"x41", true, 0x41},      {u"X4a", true, 0x4A},
        {u"1055", true, 0x41F},  {u"x10FFFF", true, 0x10FFFF}, {u"0000065", true, 0x41},
        {u"", false, 0},         {u"x", false, 0},          {u"0", false, 0},
        {u"xD800", false, 0},    {u"57343", false, 0},      {u"xFFFE", false, 0},
        {u"1114112", false, 0},  {u"4294967361", false, 0}, {u"6a", false, 0},
        {u"-1", false, 0},       {u"+1", false, 0},         {u"x 1", false, 0},
    };
    for (const auto& c : cases) {
        char32_t code = 77;
        EXPECT_EQ(DecodeCharacterReference(c.digits, code), c.ok) << velko::utf16_to_utf8(c.digits);
        EXPECT_EQ(code, c.code) << velko::utf16_to_utf8(c.digits);
    }
}

// ---- Formatting -------------------------------------------------------------------------------

TEST(CommonUtilsFormat, FormatsNarrowTextOfAnyLength)
{
    // 2.25 is exact in binary, so %5.1f rounds the tie to even and gives 2.2. The lengths around
    // 160 and up to 1.5 million characters check that no result is cut short at any size.
    EXPECT_EQ(StrFormat("%s=%d;%5.1f|%-3s|%x", "k", -7, 2.25, "ab", 255u), "k=-7;  2.2|ab |ff");
    for (const std::size_t length : {std::size_t(159), std::size_t(160), std::size_t(161), std::size_t(500),
                                     std::size_t(1500000)}) {
        const std::string long_text(length, 'x');
        const std::string result = StrFormat("<%s>", long_text.c_str());
        EXPECT_EQ(result, "<" + long_text + ">") << length;
    }
}

TEST(CommonUtilsFormat, FormatsWideText)
{
    // %s and %ls take UTF-16 text, while %hs and %S take narrow text widened byte by byte. %c
    // takes a UTF-16 unit and %hc a narrow char. %hd and %hhu cut values down: 70000 - 65536 =
    // 4464 and 300 - 256 = 44. A null %s prints (null), and an unknown conversion or a trailing
    // lone % is copied as is. A negative * width aligns left like the - flag.
    const std::u16string long_text(400, u'\u0416');
    const struct {
        std::u16string result;
        std::u16string expected;
    } cases[] = {
        {WStrFormat(u"%s=%d", u"name", 5), u"name=5"},
        {WStrFormat(u"%ls|%hs|%S", u"\u0416", "\xE9", "b"), u"\u0416|\u00E9|b"},
        {WStrFormat(u"%c%c%hc", char16_t(u'\u0416'), u'a', 'z'), u"\u0416az"},
        {WStrFormat(u"[%-5s][%5.2s][%*s]", u"ab", u"xyz", 3, u"q"), u"[ab   ][   xy][  q]"},
        {WStrFormat(u"%05.1f %x %X %o %u", 3.14159, 255u, 255u, 8u, 4000000000u), u"003.1 ff FF 10 4000000000"},
        {WStrFormat(u"%lld %ld %zu %hd %hhu", -5000000000LL, -3L, std::size_t(7), 70000, 300), u"-5000000000 -3 7 4464 44"},
        {WStrFormat(u"100%% \u00E9 %s", static_cast<const char16_t*>(nullptr)), u"100% \u00E9 (null)"},
        {WStrFormat(u"%q %"), u"%q %"},
        {WStrFormat(u"<%s>", long_text.c_str()), u"<" + long_text + u">"},
        {WStrFormat(u"%-*d|", 4, 7), u"7   |"},
        {WStrFormat(u"%*d|", -4, 7), u"7   |"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << velko::utf16_to_utf8(c.expected);
}

TEST(CommonUtilsFormat, GroupsThousands)
{
    // A comma goes every three digits from the right, including for 64-bit values, while any
    // negative number gives an empty string.
    const struct {
        std::int64_t number;
        const char16_t* text;
    } cases[] = {
        {0, u"0"}, {999, u"999"}, {1000, u"1,000"}, {1234567, u"1,234,567"}, {100000, u"100,000"},
        {-5, u""}, {INT_MAX, u"2,147,483,647"}, {5'000'000'000, u"5,000,000,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.number), std::u16string(c.text)) << c.number;
}

TEST(CommonUtilsFormat, DebugPrintfSendsNarrowableTextOnly)
{
    // The debugger output hook is swapped for one that records the text, and the previous hook is
    // put back afterwards. Text that narrows is sent as UTF-8, so é becomes the bytes C3 A9. The
    // call with a Cyrillic letter sends nothing at all.
    std::vector<std::string> sent;
    platform::DebuggerHooks hooks;
    hooks.output = [&](std::string_view text) { sent.emplace_back(text); };
    const platform::DebuggerHooks previous = platform::set_debugger_hooks(hooks);
    DebugPrintf(u"n=%d %s\n", 5, u"x\u00E9");
    DebugPrintf(u"%s", u"\u0416");
    platform::set_debugger_hooks(previous);
    EXPECT_EQ(sent, (std::vector<std::string>{"n=5 x\xC3\xA9\n"}));
}

// ---- Paths ------------------------------------------------------------------------------------

TEST(CommonUtilsPaths, SplitsAndJoins)
{
    // Paths split at the last slash or backslash, and dots in folder names do not count as
    // extensions. The true flag strips only the last extension from a name, or keeps the separator
    // on the folder. A path ending in a separator has an empty name. /x gives an empty folder, but
    // / once the separator is kept.
    const struct {
        const char* path;
        const char* name;
        const char* bare;
        const char* dir;
        const char* dir_sep;
    } cases[] = {
        {"C:\\a.b\\file", "file", "file", "C:\\a.b", "C:\\a.b\\"},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", "", ""},
        {"file.txt", "file.txt", "file", "", ""},
        {"a/b\\c.d", "c.d", "c", "a/b", "a/b\\"},
        {"a\\b/", "", "", "a\\b", "a\\b/"},
        {"/x", "x", "x", "", "/"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileName(c.path, true), c.bare) << c.path;
        EXPECT_EQ(GetFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(GetFileDir(c.path, true), c.dir_sep) << c.path;
    }

    // RemoveTrailingSlash drops only one separator. AddTrailingSlash adds a backslash when the
    // flag is true and a slash otherwise. It leaves a path that already ends in either separator
    // alone, and an empty path stays empty.
    EXPECT_EQ(RemoveTrailingSlash("a\\b\\"), "a\\b");
    EXPECT_EQ(RemoveTrailingSlash("a//"), "a/");
    EXPECT_EQ(RemoveTrailingSlash("a"), "a");
    EXPECT_EQ(RemoveTrailingSlash(""), "");
    EXPECT_EQ(AddTrailingSlash("a", true), "a\\");
    EXPECT_EQ(AddTrailingSlash("a", false), "a/");
    EXPECT_EQ(AddTrailingSlash("a/", true), "a/");
    EXPECT_EQ(AddTrailingSlash("", true), "");
}

TEST(CommonUtilsPaths, ResolvesRelativePaths)
{
    // The relative path is joined to the folder with the folder's own separator when it has one,
    // and . and .. steps are folded. A .. beyond the start of the folder is kept, as in ..\\x.
    // Absolute paths stay as they are. A path starting with a backslash keeps only the folder's
    // drive.
    const struct {
        const char* relative;
        const char* folder;
        const char* resolved;
    } cases[] = {
        {"images\\a.png", "data\\fonts", "data\\fonts\\images\\a.png"},
        {"..\\images\\a.png", "data\\fonts", "data\\images\\a.png"},
        {"..\\..\\x", "data", "..\\x"},
        {"\\x", "C:\\a", "C:\\x"},
        {"a/b", "c/d", "c/d/a/b"},
        {"D:\\abs\\x", "c\\d", "D:\\abs\\x"},
        {"./a/./b", "d/", "d/a/b"},
        {"a/b", "c\\d", "c\\d\\a\\b"},
        {"..\\..\\x", "..", "..\\..\\..\\x"},
        {"../../x", "a/b/c", "a/x"},
        {"x", "", "x"},
        {"/abs/y", "data/fonts", "/abs/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.relative, c.folder), c.resolved) << c.relative << " from " << c.folder;
}

// ---- Small types ------------------------------------------------------------------------------

TEST(CommonUtilsTypes, RatioReducesByEuclid)
{
    // Set divides both terms by their greatest common divisor and moves a negative sign to the
    // numerator. So 8/6 becomes 4/3, 4/-6 becomes -2/3, and 1280/1024 becomes 5/4 through 256. A
    // zero term reduces the other term to 1, so 5/0 becomes 1/0. The rows 0/0 and INT_MIN/-1 are
    // expected to stay as given.
    EXPECT_EQ(Ratio(), Ratio(1, 1));
    const struct {
        int numerator, denominator, reduced_numerator, reduced_denominator;
    } cases[] = {
        {4, 3, 4, 3}, {8, 6, 4, 3}, {5, 0, 1, 0}, {0, 5, 0, 1}, {4, -6, -2, 3}, {0, 0, 0, 0}, {1280, 1024, 5, 4},
        {INT_MIN, -1, INT_MIN, -1},
    };
    for (const auto& c : cases) {
        Ratio ratio;
        ratio.Set(c.numerator, c.denominator);
        EXPECT_EQ(ratio.mNumerator, c.reduced_numerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(ratio.mDenominator, c.reduced_denominator) << c.numerator << "/" << c.denominator;
    }
}

TEST(CommonUtilsTypes, LockSectionIsRecursiveAndExcludesOtherThreads)
{
    LockSection section;
    // Runs TryEnter on a fresh thread and joins it before returning, leaving the section again on
    // success. The result therefore tells whether the section is free to any other thread.
    const auto other_thread_gets_it = [&] {
        bool got = false;
        std::thread([&] {
            got = section.TryEnter();
            if (got)
                section.Leave();
        }).join();
        return got;
    };
    // After Enter, the same thread enters again through lock_guard, which relies on the section's
    // lock and unlock. Other threads stay locked out while either level is held, and get in only
    // once both are left.
    section.Enter();
    {
        std::lock_guard guard(section);  // the same thread enters again
        EXPECT_FALSE(other_thread_gets_it());
    }
    EXPECT_FALSE(other_thread_gets_it());
    section.Leave();
    EXPECT_TRUE(other_thread_gets_it());
}

// ---- Folders ----------------------------------------------------------------------------------

class CommonUtilsFolders : public test_support::TempFolderTest {
protected:
    // The work folder comes from TempFolderTest. User folders are not made beforehand, so the data
    // home test can check that it is created when needed.
    CommonUtilsFolders() : TempFolderTest("seekscape", UserFolders::not_made) {}

    void make(const std::string& relative, const std::string& content = "x")
    {
        // Parent folders are created first so a nested path can be written in one call. The
        // default content x is what the link test reads back.
        const sfs::path path = work_path(relative);
        sfs::create_directories(path.parent_path());
        write_file(path.string(), content);
    }
};

TEST_F(CommonUtilsFolders, MakeDirectoriesCreatesEveryLevel)
{
    // One path may mix both separators, and every missing level is created.
    MakeDirectories(work_path("a\\b/c"));
    EXPECT_TRUE(sfs::is_directory(work_path("a/b/c")));
    MakeDirectories(work_path("a/b/c/"));  // existing folders are no failure
    EXPECT_TRUE(sfs::is_directory(work_path("a/b/c")));
}

TEST_F(CommonUtilsFolders, DeleteTreeRemovesEverything)
{
    make("tree/a.txt");
    make("tree/sub/deeper/b.txt");
    make("tree/.hidden");
    // Hidden files go with the rest of the tree. DeleteTree returns false for a folder that no
    // longer exists, for a relative name and for the root.
    EXPECT_TRUE(DeleteTree(work_path("tree")));
    EXPECT_FALSE(sfs::exists(work_path("tree")));
    EXPECT_FALSE(DeleteTree(work_path("tree")));  // nothing to search
    EXPECT_FALSE(DeleteTree("a"));
    EXPECT_FALSE(DeleteTree("/"));
}

TEST_F(CommonUtilsFolders, DeleteTreeRefusesReadOnlyFilesAndGoesOn)
{
    make("tree/locked.txt");
    make("tree/other.txt");
    // With owner write removed, the file is kept and the result is false, yet the rest of the tree
    // is still deleted.
    sfs::permissions(work_path("tree/locked.txt"), sfs::perms::owner_write, sfs::perm_options::remove);
    EXPECT_FALSE(DeleteTree(work_path("tree")));
    EXPECT_TRUE(sfs::exists(work_path("tree/locked.txt")));
    EXPECT_FALSE(sfs::exists(work_path("tree/other.txt")));
}

TEST_F(CommonUtilsFolders, DeleteTreeRemovesLinksWithoutFollowingThem)
{
    make("outside/keep.txt");
    make("tree/own.txt");
    sfs::create_directory_symlink(work_path("outside"), work_path("tree/link"));
    sfs::create_symlink(work_path("outside/keep.txt"), work_path("tree/file_link"));
    sfs::create_directory_symlink(work_path("outside"), work_path("top_link"));

    // Links inside the tree, and a link given as the tree itself, are removed as links;
    // symlink_status checks the link rather than its target. The file outside must keep its
    // content.
    EXPECT_TRUE(DeleteTree(work_path("tree")));
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(work_path("tree"))));
    EXPECT_TRUE(DeleteTree(work_path("top_link")));
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(work_path("top_link"))));
    EXPECT_EQ(read_file(work_path("outside/keep.txt")), "x");
}

TEST_F(CommonUtilsFolders, ModificationTimeOfTheFirstMatch)
{
    using namespace std::chrono;
    const auto set_time = [&](const std::string& relative, std::int64_t seconds) {
        // Sets a file's last write time to the given number of seconds since the Unix epoch.
        sfs::last_write_time(work_path(relative), file_clock::from_sys(sys_seconds(seconds * 1s)));
    };
    make("t/b.txt");
    make("t/a.txt");
    make("t/c.dat");
    set_time("t/b.txt", 1000000000);
    set_time("t/a.txt", 1200000000);
    set_time("t/c.dat", 1300000000);
    EXPECT_EQ(GetFileModificationTime(work_path("t/b.txt")), 1000000000);
    // The pattern *.txt gives a.txt's time rather than b.txt's, although b.txt was made first. No
    // match, or a missing file, gives 0.
    EXPECT_EQ(GetFileModificationTime(work_path("t\\*.txt")), 1200000000);
    EXPECT_EQ(GetFileModificationTime(work_path("t/?.dat")), 1300000000);
    EXPECT_EQ(GetFileModificationTime(work_path("t/*.png")), 0);
    EXPECT_EQ(GetFileModificationTime(work_path("t/none.txt")), 0);
}

TEST_F(CommonUtilsFolders, ApplicationDataFolders)
{
    // A slash is added only when the path ends in neither separator, so an existing backslash is
    // kept and an empty path stays empty.
    SetAppDataFolder("/srv/game");
    EXPECT_EQ(GetAppDataFolder(), "/srv/game/");
    SetAppDataFolder("/srv/game\\");
    EXPECT_EQ(GetAppDataFolder(), "/srv/game\\");
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");

    SetUserAppDataSubfolder("");
    EXPECT_EQ(GetUserAppDataFolder(), "");
    // The user folder is the data home under the temporary folder plus a slash plus the subfolder
    // exactly as given. An empty subfolder gives an empty result.
    SetUserAppDataSubfolder("Company\\Game\\");
    const std::string folder = GetUserAppDataFolder();
    EXPECT_EQ(folder, at("data") + "/Company\\Game\\");
    EXPECT_TRUE(sfs::is_directory(at("data")));  // the data home is made when missing
    SetUserAppDataSubfolder("Other/");
    EXPECT_EQ(GetUserAppDataFolder(), at("data") + "/Other/");
    // Reset so later tests see no user subfolder.
    SetUserAppDataSubfolder("");
}

} } // namespace
