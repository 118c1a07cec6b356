/*
 * Routes now_ms, now_us and sleep_ms to an atomically held Clock, or to steady_clock and
 * this_thread::sleep_for while none is set; set_clock swaps the pointer and returns the old one.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

namespace {

std::atomic<Clock*> g_clock{nullptr};

std::chrono::steady_clock::duration since_start()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace

std::uint64_t now_ms()
{
    // The pointer is loaded anew on every call, so a clock installed from any thread affects the
    // next call.
    if (Clock* clock = g_clock.load())
        return clock->now_ms();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start()).count());
}

std::uint64_t now_us()
{
    if (Clock* clock = g_clock.load())
        return clock->now_us();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since_start()).count());
}

void sleep_ms(std::uint32_t ms)
{
    if (Clock* clock = g_clock.load()) {
        clock->sleep_ms(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock* set_clock(Clock* clock)
{
    return g_clock.exchange(clock);
}

} // namespace platform
