// A picture with its alpha file, through the front end that merges them. The first byte chooses the
// formats (bits 0-2 the picture's, 3-5 the alpha file's, each of the six in the front end's order),
// the alpha file's name ("_door" or, bit 6, "door_") and whether the picture is there at all (bit 7
// clear); two bytes give the picture's length (little-endian), then come the picture and the alpha file.
#include "ImageTarget.h"

namespace {

const char* const extensions[] = {".tga", ".jpg", ".gif", ".png", ".j2k", ".jp2"};

fuzz::Outcome read_with_alpha(fuzz::Input input)
{
    if (input.size < 3)
        return fuzz::Outcome::refused;
    const std::uint8_t kinds = input.data[0];
    const std::size_t length = std::min<std::size_t>(input.data[1] | input.data[2] << 8, input.size - 3);
    const std::string_view picture = input.view().substr(3, length);
    const std::string_view alpha = input.view().substr(3 + length);
    if ((kinds & 0x80) == 0)
        fuzz::write_file(std::string("images/door") + extensions[(kinds & 7) % 6], picture);
    fuzz::write_file(std::string((kinds & 0x40) ? "images/door_" : "images/_door") + extensions[(kinds >> 3 & 7) % 6],
                     alpha);

    const std::unique_ptr<Zest::ImageLib::Image> image(
        Zest::ImageLib::LoadImageFile(fuzz::work_folder() + "images/door", true));
    if (!image)
        return fuzz::Outcome::refused;
    fuzz::check_picture(*image);
    return fuzz::Outcome::read;
}

std::string input_of(std::uint8_t kinds, const std::string& picture, const std::string& alpha)
{
    std::string input(1, char(kinds));
    input += char(picture.size() & 0xFF);
    input += char(picture.size() >> 8);
    return input + picture + alpha;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    const std::vector<std::uint32_t> pixels = fuzz::sample_pixels();
    const std::string tga = image_test::tga_file(5, 3, pixels);
    image_test::GifPicture mask;
    mask.width = 5;
    mask.height = 3;
    mask.palette = {0x000000, 0x808080, 0xFFFFFF, 0x404040};
    mask.indices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2};
    const std::string gif = image_test::gif_file(mask);
    std::vector<std::uint8_t> rgb(5 * 3 * 3, 0x90);
    const std::string jpeg = fuzz::written_sample("colour.jpg", [&](const std::string& path) {
        return image_test::write_jpeg(path, 5, 3, 3, rgb, 50);
    });
    // A JPEG with a GIF for its alpha, a TGA with a TGA named after it, and an alpha file alone.
    return {{"jpeg_gif.bin", input_of(1 | 2 << 3, jpeg, gif)},
            {"tga_tga.bin", input_of(0 | 0 << 3 | 0x40, tga, tga)},
            {"alone.bin", input_of(0x80 | 2 << 3, "", gif)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_with_alpha)
SEEKSCAPE_FUZZ_SEEDS(seeds)
