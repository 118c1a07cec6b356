/*
 * Keeps one marking place. A place has a single position, or one position per state of the dynamic
 * object it follows, plus its other fields. The position method picks the entry for the followed
 * object's current state in the game and falls back to the first entry on any mismatch. Places
 * stream as a version byte and then their fields, and older versions read fewer trailing fields.
 * Lists and vectors of places go through the shared record helpers.
 */
#include "logic/level/Place.h"

#include "base/Error.h"
#include "base/Stream.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

Place::Place(std::int32_t id, const Position& position) : m_id(id), m_positions{position} {}

// Every state starts at the same position.
Place::Place(std::int32_t id, const std::string& dyn_obj_name, std::size_t states, const Position& position)
    : m_id(id), m_dyn_obj_name(dyn_obj_name), m_positions(states, position)
{
}

bool Place::operator==(const Place& other) const
{
    return m_id == other.m_id && m_dyn_obj_name == other.m_dyn_obj_name && m_obj_name == other.m_obj_name &&
           m_light_on == other.m_light_on && m_title == other.m_title && m_offset.x == other.m_offset.x &&
           m_offset.y == other.m_offset.y && m_keys == other.m_keys && m_positions == other.m_positions &&
           m_index == other.m_index && m_flag1 == other.m_flag1 && m_flag2 == other.m_flag2;
}

void Place::follow_dyn_obj(const std::string& name, std::size_t states)
{
    EXPECT(!m_positions.empty());
    if (m_dyn_obj_name != name)
        m_dyn_obj_name = name;
    // Existing entries stay, new states copy the first one, and surplus entries are dropped. For
    // example, 2 positions and 4 states give positions 2 and 3 as copies of position 0, while 4
    // positions and 2 states drop the last two.
    const Position first = m_positions.empty() ? Position() : m_positions.front();
    m_positions.resize(states, first);
}

void Place::unfollow_dyn_obj()
{
    EXPECT(!m_positions.empty());
    m_dyn_obj_name.clear();
    // The old first position is not kept either: the place is left with a single default position.
    m_positions.assign(1, Position());
}

void Place::set_dyn_obj(const DynamicObj* obj)
{
    // An object makes the place follow its id with one position per state; a null object makes the
    // place stand alone.
    if (obj != nullptr)
        follow_dyn_obj(obj->id(), obj->states().size());
    else
        unfollow_dyn_obj();
}

Position Place::position(const Game& game) const
{
    if (m_positions.empty()) {
        expect_failed("!m_positions.empty()");
        return Position();
    }
    if (m_dyn_obj_name.empty())
        return m_positions.front();
    // If the game no longer finds the followed object, the place falls back to its first position.
    const auto obj = game.find_dyn_obj(m_dyn_obj_name).lock();
    if (!obj) {
        expect_failed("dyn_obj of place");
        return m_positions.front();
    }
    // The object's current state index picks the position. With 3 positions, state 2 gives
    // position 2, while state 3 or -1 falls back to the first.
    const std::int32_t index = obj->status().index;
    if (index < 0 || static_cast<std::size_t>(index) >= m_positions.size()) {
        expect_failed("dyn_obj state of place");
        return m_positions.front();
    }
    return m_positions[static_cast<std::size_t>(index)];
}

void Place::write(io::OStream& out) const
{
    out.write(version);
    out.write_string(m_dyn_obj_name);
    detail::write_records(out, m_positions);
    out.write_string(m_obj_name);
    out.write_string(m_title);
    out.write(m_offset.x);
    out.write(m_offset.y);
    m_keys.write(out);
    out.write(m_light_on);
    out.write(m_index);
    out.write(m_flag1);
    out.write(m_flag2);
    out.write(m_id);
}

void Place::read(io::IStream& in)
{
    // Read aside, from the defaults: what an older version lacks keeps them, and a failed read
    // leaves this place as it was.
    Place read;
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read_string(read.m_dyn_obj_name);
    detail::read_records(in, read.m_positions, Position::min_stream_bytes);
    in.read_string(read.m_obj_name);
    in.read_string(read.m_title);
    in.read(read.m_offset.x);
    in.read(read.m_offset.y);
    read.m_keys.read(in);
    // Fields are read only from these versions on: light_on from 1, index from 2, the flags from 3
    // and the id from 4. A version-0 place keeps the defaults for all of them, which is why
    // read_marking later repairs clashing ids.
    if (stored_version >= 1)
        in.read(read.m_light_on);
    if (stored_version >= 2)
        in.read(read.m_index);
    if (stored_version >= 3) {
        in.read(read.m_flag1);
        in.read(read.m_flag2);
    }
    if (stored_version >= 4)
        in.read(read.m_id);
    if (in.usable())
        *this = std::move(read);
}

// Lists and vectors of places are written by the same helper, so a marking written from either
// container reads into either.
void write_places(io::OStream& out, const std::list<Place>& places)
{
    detail::write_records(out, places);
}

void read_places(io::IStream& in, std::list<Place>& places)
{
    detail::read_records(in, places, Place::min_stream_bytes);
}

void write_places(io::OStream& out, const std::vector<Place>& places)
{
    detail::write_records(out, places);
}

void read_places(io::IStream& in, std::vector<Place>& places)
{
    detail::read_records(in, places, Place::min_stream_bytes);
}

} // namespace velko::game::logic
