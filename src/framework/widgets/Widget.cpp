/*
 * Base widget holding geometry, visibility, enabled state, indexed colours, focus order and mouse
 * and key hooks, most of which do nothing so subclasses override only what they need. Changes that
 * alter what is on screen or under the pointer invalidate or mark the widget dirty and, when it is
 * attached to a manager, ask the manager to recheck the mouse. Mouse codes arrive as single click
 * codes and are decoded into a button and a click count before OnMouseButtonDown and
 * OnMouseButtonUp run. Text helpers draw centred, shadowed, tagged or wrapped strings through
 * Graphics, and DrawDigitStrip draws numbers from a ten-cell digit image.
 */
#include "framework/widgets/Widget.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "framework/widgets/WidgetManager.h"

namespace Zest {

void Widget::SetCursorKind(int kind)
{
    // Without a manager or an application the cursor is left as it is.
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursorKind(kind);
}

void Widget::ReplaceFont(Font*& owned, Font* font)
{
    // Cloning before the delete keeps the call valid when font is the same object as owned.
    Font* copy = font != nullptr ? font->Clone() : nullptr;
    delete owned;
    owned = copy;
}

void Widget::OnOrderChanged()
{
}

void Widget::SetVisible(bool visible)
{
    // Setting the current state again does nothing, not even a redraw.
    if (mVisible == visible)
        return;
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        InvalidateArea();
    if (mWidgetManager != nullptr)
        mWidgetManager->RecheckMouse();
}

void Widget::SetColors(const int colors[][4], int count)
{
    // Clearing first drops any old entries beyond the new count.
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColors(const int colors[][3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2]));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    if (std::size_t(index) >= mColors.size())
        mColors.resize(std::size_t(index) + 1, Color(0, 0, 0, 255));
    mColors[std::size_t(index)] = color;
    MarkDirty();
}

Color Widget::GetColor(int index, const Color& defaultColor) const
{
    if (index < 0 || std::size_t(index) >= mColors.size())
        return defaultColor;
    return mColors[std::size_t(index)];
}

Color Widget::GetColor(int index) const
{
    return GetColor(index, Color(0, 0, 0, 255));
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    if (disabled && mWidgetManager != nullptr)
        mWidgetManager->OnWidgetRemoved(this);
    MarkDirty();
    // Hover starts at once when the mouse already rests on it.
    if (!disabled && mWidgetManager != nullptr &&
        Contains(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY))
        mWidgetManager->TrackMousePoint(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void Widget::SetHandCursor(bool on)
{
    if (mWidgetManager != nullptr)
        SetCursorKind(on ? ZestAppBase::CURSOR_HAND : ZestAppBase::CURSOR_ARROW);
}

void Widget::Resize(const Rect& rect)
{
    Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Widget::Resize(int x, int y, int width, int height)
{
    // An unchanged rectangle returns early; otherwise the old area is invalidated before the
    // fields move and the new one is marked dirty.
    if (mX == x && mY == y && mWidth == width && mHeight == height)
        return;
    InvalidateArea();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager != nullptr)
        mWidgetManager->RecheckMouse();
}

void Widget::MoveTo(int x, int y)
{
    Resize(x, y, mWidth, mHeight);
}

bool Widget::WantsFocus()
{
    return mWantsFocus;
}

void Widget::DrawOverlay(Graphics* g, int)
{
    DrawOverlay(g);
}

void Widget::DrawOverlay(Graphics*)
{
}

void Widget::OnFocusGained()
{
    mHasFocus = true;
}

void Widget::OnFocusLost()
{
    mHasFocus = false;
}

void Widget::OnKeyChar(char16_t)
{
}

void Widget::OnKeyDown(int key)
{
    if (key != WidgetManager::kKeyTab || mWidgetManager == nullptr)
        return;
    // Tab moves focus to mTabNext and Shift+Tab to mTabPrev; other keys and a null target leave
    // focus where it is.
    Widget* target = mWidgetManager->IsKeyDown(WidgetManager::kKeyShift) ? mTabPrev : mTabNext;
    if (target != nullptr)
        mWidgetManager->SetFocus(target);
}

void Widget::OnKeyUp(int)
{
}

void Widget::OnMouseEnter()
{
}

void Widget::OnMouseLeave()
{
}

void Widget::OnMouseMove(int, int)
{
}

void Widget::OnMouseButtonDown(int, int, int, int)
{
}

namespace {

struct ButtonClicks {
    int mButton;
    int mClicks;
};

// Code 3 gives button 2 with one click, a negative code gives button 1 with that many clicks (-2
// is a double click), and any other code gives button 0 with the code as its click count.
ButtonClicks FromClickCode(int code)
{
    if (code == 3)
        return {2, 1};
    if (code < 0)
        return {1, -code};
    return {0, code};
}

} // namespace

void Widget::OnMouseDownCode(int x, int y, int clickCode)
{
    const ButtonClicks press = FromClickCode(clickCode);
    OnMouseButtonDown(x, y, press.mButton, press.mClicks);
}

void Widget::OnMouseButtonUp(int, int, int, int)
{
}

void Widget::OnMouseUpCode(int x, int y, int clickCode)
{
    // OnMouseUpAt runs before the decoded OnMouseButtonUp, so subclasses can take either form.
    OnMouseUpAt(x, y);
    const ButtonClicks release = FromClickCode(clickCode);
    OnMouseButtonUp(x, y, release.mButton, release.mClicks);
}

void Widget::OnMouseUpAt(int, int)
{
}

void Widget::OnMouseDrag(int, int)
{
}

void Widget::OnMouseWheel(int)
{
}

bool Widget::IsPointOpaque(int, int)
{
    return true;
}

namespace {

int FontWidth(Graphics* g, const std::u16string& text)
{
    return g->GetFont() != nullptr ? g->GetFont()->GetStringWidth(text) : 0;
}

int FontAscent(Graphics* g)
{
    return g->GetFont() != nullptr ? g->GetFont()->GetAscent() : 0;
}

int FontHeight(Graphics* g)
{
    return g->GetFont() != nullptr ? g->GetFont()->GetHeight() : 0;
}

// Colour tags on for one call, as they were afterwards.
class ColorTagsScope {
public:
    explicit ColorTagsScope(Graphics* g) : mG(g), mWas(g->GetColorTags()) { g->SetColorTags(true); }
    ~ColorTagsScope() { mG->SetColorTags(mWas); }
    ColorTagsScope(const ColorTagsScope&) = delete;
    ColorTagsScope& operator=(const ColorTagsScope&) = delete;

private:
    Graphics* mG;
    bool mWas;
};

} // namespace

Rect Widget::DrawCenteredTextShadowed(Graphics* g, int y, const std::u16string& text,
                                      const Color& color, const Color& shadowColor, int shadowX,
                                      int shadowY)
{
    const int width = FontWidth(g, text);
    // Centred in the widget's width; text wider than the widget gets a negative x.
    const int x = (mWidth - width) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowX, y + shadowY);
    g->SetColor(color);
    g->DrawString(text, x, y);
    // The returned box covers both the text and its shadow, e.g. shadow (2, -1) widens it by 2 and
    // moves its top up by 1 while adding 1 to its height.
    return Rect(x + std::min(shadowX, 0), y - FontAscent(g) + std::min(shadowY, 0),
                width + std::abs(shadowX), FontHeight(g) + std::abs(shadowY));
}

Rect Widget::DrawCenteredText(Graphics* g, int y, const std::u16string& text)
{
    const int width = FontWidth(g, text);
    const int x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    // y is the baseline, so the box's top is the baseline minus the ascent.
    return Rect(x, y - FontAscent(g), width, FontHeight(g));
}

int Widget::DrawTextSpan(Graphics* g, const std::u16string& text, int x, int y, int width,
                         int justification, bool draw, int offset, int length)
{
    ColorTagsScope tags(g);
    return g->DrawTaggedString(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::DrawTextWrapped(Graphics* g, const Rect& rect, const std::u16string& text,
                            int lineSpacing, int justification)
{
    ColorTagsScope tags(g);
    return g->DrawWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::MeasureTextWrapped(Graphics* g, int width, const std::u16string& text, int lineSpacing)
{
    return g->MeasureWrappedText(width, text, lineSpacing);
}

int Widget::CountDigits(int number)
{
    int digits = 1;
    // long long keeps power from overflowing for numbers near the int maximum; 100 counts 10 and
    // 100 and gives 3, while 0 and negatives give 1.
    for (long long power = 10; power <= number; power *= 10)
        ++digits;
    return digits;
}

void Widget::DrawDigitStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing)
{
    if (strip == nullptr)
        return;
    // The strip holds ten equal cells, 0 to 9 from left to right; drawing it shifted left by digit
    // times cell width under a one-cell clip shows a single digit, e.g. a 100-wide strip draws
    // digit 7 at x - 70.
    const int digitWidth = strip->mWidth / 10;
    const std::u16string digits = [number] {
        std::u16string text;
        for (char c : std::to_string(number))
            text += char16_t(c);
        return text;
    }();
    int offset = 0;
    for (char16_t c : digits) {
        // A minus sign from std::to_string is skipped without advancing the offset.
        if (c < u'0' || c > u'9')
            continue;
        const int digit = c - u'0';
        std::unique_ptr<Graphics> clipped(g->Clone());
        clipped->ClipRect(x + offset, y, digitWidth, strip->mHeight);
        clipped->DrawImage(strip, x + offset - digitWidth * digit, y);
        offset += digitWidth + spacing;
    }
}

bool Widget::Contains(int x, int y) const
{
    return GetRect().Contains(x, y);
}

Rect Widget::GetInsetRect() const
{
    // The insets shrink the mouse rectangle, e.g. a 100x50 widget at (10, 10) with insets of 5 on
    // each side gives (15, 15) at 90x40.
    return Rect(mX + mMouseInsetLeft, mY + mMouseInsetTop,
                mWidth - mMouseInsetLeft - mMouseInsetRight,
                mHeight - mMouseInsetTop - mMouseInsetBottom);
}

} // namespace Zest
