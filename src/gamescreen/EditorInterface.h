#pragma once
// The developer's level places editor: a control over the game desktop that edits a level's places
// and talks to its parameter dialog through the callbacks block. The desktop holds none until the
// editor is built; this is what the desktop asks of one.
#include <cstdint>

#include "fenwix/gui/Control.h"
#include "gamescreen/EditorCallbacks.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::game::gui {

class GameDesktop;

class EditorInterface : public fenwix::Control {
public:
    explicit EditorInterface(GameDesktop& desktop);
    ~EditorInterface() override;

    // The block handed to the parameter dialog.
    EditorCallbacks& callbacks() { return m_callbacks; }
    // The plane being edited: the scene draws only renderers of this plane and the planes in front.
    std::uint32_t current_plane() const { return m_current_plane; }
    // What the editor draws over the scene.
    void draw_overlay(Zest::Graphics& g);

private:
    GameDesktop& m_desktop;
    EditorCallbacks m_callbacks;
    std::uint32_t m_current_plane = 0;
};

} // namespace velko::game::gui
