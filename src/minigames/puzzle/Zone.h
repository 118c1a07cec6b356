#pragma once
// Areas of the screen that pieces are scattered over: a rectangle, and a union of areas that picks
// a random point weighted by the areas of its parts. Random draws come from the C runtime's
// generator, so that a seeded run scatters the same way every time. Zones go into object streams,
// each class putting a version byte before its fields; the parts of a union are shared references,
// so a part stored twice comes back as one object.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ObjectStream.h"
#include "base/Point2.h"

namespace velko::puzzle {

class Zone : public io::Object {
public:
    ~Zone() override = default;

    virtual bool contains(float x, float y) const = 0;
    // The distance from the centre that encloses the zone.
    virtual float radius() const = 0;
    virtual float area() const = 0;
    virtual math::Point2<float> random_point() const = 0;
    virtual math::Point2<float> center() const = 0;

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
};

class ZoneBox : public Zone {
public:
    ZoneBox() = default;
    ZoneBox(float left, float top, float right, float bottom) : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
    }

    // Left and top edges inside, right and bottom edges outside.
    bool contains(float x, float y) const override;
    float radius() const override;
    float area() const override;
    // Draws y's number first, then x's; a draw of 32767 lands on the right or bottom edge.
    math::Point2<float> random_point() const override;
    math::Point2<float> center() const override;

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    float left() const { return m_left; }
    float top() const { return m_top; }
    float right() const { return m_right; }
    float bottom() const { return m_bottom; }

private:
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
};

class ZoneCompound : public Zone {
public:
    // A child stands for an area: a null child is refused (nothing changes).
    void add(std::shared_ptr<Zone> child);

    bool contains(float x, float y) const override;
    float radius() const override { return m_radius; }
    float area() const override { return m_area; }
    // The point of random_child, or the centre when there is none.
    math::Point2<float> random_point() const override;
    math::Point2<float> center() const override { return m_center; }

    // One draw; each child is chosen with a chance in proportion to its area. None for an empty
    // compound; children whose areas are all 0 give the first. Virtual: a union of another game
    // may weigh its draw in its own order.
    virtual std::shared_ptr<Zone> random_child() const;

    // A child that does not read (a class this program does not know) fails the stream, and the
    // compound keeps what it held.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    const std::vector<std::shared_ptr<Zone>>& children() const { return m_children; }

private:
    std::vector<std::shared_ptr<Zone>> m_children;
    float m_area = 0.0f;
    math::Point2<float> m_center;
    float m_radius = 0.0f;
};

// The strips of the screen around a picture at (x, y) of the size given: above, below, left and
// right of it.
ZoneCompound strips_around(float x, float y, float width, float height, float screen_width, float screen_height);
// Where a piece of the size given is scattered: a point of a strip drawn by area, the strip shrunk so
// that the piece fits (a piece larger than the strip lands at its left or top); the zones' centre
// when no strip is drawn.
math::Point2<std::int32_t> scatter_position(const ZoneCompound& zones, float piece_width, float piece_height);

// 1 / 32767 as a float: a draw of the C runtime's generator as a fraction, where 32767 gives 1.
inline constexpr float rand_fraction = 3.0518509e-5f;

} // namespace velko::puzzle
