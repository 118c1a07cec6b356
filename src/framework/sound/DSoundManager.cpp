/*
 * Keeps the sound effects: each of the 256 ids holds shared decoded samples, a name, a base volume
 * and a base pan, and each of the 32 channel slots owns at most one DSoundInstance.
 * AcquireSoundInstance takes a slot from PickChannel, creates an instance over the id's samples
 * and seeds it with the id's base pan and volume. Released instances are deleted when PickChannel
 * meets them or in a bulk reclaim timed by mClock. The device is acquired in the constructor only
 * when a window is given, and given back in the destructor after the channels and sounds are gone.
 */
#include "framework/sound/DSoundManager.h"

#include "framework/sound/AudioDeviceBinding.h"
#include "framework/sound/DSoundInstance.h"

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zest {

DSoundManager::DSoundManager(void* window, bool useFMOD) : mUseFMOD(useFMOD), mClock(platform::now_ms)
{
    // The header leaves these arrays uninitialised, so every id starts at full base volume and
    // centre pan here.
    std::fill(std::begin(mBaseVolumes), std::end(mBaseVolumes), 1.0);
    std::fill(std::begin(mBasePans), std::end(mBasePans), 0);
    // Without a window the program runs without sound: no device is asked for.
    if (window != nullptr)
        mDevice = AcquireAudioDevice();
}

DSoundManager::~DSoundManager()
{
    // Channels go first, so each instance is destroyed while the device is still acquired.
    ReleaseChannels();
    ReleaseSounds();
    if (mDevice != nullptr)
        ReleaseAudioDevice();
}

bool DSoundManager::IsInitialized()
{
    return mDevice != nullptr;
}

void DSoundManager::SetClock(std::function<std::uint64_t()> clock)
{
    // An empty function falls back to platform::now_ms, so PickChannel can always call mClock.
    mClock = clock ? std::move(clock) : std::function<std::uint64_t()>(platform::now_ms);
}

std::shared_ptr<const platform::SampleBuffer> DSoundManager::GetSoundBuffer(int id) const
{
    return IsValidSoundId(id) ? mSourceSounds[id] : nullptr;
}

int DSoundManager::FindSoundId(const std::string& name)
{
    // A name already loaded gives back its id without loading again.
    for (int id = 0; id < SoundIdCount; ++id)
        if (mSoundNames[id] == name)
            return id;
    // New names fill free ids from the top down (255, 254, …), while GetFreeSoundId hands them out
    // from 0 up; a failed load gives -1 without trying another id.
    for (int id = SoundIdCount - 1; id >= 0; --id)
        if (!mSourceSounds[id])
            return LoadSound(id, name) ? id : -1;
    return -1;
}

void DSoundManager::ReleaseSound(int id)
{
    if (!IsValidSoundId(id) || !mSourceSounds[id])
        return;
    // Instances still playing keep their own reference to the samples.
    mSourceSounds[id].reset();
    // Clearing the name stops FindSoundId from matching this id.
    mSoundNames[id].clear();
}

void DSoundManager::ReleaseSounds()
{
    // Only the samples go; names, base volumes and base pans stay as they are.
    for (auto& sound : mSourceSounds)
        sound.reset();
}

void DSoundManager::ReleaseChannels()
{
    for (DSoundInstance*& channel : mChannels) {
        // The slots own their instances, so deleting here ends every instance at once.
        delete channel;
        channel = nullptr;
    }
}

void DSoundManager::SetVolume(double volume)
{
    mVolume = volume;
    // Live instances recompute their attenuation from the new effect volume at once.
    for (DSoundInstance* channel : mChannels)
        if (channel != nullptr)
            channel->ApplyVolume();
}

bool DSoundManager::SetBaseVolume(int id, double volume)
{
    if (!IsValidSoundId(id))
        return false;
    // Only instances acquired afterwards take this; existing ones keep what they were given.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!IsValidSoundId(id))
        return false;
    mBasePans[id] = pan;
    return true;
}

void DSoundManager::ReclaimChannels()
{
    for (DSoundInstance*& channel : mChannels) {
        if (channel != nullptr && channel->IsReleased()) {
            delete channel;
            channel = nullptr;
        }
    }
}

int DSoundManager::PickChannel()
{
    const std::uint64_t now = mClock();
    // Unsigned milliseconds: with the last reclaim at 1200 and now 2500, 1300 > 1000 and a bulk
    // reclaim runs.
    if (now - mLastReclaimTime > SoundReclaimInterval) {
        ReclaimChannels();
        mLastReclaimTime = now;
    }
    // The lowest empty slot wins; a released instance met first is deleted and its slot reused, so
    // a slot can be found between bulk reclaims.
    for (int i = 0; i < SoundChannelCount; ++i) {
        if (mChannels[i] == nullptr)
            return i;
        if (mChannels[i]->IsReleased()) {
            delete mChannels[i];
            mChannels[i] = nullptr;
            return i;
        }
    }
    // Channels are never stolen from unreleased instances.
    return -1;
}

SoundInstance* DSoundManager::AcquireSoundInstance(int id)
{
    if (!IsValidSoundId(id))
        return nullptr;
    const int channel = PickChannel();
    // -1 means all 32 slots hold unreleased instances, so nothing is acquired.
    if (channel < 0)
        return nullptr;
    DSoundInstance* instance = nullptr;
    if (mDevice != nullptr) {
        // With a device, an id holding no samples gives null and leaves the picked slot empty.
        if (!mSourceSounds[id])
            return nullptr;
        instance = new DSoundInstance(this, mSourceSounds[id]);
    } else {
        // Callers work unchanged without sound.
        instance = new DSoundInstance(this, nullptr);
    }
    // The slot now owns the instance; the caller gets a pointer it must not delete.
    mChannels[channel] = instance;
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    return instance;
}

double DSoundManager::GetMasterVolume()
{
    return mMasterVolume;
}

void DSoundManager::SetMasterVolume(double volume)
{
    // Kept at the 16-bit steps of a system mixer's volume control; the system's mixer itself is
    // shared with other programs and never touched.
    mMasterVolume = std::trunc(std::clamp(volume, 0.0, 1.0) * 65535.0) / 65535.0;
    // Example: 0.5 becomes trunc(32767.5) / 65535 = 32767 / 65535 ≈ 0.499992. Without a device the
    // value is still kept for GetMasterVolume; with one, the mixer's gain is changed under the
    // device's lock.
    if (mDevice != nullptr) {
        platform::AudioDeviceLock lock(mDevice);
        mDevice->mixer().set_master_gain(mMasterVolume);
    }
}

void DSoundManager::SetCooperativeWindow(void*, bool)
{
    // The audio device does not depend on a window.
}

void DSoundManager::StopAllSounds()
{
    for (DSoundInstance* channel : mChannels) {
        if (channel == nullptr)
            continue;
        // Stopping clears auto-release; such instances must still be reclaimed afterwards.
        const bool autoRelease = channel->IsAutoRelease();
        channel->Stop();
        channel->SetAutoRelease(autoRelease);
    }
}

int DSoundManager::GetFreeSoundId()
{
    // The lowest id holding no samples, or -1 when all 256 hold some.
    for (int id = 0; id < SoundIdCount; ++id)
        if (!mSourceSounds[id])
            return id;
    return -1;
}

int DSoundManager::GetNumSounds()
{
    // Ids holding samples are counted; names and base values play no part.
    return static_cast<int>(std::count_if(std::begin(mSourceSounds), std::end(mSourceSounds),
                                          [](const auto& sound) { return sound != nullptr; }));
}

} // namespace Zest
