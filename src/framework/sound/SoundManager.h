#pragma once
// The sound effects as the application, the resource manager and the sound player see them: sounds
// loaded into ids 0..255 and played through instances on 32 channels. DSoundManager implements it.
#include <string>

namespace Zest {

class SoundInstance;

class SoundManager {
public:
    virtual ~SoundManager() = default;

    virtual bool IsInitialized() = 0;
    // The id holding the sound of that name, else the sound loaded into the highest free id; -1 when
    // that fails or no id is free.
    virtual int FindSoundId(const std::string& name) = 0;
    // name: a path without extension, relative to the working folder or absolute.
    virtual bool LoadSound(int id, const std::string& name) = 0;
    virtual void ReleaseSound(int id) = 0;
    // The effect volume 0..1 over every instance.
    virtual void SetVolume(double volume) = 0;
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    // Owned by the manager; the caller releases it when done. Null when no channel is free or the
    // id holds no sound.
    virtual SoundInstance* AcquireSoundInstance(int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    // The gain over the whole output, music included: 0..1.
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void SetCooperativeWindow(void* window, bool windowed) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};

} // namespace Zest
