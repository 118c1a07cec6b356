// The WAVE reader (the one that reads the cache files too).
#include "SoundTarget.h"

namespace {

fuzz::Outcome read_wav(fuzz::Input input)
{
    return fuzz::read_sound(input, ".wav", &Zest::DSoundManager::ReadWavFile);
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from) { return {fuzz::sound_seed(from, "sample.wav")}; }

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_wav)
SEEKSCAPE_FUZZ_SEEDS(seeds)
