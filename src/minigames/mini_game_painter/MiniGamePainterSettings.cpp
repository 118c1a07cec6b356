/*
 * Builds the painter's settings from a settings reader, keeping the mouse-position function and
 * reading the graphics folder from the node's graphics_dir attribute.
 */
#include "minigames/mini_game_painter/MiniGamePainterSettings.h"

#include <utility>

#include "minigames/MiniGameSettingsReader.h"

namespace velko::mini_game_painter {

MiniGamePainterSettings::MiniGamePainterSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position)
    : mouse_position_function(std::move(mouse_position)), graphics_dir(reader.string("@graphics_dir"))
{
}

} // namespace velko::mini_game_painter
