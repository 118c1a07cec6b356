/*
 * Implements the plane tests in closed form with no iteration. Segments cross when both
 * parameters, solved over one cross-product denominator, lie in 0..1. Closest points and
 * projections compare dot products with the squared length. Circle meetings start from the foot of
 * the perpendicular dropped from the centre.
 */
#include "minigames/walk/Geometry.h"

#include <algorithm>

namespace velko::walk {

Box unite(const Box& a, const Box& b)
{
    return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
            std::max(a.max_y, b.max_y)};
}

bool overlap_strictly(const Box& a, const Box& b)
{
    return a.min_x < b.max_x && a.max_x > b.min_x && a.min_y < b.max_y && a.max_y > b.min_y;
}

namespace {

bool equal_slopes(const WallSegment& p, const WallSegment& q)
{
    const bool p_vertical = p.a.x == p.b.x;
    const bool q_vertical = q.a.x == q.b.x;
    // Vertical lines are tested first, so the slope quotients below never divide by a zero run;
    // the quotients are then compared exactly.
    if (p_vertical || q_vertical)
        return p_vertical == q_vertical;
    return (p.a.y - p.b.y) / (p.a.x - p.b.x) == (q.a.y - q.b.y) / (q.a.x - q.b.x);
}

} // namespace

bool segments_intersect(const WallSegment& p, const WallSegment& q)
{
    if (equal_slopes(p, q))
        return false;
    const Point dp = p.b - p.a;
    const Point dq = q.b - q.a;
    const Point e = p.a - q.a;
    // den is cross(dp, dq), t the parameter along p and u the one along q: for p (0,0)-(2,2) and q
    // (0,2)-(2,0), den is -8, t = -4 / -8 = 0.5 and u = 0.5, the crossing (1,1).
    const float den = dp.x * dq.y - dp.y * dq.x;
    const float t = (dq.x * e.y - dq.y * e.x) / den;
    const float u = (dp.x * e.y - dp.y * e.x) / den;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

Box segment_box(const WallSegment& s)
{
    return {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x) + 1.0f,
            std::max(s.a.y, s.b.y) + 1.0f};
}

Point closest_point_on_segment(const Point& p, const WallSegment& s)
{
    const Point d = s.b - s.a;
    // c is the projection scaled by the squared length and is compared with that length before any
    // division: p (1,3) on (0,0)-(4,0) gives c 4 of 16, the point (1,0).
    const float c = dot(d, p - s.a);
    if (c <= 0.0f)
        return s.a;
    const float squared = length_squared(d);
    if (c >= squared)
        return s.b;
    return s.a + d * (c / squared);
}

Point project_on_line(const Point& p, const Point& origin, const Point& direction)
{
    return origin + direction * (dot(p - origin, direction) / length_squared(direction));
}

std::vector<Point> line_circle_points(const Circle& circle, const Point& origin, const Point& direction)
{
    // f is the foot of the perpendicular from the centre, s its squared distance and h half the
    // chord: centre (0,0), radius 5 and a line through (-10,3) along (1,0) give f (0,3), s 9, h 4
    // and the points (-4,3), (4,3).
    const Point f = project_on_line(circle.centre, origin, direction);
    const float s = length_squared(circle.centre - f);
    const float r2 = circle.radius * circle.radius;
    if (s > r2)
        return {};
    if (s == r2)
        return {f};
    const float h = std::sqrt(r2 - s);
    const Point u = direction / length(direction);
    return {f - u * h, f + u * h};
}

std::vector<Point> segment_circle_points(const Circle& circle, const WallSegment& s, float tolerance)
{
    const std::vector<Point> points = line_circle_points(circle, s.a, s.b - s.a);
    const Point d = s.b - s.a;
    const float squared = length_squared(d);
    const auto on_segment = [&](const Point& x) {
        const float c = dot(d, x - s.a);
        // c is scaled by the segment's length, so the tolerance is measured in those units; it is
        // a distance in pixels only for a segment one pixel long.
        return -tolerance <= c && c <= squared + tolerance;
    };
    std::vector<Point> kept;
    for (const Point& x : points) {
        if (on_segment(x))
            kept.push_back(x);
    }
    return kept;
}

std::vector<Point> circle_touch_points(const Circle& circle, const Point& t)
{
    const float r = circle.radius;
    const Point to_centre = circle.centre - t;
    const float d = length(to_centre);
    if (d < r)
        return {};
    if (d * d == r * r)
        return {t};
    const float l = std::sqrt(d * d - r * r);
    const Point u = to_centre / d;
    const Point m = t + u * ((d + l - r) / 2.0f);
    const float h = r * l / d;
    return {m + Point{-u.y, u.x} * h, m + Point{u.y, -u.x} * h};
}

bool equal_with_epsilon(const Point& v, float radius, float epsilon)
{
    // Squares are compared so that no root is taken.
    const float squared = length_squared(v);
    const float low = radius - epsilon;
    const float high = radius + epsilon;
    return low * low <= squared && squared <= high * high;
}

bool intersect_lines(const Point& p, const Point& d, const Point& q, const Point& e, Point& crossing)
{
    return math::intersect_lines(math::Line2{p, d}, math::Line2{q, e}, crossing);
}

} // namespace velko::walk
