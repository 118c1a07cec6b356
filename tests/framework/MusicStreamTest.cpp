// Streams of the music layer: decoded a piece at a time ahead of the device, they give the samples
// of a whole decode, from any byte offset, once or looping.
#include "MusicFixtures.h"

#include "framework/sound/BassMusicInterface.h"

#include <memory>

namespace { namespace SEEKSCAPE_UNITY_ID {

using music_test::Frames;
using music_test::MusicTest;

struct StreamCase {
    const char* fixture;
    // A byte offset into the decoded samples, not on a frame's start where it can be.
    int offset;
    // After a seek MP3's filters start afresh: a sample may differ by a unit in the last place from
    // the decode played through. A frame off would differ by thousands.
    int tolerance = 0;
};

class StreamSamplesTest : public MusicTest, public ::testing::WithParamInterface<StreamCase> {};

// Pulled in odd pieces, through every refill and (at 22050 Hz) the resampling, the stream plays what
// the sound manager's whole decode plays, to its end and then silence.
TEST_P(StreamSamplesTest, PiecesGiveTheWholeDecode)
{
    const StreamCase& c = GetParam();
    const std::string file = CopyFixture(c.fixture, std::string("music/") + c.fixture);
    const sound_test::EncodedFixture fixture = sound_test::Fixture(c.fixture);
    const std::size_t output = fixture.frames * 44100 / static_cast<std::size_t>(fixture.rate);

    Zest::BassMusicInterface music(&mWindow);
    ASSERT_TRUE(music.LoadMusic(1, file));
    music.PlayMusic(1, 0, true);
    const Frames played = Pull(output + 600);
    EXPECT_EQ(played, Reference(file, 0, output + 600));
    EXPECT_FALSE(music.IsMusicPlaying(1)) << "ended";
}

// An offset of n bytes starts at frame n / (channels x 2), and the position counts on from there.
TEST_P(StreamSamplesTest, OffsetStartsAtItsFrame)
{
    const StreamCase& c = GetParam();
    const std::string file = CopyFixture(c.fixture, std::string("music/") + c.fixture);
    const sound_test::EncodedFixture fixture = sound_test::Fixture(c.fixture);
    const int frameBytes = fixture.channels * 2;
    const std::size_t frame = static_cast<std::size_t>(c.offset / frameBytes);

    Zest::BassMusicInterface music(&mWindow);
    ASSERT_TRUE(music.LoadMusic(1, file));
    music.PlayMusic(1, c.offset, true);
    const platform::MusicHandle stream = music.FindSong(1)->mSecondHandle;
    EXPECT_EQ(music.GetLayer()->position(stream), frame * static_cast<std::size_t>(frameBytes));
    const Frames played = Pull(3000);
    const Frames expected = Reference(file, frame, 3000);
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_NEAR(played[i], expected[i], c.tolerance) << "sample " << i;
    const std::size_t sourceFrames = 3000 * static_cast<std::size_t>(fixture.rate) / 44100;
    EXPECT_EQ(music.GetLayer()->position(stream), (frame + sourceFrames) * static_cast<std::size_t>(frameBytes));
}

INSTANTIATE_TEST_SUITE_P(Files, StreamSamplesTest,
                         ::testing::Values(StreamCase{"tone_stereo.wav", 4 * 1001 + 3},
                                           StreamCase{"chime_stereo.ogg", 4 * 7000 + 2},
                                           StreamCase{"tone_mono.ogg", 2 * 3001 + 1},
                                           StreamCase{"tone.mp3", 2 * 5000 + 1, 1}),
                         [](const auto& info) {
                             std::string name = info.param.fixture;
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

class StreamEndTest : public MusicTest {
protected:
    // 100 frames: frame i is 100 + i on the left.
    std::string ShortWav()
    {
        Put("music/short.wav", music_test::StereoWav(100, [](int i) { return 100 + i; }));
        return "music/short.wav";
    }
};

TEST_F(StreamEndTest, PlayOnceStopsAtItsEndAndPlaysAgainFromTheStart)
{
    Zest::BassMusicInterface music(&mWindow);
    ASSERT_TRUE(music.LoadMusic(1, ShortWav()));
    music.PlayMusic(1, 0, true);
    const Frames played = Pull(250);
    for (int i = 0; i < 250; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[2 * i], i < 100 ? 100 + i : 0);
    }
    EXPECT_FALSE(music.IsMusicPlaying(1));

    // Resumed after its end, it begins again.
    music.ResumeMusic(1);
    EXPECT_EQ(Pull(1)[0], 100);
}

TEST_F(StreamEndTest, LoopingWrapsToTheStart)
{
    Zest::BassMusicInterface music(&mWindow);
    ASSERT_TRUE(music.LoadMusic(1, ShortWav()));
    music.PlayMusic(1, 0, false);
    const Frames played = Pull(5050);
    for (int i = 0; i < 5050; ++i)
        ASSERT_EQ(played[2 * i], 100 + i % 100) << i;
    EXPECT_TRUE(music.IsMusicPlaying(1));
    EXPECT_EQ(music.GetLayer()->position(music.FindSong(1)->mSecondHandle), 50u * 4);
}

TEST_F(StreamEndTest, DamagedFilesDoNotLoad)
{
    Put("music/cut.ogg", sound_test::ReadBytes(sound_test::FixturePath("chime_stereo.ogg")).substr(0, 60));
    Put("music/noise.mp3", std::string(5000, 'x'));
    Put("music/empty.wav", sound_test::RiffFile(sound_test::FmtChunk(1, 2, 44100, 16) + sound_test::Chunk("data", "")));
    Put("music/huge.wav", sound_test::RiffFile(sound_test::FmtChunk(1, 2, 44100, 16)) + "data" +
                              sound_test::Little(0x7FFFFFF0u, 4) + "abcd");
    Zest::BassMusicInterface music(&mWindow);
    for (const char* file : {"music/cut.ogg", "music/noise.mp3", "music/empty.wav", "music/huge.wav", "music/none.ogg"}) {
        EXPECT_FALSE(music.LoadMusic(1, file)) << file;
        EXPECT_EQ(music.FindSong(1), nullptr) << file;
    }
}

} } // namespace
