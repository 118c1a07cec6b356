/*
 * Plays tracker modules and sample songs through one music layer, keeping each loaded song as a
 * SongRecord in a map by id. A module holds its layer stream in mSecondHandle; a sample song holds
 * its layer sample in mFirstHandle and plays on the layer channel numbered by its song id, so
 * every operation branches on which handle is set. Sample songs are decoded from Ogg once and kept
 * as WAVE files under the data folder, and a looped song is built by joining an intro sample and a
 * loop sample. Fades only set a step; UpdateFades moves volumes through UpdateSongFades, given how
 * to stop a song and apply its volume.
 */
#include "framework/sound/FModMusicInterface.h"

#include "framework/app/AppDataFolders.h"
#include "framework/app/PathUtils.h"
#include "framework/sound/MusicSupport.h"

#include "base/Encoding.h"
#include "base/SafeSave.h"
#include "platform/FileSystem.h"
#include "platform/MusicLayer.h"
#include "platform/WavFormat.h"

#include <utility>
#include <vector>

namespace Zest {

namespace {

// A file on disk, read whole: sample songs never come from the archive.
bool ReadDiskFile(const std::string& file, std::vector<std::uint8_t>& bytes)
{
    // Cleared first, so a false return always leaves bytes empty.
    bytes.clear();
    int error = 0;
    // The name is converted with velko::cp1251_to_utf8 before it reaches the file system.
    const platform::fs::Handle handle = platform::fs::open(velko::cp1251_to_utf8(file), {}, error);
    if (handle == platform::fs::invalid_handle)
        return false;
    const std::int64_t size = platform::fs::size(handle, error);
    // A negative size counts as a failed read.
    bool read = size >= 0;
    if (read) {
        bytes.resize(static_cast<std::size_t>(size));
        // A short read counts as failure too; the handle is closed below either way.
        read = platform::fs::read(handle, bytes.data(), bytes.size(), error) == size;
    }
    platform::fs::close(handle, error);
    if (!read)
        bytes.clear();
    return read;
}

} // namespace

FModMusicInterface::FModMusicInterface(void* window) : mLayer(StartMusicLayer(window, "FModMusicInterface")) {}

FModMusicInterface::~FModMusicInterface()
{
    // The layer goes with every sample and channel.
    StopMusicLayer(mLayer);
}

SongRecord* FModMusicInterface::Find(int songId)
{
    return FindSongIn(mSongs, songId);
}

const SongRecord* FModMusicInterface::FindSong(int songId) const
{
    return FindSongIn(mSongs, songId);
}

void FModMusicInterface::ApplyVolume(int songId, const SongRecord& song)
{
    // A module's volume is the song volume x module scale x music volume / 100, e.g. 0.5 x 100 x
    // 0.8 / 100 = 0.4, which LayerVolume turns into 40; a sample song sets the volume of its
    // channel, numbered by its id.
    if (song.mSecondHandle != 0)
        mLayer->set_volume(song.mSecondHandle, LayerVolume(song.mVolume * mModuleVolumeScale * mMusicVolume / 100.0));
    else if (song.mFirstHandle != 0)
        mLayer->set_channel_volume(songId, LayerVolume(mMusicVolume * song.mVolume * mSampleVolumeScale / 100.0));
}

void FModMusicInterface::StopSong(int songId, SongRecord& song)
{
    // The volume is zeroed as the song stops; PlayMusic sets it back to mMaxVolume.
    song.mVolume = 0.0;
    if (song.mSecondHandle != 0)
        mLayer->stop(song.mSecondHandle);
    else if (song.mFirstHandle != 0)
        mLayer->stop_channel(songId);
}

// Modules are opened from the disk, whatever their name: never from the archive.
bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    if (!mLayer)
        return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadDiskFile(fileName, bytes))
        return MusicLoadFailed(fileName, "cannot be read");
    std::string problem;
    // The bytes move into the stream; a 0 handle is failure, logged with the layer's own problem
    // text.
    const platform::MusicHandle module = mLayer->create_stream(std::move(bytes), platform::MusicType::module, problem);
    if (module == 0)
        return MusicLoadFailed(fileName, problem);
    SongRecord song;
    song.mSecondHandle = module;
    // An id already holding a song keeps it.
    if (!mSongs.emplace(songId, song).second)
        mLayer->free_stream(module);
    // True even when the id already held a song and the new module was freed.
    return true;
}

std::uint32_t FModMusicInterface::LoadCachedSample(const std::string& name)
{
    if (!mLayer)
        return 0;
    // Keyed by the bare file name, without a check of the source: no data folder, no cache.
    std::string cacheName;
    const std::string dataFolder = GetAppDataFolder();
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!dataFolder.empty()) {
        // The cache file is the data folder's "cached\" + GetFileName(name, true) + ".wav"; its
        // folders are made first so the save below can write there.
        cacheName = dataFolder + "cached\\" + GetFileName(name, true) + ".wav";
        MakeDirectories(GetFileDir(cacheName));
        if (ReadDiskFile(cacheName, bytes)) {
            if (auto samples = platform::decode_music(bytes, platform::MusicType::wav, problem))
                return mLayer->create_sample(std::move(samples));
            // A cache file that does not decode is logged, then the Ogg is decoded and the cache
            // written again.
            MusicLoadFailed(cacheName, problem);
        }
    }
    // Read from the disk, never the archive.
    const std::string source = name + ".ogg";
    if (!ReadDiskFile(source, bytes))
        return 0;
    auto samples = platform::decode_music(bytes, platform::MusicType::ogg, problem);
    if (!samples)
        return MusicLoadFailed(source, problem);
    if (!cacheName.empty()) {
        std::string out;
        // A WAVE header sized for the decoded bytes, then those bytes, so the next call reads them
        // back as the cache.
        platform::append_wav_header(out, samples->format(), samples->bytes().size());
        platform::append_wav_data(out, samples->bytes());
        // A failed write is logged by the save and costs a decoding next time.
        velko::save_file(cacheName, out);
    }
    // The caller holds the returned sample and frees it on failure.
    return mLayer->create_sample(std::move(samples));
}

bool FModMusicInterface::LoadSampleSong(int songId, const std::string& name, bool loop)
{
    return AddSampleSong(songId, LoadCachedSample(name), loop);
}

bool FModMusicInterface::AddSampleSong(int songId, std::uint32_t sample, bool loop)
{
    // 0 from LoadCachedSample means nothing was loaded.
    if (sample == 0)
        return false;
    SongRecord song;
    song.mFirstHandle = sample;
    song.mLoop = loop;
    // An id already holding a song keeps it.
    if (!mSongs.emplace(songId, song).second)
        mLayer->free_sample(sample);
    return true;
}

bool FModMusicInterface::LoadLoopedSampleSong(int songId, const std::string& introName, const std::string& loopName,
                                              bool loop)
{
    if (!mLayer)
        return false;
    const std::uint32_t intro = LoadCachedSample(introName);
    const std::uint32_t part = LoadCachedSample(loopName);
    const auto introSamples = intro != 0 ? mLayer->sample(intro) : nullptr;
    const auto partSamples = part != 0 ? mLayer->sample(part) : nullptr;
    std::uint32_t whole = 0;
    // When either part failed to load, whole stays 0 and AddSampleSong returns false.
    if (introSamples && partSamples) {
        if (introSamples->format() == partSamples->format()) {
            // The joined sample is the intro's bytes followed by the loop part's; the loop points
            // are given as the intro's frame count and the part's frame count.
            std::vector<std::uint8_t> bytes(introSamples->bytes());
            bytes.insert(bytes.end(), partSamples->bytes().begin(), partSamples->bytes().end());
            whole = mLayer->create_sample(platform::SampleBuffer::create(introSamples->format(), std::move(bytes)));
            mLayer->set_loop_points(whole, introSamples->frames(), partSamples->frames());
        } else {
            MusicLoadFailed(loopName, "its rate or channels differ from " + introName);
        }
    }
    // Both part samples are freed whatever happened; only the joined one is kept.
    mLayer->free_sample(intro);
    mLayer->free_sample(part);
    return AddSampleSong(songId, whole, loop);
}

void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // Playing starts at the song's ceiling and cancels any running fade.
    song->mVolume = song->mMaxVolume;
    song->mFadeStep = 0.0;
    if (song->mSecondHandle != 0) {
        // From the start, then at the order asked for (none for an offset outside the list).
        ApplyVolume(songId, *song);
        mLayer->set_looping(song->mSecondHandle, !noLoop);
        mLayer->play(song->mSecondHandle, true);
        mLayer->set_order(song->mSecondHandle, offset);
        return;
    }
    // Sample songs ignore offset and noLoop: whether they loop comes from mLoop, given at load.
    mLayer->play_sample(songId, song->mFirstHandle);
    mLayer->set_channel_looping(songId, song->mLoop);
    ApplyVolume(songId, *song);
}

void FModMusicInterface::StopMusic(int songId)
{
    if (SongRecord* song = Find(songId))
        StopSong(songId, *song);
}

void FModMusicInterface::PauseMusic(int songId)
{
    const SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    if (song->mSecondHandle != 0)
        mLayer->pause(song->mSecondHandle);
    else
        mLayer->set_channel_paused(songId, true);
}

void FModMusicInterface::ResumeMusic(int songId)
{
    const SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // Only a paused module goes on: a stopped one stays stopped.
    if (song->mSecondHandle != 0) {
        if (mLayer->state(song->mSecondHandle) == platform::music_paused)
            mLayer->play(song->mSecondHandle, false);
    } else {
        // A sample song's channel is unpaused whatever state it is in.
        mLayer->set_channel_paused(songId, false);
    }
}

void FModMusicInterface::StopAllMusic()
{
    for (auto& [id, song] : mSongs)
        StopSong(id, song);
}

void FModMusicInterface::FadeInMusic(int songId, int offset, double speed, bool noLoop)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // The volume is not reset: the song starts from its current volume (0 after a stop) and each
    // UpdateFades adds speed, e.g. 0.01 from 0 reaches 1.0 after 100 updates, one second at 10 ms
    // steps.
    song->mFadeStep = speed;
    if (song->mSecondHandle != 0) {
        ApplyVolume(songId, *song);
        mLayer->set_looping(song->mSecondHandle, !noLoop);
        // A module already playing goes on; any other state plays it from the start.
        if (mLayer->state(song->mSecondHandle) != platform::music_playing)
            mLayer->play(song->mSecondHandle, true);
        if (offset != -1)
            mLayer->set_order(song->mSecondHandle, offset);
        return;
    }
    // A sample song restarts only when its channel is stopped; a playing or paused one keeps its
    // place.
    if (mLayer->channel_state(songId) == platform::music_stopped) {
        mLayer->play_sample(songId, song->mFirstHandle);
        mLayer->set_channel_looping(songId, song->mLoop);
    }
    ApplyVolume(songId, *song);
}

void FModMusicInterface::FadeOutMusic(int songId, bool stopSong, double speed)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // Nothing changes at once; each UpdateFades lowers the volume by speed.
    song->mFadeStep = -speed;
    song->mStopWhenFaded = stopSong;
}

void FModMusicInterface::FadeOutAllMusic(bool stopSong, double speed)
{
    // std::map is ordered by id, so begin() is the lowest id.
    if (!mSongs.empty())
        FadeOutMusic(mSongs.begin()->first, stopSong, speed);
}

void FModMusicInterface::SetSongVolume(int songId, double volume)
{
    SongRecord* song = Find(songId);
    if (song == nullptr)
        return;
    // Applied at once; a running fade carries on from this volume.
    song->mVolume = volume;
    ApplyVolume(songId, *song);
}

bool FModMusicInterface::IsMusicPlaying(int songId)
{
    // Only modules answer.
    const SongRecord* song = Find(songId);
    return song != nullptr && song->mSecondHandle != 0 && mLayer->state(song->mSecondHandle) == platform::music_playing;
}

void FModMusicInterface::SetMusicVolume(double volume)
{
    // Every loaded song is given the new music volume.
    mMusicVolume = volume;
    for (const auto& [id, song] : mSongs)
        ApplyVolume(id, song);
}

void FModMusicInterface::UpdateFades()
{
    UpdateSongFades(
        mSongs,
        [this](int id, SongRecord& song) {
            // This stop leaves mVolume as it is, unlike StopSong.
            if (song.mSecondHandle != 0)
                mLayer->stop(song.mSecondHandle);
            else
                mLayer->stop_channel(id);
        },
        [this](int id, const SongRecord& song) { ApplyVolume(id, song); });
}

} // namespace Zest
