/*
 * Hands out map marks from one shared atomic count; adding one to fetch_add's result makes the
 * first mark 1.
 */
#include "logic/catalogue/MarkedMap.h"

namespace velko::game::logic {

namespace {
std::atomic<std::uint64_t> s_last_mark{0};
} // namespace

std::uint64_t next_map_mark()
{
    return s_last_mark.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace velko::game::logic
