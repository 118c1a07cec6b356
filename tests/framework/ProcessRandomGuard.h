#pragma once
// Start-up seeds the framework's process-wide random generator; a test that runs it in the test
// process puts the generator back, for the tests that run after it in the same process.
#include "framework/app/MersenneTwister.h"

namespace Zest::testing {

class ProcessRandomGuard {
public:
    ProcessRandomGuard() : mSaved(gMersenneTwister) {}
    ~ProcessRandomGuard() { gMersenneTwister = mSaved; }
    ProcessRandomGuard(const ProcessRandomGuard&) = delete;
    ProcessRandomGuard& operator=(const ProcessRandomGuard&) = delete;

private:
    MersenneTwister mSaved;
};

} // namespace Zest::testing
