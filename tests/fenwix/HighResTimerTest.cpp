/*
 * Tests the high-resolution timer against a performance counter that each test sets by hand. They
 * cover stop, resume and restart_at as counted ticks, tick-to-millisecond conversion for very long
 * runs, and the fallback to platform milliseconds when there is no counter. ScriptedCounter
 * installs its counter for its own lifetime and puts the previous one back when it is destroyed.
 * Each test creates it before the timer.
 */
#include "fenwix/HighResTimer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/ScriptedClock.h"
#include "framework/app/PerfTimer.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::fenwix::HighResTimer;

// The performance counter replaced by a count the test sets; frequency 0 means no counter.
class ScriptedCounter {
public:
    explicit ScriptedCounter(std::int64_t frequency)
    {
        // The installed lambda reads count through this, so a copy would leave it pointing at the
        // wrong object; copying is deleted for that reason.
        m_previous = Zest::SetPerformanceCounter({[this] { return count; }, frequency});
    }
    ~ScriptedCounter() { Zest::SetPerformanceCounter(m_previous); }
    ScriptedCounter(const ScriptedCounter&) = delete;
    ScriptedCounter& operator=(const ScriptedCounter&) = delete;

    // Tests raise this to advance time; at a frequency of 1,000,000,000 one tick is one
    // nanosecond.
    std::int64_t count = 5'000'000'000;

private:
    Zest::PerformanceCounter m_previous;
};

TEST(HighResTimer, StopFreezesAndResumeRunsOnFromTheFrozenCount)
{
    ScriptedCounter counter(1'000'000'000);
    HighResTimer timer;
    counter.count += 250'000'000;
    // 250,000,000 ticks at 1,000,000,000 a second are 250 ms.
    EXPECT_EQ(timer.elapsed(), 250'000'000);
    EXPECT_EQ(timer.elapsed_ms(), 250u);

    timer.stop();
    counter.count += 1'000'000'000;
    EXPECT_TRUE(timer.is_stopped());
    EXPECT_EQ(timer.elapsed(), 250'000'000);

    timer.resume();
    counter.count += 10'000'000;
    EXPECT_EQ(timer.elapsed_ms(), 260u);

    // A second resume must not move the start.
    timer.resume();
    EXPECT_EQ(timer.elapsed_ms(), 260u);
}

TEST(HighResTimer, RestartAtCountsFromTheGivenValueAndKeepsTheStoppedFlag)
{
    ScriptedCounter counter(1'000'000'000);
    HighResTimer timer;
    timer.restart_at(40'000'000);
    counter.count += 2'000'000;
    // restart_at(40,000,000) starts the count at 40 ms, and 2,000,000 more ticks add 2 ms.
    EXPECT_EQ(timer.elapsed_ms(), 42u);

    timer.stop();
    timer.restart_at(7'000'000);
    EXPECT_TRUE(timer.is_stopped());
    EXPECT_EQ(timer.elapsed_ms(), 7u);
    timer.resume();
    counter.count += 1'000'000;
    EXPECT_EQ(timer.elapsed_ms(), 8u);

    // The counter below the value: counted from 0.
    counter.count = 3;
    timer.restart_at(10);
    EXPECT_EQ(timer.elapsed(), 3);
}

TEST(HighResTimer, MillisecondsOfLongRunsDoNotOverflow)
{
    ScriptedCounter counter(1'000'000'000);
    // 300 days of nanoseconds: ticks x 1000 is past 64 bits.
    const std::int64_t ticks = 300LL * 24 * 3600 * 1'000'000'000;
    EXPECT_EQ(velko::fenwix::ticks_to_ms(ticks), 300ULL * 24 * 3600 * 1000);
    // 1,999,999 ticks are 1.999999 ms, which truncates to 1.
    EXPECT_EQ(velko::fenwix::ticks_to_ms(1'999'999), 1u);
}

TEST(HighResTimer, WithoutACounterItCountsPlatformMilliseconds)
{
    ScriptedCounter counter(0);
    test_support::ScriptedClock clock;
    // With frequency 0 the timer counts at 1000 a second, so elapsed follows the scripted clock in
    // milliseconds.
    EXPECT_EQ(velko::fenwix::performance_frequency(), 1000);
    HighResTimer timer;
    counter.count += 999'999;  // ignored
    clock.advance_ms(1500);
    EXPECT_EQ(timer.elapsed(), 1500);
    EXPECT_EQ(timer.elapsed_ms(), 1500u);
}

} } // namespace
