// The music layer's decoders on encoded files: Ogg chains whose links change rate, a damaged Ogg
// page, an MP3 that changes format part way, each decoded whole and played as a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/MusicLayer.h"
#include "support/OfflineAudio.h"
#include "support/OggPages.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

std::string FixtureBytes(const std::string& name)
{
    std::ifstream in(std::string(SEEKSCAPE_SOUND_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << name;
    return bytes.str();
}

std::vector<std::uint8_t> AsFile(const std::string& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Half a second of 440 Hz at 22050 Hz, then 660 Hz at 16000 Hz, then 880 Hz at 32000 Hz.
std::string RateChain()
{
    std::string second = FixtureBytes("tone_mono_16k.ogg");
    std::string third = FixtureBytes("tone_mono_32k.ogg");
    test_support::set_ogg_serial(second, 2);
    test_support::set_ogg_serial(third, 3);
    return FixtureBytes("tone_mono.ogg") + second + third;
}

// One channel of interleaved samples.
std::vector<int> ChannelOf(const std::int16_t* samples, std::size_t frames, int channels, int channel)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < frames; ++i)
        out.push_back(samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]);
    return out;
}

std::vector<int> ChannelOf(const platform::SampleBuffer& buffer, int channel)
{
    return ChannelOf(reinterpret_cast<const std::int16_t*>(buffer.bytes().data()), buffer.frames(),
                     buffer.format().channels, channel);
}

// The pitch of a clean tone over [from, to): swings up through +1000 after one below -1000.
double Hertz(const std::vector<int>& samples, std::size_t from, std::size_t to, int rate)
{
    int cycles = 0;
    int side = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        if (samples[i] > 1000 && side < 0)
            ++cycles;
        if (samples[i] > 1000)
            side = 1;
        else if (samples[i] < -1000)
            side = -1;
    }
    return cycles * static_cast<double>(rate) / static_cast<double>(to - from);
}

class MusicDecodingTest : public ::testing::Test {
protected:
    platform::MusicHandle Stream(const std::string& bytes, platform::MusicType type)
    {
        std::string problem;
        const platform::MusicHandle stream = m_layer.create_stream(AsFile(bytes), type, problem);
        EXPECT_NE(stream, 0u) << problem;
        return stream;
    }

    // The left side of the next frames at the output rate.
    std::vector<int> Left(std::size_t frames)
    {
        const std::vector<std::int16_t> out = m_device.pull(frames);
        return ChannelOf(out.data(), frames, 2, 0);
    }

    test_support::OfflineAudioDevice m_device;
    platform::MusicLayer m_layer{m_device};
};

// Every link plays, in order, at its own pitch and for its own length: the whole counts frames of the
// first link's rate.
TEST_F(MusicDecodingTest, ChainedLinksAtOtherRatesKeepTheirPitchAndLength)
{
    std::string problem;
    const auto decoded = platform::decode_music(AsFile(RateChain()), platform::MusicType::ogg, problem);
    ASSERT_NE(decoded, nullptr) << problem;
    EXPECT_EQ(decoded->format(), (platform::SampleFormat{1, 22050, 16}));
    ASSERT_EQ(decoded->frames(), 3u * 11025);
    const std::vector<int> samples = ChannelOf(*decoded, 0);
    const double pitches[] = {440.0, 660.0, 880.0};
    for (std::size_t link = 0; link < 3; ++link) {
        SCOPED_TRACE(link);
        EXPECT_NEAR(Hertz(samples, link * 11025 + 2000, link * 11025 + 9000, 22050), pitches[link], 8.0);
    }

    // Played, each half second at the output rate holds its tone, and then the stream ends.
    const platform::MusicHandle stream = Stream(RateChain(), platform::MusicType::ogg);
    EXPECT_EQ(m_layer.rate(stream), 22050);
    m_layer.play(stream, true);
    const std::vector<int> played = Left(3 * 22050 - 50);
    for (std::size_t link = 0; link < 3; ++link) {
        SCOPED_TRACE(link);
        EXPECT_NEAR(Hertz(played, link * 22050 + 4000, link * 22050 + 18000, 44100), pitches[link], 8.0);
    }
    EXPECT_EQ(m_layer.state(stream), platform::music_playing);
    Left(100);
    EXPECT_EQ(m_layer.state(stream), platform::music_stopped);
}

// A position anywhere in the chain plays what playing through gives there, in the resampled links too.
TEST_F(MusicDecodingTest, PositionsInAChainPlayWhatPlayingThroughGives)
{
    const platform::MusicHandle stream = Stream(RateChain(), platform::MusicType::ogg);
    m_layer.play(stream, true);
    const std::vector<int> whole = Left(2 * 3 * 11025);
    // Source frames: into the second link, its first frame, into the third, the last.
    for (std::size_t frame : {std::size_t{3001}, std::size_t{11025}, std::size_t{11025 + 4567}, std::size_t{22050 + 5003},
                              std::size_t{3 * 11025 - 500}}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(m_layer.set_position(stream, frame * 2));
        EXPECT_EQ(m_layer.position(stream), frame * 2);
        m_layer.play(stream, false);
        const std::vector<int> played = Left(1000);
        const std::vector<int> expected(whole.begin() + static_cast<std::ptrdiff_t>(2 * frame),
                                        whole.begin() + static_cast<std::ptrdiff_t>(2 * frame + 1000));
        EXPECT_EQ(played, expected);
    }
    EXPECT_TRUE(m_layer.set_position(stream, 3 * 11025 * 2));
    EXPECT_FALSE(m_layer.set_position(stream, (3 * 11025 + 1) * 2));
}

// A page that fails its checksum is passed over: what follows it still plays, as it does in the
// undamaged file.
TEST_F(MusicDecodingTest, DamagedPageIsPassedOver)
{
    const std::string intact = FixtureBytes("effect_5s.ogg");
    const std::vector<test_support::OggPage> pages = test_support::ogg_pages(intact);
    ASSERT_GT(pages.size(), 6u);
    const test_support::OggPage middle = pages[pages.size() / 2];
    std::string damaged = intact;
    damaged[middle.offset + middle.length - 10] ^= 0x55;

    std::string problem;
    const auto whole = platform::decode_music(AsFile(intact), platform::MusicType::ogg, problem);
    const auto decoded = platform::decode_music(AsFile(damaged), platform::MusicType::ogg, problem);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(decoded, nullptr) << problem;
    ASSERT_EQ(whole->frames(), 5u * 44100);
    // One page of the 5 s is lost, about a second.
    EXPECT_GT(decoded->frames(), 3u * 44100);
    EXPECT_LT(decoded->frames(), whole->frames());
    const std::vector<std::uint8_t>& a = whole->bytes();
    const std::vector<std::uint8_t>& b = decoded->bytes();
    const std::size_t tail = 44100 * 4;
    EXPECT_TRUE(std::equal(a.end() - static_cast<std::ptrdiff_t>(tail), a.end(), b.end() - static_cast<std::ptrdiff_t>(tail)))
        << "the last second as in the undamaged file";

    const platform::MusicHandle stream = Stream(damaged, platform::MusicType::ogg);
    m_layer.play(stream, true);
    Left(decoded->frames() - 100);
    EXPECT_EQ(m_layer.state(stream), platform::music_playing);
    Left(200);
    EXPECT_EQ(m_layer.state(stream), platform::music_stopped);
}

// Half a second stereo at 44100 Hz, then mono at 22050 Hz: the second part is converted to the first
// part's format, so it keeps its pitch and length in both channels.
TEST_F(MusicDecodingTest, Mp3ChangingFormatPlaysOnInItsFirstFormat)
{
    const std::string file = FixtureBytes("format_change.mp3");
    std::string problem;
    const auto decoded = platform::decode_music(AsFile(file), platform::MusicType::mp3, problem);
    ASSERT_NE(decoded, nullptr) << problem;
    EXPECT_EQ(decoded->format(), (platform::SampleFormat{2, 44100, 16}));
    // Each part adds the encoder's delay and padding, less than three of its MP3 frames (1152 samples
    // of the first part, 576 of the second, at half the rate).
    EXPECT_GE(decoded->frames(), 44100u);
    EXPECT_LT(decoded->frames(), 44100u + 6 * 1152);
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        const std::vector<int> samples = ChannelOf(*decoded, channel);
        EXPECT_NEAR(Hertz(samples, 3000, 20000, 44100), 440.0, 8.0);
        EXPECT_NEAR(Hertz(samples, 28000, 44000, 44100), 660.0, 8.0);
    }

    const platform::MusicHandle stream = Stream(file, platform::MusicType::mp3);
    m_layer.play(stream, true);
    const std::vector<int> played = Left(44000);
    EXPECT_NEAR(Hertz(played, 28000, 44000, 44100), 660.0, 8.0);
    EXPECT_EQ(m_layer.state(stream), platform::music_playing);
}

} } // namespace
