/*
 * Turns the marking mask into the connection lines of one element. The constructor scans the
 * element's pixels column by column. At each opaque pixel not yet visited whose mask pixel is not
 * transparent, it starts trace. trace floods the pixels of that exact mask colour over opaque
 * element pixels, takes their bounding box as the line, picks the side it faces and hands it to
 * the element's add_connection. All the work happens during construction; the finder holds nothing
 * the caller needs afterwards.
 */
#include "minigames/pipe_move/ConnectionFinder.h"

#include <algorithm>

#include "base/Error.h"
#include "framework/display/MemoryImage.h"
#include "minigames/pipe_move/PipeMoveElement.h"

namespace velko::pipe_move {

ConnectionFinder::ConnectionFinder(PipeMoveElement& element, std::int32_t x, std::int32_t y, PixelRows marking_mask)
    : m_element(element), m_x(x), m_y(y), m_mask(marking_mask)
{
    EXPECT(element.image());
    // Without a picture or a mask no line is found, and the element keeps no connections.
    if (!element.image() || m_mask.pixels == nullptr)
        return;
    m_pixels = element.image()->GetBits();
    m_width = element.width();
    m_height = element.height();
    if (m_pixels == nullptr)
        return;
    // One visited bit per element pixel, indexed x + y * width like the pixels; trace sets them,
    // so each line is traced once, from its first pixel in the scan.
    m_visited.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), false);
    for (std::int32_t ex = 0; ex < m_width; ++ex) {
        for (std::int32_t ey = 0; ey < m_height; ++ey) {
            const std::size_t at = static_cast<std::size_t>(ex) + static_cast<std::size_t>(ey) * static_cast<std::size_t>(m_width);
            if (!m_visited[at] && element_alpha(ex, ey) != 0 && (mask_at(ex, ey) >> 24) != 0)
                trace(ex, ey);
        }
    }
}

// The mask under an element pixel; transparent outside the mask.
std::uint32_t ConnectionFinder::mask_at(std::int32_t x, std::int32_t y) const
{
    // (x, y) is in element coordinates; adding the piece's place in the picture lines it up with
    // the mask.
    const std::int32_t mx = x + m_x;
    const std::int32_t my = y + m_y;
    if (mx < 0 || my < 0 || mx >= m_mask.width || my >= m_mask.height)
        return 0;
    return m_mask.pixels[static_cast<std::size_t>(mx) + static_cast<std::size_t>(my) * static_cast<std::size_t>(m_mask.width)];
}

// 0 outside the image.
std::uint32_t ConnectionFinder::element_alpha(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // The top byte of the ARGB word.
    return m_pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)] >> 24;
}

void ConnectionFinder::trace(std::int32_t seed_x, std::int32_t seed_y)
{
    const auto width = static_cast<std::size_t>(m_width);
    // The seed's whole ARGB word: neighbours join only on an exact match, so two touching lines of
    // different colours stay apart.
    const std::uint32_t colour = mask_at(seed_x, seed_y);
    const std::size_t seed = static_cast<std::size_t>(seed_x) + static_cast<std::size_t>(seed_y) * width;
    m_visited[seed] = true;
    m_stack.assign(1, seed);
    std::int32_t left = seed_x, right = seed_x, top = seed_y, bottom = seed_y;
    while (!m_stack.empty()) {
        const std::size_t at = m_stack.back();
        m_stack.pop_back();
        const auto x = static_cast<std::int32_t>(at % width);
        const auto y = static_cast<std::int32_t>(at / width);
        const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= m_width || n[1] >= m_height)
                continue;
            const std::size_t index = static_cast<std::size_t>(n[0]) + static_cast<std::size_t>(n[1]) * width;
            if (m_visited[index] || element_alpha(n[0], n[1]) == 0 || mask_at(n[0], n[1]) != colour)
                continue;
            m_visited[index] = true;
            m_stack.push_back(index);
            left = std::min(left, n[0]);
            right = std::max(right, n[0]);
            top = std::min(top, n[1]);
            bottom = std::max(bottom, n[1]);
        }
    }

    const std::int32_t size_x = right - left + 1;
    const std::int32_t size_y = bottom - top + 1;
    const struct {
        std::int32_t x() const { return width; }
        std::int32_t y() const { return height; }
        std::int32_t width, height;
    } connection_size{size_x, size_y};
    // A line must span one pixel in exactly one direction; a single pixel fails the check and,
    // with size_x not below size_y, is taken as horizontal.
    EXPECT((connection_size.x() == 1) ^ (connection_size.y() == 1));
    const bool vertical = size_x < size_y;
    Connection line;
    std::int32_t n0 = 0;
    std::int32_t n1 = 0;
    if (vertical) {
        line = {left, top, left, bottom, {}};
        for (std::int32_t y = top; y <= bottom; ++y) {
            // n0 counts opaque pixels to the left (or above), n1 to the right (or below); outside
            // the picture counts as empty.
            n0 += element_alpha(left - 1, y) != 0;
            n1 += element_alpha(left + 1, y) != 0;
        }
    } else {
        line = {left, top, right, top, {}};
        for (std::int32_t x = left; x <= right; ++x) {
            n0 += element_alpha(x, top - 1) != 0;
            n1 += element_alpha(x, top + 1) != 0;
        }
    }
    EXPECT((n0 == 0) ^ (n1 == 0));
    // The line faces the side with fewer neighbours, and a tie gives +1. Example: a vertical line
    // on column 0 has n0 = 0, since column -1 lies outside, and n1 > 0 for the body on column 1,
    // so it faces -1.
    const std::int32_t outward = n0 < n1 ? -1 : 1;
    // The facing goes into x for a vertical line and into y for a horizontal one.
    const bool success = vertical ? m_element.add_connection(line, outward, 0) : m_element.add_connection(line, 0, outward);
    EXPECT(success);
}

} // namespace velko::pipe_move
