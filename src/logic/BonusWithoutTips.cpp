#include "logic/BonusWithoutTips.h"

#include "base/Factory.h"
#include "logic/Game.h"
#include "logic/PlayParams.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusWithoutTips> s_factory("class velko::game::logic::BonusWithoutTips");

} // namespace

void BonusWithoutTips::on_attached()
{
    const BonusWithoutTipsParamsPtr& params = m_game->play_params().bonus_without_tips_params();
    if (!params || !params->enabled)
        m_game->erase_obj(this);
}

} // namespace velko::game::logic
