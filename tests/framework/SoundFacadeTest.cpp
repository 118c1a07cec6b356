// The application's sound facade: the music interface it makes and owns, samples, the effect and
// music volumes under the mute counts, and the master volume.
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

// Keeps the music volumes it is given; counts its own deletion.
class VolumeMusic : public Zest::MusicInterface {
public:
    explicit VolumeMusic(int* deleted = nullptr) : m_deleted(deleted) {}
    ~VolumeMusic() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void SetMusicVolume(double volume) override { volumes.push_back(volume); }

    std::vector<double> volumes;

private:
    int* m_deleted;
};

class SoundFacadeTest : public sound_test::SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        mApp = std::make_unique<Zest::ZestAppBase>();
        mApp->mSoundManager = mManager.release();
        mMusic = new VolumeMusic;
        mApp->mMusicInterface = mMusic;
    }

    void TearDown() override
    {
        mApp.reset();
        SoundTest::TearDown();
    }

    Zest::DSoundManager& Manager() { return static_cast<Zest::DSoundManager&>(*mApp->mSoundManager); }

    // What the sound manager and the music interface were last given.
    void ExpectVolumes(double effects, double music)
    {
        EXPECT_EQ(Manager().GetEffectVolume(), effects);
        ASSERT_FALSE(mMusic->volumes.empty());
        EXPECT_EQ(mMusic->volumes.back(), music);
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    VolumeMusic* mMusic = nullptr;  // owned by the application
};


TEST_F(SoundFacadeTest, MusicInterfaceFollowsTheSoundFlags)
{
    struct Case {
        bool noSound, useFMOD;
        const std::type_info& type;
    };
    const Case cases[] = {
        {true, false, typeid(Zest::MusicInterface)},
        {true, true, typeid(Zest::MusicInterface)},  // no sound wins
        {false, true, typeid(Zest::FModMusicInterface)},
        {false, false, typeid(Zest::BassMusicInterface)},
    };
    for (const Case& c : cases) {
        mApp->mNoSound = c.noSound;
        mApp->mUseFMOD = c.useFMOD;
        std::unique_ptr<Zest::MusicInterface> music(mApp->CreateMusicInterface(&mWindow));
        ASSERT_NE(music, nullptr);
        const Zest::MusicInterface& made = *music;
        EXPECT_EQ(typeid(made), c.type) << c.noSound << c.useFMOD;
    }
}

TEST_F(SoundFacadeTest, ApplicationDeletesItsMusicInterface)
{
    int deleted = 0;
    delete mApp->mMusicInterface;
    mApp->mMusicInterface = new VolumeMusic(&deleted);
    mApp.reset();
    EXPECT_EQ(deleted, 1);
}

TEST_F(SoundFacadeTest, VolumesStartAtEightyFivePercent)
{
    EXPECT_EQ(mApp->mMusicVolume, 0.85);
    EXPECT_EQ(mApp->mSfxVolume, 0.85);
    mApp->SetMusicVolume(0.4);
    mApp->SetSfxVolume(0.3);
    ExpectVolumes(0.3, 0.4);
}

TEST_F(SoundFacadeTest, EveryMuteMustBeUndoneBeforeSoundReturns)
{
    mApp->SetMusicVolume(0.6);
    mApp->SetSfxVolume(0.7);
    mApp->Mute(false);
    mApp->Mute(false);
    mApp->Mute(true);
    EXPECT_EQ(mApp->mMuteCount, 3);
    EXPECT_EQ(mApp->mAutoMuteCount, 1);
    ExpectVolumes(0.0, 0.0);

    // Volumes set while muted are kept for later and reach nobody now.
    mApp->SetMusicVolume(0.5);
    ExpectVolumes(0.0, 0.0);
    EXPECT_EQ(mApp->mMusicVolume, 0.5);

    mApp->Unmute(true);
    EXPECT_EQ(mApp->mAutoMuteCount, 0);
    mApp->Unmute(false);
    EXPECT_TRUE(mApp->IsMuted());
    ExpectVolumes(0.0, 0.0);
    mApp->Unmute(false);
    EXPECT_FALSE(mApp->IsMuted());
    ExpectVolumes(0.7, 0.5);
}

TEST_F(SoundFacadeTest, UnmuteAtCountZeroAppliesTheVolumesAgain)
{
    mApp->mMusicVolume = 0.25;
    mApp->mSfxVolume = 0.75;
    mApp->Unmute(true);
    EXPECT_EQ(mApp->mMuteCount, 0);
    EXPECT_EQ(mApp->mAutoMuteCount, 0);  // never below 0
    ExpectVolumes(0.75, 0.25);

    // An automatic unmute of a user's mute leaves the automatic count at 0 as well.
    mApp->Mute(false);
    mApp->Unmute(true);
    EXPECT_EQ(mApp->mMuteCount, 0);
    EXPECT_EQ(mApp->mAutoMuteCount, 0);
}

TEST_F(SoundFacadeTest, MasterVolumeIsAlsoStoredAsTheEffectVolume)
{
    mApp->SetMasterVolume(0.5);
    EXPECT_NEAR(mApp->GetMasterVolume(), 0.5, 1.0 / 65535);
    EXPECT_EQ(mApp->mSfxVolume, 0.5);
    EXPECT_EQ(Manager().GetEffectVolume(), 1.0);  // stored, not passed on

    Zest::ZestAppBase silent;
    EXPECT_EQ(silent.GetMasterVolume(), 0.0);
    silent.SetMasterVolume(0.2);
    EXPECT_EQ(silent.mSfxVolume, 0.2);
}

TEST_F(SoundFacadeTest, SamplesPlayOnceWithTheirPanAndGiveTheirChannelBack)
{
    Put("sounds/beep.wav", sound_test::WavFile16(1, 44100, {8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000}));
    ASSERT_TRUE(Manager().LoadSound(0, "sounds/beep"));
    const auto sides = [this] {
        const std::vector<std::int16_t> frames = Device().pull(16);
        bool left = false, right = false;
        for (std::size_t i = 0; i < frames.size(); i += 2) {
            left = left || frames[i] != 0;
            right = right || frames[i + 1] != 0;
        }
        return std::pair(left, right);
    };
    mApp->PlaySampleWithPan(0, -10000);
    EXPECT_EQ(sides(), std::pair(true, false));
    mApp->PlaySample(0);
    EXPECT_EQ(sides(), std::pair(true, true));
    EXPECT_EQ(sides(), std::pair(false, false));  // once, not looping

    // Both released themselves: every channel is free again.
    mNow += 2000;
    for (int i = 0; i < Zest::SoundChannelCount; ++i)
        EXPECT_NE(Manager().AcquireSoundInstance(0), nullptr) << i;

    // Unknown ids and a missing manager play nothing, harmlessly.
    mApp->PlaySample(300);
    Zest::ZestAppBase silent;
    silent.PlaySampleWithPan(0, 100);
}

} } // namespace
