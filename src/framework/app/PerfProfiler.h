#pragma once
// The sampling profiler: begin and end samples, each a name and a time-stamp count, are queued while
// it runs and turned into per-name totals when the queue fills and at the stop, so that measuring
// costs one time-stamp read. The time spent on that processing is left out of the total.
//
// One process-wide profiler, for the thread that started it: samples queued on any other thread are
// ignored. Names are constant texts that outlive the run; entries compare them without letter case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Profiler.h"

namespace Zest {

// Samples queued before they are processed on the way.
constexpr std::size_t kPerfMaxSamples = 4096;

struct PerfSample {
    const char* mName = nullptr;
    std::uint64_t mTicks = 0;
    bool mBegin = false;  // false: an end sample
};

struct PerfEntry {
    std::uint64_t mStartTicks = 0;  // of the open outermost measurement
    std::int64_t mTotalTicks = 0;
    double mTotalTime = 0;          // ms, filled at the stop
    double mLongest = 0;            // ticks until the stop, then ms
    int mDepth = 0;
    int mCalls = 0;
};

// Empties the entries and samples, sets the overhead to 0 and starts, on the calling thread.
void PerfStart();
// When running: processes what is queued, stops, measures the time-stamp rate when it is not known yet and
// converts the totals to milliseconds.
void PerfStop();
bool PerfIsRunning();
// "Total Time: ...", then one line per name in name order.
std::string PerfGetResults();

// Queue a sample while the profiler runs on this thread; nothing otherwise.
void PerfBegin(const char* name);
void PerfEnd(const char* name);

// Time-stamp counts per second used at the stop; 0 (the start value) has PerfStop measure it.
void PerfSetFrequency(std::int64_t frequency);
std::int64_t PerfGetFrequency();

// A begin sample for the lifetime of the object.
class PerfScope {
public:
    explicit PerfScope(const char* name) : mName(name) { PerfBegin(name); }
    ~PerfScope() { PerfEnd(mName); }
    PerfScope(const PerfScope&) = delete;
    PerfScope& operator=(const PerfScope&) = delete;

private:
    const char* mName;
};

// A scope both profilers see: the sampling profiler of the developer key (F2) and the scope tree
// written to "profile.log". The frame's parts open one each: "Update", "Draw", "Scene",
// "Interface" and "Present".
class ProfiledScope {
public:
    explicit ProfiledScope(const char* name) : mTree(name), mPerf(name) {}
    ProfiledScope(const ProfiledScope&) = delete;
    ProfiledScope& operator=(const ProfiledScope&) = delete;

private:
    velko::ProfileScope mTree;
    PerfScope mPerf;
};

} // namespace Zest
