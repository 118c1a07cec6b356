#pragma once
// The platform clock while one of these lives: the steady clock, moved on by every sleep asked for
// instead of sleeping (the thread only yields). Time never goes back and a sleep still lets its time
// pass, so that what waits on the clock runs as fast as the machine can run it. Header-only, for the
// tests and the session host.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/Clock.h"

namespace test_support {

class NoWaitClock : public platform::Clock {
public:
    NoWaitClock() : m_previous(platform::set_clock(this)) {}
    ~NoWaitClock() override { platform::set_clock(m_previous); }
    NoWaitClock(const NoWaitClock&) = delete;
    NoWaitClock& operator=(const NoWaitClock&) = delete;

    std::uint64_t now_us() override
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) +
               m_slept_us.load();
    }
    void sleep_ms(std::uint32_t ms) override
    {
        m_slept_us += std::uint64_t(ms) * 1000;
        std::this_thread::yield();
    }

private:
    std::atomic<std::uint64_t> m_slept_us{0};
    platform::Clock* m_previous;
};

} // namespace test_support
