#pragma once
// The processor as the core library sees it: the identification instruction, the time-stamp
// counter, the performance counter, and pinning a thread to one processor.
//
// The identification and time-stamp instructions exist on x86-64 only; elsewhere has_cpuid() is
// false, cpuid() answers zeros and read_time_stamp() answers 0. On x86-64 none of them can fault,
// so nothing here guards against processor exceptions.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// Whether the identification instruction (and with it the time-stamp instruction) is available.
bool has_cpuid();
// The identification leaf, sub-leaf 0.
CpuidRegisters cpuid(std::uint32_t leaf);

// The processor's time-stamp counter.
std::uint64_t read_time_stamp();

// Loads the SIMD control register and runs one SIMD operation; false where there is no such unit.
bool simd_probe();
// Initialises the floating-point unit and stores its status and control words; false (words
// untouched) where there is none to probe.
bool fpu_probe(std::uint16_t& status, std::uint16_t& control);

// The high-resolution counter: monotonic nanoseconds, so its frequency is 10^9.
std::uint64_t performance_counter();
std::uint64_t performance_frequency();

// Processors online.
int processor_count();
// The processor the calling thread runs on now; -1 when unknown.
int current_processor();
// The processors the calling thread may run on, ascending.
std::vector<int> allowed_processors();

// Pins the calling thread to one processor while it lives, then restores the thread's previous
// affinity. Pinning fails for a processor the thread may not use or that does not exist.
class ProcessorPin {
public:
    explicit ProcessorPin(int processor);
    ~ProcessorPin();
    ProcessorPin(const ProcessorPin&) = delete;
    ProcessorPin& operator=(const ProcessorPin&) = delete;

    bool pinned() const { return m_saved != nullptr; }

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;  // the previous affinity; null when not pinned
};

} // namespace platform
