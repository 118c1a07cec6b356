#include "logic/BonusGroup.h"

#include "base/Factory.h"
#include "logic/BonusRule.h"
#include "logic/Game.h"
#include "logic/PlayParams.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusGroup> s_factory("class velko::game::logic::BonusGroup");

} // namespace

void BonusGroup::on_attached()
{
    // Groups are counted over the tasks list: without one there is nothing to count.
    erase_bonus_unless_enabled(*this, m_game->play_params().bonus_group_params(), m_game->tasks_list() != nullptr);
}

} // namespace velko::game::logic
