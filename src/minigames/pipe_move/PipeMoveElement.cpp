/*
 * Builds a board piece with its four sides' outward directions, files connection lines under the
 * side they face, and reads per-pixel alpha from the piece's image for hit tests.
 */
#include "minigames/pipe_move/PipeMoveElement.h"

#include "framework/display/MemoryImage.h"
#include "minigames/pipe_move/PipeMoveEffects.h"

namespace velko::pipe_move {

PipeMoveElement::PipeMoveElement(PipeMove* owner, std::shared_ptr<Zest::MemoryImage> image, std::int32_t x,
                                 std::int32_t y, std::int32_t depth)
    : m_owner(owner), m_image(std::move(image)), m_x(x), m_y(y), m_depth(depth)
{
    // Sides take the up, left, down, right directions so add_connection can match a direction to
    // its side.
    for (std::int32_t s = 0; s < side_count; ++s) {
        m_sides[s].dx = side_dx[s];
        m_sides[s].dy = side_dy[s];
    }
}

PipeMoveElement::~PipeMoveElement() = default;

bool PipeMoveElement::add_connection(const Connection& connection, std::int32_t dx, std::int32_t dy)
{
    for (ElementSide& s : m_sides) {
        if (s.dx == dx && s.dy == dy) {
            s.connections.push_back(connection);
            return true;
        }
    }
    return false;
}

std::int32_t PipeMoveElement::width() const
{
    return m_image ? m_image->GetWidth() : 0;
}

std::int32_t PipeMoveElement::height() const
{
    return m_image ? m_image->GetHeight() : 0;
}

std::uint32_t PipeMoveElement::alpha_at(std::int32_t x, std::int32_t y) const
{
    // An empty image or a pixel outside it counts as transparent.
    if (!m_image || x < 0 || y < 0 || x >= m_image->GetWidth() || y >= m_image->GetHeight())
        return 0;
    const std::uint32_t* bits = m_image->GetBits();
    if (bits == nullptr)
        return 0;
    // Row-major lookup; the alpha is the pixel's top byte, so 0x80FFFFFF gives 0x80.
    return bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_image->GetWidth()) +
                static_cast<std::size_t>(x)] >> 24;
}

} // namespace velko::pipe_move
