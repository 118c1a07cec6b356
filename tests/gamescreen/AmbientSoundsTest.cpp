// A level's ambient sounds: the list read from its description up to the first incomplete entry,
// looped sounds from the start to the player's end, one-shots at random moments of game time drawn
// from the process-wide generator, and names that would leave the data folder skipped and logged.
#include "gamescreen/AmbientSoundsPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/FreshLogTest.h"
#include "logic/GameTestWorld.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;

struct Played {
    std::string name;
    bool looped;
    bool operator==(const Played&) const = default;
};

class AmbientSoundsTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"));
    }

    void TearDown() override
    {
        m_world.reset();
        FreshLogTest::TearDown();
    }

    // The description with the sounds element's body; its path.
    std::string Describe(const std::string& sounds)
    {
        const std::string path = work_path("levels/amb.xml");
        test_world::write_text(path, "<root><level/><sounds>" + sounds + "</sounds></root>");
        return path;
    }

    gui::AmbientSoundsPlayer::Output Recorder()
    {
        return {[this](const std::string& name, bool looped) {
                    played.push_back({name, looped});
                    return ++m_handles;
                },
                [this](std::int32_t handle) { stopped.push_back(handle); }};
    }

    // Advances the game's time by dt seconds.
    void Advance(float dt) { m_world->game.update(dt); }
    float Now() const { return m_world->game.level_time(); }

    std::vector<Played> played;
    std::vector<std::int32_t> stopped;
    std::unique_ptr<test_world::GameTestWorld> m_world;

private:
    std::int32_t m_handles = 0;
};

TEST_F(AmbientSoundsTest, TheListEndsAtTheFirstEntryMissingAnAttribute)
{
    const std::string full = R"(fname="a" looped="true" time_interval="0;0")";
    struct Case {
        const char* missing;
        std::string second;
    };
    const Case cases[] = {
        {"fname", R"(looped="true" time_interval="1;2")"},
        {"looped", R"(fname="b" time_interval="1;2")"},
        {"time_interval", R"(fname="b" looped="false")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        const std::string file =
            Describe("<sound0 " + full + "/><sound1 " + c.second + "/><sound2 fname=\"c\" looped=\"false\" "
                     "time_interval=\"1;2\"/>");
        gui::AmbientSoundsPlayer player(m_world->game, Recorder());
        player.init(file);
        ASSERT_EQ(player.sounds().size(), 1u);
        EXPECT_EQ(player.sounds()[0].file_name, "a");
    }
}

TEST_F(AmbientSoundsTest, AFileThatDoesNotLoadGivesNoSounds)
{
    gui::AmbientSoundsPlayer player(m_world->game, Recorder());
    player.init(work_path("levels/missing.xml"));
    EXPECT_TRUE(player.sounds().empty());
    EXPECT_TRUE(played.empty());
}

TEST_F(AmbientSoundsTest, LoopedSoundsStartAtOnceAndStopWithThePlayer)
{
    const std::string file = Describe(R"(<sound0 fname="wind" looped="true" time_interval="0;0"/>
        <sound1 fname="bird" looped="false" time_interval="100;100"/>
        <sound2 fname="rain" looped="true" time_interval="0;0"/>)");
    {
        gui::AmbientSoundsPlayer player(m_world->game, Recorder());
        player.init(file);
        EXPECT_EQ(played, (std::vector<Played>{{"data//sound//game//amb//wind", true},
                                              {"data//sound//game//amb//rain", true}}));
        EXPECT_TRUE(stopped.empty());
        ASSERT_EQ(player.sounds().size(), 3u);
        EXPECT_EQ(player.sounds()[1].handle, 0);
    }
    // The two looped ones, by their handles; the one-shot is left alone.
    EXPECT_EQ(stopped, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(AmbientSoundsTest, OneShotsPlayAtRandomMomentsOfGameTime)
{
    const std::string file = Describe(R"(<sound0 fname="bird" looped="false" time_interval="4;9"/>
        <sound1 fname="owl" looped="false" time_interval="2;2"/>)");
    // The draws the player makes, in its order: one per scheduling, in list order.
    platform::crt_srand(7);
    float draws[4];
    for (float& draw : draws)
        draw = static_cast<float>(platform::crt_rand());
    const float bird_at = 0.0f + 4.0f + draws[0] * (9.0f - 4.0f) / 32767.0f;

    platform::crt_srand(7);
    gui::AmbientSoundsPlayer player(m_world->game, Recorder());
    player.init(file);
    ASSERT_EQ(player.sounds().size(), 2u);
    EXPECT_FLOAT_EQ(player.sounds()[0].next_play_time, bird_at);
    EXPECT_FLOAT_EQ(player.sounds()[1].next_play_time, 2.0f);
    EXPECT_TRUE(played.empty());

    // The owl at 2 s (its third draw schedules it again: at 4 s).
    Advance(2.0f);
    player.update();
    EXPECT_EQ(played, (std::vector<Played>{{"data//sound//game//amb//owl", false}}));
    played.clear();
    player.update();
    EXPECT_TRUE(played.empty());

    // Both are due once the bird's moment has come; the bird, first in the list, draws the fourth
    // number and is scheduled from now.
    while (Now() < bird_at)
        Advance(0.5f);
    player.update();
    EXPECT_EQ(played, (std::vector<Played>{{"data//sound//game//amb//bird", false},
                                          {"data//sound//game//amb//owl", false}}));
    EXPECT_FLOAT_EQ(player.sounds()[0].next_play_time, Now() + 4.0f + draws[3] * 5.0f / 32767.0f);
}

TEST_F(AmbientSoundsTest, ANameLeavingTheDataFolderIsSkippedAndLogged)
{
    const std::string file = Describe(R"(<sound0 fname="../../secret" looped="true" time_interval="0;0"/>
        <sound1 fname="wind" looped="true" time_interval="0;0"/>)");
    gui::AmbientSoundsPlayer player(m_world->game, Recorder());
    player.init(file);
    ASSERT_EQ(player.sounds().size(), 1u);
    EXPECT_EQ(player.sounds()[0].file_name, "wind");
    EXPECT_EQ(played, (std::vector<Played>{{"data//sound//game//amb//wind", true}}));
    const std::string log = log_text();
    EXPECT_NE(log.find(file), std::string::npos) << log;
    EXPECT_NE(log.find("../../secret"), std::string::npos) << log;
}

} } // namespace
