// The MP3 reader: our code around the decoder (format changes, sizes, the growing buffer).
#include "SoundTarget.h"

namespace {

fuzz::Outcome read_mp3(fuzz::Input input)
{
    return fuzz::read_sound(input, ".mp3", &Zest::DSoundManager::ReadMp3File);
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from) { return {fuzz::sound_seed(from, "sample.mp3")}; }

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_mp3)
SEEKSCAPE_FUZZ_SEEDS(seeds)
