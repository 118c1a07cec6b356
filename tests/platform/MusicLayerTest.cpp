// The music layer on its own: streams from WAVE files in memory, sample channels with loop points,
// volumes, and handles it does not know.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MusicLayer.h"
#include "platform/WavFormat.h"
#include "support/OfflineAudio.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

// A 16-bit WAVE file; frame i holds value(i) in each channel.
template <class Value>
std::vector<std::uint8_t> WavBytes(int channels, int rate, int frames, Value value)
{
    platform::SampleFormat format{channels, rate, 16};
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Casting through int16 keeps the two's complement bits of negative values; the bytes
            // then go low byte first, so -2 becomes 0xFE, 0xFF.
            const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(value(i)));
            samples.push_back(static_cast<std::uint8_t>(s & 0xFF));
            samples.push_back(static_cast<std::uint8_t>(s >> 8));
        }
    std::string out;
    // The header takes the data size in bytes: frames times channels times 2.
    platform::append_wav_header(out, format, samples.size());
    platform::append_wav_data(out, samples);
    return {out.begin(), out.end()};
}

class MusicLayerTest : public ::testing::Test {
protected:
    // The left side of the next frames.
    std::vector<int> Left(std::size_t frames)
    {
        // The device's output is interleaved stereo, so the left side is every even sample.
        const std::vector<std::int16_t> out = m_device.pull(frames);
        std::vector<int> left;
        for (std::size_t i = 0; i < frames; ++i)
            left.push_back(out[2 * i]);
        return left;
    }

    platform::MusicHandle Stream(const std::vector<std::uint8_t>& file)
    {
        std::string problem;
        const platform::MusicHandle stream = m_layer.create_stream(file, platform::MusicType::wav, problem);
        // A zero handle means the file was refused, and problem says why.
        EXPECT_NE(stream, 0u) << problem;
        return stream;
    }

    test_support::OfflineAudioDevice m_device;
    platform::MusicLayer m_layer{m_device};
};

TEST_F(MusicLayerTest, StreamVolumesAreHundredthsUnderTheGlobalOne)
{
    const platform::MusicHandle stream = Stream(WavBytes(1, 44100, 1000, [](int) { return 20000; }));
    m_layer.play(stream, true);
    // At full stream and global volume the sample passes unchanged.
    EXPECT_EQ(Left(1)[0], 20000);
    m_layer.set_volume(stream, 150);
    // Volumes above 100 are kept as 100.
    EXPECT_EQ(m_layer.volume(stream), 100);
    m_layer.set_volume(stream, 50);
    m_layer.set_global_volume(50);
    // Both volumes scale the sample: 20000 * 50/100 * 50/100 = 5000.
    EXPECT_EQ(Left(1)[0], 5000);
    m_layer.set_global_volume(-3);
    // A negative global volume is kept as 0, which silences the output.
    EXPECT_EQ(m_layer.global_volume(), 0);
    EXPECT_EQ(Left(1)[0], 0);
}

TEST_F(MusicLayerTest, PositionBeyondTheEndIsRefused)
{
    const platform::MusicHandle stream = Stream(WavBytes(2, 22050, 100, [](int i) { return i; }));
    // Positions count bytes: 100 frames * 2 channels * 2 bytes = 400, the very end, which is
    // accepted; 404 lies beyond it.
    EXPECT_TRUE(m_layer.set_position(stream, 400));
    EXPECT_EQ(m_layer.position(stream), 400u);
    EXPECT_FALSE(m_layer.set_position(stream, 404));
    EXPECT_EQ(m_layer.channels(stream), 2);
    EXPECT_EQ(m_layer.rate(stream), 22050);
}

// Pausing needs a playing stream; a stopped one keeps its place and goes on from there.
TEST_F(MusicLayerTest, StopKeepsThePlace)
{
    const platform::MusicHandle stream = Stream(WavBytes(1, 44100, 1000, [](int i) { return i; }));
    EXPECT_FALSE(m_layer.pause(stream));
    m_layer.play(stream, true);
    Left(10);
    m_layer.stop(stream);
    EXPECT_EQ(m_layer.state(stream), platform::music_stopped);
    // A stopped stream contributes silence.
    EXPECT_EQ(Left(1)[0], 0);
    m_layer.play(stream, false);
    // play with false resumes where it stopped: frames 0 to 9 were heard, so frame 10 (value 10)
    // comes next.
    EXPECT_EQ(Left(1)[0], 10);
    // play with true starts again from frame 0.
    m_layer.play(stream, true);
    EXPECT_EQ(Left(1)[0], 0);
    EXPECT_EQ(Left(1)[0], 1);
}

// At half the output rate each frame is heard twice, the second time halfway to its neighbour; a
// looped part wraps to its start, also between its last frame and its first.
TEST_F(MusicLayerTest, ChannelResamplesAndLoopsItsPart)
{
    auto samples = platform::SampleBuffer::create(
        {1, 22050, 16}, [] {
            std::vector<std::uint8_t> bytes;
            for (int v : {1000, 2000, 3000, 4000})
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)});
            return bytes;
        }());
    const platform::MusicHandle sample = m_layer.create_sample(samples);
    ASSERT_TRUE(m_layer.set_loop_points(sample, 1, 3));
    EXPECT_FALSE(m_layer.set_loop_points(sample, 2, 3));
    ASSERT_TRUE(m_layer.play_sample(9, sample));
    m_layer.set_channel_looping(9, true);
    // Loop points 1 and 3 cover frames 1 to 3 inclusive: after frame 3 (4000) the halfway sample
    // is toward frame 1, (4000 + 2000) / 2 = 3000, then frame 1 follows.
    EXPECT_EQ(Left(12), (std::vector<int>{1000, 1500, 2000, 2500, 3000, 3500, 4000, 3000, 2000, 2500, 3000, 3500}));
    m_layer.set_channel_looping(9, false);
    // With looping off, frame 3 is followed by a sample halfway to silence, 4000 / 2 = 2000, then
    // zeros, and the channel stops.
    EXPECT_EQ(Left(6), (std::vector<int>{4000, 2000, 0, 0, 0, 0}));
    EXPECT_EQ(m_layer.channel_state(9), platform::music_stopped);
}

TEST_F(MusicLayerTest, FreedSampleSilencesItsChannel)
{
    const platform::MusicHandle sample = m_layer.create_sample(
        platform::SampleBuffer::create({1, 44100, 16}, std::vector<std::uint8_t>(200, 0x10)));
    m_layer.play_sample(0, sample);
    EXPECT_EQ(m_layer.channel_state(0), platform::music_playing);
    // Freeing a sample also stops any channel playing it.
    EXPECT_TRUE(m_layer.free_sample(sample));
    EXPECT_EQ(m_layer.channel_state(0), platform::music_stopped);
    EXPECT_EQ(Left(1)[0], 0);
}

TEST_F(MusicLayerTest, UnknownHandlesAndChannelsDoNothing)
{
    // Handle 42 was never created, so every call on it fails or reports stopped and 0.
    EXPECT_FALSE(m_layer.play(42, true));
    EXPECT_FALSE(m_layer.set_volume(42, 10));
    EXPECT_FALSE(m_layer.free_stream(42));
    EXPECT_EQ(m_layer.state(42), platform::music_stopped);
    EXPECT_EQ(m_layer.position(42), 0u);
    EXPECT_FALSE(m_layer.play_sample(1, 42));
    EXPECT_FALSE(m_layer.play_sample(-1, 42));
    EXPECT_FALSE(m_layer.stop_channel(3));
    EXPECT_FALSE(m_layer.set_channel_paused(3, true));
    // A null buffer makes no sample.
    EXPECT_EQ(m_layer.create_sample(nullptr), 0u);
    EXPECT_EQ(Left(1)[0], 0);
}

TEST_F(MusicLayerTest, UnreadableFilesMakeNoStreamAndSayWhy)
{
    const struct {
        platform::MusicType type;
        std::vector<std::uint8_t> file;
        const char* problem;
    } cases[] = {
        {platform::MusicType::wav, {'R', 'I', 'F', 'X'}, "not a WAVE file"},
        {platform::MusicType::ogg, std::vector<std::uint8_t>(100, 7), "not an Ogg Vorbis file"},
        {platform::MusicType::ogg, {}, "not an Ogg Vorbis file"},
        {platform::MusicType::mp3, {}, "not an MP3 file"},
    };
    // Each case checks both create_stream and decode_music; decode_music reuses problem, and only
    // its null result is checked.
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_EQ(m_layer.create_stream(c.file, c.type, problem), 0u) << c.problem;
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(platform::decode_music(c.file, c.type, problem), nullptr);
    }
}

} } // namespace
