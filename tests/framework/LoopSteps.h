#pragma once
// Driving the application's loop on a scripted clock, for the tests of the loop and of what runs in it.
#include <cstdint>

#include "framework/app/ZestAppBase.h"
#include "support/ScriptedClock.h"

namespace Zest::testing {

// Steps for the time on the clock (sleeps advance it, each step a little more); updates counted.
inline int UpdatesDuring(ZestAppBase& app, test_support::ScriptedClock& clock, std::uint64_t ms)
{
    const std::int32_t before = app.mUpdateCount;
    const std::uint64_t end = clock.now_ms() + ms;
    while (clock.now_ms() < end) {
        app.UpdateAppStep(nullptr);
        clock.advance_us(100);
    }
    return app.mUpdateCount - before;
}

} // namespace Zest::testing
