#pragma once
// What the playing music interfaces share: the music layer on the process's audio device, and the
// fades run at every update step. Main thread.
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/sound/MusicInterface.h"
#include "platform/MusicLayer.h"

namespace Zest {

// A layer on the shared device (one use of it), or null: without a window, or when no device opens.
// A layer that cannot start says so once, in the log; the program plays on silent.
std::unique_ptr<platform::MusicLayer> StartMusicLayer(void* window, const char* interfaceName);
// Ends the layer and its use of the device.
void StopMusicLayer(std::unique_ptr<platform::MusicLayer>& layer);

// The whole file, from the archive first, else from the disk; false when it cannot be read.
bool ReadMusicFile(const std::string& file, std::vector<std::uint8_t>& bytes);

// Logs why a file gives no song.
bool MusicLoadFailed(const std::string& file, const std::string& problem);

// The volume as the layer takes it: hundredths, cut toward zero.
int LayerVolume(double volume);

// The song under the id, null when there is none.
template <class Songs>
auto FindSongIn(Songs& songs, int songId) -> decltype(&songs.begin()->second)
{
    const auto found = songs.find(songId);
    return found == songs.end() ? nullptr : &found->second;
}

// Every song with a fade moves by its step; a fade-in ends at the maximum, a fade-out at 0, where
// the song stops when asked (stop(id, song)); then the volume is applied (apply(id, song)).
template <class Stop, class Apply>
void UpdateSongFades(std::map<int, SongRecord>& songs, Stop stop, Apply apply)
{
    for (auto& [id, song] : songs) {
        if (song.mFadeStep == 0.0)
            continue;
        song.mVolume += song.mFadeStep;
        if (song.mVolume > song.mMaxVolume) {
            song.mVolume = song.mMaxVolume;
            song.mFadeStep = 0.0;
        } else if (song.mVolume < 0.0) {
            song.mVolume = 0.0;
            song.mFadeStep = 0.0;
            if (song.mStopWhenFaded)
                stop(id, song);
        }
        apply(id, song);
    }
}

} // namespace Zest
