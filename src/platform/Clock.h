#pragma once
// Monotonic time and sleeping.
#include <cstdint>

namespace platform {

// Milliseconds and microseconds since an arbitrary fixed point (monotonic).
std::uint64_t now_ms();
std::uint64_t now_us();

void sleep_ms(std::uint32_t ms);

} // namespace platform
