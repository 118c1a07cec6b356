#include "platform/Cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace { namespace SEEKSCAPE_UNITY_ID {

TEST(Cpu, IdentificationAndTimeStampOnX86)
{
    if (!platform::has_cpuid()) {
        EXPECT_EQ(platform::cpuid(0).eax, 0u);
        EXPECT_EQ(platform::read_time_stamp(), 0u);
        return;
    }
    const platform::CpuidRegisters leaf0 = platform::cpuid(0);
    EXPECT_GE(leaf0.eax, 1u);
    // The vendor text is printable.
    for (std::uint32_t word : {leaf0.ebx, leaf0.edx, leaf0.ecx}) {
        for (int shift = 0; shift < 32; shift += 8) {
            const unsigned c = (word >> shift) & 0xFF;
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << word;
        }
    }
    // Leaf 1 reports the time-stamp counter on every x86-64 processor.
    EXPECT_NE(platform::cpuid(1).edx & (1u << 4), 0u);

    const platform::ProcessorPin pin(platform::allowed_processors().front());
    ASSERT_TRUE(pin.pinned());
    const std::uint64_t first = platform::read_time_stamp();
    const std::uint64_t second = platform::read_time_stamp();
    EXPECT_GT(second, first);

    EXPECT_TRUE(platform::simd_probe());
    std::uint16_t status = 0x5A5A;
    std::uint16_t control = 0;
    ASSERT_TRUE(platform::fpu_probe(status, control));
    EXPECT_EQ(status & 0xFF, 0);
    EXPECT_EQ(control & 0x103F, 0x3F);
}

TEST(Cpu, PerformanceCounterCountsNanoseconds)
{
    EXPECT_EQ(platform::performance_frequency(), 1000000000u);
    std::uint64_t last = platform::performance_counter();
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = platform::performance_counter();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Cpu, PinningToEachProcessorAndRestoring)
{
    const std::vector<int> before = platform::allowed_processors();
    ASSERT_FALSE(before.empty());
    EXPECT_GE(platform::processor_count(), static_cast<int>(before.size()));

    // A few processors are enough to see the pin move the thread.
    const std::size_t tried = std::min<std::size_t>(before.size(), 4);
    for (std::size_t i = 0; i < tried; ++i) {
        const int processor = before[i];
        {
            const platform::ProcessorPin pin(processor);
            ASSERT_TRUE(pin.pinned()) << processor;
            EXPECT_EQ(platform::allowed_processors(), std::vector<int>{processor});
            EXPECT_EQ(platform::current_processor(), processor);
        }
        EXPECT_EQ(platform::allowed_processors(), before);
    }
}

TEST(Cpu, PinFailsForProcessorsOutOfReach)
{
    const std::vector<int> before = platform::allowed_processors();
    std::vector<int> refused = {-1, 1 << 20, 100000};
    // The first processor past those online that this thread may not use, when there is one below
    // the set size. An online processor outside the thread's affinity is no test: a thread may widen
    // its own affinity (taskset limits a start, not a later pin).
    for (int p = platform::processor_count(); p < 1024; ++p) {
        if (!std::binary_search(before.begin(), before.end(), p)) {
            refused.push_back(p);
            break;
        }
    }
    for (int processor : refused) {
        const platform::ProcessorPin pin(processor);
        EXPECT_FALSE(pin.pinned()) << processor;
        EXPECT_EQ(platform::allowed_processors(), before) << processor;
    }
}

} } // namespace
