#include "minigames/puzzle/PieceCutter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "framework/display/MemoryImage.h"
#include "minigames/puzzle/Piece.h"

namespace velko::puzzle {

namespace {

constexpr std::uint32_t opaque_black = 0xFF000000u;

} // namespace

PieceCutter::PieceCutter(Puzzle* owner, PixelRows picture, PixelRows mask, std::uint32_t shadow_alpha)
    : m_owner(owner), m_picture(picture), m_mask(mask), m_shadow_alpha(shadow_alpha)
{
    if (picture.width != mask.width || picture.height != mask.height)
        throw std::invalid_argument("PieceCutter: the picture and the mask differ in size");
}

std::uint32_t PieceCutter::mask_colour(std::int32_t x, std::int32_t y) const
{
    const std::uint32_t pixel = m_mask.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_mask.width) +
                                              static_cast<std::size_t>(x)];
    // Alpha 0 reads as opaque.
    return (pixel >> 24) != 0 ? pixel : (pixel | opaque_black);
}

std::vector<std::shared_ptr<Piece>> PieceCutter::cut()
{
    const std::int32_t width = m_mask.width;
    const std::int32_t height = m_mask.height;
    std::vector<std::shared_ptr<Piece>> pieces;
    if (width <= 0 || height <= 0 || m_mask.pixels == nullptr || m_picture.pixels == nullptr)
        return pieces;
    m_assigned.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The rows are read in memory order; the areas are then put in the order of their first pixel
    // column by column, which is the same set of areas in the order the game lists them.
    std::vector<std::pair<Seed, std::shared_ptr<Piece>>> found;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* assigned = m_assigned.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x) {
            if (assigned[x] != 0)
                continue;
            Seed first{x, y};
            std::shared_ptr<Piece> piece = cut_piece(x, y, first);
            found.emplace_back(first, std::move(piece));
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y < b.first.y;
    });
    pieces.reserve(found.size());
    for (auto& entry : found)
        pieces.push_back(std::move(entry.second));
    return pieces;
}

void PieceCutter::push_runs(std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t colour)
{
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_mask.width);
    bool in_run = false;
    for (std::int32_t x = left; x <= right; ++x) {
        const bool matches = m_assigned[row + static_cast<std::size_t>(x)] == 0 && mask_colour(x, y) == colour;
        if (matches && !in_run)
            m_stack.push_back({x, y});
        in_run = matches;
    }
}

std::shared_ptr<Piece> PieceCutter::cut_piece(std::int32_t x, std::int32_t y, Seed& first)
{
    const std::int32_t width = m_mask.width;
    const std::int32_t height = m_mask.height;
    const std::uint32_t colour = mask_colour(x, y);
    std::int32_t box_left = x;
    std::int32_t box_top = y;
    std::int32_t box_right = x;
    std::int32_t box_bottom = y;
    first = {x, y};

    // A scanline fill with an explicit stack: every row segment of the area once.
    m_spans.clear();
    m_stack.clear();
    m_stack.push_back({x, y});
    while (!m_stack.empty()) {
        const Seed seed = m_stack.back();
        m_stack.pop_back();
        const std::size_t row = static_cast<std::size_t>(seed.y) * static_cast<std::size_t>(width);
        if (m_assigned[row + static_cast<std::size_t>(seed.x)] != 0)
            continue;
        std::int32_t left = seed.x;
        while (left > 0 && m_assigned[row + static_cast<std::size_t>(left - 1)] == 0 &&
               mask_colour(left - 1, seed.y) == colour)
            --left;
        std::int32_t right = seed.x;
        while (right + 1 < width && m_assigned[row + static_cast<std::size_t>(right + 1)] == 0 &&
               mask_colour(right + 1, seed.y) == colour)
            ++right;
        std::memset(m_assigned.data() + row + static_cast<std::size_t>(left), 1,
                    static_cast<std::size_t>(right - left + 1));
        m_spans.push_back({seed.y, left, right});
        box_left = std::min(box_left, left);
        box_right = std::max(box_right, right);
        box_top = std::min(box_top, seed.y);
        box_bottom = std::max(box_bottom, seed.y);
        // The area's leftmost pixels each begin a segment.
        if (left < first.x || (left == first.x && seed.y < first.y))
            first = {left, seed.y};
        if (seed.y > 0)
            push_runs(seed.y - 1, left, right, colour);
        if (seed.y + 1 < height)
            push_runs(seed.y + 1, left, right, colour);
    }

    const std::int32_t piece_width = box_right - box_left + 1;
    const std::int32_t piece_height = box_bottom - box_top + 1;
    auto image = std::make_shared<Zest::MemoryImage>();
    auto shadow = std::make_shared<Zest::MemoryImage>();
    image->Create(piece_width, piece_height);
    shadow->Create(piece_width, piece_height);
    std::uint32_t* image_bits = image->GetBits();
    std::uint32_t* shadow_bits = shadow->GetBits();
    for (const Span& span : m_spans) {
        const std::uint32_t* source = m_picture.pixels + static_cast<std::size_t>(span.y) * static_cast<std::size_t>(width);
        const std::size_t at = static_cast<std::size_t>(span.y - box_top) * static_cast<std::size_t>(piece_width) +
                               static_cast<std::size_t>(span.left - box_left);
        const std::size_t count = static_cast<std::size_t>(span.right - span.left + 1);
        std::memcpy(image_bits + at, source + span.left, count * sizeof(std::uint32_t));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t alpha = ((image_bits[at + i] >> 24) * m_shadow_alpha) >> 8;
            shadow_bits[at + i] = alpha << 24;
        }
    }
    image->BitsChanged();
    shadow->BitsChanged();
    return std::make_shared<Piece>(m_owner, math::Point2<std::int32_t>{box_left, box_top}, std::move(image),
                                   std::move(shadow), colour == opaque_black);
}

} // namespace velko::puzzle
