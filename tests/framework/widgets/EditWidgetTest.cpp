// The single-line edit: typing, selection, undo, clipboard, limits, scrolling and the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "framework/widgets/EditWidget.h"
#include "../FixedWidthFont.h"
#include "WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Key codes passed to OnKeyDown and OnKeyUp.
constexpr int kBack = 8;
constexpr int kEnter = 13;
constexpr int kShift = 16;
constexpr int kCtrl = 17;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kRight = 39;
// Copy, paste, cut and undo reach the edit as characters through OnKeyChar, not as key-downs.
constexpr char16_t kCopy = 3;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;
constexpr char16_t kUndo = 26;

// Records each text entered and each text offered to AcceptText. mRefuseText makes AcceptText
// refuse every change.
struct EditLog : EditListener {
    void OnEditEnter(int, const std::u16string& text) override { mEntered.push_back(text); }
    bool AcceptText(int, const std::u16string& text) override
    {
        mOffered.push_back(text);
        return !mRefuseText;
    }
    std::vector<std::u16string> mEntered;
    std::vector<std::u16string> mOffered;
    bool mRefuseText = false;
};

// A focused edit of 100 x 20 on the manager, in a font of 10 pixels a character.
struct EditScene {
    // withFont false leaves the edit without a font, to test the default it makes for itself. The
    // focus sends keys and characters to the edit.
    explicit EditScene(bool withFont = true)
    {
        app.MapScreen(300, 300);
        if (withFont)
            edit.SetFont(&font);
        edit.Resize(0, 0, 100, 20);
        app.Manager().AddWidget(&edit);
        app.Manager().SetFocus(&edit);
    }
    ~EditScene() { app.Manager().RemoveWidget(&edit); }

    // Sends each UTF-16 unit as one character.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            app.Manager().OnKeyChar(c);
    }
    // A full key press: down, then up.
    void Key(int key)
    {
        app.Manager().OnKeyDown(key);
        app.Manager().OnKeyUp(key);
    }
    // Holds a modifier key down only for the duration of the action.
    void WithKeyHeld(int held, const std::function<void()>& action)
    {
        app.Manager().OnKeyDown(held);
        action();
        app.Manager().OnKeyUp(held);
    }
    // The memory clipboard stores UTF-8, so text is converted on the way in and out.
    void SetClipboard(const std::u16string& text) { app.mMemoryClipboard.mText = velko::utf16_to_utf8(text); }
    std::u16string Clipboard() const { return velko::utf8_to_utf16(app.mMemoryClipboard.mText); }

    TestApp app;
    FixedWidthFont font;
    EditLog listener;
    EditWidget edit{1, &listener};
};

// The script's input plus the expected text, cursor position and selection anchor (mHilitePos).
// The anchor is -1 in the cases that have no selection.
struct EditScript {
    const char* mName;
    std::function<void(EditScene&)> mInput;
    std::u16string mText;
    int mCursor;
    int mAnchor;
};

// Makes failing cases print the script's name rather than its bytes.
void PrintTo(const EditScript& script, std::ostream* out)
{
    *out << script.mName;
}

const EditScript kScripts[] = {
    {"UndoTakesBackATypedRunAndRedoes",
     [](EditScene& s) {
         s.Type(u"abc");
         // The first undo takes back the whole typed run and the second restores it, with the
         // cursor at 3.
         s.Type(std::u16string(1, kUndo));
         EXPECT_EQ(s.edit.mString, u"");
         s.Type(std::u16string(1, kUndo));
     },
     u"abc", 3, -1},
    {"BackspaceAtTheStartChangesNothingButIsOffered",
     [](EditScene& s) {
         s.edit.SetText(u"ab");
         s.Key(kHome);
         s.listener.mOffered.clear();
         s.Key(kBack);
         // Nothing is deleted at the start, yet the unchanged text is still offered to the
         // listener.
         EXPECT_EQ(s.listener.mOffered, (std::vector<std::u16string>{u"ab"}));
     },
     u"ab", 0, -1},
    {"PasteIsCutToTheCharacterLimit",
     [](EditScene& s) {
         s.edit.mMaxChars = 5;
         s.SetClipboard(u"0123456789");
         s.Type(std::u16string(1, kPaste));
     },
     u"01234", 5, -1},
    {"PasteStopsAtTheFirstLineBreak",
     [](EditScene& s) {
         s.SetClipboard(u"one\ntwo");
         s.Type(std::u16string(1, kPaste));
     },
     u"one", 3, -1},
    {"RefusedTextUndoesEveryKeyIncludingMoves",
     [](EditScene& s) {
         s.edit.SetText(u"abc");
         s.listener.mRefuseText = true;
         for (int key : {kHome, kEnd, kLeft, kRight, kBack})
             s.Key(key);
         // Refused text undoes every key, including cursor moves. The selection SetText made
         // (anchor 0, cursor 3) is left as it was.
         s.Type(u"x");
     },
     u"abc", 3, 0},
    {"ShiftLeftStartsASelectionAtTheOldCursor",
     [](EditScene& s) {
         s.Type(u"abc");
         s.Key(kLeft);
         // From cursor 3, Left gives 2. Shift+Left then moves to 1 and leaves the anchor at the
         // old cursor, 2.
         s.WithKeyHeld(kShift, [&] { s.Key(kLeft); });
     },
     u"abc", 1, 2},
    {"SetTextSelectsEverythingAndTypingReplacesIt",
     [](EditScene& s) {
         s.edit.SetText(u"old");
         EXPECT_EQ(s.edit.mHilitePos, 0);
         EXPECT_EQ(s.edit.mCursorPos, 3);
         s.Type(u"n");
     },
     u"n", 1, -1},
    {"CutTakesTheSelectionToTheClipboard",
     [](EditScene& s) {
         s.Type(u"hello");
         // Two Shift+Lefts from 5 select "lo", positions 3 to 5.
         s.WithKeyHeld(kShift, [&] { s.Key(kLeft); s.Key(kLeft); });
         s.Type(std::u16string(1, kCut));
         EXPECT_EQ(s.Clipboard(), u"lo");
     },
     u"hel", 3, -1},
    {"CtrlArrowsJumpWordStarts",
     [](EditScene& s) {
         s.Type(u"foo bar");
         s.WithKeyHeld(kCtrl, [&] { s.Key(kLeft); });
         // From the end, 7, Ctrl+Left jumps to 4, the start of "bar".
         EXPECT_EQ(s.edit.mCursorPos, 4);
         s.Key(kHome);
         // From 0, Ctrl+Right jumps to the next word's start, 4.
         s.WithKeyHeld(kCtrl, [&] { s.Key(kRight); });
     },
     u"foo bar", 4, -1},
    {"ControlCharactersAreNotText",
     [](EditScene& s) {
         s.Type(u"ab");
         // Backspace, Enter and Tab send their characters after their key-downs.
         s.Key(kBack);
         // The Backspace key-down above already deleted "b". These characters add nothing, and
         // Enter reports "a".
         s.Type(u"\b\r\t\x1b\x01");
         s.Key(kEnter);
         EXPECT_EQ(s.listener.mEntered, (std::vector<std::u16string>{u"a"}));
     },
     u"a", 1, -1},
    {"ClosedClipboardPastesNothing",
     [](EditScene& s) {
         s.SetClipboard(u"kept");
         s.app.mMemoryClipboard.mOpen = false;
         s.edit.SetText(u"text");
         s.Type(std::u16string(1, kCopy));
         s.Type(std::u16string(1, kPaste));
         s.app.mMemoryClipboard.mOpen = true;
         // With the clipboard closed, copy writes nothing over "kept" and paste inserts nothing.
         EXPECT_EQ(s.Clipboard(), u"kept");
     },
     u"text", 4, -1},
};

class EditInput : public ::testing::TestWithParam<EditScript> {};

TEST_P(EditInput, LeavesTheExpectedTextCursorAndSelection)
{
    EditScene scene;
    // Each script runs on its own fresh scene before the text, cursor and anchor are compared.
    GetParam().mInput(scene);
    EXPECT_EQ(scene.edit.mString, GetParam().mText);
    EXPECT_EQ(scene.edit.mCursorPos, GetParam().mCursor);
    EXPECT_EQ(scene.edit.mHilitePos, GetParam().mAnchor);
}

// Names each instantiated case by mName.
INSTANTIATE_TEST_SUITE_P(Scripts, EditInput, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<EditScript>& info) { return info.param.mName; });

TEST(EditWidget, PasswordFieldCopiesPasswordCharacters)
{
    EditScene s;
    s.edit.mPasswordChar = u'*';
    s.edit.SetText(u"secret");
    s.Type(std::u16string(1, kCopy));
    // Six password characters are copied, not the text itself.
    EXPECT_EQ(s.Clipboard(), u"******");
}

TEST(EditWidget, CyrillicTextCopiedAndPastedBackUnchanged)
{
    EditScene s;
    const std::u16string text = u"Привет, мир";
    s.edit.SetText(text);
    s.Type(std::u16string(1, kCopy));
    // The clipboard holds the letters, not the bytes of their code page.
    EXPECT_EQ(s.app.mMemoryClipboard.mText, velko::utf16_to_utf8(text));
    s.Key(kEnd);
    s.Type(std::u16string(1, kPaste));
    // Pasting at the end appends the text unchanged.
    EXPECT_EQ(s.edit.mString, text + text);
}

TEST(EditWidget, EndScrollsTheCursorIntoViewAndHomeScrollsBack)
{
    EditScene s;
    s.edit.SetText(std::u16string(30, u'x'), true);
    s.Key(kHome);
    EXPECT_EQ(s.edit.mLeftPos, 0);
    s.Key(kEnd);
    // Each character is 10 pixels, so this is the cursor's pixel offset from the first visible
    // character. It must fall inside the box with 8 pixels to spare.
    const int cursorX = 10 * (s.edit.mCursorPos - s.edit.mLeftPos);
    EXPECT_LT(cursorX, s.edit.mWidth - 8);
    // Keys scroll in steps of 10 characters, stopping at the last one.
    EXPECT_EQ(s.edit.mLeftPos, 29);
    s.Key(kLeft);
    EXPECT_EQ(s.edit.mLeftPos, 29);
    s.Key(kLeft);
    // The first Left stays in view; the second leaves it and scrolls back 10, from 29 to 19.
    EXPECT_EQ(s.edit.mLeftPos, 19);
    // Home goes back in the same steps, which end at the start.
    s.Key(kHome);
    EXPECT_EQ(s.edit.mLeftPos, 0);
}

TEST(EditWidget, LastCharacterWiderThanTheBoxEndsTheScroll)
{
    EditScene s;
    // A 'W' of 150 pixels is wider than the 100-pixel box, so the view can scroll at most to that
    // last character, position 1.
    s.font.mWidths[u'W'] = 150;
    s.edit.SetFont(&s.font);
    s.Type(u"aW");
    EXPECT_EQ(s.edit.mString, u"aW");
    EXPECT_EQ(s.edit.mLeftPos, 1);
}

TEST(EditWidget, TypingBeforeTheFirstDrawMakesTheDefaultFont)
{
    EditScene s(false);
    s.Type(u"ab");
    ASSERT_NE(s.edit.mFont, nullptr);
    EXPECT_EQ(s.edit.mString, u"ab");
    // The mouse measures too.
    s.app.Manager().OnMouseDown(2, 5, 1);
    // A press at x = 2 measures with the default font and puts the cursor at 0.
    EXPECT_EQ(s.edit.mCursorPos, 0);
}

TEST(EditWidget, DoubleClickSelectsTheWordAndTheReleaseSelectsTheOneUnderIt)
{
    EditScene s;
    s.edit.SetText(u"foo bar baz");
    // x = 45 falls in the 'a' of "bar" at 10 pixels a character, so the double click selects 4 to
    // 7.
    s.app.Manager().OnMouseDown(45, 5, 2);
    EXPECT_EQ(s.edit.mHilitePos, 4);
    EXPECT_EQ(s.edit.mCursorPos, 7);
    // The release at x = 85 falls in "baz" and selects 8 to 11.
    s.app.Manager().OnMouseUp(85, 5, 2);
    EXPECT_EQ(s.edit.mHilitePos, 8);
    EXPECT_EQ(s.edit.mCursorPos, 11);
}

TEST(EditWidget, PixelLimitTrimsInTheWidgetsFont)
{
    EditScene s;
    // At 10 pixels a character, 3 fit in 35 pixels; a 4th would need 40.
    s.edit.mMaxPixels = 35;
    s.Type(u"abcdef");
    EXPECT_EQ(s.edit.mString, u"abc");
}

TEST(EditWidget, CaretBlinksEvery41UpdatesWhileFocused)
{
    EditScene s;
    ASSERT_TRUE(s.edit.mShowingCursor);
    // The caret stays shown through 40 updates and hides on the 41st.
    for (int update = 0; update < 40; ++update)
        s.app.Manager().RunUpdate();
    EXPECT_TRUE(s.edit.mShowingCursor);
    s.app.Manager().RunUpdate();
    EXPECT_FALSE(s.edit.mShowingCursor);
    // Without focus the caret stays hidden however many updates run.
    s.app.Manager().SetFocus(nullptr);
    for (int update = 0; update < 100; ++update)
        s.app.Manager().RunUpdate();
    EXPECT_FALSE(s.edit.mShowingCursor);
}

// ---- Keys the box uses -----------------------------------------------------------------------

constexpr int kAlt = 18;
constexpr int kEscape = 27;
constexpr int kTab = 9;
constexpr int kDelete = 46;
constexpr int kUp = 38;
constexpr int kF2 = 113;

// A key, optionally with a modifier held, and whether the manager should report it used.
struct KeyUse {
    const char* name;
    int held;  // 0: none
    int key;
    bool used;
};

void PrintTo(const KeyUse& c, std::ostream* out)
{
    *out << c.name;
}

class EditKeyUse : public ::testing::TestWithParam<KeyUse> {};

TEST_P(EditKeyUse, TheManagerReportsWhetherTheFocusedBoxUsedTheKey)
{
    EditScene s;
    s.edit.SetText(u"abc", false);
    const KeyUse& c = GetParam();
    // The modifier is pressed and never released; each case has its own scene.
    if (c.held != 0)
        s.app.Manager().OnKeyDown(c.held);
    // OnKeyDown returns whether the focused edit used the key.
    EXPECT_EQ(s.app.Manager().OnKeyDown(c.key), c.used);
    // A release is nobody's.
    EXPECT_FALSE(s.app.Manager().OnKeyUp(c.key));
}

// Text, editing, cursor and the four clipboard shortcuts are used. Enter, Escape, Tab, Up, F2,
// bare modifiers, other Ctrl letters and Alt letters are left to others.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeyUse,
    ::testing::Values(KeyUse{"Letter", 0, 'K', true}, KeyUse{"LetterZ", 0, 'Z', true},
                      KeyUse{"Digit", 0, '7', true}, KeyUse{"Space", 0, ' ', true},
                      KeyUse{"Punctuation", 0, 190, true}, KeyUse{"NumberPad", 0, 101, true},
                      KeyUse{"Backspace", 0, kBack, true}, KeyUse{"Delete", 0, kDelete, true},
                      KeyUse{"Left", 0, kLeft, true}, KeyUse{"Right", 0, kRight, true},
                      KeyUse{"Home", 0, kHome, true}, KeyUse{"End", 0, kEnd, true},
                      KeyUse{"ShiftLetter", kShift, 'K', true}, KeyUse{"CtrlC", kCtrl, 'C', true},
                      KeyUse{"CtrlV", kCtrl, 'V', true}, KeyUse{"CtrlX", kCtrl, 'X', true},
                      KeyUse{"CtrlZ", kCtrl, 'Z', true}, KeyUse{"CtrlLeft", kCtrl, kLeft, true},
                      // Left to the listener, to focus keys and to the program.
                      KeyUse{"Enter", 0, kEnter, false}, KeyUse{"Escape", 0, kEscape, false},
                      KeyUse{"Tab", 0, kTab, false}, KeyUse{"Up", 0, kUp, false}, KeyUse{"F2", 0, kF2, false},
                      KeyUse{"Shift", 0, kShift, false}, KeyUse{"Ctrl", 0, kCtrl, false},
                      KeyUse{"CtrlK", kCtrl, 'K', false}, KeyUse{"AltLetter", kAlt, 'K', false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditWidget, TheManagerReportsTextAndItsOwnControlCharactersUsed)
{
    EditScene s;
    struct Case {
        char16_t c;
        bool used;
    };
    // Printable text and the four edit control characters are used. The characters 8, 9, 13, 27
    // and 1 are not.
    const Case cases[] = {
        {u'a', true}, {u' ', true}, {u'\u0436', true}, {kCopy, true}, {kPaste, true}, {kCut, true}, {kUndo, true},
        {8, false},   {9, false},   {13, false},        {27, false},   {1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.app.Manager().OnKeyChar(c.c), c.used) << int(c.c);
}

TEST(EditWidget, AKeyTheListenerRefusesIsNotUsedAndWithoutAFocusNothingIs)
{
    struct Refusing : EditLog {
        // Refuses only Backspace, so the edit must not use that key.
        bool AcceptKey(int, int key) override { return key != kBack; }
    } listener;
    EditScene s;
    // Replaces the scene's listener after construction with the refusing one.
    s.edit.mEditListener = &listener;
    s.edit.SetText(u"abc");
    EXPECT_FALSE(s.app.Manager().OnKeyDown(kBack));
    EXPECT_EQ(s.edit.mString, u"abc");
    // Delete, which the listener accepts, is still used.
    EXPECT_TRUE(s.app.Manager().OnKeyDown(kDelete));

    s.app.Manager().SetFocus(nullptr);
    // Without a focused widget the manager reports every key and character unused.
    EXPECT_FALSE(s.app.Manager().OnKeyDown(kDelete));
    EXPECT_FALSE(s.app.Manager().OnKeyChar(u'a'));
}

} } // namespace
} // namespace Zest::test
