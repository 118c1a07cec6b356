// Presentation of the screen image with the cursor on top.
#include "framework/display/DDInterface.h"


namespace Zest {

bool DDInterface::Redraw(const Rect*)
{
    return false;
}

void DDInterface::UpdateCursorPos(int x, int y)
{
    mMouseX = x;
    mMouseY = y;
}

} // namespace Zest
