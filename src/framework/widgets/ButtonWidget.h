#pragma once
// The framework's push button: drawn from the owner's state images (whole images, or cells of
// one sheet), or as a plain grey bevel in its colour table, with a label and an over image that
// can fade in and out.
#include <cstdint>
#include <string>

#include "framework/graphics/Rect.h"
#include "framework/widgets/Widget.h"

namespace Zest {

class ButtonListener;
class Font;

class ButtonWidget : public Widget {
public:
    // Colour rows.
    enum {
        COLOR_LABEL = 0,
        COLOR_LABEL_HILITE = 1,
        COLOR_DARK_OUTLINE = 2,
        COLOR_LIGHT_OUTLINE = 3,
        COLOR_MEDIUM_OUTLINE = 4,
        COLOR_BKG = 5,
    };

    // The listener is required.
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int x, int y, int button, int clickCount) override;
    void OnMouseButtonUp(int x, int y, int button, int clickCount) override;

    // A rect with a width is cut from the button image; otherwise the image is drawn whole.
    virtual void DrawStateImage(Graphics* g, Image* image, const Rect& rect, int x, int y);
    // Keeps a copy.
    virtual void SetFont(Font* font);
    // Down with the mouse over it, and enabled.
    virtual bool LooksPressed();

    std::int32_t mId;
    std::u16string mLabel;
    // 0 centred, 1 right-aligned, anything else left.
    std::int32_t mLabelJustify = 0;
    Font* mFont = nullptr; // owned
    Image* mButtonImage = nullptr; // none of the images is owned
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    // Swaps the raised and the pressed looks.
    bool mInverted = false;
    bool mBtnNoDraw = false;
    // Plain drawing leaves out the background and the bevel.
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener;
    double mOverAlpha = 0.0;
    // Per update; 0 drops the over image at once.
    double mOverAlphaSpeed = 0.0;
    // Per update; 0 shows it at once.
    double mOverAlphaFadeInSpeed = 0.0;

protected:
    // The default font of a label drawn before one was set.
    void EnsureLabelFont(int pointSize, int charSet);
    bool HasOverState() const;
    bool HasNormalState() const;
    bool HasDownState() const;
    bool HasDisabledState() const;
    // Repainting on hover matters only when something looks different.
    bool HoverChangesLook() const;
};

} // namespace Zest
