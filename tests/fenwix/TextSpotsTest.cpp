// Text spots: the single-line spots' cached images (kept for an unchanged value, rebuilt for a new
// one), their clipping to the spot and centring; the word wrapping of a text spot for its width,
// its laid-out size, and its typing mode, where the first characters show in the colour and the
// next ones in a fading colour. Fonts are fixed-width doubles that record what they draw, and one
// system font draws for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "RecordingImage.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/SysFont.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using Zest::test::DrawnRun;
using Zest::test::FixedWidthFont;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

// Characters 10 wide, ascent 12, height 16, line spacing offset 2.
FixedWidthFont TenWide()
{
    // Returned by value, so each caller has its own font and its own list of drawn runs.
    return FixedWidthFont(10, 12, 2, 16, 2);
}

// ---- StringSpot ----------------------------------------------------------------------------------

TEST(StringSpot, TheLineIsRenderedOnceWithItsMarginsAndRebuiltOnlyForANewValue)
{
    FixedWidthFont font = TenWide();
    const Zest::Color red(200, 0, 0);
    fenwix::StringSpot spot;
    spot.set_text(u"abcd");
    // With text but no font there is nothing to measure, so the size is zero.
    EXPECT_EQ(spot.size(), (Dimensions2<int>{0, 0})) << "no font yet";
    spot.set_font(&font);
    spot.set_color(red);
    // Four characters of 10 make 40, and a margin of 10 on each side makes 60; the height is the
    // font's 16.
    EXPECT_EQ(spot.size(), (Dimensions2<int>{60, 16}));
    spot.set_dimensions(200, 16);

    RecordingImage target(300, 100);
    Zest::Graphics g(&target);
    // Two draws, yet the font renders once: the second draw blits the cached image again.
    spot.draw(&g);
    spot.draw(&g);
    ASSERT_EQ(font.mDrawn.size(), 1u) << "drawn twice from one cached image";
    const DrawnRun& rendered = font.mDrawn[0];
    EXPECT_EQ(rendered.text, u"abcd");
    // The text starts after the 10 pixel left margin, on the baseline at the ascent, 12.
    EXPECT_EQ(rendered.x, 10);
    EXPECT_EQ(rendered.y, 12);
    EXPECT_EQ(rendered.color, red);
    EXPECT_EQ(rendered.clip, Zest::Rect(0, 0, 60, 16)) << "the whole image, margins included";
    const auto blits = target.CallsOf(ImageOp::BlitImage);
    ASSERT_EQ(blits.size(), 2u);
    // The blit copies from the very image the font rendered into, all 60 by 16 of it, since the
    // spot is 200 wide.
    EXPECT_EQ(blits[0].source, rendered.target);
    EXPECT_EQ(blits[0].sourceRect, Zest::Rect(0, 0, 60, 16));

    // The same text or font keeps the image; a colour (even the same one) or a new text rebuilds it.
    spot.set_text(u"abcd");
    spot.set_font(&font);
    spot.draw(&g);
    // Same text and same font: still one render.
    EXPECT_EQ(font.mDrawn.size(), 1u);
    spot.set_color(red);
    spot.draw(&g);
    // Setting the colour rebuilds even when it is the colour already set.
    ASSERT_EQ(font.mDrawn.size(), 2u);
    spot.set_text(u"ab");
    // 'ab' is 20 wide plus the two margins of 10: 40.
    EXPECT_EQ(spot.size(), (Dimensions2<int>{40, 16}));
    spot.draw(&g);
    ASSERT_EQ(font.mDrawn.size(), 3u);
    EXPECT_EQ(font.mDrawn[2].text, u"ab");
}

TEST(StringSpot, ANarrowSpotShowsTheLeftPartAndCentringUsesTheVisibleWidth)
{
    struct Case {
        const char* what;
        int width;
        bool centered;
        int x;
        // The width of the source rectangle that the blit copies.
        int shown;
    };
    // The image of "abcd" is 60 wide; the spot sits at (100, 20).
    const Case cases[] = {
        {"narrow", 30, false, 100, 30},
        {"wide", 200, false, 100, 60},
        {"narrow, centred", 30, true, 85, 30},
        {"wide, centred", 200, true, 70, 60},
    };
    // Without centring the blit sits at the spot's x, 100. Centred, it moves left by half the
    // visible width, the lesser of the spot's width and the image's 60: 100 − 30/2 = 85 when
    // narrow, 100 − 60/2 = 70 when wide.
    for (const Case& c : cases) {
        FixedWidthFont font = TenWide();
        fenwix::StringSpot spot;
        spot.set_font(&font);
        spot.set_text(u"abcd");
        spot.set_position(100, 20);
        spot.set_dimensions(c.width, 16);
        if (c.centered)
            spot.set_option();
        RecordingImage target(300, 100);
        Zest::Graphics g(&target);
        spot.draw(&g);
        const auto blits = target.CallsOf(ImageOp::BlitImage);
        ASSERT_EQ(blits.size(), 1u) << c.what;
        EXPECT_EQ(blits[0].x1, c.x) << c.what;
        EXPECT_EQ(blits[0].y1, 20) << c.what;
        // The source rectangle is cut to the spot's width, so only the left part of a wider image
        // shows.
        EXPECT_EQ(blits[0].sourceRect, Zest::Rect(0, 0, c.shown, 16)) << c.what;
    }
}

TEST(StringSpot, NothingIsDrawnWithoutTextOrFont)
{
    FixedWidthFont font = TenWide();
    RecordingImage target(100, 100);
    Zest::Graphics g(&target);
    // One spot with text but no font, one with a font but no text.
    fenwix::StringSpot no_font;
    no_font.set_text(u"abc");
    no_font.set_dimensions(50, 16);
    no_font.draw(&g);
    fenwix::StringSpot no_text;
    no_text.set_font(&font);
    no_text.set_dimensions(50, 16);
    no_text.draw(&g);
    EXPECT_EQ(no_text.size(), (Dimensions2<int>{0, 0}));
    // Neither spot touches the target at all, not even with an empty blit.
    EXPECT_TRUE(target.Calls().empty()) << target.Log();
    EXPECT_TRUE(font.mDrawn.empty());
}

TEST(StringSpot, ASystemFontLineShowsInItsColourUpToItsLastLetter)
{
    // A real system font, so the blending of its glyphs is checked and not just the calls made.
    Zest::SysFont font(Zest::SysFont::FontFile{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}, 14);
    const Zest::Color red(220, 30, 40);
    fenwix::StringSpot spot;
    spot.set_font(&font);
    spot.set_color(red);
    // Ends in a stem, which is covered fully.
    spot.set_text(u"Spot HIM");
    spot.set_position(5, 4);
    spot.set_dimensions(300, font.GetHeight());
    constexpr int kWidth = 200, kHeight = 40;
    Zest::MemoryImage target;
    // An opaque white canvas: any pixel the line touches then differs from 0xFFFFFFFF.
    const std::vector<std::uint32_t> white(kWidth * kHeight, 0xFFFFFFFFu);
    target.SetBits(white.data(), kWidth, kHeight);
    Zest::Graphics g(&target);
    spot.draw(&g);

    // Fully covered pixels take the colour, to the rounding of the blends (a unit per channel).
    const auto near_red = [](std::uint32_t p) {
        // Pixels are read as alpha in the top byte, then red, green and blue.
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        return p >> 24 == 0xFF && std::abs(r - 220) <= 1 && std::abs(g - 30) <= 1 && std::abs(b - 40) <= 1;
    };
    const std::uint32_t* bits = target.GetBits();
    // solid counts pixels near the spot's colour; right is the rightmost column that is not white,
    // −1 if none.
    int solid = 0, right = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = bits[y * kWidth + x];
            solid += near_red(p);
            if (p != 0xFFFFFFFFu)
                right = std::max(right, x);
        }
    EXPECT_GT(solid, 20) << "pixels of the spot's colour";
    // The text starts after the 10-pixel margin; its last stem ends near its measured width.
    const int text_end = 5 + 10 + font.GetStringWidth(u"Spot HIM");
    // The rightmost touched column must fall between three pixels before the measured end and one
    // past it.
    EXPECT_GE(right, text_end - 3);
    EXPECT_LT(right, text_end + 2);
}

// ---- OrientedString ------------------------------------------------------------------------------

TEST(OrientedString, DrawsItsCachedLineRotatedAboutItsCentreAndRebuildsItForANewAngle)
{
    FixedWidthFont font = TenWide();
    fenwix::OrientedString spot;
    spot.set_font(&font);
    // Measured with a font alone: the margins.
    EXPECT_EQ(spot.size(), (Dimensions2<int>{20, 16}));
    spot.set_text(u"abc");
    spot.set_angle(0.5f);
    spot.set_position(40, 30);
    spot.set_dimensions(30, 16);
    RecordingImage target(200, 100);
    Zest::Graphics g(&target);
    spot.draw(&g);
    // Setting the same angle again does not rebuild: the font still rendered once over two draws.
    spot.set_angle(0.5f);
    spot.draw(&g);
    EXPECT_EQ(font.mDrawn.size(), 1u);
    // The rotated blit sits at the spot's position (40, 30) with the angle set, takes a source cut
    // to the spot's 30 by 16, and turns about x 15, half that width.
    const auto blits = target.CallsOf(ImageOp::BlitImageRotated);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].x1, 40);
    EXPECT_EQ(blits[0].y1, 30);
    EXPECT_FLOAT_EQ(static_cast<float>(blits[0].angle), 0.5f);
    EXPECT_EQ(blits[0].sourceRect, Zest::Rect(0, 0, 30, 16));
    EXPECT_EQ(blits[0].centerX, 15.0f);

    // A new angle rebuilds the line, and so does a colour.
    spot.set_angle(1.0f);
    spot.draw(&g);
    EXPECT_EQ(font.mDrawn.size(), 2u);
    spot.set_color(Zest::Color(1, 2, 3));
    spot.draw(&g);
    EXPECT_EQ(font.mDrawn.size(), 3u);
}

// ---- TextSpot wrapping ---------------------------------------------------------------------------

TEST(TextSpot, WrapsForTheSpotsWidth)
{
    struct Case {
        const char* what;
        std::u16string text;
        int width;
        bool break_long_words;
        std::vector<std::u16string> lines;
    };
    // Characters are 10 wide, "W" 50.
    const Case cases[] = {
        {"fits", u"ab cd", 100, true, {u"ab cd"}},
        {"backslash n", u"ab\\ncd", 100, true, {u"ab", u"cd"}},
        {"backslash t", u"ab\\tcd", 100, true, {u"ab cd"}},
        {"trailing line feed", u"ab\n", 100, true, {u"ab"}},
        {"double line feed", u"ab\n\ncd", 100, true, {u"ab", u"", u"cd"}},
        {"at the last space, which is dropped", u"aaa bbb cc", 50, true, {u"aaa", u"bbb", u"cc"}},
        {"a space that overflows", u"aaaaa bb", 50, true, {u"aaaaa", u"bb"}},
        {"long word cut", u"abcdefg", 30, true, {u"abc", u"def", u"g"}},
        {"long word kept", u"abcdefg ab", 30, false, {u"abcdefg", u"ab"}},
        {"wide first character", u"Wab", 30, true, {u"", u"W", u"ab"}},
        {"wide after a line feed", u"ab\nWcd", 30, true, {u"ab", u"", u"W", u"cd"}},
        {"empty", u"", 30, true, {}},
    };
    // A written backslash-n breaks the line and a written backslash-t becomes a space. A trailing
    // line feed adds no empty line, while two in a row give one. At width 50, 'aaa bbb' would be
    // 70, so the line breaks at the space and drops it; 'aaaaa' fills 50 exactly and the space
    // after it breaks. A character wider than the width, 'W' at 50 against 30, gets a line of its
    // own after an empty one.
    for (const Case& c : cases) {
        FixedWidthFont font = TenWide();
        // Only 'W' is made 50 wide; every other character stays 10.
        font.mWidths[u'W'] = 50;
        fenwix::TextSpot spot;
        spot.set_font(&font);
        spot.set_text(c.text);
        // The flag chooses whether a word wider than the spot is cut into pieces, as 'abc', 'def',
        // 'g' at 30, or kept whole on its own line.
        spot.set_text_option(c.break_long_words);
        // The lines are read back after the width is set; that width decides the wrapping.
        spot.set_dimensions(c.width, 100);
        EXPECT_EQ(spot.lines(), c.lines) << c.what;
    }
}

TEST(TextSpot, StoresTheConvertedTextAndShowsAllOfIt)
{
    FixedWidthFont font = TenWide();
    fenwix::TextSpot spot;
    spot.set_font(&font);
    spot.set_dimensions(100, 100);
    spot.set_text(u"a\\nb\\tc");
    // The stored text holds the converted characters, a real line feed and a space, not the
    // written escapes.
    EXPECT_EQ(spot.text(), u"a\nb c");
    RecordingImage target(200, 100);
    Zest::Graphics g(&target);
    spot.draw(&g);
    // One run is drawn for each line.
    EXPECT_EQ(font.DrawnTexts(), (std::vector<std::u16string>{u"a", u"b c"}));
}

TEST(TextSpot, FitSizesTheSpotToTheWrappedTextAndAResizeWrapsAgain)
{
    FixedWidthFont font = TenWide();
    fenwix::TextSpot spot;
    spot.set_text(u"abc de fgh");
    spot.fit();
    EXPECT_EQ(spot.dimensions(), (Dimensions2<int>{0, 0})) << "no font: nothing to lay out";
    spot.set_font(&font);
    // At 65 wide, 'abc de fgh' (100) does not fit but 'abc de' (60) does.
    spot.set_dimensions(65, 100);
    spot.fit();
    // "abc de" and "fgh": the widest line, and two heights with one spacing between.
    EXPECT_EQ(spot.dimensions(), (Dimensions2<int>{60, 16 + 2 + 16}));
    EXPECT_EQ(spot.lines(), (std::vector<std::u16string>{u"abc de", u"fgh"}));

    spot.set_dimensions(200, 100);
    // A wider spot wraps again without a new fit: all ten characters make 100, under 200.
    EXPECT_EQ(spot.lines(), (std::vector<std::u16string>{u"abc de fgh"}));
    spot.set_dimensions(35, 100);
    RecordingImage target(200, 100);
    Zest::Graphics g(&target);
    spot.draw(&g);
    // At 35 only three characters fit, so 'abc de' splits as well.
    EXPECT_EQ(font.DrawnTexts(), (std::vector<std::u16string>{u"abc", u"de", u"fgh"}));
}

// ---- TextSpot drawing ----------------------------------------------------------------------------

// A font whose every pair of characters sits 3 pixels closer than their widths.
class KernedFont : public FixedWidthFont {
public:
    // Starts from the same ten-wide metrics as TenWide.
    KernedFont() : FixedWidthFont(TenWide()) {}
    int GetCharWidthAfter(char16_t c, char16_t previous) override
    {
        // previous is 0 for the first character of a run, which keeps its full advance.
        return previous == 0 ? CharAdvance(c) : CharAdvance(c) - 3;
    }
};

struct TextRun {
    std::u16string text;
    bool faded;
    int x;
    int y;
    // Compared field by field so a whole list of runs can be checked at once; operator<< prints a
    // run in failure messages.
    friend bool operator==(const TextRun&, const TextRun&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TextRun& run)
    {
        return out << std::string(run.text.begin(), run.text.end()) << (run.faded ? " faded" : "") << " at ("
                   << run.x << ", " << run.y << ")";
    }
};

TEST(TextSpot, TheVisibleCharactersShowInTheColourAndTheNextOnesFade)
{
    struct Case {
        const char* what;
        std::u16string text;
        int visible;
        int fade;
        std::vector<TextRun> runs;
    };
    // The spot sits at (5, 40): baselines at 52 and 70. Pairs kern by 3.
    const Case cases[] = {
        {"visible 5 and fade 3 of eleven", u"abcdefghijk", 5, 3, {{u"abcde", false, 5, 52}, {u"fgh", true, 52, 52}}},
        {"the fade goes on to the next line", u"abc\ndef", 2, 3,
         {{u"ab", false, 5, 52}, {u"c", true, 22, 52}, {u"de", true, 5, 70}}},
        {"a full line: the fade starts on the next", u"abc\ndef", 3, 2, {{u"abc", false, 5, 52}, {u"de", true, 5, 70}}},
        {"into the second line", u"abc\ndef", 4, 2,
         {{u"abc", false, 5, 52}, {u"d", false, 5, 70}, {u"ef", true, 12, 70}}},
        {"nothing visible", u"abc\ndef", 0, 2, {{u"ab", true, 5, 52}}},
        {"nothing at all", u"abc\ndef", 0, 0, {}},
        {"all", u"abc\ndef", 100, 3, {{u"abc", false, 5, 52}, {u"def", false, 5, 70}}},
    };
    // With alpha 200 and a fade factor of 0.5, the faded runs are expected in the same red, green
    // and blue at alpha 100.
    const Zest::Color colour(10, 20, 30, 200);
    for (const Case& c : cases) {
        KernedFont font;
        fenwix::TextSpot spot;
        spot.set_font(&font);
        spot.set_color(colour);
        spot.set_text(c.text);
        // At (5, 40) the first baseline is 40 plus the ascent 12, 52, and the next is 16 high plus
        // 2 spacing lower, 70. A faded run starts at the spot's x plus 10 a visible character less
        // the 3 of the pair across the split: 5 + 50 − 3 = 52 after 'abcde'. The line feed is not
        // counted: with 2 visible and 3 fading, 'c' fades on the first line and 'de' on the
        // second.
        spot.set_position(5, 40);
        spot.set_dimensions(200, 50);
        // visible counts the characters shown in full; set_fade gives how many after them fade and
        // the factor applied to their alpha.
        spot.set_visible_count(c.visible);
        spot.set_fade(c.fade, 0.5f);
        RecordingImage target(200, 100);
        Zest::Graphics g(&target);
        spot.draw(&g);
        std::vector<TextRun> runs;
        for (const DrawnRun& run : font.mDrawn) {
            // A run counts as faded when its colour differs from the spot's.
            runs.push_back({run.text, run.color != colour, run.x, run.y});
            if (run.color != colour) {
                EXPECT_EQ(run.color, Zest::Color(10, 20, 30, 100)) << c.what;
            }
        }
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}

TEST(TextSpot, CentresEachLineAndHandsTheTranslatedSpotAsClip)
{
    FixedWidthFont font = TenWide();
    fenwix::TextSpot spot;
    spot.set_font(&font);
    spot.set_text(u"abcd ef");
    spot.set_position(10, 0);
    spot.set_dimensions(55, 40);
    spot.set_centered(true);
    RecordingImage target(200, 100);
    Zest::Graphics g(&target);
    g.Translate(7, 9);
    spot.draw(&g);
    ASSERT_EQ(font.mDrawn.size(), 2u);
    // 'abcd ef' is 70 against 55, so the lines are 'abcd' (40) and 'ef' (20); each sits half the
    // free width in from x 10: 10 + 7 = 17 and 10 + 17 = 27, the division rounding down.
    EXPECT_EQ(font.mDrawn[0].x, 10 + (55 - 40) / 2);
    EXPECT_EQ(font.mDrawn[1].x, 10 + (55 - 20) / 2);
    // The clip carries the graphics translation (7, 9) and the spot's 55 by 40 size, while the
    // drawn x values stay untranslated.
    EXPECT_EQ(font.mDrawn[0].clip, Zest::Rect(7, 9, 55, 40));
}

TEST(TextSpot, NothingIsDrawnWithoutTextOrFont)
{
    FixedWidthFont font = TenWide();
    RecordingImage target(100, 100);
    Zest::Graphics g(&target);
    fenwix::TextSpot no_text;
    no_text.set_font(&font);
    no_text.set_dimensions(50, 50);
    no_text.draw(&g);
    // A font and no text: the font renders nothing.
    EXPECT_TRUE(font.mDrawn.empty());
    fenwix::TextSpot no_font;
    no_font.set_text(u"abc");
    no_font.set_dimensions(50, 50);
    no_font.draw(&g);
    // Text and no font: there is nothing to wrap with, so there are no lines.
    EXPECT_TRUE(no_font.lines().empty());
}

} } // namespace
