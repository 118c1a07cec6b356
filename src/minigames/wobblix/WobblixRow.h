#pragma once
// The sliding rows' row of the host's table: the game and its settings made from the game's node,
// and the host's calls into it (the shuffle when no move is left, and the consumed and needed counts
// of its progress bar).
#include "minigames/MiniGameTypes.h"

namespace velko::wobblix {

void fill_row(game::gui::MiniGameType& row);

} // namespace velko::wobblix
