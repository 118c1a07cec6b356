#include "logic/objects/DynamicObj.h"

#include <memory>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

namespace {

velko::Factory<DynamicObj> s_factory("class velko::game::logic::DynamicObj");

// Cursor kinds a dynamic object asks for.
constexpr std::int32_t cursor_lock_open = 3;
constexpr std::int32_t cursor_lock = 4;
constexpr std::int32_t cursor_magnify = 5;

// One field each way, so that the write and the read name the fields once, in one order.
template <io::PlainValue T>
void field(io::OStream& out, const T& value)
{
    out.write(value);
}
template <io::PlainValue T>
void field(io::IStream& in, T& value)
{
    in.read(value);
}
void field(io::OStream& out, const std::string& text) { out.write_string(text); }
void field(io::IStream& in, std::string& text) { in.read_string(text); }
void field(io::OStream& out, const DynObjStates& states) { write_dyn_obj_states(out, states); }
void field(io::IStream& in, DynObjStates& states) { read_dyn_obj_states(in, states); }
void field(io::OStream& out, const InterpolatorsManager& player) { player.write(out); }
void field(io::IStream& in, InterpolatorsManager& player) { player.read(in); }

// A callback that reaches the object only while it is still in a game: a mini-game or an effect
// may end after the level is gone.
template <class Fn>
auto while_in_game(std::weak_ptr<DynamicObj> self, Fn fn)
{
    return [self = std::move(self), fn = std::move(fn)](auto... args) {
        if (auto obj = self.lock(); obj && obj->game() != nullptr)
            fn(*obj, args...);
    };
}

} // namespace

template <class Self, class Stream>
void DynamicObj::transfer_fields_(Self& self, Stream& stream)
{
    // This build's versions go out; those read are passed over.
    unsigned char object_version = version;
    field(stream, object_version);
    field(stream, self.m_id);
    field(stream, self.m_states);
    unsigned char status_version = DynObjStatus::version;
    field(stream, status_version);
    field(stream, self.m_state.mode);
    field(stream, self.m_state.index);
    field(stream, self.m_state.enable);
    field(stream, self.m_state.locked);
    field(stream, self.m_key_name);
    field(stream, self.m_mini_game_type);
    field(stream, self.m_mini_game_id);
    field(stream, self.m_interpolators);
    field(stream, self.m_open_pending);
    field(stream, self.m_unlock_pending);
}

void DynamicObj::write(io::OStream& out) const
{
    MaterialObj::write(out);
    transfer_fields_(*this, out);
}

void DynamicObj::read(io::IStream& in)
{
    MaterialObj::read(in);
    transfer_fields_(*this, in);
    if (!in.usable())
        return;
    // The save cut the unlock effect short, and nothing will call on_unlocked for it any more:
    // finish the unlock here, so the object opens on the first update.
    if (m_unlock_pending)
        on_unlocked();
}

bool DynamicObj::on_click()
{
    const bool result = MaterialObj::on_click();
    if (!m_state.enable || m_game == nullptr)
        return result;
    if (m_state.locked) {
        if (!m_mini_game_type.empty() && !m_mini_game_id.empty()) {
            auto on_complete =
                while_in_game(weak_self_(), [](DynamicObj& obj, bool won) { obj.on_mini_game_result(won); });
            m_game->send_action(GameAction(
                action_run_mini_game,
                std::make_shared<GameActionRunMiniGame>(m_mini_game_type, m_mini_game_id, std::move(on_complete))));
            return true;
        }
        if (!m_game->keys_holder().remove_key(m_key_name))
            return result;
        announce_unlock_();
        return true;
    }
    const DynObjState* state = current_state_();
    if (state == nullptr || !state->separate_window) {
        deactivate();
        return true;
    }
    // An object open in its separate window does not react to a click on itself.
    return result;
}

void DynamicObj::update(float dt)
{
    ProfileScope scope("DynamicObj::update");
    MaterialObj::update(dt);
    if (m_game == nullptr)
        return;
    if (m_open_pending) {
        m_open_pending = false;
        deactivate();
    }
    if (m_state.mode == DynObjStatus::mode_moving) {
        if (m_interpolators.is_finished()) {
            next_state();
        } else {
            m_interpolators.update(dt);
            if (m_interpolators.has_positions())
                m_position.set_pos(m_interpolators.position());
            if (m_interpolators.has_angles())
                static_cast<void>(m_position.draw_params(0).set_angle(m_interpolators.angle()));
            if (m_interpolators.has_alphas())
                m_position.draw_params(0).render_values[4] = m_interpolators.alpha();
        }
    }
    const DynObjState* state = current_state_();
    if (!m_state.enable || state == nullptr || state->separate_window || !m_game->is_obj_accessible(*this) ||
        !is_top_under_cursor_())
        return;
    if (m_state.locked) {
        m_game->set_cursor_kind(cursor_lock);
        return;
    }
    const std::size_t next = (static_cast<std::size_t>(m_state.index) + 1) % m_states.size();
    m_game->set_cursor_kind(m_states[next].separate_window ? cursor_magnify : cursor_lock_open);
}

void DynamicObj::on_attached()
{
    MaterialObj::on_attached();
    if (const DynObjState* state = current_state_())
        m_position = state->position;
}

std::string DynamicObj::presentation_name() const
{
    const DynObjState* state = current_state_();
    return state != nullptr ? state->file_name : std::string();
}

std::vector<Position> DynamicObj::positions() const
{
    std::vector<Position> result;
    result.reserve(m_states.size());
    for (const DynObjState& state : m_states)
        result.push_back(state.position);
    return result;
}

void DynamicObj::set_states(const std::vector<DynObjState>& states)
{
    m_states = states;
    if (const DynObjState* state = current_state_())
        m_position = state->position;
}

void DynamicObj::set_key_lock(const std::string& key_name)
{
    m_key_name = key_name;
    m_state.locked = true;
}

void DynamicObj::set_mini_game_lock(const std::string& type, const std::string& id)
{
    m_mini_game_type = type;
    m_mini_game_id = id;
    m_state.locked = true;
}

bool DynamicObj::is_last_state() const
{
    // Without a game or a record to ask, the states count as cyclic: the object never gets stuck.
    if (m_game == nullptr || m_game->editor_mode() == 1)
        return false;
    if (current_state_() == nullptr || static_cast<std::size_t>(m_state.index) + 1 != m_states.size())
        return false;
    const std::shared_ptr<const ObjData> data = obj_data();
    if (!data)
        return false;
    const auto* dynamic_data = dynamic_cast<const DynamicObjData*>(data.get());
    if (dynamic_data == nullptr) {
        expect_failed("dynamic_cast<const DynamicObjData*>(&data)");
        return false;
    }
    return !dynamic_data->states_cyclic;
}

void DynamicObj::set_enabled(bool enable)
{
    if (m_state.enable == enable)
        return;
    m_state.enable = enable;
    if (enable && m_game != nullptr)
        m_game->send_action(GameAction(action_dyn_obj_enabled, std::make_shared<GameActionData_DynObj>(weak_self_())));
}

void DynamicObj::deactivate()
{
    if (is_last_state())
        return;
    if (!m_state.enable) {
        expect_failed("m_state.enable");
        return;
    }
    const DynObjState* state = current_state_();
    if (state == nullptr || state->movement.is_empty()) {
        next_state();
        return;
    }
    m_state.mode = DynObjStatus::mode_moving;
    m_interpolators.set_movement(state->movement);
    m_interpolators.restart();
    // The object ignores clicks while it moves.
    m_state.enable = false;
}

void DynamicObj::next_state()
{
    // Nothing to enter without states (only a damaged save gives none).
    if (m_states.empty() || is_last_state())
        return;
    if (const DynObjState* state = current_state_(); state != nullptr && state->separate_window) {
        if (m_game != nullptr)
            m_game->close_separate_window(this);
        if (m_shape)
            m_shape->release();
    }
    m_state.mode = DynObjStatus::mode_rest;
    // An index outside the list (a damaged save) starts again at the first state.
    const bool wraps = m_state.index < 0 || static_cast<std::size_t>(m_state.index) + 1 >= m_states.size();
    m_state.index = wraps ? 0 : m_state.index + 1;
    // An object that reached the last state of a non-cyclic list stays off.
    m_state.enable = !is_last_state();
    const DynObjState& state = m_states[static_cast<std::size_t>(m_state.index)];
    m_position = state.position;
    if (m_game == nullptr)
        return;
    const std::weak_ptr<DynamicObj> self = weak_self_();
    if (state.separate_window)
        m_game->open_separate_window(self);
    m_game->send_action(GameAction(action_dyn_obj_next_state, std::make_shared<GameActionData_DynObj>(self)));
    if (const auto& tasks = m_game->tasks_list())
        tasks->on_dyn_obj_state(*this);
}

void DynamicObj::on_unlocked()
{
    m_state.enable = true;
    m_open_pending = true;
    m_unlock_pending = false;
}

void DynamicObj::on_mini_game_result(bool won)
{
    // A lost game leaves the object locked; a second win has nothing left to unlock.
    if (!won || !m_state.locked)
        return;
    announce_unlock_();
}

void DynamicObj::announce_unlock_()
{
    m_state.locked = false;
    m_state.enable = false;
    if (m_game == nullptr)
        return;
    // Pending until on_unlocked confirms the end of the effect, which may come within the sending:
    // a save taken before that completes the unlock when it is restored.
    m_unlock_pending = true;
    auto on_done = while_in_game(weak_self_(), [](DynamicObj& obj) { obj.on_unlocked(); });
    m_game->send_action(
        GameAction(action_dyn_obj_unlock, std::make_shared<GameActionDynObjUnlock>(this, std::move(on_done))));
}

const DynObjState* DynamicObj::current_state_() const
{
    if (m_state.index < 0 || static_cast<std::size_t>(m_state.index) >= m_states.size())
        return nullptr;
    return &m_states[static_cast<std::size_t>(m_state.index)];
}

std::weak_ptr<DynamicObj> DynamicObj::weak_self_() const
{
    if (m_game == nullptr)
        return {};
    return std::dynamic_pointer_cast<DynamicObj>(m_game->obj_shared_ptr(this));
}

} // namespace velko::game::logic
