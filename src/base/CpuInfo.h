#pragma once
// The processor's identity, features and time-stamp clock rate, found once by a detection pinned to
// one processor. The rules that turn identification leaves into a vendor and feature flags are free
// functions of the leaf words, so they hold for any processor, not only the one running.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velko {

// One identification leaf, its words in the order EAX, EBX, EDX, ECX: so the vendor text of leaf 0
// (EBX, EDX, ECX) lies in one piece.
struct CpuLeaf {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t edx = 0;
    std::uint32_t ecx = 0;
};

// Every standard leaf from 0 to the highest, then every extended leaf from 0x80000000 to the highest
// (none when the highest extended leaf is 0).
class IdentificationLeaves {
public:
    static constexpr std::uint32_t extended_base = 0x80000000u;

    IdentificationLeaves(std::vector<CpuLeaf> standard, std::vector<CpuLeaf> extended);

    std::uint32_t highest_standard() const { return m_highest_standard; }
    // 0 when there are no extended leaves.
    std::uint32_t highest_extended() const { return m_highest_extended; }
    const CpuLeaf* standard() const { return m_leaves.data(); }
    // The leaf 0x80000000 first; null when there are none.
    const CpuLeaf* extended() const;
    std::size_t extended_count() const { return m_leaves.size() - m_standard_count; }

private:
    std::uint32_t m_highest_standard = 0;
    std::uint32_t m_highest_extended = 0;
    std::size_t m_standard_count = 0;
    std::vector<CpuLeaf> m_leaves;
};

// Feature flag bits.
enum CpuFlag : std::uint8_t {
    cpu_fpu = 1,               // floating-point unit present
    cpu_time_stamp = 2,        // time-stamp counter usable
    cpu_fast_system_call = 4,  // fast system call instructions usable
    cpu_fast_fp_save = 8,      // fast floating-point save present
    cpu_simd = 16,             // streaming SIMD extensions usable
};

// The rate given when it cannot be measured.
constexpr std::uint64_t default_clock_rate = 100000000;

// The 12 characters of leaf 0's EBX, EDX, ECX.
std::string vendor_text(const CpuLeaf& leaf0);
// 0 Intel, 1 AMD, 2 Cyrix, 3 Centaur, 4 UMC, 5 NexGen, 6 Rise, 7 Transmeta; -1 for any other text.
int vendor_index(const CpuLeaf& leaf0);

// Family, model and stepping from leaf 1's EAX. The model is the displayed one: for families 6 and
// 15 it takes in the extended model bits, which are 0 on every processor of the old rules.
unsigned cpu_family(std::uint32_t eax1);
unsigned cpu_model(std::uint32_t eax1);
unsigned cpu_stepping(std::uint32_t eax1);

// The flags leaf 1 reports for a vendor. cpu_simd here means only that leaf 1 claims the unit;
// the detection keeps it when one SIMD operation really runs. The fast-save flag is read only
// alongside the SIMD bit, and fast system calls of Intel family 6 below model 3 need stepping 3.
std::uint8_t leaf1_flags(int vendor, const CpuLeaf& leaf1);

// The highest extended leaf from the answer to 0x80000000: 0 unless it has the top bit set and
// differs from the answer of the highest standard leaf (old processors repeat that one for leaves
// they do not know).
std::uint32_t highest_extended_leaf(const CpuLeaf& answer, const CpuLeaf& highest_standard_answer);

// Whether the floating-point unit's status and control words, stored after its initialisation,
// show a unit: low status byte 0 and control word & 0x103F == 0x3F.
bool fpu_words_show_unit(std::uint16_t status, std::uint16_t control);

// One sample of the clock-rate measurement: time-stamp ticks per second, or 0 when the counter did
// not move. Computed in 128 bits, so a long stall cannot overflow it.
std::uint64_t clock_rate_sample(std::uint64_t stamp_ticks, std::uint64_t counter_ticks,
                                std::uint64_t counter_frequency);

class CpuInfo {
public:
    // Detection steps.
    enum Steps : int { identify = 1, measure_clock = 2 };

    // Detects on a thread of its own pinned to the processor; a negative processor detects on the
    // calling thread. When the thread cannot be made or pinned, nothing is detected: no leaves,
    // flags 0, clock rate 0.
    CpuInfo(int processor, int steps);
    ~CpuInfo();
    CpuInfo(const CpuInfo&) = delete;
    CpuInfo& operator=(const CpuInfo&) = delete;

    // -1 before detection; 4 on every x86-64 processor.
    int processor_class() const { return m_class; }
    // The vendor index of the leaves; without leaves, the one found without identification (-1).
    int vendor() const;
    std::uint8_t flags() const { return m_flags; }
    bool has(CpuFlag flag) const { return (m_flags & flag) != 0; }
    // Time-stamp ticks per second; 0 until measured.
    std::uint64_t clock_rate() const { return m_clock_rate; }
    // Null when the processor has no identification instruction.
    const IdentificationLeaves* leaves() const { return m_leaves.get(); }

private:
    void detect(int steps);
    void identify_features();
    std::uint64_t measure_clock_rate() const;

    int m_class = -1;
    int m_vendor_without_identification = -1;
    std::uint64_t m_clock_rate = 0;
    std::unique_ptr<IdentificationLeaves> m_leaves;
    std::uint8_t m_flags = 0;
};

} // namespace velko
