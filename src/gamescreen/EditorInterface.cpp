#include "gamescreen/EditorInterface.h"

#include "gamescreen/GameDesktop.h"

namespace velko::game::gui {

EditorInterface::EditorInterface(GameDesktop& desktop) : fenwix::Control(&desktop, ""), m_desktop(desktop) {}

EditorInterface::~EditorInterface() = default;

void EditorInterface::draw_overlay(Zest::Graphics& /*g*/) {}

} // namespace velko::game::gui
