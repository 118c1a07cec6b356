#pragma once
// The framework's single-line text entry: cursor, selection, a blinking two-pixel caret,
// horizontal scrolling, one step of undo, clipboard copy, cut and paste, a password character and
// limits in characters and pixels. Keys are Windows virtual-key codes; Ctrl+C, V, X and Z arrive
// as the characters 3, 22, 24 and 26. The keys and characters it uses are marked used on the widget
// manager, so the wrapper's controls do not act on them as well.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/Widget.h"

namespace Zest {

class Font;

class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void OnEditEnter(int id, const std::u16string& text) { (void)id; (void)text; }
    // Before a key-down is handled.
    virtual bool AcceptKey(int id, int key) { (void)id; (void)key; return true; }
    // Before a character is inserted.
    virtual bool AcceptChar(int id, char16_t c) { (void)id; (void)c; return true; }
    // After every edit; false undoes it.
    virtual bool AcceptText(int id, const std::u16string& text) { (void)id; (void)text; return true; }
};

class EditWidget : public Widget {
public:
    enum {
        COLOR_BKG = 0,
        COLOR_OUTLINE = 1,
        COLOR_TEXT = 2,
        COLOR_HILITE = 3,
        COLOR_HILITE_TEXT = 4,
    };

    // The listener is required.
    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    // Redraws what lies behind too while the background is not opaque.
    using Widget::MarkDirty;
    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    using Widget::Resize;
    void Resize(int x, int y, int width, int height) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnKeyChar(char16_t c) override;
    void OnKeyDown(int key) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseButtonDown(int x, int y, int button, int clickCount) override;
    void OnMouseButtonUp(int x, int y, int button, int clickCount) override;
    void OnMouseDrag(int x, int y) override;

    // key is 0 for a character, c is 0 for a key-down.
    virtual void HandleKey(int key, char16_t c);
    virtual void SelectWordAtCursor();
    // Keeps a copy of each; the limit font (when given) holds the text to the pixel limit.
    virtual void SetFont(Font* font, Font* limitFont = nullptr);
    // The whole text ends up selected.
    virtual void SetText(const std::u16string& text, bool leftPosToZero = true);
    virtual bool IsWordChar(char16_t c);
    // The cursor position nearest the point.
    virtual int PositionFromX(int x, int y);
    virtual void ScrollToCursor(bool bigJump);

    // The text must also fit maxWidth pixels in this font (maxWidth 0 or less: the pixel limit).
    void AddLimitFont(Font* font, int maxWidth);
    void ClearLimitFonts();
    // The text as shown: password characters when there is a password character.
    const std::u16string& VisibleText();
    void TrimToPixelLimit();
    // The font, made the default one on first use.
    Font* GetFont();

    std::int32_t mId;
    std::u16string mString;
    std::u16string mPasswordDisplayString;
    Font* mFont = nullptr; // owned
    std::vector<std::pair<Font*, int>> mWidthCheckList; // fonts owned
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mHadDoubleClick = false;
    std::int32_t mCursorPos = 0;
    // The other end of the selection; -1 none.
    std::int32_t mHilitePos = -1;
    std::int32_t mBlinkAcc = 0;
    std::int32_t mBlinkDelay = 40;
    std::int32_t mLeftPos = 0;
    std::int32_t mMaxChars = -1;
    std::int32_t mMaxPixels = -1;
    char16_t mPasswordChar = 0;
    std::u16string mUndoString;
    std::int32_t mUndoCursor = 0;
    std::int32_t mUndoHilitePos = 0;
    std::int32_t mLastModifyIdx = 0;

private:
    // Whether the key, accepted by the listener, is one the box uses: the editing keys, the typing
    // keys without Ctrl or Alt, and Ctrl with C, V, X or Z.
    bool UsesKey(int key) const;
    // Tells the widget manager the key or character handed in now was used here.
    void MarkKeyUsed();
    bool HasSelection() const;
    // The smaller and the larger end of the selection.
    std::pair<int, int> SelectionRange() const;
    // Width of the visible text's first count characters.
    int PrefixWidth(int count);
    // The selection taken out of the text; the cursor at its start.
    void DeleteSelection();
    std::u16string ClipboardText();
    void CopyToClipboard(const std::u16string& text);
};

} // namespace Zest
