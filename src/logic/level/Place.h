#pragma once
// One marked spot of a level: its id, the object reserved for it, flags, keys, and one position
// per state of the dynamic object it follows (a single position for a fixed place).
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/level/Position.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class DynamicObj;
class Game;

class Place {
public:
    static constexpr unsigned char version = 4;
    // The fewest bytes a stored place takes (oldest version, empty strings and lists).
    static constexpr std::size_t min_stream_bytes = 30;

    // No positions: give it one before use.
    Place() = default;
    // A fixed place with one copy of the position.
    Place(std::int32_t id, const Position& position);
    // A place following the named dynamic object: one copy of the position per state.
    Place(std::int32_t id, const std::string& dyn_obj_name, std::size_t states, const Position& position);

    bool operator==(const Place& other) const;
    bool operator!=(const Place& other) const { return !(*this == other); }

    std::int32_t id() const { return m_id; }
    void set_id(std::int32_t id) { m_id = id; }
    const std::string& dyn_obj_name() const { return m_dyn_obj_name; }
    const std::string& obj_name() const { return m_obj_name; }
    void set_obj_name(const std::string& name) { m_obj_name = name; }
    bool light_on() const { return m_light_on; }
    void set_light_on(bool on) { m_light_on = on; }
    const std::string& title() const { return m_title; }
    void set_title(const std::string& title) { m_title = title; }
    const math::Vector2& offset() const { return m_offset; }
    void set_offset(math::Vector2 offset) { m_offset = offset; }
    const KeysSet& keys() const { return m_keys; }
    KeysSet& keys() { return m_keys; }
    const std::vector<Position>& positions() const { return m_positions; }
    std::vector<Position>& positions() { return m_positions; }
    std::int32_t index() const { return m_index; }
    void set_index(std::int32_t index) { m_index = index; }
    bool flag1() const { return m_flag1; }
    void set_flag1(bool flag) { m_flag1 = flag; }
    // Read by the object selection of the play modes.
    bool flag2() const { return m_flag2; }
    void set_flag2(bool flag) { m_flag2 = flag; }

    // Ties the place to a dynamic object of that name and number of states: one position per
    // state, new ones copies of the first. Needs a position (asserted; without one the states get
    // default positions, so that every state still has one).
    void follow_dyn_obj(const std::string& name, std::size_t states);
    // Unties it: no name and one default position.
    void unfollow_dyn_obj();
    // Ties the place to the object (its id, one position per state), or with null unties it.
    void set_dyn_obj(const DynamicObj* obj);
    // The position in force: the first for a fixed place; for a following place the one of its
    // object's current state. When the game lacks that object (or the state has no position), the
    // first position, logged; a place without positions gives a default one, logged.
    Position position(const Game& game) const;

    // Version 4; older versions give the fields they lack their defaults.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

private:
    std::int32_t m_id = -1;
    std::string m_dyn_obj_name;
    std::string m_obj_name;
    bool m_light_on = false;
    std::string m_title;
    math::Vector2 m_offset{};
    KeysSet m_keys;
    std::vector<Position> m_positions;
    std::int32_t m_index = 0;
    bool m_flag1 = true;
    bool m_flag2 = true;
};

// Lists of places in the container form (int32 count, the marker -2 accepted on reading); a read
// stops at the last complete place.
void write_places(io::OStream& out, const std::list<Place>& places);
void read_places(io::IStream& in, std::list<Place>& places);
void write_places(io::OStream& out, const std::vector<Place>& places);
void read_places(io::IStream& in, std::vector<Place>& places);

} // namespace velko::game::logic
