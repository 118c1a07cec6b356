#pragma once
// Monotonic time and sleeping. The clock can be replaced (tests run the main loop on a scripted clock
// whose sleeps advance its time); every caller of these functions then sees the replacement.
#include <cstdint>

namespace platform {

// Milliseconds and microseconds since an arbitrary fixed point (monotonic).
std::uint64_t now_ms();
std::uint64_t now_us();

void sleep_ms(std::uint32_t ms);

// A source of time. now_ms defaults to now_us / 1000.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t now_us() = 0;
    virtual std::uint64_t now_ms() { return now_us() / 1000; }
    virtual void sleep_ms(std::uint32_t ms) = 0;
};

// Makes clock the source of now_ms, now_us and sleep_ms; null restores the real clock. The caller
// keeps clock alive while it is installed. Returns the clock installed before (null: the real one).
Clock* set_clock(Clock* clock);

} // namespace platform
