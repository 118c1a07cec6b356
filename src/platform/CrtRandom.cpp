#include "platform/CrtRandom.h"

#include <mutex>
#include <utility>

#include "platform/Clock.h"

namespace platform {

int CrtRandom::next()
{
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
}

namespace {

std::mutex g_mutex;
CrtRandom g_generator(1);
std::mutex g_seed_mutex;
SeedSource g_seed_source;

} // namespace

void crt_srand(std::uint32_t seed)
{
    std::lock_guard lock(g_mutex);
    g_generator.seed(seed);
}

int crt_rand()
{
    std::lock_guard lock(g_mutex);
    return g_generator.next();
}

void set_seed_source(SeedSource source)
{
    std::lock_guard lock(g_seed_mutex);
    g_seed_source = std::move(source);
}

std::uint32_t clock_seed()
{
    SeedSource source;
    {
        std::lock_guard lock(g_seed_mutex);
        source = g_seed_source;
    }
    // Called outside the lock: the source may record or replay, which may take a while.
    return source ? source() : static_cast<std::uint32_t>(now_us());
}

} // namespace platform
