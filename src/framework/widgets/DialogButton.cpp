/*
 * Draws a dialog button from its component image, either the whole image drawn as a box or state
 * cells of it. With no image it falls back to the plain ButtonWidget look. The label is centred
 * with offsets, and while the button looks pressed the drawing is shifted by mTranslateX and
 * mTranslateY.
 */
#include "framework/widgets/DialogButton.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "framework/text/Font.h"

namespace Zest {

DialogButton::DialogButton(Image* frameImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(frameImage)
{
    mDoFinger = true;
    static const int kColors[][3] = {
        {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
    };
    SetColors(kColors, 6);
}

DialogButton::~DialogButton() = default;

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureLabelFont(12, 1);
    // Unlike the base button, mInverted plays no part here.
    const bool pressed = LooksPressed();
    const Rect box(0, 0, mWidth, mHeight);

    if (mNormalRect.mWidth == 0) {
        // With one whole image the shift comes before the box, so the frame and label both move;
        // with cells, only the label moves.
        if (pressed)
            g->Translate(mTranslateX, mTranslateY);
        g->DrawImageBox(box, mComponentImage);
    } else {
        // A disabled cell needs both width and height; otherwise a disabled button draws like an
        // enabled one.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawImageBox(mDisabledRect, box, mComponentImage);
        } else if (pressed) {
            g->DrawImageBox(mDownRect, box, mComponentImage);
        } else if (mOverAlpha > 0) {
            if (mOverAlpha < 1)
                g->DrawImageBox(mNormalRect, box, mComponentImage);
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, TruncToInt(mOverAlpha * 255)));
            g->DrawImageBox(mOverRect, box, mComponentImage);
            g->SetColorizeImages(false);
        } else if (mIsOver) {
            g->DrawImageBox(mOverRect, box, mComponentImage);
        } else {
            g->DrawImageBox(mNormalRect, box, mComponentImage);
        }
        if (pressed)
            g->Translate(mTranslateX, mTranslateY);
    }

    if (mFont != nullptr) {
        g->SetFont(mFont);
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
        const int ascent = mFont->GetAscent();
        const int x = (mWidth - mFont->GetStringWidth(mLabel)) / 2 + mTextOffsetX;
        // Uses the base button's baseline rule, less the ascent padding, plus the offset.
        const int y = mTextOffsetY + (mHeight - ascent / 6 - mFont->GetAscentPadding() + ascent - 1) / 2;
        g->DrawString(mLabel, x, y);
    }
    // Undoes the shift so later drawing is not moved.
    if (pressed)
        g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Zest
