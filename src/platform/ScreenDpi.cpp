/*
 * Holds the screen's dots per inch in one atomic, starting at the default; setting a value below
 * 1, such as 0, puts the default back.
 */
#include "platform/ScreenDpi.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<int> s_screen_dpi{default_screen_dpi};

} // namespace

int screen_dpi()
{
    return s_screen_dpi.load(std::memory_order_relaxed);
}

void set_screen_dpi(int dpi)
{
    // Relaxed order: readers see only this value, not other writes made before it.
    s_screen_dpi.store(dpi >= 1 ? dpi : default_screen_dpi, std::memory_order_relaxed);
}

} // namespace platform
