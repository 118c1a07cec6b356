#pragma once
// The jigsaw's row of the host's table: the game and its settings made from the game's node.
#include "minigames/MiniGameTypes.h"

namespace velko::puzzle {

void fill_row(game::gui::MiniGameType& row);

} // namespace velko::puzzle
