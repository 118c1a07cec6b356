#include "logic/BonusGoodClicks.h"

#include "base/Factory.h"
#include "logic/Game.h"
#include "logic/PlayParams.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusGoodClicks> s_factory("class velko::game::logic::BonusGoodClicks");

} // namespace

void BonusGoodClicks::on_attached()
{
    const BonusGoodClicksParamsPtr& params = m_game->play_params().bonus_good_clicks_params();
    if (!params || !params->enabled)
        m_game->erase_obj(this);
}

} // namespace velko::game::logic
