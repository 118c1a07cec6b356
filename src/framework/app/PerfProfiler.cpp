/*
 * Keeps one process-wide profiler whose begin and end calls only append a name pointer and a
 * time-stamp count to a vector. ProcessSample later folds those samples into a map of per-name
 * entries, ordered without letter case. PerfStart clears the state and records the owning thread
 * and the start count before it opens the gate. Queue drains the vector whenever it reaches
 * kPerfMaxSamples, and PerfStop drains the rest and turns tick totals into milliseconds with the
 * stored or measured rate. PerfGetResults only formats what the last stop left behind.
 */
#include "framework/app/PerfProfiler.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/app/CommonUtils.h"
#include "framework/app/PerfTimer.h"

namespace Zest {

namespace {

// To lower case, as the C library's case-blind comparison does: "_" sorts before letters.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Transparent, so that find can take a string_view of a sample's name without building a
// std::string. Bytes compare unsigned after folding, and when one name is a prefix of the other
// the shorter sorts first: "Draw" comes before "draw2".
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i) {
            const unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
            const unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

// Entry times stay in ticks while running and become milliseconds at the stop. mOverhead counts
// the ticks spent in ProcessSamples. mFrequency is not touched by PerfStart, so a rate measured at
// one stop is reused by later runs.
struct Profiler {
    std::map<std::string, PerfEntry, NoCaseLess> mEntries;
    std::vector<PerfSample> mSamples;
    std::atomic<bool> mRunning{false};
    std::atomic<std::thread::id> mThread{};
    std::uint64_t mStartTicks = 0;
    std::int64_t mOverhead = 0;
    std::int64_t mFrequency = 0;
    double mTotalTime = 0;
};

// A function-local static, so the profiler is built on first use rather than during static
// initialisation.
Profiler& TheProfiler()
{
    static Profiler profiler;
    return profiler;
}

std::int64_t Elapsed(std::uint64_t from, std::uint64_t to)
{
    // Signed, so that a count read slightly out of order gives a small negative, not 2^64.
    return static_cast<std::int64_t>(to - from);
}

// Nested begins of one name only deepen the count: the start tick is taken at the outermost begin,
// and time is added when the depth returns to 0, so recursion is not counted twice. Begin A at
// 100, begin A at 150, end at 200, end at 300 gives 2 calls, 200 ticks in total and 200 longest.
void ProcessSample(Profiler& p, const PerfSample& sample)
{
    if (sample.mBegin) {
        auto it = p.mEntries.find(std::string_view(sample.mName));
        if (it == p.mEntries.end())
            it = p.mEntries.emplace(sample.mName, PerfEntry()).first;
        PerfEntry& entry = it->second;
        ++entry.mCalls;
        if (entry.mDepth++ == 0)
            entry.mStartTicks = sample.mTicks;
        return;
    }
    const auto it = p.mEntries.find(std::string_view(sample.mName));
    // An end with no open measurement (its begin came before the start) would leave the depth
    // negative and spoil every later measurement of the name.
    if (it == p.mEntries.end() || it->second.mDepth == 0)
        return;
    PerfEntry& entry = it->second;
    if (--entry.mDepth == 0) {
        const std::int64_t ticks = Elapsed(entry.mStartTicks, sample.mTicks);
        entry.mTotalTicks += ticks;
        if (static_cast<double>(ticks) > entry.mLongest)
            entry.mLongest = static_cast<double>(ticks);
    }
}

// The ticks spent here are added to mOverhead so that PerfStop can subtract them from the measured
// span.
void ProcessSamples(Profiler& p)
{
    const std::uint64_t begin = ReadTimeStamp();
    for (const PerfSample& sample : p.mSamples)
        ProcessSample(p, sample);
    p.mSamples.clear();
    p.mOverhead += Elapsed(begin, ReadTimeStamp());
}

void Queue(const char* name, bool begin)
{
    Profiler& p = TheProfiler();
    // The acquire load pairs with the release in PerfStart, so a profiler seen running is also
    // seen with its thread id and its cleared state.
    if (!p.mRunning.load(std::memory_order_acquire) || name == nullptr ||
        p.mThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    // Draining before the push keeps the vector within the capacity reserved by PerfStart.
    if (p.mSamples.size() >= kPerfMaxSamples)
        ProcessSamples(p);
    // Only the pointer is stored, which is why names must outlive the run.
    p.mSamples.push_back(PerfSample{name, ReadTimeStamp(), begin});
}

double ToMilliseconds(double ticks, std::int64_t frequency)
{
    return ticks * 1000.0 / static_cast<double>(frequency);
}

} // namespace

void PerfStart()
{
    Profiler& p = TheProfiler();
    p.mEntries.clear();
    p.mSamples.clear();
    p.mSamples.reserve(kPerfMaxSamples);
    p.mOverhead = 0;
    p.mTotalTime = 0;
    // Stored before mRunning is released, so any thread that sees the profiler running also sees
    // its owner.
    p.mThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Read last, so the measured span starts just before samples can be accepted.
    p.mStartTicks = ReadTimeStamp();
    p.mRunning.store(true, std::memory_order_release);
}

void PerfStop()
{
    Profiler& p = TheProfiler();
    // A second stop would convert the kept results to milliseconds again.
    if (!p.mRunning.load(std::memory_order_acquire))
        return;
    const std::uint64_t stopTicks = ReadTimeStamp();
    // Only the processing done before the stop count lies inside the measured span.
    const std::int64_t overhead = p.mOverhead;
    ProcessSamples(p);
    p.mRunning.store(false, std::memory_order_release);

    if (p.mFrequency <= 0) {
        p.mFrequency = MeasureCpuSpeed();
        // A rate of 1 keeps the division defined; the results are then ticks x 1000 rather than
        // milliseconds.
        if (p.mFrequency <= 0)
            p.mFrequency = 1;
    }
    const std::int64_t frequency = p.mFrequency;
    // Start at 0, stop at 3,000,000 and overhead 1,000,000 ticks, at 2,000,000,000 per second:
    // (3,000,000 - 1,000,000) x 1000 / 2e9 = 1 ms.
    p.mTotalTime = ToMilliseconds(static_cast<double>(Elapsed(p.mStartTicks, stopTicks) - overhead), frequency);
    for (auto& [name, entry] : p.mEntries) {
        entry.mTotalTime = ToMilliseconds(static_cast<double>(entry.mTotalTicks), frequency);
        entry.mLongest = ToMilliseconds(entry.mLongest, frequency);
    }
}

bool PerfIsRunning()
{
    return TheProfiler().mRunning.load(std::memory_order_acquire);
}

std::string PerfGetResults()
{
    const Profiler& p = TheProfiler();
    std::string text = StrFormat("Total Time: %.2f\n", p.mTotalTime);
    for (const auto& [name, entry] : p.mEntries) {
        // A zero total (no time passed) gives a share of 0 rather than a division by zero.
        const double share = p.mTotalTime > 0 ? entry.mTotalTime * 100.0 / p.mTotalTime : 0.0;
        const double average = entry.mCalls > 0 ? entry.mTotalTime / entry.mCalls : 0.0;
        // "%%" prints a literal percent sign ahead of the share, as in "%25.00".
        text += StrFormat("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(), entry.mCalls,
                          share, entry.mTotalTime, average, entry.mLongest);
    }
    return text;
}

void PerfBegin(const char* name)
{
    Queue(name, true);
}

void PerfEnd(const char* name)
{
    Queue(name, false);
}

void PerfSetFrequency(std::int64_t frequency)
{
    // Setting 0 makes the next stop measure the rate again.
    TheProfiler().mFrequency = frequency;
}

std::int64_t PerfGetFrequency()
{
    return TheProfiler().mFrequency;
}

} // namespace Zest
