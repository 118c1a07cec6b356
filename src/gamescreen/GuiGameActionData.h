#pragma once
// The two game-action payloads that the game screen defines itself: the fairy's (action 25: the fairy
// has come out) and the trophy room's (action 38: a trophy starts appearing; 39: a trophy is placed).
// Both travel through the packet sender like every other payload and live as long as their action.
#include <cstdint>
#include <memory>

#include "campaign/Trophy.h"
#include "logic/game/GameAction.h"

namespace velko::game::gui {

class FairyRenderer;

// Does not keep the fairy alive: the desktop's renderer list owns it, and a receiver locks the
// pointer when it uses it (empty once the fairy is retired).
class GameActionData_Fairy : public logic::GameActionData {
public:
    explicit GameActionData_Fairy(std::weak_ptr<FairyRenderer> fairy_) : fairy(std::move(fairy_)) {}

    std::weak_ptr<FairyRenderer> fairy;
};

// A copy of the trophy; highest_item starts at the trophy's item index and receivers raise it.
class GameActionData_Trophy : public logic::GameActionData {
public:
    explicit GameActionData_Trophy(const core::Trophy& trophy_)
        : trophy(trophy_), highest_item(trophy_.id.item_index)
    {
    }

    core::Trophy trophy;
    std::int32_t highest_item;
};

} // namespace velko::game::gui
