#pragma once
// A sound instance on a voice of the mixer, playing the shared samples of its sound id. An instance
// without a voice (no device, or none to be had) is silent, and every operation on it is harmless.
#include <cstdint>
#include <memory>

#include "framework/sound/SoundInstance.h"

namespace platform {
class AudioDevice;
class SampleBuffer;
class Voice;
} // namespace platform

namespace Zest {

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    // A null source makes a silent instance.
    DSoundInstance(DSoundManager* manager, std::shared_ptr<const platform::SampleBuffer> source);
    ~DSoundInstance() override;
    DSoundInstance(const DSoundInstance&) = delete;
    DSoundInstance& operator=(const DSoundInstance&) = delete;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // The manager's effect volume x volume x base volume, passed on as an attenuation.
    void ApplyVolume();

    // Hundredths of a decibel for a volume factor: trunc((log10(9 v + 1) - 1) x 2333), silence below
    // -2000, never above 0.
    static int AttenuationOfVolume(double volume);

    // Kept by the manager across StopAllSounds, which stops without ending auto-release.
    bool IsAutoRelease() const { return mAutoRelease; }
    void SetAutoRelease(bool autoRelease) { mAutoRelease = autoRelease; }

    // Null for a silent instance. Read it under the device's lock while the device runs.
    const platform::Voice* GetVoice() const { return mVoice; }

private:
    void ApplyPan();

    DSoundManager* mManager;
    std::shared_ptr<const platform::SampleBuffer> mSourceBuffer;
    platform::AudioDevice* mDevice = nullptr;
    platform::Voice* mVoice = nullptr;  // owned by the device's mixer
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    std::uint32_t mDefaultFrequency = 44100;
};

} // namespace Zest
