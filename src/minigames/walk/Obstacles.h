#pragma once
// The walls inflated by a figure's radius: each wall becomes a capsule of two straight edges and
// two end circles, which the figure's centre must stay out of. An obstacle met by a move tells how
// the figure slides on from the contact towards its target.
#include <memory>

#include "minigames/walk/Geometry.h"
#include "minigames/walk/Paths.h"

namespace velko::walk {

class Obstacle {
public:
    enum Kind { segment = 0, circle = 1 };

    // The slide from a contact: the path, and whether it ends the move (false: once there, the
    // figure heads for its target again).
    struct Slide {
        std::shared_ptr<Path> path;
        bool final = false;
    };

    virtual ~Obstacle() = default;
    int kind() const { return m_kind; }

    virtual Slide slide(const Point& contact, const Point& target, float radius) const = 0;
    virtual Box box(float depth) const = 0;

protected:
    explicit Obstacle(int kind) : m_kind(kind) {}

private:
    int m_kind;
};

// The strip of the given depth behind the segment, the normal pointing out of it.
class ObstacleSegment final : public Obstacle {
public:
    ObstacleSegment(const WallSegment& segment, const Point& normal);

    const WallSegment& segment() const { return m_segment; }
    Point normal() const { return m_normal; }

    // Along the edge to the point nearest the target; final unless that point is an end.
    Slide slide(const Point& contact, const Point& target, float radius) const override;
    // The edge's box and that of its back edge.
    Box box(float depth) const override;

    // Whether the path's move heads into the strip.
    bool faces(const Path& path) const;
    // Whether the point lies inside the strip, clear of its sides by a thousandth.
    bool holds_point(const Point& p, float depth) const;

private:
    WallSegment m_segment;
    Point m_normal;
};

class ObstacleCircle final : public Obstacle {
public:
    ObstacleCircle(const Point& centre, float radius);

    const Circle& circle() const { return m_circle; }

    // Round the rim towards the target: to the target's foot on the rim when the target is inside
    // (final), else to where the figure can leave the circle for the target (not final).
    Slide slide(const Point& contact, const Point& target, float radius) const override;
    Box box(float depth) const override;

private:
    Circle m_circle;
};

} // namespace velko::walk
