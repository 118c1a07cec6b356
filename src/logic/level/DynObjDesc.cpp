#include "logic/level/DynObjDesc.h"

#include "base/Stream.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {

// The fewest bytes a stored record takes: a movement is a version byte and three counts; a
// description has empty strings and no states.
constexpr std::size_t min_movement_bytes = 1 + 3 * 4;
constexpr std::size_t min_state_bytes = 1 + 4 + Position::min_stream_bytes + 1 + min_movement_bytes;
constexpr std::size_t min_desc_bytes = 1 + 4 + 4 + 4 + 1 + 4 + 4 + 4;

} // namespace

bool DynObjState::operator==(const DynObjState& other) const
{
    return file_name == other.file_name && position == other.position && separate_window == other.separate_window &&
           movement == other.movement;
}

void DynObjState::write(io::OStream& out) const
{
    out.write(version);
    out.write_string(file_name);
    position.write(out);
    out.write(separate_window);
    movement.write(out);
}

void DynObjState::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read_string(file_name);
    position.read(in);
    in.read(separate_window);
    movement.read(in);
}

bool DynObjDesc::operator==(const DynObjDesc& other) const
{
    return name == other.name && id == other.id && states == other.states && locked == other.locked &&
           key_name == other.key_name && mini_game_type == other.mini_game_type && mini_game_id == other.mini_game_id;
}

void DynObjDesc::write(io::OStream& out) const
{
    out.write(version);
    out.write_string(name);
    out.write_string(id);
    write_dyn_obj_states(out, states);
    out.write(locked);
    out.write_string(key_name);
    out.write_string(mini_game_type);
    out.write_string(mini_game_id);
}

void DynObjDesc::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read_string(name);
    in.read_string(id);
    read_dyn_obj_states(in, states);
    in.read(locked);
    in.read_string(key_name);
    in.read_string(mini_game_type);
    in.read_string(mini_game_id);
}

void write_dyn_obj_states(io::OStream& out, const DynObjStates& states) { detail::write_records(out, states); }

void read_dyn_obj_states(io::IStream& in, DynObjStates& states)
{
    detail::read_records(in, states, min_state_bytes);
}

void write_dyn_obj_descs(io::OStream& out, const DynObjDescs& descs) { detail::write_records(out, descs); }

void read_dyn_obj_descs(io::IStream& in, DynObjDescs& descs)
{
    // Read straight into the list: a description read whole sets every field, and one that fails
    // (or raises) is dropped, so no scratch record has to be copied in.
    descs.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return;
    descs.reserve(detail::reservable(in, count, min_desc_bytes));
    for (std::uint32_t i = 0; i < count; ++i) {
        DynObjDesc& desc = descs.emplace_back();
        try {
            desc.read(in);
        } catch (...) {
            descs.pop_back();
            throw;
        }
        if (!in.usable()) {
            descs.pop_back();
            return;
        }
    }
}

} // namespace velko::game::logic
