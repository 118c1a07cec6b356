#include "platform/Clock.h"

#include <gtest/gtest.h>

#include "support/ScriptedClock.h"

TEST(Clock, NeverGoesBackAndAgreesInBothUnits)
{
    std::uint64_t last_us = platform::now_us();
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t ms_before = platform::now_ms();
        const std::uint64_t us = platform::now_us();
        const std::uint64_t ms_after = platform::now_ms();
        ASSERT_GE(us, last_us);
        ASSERT_LE(ms_before, us / 1000);
        ASSERT_LE(us / 1000, ms_after);
        last_us = us;
    }
}

TEST(Clock, SleepWaitsAtLeastTheTimeAsked)
{
    // Only the lower bound is certain; how much longer depends on the machine.
    const std::uint64_t start = platform::now_us();
    platform::sleep_ms(3);
    EXPECT_GE(platform::now_us() - start, 3000u);
    const std::uint64_t start_ms = platform::now_ms();
    platform::sleep_ms(0);
    EXPECT_GE(platform::now_ms(), start_ms);
}

TEST(Clock, AnInstalledClockAnswersEveryCallerUntilRemoved)
{
    const std::uint64_t real_before = platform::now_us();
    {
        test_support::ScriptedClock clock(5000);
        EXPECT_EQ(platform::now_ms(), 5000u);
        EXPECT_EQ(platform::now_us(), 5'000'000u);
        platform::sleep_ms(250); // returns at once, having moved the time on
        clock.advance_us(1500);
        EXPECT_EQ(platform::now_ms(), 5251u);
        EXPECT_EQ(platform::now_us(), 5'251'500u);
        EXPECT_EQ(clock.sleeps(), 1u);

        // A nested one is given back its predecessor when it goes.
        {
            test_support::ScriptedClock inner(1);
            EXPECT_EQ(platform::now_ms(), 1u);
        }
        EXPECT_EQ(platform::now_ms(), 5251u);
    }
    EXPECT_EQ(platform::set_clock(nullptr), nullptr);
    EXPECT_GE(platform::now_us(), real_before);
}
