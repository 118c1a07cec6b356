/*
 * Traces the outlines of groups of visible pixels in an image rectangle and walks along them by
 * distance. Area wraps the image's pixel bits, the rectangle and one visited bit per pixel. The
 * constructor scans the area column by column for an unvisited visible pixel. It traces a
 * clockwise chain of border points from that pixel, then flood-fills the group from those points
 * so none of its pixels becomes a later start. row_length and point_at add up step lengths along a
 * stored chain.
 */
#include "gamescreen/ObjContour.h"

#include <algorithm>
#include <cmath>

#include "framework/display/MemoryImage.h"
#include "logic/hit/VisiblePixel.h"

namespace velko::game::gui {

namespace {

// Clockwise on screen from upwards; y grows downwards.
constexpr std::int32_t kDirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::int32_t kDirY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

constexpr float kDiagonal = 1.41421354f;
// Step lengths by (dx + 1, dy + 1).
constexpr float kStepLength[3][3] = {{kDiagonal, 1.0f, kDiagonal}, {1.0f, 0.0f, 1.0f}, {kDiagonal, 1.0f, kDiagonal}};

// Steps to one of the eight neighbours come from the table: a diagonal is about 1.414, a straight
// step 1 and a zero step 0. Longer jumps use the square root, with 64-bit differences so that
// far-apart points cannot overflow.
float step_length(const ContourPoint& p, const ContourPoint& q)
{
    const std::int64_t dx = static_cast<std::int64_t>(q.x) - p.x;
    const std::int64_t dy = static_cast<std::int64_t>(q.y) - p.y;
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
        return kStepLength[dx + 1][dy + 1];
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

// The traced area: which of its pixels are visible and which were visited.
class Area {
public:
    // A right or bottom smaller than left or top is raised to it, which gives an empty area. The
    // width times height product is taken in 64 bits. An empty area never reads the image, so
    // m_bits stays null and no pixel counts as visible.
    Area(Zest::MemoryImage& image, float bias, const ContourImageArea& area)
        : m_left(area.left), m_top(area.top), m_right(std::max(area.left, area.right)),
          m_bottom(std::max(area.top, area.bottom)),
          m_visited(static_cast<std::size_t>(static_cast<std::int64_t>(m_right - m_left) * (m_bottom - m_top))),
          m_min_alpha(logic::visible_pixel_min_alpha(bias))
    {
        if (m_visited.empty())
            return;
        m_bits = image.GetBits();
        m_width = image.GetWidth();
        m_height = image.GetHeight();
    }

    std::int32_t left() const { return m_left; }
    std::int32_t top() const { return m_top; }
    std::int32_t right() const { return m_right; }
    std::int32_t bottom() const { return m_bottom; }
    std::size_t pixel_count() const { return m_visited.size(); }

    bool inside(std::int32_t x, std::int32_t y) const
    {
        return x >= m_left && x < m_right && y >= m_top && y < m_bottom;
    }
    // Inside the area and visible; a pixel outside the image is not.
    bool visible(std::int32_t x, std::int32_t y) const
    {
        if (!inside(x, y) || m_bits == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        const std::uint32_t pixel = m_bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                                           static_cast<std::size_t>(x)];
        // The alpha sits in the top byte of each 32-bit pixel and is compared with the threshold
        // derived from the bias.
        return (pixel >> 24) >= m_min_alpha;
    }
    bool visited(std::int32_t x, std::int32_t y) const { return m_visited[bit(x, y)]; }
    void visit(std::int32_t x, std::int32_t y) { m_visited[bit(x, y)] = true; }

private:
    // Index of the pixel's visited bit, row-major within the area. The caller must pass a point
    // inside the area.
    std::size_t bit(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(y - m_top) * static_cast<std::size_t>(m_right - m_left) +
               static_cast<std::size_t>(x - m_left);
    }

    std::int32_t m_left;
    std::int32_t m_top;
    std::int32_t m_right;
    std::int32_t m_bottom;
    std::vector<bool> m_visited;
    std::uint32_t m_min_alpha;
    const std::uint32_t* m_bits = nullptr;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

// The next start from the column and row given on: column by column, top to bottom.
bool find_start(const Area& area, std::int32_t& column, std::int32_t& row)
{
    // column and row persist between calls, so the scan resumes at the last start found. That
    // start is already marked visited and is skipped. When a column ends, the comma expression
    // resets the row to the top before the next column.
    for (; column < area.right(); ++column, row = area.top()) {
        for (; row < area.bottom(); ++row) {
            if (!area.visited(column, row) && area.visible(column, row))
                return true;
        }
    }
    return false;
}

void trace(const Area& area, ObjContour::Row& row)
{
    // A walk that never comes back to its start cannot be longer than every pixel entered from
    // every side; the bound only keeps a broken picture from looping for ever.
    const std::size_t max_points = area.pixel_count() * 8 + 1;
    // s is the direction the search began with at the current point and d the one being tried. The
    // first search begins upwards (0), and going once round all eight directions without a visible
    // neighbour ends the walk, as for a lone pixel.
    int s = 0;
    int d = s;
    while (row.size() < max_points) {
        const ContourPoint last = row.back();
        const ContourPoint c{last.x + kDirX[d], last.y + kDirY[d]};
        if (c == row.front())
            return;
        if (area.visible(c.x, c.y)) {
            row.push_back(c);
            // After a step in direction d, the next search begins at the reverse direction plus
            // one (d + 4 + 1), just clockwise past the pixel it came from. For example, after a
            // step right (2) it begins up-left (7).
            s = (d + 5) % 8;
            d = s;
            continue;
        }
        d = (d + 1) % 8;
        if (d == s)
            return;
    }
}

// Only visible, unvisited pixels are pushed, and each one is marked as it is pushed, so every
// pixel enters the stack at most once.
void fill(Area& area, const ObjContour::Row& row)
{
    std::vector<ContourPoint> stack(row.begin(), row.end());
    while (!stack.empty()) {
        const ContourPoint p = stack.back();
        stack.pop_back();
        for (int d = 0; d < 8; ++d) {
            const std::int32_t x = p.x + kDirX[d];
            const std::int32_t y = p.y + kDirY[d];
            if (area.visible(x, y) && !area.visited(x, y)) {
                area.visit(x, y);
                stack.push_back({x, y});
            }
        }
    }
}

} // namespace

ObjContour::ObjContour(Zest::MemoryImage& image, float bias, const ContourImageArea& image_area)
    : offset{static_cast<float>(image_area.x - image_area.left), static_cast<float>(image_area.y - image_area.top)}
{
    Area area(image, bias, image_area);
    if (area.pixel_count() == 0)
        return;
    std::int32_t column = area.left();
    std::int32_t row_at = area.top();
    // Each start found opens a new row. Its pixel is marked before tracing so the scan cannot find
    // it again.
    while (find_start(area, column, row_at)) {
        Row& row = rows.emplace_back();
        row.push_back({column, row_at});
        area.visit(column, row_at);
        trace(area, row);
        fill(area, row);
    }
}

float ObjContour::row_length(std::size_t row) const
{
    const Row& points = rows.at(row);
    float length = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += step_length(points[i - 1], points[i]);
    return length;
}

math::Vector2 ObjContour::point_at(std::size_t row, float distance) const
{
    const Row& points = rows.at(row);
    float acc = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const ContourPoint& p = points[i - 1];
        const ContourPoint& q = points[i];
        const float len = step_length(p, q);
        // For points (0,0), (1,0), (2,1) and distance 1.5: the first step covers 0 to 1, the
        // second 1 to 2.414, so t = 0.5 / 1.414 ≈ 0.354, giving (1.354, 0.354) before the offset.
        // A distance that lands exactly on a joint ends the earlier step with t = 1.
        if (distance <= acc + len) {
            const float t = (distance - acc) / len;
            return {offset.x + (t * static_cast<float>(q.x) + (1.0f - t) * static_cast<float>(p.x)),
                    offset.y + (t * static_cast<float>(q.y) + (1.0f - t) * static_cast<float>(p.y))};
        }
        acc += len;
    }
    const ContourPoint& last = points.back();
    return {static_cast<float>(last.x) + offset.x, static_cast<float>(last.y) + offset.y};
}

} // namespace velko::game::gui
