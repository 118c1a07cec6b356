// The JPEG 2000 reader, through the picture front end: codestreams and JP2 files alike (the reader
// tells them apart by their first bytes).
#include "ImageTarget.h"

namespace {

fuzz::Outcome read_j2k(fuzz::Input input) { return fuzz::read_picture(input, ".j2k"); }

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    std::vector<std::vector<std::uint8_t>> planes(3, std::vector<std::uint8_t>(4 * 3));
    for (std::size_t c = 0; c < planes.size(); ++c) {
        for (std::size_t i = 0; i < planes[c].size(); ++i)
            planes[c][i] = std::uint8_t(c * 80 + i * 9);
    }
    const std::vector<std::vector<std::uint8_t>> grey(1, planes[1]);
    return {{"rgb.j2k", fuzz::written_sample("rgb.j2k", [&](const std::string& path) {
                 return image_test::write_jpeg2000(path, false, 4, 3, planes);
             })},
            {"grey.jp2", fuzz::written_sample("grey.jp2", [&](const std::string& path) {
                 return image_test::write_jpeg2000(path, true, 4, 3, grey);
             })}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_j2k)
SEEKSCAPE_FUZZ_SEEDS(seeds)
