// The approach motion: a value driven to its target with acceleration, a speed limit and braking,
// ending exactly on the target.
#include "gamescreen/ApproachMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::game::gui::ApproachMotion;

// Compares the seven fields with exact float equality, so a step that should change nothing is
// caught even if it nudges a value by one rounding.
bool same(const ApproachMotion& a, const ApproachMotion& b)
{
    return a.value == b.value && a.target == b.target && a.speed == b.speed && a.acceleration == b.acceleration &&
           a.deceleration == b.deceleration && a.speed_limit == b.speed_limit && a.done == b.done;
}

// One parameterized case: start and target values, acceleration, speed limit, deceleration (0 in
// "out_without_braking", the case with no braking), and the fixed step dt used for every update.
struct Slide {
    const char* name;
    float from, to, acceleration, speed_limit, deceleration, dt;
};

class ApproachMotionSlides : public testing::TestWithParam<Slide> {};

// Every slide moves toward its target only, never passes it, and ends exactly on it.
TEST_P(ApproachMotionSlides, MovesTowardTheTargetAndEndsExactlyOnIt)
{
    const Slide& slide = GetParam();
    ApproachMotion motion;
    motion.start(slide.from, slide.to, slide.acceleration, slide.speed_limit, slide.deceleration);
    // The sign makes both checks hold for either direction: progress times direction is never
    // negative, and the distance past the target times direction is never positive.
    const float direction = slide.to > slide.from ? 1.0f : -1.0f;
    float previous = motion.value;
    int steps = 0;
    // The 100000-step cap keeps a motion that never finishes from hanging the test; the assertion
    // after the loop then reports it by name.
    while (!motion.done && steps < 100000) {
        motion.update(slide.dt);
        ++steps;
        ASSERT_GE((motion.value - previous) * direction, 0.0f) << "step " << steps;
        ASSERT_LE((motion.value - slide.to) * direction, 0.0f) << "step " << steps;
        previous = motion.value;
    }
    ASSERT_TRUE(motion.done) << slide.name;
    EXPECT_EQ(motion.value, slide.to) << slide.name;
    // A finished motion stays as it is.
    const ApproachMotion finished = motion;
    motion.update(slide.dt);
    EXPECT_TRUE(same(motion, finished));
}

// The cases cover both directions, no braking, a short trip with braking twenty times the
// acceleration, steps of 0.4 s on a trip of 1 with a speed limit of 1, and a trip downward with
// braking forty times the acceleration.
INSTANTIATE_TEST_SUITE_P(
    Slides, ApproachMotionSlides,
    testing::Values(Slide{"in_from_the_left", -300.0f, 20.0f, 100.0f, 100.0f, 100.0f, 0.016f},
                    Slide{"out_without_braking", 20.0f, -300.0f, 100.0f, 100.0f, 0.0f, 0.016f},
                    Slide{"short_with_hard_braking", 0.0f, 3.0f, 50.0f, 400.0f, 1000.0f, 0.05f},
                    Slide{"long_steps", 0.0f, 1.0f, 2.0f, 1.0f, 2.0f, 0.4f},
                    Slide{"braking_stronger_than_acceleration", 10.0f, 0.0f, 10.0f, 50.0f, 400.0f, 0.02f}),
    [](const testing::TestParamInfo<Slide>& info) { return std::string(info.param.name); });

TEST(ApproachMotion, StartedOnItsTargetIsDoneAtItsFirstStep)
{
    ApproachMotion motion;
    motion.start(12.0f, 12.0f, 100.0f, 100.0f, 100.0f);
    EXPECT_EQ(motion.acceleration, 0.0f);
    EXPECT_EQ(motion.deceleration, 0.0f);
    // Starting on the target does not set done, and a zero step leaves it unset; only the first
    // positive step finishes the motion.
    EXPECT_FALSE(motion.done);
    motion.update(0.0f);
    EXPECT_FALSE(motion.done);
    motion.update(0.016f);
    EXPECT_TRUE(motion.done);
    EXPECT_EQ(motion.value, 12.0f);
}

TEST(ApproachMotion, WithoutBrakingTheValueArrivesAtFullSpeedInTheStepThatWouldCrossTheTarget)
{
    ApproachMotion motion;
    motion.start(0.0f, 10.0f, 100.0f, 25.0f, 0.0f);
    const float dt = 0.1f;
    // Speeds 10, 20, 25, 25 ...: the values 1, 3, 5.5, 8, then 10.5 is cut to 10.
    const float expected[] = {1.0f, 3.0f, 5.5f, 8.0f};
    for (float value : expected) {
        motion.update(dt);
        EXPECT_NEAR(motion.value, value, 1e-5f);
        EXPECT_FALSE(motion.done);
    }
    // With deceleration 0 the speed stays at its limit of 25 until the last step.
    EXPECT_EQ(motion.speed, 25.0f);
    motion.update(dt);
    EXPECT_TRUE(motion.done);
    EXPECT_EQ(motion.value, 10.0f);
    EXPECT_EQ(motion.speed, 25.0f);
}

TEST(ApproachMotion, ABrakingStepThatWouldReverseTheSpeedStopsItAndTheNextAcceleratesAgain)
{
    ApproachMotion motion;
    motion.start(0.99f, 1.0f, 100.0f, 100.0f, 100.0f);
    // The speed is forced to 1 with 0.01 left. Braking at 100 for 0.1 s would take 10 off and
    // reverse the speed, so the step clamps it to 0 and the value stays. The next step accelerates
    // to 10, and 0.99 + 10 * 0.1 would pass 1, so the value is cut to 1 and the motion is done.
    motion.speed = 1.0f;
    motion.update(0.1f);
    EXPECT_EQ(motion.speed, 0.0f);
    EXPECT_EQ(motion.value, 0.99f);
    EXPECT_FALSE(motion.done);
    motion.update(0.1f);
    EXPECT_EQ(motion.speed, 10.0f);
    EXPECT_TRUE(motion.done);
    EXPECT_EQ(motion.value, 1.0f);
}

TEST(ApproachMotion, BrakingLowersTheSpeedByTheDecelerationEachStep)
{
    ApproachMotion motion;
    motion.start(0.0f, 100.0f, 10.0f, 200.0f, 10.0f);
    // At 30 a second, stopping in steps of 0.5 s takes 37.5: 30 left is within it, 40 is not.
    motion.value = 60.0f;
    motion.speed = 30.0f;
    motion.update(0.5f);
    // At 60 the 40 left lies beyond the stopping distance, so the step accelerates: 30 + 10 * 0.5
    // = 35.
    EXPECT_EQ(motion.speed, 35.0f);
    motion.value = 70.0f;
    motion.speed = 30.0f;
    motion.update(0.5f);
    // At 70 the 30 left lies within it, so the step brakes: 30 - 10 * 0.5 = 25. The value then
    // moves by the new speed: 70 + 25 * 0.5 = 82.5.
    EXPECT_EQ(motion.speed, 25.0f);
    EXPECT_EQ(motion.value, 82.5f);
    EXPECT_FALSE(motion.done);
}

TEST(ApproachMotion, AStepOfZeroChangesNothing)
{
    ApproachMotion motion;
    motion.start(0.0f, 50.0f, 100.0f, 100.0f, 100.0f);
    motion.update(0.1f);
    const ApproachMotion before = motion;
    motion.update(0.0f);
    EXPECT_TRUE(same(motion, before));
    // A negative step is also treated as no step at all.
    motion.update(-0.1f);
    EXPECT_TRUE(same(motion, before));
}

} } // namespace
