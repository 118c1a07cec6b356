#include "framework/sound/BassMusicInterface.h"

#include "framework/sound/MusicSupport.h"

#include "platform/MusicLayer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Zest {

namespace {

// The file's type by the text after the last "."; false for anything else, letter case included.
bool StreamTypeOf(const std::string& file, platform::MusicType& type)
{
    const std::size_t dot = file.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    if (extension == "wav")
        type = platform::MusicType::wav;
    else if (extension == "ogg")
        type = platform::MusicType::ogg;
    else if (extension == "mp3")
        type = platform::MusicType::mp3;
    else
        return false;
    return true;
}

} // namespace

BassMusicInterface::BassMusicInterface(void* window) : mLayer(StartMusicLayer(window, "BassMusicInterface")) {}

BassMusicInterface::~BassMusicInterface()
{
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
    mLayer->set_volume(song.mSecondHandle, LayerVolume(song.mVolume));
}

void BassMusicInterface::StopSong(SongRecord& song)
{
    song.mVolume = 0.0;
    mLayer->stop(song.mSecondHandle);
}

// offset -1 goes on from where the song stands; 0 and more start there, in bytes.
void BassMusicInterface::StartSong(const SongRecord& song, int offset, bool noLoop)
{
    mLayer->set_looping(song.mSecondHandle, !noLoop);
    mLayer->play(song.mSecondHandle, offset != -1);
    if (offset >= 1)
        mLayer->set_position(song.mSecondHandle, static_cast<std::uint64_t>(offset));
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    if (!mLayer)
        return false;
    platform::MusicType type;
    if (!StreamTypeOf(fileName, type))
        return MusicLoadFailed(fileName, "modules are not played");
    std::vector<std::uint8_t> bytes;
    if (!ReadMusicFile(fileName, bytes))
        return MusicLoadFailed(fileName, "cannot be read");
    std::string problem;
    const platform::MusicHandle stream = mLayer->create_stream(std::move(bytes), type, problem);
    if (stream == 0)
        return MusicLoadFailed(fileName, problem);
    SongRecord song;
    song.mSecondHandle = stream;
    // An id already holding a song keeps it; the new stream is not needed.
    if (!mSongs.emplace(songId, song).second)
        mLayer->free_stream(stream);
    return true;
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    song->mVolume = song->mMaxVolume;
    song->mFadeStep = 0.0;
    ApplyVolume(*song);
    mLayer->stop(song->mSecondHandle);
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
        mLayer->pause(song->mSecondHandle);
}

void BassMusicInterface::ResumeMusic(int songId)
{
    if (SongRecord* song = Find(songId))
        mLayer->play(song->mSecondHandle, false);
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
    mLayer->free_stream(song->mSecondHandle);
    mSongs.erase(songId);
}

void BassMusicInterface::UnloadAllMusic()
{
    StopAllMusic();
    for (auto& [id, song] : mSongs)
        mLayer->free_stream(song.mSecondHandle);
    mSongs.clear();
}

void BassMusicInterface::PauseAllMusic()
{
    for (auto& [id, song] : mSongs)
        if (mLayer->state(song.mSecondHandle) == platform::music_playing)
            mLayer->pause(song.mSecondHandle);
}

void BassMusicInterface::ResumeAllMusic()
{
    for (auto& [id, song] : mSongs)
        if (mLayer->state(song.mSecondHandle) == platform::music_paused)
            mLayer->play(song.mSecondHandle, false);
}

void BassMusicInterface::FadeInMusic(int songId, int offset, double speed, bool noLoop)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    song->mFadeStep = speed;
    mLayer->stop(song->mSecondHandle);
    // From the volume it has: 0 after loading or stopping.
    ApplyVolume(*song);
    StartSong(*song, offset, noLoop);
}

void BassMusicInterface::FadeOutMusic(int songId, bool stopSong, double speed)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    if (song->mVolume != 0.0)
        song->mFadeStep = -speed;
    song->mStopWhenFaded = stopSong;
}

void BassMusicInterface::FadeOutAllMusic(bool stopSong, double speed)
{
    for (auto& [id, song] : mSongs) {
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
    song->mVolume = std::min(song->mVolume, volume);
    ApplyVolume(*song);
}

bool BassMusicInterface::IsMusicPlaying(int songId)
{
    const SongRecord* song = Find(songId);
    return song != nullptr && mLayer->state(song->mSecondHandle) == platform::music_playing;
}

void BassMusicInterface::SetMusicVolume(double volume)
{
    if (mLayer)
        mLayer->set_global_volume(LayerVolume(volume));
}

void BassMusicInterface::SetSongAmplification(int, double) {}

void BassMusicInterface::UpdateFades()
{
    UpdateSongFades(
        mSongs, [this](int, SongRecord& song) { mLayer->stop(song.mSecondHandle); },
        [this](int, const SongRecord& song) { ApplyVolume(song); });
}

} // namespace Zest
