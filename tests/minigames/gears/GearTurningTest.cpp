// Turning: the teeth ratio of meshed gears, the engagement of a driven neighbour and its snap, the
// landing that seats an undriven neighbour, the links' pruning and a start gear that stands still.
#include "minigames/gears/Gear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "minigames/AcceleratedMotion.h"

#include "GearsWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace gears_world;
using gears::Gear;
using gears::Gears;

// The smallest turn from one angle to another.
float turn(float from, float to)
{
    return velko::wrap_to_range(to - from, -gears::kPi, gears::kPi);
}

class GearTurningTest : public GearsWorld {
protected:
    // A small start gear on point 0, the finish far away on point 1, a big gear (20 teeth) to go on
    // point 2, 69 pixels from the start (inside the 10 / 20 band, 66 to 72), a small one on point 3,
    // 48 pixels from the start on the other side.
    Gears& Board(const std::string& speed)
    {
        Node node;
        node.kinds = {R"(image="small" n="10" num="1")", R"(image="big" n="20" num="1")"};
        node.points = R"(point0="100;200" point1="500;300" point2="169;200" point3="52;200")";
        node.start = R"(point="0" gear="0" speed=")" + speed + "\"";
        node.finish = R"(point="1" gear="0")";
        return Create(node);
    }
    Gear& Start() { return GearAt(0); }
    Gear& Big() { return GearAt(2); }
    Gear& Small() { return GearAt(3); }

    // Dropped a little off the point, then flown in.
    void Put(Gear& gear, std::int32_t point)
    {
        Drag(gear.position(), Point(point) + Vector2{10.0f, -12.0f});
        ASSERT_EQ(Game().point_of(gear), point);
        Land(gear);
        ASSERT_EQ(gear.state(), Gear::attached);
    }

    // Whether the follower's gap faces the driver's tooth.
    static bool Seated(const Gear& driver, const Gear& follower)
    {
        const float gap = follower.gap_offset(driver.position());
        const float target = driver.target_offset(driver.position(), driver.angle(), follower);
        return std::fabs(turn(gap, target)) < 1e-4f;
    }
};

TEST_F(GearTurningTest, AMeshedFollowerTurnsTheOtherWayByTheTeethRatio)
{
    Board("0");
    Put(Big(), 2);
    ASSERT_NE(Big().links().find(Start()), nullptr);
    EXPECT_TRUE(Big().links().find(Start())->meshed);
    for (const float x : {0.25f, -0.5f, 1.0f, 0.0078125f}) {
        SCOPED_TRACE(x);
        const float before = Big().angle();
        Start().rotate(x);
        EXPECT_NEAR(Big().angle() - before, -x / 2.0f, 1e-5f);
    }
    // And back: the big one drives the small one at twice its turn.
    Put(Small(), 3);
    const float small_before = Small().angle();
    const float big_before = Big().angle();
    Start().rotate(0.25f);
    EXPECT_NEAR(Small().angle() - small_before, -0.25f, 1e-5f);
    EXPECT_NEAR(Big().angle() - big_before, -0.125f, 1e-5f);
}

TEST_F(GearTurningTest, ADrivenNeighbourStaysStillUntilItsTeethEngageThenSnapsOnce)
{
    Board("1.5");
    ASSERT_TRUE(Game().is_driven(Start()));
    // Turned so that at the landing the start gear's tooth does not yet reach the small gear's gap.
    Start().set_angle(0.15f);
    // Landing next to a driven gear seats nothing: the small gear keeps its angle through the
    // flight and after it, until the start gear's teeth have swept into its gap.
    Drag(Small().position(), Point(3) + Vector2{10.0f, -12.0f});
    const float still = Small().angle();
    int attached_steps = 0;
    int steps = 0;
    while (Sounds("gears_connected") == 0 && steps < 300) {
        EXPECT_EQ(Small().angle(), still) << "step " << steps;
        attached_steps += Small().state() == Gear::attached;
        Game().update(1.0f / 30.0f);
        ++steps;
    }
    EXPECT_GE(attached_steps, 1);
    ASSERT_EQ(Sounds("gears_connected"), 1);
    // The snap turned it so that its gap takes the start gear's tooth, and the link holds.
    EXPECT_NE(turn(still, Small().angle()), 0.0f);
    EXPECT_TRUE(Seated(Start(), Small()));
    EXPECT_TRUE(Small().links().find(Start())->meshed);
    EXPECT_TRUE(Game().is_driven(Small()));

    // From then on it turns with the start gear, one to one, and the sound is not heard again.
    for (int i = 0; i < 60; ++i) {
        const float start_before = Start().angle();
        const float small_before = Small().angle();
        Game().update(1.0f / 30.0f);
        EXPECT_NEAR(turn(small_before, Small().angle()), -turn(start_before, Start().angle()), 1e-4f) << i;
    }
    EXPECT_EQ(Sounds("gears_connected"), 1);
    EXPECT_TRUE(Seated(Start(), Small()));
}

TEST_F(GearTurningTest, LandingTurnsAnUndrivenNeighbourOntoItsSeatOverTheFlight)
{
    Board("0");
    Start().set_angle(0.3f);
    ASSERT_FALSE(Seated(Small(), Start()));
    Drag(Small().position(), Point(3) + Vector2{10.0f, -12.0f});
    int turning_steps = 0;
    while (Small().state() == Gear::flying) {
        const float before = Start().angle();
        Game().update(1.0f / 30.0f);
        turning_steps += Start().angle() != before;
    }
    EXPECT_GE(turning_steps, 2);
    EXPECT_TRUE(Seated(Small(), Start()));
    EXPECT_TRUE(Small().links().find(Start())->meshed);
    EXPECT_TRUE(Start().links().find(Small())->meshed);
    // Seated, the start gear now drives it by the ratio at once.
    const float before = Small().angle();
    Start().rotate(0.1f);
    EXPECT_NEAR(Small().angle() - before, -0.1f, 1e-5f);
    EXPECT_EQ(Sounds("gears_connected"), 0);
}

TEST_F(GearTurningTest, AStartGearOfSpeedZeroDrivesNothing)
{
    Board("0");
    Put(Small(), 3);
    Put(Big(), 2);
    std::vector<float> angles;
    for (const auto& gear : Game().gears())
        angles.push_back(gear->angle());
    Steps(90);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        EXPECT_EQ(Game().gears()[i]->angle(), angles[i]) << i;
        EXPECT_FALSE(Game().is_driven(*Game().gears()[i])) << i;
    }
}

TEST_F(GearTurningTest, LinksToANeighbourThatMovedOrVanishedArePruned)
{
    Board("0");
    Put(Small(), 3);
    ASSERT_NE(Start().links().find(Small()), nullptr);
    // Lifted: its own links go at once, the start gear's link to it once it has moved.
    Press(Small().position());
    EXPECT_TRUE(Small().links().links().empty());
    EXPECT_NE(Start().links().find(Small()), nullptr);
    Steps(2);
    EXPECT_EQ(Start().links().find(Small()), nullptr);

    gears::GearLinks links;
    auto vanishing = std::make_shared<Gear>(Game(), 0);
    auto moving = std::make_shared<Gear>(Game(), 0);
    auto staying = std::make_shared<Gear>(Game(), 1);
    links.get(vanishing).meshed = true;
    links.get(moving);
    links.get(staying);
    vanishing.reset();
    moving->move_to(moving->position() + Vector2{0.5f, 0.0f});
    links.prune();
    ASSERT_EQ(links.links().size(), 1u);
    EXPECT_NE(links.find(*staying), nullptr);
}

} } // namespace
