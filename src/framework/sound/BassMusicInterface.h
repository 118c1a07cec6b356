#pragma once
// The default music: songs streamed from WAV, Ogg Vorbis and MP3 files and rendered from tracker
// modules by the music layer, on the process's audio device. Without a device every load fails and every operation is harmless.
#include <map>
#include <memory>

#include "framework/sound/MusicInterface.h"

namespace platform {
class MusicLayer;
}

namespace Zest {

class BassMusicInterface : public MusicInterface {
public:
    // window: null for a program without sound (no device is asked for).
    explicit BassMusicInterface(void* window);
    ~BassMusicInterface() override;

    // The type comes from the text after the last "." ("wav", "ogg" or "mp3", letter case kept); any
    // other name is taken for a module. The file is read from the archive, else from the disk; a
    // stream's is held in memory while the song exists, a module's is parsed whole and let go.
    // offset in PlayMusic and FadeInMusic: for a module the entry of its order list to start from
    // (its low 16 bits; -1 names none).
    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeInMusic(int songId, int offset, double speed, bool noLoop) override;
    // A song at volume 0 does not fade; the stop flag is set in any case.
    void FadeOutMusic(int songId, bool stopSong, double speed) override;
    void FadeOutAllMusic(bool stopSong, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsMusicPlaying(int songId) override;
    void SetMusicVolume(double volume) override;
    // Modules only (streams have no amplification): 0.5 is the module's own level, 1.0 twice it.
    void SetSongAmplification(int songId, double amplification) override;
    void UpdateFades() override;

    // The song under the id, null when there is none.
    const SongRecord* FindSong(int songId) const;
    // Null without a device.
    platform::MusicLayer* GetLayer() const { return mLayer.get(); }

private:
    SongRecord* Find(int songId);
    void ApplyVolume(const SongRecord& song);
    void StartSong(const SongRecord& song, int offset, bool noLoop);
    void StopSong(SongRecord& song);

    std::map<int, SongRecord> mSongs;
    std::unique_ptr<platform::MusicLayer> mLayer;
};

} // namespace Zest
