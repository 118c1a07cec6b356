#pragma once
// Cuts the puzzle's picture into pieces along the colour areas of a mask of the same size. Each
// area of one exact colour, connected through the four neighbours, becomes a piece: its bounding box
// of the picture's pixels, transparent outside the area, with a black shadow whose alpha is the
// picture's scaled by the shadow alpha. An opaque black area is a piece that starts in place. Mask
// colours with alpha 0 count as opaque. The pieces come in the order of their first pixel when the
// mask is read column by column, each column from the top.
#include <cstdint>
#include <memory>
#include <vector>

namespace velko::puzzle {

class Piece;
class Puzzle;

// ARGB pixels (alpha in the top byte), row after row.
struct PixelRows {
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class PieceCutter {
public:
    // Picture and mask must have the same size; shadow_alpha is 0..255.
    PieceCutter(Puzzle* owner, PixelRows picture, PixelRows mask, std::uint32_t shadow_alpha);

    std::vector<std::shared_ptr<Piece>> cut();

private:
    // One area's rows: y, first and last x.
    struct Span {
        std::int32_t y;
        std::int32_t left;
        std::int32_t right;
    };
    struct Seed {
        std::int32_t x;
        std::int32_t y;
    };

    // Fills the area of (x, y) and makes its piece; the area's first pixel column by column is
    // stored through first (x, then y) for the order.
    std::shared_ptr<Piece> cut_piece(std::int32_t x, std::int32_t y, Seed& first);
    // Pushes a seed for every run of the colour not yet assigned on row y between left and right.
    void push_runs(std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t colour);
    std::uint32_t mask_colour(std::int32_t x, std::int32_t y) const;

    Puzzle* m_owner;
    PixelRows m_picture;
    PixelRows m_mask;
    std::uint32_t m_shadow_alpha;
    std::vector<std::uint8_t> m_assigned;
    std::vector<Seed> m_stack;
    std::vector<Span> m_spans;
};

} // namespace velko::puzzle
