#include "fenwix/AverageTriangleColor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velko::fenwix {

namespace {

// Squared distance below which two neighbouring ring points are one point: an on-edge vertex
// would otherwise be doubled by its own cut.
constexpr float kMergeDistance = 9.999999e-9f;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// A convex polygon, points in order around it, the last one followed by the first. Each clip by a
// cell side at most doubles it, so a quadrilateral clipped by four sides fits.
struct Ring {
    static constexpr int kCapacity = 64;
    Point p[kCapacity];
    int n = 0;

    void push(const Point& point)
    {
        if (n < kCapacity)
            p[n++] = point;
    }
};

// One side of a pixel cell: a point on it, the inward unit normal and whether it is horizontal.
struct ClipEdge {
    float x;
    float y;
    float nx;
    float ny;
    bool horizontal;

    bool outside(const Point& q) const { return (q.x - x) * nx + (q.y - y) * ny < 0.0f; }

    // The segment is split unless both points lie strictly on one side or both exactly on the
    // line; a point on the line with its neighbour off it gets a cut at itself, merged later.
    bool crosses(const Point& q, const Point& s) const
    {
        const float line = horizontal ? y : x;
        const float qc = horizontal ? q.y : q.x;
        const float sc = horizontal ? s.y : s.x;
        const bool sameSide = (qc < line && sc < line) || (qc > line && sc > line);
        const bool bothOn = qc == line && sc == line;
        return !(sameSide || bothOn);
    }

    Point intersect(const Point& q, const Point& s) const
    {
        if (horizontal)
            return {q.x + (y - q.y) * (s.x - q.x) / (s.y - q.y), y};
        return {x, q.y + (x - q.x) * (s.y - q.y) / (s.x - q.x)};
    }
};

float distance(const Point& a, const Point& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Heron's formula.
float triangle_area(const Point& a, const Point& b, const Point& c)
{
    const float ab = distance(a, b);
    const float bc = distance(b, c);
    const float ca = distance(c, a);
    const float s = (ab + bc + ca) / 2.0f;
    const float t = s * (s - ab) * (s - bc) * (s - ca);
    return t > 0.0f ? std::sqrt(t) : 0.0f;
}

// A fan from the first point.
float polygon_area(const Ring& ring)
{
    if (ring.n < 3)
        return 0.0f;
    float area = 0.0f;
    for (int i = 1; i + 1 < ring.n; ++i)
        area += triangle_area(ring.p[0], ring.p[i], ring.p[i + 1]);
    return area;
}

// Drops every point closer than the merge distance to its successor, walking the ring once; the
// successor of a point is the next one still in the ring.
void merge_near_points(Ring& ring)
{
    bool removed[Ring::kCapacity] = {};
    int alive = ring.n;
    for (int i = 0; i < ring.n && alive > 0; ++i) {
        int next = i;
        for (int step = 1; step <= ring.n; ++step) {
            const int j = (i + step) % ring.n;
            if (!removed[j]) {
                next = j;
                break;
            }
        }
        const float dx = ring.p[next].x - ring.p[i].x;
        const float dy = ring.p[next].y - ring.p[i].y;
        if (dx * dx + dy * dy < kMergeDistance) {
            removed[i] = true;
            --alive;
        }
    }
    int kept = 0;
    for (int i = 0; i < ring.n; ++i)
        if (!removed[i])
            ring.p[kept++] = ring.p[i];
    ring.n = kept;
}

// The area of the ring's part inside the unit cell with top-left corner (cx, cy).
float clip_to_cell_area(Ring ring, float cx, float cy)
{
    const ClipEdge edges[4] = {
        {cx, cy, 1.0f, 0.0f, false},
        {cx, cy, 0.0f, 1.0f, true},
        {cx + 1.0f, cy + 1.0f, -1.0f, 0.0f, false},
        {cx + 1.0f, cy + 1.0f, 0.0f, -1.0f, true},
    };
    for (const ClipEdge& edge : edges) {
        if (ring.n < 3)
            break;
        Ring clipped;
        for (int i = 0; i < ring.n; ++i) {
            const Point& q = ring.p[i];
            const Point& s = ring.p[(i + 1) % ring.n];
            if (!edge.outside(q))
                clipped.push(q);
            if (edge.crosses(q, s))
                clipped.push(edge.intersect(q, s));
        }
        ring = clipped;
        if (ring.n > 2)
            merge_near_points(ring);
    }
    return polygon_area(ring);
}

// The unit normal of the line through A along w that points towards the point A + v, and the
// height of that point over the line.
struct Height {
    float nx;
    float ny;
    float h;
};

Height height_over(float vx, float vy, float wx, float wy)
{
    const float along = (vx * wx + vy * wy) / (wx * wx + wy * wy);
    float nx = vx - along * wx;
    float ny = vy - along * wy;
    const float n = std::sqrt(nx * nx + ny * ny);
    nx /= n;
    ny /= n;
    return {nx, ny, vx * nx + vy * ny};
}

// Barycentric interpolation of the vertex texture coordinates, through the heights of B over AC
// and of C over AB.
struct TriangleUVMap {
    float ax, ay, au, av;
    float n1x = 0.0f, n1y = 0.0f; // unit normal of AB towards C
    float n2x = 0.0f, n2y = 0.0f; // unit normal of AC towards B
    float hC = 0.0f;
    float hB = 0.0f;
    float duC, dvC, duB, dvB;

    TriangleUVMap(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
        : ax(a.x), ay(a.y), au(a.u), av(a.v), duC(c.u - a.u), dvC(c.v - a.v), duB(b.u - a.u),
          dvB(b.v - a.v)
    {
        const float abx = b.x - a.x;
        const float aby = b.y - a.y;
        const float acx = c.x - a.x;
        const float acy = c.y - a.y;
        const Height cOverAB = height_over(acx, acy, abx, aby);
        n1x = cOverAB.nx;
        n1y = cOverAB.ny;
        hC = cOverAB.h;
        const Height bOverAC = height_over(abx, aby, acx, acy);
        n2x = bOverAC.nx;
        n2y = bOverAC.ny;
        hB = bOverAC.h;
    }

    // A triangle without area has no map (its normals are not numbers).
    bool valid() const { return std::isfinite(hB) && std::isfinite(hC) && hB != 0.0f && hC != 0.0f; }

    Point map(float px, float py) const
    {
        const float dx = px - ax;
        const float dy = py - ay;
        const float beta = (dx * n2x + dy * n2y) / hB;
        const float gamma = (dx * n1x + dy * n1y) / hC;
        return {beta * duB + gamma * duC + au, beta * dvB + gamma * dvC + av};
    }
};

// The cells a ring's box spans on one axis: from floor(min) (0 when min is not above 0) to
// ceil(max) at most limit, the end exclusive. Clamped before conversion so that no value is out of
// the int range.
void box_range(float low, float high, std::int32_t limit, std::int32_t& first, std::int32_t& end)
{
    const float lowCell = low > 0.0f ? std::floor(low) : 0.0f;
    const float highCell = std::ceil(high);
    first = std::int32_t(std::min(lowCell, float(limit)));
    end = std::int32_t(std::clamp(highCell, 0.0f, float(limit)));
}

struct Argb {
    float a = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Argb channels(std::uint32_t pixel)
{
    return {float(pixel >> 24), float((pixel >> 16) & 0xFF), float((pixel >> 8) & 0xFF),
            float(pixel & 0xFF)};
}

// The area-weighted average of the source pixels under the quadrilateral (in source pixels).
// Parts outside the source count as transparent black.
Argb average_quad_color(const std::uint32_t* bits, std::int32_t width, std::int32_t height,
                        const Point (&quad)[4])
{
    Ring ring;
    float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    for (const Point& point : quad) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return {};
        ring.push(point);
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    if (bits == nullptr || width <= 0 || height <= 0)
        return {};

    const float area = polygon_area(ring);
    if (!(area > 0.0f)) {
        // A quadrilateral without area would divide by zero: the pixel under its first corner
        // stands for it.
        const float column = std::clamp(std::floor(quad[0].x), 0.0f, float(width - 1));
        const float row = std::clamp(std::floor(quad[0].y), 0.0f, float(height - 1));
        return channels(bits[std::size_t(row) * std::size_t(width) + std::size_t(column)]);
    }

    std::int32_t x0, x1, y0, y1;
    box_range(minX, maxX, width, x0, x1);
    box_range(minY, maxY, height, y0, y1);
    Argb sum;
    for (std::int32_t sx = x0; sx < x1; ++sx) {
        for (std::int32_t sy = y0; sy < y1; ++sy) {
            const float coverage = clip_to_cell_area(ring, float(sx), float(sy));
            const Argb pixel = channels(bits[std::size_t(sy) * std::size_t(width) + std::size_t(sx)]);
            sum.a += coverage * pixel.a;
            sum.r += coverage * pixel.r;
            sum.g += coverage * pixel.g;
            sum.b += coverage * pixel.b;
        }
    }
    return {sum.a / area, sum.r / area, sum.g / area, sum.b / area};
}

std::uint32_t add_saturated(float old, float add, float coverage, int shift)
{
    const float value = std::min(old + add * coverage, 255.0f);
    return std::uint32_t(value) << shift;
}

} // namespace

void average_triangle_color(Zest::MemoryImage& target, Zest::MemoryImage& source,
                            const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    for (const MeshVertex* vertex : {&a, &b, &c})
        if (!std::isfinite(vertex->x) || !std::isfinite(vertex->y) ||
            !std::isfinite(vertex->u) || !std::isfinite(vertex->v))
            return;
    const TriangleUVMap uv(a, b, c);
    if (!uv.valid())
        return; // collinear: every cell would be covered with area 0

    const std::int32_t width = target.GetWidth();
    const std::int32_t height = target.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    std::uint32_t* targetBits = target.GetBits();
    const std::int32_t sourceWidth = source.GetWidth();
    const std::int32_t sourceHeight = source.GetHeight();
    const std::uint32_t* sourceBits = source.GetBits();
    if (targetBits == nullptr)
        return;

    Ring triangle;
    triangle.push({a.x, a.y});
    triangle.push({b.x, b.y});
    triangle.push({c.x, c.y});
    std::int32_t x0, x1, y0, y1;
    box_range(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), width, x0, x1);
    box_range(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), height, y0, y1);

    const float sw = float(sourceWidth);
    const float sh = float(sourceHeight);
    bool changed = false;
    for (std::int32_t tx = x0; tx < x1; ++tx) {
        for (std::int32_t ty = y0; ty < y1; ++ty) {
            const float cx = float(tx);
            const float cy = float(ty);
            const float coverage = clip_to_cell_area(triangle, cx, cy);
            if (!(coverage > 0.0f))
                continue;
            const Point corners[4] = {uv.map(cx, cy), uv.map(cx + 1.0f, cy),
                                      uv.map(cx + 1.0f, cy + 1.0f), uv.map(cx, cy + 1.0f)};
            Point quad[4];
            for (int i = 0; i < 4; ++i)
                quad[i] = {corners[i].x * sw, corners[i].y * sh};
            const Argb average = average_quad_color(sourceBits, sourceWidth, sourceHeight, quad);

            std::uint32_t& pixel = targetBits[std::size_t(ty) * std::size_t(width) + std::size_t(tx)];
            const Argb old = channels(pixel);
            const std::uint32_t updated = add_saturated(old.a, average.a, coverage, 24) |
                                          add_saturated(old.r, average.r, coverage, 16) |
                                          add_saturated(old.g, average.g, coverage, 8) |
                                          add_saturated(old.b, average.b, coverage, 0);
            changed = changed || updated != pixel;
            pixel = updated;
        }
    }
    // The pixels changed in place: the image's derived copies are stale.
    if (changed)
        target.BitsChanged();
}

} // namespace velko::fenwix
