// A music playlist file: one track per line, lines of at most 1023 bytes, one line end removed.
// Played without a music interface, the player steps through it harmlessly.
#include "FuzzTarget.h"
#include "fenwix/MusicPlaylist.h"

namespace {

fuzz::Outcome read_playlist(fuzz::Input input)
{
    const std::string path = fuzz::write_file("playlist.txt", input.view());
    velko::fenwix::MusicPlaylist playlist;
    fuzz::check(playlist.load(path), "an existing playlist did not open");
    std::size_t bytes = 0;
    for (const std::string& track : playlist.tracks()) {
        fuzz::check(track.size() <= 1023 && track.find('\n') == std::string::npos, "a track holds a whole line");
        bytes += track.size();
    }
    fuzz::check(bytes <= input.size, "the tracks hold more than the file");
    for (const std::int32_t mode : {velko::fenwix::MusicPlaylist::random, velko::fenwix::MusicPlaylist::sequential}) {
        playlist.set_mode(mode);
        playlist.start();
        playlist.update();
        playlist.stop();
    }
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    return {fuzz::file_seed("playlist.txt", from.demo + "data/music/playlist.txt"),
            {"lines.txt", "data/music/a.ogg\r\n\ndata\\music\\b.ogg\rc.ogg"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_playlist)
SEEKSCAPE_FUZZ_SEEDS(seeds)
