#include "minigames/puzzle/PieceCutter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "minigames/puzzle/Piece.h"

namespace velko::puzzle {

namespace {

constexpr std::uint32_t opaque_black = 0xFF000000u;

// Alpha 0 reads as opaque.
std::uint32_t area_colour(std::uint32_t pixel)
{
    return (pixel >> 24) != 0 ? pixel : (pixel | opaque_black);
}

// One row of a piece: the picture's pixels, and the shadow's black with their alpha scaled.
void copy_row(const std::uint32_t* __restrict source, std::uint32_t* __restrict image, std::uint32_t* __restrict shadow,
              std::size_t count, std::uint32_t shadow_alpha)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = source[i];
        image[i] = pixel;
        shadow[i] = (((pixel >> 24) * shadow_alpha) >> 8) << 24;
    }
}

// The indices of `items` sorted by key (0 .. keys - 1), ties in the order of `within` (all indices in
// order when empty).
template <class Item, class Key>
std::vector<std::uint32_t> counting_order(const std::vector<Item>& items, std::size_t keys, Key key,
                                          const std::vector<std::uint32_t>& within)
{
    std::vector<std::uint32_t> starts(keys + 1, 0);
    for (const Item& item : items)
        ++starts[static_cast<std::size_t>(key(item)) + 1];
    for (std::size_t k = 1; k <= keys; ++k)
        starts[k] += starts[k - 1];
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t index = within.empty() ? static_cast<std::uint32_t>(i) : within[i];
        order[starts[static_cast<std::size_t>(key(items[index]))]++] = index;
    }
    return order;
}

} // namespace

PieceCutter::PieceCutter(Puzzle* owner, PixelRows picture, PixelRows mask, std::uint32_t shadow_alpha)
    : m_owner(owner), m_picture(picture), m_mask(mask), m_shadow_alpha(shadow_alpha)
{
    if (picture.width != mask.width || picture.height != mask.height)
        throw std::invalid_argument("PieceCutter: the picture and the mask differ in size");
}

void PieceCutter::find_runs()
{
    const std::int32_t width = m_mask.width;
    m_runs.clear();
    m_row_runs.clear();
    for (std::int32_t y = 0; y < m_mask.height; ++y) {
        m_row_runs.push_back(m_runs.size());
        const std::uint32_t* row = m_mask.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::int32_t x = 0;
        while (x < width) {
            const std::uint32_t colour = area_colour(row[x]);
            // The same colour as the mask may give it with alpha 0.
            const std::uint32_t colour_alpha0 = (colour >> 24) == 0xFFu ? (colour & 0x00FFFFFFu) : colour;
            std::int32_t end = x + 1;
            while (end < width && (row[end] == colour || row[end] == colour_alpha0))
                ++end;
            m_runs.push_back({y, x, end - 1, colour, false});
            x = end;
        }
    }
    m_row_runs.push_back(m_runs.size());
}

std::vector<std::shared_ptr<Piece>> PieceCutter::cut()
{
    std::vector<std::shared_ptr<Piece>> pieces;
    if (m_mask.width <= 0 || m_mask.height <= 0 || m_mask.pixels == nullptr || m_picture.pixels == nullptr)
        return pieces;
    find_runs();
    // The areas are found in row order, then put in the order of their first pixel column by column:
    // the same areas in the order the game lists them.
    struct Found {
        std::int32_t x;
        std::int32_t y;
        std::shared_ptr<Piece> piece;
    };
    std::vector<Found> found;
    for (std::size_t run = 0; run < m_runs.size(); ++run) {
        if (m_runs[run].assigned)
            continue;
        Found area{0, 0, nullptr};
        area.piece = cut_piece(run, area.x, area.y);
        found.push_back(std::move(area));
    }
    // First pixels are distinct and lie inside the mask: two counting passes, by row and then
    // (keeping that order) by column, sort them without moving a piece. A mask of many small areas
    // has tens of thousands.
    const auto by_row = counting_order(found, static_cast<std::size_t>(m_mask.height),
                                       [](const Found& area) { return area.y; }, {});
    const auto order = counting_order(found, static_cast<std::size_t>(m_mask.width),
                                      [](const Found& area) { return area.x; }, by_row);
    pieces.reserve(found.size());
    for (const std::uint32_t index : order)
        pieces.push_back(std::move(found[index].piece));
    return pieces;
}

void PieceCutter::push_touching(std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t colour)
{
    const auto begin = m_runs.begin() + static_cast<std::ptrdiff_t>(m_row_runs[static_cast<std::size_t>(y)]);
    const auto end = m_runs.begin() + static_cast<std::ptrdiff_t>(m_row_runs[static_cast<std::size_t>(y) + 1]);
    // The row's runs are in order: the first that reaches left, then on while they start by right.
    auto run = std::lower_bound(begin, end, left, [](const Run& r, std::int32_t x) { return r.right < x; });
    for (; run != end && run->left <= right; ++run) {
        if (!run->assigned && run->colour == colour) {
            run->assigned = true;
            m_stack.push_back(static_cast<std::size_t>(run - m_runs.begin()));
        }
    }
}

std::shared_ptr<Piece> PieceCutter::cut_piece(std::size_t seed, std::int32_t& first_x, std::int32_t& first_y)
{
    const std::uint32_t colour = m_runs[seed].colour;
    m_area.clear();
    m_stack.clear();
    m_runs[seed].assigned = true;
    m_stack.push_back(seed);
    while (!m_stack.empty()) {
        const std::size_t index = m_stack.back();
        m_stack.pop_back();
        m_area.push_back(index);
        const Run run = m_runs[index];
        if (run.y > 0)
            push_touching(run.y - 1, run.left, run.right, colour);
        if (run.y + 1 < m_mask.height)
            push_touching(run.y + 1, run.left, run.right, colour);
    }

    // Row order, so the rows of the piece are written top down.
    std::sort(m_area.begin(), m_area.end());
    const Run& top = m_runs[m_area.front()];
    std::int32_t left = top.left;
    std::int32_t right = top.right;
    first_x = top.left;
    first_y = top.y;
    for (const std::size_t index : m_area) {
        const Run& run = m_runs[index];
        left = std::min(left, run.left);
        right = std::max(right, run.right);
        // The area's leftmost pixels each begin a run; the top one of them comes first.
        if (run.left < first_x) {
            first_x = run.left;
            first_y = run.y;
        }
    }
    const std::int32_t box_top = top.y;
    const std::int32_t box_bottom = m_runs[m_area.back()].y;
    const std::int32_t piece_width = right - left + 1;
    const std::int32_t piece_height = box_bottom - box_top + 1;

    auto image = std::make_shared<Zest::MemoryImage>();
    auto shadow = std::make_shared<Zest::MemoryImage>();
    image->Create(piece_width, piece_height);
    shadow->Create(piece_width, piece_height);
    std::uint32_t* image_bits = image->GetBits();
    std::uint32_t* shadow_bits = shadow->GetBits();
    for (const std::size_t index : m_area) {
        const Run& run = m_runs[index];
        const std::uint32_t* source =
            m_picture.pixels + static_cast<std::size_t>(run.y) * static_cast<std::size_t>(m_picture.width);
        const std::size_t at = static_cast<std::size_t>(run.y - box_top) * static_cast<std::size_t>(piece_width) +
                               static_cast<std::size_t>(run.left - left);
        copy_row(source + run.left, image_bits + at, shadow_bits + at, static_cast<std::size_t>(run.right - run.left + 1),
                 m_shadow_alpha);
    }
    image->BitsChanged();
    shadow->BitsChanged();
    return std::make_shared<Piece>(m_owner, math::Point2<std::int32_t>{left, box_top}, std::move(image),
                                   std::move(shadow), colour == opaque_black);
}

} // namespace velko::puzzle
