#pragma once
// The prize for few bad clicks: a rule object in the level's object list. It counts the clicks that
// found nothing (action_bad_click) and answers the level-end query (action_bonus_good_clicks_query) with the prize of the
// lowest limit the count does not pass. Disabled in the play parameters, it removes itself when
// attached.
#include <cstdint>

#include "logic/bonuses/BonusRule.h"

namespace velko::game::logic {

class BonusGoodClicks : public CountingBonus {
public:
    BonusGoodClicks() = default;
    // Unconnected, as every bonus copy.
    BonusGoodClicks(const BonusGoodClicks&) = default;

    // Connects when enabled; otherwise erases itself from the game.
    void on_attached() override;
    void on_restored() override;

    // Listens to bad clicks (action_bad_click), then to the prize query (action_bonus_good_clicks_query); nothing while connected.
    void connect();
    // Action 23.
    void on_bad_click(const GameAction& action);
    // Action 34: writes the prize into the query's record.
    void on_result_query(const GameAction& action);

    std::uint32_t bad_clicks() const { return m_counter; }
};

} // namespace velko::game::logic
