#pragma once
// The bonus of task items taken in order: a rule object in the level's object list. A few times a
// level it sets aside a group of task items (output group 1 of the tasks list); taking them all in
// ascending order, nothing else in between, pays the prize (action_bonus_task_complete), anything else fails the
// group (action_bonus_task_failed). A take out of order waits for the player's confirmation (action_confirm_take_request, answered
// by action_confirm_take_answer). A group bonus whose parameters are not enabled, or a level without a tasks list,
// removes itself when attached.
#include <cstdint>
#include <memory>
#include <vector>

#include "logic/game/GameAction.h"
#include "logic/objects/Obj.h"

namespace velko::game::logic {

class MaterialObj;

class BonusGroup : public Obj {
public:
    static constexpr unsigned char version = 0;

    BonusGroup() = default;
    // The counters only: a copy starts unconnected and with no take waiting.
    BonusGroup(const BonusGroup& other);

    // The base form, version byte, groups made, erased items (uint32 each).
    void write(io::OStream& out) const override;
    // A failed read leaves the counters as they were.
    void read(io::IStream& in) override;
    // Starts the next group once enough items have left the list.
    void update(float dt) override;
    // Connects when enabled and the game has a tasks list; otherwise erases itself from the game.
    void on_attached() override;
    void on_restored() override;

    // Listens to removals from the list (action_erase_from_task), takes about to happen (action_before_take_obj) and the
    // player's confirmations (action_confirm_take_answer); nothing while connected.
    void connect();
    // Pays the prize (action_bonus_task_complete).
    void complete();
    // Drops the group from the tasks list and tells the interface (action_bonus_task_failed).
    void fail();

    // Action 33.
    void on_erase_from_task(const GameAction& action);
    // Action 8: vetoes a take out of the group's order and asks for confirmation.
    void on_before_take_obj(const GameAction& action);
    // Action 31: yes takes the objects waiting, in the order they were first held back.
    void on_confirm_take_obj(const GameAction& action);

    std::uint32_t groups_made() const { return m_groups_made; }
    std::uint32_t erased_items() const { return m_erased_items; }
    // Objects whose take waits for the player's answer.
    std::size_t pending_count() const { return m_pending.size(); }
    bool connected() const { return m_client.connected(); }

    // Whether this program run has already logged a task too small for all its groups: the line is
    // written once per run.
    static bool shortage_logged();

private:
    struct Pending {
        const Obj* address;
        std::weak_ptr<MaterialObj> obj;
    };

    GamePacketClient m_client;  // not saved, not copied
    std::uint32_t m_groups_made = 0;
    std::uint32_t m_erased_items = 0;
    // One entry per object, in the order of its first veto: a replay takes them in the same order.
    std::vector<Pending> m_pending;  // not saved
    bool m_no_groups_logged = false;  // groups number 0, logged once per object
    bool m_group_refused_logged = false;  // a group the list could not make, logged once per object
};

} // namespace velko::game::logic
