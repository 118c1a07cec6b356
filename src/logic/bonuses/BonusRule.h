#pragma once
// What the bonus rule objects share: a bonus the level does not play takes itself out of its game
// as soon as it is attached; a bonus it plays listens to the game's actions through its own packet
// client, connected once; and the two small bonuses are one counter each, saved alike.
#include <cstdint>
#include <memory>

#include "base/Error.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/objects/Obj.h"

namespace velko::game::logic {

// Erases the attached bonus from its game unless its parameters are set and enabled and whatever
// else it needs (needs_met) is there; true when the bonus stays.
template <class Params>
bool erase_bonus_unless_enabled(Obj& bonus, const std::shared_ptr<Params>& params, bool needs_met = true)
{
    if (params && params->enabled && needs_met)
        return true;
    bonus.game()->erase_obj(&bonus);
    return false;
}

// Connects the bonus's client to the game's packet sender (action_get_packet_sender); true when the bonus is to
// subscribe its handlers now. A restored level restores and then attaches its objects, and both
// connect: while the client is connected this does nothing (false), so that no handler is
// subscribed twice. When nobody answers, the request is logged and the bonus still subscribes, as
// the tasks list does: each subscription without a sender is logged too, and nothing is counted.
inline bool connect_bonus_client(Obj& bonus, GamePacketClient& client)
{
    if (client.connected())
        return false;
    Game* const game = bonus.game();
    if (game == nullptr) {
        expect_failed("m_game");
        return false;
    }
    request_packet_sender(client, [game](std::shared_ptr<GameAction> action) { game->send_action(*action); });
    return true;
}

// A bonus that counts one kind of game action: the good-clicks and the no-tips bonuses.
class CountingBonus : public Obj {
public:
    static constexpr unsigned char version = 0;

    CountingBonus() = default;
    // The counter only: a copy starts unconnected, so that neither copy drops the other's
    // subscriptions.
    CountingBonus(const CountingBonus& other) : Obj(other), m_counter(other.m_counter) {}

    // The base form, version byte, counter (uint32).
    void write(io::OStream& out) const override
    {
        Obj::write(out);
        out << version;
        out.write(m_counter);
    }

    // A failed read leaves the counter as it was.
    void read(io::IStream& in) override
    {
        Obj::read(in);
        unsigned char stored_version = 0;
        in >> stored_version;
        std::uint32_t counter = 0;
        if (in.read(counter) && in.usable())
            m_counter = counter;
    }

    std::uint32_t counter() const { return m_counter; }
    bool connected() const { return m_client.connected(); }

protected:
    GamePacketClient m_client;  // not saved, not copied
    std::uint32_t m_counter = 0;
};

} // namespace velko::game::logic
