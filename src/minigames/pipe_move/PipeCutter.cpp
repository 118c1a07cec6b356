/*
 * Splits the picture into pieces by the cutting mask. The constructor checks the sizes, then scans
 * column by column and calls cut_piece at every pixel no earlier area took, so each pixel ends up
 * in exactly one piece. cut_piece floods the area, builds the piece image from the area's pixels
 * and appends it to the piece list.
 */
#include "minigames/pipe_move/PipeCutter.h"

#include <algorithm>
#include <stdexcept>

#include "framework/display/MemoryImage.h"

namespace velko::pipe_move {

PipeCutter::PipeCutter(PixelRows picture, PixelRows mask) : m_picture(picture), m_mask(mask)
{
    // The sizes are compared before anything is read, so mismatched inputs throw even when one has
    // no pixels.
    if (picture.width != mask.width || picture.height != mask.height)
        throw std::invalid_argument("PipeCutter: the picture and the cutting mask differ in size");
    // An empty or pixel-less input gives no pieces and no error.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels == nullptr || mask.pixels == nullptr)
        return;
    m_visited.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), false);
    for (std::int32_t x = 0; x < picture.width; ++x) {
        for (std::int32_t y = 0; y < picture.height; ++y) {
            if (!m_visited[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)])
                cut_piece(x, y);
        }
    }
}

void PipeCutter::cut_piece(std::int32_t seed_x, std::int32_t seed_y)
{
    const auto width = static_cast<std::size_t>(m_mask.width);
    const std::size_t seed = static_cast<std::size_t>(seed_x) + static_cast<std::size_t>(seed_y) * width;
    // The seed's exact ARGB word; the area is every 4-connected pixel of this word reachable from
    // it.
    const std::uint32_t colour = m_mask.pixels[seed];
    // Every visited pixel of this colour that touches the area belongs to it, so the visited bits
    // also mark the area.
    m_visited[seed] = true;
    m_stack.assign(1, seed);
    m_area.clear();
    std::int32_t left = seed_x, right = seed_x, top = seed_y, bottom = seed_y;
    while (!m_stack.empty()) {
        const std::size_t at = m_stack.back();
        m_stack.pop_back();
        // Each pixel is recorded when popped; it was marked visited when pushed, so none is
        // recorded twice.
        m_area.push_back(at);
        const auto x = static_cast<std::int32_t>(at % width);
        const auto y = static_cast<std::int32_t>(at / width);
        const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= m_mask.width || n[1] >= m_mask.height)
                continue;
            const std::size_t index = static_cast<std::size_t>(n[0]) + static_cast<std::size_t>(n[1]) * width;
            if (m_visited[index] || m_mask.pixels[index] != colour)
                continue;
            m_visited[index] = true;
            m_stack.push_back(index);
            left = std::min(left, n[0]);
            right = std::max(right, n[0]);
            top = std::min(top, n[1]);
            bottom = std::max(bottom, n[1]);
        }
    }

    const std::int32_t piece_width = right - left + 1;
    auto image = std::make_shared<Zest::MemoryImage>();
    // The piece image is the area's bounding box, cleared so that box pixels outside the area stay
    // empty. Example: an area of (5,2), (6,2) and (5,3) gives a 2 x 2 image with (6,3) left
    // cleared.
    image->Create(piece_width, bottom - top + 1);
    image->Clear();
    std::uint32_t* bits = image->GetBits();
    for (const std::size_t at : m_area) {
        const auto x = static_cast<std::int32_t>(at % width);
        const auto y = static_cast<std::int32_t>(at / width);
        // Area pixel (x, y) lands at (x - left, y - top), in rows of the piece's own width.
        bits[static_cast<std::size_t>(y - top) * static_cast<std::size_t>(piece_width) + static_cast<std::size_t>(x - left)] =
            m_picture.pixels[at];
    }
    // Called once, after all pixels are written, so the image takes the new contents.
    image->BitsChanged();
    // left and top are kept so the piece can be put back at its place in the picture.
    m_pieces.push_back({std::move(image), left, top, colour});
}

} // namespace velko::pipe_move
