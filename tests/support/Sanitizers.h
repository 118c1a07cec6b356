#pragma once
// Whether the program is built with the address and undefined behaviour sanitizers. Their run-time
// keeps handlers of its own for the fault signals: after the program's handlers have run, it reports
// the fault itself and ends the process with an exit code instead of the signal. The tests that
// crash a process on purpose to watch the fault handlers skip there.
#if defined(SEEKSCAPE_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#define SEEKSCAPE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SEEKSCAPE_SANITIZED 1
#endif
#endif
#ifndef SEEKSCAPE_SANITIZED
#define SEEKSCAPE_SANITIZED 0
#endif

#define SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS()                                                             \
    if (SEEKSCAPE_SANITIZED)                                                                                     \
    GTEST_SKIP() << "the sanitizers' own fault handlers end the process"

// The address sanitizer puts an allocator of its own in place of the C library's heap: the tests that
// measure what that heap keeps resident, gives back or takes afresh skip there.
#define SEEKSCAPE_SKIP_HEAP_TEST_UNDER_SANITIZERS()                                                              \
    if (SEEKSCAPE_SANITIZED)                                                                                     \
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap"
