// The water spray of a leak and the spark of an attaching joint.
#include "minigames/pipe_move/PipeMoveEffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "minigames/ScriptedDraws.h"
#include "minigames/pipe_move/PipeMoveElement.h"
#include "minigames/pipe_move/PipeMoveSettings.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace velko::pipe_move;

std::shared_ptr<PipeMoveSettings> Spray(float per_second, float life)
{
    auto settings = std::make_shared<PipeMoveSettings>();
    settings->leak_spots_per_sec = per_second;
    settings->leak_spot_play_time = life;
    settings->leak_spot_speed_lowest = 40.0f;
    settings->leak_spot_speed_highest = 90.0f;
    return settings;
}

// 2.5 drops a second at steps of 0.1 s: one drop every fourth step.
TEST(PipeLeak, EmitsAtTheSettingsRate)
{
    PipeLeak leak(0, 5, 10, 5, 0, -1, Spray(2.5f, 100.0f), {});
    std::vector<int> emitted_on;
    std::size_t count = 0;
    for (int step = 1; step <= 20; ++step) {
        leak.update(0.1f);
        if (leak.spots().entries().size() != count) {
            emitted_on.push_back(step);
            count = leak.spots().entries().size();
        }
    }
    EXPECT_EQ(emitted_on, (std::vector<int>{4, 8, 12, 16, 20}));
}

// Each drop takes three draws: its point on the line (scripted here), its angle and its speed.
TEST(PipeLeak, ADropOfAnUpSideFliesStraightUpFromTheLine)
{
    for (const auto& [along, x] : {std::pair{0, 0.0f}, std::pair{16384, 5.0001526f}, std::pair{32767, 10.0f}}) {
        PipeLeak leak(0, 5, 10, 5, 0, -1, Spray(1.0f, 100.0f), {});
        test_draws::script_draws({along});
        leak.update(1.0f);
        ASSERT_EQ(leak.spots().entries().size(), 1u);
        const SpotRenderer& drop = *leak.spots().entries().front().spot;
        EXPECT_EQ(drop.velocity().x, 0.0f);
        EXPECT_LE(drop.velocity().y, -40.0f);
        EXPECT_GE(drop.velocity().y, -90.0f);
        // Moved once by the whole step, straight up from its point.
        EXPECT_EQ(drop.centre().x, x) << along;
        EXPECT_EQ(drop.centre().y, 5.0f + drop.velocity().y);
    }
}

// A step longer than a drop's life moves it once and removes it in the same update.
TEST(PipeLeak, AStepLongerThanTheLifeRemovesTheDrop)
{
    PipeLeak leak(0, 0, 0, 8, 1, 0, Spray(1.0f, 0.5f), {});
    leak.update(1.0f);
    EXPECT_TRUE(leak.spots().empty());
    EXPECT_EQ(leak.spots().elapsed(), 1.0f);
}

// The spark's corner is the joint's point at the progress less half a frame (no frame here).
TEST(AttachingEffect, RunsAlongTheJointWithTheProgress)
{
    PipeMoveElement element(nullptr, nullptr, 10, 20, 1);
    element.add_connection({2, 0, 2, 6, {}}, 1, 0);
    element.add_connection({0, 3, 0, 3, {}}, -1, 0);
    AttachingEffect along(element, 3, 0, {}, 0.3f);
    AttachingEffect still(element, 1, 0, {}, 0.3f);
    const struct {
        float progress;
        math::Point2<float> along, still;
    } cases[] = {{0.0f, {12, 20}, {10, 23}}, {0.5f, {12, 23}, {10, 23}}, {1.0f, {12, 26}, {10, 23}}};
    for (const auto& c : cases) {
        along.update(0.01f, c.progress);
        still.update(0.01f, c.progress);
        EXPECT_EQ(along.spot().position_f(), c.along) << c.progress;
        EXPECT_EQ(still.spot().position_f(), c.still) << c.progress;
    }
}

} } // namespace
