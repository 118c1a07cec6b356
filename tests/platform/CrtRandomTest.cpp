/*
 * Checks CrtRandom, a linear congruential generator whose 32-bit state becomes state × 214013 +
 * 2531011 and whose result is bits 16 to 30 of the new state, against known sequences, its state
 * wrap and its output range, and the process-wide crt_srand and crt_rand pair when several threads
 * draw at once.
 */
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using platform::CrtRandom;

TEST(CrtRandom, GivesTheWindowsRuntimeSequence)
{
    // The C runtime's well-known first values for these seeds.
    const struct {
        std::uint32_t seed;
        std::vector<int> values;
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {0, {38, 7719, 21238, 2437, 8855, 11797}},
    };
    for (const auto& c : cases) {
        CrtRandom generator(c.seed);
        std::vector<int> drawn;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            drawn.push_back(generator.next());
        EXPECT_EQ(drawn, c.values) << "seed " << c.seed;
    }

    CrtRandom by_default;
    // A default-made generator starts as if seeded with 1.
    EXPECT_EQ(by_default.next(), 41);
}

TEST(CrtRandom, StateWrapsAndValuesStayInRange)
{
    CrtRandom generator(0xFFFFFFFFu);
    // The unsigned product wraps modulo 2^32; the value drawn is the new state shifted down 16
    // bits and masked to 15.
    EXPECT_EQ(generator.next(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
    EXPECT_EQ(generator.state(), 0xFFFFFFFFu * 214013u + 2531011u);
    int highest = 0;
    // Each bound starts at the opposite end, so the first draw moves both.
    int lowest = CrtRandom::max_value;
    for (int i = 0; i < 100000; ++i) {
        const int v = generator.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CrtRandom::max_value);
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
    }
    // 100000 draws reach both ends of the 0 to max_value range.
    EXPECT_EQ(highest, CrtRandom::max_value);
    EXPECT_EQ(lowest, 0);

    // Reseeding sets the state directly and restarts the sequence.
    generator.seed(1);
    EXPECT_EQ(generator.state(), 1u);
    EXPECT_EQ(generator.next(), 41);
}

TEST(CrtRandom, ProcessWideGeneratorIsSeededAndLosesNoDrawsAcrossThreads)
{
    platform::crt_srand(1);
    EXPECT_EQ(platform::crt_rand(), 41);
    EXPECT_EQ(platform::crt_rand(), 18467);

    constexpr int threads = 4;
    constexpr int per_thread = 5000;
    CrtRandom reference(1234);
    std::vector<int> expected;
    for (int i = 0; i < threads * per_thread; ++i)
        expected.push_back(reference.next());

    // Draws from four threads interleave in no fixed order, so they are compared sorted with the
    // first 20000 values of the seed-1234 sequence: each value must come out once, none lost or
    // repeated.
    platform::crt_srand(1234);
    std::vector<std::vector<int>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < per_thread; ++i)
                drawn[t].push_back(platform::crt_rand());
        });
    for (std::thread& w : workers)
        w.join();

    std::vector<int> all;
    for (const auto& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    // The next draw is value 20001 of the sequence, so the shared state moved on exactly 20000
    // times.
    EXPECT_EQ(platform::crt_rand(), reference.next());
}
