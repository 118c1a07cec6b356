// Message dialogs and the application's side of them: sizing, button ids, the answer loop,
// closing and the deferred deletion.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "../FixedWidthFont.h"
#include "WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Counts its deletion.
struct CountedDialog : Dialog {
    // The deaths counter belongs to the caller and must outlive the dialog.
    CountedDialog(int* deaths, int id, bool modal, const std::u16string& title, const std::u16string& body,
                  const std::u16string& footer, int mode)
        : Dialog(nullptr, nullptr, id, modal, title, body, footer, mode), mDeaths(deaths)
    {
    }
    // Adds one to the caller's counter per deletion, so a double delete shows as 2.
    ~CountedDialog() override { ++*mDeaths; }
    int* mDeaths;
};

struct CountedWidget : Widget {
    explicit CountedWidget(int* deaths) : mDeaths(deaths) {}
    // Same counter scheme as CountedDialog, for a plain widget.
    ~CountedWidget() override { ++*mDeaths; }
    int* mDeaths;
};

// An application of 640 x 480 whose dialogs use fonts of fixed metrics: height 16, ascent 12,
// ascent padding 2, line spacing 18.
struct DialogScene {
    DialogScene() { app.MapScreen(640, 480); }

    // Forwards its arguments to D's constructor and gives all three fonts the fixed-metric font,
    // so sizes are predictable. The caller owns the result until it is handed to the application.
    template <class D = Dialog, class... Extra>
    D* Make(Extra... extra)
    {
        D* dialog = new D(extra...);
        dialog->SetTitleFont(&font);
        dialog->SetBodyFont(&font);
        dialog->SetButtonsFont(&font);
        return dialog;
    }
    void Click(Widget* widget, int clicks = 1)
    {
        // GetAbsPos gives screen coordinates, so the click lands 2 pixels inside the widget's
        // top-left corner wherever it is nested.
        const Point at = widget->GetAbsPos();
        M().OnMouseDown(at.mX + 2, at.mY + 2, clicks);
        M().OnMouseUp(at.mX + 2, at.mY + 2, clicks);
    }
    WidgetManager& M() { return app.Manager(); }

    // Declared before the application, so the font is destroyed after it. The application may
    // still delete open dialogs that point to this font.
    FixedWidthFont font;
    TestApp app;
};

TEST(Dialog, AddedWithoutAWidthTakesHalfTheScreenAtAFifthOfItsHeight)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 5, true, u"Title", u"", u"", Dialog::BUTTONS_YES_NO);
    s.app.AddDialog(dialog);
    // 320 is half of 640 and is centred at (640 - 320) / 2 = 160. 96 is 480 / 5. The height comes
    // from PreferredHeight at that width.
    EXPECT_EQ(dialog->GetRect(), Rect(160, 96, 320, dialog->PreferredHeight(320)));
    EXPECT_EQ(s.app.GetDialog(5), dialog);
    EXPECT_EQ(s.M().mBaseModalWidget, dialog);
    // The buttons sit beside it on the manager, along its bottom, in front of it.
    ASSERT_TRUE(s.M().HasWidget(dialog->mYesButton));
    // Buttons 24 high sit above a bottom inset of 24.
    const int top = 96 + dialog->mHeight - 24 - 24;
    // 24 + 132 + 8 + 132 + 24 = 320: Yes starts at 160 + 24 = 184, and No at 184 + 132 + 8 = 324.
    EXPECT_EQ(dialog->mYesButton->GetRect(), Rect(184, top, 132, 24));
    EXPECT_EQ(dialog->mNoButton->GetRect(), Rect(324, top, 132, 24));
    // The No button is last in the list, so it is in front of the dialog.
    EXPECT_EQ(s.M().mWidgets.back(), dialog->mNoButton);
}

TEST(Dialog, ButtonsReachTheApplicationAsDialogIdPlus2000Or3000)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 5, false, u"", u"", u"", Dialog::BUTTONS_YES_NO);
    s.app.AddDialog(dialog);
    s.Click(dialog->mYesButton);
    s.Click(dialog->mNoButton);
    s.app.OnDialogButtonPressed(5, 2);
    s.app.OnDialogButtonReleased(5, 2);
    // The clicks arrive as 2005 for Yes and 3005 for No, and the direct calls after them add no
    // further entry.
    EXPECT_EQ(s.app.mPressed, (std::vector<int>{2005, 3005}));
    EXPECT_EQ(s.app.mReleased, (std::vector<int>{2005, 3005}));
    // The last button clicked decides the result.
    EXPECT_EQ(dialog->mResult, Dialog::ID_NO);
}

TEST(Dialog, RunUntilAnsweredReturnsTheButtonAndClosesTheDialog)
{
    int deaths = 0; // outlives the application, which deletes what is still open
    DialogScene s;
    auto* dialog = s.Make<CountedDialog>(&deaths, 5, true, std::u16string(u"Sure?"), std::u16string(),
                                         std::u16string(), int(Dialog::BUTTONS_OK_CANCEL));
    s.app.AddDialog(dialog);
    // Runs on each loop step the application takes and clicks Yes on the third.
    s.app.mOnStep = [&] {
        if (s.app.mSteps == 3)
            s.Click(dialog->mYesButton);
    };
    EXPECT_EQ(dialog->RunUntilAnswered(true), Dialog::ID_OK);
    // The loop stops in the step that brought the answer.
    EXPECT_EQ(s.app.mSteps, 3);
    EXPECT_EQ(s.app.GetDialogCount(), 0);
    EXPECT_FALSE(s.M().HasWidget(dialog));
    EXPECT_FALSE(s.M().HasWidget(dialog->mYesButton));
    EXPECT_EQ(s.M().mBaseModalWidget, nullptr);
    // Deleted once control is back at the level that closed it.
    EXPECT_EQ(deaths, 0);
    // Processing at this level runs the deletion that closing the dialog deferred.
    s.app.ProcessSafeDeletes();
    EXPECT_EQ(deaths, 1);
}

TEST(Dialog, RunUntilAnsweredStopsWhenTheDialogLeavesTheManager)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 6, false, u"", u"", u"", Dialog::BUTTONS_FOOTER);
    s.app.AddDialog(dialog);
    // The test deletes the dialog itself below, so this kill must only remove it. The loop then
    // ends in its first step with no result.
    s.app.mOnStep = [&] { s.app.KillDialog(6, true, false); };
    EXPECT_EQ(dialog->RunUntilAnswered(false), Dialog::kNoResult);
    EXPECT_EQ(s.app.mSteps, 1);
    delete dialog;
}

TEST(Dialog, RunUntilAnsweredEndsWhenAHandlerDeletesTheDialogDuringTheLoop)
{
    int deaths = 0;
    DialogScene s;
    auto* dialog = s.Make<CountedDialog>(&deaths, 8, true, std::u16string(u"Sure?"), std::u16string(),
                                         std::u16string(), int(Dialog::BUTTONS_OK_CANCEL));
    s.app.AddDialog(dialog);
    // Answered, then closed by the handler: the deferred deletion runs at the step's own depth, so
    // the dialog is gone before the loop looks at it again.
    s.app.mOnStep = [&] {
        if (s.app.mSteps == 2) {
            s.Click(dialog->mNoButton);
            s.app.KillDialog(8);
        }
    };
    // The handler's kill is already processed by the time the loop returns the answer, so the
    // dialog is deleted exactly once.
    EXPECT_EQ(dialog->RunUntilAnswered(true), Dialog::ID_NO);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(s.app.mSteps, 2);
    EXPECT_EQ(s.app.GetDialogCount(), 0);
}

TEST(Dialog, KillingAnUnansweredDialogOfResultMinusOneLeavesZero)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 7, false, u"", u"", u"", Dialog::BUTTONS_NONE);
    s.app.AddDialog(dialog);
    // The dialog is still read after the kill, so the kill only schedules its deletion.
    dialog->mResult = -1;
    EXPECT_TRUE(s.app.KillDialog(7));
    // A result of -1 becomes 0 when the dialog is killed unanswered.
    EXPECT_EQ(dialog->mResult, 0);
    // The id is gone after the first kill, so a second one finds nothing.
    EXPECT_FALSE(s.app.KillDialog(7));
}

TEST(Dialog, AddingTheSameDialogAgainKeepsItAlive)
{
    int deaths = 0; // outlives the application, which deletes what is still open
    DialogScene s;
    auto* dialog = s.Make<CountedDialog>(&deaths, 8, true, std::u16string(), std::u16string(),
                                         std::u16string(), int(Dialog::BUTTONS_NONE));
    s.app.AddDialog(dialog);
    // Adding the same pointer again must not schedule the first entry for deletion. It leaves one
    // dialog and one pre-modal entry.
    s.app.AddDialog(dialog);
    s.app.ProcessSafeDeletes();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(s.app.GetDialogCount(), 1);
    EXPECT_EQ(s.M().mPreModalInfoList.size(), 1u);
}

TEST(Dialog, OpenDialogDeletedWithTheWholeTreeIsNotDeletedAgainByTheApplication)
{
    int deaths = 0;
    FixedWidthFont font;
    auto app = std::make_unique<TestApp>();
    // Built without a scene. The font is declared before the application, so it outlives it.
    auto* dialog = new CountedDialog(&deaths, 4, true, u"Sure?", u"", u"", Dialog::BUTTONS_YES_NO);
    dialog->SetTitleFont(&font);
    dialog->SetBodyFont(&font);
    app->AddDialog(dialog);
    // What the wrapper's destructor does before the base destructor runs.
    app->Manager().RemoveAllWidgets(true, true);
    ASSERT_EQ(deaths, 1);
    // The application's destructor must not delete it a second time.
    app.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(Dialog, ApplicationDeletesTheDialogsStillOpen)
{
    int deaths = 0;
    FixedWidthFont font;
    auto app = std::make_unique<TestApp>();
    // Two non-modal dialogs are left open. Destroying the application deletes each of them once.
    for (int id : {1, 2}) {
        auto* dialog = new CountedDialog(&deaths, id, false, u"", u"", u"", Dialog::BUTTONS_FOOTER);
        dialog->SetTitleFont(&font);
        dialog->SetBodyFont(&font);
        app->AddDialog(dialog);
    }
    app.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(DeferredDeletion, WaitsUntilControlIsBackAtItsDepth)
{
    TestApp app;
    int outerDeaths = 0, innerDeaths = 0;
    // mUpdateAppDepth is set by hand to stand for nested update loops. Each SafeDeleteWidget is
    // tagged with the depth current at its call.
    app.mUpdateAppDepth = 1;
    app.SafeDeleteWidget(new CountedWidget(&outerDeaths));
    app.mUpdateAppDepth = 2;
    app.SafeDeleteWidget(new CountedWidget(&innerDeaths));
    // At depth 2 only the inner widget is deleted. The outer one waits until processing runs at
    // depth 1.
    app.ProcessSafeDeletes();
    EXPECT_EQ(innerDeaths, 1);
    EXPECT_EQ(outerDeaths, 0);
    app.mUpdateAppDepth = 1;
    app.ProcessSafeDeletes();
    EXPECT_EQ(outerDeaths, 1);
    // Depth is back to 0 before the application is destroyed.
    app.mUpdateAppDepth = 0;
}

TEST(Dialog, FooterButtonModeLabelsTheButtonWithTheFooterInsteadOfALine)
{
    DialogScene s;
    Dialog* single = s.Make(nullptr, nullptr, 1, false, u"T", u"", u"Close", Dialog::BUTTONS_FOOTER);
    Dialog* lined = s.Make(nullptr, nullptr, 2, false, u"T", u"", u"Close", Dialog::BUTTONS_NONE);
    // Insets 48, title 16 - 2; then the button (8 + 24 + 8) or the footer line (8 + 18).
    EXPECT_EQ(single->PreferredHeight(320), 48 + 14 + 40);
    EXPECT_EQ(lined->PreferredHeight(320), 48 + 14 + 26);
    // In footer mode the footer text becomes the one button's label, and no second button is made.
    EXPECT_EQ(single->mYesButton->mLabel, u"Close");
    EXPECT_EQ(single->mNoButton, nullptr);
    // 102 is the preferred height worked out above.
    single->Resize(0, 0, 320, 102);
    Graphics g;
    single->Draw(&g);
    // All three fonts are the same object, so this list holds every text the dialog drew itself.
    // Only the title is in it, with no footer line.
    EXPECT_EQ(static_cast<FixedWidthFont*>(single->mTitleFont)->DrawnTexts(), (std::vector<std::u16string>{u"T"}));
    delete single;
    delete lined;
}

TEST(Dialog, EmptyTextsStillReserveInsetsAndButtons)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 1, false, u"", u"", u"", Dialog::BUTTONS_YES_NO);
    // Empty title and body add nothing: only the insets of 48 and the button's 24 + 8.
    EXPECT_EQ(dialog->PreferredHeight(320), 48 + 24 + 8);
    delete dialog;
}

TEST(Dialog, DraggedFarLeftStopsAtMinus8WithTheGrabPointInside)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 1, false, u"", u"", u"", Dialog::BUTTONS_NONE);
    dialog->Resize(100, 100, 200, 150);
    s.M().AddWidget(dialog);
    // The dialog is grabbed 10 pixels right of its left edge.
    s.M().OnMouseDown(110, 110, 1);
    s.M().OnMouseMove(-500, 110);
    // The move is clamped at x = -8, and the grab offset shrinks to 8, so the grab point stays
    // inside the dialog.
    EXPECT_EQ(dialog->mX, -8);
    EXPECT_EQ(dialog->mDragMouseX, 8);
    s.M().OnMouseMove(300, 110);
    // From there the dialog follows the mouse with the new offset: 300 - 8 = 292.
    EXPECT_EQ(dialog->mX, 292);
    s.M().OnMouseUp(300, 110, 1);
    EXPECT_FALSE(dialog->mDragging);
    EXPECT_EQ(s.app.mCursorKinds, (std::vector<int>{2, 0}));
    s.M().RemoveWidget(dialog);
    delete dialog;
}

TEST(Dialog, ReleaseAwayFromAButtonLeavesTheDialogUnanswered)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 5, false, u"", u"", u"", Dialog::BUTTONS_YES_NO);
    s.app.AddDialog(dialog);
    const Point at = dialog->mYesButton->GetAbsPos();
    // Pressing on Yes reports 2005. Moving away and releasing reports no release and leaves
    // mResult at INT_MAX, the unanswered value.
    s.M().OnMouseDown(at.mX + 2, at.mY + 2, 1);
    s.M().OnMouseMove(5, 5);
    s.M().OnMouseUp(5, 5, 1);
    EXPECT_EQ(dialog->mResult, INT_MAX);
    EXPECT_TRUE(s.app.mReleased.empty());
    EXPECT_EQ(s.app.mPressed, (std::vector<int>{2005}));
}

TEST(Dialog, ButtonTextColoursSetLaterReachTheButtons)
{
    DialogScene s;
    Dialog* dialog = s.Make(nullptr, nullptr, 1, false, u"", u"", u"", Dialog::BUTTONS_OK_CANCEL);
    // Without a button frame image the labels start black.
    EXPECT_EQ(dialog->mYesButton->GetColor(ButtonWidget::COLOR_LABEL), Color(0, 0, 0));
    // Colours set after the buttons exist are passed on to both buttons, for both label states.
    dialog->SetColor(Dialog::COLOR_BUTTON_TEXT, Color(200, 0, 0));
    dialog->SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(0, 200, 0));
    for (DialogButton* button : {dialog->mYesButton, dialog->mNoButton}) {
        EXPECT_EQ(button->GetColor(ButtonWidget::COLOR_LABEL), Color(200, 0, 0));
        EXPECT_EQ(button->GetColor(ButtonWidget::COLOR_LABEL_HILITE), Color(0, 200, 0));
    }
    delete dialog;
}

} } // namespace
} // namespace Zest::test
