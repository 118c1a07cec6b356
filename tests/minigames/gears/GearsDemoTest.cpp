// The demo's gears game ("mini_games/gears_demo" of the built demo's settings file): its pictures fit
// its kinds, and scripted drops of a large, a medium and a small gear join the start to the finish,
// whose gear then turns.
#include "minigames/gears/Gears.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/app/AppDataFolders.h"
#include "minigames/AcceleratedMotion.h"
#include "platform/AudioMixer.h"

#include "GearsWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace gears_world;
using gears::Gear;
using gears::Gears;

class GearsDemoTest : public GearsWorld {
protected:
    void SetUp() override
    {
        GearsWorld::SetUp();
        // The demo's pictures and sounds are read where the build put them; nothing is written there.
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        const std::string path = std::string(SEEKSCAPE_DEMO_DIR) + "/data/logic/levels/mini_games.xml";
        m_game = std::make_unique<Gears>();
        m_game->create(std::make_shared<gears::GearsSettings>(
            path, "mini_games/gears_demo", [this] { return m_cursor; }, [this] { ++m_events; }));
    }

    void TearDown() override
    {
        std::filesystem::current_path(work_path(""));
        GearsWorld::TearDown();
    }

    // The first loose gear of the kind.
    Gear& Loose(std::int32_t kind)
    {
        for (const auto& gear : Game().gears()) {
            if (gear->state() == Gear::loose && gear->kind() == kind)
                return *gear;
        }
        throw std::runtime_error("no loose gear of kind " + std::to_string(kind));
    }

    // Picked up at its middle, dropped a little off the point, flown in.
    void Put(Gear& gear, std::int32_t point)
    {
        Drag(gear.position(), Point(point) + Vector2{12.0f, -9.0f});
        ASSERT_EQ(Game().point_of(gear), point);
        Land(gear);
        ASSERT_EQ(gear.state(), Gear::attached);
    }
};

TEST_F(GearsDemoTest, EachKindsPictureFitsItsGeometryAndIsSolidInside)
{
    const gears::GearsSettings& s = Game().settings();
    ASSERT_EQ(s.kinds().size(), 3u);
    for (std::int32_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(s.kinds()[static_cast<std::size_t>(kind)].image);
        Gear& gear = Loose(kind);
        ASSERT_NE(gear.image(), nullptr);
        const std::int32_t side = 2 * static_cast<std::int32_t>(s.outer_radius(static_cast<std::size_t>(kind))) + 2;
        EXPECT_EQ(gear.image()->GetWidth(), side);
        EXPECT_EQ(gear.image()->GetHeight(), side);
        // Solid over the whole pitch disc and the middle of every tooth; clear beside a tooth's tip.
        const float r = s.pitch_radius(static_cast<std::size_t>(kind));
        const float pitch = (s.tooth_l0() + s.tooth_d()) / r;
        for (std::uint32_t i = 0; i < s.teeth(static_cast<std::size_t>(kind)); ++i) {
            const float tooth = static_cast<float>(i) * pitch + 0.5f * s.tooth_l0() / r;
            const float gap = static_cast<float>(i) * pitch + (s.tooth_l0() + 0.5f * s.tooth_d()) / r;
            const auto at = [&gear](float angle, float radius) {
                return gear.position() + Vector2{radius * std::cos(angle), radius * std::sin(angle)};
            };
            EXPECT_TRUE(gear.hit(at(tooth, r * 0.5f))) << i;
            EXPECT_TRUE(gear.hit(at(tooth, r - 1.0f))) << i;
            EXPECT_TRUE(gear.hit(at(tooth, r + s.tooth_h() * 0.5f))) << i;
            EXPECT_FALSE(gear.hit(at(gap, r + s.tooth_h() - 1.0f))) << i;
        }
        EXPECT_TRUE(gear.hit(gear.position()));
    }
}

TEST_F(GearsDemoTest, ALargeAMediumAndASmallGearJoinTheStartToTheFinish)
{
    Put(Loose(2), 2);
    EXPECT_FALSE(Game().is_complete());
    Put(Loose(1), 3);
    EXPECT_FALSE(Game().is_complete());
    Put(Loose(0), 4);
    EXPECT_TRUE(Game().is_complete());
    EXPECT_EQ(m_events, 3);

    // The start gear's turn reaches the finish gear once every pair of teeth has engaged.
    Gear& finish = *Game().gear_at(1);
    float turned = 0.0f;
    for (int i = 0; i < 300; ++i) {
        const float before = finish.angle();
        Steps(1);
        turned += std::fabs(velko::wrap_to_range(finish.angle() - before, -gears::kPi, gears::kPi));
    }
    EXPECT_TRUE(Game().is_driven(finish));
    EXPECT_GT(turned, 1.0f);
}

TEST_F(GearsDemoTest, TheRotationSoundLoopsWithoutASeam)
{
    // Decoded sounds are cached in the application data folder: this test's own.
    Zest::SetAppDataFolder(at("appdata/"));
    ASSERT_TRUE(m_sounds->LoadSound(40, "data\\\\sound\\\\game\\\\gears\\\\gears_rotation"));
    const auto buffer = m_sounds->GetSoundBuffer(40);
    Zest::SetAppDataFolder("");
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->format().channels, 1);
    const std::vector<std::uint8_t>& bytes = buffer->bytes();
    std::vector<int> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    ASSERT_GT(samples.size(), 1000u);
    // Loud ticks; where the end meets the start, a tick has died away and the next starts from 0.
    const auto loudest = [](auto from, auto to) {
        int peak = 0;
        for (auto at = from; at != to; ++at)
            peak = std::max(peak, std::abs(*at));
        return peak;
    };
    EXPECT_GT(loudest(samples.begin(), samples.end()), 4000);
    EXPECT_LT(std::abs(samples.front()), 400);
    EXPECT_LT(loudest(samples.end() - 4, samples.end()), 400);
}

} } // namespace
