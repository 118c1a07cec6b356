/*
 * Exercises the platform audio mixer, which turns voices made from shared sample blocks, plus
 * registered sources, into interleaved 16-bit stereo frames. SampleBuffer::create checks a format
 * and its data, create_voice hands out a Voice holding the block, and play, stop and the
 * attenuation, pan and frequency setters change what the next call to mix produces. The helpers
 * build little-endian 16-bit blocks and pull and split the mixer's output, so each test states its
 * expectation as plain sample values. Every test makes its own mixer; only silence_all reaches
 * across mixers.
 */
#include "platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using platform::AudioMixer;
using platform::SampleBuffer;
using platform::SampleFormat;
using platform::Voice;

namespace { namespace SEEKSCAPE_UNITY_ID {

// Each sample goes out low byte first, through uint16 so a negative value keeps its
// two's-complement bits: -2, which is 0xFFFE, gives the bytes 0xFE then 0xFF.
std::vector<std::uint8_t> Bytes16(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return bytes;
}

// Gives null when create refuses the format, so tests that go on to use the voice depend on a
// playable format here.
std::shared_ptr<const SampleBuffer> Block16(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    return SampleBuffer::create({channels, rate, 16}, Bytes16(samples));
}

// The buffer holds two int16 values per frame, left then right, which Left and Right split apart
// again.
std::vector<std::int16_t> Pull(AudioMixer& mixer, std::size_t frames)
{
    std::vector<std::int16_t> out(frames * 2);
    mixer.mix(out.data(), frames);
    return out;
}

// Even indices of the interleaved buffer are the left samples, as the odd ones are the right in
// Right.
std::vector<std::int16_t> Left(const std::vector<std::int16_t>& frames)
{
    std::vector<std::int16_t> left;
    for (std::size_t i = 0; i < frames.size(); i += 2)
        left.push_back(frames[i]);
    return left;
}

std::vector<std::int16_t> Right(const std::vector<std::int16_t>& frames)
{
    std::vector<std::int16_t> right;
    for (std::size_t i = 1; i < frames.size(); i += 2)
        right.push_back(frames[i]);
    return right;
}


// The cases mark the playable range: 1 or 2 channels, 100 to 100000 Hz inclusive, and 8 or 16
// bits; 99 and 100001 Hz lie just outside it.
TEST(SampleBuffer, OnlyPlayableFormatsAreMade)
{
    struct Case {
        SampleFormat format;
        bool made;
    };
    const Case cases[] = {
        {{1, 22050, 16}, true}, {{2, 44100, 8}, true},   {{1, 100, 8}, true},     {{2, 100000, 16}, true},
        {{1, 99, 16}, false},   {{1, 100001, 16}, false}, {{0, 22050, 16}, false}, {{3, 22050, 16}, false},
        {{6, 44100, 16}, false}, {{1, 22050, 24}, false}, {{1, 22050, 32}, false}, {{1, 22050, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.channels << " channels, " << c.format.rate << " Hz, "
                                        << c.format.bits << " bits");
        // 64 bytes is a whole number of frames in every format listed, at most 4 bytes a frame, so
        // only the format decides the result.
        EXPECT_EQ(SampleBuffer::create(c.format, std::vector<std::uint8_t>(64)) != nullptr, c.made);
    }
    // Nothing to play without one whole frame.
    EXPECT_EQ(SampleBuffer::create({2, 22050, 16}, std::vector<std::uint8_t>(3)), nullptr);
    // Two 16-bit channels take 4 bytes a frame, so 7 bytes hold one whole frame and 3 left-over
    // bytes that frames() does not count.
    const auto partial = SampleBuffer::create({2, 22050, 16}, std::vector<std::uint8_t>(7));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->frames(), 1u);
}

TEST(AudioMixer, UnityGainGivesTheSamplesExactly)
{
    AudioMixer mixer;
    // Four stereo frames covering both ends of int16, so any gain other than exactly 1 would
    // change some value.
    const std::vector<std::int16_t> stereo = {1, -1, 32767, -32768, 12345, -54, 0, 7};
    Voice* voice = mixer.create_voice(Block16(2, 44100, stereo));
    ASSERT_NE(voice, nullptr);
    voice->play(false);
    std::vector<std::int16_t> expected = stereo;
    // The one-shot block ends after four of the six frames pulled; the last two frames come out as
    // zeros.
    expected.resize(12, 0);
    EXPECT_EQ(Pull(mixer, 6), expected);

    // A mono block goes to both sides unchanged.
    AudioMixer mono_mixer;
    Voice* mono = mono_mixer.create_voice(Block16(1, 44100, {300, -32768, 32767}));
    mono->play(false);
    EXPECT_EQ(Pull(mono_mixer, 3), (std::vector<std::int16_t>{300, 300, -32768, -32768, 32767, 32767}));
}

TEST(AudioMixer, SilencingAllMixersMutesThemUntilLifted)
{
    AudioMixer mixer;
    Voice* voice = mixer.create_voice(Block16(1, 44100, {1000, 2000, 3000, 4000}));
    ASSERT_NE(voice, nullptr);
    voice->play(true);
    // silence_all is static and reaches every mixer, so it is lifted right after the pull; left
    // on, later tests in the process would mix silence.
    AudioMixer::silence_all(true);
    // The voice loops over four samples, and the pull after lifting starts again at 1000, so the
    // silenced pull left the voice where it was.
    const std::vector<std::int16_t> silent = Pull(mixer, 2);
    AudioMixer::silence_all(false);
    EXPECT_EQ(silent, std::vector<std::int16_t>(4, 0));
    // The gain is kept: lifted, the voice plays as before.
    EXPECT_EQ(Pull(mixer, 2), (std::vector<std::int16_t>{1000, 1000, 2000, 2000}));
}

TEST(AudioMixer, AttenuationAndPanScaleEachSide)
{
    struct Case {
        int attenuation;
        int pan;
        std::int16_t left;
        std::int16_t right;
    };
    // 20000 at gains of 10^(a/2000) in 16.16: -600 is 32846, -1200 is 16462, -5000 is 207.
    const Case cases[] = {
        {0, 0, 20000, 20000},           {-10000, 0, 0, 0},          {0, 10000, 0, 20000},
        {0, -10000, 20000, 0},          {-600, 0, 10023, 10023},    {0, 600, 10023, 20000},
        {-600, -600, 10023, 5023},      {-20000, 0, 0, 0},          {500, 0, 20000, 20000},
        {-5000, 6000, 0, 63},
    };
    // Pan adds its amount to one side's attenuation, a positive pan to the left and a negative one
    // to the right. With -600 and pan -600 the right reaches -1200 and 20000 × 16462 / 65536 =
    // 5023.8 gives 5023; with -5000 and pan 6000 the left reaches -11000 and is silent while the
    // right gives 20000 × 207 / 65536 = 63; attenuation 500 is held at unity.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attenuation " << c.attenuation << ", pan " << c.pan);
        AudioMixer mixer;
        // A one-sample mono block, so the first output frame shows the gain on each side directly.
        Voice* voice = mixer.create_voice(Block16(1, 44100, {20000}));
        voice->set_attenuation(c.attenuation);
        voice->set_pan(c.pan);
        voice->play(true);
        const std::vector<std::int16_t> frame = Pull(mixer, 1);
        EXPECT_EQ(frame[0], c.left);
        EXPECT_EQ(frame[1], c.right);
    }
}

TEST(AudioMixer, EightBitsAtHalfTheRateAreInterpolated)
{
    AudioMixer mixer;
    // Unsigned 8-bit: 128 is silence; each byte is (b - 128) x 256.
    const auto block = SampleBuffer::create({1, 22050, 8}, {128, 192, 64, 255});
    Voice* voice = mixer.create_voice(block);
    // A new voice takes its frequency from the block's rate.
    ASSERT_EQ(voice->frequency(), 22050u);
    voice->play(false);
    // Every second frame lies halfway, rounded down; the last one fades toward silence.
    const std::vector<std::int16_t> expected = {0, 8192, 16384, 0, -16384, 8064, 32512, 16256, 0, 0};
    const std::vector<std::int16_t> frames = Pull(mixer, expected.size());
    EXPECT_EQ(Left(frames), expected);
    EXPECT_EQ(Right(frames), expected);
    // The one-shot voice has stopped by itself after its last interpolated frame.
    EXPECT_FALSE(voice->playing());
}

TEST(AudioMixer, OneShotVoiceEndsAndLoopingVoiceWraps)
{
    AudioMixer mixer;
    const auto block = Block16(1, 44100, {100, 200, 300});
    // Both voices share one block but each keeps its own position.
    Voice* once = mixer.create_voice(block);
    Voice* looped = mixer.create_voice(block);
    once->play(false);
    looped->set_pan(10000);  // only on the right, the one-shot voice on both
    looped->play(true);
    const std::vector<std::int16_t> frames = Pull(mixer, 7);
    // The left side hears only the one-shot voice; on the right both add up, 100 + 100 = 200 and
    // so on, until the one-shot voice ends after three frames and the looped one goes on alone.
    EXPECT_EQ(Left(frames), (std::vector<std::int16_t>{100, 200, 300, 0, 0, 0, 0}));
    EXPECT_EQ(Right(frames), (std::vector<std::int16_t>{200, 400, 600, 100, 200, 300, 100}));
    EXPECT_FALSE(once->playing());
    // A one-shot voice that ran out is back at position 0.
    EXPECT_EQ(once->position(), 0u);
    EXPECT_TRUE(looped->playing());
    // Seven frames through a three-frame block: 7 mod 3 = 1.
    EXPECT_EQ(looped->position(), 1u);

    // Stopped voices keep their place; playing again goes on from there.
    looped->stop();
    // Stopped, the looped voice adds nothing to the right side.
    EXPECT_EQ(Right(Pull(mixer, 2)), (std::vector<std::int16_t>{0, 0}));
    looped->play(false);
    // Resumed from position 1 without looping: 200, 300, then silence at the block's end.
    EXPECT_EQ(Right(Pull(mixer, 3)), (std::vector<std::int16_t>{200, 300, 0}));
}

TEST(AudioMixer, FrequencyIsKeptInRangeAndSetsTheStep)
{
    AudioMixer mixer;
    Voice* voice = mixer.create_voice(Block16(1, 22050, {0, 1000, 2000, 3000, 4000, 5000}));
    // At this frequency the voice moves two block frames per output frame, so it reads 0, 2000,
    // 4000 and has run past its six frames by the fourth.
    voice->set_frequency(88200);  // every second frame
    voice->play(false);
    EXPECT_EQ(Left(Pull(mixer, 4)), (std::vector<std::int16_t>{0, 2000, 4000, 0}));
    voice->set_frequency(50);
    // Out-of-range frequencies are held at 100 and 100000 Hz, the same bounds SampleBuffer::create
    // accepts for a rate.
    EXPECT_EQ(voice->frequency(), 100u);
    voice->set_frequency(500000);
    EXPECT_EQ(voice->frequency(), 100000u);
}

TEST(AudioMixer, SumIsSaturatedAndScaledByTheMasterGain)
{
    AudioMixer mixer;
    const auto loud = Block16(2, 44100, {30000, -30000});
    mixer.create_voice(loud)->play(true);
    mixer.create_voice(loud)->play(true);
    // The two voices sum to 60000 and -60000, which saturate to 32767 and -32768.
    EXPECT_EQ(Pull(mixer, 1), (std::vector<std::int16_t>{32767, -32768}));

    // The master applies to the sum, before saturation.
    mixer.set_master_gain(0.5);
    // 60000 × 0.5 = 30000 fits; halving after saturation would have given about 16383 instead.
    EXPECT_EQ(Pull(mixer, 1), (std::vector<std::int16_t>{30000, -30000}));
    mixer.set_master_gain(2.0);
    // A gain above 1.0 is held at 1.0.
    EXPECT_EQ(mixer.master_gain(), 1.0);
    mixer.set_master_gain(0.0);
    EXPECT_EQ(Pull(mixer, 1), (std::vector<std::int16_t>{0, 0}));
}

TEST(AudioMixer, SourcesAddTheirFramesUntilRemoved)
{
    // Adds 1000 to each left and subtracts 1000 from each right accumulator entry, and counts the
    // frames asked of it, so the test sees how much it was pulled.
    struct Constant : platform::AudioSource {
        void mix_into(std::int32_t* accumulator, std::size_t count) override
        {
            for (std::size_t i = 0; i < count; ++i) {
                accumulator[2 * i] += 1000;
                accumulator[2 * i + 1] -= 1000;
            }
            pulled += count;
        }
        std::size_t pulled = 0;
    } source;

    AudioMixer mixer;
    mixer.create_voice(Block16(1, 44100, {500}))->play(true);
    mixer.add_source(&source);
    // Had the second add counted, pulled would reach 6000 and the first left sample 2500.
    mixer.add_source(&source);  // once only
    // More than one pass of the mixer's accumulator.
    const std::vector<std::int16_t> frames = Pull(mixer, 3000);
    // The mixer pulls the source in parts, and the parts add up to exactly the frames asked for.
    EXPECT_EQ(source.pulled, 3000u);
    // The first left sample is 500 from the voice plus 1000 from the source; the last right sample
    // is 500 - 1000 = -500.
    EXPECT_EQ(frames[0], 1500);
    EXPECT_EQ(frames[5999], -500);
    mixer.remove_source(&source);
    // Once removed, only the voice's 500 is heard and the source is not called again.
    EXPECT_EQ(Pull(mixer, 1), (std::vector<std::int16_t>{500, 500}));
    EXPECT_EQ(source.pulled, 3000u);
}

TEST(AudioMixer, VoicesShareTheirBlockAndAreBounded)
{
    AudioMixer mixer;
    auto block = Block16(1, 44100, {7, 8});
    // The weak pointer tells whether any owner of the block is left without keeping it alive
    // itself.
    const std::weak_ptr<const SampleBuffer> watched = block;
    Voice* voice = mixer.create_voice(block);
    block.reset();
    // The sound that made it is gone; the playing voice still reads its samples.
    ASSERT_FALSE(watched.expired());
    voice->play(false);
    EXPECT_EQ(Left(Pull(mixer, 2)), (std::vector<std::int16_t>{7, 8}));
    // Destroying the voice drops the last reference, so the block goes.
    mixer.destroy_voice(voice);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(mixer.voice_count(), 0u);
    // A voice needs a block: null gives no voice.
    EXPECT_EQ(mixer.create_voice(nullptr), nullptr);

    const auto shared = Block16(1, 44100, {1});
    // Every one of the max_voices slots is filled with voices on one shared block.
    for (std::size_t i = 0; i < AudioMixer::max_voices; ++i)
        ASSERT_NE(mixer.create_voice(shared), nullptr);
    EXPECT_EQ(mixer.create_voice(shared), nullptr);
    // Each voice holds one reference and shared holds one more; the refused create left none
    // behind.
    EXPECT_EQ(shared.use_count(), static_cast<long>(AudioMixer::max_voices) + 1);
}

} } // namespace
