/*
 * Runs an object through a cycle of animated states. A click starts the current state's animation
 * by a game action and sets its end in level time. The update that finds that time reached creates
 * the state's follow-up object if one is due, then enters the next state. m_created holds one
 * entry per state, set up so by set_animation and checked by read, and each entry's count keeps a
 * state from creating twice. The limitation a created object brings in can block animating while
 * the object made by the previous state lives.
 */
#include "logic/objects/AnimatedObj.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Log.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/objects/ObjCreation.h"
#include "logic/level/ObjPlacement.h"

namespace velko::game::logic {

namespace {

velko::Factory<AnimatedObj> s_factory("class velko::game::logic::AnimatedObj");

constexpr std::int32_t cursor_lock_open = 3;

// Never returns: throws a runtime error naming the object and what is wrong.
[[noreturn]] void damaged(const std::string& name, const std::string& what)
{
    throw_runtime_error(VELKO_HERE, "The animated object \"" + name + "\" read is damaged: " + what);
}

} // namespace

void AnimatedObj::write(io::OStream& out) const
{
    MaterialObj::write(out);
    out << version;
    out.write_string(m_presentation);
    m_animation.write(out);
    // When the count cannot be written the entries are left out, but the trailing fields are still
    // written.
    if (out.write_count(m_created.size())) {
        for (const Created& entry : m_created) {
            if (!out.usable())
                break;
            // An object that has died is written as an empty pointer, since lock returns one.
            io::write_shared_ptr(out, entry.obj.lock());
            out.write(entry.count);
        }
    }
    out.write(m_animating);
    out.write(m_end_time);
    out.write(m_limitation);
}

void AnimatedObj::read(io::IStream& in)
{
    MaterialObj::read(in);
    unsigned char stored_version = 0;
    in >> stored_version;
    in.read_string(m_presentation);
    m_animation.read(in);
    m_created.clear();
    std::uint32_t count = 0;
    if (in.read_count(count, true)) {
        // The count comes from the stream: room for the states at most, more only as entries come.
        m_created.reserve(std::min<std::size_t>(count, m_animation.states.size()));
        for (std::uint32_t i = 0; i < count; ++i) {
            Created entry;
            io::read_weak_ptr(in, entry.obj);
            in.read(entry.count);
            // An entry cut short is not kept; the usable check after the trailing fields then
            // stops the read before the consistency checks.
            if (!in.usable())
                break;
            m_created.push_back(std::move(entry));
        }
    }
    in.read(m_animating);
    in.read(m_end_time);
    in.read(m_limitation);
    if (!in.usable())
        return;

    // Every step indexes the states and the created entries by the current index.
    const std::size_t states = m_animation.states.size();
    const std::int32_t current = m_animation.current;
    // With 3 states, an index of 3 or -1 throws.
    if (current < 0 || static_cast<std::size_t>(current) >= states)
        damaged(m_name, "its state " + std::to_string(current) + " names none of its " + std::to_string(states) +
                            " states");
    // Entries are one per state from set_animation on, so 2 entries for 3 states marks damaged
    // data.
    if (m_created.size() != states)
        damaged(m_name, std::to_string(m_created.size()) + " created entries for its " + std::to_string(states) +
                            " states");
}

bool AnimatedObj::on_click()
{
    const bool result = MaterialObj::on_click();
    if (m_game == nullptr || !can_animate())
        return result;
    // can_animate returned true, so the current state exists.
    const AnimatedObjData::State& state = *current_state_();
    // Nothing static is shown while the animation plays.
    m_presentation.clear();
    m_game->send_action(
        GameAction(action_animation, std::make_shared<GameActionAnimation>(state.animation, m_position,
                                                                           state.animation_time)));
    m_animating = true;
    // With level time 10.0 and an animation time of 2.5, the animation ends at 12.5.
    m_end_time = m_game->level_time() + state.animation_time;
    return true;
}

void AnimatedObj::update(float dt)
{
    MaterialObj::update(dt);
    if (m_game == nullptr)
        return;

    // Written as a negation so the animation also ends when a NaN time makes the comparison false.
    if (m_animating && !(m_game->level_time() < m_end_time)) {
        m_animating = false;
        const std::size_t index = static_cast<std::size_t>(m_animation.current);
        // The index is checked against both lists before use, since a hand-built object may name
        // no state.
        if (current_state_() != nullptr && index < m_created.size()) {
            const AnimatedObjData::State& state = m_animation.states[index];
            // A count of 0 means this state has not created yet; a state without an object name
            // creates nothing.
            if (!state.obj_new_name.empty() && m_created[index].count == 0)
                create_new_obj_(state, m_created[index]);
        }
        // The click cleared the presentation; the next state's one is shown only now that the
        // animation has ended.
        m_animation.advance();
        if (const AnimatedObjData::State* next = current_state_())
            m_presentation = next->presentation;
    }

    // Like every other kind, no promise of a click that a separate window would swallow.
    if (can_animate() && m_game->is_obj_accessible(*this) && is_top_under_cursor_())
        m_game->set_cursor_kind(cursor_lock_open);
}

void AnimatedObj::on_attached()
{
    MaterialObj::on_attached();
    if (const AnimatedObjData::State* state = current_state_())
        m_presentation = state->presentation;
}

std::vector<Position> AnimatedObj::positions() const
{
    return placed_positions(*this);
}

void AnimatedObj::set_animation(const AnimatedObjData& data)
{
    m_animation = data.states;
    // One empty entry per state keeps the shape that read checks and that update indexes by state.
    m_created.assign(m_animation.states.size(), Created{});
}

bool AnimatedObj::can_animate() const
{
    const AnimatedObjData::State* state = current_state_();
    if (state == nullptr)
        return false;
    if (m_limitation == AnimatedObjData::limitation_disable_parent) {
        const std::size_t current = static_cast<std::size_t>(m_animation.current);
        // The previous state wraps: with 4 states and state 0 current, it is state 3.
        const std::size_t previous = current == 0 ? m_animation.states.size() - 1 : current - 1;
        // An entry that never created anything holds an empty weak pointer, which counts as
        // expired, so it does not block.
        if (previous < m_created.size() && !m_created[previous].obj.expired())
            return false;
    }
    return !state->animation.empty();
}

const AnimatedObjData::State* AnimatedObj::current_state_() const
{
    const std::int32_t current = m_animation.current;
    if (current < 0 || static_cast<std::size_t>(current) >= m_animation.states.size())
        return nullptr;
    return &m_animation.states[static_cast<std::size_t>(current)];
}

void AnimatedObj::create_new_obj_(const AnimatedObjData::State& state, Created& created)
{
    // One level above this object, moved by the state's offset. The owner positions move alike:
    // an object that belongs to a dynamic object takes them on its next update.
    const auto moved = [&state](Position position) {
        // The lambda takes each position by value and returns the moved copy, leaving the
        // originals untouched.
        position.set_pos(position.pos() + state.obj_new_position_delta);
        // A level from a damaged save may already be the highest: it stays there.
        if (position.level() < std::numeric_limits<std::int32_t>::max())
            position.set_level(position.level() + 1);
        return position;
    };

    ObjPlacement placement;
    placement.obj_name = state.obj_new_name;
    placement.title = m_title;
    placement.offset = m_offset;
    placement.position = moved(m_position);
    if (const auto owner = m_owner.lock())
        placement.dyn_obj_name = owner->id();
    placement.positions.reserve(m_owner_positions.size());
    for (const Position& position : m_owner_positions)
        placement.positions.push_back(moved(position));
    placement.light_on = false;
    placement.index = -1;

    std::shared_ptr<MaterialObj> obj;
    try {
        obj = create_material_obj(*m_game, placement);
    } catch (const std::exception& failure) {
        // Objects data naming an object it lacks, or a screen that cannot show it: the level plays
        // on as for a state that names no object.
        error_log() << "The animated object \"" << m_name << "\" could not create \"" << state.obj_new_name
                    << "\": " << failure.what() << std::endl;
        return;
    }
    // Only a successful creation counts, so a state whose creation failed tries again on its next
    // turn; after success its limitation governs this object.
    created.obj = obj;
    ++created.count;
    m_limitation = state.obj_new_limitation;
}

} // namespace velko::game::logic
