// The AU reader: mu-law and 8-bit linear data.
#include <cmath>

#include "SoundTarget.h"

namespace {

fuzz::Outcome read_au(fuzz::Input input)
{
    return fuzz::read_sound(input, ".au", &Zest::DSoundManager::ReadAuFile);
}

std::string big32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16 & 0xFF), char(value >> 8 & 0xFF), char(value & 0xFF)};
}

// The generator writes no AU files: a short tone here, in both encodings.
std::string au_file(std::uint32_t encoding, std::uint32_t channels)
{
    std::string data;
    for (int i = 0; i < 64; ++i)
        data += char(std::lround(std::sin(i * 0.4) * 100.0) + (encoding == 1 ? 128 : 0));
    return ".snd" + big32(24) + big32(std::uint32_t(data.size())) + big32(encoding) + big32(8000) + big32(channels) +
           data;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    return {{"mulaw.au", au_file(1, 1)}, {"linear.au", au_file(2, 2)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_au)
SEEKSCAPE_FUZZ_SEEDS(seeds)
