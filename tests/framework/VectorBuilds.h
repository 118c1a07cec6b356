#pragma once
// Runs a check once for each build of the hand-vectorised pixel loops that this processor can
// run, narrowest first, so that every build is held to the same pixels.
#include <gtest/gtest.h>

#include "framework/display/VectorKernels.h"

namespace Zest::testing {

template <class Check>
void ForEachVectorBuild(const Check& check)
{
    using vector_kernels::Build;
    struct Restore {
        ~Restore() { vector_kernels::LimitBuild(Build::kAvx512); }
    } restore;
    const struct {
        Build mBuild;
        const char* mName;
    } builds[] = {{Build::kBaseline, "baseline build"}, {Build::kAvx2, "AVX2 build"}, {Build::kAvx512, "AVX-512 build"}};
    for (const auto& build : builds) {
        vector_kernels::LimitBuild(build.mBuild);
        SCOPED_TRACE(build.mName);
        check();
    }
}

} // namespace Zest::testing
