/*
 * Makes 16-byte ids from the kernel's random pool, or from a source that tests install. The source
 * is swapped and copied under one mutex, and new_guid runs its copy after the lock is released.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <random>

namespace platform {

namespace {

std::mutex g_mutex;
GuidSource g_source;

Guid kernel_guid()
{
    Guid guid{};
    std::size_t filled = 0;
    while (filled < guid.size()) {
        const ssize_t got = ::getrandom(guid.data() + filled, guid.size() - filled, 0);
        // A short read is kept, and the loop asks only for the bytes still missing.
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // No getrandom (a very old kernel): the library's device reads the same pool.
        std::random_device device;
        for (; filled < guid.size(); ++filled)
            guid[filled] = static_cast<std::uint8_t>(device());
    }
    return guid;
}

} // namespace

Guid new_guid()
{
    GuidSource source;
    {
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    return source ? source() : kernel_guid();
}

GuidSource set_guid_source(GuidSource source)
{
    std::lock_guard lock(g_mutex);
    GuidSource previous = std::move(g_source);
    g_source = std::move(source);
    return previous;
}

} // namespace platform
