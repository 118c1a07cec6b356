#pragma once
// Comparing drawn pixels where drawing may round a channel: every byte of two 32-bit pixels within
// a tolerance. Header-only, for every test program.
#include <cstdint>

namespace test_support {

inline bool channels_near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        if (difference > tolerance || difference < -tolerance)
            return false;
    }
    return true;
}

} // namespace test_support
