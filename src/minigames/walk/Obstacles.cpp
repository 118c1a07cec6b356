#include "minigames/walk/Obstacles.h"

#include <cmath>
#include <vector>

#include "base/Error.h"

namespace velko::walk {

namespace {

// A figure that goes nowhere on the circle.
Obstacle::Slide stay_on(const Circle& circle, const Point& p, bool final)
{
    return {std::make_shared<PathCircleArc>(circle, p, p, Point{1.0f, 0.0f}), final};
}

// The arc from p to q turning towards q.
Obstacle::Slide turn_to(const Circle& circle, const Point& p, const Point& q, bool final)
{
    const Point f = p - circle.centre;
    Point direction{f.y, -f.x};
    if (dot(direction, q - p) < 0.0f)
        direction = -direction;
    return {std::make_shared<PathCircleArc>(circle, p, q, direction), final};
}

} // namespace

ObstacleSegment::ObstacleSegment(const WallSegment& segment, const Point& normal)
    : Obstacle(Obstacle::segment), m_segment(segment), m_normal(normal)
{
}

Obstacle::Slide ObstacleSegment::slide(const Point& contact, const Point& target, float) const
{
    const Point q = closest_point_on_segment(target, m_segment);
    const bool final = q != m_segment.a && q != m_segment.b;
    return {std::make_shared<PathSegment>(contact, q, m_segment), final};
}

Box ObstacleSegment::box(float depth) const
{
    const Point back = m_normal * -depth;
    return unite(segment_box(m_segment), segment_box(WallSegment{m_segment.a + back, m_segment.b + back}));
}

bool ObstacleSegment::faces(const Path& path) const
{
    const Point d = path.v1() - path.v0();
    const Point s = m_segment.b - m_segment.a;
    const float inward = dot(d, m_normal);
    if (inward < -0.001f)
        return true;
    // A move nearly along a long edge still faces it when it leans inwards.
    return length_squared(s) / std::fabs(dot(d, s)) * inward < -0.1f;
}

bool ObstacleSegment::holds_point(const Point& p, float depth) const
{
    const Point along = m_segment.b - m_segment.a;
    const float o = dot(m_segment.a - p, m_normal);
    const float y = dot(p - m_segment.a, along);
    const float span = length(along);
    return 0.001f < o && o < depth - 0.001f && 0.001f * span < y && y < length_squared(along) - 0.001f * span;
}

ObstacleCircle::ObstacleCircle(const Point& centre, float radius) : Obstacle(Obstacle::circle), m_circle{centre, radius}
{
}

Obstacle::Slide ObstacleCircle::slide(const Point& p, const Point& t, float) const
{
    const Point& c = m_circle.centre;
    const float r = m_circle.radius;
    const float target_distance = length_squared(t - c);
    if (target_distance <= 1e-6f)
        return stay_on(m_circle, p, true);
    const float rim = r + 0.00001f;
    if (rim * rim >= target_distance) {
        // The target is inside the circle or on it: go round to its foot on the rim.
        const Point q = c + (t - c) * r / std::sqrt(target_distance);
        if (length_squared(q - p) <= 1e-6f)
            return stay_on(m_circle, p, true);
        return turn_to(m_circle, p, q, true);
    }

    const std::vector<Point> exits = circle_touch_points(m_circle, t);
    if (exits.size() != 2) {
        expect_failed("n == 2");
        return stay_on(m_circle, p, false);
    }
    const Point& x1 = exits[0];
    const Point& x2 = exits[1];
    if (length_squared(t - p) > length_squared(t - x1)) {
        // Both lie as far from the target: leave on the contact's side, round the shorter arc.
        const Point x = length_squared(x2 - p) < length_squared(x1 - p) ? x2 : x1;
        if (length_squared(x - p) <= 1e-6f)
            return stay_on(m_circle, p, false);
        return turn_to(m_circle, p, x, false);
    }
    return stay_on(m_circle, p, false);
}

Box ObstacleCircle::box(float) const
{
    const Point& c = m_circle.centre;
    const float r = m_circle.radius;
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}

} // namespace velko::walk
