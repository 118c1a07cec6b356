#pragma once
// The second pointer of the differences mode: that level shows nearly the same picture in two
// windows, and while the mouse is over one of them the same place of the other gets a copy of the
// cursor, so the player can compare. Clicks use the mirrored point too.
#include <cstdint>

#include "base/StringUtils.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::game::gui {

class GameDesktop;

class MirrorPointer {
public:
    explicit MirrorPointer(GameDesktop& desktop) : m_desktop(desktop) {}

    // The play mode is the differences mode and the mouse lies in one of the game's windows.
    bool over_window() const;
    // The mouse point carried into the other window; (0, 0) when the mouse is in no window.
    math::Vector2 mirrored_point() const;
    // The cursor's picture at the mirrored point, in the differences mode while the desktop shows
    // its normal cursor on the top screen; not while the mouse or the mirrored point lies on the
    // interface's panel.
    void draw(Zest::Graphics& g);

private:
    GameDesktop& m_desktop;
};

} // namespace velko::game::gui
