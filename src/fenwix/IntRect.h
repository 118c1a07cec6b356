#pragma once
// An integer rectangle kept as its edges: left and top inside, right and bottom outside.
#include <cstdint>

#include "base/Point2.h"

namespace velko::fenwix {

struct IntRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    math::Dimensions2<std::int32_t> size() const { return {right - left, bottom - top}; }
    // Left and top edges inside, right and bottom outside.
    bool contains(std::int32_t x, std::int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    // Removes a band: a panel spanning the whole width cuts the top or the bottom off where it
    // overlaps that edge, then one spanning the whole height cuts the left or the right side. A
    // panel that spans neither leaves the rectangle as it is (a hole cannot be cut).
    void exclude(const IntRect& panel)
    {
        if (left >= panel.left && right <= panel.right) {
            if (panel.top <= top && top < panel.bottom)
                top = panel.bottom;
            if (panel.top < bottom && bottom <= panel.bottom)
                bottom = panel.top;
        }
        if (top >= panel.top && bottom <= panel.bottom) {
            if (panel.left <= left && left < panel.right)
                left = panel.right;
            if (panel.left < right && right <= panel.right)
                right = panel.left;
        }
    }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

} // namespace velko::fenwix
