/*
 * Implements the processor queries with x86-64 intrinsics and fixed answers elsewhere, the counter
 * from steady_clock nanoseconds, and processor sets through sysconf and pthread affinity;
 * ProcessorPin saves the affinity, narrows it to one processor, and restores the saved set when
 * destroyed.
 */
#include "platform/Cpu.h"

#include <chrono>
#include <ratio>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace platform {

bool has_cpuid()
{
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

CpuidRegisters cpuid(std::uint32_t leaf)
{
    CpuidRegisters r;
#if defined(__x86_64__)
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
#endif
    return r;
}

std::uint64_t read_time_stamp()
{
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

bool simd_probe()
{
#if defined(__x86_64__)
    // Writing the register back unchanged exercises the load without altering rounding or
    // exception masks.
    _mm_setcsr(_mm_getcsr());
    // volatile, so that the operation really runs.
    volatile float in = 1.0f;
    volatile float out = _mm_cvtss_f32(_mm_add_ss(_mm_set_ss(in), _mm_set_ss(in)));
    return out == 2.0f;
#else
    return false;
#endif
}

bool fpu_probe(std::uint16_t& status, std::uint16_t& control)
{
#if defined(__x86_64__)
    // fninit resets the x87 unit first, so the words stored are those of its default state, not
    // the caller's; the no-wait forms do not stop on pending exceptions.
    asm volatile("fninit\n\tfnstsw %0\n\tfnstcw %1" : "=m"(status), "=m"(control));
    return true;
#else
    (void)status;
    (void)control;
    return false;
#endif
}

std::uint64_t performance_counter()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

std::uint64_t performance_frequency()
{
    // Nanoseconds, so the frequency is nano's denominator, 1000000000.
    return std::nano::den;
}

int processor_count()
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // A failed or zero answer counts as one processor.
    return count > 0 ? static_cast<int>(count) : 1;
}

int current_processor()
{
    return ::sched_getcpu();
}

std::vector<int> allowed_processors()
{
    std::vector<int> result;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::pthread_getaffinity_np(::pthread_self(), sizeof set, &set) != 0)
        return result;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set))
            result.push_back(i);
    }
    return result;
}

struct ProcessorPin::Saved {
    cpu_set_t affinity;
};

ProcessorPin::ProcessorPin(int processor)
{
    if (processor < 0 || processor >= CPU_SETSIZE)
        return;
    auto saved = std::make_unique<Saved>();
    CPU_ZERO(&saved->affinity);
    if (::pthread_getaffinity_np(::pthread_self(), sizeof saved->affinity, &saved->affinity) != 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) != 0)
        return;
    // The saved set is kept only after the new affinity took effect, so pinned() is true exactly
    // when the destructor has something to restore.
    m_saved = std::move(saved);
}

ProcessorPin::~ProcessorPin()
{
    if (m_saved)
        ::pthread_setaffinity_np(::pthread_self(), sizeof m_saved->affinity, &m_saved->affinity);
}

} // namespace platform
