// The GIF reader, through the picture front end.
#include "ImageTarget.h"

namespace {

// Each input is read as a file with the ".gif" extension.
fuzz::Outcome read_gif(fuzz::Input input) { return fuzz::read_picture(input, ".gif"); }

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    image_test::GifPicture plain;
    plain.width = 5;
    plain.height = 3;
    plain.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Fifteen indices, one per pixel of the 5 x 3 picture, cycling over the four palette entries.
    plain.indices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2};
    image_test::GifPicture interlaced = plain;
    interlaced.interlaced = true;
    interlaced.localTable = true;
    interlaced.globalPalette = {0x101010, 0x202020};
    interlaced.transparent = 2;
    // With height 5 the picture has 25 pixels, so indices grows from 15 to 25, the ten new ones
    // set to 3.
    interlaced.height = 5;
    interlaced.indices.resize(25, 3);
    return {{"plain.gif", image_test::gif_file(plain)}, {"interlaced.gif", image_test::gif_file(interlaced)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_gif)
SEEKSCAPE_FUZZ_SEEDS(seeds)
