#pragma once
// The framework's two drawn cursors, as the masks of a 32x32 monochrome cursor.
#include <cstdint>

namespace Zest {

struct CursorMasks {
    // Rows of 4 bytes, most significant bit first. AND 1 XOR 0 transparent, AND 0 XOR 0 black,
    // AND 0 XOR 1 white.
    std::uint8_t andMask[128] = {};
    std::uint8_t xorMask[128] = {};
    std::int32_t hotX = 0;
    std::int32_t hotY = 0;
};

// A hand with the raised index finger; the hot spot (11, 4) is the finger tip.
CursorMasks HandCursorMasks();
// An open hand; the hot spot (15, 10) lies between the middle and the ring finger.
CursorMasks DragCursorMasks();

} // namespace Zest
