#pragma once
// What the bonus rule objects share: a bonus the level does not play takes itself out of its game
// as soon as it is attached.
#include <memory>

#include "logic/Game.h"
#include "logic/Obj.h"

namespace velko::game::logic {

// Erases the attached bonus from its game unless its parameters are set and enabled and whatever
// else it needs (needs_met) is there.
template <class Params>
void erase_bonus_unless_enabled(Obj& bonus, const std::shared_ptr<Params>& params, bool needs_met = true)
{
    if (!params || !params->enabled || !needs_met)
        bonus.game()->erase_obj(&bonus);
}

} // namespace velko::game::logic
