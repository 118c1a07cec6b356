#include "CrashFrames.h"

namespace crash_test {

// Built without optimisation, so that every parameter has its place in the frame whatever the
// build's level; never inlined, so that it has a frame of its own.
#if defined(__clang__)
[[clang::optnone, gnu::noinline]]
#else
[[gnu::optimize("O0"), gnu::noipa]]
#endif
int read_through(int count, const int* valid, const int* bad, const char* label, const Box* box)
{
    return count + *valid + label[0] + box->width + *bad;
}

} // namespace crash_test
