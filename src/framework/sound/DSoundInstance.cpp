#include "framework/sound/DSoundInstance.h"

#include "framework/sound/DSoundManager.h"

#include "base/Log.h"
#include "platform/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zest {

namespace {

velko::Logger s_log_error("Zest.Sound", velko::Logger::error_flag);

constexpr double SemitoneRatio = 1.0594630943592953;

} // namespace

DSoundInstance::DSoundInstance(DSoundManager* manager, std::shared_ptr<const platform::SampleBuffer> source)
    : mManager(manager), mSourceBuffer(std::move(source))
{
    platform::AudioDevice* device = manager->GetDevice();
    if (mSourceBuffer && device != nullptr) {
        platform::AudioDeviceLock lock(device);
        mVoice = device->mixer().create_voice(mSourceBuffer);
        if (mVoice != nullptr) {
            mDevice = device;
            mDefaultFrequency = mVoice->frequency();
        }
    }
    // The game cannot do without the instance, but it can do without its sound.
    if (mSourceBuffer && device != nullptr && mVoice == nullptr)
        s_log_error << "no voice left in the mixer: the sound instance stays silent" << std::endl;
    ApplyVolume();
}

DSoundInstance::~DSoundInstance()
{
    if (mVoice != nullptr) {
        platform::AudioDeviceLock lock(mDevice);
        mDevice->mixer().destroy_voice(mVoice);
    }
}

void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

int DSoundInstance::AttenuationOfVolume(double volume)
{
    const double attenuation = std::trunc((std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0);
    // A volume of -1/9 or less has no logarithm: silence too. The mixer never amplifies.
    if (!(attenuation >= -2000.0))
        return platform::attenuation_silence;
    return static_cast<int>(std::min(attenuation, 0.0));
}

void DSoundInstance::ApplyVolume()
{
    if (mVoice == nullptr)
        return;
    const int attenuation = AttenuationOfVolume(mManager->GetEffectVolume() * mVolume * mBaseVolume);
    platform::AudioDeviceLock lock(mDevice);
    mVoice->set_attenuation(attenuation);
}

void DSoundInstance::ApplyPan()
{
    if (mVoice == nullptr)
        return;
    // In 64 bits: two pans out of range must not overflow before the mixer clamps their sum.
    const auto pan = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{mBasePan} + mPan, platform::pan_left,
                                                               platform::pan_right));
    platform::AudioDeviceLock lock(mDevice);
    mVoice->set_pan(pan);
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    ApplyPan();
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    ApplyPan();
}

void DSoundInstance::AdjustPitch(double semitones)
{
    if (mVoice == nullptr)
        return;
    // A pitch that is not a number leaves the sound's own rate (a NaN frequency has no integer).
    const double frequency =
        std::isnan(semitones) ? double(mDefaultFrequency) : std::pow(SemitoneRatio, semitones) * mDefaultFrequency;
    const double clamped = std::clamp(frequency, double(platform::sample_rate_min), double(platform::sample_rate_max));
    platform::AudioDeviceLock lock(mDevice);
    mVoice->set_frequency(static_cast<std::uint32_t>(clamped));
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    Stop();
    // Also for a silent instance: one that was played and auto-releases gives its channel back.
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (mVoice == nullptr)
        return false;
    platform::AudioDeviceLock lock(mDevice);
    mVoice->play(looping);
    return true;
}

void DSoundInstance::Stop()
{
    mAutoRelease = false;
    if (mVoice == nullptr)
        return;
    platform::AudioDeviceLock lock(mDevice);
    mVoice->stop();
    mVoice->set_position(0);
}

bool DSoundInstance::IsPlaying()
{
    if (!mHasPlayed || mVoice == nullptr)
        return false;
    platform::AudioDeviceLock lock(mDevice);
    return mVoice->playing();
}

bool DSoundInstance::IsReleased()
{
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

double DSoundInstance::GetVolume()
{
    return mVolume;
}

} // namespace Zest
