#pragma once
// What the picture targets share: one picture file read by its extension, and small samples of each
// format for the seeds, made by the tests' own picture writers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "framework/ImageFixtures.h"
#include "framework/imagelib/ImageLib.h"

namespace fuzz {

// Where the pixels read go, so that reading them is not optimised away.
inline volatile std::uint32_t picture_sink = 0;

// A decoded picture must be of a size the readers accept, with every pixel there to read.
inline void check_picture(const Zest::ImageLib::Image& image)
{
    check(Zest::ImageLib::Image::IsAcceptableSize(image.GetWidth(), image.GetHeight()) && image.GetBits() != nullptr,
          "a picture of an unacceptable size was read");
    std::uint32_t all = 0;
    const std::size_t count = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
    for (std::size_t i = 0; i < count; ++i)
        all |= image.GetBits()[i];
    picture_sink = all;
}

// The input as "picture<extension>" in the work folder, loaded through the front end by that name.
inline Outcome read_picture(Input input, const std::string& extension)
{
    const std::string path = write_file("picture" + extension, input.view());
    const std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::LoadImageFile(path, false));
    if (!image)
        return Outcome::refused;
    check_picture(*image);
    return Outcome::read;
}

// A 5 x 3 picture of a few colours and alphas, as the samples hold it.
inline std::vector<std::uint32_t> sample_pixels()
{
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 15; ++i)
        pixels.push_back(((i * 17) << 24) | ((i * 40) & 0xFF) << 16 | ((255 - i * 9) << 8) | (i * 3));
    return pixels;
}

// The bytes a writer of the tests put in a file of the work folder.
template <class Write>
std::string written_sample(const std::string& name, Write write)
{
    const std::string path = work_folder() + name;
    if (!write(path))
        throw std::runtime_error("the sample " + name + " was not written");
    return read_file(path);
}

} // namespace fuzz
