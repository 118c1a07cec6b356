#pragma once
// How one picture of a body is drawn: the frame of four corners around the anchor of the owning
// position, the angle and scale, the picture size and pivot, and values only the renderers read.
// The frame stays consistent when angle, scale or size change; points of the picture map into it
// projectively, so a frame the editor dragged into perspective still draws the picture sensibly.
#include <array>
#include <cstdint>
#include <utility>

#include "base/StringUtils.h"

namespace velko::io {
class IStream;
class OStream;
}

namespace velko::game::logic {

using Point2 = math::Vector2;
using Line2 = math::Line2;

// Where a picture point of fractions p lies in the bounding box of the picture turned by angle.
Point2 rotate_normalised(Point2 size, float angle, Point2 p);
// Every edge of the frame at least 0.5 units long.
bool corners_valid(const std::array<Point2, 4>& corners);
// (n & 1, 1 - (n & 1), n >> 1): the row-major numbering of a two-by-two split.
std::array<int, 3> corner_bits(int n);
// The edge between two adjacent corners; corners 0 and 3 give edge 3.
int edge_of_corners(int i, int j);
// The corners a diagonal joins: diagonal 0 joins 1 and 3, diagonal 1 joins 0 and 2.
std::pair<int, int> diagonal(int k);

// A working cell of the frame split: frame points with their picture fractions, ordered as the
// corners (0 at u, v = 0, 0; 1 at 1, 0; 2 at 1, 1; 3 at 0, 1).
struct RectCorners {
    struct Vertex {
        Point2 pos;
        Point2 uv;
    };
    std::array<Vertex, 4> vertices;

    // Vertex (i + 1) mod 4 minus vertex i.
    Point2 edge(int i) const;
    // The first longest edge.
    int longest_edge() const;
    // Where the diagonals cross; the mean of the vertices when they are parallel.
    Point2 center() const;
};

// Three points and the fourth that completes the parallelogram. Packed, for the interface screens
// that lay it out with the flag first; nothing stores it in a file.
#pragma pack(push, 1)
struct Parallelogram {
    std::uint8_t unset = 1;
    float coords[8] = {};

    Parallelogram() = default;
    // Stores a, b, c and d = a + c - b, and clears the flag.
    Parallelogram(Point2 a, Point2 b, Point2 c);
    void set(Point2 a, Point2 b, Point2 c);
    // Sets the flag; the points stay.
    void clear() { unset = 1; }
    Point2 point(int i) const { return {coords[2 * i], coords[2 * i + 1]}; }
};
#pragma pack(pop)

struct ObjDrawingParams {
    static constexpr std::uint8_t stream_version = 6;
    // Size (w, h) and pivot (x, y) of a new record, and of a record older than stream version 4.
    static constexpr std::array<float, 4> default_rect = {128.0f, 128.0f, 0.5f, 0.5f};

    std::array<float, 5> render_values{};
    std::array<float, 3> render_values_extra{};
    bool render_flag = false;
    std::array<std::uint8_t, 12> render_bytes{};
    bool render_flag_a = false;
    bool render_flag_b = false;
    float angle = 0.0f;
    float scale = 1.0f;
    // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, relative to the anchor.
    std::array<Point2, 4> corners;
    Point2 size;
    Point2 pivot;

    ObjDrawingParams();
    void reset();

    const Point2& corner(int i) const { return corners[static_cast<std::size_t>(i & 3)]; }
    // Edge k as origin and direction: edge 0 runs from corner 0 to 1, edge 1 from 2 to 1, edge 2
    // from 3 to 2, edge 3 from 3 to 0.
    Line2 edge_line(int k) const;
    // A rectangle within 0.1 units.
    bool is_rectangle() const;

    // Resizes the frame to the new picture size, moving it so the new pivot sits at the anchor;
    // only moves it when it cannot be resized. The size and pivot are stored in any case.
    void set_rect(Point2 new_size, Point2 new_pivot);
    // False, and nothing changes, when the frame cannot follow.
    bool set_angle(float new_angle);
    bool set_scale(float new_scale);

    // The frame point where the picture point given as fractions of width x height is drawn.
    Point2 rotated_bounds(Point2 point, float width, float height) const;
    // The frame point of picture fractions (u, v), found by halving cells projectively.
    Point2 map_normalised(Point2 uv) const;
    // The line through p towards where the edges of pair 0 (edges 0, 2) or pair 1 (1, 3) meet.
    Line2 vanishing_line(int pair, Point2 p) const;

    // Editor dragging: the edge grows by 2d about its middle, or moves by d along its own line.
    void stretch_edge(int edge, float d);
    void shift_edge(int edge, float d);
    // Moves the edge's first corner (where its line points) by s1 and its origin corner by s2
    // along the edge, keeping the edge at least 0.5 long and short of where it meets its opposite.
    void slide_edge(int edge, float s1, float s2);

    // Grows the frame by one cell on every side; false, and nothing changes, when it cannot.
    bool extend();
    // Rescales by (sx, sy) about the picture point t; false, and nothing changes, when the frame
    // cannot follow.
    bool rescale(float sx, float sy, Point2 t);

    void write(io::OStream& out) const;
    // Accepts versions 0 to 6; the record changes only when every field was read.
    void read(io::IStream& in);

    // Field by field: floats as floats (NaN never equal), the byte block as bytes.
    bool operator==(const ObjDrawingParams& other) const;
    bool operator!=(const ObjDrawingParams& other) const { return !(*this == other); }
};

} // namespace velko::game::logic
