/*
 * Reads the processor's identification answers, decodes vendor, family, model, stepping and
 * feature flags from them, and estimates the time-stamp clock rate. read_leaves gathers every
 * standard leaf and then any extended range into IdentificationLeaves, which keeps both in one
 * vector, standard first. CpuInfo's constructor runs detect either on the calling thread or on a
 * worker pinned to one processor. detect identifies features before it measures the clock, because
 * the measurement reads the time-stamp flag that identification sets. The rate is the mean of
 * several samples of time-stamp ticks set against the performance counter.
 */
#include "base/CpuInfo.h"

#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Cpu.h"

namespace velko {

namespace {

// Real processors answer a few dozen leaves per range; a reported count beyond this is a broken
// answer (a misbehaving hypervisor), taken as a failed read rather than allocated.
constexpr std::uint32_t max_leaves_per_range = 0x400;

// Twenty samples, each spanning a thousand counter reads; the rate returned is their integer mean.
constexpr int clock_samples = 20;
constexpr int counter_reads_per_sample = 1000;

CpuLeaf read_leaf(std::uint32_t leaf)
{
    const platform::CpuidRegisters r = platform::cpuid(leaf);
    return CpuLeaf{r.eax, r.ebx, r.edx, r.ecx};
}

bool same_answer(const CpuLeaf& a, const CpuLeaf& b)
{
    return a.eax == b.eax && a.ebx == b.ebx && a.edx == b.edx && a.ecx == b.ecx;
}

void append_word_text(std::string& text, std::uint32_t word)
{
    // Low byte first, so each word adds four characters and the three words of leaf 0 make a
    // twelve-character vendor text.
    for (int shift = 0; shift < 32; shift += 8)
        text.push_back(static_cast<char>((word >> shift) & 0xFF));
}

// The leaves, or null when the processor's answers cannot be taken as leaves.
std::unique_ptr<IdentificationLeaves> read_leaves()
{
    const CpuLeaf leaf0 = read_leaf(0);
    // leaf0.eax is the highest standard leaf; checking it against the cap first also keeps the eax
    // + 1 of the reserve from wrapping.
    if (leaf0.eax >= max_leaves_per_range)
        return nullptr;
    std::vector<CpuLeaf> standard;
    standard.reserve(leaf0.eax + 1);
    standard.push_back(leaf0);
    for (std::uint32_t i = 1; i <= leaf0.eax; ++i)
        standard.push_back(read_leaf(i));

    // Zero from highest_extended_leaf means no extended range, and the extended vector then stays
    // empty.
    const std::uint32_t highest_extended =
        highest_extended_leaf(read_leaf(IdentificationLeaves::extended_base), standard.back());
    std::vector<CpuLeaf> extended;
    if (highest_extended != 0) {
        if (highest_extended - IdentificationLeaves::extended_base >= max_leaves_per_range)
            return nullptr;
        for (std::uint32_t leaf = IdentificationLeaves::extended_base; leaf <= highest_extended; ++leaf)
            extended.push_back(read_leaf(leaf));
    }
    return std::make_unique<IdentificationLeaves>(std::move(standard), std::move(extended));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// IdentificationLeaves

IdentificationLeaves::IdentificationLeaves(std::vector<CpuLeaf> standard, std::vector<CpuLeaf> extended)
    : m_standard_count(standard.size()), m_leaves(std::move(standard))
{
    // Leaf 0 is the first entry, so the highest standard leaf is the count minus one; with no
    // extended leaves m_highest_extended keeps its initial value.
    m_highest_standard = m_standard_count == 0 ? 0 : static_cast<std::uint32_t>(m_standard_count - 1);
    if (!extended.empty())
        m_highest_extended = extended_base + static_cast<std::uint32_t>(extended.size() - 1);
    // Extended leaves follow the standard ones, which is why extended() starts m_standard_count
    // entries in.
    m_leaves.insert(m_leaves.end(), extended.begin(), extended.end());
}

const CpuLeaf* IdentificationLeaves::extended() const
{
    return extended_count() == 0 ? nullptr : m_leaves.data() + m_standard_count;
}

// ---------------------------------------------------------------------------------------------
// The rules

std::string vendor_text(const CpuLeaf& leaf0)
{
    std::string text;
    append_word_text(text, leaf0.ebx);
    append_word_text(text, leaf0.edx);
    append_word_text(text, leaf0.ecx);
    return text;
}

int vendor_index(const CpuLeaf& leaf0)
{
    // Two texts share index 1; a text matching none gives -1.
    static const std::pair<const char*, int> vendors[] = {
        {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2}, {"CentaurHauls", 3},
        {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6}, {"GenuineTMx86", 7},
    };
    const std::string text = vendor_text(leaf0);
    for (const auto& [name, index] : vendors) {
        if (text == name)
            return index;
    }
    return -1;
}

unsigned cpu_family(std::uint32_t eax1)
{
    return (eax1 >> 8) & 0xF;
}

unsigned cpu_model(std::uint32_t eax1)
{
    const unsigned model = (eax1 >> 4) & 0xF;
    const unsigned family = cpu_family(eax1);
    // Families 6 and 15 take bits 16 to 19 as the model's high nibble: eax1 = 0x000306A9 gives
    // family 6, model 0x3A (58), stepping 9.
    if (family == 6 || family == 15)
        return model | (((eax1 >> 16) & 0xF) << 4);
    return model;
}

unsigned cpu_stepping(std::uint32_t eax1)
{
    return eax1 & 0xF;
}

std::uint8_t leaf1_flags(int vendor, const CpuLeaf& leaf1)
{
    const std::uint32_t edx = leaf1.edx;
    std::uint8_t flags = 0;
    if (edx & (1u << 0))
        flags |= cpu_fpu;
    if (edx & (1u << 4))
        flags |= cpu_time_stamp;
    if (edx & (1u << 11)) {
        // Early Intel family-6 parts report the fast system call instructions without having them.
        const bool early_intel =
            vendor == 0 && cpu_family(leaf1.eax) == 6 && cpu_model(leaf1.eax) < 3;
        // The flag is kept unless the part is early Intel with stepping below 3: model 1 stepping
        // 9 keeps it, model 1 stepping 2 drops it.
        if (!early_intel || cpu_stepping(leaf1.eax) >= 3)
            flags |= cpu_fast_system_call;
    }
    if (edx & (1u << 25)) {
        // The fast save flag counts only where the bit 25 that sets cpu_simd is present too.
        if (edx & (1u << 24))
            flags |= cpu_fast_fp_save;
        flags |= cpu_simd;
    }
    return flags;
}

std::uint32_t highest_extended_leaf(const CpuLeaf& answer, const CpuLeaf& highest_standard_answer)
{
    // An answer without its top bit, or one repeating the highest standard leaf's answer, means
    // the processor has no extended range.
    if ((answer.eax & 0x80000000u) == 0 || same_answer(answer, highest_standard_answer))
        return 0;
    return answer.eax;
}

bool fpu_words_show_unit(std::uint16_t status, std::uint16_t control)
{
    return (status & 0xFF) == 0 && (control & 0x103F) == 0x3F;
}

std::uint64_t clock_rate_sample(std::uint64_t stamp_ticks, std::uint64_t counter_ticks,
                                std::uint64_t counter_frequency)
{
    if (counter_ticks == 0)
        return 0;
    // The product is taken in 128 bits so it cannot overflow before the division: 3,000,000 stamp
    // ticks over 10,000 counter ticks at 10,000,000 Hz gives 3,000,000,000.
    const unsigned __int128 rate =
        static_cast<unsigned __int128>(stamp_ticks) * counter_frequency / counter_ticks;
    return rate > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                              : static_cast<std::uint64_t>(rate);
}

// ---------------------------------------------------------------------------------------------
// CpuInfo

CpuInfo::CpuInfo(int processor, int steps)
{
    // A negative processor detects on the calling thread, without pinning.
    if (processor < 0) {
        detect(steps);
        return;
    }
    // No priority change: real time needs privileges and would stall the desktop.
    try {
        std::thread worker([this, processor, steps] {
            // When the pin fails detect is skipped, and every field keeps its initial value.
            const platform::ProcessorPin pin(processor);
            if (pin.pinned())
                detect(steps);
        });
        // Joined before returning, since the worker writes into this object.
        worker.join();
    } catch (const std::system_error&) {
        // No thread: nothing detected, as when the pin fails.
    }
}

CpuInfo::~CpuInfo() = default;

int CpuInfo::vendor() const
{
    // Without identification leaves, the vendor comes from m_vendor_without_identification.
    if (!m_leaves)
        return m_vendor_without_identification;
    return vendor_index(m_leaves->standard()[0]);
}

void CpuInfo::detect(int steps)
{
    // x86-64 always has the alignment-check flag and the identification instruction, and is never
    // a Cyrix part, so the older probes of the flags register are not needed.
    const bool identification = platform::has_cpuid();
    if (identification)
        m_class = 4;

    if (identification && (steps & identify) != 0)
        identify_features();
    // With the identify step off, cpu_time_stamp is never set and the measurement answers
    // default_clock_rate.
    if ((steps & measure_clock) != 0)
        m_clock_rate = measure_clock_rate();
}

void CpuInfo::identify_features()
{
    m_leaves = read_leaves();
    if (!m_leaves) {
        // Preset so that a probe leaving the status word unchanged fails the check: its low byte
        // is not zero.
        std::uint16_t status = 0x5A5A;
        std::uint16_t control = 0;
        if (platform::fpu_probe(status, control) && fpu_words_show_unit(status, control))
            m_flags |= cpu_fpu;
        return;
    }
    // Only leaf 0 present: no leaf-1 flags to read.
    if (m_leaves->highest_standard() < 1)
        return;

    std::uint8_t flags = leaf1_flags(vendor(), m_leaves->standard()[1]);
    if (flags & cpu_time_stamp)
        platform::read_time_stamp();  // it must run before the counter is trusted
    // A SIMD bit the probe cannot confirm is dropped.
    if ((flags & cpu_simd) && !platform::simd_probe())
        flags &= static_cast<std::uint8_t>(~cpu_simd);
    m_flags |= flags;
}

std::uint64_t CpuInfo::measure_clock_rate() const
{
    const std::uint64_t frequency = platform::performance_frequency();
    if ((m_flags & cpu_time_stamp) == 0 || frequency == 0)
        return default_clock_rate;

    std::uint64_t sum = 0;
    for (int sample = 0; sample < clock_samples; ++sample) {
        const std::uint64_t counter_start = platform::performance_counter();
        const std::uint64_t stamp_start = platform::read_time_stamp();
        // Starts at counter_start so the difference stays zero if the loop reads nothing new.
        std::uint64_t counter_end = counter_start;
        for (int i = 0; i < counter_reads_per_sample; ++i)
            counter_end = platform::performance_counter();
        const std::uint64_t stamp_end = platform::read_time_stamp();
        // Unsigned subtraction still gives the elapsed ticks across a wraparound of either
        // counter.
        const std::uint64_t rate = clock_rate_sample(stamp_end - stamp_start, counter_end - counter_start, frequency);
        // A counter that did not move gives no rate: the default one, as for a fault.
        if (rate == 0)
            return default_clock_rate;
        sum += rate;
    }
    // Truncating division over all samples.
    return sum / clock_samples;
}

} // namespace velko
