/*
 * Gives the jigsaw's row a build callback that makes the settings from the source's node, cursor
 * function and game event, and pairs them with a new puzzle.
 */
#include "minigames/puzzle/PuzzleRow.h"

#include <memory>

#include "minigames/puzzle/Puzzle.h"
#include "minigames/puzzle/PuzzleSettings.h"

namespace velko::puzzle {

void fill_row(game::gui::MiniGameType& row)
{
    row.build = [](const game::gui::MiniGameSource& source) {
        auto settings = std::make_shared<PuzzleSettings>(source.reader(), source.mouse_position, source.game_event);
        return game::gui::MiniGameBuilt{std::make_unique<Puzzle>(), std::move(settings)};
    };
}

} // namespace velko::puzzle
