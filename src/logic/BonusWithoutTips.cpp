/*
 * When attached, the without-tips bonus erases itself from its game through the shared bonus rule
 * if the play parameters give no without-tips parameters or disabled ones.
 */
#include "logic/BonusWithoutTips.h"

#include "base/Factory.h"
#include "logic/BonusRule.h"
#include "logic/Game.h"
#include "logic/PlayParams.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusWithoutTips> s_factory("class velko::game::logic::BonusWithoutTips");

} // namespace

void BonusWithoutTips::on_attached()
{
    erase_bonus_unless_enabled(*this, m_game->play_params().bonus_without_tips_params());
}

} // namespace velko::game::logic
