// The Ogg Vorbis reader: our callbacks, size checks and buffer around the decoder.
#include "SoundTarget.h"

namespace {

fuzz::Outcome read_ogg(fuzz::Input input)
{
    return fuzz::read_sound(input, ".ogg", &Zest::DSoundManager::ReadOggFile);
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from) { return {fuzz::sound_seed(from, "sample.ogg")}; }

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_ogg)
SEEKSCAPE_FUZZ_SEEDS(seeds)
