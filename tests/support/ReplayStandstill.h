#pragma once
// Tells a replay that stands still from one that is merely slow, for the hosts that run recorded
// sessions as fresh processes. Judged in passes of the application's loop, not in time: a loaded
// machine makes every pass slower, while a replay standing still (its records used up, or held by a
// record that nothing takes) goes through pass after pass with nothing done. Nothing done in a pass:
// no update ran and no record was read. A pass in which the replay waits on its own machine (its
// loading, which a recorded completion may have to wait for) counts as neither.
// Header-only, for every test program.
#include <cstdint>

namespace test_support {

class ReplayStandstill {
public:
    // Healthy replays go a handful of passes from one update to the next: a pass takes the records
    // due, another runs the update or sleeps until it is due, another draws.
    static constexpr int kPasses = 200;

    explicit ReplayStandstill(int passes = kPasses) : m_limit(passes) {}

    // One pass of the loop: the update reached, how far the records were read, and whether the
    // replay waits on its machine. True once kPasses passes in a row did nothing.
    bool still(std::int32_t update, std::int64_t read, bool waiting)
    {
        if (waiting || update != m_update || read != m_read) {
            m_update = update;
            m_read = read;
            m_idle = 0;
            return false;
        }
        return ++m_idle >= m_limit;
    }

private:
    int m_limit;
    std::int32_t m_update = -1;
    std::int64_t m_read = -1;
    int m_idle = 0;
};

} // namespace test_support
