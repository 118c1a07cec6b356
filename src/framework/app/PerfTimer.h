#pragma once
// The stopwatch and the two clocks behind the framework's timing: the performance counter (a
// monotonic count with a known rate) and the processor's time-stamp counter, whose rate is measured
// against it. Both clocks can be replaced, so that tests drive the stopwatch and the profiler with
// scripted counts. Main thread only.
#include <cstdint>
#include <functional>

namespace Zest {

// ---- Clocks -------------------------------------------------------------------------------

// A monotonic count and its rate in counts per second; a frequency of 0 means there is no counter.
struct PerformanceCounter {
    std::function<std::int64_t()> read;
    std::int64_t frequency = 0;
};

// Installs the counter read by the stopwatch and MeasureCpuSpeed; an empty `read` restores the
// default, the platform's counter (monotonic nanoseconds, 10^9 per second). Returns the previous
// counter (with an empty `read` when it was the default).
PerformanceCounter SetPerformanceCounter(PerformanceCounter counter);
std::int64_t ReadPerformanceCounter();
// Counts per second; 0 when there is no counter.
std::int64_t GetPerformanceFrequency();

// The time-stamp counter read by the sampling profiler.
using TimeStampSource = std::function<std::uint64_t()>;
// An empty source restores the default, the processor's counter (the performance counter where the
// processor has none). Returns the previous source (empty for the default).
TimeStampSource SetTimeStampSource(TimeStampSource source);
std::uint64_t ReadTimeStamp();

// Time-stamp counts per second, from the counts that pass while the performance counter advances by
// a hundredth of its frequency (busy waiting, about 10 ms); 0 without a performance counter. The
// thread's priority is left alone: raising it needs privileges here.
std::int64_t MeasureCpuSpeed();

// ---- Stopwatch ----------------------------------------------------------------------------

class PerfTimer {
public:
    // Sets running and remembers the current count; the elapsed time is kept until it is updated.
    void Start();
    // When running: updates the elapsed time and stops.
    void Stop();
    // Milliseconds; updated first while running. Always 0 without a performance counter.
    double GetDuration();
    bool IsRunning() const { return mRunning; }

private:
    void UpdateDuration();

    std::int64_t mStart = 0;
    double mDuration = 0;
    bool mRunning = false;
};

} // namespace Zest
