// The sound loaders: WAVE, AU, Ogg Vorbis and MP3 files into sound ids, their damaged and unplayable
// forms, the order the formats are tried in, and names written with doubled separators.
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace sound_test;

namespace { namespace SEEKSCAPE_UNITY_ID {

// Adds to the shared fixture a view of an id's raw sample bytes, so 8-bit and 16-bit results can
// be compared the same way.
class SoundLoaderTest : public SoundTest {
protected:
    // Gives an empty vector for an id with no buffer, so a failed load compares unequal to any
    // expected samples instead of dereferencing null.
    std::vector<std::uint8_t> Bytes(int id) const
    {
        const auto buffer = mManager->GetSoundBuffer(id);
        return buffer != nullptr ? buffer->bytes() : std::vector<std::uint8_t>{};
    }
};

// Copies every char, embedded zero bytes included, so samples built with an explicit length such
// as std::string("\x00\x01", 2) compare whole.
std::vector<std::uint8_t> AsBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}


// Each case is written to the same file name and read into its own id, so one case's result cannot
// hide another's.
TEST_F(SoundLoaderTest, WaveFiles)
{
    // format and samples are checked only when loads is true; failing cases leave them empty.
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        platform::SampleFormat format;
        std::string samples;
    };
    // Eight little-endian bytes; for example -100 is 0xFF9C, stored as 9C FF.
    const std::string four = Pcm16({100, -100, 200, -200});
    // Traced cases: with no format chunk the defaults apply and each data byte is XORed with the
    // one key byte 0x0F, so 0F 0E becomes 00 01; a data chunk claiming 9 bytes with 8 present
    // fails; stereo 16-bit has a block align of 4, so 3 bytes hold no whole frame.
    const Case cases[] = {
        {"16-bit stereo", WavFile16(2, 44100, {100, -100, 200, -200}), true, {2, 44100, 16}, four},
        {"8-bit mono", RiffFile(FmtChunk(1, 1, 11025, 8) + Chunk("data", "\x80\x81\x7F")), true, {1, 11025, 8},
         "\x80\x81\x7F"},
        {"no format chunk: 1 channel, 22050 Hz, 16 bits", RiffFile(Chunk("data", four)), true, {1, 22050, 16}, four},
        {"an odd-sized chunk is followed by no pad byte",
         RiffFile(FmtChunk(1, 1, 8000, 16) + Chunk("note", "abc") + Chunk("data", four)), true, {1, 8000, 16}, four},
        {"fmt chunk larger than its fields",
         RiffFile(Chunk("fmt ", FmtChunk(1, 1, 8000, 16).substr(8) + "xx") + Chunk("data", four)), true, {1, 8000, 16},
         four},
        {"scrambled samples", RiffFile(Chunk("xor ", "\x0F") + Chunk("data", "\x0F\x0E")), true, {1, 22050, 16},
         std::string("\x00\x01", 2)},
        {"format tag 3 (float)", RiffFile(FmtChunk(3, 1, 44100, 32) + Chunk("data", four)), false, {}, {}},
        {"24 bits", RiffFile(FmtChunk(1, 1, 44100, 24) + Chunk("data", "abcdef")), false, {}, {}},
        {"6 channels", RiffFile(FmtChunk(1, 6, 44100, 16) + Chunk("data", std::string(24, 'a'))), false, {}, {}},
        {"data chunk claiming 4 GiB", RiffFile(FmtChunk(1, 1, 8000, 16)) + "data" + Little(0xFFFFFFF0u, 4) + four,
         false, {}, {}},
        {"data chunk one byte short", RiffFile(FmtChunk(1, 1, 8000, 16)) + "data" + Little(9, 4) + "12345678", false,
         {}, {}},
        {"data chunk without a whole frame", RiffFile(FmtChunk(1, 2, 8000, 16) + Chunk("data", "abc")), false, {}, {}},
        {"no data chunk", RiffFile(FmtChunk(1, 1, 8000, 16)), false, {}, {}},
        {"format chunk cut short", RiffFile("fmt " + Little(16, 4) + "\x01\x00\x01"), false, {}, {}},
        {"not RIFF", "RIFX" + RiffFile(Chunk("data", four)).substr(4), false, {}, {}},
        {"not WAVE", "RIFF" + Little(8, 4) + "AVI " + Chunk("data", four), false, {}, {}},
        {"empty file", "", false, {}, {}},
    };
    // Starts at 0 and rises by one per case, giving each case an id that held nothing before.
    int id = 0;
    for (const Case& c : cases) {
        // Puts the case's description into any failure message from this iteration.
        SCOPED_TRACE(c.what);
        Put("case.wav", c.file);
        // ReadWavFile is called directly, so no other extension and no cache take part.
        EXPECT_EQ(mManager->ReadWavFile(id, "case.wav"), c.loads);
        if (c.loads) {
            EXPECT_EQ(Format(id), c.format);
            EXPECT_EQ(Bytes(id), AsBytes(c.samples));
        } else {
            // A rejected file must leave its id without a buffer, not a partial one.
            EXPECT_EQ(mManager->GetSoundBuffer(id), nullptr);
        }
        ++id;
    }
}

TEST_F(SoundLoaderTest, AuFiles)
{
    // mu-law bytes into 16-bit samples, by the decoder's table; full scale (0x80, 0x00) lies one step
    // beyond its neighbours (0x81, 0x01).
    Put("mulaw.au", AuFile(1, 8000, 1, std::string("\xFF\xF0\x70\x81\x80\x01\x00", 7)));
    ASSERT_TRUE(mManager->ReadAuFile(0, "mulaw.au"));
    EXPECT_EQ(Format(0), (platform::SampleFormat{1, 8000, 16}));
    EXPECT_EQ(Samples(0), (std::vector<std::int16_t>{0, 120, -120, 30592, 31616, -30592, -31616}));

    // Signed 8-bit in the file, unsigned in the sound, so it plays as recorded.
    Put("linear.au", AuFile(2, 11025, 2, std::string("\x00\x7F\x80\xFF", 4)));
    ASSERT_TRUE(mManager->ReadAuFile(1, "linear.au"));
    EXPECT_EQ(Format(1), (platform::SampleFormat{2, 11025, 8}));
    // Each signed byte has its top bit flipped: 00 becomes 80, 7F becomes FF, 80 becomes 00 and FF
    // becomes 7F.
    EXPECT_EQ(Bytes(1), (std::vector<std::uint8_t>{0x80, 0xFF, 0x00, 0x7F}));

    // A size of all ones, "unknown": the data runs to the end of the file.
    Put("unknown.au", AuFile(2, 8000, 1, std::string("\x01\x02\x03", 3), 0xFFFFFFFF));
    // Id 3 keeps this sound apart from id 2, which every failing case below reuses.
    ASSERT_TRUE(mManager->ReadAuFile(3, "unknown.au"));
    EXPECT_EQ(Bytes(3), (std::vector<std::uint8_t>{0x81, 0x82, 0x83}));

    struct Case {
        const char* what;
        std::string file;
    };
    // The header is 24 bytes, so the 18-byte cut ends inside it; "one byte more" claims 5 bytes
    // where 4 follow.
    const Case failing[] = {
        {"encoding 3 (16-bit linear)", AuFile(3, 8000, 1, "abcd")},
        // 16 x 0x80000001 / 8 wraps to 2 in 32 bits: the decode must not write past the samples.
        {"data size past the end", AuFile(1, 8000, 1, "abcd", 0x80000001)},
        {"data size one byte more than there is", AuFile(2, 8000, 1, "abcd", 5)},
        {"6 channels", AuFile(2, 8000, 6, "abcdef")},
        {"rate 50", AuFile(2, 50, 1, "ab")},
        {"no data", AuFile(2, 8000, 1, "")},
        {"header cut short", AuFile(2, 8000, 1, "").substr(0, 18)},
        {"not AU", "snd." + AuFile(2, 8000, 1, "ab").substr(4)},
    };
    // Every failure reads into id 2, which must stay empty after each attempt.
    for (const Case& c : failing) {
        SCOPED_TRACE(c.what);
        Put("case.au", c.file);
        EXPECT_FALSE(mManager->ReadAuFile(2, "case.au"));
        EXPECT_EQ(mManager->GetSoundBuffer(2), nullptr);
    }
}

// Expected channels, rate and length come from the generator's fixtures.txt, not from constants in
// the test.
TEST_F(SoundLoaderTest, OggFilesDecodeToTheEncodersLength)
{
    for (const char* name : {"tone_mono.ogg", "chime_stereo.ogg"}) {
        SCOPED_TRACE(name);
        const EncodedFixture fixture = Fixture(name);
        Put(name, ReadBytes(FixturePath(name)));
        ASSERT_TRUE(mManager->ReadOggFile(0, name));
        EXPECT_EQ(Format(0), (platform::SampleFormat{fixture.channels, fixture.rate, 16}));
        // Frames times channels times two bytes; 1000 stereo frames would make 4000 bytes.
        EXPECT_EQ(Bytes(0).size(), fixture.frames * static_cast<std::size_t>(fixture.channels) * 2);
        // A tone, not silence.
        const std::vector<std::int16_t> samples = Samples(0);
        EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 8000);
    }
}

// A chain decodes from its first link on, every link in turn.
TEST_F(SoundLoaderTest, ChainedOggFileDecodesEveryLink)
{
    const std::string single = ReadBytes(FixturePath("tone_mono.ogg"));
    std::string second = single;
    // A different serial makes the copy a second logical stream, so the file is a chain and not
    // one stream with repeated pages.
    test_support::set_ogg_serial(second, 0x1234);
    Put("single.ogg", single);
    Put("chain.ogg", single + second);
    ASSERT_TRUE(mManager->ReadOggFile(0, "single.ogg"));
    ASSERT_TRUE(mManager->ReadOggFile(1, "chain.ogg"));
    EXPECT_EQ(Format(1), Format(0));
    const std::vector<std::uint8_t> once = Bytes(0);
    std::vector<std::uint8_t> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    // The chain must decode to exactly the single stream's bytes twice over, in order.
    EXPECT_EQ(Bytes(1), twice);
}

TEST_F(SoundLoaderTest, DamagedAndUnplayableOggFilesFail)
{
    const std::string good = ReadBytes(FixturePath("chime_stereo.ogg"));
    ASSERT_EQ(good.compare(0, 4, "OggS"), 0);

    // The identification header no longer names the codec (with a valid page checksum).
    std::string header = good;
    header[29] = 'X';
    // Recomputes page 0's checksum, so the failure comes from the changed header and not from a
    // bad checksum.
    test_support::fix_ogg_page_crc(header, 0);

    // A chain of a mono stream and a stereo one: the sample count covers both, counted as mono,
    // while the decoder delivers the second one's frames in two channels.
    std::string stereoLink = good;
    test_support::set_ogg_serial(stereoLink, 0x1234);
    const std::string chain = ReadBytes(FixturePath("tone_mono.ogg")) + stereoLink;

    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"damaged header", header},
        {"chained streams that differ in channels", chain},
        {"cut after its headers", good.substr(0, 200)},
        {"six channels", ReadBytes(FixturePath("six_channels.ogg"))},
        {"not Ogg", WavFile16(1, 8000, {1, 2})},
    };
    // All cases read into id 0, which must be left without a buffer each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("case.ogg", c.file);
        EXPECT_FALSE(mManager->ReadOggFile(0, "case.ogg"));
        EXPECT_EQ(mManager->GetSoundBuffer(0), nullptr);
    }
}

TEST_F(SoundLoaderTest, FormatsAreTriedInOrderAndMp3OnlyWithTheFlag)
{
    Put("sounds/only.mp3", ReadBytes(FixturePath("tone.mp3")));
    Put("sounds/pair.mp3", ReadBytes(FixturePath("tone.mp3")));
    Put("sounds/pair.ogg", ReadBytes(FixturePath("tone_mono.ogg")));
    Put("sounds/both.mp3", ReadBytes(FixturePath("tone.mp3")));
    Put("sounds/both.ogg", ReadBytes(FixturePath("tone_mono.ogg")));
    Put("sounds/both.au", AuFile(2, 8000, 1, "ab"));
    Put("sounds/all.wav", WavFile16(2, 8000, {1, 2}));
    Put("sounds/all.ogg", ReadBytes(FixturePath("tone_mono.ogg")));
    Put("sounds/au.au", AuFile(2, 8000, 1, "ab"));

    // Without the flag an MP3-only name fails, both through LoadSound and through ReadMp3File
    // itself.
    EXPECT_FALSE(mManager->LoadSound(0, "sounds/only"));
    EXPECT_FALSE(mManager->ReadMp3File(0, "sounds/only.mp3"));
    ASSERT_TRUE(mManager->LoadSound(1, "sounds/both"));
    // With .mp3, .ogg and .au present and the flag off, the Ogg file wins over the AU file.
    EXPECT_EQ(Format(1), (platform::SampleFormat{1, 22050, 16}));  // the Ogg file
    ASSERT_TRUE(mManager->LoadSound(2, "sounds/all"));
    // The WAVE file is preferred to the Ogg file of the same name.
    EXPECT_EQ(Format(2), (platform::SampleFormat{2, 8000, 16}));  // the WAVE file
    ASSERT_TRUE(mManager->LoadSound(3, "sounds/au"));
    EXPECT_EQ(Format(3), (platform::SampleFormat{1, 8000, 8}));

    // Replaces the manager with one built with useFMOD set, under which MP3 files are read.
    MakeManager(true);
    const EncodedFixture mp3 = Fixture("tone.mp3");
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/only"));
    EXPECT_EQ(Format(0), (platform::SampleFormat{mp3.channels, mp3.rate, 16}));
    // The encoder's delay and padding are taken off by the decoder where the file says them.
    const auto frames = static_cast<std::int64_t>(Bytes(0).size() / 2);
    // The tolerance is two MP3 frames of 1152 samples each, covering delay and padding that the
    // file does not state.
    EXPECT_NEAR(frames, static_cast<std::int64_t>(mp3.frames), 2 * 1152);
    ASSERT_TRUE(mManager->LoadSound(1, "sounds/pair"));
    // With the flag, the MP3 file is taken before the Ogg file of the same name.
    EXPECT_EQ(Format(1), (platform::SampleFormat{1, 44100, 16}));  // the MP3 file first

    Put("sounds/bad.mp3", "ID3 but nothing after it");
    // A file with a tag and no audio frames fails rather than loading as an empty sound.
    EXPECT_FALSE(mManager->LoadSound(4, "sounds/bad"));
}

TEST_F(SoundLoaderTest, NamesWithDoubledSeparatorsAndOtherCaseAreFound)
{
    Put("data/sound/bell.wav", WavFile16(1, 8000, {9}));
    Put("data/sound/tone.ogg", ReadBytes(FixturePath("tone_mono.ogg")));
    EXPECT_TRUE(mManager->LoadSound(0, "data\\\\sound\\\\bell"));
    EXPECT_EQ(Samples(0), (std::vector<std::int16_t>{9}));
    EXPECT_TRUE(mManager->LoadSound(1, "Data//Sound//BELL"));

    // The decoded sound's cache lands in folders, not in a file named with backslashes.
    ASSERT_TRUE(mManager->LoadSound(2, "data\\\\sound\\\\tone"));
    // The cache path is built from the normalised name, one folder per part.
    EXPECT_TRUE(std::filesystem::is_regular_file(at("appdata/cached/data/sound/tone.wav")));
    // FindSoundId finds the sound under the spelling it was loaded with.
    EXPECT_EQ(mManager->FindSoundId("data\\\\sound\\\\tone"), 2);
}

TEST_F(SoundLoaderTest, DemoSoundsLoad)
{
    const std::filesystem::path folder = std::filesystem::path(SEEKSCAPE_DEMO_DIR) / "data" / "sound";
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().string());
        // The extension is dropped because LoadSound tries the extensions itself.
        const std::filesystem::path name = entry.path().parent_path() / entry.path().stem();
        ASSERT_TRUE(mManager->LoadSound(loaded, name.string()));
        // A load that succeeds must also hold at least one frame.
        EXPECT_GT(mManager->GetSoundBuffer(loaded)->frames(), 0u);
        ++loaded;
    }
    // At least two files must be found, so an empty or missing folder cannot pass unnoticed.
    EXPECT_GE(loaded, 2);
}

} } // namespace
