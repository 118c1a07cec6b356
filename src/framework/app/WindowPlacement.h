#pragma once
// Where the framed main window opens on the desktop.
#include <cstdint>

#include "framework/graphics/Rect.h"

namespace Zest {

// How far a remembered window stays inside every edge of the work area.
constexpr std::int32_t kWindowWorkAreaMargin = 4;

// The outer top-left corner of a framed window of the given outer size. Without a remembered
// position (either coordinate -1) the window is centred across and sits at 0.382 of the free
// height, the golden section, so that it looks centred to the eye. A remembered position is kept
// 4 pixels inside the work area on every side; when the window is larger than that, its left and
// top edges win, so that the title bar stays reachable.
inline void PlaceMainWindow(const Rect& workArea, std::int32_t windowWidth, std::int32_t windowHeight,
                            std::int32_t preferredX, std::int32_t preferredY, std::int32_t& x,
                            std::int32_t& y)
{
    if (preferredX == -1 || preferredY == -1) {
        x = workArea.mX + (workArea.mWidth - windowWidth) / 2;
        y = workArea.mY + static_cast<std::int32_t>(0.382 * (workArea.mHeight - windowHeight));
        return;
    }
    const std::int64_t right = std::int64_t(workArea.mX) + workArea.mWidth - kWindowWorkAreaMargin;
    const std::int64_t bottom = std::int64_t(workArea.mY) + workArea.mHeight - kWindowWorkAreaMargin;
    std::int64_t px = preferredX;
    std::int64_t py = preferredY;
    if (px + windowWidth > right)
        px = right - windowWidth;
    if (py + windowHeight > bottom)
        py = bottom - windowHeight;
    if (px < workArea.mX + kWindowWorkAreaMargin)
        px = workArea.mX + kWindowWorkAreaMargin;
    if (py < workArea.mY + kWindowWorkAreaMargin)
        py = workArea.mY + kWindowWorkAreaMargin;
    x = static_cast<std::int32_t>(px);
    y = static_cast<std::int32_t>(py);
}

} // namespace Zest
