#pragma once
// Pixel checks for drawings into memory images.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace test_support {

inline constexpr std::uint32_t red = 0xFFFF0000u;
inline constexpr std::uint32_t green = 0xFF00FF00u;
inline constexpr std::uint32_t blue = 0xFF0000FFu;

// The framework's blends mix in steps of 1/256, so an opaque channel of 255 may land as 254: a pixel
// shows a colour when every channel is within 1 of it.
inline ::testing::AssertionResult Shows(std::uint32_t pixel, std::uint32_t colour)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int got = static_cast<int>((pixel >> shift) & 0xFFu);
        const int want = static_cast<int>((colour >> shift) & 0xFFu);
        if (got - want > 1 || want - got > 1) {
            // The failure's own stream takes each value afresh: std::hex would not reach the numbers.
            std::ostringstream text;
            text << std::hex << "pixel 0x" << pixel << ", not 0x" << colour;
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test_support
