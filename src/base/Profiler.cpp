#include "base/Profiler.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "base/CpuInfo.h"
#include "base/File.h"
#include "platform/Clock.h"
#include "platform/Cpu.h"

namespace velko {

// ---------------------------------------------------------------------------------------------
// The clock

namespace {

struct ClockChoice {
    ClockReader reader;
    ClockTicks frequency;
};

ClockTicks millisecond_ticks()
{
    return platform::now_ms();
}

const ClockChoice& default_clock()
{
    static const ClockChoice choice = [] {
        const CpuInfo& cpu = clock_cpu_info();
        const ClockTicks counter_frequency = platform::performance_frequency();
        switch (clock_source_for(cpu, counter_frequency)) {
        case ClockSource::time_stamp:
            return ClockChoice{&platform::read_time_stamp, cpu.clock_rate()};
        case ClockSource::performance_counter:
            return ClockChoice{&platform::performance_counter, counter_frequency};
        case ClockSource::milliseconds:
            break;
        }
        return ClockChoice{&millisecond_ticks, 1000};
    }();
    return choice;
}

ClockTicks first_read();

// The reader starts as first_read, which puts the default clock in place on the first use; an
// injected clock stays in place.
std::atomic<ClockReader> s_reader{&first_read};
std::atomic<ClockTicks> s_frequency{0};

void install_default_clock()
{
    const ClockChoice& choice = default_clock();
    ClockTicks no_frequency = 0;
    s_frequency.compare_exchange_strong(no_frequency, choice.frequency);
    ClockReader unset = &first_read;
    s_reader.compare_exchange_strong(unset, choice.reader);
}

ClockTicks first_read()
{
    install_default_clock();
    return s_reader.load()();
}

} // namespace

ClockTicks clock_ticks()
{
    return s_reader.load(std::memory_order_relaxed)();
}

ClockTicks clock_frequency()
{
    ClockTicks frequency = s_frequency.load(std::memory_order_relaxed);
    if (frequency == 0) {
        install_default_clock();
        frequency = s_frequency.load();
    }
    return frequency;
}

double ticks_to_seconds(ClockTicks ticks)
{
    const unsigned __int128 ms = static_cast<unsigned __int128>(ticks) * 1000 / clock_frequency();
    return static_cast<double>(static_cast<std::uint64_t>(ms)) * 0.001;
}

ClockSource clock_source_for(const CpuInfo& cpu, ClockTicks counter_frequency)
{
    if (cpu.has(cpu_time_stamp) && cpu.clock_rate() != 0)
        return ClockSource::time_stamp;
    return counter_frequency != 0 ? ClockSource::performance_counter : ClockSource::milliseconds;
}

const CpuInfo& clock_cpu_info()
{
    static const CpuInfo info(0, CpuInfo::identify | CpuInfo::measure_clock);
    return info;
}

void set_clock(ClockReader reader, ClockTicks frequency)
{
    if (reader == nullptr || frequency == 0) {
        s_frequency.store(0);
        s_reader.store(&first_read);
        return;
    }
    s_frequency.store(frequency);
    s_reader.store(reader);
}

// ---------------------------------------------------------------------------------------------
// The tree

struct ProfileNode {
    // Keyed by the name's address.
    std::map<const char*, std::unique_ptr<ProfileNode>> children;
    ClockTicks total = 0;     // measured by this node's scopes, the profiling of descendants included
    ClockTicks lost = 0;      // report: profiling overhead of the node and its descendants
    ClockTicks overhead = 0;  // spent entering and leaving this node's scopes
    ClockTicks net = 0;       // report: total less the descendants' lost time
    double percent = 0;       // report: net against the root's net
    int calls = 0;
    bool always_print = false;
    bool always_descend = false;
    ProfileScope* active_scope = nullptr;

    ProfileNode* child(const char* name)
    {
        auto found = children.find(name);
        if (found == children.end())
            found = children.emplace(name, std::make_unique<ProfileNode>()).first;
        return found->second.get();
    }

    void clear_counters()
    {
        total = lost = overhead = net = 0;
        percent = 0;
        calls = 0;
    }
};

struct ProfileAccess {
    static bool running(const ProfileScope* scope) { return scope != nullptr && scope->m_active; }
    static Timer& timer(ProfileScope& scope) { return scope.m_timer; }
};

namespace {

const char calibration_name[] = "one_profile_time_measure";
constexpr int calibration_rounds = 100;

ProfileNode& root()
{
    static ProfileNode node;
    return node;
}

ProfileScope* s_current = nullptr;
bool s_calibrated = false;
ClockTicks s_scope_overhead = 0;
// The thread that entered the first scope: the only one that records.
std::atomic<std::thread::id> s_owner{};

bool on_recording_thread()
{
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id owner = s_owner.load(std::memory_order_relaxed);
    if (owner == me)
        return true;
    if (owner != std::thread::id())
        return false;
    return s_owner.compare_exchange_strong(owner, me) || owner == me;
}

// The cost of entering and leaving a scope that the measured times still hold: what an empty
// scope takes beyond the overhead it records itself.
void calibrate(ProfileNode& node)
{
    s_calibrated = true;
    ProfileNode& child = *node.child(calibration_name);
    const ClockTicks overhead_before = child.overhead;
    const ClockTicks start = clock_ticks();
    for (int i = 0; i < calibration_rounds; ++i)
        ProfileScope scope(calibration_name);
    const ClockTicks elapsed = clock_ticks() - start;
    const ClockTicks recorded = child.overhead - overhead_before;
    s_scope_overhead = elapsed > recorded ? (elapsed - recorded) / calibration_rounds : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Scopes

ProfileScope::ProfileScope(const char* name, bool mark, bool top_level)
    : m_name(name), m_mark(mark), m_top_level(top_level)
{
    enter();
}

void ProfileScope::enter()
{
    if (m_active || !on_recording_thread())
        return;
    const ClockTicks entry_start = clock_ticks();

    m_parent = s_current;
    s_current = this;
    ProfileNode& parent_node = m_parent != nullptr && !m_top_level ? *m_parent->m_node : root();
    ProfileNode* const node = parent_node.child(m_name);
    m_node = node;
    node->active_scope = this;

    if (!s_calibrated)
        calibrate(*node);

    if (m_mark && !node->always_print) {
        node->always_print = true;
        for (ProfileScope* scope = m_parent; scope != nullptr && !scope->m_node->always_descend;
             scope = scope->m_parent)
            scope->m_node->always_descend = true;
    }

    ++node->calls;
    m_active = true;
    // One read ends the entry and starts the measurement, so no time falls between them.
    const ClockTicks now = clock_ticks();
    node->overhead += now - entry_start + s_scope_overhead;
    m_timer.restart_at(now);
}

ProfileScope::~ProfileScope()
{
    if (m_node == nullptr)
        return;
    // One read ends the measurement and starts the exit.
    const ClockTicks now = clock_ticks();
    if (m_active) {
        m_node->total += now - m_timer.start_count();
        m_node->active_scope = nullptr;
        s_current = m_parent;
        m_active = false;
    }
    m_node->overhead += clock_ticks() - now;
}

// ---------------------------------------------------------------------------------------------
// Reset and report

namespace {

void reset_node(ProfileNode& node)
{
    node.clear_counters();
    if (ProfileAccess::running(node.active_scope)) {
        ProfileAccess::timer(*node.active_scope).start();
        node.calls = 1;
    }
    for (auto& entry : node.children)
        reset_node(*entry.second);
}

// Adds the time of the scopes still running and restarts them, so that a later report does not
// count it again.
void account_running_scopes(ProfileNode& node)
{
    for (auto& entry : node.children) {
        ProfileNode& child = *entry.second;
        if (!ProfileAccess::running(child.active_scope))
            continue;
        Timer& timer = ProfileAccess::timer(*child.active_scope);
        const ClockTicks now = clock_ticks();
        child.total += now - timer.start_count();
        timer.restart_at(now);
        child.overhead += clock_ticks() - now;
        account_running_scopes(child);
    }
}

void compute_lost(ProfileNode& node)
{
    ClockTicks children_lost = 0;
    for (auto& entry : node.children) {
        compute_lost(*entry.second);
        children_lost += entry.second->lost;
    }
    node.lost = node.overhead + children_lost;
    // The calibrated overhead is an estimate and may exceed a short node's time.
    node.net = node.total > children_lost ? node.total - children_lost : 0;
}

void compute_percent(ProfileNode& node, ClockTicks root_net)
{
    node.percent = root_net == 0 ? 0.0 : static_cast<double>(node.net) * 100 / static_cast<double>(root_net);
    for (auto& entry : node.children)
        compute_percent(*entry.second, root_net);
}

template <class... Args>
void append_format(std::string& out, const char* format, Args... args)
{
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length > 0)
        out.append(buffer, static_cast<std::size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
}

void write_node(std::string& out, const ProfileNode& node, const std::string& indent, const char* name,
                double threshold)
{
    const bool above = threshold <= node.percent;
    if (node.always_print || above) {
        out += indent;
        out += name;
        out += ": ";
        const double seconds = ticks_to_seconds(node.net);
        if (!node.children.empty()) {
            double children_seconds = 0;
            for (const auto& entry : node.children)
                children_seconds += ticks_to_seconds(entry.second->net);
            // A node of no measurable time has no share to split.
            const double share = seconds > 0 ? children_seconds / seconds * 100 : 0.0;
            append_format(out, "%0.2f%%[%0.2f]. time: %0.2f", node.percent, share, seconds);
        } else {
            append_format(out, "%0.2f%%. time: %0.2f", node.percent, seconds);
        }
        if (node.calls > 0)
            append_format(out, ". n: %d. average: %0.2f", node.calls, seconds * 1000 / node.calls);
        out += "\n";
    }
    if (node.always_descend || above) {
        const std::string child_indent = indent + "  ";
        for (const auto& entry : node.children)
            write_node(out, *entry.second, child_indent, entry.first, threshold);
    }
}

} // namespace

void reset_profile()
{
    reset_node(root());
}

void write_profile_log(float threshold)
{
    ProfileNode& all = root();
    account_running_scopes(all);

    // The root is never entered: its time is that of its children. Taken afresh for each report,
    // so that a second report without a reset counts nothing twice.
    all.total = 0;
    for (const auto& entry : all.children)
        all.total += entry.second->total;
    compute_lost(all);
    compute_percent(all, all.net);

    std::ostringstream lost;
    lost << "Time lost on profile: " << ticks_to_seconds(all.lost) << "\n";
    std::string text = lost.str();
    write_node(text, all, std::string(), "all", threshold);

    File file;
    if (!file.open("profile.log", mode_out | mode_truncate))
        return;
    file.write(text.data(), static_cast<std::int32_t>(text.size()));
    file.close();
}

namespace profile_testing {

void forget_profile()
{
    ProfileNode& all = root();
    all.children.clear();
    all.clear_counters();
    all.always_print = all.always_descend = false;
    all.active_scope = nullptr;
    s_current = nullptr;
    s_calibrated = false;
    s_scope_overhead = 0;
    s_owner.store(std::thread::id());
}

} // namespace profile_testing

} // namespace velko
