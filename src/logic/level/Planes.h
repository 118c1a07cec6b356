#pragma once
// The level's planes: layers of different widths that scroll horizontally at different speeds. The
// first (widest) plane follows the player's scrolling; the others follow in proportion to their own
// excess width over the screen (parallax). Object positions are points in their plane's coordinates.
#include <cstddef>
#include <memory>
#include <vector>

#include "base/ObjectStream.h"
#include "base/StringUtils.h"

namespace velko::game::logic {

// One layer: its top-left corner in window coordinates and its size. Saved as an object (shared by
// reference in the level's save).
class Plane : public io::Object {
public:
    using Point = math::Vector2;

    static constexpr unsigned char version = 0;

    Plane() = default;
    Plane(Point position, Point dimensions) : m_position(position), m_dimensions(dimensions) {}

    const Point& position() const { return m_position; }
    const Point& dimensions() const { return m_dimensions; }
    void set_position(Point position) { m_position = position; }
    void set_dimensions(Point dimensions) { m_dimensions = dimensions; }
    float x() const { return m_position.x; }
    float y() const { return m_position.y; }
    float width() const { return m_dimensions.x; }
    float height() const { return m_dimensions.y; }

    // Plane point to window point, and back (per axis, in float).
    Point to_screen(Point local) const { return Point{local.x + m_position.x, local.y + m_position.y}; }
    Point to_local(Point screen) const { return Point{screen.x - m_position.x, screen.y - m_position.y}; }

    // Field by field, as values (NaN never equal).
    bool operator==(const Plane& other) const
    {
        return m_position == other.m_position && m_dimensions == other.m_dimensions;
    }

    // Version byte, x, y, width, height (float32 each).
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

private:
    Point m_position;
    Point m_dimensions;
};

class Planes {
public:
    using PlanePtr = std::shared_ptr<Plane>;

    static constexpr unsigned char version = 0;
    // The screen width when the configuration gives none.
    static constexpr int default_screen_width = 1024;

    // The plane at the index; null at or past the end.
    PlanePtr at(std::size_t index) const { return index < m_planes.size() ? m_planes[index] : nullptr; }

    // Appends a plane; a null plane raises an error (every index must name a plane).
    void push_back(PlanePtr plane);
    void clear() { m_planes.clear(); }
    std::size_t size() const { return m_planes.size(); }
    bool empty() const { return m_planes.empty(); }
    const std::vector<PlanePtr>& planes() const { return m_planes; }
    std::vector<PlanePtr>::const_iterator begin() const { return m_planes.begin(); }
    std::vector<PlanePtr>::const_iterator end() const { return m_planes.end(); }

    // Scrolls the view by the amount (positive: the view moves right, the planes left) for the
    // configured screen width "screen/@lx".
    void scroll(float amount);
    // The same for a given screen width. The first plane stays within [screen_width - width, 0];
    // every other plane moves by its share of the first plane's movement. When the first plane is
    // exactly as wide as the screen, the others do not move.
    void scroll(float amount, float screen_width);

    // Version byte, count, then each plane as a shared object reference.
    void write(io::OStream& out) const;
    // Empties the list, then keeps the planes read before the first failure; a null plane read
    // fails the stream.
    void read(io::IStream& in);

private:
    std::vector<PlanePtr> m_planes;
};

} // namespace velko::game::logic
