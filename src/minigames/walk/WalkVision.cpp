// The vision sector of a walking figure: the vision picture as a fan of textured triangles whose apex
// is the figure, each wall over the picture cutting away the triangles it shadows.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/Error.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkPerson.h"
#include "minigames/walk/WalkSettings.h"

namespace velko::walk {

namespace {

// DrawTrianglesTex gets only a pointer to the first vertex and a triangle count, so the store must
// be a flat run of vertices of exactly this size.
static_assert(sizeof(Zest::TriVertex) == 20, "a vertex is five 4-byte fields");

// The first vertex is the apex.
struct VisionTriangle {
    Zest::TriVertex vertex[3];
};
static_assert(sizeof(VisionTriangle) == 3 * sizeof(Zest::TriVertex), "triangles lie vertex after vertex");

// Capacity of the shared triangle store; a triangle past it is logged and dropped, and the sector
// is drawn without it.
constexpr int g_triangles_num_max = 128;
constexpr float two_pi = 6.2831855f;
constexpr float pi = 3.1415927f;
// The gap between 1 and the next larger float; the ray test in is_point_inside_triangle logs when
// the cross product falls below it.
constexpr float float_epsilon = 1.1920929e-7f;

// One store for every figure: drawing runs on the main thread, one figure at a time, and allocates
// nothing per frame. The vertex colours stay 0.
VisionTriangle g_triangles[g_triangles_num_max];
int g_triangles_count = 0;

Point position_of(const Zest::TriVertex& v)
{
    return {v.mX, v.mY};
}

void set_position(Zest::TriVertex& v, const Point& p)
{
    v.mX = p.x;
    v.mY = p.y;
}

// Degenerate when any two corners are closer than e, or when the cross product (twice the area) is
// below e squared; with e = 0.1 a triangle of area under 0.005 counts as degenerate.
bool is_degenerate_triangle(const Point& p, const Point& a, const Point& b, float e)
{
    const float e2 = e * e;
    return length_squared(p - a) < e2 || length_squared(p - b) < e2 || length_squared(a - b) < e2 ||
           std::fabs(cross(b - p, a - p)) < e2;
}

// Returns false when the triangle is dropped, either for being degenerate or because the store is
// full; only the positions are written here.
bool add_vision_triangle(const Point& p0, const Point& p1, const Point& p2)
{
    if (is_degenerate_triangle(p0, p1, p2, 0.1f))
        return false;
    // The overflow message is built once and then reused on every later overflow.
    if (g_triangles_count >= g_triangles_num_max) {
        static const std::string overflow =
            utf8_to_cp1251("Треугольников понадобилось больше чем g_triangles_num_max = ") +
            std::to_string(g_triangles_num_max);
        expect_failed(overflow.c_str());
        return false;
    }
    VisionTriangle& triangle = g_triangles[g_triangles_count++];
    set_position(triangle.vertex[0], p0);
    set_position(triangle.vertex[1], p1);
    set_position(triangle.vertex[2], p2);
    return true;
}

// Moves the last triangle into slot i, so order is not kept; several removals must go from the
// highest index down.
void remove_vision_triangle(int i)
{
    if (i != g_triangles_count - 1)
        g_triangles[i] = g_triangles[g_triangles_count - 1];
    --g_triangles_count;
}

// Both tolerances scale with the segment's length: the cross term is the distance from the line
// times |d|, and the along term is compared with |d| squared.
bool point_on_segment(const Point& p, const Point& a, const Point& b, float e)
{
    const Point d = b - a;
    const float along = dot(d, p - a);
    return std::fabs(cross(d, p - a)) <= e && -e <= along && along <= length_squared(d) + e;
}

// The point is inside when all three edge cross products share a sign, which works for either
// winding; the small negative margin also accepts points on an edge.
bool check_point_inside_triangle(const Point& t0, const Point& t1, const Point& t2, const Point& p)
{
    const float s0 = cross(t1 - t0, p - t0);
    const float s1 = cross(t2 - t1, p - t1);
    const float s2 = cross(t0 - t2, p - t2);
    return s0 * s1 > -0.00001f && s1 * s2 > -0.00001f && s0 * s2 > -0.00001f;
}

// Whether p lies in the triangle O, A, B, and where the ray from O through p leaves it on A-B.
bool is_point_inside_triangle(const Point& o, const Point& a, const Point& b, const Point& p, Point& q)
{
    // A point on O-A or O-B projects to that edge's far end, and a point on A-B projects to
    // itself; only a strictly inner point needs the ray intersection below.
    if (point_on_segment(p, o, a, 0.001f)) {
        q = a;
        return true;
    }
    if (point_on_segment(p, o, b, 0.001f)) {
        q = b;
        return true;
    }
    if (point_on_segment(p, a, b, 0.001f)) {
        q = p;
        return true;
    }
    if (!check_point_inside_triangle(o, a, b, p))
        return false;
    if (!(std::fabs(cross(p - o, a - b)) > float_epsilon))
        expect_failed("abs(cross(p - pixel(triangle[0]), pixel(triangle[1]) - pixel(triangle[2]))) > FLT_EPSILON");
    if (!intersect_lines(o, p - o, a, b - a, q)) {
        expect_failed("is_point_inside_triangle: check_point_inside_triangle == true && intersect == false");
        return false;
    }
    return true;
}

// Maps atan2's (-pi, pi] into [0, 2 pi); the second test catches a tiny negative angle that
// becomes exactly two_pi after adding it.
float angle_about(const Point& o, const Point& p)
{
    float angle = std::atan2(p.y - o.y, p.x - o.x);
    if (angle < 0.0f)
        angle += two_pi;
    if (angle >= two_pi)
        angle -= two_pi;
    return angle;
}

// The turning sense of an angle difference, the shorter way round.
bool sense(float d)
{
    // For d = 0.5 the result is true and for d = -0.5 it is false; d = 5.0 is beyond pi, so the
    // short way is -1.28 and the result is false.
    return (d >= 0.0f) != (std::fabs(d) > pi);
}

// Where the wall's line crosses the line through p along d; logged and left when parallel.
void cross_wall(const Point& s, const Point& e, const Point& p, const Point& d, Point& at)
{
    Point crossing;
    if (intersect_lines(s, e - s, p, d, crossing))
        at = crossing;
    else
        expect_failed("ok");
}

// Cuts every triangle the wall S-E shadows, as seen from each triangle's apex.
void cut_by_wall(const WallSegment& wall)
{
    // Keeps its room between drawings.
    static std::vector<int> removed;
    // The vector is static and only cleared here, so its capacity stays from one call to the next.
    removed.clear();
    // The count is taken before the loop, so triangles appended while cutting are not cut again by
    // this wall.
    const int n = g_triangles_count;
    for (int i = 0; i < n; ++i) {
        const Point o = position_of(g_triangles[i].vertex[0]);
        const Point a = position_of(g_triangles[i].vertex[1]);
        const Point b = position_of(g_triangles[i].vertex[2]);
        // The wall's ends are reordered so that going from A to B the wall is met at s first and e
        // last, which the steps below rely on.
        Point s = wall.a;
        Point e = wall.b;
        // The wall runs in the triangle's angular sense.
        if (sense(angle_about(o, b) - angle_about(o, a)) != sense(angle_about(o, e) - angle_about(o, s)))
            std::swap(s, e);
        const WallSegment cut{s, e};

        Point a2 = a;
        Point b2 = b;
        bool changed = false;
        Point q;
        // Each step emits the fan piece between the running boundary a2 and the next feature, then
        // moves a2 on; the original triangle keeps the last piece. For a wall lying wholly inside
        // the triangle: s gives (O, A, ray through s on A-B), e gives (O, s, e), and the triangle
        // becomes (O, ray through e on A-B, B), cutting away the region behind the wall.
        if (segments_intersect(cut, WallSegment{o, a})) {
            cross_wall(s, e, o, a - o, a2);
            changed = true;
        }
        if (is_point_inside_triangle(o, a, b, s, q)) {
            add_vision_triangle(o, a2, q);
            a2 = s;
            changed = true;
        }
        // The wall crosses the far edge, so the visible piece up to the crossing is emitted and
        // the boundary continues from the crossing.
        if (segments_intersect(cut, WallSegment{a, b})) {
            changed = true;
            Point x;
            if (intersect_lines(s, e - s, a, b - a, x)) {
                add_vision_triangle(o, a2, x);
                a2 = x;
            } else {
                expect_failed("ok");
            }
        }
        if (is_point_inside_triangle(o, a, b, e, q)) {
            add_vision_triangle(o, a2, e);
            a2 = q;
            changed = true;
        }
        // The wall crosses O-B, so the triangle's B side is pulled in to the crossing point.
        if (segments_intersect(cut, WallSegment{o, b})) {
            cross_wall(s, e, o, b - o, b2);
            changed = true;
        }
        // Only triangles the wall touched are rewritten; one that shrinks to nothing is queued for
        // removal instead of being drawn.
        if (changed) {
            set_position(g_triangles[i].vertex[1], a2);
            set_position(g_triangles[i].vertex[2], b2);
            if (is_degenerate_triangle(o, a2, b2, 0.1f))
                removed.push_back(i);
        }
    }
    // Removing from the back keeps the queued indices valid, because each removal only moves the
    // last triangle forward.
    for (auto k = removed.rbegin(); k != removed.rend(); ++k)
        remove_vision_triangle(*k);
}

float clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

// Builds the fan over the vision picture, cuts it by every wall near the picture, then maps each
// vertex back to texture coordinates and draws the store in one call.
void WalkPerson::draw_vision(Zest::Graphics* g)
{
    Walk* walk = game();
    if (walk == nullptr || g == nullptr)
        return;
    const Zest::SharedImageHandle handle = walk->image(walk->settings().vision_image());
    Zest::Image* picture = handle.GetImage();
    if (picture == nullptr) {
        expect_failed("image");
        return;
    }
    const float w = static_cast<float>(picture->GetWidth());
    const float h = static_cast<float>(picture->GetHeight());
    const Point p = position();
    const float a = angle();
    // side and ahead are unit vectors across and along the facing; with a = 0, ahead is (1, 0) and
    // side is (0, -1).
    const Point side{std::sin(a), -std::cos(a)};
    const Point ahead{std::cos(a), std::sin(a)};
    // The bottom edge (v = 1) is centred on the figure across it, the top edge lies h ahead.
    const auto corner = [&](float u, float v) { return p - side * (w * (u - 0.5f)) - ahead * (h * (v - 1.0f)); };
    const Point c01 = corner(0, 1);
    const Point c00 = corner(0, 0);
    const Point c10 = corner(1, 0);
    const Point c11 = corner(1, 1);

    // Each drawing restarts the store with three wedges from the figure: to the near-left and
    // far-left corners, across the far edge, and to the near-right corner.
    g_triangles_count = 0;
    const Point fan[3][2] = {{c01, c00}, {c00, c10}, {c10, c11}};
    for (const auto& wedge : fan) {
        VisionTriangle& triangle = g_triangles[g_triangles_count++];
        set_position(triangle.vertex[0], p);
        set_position(triangle.vertex[1], wedge[0]);
        set_position(triangle.vertex[2], wedge[1]);
    }

    // The picture's bounding box; a wall whose own box does not overlap it strictly cannot cut the
    // fan and is skipped.
    Box box{c01.x, c01.y, c01.x, c01.y};
    for (const Point& c : {c00, c10, c11})
        box = unite(box, Box{c.x, c.y, c.x, c.y});
    for (const WallSegment& wall : walk->collisions().segments()) {
        const Box wall_box = segment_box(wall);
        if (box.max_x > wall_box.min_x && box.min_x < wall_box.max_x && box.max_y > wall_box.min_y &&
            box.min_y < wall_box.max_y)
            cut_by_wall(wall);
    }

    // Inverts corner for each vertex: u = (w/2 - d·side) / w and v = (h - d·ahead) / h, so the
    // figure gets (0.5, 1); clamping keeps points placed by wall crossings inside the picture.
    for (int i = 0; i < g_triangles_count; ++i) {
        for (Zest::TriVertex& vertex : g_triangles[i].vertex) {
            const Point d = position_of(vertex) - p;
            vertex.mU = clamp01((w / 2.0f - dot(d, side)) / w);
            vertex.mV = clamp01((h - dot(d, ahead)) / h);
            vertex.mColor = 0;
        }
    }
    g->DrawTrianglesTex(picture, &g_triangles[0].vertex[0], g_triangles_count);
}

} // namespace velko::walk
