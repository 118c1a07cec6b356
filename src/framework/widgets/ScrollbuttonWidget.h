#pragma once
// The arrow button at either end of a scroll bar, drawn as a grey bevel with a small triangle.
#include <cstdint>

#include "framework/widgets/ButtonWidget.h"

namespace Zest {

class ScrollbuttonWidget : public ButtonWidget {
public:
    // Type 0 points by id (0 up or left, 1 down or right); 1 forces up; 3 forces left; 3 and 4
    // force the horizontal arrow.
    ScrollbuttonWidget(int id, ButtonListener* listener, int type = 0);
    ~ScrollbuttonWidget() override;

    void Draw(Graphics* g) override;

    bool mHorizontal = false;
    std::int32_t mType;
};

} // namespace Zest
