#pragma once
// A message dialog's button: a push button that can draw a stretchable frame image (whole, or
// cells of one sheet) under its label.
#include <cstdint>

#include "framework/widgets/ButtonWidget.h"

namespace Zest {

class DialogButton : public ButtonWidget {
public:
    // The frame image is not owned; without one the button is the plain grey bevel.
    DialogButton(Image* frameImage, int id, ButtonListener* listener);
    ~DialogButton() override;

    void Draw(Graphics* g) override;

    Image* mComponentImage;
    std::int32_t mTranslateX = 1;
    std::int32_t mTranslateY = 1;
    std::int32_t mTextOffsetX = 0;
    std::int32_t mTextOffsetY = 0;
};

} // namespace Zest
