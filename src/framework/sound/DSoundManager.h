#pragma once
// The sound effects over the process's audio device: 256 sound ids, each holding decoded samples
// shared by its instances, and 32 channels holding the instances. Without a device (no window given,
// or no audio output) the manager stays uninitialised: loads succeed without loading anything,
// instances are silent, and everything stays harmless.
//
// Sounds load from name + ".wav", ".mp3" (only with useFMOD), ".ogg" or ".au"; decoded files are kept
// as a cache file under the data folder (see SoundLoaders.cpp). Ids outside 0..255 are refused
// everywhere. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/SoundManager.h"

namespace platform {
class AudioDevice;
class SampleBuffer;
struct SampleFormat;
} // namespace platform

namespace Zest {

class DSoundInstance;

inline constexpr int SoundIdCount = 256;
inline constexpr int SoundChannelCount = 32;
// Released instances are reclaimed in bulk at most this often, in milliseconds.
inline constexpr std::uint64_t SoundReclaimInterval = 1000;
// The byte a cache file's samples are scrambled with; readers take the key the file holds.
inline constexpr std::uint8_t SoundCacheKey = 0x5B;

// The last-write time of a file on disk as a Windows FILETIME; false and 0 when it is no file on disk
// (one only in the archive, say).
bool GetSourceFileTime(const std::string& file, std::uint64_t& fileTime);

class DSoundManager : public SoundManager {
public:
    // window: null for a program without sound (no device is opened). useFMOD: MP3 files load too.
    DSoundManager(void* window, bool useFMOD);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool IsInitialized() override;
    int FindSoundId(const std::string& name) override;
    bool LoadSound(int id, const std::string& name) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    SoundInstance* AcquireSoundInstance(int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void SetCooperativeWindow(void* window, bool windowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // Loaders (id, file name with extension): true when the id holds the file's samples.
    bool ReadWavFile(int id, const std::string& file);
    bool ReadMp3File(int id, const std::string& file);
    bool ReadOggFile(int id, const std::string& file);
    bool ReadAuFile(int id, const std::string& file);
    // Writes the id's samples as the cache file of the source file; false for an empty cache name.
    bool WriteCacheFile(int id, const std::string& cacheName, const std::string& sourceName);

    static bool IsValidSoundId(int id) { return id >= 0 && id < SoundIdCount; }

    // Milliseconds for reclaiming channels: platform::now_ms unless replaced.
    void SetClock(std::function<std::uint64_t()> clock);
    double GetEffectVolume() const { return mVolume; }
    platform::AudioDevice* GetDevice() const { return mDevice; }
    // The samples of an id, null when it holds none.
    std::shared_ptr<const platform::SampleBuffer> GetSoundBuffer(int id) const;

private:
    int PickChannel();
    void ReclaimChannels();
    // The id's samples from now on, decoded from file; false (logged) for samples the mixer cannot play.
    bool SetSoundSamples(int id, const std::string& file, const platform::SampleFormat& format,
                         std::vector<std::uint8_t> bytes);

    std::shared_ptr<const platform::SampleBuffer> mSourceSounds[SoundIdCount];
    std::string mSoundNames[SoundIdCount];
    double mBaseVolumes[SoundIdCount];
    int mBasePans[SoundIdCount];
    DSoundInstance* mChannels[SoundChannelCount] = {};
    double mVolume = 1.0;
    double mMasterVolume = 1.0;
    std::uint64_t mLastReclaimTime = 0;
    platform::AudioDevice* mDevice = nullptr;  // one use of the shared device while set
    bool mUseFMOD;
    std::function<std::uint64_t()> mClock;
};

} // namespace Zest
