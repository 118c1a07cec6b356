#pragma once
// A generator that gives the same range (0..32767) and sequence as the Windows C runtime's
// rand/srand, which game formulas and seeded replays depend on. The C library's rand is never used.
#include <cstdint>
#include <functional>

namespace platform {

class CrtRandom {
public:
    static constexpr int max_value = 32767;

    explicit CrtRandom(std::uint32_t seed = 1) : m_state(seed) {}
    void seed(std::uint32_t seed) { m_state = seed; }
    int next();
    std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state;
};

// The process-wide generator, as the C runtime's srand/rand (seed 1 at start).
void crt_srand(std::uint32_t seed);
int crt_rand();

// Where seeds taken from the clock come from: a recorded run replaces the clock so that its replay
// starts from the same seed. Empty: the clock's microseconds.
using SeedSource = std::function<std::uint32_t()>;
void set_seed_source(SeedSource source);
std::uint32_t clock_seed();

} // namespace platform
