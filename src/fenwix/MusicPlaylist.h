#pragma once
// Music: tracks over the application's music interface, and the playlist player that plays the
// tracks of a playlist file one after another, in file order or at random, each faded in and, when
// replaced or stopped, faded out. Main thread only.
//
// A playlist file is plain narrow text, one track path per line, passed unchanged to the music
// interface (which opens it from the archive first, then from the disk). Of each line one trailing
// line feed is removed, or, without one, one trailing carriage return; nothing else is trimmed, so
// an empty line is a track with an empty path. The file is read in text mode, so a line ending in
// CR LF gives the same track from the disk and from an archive. Lines longer than 1023 bytes are
// read as several tracks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velko::fenwix {

// Loads the track under the next music id (a counter that only grows) and returns the id, whether
// the load worked or not; -1 when there is no application or no music interface. The others do
// nothing (or answer false) without them.
std::int32_t load_music_track(const std::string& path);
void unload_music(std::int32_t id);
bool is_music_playing(std::int32_t id);
void fade_in_music(std::int32_t id, std::int32_t offset, double speed, bool play_once);
void fade_out_music(std::int32_t id, bool stop_when_silent, double speed);

class MusicPlaylist {
public:
    enum Mode : std::int32_t { sequential = 0, random = 1 };

    MusicPlaylist();
    // Leaves the music it loaded to the music interface.
    ~MusicPlaylist();
    MusicPlaylist(const MusicPlaylist&) = delete;
    MusicPlaylist& operator=(const MusicPlaylist&) = delete;

    // Reads a playlist file; false, with the old name and tracks kept, when it cannot be opened.
    bool load(const std::string& path);
    // Starts playing: the next track fades in.
    void start();
    // Fades the current track out; the next start begins a sequential list at its first track.
    void stop();
    // Once per main-loop pass: unloads the tracks that have faded out, and starts the next track
    // when the current one has ended (or failed to load).
    void update();

    // Volume steps per music update.
    void set_fade_in_speed(double speed);
    void set_fade_out_speed(double speed);
    // Any other mode than sequential or random plays nothing.
    void set_mode(std::int32_t mode);
    std::int32_t mode() const;
    // The path of the loaded playlist file; empty before one loaded.
    const std::string& name() const;

    // The track paths in file order.
    const std::vector<std::string>& tracks() const;

private:
    void next_track();
    void fade_out_current();
    void drop_silent_tracks();

    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace velko::fenwix
