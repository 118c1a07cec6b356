/*
 * Checks the CP1251 and UTF-8/UTF-16 conversions against known characters, the full byte range and
 * every 16-bit unit. Known bytes are checked both through the single-character lookups and through
 * the string converters. The tests also require that unmappable units turn into the default
 * character and clear the lossless flag, and that fits_cp1251 agrees with that flag. The UTF-8
 * tests cover the edges of each sequence length, malformed input decoded to U+FFFD, decoding that
 * stops at the end of a view, and lone surrogates on the way out.
 */
#include "base/Encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velko {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Index i holds byte i, including the NUL at index 0, because appending a char to a std::string
// keeps embedded zeros.
std::string all_bytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// One expected mapping: the CP1251 byte, its UTF-16 unit and that unit spelled in UTF-8.
struct KnownChar {
    unsigned char byte;
    char16_t unit;
    const char* utf8;
};

TEST(EncodingCp1251, KnownCharactersMapBothWays)
{
    // The rows take the ends of the regular runs (0x7F, the 0xC0..0xFF letter block) and scattered
    // bytes from the irregular 0x80..0xBF range.
    const KnownChar cases[] = {
        {0x00, 0x0000, ""}, // utf8 checked separately: an empty C string cannot hold the NUL
        {'A', u'A', "A"},
        {0x7F, 0x007F, "\x7F"},
        {0xC0, 0x0410, "\xD0\x90"},  // А
        {0xDF, 0x042F, "\xD0\xAF"},  // Я
        {0xE0, 0x0430, "\xD0\xB0"},  // а
        {0xFF, 0x044F, "\xD1\x8F"},  // я
        {0xA8, 0x0401, "\xD0\x81"},  // Ё
        {0xB8, 0x0451, "\xD1\x91"},  // ё
        {0xB9, 0x2116, "\xE2\x84\x96"}, // №
        {0x88, 0x20AC, "\xE2\x82\xAC"}, // €
        {0x80, 0x0402, "\xD0\x82"},  // Ђ
        {0x98, 0x0098, "\xC2\x98"},  // undefined byte, kept as the C1 control
        {0xA0, 0x00A0, "\xC2\xA0"},
        {0xA5, 0x0490, "\xD2\x90"},  // Ґ
        {0xBF, 0x0457, "\xD1\x97"},  // ї
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        EXPECT_EQ(cp1251_char_to_utf16(c.byte), c.unit);
        char back = 0;
        ASSERT_TRUE(utf16_char_to_cp1251(c.unit, back));
        EXPECT_EQ(static_cast<unsigned char>(back), c.byte);

        const std::string narrow(1, static_cast<char>(c.byte));
        EXPECT_EQ(cp1251_to_utf16(narrow), std::u16string(1, c.unit));
        // The NUL row is skipped here because comparing against an empty C string would pass
        // whatever the output held.
        if (c.byte != 0) {
            EXPECT_EQ(cp1251_to_utf8(narrow), c.utf8);
            EXPECT_EQ(utf8_to_cp1251(c.utf8), narrow);
        }
    }
    // Compares whole std::string objects, so the converted NUL must stay exactly one zero byte.
    EXPECT_EQ(cp1251_to_utf8(std::string(1, '\0')), std::string(1, '\0'));
}

TEST(EncodingCp1251, AllBytesRoundTripThroughUtf16AndUtf8)
{
    const std::string bytes = all_bytes();

    const std::u16string wide = cp1251_to_utf16(bytes);
    ASSERT_EQ(wide.size(), 256u);
    // A set of 256 distinct units shows no two bytes widen to the same unit; without that,
    // narrowing could not restore every byte.
    EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), 256u) << "two bytes share a character";
    // Starts false so that only the call itself can make it true.
    bool lossless = false;
    EXPECT_EQ(utf16_to_cp1251(wide, '?', &lossless), bytes);
    EXPECT_TRUE(lossless);

    const std::string utf8 = cp1251_to_utf8(bytes);
    EXPECT_EQ(utf8_to_utf16(utf8), wide);
    EXPECT_EQ(utf16_to_utf8(wide), utf8);
    lossless = false;
    EXPECT_EQ(utf8_to_cp1251(utf8, '?', &lossless), bytes);
    EXPECT_TRUE(lossless);
}

TEST(EncodingCp1251, ReverseLookupAgreesWithTableForEveryUnit)
{
    int mapped = 0;
    // The counter is char32_t so that u <= 0xFFFF can become false; a char16_t counter would wrap
    // to 0 and never stop.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        char byte = 0;
        if (utf16_char_to_cp1251(static_cast<char16_t>(u), byte)) {
            ++mapped;
            EXPECT_EQ(cp1251_char_to_utf16(static_cast<unsigned char>(byte)), u) << "unit " << int(u);
        }
    }
    // Exactly 256 mapped units plus the injectivity check above means the reverse lookup is the
    // exact inverse of the byte table.
    EXPECT_EQ(mapped, 256);
}

TEST(EncodingCp1251, UnrepresentableUnitsBecomeDefaultChar)
{
    struct Case {
        std::u16string text;
        char default_char;
        std::string expected;
    };
    const Case cases[] = {
        {u"a\u00E9b", '?', "a?b"},            // Latin é has no byte
        {u"\u0099", '?', "?"},                // C1 control other than U+0098
        {u"\u4E2D\u0416", '#', "#\xC6"},      // CJK, then Ж
        {u"\uFFFD", '?', "?"},
        {u"\xD83D\xDE00", '?', "??"},         // one unit at a time, as the header says
        {u"\xDC00x", '?', "?x"},              // lone low surrogate
    };
    for (const auto& c : cases) {
        // Starts true so the check proves the call cleared it.
        bool lossless = true;
        EXPECT_EQ(utf16_to_cp1251(c.text, c.default_char, &lossless), c.expected);
        EXPECT_FALSE(lossless);
    }
    // Preset to 'z' to show that a failed lookup leaves the output byte as it was.
    char byte = 'z';
    EXPECT_FALSE(utf16_char_to_cp1251(u'\u00E9', byte));
    EXPECT_EQ(byte, 'z');
}

TEST(EncodingCp1251, TypedTextFitsOnlyWhenEveryCharacterHasAByte)
{
    struct Case {
        std::u16string text;
        bool fits;
    };
    const Case cases[] = {
        {u"", true},
        {u"Player 1", true},
        {u"Йожик", true},     // Cyrillic as typed
        {u"Ёё№€ ", true},     // Ё ё № € and the no-break space
        {u"Йé", false},                       // é: narrow_string would give щ
        {u"É", false},                             // a byte widened, never typed
        {u"name中", false},
        {u"Ø3DÞ00", false},                       // a pair: no byte for either half
        {u"Ü00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16_to_utf8(c.text));
        // fits_cp1251 must give the same answer as the lossless flag of a full conversion of the
        // same text.
        EXPECT_EQ(fits_cp1251(c.text), c.fits);
        // Preset to the opposite of the expected result so the conversion has to write the flag.
        bool lossless = !c.fits;
        utf16_to_cp1251(c.text, '?', &lossless);
        EXPECT_EQ(lossless, c.fits);
    }
}

TEST(EncodingCp1251, EmptyTexts)
{
    // Empty input loses nothing, so the flag must come back true even from a false start.
    bool lossless = false;
    EXPECT_EQ(cp1251_to_utf16(""), u"");
    EXPECT_EQ(utf16_to_cp1251(u"", '?', &lossless), "");
    EXPECT_TRUE(lossless);
    EXPECT_EQ(cp1251_to_utf8(""), "");
    EXPECT_EQ(utf8_to_cp1251(""), "");
    EXPECT_EQ(utf16_to_utf8(u""), "");
    EXPECT_EQ(utf8_to_utf16(""), u"");
}

TEST(EncodingUtf8, ValidSequencesRoundTrip)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // Each row sits at an edge: U+0080 and U+07FF for two bytes, U+0800 to U+FFFF for three bytes
    // with both sides of the surrogate gap, and U+10000 to U+10FFFF as four bytes that become
    // surrogate pairs.
    const Case cases[] = {
        {"A", u"A"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\xD800\xDC00"},         // U+10000
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},         // U+1F600
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},         // U+10FFFF
        {"\xD0\x9F\xD1\x80\xD0\xB8\xE2\x82\xAC!", u"При€!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << c.utf8;
    }
}

struct Malformed {
    const char* name;
    std::string utf8;
    std::u16string utf16;   // expected decoding
    std::string cp1251;     // expected with default char '?'
};

// A valid prefix cut short costs one U+FFFD ("E2 82" gives one), while bytes that can never start
// a valid sequence are replaced one by one. For example, "E0 80 AF" gives three, because 80 cannot
// follow E0 in a shortest form. In "bad middle byte", E2 is replaced, '(' is kept, and the lone A1
// is replaced.
const Malformed k_malformed[] = {
    {"lone continuation", "\x80", u"\uFFFD", "?"},
    {"truncated 2-byte", "\xC3", u"\uFFFD", "?"},
    {"truncated 3-byte", "\xE2\x82", u"\uFFFD", "?"},
    {"truncated 4-byte", "\xF0\x9F\x98", u"\uFFFD", "?"},
    {"truncated then ASCII", "\xE2\x82" "A", u"\uFFFDA", "?A"},
    {"bad second byte", "\xC3(", u"\uFFFD(", "?("},
    {"bad middle byte", "\xE2(\xA1", u"\uFFFD(\uFFFD", "?(?"},
    {"overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD", "??"},
    {"overlong 2-byte", "\xC1\xBF", u"\uFFFD\uFFFD", "??"},
    {"overlong 3-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", "???"},
    {"overlong 4-byte", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", "????"},
    {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "???"},
    {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", "???"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "????"},
    {"lead F5", "\xF5\x80", u"\uFFFD\uFFFD", "??"},
    {"lead FF", "\xFF", u"\uFFFD", "?"},
    {"good around bad", "\xD0\x96\xFE\xD0\x96", u"Ж\uFFFDЖ", "\xC6?\xC6"},
};

TEST(EncodingUtf8, MalformedInputGivesReplacementCharacters)
{
    for (const auto& c : k_malformed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
        bool lossless = true;
        EXPECT_EQ(utf8_to_cp1251(c.utf8, '?', &lossless), c.cp1251);
        // Every row drops at least one byte, so the flag must be cleared.
        EXPECT_FALSE(lossless);
    }
    // Uses the form without the flag; each of the two overlong bytes becomes the given '#'.
    EXPECT_EQ(utf8_to_cp1251("\xC0\x80x", '#'), "##x");
}

TEST(EncodingUtf8, DecodingStopsAtTheEndOfTheView)
{
    // The bytes after the view would complete the character; they must not be read.
    const std::string buffer = "\xE2\x82\xAC\xE2\x82\xAC";
    // Two of the three bytes of the euro sign give one replacement; five bytes give a whole euro
    // sign and then a cut-off one.
    EXPECT_EQ(utf8_to_utf16(std::string_view(buffer.data(), 2)), u"\uFFFD");
    EXPECT_EQ(utf8_to_utf16(std::string_view(buffer.data(), 5)), u"€\uFFFD");
    // The first euro sign narrows to 0x88, as in the known-character table, and the lone E2 left
    // in the view becomes '?'.
    EXPECT_EQ(utf8_to_cp1251(std::string_view(buffer.data(), 4)), "\x88?");
    const std::u16string wide = u"\xD83D\xDE00";
    // A high surrogate whose partner lies outside the view is encoded as U+FFFD, which is three
    // bytes in UTF-8.
    EXPECT_EQ(utf16_to_utf8(std::u16string_view(wide.data(), 1)), "\xEF\xBF\xBD");
}

TEST(EncodingUtf8, LoneSurrogatesInUtf16BecomeReplacementCharacter)
{
    struct Case {
        std::u16string utf16;
        std::string utf8;
    };
    // In the third row the first high surrogate is followed by another high surrogate, so it
    // stands alone, while the second one pairs with the low surrogate after it.
    const Case cases[] = {
        {u"\xD800", "\xEF\xBF\xBD"},
        {u"a\xDC00" u"b", "a\xEF\xBF\xBD" "b"},
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
        {u"x\xDBFF", "x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const std::string utf8 = utf16_to_utf8(c.utf16);
        EXPECT_EQ(utf8, c.utf8);
        // Always valid UTF-8: decoding gives no new replacement characters beyond the ones written.
        EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(utf8)), utf8);
    }
}

} } // namespace
} // namespace velko
