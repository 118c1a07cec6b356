#pragma once
// Where a body stands on a scene: window, plane, anchor point, stacking level, visibility, two
// drawing records and the presentation shown there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/StringUtils.h"
#include "logic/catalogue/ObjDrawingParams.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class Position {
public:
    using Point = math::Vector2;
    using DrawParams = std::array<ObjDrawingParams, 2>;

    static constexpr unsigned char version = 1;
    // The fewest bytes a stored position takes: version 0, two drawing records of 74 bytes.
    static constexpr std::size_t min_stream_bytes = 22 + 2 * 74;

    Position() = default;
    // Default drawing records and an empty presentation name.
    Position(std::int32_t window, std::int32_t plane, Point pos, std::int32_t level, bool visible);

    // Field by field; float coordinates compare as floats (NaN never equals).
    bool operator==(const Position& other) const;
    bool operator!=(const Position& other) const { return !(*this == other); }

    std::int32_t window() const { return m_window; }
    void set_window(std::int32_t window) { m_window = window; }
    std::int32_t plane() const { return m_plane; }
    void set_plane(std::int32_t plane) { m_plane = plane; }
    const Point& pos() const { return m_pos; }
    void set_pos(Point pos) { m_pos = pos; }
    std::int32_t level() const { return m_level; }
    void set_level(std::int32_t level) { m_level = level; }
    bool visible() const { return m_visible; }
    void set_visible(bool visible) { m_visible = visible; }

    // Record 0 draws the picture (and receives its size and pivot on loading); record 1 draws its
    // shadow.
    const DrawParams& draw_params() const { return m_draw_params; }
    DrawParams& draw_params() { return m_draw_params; }
    const ObjDrawingParams& draw_params(int index) const { return m_draw_params[static_cast<std::size_t>(index)]; }
    ObjDrawingParams& draw_params(int index) { return m_draw_params[static_cast<std::size_t>(index)]; }

    const std::string& presentation_name() const { return m_presentation_name; }
    void set_presentation_name(const std::string& name) { m_presentation_name = name; }

    // Version 1; version 0 carries no presentation name.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

private:
    std::int32_t m_window = 0;
    std::int32_t m_plane = -1;
    Point m_pos{};
    std::int32_t m_level = 0;
    bool m_visible = false;
    DrawParams m_draw_params{};
    std::string m_presentation_name;
};

} // namespace velko::game::logic
