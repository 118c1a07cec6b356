/*
 * Geometry for drawing one picture into a four-corner frame that may be in perspective. reset
 * makes the corners a plain rectangle around the pivot, and set_rect, set_angle and set_scale turn
 * their changes into rescale calls that move the corners. rescale works from the pivot's place in
 * the rotated picture's bounding box. A rectangular frame is moved edge by edge; any other frame
 * is first grown threefold with extend as often as needed, then cut back through map_normalised,
 * which finds a picture point by halving cells projectively. slide_edge lets the editor drag
 * edges, and write and read keep the fields in one stream order.
 */
#include "logic/catalogue/ObjDrawingParams.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "base/Log.h"
#include "base/ObjectStream.h"
#include "base/Stream.h"

namespace velko::game::logic {

namespace {

// The mapping halves cells until they are 0.1 units small.
constexpr int max_map_passes = 1000;
constexpr float map_cell_size_sq = 0.01f;
// Shortest edge a frame may keep, checked by corners_valid and kept by slide_edge.
constexpr float min_edge_length = 0.5f;
// A rescale never needs more: 3^20 frames wide. Anything more is a scale that no frame can follow.
constexpr int max_extensions = 20;

float dot(Point2 a, Point2 b)
{
    return a.x * b.x + a.y * b.y;
}

float cross(Point2 a, Point2 b)
{
    return a.x * b.y - a.y * b.x;
}

float length(Point2 a)
{
    return std::sqrt(dot(a, a));
}

Point2 scaled(Point2 a, float k)
{
    return {a.x * k, a.y * k};
}

Point2 mean(Point2 a, Point2 b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

Line2 through(Point2 from, Point2 to)
{
    return {from, to - from};
}

// Where the line crosses the cell's edge from a to b; the edge's middle when they do not cross
// (a cell degenerate enough for that has no better answer).
Point2 cut_edge(const Line2& line, Point2 a, Point2 b)
{
    Point2 point;
    if (math::intersect_lines(line, through(a, b), point))
        return point;
    return mean(a, b);
}

// The first and second corner of an edge: the corner its line points to, then its origin.
std::pair<int, int> edge_ends(int k)
{
    // k & 3 wraps indices such as k + 2, used for the opposite edge; e.g. edge 5 is edge 1,
    // corners 1 and 2.
    switch (k & 3) {
    case 0:
        return {1, 0};
    case 1:
        return {1, 2};
    case 2:
        return {2, 3};
    default:
        return {0, 3};
    }
}

// Which side of the line the point lies on.
int side(const Line2& line, Point2 p)
{
    // Uses the sign of the cross product of the line's direction with the vector from its point to
    // p; extend only checks whether two points give the same result.
    return math::sign(cross(line.direction, p - line.point));
}

} // namespace

// ---- Free functions -----------------------------------------------------------------------

Point2 rotate_normalised(Point2 size, float angle, Point2 p)
{
    // With no angle the box is the picture itself, so p comes back unchanged without trigonometry.
    if (angle == 0.0f)
        return p;
    const float w = size.x;
    const float h = size.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Moves p to units around the picture centre, rotates it, and divides by the rotated picture's
    // bounding box; e.g. w 100, h 50, a quarter turn, p (1, 0.5): x0 50, y0 0 give x 0, y -50 in a
    // box 50 by 100, so the result is (0.5, 0).
    const float x0 = (p.x - 0.5f) * w;
    const float y0 = (p.y - 0.5f) * h;
    const float x = x0 * c + y0 * s;
    const float y = y0 * c - x0 * s;
    const float box_w = std::fabs(w * c) + std::fabs(h * s);
    const float box_h = std::fabs(w * s) + std::fabs(h * c);
    return {x / box_w + 0.5f, y / box_h + 0.5f};
}

bool corners_valid(const std::array<Point2, 4>& corners)
{
    // Squared lengths against 0.25 spare the square roots.
    constexpr float min_sq = min_edge_length * min_edge_length;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point2 e = corners[(i + 1) & 3] - corners[i];
        // Written so that a NaN fails too.
        if (!(dot(e, e) >= min_sq))
            return false;
    }
    return true;
}

std::array<int, 3> corner_bits(int n)
{
    // e.g. n 2 gives {0, 1, 1}, n 3 gives {1, 0, 1}.
    return {n & 1, 1 - (n & 1), n >> 1};
}

int edge_of_corners(int i, int j)
{
    // The wrap-around pair is the only one where the smaller index is not the edge; edges 0 to 2
    // start at their lower corner.
    if ((i == 0 && j == 3) || (i == 3 && j == 0))
        return 3;
    return i < j ? i : j;
}

std::pair<int, int> diagonal(int k)
{
    // Only the low bit of k counts, so any even k gives corners 1 and 3.
    return (k & 1) == 0 ? std::pair<int, int>{1, 3} : std::pair<int, int>{0, 2};
}

// ---- RectCorners --------------------------------------------------------------------------

Point2 RectCorners::edge(int i) const
{
    // i & 3 wraps, so edge(4) is edge(0) and edge(3) runs from vertex 3 back to vertex 0.
    return vertices[static_cast<std::size_t>((i + 1) & 3)].pos - vertices[static_cast<std::size_t>(i & 3)].pos;
}

int RectCorners::longest_edge() const
{
    int longest = 0;
    float longest_sq = dot(edge(0), edge(0));
    for (int i = 1; i < 4; ++i) {
        const float sq = dot(edge(i), edge(i));
        // The strict comparison keeps the lowest index among equal edges.
        if (sq > longest_sq) {
            longest = i;
            longest_sq = sq;
        }
    }
    return longest;
}

Point2 RectCorners::center() const
{
    Point2 point;
    // The diagonals cross at the projective middle of the cell, where its middle picture point
    // lies in perspective.
    if (math::intersect_lines(through(vertices[0].pos, vertices[2].pos), through(vertices[1].pos, vertices[3].pos),
                              point))
        return point;
    // Fallback for parallel diagonals: the plain average of the four vertices.
    return scaled(vertices[0].pos + vertices[1].pos + vertices[2].pos + vertices[3].pos, 0.25f);
}

// ---- Parallelogram ------------------------------------------------------------------------

Parallelogram::Parallelogram(Point2 a, Point2 b, Point2 c)
{
    set(a, b, c);
}

void Parallelogram::set(Point2 a, Point2 b, Point2 c)
{
    // b is the corner opposite d: a (0, 0), b (1, 0), c (1, 1) give d (0, 1).
    const Point2 d = a + c - b;
    const Point2 points[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        coords[2 * i] = points[i].x;
        coords[2 * i + 1] = points[i].y;
    }
    // Zero marks the points as set; clear() sets it back to 1.
    unset = 0;
}

// ---- ObjDrawingParams ---------------------------------------------------------------------

ObjDrawingParams::ObjDrawingParams()
{
    reset();
}

void ObjDrawingParams::reset()
{
    // Clears the renderer fields as well as the geometry, so a reset record compares equal to a
    // new one.
    render_values = {};
    render_values_extra = {};
    render_flag = false;
    render_bytes = {};
    render_flag_a = false;
    render_flag_b = false;
    angle = 0.0f;
    scale = 1.0f;
    size = {default_rect[0], default_rect[1]};
    pivot = {default_rect[2], default_rect[3]};
    const float w = size.x;
    const float h = size.y;
    // An axis-aligned frame of the picture size with the pivot at the anchor: the default 128 by
    // 128 with pivot (0.5, 0.5) gives (-64, -64), (64, -64), (64, 64), (-64, 64).
    corners = {Point2{-pivot.x * w, -pivot.y * h}, Point2{(1.0f - pivot.x) * w, -pivot.y * h},
               Point2{(1.0f - pivot.x) * w, (1.0f - pivot.y) * h}, Point2{-pivot.x * w, (1.0f - pivot.y) * h}};
}

Line2 ObjDrawingParams::edge_line(int k) const
{
    // The origin is the edge's second corner and the direction reaches its first; e.g. edge 1
    // starts at corner 2 and points to corner 1.
    const auto [first, second] = edge_ends(k);
    return through(corner(second), corner(first));
}

bool ObjDrawingParams::is_rectangle() const
{
    constexpr float tolerance = 0.1f;
    const float top = length(corner(1) - corner(0));
    const float bottom = length(corner(2) - corner(3));
    const float left = length(corner(3) - corner(0));
    const float right = length(corner(2) - corner(1));
    const float diagonal_a = length(corner(2) - corner(0));
    const float diagonal_b = length(corner(3) - corner(1));
    // Equal opposite sides make a parallelogram, and equal diagonals make it a rectangle, each
    // within 0.1 units.
    return std::fabs(top - bottom) < tolerance && std::fabs(left - right) < tolerance &&
           std::fabs(diagonal_a - diagonal_b) < tolerance;
}

Line2 ObjDrawingParams::vanishing_line(int pair, Point2 p) const
{
    // pair & 1 selects edges 0 and 2 or edges 1 and 3; the opposite edge is two indices on.
    const Line2 first = edge_line(pair & 1);
    const Line2 second = edge_line((pair & 1) + 2);
    Point2 x;
    if (math::intersect_lines(first, second, x))
        return {p, p - x};
    // When the pair's edges are parallel, the line through p runs parallel to them.
    return {p, first.direction};
}

Point2 ObjDrawingParams::map_normalised(Point2 uv) const
{
    RectCorners cell;
    const Point2 unit[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // The first cell is the whole frame, its corners carrying picture fractions 0 and 1.
    for (std::size_t i = 0; i < 4; ++i)
        cell.vertices[i] = {corners[i], unit[i]};

    // Each pass halves the cell's fraction range both ways; for a 128-unit square frame, 11 passes
    // bring the edges to 0.0625, under the 0.1 stop, and max_map_passes bounds frames that never
    // shrink that far.
    for (int pass = 0; pass < max_map_passes; ++pass) {
        const Point2 longest = cell.edge(cell.longest_edge());
        // Written negated, so a NaN length also stops the split.
        if (!(dot(longest, longest) > map_cell_size_sq))
            break;
        const auto& v = cell.vertices;
        // The centre carries the mean of opposite corners' fractions, e.g. (0.5, 0.5) on the first
        // pass.
        const RectCorners::Vertex c{cell.center(), mean(v[0].uv, v[2].uv)};
        // The vanishing lines come from the frame's own edges, so every cell halves projectively.
        const Line2 across = vanishing_line(0, c.pos);  // cuts the right and left edges
        const Line2 down = vanishing_line(1, c.pos);    // cuts the top and bottom edges
        // Each edge is cut where the line through the centre towards the pair's vanishing point
        // crosses it, so the four new cells share projectively matching points.
        const RectCorners::Vertex top{cut_edge(down, v[0].pos, v[1].pos), mean(v[0].uv, v[1].uv)};
        const RectCorners::Vertex right{cut_edge(across, v[1].pos, v[2].pos), mean(v[1].uv, v[2].uv)};
        const RectCorners::Vertex bottom{cut_edge(down, v[2].pos, v[3].pos), mean(v[2].uv, v[3].uv)};
        const RectCorners::Vertex left{cut_edge(across, v[3].pos, v[0].pos), mean(v[3].uv, v[0].uv)};

        // Keeps the quarter holding uv, each listed in corner order 0 to 3. A fraction equal to
        // the centre's goes to the right or lower quarter, and a fraction outside 0 to 1 keeps
        // choosing the side towards it, so the result ends on the frame's border.
        const bool right_half = uv.x >= c.uv.x;
        const bool lower_half = uv.y >= c.uv.y;
        if (right_half && lower_half)
            cell.vertices = {c, right, v[2], bottom};
        else if (right_half)
            cell.vertices = {top, v[1], right, c};
        else if (lower_half)
            cell.vertices = {left, c, bottom, v[3]};
        else
            cell.vertices = {v[0], top, c, left};
    }
    // The last cell's centre; its edges are at most 0.1 units unless the pass limit ended the
    // loop.
    return cell.center();
}

Point2 ObjDrawingParams::rotated_bounds(Point2 point, float width, float height) const
{
    // Turns the fractions into fractions of the rotated picture's box, which the frame spans, then
    // finds that point in the frame.
    return map_normalised(rotate_normalised({width, height}, angle, point));
}

bool ObjDrawingParams::extend()
{
    const auto& c = corners;
    RectCorners frame;
    // Only positions are set: center() reads no fractions.
    for (std::size_t i = 0; i < 4; ++i)
        frame.vertices[i].pos = c[i];
    const Point2 centre = frame.center();
    // Lines through the centre towards each pair's vanishing point cut the edges at their
    // projective midpoints.
    const Line2 across = vanishing_line(0, centre);
    const Line2 down = vanishing_line(1, centre);
    Point2 mid_top, mid_right, mid_bottom, mid_left;
    // Parallel lines leave a midpoint undefined, and the frame stays as it was.
    if (!math::intersect_lines(down, edge_line(0), mid_top) || !math::intersect_lines(across, edge_line(1), mid_right) ||
        !math::intersect_lines(down, edge_line(2), mid_bottom) || !math::intersect_lines(across, edge_line(3), mid_left))
        return false;

    // One new point: where the line from a far corner through a midpoint meets the line of an edge
    // (on the far side of the corner it extends, which must stay on its side of the opposite edge).
    struct NewPoint {
        int from;
        const Point2* midpoint;
        int edge;
        int extends;
    };
    // Each entry draws a line from a far corner through an edge midpoint to a side edge's line; in
    // the unit square, the line from corner 2 (1, 1) through the top midpoint (0.5, 0) meets the
    // left edge's line at (0, -1), one cell above corner 0.
    const NewPoint plan[8] = {
        {2, &mid_top, 3, 0},    {3, &mid_top, 1, 1},    // above corners 0 and 1
        {3, &mid_right, 0, 1},  {0, &mid_right, 2, 2},  // right of corners 1 and 2
        {0, &mid_bottom, 1, 2}, {1, &mid_bottom, 3, 3}, // below corners 2 and 3
        {2, &mid_left, 0, 0},   {1, &mid_left, 2, 3},   // left of corners 0 and 3
    };
    Point2 found[8];
    for (int i = 0; i < 8; ++i) {
        const NewPoint& step = plan[i];
        if (!math::intersect_lines(through(c[static_cast<std::size_t>(step.from)], *step.midpoint),
                                   edge_line(step.edge), found[i]))
            return false;
        const Line2 opposite = edge_line(step.edge + 2);
        // A new point across the opposite edge's line means the perspective folds over, and the
        // frame is kept.
        if (side(opposite, found[i]) != side(opposite, c[static_cast<std::size_t>(step.extends)]))
            return false;
    }

    const Line2 top = through(found[0], found[1]);
    const Line2 right = through(found[2], found[3]);
    const Line2 bottom = through(found[5], found[4]);
    const Line2 left = through(found[6], found[7]);
    std::array<Point2, 4> grown;
    // The unit square grows to (-1, -1), (2, -1), (2, 2), (-1, 2): three cells wide and high, each
    // side one cell further out.
    if (!math::intersect_lines(top, left, grown[0]) || !math::intersect_lines(top, right, grown[1]) ||
        !math::intersect_lines(bottom, right, grown[2]) || !math::intersect_lines(bottom, left, grown[3]))
        return false;
    // Corners change only after every intersection succeeded.
    corners = grown;
    return true;
}

bool ObjDrawingParams::rescale(float sx, float sy, Point2 t)
{
    // q is the pivot's place in the rotated picture's box, in fractions of it; left, right, top
    // and bottom are its distances to the box sides in box widths and heights.
    const Point2 q = rotate_normalised(size, angle, pivot);
    float left = q.x;
    float right = 1.0f - q.x;
    float top = q.y;
    float bottom = 1.0f - q.y;
    // The distances the anchor must have after rescaling: the new box is sx by sy old boxes, with
    // t at the anchor.
    const float want_left = sx * t.x;
    const float want_right = sx * (1.0f - t.x);
    const float want_top = sy * t.y;
    const float want_bottom = sy * (1.0f - t.y);

    std::array<Point2, 4> result;
    if (is_rectangle()) {
        // A rectangular frame spans the box, so one box width is h and one height is v. Each
        // corner moves out by the growth of its two sides; e.g. sx 2 with pivot and t at 0.5 gives
        // dl = dr = 0.5, doubling the width about the anchor.
        const Point2 h = corner(1) - corner(0);
        const Point2 v = corner(2) - corner(1);
        const float dl = want_left - left;
        const float dr = want_right - right;
        const float dt = want_top - top;
        const float db = want_bottom - bottom;
        result = {corner(0) - scaled(h, dl) - scaled(v, dt), corner(1) + scaled(h, dr) - scaled(v, dt),
                  corner(2) + scaled(h, dr) + scaled(v, db), corner(3) - scaled(h, dl) + scaled(v, db)};
    } else {
        // A copy is grown, so a failure leaves this record unchanged.
        ObjDrawingParams work = *this;
        float step = 1.0f;
        for (int extensions = 0;
             left < want_left || right < want_right || top < want_top || bottom < want_bottom; ++extensions) {
            if (extensions == max_extensions || !work.extend())
                return false;
            // Each extend triples the frame, so the k-th extension adds 3^(k-1) old widths to
            // every side: 1, then 3, then 9.
            left += step;
            right += step;
            top += step;
            bottom += step;
            step *= 3.0f;
        }
        const float w = left + right;
        const float h = top + bottom;
        // Fractions of the grown frame that give the wanted sides; e.g. pivot and t at 0.5, sx 2:
        // one extension makes left = right = 1.5 in a frame 3 wide, so ul = (1.5 - 1) / 3 = 1/6
        // and ur = 5/6.
        const float ul = (left - want_left) / w;
        const float ur = 1.0f - (right - want_right) / w;
        const float vt = (top - want_top) / h;
        const float vb = 1.0f - (bottom - want_bottom) / h;
        result = {work.map_normalised({ul, vt}), work.map_normalised({ur, vt}), work.map_normalised({ur, vb}),
                  work.map_normalised({ul, vb})};
    }
    // A result with an edge under 0.5 units, or with a NaN, is refused.
    if (!corners_valid(result))
        return false;
    corners = result;
    return true;
}

void ObjDrawingParams::set_rect(Point2 new_size, Point2 new_pivot)
{
    // Exact float comparison: an unchanged size and pivot leave the frame alone.
    if (new_size == size && new_pivot == pivot)
        return;
    // The first call scales by the size ratio, with the new pivot's place in the new box as t. If
    // the frame cannot follow, a scale of 1 about the new pivot's place in the old box only moves
    // it.
    if (!rescale(new_size.x / size.x, new_size.y / size.y, rotate_normalised(new_size, angle, new_pivot)))
        rescale(1.0f, 1.0f, rotate_normalised(size, angle, new_pivot));
    size = new_size;
    pivot = new_pivot;
}

bool ObjDrawingParams::set_angle(float new_angle)
{
    if (new_angle == angle)
        return true;
    // sx and sy are the rotated box's width and height under the new angle over those under the
    // old; e.g. 100 by 50 turned from 0 to a quarter turn gives sx 0.5 and sy 2.
    const float w = size.x;
    const float h = size.y;
    const float c0 = std::cos(angle);
    const float s0 = std::sin(angle);
    const float c1 = std::cos(new_angle);
    const float s1 = std::sin(new_angle);
    const float sx = (std::fabs(w * c1) + std::fabs(h * s1)) / (std::fabs(w * c0) + std::fabs(h * s0));
    const float sy = (std::fabs(h * c1) + std::fabs(w * s1)) / (std::fabs(h * c0) + std::fabs(w * s0));
    // The pivot's place under the old angle is the fixed point, so the anchor stays at the pivot.
    if (!rescale(sx, sy, rotate_normalised(size, angle, pivot)))
        return false;
    angle = new_angle;
    return true;
}

bool ObjDrawingParams::set_scale(float new_scale)
{
    if (new_scale == scale)
        return true;
    info_log() << "set_scale(" << new_scale << ")" << std::endl;
    // The ratio of the new scale to the old, e.g. 1 to 2 gives 2, applied on both axes about the
    // pivot.
    const float k = new_scale / scale;
    if (!rescale(k, k, rotate_normalised(size, angle, pivot)))
        return false;
    scale = new_scale;
    return true;
}

void ObjDrawingParams::stretch_edge(int edge, float d)
{
    // The first corner moves d along the edge and the origin corner d back, so the edge lengthens
    // by 2d.
    slide_edge(edge, d, -d);
}

void ObjDrawingParams::shift_edge(int edge, float d)
{
    slide_edge(edge, d, d);
}

void ObjDrawingParams::slide_edge(int edge, float s1, float s2)
{
    const auto [first, second] = edge_ends(edge);
    Point2& a = corners[static_cast<std::size_t>(first)];
    Point2& b = corners[static_cast<std::size_t>(second)];
    const float edge_length = length(a - b);
    if (!(edge_length > 0.0f))
        return;  // no direction to slide along
    // e is the unit vector from the origin corner b to the first corner a, so a positive slide
    // moves towards a's end.
    const Point2 e = scaled(a - b, 1.0f / edge_length);

    // A change that would bring the edge under 0.5 units is scaled to land on 0.5: length 2 with
    // s1 -1 and s2 1 would reach 0, so k = (0.5 - 2) / -2 = 0.75, giving -0.75 and 0.75 and a
    // length of 0.5.
    if (std::fabs(s1 - s2) > 1e-6f && edge_length + (s1 - s2) < min_edge_length) {
        const float k = (min_edge_length - edge_length) / (s1 - s2);
        s1 *= k;
        s2 *= k;
    }

    Point2 x;
    // Where the edge's line meets its opposite's, a corner's slide towards that point is limited
    // so it stays short of it, the nearer corner first; e.g. 3 units away with a slide of 5
    // towards it, it slides 2.
    if (math::intersect_lines(edge_line(edge), edge_line(edge + 2), x)) {
        float distance[2] = {dot(x - a, e), dot(x - b, e)};
        float* slide[2] = {&s1, &s2};
        const int near = std::fabs(distance[0]) < std::fabs(distance[1]) ? 0 : 1;
        const int other = 1 - near;
        const auto toward = [](float s, float d) { return math::sign(s) == math::sign(d); };
        float& near_slide = *slide[near];
        const float near_distance = distance[near];
        if (toward(near_slide, near_distance) && std::fabs(near_slide) > std::fabs(near_distance) - 1.0f) {
            near_slide = static_cast<float>(math::sign(near_distance)) * (std::fabs(near_distance) - 1.0f);
            const float d = distance[other];
            if (std::fabs(d) < 1.0f)
                *slide[other] = static_cast<float>(math::sign(d)) * (std::fabs(d) - 2.0f);
            else
                distance[other] = static_cast<float>(math::sign(d)) * (std::fabs(d) - 1.0f);
        }
        float& other_slide = *slide[other];
        const float other_distance = distance[other];
        if (toward(other_slide, other_distance) && std::fabs(other_slide) > std::fabs(other_distance) - 1.0f)
            other_slide = static_cast<float>(math::sign(other_distance)) * (std::fabs(other_distance) - 1.0f);
    }

    a = a + scaled(e, s1);
    b = b + scaled(e, s2);
}

void ObjDrawingParams::write(io::OStream& out) const
{
    // The field order here is the stream order; read must take the fields in the same order.
    out.write(stream_version);
    for (float value : render_values)
        out.write(value);
    out.write(angle);
    out.write(scale);
    out.write(render_flag);
    out.write_bytes(render_bytes.data(), render_bytes.size());
    for (const Point2& c : corners) {
        out.write(c.x);
        out.write(c.y);
    }
    out.write(size.x);
    out.write(size.y);
    out.write(pivot.x);
    out.write(pivot.y);
    out.write(render_flag_a);
    out.write(render_flag_b);
    for (float value : render_values_extra)
        out.write(value);
}

void ObjDrawingParams::read(io::IStream& in)
{
    // A failed version read leaves the record as it was.
    std::uint8_t version = 0;
    if (!in.read(version))
        return;
    // A newer version cannot be read, so the stream is failed.
    if (version > stream_version) {
        io::detail::fail(in, "ObjDrawingParams: unknown version " + std::to_string(version));
        return;
    }
    // Fields not in the stream keep this record's values (render_values_extra) or get defaults.
    ObjDrawingParams r = *this;
    for (float& value : r.render_values)
        in.read(value);
    in.read(r.angle);
    in.read(r.scale);
    in.read(r.render_flag);
    in.read_bytes(r.render_bytes.data(), r.render_bytes.size());
    for (Point2& c : r.corners) {
        in.read(c.x);
        in.read(c.y);
    }
    // Version-4 fields; older streams get the default picture size and pivot.
    if (version >= 4) {
        in.read(r.size.x);
        in.read(r.size.y);
        in.read(r.pivot.x);
        in.read(r.pivot.y);
    } else {
        r.size = {default_rect[0], default_rect[1]};
        r.pivot = {default_rect[2], default_rect[3]};
    }
    if (version >= 5) {
        in.read(r.render_flag_a);
        in.read(r.render_flag_b);
    } else {
        r.render_flag_a = false;
        r.render_flag_b = false;
    }
    if (version >= 6) {
        for (float& value : r.render_values_extra)
            in.read(value);
    }
    // Every read goes into the copy r, so the record is replaced only while the stream is still
    // usable after the last field.
    if (in.usable())
        *this = r;
}

bool ObjDrawingParams::operator==(const ObjDrawingParams& other) const
{
    // The byte block is compared with memcmp over all its bytes; corners, size and pivot compare
    // as Point2 values.
    return render_values == other.render_values && render_values_extra == other.render_values_extra &&
           render_flag == other.render_flag &&
           std::memcmp(render_bytes.data(), other.render_bytes.data(), render_bytes.size()) == 0 &&
           render_flag_a == other.render_flag_a && render_flag_b == other.render_flag_b && angle == other.angle &&
           scale == other.scale && corners == other.corners && size == other.size && pivot == other.pivot;
}

} // namespace velko::game::logic
