// The widget tree: child order by z-order, dirty marking, traversals and click codes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

std::vector<std::string> Names(const WidgetContainer& container)
{
    std::vector<std::string> names;
    for (Widget* widget : container.mWidgets)
        names.push_back(static_cast<RecordingWidget*>(widget)->mName);
    return names;
}

// A manager of 100 x 100 with widgets that record into one log.
struct Tree {
    // Maps window and widget space one to one at 100 x 100, so the coordinates the tests pass are
    // the ones the widgets see.
    Tree() { manager.SetCoordinateMapping(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100)); }

    // The Tree owns each widget through a unique_ptr, so the returned reference stays valid while
    // the vector grows. The z-order is set before AddWidget because the manager places a child by
    // its z-order when it is added.
    RecordingWidget& Add(const std::string& name, int x, int y, int width, int height, int zOrder = 0)
    {
        widgets.push_back(std::make_unique<RecordingWidget>(name, &log, x, y, width, height));
        widgets.back()->mZOrder = zOrder;
        manager.AddWidget(widgets.back().get());
        return *widgets.back();
    }
    // Clears the manager's and every widget's dirty flag, so a check afterwards sees only the
    // marks made after this call.
    void CleanAll()
    {
        manager.mDirty = false;
        for (auto& widget : widgets)
            widget->mDirty = false;
    }
    // Lists the dirty widgets in the order they were added, not in the manager's child order.
    std::vector<std::string> DirtyNames()
    {
        std::vector<std::string> names;
        for (auto& widget : widgets)
            if (widget->mDirty)
                names.push_back(widget->mName);
        return names;
    }

    CallLog log;
    WidgetManager manager{nullptr};
    std::vector<std::unique_ptr<RecordingWidget>> widgets;
};

struct TreeCase {
    const char* mName;
    std::function<void()> mRun;
};

// Found by argument lookup, this makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.mName;
}

// Each case builds its own Tree inside its lambda, so no state carries from one case to the next.
const TreeCase kTreeCases[] = {
    {"AddingTwiceKeepsOneEntry",
     [] {
         Tree t;
         RecordingWidget& a = t.Add("a", 0, 0, 10, 10);
         // Adding the same widget a second time must leave a single entry.
         t.manager.AddWidget(&a);
         EXPECT_EQ(Names(t.manager), (std::vector<std::string>{"a"}));
     }},
    {"EqualZOrderLandsOnTopAndSendToBackUnderItsEquals",
     [] {
         Tree t;
         t.Add("zero", 0, 0, 1, 1, 0);
         t.Add("fiveA", 0, 0, 1, 1, 5);
         t.Add("fiveB", 0, 0, 1, 1, 5);
         RecordingWidget& added = t.Add("new", 0, 0, 1, 1, 5);
         EXPECT_EQ(Names(t.manager), (std::vector<std::string>{"zero", "fiveA", "fiveB", "new"}));
         // Of equal z-orders, the latest added ends on top. SendToBack moves "new" only below its
         // equals ("fiveA", "fiveB"), never under "zero", whose z-order of 0 is lower.
         t.manager.SendToBack(&added);
         EXPECT_EQ(Names(t.manager), (std::vector<std::string>{"zero", "new", "fiveA", "fiveB"}));
     }},
    {"PutBehindALowerZOrderKeepsTheWidgetAbove",
     [] {
         Tree t;
         RecordingWidget& low = t.Add("low", 0, 0, 1, 1, 0);
         RecordingWidget& high = t.Add("high", 0, 0, 1, 1, 5);
         // Asked to go behind a widget of lower z-order, "high" stays above it and the order is
         // unchanged.
         t.manager.PutBehind(&high, &low);
         EXPECT_EQ(Names(t.manager), (std::vector<std::string>{"low", "high"}));
     }},
    {"RemovingTheVisitedChildNeitherSkipsNorRepeats",
     [] {
         Tree t;
         t.Add("a", 0, 0, 1, 1);
         RecordingWidget& b = t.Add("b", 0, 0, 1, 1);
         t.Add("c", 0, 0, 1, 1);
         // b removes itself during its own Update. c must still be updated once, and a must not be
         // updated again.
         b.mOnUpdate = [&] { t.manager.RemoveWidget(&b); };
         t.manager.RunUpdate();
         EXPECT_EQ(t.log, (CallLog{"a:Update", "b:Update", "c:Update"}));
         EXPECT_EQ(Names(t.manager), (std::vector<std::string>{"a", "c"}));
     }},
    {"TranslucentChildDirtiesWhatLiesBelowOpaqueOnlyAbove",
     [] {
         Tree t;
         t.Add("below", 0, 0, 50, 50);
         RecordingWidget& child = t.Add("child", 10, 10, 20, 20);
         t.Add("above", 20, 20, 50, 50);
         t.CleanAll();
         // The child spans 10..30. Opaque, it dirties itself and "above" (from 20), which overlaps
         // it. Translucent, it also dirties "below", which shows through it.
         child.MarkDirty();
         EXPECT_EQ(t.DirtyNames(), (std::vector<std::string>{"child", "above"}));
         t.CleanAll();
         child.mTranslucent = true;
         child.MarkDirty();
         EXPECT_EQ(t.DirtyNames(), (std::vector<std::string>{"below", "child", "above"}));
     }},
    {"OpaqueCoverEndsTheBackwardWalk",
     [] {
         Tree t;
         t.Add("bottom", 0, 0, 100, 100);
         t.Add("cover", 0, 0, 60, 60);
         // Reaches past the root's right edge: only its part on the root must be covered.
         RecordingWidget& child = t.Add("child", 40, 40, 80, 20);
         child.mTranslucent = true;
         // widgets[1] is "cover", grown to the full root after the child was added, so it lies
         // under the whole on-root part of the child (40..100 by 40..60). The walk stops there and
         // "bottom" stays clean.
         t.widgets[1]->Resize(0, 0, 100, 100);
         t.CleanAll();
         child.InvalidateArea();
         EXPECT_EQ(t.DirtyNames(), (std::vector<std::string>{"cover", "child"}));
     }},
    {"CountDigits",
     [] {
         Widget w;
         // Zero counts as one digit, and the largest int counts as ten.
         EXPECT_EQ(w.CountDigits(0), 1);
         EXPECT_EQ(w.CountDigits(9), 1);
         EXPECT_EQ(w.CountDigits(10), 2);
         EXPECT_EQ(w.CountDigits(99), 2);
         EXPECT_EQ(w.CountDigits(2147483647), 10);
     }},
    {"ResizeToTheSameRectangleChangesNothing",
     [] {
         Tree t;
         RecordingWidget& a = t.Add("a", 10, 10, 20, 20);
         // The mouse at 15,15 rests inside a (10..30), so a later move of a must re-evaluate it.
         t.manager.OnMouseMove(15, 15);
         t.CleanAll();
         t.log.clear();
         // The same rectangle marks nothing dirty and sends no mouse callbacks.
         a.Resize(10, 10, 20, 20);
         EXPECT_TRUE(t.DirtyNames().empty());
         EXPECT_FALSE(t.manager.mDirty);
         EXPECT_TRUE(t.log.empty());
         // A real move dirties and re-evaluates the mouse, which no longer rests on it.
         a.Resize(50, 50, 20, 20);
         EXPECT_EQ(t.DirtyNames(), (std::vector<std::string>{"a"}));
         EXPECT_EQ(t.log, (CallLog{"a:Leave"}));
     }},
    {"ClickCodesBecomeButtonsAndClicks",
     [] {
         CallLog log;
         RecordingWidget w("w", &log);
         // As the log expects, code -2 gives button 1 with 2 clicks, 3 gives button 2 with one
         // click, and 2 gives button 0 with two clicks. On release, -1 gives button 1 with one
         // click.
         w.OnMouseDownCode(1, 2, -2);
         w.OnMouseDownCode(1, 2, 3);
         w.OnMouseDownCode(1, 2, 2);
         w.OnMouseUpCode(1, 2, -1);
         EXPECT_EQ(log, (CallLog{"w:Down(1,2,1,2)", "w:Down(1,2,2,1)", "w:Down(1,2,0,2)", "w:Up(1,2,1,1)"}));
     }},
};

class TreeEdgeCases : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreeEdgeCases, Hold)
{
    GetParam().mRun();
}

// Each case is named by its mName, so those names must be valid gtest test names.
INSTANTIATE_TEST_SUITE_P(Tree, TreeEdgeCases, ::testing::ValuesIn(kTreeCases),
                         [](const ::testing::TestParamInfo<TreeCase>& info) { return info.param.mName; });

TEST(WidgetTraversal, UpdateRunsOncePerManagerUpdateAndFollowsTheFlagWord)
{
    Tree t;
    RecordingWidget& parent = t.Add("parent", 0, 0, 50, 50);
    // The child lives on the stack, outside the Tree. It is taken off its parent at the end so the
    // parent is not left pointing at it.
    RecordingWidget child("child", &t.log, 0, 0, 10, 10);
    parent.AddWidget(&child);
    t.manager.RunUpdate();
    // A second walk in the same manager update does not update again.
    TraversalFlags flags;
    // A fresh set of flags filled from the manager, walked again after RunUpdate, must add nothing
    // to the log.
    t.manager.FillTraversalFlags(flags);
    t.manager.UpdateAll(flags);
    EXPECT_EQ(t.log, (CallLog{"parent:Update", "child:Update"}));

    // A disabled screen takes every bit from its subtree: neither updated nor drawn.
    t.log.clear();
    parent.mWidgetFlagsMod = FlagAdjust{0, 63};
    // Marks the whole subtree dirty, so an empty log shows that the flags, not a clean state, kept
    // it from being updated and drawn.
    parent.MarkAllDirty();
    t.manager.RunUpdate();
    t.manager.DrawDirtyWidgets();
    EXPECT_TRUE(t.log.empty());
    parent.RemoveWidget(&child);
}

TEST(WidgetTraversal, ChildThatTakesItsParentOffTheManagerEndsTheParentsWalk)
{
    // Runs the same removal through both the update walk and the fraction walk.
    for (bool fraction : {false, true}) {
        SCOPED_TRACE(fraction ? "fraction update" : "update");
        Tree t;
        RecordingWidget& parent = t.Add("parent", 0, 0, 50, 50);
        RecordingWidget& after = t.Add("after", 60, 0, 10, 10);
        RecordingWidget first("first", &t.log, 0, 0, 10, 10);
        RecordingWidget second("second", &t.log, 20, 0, 10, 10);
        parent.AddWidget(&first);
        parent.AddWidget(&second);
        // Closing a panel from a control inside it: the rest of the panel is off the manager.
        int removals = 0;
        // Both hooks remove the parent. A count of one shows that first's hook runs once and that
        // second is never reached.
        first.mOnUpdate = [&] { ++removals; t.manager.RemoveWidget(&parent); };
        first.mOnUpdateFraction = [&] { ++removals; t.manager.RemoveWidget(&parent); };
        if (fraction)
            t.manager.RunFractionUpdate(0.5f);
        else
            t.manager.RunUpdate();
        EXPECT_EQ(removals, 1);
        EXPECT_FALSE(t.manager.HasWidget(&parent));
        EXPECT_EQ(second.mWidgetManager, nullptr);
        // The manager's own walk goes on with the next top-level widget.
        if (!fraction) {
            EXPECT_EQ(t.log, (CallLog{"parent:Update", "first:Update", "after:Update"}));
        }
        EXPECT_EQ(after.mWidgetManager, &t.manager);
        // Detaches the stack children before they go out of scope.
        parent.RemoveAllWidgets();
    }
}

TEST(WidgetTraversal, AChildHiddenWhenItsParentWasDrawnStillMarksItWhenShownAgain)
{
    MemoryImage image(nullptr);
    image.Create(40, 40);
    Tree t;
    RecordingWidget& parent = t.Add("parent", 0, 0, 40, 40);
    RecordingWidget child("child", &t.log, 2, 2, 5, 5);
    parent.AddWidget(&child);
    // DrawDirtyWidgets draws into this image. The first call clears the dirty marks made by adding
    // the widgets.
    t.manager.mImage = &image;
    t.manager.DrawDirtyWidgets();

    // Hidden: its parent is drawn without it, and its own flag is left set.
    child.SetVisible(false);
    EXPECT_TRUE(t.manager.DrawDirtyWidgets());
    EXPECT_FALSE(parent.mDirty);
    // Asserted, because the rest of the test depends on this flag still being set.
    ASSERT_TRUE(child.mDirty);

    // Shown again: the mark reaches the top-level widget, which is drawn with the child in it.
    t.log.clear();
    // The child's flag is already set, yet showing it must still mark the parent dirty.
    child.SetVisible(true);
    EXPECT_TRUE(parent.mDirty);
    EXPECT_TRUE(t.manager.DrawDirtyWidgets());
    EXPECT_EQ(t.log, (CallLog{"parent:Draw", "child:Draw"}));
    parent.RemoveWidget(&child);
    t.manager.RemoveAllWidgets();
}

TEST(WidgetTraversal, DrawingAllWhenDirtyDrawsEveryShownWidgetFromTheBottomOrNone)
{
    MemoryImage image(nullptr);
    image.Create(100, 100);
    Tree t;
    t.Add("ground", 0, 0, 100, 100);
    t.Add("hidden", 0, 0, 10, 10).mVisible = false;
    RecordingWidget& dialog = t.Add("dialog", 20, 20, 40, 40);
    t.manager.mImage = &image;
    // With this set, one dirty widget makes the manager draw every shown widget from the bottom.
    t.manager.mDrawAllWhenDirty = true;
    t.CleanAll();

    // Nothing dirty: nothing drawn.
    EXPECT_FALSE(t.manager.DrawDirtyWidgets());
    EXPECT_TRUE(t.log.empty());

    // The dialog dirty: the ground under it is drawn first, the hidden widget not at all.
    dialog.MarkDirty();
    // "ground" is clean yet drawn first, "hidden" is skipped, and afterwards no flag is left set.
    EXPECT_TRUE(t.manager.DrawDirtyWidgets());
    EXPECT_EQ(t.log, (CallLog{"ground:Draw", "dialog:Draw"}));
    EXPECT_TRUE(t.DirtyNames().empty());
    t.manager.RemoveAllWidgets();
}

TEST(WidgetTraversal, DrawAllDrawsParentsFirstAndGivesChildrenTheirOriginAndClip)
{
    MemoryImage image(nullptr);
    image.Create(40, 40);
    CallLog log;
    struct Box : RecordingWidget {
        using RecordingWidget::RecordingWidget;
        void Draw(Graphics* g) override
        {
            // Records the translation and the clip rectangle the widget is drawn with.
            Record("Draw" + Args({int(g->mTransX), int(g->mTransY), g->GetClipRect().mX, g->GetClipRect().mY,
                                  g->GetClipRect().mWidth, g->GetClipRect().mHeight}));
        }
    };
    WidgetManager manager(nullptr);
    manager.mImage = &image;
    Box parent("parent", &log, 5, 5, 20, 20);
    Box child("child", &log, 10, 12, 30, 30);
    Box hidden("hidden", &log, 0, 0, 5, 5);
    hidden.mVisible = false;
    parent.AddWidget(&child);
    parent.AddWidget(&hidden);
    manager.AddWidget(&parent);
    parent.mDirty = true;
    child.mDirty = true;
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    // The child is clipped to its own rectangle inside its parent's.
    EXPECT_EQ(log, (CallLog{"parent:Draw(5,5,5,5,20,20)", "child:Draw(15,17,15,17,10,8)"}));
    EXPECT_FALSE(parent.mDirty);
    EXPECT_FALSE(child.mDirty);
    manager.RemoveAllWidgets();
    parent.RemoveAllWidgets();
}

TEST(WidgetTraversal, AbsolutePositionAddsEveryParent)
{
    WidgetManager manager(nullptr);
    Widget outer, inner;
    outer.Resize(10, 20, 50, 50);
    inner.Resize(3, 4, 5, 5);
    outer.AddWidget(&inner);
    manager.AddWidget(&outer);
    // The absolute position is 10+3, 20+4.
    const Point abs = inner.GetAbsPos();
    EXPECT_EQ(abs.mX, 13);
    EXPECT_EQ(abs.mY, 24);
    manager.RemoveWidget(&outer);
    outer.RemoveWidget(&inner);
}

TEST(WidgetColors, RowsGrowWithBlackAndReadTheDefaultBeyondTheTable)
{
    Widget w;
    // Setting row 2 grows the table to three rows and fills rows 0 and 1 with opaque black. A row
    // past the table reads the default passed in, and row -1 reads opaque black.
    w.SetColor(2, Color(1, 2, 3));
    ASSERT_EQ(w.mColors.size(), 3u);
    EXPECT_EQ(w.GetColor(0), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(2), Color(1, 2, 3));
    EXPECT_EQ(w.GetColor(7, Color(9, 9, 9)), Color(9, 9, 9));
    EXPECT_EQ(w.GetColor(-1), Color(0, 0, 0, 255));
}

} } // namespace
} // namespace Zest::test
