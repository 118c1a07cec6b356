// The PNG reader, through the picture front end.
#include <png.h>

#include "ImageTarget.h"

namespace {

fuzz::Outcome read_png(fuzz::Input input) { return fuzz::read_picture(input, ".png"); }

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    // A 5 x 3 picture filled from the sample pixels, encoded by the library's own PNG writer.
    Zest::ImageLib::Image image;
    image.Create(5, 3);
    const std::vector<std::uint32_t> pixels = fuzz::sample_pixels();
    std::copy(pixels.begin(), pixels.end(), image.GetBits());
    std::string rgba;
    Zest::ImageLib::EncodePNGImage(&image, rgba);

    image_test::PngPicture palette;
    palette.width = 5;
    palette.height = 3;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    // At 4 bits a row of 5 pixels needs 3 bytes (20 bits rounded up), so rows holds 3 rows in 9
    // bytes.
    palette.bitDepth = 4;
    palette.interlaced = true;
    // Three palette entries, three bytes each; transparency covers only the first two.
    palette.paletteRgb = {0, 0, 0, 255, 0, 0, 0, 255, 0};
    palette.transparency = {0, 128};
    palette.rows = {0x01, 0x20, 0x10, 0x12, 0x00, 0x20, 0x21, 0x00, 0x10};
    image_test::PngPicture grey16;
    grey16.width = 2;
    grey16.height = 2;
    grey16.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey16.bitDepth = 16;
    // Grey with alpha at 16 bits is 4 bytes a pixel, so 2 x 2 pixels need 16 bytes.
    grey16.rows = std::vector<std::uint8_t>(16, 0x7F);
    return {{"rgba.png", rgba},
            {"palette.png", fuzz::written_sample("palette.png", [&](const std::string& path) {
                 return image_test::write_png(path, palette);
             })},
            {"grey16.png", fuzz::written_sample("grey16.png", [&](const std::string& path) {
                 return image_test::write_png(path, grey16);
             })}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_png)
SEEKSCAPE_FUZZ_SEEDS(seeds)
