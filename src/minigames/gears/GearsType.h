#pragma once
// The gears game's row of the mini-game host's table: the game with its settings, which read the
// settings file themselves from its path; its event (a gear sent to an axis point) sends the gears'
// game action; under "debug/@cheating" the keys E and P switch to the points editor and back, G shows
// the tooth outlines and S writes "gears_points.xml".
#include "minigames/MiniGameTypes.h"

namespace velko::gears {

game::gui::MiniGameType gears_type();

} // namespace velko::gears
