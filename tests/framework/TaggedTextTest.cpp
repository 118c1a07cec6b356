#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "RecordingImage.h"
#include "framework/graphics/Graphics.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::Graphics;
using Zest::Rect;
using Zest::test::DrawnRun;
using Zest::test::FixedWidthFont;

using Texts = std::vector<std::u16string>;

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// A context on a 1000 x 1000 target with the font double: advance 10, ascent 12, padding 2,
// height 16 (descent 4), line spacing 18.
class TextTest : public ::testing::Test {
protected:
    TextTest() : mTarget(1000, 1000), mGraphics(&mTarget)
    {
        mGraphics.SetFont(&mFont);
        mGraphics.SetColor(mStart);
    }

    const std::vector<DrawnRun>& Drawn() const { return mFont.mDrawn; }

    const Color mStart{10, 20, 30, 200};
    FixedWidthFont mFont;
    Zest::test::RecordingImage mTarget;
    Graphics mGraphics;
};

// ---- Tagged strings -------------------------------------------------------------------------

TEST_F(TextTest, TagBetweenWordsSwitchesColour)
{
    const int width = mGraphics.DrawTaggedString(u"one ^FF0000^two", 5, 40, 0, -1);
    EXPECT_EQ(width, 70);  // the tag has no width
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[0].text, u"one ");
    EXPECT_EQ(Drawn()[0].x, 5);
    EXPECT_EQ(Drawn()[0].y, 40);
    EXPECT_EQ(Drawn()[0].color, mStart);
    EXPECT_EQ(Drawn()[0].clip, Rect(0, 0, 1000, 1000));
    EXPECT_EQ(Drawn()[1].text, u"two");
    EXPECT_EQ(Drawn()[1].x, 45);
    EXPECT_EQ(Drawn()[1].color, Color(255, 0, 0, 200));  // the alpha stays
    EXPECT_EQ(mGraphics.GetColor(), Color(255, 0, 0, 200));
}

TEST_F(TextTest, TagColours)
{
    struct Case {
        std::u16string text;
        Color color;  // of the "x" after the tag
    };
    const Case cases[] = {
        {u"^00ff80^x", Color(0, 255, 128, 200)},
        {u"^A0b1C2*x", Color(0xA0, 0xB1, 0xC2, 200)},  // the eighth character is skipped whatever it is
        {u"^FFzz80^x", Color(255, 0, 128, 200)},       // a non-digit counts as 0
        {u"^orange^x", Color(0, 0, 0, 200)},           // "o" but not "oldclr": black
        {u"^123456^^oldclr^x", mStart},                // back to the colour of the call's start
    };
    for (const auto& c : cases) {
        mFont.mDrawn.clear();
        mGraphics.SetColor(mStart);
        EXPECT_EQ(mGraphics.DrawTaggedString(c.text, 0, 0, 0, -1), 10) << Narrow(c.text);
        ASSERT_FALSE(Drawn().empty()) << Narrow(c.text);
        EXPECT_EQ(Drawn().back().text, u"x") << Narrow(c.text);
        EXPECT_EQ(Drawn().back().color, c.color) << Narrow(c.text);
    }
}

TEST_F(TextTest, OldColourArgumentIsPacked)
{
    EXPECT_EQ(mGraphics.DrawTaggedString(u"^oldclr^x", 0, 0, 0, -1, true, 0, -1, 0x00336699), 10);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].color, Color(0x33, 0x66, 0x99, 200));
}

TEST_F(TextTest, DoubleCaretIsOneCaret)
{
    EXPECT_EQ(mGraphics.DrawTaggedString(u"a^^b^^", 0, 0, 0, -1), 40);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"a^b^"}));
    EXPECT_EQ(mGraphics.GetColor(), mStart);
}

TEST_F(TextTest, TagTooCloseToTheEndDropsTheRest)
{
    // A '^' with fewer than eight characters left, here also a lone one at the end.
    for (const char16_t* text : {u"ab^FF00", u"ab^FF00AA", u"ab^"}) {
        mFont.mDrawn.clear();
        EXPECT_EQ(mGraphics.DrawTaggedString(text, 0, 0, 0, -1), 20) << Narrow(text);
        EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"ab"})) << Narrow(text);
    }
    // The range end counts, not the string's.
    mFont.mDrawn.clear();
    EXPECT_EQ(mGraphics.DrawTaggedString(u"ab^FF0000^cd", 0, 0, 0, -1, true, 0, 9), 20);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"ab"}));
    EXPECT_EQ(mGraphics.GetColor(), mStart);
}

TEST_F(TextTest, TagsOffDrawsThemAsText)
{
    mGraphics.SetColorTags(false);
    EXPECT_EQ(mGraphics.DrawTaggedString(u"^FF0000^x", 0, 0, 0, -1), 90);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"^FF0000^x"}));
    EXPECT_EQ(mGraphics.GetColor(), mStart);
}

TEST_F(TextTest, JustificationUsesTheWidthWithoutTags)
{
    struct Case {
        int justification;
        int x;
    };
    // "ab" and "cd" (40 pixels) in a width of 101 placed at 7.
    const Case cases[] = {{0, 7 + 30}, {1, 7 + 61}, {-1, 7}, {5, 7}};
    for (const auto& c : cases) {
        mFont.mDrawn.clear();
        mGraphics.SetColor(mStart);
        EXPECT_EQ(mGraphics.DrawTaggedString(u"ab^00FF00^cd", 7, 3, 101, c.justification), 40);
        ASSERT_EQ(Drawn().size(), 2u) << c.justification;
        EXPECT_EQ(Drawn()[0].x, c.x) << c.justification;
        EXPECT_EQ(Drawn()[0].color, mStart) << c.justification;  // measuring first changed nothing
        EXPECT_EQ(Drawn()[1].x, c.x + 20) << c.justification;
    }
}

TEST_F(TextTest, RangeAndMeasureOnly)
{
    EXPECT_EQ(mGraphics.DrawTaggedString(u"hello world", 0, 0, 0, -1, true, 6, 3), 30);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"wor"}));
    mFont.mDrawn.clear();
    EXPECT_EQ(mGraphics.DrawTaggedString(u"hello world", 0, 0, 0, -1, true, 6, 50), 50);
    EXPECT_EQ(mGraphics.DrawTaggedString(u"hello", 0, 0, 0, -1, true, 9, 2), 0);

    mFont.mDrawn.clear();
    EXPECT_EQ(mGraphics.DrawTaggedString(u"a^FF0000^bc", 0, 0, 100, 0, false), 30);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(mGraphics.GetColor(), mStart);
}

TEST(TaggedText, NoFontDrawsNothing)
{
    Graphics g(nullptr);
    EXPECT_EQ(g.DrawTaggedString(u"abc", 0, 0, 0, -1), 0);
    EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 100, 0), u"abc"), 0);
    EXPECT_EQ(g.MeasureWrappedText(100, u"abc"), 0);
}

// ---- Wrapped text ---------------------------------------------------------------------------

TEST_F(TextTest, LongWordBreaksBetweenCharacters)
{
    int widest = -1;
    const int height = mGraphics.DrawWrappedText(Rect(3, 100, 35, 0), u"abcdefgh", -1, -1, &widest);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"abc", u"def", u"gh"}));
    ASSERT_EQ(Drawn().size(), 3u);
    // Baselines: top + ascent - padding, then one line spacing further each.
    EXPECT_EQ(Drawn()[0].y, 110);
    EXPECT_EQ(Drawn()[1].y, 128);
    EXPECT_EQ(Drawn()[2].y, 146);
    EXPECT_EQ(Drawn()[2].x, 3);
    EXPECT_EQ(height, 10 + 3 * 18 + 4 - 18);
    EXPECT_EQ(widest, 30);
}

TEST_F(TextTest, EveryLineTakesAtLeastOneCharacter)
{
    mFont.mWidths[u'W'] = 50;
    EXPECT_EQ(mGraphics.DrawWrappedText(Rect(0, 0, 20, 0), u"Wab"), 10 + 2 * 18 + 4 - 18);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"W", u"ab"}));
}

TEST_F(TextTest, TwoWordsJustTooWide)
{
    // "abc def" needs 70 pixels.
    int widest = 0;
    EXPECT_EQ(mGraphics.MeasureWrappedText(69, u"abc def", -1, &widest), 12 - 2 + 18 + 4);
    EXPECT_EQ(widest, 30);
    EXPECT_EQ(mGraphics.MeasureWrappedText(70, u"abc def"), 12 - 2 + 4);
    // Measuring hands lines only to a context of its own.
    ASSERT_FALSE(Drawn().empty());
    for (const auto& run : Drawn())
        EXPECT_NE(run.target, &mTarget);

    mFont.mDrawn.clear();
    mGraphics.DrawWrappedText(Rect(0, 0, 69, 0), u"abc def");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"abc", u"def"}));
    // The line ends at the last space that fitted; the spaces after the break are skipped.
    mFont.mDrawn.clear();
    mGraphics.DrawWrappedText(Rect(0, 0, 69, 0), u"abc    def");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"abc   ", u"def"}));
    mFont.mDrawn.clear();
    mGraphics.DrawWrappedText(Rect(0, 0, 40, 0), u"abc   def");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"abc ", u"def"}));
}

TEST_F(TextTest, NewlinesBreakAndAFinalOneAddsALine)
{
    int lineWidth = 0;
    EXPECT_EQ(mGraphics.DrawWrappedText(Rect(0, 0, 500, 0), u"ab\n\ncd", -1, -1, nullptr, -1, &lineWidth),
              10 + 3 * 18 + 4 - 18);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"ab", u"cd"}));
    EXPECT_EQ(lineWidth, 20);

    // Also in an unbounded width.
    mFont.mDrawn.clear();
    mGraphics.DrawWrappedText(Rect(0, 0, std::numeric_limits<int>::max(), 0), u"ab\ncd");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"ab", u"cd"}));

    const int oneLine = mGraphics.MeasureWrappedText(500, u"ab");
    EXPECT_EQ(mGraphics.MeasureWrappedText(500, u"ab\n"), oneLine + 18);
    lineWidth = 7;
    mGraphics.DrawWrappedText(Rect(0, 0, 500, 0), u"ab\n", -1, -1, nullptr, -1, &lineWidth);
    EXPECT_EQ(lineWidth, 0);
}

TEST_F(TextTest, WidestLineAndFirstLineIndent)
{
    int widest = 0;
    int lineWidth = 0;
    mGraphics.DrawWrappedText(Rect(0, 0, 45, 0), u"aa bbbb c", -1, -1, &widest, -1, &lineWidth);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"aa", u"bbbb", u"c"}));
    EXPECT_EQ(widest, 40);
    EXPECT_EQ(lineWidth, 10);

    // The first line continues after 20 pixels of something else.
    mFont.mDrawn.clear();
    lineWidth = 20;
    mGraphics.DrawWrappedText(Rect(5, 0, 50, 0), u"abc def", -1, -1, &widest, -1, &lineWidth);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[0].text, u"abc");
    EXPECT_EQ(Drawn()[0].x, 25);
    EXPECT_EQ(Drawn()[1].text, u"def");
    EXPECT_EQ(Drawn()[1].x, 5);
    EXPECT_EQ(lineWidth, 30);
    EXPECT_EQ(widest, 50);
}

TEST_F(TextTest, LinesOutsideTheClipAreCountedNotDrawn)
{
    mGraphics.ClipRect(0, 20, 1000, 10);
    // Baselines 10, 28, 46: the first line lies above the clip; the last line is always handed on.
    EXPECT_EQ(mGraphics.DrawWrappedText(Rect(0, 0, 35, 0), u"aaa bbb ccc"), 10 + 3 * 18 + 4 - 18);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"bbb", u"ccc"}));

    // The translation counts in the test, and reaches the font untouched.
    mFont.mDrawn.clear();
    mGraphics.Translate(0, 20);
    mGraphics.DrawWrappedText(Rect(0, 0, 35, 0), u"aaa bbb ccc");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"aaa", u"ccc"}));
    ASSERT_FALSE(Drawn().empty());
    EXPECT_EQ(Drawn()[0].y, 10);
    EXPECT_EQ(Drawn()[0].transY, 20.0f);
}

TEST_F(TextTest, WrappedTagsCarryOverAndTheColourIsRestored)
{
    const int height = mGraphics.DrawWrappedText(Rect(0, 0, 35, 0), u"^FF0000^aaa bbb ^oldclr^ccc");
    EXPECT_EQ(height, 10 + 3 * 18 + 4 - 18);  // tags take no room
    ASSERT_EQ(mFont.DrawnTexts(), (Texts{u"aaa", u"bbb", u"ccc"}));
    EXPECT_EQ(Drawn()[0].color, Color(255, 0, 0, 200));
    EXPECT_EQ(Drawn()[1].color, Color(255, 0, 0, 200));
    EXPECT_EQ(Drawn()[2].color, mStart);
    EXPECT_EQ(mGraphics.GetColor(), mStart);
}

TEST_F(TextTest, OpaqueWhiteIsAnOldColourLikeAnyOther)
{
    // Packed opaque white is -1, the "current colour" mark: the layout must not pass it as such.
    mGraphics.SetColor(Color(255, 255, 255, 255));
    mGraphics.DrawWrappedText(Rect(0, 0, 35, 0), u"^FF0000^aaa ^oldclr^b");
    ASSERT_EQ(mFont.DrawnTexts(), (Texts{u"aaa", u"b"}));
    EXPECT_EQ(Drawn()[0].color, Color(255, 0, 0, 255));
    EXPECT_EQ(Drawn()[1].color, Color(255, 255, 255, 255));
}

TEST_F(TextTest, DoubleCaretMeasuresAsOneCharacter)
{
    EXPECT_EQ(mGraphics.DrawWrappedText(Rect(0, 0, 30, 0), u"a^^b"), 12 - 2 + 4);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"a^b"}));

    // A pair that overflows moves to the next line whole.
    mFont.mDrawn.clear();
    mGraphics.DrawWrappedText(Rect(0, 0, 25, 0), u"ab^^");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"ab", u"^"}));
    // Also when the pair alone is wider than the line.
    mFont.mDrawn.clear();
    mFont.mWidths[u'^'] = 30;
    mGraphics.DrawWrappedText(Rect(0, 0, 20, 0), u"^^a");
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"^", u"a"}));
}

TEST_F(TextTest, LengthLimitsWhatIsDrawn)
{
    const int height = mGraphics.DrawWrappedText(Rect(0, 0, 35, 0), u"abcdefgh", -1, -1, nullptr, 4);
    EXPECT_EQ(mFont.DrawnTexts(), (Texts{u"abc", u"d"}));
    EXPECT_EQ(height, 10 + 2 * 18 + 4 - 18);
}

TEST_F(TextTest, JustifiedLinesAndExplicitSpacing)
{
    mGraphics.DrawWrappedText(Rect(10, 0, 65, 0), u"abc defg", 30, 1);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[0].x, 10 + 35);
    EXPECT_EQ(Drawn()[1].x, 10 + 25);
    EXPECT_EQ(Drawn()[1].y, 10 + 30);
}

TEST_F(TextTest, MeasureReadsTagsAsTheContextDoes)
{
    // Eight tag characters of 10 pixels each would not fit in 30 pixels as text.
    EXPECT_EQ(mGraphics.MeasureWrappedText(30, u"^FF0000^abc"), 12 - 2 + 4);
    mGraphics.SetColorTags(false);
    EXPECT_EQ(mGraphics.MeasureWrappedText(30, u"^FF0000^abc"), 12 - 2 + 4 * 18 + 4 - 18);
}

} } // namespace
