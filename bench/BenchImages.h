#pragma once
// Source pictures that several benchmarks draw, so that their cases work on the same pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// A size x size picture of runs along each row, a period of 40 pixels shifted from row to row:
// 16 transparent (still coloured), 8 partial (alpha 24 to 232), 16 opaque; so the blending paths
// of a draw all run.
inline std::vector<std::uint32_t> RunsPicture(int size)
{
    std::vector<std::uint32_t> pixels(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int phase = (x + y * 7) % 40;
            const std::uint32_t colour = std::uint32_t((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
            std::uint32_t alpha = 0;
            if (phase >= 24)
                alpha = 255;
            else if (phase >= 16)
                alpha = std::uint32_t(24 + (phase - 16) * 26 + (y & 7));
            pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] = alpha << 24 | colour;
        }
    return pixels;
}

// The pixels with their colours premultiplied by alpha (rounded), as pixman takes them.
inline std::vector<std::uint32_t> Premultiplied(const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint32_t> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i], a = p >> 24;
        const auto channel = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
        out[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    return out;
}

} // namespace bench
