// The radio: the player's wavelength changed by clicks, the waves' phases moving at their speeds and
// kept within a period, and what a wave draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GamesWorld.h"
#include "RecordingImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/radio/Radio.h"
#include "minigames/radio/RadioSettings.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace radio = velko::radio;

constexpr float two_pi = 6.2831855f;

const char* const manifest_xml = "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>\n";

class RadioTest : public games_world::GamesWorld {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGames("<menu/>\n", manifest_xml,
                   [this] { WritePicture("data/radio/background.png", 8, 6, games_world::Flat(0xFF203040u)); });
    }

    // The station's wave: 40 pixels long, 10 high, in the box (10, 20)-(30, 40), red, at rest; the
    // player's: 20 pixels long, moving at 10 pixels a second.
    static std::shared_ptr<radio::RadioSettings> Settings(const std::string& folder)
    {
        auto settings = std::make_shared<radio::RadioSettings>();
        settings->graphics_dir = folder;
        settings->wave_dst = {40.0f, 10.0f, 10, 20, 30, 40, Zest::Color(255, 0, 0), 0.0f};
        settings->wave_user = {20.0f, 6.0f, 5, 50, 65, 70, Zest::Color(0, 255, 0), 10.0f};
        return settings;
    }

    static std::unique_ptr<radio::Radio> Make(const std::shared_ptr<radio::RadioSettings>& settings)
    {
        auto game = std::make_unique<radio::Radio>();
        game->create(settings);
        return game;
    }
};

TEST_F(RadioTest, SelectLengthensContextShortensAndAPressThatWouldLeaveNoLengthIsIgnored)
{
    auto game = Make(Settings("data/radio"));
    struct Press {
        bool select;
        float length;
    };
    // From 20: +5, -5, -5, -5, then 5 - 5 would be 0.
    const std::vector<Press> presses = {{true, 25}, {false, 20}, {false, 15}, {false, 10}, {false, 5},
                                        {false, 5}, {true, 10}};
    for (const Press& press : presses) {
        if (press.select)
            game->on_select_press();
        else
            game->on_context_press();
        EXPECT_EQ(game->wave_user().length, press.length);
        // A held button does not repeat, and the releases do nothing.
        for (int step = 0; step < 5; ++step)
            game->update(0.033f);
        game->on_select_release();
        game->on_context_release();
        EXPECT_EQ(game->wave_user().length, press.length);
    }
    // The station's wave is never touched.
    EXPECT_EQ(game->wave_dst().length, 40.0f);
    EXPECT_FALSE(game->is_complete());
}

struct PhaseCase {
    const char* name;
    float speed;
    float length;
    float dt;
    int steps;
};

// One step moves the phase by speed / length * dt * 2pi.
const PhaseCase phase_cases[] = {
    {"StandsStillWithoutSpeed", 0.0f, 20.0f, 0.5f, 3},
    {"MovesForward", 10.0f, 40.0f, 0.1f, 3},
    {"NegativeSpeedMovesBack", -10.0f, 40.0f, 0.1f, 1},
    {"LongStepWrapsForward", 10.0f, 20.0f, 7.3f, 2},
    {"LongStepWrapsBack", -30.0f, 20.0f, 11.1f, 2},
    {"HugeStepStaysInRange", 1.0e6f, 5.0f, 1000.0f, 1},
};

class RadioPhases : public RadioTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(RadioPhases, StayWithinOnePeriod)
{
    const PhaseCase& c = GetParam();
    auto settings = Settings("data/radio");
    settings->wave_dst.speed = c.speed;
    settings->wave_dst.length = c.length;
    auto game = Make(settings);
    double expected = 0.0;
    for (int step = 0; step < c.steps; ++step) {
        game->update(c.dt);
        expected += double(c.speed) / c.length * c.dt * 2.0 * M_PI;
        const float phase = game->phase_dst();
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, two_pi);
        // The same angle, up to whole periods (float rounding grows with the distance travelled).
        const double difference = std::remainder(double(phase) - expected, 2.0 * M_PI);
        EXPECT_NEAR(difference, 0.0, 1e-4 * std::max(1.0, std::fabs(expected))) << "step " << step;
    }
    if (c.speed == 0.0f) {
        EXPECT_EQ(game->phase_dst(), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Radio, RadioPhases, ::testing::ValuesIn(phase_cases),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

// The background, then each wave: its box in the context's colour and a line between the samples of
// neighbouring columns in its own colour, moved by the translation and not clipped.
TEST_F(RadioTest, AWaveIsItsBoxAndTheSamplesJoinedUnclipped)
{
    auto settings = Settings("data/radio");
    settings->wave_user.x1 = settings->wave_user.x0;  // no columns: the box alone
    auto game = Make(settings);
    Zest::test::RecordingImage target(400, 300);
    Zest::Graphics g(&target);
    g.Translate(3, 4);
    g.SetColor(Zest::Color(1, 2, 3));
    game->draw(&g);

    EXPECT_EQ(target.CallsOf(Zest::test::ImageOp::BlitImage).size(), 1u);
    const auto boxes = target.CallsOf(Zest::test::ImageOp::DrawRect);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rect, Zest::Rect(13, 24, 20, 20));
    EXPECT_EQ(boxes[0].color, Zest::Color(1, 2, 3));
    EXPECT_EQ(boxes[1].rect, Zest::Rect(8, 54, 0, 20));

    // A clip away from the wave cuts the box but not the wave.
    Zest::test::RecordingImage clipped(400, 300);
    Zest::Graphics h(&clipped);
    h.Translate(3, 4);
    h.ClipRect(200, 200, 12, 12);
    game->draw(&h);
    EXPECT_TRUE(clipped.CallsOf(Zest::test::ImageOp::DrawRect).empty());
    EXPECT_EQ(clipped.CallsOf(Zest::test::ImageOp::DrawLine).size(), 19u);

    const auto lines = target.CallsOf(Zest::test::ImageOp::DrawLine);
    // Columns 10 to 29: 19 lines, far outside the clip.
    ASSERT_EQ(lines.size(), 19u);
    const double mid = 30.0 + 4.0;
    EXPECT_DOUBLE_EQ(lines[0].x1, 13.0);
    EXPECT_NEAR(lines[0].y1, mid, 1e-4);
    EXPECT_DOUBLE_EQ(lines[0].x2, 14.0);
    EXPECT_NEAR(lines[0].y2, std::sin(1.0 / 40.0 * 2.0 * M_PI) * 5.0 + mid, 1e-4);
    EXPECT_DOUBLE_EQ(lines[18].x2, 32.0);
    for (const auto& line : lines)
        EXPECT_EQ(line.color, Zest::Color(255, 0, 0));
}

// Columns are counted in whole numbers: past 2^24 a float column would no longer advance.
TEST_F(RadioTest, AWaveFarRightStillEndsItsColumns)
{
    auto settings = Settings("data/radio");
    settings->wave_dst.x0 = 16777215;
    settings->wave_dst.x1 = 16777218;
    settings->wave_user.x1 = settings->wave_user.x0;
    auto game = Make(settings);
    Zest::test::RecordingImage target(400, 300);
    Zest::Graphics g(&target);
    game->draw(&g);
    EXPECT_EQ(target.CallsOf(Zest::test::ImageOp::DrawLine).size(), 2u);
}

TEST_F(RadioTest, AMissingBackgroundDrawsNothingAndRaisesNothing)
{
    auto settings = Settings("data/nowhere");
    settings->wave_dst.x1 = settings->wave_dst.x0;
    settings->wave_user.x1 = settings->wave_user.x0;
    auto game = Make(settings);
    Zest::test::RecordingImage target(400, 300);
    Zest::Graphics g(&target);
    game->draw(&g);
    EXPECT_TRUE(target.CallsOf(Zest::test::ImageOp::BlitImage).empty());
    EXPECT_TRUE(target.CallsOf(Zest::test::ImageOp::DrawLine).empty());
}

} } // namespace
