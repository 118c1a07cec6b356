#pragma once
// The framework's MT19937 generator state. Start-up seeds the global instance with the
// application's random seed; numbers drawn from it follow MT19937 (std::mt19937).
#include <cstdint>
#include <random>

namespace Zest {

class MersenneTwister {
public:
    // Seeded with 4357.
    MersenneTwister() { Seed(0); }
    explicit MersenneTwister(std::uint32_t seed) { Seed(seed); }

    // The MT19937 initialisation; a seed of 0 means 4357.
    void Seed(std::uint32_t seed);
    // The next 32-bit number of the sequence.
    std::uint32_t Next() { return static_cast<std::uint32_t>(mEngine()); }

    // Equal states give equal sequences.
    bool operator==(const MersenneTwister& other) const { return mEngine == other.mEngine; }

private:
    std::mt19937 mEngine;
};

// Seeded with 4357 during static initialisation.
extern MersenneTwister gMersenneTwister;

} // namespace Zest
