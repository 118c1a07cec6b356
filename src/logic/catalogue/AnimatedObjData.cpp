/*
 * Reads an animated object's state list from the level description and keeps it, with the index of
 * the current state, in a States record that writes and reads itself in binary. load fills the
 * states from state0, state1 and so on, then sets current to 0. advance cycles current through the
 * list. presentation_name answers the empty name whenever current is out of range, as at -1 or
 * with no states.
 */
#include "logic/catalogue/AnimatedObjData.h"

#include <algorithm>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace velko::game::logic {

namespace {

// Any other text, even another letter case such as "None", throws a runtime error out of load.
std::int32_t limitation_from_str(const std::string& text)
{
    if (text == "none")
        return AnimatedObjData::limitation_none;
    if (text == "disable_parent")
        return AnimatedObjData::limitation_disable_parent;
    throw_runtime_error(VELKO_HERE, "Wrong limitation: " + text);
}

// Room made ahead of the states read: the count comes from the file.
constexpr std::size_t reserve_cap = 64;

} // namespace

bool AnimatedObjData::State::operator==(const State& other) const
{
    return presentation == other.presentation && animation == other.animation &&
           animation_time == other.animation_time && obj_new_name == other.obj_new_name &&
           obj_new_position_delta == other.obj_new_position_delta && obj_new_limitation == other.obj_new_limitation;
}

void AnimatedObjData::States::advance()
{
    if (states.empty())
        return;
    ++current;
    // Wraps both past the last state and from any negative index: with three states, 2 becomes 0
    // and -5 becomes 0.
    if (current < 0 || static_cast<std::size_t>(current) >= states.size())
        current = 0;
}

void AnimatedObjData::States::write(io::OStream& out) const
{
    // Version byte 0, uint32 count, then for each state a version byte and its fields, and current
    // last as int32.
    out.write(std::uint8_t{0});
    out.write(static_cast<std::uint32_t>(states.size()));
    for (const State& state : states) {
        out.write(std::uint8_t{0});
        out.write_string(state.presentation);
        out.write_string(state.animation);
        out.write(state.animation_time);
        out.write_string(state.obj_new_name);
        out.write(state.obj_new_position_delta.x);
        out.write(state.obj_new_position_delta.y);
        out.write(state.obj_new_limitation);
    }
    out.write(current);
}

void AnimatedObjData::States::read(io::IStream& in)
{
    states.clear();
    std::uint8_t version = 0;
    std::uint32_t count = 0;
    // Nothing more is read after a failed version or count; the list then stays empty and current
    // keeps its old value.
    if (!in.read(version) || !in.read_count(count, true))
        return;
    // The count comes from the file: room grows with the states actually read.
    states.reserve(std::min<std::size_t>(count, reserve_cap));
    for (std::uint32_t i = 0; i < count; ++i) {
        State state;
        in.read(version);
        in.read_string(state.presentation);
        in.read_string(state.animation);
        in.read(state.animation_time);
        in.read_string(state.obj_new_name);
        in.read(state.obj_new_position_delta.x);
        in.read(state.obj_new_position_delta.y);
        in.read(state.obj_new_limitation);
        // One check after all the reads of a state, so a state cut short by the end of the stream
        // is dropped, not half kept.
        if (!in.usable())
            return;
        states.push_back(std::move(state));
    }
    std::int32_t index = -1;
    // Assigned only when the index is read, so a stream ending after the states leaves current as
    // it was.
    if (in.read(index))
        current = index;
}

bool AnimatedObjData::States::operator==(const States& other) const
{
    return states == other.states && current == other.current;
}

bool AnimatedObjData::contain_keys(const ObjsDataManager& data, const KeysSet& keys) const
{
    for (const State& state : states.states) {
        const PresentationDataPtr shown = data.presentation(state.presentation);
        // A presentation name the manager does not know counts as not carrying the keys.
        if (shown && shown->keys.includes(keys))
            return true;
    }
    return false;
}

const std::string& AnimatedObjData::presentation_name() const
{
    const std::int32_t current = states.current;
    if (current < 0 || static_cast<std::size_t>(current) >= states.states.size())
        return no_name();
    return states.states[static_cast<std::size_t>(current)].presentation;
}

std::vector<std::string> AnimatedObjData::presentation_names() const
{
    std::vector<std::string> names;
    names.reserve(states.states.size());
    for (const State& state : states.states)
        names.push_back(state.presentation);
    return names;
}

void AnimatedObjData::load(const XmlTree& tree, const std::string& path)
{
    ObjData::load(tree, path);
    states.states.clear();
    // Unlike the default -1, a freshly loaded object starts at state0.
    states.current = 0;
    for (int i = 0;; ++i) {
        const std::string s = path + "/AnimatedObj/state" + std::to_string(i);
        const std::string presentation_key = s + "/presentation/@file_name";
        // The first missing presentation ends the list: with state0 and state1 present and state2
        // missing, two states are kept and any state3 is never read.
        if (!tree.exists(presentation_key))
            break;
        State state;
        state.presentation = tree.value_string(presentation_key.c_str());
        state.animation = tree.value_string((s + "/animation/@file_name").c_str());
        state.animation_time = tree.value_float((s + "/@animation_time").c_str(), 0.0f);
        state.obj_new_name = tree.value_string((s + "/@obj_new_name").c_str());
        const std::string delta_key = s + "/@obj_new_position_delta";
        if (tree.exists(delta_key)) {
            // The delta is given as an integer pair and stored as floats; when absent, it stays
            // the default vector.
            const auto [x, y] = parse_int_pair(tree.value_string(delta_key.c_str()));
            state.obj_new_position_delta = {static_cast<float>(x), static_cast<float>(y)};
        }
        const std::string limitation_key = s + "/@obj_new_limitation";
        if (tree.exists(limitation_key))
            state.obj_new_limitation = limitation_from_str(tree.value_string(limitation_key.c_str()));
        states.states.push_back(std::move(state));
    }
}

} // namespace velko::game::logic
