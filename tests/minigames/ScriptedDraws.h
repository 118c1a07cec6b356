#pragma once
// Scripted draws of the C runtime's generator: seeds it so that its next draws are the numbers given.
// The generator is a plain linear congruence, so the state that yields a draw can be worked out: the
// first draw fixes bits 16-30 of the state after it, and the free bits (0-15 and 31) are searched
// for the draws that follow.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/CrtRandom.h"

namespace test_draws {

inline constexpr std::uint32_t multiplier = 214013u;
inline constexpr std::uint32_t increment = 2531011u;

// The inverse of the multiplier modulo 2^32 (Newton's iteration; the multiplier is odd).
inline std::uint32_t inverse_multiplier()
{
    std::uint32_t inverse = multiplier;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - multiplier * inverse;
    return inverse;
}

inline int draw_of(std::uint32_t state)
{
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

// Seeds the generator so that its next draws are the given numbers (0..32767). One draw always can
// be scripted, two nearly always; raises when no state gives them.
inline void script_draws(const std::vector<int>& draws)
{
    if (draws.empty())
        return;
    for (std::uint32_t free_bits = 0; free_bits < (1u << 17); ++free_bits) {
        const std::uint32_t first = (static_cast<std::uint32_t>(draws[0]) << 16) | (free_bits & 0xFFFFu) |
                                    ((free_bits >> 16) << 31);
        std::uint32_t state = first;
        bool fits = true;
        for (std::size_t i = 1; i < draws.size() && fits; ++i) {
            state = state * multiplier + increment;
            fits = draw_of(state) == draws[i];
        }
        if (fits) {
            platform::crt_srand((first - increment) * inverse_multiplier());
            return;
        }
    }
    throw std::runtime_error("no seed gives these draws");
}

} // namespace test_draws
