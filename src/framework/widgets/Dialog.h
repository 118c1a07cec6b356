#pragma once
// The framework's message box: a movable panel with a title line, a word-wrapped body, a footer
// line and up to two buttons (Yes/No, OK/Cancel, or one button labelled with the footer). The
// buttons are not its children: they sit beside it on the manager, in front of it.
#include <climits>
#include <cstdint>
#include <string>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Zest {

class DialogButton;
class DialogListener;
class Font;

class Dialog : public Widget, public ButtonListener {
public:
    enum {
        COLOR_TITLE = 0,
        COLOR_BODY = 1,
        COLOR_FOOTER = 2,
        COLOR_BUTTON_TEXT = 3,
        COLOR_BUTTON_TEXT_HILITE = 4,
        COLOR_BKG = 5,
        COLOR_OUTLINE = 6,
    };
    enum {
        BUTTONS_NONE = 0,
        BUTTONS_YES_NO = 1,
        BUTTONS_OK_CANCEL = 2,
        BUTTONS_FOOTER = 3,
    };
    static constexpr int ID_YES = 1000;
    static constexpr int ID_NO = 1001;
    static constexpr int ID_OK = 1000;
    static constexpr int ID_CANCEL = 1001;
    static constexpr int ID_FOOTER = 1000;
    // The result while no button was released.
    static constexpr int kNoResult = INT_MAX;

    // Neither image is owned; either may be null.
    Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
           const std::u16string& title, const std::u16string& body,
           const std::u16string& footer, int buttonMode);
    // Deletes both buttons and both fonts.
    ~Dialog() override;

    void OnOrderChanged() override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    // Rows 3 and 4 are also the buttons' label colours.
    void SetColor(int index, const Color& color) override;
    using Widget::Resize;
    void Resize(int x, int y, int width, int height) override;
    void OnMouseButtonDown(int x, int y, int button, int clickCount) override;
    void OnMouseButtonUp(int x, int y, int button, int clickCount) override;
    void OnMouseDrag(int x, int y) override;

    // Each keeps a copy.
    virtual void SetButtonsFont(Font* font);
    virtual void SetTitleFont(Font* font);
    virtual void SetBodyFont(Font* font);
    virtual int PreferredHeight(int width);
    virtual bool IsModal();
    // Runs the application's steps until a button is released, the dialog leaves the manager or
    // the application stops; closes the dialog through the application when asked. Returns the
    // result.
    virtual int RunUntilAnswered(bool autoKill = true);

    using ButtonListener::OnButtonPressed;
    void OnButtonPressed(int id) override;
    void OnButtonReleased(int id) override;

    DialogListener* mDialogListener;
    Image* mComponentImage;
    DialogButton* mYesButton = nullptr; // owned
    DialogButton* mNoButton = nullptr; // owned
    std::u16string mTitle;
    std::u16string mFooter;
    std::u16string mBody;
    std::int32_t mButtonMode;
    Font* mTitleFont = nullptr; // owned
    Font* mBodyFont = nullptr; // owned
    std::int32_t mBodyJustify = 0;
    std::int32_t mLineSpacingOffset = 0;
    std::int32_t mButtonHeight;
    std::int32_t mBackgroundInsetLeft = 0;
    std::int32_t mBackgroundInsetTop = 0;
    std::int32_t mBackgroundInsetRight = 0;
    std::int32_t mBackgroundInsetBottom = 0;
    std::int32_t mContentInsetLeft = 24;
    std::int32_t mContentInsetTop = 24;
    std::int32_t mContentInsetRight = 24;
    std::int32_t mContentInsetBottom = 24;
    std::int32_t mSpaceAfterHeader = 10;
    bool mDragging = false;
    std::int32_t mDragMouseX = 0;
    std::int32_t mDragMouseY = 0;
    std::int32_t mId;
    bool mIsModal;
    std::int32_t mResult = kNoResult;
    std::int32_t mButtonHorzSpacing = 8;
    std::int32_t mButtonSidePadding = 0;

private:
    // The default fonts of what is drawn or measured before fonts were set.
    void EnsureFonts();

    // Set while RunUntilAnswered waits: a dialog deleted by a handler inside the loop leaves its
    // last result there, so the loop never reads the deleted dialog.
    struct RunWatch {
        bool deleted = false;
        std::int32_t result = kNoResult;
    };
    RunWatch* mRunWatch = nullptr;
};

} // namespace Zest
