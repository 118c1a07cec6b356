/*
 * Tests the string, number and 2D helpers by tables of cases, checking return values and
 * out-parameters together. PooledString maps equal text to one shared pointer, and the tests cover
 * copies, growth of the pool, racing threads and an id built during static initialisation. The
 * conversion tests move text between UTF-16 and 8-bit code pages and lower-case Windows-1251
 * bytes. The parser tests read integers, doubles and hex as the C library does, and split
 * semicolon-separated lists. Failure cases check that outputs are cleared or left untouched, as
 * each helper promises.
 */
#include "base/StringUtils.h"

#include "base/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace velko {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Built during static initialisation, before any test touches the pool.
const PooledString g_static_id("made-at-start-up");

// ---- Pooled identifiers -------------------------------------------------------------------

TEST(PooledString, EqualTextsShareOnePointer)
{
    // The text is built at run time and then overwritten, so the shared pointer cannot come from
    // merged literals or from the caller's buffer.
    std::string first = "level";
    first += "_id";
    const PooledString a(first.data(), first.size());
    first = "something else";  // the pool keeps its own copy
    const std::string second = std::string("level_") + "id";
    const PooledString b(second.data(), second.size());

    // Pointer equality, not just equal text: two separate buffers with the same bytes must resolve
    // to one pooled entry.
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a.c_str(), "level_id");
    EXPECT_NE(a.c_str(), second.c_str());

    // A copy carries the same pooled pointer and does not make another entry.
    const PooledString copy = a;
    EXPECT_EQ(copy.c_str(), a.c_str());

    // A lookup made after start-up finds the entry that the static constructor created, so the
    // pool already works during static initialisation.
    EXPECT_EQ(PooledString("made-at-start-up").c_str(), g_static_id.c_str());
}

TEST(PooledString, DifferentTextsHaveDifferentPointers)
{
    // There are eight entries but seven distinct texts. They are near-misses by prefix, suffix,
    // trailing space and high bytes. The last entry takes only 3 of the 4 bytes of "0;3x", so it
    // equals cases[0].
    const PooledString cases[] = {
        PooledString("0;3"), PooledString("0;30"), PooledString("0;"), PooledString("0;3 "),
        PooledString("1;3"), PooledString("\xC0"), PooledString("\xE0"),
        PooledString("0;3x", 3) /* "0;3" again */,
    };
    std::set<const char*> pointers;
    for (const auto& id : cases)
        pointers.insert(id.c_str());
    // 7 is the eight entries minus the truncated duplicate of "0;3".
    EXPECT_EQ(pointers.size(), 7u);
    EXPECT_EQ(cases[0], cases[7]);
    EXPECT_NE(cases[0], cases[1]);
    EXPECT_STREQ(cases[7].c_str(), "0;3");
}

TEST(PooledString, EmptyTextIsPooledToo)
{
    // There are four routes to empty text: zero length with real data, an empty literal, null with
    // zero length, and default construction. Each must give a non-null "" equal to the default.
    const PooledString from_length("abc", 0);
    const PooledString from_literal("");
    const PooledString from_null(nullptr, 0);
    const PooledString from_default;
    for (const PooledString* id : {&from_length, &from_literal, &from_null, &from_default}) {
        // ASSERT ends the iteration before EXPECT_STREQ could read through a null pointer.
        ASSERT_NE(id->c_str(), nullptr);
        EXPECT_STREQ(id->c_str(), "");
        EXPECT_TRUE(id->empty());
        EXPECT_EQ(*id, from_default);
    }
    EXPECT_FALSE(PooledString("a").empty());
}

TEST(PooledString, PointersStayValidWhileThePoolGrows)
{
    // The pointer is taken before 20000 insertions, so if the pool moved stored text when it grew,
    // the check after the loop would read stale memory.
    const PooledString first("grow-test-first");
    const char* pointer = first.c_str();
    std::vector<PooledString> many;
    for (int i = 0; i < 20000; ++i)
        many.emplace_back(std::string_view("grow-test-" + std::to_string(i)));
    EXPECT_STREQ(pointer, "grow-test-first");
    EXPECT_EQ(PooledString("grow-test-first").c_str(), pointer);
    // Step 997 samples 21 of the ids (0, 997, ..., 19940) and checks that a fresh lookup equals
    // the entry stored earlier.
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(PooledString(std::string_view("grow-test-" + std::to_string(i))), many[i]);
}

TEST(PooledString, ThreadsCreatingTheSameIdsGetTheSamePointers)
{
    constexpr int k_threads = 8;
    constexpr int k_ids = 2048; // a power of two: odd strides visit every id
    const auto text = [](int n) { return "thread-id-" + std::to_string(n); };
    std::vector<std::vector<const char*>> results(k_threads, std::vector<const char*>(k_ids));
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        // Each thread writes only its own row results[t], so the results need no lock. The text
        // lambda is shared by reference and only read.
        threads.emplace_back([t, &results, &text] {
            for (int i = 0; i < k_ids; ++i) {
                // Each thread walks the ids in its own order, so they race on first insertion.
                const int n = (i * (2 * t + 1)) % k_ids;
                // Stride 2t+1 is odd, so it is coprime with 2048 and permutes the ids. For t = 1
                // the order is 0, 3, 6, and so on.
                results[t][n] = PooledString(std::string_view(text(n))).c_str();
            }
        });
    }
    // All threads must finish before the main thread reads results.
    for (auto& thread : threads)
        thread.join();
    for (int n = 0; n < k_ids; ++n) {
        // This lookup happens after the race, and every thread's pointer for id n must equal it.
        // So exactly one insertion per text survived, and no thread kept a losing copy.
        const PooledString id(std::string_view(text(n)));
        EXPECT_EQ(id.view(), text(n));
        for (int t = 0; t < k_threads; ++t)
            ASSERT_EQ(results[t][n], id.c_str()) << "thread " << t << " id " << n;
    }
}

TEST(PooledString, OrdersByBytes)
{
    // Unsigned bytes: Cyrillic letters sort after ASCII; a prefix sorts first.
    const char* sorted[] = {"", "0;10", "0;2", "a", "ab", "b", "z", "\xC0", "\xE0\xE0"};
    // Each adjacent pair is checked both ways. "0;10" comes before "0;2" because the comparison is
    // by byte ('1' < '2'), not by number.
    for (std::size_t i = 0; i + 1 < std::size(sorted); ++i) {
        const PooledString lower(sorted[i]);
        const PooledString higher(sorted[i + 1]);
        EXPECT_LT(lower, higher) << i;
        EXPECT_GT(higher, lower) << i;
        EXPECT_FALSE(higher < lower) << i;
    }
    // The ordering is strict: an id is never less than an equal id.
    EXPECT_FALSE(PooledString("ab") < PooledString("ab"));
}

TEST(PooledString, HashesAsKey)
{
    // This needs std::hash for PooledString. The second insert, with equal text built at run time,
    // is deduplicated, which leaves two keys.
    std::unordered_set<PooledString> set;
    set.insert(PooledString("key"));
    set.insert(PooledString(std::string("k") + "ey"));
    set.insert(PooledString("other"));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(PooledString("key")), 1u);
}

TEST(PooledString, WideInstanceSharesPointersToo)
{
    const std::u16string text = u"Уровень";
    // The char16_t instance of BasicStrDup pools the same way: a counted buffer and a literal with
    // the same code units share one pointer.
    const BasicStrDup<char16_t> a(text.data(), text.size());
    const BasicStrDup<char16_t> b(u"Уровень");
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.view(), text);
    EXPECT_NE(a, BasicStrDup<char16_t>(u"Уровни"));
}

// ---- Text conversions ---------------------------------------------------------------------

TEST(TextConversion, ToMultibyteByCodePage)
{
    // Each case goes through both the string overload and the pointer overload. The outputs start
    // as "stale" to show they are replaced and not appended to.
    struct Case {
        std::u16string text;
        unsigned code_page;
        int result;
        std::string expected;
    };
    // result is the number of bytes written. Examples: "Ёж" in UTF-8 is 2+2 = 4, and the surrogate
    // pair D83D DE00 is one code point encoded in 4 UTF-8 bytes. The numeric code pages 1252 and
    // 437 are expected to give -1 and an empty output.
    const Case cases[] = {
        {u"", code_page_ansi, 0, ""},
        {u"Ёж №5", code_page_ansi, 5, "\xA8\xE6 \xB9" "5"},
        {u"Ёж №5", code_page_1251, 5, "\xA8\xE6 \xB9" "5"},
        {u"Ёж", code_page_utf8, 4, "\xD0\x81\xD0\xB6"},
        {u"a\u00E9€", code_page_ansi, 3, "a?\x88"},       // é has no byte: the default character
        {u"a\u00E9", code_page_utf8, 3, "a\xC3\xA9"},
        {u"\xD83D\xDE00", code_page_utf8, 4, "\xF0\x9F\x98\x80"},
        {u"abc", 1252, -1, ""},
        {u"abc", 437, -1, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(to_multibyte(c.text, out, c.code_page), c.result);
        EXPECT_EQ(out, c.expected);
        std::string out2 = "stale";
        EXPECT_EQ(to_multibyte(c.text.c_str(), out2, c.code_page), c.result);
        EXPECT_EQ(out2, c.expected);
    }
}

TEST(TextConversion, ToMultibyteLengthAndNullForms)
{
    // The embedded NUL at index 1 separates the counted form from the NUL-terminated form.
    const char16_t text[] = {u'a', 0, u'б', u'c'};
    std::string out;
    EXPECT_EQ(to_multibyte(text, 4, out), 4);
    EXPECT_EQ(out, std::string("a\0\xE1" "c", 4));
    EXPECT_EQ(to_multibyte(text, out), 1);  // without a length: up to the NUL
    EXPECT_EQ(out, "a");
    // text + 2 with length 1 converts only 'б', which takes 2 bytes in UTF-8.
    EXPECT_EQ(to_multibyte(text + 2, 1, out, code_page_utf8), 2);
    EXPECT_EQ(out, "\xD0\xB1");

    out = "stale";
    // A null source is an error (-1, output cleared) unless its length is 0, which counts as empty
    // text and returns 0.
    EXPECT_EQ(to_multibyte(static_cast<const char16_t*>(nullptr), out), -1);
    EXPECT_EQ(out, "");
    out = "stale";
    EXPECT_EQ(to_multibyte(nullptr, 3, out), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(to_multibyte(nullptr, 0, out), 0);
}

TEST(TextConversion, ToWideByCodePage)
{
    struct Case {
        std::string text;
        unsigned code_page;
        int result;
        std::u16string expected;
    };
    // result counts UTF-16 units. The two bytes D0 81 are one unit in UTF-8 and two units read as
    // Windows-1251. The 4-byte sequence becomes a surrogate pair (2). The overlong C0 80 gives one
    // U+FFFD per byte. Code page 866 gives -1.
    const Case cases[] = {
        {"", code_page_ansi, 0, u""},
        {"\xC0\xE1\xA8\xB9\x88", code_page_ansi, 5, u"АбЁ№€"},
        {"\xD0\x81", code_page_1251, 2, u"РЃ"},   // UTF-8 bytes read as Windows-1251
        {"\xD0\x81", code_page_utf8, 1, u"Ё"},
        {"\xF0\x9F\x98\x80", code_page_utf8, 2, u"\xD83D\xDE00"},
        {"\xC0\x80", code_page_utf8, 2, u"\uFFFD\uFFFD"},
        {"abc", 866, -1, u""},
    };
    for (const auto& c : cases) {
        std::u16string out = u"stale";
        EXPECT_EQ(to_wide(c.text, out, c.code_page), c.result) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
        std::u16string out2 = u"stale";
        EXPECT_EQ(to_wide(c.text.c_str(), out2, c.code_page), c.result) << c.text;
        EXPECT_EQ(out2, c.expected) << c.text;
    }
    std::u16string out = u"stale";
    EXPECT_EQ(to_wide(static_cast<const char*>(nullptr), out), -1);
    EXPECT_EQ(out, u"");
    // The counted form keeps the embedded NUL, so 3 units come out.
    EXPECT_EQ(to_wide("a\0b", 3, out), 3);
    EXPECT_EQ(out, std::u16string(u"a\0b", 3));
}

TEST(TextConversion, NarrowAndWideString)
{
    // narrow_string and wide_string take no code page and return no status. The expectations below
    // pin them to Windows-1251.
    EXPECT_EQ(narrow_string(u""), "");
    EXPECT_EQ(wide_string(""), u"");
    EXPECT_EQ(narrow_string(u"Привет, мир!"), "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!");
    // U+00E4 has no Windows-1251 byte and keeps its own; U+4E2D has neither.
    EXPECT_EQ(narrow_string(u"x\u00E4\u4E2Dy"), "x\xE4?y");
    EXPECT_EQ(wide_string("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет");
    // Every non-zero byte value must survive widening and narrowing unchanged.
    const std::string bytes = [] {
        std::string all;
        for (int i = 1; i < 256; ++i)
            all += static_cast<char>(i);
        return all;
    }();
    EXPECT_EQ(narrow_string(wide_string(bytes)), bytes);

    // An 8-bit file widened byte for byte (no code page) narrows back to the same bytes.
    for (int b = 0x80; b <= 0xFF; ++b) {
        // A unit U+0080..U+00FF narrows to the byte of the same value, either through the code
        // page or through the own-byte fallback shown for U+00E4.
        const std::u16string widened(1, static_cast<char16_t>(b));
        EXPECT_EQ(narrow_string(widened), std::string(1, static_cast<char>(b))) << "byte " << b;
    }
}

TEST(LowerCase, EveryByteFollowsTheUnicodeLowerCaseOfItsLetter)
{
    // The expected result is derived independently of to_lower. The byte is mapped to UTF-16,
    // lower-cased by the Unicode rules for these ranges, and mapped back. Examples: U+0410 + 0x20
    // = U+0430, and U+0401 + 0x50 = U+0451.
    for (int b = 0; b < 256; ++b) {
        // The upper-case letters of Windows-1251 are ASCII A-Z, U+0400-U+042F and U+0490 (Ґ).
        const char16_t u = cp1251_char_to_utf16(static_cast<unsigned char>(b));
        char16_t lower = u;
        if (u >= u'A' && u <= u'Z')
            lower = u + 0x20;
        else if (u >= 0x0400 && u <= 0x040F)
            lower = u + 0x50;
        else if (u >= 0x0410 && u <= 0x042F)
            lower = u + 0x20;
        else if (u == 0x0490)
            lower = 0x0491;
        char expected = 0;
        // This also checks that every lower-case result has a Windows-1251 byte, so lower-casing
        // never leaves the code page.
        ASSERT_TRUE(utf16_char_to_cp1251(lower, expected)) << b;
        EXPECT_EQ(static_cast<unsigned char>(to_lower(static_cast<char>(b))),
                  static_cast<unsigned char>(expected))
            << "byte " << b;
    }
}

TEST(LowerCase, InPlaceAndCopy)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // '@', '[', '`' and '{' sit just outside A-Z and a-z, so any off-by-one in the ASCII range
    // would change them.
    const Case cases[] = {
        {"", ""},
        {"Data\\Levels\\A.XML", "data\\levels\\a.xml"},
        {"\xC0\xC1\xDF \xA8\xB2\x80", "\xE0\xE1\xFF \xB8\xB3\x90"},  // АБЯ ЁІЂ
        {"already lower 123 ;-@[`{", "already lower 123 ;-@[`{"},
        {"\xB9\x88\xAB\xBB", "\xB9\x88\xAB\xBB"},  // №€«» have no case
    };
    for (const auto& c : cases) {
        const std::string original = c.text;
        // to_lower_copy leaves its argument alone; the in-place overload below changes its string.
        EXPECT_EQ(to_lower_copy(c.text), c.expected);
        EXPECT_EQ(c.text, original);
        std::string in_place = c.text;
        to_lower(in_place);
        EXPECT_EQ(in_place, c.expected);
    }
}

// ---- Numbers in text ----------------------------------------------------------------------

TEST(IntToString, DecimalText)
{
    // INT32_MIN is included because its magnitude does not fit in int32, yet it must still print.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {100, "100"}, {-305, "-305"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(int_to_string(value), text);
}

TEST(IntFromStr, ReadsAsTheCLibraryDoes)
{
    // Parsing skips the six C whitespace characters and accepts one optional sign, then reads
    // decimal digits until the first non-digit. No digits gives 0, so "0x10" stops at 'x' and
    // reads 0. Values out of range clamp to INT_MAX or INT_MIN.
    const std::pair<const char*, int> cases[] = {
        {"42", 42}, {" \t\n\v\f\r42", 42}, {"+7", 7}, {"-7", -7}, {"-0", 0}, {"007", 7},
        {"12abc", 12}, {"3;4", 3}, {"", 0}, {"abc", 0}, {"+", 0}, {"-", 0}, {"+-5", 0},
        {"- 5", 0}, {"--5", 0}, {"1.9", 1}, {"0x10", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN}, {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(int_from_str(text), value) << '"' << text << '"';

    // In the char16_t overload only ASCII 0-9 are digits, so Arabic-Indic and full-width digits
    // read as 0.
    EXPECT_EQ(int_from_str(u" -12x"), -12);
    EXPECT_EQ(int_from_str(u"\u0661"), 0);  // only ASCII digits count
    EXPECT_EQ(int_from_str(u"\uFF11"), 0);
}

TEST(DoubleFromStr, ReadsAsTheCLibraryDoesWithoutLocale)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Reading matches strtod in the C locale. A comma ends the number ("1,5" gives 1), an
    // incomplete exponent is dropped ("1e" gives 1), and hex floats and inf/infinity are accepted.
    // Overflow gives ±inf and underflow gives a zero with the sign kept. "123456789e305" overflows
    // only because its 9 digits add 8 to the exponent, and "0.000001e400" is 1e394.
    const std::pair<const char*, double> cases[] = {
        {"1.5", 1.5}, {" -2.25e1", -22.5}, {".5", 0.5}, {"5.", 5.0}, {"+.5", 0.5},
        {"1e", 1.0}, {"1e+", 1.0}, {"2E2x", 200.0}, {"1,5", 1.0}, {"abc", 0.0}, {"", 0.0},
        {".", 0.0}, {"--1", 0.0}, {"+-1", 0.0}, {"- 1", 0.0},
        {"inf", inf}, {"-Infinity", -inf}, {"0x10", 16.0}, {"0x.8", 0.5}, {"-0x1p-2", -0.25},
        {"0x", 0.0}, {"0xg", 0.0},
        {"1e999", inf}, {"-1e999", -inf}, {"123456789e305", inf}, {"0.000001e400", inf},
        {"1e-999", 0.0}, {"-1e-999", -0.0}, {"1000e-1000", 0.0}, {"0e99999", 0.0},
        {"0x1p99999", inf}, {"0x0.0001p-99999", 0.0},
    };
    for (const auto& [text, value] : cases) {
        const double read = double_from_str(text);
        EXPECT_EQ(read, value) << '"' << text << '"';
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so signbit tells them apart, as for "-1e-999".
        EXPECT_EQ(std::signbit(read), std::signbit(value)) << '"' << text << '"';
    }
    // NaN never equals itself, so it is checked with isnan. The form with a parenthesised n-char
    // sequence is accepted too.
    EXPECT_TRUE(std::isnan(double_from_str("nan")));
    EXPECT_TRUE(std::isnan(double_from_str(" NaN(123)")));
}

TEST(DoubleFromStr, TellsWhetherANumberWasThere)
{
    // True means a numeric prefix was read. "0x" reads its leading 0, and "7kg" ignores the tail.
    const std::pair<const char*, double> read[] = {{" 0.25e0", 0.25}, {"-3", -3.0}, {"0x", 0.0}, {"7kg", 7.0}, {"inf", INFINITY}};
    for (const auto& [text, value] : read) {
        double out = -1.0;
        EXPECT_TRUE(double_from_str(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, value) << '"' << text << '"';
    }
    for (const char* text : {"", "loud", ".", "+-1", " - 1", "e5"}) {
        double out = -1.0;
        // On failure the out-parameter keeps its -1.0.
        EXPECT_FALSE(double_from_str(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, -1.0) << '"' << text << '"';
    }
}

TEST(HexFromStr, ScansAsTheCLibraryDoes)
{
    // Reading is like scanf %x: leading whitespace, an optional sign and an optional 0x prefix are
    // accepted. "-1" wraps to 0xFFFFFFFF, and the nine digits of "123456789" keep only the low
    // eight.
    const std::pair<const char*, std::uint32_t> read[] = {
        {"FFFFFF", 0xFFFFFFu}, {" 0x1f", 0x1Fu}, {"0XaB", 0xABu}, {"12g", 0x12u}, {"-1", 0xFFFFFFFFu},
        {"+10", 0x10u}, {"0x", 0u}, {"0xg", 0u}, {"123456789", 0x23456789u},
    };
    for (const auto& [text, value] : read) {
        std::uint32_t out = 7;
        EXPECT_TRUE(hex_from_str(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, value) << '"' << text << '"';
    }
    for (const char* text : {"", "zz", "x1", " -", "+"}) {
        std::uint32_t out = 7;
        // A failed scan leaves out at its previous value, 7.
        EXPECT_FALSE(hex_from_str(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, 7u) << '"' << text << '"';
    }
}

TEST(NumberLists, ParseIntPair)
{
    struct Case {
        const char* text;
        int first;
        int second;
    };
    // Each side of the first ';' goes through int_from_str, so sides are clamped and trimmed the
    // same way. A missing side reads 0 and a third field is ignored.
    const Case cases[] = {
        {"3;-4", 3, -4}, {"a;5", 0, 5}, {"10; 20", 10, 20}, {"10;20", 10, 20},
        {" +5 ;\t-6", 5, -6}, {"1x;2y", 1, 2}, {"1;2;3", 1, 2}, {";", 0, 0}, {";7", 0, 7},
        {"7", 7, 0}, {"7;", 7, 0}, {"", 0, 0}, {"1.9;2.9", 1, 2}, {"99999999999;-99999999999", INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        const auto [first, second] = parse_int_pair(c.text);
        EXPECT_EQ(first, c.first) << '"' << c.text << '"';
        EXPECT_EQ(second, c.second) << '"' << c.text << '"';
    }
}

TEST(NumberLists, Vector2fFromStr)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        float x;
        float y;
    };
    // Each component is read as a double and converted once to float. 1e39 becomes ±infinity and
    // 1e-50 becomes 0, while the FLT_MAX text rounds exactly to FLT_MAX.
    const Case cases[] = {
        {"1.5;-2.25", 1.5f, -2.25f}, {"0.1; 0.2", 0.1f, 0.2f}, {" 3 ;4e1", 3.0f, 40.0f},
        {"7", 7.0f, 0.0f}, {"", 0.0f, 0.0f}, {"x;1", 0.0f, 1.0f}, {"1,5;2", 1.0f, 2.0f},
        {"3.4028235e38;-3.4028235e38", FLT_MAX, -FLT_MAX},
        {"1e39;-1e39", inf, -inf},       // beyond float: infinity, not undefined behaviour
        {"1e-50;5", 0.0f, 5.0f},
    };
    for (const auto& c : cases) {
        const math::Vector2 v = vector2f_from_str(c.text);
        EXPECT_EQ(v.x, c.x) << '"' << c.text << '"';
        EXPECT_EQ(v.y, c.y) << '"' << c.text << '"';
    }
    // Read as a double first, then rounded once to float.
    EXPECT_EQ(vector2f_from_str("0.3;0").x, static_cast<float>(0.3));
}

TEST(NumberLists, RgbFromStr)
{
    struct Case {
        const char* text;
        std::array<int, 3> rgb;
    };
    // The three semicolon fields are read as plain ints: -1 and 300 are kept as they are, missing
    // fields are 0 and a fourth field is ignored.
    const Case cases[] = {
        {"255; 128; 0", {255, 128, 0}}, {"255;128;0", {255, 128, 0}},
        {" 10 ;20; 30 junk", {10, 20, 30}}, {"a;b;c", {0, 0, 0}}, {"1;2", {1, 2, 0}},
        {"1", {1, 0, 0}}, {";;9", {0, 0, 9}}, {"1;2;3;4", {1, 2, 3}}, {"-1;300;+5", {-1, 300, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb_from_str(c.text), c.rgb) << '"' << c.text << '"';
}

// ---- Two-dimensional helpers --------------------------------------------------------------

TEST(Vector2, SumDifferenceAndComparison)
{
    // Every value here is exact in binary, so exact comparison is sound.
    const math::Vector2 a{1.5f, -2.0f};
    const math::Vector2 b{0.25f, 4.0f};
    const math::Vector2 sum = a + b;
    const math::Vector2 difference = a - b;
    EXPECT_EQ(sum.x, 1.75f);
    EXPECT_EQ(sum.y, 2.0f);
    EXPECT_EQ(difference.x, 1.25f);
    EXPECT_EQ(difference.y, -6.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        math::Vector2 a;
        math::Vector2 b;
        bool different;
    };
    // Comparison is by float component: +0 equals -0, and NaN in either component makes the
    // vectors different. The loop also checks that != is the negation of ==.
    const Case cases[] = {
        {{1, 2}, {1, 2}, false}, {{1, 2}, {1, 3}, true}, {{1, 2}, {0, 2}, true},
        {{0.0f, -0.0f}, {-0.0f, 0.0f}, false}, {{nan, 0}, {nan, 0}, true}, {{0, nan}, {0, nan}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a != c.b, c.different) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.a == c.b, !c.different);
    }
    // Vector2 holds exactly two floats with no padding or extra members.
    EXPECT_EQ(sizeof(math::Vector2), 2 * sizeof(float));
}

TEST(MathSign, Values)
{
    // Both zeros give 0 and denormals still count as signed. A quiet NaN is pinned to -1.
    const std::pair<float, int> cases[] = {
        {0.0f, 0}, {-0.0f, 0}, {2.5f, 1}, {-2.5f, -1},
        {std::numeric_limits<float>::denorm_min(), 1}, {-std::numeric_limits<float>::denorm_min(), -1},
        {std::numeric_limits<float>::infinity(), 1}, {-std::numeric_limits<float>::infinity(), -1},
        {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const auto& [value, sign] : cases)
        EXPECT_EQ(math::sign(value), sign) << value;
}

TEST(IntersectLines, CrossingAndParallelLines)
{
    struct Case {
        math::Line2 a;
        math::Line2 b;
        bool crosses;
        math::Vector2 point;
    };
    // A Line2 is a point plus a direction of any length. The lines count as parallel when the
    // cross product of the directions is below 1e-6 in magnitude. In the first case the cross
    // product is 1*1 - 0*0 = 1, and the lines meet at (2, 0).
    const Case cases[] = {
        {{{0, 0}, {1, 0}}, {{2, 5}, {0, 1}}, true, {2, 0}},        // x axis and a vertical line
        {{{0, 0}, {1, 1}}, {{0, 4}, {1, -1}}, true, {2, 2}},
        {{{1, 1}, {2, 0}}, {{3, -1}, {0, 4}}, true, {3, 1}},       // directions of any length
        {{{0, 0}, {1, 0}}, {{0, 1}, {1, 0}}, false, {}},           // parallel
        {{{0, 0}, {1, 2}}, {{5, 5}, {-2, -4}}, false, {}},         // opposite directions
        {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, false, {}},           // the same line
        {{{0, 0}, {1, 0}}, {{0, 1}, {1, 9e-7f}}, false, {}},       // cross product below 1e-6
        {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1e-6f}}, true, {-1e6f, 0}}, // exactly 1e-6 counts
    };
    for (const auto& c : cases) {
        math::Vector2 point{-123.0f, -456.0f};
        // The sentinel shows that a false result leaves the point unwritten.
        EXPECT_EQ(math::intersect_lines(c.a, c.b, point), c.crosses);
        if (c.crosses) {
            // The tolerance scales with the coordinate, because the last case lands at -1e6. There
            // t = (1*(0-1))/1e-6 = -1e6, so x = -1e6 and y = 1 + (-1e6)(1e-6) = 0.
            EXPECT_NEAR(point.x, c.point.x, 1e-4 * std::max(1.0f, std::fabs(c.point.x)));
            EXPECT_NEAR(point.y, c.point.y, 1e-4 * std::max(1.0f, std::fabs(c.point.y)));
        } else {
            EXPECT_EQ(point.x, -123.0f);  // untouched
            EXPECT_EQ(point.y, -456.0f);
        }
    }
}

TEST(IntersectLines, ComputesInSinglePrecisionInTheGivenOrder)
{
    // Rounding every step to float gives another answer than double arithmetic would.
    const math::Line2 a{{0.1f, 0.7f}, {1.3f, 0.3f}};
    const math::Line2 b{{2.9f, -1.1f}, {-0.7f, 2.3f}};
    // The test repeats the formula float by float in the same order, so an exact comparison can
    // require bit-identical results. The point is taken from b's point along b's direction.
    const float e = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    const float t = (a.direction.x * (a.point.y - b.point.y) - a.direction.y * (a.point.x - b.point.x)) / e;
    const float x = b.point.x + t * b.direction.x;
    const float y = b.point.y + t * b.direction.y;

    math::Vector2 point;
    ASSERT_TRUE(math::intersect_lines(a, b, point));
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
}

TEST(Line2, UnitDirection)
{
    // This is a 3-4-5 triangle: the length is 5, so the unit direction is (0.6, -0.8). The stored
    // direction stays (3, -4).
    const math::Line2 line{{5, 6}, {3, -4}};
    const math::Vector2 unit = line.unit_direction();
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, -0.8f);
    EXPECT_EQ(line.direction.x, 3.0f);
    const math::Vector2 diagonal = math::Line2{{0, 0}, {-2, -2}}.unit_direction();
    EXPECT_FLOAT_EQ(diagonal.x, -std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(diagonal.y, -std::sqrt(0.5f));
    const math::Vector2 left = math::Line2{{1, 1}, {-2, 0}}.unit_direction();
    // An axis-aligned direction normalises exactly, so exact comparison holds.
    EXPECT_EQ(left.x, -1.0f);
    EXPECT_EQ(left.y, 0.0f);
}

TEST(Line2, AZeroDirectionHasTheZeroVectorForItsUnitDirection)
{
    // Not two NaNs, which would spread into whatever the caller places with it.
    for (const math::Vector2 zero : {math::Vector2{0.0f, 0.0f}, math::Vector2{-0.0f, 0.0f}}) {
        // Both +0 and -0 directions give (0, 0). EXPECT_EQ against 0.0f also accepts -0.0, so the
        // sign of the result is not pinned.
        const math::Vector2 unit = math::Line2{{3, 4}, zero}.unit_direction();
        EXPECT_EQ(unit.x, 0.0f);
        EXPECT_EQ(unit.y, 0.0f);
    }
}

} } // namespace
} // namespace velko
