/*
 * Tests the processor identification helpers in two ways. The pure helpers (vendor, leaf-1 flags,
 * signature fields, highest extended leaf, floating-point probe words and clock-rate sampling) get
 * hand-built CpuLeaf answers. leaf0_of and signature pack those answers into registers the way the
 * processor lays them out. The last two tests build a CpuInfo on the running machine instead. Each
 * of those checks that the record agrees with the same helpers applied to the leaves it stored.
 */
#include "base/CpuInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Cpu.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::CpuInfo;
using velko::CpuLeaf;

// Leaf 0 answering a 12-character vendor text, as the processor packs it: EBX, EDX, ECX, each
// word's characters from its low byte up.
CpuLeaf leaf0_of(const std::string& text, std::uint32_t highest = 1)
{
    // Runs from the fourth character down, so the character at offset at ends in the low byte. For
    // "Genu", 'u' ends in bits 24-31 and 'G' in bits 0-7.
    auto word = [&](int at) {
        std::uint32_t w = 0;
        for (int i = 3; i >= 0; --i)
            w = (w << 8) | static_cast<unsigned char>(text[at + i]);
        return w;
    };
    // CpuLeaf's fields run EAX, EBX, EDX, ECX, as the leaf-1 and extended tests also show. So
    // characters 4-7 land in EDX and 8-11 in ECX.
    return CpuLeaf{highest, word(0), word(4), word(8)};
}

// Leaf 1's EAX for a family, model and stepping (model above 15 in the extended bits).
std::uint32_t signature(unsigned family, unsigned model, unsigned stepping)
{
    // Model nibbles are split: the low one at bits 4-7, the high one at bits 16-19. For example,
    // signature(6, 0x12, 0) = 0x600 | 0x20 | 0x10000 = 0x10620.
    return (family << 8) | ((model & 0xF) << 4) | ((model >> 4) << 16) | stepping;
}

// Leaf-1 EDX bits that the flag cases set, one per flag leaf1_flags can report.
constexpr std::uint32_t fpu_bit = 1u << 0;
constexpr std::uint32_t tsc_bit = 1u << 4;
constexpr std::uint32_t sep_bit = 1u << 11;
constexpr std::uint32_t fxsr_bit = 1u << 24;
constexpr std::uint32_t sse_bit = 1u << 25;

// Both AMD spellings give index 1. Matching is exact and case-sensitive, so an unlisted vendor, a
// lowercase copy, one changed letter or blanks all give -1. vendor_text must reproduce the 12
// packed characters.
TEST(CpuVendor, IndexFollowsTheVendorTable)
{
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2},
        {"CentaurHauls", 3}, {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6},
        {"GenuineTMx86", 7}, {"HygonGenuine", -1}, {"genuineintel", -1}, {"GenuineIntal", -1},
        {"            ", -1},
    };
    for (const auto& c : cases) {
        const CpuLeaf leaf0 = leaf0_of(c.text);
        EXPECT_EQ(velko::vendor_text(leaf0), c.text);
        EXPECT_EQ(velko::vendor_index(leaf0), c.index) << c.text;
    }
}

TEST(CpuFeatures, FlagsFromLeafOne)
{
    // The fast system call cases show that the flag is dropped only for vendor 0, family 6, model
    // below 3 and stepping below 3. Any other vendor, including -1, or family 5 keeps the reported
    // bit. Fast floating-point save counts only together with SIMD. The five flags together make
    // 31.
    const struct {
        const char* what;
        int vendor;
        std::uint32_t eax;
        std::uint32_t edx;
        std::uint8_t flags;
    } cases[] = {
        {"nothing reported", 0, signature(6, 15, 0), 0, 0},
        {"floating-point unit", 1, signature(5, 2, 0), fpu_bit, velko::cpu_fpu},
        {"time-stamp counter", 1, signature(5, 2, 0), tsc_bit, velko::cpu_time_stamp},
        {"Intel family 6 model 1 stepping 2: no fast system calls", 0, signature(6, 1, 2), sep_bit, 0},
        {"Intel family 6 model 2 stepping 0", 0, signature(6, 2, 0), sep_bit, 0},
        {"Intel family 6 model 1 stepping 3", 0, signature(6, 1, 3), sep_bit, velko::cpu_fast_system_call},
        {"Intel family 6 model 3 stepping 0", 0, signature(6, 3, 0), sep_bit, velko::cpu_fast_system_call},
        {"Intel family 6, extended model 0x12", 0, signature(6, 0x12, 0), sep_bit, velko::cpu_fast_system_call},
        {"Intel family 5 model 1 stepping 2", 0, signature(5, 1, 2), sep_bit, velko::cpu_fast_system_call},
        {"AMD family 6 model 1 stepping 2", 1, signature(6, 1, 2), sep_bit, velko::cpu_fast_system_call},
        {"unknown vendor family 6 model 1", -1, signature(6, 1, 0), sep_bit, velko::cpu_fast_system_call},
        {"fast save without SIMD is not read", 0, signature(6, 8, 0), fxsr_bit, 0},
        {"SIMD without fast save", 0, signature(6, 8, 0), sse_bit, velko::cpu_simd},
        {"SIMD and fast save", 0, signature(6, 8, 0), sse_bit | fxsr_bit, velko::cpu_simd | velko::cpu_fast_fp_save},
        {"all of them", 0, signature(6, 8, 3), fpu_bit | tsc_bit | sep_bit | fxsr_bit | sse_bit, 31},
    };
    for (const auto& c : cases) {
        // EBX and ECX stay zero: only the signature and the feature word are read.
        const CpuLeaf leaf1{c.eax, 0, c.edx, 0};
        EXPECT_EQ(velko::leaf1_flags(c.vendor, leaf1), c.flags) << c.what;
    }
}

TEST(CpuFeatures, SignatureFields)
{
    const std::uint32_t pentium_pro = 0x0612;  // family 6, model 1, stepping 2
    EXPECT_EQ(velko::cpu_family(pentium_pro), 6u);
    EXPECT_EQ(velko::cpu_model(pentium_pro), 1u);
    EXPECT_EQ(velko::cpu_stepping(pentium_pro), 2u);
    // Extended model bits count for families 6 and 15 only.
    EXPECT_EQ(velko::cpu_model(0x000906EA), 0x9Eu);
    // Family 15 with extended model 1 and model 4 gives 0x14.
    EXPECT_EQ(velko::cpu_model(0x00000F41 | (1u << 16)), 0x14u);
    // Family 5: the extended bit is ignored, leaving model 4.
    EXPECT_EQ(velko::cpu_model(0x00000541 | (1u << 16)), 0x4u);
}

// An answer counts only when its top bit is set and it differs from the highest standard leaf's
// answer. Otherwise the result is 0, meaning no extended leaves.
TEST(CpuLeaves, HighestExtendedLeaf)
{
    const CpuLeaf highest_standard{0x0D, 0x1, 0x2, 0x3};
    const struct {
        const char* what;
        CpuLeaf answer;
        std::uint32_t highest;
    } cases[] = {
        {"extended leaves", {0x80000008, 0, 0, 0}, 0x80000008},
        {"only leaf 0x80000000", {0x80000000, 0, 0, 0}, 0x80000000},
        {"top bit clear", {0x00000008, 0, 0, 0}, 0},
        {"the highest standard leaf repeated", {0x0D, 0x1, 0x2, 0x3}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velko::highest_extended_leaf(c.answer, highest_standard), c.highest) << c.what;
    // A highest standard leaf whose own answer has the top bit set is still recognised when repeated.
    const CpuLeaf top_bit_standard{0x80000004, 1, 2, 3};
    // Sameness wins over the top bit: an identical answer gives 0 even with 0x80000004 in EAX.
    EXPECT_EQ(velko::highest_extended_leaf(top_bit_standard, top_bit_standard), 0u);
}

TEST(CpuLeaves, StandardAndExtendedParts)
{
    const std::vector<CpuLeaf> standard = {leaf0_of("GenuineIntel", 1), {0x0612, 0, fpu_bit, 0}};
    // An empty extended list gives a null pointer, a zero count and a highest extended leaf of 0.
    // highest_standard comes from leaf 0's EAX, here 1.
    const velko::IdentificationLeaves without(standard, {});
    EXPECT_EQ(without.highest_standard(), 1u);
    EXPECT_EQ(without.highest_extended(), 0u);
    EXPECT_EQ(without.extended(), nullptr);
    EXPECT_EQ(without.extended_count(), 0u);
    EXPECT_EQ(without.standard()[1].eax, 0x0612u);

    // highest_extended is taken from the first extended leaf's EAX. It is not checked against the
    // number of leaves given.
    const velko::IdentificationLeaves with(standard, {{0x80000001, 0, 0, 0}, {0, 0, 7, 0}});
    EXPECT_EQ(with.highest_extended(), 0x80000001u);
    ASSERT_EQ(with.extended_count(), 2u);
    EXPECT_EQ(with.extended()[1].edx, 7u);
    EXPECT_EQ(velko::vendor_index(with.standard()[0]), 0);
}

// The cases show that a unit is reported when the status word's low byte is zero, the control
// word's low six bits are set and bit 12 is clear.
TEST(CpuFeatures, FloatingPointProbeWords)
{
    const struct {
        std::uint16_t status;
        std::uint16_t control;
        bool unit;
    } cases[] = {
        {0x0000, 0x037F, true},   // after initialisation
        {0x3800, 0x037F, true},   // only the low status byte counts
        {0x5A5A, 0x037F, false},  // the status word was never stored
        {0x0000, 0x107F, false},  // control bit 12 set
        {0x0000, 0x033F, true},
        {0x0000, 0x0000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velko::fpu_words_show_unit(c.status, c.control), c.unit) << std::hex << c.status << " " << c.control;
}

// The rate is stamps × frequency / counter, truncated. The last case needs 2^40 × 10^9 before
// dividing by 2^30, giving 1,024 × 10^9. A counter that did not move gives 0 instead of dividing.
TEST(CpuClockRate, SampleRateIn128Bits)
{
    const struct {
        std::uint64_t stamps;
        std::uint64_t counter;
        std::uint64_t frequency;
        std::uint64_t rate;
    } cases[] = {
        {75000, 25000, 1000000000, 3000000000},
        {3, 2, 10, 15},   // integer division
        {5, 0, 1000000000, 0},  // the counter did not move
        // stamps x frequency overflows 64 bits.
        {1ull << 40, 1ull << 30, 1000000000, 1024000000000ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velko::clock_rate_sample(c.stamps, c.counter, c.frequency), c.rate) << c.stamps << "/" << c.counter;
}

// The processor running the test: whatever it is, the record agrees with its own leaves.
TEST(CpuInfoDetection, RecordAgreesWithTheLeaves)
{
    // Without the identification instruction there is nothing to compare.
    if (!platform::has_cpuid())
        GTEST_SKIP() << "no identification instruction";
    const int processor = platform::allowed_processors().front();
    // Pins detection to the first processor the process may run on.
    const CpuInfo info(processor, CpuInfo::identify | CpuInfo::measure_clock);

    EXPECT_EQ(info.processor_class(), 4);
    ASSERT_NE(info.leaves(), nullptr);
    const velko::IdentificationLeaves& leaves = *info.leaves();
    // Leaf 0's EAX is the highest standard leaf.
    EXPECT_EQ(leaves.highest_standard(), leaves.standard()[0].eax);
    EXPECT_EQ(info.vendor(), velko::vendor_index(leaves.standard()[0]));
    ASSERT_GE(leaves.highest_standard(), 1u);
    EXPECT_EQ(info.flags(), velko::leaf1_flags(info.vendor(), leaves.standard()[1]));
    if (leaves.highest_extended() != 0) {
        EXPECT_EQ(leaves.extended()[0].eax, leaves.highest_extended());
        // Extended leaves run from 0x80000000 up to the highest, so 0x80000008 means 9 stored
        // leaves.
        EXPECT_EQ(leaves.extended_count(), leaves.highest_extended() - 0x80000000u + 1);
    }
    // Without the time-stamp flag the clock is not measured and the default rate stands.
    if (info.has(velko::cpu_time_stamp)) {
        EXPECT_GT(info.clock_rate(), 0u);
    } else {
        EXPECT_EQ(info.clock_rate(), velko::default_clock_rate);
    }
}

TEST(CpuInfoDetection, StepsAndProcessorChoice)
{
    const bool x86 = platform::has_cpuid();
    const struct {
        const char* what;
        int processor;
        int steps;
        int processor_class;
        bool leaves;
        bool rate;
    } cases[] = {
        {"on the calling thread, identification only", -1, CpuInfo::identify, x86 ? 4 : -1, x86, false},
        {"clock rate without identification: no counter flag", -1, CpuInfo::measure_clock, x86 ? 4 : -1, false, true},
        {"a processor that cannot be pinned: nothing detected", 1 << 20, CpuInfo::identify | CpuInfo::measure_clock,
         -1, false, false},
    };
    // -1 means no pinning: detection runs on the calling thread. A processor number of 1 << 20
    // cannot be pinned, so no step runs and the class is -1. measure_clock alone leaves the flags
    // at zero, so the time-stamp counter is unknown and the default rate is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CpuInfo info(c.processor, c.steps);
        EXPECT_EQ(info.processor_class(), c.processor_class);
        EXPECT_EQ(info.leaves() != nullptr, c.leaves);
        if (!c.leaves) {
            EXPECT_EQ(info.vendor(), -1);
        }
        if (c.steps == CpuInfo::measure_clock) {
            EXPECT_EQ(info.flags(), 0);
        }
        // Identification alone never measures, leaving the rate at 0.
        EXPECT_EQ(info.clock_rate(), c.rate ? velko::default_clock_rate : 0u);
    }
}

} } // namespace
