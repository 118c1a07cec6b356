/*
 * Gives scene positions their equality and their versioned stream form, with write and read taking
 * the fields in one order.
 */
#include "logic/level/Position.h"

#include "base/Stream.h"

namespace velko::game::logic {

Position::Position(std::int32_t window, std::int32_t plane, Point pos, std::int32_t level, bool visible)
    : m_window(window), m_plane(plane), m_pos(pos), m_level(level), m_visible(visible)
{
}

bool Position::operator==(const Position& other) const
{
    // Both drawing records and the presentation name take part, so two positions at the same spot
    // still differ when they are drawn differently.
    return m_window == other.m_window && m_plane == other.m_plane && m_pos.x == other.m_pos.x &&
           m_pos.y == other.m_pos.y && m_level == other.m_level && m_visible == other.m_visible &&
           m_draw_params[0] == other.m_draw_params[0] && m_draw_params[1] == other.m_draw_params[1] &&
           m_presentation_name == other.m_presentation_name;
}

void Position::write(io::OStream& out) const
{
    out.write(version);
    out.write(m_window);
    out.write(m_plane);
    out.write(m_pos.x);
    out.write(m_pos.y);
    out.write(m_level);
    out.write(m_visible);
    for (const ObjDrawingParams& params : m_draw_params)
        params.write(out);
    out.write_string(m_presentation_name);
}

void Position::read(io::IStream& in)
{
    // Read aside: a failed read leaves this position as it was. Drawing records of older versions
    // keep the values they lack from this position's.
    Position read;
    read.m_draw_params = m_draw_params;
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read(read.m_window);
    in.read(read.m_plane);
    in.read(read.m_pos.x);
    in.read(read.m_pos.y);
    in.read(read.m_level);
    in.read(read.m_visible);
    for (ObjDrawingParams& params : read.m_draw_params)
        params.read(in);
    // A version 0 record ends after the drawing records; the copy's name was default-constructed,
    // so the position ends up with an empty name.
    if (stored_version != 0)
        in.read_string(read.m_presentation_name);
    // Nothing is adopted unless every field came through; a partly filled copy is dropped.
    if (in.usable())
        *this = std::move(read);
}

} // namespace velko::game::logic
