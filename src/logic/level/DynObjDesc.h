#pragma once
// What the level description says about one dynamic object in one window: its data name, id,
// states (picture, position, movement) and what unlocks it. Plain values: the marking keeps two
// lists of them side by side and compares them to notice a changed description.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logic/objects/Movement.h"
#include "logic/level/Position.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

struct DynObjState {
    static constexpr unsigned char version = 0;

    std::string file_name;
    Position position;
    bool separate_window = false;
    Movement movement;

    bool operator==(const DynObjState& other) const;
    bool operator!=(const DynObjState& other) const { return !(*this == other); }

    // Version byte (read and ignored), file name, position, separate-window flag, movement.
    void write(io::OStream& out) const;
    void read(io::IStream& in);
};

struct DynObjDesc {
    static constexpr unsigned char version = 0;

    std::string name;  // the object data's name; empty when the element names none
    std::string id;
    std::vector<DynObjState> states;
    bool locked = false;
    std::string key_name;
    std::string mini_game_type;
    std::string mini_game_id;

    bool operator==(const DynObjDesc& other) const;
    bool operator!=(const DynObjDesc& other) const { return !(*this == other); }

    // Version byte (read and ignored), name, id, states, locked, key name, mini-game type and id.
    void write(io::OStream& out) const;
    void read(io::IStream& in);
};

using DynObjDescs = std::vector<DynObjDesc>;
using DynObjStates = std::vector<DynObjState>;

// Lists in the container form: a count (the marker -2 accepted on reading), then each record. A
// read empties the list first and keeps the records read before the first failure; a write stops
// once the stream has failed.
void write_dyn_obj_states(io::OStream& out, const DynObjStates& states);
void read_dyn_obj_states(io::IStream& in, DynObjStates& states);
void write_dyn_obj_descs(io::OStream& out, const DynObjDescs& descs);
void read_dyn_obj_descs(io::IStream& in, DynObjDescs& descs);

} // namespace velko::game::logic
