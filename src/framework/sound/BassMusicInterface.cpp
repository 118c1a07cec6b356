/*
 * Plays songs through the music layer, keyed by the caller's song id. Each song record holds one
 * layer handle: the first slot for a tracker module, the second for a stream. The private helpers
 * pick that handle and start, stop and set the volume of a song, and the public calls combine
 * them. Fades are only set up here; UpdateFades has to be called repeatedly to carry them out.
 */
#include "framework/sound/BassMusicInterface.h"

#include "framework/sound/MusicSupport.h"

#include "platform/MusicLayer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Zest {

namespace {

// The file's type by the text after the last "."; a module for anything else, letter case included.
platform::MusicType MusicTypeOf(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    // "x.tar.ogg" gives "ogg"; "song.WAV" and a name without a dot fall through to a module.
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    if (extension == "wav")
        return platform::MusicType::wav;
    if (extension == "ogg")
        return platform::MusicType::ogg;
    if (extension == "mp3")
        return platform::MusicType::mp3;
    return platform::MusicType::module;
}

// A module song plays through its first handle, a stream through its second.
platform::MusicHandle HandleOf(const SongRecord& song)
{
    return song.mFirstHandle != 0 ? song.mFirstHandle : song.mSecondHandle;
}

bool IsModule(const SongRecord& song)
{
    return song.mFirstHandle != 0;
}

// The order a module starts from: the low 16 bits of the offset (so -1 names no order).
int OrderOf(int offset)
{
    // An offset of 0x00010003 gives order 3; -1 gives 0xFFFF.
    return offset & 0xFFFF;
}

} // namespace

BassMusicInterface::BassMusicInterface(void* window) : mLayer(StartMusicLayer(window, "BassMusicInterface")) {}

BassMusicInterface::~BassMusicInterface()
{
    // Every stream is freed while the layer still exists; only then is the layer stopped.
    UnloadAllMusic();
    StopMusicLayer(mLayer);
}

SongRecord* BassMusicInterface::Find(int songId)
{
    return FindSongIn(mSongs, songId);
}

const SongRecord* BassMusicInterface::FindSong(int songId) const
{
    return FindSongIn(mSongs, songId);
}

void BassMusicInterface::ApplyVolume(const SongRecord& song)
{
    mLayer->set_volume(HandleOf(song), LayerVolume(song.mVolume));
}

void BassMusicInterface::StopSong(SongRecord& song)
{
    // The volume drops to 0 so that a later FadeInMusic starts from silence.
    song.mVolume = 0.0;
    mLayer->stop(HandleOf(song));
}

// A stream: offset -1 goes on from where the song stands; 0 and more start there, in bytes. A module
// starts at the order the offset names, or, when it names none, goes on from where it stands.
void BassMusicInterface::StartSong(const SongRecord& song, int offset, bool noLoop)
{
    const platform::MusicHandle handle = HandleOf(song);
    if (IsModule(song)) {
        mLayer->set_order(handle, OrderOf(offset));
        mLayer->set_looping(handle, !noLoop);
        mLayer->play(handle, false);
        return;
    }
    mLayer->set_looping(handle, !noLoop);
    // The second argument starts the song over: offset 0 plays from the beginning, -1 goes on from
    // where it stands, and an offset of 1 or more moves to that byte after the start.
    mLayer->play(handle, offset != -1);
    if (offset >= 1)
        mLayer->set_position(handle, static_cast<std::uint64_t>(offset));
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    // Without a layer no song is ever stored, so the song methods find nothing and never reach the
    // layer.
    if (!mLayer)
        return false;
    const platform::MusicType type = MusicTypeOf(fileName);
    std::vector<std::uint8_t> bytes;
    if (!ReadMusicFile(fileName, bytes))
        return MusicLoadFailed(fileName, "cannot be read");
    std::string problem;
    const platform::MusicHandle handle = mLayer->create_stream(std::move(bytes), type, problem);
    if (handle == 0)
        return MusicLoadFailed(fileName, problem);
    SongRecord song;
    (type == platform::MusicType::module ? song.mFirstHandle : song.mSecondHandle) = handle;
    // An id already holding a song keeps it; the new one is not needed.
    if (!mSongs.emplace(songId, song).second)
        mLayer->free_stream(handle);
    return true;
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // A fade under way is cancelled and the song jumps to its ceiling before it restarts.
    song->mVolume = song->mMaxVolume;
    song->mFadeStep = 0.0;
    ApplyVolume(*song);
    mLayer->stop(HandleOf(*song));
    StartSong(*song, offset, noLoop);
}

void BassMusicInterface::StopMusic(int songId)
{
    if (SongRecord* song = Find(songId))
        StopSong(*song);
}

void BassMusicInterface::PauseMusic(int songId)
{
    if (SongRecord* song = Find(songId))
        mLayer->pause(HandleOf(*song));
}

void BassMusicInterface::ResumeMusic(int songId)
{
    if (SongRecord* song = Find(songId))
        mLayer->play(HandleOf(*song), false);
}

void BassMusicInterface::StopAllMusic()
{
    for (auto& [id, song] : mSongs)
        StopSong(song);
}

void BassMusicInterface::UnloadMusic(int songId)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    StopSong(*song);
    mLayer->free_stream(HandleOf(*song));
    // Erased by id last, because the record the pointer refers to is gone after this.
    mSongs.erase(songId);
}

void BassMusicInterface::UnloadAllMusic()
{
    StopAllMusic();
    for (auto& [id, song] : mSongs)
        mLayer->free_stream(HandleOf(song));
    mSongs.clear();
}

void BassMusicInterface::PauseAllMusic()
{
    // Only playing songs are paused, so ResumeAllMusic leaves stopped songs stopped.
    for (auto& [id, song] : mSongs)
        if (mLayer->state(HandleOf(song)) == platform::music_playing)
            mLayer->pause(HandleOf(song));
}

void BassMusicInterface::ResumeAllMusic()
{
    for (auto& [id, song] : mSongs)
        if (mLayer->state(HandleOf(song)) == platform::music_paused)
            mLayer->play(HandleOf(song), false);
}

void BassMusicInterface::FadeInMusic(int songId, int offset, double speed, bool noLoop)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // A positive step raises the volume on later UpdateFades calls.
    song->mFadeStep = speed;
    mLayer->stop(HandleOf(*song));
    // From the volume it has: 0 after loading or stopping.
    ApplyVolume(*song);
    // A module without an offset starts again from its beginning, as it was last set to loop.
    if (IsModule(*song) && offset == -1)
        mLayer->play(HandleOf(*song), true);
    else
        StartSong(*song, offset, noLoop);
}

void BassMusicInterface::FadeOutMusic(int songId, bool stopSong, double speed)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // The step stays as it was for a silent song, but the stop flag set below still applies.
    if (song->mVolume != 0.0)
        song->mFadeStep = -speed;
    song->mStopWhenFaded = stopSong;
}

void BassMusicInterface::FadeOutAllMusic(bool stopSong, double speed)
{
    for (auto& [id, song] : mSongs) {
        // Unlike FadeOutMusic, this sets a step even on songs already at volume 0.
        song.mFadeStep = -speed;
        song.mStopWhenFaded = stopSong;
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    song->mVolume = volume;
    ApplyVolume(*song);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double volume)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    song->mMaxVolume = volume;
    // The ceiling caps the current volume but never raises it: volume 0.8 under a new ceiling of
    // 0.5 becomes 0.5, and 0.3 stays 0.3.
    song->mVolume = std::min(song->mVolume, volume);
    ApplyVolume(*song);
}

bool BassMusicInterface::IsMusicPlaying(int songId)
{
    const SongRecord* song = Find(songId);
    return song != nullptr && mLayer->state(HandleOf(*song)) == platform::music_playing;
}

void BassMusicInterface::SetMusicVolume(double volume)
{
    if (mLayer)
        mLayer->set_global_volume(LayerVolume(volume));
}

void BassMusicInterface::SetSongAmplification(int songId, double amplification)
{
    const SongRecord* song = Find(songId);
    // A stream's handle sits in the second slot, so it is passed over here.
    if (song != nullptr && IsModule(*song))
        mLayer->set_amplification(song->mFirstHandle, LayerVolume(amplification));
}

void BassMusicInterface::UpdateFades()
{
    // The shared fade loop gets two actions bound to this layer: stopping a song's handle and
    // applying its current volume.
    UpdateSongFades(
        mSongs, [this](int, SongRecord& song) { mLayer->stop(HandleOf(song)); },
        [this](int, const SongRecord& song) { ApplyVolume(song); });
}

} // namespace Zest
