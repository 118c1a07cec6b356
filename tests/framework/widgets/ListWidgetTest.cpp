// Lists: linked columns, insertion, sorting, hilite and drawing of the visible rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ListWidget.h"
#include "../FixedWidthFont.h"
#include "WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Lines = std::vector<std::u16string>;

// Turns each listener callback into one string in mCalls, so a test can compare the order and
// arguments of hilite and click events from both columns against a single CallLog.
struct ListLog : ListListener {
    void OnListClicked(int id, int line, int clicks) override
    {
        mCalls.push_back("Clicked" + RecordingWidget::Args({id, line, clicks}));
    }
    void OnListHiliteChanged(int id, int oldLine, int newLine) override
    {
        mCalls.push_back("Hilite" + RecordingWidget::Args({id, oldLine, newLine}));
    }
    CallLog mCalls;
};

// Two linked columns side by side, rows of 16 pixels (8 rows of 136 visible).
struct Columns {
    // The two lists are linked both ways before either is sized or added, so every line the tests
    // add to the left one already pads the right one. The right column starts at x 100, so a mouse
    // x of 150 lands on it.
    Columns()
    {
        app.MapScreen(400, 400);
        left.mChildList = &right;
        right.mParentList = &left;
        left.Resize(0, 0, 100, 136);
        right.Resize(100, 0, 100, 136);
        app.Manager().AddWidget(&left);
        app.Manager().AddWidget(&right);
    }
    ~Columns() { app.Manager().RemoveAllWidgets(); }

    TestApp app;
    FixedWidthFont font;
    ListLog listener;
    ListWidget left{1, &font, &listener};
    ListWidget right{2, &font, &listener};
};

TEST(ListWidget, LinkedColumnsShareLinesAndHilite)
{
    Columns c;
    c.left.AddLine(u"first", false);
    c.right.SetLine(0, u"1");
    c.left.AddLine(u"second", false);
    EXPECT_EQ(c.left.mLines, (Lines{u"first", u"second"}));
    EXPECT_EQ(c.right.mLines, (Lines{u"1", u"-"}));
    // Row 1 spans y 20..36.
    c.app.Manager().OnMouseMove(150, 25);
    // The mouse is over the right column, yet both columns hilite row 1, because they share a
    // hilite index.
    EXPECT_EQ(c.left.mHiliteIdx, 1);
    EXPECT_EQ(c.right.mHiliteIdx, 1);
    // The left list (id 1) reports before the right (id 2), and each reports -1 as the old line
    // because nothing was hilited before.
    EXPECT_EQ(c.listener.mCalls, (CallLog{"Hilite(1,-1,1)", "Hilite(2,-1,1)"}));
    c.app.Manager().OnMouseDown(150, 25, 2);
    // The click count of 2 is passed through, and the id is that of the column under the mouse.
    EXPECT_EQ(c.listener.mCalls.back(), "Clicked(2,1,2)");
    c.app.Manager().OnMouseUp(150, 25, 2);
    c.app.Manager().OnMouseExit(150, 25);
    // Leaving the widget clears the hilite in both linked columns.
    EXPECT_EQ(c.left.mHiliteIdx, -1);
    EXPECT_EQ(c.right.mHiliteIdx, -1);
}

TEST(ListWidget, AlphabeticalInsertionFindsTheFirstLaterLine)
{
    Columns c;
    // On an empty list the alphabetical insert has no later line to stand before, so it returns 0.
    EXPECT_EQ(c.left.AddLine(u"b", true), 0);
    c.left.RemoveAll();
    c.left.AddLine(u"a", false);
    c.left.AddLine(u"c", false);
    // "b" goes in front of "c", the first line that sorts after it, which gives index 1.
    EXPECT_EQ(c.left.AddLine(u"b", true), 1);
    EXPECT_EQ(c.left.mLines, (Lines{u"a", u"b", u"c"}));
    // An index of -1 removes nothing from either column.
    c.left.RemoveLine(-1);
    EXPECT_EQ(c.left.mLines.size(), 3u);
    EXPECT_EQ(c.right.mLines.size(), 3u);
    c.left.RemoveLine(0);
    EXPECT_EQ(c.right.mLines, (Lines{u"-", u"-"}));
}

struct SortCase {
    const char* mName;
    Lines mLines;
    // Copied into mMaxNumericPlaces. At 3, "9" sorts before "10" and "100". At 0 the lines compare
    // as plain strings, so "10" < "100" < "9".
    int mNumberWidth;
    bool mAscending;
    Lines mSorted;
};

TEST(ListWidget, SortingIsStableAndPadsNumbers)
{
    const SortCase cases[] = {
        {"numbers padded", {u"10", u"9", u"100"}, 3, true, {u"9", u"10", u"100"}},
        {"numbers unpadded", {u"10", u"9", u"100"}, 0, true, {u"10", u"100", u"9"}},
        {"descending", {u"b", u"a", u"c"}, 0, false, {u"c", u"b", u"a"}},
    };
    for (const SortCase& sc : cases) {
        SCOPED_TRACE(sc.mName);
        // Each case gets a fresh pair of lists, so no lines carry over between cases.
        Columns c;
        c.left.mMaxNumericPlaces = sc.mNumberWidth;
        for (const std::u16string& line : sc.mLines)
            c.left.AddLine(line, false);
        c.left.SortLines(sc.mAscending);
        EXPECT_EQ(c.left.mLines, sc.mSorted);
    }
}

TEST(ListWidget, EqualKeysKeepTheirOrderBothWays)
{
    for (bool ascending : {true, false}) {
        Columns c;
        // With both links cleared, the sort only moves the left list's lines and colours.
        c.right.mChildList = nullptr;
        c.left.mChildList = nullptr;
        for (const char16_t* line : {u"x", u"x", u"x"})
            c.left.AddLine(line, false);
        c.left.SetLineColor(0, Color(1, 0, 0));
        c.left.SetLineColor(2, Color(3, 0, 0));
        c.left.SortLines(ascending);
        // Three equal keys carry their colours at indices 0 and 2. If the descending sort reversed
        // the list, these colours would swap places, so this check holds only if equal keys keep
        // their order in both directions.
        EXPECT_EQ(c.left.mLineColors[0], Color(1, 0, 0));
        EXPECT_EQ(c.left.mLineColors[2], Color(3, 0, 0));
    }
}

TEST(ListWidget, SortMovesEveryColumnAndStartsFromTheChildWhenAsked)
{
    Columns c;
    for (const char16_t* name : {u"b", u"a", u"a"})
        c.left.AddLine(name, false);
    c.right.SetLine(0, u"1");
    c.right.SetLine(1, u"3");
    c.right.SetLine(2, u"2");
    c.left.SortLines(true);
    EXPECT_EQ(c.left.mLines, (Lines{u"a", u"a", u"b"}));
    EXPECT_EQ(c.right.mLines, (Lines{u"2", u"3", u"1"}));
    c.left.mSortFromChild = true;
    // Now the child's lines are the key. "1", "2", "3" were on rows b, a, a, so the left column
    // follows into that order.
    c.left.SortLines(true);
    EXPECT_EQ(c.right.mLines, (Lines{u"1", u"2", u"3"}));
    EXPECT_EQ(c.left.mLines, (Lines{u"b", u"a", u"a"}));
}

TEST(ListWidget, SortFromChildWithoutAChildUsesItsOwnKey)
{
    Columns c;
    c.left.mChildList = nullptr;
    // A sort asked to start from the child, with no child set, falls back to the list's own lines.
    c.left.mSortFromChild = true;
    for (const char16_t* name : {u"b", u"c", u"a"})
        c.left.AddLine(name, false);
    c.left.SortLines(true);
    EXPECT_EQ(c.left.mLines, (Lines{u"a", u"b", u"c"}));
}

TEST(ListWidget, HiliteFollowsTruncatedRowsAndStopsAfterTheLastLine)
{
    Columns c;
    c.left.AddLine(u"one", false);
    c.left.AddLine(u"two", false);
    struct Case {
        int mY, mLine;
    };
    // Rows start at y 4; a point within one row above the first still truncates to row 0.
    for (const Case& h : {Case{5, 0}, Case{19, 0}, Case{20, 1}, Case{36, -1}, Case{0, 0}}) {
        c.app.Manager().OnMouseMove(50, h.mY);
        EXPECT_EQ(c.left.mHiliteIdx, h.mLine) << "y " << h.mY;
    }
}

TEST(ListWidget, WheelScrollsFiveLines)
{
    Columns c;
    ScrollbarWidget bar(9, &c.left);
    bar.PlaceBar(200, 0, 16, 136);
    c.left.mScrollbar = &bar;
    for (int i = 0; i < 40; ++i)
        c.left.AddLine(u"line", false);
    // Resized again after the lines are added, with the bar attached, the same way the constructor
    // sized it.
    c.left.Resize(0, 0, 100, 136);
    // The wheel goes to the focus widget, so the list must hold focus.
    c.app.Manager().SetFocus(&c.left);
    c.app.Manager().OnMouseWheel(-1);
    EXPECT_EQ(c.left.mPosition, 5.0);
    // The linked right column scrolls along with the left.
    EXPECT_EQ(c.right.mPosition, 5.0);
    c.app.Manager().OnMouseWheel(3);
    // Three notches up would move 15 lines, but the position stops at 0.
    EXPECT_EQ(c.left.mPosition, 0.0);
}

TEST(ListWidget, DrawsTheVisibleRowsFromAFractionalPosition)
{
    FixedWidthFont font;
    ListLog listener;
    ListWidget list(1, &font, &listener);
    for (int i = 0; i < 8; ++i)
        list.AddLine(std::u16string(1, char16_t(u'0' + i)), false);
    // Not added to any manager. Draw is called directly on its own image.
    list.Resize(0, 0, 100, 88); // (88 - 8) / 16 = 5 rows
    ASSERT_EQ(list.mPageSize, 5.0);
    list.mPosition = 2.5;
    list.SelectLine(3);
    MemoryImage image(nullptr);
    image.Create(100, 88);
    Graphics g(&image);
    list.Draw(&g);
    // Lines 2 to 8 are due; the list ends at 7. Line 2 starts 8 pixels above the text clip.
    EXPECT_EQ(font.DrawnTexts(), (Lines{u"2", u"3", u"4", u"5", u"6", u"7"}));
    ASSERT_EQ(font.mDrawn.size(), 6u);
    // The -8 is that half row, and the 4 is the top inset, which the clip's top also shows.
    EXPECT_EQ(font.mDrawn[0].y, -8 + 4 + 12);
    // The clip is the widget less 4 pixels on each side: 100 - 8 = 92 wide and 88 - 8 = 80 high.
    EXPECT_EQ(font.mDrawn[0].clip, Rect(4, 4, 92, 80));
    // The selected line's text in the selection colour, on the selection bar.
    EXPECT_EQ(font.mDrawn[1].color, Color(255, 255, 255));
    EXPECT_EQ(image.GetBits()[(12 + 5) * 100 + 50], 0xFF000080u);
}

} } // namespace
} // namespace Zest::test
