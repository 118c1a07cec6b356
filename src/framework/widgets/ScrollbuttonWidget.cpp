/*
 * Draws a scroll bar arrow button as a grey face with either a raised bevel or, when pressed, a
 * flat grey outline with the arrow moved down and right by one pixel. The arrow is a four-row
 * triangle drawn black, or grey while the button is disabled, and its axis and direction come from
 * mHorizontal, mType and the id.
 */
#include "framework/widgets/ScrollbuttonWidget.h"

#include "framework/graphics/Graphics.h"

namespace Zest {

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int type)
    : ButtonWidget(id, listener), mType(type)
{
}

ScrollbuttonWidget::~ScrollbuttonWidget() = default;

void ScrollbuttonWidget::Draw(Graphics* g)
{
    const Color grey(132, 132, 132);
    const auto fill = [g](const Color& color, int x, int y, int width, int height) {
        g->SetColor(color);
        g->FillRect(x, y, width, height);
    };
    fill(Color(212, 212, 212), 0, 0, mWidth, mHeight);

    int shift = 0;
    if (LooksPressed()) {
        g->SetColor(grey);
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
        shift = 1;
    } else {
        fill(Color(255, 255, 255), 1, 1, mWidth - 2, 1);
        fill(Color(255, 255, 255), 1, 1, 1, mHeight - 2);
        fill(Color(0, 0, 0), 0, mHeight - 1, mWidth, 1);
        fill(Color(0, 0, 0), mWidth - 1, 0, 1, mHeight);
        fill(grey, 1, mHeight - 2, mWidth - 2, 1);
        fill(grey, mWidth - 2, 1, 1, mHeight - 2);
    }

    g->SetColor(mDisabled ? grey : Color(0, 0, 0));
    // Types 3 and 4 draw a horizontal arrow even on a vertical bar.
    const bool horizontal = mHorizontal || mType == 3 || mType == 4;
    for (int i = 0; i < 4; ++i) {
        // Rows are 1, 3, 5 and 7 pixels long; the 1-pixel row is the tip.
        const int length = 2 * i + 1;
        if (!horizontal) {
            const int x = mWidth / 2 - i + shift - 1;
            // Points down unless the id is 0 or type 1 forces up; a down arrow puts row 0, the
            // tip, lowest at offset 3.
            const bool down = mId != 0 && mType != 1;
            const int y = down ? (mHeight - 4) / 2 - i + shift + 3 : (mHeight - 4) / 2 + i + shift;
            g->FillRect(x, y, length, 1);
        } else {
            const int y = mHeight / 2 - i + shift - 1;
            // Points right unless the id is 0 or type 3 forces left, mirroring the vertical case.
            const bool right = mId != 0 && mType != 3;
            const int x = right ? (mWidth - 4) / 2 - i + shift + 3 : (mWidth - 4) / 2 + i + shift;
            g->FillRect(x, y, 1, length);
        }
    }
}

} // namespace Zest
