#pragma once
// Music as songs under integer ids. This class's own bodies are the silent music of a program without
// sound: every operation does nothing, nothing loads and nothing plays. BassMusicInterface (streams
// and modules) and FModMusicInterface (sample songs and modules) play through the music layer. Main thread.
//
// Volumes and fade speeds are fractions: a fade of speed s changes a song's volume by s at every
// UpdateFades, which the application calls once per 10 ms update step.
#include <cstdint>
#include <string>

namespace Zest {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    // False when the file cannot be loaded; an id already holding a song keeps it.
    virtual bool LoadMusic(int songId, const std::string& fileName);
    // offset: a byte position in the decoded samples, or for a module an entry of its order list; -1
    // continues where the song stands.
    virtual void PlayMusic(int songId, int offset, bool noLoop);
    virtual void StopMusic(int songId);
    virtual void PauseMusic(int songId);
    virtual void ResumeMusic(int songId);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int songId);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void FadeInMusic(int songId, int offset, double speed, bool noLoop);
    virtual void FadeOutMusic(int songId, bool stopSong, double speed);
    virtual void FadeOutAllMusic(bool stopSong, double speed);
    virtual void SetSongVolume(int songId, double volume);
    virtual void SetSongMaxVolume(int songId, double volume);
    virtual bool IsMusicPlaying(int songId);
    // The music volume 0..1 over every song.
    virtual void SetMusicVolume(double volume);
    virtual void SetSongAmplification(int songId, double amplification);
    virtual void UpdateFades();
};

// One loaded song of a playing interface.
struct SongRecord {
    // Handles of the music layer, 0 for none. Streams: the second; sample songs and modules: the first
    // (with FModMusicInterface, a module's is the second).
    std::uint32_t mFirstHandle = 0;
    std::uint32_t mSecondHandle = 0;
    double mVolume = 0.0;
    // Added to the volume at every UpdateFades; 0 when no fade runs.
    double mFadeStep = 0.0;
    // The ceiling of fades and of PlayMusic.
    double mMaxVolume = 1.0;
    bool mStopWhenFaded = false;
    // Sample songs: played looping.
    bool mLoop = false;
};

} // namespace Zest
