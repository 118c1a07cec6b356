#pragma once
// Cuts the pipe picture into pieces: every area of one exact cutting-mask colour (all four channels
// compared), joined through the four side neighbours, is one piece holding the picture's pixels of
// its area inside its bounding box, transparent elsewhere. Pieces come in the order of their first
// pixel in a scan column by column, each column from the top. Areas are filled with an explicit
// stack, since a background area may cover the whole picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "minigames/puzzle/PieceCutter.h"

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::pipe_move {

using puzzle::PixelRows;

// Whole ARGB words: opaque white and opaque black mark the start and the finish.
inline constexpr std::uint32_t start_colour = 0xFFFFFFFFu;
inline constexpr std::uint32_t finish_colour = 0xFF000000u;

struct PipePiece {
    std::shared_ptr<Zest::MemoryImage> image;
    // The bounding box's top-left corner in the picture.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The cutting-mask colour of the area.
    std::uint32_t colour = 0;
};

class PipeCutter {
public:
    // Picture and mask must have the same size (else invalid_argument).
    PipeCutter(PixelRows picture, PixelRows mask);

    const std::vector<PipePiece>& pieces() const { return m_pieces; }

private:
    void cut_piece(std::int32_t x, std::int32_t y);

    PixelRows m_picture;
    PixelRows m_mask;
    std::vector<bool> m_visited;
    std::vector<std::size_t> m_stack;
    std::vector<std::size_t> m_area;
    std::vector<PipePiece> m_pieces;
};

} // namespace velko::pipe_move
