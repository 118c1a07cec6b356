/*
 * When attached, the good-clicks bonus erases itself from its game through the shared bonus rule
 * if the play parameters give no good-clicks parameters or disabled ones.
 */
#include "logic/BonusGoodClicks.h"

#include "base/Factory.h"
#include "logic/BonusRule.h"
#include "logic/Game.h"
#include "logic/PlayParams.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusGoodClicks> s_factory("class velko::game::logic::BonusGoodClicks");

} // namespace

void BonusGoodClicks::on_attached()
{
    erase_bonus_unless_enabled(*this, m_game->play_params().bonus_good_clicks_params());
}

} // namespace velko::game::logic
