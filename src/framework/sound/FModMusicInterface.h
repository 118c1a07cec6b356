#pragma once
// The alternative music: tracker modules rendered by the music layer, and sample songs decoded whole
// by it, each playing on the layer's channel numbered by its song id, with a looped form made of an
// intro and a loop part. Decoded samples are kept as plain WAVE files under the data folder's
// "cached\".
// Without a device every load fails and every operation is harmless.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/sound/MusicInterface.h"

namespace platform {
class MusicLayer;
}

namespace Zest {

class FModMusicInterface : public MusicInterface {
public:
    // window: null for a program without sound (no device is asked for).
    explicit FModMusicInterface(void* window);
    ~FModMusicInterface() override;

    // A module, read from the disk (never from the archive) whatever its name; false, with a log line
    // naming the file, when it is none. offset in PlayMusic and FadeInMusic: the entry of its order
    // list to start from.
    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeInMusic(int songId, int offset, double speed, bool noLoop) override;
    // Fades whatever the volume.
    void FadeOutMusic(int songId, bool stopSong, double speed) override;
    // Only the song with the lowest id fades.
    void FadeOutAllMusic(bool stopSong, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    // Modules only: sample songs are never reported playing.
    bool IsMusicPlaying(int songId) override;
    void SetMusicVolume(double volume) override;
    void UpdateFades() override;

    // introName, loopName, name: without extension. The looped song plays the intro once, then the
    // loop part over and over; both parts need the same rate and channels.
    virtual bool LoadLoopedSampleSong(int songId, const std::string& introName, const std::string& loopName,
                                      bool loop);
    virtual bool LoadSampleSong(int songId, const std::string& name, bool loop);

    // A sample of the layer: the cache file of the name, else name + ".ogg" decoded (and then cached);
    // 0 when neither loads.
    std::uint32_t LoadCachedSample(const std::string& name);

    // The song under the id, null when there is none.
    const SongRecord* FindSong(int songId) const;
    // Null without a device.
    platform::MusicLayer* GetLayer() const { return mLayer.get(); }

private:
    SongRecord* Find(int songId);
    // Under the id, unless it holds one already; false for no sample.
    bool AddSampleSong(int songId, std::uint32_t sample, bool loop);
    void ApplyVolume(int songId, const SongRecord& song);
    void StopSong(int songId, SongRecord& song);

    std::map<int, SongRecord> mSongs;
    std::unique_ptr<platform::MusicLayer> mLayer;
    double mMusicVolume = 1.0;
    int mModuleVolumeScale = 100;
    int mSampleVolumeScale = 100;
};

} // namespace Zest
