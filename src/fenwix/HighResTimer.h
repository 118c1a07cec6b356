#pragma once
// A stopwatch over the performance counter (Zest::ReadPerformanceCounter, which tests replace). When
// there is no counter (frequency 0) it counts milliseconds of the platform clock, frequency 1000.
#include <cstdint>

namespace velko::fenwix {

// Counts per second of the stopwatch's counter; 1000 without a performance counter.
std::int64_t performance_frequency();
// Ticks to milliseconds: ticks x 1000 / frequency, without overflowing 64 bits on the way.
std::uint64_t ticks_to_ms(std::int64_t ticks);

class HighResTimer {
public:
    // Started now.
    HighResTimer();

    // Ticks since the start; the frozen count while stopped.
    std::int64_t elapsed() const;
    std::uint64_t elapsed_ms() const { return ticks_to_ms(elapsed()); }
    // Starts again now, running.
    void start();
    // As if started value ticks ago (from 0 when the counter is not above it); the frozen count
    // becomes value. The stopped flag is left alone.
    void restart_at(std::int64_t value);
    // When running: freezes the elapsed count.
    void stop();
    // When stopped: runs on from the frozen count.
    void resume();
    bool is_stopped() const { return m_stopped; }

private:
    std::int64_t m_start = 0;
    std::int64_t m_frozen = 0;
    bool m_stopped = false;
};

} // namespace velko::fenwix
