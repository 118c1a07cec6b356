#include "minigames/AcceleratedMotion.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace velko {
namespace { namespace SEEKSCAPE_UNITY_ID {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// One step from a fresh motion.
struct StepCase {
    std::string name;
    float speed, speed_max, acceleration, back_accel_path;
    float dt, current, target;
    float expected_value;
    float expected_speed;
    float expected_deceleration;
};

TEST(AcceleratedMotion, OneStepFromInit)
{
    const StepCase cases[] = {
        // No speed and no acceleration: the target at once, the speed stays 0.
        {"still motion lands at once", 0, 10, 0, 10, 0.1f, 0, 100, 100, 0, 0},
        // A move that would pass the target stops on it, never beyond.
        {"crossing snaps to target", 10, 10, 0, 10, 1, 95, 100, 100, 10, 0},
        {"crossing downward", -10, 10, 0, 10, 1, 5, 0, 0, -10, 0},
        // deceleration 100 * 1 / (2 * 1) = 50; braking distance 0.04 covers 0.01: the speed would turn
        // to -4, so it stays 0 and the target is returned.
        {"braking that reverses stops", 1, 10, 1, 1, 0.1f, 0, 0.01f, 0.01f, 0, 50},
        // Acceleration 0: no deceleration, no braking test; the speed is kept (capped at speed_max).
        {"no acceleration keeps speed", 5, 10, 0, 10, 1, 0, 100, 5, 5, 0},
        {"no acceleration caps speed", 20, 10, 0, 10, 1, 0, 100, 10, 10, 0},
        // Settled: a braking path of 0 or less brakes not at all (no division by 0).
        {"zero braking path", 0, 10, 5, 0, 1, 0, 100, 5, 5, 0},
        {"negative braking path", 0, 10, 5, -3, 1, 0, 100, 5, 5, 0},
        // Far from the target: accelerate (speed 2 + 0.5 * 4 = 4), then move.
        {"accelerates far away", 2, 10, 4, 10, 0.5f, 0, 100, 2, 4, 5},
        {"acceleration capped", 9, 10, 4, 10, 1, 0, 100, 10, 10, 5},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        AcceleratedMotion motion;
        motion.init(c.speed, c.speed_max, c.acceleration, c.back_accel_path);
        EXPECT_FLOAT_EQ(motion.deceleration(), c.expected_deceleration);
        const float value = motion.step(c.dt, c.current, c.target);
        EXPECT_EQ(value, c.expected_value);
        EXPECT_EQ(motion.speed(), c.expected_speed);
    }
}

TEST(AcceleratedMotion, DefaultIsAllZeros)
{
    AcceleratedMotion motion;
    EXPECT_EQ(motion.speed(), 0.0f);
    EXPECT_EQ(motion.speed_max(), 0.0f);
    EXPECT_EQ(motion.acceleration(), 0.0f);
    EXPECT_EQ(motion.deceleration(), 0.0f);
    EXPECT_EQ(motion.step(0.1f, 3.0f, 7.0f), 7.0f);
}

// A whole glide either way: accelerates to speed_max, brakes, and lands exactly on the target
// without ever passing it.
TEST(AcceleratedMotion, GlidesToTargetWithoutOvershoot)
{
    struct Glide {
        float from, to;
    };
    for (const Glide g : {Glide{0, 100}, Glide{100, 0}, Glide{-37.5f, 212.25f}}) {
        SCOPED_TRACE(std::to_string(g.from) + " -> " + std::to_string(g.to));
        const float direction = g.to > g.from ? 1.0f : -1.0f;
        AcceleratedMotion motion;
        motion.init(0, 40, 30 * direction, 20);
        float value = g.from;
        float top_speed = 0;
        bool braked = false;
        int steps = 0;
        while (value != g.to && steps < 10000) {
            const float previous_speed = std::fabs(motion.speed());
            value = motion.step(1.0f / 60.0f, value, g.to);
            ++steps;
            top_speed = std::max(top_speed, std::fabs(motion.speed()));
            if (std::fabs(motion.speed()) < previous_speed)
                braked = true;
            ASSERT_GE((g.to - value) * direction, 0.0f) << "passed the target at step " << steps;
            ASSERT_LE(std::fabs(motion.speed()), 40.0f);
        }
        EXPECT_EQ(value, g.to);
        EXPECT_LT(steps, 10000);
        EXPECT_EQ(top_speed, 40.0f);
        EXPECT_TRUE(braked);
    }
}

struct WrapCase {
    float value, low, high, expected;
};

TEST(WrapToRange, FoldsIntoHalfOpenRange)
{
    const WrapCase cases[] = {
        {0, 0, 360, 0},
        {360, 0, 360, 0},      // high itself folds to low
        {-1, -1, 1, -1},       // low stays
        {1, -1, 1, -1},
        {370, 0, 360, 10},
        {-30, 0, 360, 330},
        {1090, 0, 360, 10},    // several periods away: repeated steps
        {-1070, 0, 360, 10},
        {2.5f, 0, 1, 0.5f},
        {-2.5f, 0, 1, 0.5f},
        {5, 2, 7, 5},          // inside: unchanged
        // Settled: an empty or reversed range, or a value or bound that is not finite, gives low.
        {5, 1, 1, 1},
        {5, 2, 1, 2},
        {nan_value, 0, 1, 0},
        {inf_value, 0, 1, 0},
        {-inf_value, 0, 1, 0},
        {0.5f, 0, nan_value, 0},
        {0.5f, 0, inf_value, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in [" + std::to_string(c.low) + ", " + std::to_string(c.high) + ")");
        EXPECT_EQ(wrap_to_range(c.value, c.low, c.high), c.expected);
    }
}

// Settled: a value so far out that a period no longer changes it is reduced first, so the fold
// ends, and still lands in the range.
TEST(WrapToRange, FarValuesEndInRange)
{
    const WrapCase cases[] = {
        {1e30f, 0, 360, 0},
        {-1e30f, 0, 360, 0},
        {3e38f, -1, 1, 0},
        {-60000, 0, 0.001f, 0},
        {1e20f, 1e20f - 1e13f, 1e20f + 1e13f, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        const float wrapped = wrap_to_range(c.value, c.low, c.high);
        EXPECT_GE(wrapped, c.low);
        EXPECT_LT(wrapped, c.high);
    }
    // The reduction keeps the phase: 1e30 is 1e30 mod 360 past 0.
    EXPECT_NEAR(wrap_to_range(1e30f, 0, 360), std::fmod(static_cast<double>(1e30f), 360.0), 1e-3);
}

} } // namespace
} // namespace velko
