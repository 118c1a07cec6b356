// The music interfaces: the default one's songs, fades and volumes as the mixer sees them, the
// alternative one's sample songs, and the silent one.
#include "MusicFixtures.h"

#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"

#include "base/File.h"
#include "base/Log.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace { namespace SEEKSCAPE_UNITY_ID {

using music_test::Frames;
using music_test::MusicTest;

constexpr int kLevel = 10000;

// The sound generator's order_levels.mod: order k plays a steady tone at k + 1 times the first
// order's level, for this many frames each.
constexpr std::size_t kOrderFrames = 21168;

class DefaultMusicTest : public MusicTest {
protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        // A steady level makes each volume visible in every frame.
        Put("music/level.wav", music_test::StereoWav(44100, [](int) { return kLevel; }));
        mMusic = std::make_unique<Zest::BassMusicInterface>(&mWindow);
        ASSERT_TRUE(mMusic->LoadMusic(1, "music/level.wav"));
    }

    void TearDown() override
    {
        mMusic.reset();
        MusicTest::TearDown();
    }

    platform::MusicLayer& Layer() { return *mMusic->GetLayer(); }
    platform::MusicHandle Stream(int id) { return mMusic->FindSong(id)->mSecondHandle; }
    double Volume(int id) { return mMusic->FindSong(id)->mVolume; }
    int State(int id) { return Layer().state(Stream(id)); }
    // The left side of the next frame.
    int Heard() { return Pull(1)[0]; }

    std::unique_ptr<Zest::BassMusicInterface> mMusic;
};

// The type is the exact text after the last dot: anything else goes the module way and fails.
TEST_F(DefaultMusicTest, TypeComesFromTheExactExtension)
{
    CopyFixture("chime_stereo.ogg", "music/song.ogg");
    CopyFixture("chime_stereo.ogg", "music/song.OGG");
    CopyFixture("chime_stereo.ogg", "music/song.Ogg");
    CopyFixture("chime_stereo.ogg", "music/song");
    CopyFixture("tone.mp3", "music/tone.mp3");
    CopyFixture("tone.mp3", "music/tone.MP3");
    const struct {
        const char* file;
        bool loads;
    } cases[] = {{"music/song.ogg", true}, {"music/song.OGG", false}, {"music/song.Ogg", false},
                 {"music/song", false},    {"music/tone.mp3", true},  {"music/tone.MP3", false}};
    int id = 10;
    for (const auto& c : cases) {
        EXPECT_EQ(mMusic->LoadMusic(id, c.file), c.loads) << c.file;
        EXPECT_EQ(mMusic->FindSong(id) != nullptr, c.loads) << c.file;
        ++id;
    }
}

TEST_F(DefaultMusicTest, AnIdKeepsItsFirstSong)
{
    Put("music/other.wav", music_test::StereoWav(10, [](int) { return 5; }));
    const platform::MusicHandle first = Stream(1);
    EXPECT_TRUE(mMusic->LoadMusic(1, "music/other.wav"));
    EXPECT_EQ(Stream(1), first);
    mMusic->PlayMusic(1, 0, false);
    EXPECT_EQ(Heard(), kLevel);
}

// 0.01 added 100 times is 1.0000000000000007: the fade ends at step 100, at the maximum, and every
// step in between reaches the mixer cut to hundredths.
TEST_F(DefaultMusicTest, FadeInFromZeroReachesOneInAHundredSteps)
{
    mMusic->FadeInMusic(1, 0, 0.01, false);
    EXPECT_EQ(Layer().volume(Stream(1)), 0);
    EXPECT_EQ(Heard(), 0);
    double expected = 0.0;
    for (int step = 1; step <= 100; ++step) {
        SCOPED_TRACE(step);
        mMusic->UpdateFades();
        expected += 0.01;
        const int hundredths = static_cast<int>(std::trunc(std::min(expected, 1.0) * 100.0));
        ASSERT_EQ(Layer().volume(Stream(1)), hundredths);
        // The mixer's gains are 16.16 fractions: a hundredth is 100 of the level, and off by at most one.
        ASSERT_NEAR(Heard(), kLevel * hundredths / 100, 1);
        if (step < 100) {
            ASSERT_LT(Volume(1), 1.0);
        }
    }
    EXPECT_EQ(Volume(1), 1.0);
    EXPECT_EQ(mMusic->FindSong(1)->mFadeStep, 0.0);
    mMusic->UpdateFades();
    EXPECT_EQ(Volume(1), 1.0);
}

// At 0.25 the volume lands on 0 exactly after four steps: the song stops only at the first drop
// below 0, and the volume is clamped there.
TEST_F(DefaultMusicTest, FadeOutStopsAtTheFirstDropBelowZero)
{
    mMusic->PlayMusic(1, 0, false);
    mMusic->FadeOutMusic(1, true, 0.25);
    for (int step = 1; step <= 4; ++step)
        mMusic->UpdateFades();
    EXPECT_EQ(Volume(1), 0.0);
    EXPECT_EQ(State(1), platform::music_playing);
    mMusic->UpdateFades();
    EXPECT_EQ(Volume(1), 0.0);
    EXPECT_EQ(State(1), platform::music_stopped);
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));
    EXPECT_EQ(Heard(), 0);
}

TEST_F(DefaultMusicTest, FadeOutWithoutStopKeepsPlayingSilently)
{
    mMusic->PlayMusic(1, 0, false);
    mMusic->FadeOutMusic(1, false, 0.5);
    for (int step = 1; step <= 4; ++step)
        mMusic->UpdateFades();
    EXPECT_EQ(Volume(1), 0.0);
    EXPECT_TRUE(mMusic->IsMusicPlaying(1));
    EXPECT_EQ(Heard(), 0);
}

// A song at volume 0 does not fade out: nothing changes, and it is not stopped.
TEST_F(DefaultMusicTest, FadeOutAtVolumeZeroChangesNothing)
{
    mMusic->PlayMusic(1, 0, false);
    mMusic->SetSongVolume(1, 0.0);
    mMusic->FadeOutMusic(1, true, 0.1);
    EXPECT_EQ(mMusic->FindSong(1)->mFadeStep, 0.0);
    for (int step = 0; step < 20; ++step)
        mMusic->UpdateFades();
    EXPECT_EQ(Volume(1), 0.0);
    EXPECT_TRUE(mMusic->IsMusicPlaying(1));
}

TEST_F(DefaultMusicTest, FadeOutAllFadesEverySong)
{
    Put("music/other.wav", music_test::StereoWav(44100, [](int) { return 5; }));
    ASSERT_TRUE(mMusic->LoadMusic(2, "music/other.wav"));
    mMusic->PlayMusic(1, 0, false);
    mMusic->PlayMusic(2, 0, false);
    mMusic->FadeOutAllMusic(true, 0.6);
    mMusic->UpdateFades();
    mMusic->UpdateFades();
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));
    EXPECT_FALSE(mMusic->IsMusicPlaying(2));
}

TEST_F(DefaultMusicTest, MaxVolumeLowersAtOnceAndMusicVolumeIsGlobal)
{
    mMusic->PlayMusic(1, 0, false);
    EXPECT_EQ(Heard(), kLevel);
    // The device pulls on its own thread: every change reaches the mixer under its lock.
    const int locks = Device().locks();
    mMusic->SetSongMaxVolume(1, 0.5);
    EXPECT_GT(Device().locks(), locks);
    EXPECT_EQ(Volume(1), 0.5);
    EXPECT_EQ(Heard(), kLevel / 2);

    mMusic->SetMusicVolume(0.5);
    EXPECT_EQ(Layer().global_volume(), 50);
    EXPECT_EQ(Heard(), kLevel / 4);
    // PlayMusic goes to the maximum, not above it.
    mMusic->PlayMusic(1, 0, false);
    EXPECT_EQ(Volume(1), 0.5);
}

TEST_F(DefaultMusicTest, PauseAndResumeGiveTheirStates)
{
    Put("music/other.wav", music_test::StereoWav(44100, [](int) { return 5; }));
    ASSERT_TRUE(mMusic->LoadMusic(2, "music/other.wav"));
    mMusic->PlayMusic(1, 0, false);
    Pull(100);
    mMusic->PauseMusic(1);
    EXPECT_EQ(State(1), platform::music_paused);
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));
    EXPECT_EQ(Heard(), 0);
    const std::uint64_t position = Layer().position(Stream(1));
    mMusic->ResumeMusic(1);
    EXPECT_EQ(State(1), platform::music_playing);
    EXPECT_EQ(Layer().position(Stream(1)), position);

    // All at once: only what plays pauses, only what is paused resumes.
    mMusic->PauseAllMusic();
    EXPECT_EQ(State(1), platform::music_paused);
    EXPECT_EQ(State(2), platform::music_stopped);
    mMusic->ResumeAllMusic();
    EXPECT_EQ(State(1), platform::music_playing);
    EXPECT_EQ(State(2), platform::music_stopped);
}

TEST_F(DefaultMusicTest, UnloadFreesTheSong)
{
    mMusic->PlayMusic(1, 0, false);
    mMusic->UnloadMusic(1);
    EXPECT_EQ(mMusic->FindSong(1), nullptr);
    EXPECT_EQ(Heard(), 0);
    EXPECT_TRUE(mMusic->LoadMusic(1, "music/level.wav"));
    mMusic->UnloadAllMusic();
    EXPECT_EQ(mMusic->FindSong(1), nullptr);
}

// Every operation on an id without a song does nothing, and nothing is created for it.
TEST_F(DefaultMusicTest, AnIdWithoutASongIsHarmless)
{
    Zest::MusicInterface& music = *mMusic;
    music.PlayMusic(7, 0, false);
    music.StopMusic(7);
    music.PauseMusic(7);
    music.ResumeMusic(7);
    music.FadeInMusic(7, 0, 0.1, false);
    music.FadeOutMusic(7, true, 0.1);
    music.SetSongVolume(7, 1.0);
    music.SetSongMaxVolume(7, 1.0);
    music.SetSongAmplification(7, 2.0);
    music.UnloadMusic(7);
    music.UpdateFades();
    EXPECT_FALSE(music.IsMusicPlaying(7));
    EXPECT_EQ(mMusic->FindSong(7), nullptr);
    EXPECT_EQ(Heard(), 0);
}

// A module plays from the order its offset names (its low 16 bits), on play and on fade-in; -1 names
// none, and the song goes on where it stands.
TEST_F(DefaultMusicTest, ModuleStartsAtTheOrderOfItsOffset)
{
    CopyFixture("order_levels.mod", "music/levels.mod");
    ASSERT_TRUE(mMusic->LoadMusic(5, "music/levels.mod"));
    const Zest::SongRecord& song = *mMusic->FindSong(5);
    EXPECT_NE(song.mFirstHandle, 0u);
    EXPECT_EQ(song.mSecondHandle, 0u);
    mMusic->PlayMusic(5, 0, true);
    const double first = LeftLevel();
    ASSERT_GT(first, 500.0);
    mMusic->PlayMusic(5, 2, true);
    EXPECT_NEAR(LeftLevel(), 3 * first, first * 0.1);
    mMusic->PlayMusic(5, 0x10001, true);
    EXPECT_NEAR(LeftLevel(), 2 * first, first * 0.1);

    mMusic->StopMusic(5);
    mMusic->FadeInMusic(5, 2, 0.5, true);
    EXPECT_EQ(LeftLevel(0, 100), 0.0);
    mMusic->UpdateFades();
    mMusic->UpdateFades();
    EXPECT_EQ(Volume(5), 1.0);
    EXPECT_NEAR(LeftLevel(), 3 * first, first * 0.1);

    mMusic->FadeInMusic(5, 1, 0.5, true);
    EXPECT_NEAR(LeftLevel(), 2 * first, first * 0.1);
    mMusic->PlayMusic(5, -1, true);
    EXPECT_NEAR(LeftLevel(0), 2 * first, first * 0.1);
    // A fade-in without an offset starts the song over.
    mMusic->FadeInMusic(5, -1, 0.5, true);
    EXPECT_NEAR(LeftLevel(), first, first * 0.1);
}

// Played once, a module ends and is no longer playing; looping, it plays on past its end.
TEST_F(DefaultMusicTest, ModulePlayedOnceEndsAndLoopingPlaysOn)
{
    CopyFixture("order_levels.mod", "music/levels.mod");
    ASSERT_TRUE(mMusic->LoadMusic(5, "music/levels.mod"));
    for (const bool noLoop : {true, false}) {
        SCOPED_TRACE(noLoop);
        mMusic->PlayMusic(5, 2, noLoop);
        Pull(kOrderFrames - 2000);
        EXPECT_TRUE(mMusic->IsMusicPlaying(5));
        Pull(12000);
        EXPECT_EQ(mMusic->IsMusicPlaying(5), !noLoop);
        EXPECT_EQ(LeftLevel(0, 500) > 0.0, !noLoop);
    }
}

// Amplification is the module's: 0.5 its own level, 1.0 twice it. Streams have none.
TEST_F(DefaultMusicTest, AmplificationRaisesAModuleOnly)
{
    CopyFixture("order_levels.mod", "music/levels.mod");
    ASSERT_TRUE(mMusic->LoadMusic(5, "music/levels.mod"));
    const platform::MusicHandle module = mMusic->FindSong(5)->mFirstHandle;
    mMusic->PlayMusic(5, 0, true);
    const double first = LeftLevel();
    mMusic->SetSongAmplification(5, 1.0);
    EXPECT_EQ(Layer().amplification(module), 100);
    mMusic->PlayMusic(5, 0, true);
    EXPECT_NEAR(LeftLevel(), 2 * first, first * 0.1);
    mMusic->SetSongAmplification(5, 0.25);
    mMusic->PlayMusic(5, 0, true);
    EXPECT_NEAR(LeftLevel(), first / 2, first * 0.05);
    mMusic->StopMusic(5);

    mMusic->SetSongAmplification(1, 1.0);
    mMusic->PlayMusic(1, 0, false);
    EXPECT_EQ(Heard(), kLevel);
}

// Every track the demo's playlists name loads through the default music, the gallery's module too,
// and the module is heard.
TEST_F(DefaultMusicTest, DemoPlaylistTracksLoad)
{
    const std::filesystem::path demo(SEEKSCAPE_DEMO_DIR);
    int id = 100;
    int modules = 0;
    for (const auto& entry : std::filesystem::directory_iterator(demo / "data" / "music")) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream list(entry.path());
        for (std::string track; std::getline(list, track);) {
            SCOPED_TRACE(entry.path().filename().string() + ": " + track);
            ASSERT_TRUE(mMusic->LoadMusic(++id, (demo / track).string()));
            if (mMusic->FindSong(id)->mFirstHandle == 0)
                continue;
            ++modules;
            mMusic->PlayMusic(id, 0, true);
            EXPECT_GT(LeftLevel(), 100.0);
            mMusic->StopMusic(id);
        }
    }
    EXPECT_GE(modules, 1);
}

class NoDeviceMusicTest : public MusicTest {
protected:
    // What the process's log holds so far, read through the file layer with logging off meanwhile.
    static std::string LogText()
    {
        velko::LogFileBuf& buffer = velko::process_log_stream()->buffer();
        buffer.pubsync();
        const std::string path = buffer.file_path().empty() ? buffer.file_name() : buffer.file_path();
        velko::detail::QuietScope quiet;
        velko::File file;
        if (!file.open(path.c_str(), velko::mode_in | velko::mode_binary))
            return "<no log at " + path + ">";
        std::string text;
        char block[4096];
        for (std::int32_t n; (n = file.read(block, sizeof block)) > 0;)
            text.append(block, static_cast<std::size_t>(n));
        return text;
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// A layer that cannot start says so once; the game plays on, silent, and every call is harmless.
TEST_F(NoDeviceMusicTest, WithoutADeviceEverythingIsHarmless)
{
    mManager.reset();
    mAudio.reset();
    mAudio = std::make_unique<test_support::OfflineAudio>(false);
    velko::detail::reset_logging_for_tests();
    CopyFixture("chime_stereo.ogg", "music/song.ogg");
    {
        Zest::BassMusicInterface music(&mWindow);
        EXPECT_EQ(music.GetLayer(), nullptr);
        EXPECT_FALSE(music.LoadMusic(1, "music/song.ogg"));
        music.PlayMusic(1, 0, false);
        music.FadeInMusic(1, 0, 0.1, false);
        music.SetMusicVolume(0.5);
        music.UpdateFades();
        music.StopAllMusic();
        EXPECT_FALSE(music.IsMusicPlaying(1));
        EXPECT_FALSE(music.LoadMusic(2, "music/song.ogg"));
    }

    const std::string log = LogText();
    velko::detail::reset_logging_for_tests();
    EXPECT_EQ(Count(log, "music is off"), 1) << log;
}

// A module that cannot be read is refused, and the log names its file.
TEST_F(NoDeviceMusicTest, DamagedModuleIsRefusedNamingItsFile)
{
    velko::detail::reset_logging_for_tests();
    const std::string whole = sound_test::ReadBytes(sound_test::FixturePath("order_levels.mod"));
    Put("music/cut.mod", whole.substr(0, 600));
    Put("music/noise.xm", std::string(3000, 'x'));
    {
        Zest::BassMusicInterface music(&mWindow);
        Zest::FModMusicInterface alternative(&mWindow);
        for (const char* file : {"music/cut.mod", "music/noise.xm"}) {
            EXPECT_FALSE(music.LoadMusic(1, file)) << file;
            EXPECT_FALSE(alternative.LoadMusic(1, file)) << file;
        }
        EXPECT_EQ(music.FindSong(1), nullptr);
        EXPECT_EQ(alternative.FindSong(1), nullptr);
    }
    const std::string log = LogText();
    velko::detail::reset_logging_for_tests();
    EXPECT_EQ(Count(log, "music/cut.mod: not a module"), 2) << log;
    EXPECT_EQ(Count(log, "music/noise.xm: not a module"), 2) << log;
}

TEST_F(NoDeviceMusicTest, WithoutAWindowNoDeviceIsAskedFor)
{
    mManager.reset();
    const int opened = mAudio->opened();
    Zest::BassMusicInterface music(nullptr);
    Zest::FModMusicInterface alternative(nullptr);
    EXPECT_EQ(mAudio->opened(), opened);
    EXPECT_FALSE(alternative.LoadSampleSong(1, "music/song", true));
    EXPECT_FALSE(alternative.LoadLoopedSampleSong(1, "music/intro", "music/part", true));
    alternative.PlayMusic(1, 0, false);
    alternative.FadeOutAllMusic(true, 0.1);
    alternative.SetMusicVolume(0.5);
    alternative.UpdateFades();
    EXPECT_FALSE(alternative.IsMusicPlaying(1));
}

// The alternative interface: sample songs on channels numbered by their ids.
class AlternativeMusicTest : public MusicTest {
protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        mMusic = std::make_unique<Zest::FModMusicInterface>(&mWindow);
    }

    void TearDown() override
    {
        mMusic.reset();
        MusicTest::TearDown();
    }

    // A decoded sample as its cache file holds it, under the data folder.
    template <class Value>
    void PutCached(const std::string& name, int frames, Value value)
    {
        PutCachedBytes(name, music_test::StereoWav(frames, value));
    }

    void PutCachedBytes(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(at("appdata/cached"));
        write_file(CachePath(name), bytes);
    }

    std::string CachePath(const std::string& name) { return at("appdata/cached/" + name + ".wav"); }

    std::unique_ptr<Zest::FModMusicInterface> mMusic;
};

// The intro plays once, then the loop part over and over.
TEST_F(AlternativeMusicTest, LoopedSampleSongPlaysItsIntroOnceThenItsLoop)
{
    PutCached("intro", 30, [](int i) { return 1000 + i; });
    PutCached("part", 40, [](int i) { return 2000 + i; });
    ASSERT_TRUE(mMusic->LoadLoopedSampleSong(4, "music/intro", "music/part", true));
    mMusic->PlayMusic(4, 0, false);
    const Frames played = Pull(30 + 40 * 5);
    for (int i = 0; i < 30 + 40 * 5; ++i)
        ASSERT_EQ(played[2 * i], i < 30 ? 1000 + i : 2000 + (i - 30) % 40) << i;
    EXPECT_EQ(mMusic->GetLayer()->channel_state(4), platform::music_playing);
}

TEST_F(AlternativeMusicTest, UnloopedSampleSongPlaysBothPartsOnce)
{
    PutCached("intro", 30, [](int i) { return 1000 + i; });
    PutCached("part", 40, [](int i) { return 2000 + i; });
    ASSERT_TRUE(mMusic->LoadLoopedSampleSong(4, "music/intro", "music/part", false));
    mMusic->PlayMusic(4, 0, false);
    const Frames played = Pull(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(played[2 * i], i < 30 ? 1000 + i : i < 70 ? 2000 + (i - 30) : 0) << i;
    EXPECT_EQ(mMusic->GetLayer()->channel_state(4), platform::music_stopped);
}

TEST_F(AlternativeMusicTest, PartsOfDifferentFormatsMakeNoSong)
{
    PutCached("intro", 30, [](int i) { return 1000 + i; });
    PutCachedBytes("part", sound_test::WavFile16(1, 44100, {1, 2, 3}));
    EXPECT_FALSE(mMusic->LoadLoopedSampleSong(4, "music/intro", "music/part", true));
    EXPECT_FALSE(mMusic->LoadLoopedSampleSong(4, "music/intro", "music/missing", true));
    EXPECT_EQ(mMusic->FindSong(4), nullptr);
}

// Only the lowest id fades, and it fades even from volume 0: the next step stops it.
TEST_F(AlternativeMusicTest, FadeOutAllFadesOnlyTheLowestId)
{
    PutCached("a", 44100, [](int) { return 100; });
    PutCached("b", 44100, [](int) { return 100; });
    ASSERT_TRUE(mMusic->LoadSampleSong(3, "music/a", true));
    ASSERT_TRUE(mMusic->LoadSampleSong(5, "music/b", true));
    mMusic->PlayMusic(3, 0, false);
    mMusic->PlayMusic(5, 0, false);
    mMusic->SetSongVolume(3, 0.0);
    mMusic->FadeOutAllMusic(true, 0.1);
    EXPECT_EQ(mMusic->FindSong(5)->mFadeStep, 0.0);
    mMusic->UpdateFades();
    EXPECT_EQ(mMusic->GetLayer()->channel_state(3), platform::music_stopped);
    EXPECT_EQ(mMusic->GetLayer()->channel_state(5), platform::music_playing);
    EXPECT_EQ(mMusic->GetLayer()->channel_volume(5), 100);
}

TEST_F(AlternativeMusicTest, VolumesMultiplyOnTheChannel)
{
    PutCached("a", 44100, [](int) { return kLevel; });
    ASSERT_TRUE(mMusic->LoadSampleSong(2, "music/a", true));
    mMusic->PlayMusic(2, 0, false);
    mMusic->SetMusicVolume(0.5);
    mMusic->SetSongVolume(2, 0.5);
    EXPECT_EQ(mMusic->GetLayer()->channel_volume(2), 25);
    EXPECT_EQ(Pull(1)[0], kLevel / 4);
    mMusic->PauseMusic(2);
    EXPECT_EQ(mMusic->GetLayer()->channel_state(2), platform::music_paused);
    mMusic->ResumeMusic(2);
    EXPECT_EQ(mMusic->GetLayer()->channel_state(2), platform::music_playing);
    // Sample songs are never reported playing: only modules answer.
    EXPECT_FALSE(mMusic->IsMusicPlaying(2));
    mMusic->StopMusic(2);
    EXPECT_EQ(mMusic->GetLayer()->channel_state(2), platform::music_stopped);
}

// Without a cache file the Ogg file is decoded and kept as a plain WAVE file under its bare name.
TEST_F(AlternativeMusicTest, DecodedSamplesAreCachedUnderTheBareName)
{
    CopyFixture("tone_mono.ogg", "music/tone.ogg");
    ASSERT_TRUE(mMusic->LoadSampleSong(1, "music/tone", false));
    const std::string cache = sound_test::ReadBytes(CachePath("tone"));
    const sound_test::EncodedFixture fixture = sound_test::Fixture("tone_mono.ogg");
    ASSERT_EQ(cache.size(), 44 + fixture.frames * 2);
    EXPECT_EQ(cache.substr(0, 4), "RIFF");
    EXPECT_EQ(cache.substr(4, 4), sound_test::Little(fixture.frames * 2 + 36, 4));
    EXPECT_EQ(cache.substr(12, 24), sound_test::FmtChunk(1, 1, 22050, 16));
    EXPECT_EQ(cache.substr(36, 8), "data" + sound_test::Little(fixture.frames * 2, 4));
    ASSERT_TRUE(mManager->ReadOggFile(0, "music/tone.ogg"));
    const auto& decoded = mManager->GetSoundBuffer(0)->bytes();
    EXPECT_EQ(cache.substr(44), std::string(decoded.begin(), decoded.end()));

    // The cache serves once the source is gone.
    std::filesystem::remove(work_path("music/tone.ogg"));
    EXPECT_TRUE(mMusic->LoadSampleSong(2, "music/tone", false));
}

// LoadMusic takes modules only, whatever the name; they play from an order, at the song's volume times
// the music volume, and answer whether they play.
TEST_F(AlternativeMusicTest, ModulesPlayFromTheirOrder)
{
    CopyFixture("chime_stereo.ogg", "music/song.ogg");
    CopyFixture("order_levels.mod", "music/levels.mod");
    EXPECT_FALSE(mMusic->LoadMusic(1, "music/song.ogg"));
    EXPECT_FALSE(mMusic->LoadMusic(1, "music/song.mod"));
    EXPECT_EQ(mMusic->FindSong(1), nullptr);
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/levels.mod"));
    const platform::MusicHandle module = mMusic->FindSong(1)->mSecondHandle;
    ASSERT_NE(module, 0u);
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));

    mMusic->PlayMusic(1, 0, true);
    const double first = LeftLevel();
    ASSERT_GT(first, 500.0);
    mMusic->PlayMusic(1, 1, true);
    EXPECT_NEAR(LeftLevel(), 2 * first, first * 0.1);
    EXPECT_TRUE(mMusic->IsMusicPlaying(1));
    mMusic->SetMusicVolume(0.5);
    EXPECT_EQ(mMusic->GetLayer()->volume(module), 50);

    mMusic->PauseMusic(1);
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));
    mMusic->ResumeMusic(1);
    EXPECT_TRUE(mMusic->IsMusicPlaying(1));
    mMusic->StopMusic(1);
    mMusic->ResumeMusic(1);
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));

    // Faded in from order 2 to full volume, under the music volume.
    mMusic->FadeInMusic(1, 2, 0.5, true);
    mMusic->UpdateFades();
    mMusic->UpdateFades();
    EXPECT_TRUE(mMusic->IsMusicPlaying(1));
    EXPECT_NEAR(LeftLevel(), 1.5 * first, first * 0.1);
    // Played once, it ends.
    Pull(kOrderFrames);
    EXPECT_FALSE(mMusic->IsMusicPlaying(1));
}

// The silent interface: nothing loads, nothing plays.
TEST_F(MusicTest, SilentInterfaceLoadsNothingAndNeverPlays)
{
    Put("music/level.wav", music_test::StereoWav(100, [](int) { return kLevel; }));
    Zest::MusicInterface music;
    EXPECT_FALSE(music.LoadMusic(1, "music/level.wav"));
    music.PlayMusic(1, 0, false);
    music.FadeInMusic(1, 0, 0.5, false);
    music.UpdateFades();
    EXPECT_FALSE(music.IsMusicPlaying(1));
    EXPECT_EQ(Pull(1)[0], 0);
}

} } // namespace
