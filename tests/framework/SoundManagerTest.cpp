// The sound manager and its instances on an offline device: volumes, pans and pitch reaching the
// voices, the frames they make, the 32 channels and their reclaiming, the sound ids, and the
// manager without a device.
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "platform/AudioDevice.h"

using sound_test::Pcm16;
using sound_test::SoundTest;
using sound_test::WavFile16;
using Zest::DSoundInstance;
using Zest::SoundInstance;

namespace { namespace SEEKSCAPE_UNITY_ID {

// Fixture that adds three test sounds and a count of the mixer's voices to SoundTest, whose Put,
// Acquire, Device and clock mNow the tests below use.
class SoundManagerTest : public SoundTest {
protected:
    // id 0: 4 stereo frames at 44100 Hz; id 1: mono, 22050 Hz, one second; id 2: 100 frames.
    void LoadSounds()
    {
        // Eight samples in two channels make the four stereo frames that PlayedSoundIsHeardAndEnds
        // expects back from the mixer in the same order.
        Put("sounds/short.wav", WavFile16(2, 44100, {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000}));
        // 44100 bytes of 16-bit mono data are 22050 frames, so this sound lasts one second at its
        // 22050 Hz rate and outlasts every pull in these tests.
        Put("sounds/long.wav", sound_test::RiffFile(sound_test::FmtChunk(1, 1, 22050, 16) +
                                                   sound_test::Chunk("data", std::string(44100, '\x10'))));
        // 200 bytes are 100 mono frames, so pulling 150 frames in
        // ChannelsRunOutAndFinishedOnesAreReused plays it to its end.
        Put("sounds/hundred.wav", sound_test::RiffFile(sound_test::FmtChunk(1, 1, 44100, 16) +
                                                      sound_test::Chunk("data", std::string(200, '\x01'))));
        // LoadSound is given the name without ".wav" and still finds the file Put stored with it.
        // An ASSERT in this void helper ends only LoadSounds on failure, and the calling test goes
        // on after it.
        ASSERT_TRUE(mManager->LoadSound(0, "sounds/short"));
        ASSERT_TRUE(mManager->LoadSound(1, "sounds/long"));
        ASSERT_TRUE(mManager->LoadSound(2, "sounds/hundred"));
    }

    // The channel tests compare this count with the manager's 32 channels.
    std::size_t Voices() { return Device().mixer().voice_count(); }
};


// ---------------------------------------------------------------------------------------------
// Instances

TEST_F(SoundManagerTest, VolumeProductBecomesAttenuation)
{
    LoadSounds();
    struct Case {
        double manager, base, instance;
        int attenuation;
    };
    // Each row pins the attenuation for one product of manager, base and instance volume. A
    // product above one gives 0, as one does, while zero, a negative volume and 0.04 all give
    // -10000, which 0.0432 still stays above at -2000.
    const Case cases[] = {
        {1.0, 1.0, 1.0, 0},         {0.5, 1.0, 1.0, -605},      {1.0, 0.1, 1.0, -1682},
        {1.0, 1.0, 0.05, -1956},    {0.0432, 1.0, 1.0, -2000},  {1.0, 1.0, 0.04, -10000},
        {1.0, 1.0, 0.0, -10000},    {1.0, 1.0, -1.0, -10000},   {1.0, 2.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manager << " x " << c.base << " x " << c.instance);
        mManager->SetVolume(c.manager);
        ASSERT_TRUE(mManager->SetBaseVolume(1, c.base));
        // Each case acquires a fresh instance of sound 1, so the base volume just set applies to
        // it.
        DSoundInstance* instance = Acquire(1);
        ASSERT_NE(instance, nullptr);
        // GetVolume, checked below, returns the instance volume as set, not the product, even for
        // -1.0.
        instance->SetVolume(c.instance);
        EXPECT_EQ(instance->GetVoice()->attenuation(), c.attenuation);
        EXPECT_EQ(instance->GetVolume(), c.instance);
        instance->Release();
        // Moves the fixture clock on by 2000, more than the one-second spacing of reclaiming
        // tested below, so the released instance can be cleared before the next case acquires.
        mNow += 2000;
    }
    // A change of the effect volume reaches the instances already playing.
    mManager->SetBaseVolume(1, 1.0);
    DSoundInstance* instance = Acquire(1);
    // The expected -605 is the same as the table's 0.5 x 1 x 1 case.
    mManager->SetVolume(0.5);
    EXPECT_EQ(instance->GetVoice()->attenuation(), -605);
}

TEST_F(SoundManagerTest, PanIsTheSumOfBaseAndInstancePan)
{
    LoadSounds();
    // A base pan set on the manager for sound 0 is what a new instance starts with, before any pan
    // of its own.
    ASSERT_TRUE(mManager->SetBasePan(0, -3000));
    DSoundInstance* instance = Acquire(0);
    EXPECT_EQ(instance->GetVoice()->pan(), -3000);
    instance->SetPan(1000);
    EXPECT_EQ(instance->GetVoice()->pan(), -2000);
    // SetBasePan on the instance replaces the manager's -3000, so 9000 + 9000 = 18000 is held to
    // the top of the range, 10000.
    instance->SetBasePan(9000);
    instance->SetPan(9000);
    EXPECT_EQ(instance->GetVoice()->pan(), 10000);
    instance->SetBasePan(2147483647);  // out of range, with no overflow on the way
    EXPECT_EQ(instance->GetVoice()->pan(), 10000);
}

TEST_F(SoundManagerTest, AdjustPitchScalesTheSoundsOwnRate)
{
    LoadSounds();
    DSoundInstance* instance = Acquire(1);
    // Before any adjustment the voice runs at the rate in the sound's format chunk.
    ASSERT_EQ(instance->GetVoice()->frequency(), 22050u);
    // Twelve steps double the rate: 22050 becomes 44100.
    instance->AdjustPitch(12);
    EXPECT_EQ(instance->GetVoice()->frequency(), 44100u);
    // Adjustments do not add up: 0 after 12 gives back 22050, so each call scales the sound's own
    // rate afresh.
    instance->AdjustPitch(0);
    EXPECT_EQ(instance->GetVoice()->frequency(), 22050u);
    // Steps of -100 and +100 would go far out; the voice's frequency is held to 100 and 100000 at
    // the two ends.
    instance->AdjustPitch(-100);
    EXPECT_EQ(instance->GetVoice()->frequency(), 100u);
    instance->AdjustPitch(100);
    EXPECT_EQ(instance->GetVoice()->frequency(), 100000u);
    // A NaN step leaves the sound's own rate instead of a frequency derived from NaN.
    instance->AdjustPitch(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(instance->GetVoice()->frequency(), 22050u);
}

TEST_F(SoundManagerTest, PlayedSoundIsHeardAndEnds)
{
    LoadSounds();
    SoundInstance* instance = mManager->AcquireSoundInstance(0);
    EXPECT_FALSE(instance->IsPlaying());
    // The first flag loops and the second releases the instance when it finishes, as the looped
    // and auto-release cases below show.
    ASSERT_TRUE(instance->Play(false, true));
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsReleased());
    // pull(5) takes five stereo frames, ten samples: the sound's four frames, then one frame of
    // silence after it has ended.
    EXPECT_EQ(Device().pull(5), (std::vector<std::int16_t>{1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000, 0, 0}));
    EXPECT_FALSE(instance->IsPlaying());
    // Finished with auto-release: it releases itself.
    EXPECT_TRUE(instance->IsReleased());

    // Playing again starts from the beginning; a looping instance goes round.
    SoundInstance* looped = mManager->AcquireSoundInstance(0);
    looped->Play(true, false);
    // Three frames are pulled first; the second Play restarts the sound, so the next six frames
    // are all four from the start and then the first two again.
    Device().pull(3);
    looped->Play(true, false);
    EXPECT_EQ(Device().pull(6), (std::vector<std::int16_t>{1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000,
                                                           1000, -1000, 2000, -2000}));
    EXPECT_TRUE(looped->IsPlaying());
    // Stop without auto-release leaves the instance held, still owning its channel.
    looped->Stop();
    EXPECT_FALSE(looped->IsPlaying());
    EXPECT_FALSE(looped->IsReleased());
    // Every change was made under the device's lock.
    EXPECT_GT(Device().locks(), 0);
}

TEST_F(SoundManagerTest, MasterVolumeIsTheMixersGainInSixteenBitSteps)
{
    LoadSounds();
    EXPECT_EQ(mManager->GetMasterVolume(), 1.0);
    EXPECT_EQ(Device().mixer().master_gain(), 1.0);
    mManager->SetMasterVolume(0.5);
    // 0.5 is kept in 16-bit steps: 0.5 x 65535 = 32767.5 drops to 32767, and the manager and the
    // mixer both report 32767/65535, not 0.5.
    EXPECT_EQ(mManager->GetMasterVolume(), 32767.0 / 65535.0);
    EXPECT_EQ(Device().mixer().master_gain(), 32767.0 / 65535.0);
    mManager->SetMasterVolume(3.0);
    // A volume above one is held at 1.0.
    EXPECT_EQ(mManager->GetMasterVolume(), 1.0);
    mManager->SetMasterVolume(0.0);
    // At master volume 0 a full-volume sound mixes to two silent stereo frames.
    Acquire(0)->Play(false, false);
    EXPECT_EQ(Device().pull(2), (std::vector<std::int16_t>{0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Channels

TEST_F(SoundManagerTest, ChannelsRunOutAndFinishedOnesAreReused)
{
    LoadSounds();
    std::vector<SoundInstance*> instances;
    // Sound 1 lasts a second, so these 31 looping instances keep their channels for the whole
    // test.
    for (int i = 0; i < 31; ++i) {
        instances.push_back(mManager->AcquireSoundInstance(1));
        ASSERT_NE(instances.back(), nullptr) << i;
        instances.back()->Play(true, true);
    }
    // The 32nd channel goes to sound 2, 100 frames long.
    SoundInstance* brief = mManager->AcquireSoundInstance(2);
    ASSERT_NE(brief, nullptr);
    brief->Play(false, true);
    // With all 32 taken and none finished or released, a 33rd acquisition returns null rather than
    // taking a playing channel.
    EXPECT_EQ(mManager->AcquireSoundInstance(0), nullptr);
    EXPECT_EQ(Voices(), 32u);

    // The brief one finishes; its channel serves the next acquisition at once.
    Device().pull(150);
    SoundInstance* next = mManager->AcquireSoundInstance(0);
    ASSERT_NE(next, nullptr);
    // The freed voice is replaced, not added to: the count stays at 32.
    EXPECT_EQ(Voices(), 32u);
    EXPECT_EQ(mManager->AcquireSoundInstance(0), nullptr);
}

TEST_F(SoundManagerTest, InstanceNeverPlayedIsNeverReclaimed)
{
    LoadSounds();
    std::vector<SoundInstance*> instances;
    // Acquired and never played, none of these has auto-release set to free it.
    for (int i = 0; i < 32; ++i)
        instances.push_back(mManager->AcquireSoundInstance(2));
    for (int step = 0; step < 3; ++step) {
        // Each step moves the clock past a second, so reclaiming may run, yet none of these
        // instances is taken back.
        mNow += 5000;
        EXPECT_EQ(mManager->AcquireSoundInstance(2), nullptr);
    }
    EXPECT_EQ(Voices(), 32u);
    for (SoundInstance* instance : instances)
        EXPECT_FALSE(instance->IsReleased());
}

TEST_F(SoundManagerTest, StopAllSoundsKeepsAutoRelease)
{
    LoadSounds();
    SoundInstance* kept = mManager->AcquireSoundInstance(1);
    SoundInstance* held = mManager->AcquireSoundInstance(1);
    kept->Play(true, true);
    held->Play(true, false);
    // StopAllSounds ends both; the instance playing with auto-release is released as if it had
    // finished, while the other stays held.
    mManager->StopAllSounds();
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_FALSE(held->IsPlaying());
    EXPECT_TRUE(kept->IsReleased());
    EXPECT_FALSE(held->IsReleased());

    // A plain Stop ends auto-release: that instance keeps its channel.
    SoundInstance* stopped = mManager->AcquireSoundInstance(1);
    stopped->Play(true, true);
    stopped->Stop();
    EXPECT_FALSE(stopped->IsReleased());
}

TEST_F(SoundManagerTest, ReclaimingRunsAtMostOncePerSecond)
{
    LoadSounds();
    // Acquires count instances of sound 0 and then releases them all, leaving released instances
    // that keep their voices until they are reclaimed or reused.
    const auto acquireAndRelease = [this](int count) {
        std::vector<SoundInstance*> instances;
        for (int i = 0; i < count; ++i)
            instances.push_back(mManager->AcquireSoundInstance(0));
        for (SoundInstance* instance : instances)
            instance->Release();
    };
    struct Step {
        int released;  // instances acquired and released first, into the next free channels
        std::uint64_t now;
        std::size_t voices;  // left after one more acquisition at that time
    };
    // Trace: at 1000 the four released voices stay and the acquisition reuses one, giving 4. At
    // 1001 the other three go, leaving the kept one, and a new voice makes 2. Three more make 5,
    // and at 2001, only 1000 after 1001, one is reused. At 2002 the remaining two go and one is
    // added, giving 4.
    const Step steps[] = {
        // Within the second: only the released channel taken is emptied.
        {4, 1000, 4},
        // Past it: every released instance goes, then the first empty channel is taken.
        {0, 1001, 2},
        {3, 2001, 5},
        {0, 2002, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        acquireAndRelease(step.released);
        mNow = step.now;
        // The instance acquired here is kept, so each step's count includes it.
        mManager->AcquireSoundInstance(0);
        EXPECT_EQ(Voices(), step.voices);
    }
}

TEST_F(SoundManagerTest, InstanceWithoutVoiceIsSilentAndTheGameGoesOn)
{
    LoadSounds();
    // Every voice of the mixer taken.
    const auto samples = mManager->GetSoundBuffer(0);
    // Creates voices directly on the mixer until it refuses one, so the manager's next instance
    // can get none.
    while (Device().mixer().create_voice(samples) != nullptr) {
    }
    DSoundInstance* instance = Acquire(0);
    // The instance is still handed out, with a null voice.
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetVoice(), nullptr);
    // The setters must return without a voice to act on.
    instance->SetVolume(0.5);
    instance->SetPan(100);
    instance->AdjustPitch(3);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    // Played and auto-releasing: its channel comes back.
    EXPECT_TRUE(instance->IsReleased());
}

// ---------------------------------------------------------------------------------------------
// Sound ids

TEST_F(SoundManagerTest, FindSoundIdReusesNamesAndKeepsAFailedOne)
{
    Put("sounds/bell.wav", WavFile16(1, 22050, {5, 6, 7}));
    // An unknown name is loaded into the highest free id, 255, while GetFreeSoundId still reports
    // the lowest, 0.
    const int bell = mManager->FindSoundId("sounds/bell");
    EXPECT_EQ(bell, 255);
    const auto samples = mManager->GetSoundBuffer(bell);
    EXPECT_EQ(mManager->FindSoundId("sounds/bell"), bell);
    // The buffer pointer is the same, so the second search found the name instead of loading
    // again.
    EXPECT_EQ(mManager->GetSoundBuffer(bell), samples);  // not loaded again
    EXPECT_EQ(mManager->GetNumSounds(), 1);
    EXPECT_EQ(mManager->GetFreeSoundId(), 0);

    // A failed load keeps the name on the id it tried, which holds no sound.
    EXPECT_EQ(mManager->FindSoundId("sounds/missing"), -1);
    // The second search answers 254 from the kept name, even though AcquireSoundInstance on that
    // id gives null.
    EXPECT_EQ(mManager->FindSoundId("sounds/missing"), 254);
    EXPECT_EQ(mManager->AcquireSoundInstance(254), nullptr);
    // Until another load takes that id.
    Put("sounds/gong.wav", WavFile16(1, 22050, {1}));
    // gong loads into 254 because that id holds no sound, though missing's name was on it; missing
    // then loses that id, fails again and takes 253.
    EXPECT_EQ(mManager->FindSoundId("sounds/gong"), 254);
    EXPECT_EQ(mManager->FindSoundId("sounds/missing"), -1);
    EXPECT_EQ(mManager->FindSoundId("sounds/missing"), 253);

    // Released, the name is forgotten and the next search loads again.
    mManager->ReleaseSound(bell);
    EXPECT_EQ(mManager->GetSoundBuffer(bell), nullptr);
    // The reload lands on 255 again as the highest free id, and a different buffer pointer shows
    // that it really loaded.
    EXPECT_EQ(mManager->FindSoundId("sounds/bell"), 255);
    EXPECT_NE(mManager->GetSoundBuffer(bell), samples);
}

TEST_F(SoundManagerTest, IdsOutsideTheTableAreRefused)
{
    LoadSounds();
    // 256 is one past 255, the highest id used above, and negative ids are refused as well; each
    // call must return false or null or do nothing.
    for (int id : {256, -1, -256, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(mManager->LoadSound(id, "sounds/short"));
        EXPECT_FALSE(mManager->SetBaseVolume(id, 0.5));
        EXPECT_FALSE(mManager->SetBasePan(id, 100));
        EXPECT_EQ(mManager->AcquireSoundInstance(id), nullptr);
        mManager->ReleaseSound(id);
        EXPECT_FALSE(mManager->ReadWavFile(id, "sounds/short.wav"));
        EXPECT_FALSE(mManager->WriteCacheFile(id, at("appdata/x.wav"), "sounds/short.wav"));
        EXPECT_EQ(mManager->GetSoundBuffer(id), nullptr);
    }
    // The refused loads added nothing to the three sounds already loaded.
    EXPECT_EQ(mManager->GetNumSounds(), 3);
}

TEST_F(SoundManagerTest, ReleasedSoundsKeepPlayingInstances)
{
    LoadSounds();
    SoundInstance* instance = mManager->AcquireSoundInstance(0);
    instance->Play(false, false);
    // Releasing the sounds empties the table while the playing instance still mixes the first two
    // frames of its data.
    mManager->ReleaseSounds();
    EXPECT_EQ(mManager->GetNumSounds(), 0);
    EXPECT_EQ(Device().pull(2), (std::vector<std::int16_t>{1000, -1000, 2000, -2000}));
    mManager->ReleaseChannels();
    // ReleaseChannels drops every voice, including the one still playing.
    EXPECT_EQ(Voices(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The device

TEST_F(SoundManagerTest, SharedDeviceOpensOnceAndClosesWithItsLastUser)
{
    EXPECT_EQ(mAudio->opened(), 1);
    // A second manager on the same window shares the open device instead of opening another, so
    // the open count stays at 1.
    auto second = std::make_unique<Zest::DSoundManager>(&mWindow, false);
    EXPECT_TRUE(second->IsInitialized());
    EXPECT_EQ(second->GetDevice(), mManager->GetDevice());
    EXPECT_EQ(mAudio->opened(), 1);
    // Closing waits for the last manager: resetting the first leaves closed at 0, and resetting
    // the second makes it 1.
    mManager.reset();
    EXPECT_EQ(mAudio->closed(), 0);
    second.reset();
    EXPECT_EQ(mAudio->closed(), 1);

    // Without a window no device is asked for.
    Zest::DSoundManager silent(nullptr, false);
    EXPECT_FALSE(silent.IsInitialized());
    EXPECT_EQ(mAudio->opened(), 1);
}

TEST_F(SoundManagerTest, ApplicationOwnsItsSoundManager)
{
    // Resetting the fixture's manager closes its device first, so the application's manager below
    // opens a second one.
    mManager.reset();
    {
        Zest::ZestAppBase app;
        EXPECT_FALSE(app.mNoSound);
        EXPECT_FALSE(app.mUseFMOD);
        EXPECT_EQ(app.mSoundManager, nullptr);
        // Assigned with a bare new; the counts after the block show that destroying the
        // application deletes it and closes its device.
        app.mSoundManager = new Zest::DSoundManager(&mWindow, app.mUseFMOD);
        // Still only one closed: inside the block the application's manager holds its device open.
        EXPECT_EQ(mAudio->closed(), 1);
    }
    // Deleted with the application, and the device with it.
    EXPECT_EQ(mAudio->opened(), 2);
    EXPECT_EQ(mAudio->closed(), 2);
}


// Without a device: every operation harmless, loads true, instances silent.
void ExpectSilentManager(Zest::DSoundManager& manager)
{
    EXPECT_FALSE(manager.IsInitialized());
    // With no device, LoadSound still reports success while storing nothing, so GetNumSounds stays
    // at 0.
    EXPECT_TRUE(manager.LoadSound(3, "sounds/short"));
    EXPECT_EQ(manager.GetNumSounds(), 0);
    EXPECT_TRUE(manager.SetBaseVolume(3, 0.5));
    std::vector<SoundInstance*> instances;
    // Forty is more than the 32 channels, and without a device none of these acquisitions runs
    // out.
    for (int i = 0; i < 40; ++i) {
        SoundInstance* instance = manager.AcquireSoundInstance(3);
        ASSERT_NE(instance, nullptr) << i;
        instance->SetVolume(0.3);
        instance->AdjustPitch(2);
        EXPECT_FALSE(instance->Play(false, true));
        EXPECT_FALSE(instance->IsPlaying());
    }
    // These calls only have to return when there is no device to act on.
    manager.SetVolume(0.2);
    manager.SetMasterVolume(0.5);
    manager.StopAllSounds();
    manager.ReleaseChannels();
}


TEST_F(SoundManagerTest, WithoutAnyDeviceEverythingIsSilentAndHarmless)
{
    mManager.reset();
    mAudio.reset();
    // The manager made on this OfflineAudio, built with false, ends up uninitialized, while
    // opened() counts its one attempt.
    mAudio = std::make_unique<test_support::OfflineAudio>(false);
    Put("sounds/short.wav", WavFile16(1, 44100, {1, 2}));
    Zest::DSoundManager manager(&mWindow, false);
    ExpectSilentManager(manager);
    EXPECT_EQ(mAudio->opened(), 1);
}

// The SDL device on SDL's dummy driver, and on a driver that does not exist.
TEST_F(SoundManagerTest, SdlDummyDriverPlaysAndAnUnknownDriverLeavesSoundOff)
{
    mManager.reset();
    mAudio.reset();  // the SDL device again
    // Holds the environment so that restore() at the end puts SDL_AUDIODRIVER back.
    test_support::SavedEnvironment environment;
    Put("sounds/short.wav", WavFile16(1, 44100, {1, 2, 3, 4}));

    environment.set("SDL_AUDIODRIVER", "dummy");
    {
        // Under SDL's dummy driver the manager initializes and an instance plays, although nothing
        // is pulled from it here.
        Zest::DSoundManager manager(&mWindow, false);
        ASSERT_TRUE(manager.IsInitialized());
        ASSERT_TRUE(manager.LoadSound(0, "sounds/short"));
        SoundInstance* instance = manager.AcquireSoundInstance(0);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(instance->Play(true, false));
        EXPECT_TRUE(instance->IsPlaying());
    }

    // With a driver name SDL does not know, the manager behaves like the one without a device.
    environment.set("SDL_AUDIODRIVER", "no_such_driver");
    {
        Zest::DSoundManager manager(&mWindow, false);
        ExpectSilentManager(manager);
    }
    environment.restore();
}

} } // namespace
