#pragma once
// The high-resolution clock and the scope profiler.
//
// Usage: a scope object at the top of a function, named with a constant text,
//     velko::ProfileScope scope("Game::update()");
// Scopes build a tree, one node per distinct name under each parent, keyed by the address of the
// name text (never its characters). write_profile_log writes the tree to "profile.log".
//
// The tree has no lock: only the thread that entered the first scope records; scopes entered on
// any other thread record nothing.
#include <cstdint>

namespace velko {

class CpuInfo;

using ClockTicks = std::uint64_t;

// The current tick count: the time-stamp counter when the processor has a usable one, else the
// performance counter. The source and frequency are chosen on first use, which identifies the
// processor (on a thread pinned to processor 0).
ClockTicks clock_ticks();
// Ticks per second.
ClockTicks clock_frequency();
// ticks x 1000 / frequency in whole milliseconds (exact in 128 bits), as seconds.
double ticks_to_seconds(ClockTicks ticks);
// The processor information behind the default clock; made on first use.
const CpuInfo& clock_cpu_info();

enum class ClockSource { time_stamp, performance_counter, milliseconds };
// The default clock's source: the time-stamp counter when the processor has a usable one with a
// measured rate, else the performance counter when it has a frequency, else milliseconds.
ClockSource clock_source_for(const CpuInfo& cpu, ClockTicks counter_frequency);

// Replaces the clock, so that tests drive the profiler with scripted ticks. A null reader (or a
// frequency of 0) puts the default clock back.
using ClockReader = ClockTicks (*)();
void set_clock(ClockReader reader, ClockTicks frequency);

class Timer {
public:
    void start() { m_start = clock_ticks(); }
    void restart_at(ClockTicks now) { m_start = now; }
    ClockTicks elapsed() const { return clock_ticks() - m_start; }
    ClockTicks start_count() const { return m_start; }

private:
    ClockTicks m_start = 0;
};

struct ProfileNode;

class ProfileScope {
public:
    // Enters the scope. mark: always report this node and the way to it; top_level: the node sits
    // under the root wherever the scope is entered.
    explicit ProfileScope(const char* name, bool mark = false, bool top_level = false);
    // Leaves it.
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    friend struct ProfileAccess;

    void enter();

    ProfileNode* m_node = nullptr;  // null for a scope that recorded nothing
    ProfileScope* m_parent = nullptr;
    Timer m_timer;
    const char* m_name;
    bool m_active = false;
    bool m_mark;
    bool m_top_level;
};

// Clears the counters of the whole tree; a scope still running counts again from now, with 1 call.
void reset_profile();

// Writes "profile.log" in the working folder: the time lost on profiling, then the tree from the
// root "all", listing the nodes of at least threshold percent (and marked ones) with their share,
// time, calls and average. Not written when the file cannot be opened.
void write_profile_log(float threshold);

namespace profile_testing {
// Forgets the whole tree, the calibration and the recording thread, as at the start of the
// process. Only while no scope is running.
void forget_profile();
} // namespace profile_testing

} // namespace velko
