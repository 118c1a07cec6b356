/*
 * Draws a push button and turns mouse events into listener calls. Draw picks a state image (down,
 * disabled, over with its fade, or normal), or else a two-tone bevel from the colour table, and
 * then the label. The mouse handlers report to the listener and repaint. Update reports holding
 * and moves mOverAlpha toward 0 or 1, and Draw uses that value to blend the over image. The label
 * font is made on the first draw if none was set.
 */
#include "framework/widgets/ButtonWidget.h"

#include <algorithm>

#include "framework/app/ZestAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/WidgetManager.h"

namespace Zest {

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    mTranslucent = true;
    static const int kColors[][3] = {
        {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
    };
    SetColors(kColors, 6);
}

ButtonWidget::~ButtonWidget()
{
    delete mFont;
}

bool ButtonWidget::HasOverState() const
{
    // A cell rect with a width counts as a state just as an image does, since DrawStateImage cuts
    // cells from the button image.
    return mOverImage != nullptr || mOverRect.mWidth != 0;
}

bool ButtonWidget::HasNormalState() const
{
    return mButtonImage != nullptr;
}

bool ButtonWidget::HasDownState() const
{
    return mDownImage != nullptr || mDownRect.mWidth != 0;
}

bool ButtonWidget::HasDisabledState() const
{
    return mDisabledImage != nullptr || mDisabledRect.mWidth != 0;
}

bool ButtonWidget::HoverChangesLook() const
{
    // While the button is held down, leaving or re-entering switches between the pressed and
    // raised looks, so that case always repaints.
    return mIsDown || HasOverState() || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_HILITE);
}

void ButtonWidget::EnsureLabelFont(int pointSize, int charSet)
{
    // A font is made only when there is none and the label has text; the application comes from
    // the manager when attached, else the global one.
    if (mFont != nullptr || mLabel.empty())
        return;
    ZestAppBase* app = mWidgetManager != nullptr ? mWidgetManager->mApp : gZestAppBase;
    mFont = new SysFont(app, "Arial Unicode MS", pointSize, charSet, false, false, false);
}

void ButtonWidget::SetFont(Font* font)
{
    ReplaceFont(mFont, font);
}

bool ButtonWidget::LooksPressed()
{
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::DrawStateImage(Graphics* g, Image* image, const Rect& rect, int x, int y)
{
    if (rect.mWidth != 0)
        g->DrawImage(mButtonImage, x, y, rect);
    else
        g->DrawImage(image, x, y);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    EnsureLabelFont(10, 0);
    // Inverting swaps the two looks: held down over an enabled button it draws raised, and at rest
    // it draws pressed.
    const bool pressed = LooksPressed() != mInverted;

    int labelX = 0;
    int labelY = 0;
    if (mFont != nullptr) {
        const int labelWidth = mFont->GetStringWidth(mLabel);
        // For example, width 100 and a label 40 wide give x 30 when centred and 60 when
        // right-aligned.
        labelX = mLabelJustify == 0 ? (mWidth - labelWidth) / 2
                 : mLabelJustify == 1 ? mWidth - labelWidth
                                      : 0;
        const int ascent = mFont->GetAscent();
        // Puts the baseline near the middle: height 24 and ascent 12 give (24 - 2 + 12 - 1) / 2 =
        // 16.
        labelY = (mHeight - ascent / 6 + ascent - 1) / 2;
    }
    g->SetFont(mFont);
    const auto drawLabel = [&](const Color& color, int shift) {
        g->SetColor(color);
        g->DrawString(mLabel, labelX + shift, labelY + shift);
    };

    // Cells alone, with neither a normal nor a down image, fall through to the plain bevel.
    if (mButtonImage != nullptr || mDownImage != nullptr) {
        if (!pressed) {
            if (mDisabled && HasDisabledState()) {
                DrawStateImage(g, mDisabledImage, mDisabledRect, 0, 0);
            } else if (mOverAlpha > 0 && HasOverState()) {
                if (HasNormalState() && mOverAlpha < 1)
                    DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
                g->SetColorizeImages(true);
                // Colorizing multiplies the over image by white at the fade alpha; 0.5 gives alpha
                // 127.
                g->SetColor(Color(255, 255, 255, TruncToInt(mOverAlpha * 255)));
                DrawStateImage(g, mOverImage, mOverRect, 0, 0);
                g->SetColorizeImages(false);
            } else if ((mIsOver || mIsDown) && HasOverState()) {
                DrawStateImage(g, mOverImage, mOverRect, 0, 0);
            } else if (HasNormalState()) {
                DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
            }
            drawLabel(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL), 0);
        } else {
            // Without a down state, the over or normal state is drawn one pixel down and right,
            // matching the label's shift.
            if (HasDownState())
                DrawStateImage(g, mDownImage, mDownRect, 0, 0);
            else if (HasOverState())
                DrawStateImage(g, mOverImage, mOverRect, 1, 1);
            else
                DrawStateImage(g, mButtonImage, mNormalRect, 1, 1);
            drawLabel(GetColor(COLOR_LABEL_HILITE), 1);
        }
        return;
    }

    const auto fill = [g](const Color& color, int x, int y, int width, int height) {
        g->SetColor(color);
        g->FillRect(x, y, width, height);
    };
    if (!mFrameNoDraw)
        fill(GetColor(COLOR_BKG), 0, 0, mWidth, mHeight);
    const Color light = GetColor(COLOR_LIGHT_OUTLINE);
    const Color dark = GetColor(COLOR_DARK_OUTLINE);
    const Color medium = GetColor(COLOR_MEDIUM_OUTLINE);
    if (!pressed) {
        if (!mFrameNoDraw) {
            // Raised look: light top and left edges, dark bottom and right edges, and a medium
            // line one pixel inside the dark ones.
            fill(light, 0, 0, mWidth - 1, 1);
            fill(light, 0, 0, 1, mHeight - 1);
            fill(dark, 0, mHeight - 1, mWidth, 1);
            fill(dark, mWidth - 1, 0, 1, mHeight);
            fill(medium, 1, mHeight - 2, mWidth - 2, 1);
            fill(medium, mWidth - 2, 1, 1, mHeight - 2);
        }
        drawLabel(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL), 0);
    } else {
        if (!mFrameNoDraw) {
            // Pressed look: light and dark swap sides, the medium line moves inside the top and
            // left, and the label drops one pixel.
            fill(dark, 0, 0, mWidth - 1, 1);
            fill(dark, 0, 0, 1, mHeight - 1);
            fill(light, 0, mHeight - 1, mWidth, 1);
            fill(light, mWidth - 1, 0, 1, mHeight);
            fill(medium, 1, 1, mWidth - 3, 1);
            fill(medium, 1, 1, 1, mHeight - 3);
        }
        drawLabel(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL), 1);
    }
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HasDisabledState())
        MarkDirty();
}

void ButtonWidget::OnMouseEnter()
{
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    if (HoverChangesLook())
        MarkDirty();
    mButtonListener->OnButtonHoverStart(mId);
}

void ButtonWidget::OnMouseLeave()
{
    if (mOverAlphaSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1; // the over image fades out from full
    if (HoverChangesLook())
        MarkDirty();
    mButtonListener->OnButtonHoverEnd(mId);
}

void ButtonWidget::OnMouseMove(int x, int y)
{
    mButtonListener->OnButtonMouseMove(mId, x, y);
}

void ButtonWidget::OnMouseButtonDown(int, int, int, int clickCount)
{
    mButtonListener->OnButtonPressed(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::OnMouseButtonUp(int, int, int, int)
{
    // A release counts only over the button with the application focused; releasing after dragging
    // off reports nothing but still repaints.
    if (mIsOver && mWidgetManager != nullptr && mWidgetManager->mHasFocus)
        mButtonListener->OnButtonReleased(mId);
    MarkDirty();
}

void ButtonWidget::Update()
{
    Widget::Update();
    // Called on every update while held over the button, not once per hold.
    if (mIsDown && mIsOver)
        mButtonListener->OnButtonHeld(mId);
    if (!mIsDown && !mIsOver && mOverAlpha > 0) {
        // Fades out only while neither hovered nor held: speed 0.25 from 1 reaches 0 in four
        // updates, and speed 0 drops it at once.
        mOverAlpha = mOverAlphaSpeed > 0 ? std::max(0.0, mOverAlpha - mOverAlphaSpeed) : 0.0;
        MarkDirty();
    } else if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
        MarkDirty();
    }
}

} // namespace Zest
