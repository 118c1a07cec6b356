// The JPEG reader, through the picture front end.
#include "ImageTarget.h"

namespace {

// Each input is read as a file with the ".jpg" extension.
fuzz::Outcome read_jpeg(fuzz::Input input) { return fuzz::read_picture(input, ".jpg"); }

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    std::vector<std::uint8_t> rgb;
    // Three bytes per pixel, 192 in all; values past 255 wrap in the casts, so for i = 63 the
    // third byte is 441 - 256 = 185.
    for (int i = 0; i < 8 * 8; ++i)
        rgb.insert(rgb.end(), {std::uint8_t(i * 4), std::uint8_t(255 - i * 3), std::uint8_t(i * 7)});
    std::vector<std::uint8_t> grey(8 * 8);
    for (int i = 0; i < 8 * 8; ++i)
        grey[i] = std::uint8_t(i * 4);
    // Four bytes per pixel over 4 x 4 pixels, all 0x40.
    std::vector<std::uint8_t> cmyk(4 * 4 * 4, 0x40);
    return {{"rgb.jpg", fuzz::written_sample("rgb.jpg", [&](const std::string& path) {
                 return image_test::write_jpeg(path, 8, 8, 3, rgb, 50);
             })},
            {"grey.jpg", fuzz::written_sample("grey.jpg", [&](const std::string& path) {
                 // One byte per pixel for the grey picture, matching the component count of 1.
                 return image_test::write_jpeg(path, 8, 8, 1, grey, 50);
             })},
            {"cmyk.jpg", fuzz::written_sample("cmyk.jpg", [&](const std::string& path) {
                 return image_test::write_jpeg(path, 4, 4, 4, cmyk, 50);
             })}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_jpeg)
SEEKSCAPE_FUZZ_SEEDS(seeds)
