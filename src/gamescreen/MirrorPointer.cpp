/*
 * Draws a copy of the current cursor picture at the point in the other window that matches the
 * mouse's point, in differences play mode, and answers whether the mouse is over a window and
 * where that matching point lies. The class keeps no state beyond the desktop reference. Every
 * call asks the desktop afresh for the game, the mouse point and the cursor, so the result follows
 * the current frame.
 */
#include "gamescreen/MirrorPointer.h"

#include <memory>

#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "logic/game/Game.h"
#include "logic/level/Windows.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

bool differences_mode(const logic::Game& game)
{
    return game.play_params().play_mode() == logic::PlayMode::search_differences;
}

// The index of the other of the two windows.
std::size_t other_window(std::int32_t index)
{
    // Only index 0 maps to window 1; any other index, including one past the first two windows,
    // maps to window 0.
    return index == 0 ? 1 : 0;
}

} // namespace

bool MirrorPointer::over_window() const
{
    const logic::Game& game = m_desktop.game();
    return differences_mode(game) && game.windows().find(m_desktop.mouse_point()) >= 0;
}

math::Vector2 MirrorPointer::mirrored_point() const
{
    const logic::Game& game = m_desktop.game();
    const math::Vector2 mouse = m_desktop.mouse_point();
    const std::int32_t index = game.windows().find(mouse);
    // The size check keeps other_window from naming a second window when the game holds only one.
    if (index < 0 || game.windows().size() < 2)
        return {0.0f, 0.0f};
    // The point keeps its place relative to its window: it goes into that window's local
    // coordinates and comes out through the other window's.
    const math::Vector2 local = game.windows().at(static_cast<std::size_t>(index)).to_local(mouse);
    return game.windows().at(other_window(index)).to_screen(local);
}

void MirrorPointer::draw(Zest::Graphics& g)
{
    const logic::Game& game = m_desktop.game();
    if (!differences_mode(game) || game.editor_mode() != 0 || !m_desktop.game_cursor_mode() ||
        !m_desktop.is_on_top_screen())
        return;
    const math::Vector2 mouse = m_desktop.mouse_point();
    const std::int32_t index = game.windows().find(mouse);
    if (index < 0 || game.windows().size() < 2)
        return;
    CursorManager& cursors = m_desktop.screen_system().cursor_manager();
    const std::shared_ptr<CursorManager::CursorData> cursor = cursors.current_data();
    Zest::Image* image = cursor ? cursor->image.GetImage() : nullptr;
    if (image == nullptr)
        return;
    // Over the panel the pointer works the panel, and the other half's same place under the panel
    // takes no click: no second pointer then.
    const math::Vector2 point = mirrored_point();
    const Interface& panel = m_desktop.interface();
    if (panel.covers(static_cast<int>(mouse.x), static_cast<int>(mouse.y)) ||
        panel.covers(static_cast<int>(point.x), static_cast<int>(point.y)))
        return;
    // Subtracting the cursor's offset lines the picture up so that the offset pixel, not its
    // top-left, lands on the mirrored point.
    const math::Point2<std::int32_t> offset = cursors.current_offset();
    g.DrawImage(image, static_cast<int>(point.x) - offset.x, static_cast<int>(point.y) - offset.y);
}

} // namespace velko::game::gui
