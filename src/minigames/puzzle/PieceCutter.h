#pragma once
// Cuts the puzzle's picture into pieces along the colour areas of a mask of the same size. Each
// area of one exact colour, connected through the four neighbours, becomes a piece: its bounding box
// of the picture's pixels, transparent outside the area, with a black shadow whose alpha is the
// picture's scaled by the shadow alpha. An opaque black area is a piece that starts in place. Mask
// colours with alpha 0 count as opaque. The pieces come in the order of their first pixel when the
// mask is read column by column, each column from the top.
//
// The mask is read once, row by row, into runs of one colour; an area is then filled over the runs
// with an explicit stack, a run touching the ones above and below it that share its colour.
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
    // Pixels left to right through right of one row, of one colour.
    struct Run {
        std::int32_t y;
        std::int32_t left;
        std::int32_t right;
        std::uint32_t colour;  // alpha 0 read as opaque
        bool assigned;
    };

    void find_runs();
    // Fills the area of the run and makes its piece; its first pixel column by column is stored
    // through first_x and first_y for the order.
    std::shared_ptr<Piece> cut_piece(std::size_t run, std::int32_t& first_x, std::int32_t& first_y);
    // Pushes the runs of row y of the colour that overlap left through right and are not assigned.
    void push_touching(std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t colour);

    Puzzle* m_owner;
    PixelRows m_picture;
    PixelRows m_mask;
    std::uint32_t m_shadow_alpha;
    std::vector<Run> m_runs;
    // The index of each row's first run; one more entry ends the last row.
    std::vector<std::size_t> m_row_runs;
    std::vector<std::size_t> m_stack;
    std::vector<std::size_t> m_area;
};

} // namespace velko::puzzle
