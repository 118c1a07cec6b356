// The cached sound file, found by the sound's name under the data folder before any source file:
// its source reference, scrambling key and samples.
#include "SoundTarget.h"

namespace {

fuzz::Outcome read_cache(fuzz::Input input)
{
    Zest::DSoundManager& manager = fuzz::sound_manager();
    fuzz::write_file("appdata/cached/sounds/click.wav", input.view());
    manager.ReleaseSound(0);
    // No source file: only the cache can give the sound.
    if (!manager.LoadSound(0, "sounds/click") || manager.GetSoundBuffer(0) == nullptr)
        return fuzz::Outcome::refused;
    fuzz::check_sound(0, "sounds/click.ogg");
    manager.ReleaseSound(0);
    return fuzz::Outcome::read;
}

// The cache file the manager writes for the generator's Ogg sample, its source gone (time 0), as one
// decoded from the archive is.
std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    Zest::DSoundManager& manager = fuzz::sound_manager();
    const std::string ogg = fuzz::write_file("decoded.ogg", fuzz::sound_seed(from, "sample.ogg").bytes);
    const std::string cache = fuzz::work_folder() + "click.wav";
    if (!manager.ReadOggFile(0, ogg) || !manager.WriteCacheFile(0, cache, "sounds/click.ogg"))
        throw std::runtime_error("the Ogg sample does not load");
    manager.ReleaseSound(0);
    return {fuzz::file_seed("click.wav", cache)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_cache)
SEEKSCAPE_FUZZ_SEEDS(seeds)
