#pragma once
// The moves of a walking figure: straight path segments and arcs round a circle. Each is clipped in
// place against the inflated obstacles of the walls: running into one moves its end back to the
// first point of contact. Paths are copied through their factories, so that a check on a copy never
// changes the caller's path.
#include <memory>
#include <vector>

#include "minigames/walk/Geometry.h"

namespace velko::walk {

class Obstacle;
class ObstacleCircle;
class ObstacleSegment;

class Path {
public:
    virtual ~Path() = default;

    virtual Point v0() const = 0;
    virtual Point v1() const = 0;
    virtual Box box() const = 0;
    // Both clip the path at its first contact with the obstacle (of the figure radius depth) and
    // tell whether they did.
    virtual bool intersect_circle(const ObstacleCircle& obstacle, float depth) = 0;
    virtual bool intersect_segment(const ObstacleSegment& obstacle, float depth) = 0;

    // By the obstacle's kind; an unknown kind is logged and counts as a contact.
    static bool intersect(Path& path, const Obstacle& obstacle, float depth);
    // Shorter than a thousandth of a pixel.
    static bool is_degenerate(const Path& path);
    // Whether a copy of the path clipped by the obstacle still goes somewhere.
    static bool still_free(const Obstacle& obstacle, const Path& path, float depth);

protected:
    Path() = default;
    Path(const Path&) = default;
    Path& operator=(const Path&) = default;
};

// A copy through the factory of the path's class (in the graph copy in progress, when there is one).
std::unique_ptr<Path> clone_path(const Path& path);

// A straight move from start to end. Line crossings use the carrier's line: the move itself, or for
// a slide along a wall's inflated edge that edge.
class PathSegment final : public Path {
public:
    PathSegment() = default;
    // Carried by itself.
    PathSegment(const Point& start, const Point& end);
    PathSegment(const Point& start, const Point& end, const WallSegment& carrier);

    Point v0() const override { return m_start; }
    Point v1() const override { return m_end; }
    Box box() const override;
    bool intersect_circle(const ObstacleCircle& obstacle, float depth) override;
    bool intersect_segment(const ObstacleSegment& obstacle, float depth) override;

    const WallSegment& carrier() const { return m_carrier; }

private:
    Point m_start;
    Point m_end;
    WallSegment m_carrier;
};

// A turn round a circle from start to end, both on the rim; the direction is the tangent at the start
// and gives the turning sense (counter-clockwise when cross(start - centre, direction) > 0).
class PathCircleArc final : public Path {
public:
    PathCircleArc() = default;
    PathCircleArc(const Circle& circle, const Point& start, const Point& end, const Point& direction);

    Point v0() const override { return m_start; }
    Point v1() const override { return m_end; }
    // The whole circle's.
    Box box() const override;
    // Arcs meet only straight obstacles: a circle is no contact (a crossing rim is logged).
    bool intersect_circle(const ObstacleCircle& obstacle, float depth) override;
    bool intersect_segment(const ObstacleSegment& obstacle, float depth) override;

    const Circle& circle() const { return m_circle; }
    Point direction() const { return m_direction; }

private:
    Circle m_circle;
    Point m_start;
    Point m_end;
    Point m_direction;
};

// The arc of a circle from v0 to v1 (offsets from the centre) turning in the sense of the direction.
class ArcInterval {
public:
    // Offsets off the rim are brought onto it (logged when that fails).
    ArcInterval(const Circle& circle, const Point& v0, const Point& v1, const Point& direction);

    const Circle& circle() const { return m_circle; }
    Point v0() const { return m_v0; }
    Point v1() const { return m_v1; }
    Point direction() const { return m_direction; }
    void set_v1(const Point& v1) { m_v1 = v1; }

    bool is_empty() const;
    bool counter_clockwise() const;
    // Whether the offset lies on the arc: its start does, its end does not.
    bool contains(const Point& v) const;
    // Maps the offsets and the direction through the rows a and b: (x, y) -> (dot((x, y), a),
    // dot((x, y), b)).
    void transform(const Point& a, const Point& b);

private:
    Circle m_circle;
    Point m_v0;
    Point m_v1;
    Point m_direction;
};

// The arcs of the circle of radius r about the origin on its side x <= 0 that lie in the strip
// t0 <= x <= t1, u - depth <= y <= u, appended counter-clockwise.
void strip_intervals(std::vector<ArcInterval>& list, float r, float t0, float t1, float u, float depth);

} // namespace velko::walk
