#include "platform/CrtRandom.h"

#include <mutex>

namespace platform {

int CrtRandom::next()
{
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
}

namespace {

std::mutex g_mutex;
CrtRandom g_generator(1);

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

} // namespace platform
