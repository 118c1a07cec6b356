// The TGA reader, through the picture front end.
#include "ImageTarget.h"

namespace {

fuzz::Outcome read_tga(fuzz::Input input) { return fuzz::read_picture(input, ".tga"); }

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    return {{"sample.tga", image_test::tga_file(5, 3, fuzz::sample_pixels())}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_tga)
SEEKSCAPE_FUZZ_SEEDS(seeds)
