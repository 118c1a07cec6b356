#pragma once
// Plane geometry of the walking game in float pixels of the game area: vector arithmetic on float
// points, boxes, the crossing and closest-point tests of segments, and the points where lines and
// segments meet circles. Every function computes in float, in a fixed order.
#include <cmath>
#include <vector>

#include "base/StringUtils.h"

namespace velko::walk {

using Point = math::Vector2;

inline Point operator*(const Point& v, float k) { return {v.x * k, v.y * k}; }
inline Point operator/(const Point& v, float k) { return {v.x / k, v.y / k}; }
inline Point operator-(const Point& v) { return {-v.x, -v.y}; }
inline float dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }
inline float cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }
inline float length_squared(const Point& v) { return dot(v, v); }
inline float length(const Point& v) { return std::sqrt(length_squared(v)); }

// {min x, min y, max x, max y}.
struct Box {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

// The smallest box holding both.
Box unite(const Box& a, const Box& b);
// Both boxes share more than an edge.
bool overlap_strictly(const Box& a, const Box& b);

// A wall: the two ends of a line segment.
struct WallSegment {
    Point a;
    Point b;

    friend bool operator==(const WallSegment&, const WallSegment&) = default;
};

struct Circle {
    Point centre;
    float radius = 0.0f;
};

// Whether the two segments cross, their ends included. Segments of equal slope (as float quotients;
// two vertical segments count as equal) never do, even when they overlap.
bool segments_intersect(const WallSegment& p, const WallSegment& q);
// The ends' box, grown by one pixel to the right and down.
Box segment_box(const WallSegment& s);
Point closest_point_on_segment(const Point& p, const WallSegment& s);
Point project_on_line(const Point& p, const Point& origin, const Point& direction);
// The points where the line meets the circle, in the line's direction: none, the touching point,
// or two.
std::vector<Point> line_circle_points(const Circle& circle, const Point& origin, const Point& direction);
// Those of the segment's line lying on the segment, within tolerance beyond its ends.
std::vector<Point> segment_circle_points(const Circle& circle, const WallSegment& s, float tolerance);
// The two points from which a figure at t heading round the circle leaves it for t: none when t is
// inside, t itself when on the rim.
std::vector<Point> circle_touch_points(const Circle& circle, const Point& t);
// Whether the offset lies on a circle of the radius, within epsilon.
bool equal_with_epsilon(const Point& v, float radius, float epsilon);
// The crossing of the line through p along d with the line through q along e; false for parallel
// lines.
bool intersect_lines(const Point& p, const Point& d, const Point& q, const Point& e, Point& crossing);

} // namespace velko::walk
