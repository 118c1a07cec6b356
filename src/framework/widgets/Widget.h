#pragma once
// An interactive element: a rectangle with colours, visibility, focus and the mouse and key
// callbacks that the manager calls. Mouse points are in the widget's own coordinates unless the
// manager says otherwise. Buttons: 0 left, 1 right, 2 middle.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/widgets/WidgetContainer.h"

namespace Zest {

class Font;
class Image;

class Widget : public WidgetContainer {
public:
    Widget() = default;
    ~Widget() override = default;

    // Called after a z-order move placed it.
    virtual void OnOrderChanged();
    virtual void SetVisible(bool visible);
    // Empties the table, then one colour per row: red, green, blue (and alpha; 255 without).
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColors(const int colors[][3], int count);
    // Grows the table with opaque black when needed.
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColor(int index, const Color& defaultColor) const;
    // Opaque black beyond the table.
    virtual Color GetColor(int index) const;
    // A disabled widget loses hover, press and focus and takes no presses.
    virtual void SetDisabled(bool disabled);
    // The application's cursor: the hand when on, else the arrow (attached widgets only).
    virtual void SetHandCursor(bool on);
    virtual void Resize(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void MoveTo(int x, int y);
    virtual bool WantsFocus();
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void OnFocusGained();
    virtual void OnFocusLost();
    virtual void OnKeyChar(char16_t c);
    // Tab (9) gives the focus to the next widget, with Shift to the previous one.
    virtual void OnKeyDown(int key);
    virtual void OnKeyUp(int key);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseButtonDown(int x, int y, int button, int clickCount);
    // Click code: negative the right button with that many clicks, 3 the middle button, any
    // other value the left button with that many clicks.
    virtual void OnMouseDownCode(int x, int y, int clickCode);
    virtual void OnMouseButtonUp(int x, int y, int button, int clickCount);
    // OnMouseUpAt, then OnMouseButtonUp.
    virtual void OnMouseUpCode(int x, int y, int clickCode);
    virtual void OnMouseUpAt(int x, int y);
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseWheel(int delta);
    // False lets the mouse through to the widgets below at that point.
    virtual bool IsPointOpaque(int x, int y);

    // Text in the context's font. Centred in this widget's width with the baseline at y; the
    // rectangle covered comes back.
    virtual Rect DrawCenteredTextShadowed(Graphics* g, int y, const std::u16string& text,
                                          const Color& color, const Color& shadowColor,
                                          int shadowX, int shadowY);
    virtual Rect DrawCenteredText(Graphics* g, int y, const std::u16string& text);
    // Tagged text with colour tags on for the call.
    virtual int DrawTextSpan(Graphics* g, const std::u16string& text, int x, int y, int width,
                             int justification, bool draw = true, int offset = 0, int length = -1);
    // Wrapped text with colour tags on for the call; returns the height.
    virtual int DrawTextWrapped(Graphics* g, const Rect& rect, const std::u16string& text,
                                int lineSpacing = -1, int justification = -1);
    virtual int MeasureTextWrapped(Graphics* g, int width, const std::u16string& text,
                                   int lineSpacing = -1);
    // Decimal digits of a value that is not negative.
    virtual int CountDigits(int number);
    // A strip of the glyphs 0 to 9 side by side, one digit cut from it at a time.
    virtual void DrawDigitStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);
    // Inside the rectangle, in the parent's coordinates.
    virtual bool Contains(int x, int y) const;
    // The rectangle less the mouse insets.
    virtual Rect GetInsetRect() const;

    bool mVisible = true;
    // False: never hit itself (its children still are).
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    // Never an opaque cover for the widgets below.
    bool mSeeThrough = false;
    std::vector<Color> mColors;
    std::int32_t mMouseInsetLeft = 0;
    std::int32_t mMouseInsetTop = 0;
    std::int32_t mMouseInsetRight = 0;
    std::int32_t mMouseInsetBottom = 0;
    // Hovering shows the hand cursor.
    bool mDoFinger = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;

protected:
    // The application's cursor kind, when attached to a manager with an application.
    void SetCursorKind(int kind);
    // An owned font replaced by a copy of the given one (none for null).
    static void ReplaceFont(Font*& owned, Font* font);
};

} // namespace Zest
