/*
 * Counts the bad clicks of a level. When the level-end query arrives, it writes the prize for that
 * count into the query's record, reading the prize table from the play parameters at the time of
 * the query.
 */
#include "logic/bonuses/BonusGoodClicks.h"

#include "base/Error.h"
#include "base/Factory.h"
#include "logic/game/Game.h"
#include "logic/level/PlayParams.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusGoodClicks> s_factory("class velko::game::logic::BonusGoodClicks");

} // namespace

void BonusGoodClicks::on_attached()
{
    // Subscribes only when the bonus stays in the game.
    if (erase_bonus_unless_enabled(*this, m_game->play_params().bonus_good_clicks_params()))
        connect();
}

void BonusGoodClicks::on_restored()
{
    // A restored bonus connects without checking the parameters again.
    connect();
}

void BonusGoodClicks::connect()
{
    // A false answer leaves the subscriptions as they are.
    if (!connect_bonus_client(*this, m_client))
        return;
    m_client.subscribe(action_bad_click, [this](const GameAction& action) { on_bad_click(action); });
    m_client.subscribe(action_bonus_good_clicks_query, [this](const GameAction& action) { on_result_query(action); });
}

void BonusGoodClicks::on_bad_click(const GameAction&)
{
    // Every bad click, whether or not the level counts it towards a foul.
    ++m_counter;
}

void BonusGoodClicks::on_result_query(const GameAction& action)
{
    const auto data = action.data<GameActionData_BonusGoodClicks>();
    if (!data) {
        expect_failed("action.data<GameActionData_BonusGoodClicks>()");
        return;
    }
    // The parameters are checked again here, and when they are absent or disabled the record's
    // prize stays unchanged.
    if (m_game == nullptr)
        return;
    const BonusGoodClicksParamsPtr& params = m_game->play_params().bonus_good_clicks_params();
    if (!params || !params->enabled)
        return;
    // The lowest limit the bad clicks do not pass.
    const auto prize = params->prizes.lower_bound(m_counter);
    // With limits 2 and 5, for example, 3 bad clicks give the prize of limit 5, while 6 pass every
    // limit and leave the prize unchanged.
    if (prize != params->prizes.end())
        data->prize = prize->second;
}

} // namespace velko::game::logic
