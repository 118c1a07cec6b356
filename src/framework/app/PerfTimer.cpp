/*
 * Holds the two replaceable clocks as file globals: an empty std::function in either means the
 * platform source, and the setters swap in a replacement and return the old one. ReadTimeStamp
 * prefers an installed source, then the processor counter, then the performance counter.
 * MeasureCpuSpeed calibrates the time-stamp rate against the performance counter, which PerfTimer
 * reads alone.
 */
#include "framework/app/PerfTimer.h"

#include <utility>

#include "platform/Cpu.h"

namespace Zest {

namespace {

PerformanceCounter gCounter;  // an empty read: the platform's counter
TimeStampSource gTimeStamp;   // empty: the processor's counter

// Without a time-stamp instruction the performance counter stands in, so the profiler still counts.
const bool gHasTimeStamp = platform::has_cpuid();

} // namespace

PerformanceCounter SetPerformanceCounter(PerformanceCounter counter)
{
    return std::exchange(gCounter, std::move(counter));
}

std::int64_t ReadPerformanceCounter()
{
    return gCounter.read ? gCounter.read() : static_cast<std::int64_t>(platform::performance_counter());
}

std::int64_t GetPerformanceFrequency()
{
    // With an installed counter its own frequency is used even when it is 0, and every stopwatch
    // duration then comes out as 0.
    return gCounter.read ? gCounter.frequency : static_cast<std::int64_t>(platform::performance_frequency());
}

TimeStampSource SetTimeStampSource(TimeStampSource source)
{
    return std::exchange(gTimeStamp, std::move(source));
}

std::uint64_t ReadTimeStamp()
{
    if (gTimeStamp)
        return gTimeStamp();
    return gHasTimeStamp ? platform::read_time_stamp() : platform::performance_counter();
}

std::int64_t MeasureCpuSpeed()
{
    const std::int64_t frequency = GetPerformanceFrequency();
    if (frequency <= 0)
        return 0;
    // The wait lasts frequency / 100 counts, a hundredth of a second, so the time-stamp counts are
    // multiplied by 100. At 10^9 per second the target is 10^7 counts ahead, and 30,000,000
    // time-stamp counts in that wait give 3,000,000,000 per second.
    const std::int64_t target = ReadPerformanceCounter() + frequency / 100;
    const std::uint64_t begin = ReadTimeStamp();
    while (ReadPerformanceCounter() < target) {
    }
    const std::uint64_t end = ReadTimeStamp();
    return static_cast<std::int64_t>(end - begin) * 100;
}

void PerfTimer::Start()
{
    mRunning = true;
    mStart = ReadPerformanceCounter();
}

void PerfTimer::Stop()
{
    if (!mRunning)
        return;
    UpdateDuration();
    mRunning = false;
}

double PerfTimer::GetDuration()
{
    if (mRunning)
        UpdateDuration();
    return mDuration;
}

void PerfTimer::UpdateDuration()
{
    const std::int64_t frequency = GetPerformanceFrequency();
    if (frequency <= 0) {
        mDuration = 0;
        return;
    }
    // Counts x 1000 in 128 bits: a nanosecond counter would overflow 64 bits after about 106 days.
    const __int128 milliCounts = static_cast<__int128>(ReadPerformanceCounter() - mStart) * 1000;
    // For example, 1,500,000 counts at 10^9 per second give 1,500,000,000 / 10^9 = 1.5 ms.
    mDuration = static_cast<double>(milliCounts) / static_cast<double>(frequency);
}

} // namespace Zest
