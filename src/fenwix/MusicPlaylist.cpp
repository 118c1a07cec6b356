/*
 * Wraps the application's music interface in free functions that do nothing when it is missing,
 * and drives a playlist over them. start and next_track pick an index, load that track under a
 * fresh id and fade it in. The id being replaced is faded out and moved to the fading list.
 * update, called on each pass, unloads the fading ids that have gone silent and moves on once the
 * current track stops playing. current holds the id being played, or -1 when there is none.
 */
#include "fenwix/MusicPlaylist.h"

#include "base/PakInterface.h"
#include "framework/app/ZestAppBase.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"

#include "platform/CrtRandom.h"

#include <list>

namespace velko::fenwix {

namespace {

// Never reused, never reset: an id names one loaded track for the whole run.
std::int32_t next_music_id = 0;

Zest::MusicInterface* music_interface()
{
    return Zest::gZestAppBase != nullptr ? Zest::gZestAppBase->mMusicInterface : nullptr;
}

bool has_sound_device()
{
    const Zest::ZestAppBase* app = Zest::gZestAppBase;
    return app != nullptr && app->mSoundManager != nullptr && app->mSoundManager->IsInitialized();
}

// One line feed off the end, else one carriage return.
void trim_line_end(std::string& line)
{
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

} // namespace

std::int32_t load_music_track(const std::string& path)
{
    Zest::MusicInterface* music = music_interface();
    if (music == nullptr)
        return -1;
    const std::int32_t id = next_music_id++;
    // A failed load shows as a track that does not play; the playlist moves on from it.
    music->LoadMusic(id, path);
    return id;
}

void unload_music(std::int32_t id)
{
    if (Zest::MusicInterface* music = music_interface())
        music->UnloadMusic(id);
}

bool is_music_playing(std::int32_t id)
{
    Zest::MusicInterface* music = music_interface();
    return music != nullptr && music->IsMusicPlaying(id);
}

void fade_in_music(std::int32_t id, std::int32_t offset, double speed, bool play_once)
{
    if (Zest::MusicInterface* music = music_interface())
        music->FadeInMusic(id, offset, speed, play_once);
}

void fade_out_music(std::int32_t id, bool stop_when_silent, double speed)
{
    if (Zest::MusicInterface* music = music_interface())
        music->FadeOutMusic(id, stop_when_silent, speed);
}

struct MusicPlaylist::Impl {
    bool playing = false;
    std::int32_t mode = sequential;
    std::vector<std::string> tracks;
    std::int32_t current = -1;
    std::int32_t index = -1;
    // Ids that are faded out but not yet unloaded; drop_silent_tracks frees each one once the
    // interface stops reporting it as playing.
    std::list<std::int32_t> fading;
    double fade_in_speed = 0.002;
    double fade_out_speed = 0.002;
    std::string name;
};

MusicPlaylist::MusicPlaylist() : m(std::make_unique<Impl>()) {}

MusicPlaylist::~MusicPlaylist() = default;

bool MusicPlaylist::load(const std::string& path)
{
    Zest::PakFile* file = Zest::PakOpenFile(path.c_str(), "r");
    if (file == nullptr)
        return false;
    m->name = path;
    m->tracks.clear();
    char buffer[1024];
    while (Zest::GetSharedPakInterface()->FGetS(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        trim_line_end(line);
        m->tracks.push_back(std::move(line));
    }
    Zest::PakCloseFile(file);
    return true;
}

void MusicPlaylist::start()
{
    m->playing = true;
    next_track();
}

void MusicPlaylist::stop()
{
    m->playing = false;
    if (m->current != -1)
        fade_out_current();
    // Resetting index makes the next sequential pick 0, the first track.
    m->index = -1;
}

void MusicPlaylist::update()
{
    // Nothing is done while stopped or with no current track, and that includes unloading the
    // faded ones.
    if (!m->playing || m->current == -1)
        return;
    drop_silent_tracks();
    if (!is_music_playing(m->current))
        next_track();
}

void MusicPlaylist::next_track()
{
    // Without an initialised sound manager the current track keeps playing and no new one starts.
    if (!has_sound_device())
        return;
    fade_out_current();
    // The old track still fades out when the list is empty; current stays -1, so update does
    // nothing afterwards.
    if (m->tracks.empty())
        return;
    const auto count = static_cast<std::int32_t>(m->tracks.size());
    // With 3 tracks, random takes crt_rand() % 3 and may repeat the last track, while sequential
    // goes 0, 1, 2, 0 starting from index -1, wrapping at the end. Any other mode returns after
    // the fade-out with current at -1, so update stops advancing.
    if (m->mode == random)
        m->index = platform::crt_rand() % count;
    else if (m->mode == sequential)
        m->index = m->index == -1 || m->index >= count - 1 ? 0 : m->index + 1;
    else
        return;
    m->current = load_music_track(m->tracks[static_cast<std::size_t>(m->index)]);
    fade_in_music(m->current, 0, m->fade_in_speed, true);
}

void MusicPlaylist::fade_out_current()
{
    if (m->current == -1)
        return;
    // Asked to stop once silent; drop_silent_tracks unloads the id when it no longer reports
    // playing.
    fade_out_music(m->current, true, m->fade_out_speed);
    m->fading.push_back(m->current);
    m->current = -1;
}

void MusicPlaylist::drop_silent_tracks()
{
    // erase returns the next element, so the loop keeps a valid iterator while it removes entries.
    for (auto id = m->fading.begin(); id != m->fading.end();) {
        if (is_music_playing(*id)) {
            ++id;
            continue;
        }
        unload_music(*id);
        id = m->fading.erase(id);
    }
}

void MusicPlaylist::set_fade_in_speed(double speed)
{
    m->fade_in_speed = speed;
}

void MusicPlaylist::set_fade_out_speed(double speed)
{
    m->fade_out_speed = speed;
}

void MusicPlaylist::set_mode(std::int32_t mode)
{
    m->mode = mode;
}

std::int32_t MusicPlaylist::mode() const
{
    return m->mode;
}

const std::string& MusicPlaylist::name() const
{
    return m->name;
}

const std::vector<std::string>& MusicPlaylist::tracks() const
{
    return m->tracks;
}

} // namespace velko::fenwix
