/*
 * Builds a placement either from a place for a given window or from its separate fields, compares
 * placements field by field, and streams them. Write and read use the same field order, with the
 * positions as a counted list of records. Read collects everything into a local placement and
 * replaces this one only if the stream is still usable after the last field, so a truncated record
 * leaves the old values.
 */
#include "logic/level/ObjPlacement.h"

#include "base/Stream.h"
#include "logic/level/Place.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

// The placement's position is the place's first position, or a default one when the place has
// none.
ObjPlacement::ObjPlacement(const std::string& obj_name_, const Place& place, std::int32_t window)
    : obj_name(obj_name_), title(place.title()), offset(place.offset()),
      position(place.positions().empty() ? Position() : place.positions().front()),
      dyn_obj_name(place.dyn_obj_name()), positions(place.positions()), light_on(place.light_on()),
      index(place.index())
{
    // Overrides whatever window the place's positions carried, so the single position and every
    // copied one name the window given.
    position.set_window(window);
    for (Position& each : positions)
        each.set_window(window);
}

ObjPlacement::ObjPlacement(std::string obj_name_, std::string title_, math::Vector2 offset_,
                           const Position& position_, std::string dyn_obj_name_, std::vector<Position> positions_,
                           bool light_on_, std::int32_t index_)
    : obj_name(std::move(obj_name_)), title(std::move(title_)), offset(offset_), position(position_),
      dyn_obj_name(std::move(dyn_obj_name_)), positions(std::move(positions_)), light_on(light_on_),
      index(index_)
{
}

bool ObjPlacement::operator==(const ObjPlacement& other) const
{
    return obj_name == other.obj_name && title == other.title && offset.x == other.offset.x &&
           offset.y == other.offset.y && position == other.position && dyn_obj_name == other.dyn_obj_name &&
           positions == other.positions && light_on == other.light_on && index == other.index;
}

void ObjPlacement::write(io::OStream& out) const
{
    out.write(version);
    out.write_string(obj_name);
    out.write_string(title);
    out.write(offset.x);
    out.write(offset.y);
    position.write(out);
    out.write_string(dyn_obj_name);
    detail::write_records(out, positions);
    out.write(light_on);
    out.write(index);
}

void ObjPlacement::read(io::IStream& in)
{
    ObjPlacement read;
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read_string(read.obj_name);
    in.read_string(read.title);
    in.read(read.offset.x);
    in.read(read.offset.y);
    read.position.read(in);
    in.read_string(read.dyn_obj_name);
    detail::read_records(in, read.positions, Position::min_stream_bytes);
    in.read(read.light_on);
    in.read(read.index);
    // One check after all the fields: the local copy is taken only when the stream is still usable
    // after the last field.
    if (in.usable())
        *this = std::move(read);
}

} // namespace velko::game::logic
