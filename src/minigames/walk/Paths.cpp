/*
 * Clips the walking figure's moves against the inflated walls by shortening each path's end in
 * place. Path::intersect picks the clipping by the obstacle's kind, and still_free runs it on a
 * factory copy to ask whether any move remains. A straight move meets circles through their chord
 * points and edges through line crossings. An arc meets an edge through the circle's blocked arcs:
 * strip_intervals builds them in the strip's frame, they are turned into the game's frame as
 * ArcIntervals, and the arc is cut at the first one it runs into.
 */
#include "minigames/walk/Paths.h"

#include <cmath>

#include "base/Error.h"
#include "base/Factory.h"
#include "minigames/walk/Obstacles.h"

namespace velko::walk {

namespace {

// Each path class is registered under its class name to be created and copied, which clone_path
// relies on.
Factory<PathSegment, factory_creates | factory_copies> s_segment_factory("class velko::walk::PathSegment");
Factory<PathCircleArc, factory_creates | factory_copies> s_arc_factory("class velko::walk::PathCircleArc");

// One tolerance for an offset lying on the rim, shared by onto_rim, the arc-end check and the
// ArcInterval checks.
constexpr float rim_epsilon = 0.00001f;

// The offset brought onto the rim when it is off it.
Point onto_rim(const Point& v, float radius)
{
    // Offsets already within epsilon are kept; others are scaled by radius over length, so (3,4)
    // with radius 10 becomes (6,8).
    if (equal_with_epsilon(v, radius, rim_epsilon))
        return v;
    return v * (radius / length(v));
}

} // namespace

// ---- Path ----------------------------------------------------------------------------------------

bool Path::intersect(Path& path, const Obstacle& obstacle, float depth)
{
    // The casts hold because each obstacle class passes its own kind to the base constructor.
    switch (obstacle.kind()) {
    case Obstacle::segment:
        return path.intersect_segment(static_cast<const ObstacleSegment&>(obstacle), depth);
    case Obstacle::circle:
        return path.intersect_circle(static_cast<const ObstacleCircle&>(obstacle), depth);
    default:
        expect_failed("Path::intersect: unknown obstacle type");
        return true;
    }
}

bool Path::is_degenerate(const Path& path)
{
    return length_squared(path.v1() - path.v0()) < 1e-6f;
}

bool Path::still_free(const Obstacle& obstacle, const Path& path, float depth)
{
    // The clipping result is ignored; only the copy's remaining length counts, since a contact at
    // the start sets the end to the start and leaves the copy degenerate.
    const std::unique_ptr<Path> copy = clone_path(path);
    intersect(*copy, obstacle, depth);
    return !is_degenerate(*copy);
}

std::unique_ptr<Path> clone_path(const Path& path)
{
    // A graph copy of its own: the copy is freed when its check ends, and must not stay behind in a
    // longer-lived clone map that could hand it out again.
    return std::unique_ptr<Path>(clone_graph(&path));
}

// ---- PathSegment ---------------------------------------------------------------------------------

PathSegment::PathSegment(const Point& start, const Point& end) : PathSegment(start, end, WallSegment{start, end})
{
}

PathSegment::PathSegment(const Point& start, const Point& end, const WallSegment& carrier)
    : m_start(start), m_end(end), m_carrier(carrier)
{
}

Box PathSegment::box() const
{
    return segment_box(WallSegment{m_start, m_end});
}

bool PathSegment::intersect_circle(const ObstacleCircle& obstacle, float)
{
    const Circle& circle = obstacle.circle();
    const Point& c = circle.centre;
    const float r = circle.radius;
    const Point a = m_start;

    // The carrier's line passes outside the circle.
    const Point f = project_on_line(c, m_carrier.a, m_carrier.b - m_carrier.a);
    const float inner = r - 0.001f;
    const float outer = r + 0.001f;
    if (inner * inner <= length_squared(f - c))
        return false;
    // The closest approach lies at the start or behind it.
    if (length_squared(f - a) <= 1e-6f || dot(f - a, m_end - a) <= 0.0f)
        return false;

    // Starting inside the circle or on its rim: no step at all.
    const float j = length_squared(a - c);
    if (j <= r * r || (inner * inner < j && j < outer * outer)) {
        m_end = a;
        return true;
    }

    bool clipped = false;
    // The points come in the move's direction, and each one nearer than the current end replaces
    // it, so the entry point wins: from (-10,0) to (10,0) past a circle of radius 5 at the origin,
    // (-5,0) becomes the end and (5,0) then lies beyond it.
    for (const Point& x : segment_circle_points(circle, WallSegment{a, m_end}, 0.0f)) {
        const Point step = m_end - a;
        if (length_squared(step) > dot(step, x - a)) {
            m_end = x;
            clipped = true;
        }
    }
    return clipped;
}

bool PathSegment::intersect_segment(const ObstacleSegment& obstacle, float depth)
{
    // Moves that do not head into the strip are never clipped, even when they cross the edge.
    if (!obstacle.faces(*this))
        return false;
    const Point a = m_start;
    if (obstacle.holds_point(a, depth)) {
        m_end = a;
        return true;
    }

    const WallSegment& edge = obstacle.segment();
    const Point ea = a - closest_point_on_segment(a, edge);
    const Point eb = m_end - closest_point_on_segment(m_end, edge);
    // A step ending on the edge is not clipped; one starting off it must cross it.
    if (length_squared(eb) <= 1e-6f)
        return false;
    // A start on the edge skips the crossing test and goes straight to the lines' crossing.
    if (length_squared(ea) > 1e-6f && !segments_intersect(WallSegment{a, m_end}, edge))
        return false;

    Point x;
    // The crossing is taken on the carrier's line, so a slide along one edge stops where its line
    // meets the other edge's line.
    if (!intersect_lines(m_carrier.a, m_carrier.b - m_carrier.a, edge.a, edge.b - edge.a, x)) {
        expect_failed("ok");
        return false;
    }
    // A crossing at either end of the edge, or at the move's own end, leaves the move unchanged.
    if (length_squared(x - edge.a) >= 1e-6f && length_squared(x - edge.b) >= 1e-6f &&
        length_squared(x - m_end) >= 1e-6f) {
        m_end = x;
        return true;
    }
    return false;
}

// ---- PathCircleArc -------------------------------------------------------------------------------

PathCircleArc::PathCircleArc(const Circle& circle, const Point& start, const Point& end, const Point& direction)
    : m_circle(circle), m_start(start), m_end(end), m_direction(direction)
{
}

Box PathCircleArc::box() const
{
    const Point& c = m_circle.centre;
    const float r = m_circle.radius;
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}

bool PathCircleArc::intersect_circle(const ObstacleCircle& obstacle, float)
{
    const Circle& other = obstacle.circle();
    const bool same = other.centre == m_circle.centre && other.radius == m_circle.radius;
    const float distance = length_squared(other.centre - m_circle.centre);
    const float apart = m_circle.radius - other.radius;
    const float together = m_circle.radius + other.radius;
    if (!same && apart * apart <= distance && distance <= together * together)
        expect_failed("NOT_IMPLEMENTED: PathCircleArc::intersect(ObstacleCircle)");
    return false;
}

bool PathCircleArc::intersect_segment(const ObstacleSegment& obstacle, float depth)
{
    const Point& c = m_circle.centre;
    const float r = m_circle.radius;
    const WallSegment& edge = obstacle.segment();
    const Point n = obstacle.normal();

    // The strip must reach the circle across the edge's line ...
    const Point f = project_on_line(c, edge.a, edge.b - edge.a);
    // In the strip's frame, with the centre at the origin, x along w and y along the normal, the
    // edge lies at y = u and the strip covers u - depth to u; that band must cut the circle by
    // more than a thousandth.
    const float u = dot(n, f - c);
    if (!(0.001f - r < u && u < r + depth - 0.001f))
        return false;
    // ... and along it.
    const Point w = (edge.b - edge.a) / length(edge.b - edge.a);
    // t0 and t1 are the edge's ends on the x axis; the strip's x range must overlap -r to r.
    const float t0 = dot(w, edge.a - f);
    const float t1 = dot(w, edge.b - f);
    if (!(t0 <= r && -r <= t1))
        return false;

    // The blocked arcs, found in the strip's frame (origin at the centre, x along the edge, y along
    // the normal), the right half as the mirror image of the left one.
    std::vector<ArcInterval> blocked;
    // The right half x >= 0 is found as the left half of the mirrored strip, -t1 to -t0, and is
    // then mirrored back, which turns those intervals clockwise.
    strip_intervals(blocked, r, t0, t1, u, depth);
    const std::size_t left = blocked.size();
    strip_intervals(blocked, r, -t1, -t0, u, depth);
    for (std::size_t i = left; i < blocked.size(); ++i)
        blocked[i].transform(Point{-1.0f, 0.0f}, Point{0.0f, 1.0f});
    // The rows (w.x, n.x) and (w.y, n.y) map (x, y) to x * w + y * n, back into the game's frame.
    for (ArcInterval& interval : blocked)
        interval.transform(Point{w.x, n.x}, Point{w.y, n.y});

    ArcInterval arc(m_circle, m_start - c, m_end - c, m_direction);
    bool clipped = false;
    // Each cut shortens arc, so a later interval cuts again only where it starts nearer the start;
    // m_end settles at the first blocked point met.
    for (const ArcInterval& interval : blocked) {
        if (arc.is_empty())
            break;
        if (interval.is_empty() || interval.counter_clockwise() != arc.counter_clockwise())
            continue;
        if (interval.contains(arc.v0())) {
            // The arc starts blocked.
            arc.set_v1(arc.v0());
            m_end = m_start;
            clipped = true;
        } else if (arc.contains(interval.v0())) {
            arc.set_v1(interval.v0());
            m_end = c + interval.v0();
            if (!equal_with_epsilon(m_end - c, r, rim_epsilon))
                expect_failed("equal_with_epsilon(path.v1(), circle().radius(), 0.00001f)");
            clipped = true;
        }
    }
    return clipped;
}

// ---- ArcInterval ---------------------------------------------------------------------------------

ArcInterval::ArcInterval(const Circle& circle, const Point& v0, const Point& v1, const Point& direction)
    : m_circle(circle), m_v0(onto_rim(v0, circle.radius)), m_v1(onto_rim(v1, circle.radius)), m_direction(direction)
{
    if (!equal_with_epsilon(m_v0, m_circle.radius, rim_epsilon))
        expect_failed("equal_with_epsilon(m_v0, circle().radius(), eps)");
    if (!equal_with_epsilon(m_v1, m_circle.radius, rim_epsilon))
        expect_failed("equal_with_epsilon(m_v1, circle().radius(), eps)");
}

bool ArcInterval::is_empty() const
{
    return length_squared(m_v0 - m_v1) < 1e-6f;
}

bool ArcInterval::counter_clockwise() const
{
    return m_v0.x * m_direction.y - m_v0.y * m_direction.x > 0.0f;
}

bool ArcInterval::contains(const Point& v) const
{
    // Within half a thousandth of a pixel the ends decide.
    if (length_squared(m_v0 - v) <= 2.5e-7f)
        return true;
    if (length_squared(m_v1 - v) <= 2.5e-7f)
        return false;
    // The line through the centre and the start halves the circle: the first half turn lies in front
    // of the direction, the second behind it.
    const bool front = dot(m_direction, v) >= 0.0f;
    // With radius 1, v0 (1,0), direction (0,1) and v1 (-1,0): (0,1) lies in front with dot 0 >= -1
    // against v0, so it is contained; (0,-1) lies behind while v1 lies in front, so it is not.
    if (front != (dot(m_direction, m_v1) >= 0.0f))
        return front;
    // In the front half, the dot with v0 falls from r² to -r² along the arc and rises again behind
    // it, so comparing it orders v and v1.
    if (front)
        return dot(m_v1, m_v0) <= dot(v, m_v0);
    return dot(m_v1, m_v0) >= dot(v, m_v0);
}

void ArcInterval::transform(const Point& a, const Point& b)
{
    const auto map = [&](const Point& v) { return Point{v.x * a.x + v.y * a.y, v.x * b.x + v.y * b.y}; };
    // Both offsets are put back on the rim after the float mapping.
    m_v0 = onto_rim(map(m_v0), m_circle.radius);
    m_v1 = onto_rim(map(m_v1), m_circle.radius);
    m_direction = map(m_direction);
}

// ---- strip_intervals -----------------------------------------------------------------------------

void strip_intervals(std::vector<ArcInterval>& list, float r, float t0, float t1, float u, float depth)
{
    const float lo = u - depth;
    const float hi = u;
    // Nothing is added when the strip misses the left half: its x range must reach past -r and
    // below 0, and its band must cross -r to r.
    if (!(t0 < 0.0f && t1 > -r && u > -r && lo < r))
        return;
    // m is the strip's right limit within the left half, and sm the rim's height there.
    const float m = t1 < 0.0f ? t1 : 0.0f;
    const float sm = std::sqrt(r * r - m * m);

    struct Arc {
        Point p;
        Point q;
    };
    Arc arcs[2];
    int count = 0;
    // A strip reaching past -r takes the whole left rim from (m, sm) down to (m, -sm); otherwise
    // the part left of t0 drops out, leaving an upper and a lower arc.
    if (t0 <= -r) {
        arcs[count++] = {{m, sm}, {m, -sm}};
    } else {
        const float s0 = std::sqrt(r * r - t0 * t0);
        arcs[count++] = {{m, sm}, {t0, s0}};
        arcs[count++] = {{t0, -s0}, {m, -sm}};
    }

    const Circle circle{Point{}, r};
    // With r 5, t0 -3, t1 10, u 2 and depth 10: lo is -8, hi 2, m 0, sm 5 and s0 4; the upper arc
    // (0,5) to (-3,4) lies above hi and is emptied, while the lower one, (-3,-4) to (0,-5), is
    // kept whole.
    for (int i = 0; i < count; ++i) {
        Arc& arc = arcs[i];
        // Cut to the band lo <= y <= hi; each arc runs downwards on the left of the circle.
        if (arc.p.y <= lo || arc.q.y >= hi) {
            arc.q = arc.p;
        } else {
            if (arc.p.y > hi)
                arc.p = {-std::sqrt(r * r - hi * hi), hi};
            if (arc.q.y < lo)
                arc.q = {-std::sqrt(r * r - lo * lo), lo};
        }
        // (-p.y, p.x) is the counter-clockwise tangent at p.
        const ArcInterval interval(circle, arc.p, arc.q, Point{-arc.p.y, arc.p.x});
        if (!interval.is_empty())
            list.push_back(interval);
    }
}

} // namespace velko::walk
