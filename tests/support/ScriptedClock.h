#pragma once
// A clock for tests: time stands still until the test advances it, and sleeping advances it by the
// time asked. Installed as the platform clock for its lifetime. Header-only, for every test program.
#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace test_support {

class ScriptedClock : public platform::Clock {
public:
    // Starts well after 0: code that takes 0 for "not started yet" sees a started clock.
    explicit ScriptedClock(std::uint64_t start_ms = 1'000'000) : m_now_us(start_ms * 1000)
    {
        m_previous = platform::set_clock(this);
    }
    ~ScriptedClock() override { platform::set_clock(m_previous); }
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    std::uint64_t now_us() override { return m_now_us.load(); }
    void sleep_ms(std::uint32_t ms) override
    {
        m_now_us += std::uint64_t(ms) * 1000;
        m_slept_ms += ms;
        ++m_sleeps;
    }

    void advance_ms(std::uint64_t ms) { m_now_us += ms * 1000; }
    void advance_us(std::uint64_t us) { m_now_us += us; }

    // The sleeps asked for so far, and their total.
    std::uint64_t sleeps() const { return m_sleeps.load(); }
    std::uint64_t slept_ms() const { return m_slept_ms.load(); }

private:
    std::atomic<std::uint64_t> m_now_us;
    std::atomic<std::uint64_t> m_slept_ms{0};
    std::atomic<std::uint64_t> m_sleeps{0};
    platform::Clock* m_previous = nullptr;
};

} // namespace test_support
