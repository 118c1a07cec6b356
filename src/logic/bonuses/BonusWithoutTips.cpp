/*
 * Counts the tips used during play and, when the level-end query arrives, writes the score prize
 * into the query's record if that count is still zero. Attaching either erases a bonus that is not
 * enabled or connects it, while restoring only connects. connect subscribes both handlers once per
 * connection of the client, so the counter rises only through action_tip_used.
 */
#include "logic/bonuses/BonusWithoutTips.h"

#include "base/Error.h"
#include "base/Factory.h"
#include "logic/game/Game.h"
#include "logic/level/PlayParams.h"

namespace velko::game::logic {

namespace {

// Registers the class under this name with the object factory during static initialisation.
velko::Factory<BonusWithoutTips> s_factory("class velko::game::logic::BonusWithoutTips");

} // namespace

void BonusWithoutTips::on_attached()
{
    if (erase_bonus_unless_enabled(*this, m_game->play_params().bonus_without_tips_params()))
        connect();
}

void BonusWithoutTips::on_restored()
{
    connect();
}

void BonusWithoutTips::connect()
{
    if (!connect_bonus_client(*this, m_client))
        return;
    m_client.subscribe(action_tip_used, [this](const GameAction& action) { on_tip_used(action); });
    m_client.subscribe(action_bonus_without_tips_query, [this](const GameAction& action) { on_result_query(action); });
}

void BonusWithoutTips::on_tip_used(const GameAction&)
{
    ++m_counter;
}

void BonusWithoutTips::on_result_query(const GameAction& action)
{
    const auto data = action.data<GameActionData_BonusWithoutTips>();
    if (!data) {
        expect_failed("action.data<GameActionData_BonusWithoutTips>()");
        return;
    }
    if (m_game == nullptr)
        return;
    const BonusWithoutTipsParamsPtr& params = m_game->play_params().bonus_without_tips_params();
    // The parameters are checked again at query time: missing or disabled parameters, or any tip
    // used, leave the record's prize as it was.
    if (params && params->enabled && m_counter == 0)
        data->prize = params->score_prize;
}

} // namespace velko::game::logic
