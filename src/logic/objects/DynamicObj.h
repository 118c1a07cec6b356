#pragma once
// A material object with a list of states (closed, open, ...). A click plays the current state's
// movement and then enters the next state. It may be locked by a key or a mini-game, switched off
// until the level allows it, and a state may open a separate window in which only the object and
// what belongs to it can be clicked. Places and placements name it by its id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/level/DynObjDesc.h"
#include "logic/objects/MaterialObj.h"
#include "logic/objects/Movement.h"

namespace velko::game::logic {

// Where a dynamic object stands: at rest or moving, in which state, enabled, locked.
struct DynObjStatus {
    static constexpr unsigned char version = 0;
    static constexpr std::int32_t mode_rest = 0;
    static constexpr std::int32_t mode_moving = 2;

    std::int32_t mode = mode_rest;
    std::int32_t index = 0;
    bool enable = true;
    bool locked = false;
};

class DynamicObj : public MaterialObj {
public:
    static constexpr unsigned char version = 0;

    DynamicObj() = default;
    DynamicObj(const DynamicObj&) = default;

    // The material object's form, a version byte, id, states, status (its own version byte), key
    // name, mini-game type and id, the movement player, the open and unlock flags. An unlock cut
    // short by the save is completed on the first update after reading.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    bool on_click() override;
    void update(float dt) override;
    // Takes the shape, then the current state's position.
    void on_attached() override;

    // The current state's picture.
    std::string presentation_name() const override;
    // Every state's position, in state order.
    std::vector<Position> positions() const override;

    const std::string& id() const { return m_id; }
    void set_id(const std::string& id) { m_id = id; }
    const std::vector<DynObjState>& states() const { return m_states; }
    // Also takes the current state's position (the game applies the marking's states again on
    // action_reapply_dyn_obj_states).
    void set_states(const std::vector<DynObjState>& states);
    void set_key_lock(const std::string& key_name);
    void set_mini_game_lock(const std::string& type, const std::string& id);
    const DynObjStatus& status() const { return m_state; }
    const std::string& key_name() const { return m_key_name; }
    const std::string& mini_game_type() const { return m_mini_game_type; }
    const std::string& mini_game_id() const { return m_mini_game_id; }
    bool open_pending() const { return m_open_pending; }
    bool unlock_pending() const { return m_unlock_pending; }

    // The current state is the last one of a non-cyclic list (never in the editor).
    bool is_last_state() const;
    // Action 14 when it turns on.
    void set_enabled(bool enable);
    // Leaves the current state: plays its movement, or enters the next state at once.
    void deactivate();
    // Enters the next state (wrapping), closing and opening separate windows, action_dyn_obj_next_state.
    void next_state();
    // The unlock effect ended: enabled, and the object opens at the next update.
    void on_unlocked();
    // The mini-game ended; a won game unlocks the object.
    void on_mini_game_result(bool won);

private:
    // The fields after the material object's form, in stored order: written from a const object to
    // an io::OStream, read into an object from an io::IStream.
    template <class Self, class Stream>
    static void transfer_fields_(Self& self, Stream& stream);
    // Clears the lock, disables, sends action_dyn_obj_unlock.
    void announce_unlock_();
    // The current state; null when the index names none (an empty list or a damaged save).
    const DynObjState* current_state_() const;
    // The game list's handle to this object; empty when it is not in the list.
    std::weak_ptr<DynamicObj> weak_self_() const;

    std::string m_id;
    std::vector<DynObjState> m_states;
    DynObjStatus m_state;
    std::string m_key_name;
    std::string m_mini_game_type;
    std::string m_mini_game_id;
    InterpolatorsManager m_interpolators;
    bool m_open_pending = false;
    bool m_unlock_pending = false;
};

} // namespace velko::game::logic
