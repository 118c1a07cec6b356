/*
 * Single-line text entry. Keys and characters from the widget manager arrive through OnKeyDown and
 * OnKeyChar, and HandleKey turns them into edits. Each edit is trimmed to the character and pixel
 * limits, checked by the listener through AcceptText, and may be saved as the single undo step.
 * The cursor, the selection anchor and the left scroll position are character indices into
 * mString. PrefixWidth measures the visible (possibly masked) text, and positioning, scrolling and
 * drawing all use it. Draw paints the text once normally, then again through a clip band that
 * forms either the caret or the selection.
 */
#include "framework/widgets/EditWidget.h"

#include <algorithm>
#include <memory>

#include "base/StringUtils.h"
#include "framework/app/ZestAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/WidgetManager.h"

namespace Zest {

namespace {

constexpr char16_t kCopy = 3;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;
constexpr char16_t kUndo = 26;

constexpr int kKeyBack = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyAlt = 18;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;

// Keys that type a character: space, digits, letters, the number pad and the punctuation keys.
bool IsTypingKey(int key)
{
    return key == 32 || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 96 && key <= 111) ||
           (key >= 186 && key <= 192) || (key >= 219 && key <= 223) || key == 226;
}

// Control characters are never text: the keys that send them (Backspace, Enter, Tab, Escape,
// Ctrl with a letter) do their work as key-downs.
bool IsControlChar(char16_t c)
{
    return c < 32;
}

} // namespace

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener)
{
    // One RGB row per COLOR_ index, in enum order: white background, black outline, text and
    // highlight, white highlighted text.
    static const int kColors[][3] = {
        {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255},
    };
    SetColors(kColors, 5);
}

EditWidget::~EditWidget()
{
    // mFont and every limit-font clone are owned here, so both are released.
    delete mFont;
    ClearLimitFonts();
}

Font* EditWidget::GetFont()
{
    // Input may come before the first draw: key handling, pasting and mouse positions measure.
    if (mFont == nullptr) {
        // The default font needs an app. It comes from the manager when the widget is attached and
        // from the global one otherwise.
        ZestAppBase* app = mWidgetManager != nullptr ? mWidgetManager->mApp : gZestAppBase;
        mFont = new SysFont(app, "Arial Unicode MS", 10, 0, false, false, false);
    }
    return mFont;
}

void EditWidget::SetFont(Font* font, Font* limitFont)
{
    ReplaceFont(mFont, font);
    // Any earlier limit fonts are dropped. The new limit font gets maxWidth -1, so it is held to
    // mMaxPixels.
    ClearLimitFonts();
    if (limitFont != nullptr)
        AddLimitFont(limitFont, -1);
}

void EditWidget::AddLimitFont(Font* font, int maxWidth)
{
    if (font == nullptr)
        return;
    // A clone is stored, so the caller keeps ownership of the font it passed; a null font adds
    // nothing.
    mWidthCheckList.emplace_back(font->Clone(), maxWidth);
}

void EditWidget::ClearLimitFonts()
{
    for (auto& entry : mWidthCheckList)
        delete entry.first;
    mWidthCheckList.clear();
}

const std::u16string& EditWidget::VisibleText()
{
    if (mPasswordChar == 0)
        return mString;
    // The mask is rebuilt only when its length no longer matches the text, which keeps one mask
    // character per text character.
    if (mPasswordDisplayString.size() != mString.size())
        mPasswordDisplayString.assign(mString.size(), mPasswordChar);
    return mPasswordDisplayString;
}

int EditWidget::PrefixWidth(int count)
{
    const std::u16string& text = VisibleText();
    // count is clamped to 0..length, so a stale or negative index measures a valid prefix.
    const std::size_t length = std::min(text.size(), std::size_t(std::max(count, 0)));
    return GetFont()->GetStringWidth(text.substr(0, length));
}

bool EditWidget::HasSelection() const
{
    // An anchor of -1, or an anchor equal to the cursor, both mean nothing is selected.
    return mHilitePos != -1 && mHilitePos != mCursorPos;
}

void EditWidget::SetText(const std::u16string& text, bool leftPosToZero)
{
    mString = text;
    // With the cursor at the end and the anchor at 0, the whole new text is selected.
    mCursorPos = int(mString.size());
    mHilitePos = 0;
    if (leftPosToZero)
        mLeftPos = 0;
    else
        ScrollToCursor(true);
    MarkDirty();
}

void EditWidget::MarkDirty()
{
    // Detached widgets only set the flag. An opaque background lets the parent redraw just this
    // widget; otherwise the area is invalidated so what lies behind shows through correctly.
    if (mParent == nullptr) {
        mDirty = true;
        return;
    }
    if (GetColor(COLOR_BKG).mAlpha == 255)
        mParent->MarkDirty(this);
    else
        mParent->InvalidateArea(this);
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // A new width can push the cursor out of view, so the scroll position is rechecked.
    ScrollToCursor(false);
}

void EditWidget::OnMouseEnter()
{
    SetCursorKind(ZestAppBase::CURSOR_TEXT);
}

void EditWidget::OnMouseLeave()
{
    SetCursorKind(ZestAppBase::CURSOR_ARROW);
}

void EditWidget::OnKeyDown(int key)
{
    // The letters A to Y arrive as characters; Z (90) is handled as a key.
    const bool letter = key >= 65 && key <= 89;
    // Keys other than those letters go through the listener first; a refused key is neither
    // handled nor marked used.
    const bool accepted = letter || mEditListener->AcceptKey(mId, key);
    if (!letter && accepted)
        HandleKey(key, 0);
    if (accepted && UsesKey(key))
        MarkKeyUsed();
    Widget::OnKeyDown(key);
}

void EditWidget::OnKeyChar(char16_t c)
{
    // Every character is handed to HandleKey, which itself drops control characters it has no use
    // for.
    HandleKey(0, c);
    // Typed text is the box's, taken or refused; of the control characters only its own.
    if (!IsControlChar(c) || c == kCopy || c == kPaste || c == kCut || c == kUndo)
        MarkKeyUsed();
}

bool EditWidget::UsesKey(int key) const
{
    // The editing keys count as used whatever modifiers are held.
    switch (key) {
    case kKeyBack:
    case kKeyEnd:
    case kKeyHome:
    case kKeyLeft:
    case kKeyRight:
    case kKeyDelete:
        return true;
    default:
        break;
    }
    // Enter goes to the listener, which may leave it to others; Escape, Tab and the function keys
    // are not the box's either.
    const bool ctrl = mWidgetManager != nullptr && mWidgetManager->IsKeyDown(WidgetManager::kKeyControl);
    const bool alt = mWidgetManager != nullptr && mWidgetManager->IsKeyDown(kKeyAlt);
    if (alt)
        return false;
    if (ctrl)
        return key == 'C' || key == 'V' || key == 'X' || key == 'Z';
    // Typing keys are the box's while it has the focus, whatever it makes of their characters.
    return IsTypingKey(key);
}

void EditWidget::MarkKeyUsed()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->MarkKeyUsed();
}

void EditWidget::OnMouseButtonDown(int x, int y, int, int clickCount)
{
    // A click drops any selection and puts the cursor where the press lands.
    mHilitePos = -1;
    mCursorPos = PositionFromX(x, y);
    if (clickCount > 1) {
        mHadDoubleClick = true;
        // The flag tells the release to select the word again at the release point.
        SelectWordAtCursor();
    }
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::OnMouseDrag(int x, int y)
{
    // The first drag after a press anchors the selection at the pressed position.
    if (mHilitePos == -1)
        mHilitePos = mCursorPos;
    mCursorPos = PositionFromX(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::OnMouseButtonUp(int x, int y, int, int)
{
    // A press and release with no movement leave an empty selection, which is cleared.
    if (mHilitePos == mCursorPos)
        mHilitePos = -1;
    if (mHadDoubleClick) {
        mHilitePos = -1;
        mCursorPos = PositionFromX(x, y);
        mHadDoubleClick = false;
        SelectWordAtCursor();
    }
    MarkDirty();
}

void EditWidget::OnFocusGained()
{
    // No system caret: Linux has no tablet PC to show one for.
    Widget::OnFocusGained();
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::OnFocusLost()
{
    Widget::OnFocusLost();
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    // The caret toggles on the update after the counter passes mBlinkDelay. With the default 40
    // that is every 41 updates, and each cursor move restarts the count.
    if (++mBlinkAcc > mBlinkDelay) {
        mShowingCursor = !mShowingCursor;
        mBlinkAcc = 0;
        // Only the box changes: its area is drawn again, not the screens around it.
        if (mWidgetManager != nullptr) {
            const Point at = GetAbsPos();
            mWidgetManager->MarkAreaDirty(Rect(at.mX, at.mY, mWidth, mHeight));
        } else {
            MarkDirty();
        }
    }
}

bool EditWidget::IsWordChar(char16_t c)
{
    // Word characters are ASCII letters, digits, underscore and the range 0x0410 to 0x044F.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           (c >= 0x0410 && c <= 0x044F) || c == u'_';
}

void EditWidget::SelectWordAtCursor()
{
    const int length = int(mString.size());
    // At or past the end there is no character under the cursor, so nothing is selected.
    if (mCursorPos >= length)
        return;
    // Example: "ab cd" with the cursor at 4 ('d'). The anchor walks back to 3, the cursor does not
    // advance because nothing follows, and the final step gives 5, so "cd" is selected.
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsWordChar(mString[std::size_t(mHilitePos - 1)]))
        --mHilitePos;
    while (mCursorPos < length - 1 && IsWordChar(mString[std::size_t(mCursorPos + 1)]))
        ++mCursorPos;
    if (mCursorPos < length)
        ++mCursorPos;
}

int EditWidget::PositionFromX(int x, int)
{
    const int length = int(VisibleText().size());
    const int start = PrefixWidth(mLeftPos);
    int position = 0;
    for (int i = mLeftPos; i < length; ++i) {
        const int before = PrefixWidth(i) - start;
        const int through = PrefixWidth(i + 1) - start;
        // Each character boundary is passed once x reaches the character's midpoint plus 5,
        // measured from the first visible character. Example with 6-pixel characters from mLeftPos
        // 0: midpoints 3 and 9 give thresholds 8 and 14, so x = 10 yields position 1.
        if (x >= (before + through) / 2 + 5)
            position = i + 1;
    }
    return position;
}

void EditWidget::ScrollToCursor(bool bigJump)
{
    const int step = bigJump ? 10 : 1;
    // Scrolls left until the cursor is no longer before the view, in steps of 10 for a big jump
    // and 1 otherwise.
    while (mCursorPos < mLeftPos && mLeftPos > 0) {
        mLeftPos = std::max(0, mLeftPos - step);
        MarkDirty();
    }
    // Scrolling right needs a font that already exists and room for the 4-pixel margins on both
    // sides.
    if (mFont == nullptr || mWidth < 9)
        return;
    const int lastStart = int(VisibleText().size()) - 1;
    // The cursor is kept inside the mWidth - 8 pixels of the text area.
    while (PrefixWidth(mCursorPos) - PrefixWidth(mLeftPos) >= mWidth - 8) {
        // Stops once the view cannot move on: a last character wider than the box would
        // otherwise keep the condition true for ever.
        const int next = std::min(mLeftPos + step, lastStart);
        if (next <= mLeftPos)
            break;
        mLeftPos = next;
        MarkDirty();
    }
}

void EditWidget::TrimToPixelLimit()
{
    // Without any limit fonts and with no positive pixel limit, nothing is trimmed.
    if (mMaxPixels < 1 && mWidthCheckList.empty())
        return;
    const auto trim = [this](Font* font, int limit) {
        // Characters are removed from the end until the text fits, so text past the cursor is cut
        // first.
        while (!mString.empty() && font->GetStringWidth(mString) > limit)
            mString.pop_back();
    };
    if (mWidthCheckList.empty()) {
        trim(GetFont(), mMaxPixels);
        return;
    }
    for (auto& [font, maxWidth] : mWidthCheckList) {
        // A limit font with no width of its own falls back to mMaxPixels. When that is not
        // positive either, the font is skipped.
        const int limit = maxWidth > 0 ? maxWidth : mMaxPixels;
        if (limit > 0)
            trim(font, limit);
    }
}

std::pair<int, int> EditWidget::SelectionRange() const
{
    // Both ends inside the text, even when a limit cut it after the selection was made.
    const int length = int(mString.size());
    // With no anchor (-1) the range clamps to 0..cursor, so callers check for a selection before
    // using it.
    return {std::clamp(std::min(mCursorPos, mHilitePos), 0, length),
            std::clamp(std::max(mCursorPos, mHilitePos), 0, length)};
}

void EditWidget::DeleteSelection()
{
    const auto [lo, hi] = SelectionRange();
    // Callers check for a selection first, because without an anchor the range runs from 0 to the
    // cursor.
    mString.erase(std::size_t(lo), std::size_t(hi - lo));
    mCursorPos = lo;
    mHilitePos = -1;
}

std::u16string EditWidget::ClipboardText()
{
    // No manager or app means an empty clipboard.
    ZestAppBase* app = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
    // Narrow text the program wrote itself: widened through the code page it was narrowed with.
    return app != nullptr ? velko::wide_string(app->GetClipboardText()) : std::u16string();
}

void EditWidget::CopyToClipboard(const std::u16string& text)
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->CopyToClipboard(velko::narrow_string(text));
}

void EditWidget::HandleKey(int key, char16_t c)
{
    // A bare Shift or Ctrl press changes nothing; only what is pressed with them matters.
    if (key == WidgetManager::kKeyShift || key == WidgetManager::kKeyControl)
        return;
    Font* font = GetFont();
    const bool shift = mWidgetManager != nullptr && mWidgetManager->IsKeyDown(WidgetManager::kKeyShift);
    const bool ctrl = mWidgetManager != nullptr && mWidgetManager->IsKeyDown(WidgetManager::kKeyControl);

    // Without Shift, movement drops the selection. With Shift, the anchor is set at the current
    // cursor before it moves.
    bool dropSelection = !shift;
    if (shift && mHilitePos == -1)
        mHilitePos = mCursorPos;
    // The prior state is kept both to restore it when the listener refuses the result and to
    // become the undo step.
    const std::u16string oldString = mString;
    const int oldCursor = mCursorPos;
    const int oldHilite = mHilitePos;
    bool snapshot = false;
    // The range is taken before any edit, so the arrow keys and Copy see the selection as it was.
    const auto [lo, hi] = SelectionRange();

    if (c == kCopy || c == kCut) {
        if (HasSelection()) {
            const std::u16string& visible = VisibleText();
            // The copy is taken from the visible text, so a password box puts its mask characters
            // on the clipboard.
            CopyToClipboard(visible.substr(std::size_t(lo), std::size_t(hi - lo)));
            if (c == kCopy) {
                dropSelection = false;
            } else {
                DeleteSelection();
                snapshot = true;
            }
        }
    } else if (c == kPaste) {
        std::u16string pasted;
        for (char16_t p : ClipboardText()) {
            // Only the first line of the clipboard is pasted. Control characters, characters the
            // font cannot draw and those the listener refuses are skipped.
            if (p == 13 || p == 10)
                break;
            if (!IsControlChar(p) && font->GetCharWidth(p) != 0 && mEditListener->AcceptChar(mId, p))
                pasted += p;
        }
        if (!pasted.empty()) {
            if (mHilitePos != -1)
                DeleteSelection();
            mString.insert(std::size_t(std::clamp(mCursorPos, 0, int(mString.size()))), pasted);
            mCursorPos += int(pasted.size());
            mHilitePos = -1;
            snapshot = true;
        }
    } else if (c == kUndo) {
        // Swapping rather than copying makes a second undo bring back what the first one removed.
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        mLastModifyIdx = -1;
        dropSelection = false;
    } else if (key == kKeyBack) {
        if (!mString.empty()) {
            if (HasSelection()) {
                DeleteSelection();
                snapshot = true;
            } else if (mCursorPos > 0) {
                mString.erase(std::size_t(mCursorPos - 1), 1);
                --mCursorPos;
                mHilitePos = -1;
                // A run of backspaces is one undo step.
                if (oldCursor != mLastModifyIdx + 1)
                    snapshot = true;
                // Example: backspace at cursor 5 leaves the cursor at 4 and the marker at 3. The
                // next backspace starts from 4 = 3 + 1, so it joins the same undo step.
                mLastModifyIdx = oldCursor - 2;
            }
        }
    } else if (key == kKeyReturn) {
        // Enter only reports the text; it does not change it.
        mEditListener->OnEditEnter(mId, mString);
    } else if (key == kKeyEnd) {
        mCursorPos = int(mString.size());
    } else if (key == kKeyHome) {
        mCursorPos = 0;
    } else if (key == kKeyLeft) {
        if (ctrl) {
            // Ctrl+Left skips back over non-word characters, then over the word, stopping at that
            // word's start.
            while (mCursorPos > 0 && !IsWordChar(mString[std::size_t(mCursorPos - 1)]))
                --mCursorPos;
            while (mCursorPos > 0 && IsWordChar(mString[std::size_t(mCursorPos - 1)]))
                --mCursorPos;
        } else if (shift || mHilitePos == -1) {
            --mCursorPos;
        } else {
            // An unshifted Left with a selection moves the cursor to the selection's start instead
            // of one step.
            mCursorPos = lo;
        }
    } else if (key == kKeyRight) {
        if (ctrl) {
            const int length = int(mString.size());
            // Ctrl+Right crosses the rest of the word and the gap after it. The shared step below
            // then adds one more position.
            while (mCursorPos < length - 1 && IsWordChar(mString[std::size_t(mCursorPos + 1)]))
                ++mCursorPos;
            while (mCursorPos < length - 1 && !IsWordChar(mString[std::size_t(mCursorPos + 1)]))
                ++mCursorPos;
        }
        if (shift || mHilitePos == -1)
            ++mCursorPos;
        else
            mCursorPos = hi;
    } else if (key == kKeyDelete) {
        if (!mString.empty()) {
            if (HasSelection()) {
                DeleteSelection();
                snapshot = true;
            } else if (mCursorPos >= 0 && mCursorPos < int(mString.size())) {
                mString.erase(std::size_t(mCursorPos), 1);
                // A run of deletes is one undo step.
                if (mCursorPos != mLastModifyIdx)
                    snapshot = true;
                // The cursor stays put on Delete, so successive deletes at the same index make one
                // undo step.
                mLastModifyIdx = mCursorPos;
            }
        }
    } else if (IsControlChar(c) || font->GetCharWidth(c) < 1 || !mEditListener->AcceptChar(mId, c)) {
        // Characters that are not inserted leave any selection in place.
        dropSelection = false;
    } else {
        if (HasSelection()) {
            DeleteSelection();
            snapshot = true;
        } else {
            if (mCursorPos != mLastModifyIdx + 1)
                snapshot = true;
            // Example: typing at 2 sets the marker to 2 and the cursor to 3. The next character at
            // 3 = 2 + 1 joins the same undo step.
            mLastModifyIdx = mCursorPos;
        }
        mString.insert(std::size_t(std::clamp(mCursorPos, 0, int(mString.size()))), 1, c);
        ++mCursorPos;
        mHilitePos = -1;
        ScrollToCursor(false);
    }

    // Limits run after the edit and cut from the end. The cursor is then clamped back into the
    // shorter text.
    if (mMaxChars != -1 && int(mString.size()) > mMaxChars)
        mString.resize(std::size_t(std::max(mMaxChars, 0)));
    TrimToPixelLimit();

    mCursorPos = std::clamp(mCursorPos, 0, int(mString.size()));
    // Any cursor move shows the caret at once and restarts the blink count.
    if (mCursorPos != oldCursor) {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    ScrollToCursor(true);
    if (dropSelection || mHilitePos == mCursorPos)
        mHilitePos = -1;

    // A refused result restores text, cursor and anchor. An accepted one saves the prior state as
    // the undo step only when the edit asked for it.
    if (!mEditListener->AcceptText(mId, mString)) {
        mString = oldString;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
    } else if (snapshot) {
        mUndoString = oldString;
        mUndoCursor = oldCursor;
        mUndoHilitePos = oldHilite;
    }
    MarkDirty();
}

void EditWidget::Draw(Graphics* g)
{
    Font* font = GetFont();
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    const std::u16string& visible = VisibleText();
    const std::u16string shown = visible.substr(std::min(visible.size(), std::size_t(std::max(mLeftPos, 0))));
    // The text is centred vertically on its baseline. Example: height 20 and a font 12 high with
    // ascent 10 give 4 + 10 = 14.
    const int textY = (mHeight - font->GetHeight()) / 2 + font->GetAscent();

    {
        std::unique_ptr<Graphics> text(g->Clone());
        text->SetFont(font);
        // The clip keeps text inside the 4-pixel margins on both sides.
        text->ClipRect(4, 0, mWidth - 8, mHeight);
        text->SetColor(GetColor(COLOR_TEXT));
        text->DrawString(shown, 4, textY);
    }
    {
        // The caret is a two-pixel inverted bar and the selection an inverted band.
        const int start = PrefixWidth(mLeftPos);
        int cursorX = PrefixWidth(mCursorPos) - start;
        // Without a selection the band is two pixels wide, which is the caret. Moving cursorX by 2
        // while the caret is hidden makes the band empty.
        int hiliteX = HasSelection() ? PrefixWidth(mHilitePos) - start : cursorX + 2;
        if (!mShowingCursor)
            cursorX += 2;
        cursorX = std::clamp(cursorX, 0, std::max(0, mWidth - 8));
        hiliteX = std::clamp(hiliteX, 0, std::max(0, mWidth - 8));
        std::unique_ptr<Graphics> band(g->Clone());
        band->SetFont(font);
        band->ClipRect(4 + std::min(cursorX, hiliteX), (mHeight - font->GetHeight()) / 2,
                       std::abs(hiliteX - cursorX), font->GetHeight());
        // Only a focused box fills the band and redraws the text inverted. Unfocused, the text is
        // drawn again in its normal colour, so neither caret nor selection shows.
        if (mHasFocus) {
            band->SetColor(GetColor(COLOR_HILITE));
            band->FillRect(0, 0, mWidth, mHeight);
            band->SetColor(GetColor(COLOR_HILITE_TEXT));
        } else {
            band->SetColor(GetColor(COLOR_TEXT));
        }
        band->DrawString(shown, 4, textY);
    }

    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

} // namespace Zest
