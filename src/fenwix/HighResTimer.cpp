#include "fenwix/HighResTimer.h"

#include "framework/app/PerfTimer.h"
#include "platform/Clock.h"

namespace velko::fenwix {

namespace {

// The counter, or the platform's milliseconds when there is none. Read anew each time: tests
// replace the counter.
std::int64_t counter_now()
{
    if (Zest::GetPerformanceFrequency() <= 0)
        return static_cast<std::int64_t>(platform::now_ms());
    return Zest::ReadPerformanceCounter();
}

} // namespace

std::int64_t performance_frequency()
{
    const std::int64_t frequency = Zest::GetPerformanceFrequency();
    return frequency > 0 ? frequency : 1000;
}

std::uint64_t ticks_to_ms(std::int64_t ticks)
{
    // A counter that went back (a replaced clock) counts as no time.
    if (ticks <= 0)
        return 0;
    // Nanosecond ticks times 1000 leave 64 bits after some 213 days.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks) * 1000u;
    return static_cast<std::uint64_t>(scaled / static_cast<std::uint64_t>(performance_frequency()));
}

HighResTimer::HighResTimer() : m_start(counter_now()) {}

std::int64_t HighResTimer::elapsed() const
{
    return m_stopped ? m_frozen : counter_now() - m_start;
}

void HighResTimer::start()
{
    m_start = counter_now();
    m_stopped = false;
}

void HighResTimer::restart_at(std::int64_t value)
{
    const std::int64_t now = counter_now();
    m_start = now > value ? now - value : 0;
    m_frozen = value;
}

void HighResTimer::stop()
{
    if (m_stopped)
        return;
    m_frozen = counter_now() - m_start;
    m_stopped = true;
}

void HighResTimer::resume()
{
    if (!m_stopped)
        return;
    m_start = counter_now() - m_frozen;
    m_stopped = false;
}

} // namespace velko::fenwix
