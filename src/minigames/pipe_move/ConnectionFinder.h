#pragma once
// Finds an element's connection lines: the marking mask's lines of one exact colour over the
// element's opaque pixels, each one pixel thick. A line faces the side where the element has no
// pixels beside it; when both sides have some (a line inside the piece) it faces the one with
// fewer, the lower-right one on a tie. Broken shapes are reported and still added.
#include <cstdint>
#include <vector>

#include "minigames/pipe_move/PipeCutter.h"

namespace velko::pipe_move {

class PipeMoveElement;

class ConnectionFinder {
public:
    // (x, y): the element's piece position in the picture; the mask has the picture's size.
    ConnectionFinder(PipeMoveElement& element, std::int32_t x, std::int32_t y, PixelRows marking_mask);

private:
    void trace(std::int32_t x, std::int32_t y);
    std::uint32_t mask_at(std::int32_t x, std::int32_t y) const;
    std::uint32_t element_alpha(std::int32_t x, std::int32_t y) const;

    PipeMoveElement& m_element;
    std::int32_t m_x;
    std::int32_t m_y;
    PixelRows m_mask;
    const std::uint32_t* m_pixels = nullptr;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<bool> m_visited;
    std::vector<std::size_t> m_stack;
};

} // namespace velko::pipe_move
