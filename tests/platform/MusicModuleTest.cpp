// Modules in the music layer, on the sound generator's order_levels.mod: order k plays a steady tone at
// k + 1 times the first order's level, on the left more than the right, for 21168 frames each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/MusicLayer.h"
#include "platform/WavFormat.h"
#include "support/OfflineAudio.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

constexpr std::size_t kOrderFrames = 21168;

std::vector<std::uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(SEEKSCAPE_SOUND_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MusicModuleTest : public ::testing::Test {
protected:
    platform::MusicHandle Module(const std::vector<std::uint8_t>& file)
    {
        std::string problem;
        const platform::MusicHandle module = m_layer.create_stream(file, platform::MusicType::module, problem);
        EXPECT_NE(module, 0u) << problem;
        return module;
    }

    // The mean size of the left side over the next frames, after skipping some (past a note's start).
    double Level(std::size_t skip = 2000, std::size_t frames = 4096)
    {
        Pull(skip);
        const std::vector<std::int16_t> out = m_device.pull(frames);
        double sum = 0.0;
        for (std::size_t i = 0; i < frames; ++i)
            sum += std::abs(out[2 * i]);
        return sum / static_cast<double>(frames);
    }

    // In blocks of the size a sound card asks for.
    void Pull(std::size_t frames)
    {
        for (std::size_t done = 0; done < frames; done += 1024)
            m_device.pull(std::min<std::size_t>(1024, frames - done));
    }

    // The level of the first order, at the module's own amplification.
    double FirstOrderLevel()
    {
        const platform::MusicHandle module = Module(m_file);
        m_layer.play(module, true);
        const double level = Level();
        m_layer.free_stream(module);
        return level;
    }

    test_support::OfflineAudioDevice m_device;
    platform::MusicLayer m_layer{m_device};
    const std::vector<std::uint8_t> m_file = ReadFixture("order_levels.mod");
};

TEST_F(MusicModuleTest, PlaysFromTheOrderAsked)
{
    const double first = FirstOrderLevel();
    ASSERT_GT(first, 500.0);
    for (int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        const platform::MusicHandle module = Module(m_file);
        EXPECT_EQ(m_layer.order_count(module), 3);
        ASSERT_TRUE(m_layer.set_order(module, order));
        // Positions count frames of the song from its start.
        EXPECT_EQ(m_layer.position(module), order * kOrderFrames * 4);
        ASSERT_TRUE(m_layer.play(module, false));
        EXPECT_NEAR(Level(), first * (order + 1), first * 0.05);
        m_layer.free_stream(module);
    }
    const platform::MusicHandle module = Module(m_file);
    EXPECT_FALSE(m_layer.set_order(module, 3));
    EXPECT_FALSE(m_layer.set_order(module, -1));
    EXPECT_FALSE(m_layer.set_order(module, 0xFFFF));
}

// Once through, the song ends and says so; looping, it wraps to its first order and plays on.
TEST_F(MusicModuleTest, EndsWhenPlayedOnceAndWrapsWhenLooping)
{
    const double first = FirstOrderLevel();
    const platform::MusicHandle once = Module(m_file);
    m_layer.set_order(once, 2);
    m_layer.play(once, false);
    Pull(kOrderFrames - 2000);
    EXPECT_EQ(m_layer.state(once), platform::music_playing);
    Pull(12000);
    EXPECT_EQ(m_layer.state(once), platform::music_stopped);
    EXPECT_EQ(Level(0, 1000), 0.0);
    // Played again, it starts over from its beginning.
    m_layer.play(once, false);
    EXPECT_NEAR(Level(), first, first * 0.05);
    m_layer.free_stream(once);

    const platform::MusicHandle looping = Module(m_file);
    m_layer.set_looping(looping, true);
    m_layer.set_order(looping, 2);
    m_layer.play(looping, false);
    Pull(kOrderFrames + 4000);
    EXPECT_EQ(m_layer.state(looping), platform::music_playing);
    EXPECT_NEAR(Level(0), first, first * 0.05);
    // And on into its third order.
    Pull(2 * kOrderFrames - 8000);
    EXPECT_NEAR(Level(0), 3 * first, first * 0.1);
    EXPECT_EQ(m_layer.state(looping), platform::music_playing);
}

TEST_F(MusicModuleTest, AmplificationScalesTheLevel)
{
    const double first = FirstOrderLevel();
    const struct {
        int amplification;
        int kept;
        double factor;
    } cases[] = {{50, 50, 1.0}, {100, 100, 2.0}, {25, 25, 0.5}, {0, 0, 0.0}, {150, 100, 2.0}, {-5, 0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplification);
        const platform::MusicHandle module = Module(m_file);
        EXPECT_EQ(m_layer.amplification(module), platform::music_amplification_default);
        ASSERT_TRUE(m_layer.set_amplification(module, c.amplification));
        EXPECT_EQ(m_layer.amplification(module), c.kept);
        m_layer.play(module, false);
        EXPECT_NEAR(Level(), first * c.factor, first * 0.05);
        m_layer.free_stream(module);
    }
}

// Streams have no orders and no amplification.
TEST_F(MusicModuleTest, StreamsHaveNoOrdersNorAmplification)
{
    std::string wav;
    platform::append_wav_header(wav, {1, 44100, 16}, 400);
    platform::append_wav_data(wav, std::vector<std::uint8_t>(400, 0x20));
    std::string problem;
    const platform::MusicHandle stream =
        m_layer.create_stream({wav.begin(), wav.end()}, platform::MusicType::wav, problem);
    ASSERT_NE(stream, 0u) << problem;
    EXPECT_FALSE(m_layer.set_order(stream, 0));
    EXPECT_EQ(m_layer.order_count(stream), 0);
    EXPECT_FALSE(m_layer.set_amplification(stream, 80));
    EXPECT_EQ(m_layer.amplification(stream), 0);
}

TEST_F(MusicModuleTest, DamagedModulesAreRefused)
{
    const std::vector<std::uint8_t> cut(m_file.begin(), m_file.begin() + 600);
    for (const auto& file : {cut, std::vector<std::uint8_t>(2000, 7), std::vector<std::uint8_t>{}}) {
        std::string problem;
        EXPECT_EQ(m_layer.create_stream(file, platform::MusicType::module, problem), 0u) << file.size();
        EXPECT_EQ(problem.rfind("not a module", 0), 0u) << problem;
        EXPECT_EQ(platform::decode_music(file, platform::MusicType::module, problem), nullptr);
    }
}

} } // namespace
