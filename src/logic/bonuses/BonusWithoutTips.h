#pragma once
// The prize for play without tips: a rule object in the level's object list. It counts the tips used
// (action_tip_used) and answers the level-end query (action_bonus_without_tips_query) with its prize while none was. Disabled
// in the play parameters, it removes itself when attached.
#include <cstdint>

#include "logic/bonuses/BonusRule.h"

namespace velko::game::logic {

class BonusWithoutTips : public CountingBonus {
public:
    BonusWithoutTips() = default;
    // Unconnected, as every bonus copy.
    BonusWithoutTips(const BonusWithoutTips&) = default;

    // Connects when enabled; otherwise erases itself from the game.
    void on_attached() override;
    void on_restored() override;

    // Listens to tips (action_tip_used), then to the prize query (action_bonus_without_tips_query); nothing while connected.
    void connect();
    // Action 16.
    void on_tip_used(const GameAction& action);
    // Action 35: writes the prize into the query's record while no tip was used.
    void on_result_query(const GameAction& action);

    std::uint32_t tips_used() const { return m_counter; }
};

} // namespace velko::game::logic
