/*
 * Bounds-checked access to the 256-key table and the pointer-button flags, plus the cursor
 * position an event reads through its input.
 */
#include "fenwix/gui/Events.h"

namespace velko::fenwix {

void Input::set_key(int key, bool down)
{
    // A key such as -1 or 256 is dropped without any change.
    if (key < 0 || key >= int(m_keys.size()))
        return;
    m_keys[std::size_t(key)] = down ? 1 : 0;
}

bool Input::is_key_down(int key) const
{
    return key >= 0 && key < int(m_keys.size()) && m_keys[std::size_t(key)] == 1;
}

void Input::set_button_down(PointerButton button, bool down)
{
    m_buttons[std::size_t(button)] = down;
}

bool Input::is_button_down(PointerButton button) const
{
    return m_buttons[std::size_t(button)];
}

bool Input::any_button_down() const
{
    return m_buttons[0] || m_buttons[1] || m_buttons[2];
}

math::Point2<int> CursorEvent::position() const
{
    // Without an input the position is a default point.
    return input() != nullptr ? input()->position() : math::Point2<int>{};
}

} // namespace velko::fenwix
