/*
 * Builds and runs a message box. The constructor makes the buttons for the mode. The dialog puts
 * them on its manager when added, keeps them in front when the order changes, and places them
 * along its bottom when resized. PreferredHeight and Draw walk the same sections (title, body,
 * footer line, buttons) down from the top inset, with fonts made on first need. The dialog listens
 * to its own buttons, passes presses and releases on to the dialog listener, and keeps the
 * released id as the result that RunUntilAnswered waits for.
 */
#include "framework/widgets/Dialog.h"

#include <algorithm>

#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/WidgetManager.h"

namespace Zest {

namespace {

constexpr int kDefaultButtonHeight = 24;
// How far the panel may leave the manager, and how far inside the panel its grab point stays.
constexpr int kDragMargin = 8;
// The gap above a footer line and above the buttons, and below the buttons.
constexpr int kSectionGap = 8;

ZestAppBase* AppOf(const WidgetManager* manager)
{
    return manager != nullptr ? manager->mApp : gZestAppBase;
}

} // namespace

Dialog::Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
               const std::u16string& title, const std::u16string& body,
               const std::u16string& footer, int buttonMode)
    : mDialogListener(gZestAppBase), mComponentImage(componentImage), mTitle(title),
      mFooter(footer), mBody(body), mButtonMode(buttonMode),
      mButtonHeight(buttonComponentImage != nullptr ? buttonComponentImage->mHeight : kDefaultButtonHeight),
      mId(id), mIsModal(isModal)
{
    mSeeThrough = true;
    mTranslucent = true;
    mPriority = 1;

    // Both two-button modes share the ids and differ only in labels. With BUTTONS_FOOTER, the
    // single button has ID_FOOTER, which equals ID_YES, and the footer as its label.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        mYesButton = new DialogButton(buttonComponentImage, ID_YES, this);
        mNoButton = new DialogButton(buttonComponentImage, ID_NO, this);
        if (buttonMode == BUTTONS_YES_NO) {
            mYesButton->mLabel = u"YES";
            mNoButton->mLabel = u"NO";
        } else {
            mYesButton->mLabel = u"OK";
            mNoButton->mLabel = u"CANCEL";
        }
    } else if (buttonMode == BUTTONS_FOOTER) {
        mYesButton = new DialogButton(buttonComponentImage, ID_FOOTER, this);
        mYesButton->mLabel = footer;
    }

    // After the buttons: rows 3 and 4 reach their labels.
    static const int kColors[][3] = {
        {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
        {255, 255, 255}, {80, 80, 80},  {255, 255, 255},
    };
    SetColors(kColors, 7);
    // Without a button image the buttons fall back to the grey bevel, so their labels are turned
    // black.
    if (buttonComponentImage == nullptr) {
        SetColor(COLOR_BUTTON_TEXT, Color(0, 0, 0));
        SetColor(COLOR_BUTTON_TEXT_HILITE, Color(0, 0, 0));
    }
}

Dialog::~Dialog()
{
    // A wait in RunUntilAnswered is still on the stack; marking its watch and leaving the result
    // there lets the loop stop without reading this object again.
    if (mRunWatch != nullptr) {
        mRunWatch->deleted = true;
        mRunWatch->result = mResult;
    }
    delete mYesButton;
    delete mNoButton;
    delete mTitleFont;
    delete mBodyFont;
}

void Dialog::EnsureFonts()
{
    // Made lazily so they take the manager's application once the dialog is attached.
    if (mTitleFont == nullptr)
        mTitleFont = new SysFont(AppOf(mWidgetManager), "Arial Unicode MS", 14, 0, false, false, false);
    if (mBodyFont == nullptr)
        mBodyFont = new SysFont(AppOf(mWidgetManager), "Arial Unicode MS", 12, 0, false, false, false);
}

void Dialog::SetButtonsFont(Font* font)
{
    if (mYesButton != nullptr)
        mYesButton->SetFont(font);
    if (mNoButton != nullptr)
        mNoButton->SetFont(font);
}

void Dialog::SetTitleFont(Font* font)
{
    ReplaceFont(mTitleFont, font);
}

void Dialog::SetBodyFont(Font* font)
{
    ReplaceFont(mBodyFont, font);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    for (DialogButton* button : {mYesButton, mNoButton}) {
        if (button == nullptr)
            continue;
        if (index == COLOR_BUTTON_TEXT)
            button->SetColor(ButtonWidget::COLOR_LABEL, color);
        else if (index == COLOR_BUTTON_TEXT_HILITE)
            button->SetColor(ButtonWidget::COLOR_LABEL_HILITE, color);
    }
}

bool Dialog::IsModal()
{
    return mIsModal;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // The buttons become the manager's own widgets beside the dialog, added and removed together
    // with it.
    if (mYesButton != nullptr)
        manager->AddWidget(mYesButton);
    if (mNoButton != nullptr)
        manager->AddWidget(mNoButton);
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mYesButton != nullptr)
        manager->RemoveWidget(mYesButton);
    if (mNoButton != nullptr)
        manager->RemoveWidget(mNoButton);
}

void Dialog::OnOrderChanged()
{
    if (mWidgetManager == nullptr)
        return;
    // Without this, a reorder could leave the dialog covering its buttons.
    if (mYesButton != nullptr)
        mWidgetManager->PutInFront(mYesButton, this);
    if (mNoButton != nullptr)
        mWidgetManager->PutInFront(mNoButton, this);
}

int Dialog::PreferredHeight(int width)
{
    EnsureFonts();
    // Each section adds a gap only when something lies above it. Default insets, a title of height
    // 17 with padding 1, and 24-pixel buttons give 48 + 16 + 8 + 24 + 8 = 104.
    int height = mContentInsetTop + mContentInsetBottom + mBackgroundInsetBottom + mBackgroundInsetTop;
    bool above = false;
    if (!mTitle.empty()) {
        height += mTitleFont->GetHeight() - mTitleFont->GetAscentPadding();
        above = true;
    }
    if (!mBody.empty()) {
        if (above)
            height += mSpaceAfterHeader;
        Graphics g;
        g.SetFont(mBodyFont);
        // The 4 matches the body rect in Draw, which sits two pixels in from each side.
        const int textWidth = width - mContentInsetRight - mContentInsetLeft - mBackgroundInsetRight -
                              mBackgroundInsetLeft - 4;
        height += MeasureTextWrapped(&g, textWidth, mBody, mBodyFont->GetLineSpacing() + mLineSpacingOffset);
        above = true;
    }
    // With BUTTONS_FOOTER, the footer is the button's label, not a separate line.
    if (!mFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (above)
            height += kSectionGap;
        height += mTitleFont->GetLineSpacing();
        above = true;
    }
    if (mYesButton != nullptr) {
        if (above)
            height += kSectionGap;
        height += mButtonHeight + kSectionGap;
    }
    return height;
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // The buttons sit on the manager, so they are placed in its coordinates.
    const int top = y + height - mContentInsetBottom - mBackgroundInsetBottom - mButtonHeight;
    if (mYesButton != nullptr && mNoButton != nullptr) {
        // Two buttons split the content width, less side padding and one spacing. Width 300,
        // insets 24, padding 0 and spacing 8 give 122 each, placed at x + 24 and x + 154.
        const int buttonWidth = (width - 2 * mButtonSidePadding - mContentInsetRight - mBackgroundInsetRight -
                                 mBackgroundInsetLeft - mContentInsetLeft - mButtonHorzSpacing) / 2;
        const int firstX = x + mBackgroundInsetLeft + mContentInsetLeft + mButtonSidePadding;
        mYesButton->Resize(firstX, top, buttonWidth, mButtonHeight);
        mNoButton->Resize(firstX + buttonWidth + mButtonHorzSpacing, top, buttonWidth, mButtonHeight);
    } else if (mYesButton != nullptr) {
        mYesButton->Resize(x + mBackgroundInsetLeft + mContentInsetLeft, top,
                           width - mContentInsetRight - mBackgroundInsetRight - mBackgroundInsetLeft -
                               mContentInsetLeft,
                           mButtonHeight);
    }
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    if (mComponentImage != nullptr) {
        g->DrawImageBox(Rect(mBackgroundInsetLeft, mBackgroundInsetTop,
                             mWidth - mBackgroundInsetRight - mBackgroundInsetLeft,
                             mHeight - mBackgroundInsetBottom - mBackgroundInsetTop),
                        mComponentImage);
    } else {
        // The plain panel sits 12 pixels in, with a half-transparent black shadow 12 wide along
        // its right and bottom edges.
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(13, 13, mWidth - 26, mHeight - 26);
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        g->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }

    int y = mContentInsetTop + mBackgroundInsetTop;
    if (!mTitle.empty()) {
        g->SetFont(mTitleFont);
        g->SetColor(GetColor(COLOR_TITLE));
        DrawCenteredText(g, y + mTitleFont->GetAscent() - mTitleFont->GetAscentPadding(), mTitle);
        y += mTitleFont->GetHeight() - mTitleFont->GetAscentPadding() + mSpaceAfterHeader;
    }

    g->SetFont(mBodyFont);
    g->SetColor(GetColor(COLOR_BODY));
    // The rect has zero height; the height the wrapped text took moves y down.
    y += DrawTextWrapped(g,
                         Rect(mBackgroundInsetLeft + mContentInsetLeft + 2, y,
                              mWidth - mContentInsetRight - mBackgroundInsetLeft - mContentInsetLeft -
                                  mBackgroundInsetRight - 4,
                              0),
                         mBody, mBodyFont->GetLineSpacing() + mLineSpacingOffset, mBodyJustify);

    if (mButtonMode != BUTTONS_FOOTER) {
        y += mTitleFont->GetLineSpacing() + kSectionGap;
        g->SetFont(mTitleFont);
        g->SetColor(GetColor(COLOR_FOOTER));
        DrawCenteredText(g, y, mFooter);
    }
}

void Dialog::OnMouseButtonDown(int x, int y, int, int clickCount)
{
    // Only a single click starts a drag; the grab point is kept in the dialog's own coordinates.
    if (clickCount != 1)
        return;
    SetCursorKind(ZestAppBase::CURSOR_DRAGGING);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::OnMouseDrag(int x, int y)
{
    if (!mDragging || mWidgetManager == nullptr)
        return;
    // mX + x is the mouse in manager coordinates. For example, with a manager 800 wide, a dialog
    // 300 wide at 500, grab 50 and mouse 70, x 520 would end at 820, past 808. It becomes 508, and
    // the grab point becomes 500 + 70 - 508 = 62.
    int newX = mX + x - mDragMouseX;
    int newY = mY + y - mDragMouseY;
    if (newX < -kDragMargin)
        newX = -kDragMargin;
    else if (newX + mWidth > mWidgetManager->mWidth + kDragMargin)
        newX = mWidgetManager->mWidth - mWidth + kDragMargin;
    if (newY < -kDragMargin)
        newY = -kDragMargin;
    else if (newY + mHeight > mWidgetManager->mHeight + kDragMargin)
        newY = mWidgetManager->mHeight - mHeight + kDragMargin;
    // Where the panel did not follow, the grab point slides inside it, never nearer its edge
    // than the margin.
    mDragMouseX = std::max(kDragMargin, std::min(mX + x - newX, mWidth - kDragMargin - 1));
    mDragMouseY = std::max(kDragMargin, std::min(mY + y - newY, mHeight - kDragMargin - 1));
    MoveTo(newX, newY);
}

void Dialog::OnMouseButtonUp(int, int, int, int)
{
    if (!mDragging)
        return;
    SetCursorKind(ZestAppBase::CURSOR_ARROW);
    mDragging = false;
}

void Dialog::OnButtonPressed(int id)
{
    // The footer button's id equals ID_YES, so its presses are passed on too.
    if ((id == ID_YES || id == ID_NO) && mDialogListener != nullptr)
        mDialogListener->OnDialogButtonPressed(mId, id);
}

void Dialog::OnButtonReleased(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Setting the result ends the wait in RunUntilAnswered.
    mResult = id;
    if (mDialogListener != nullptr)
        mDialogListener->OnDialogButtonReleased(mId, id);
}

int Dialog::RunUntilAnswered(bool autoKill)
{
    ZestAppBase* app = AppOf(mWidgetManager);
    if (app == nullptr)
        return mResult;
    RunWatch watch;
    // Waits can nest; the outer watch is saved here and put back after the loop.
    RunWatch* const outer = mRunWatch;
    mRunWatch = &watch;
    const int id = mId;
    // The loop ends when a step returns false, the dialog is deleted or leaves its manager, or a
    // result is set. Since mResult is never reset, an earlier answer ends it at once.
    while (app->UpdateAppStep(nullptr) && !watch.deleted && mWidgetManager != nullptr && mResult == kNoResult) {
    }
    if (watch.deleted) {
        // Closed and deleted by a handler during the loop: nothing is left to close.
        if (outer != nullptr)
            *outer = watch;
        return watch.result;
    }
    mRunWatch = outer;
    const int result = mResult;
    if (autoKill)
        app->KillDialog(id);
    return result;
}

} // namespace Zest
