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
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

} // namespace velko::fenwix
