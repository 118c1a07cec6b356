// TGA reader: uncompressed 32-bit true colour only. The first row in the file is the bottom row
// and the origin bits are ignored: existing pictures rely on both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/PakInterface.h"
#include "framework/imagelib/ImageFileAccess.h"
#include "framework/imagelib/ImageLib.h"

namespace Zest::ImageLib {

namespace {

constexpr int kHeaderSize = 18;
constexpr std::uint8_t kTypeTrueColour = 2; // uncompressed, no colour map needed

std::uint16_t Word(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

Image* DecodeTga(PakFile* file)
{
    std::uint8_t header[kHeaderSize];
    if (PakRead(header, 1, kHeaderSize, file) != kHeaderSize)
        return nullptr;

    const std::uint8_t idLength = header[0];
    const std::uint8_t colourMapType = header[1];
    const std::uint8_t imageType = header[2];
    const std::uint16_t colourMapLength = Word(header + 5);
    const std::uint8_t colourMapEntryBits = header[7];
    const std::uint16_t width = Word(header + 12);
    const std::uint16_t height = Word(header + 14);
    const std::uint8_t pixelDepth = header[16];

    // Run-length or colour-mapped pixels read as raw ones would give a garbled picture.
    if (pixelDepth != 32 || imageType != kTypeTrueColour)
        return nullptr;

    // The image ID and a colour map (allowed, unused, with true colour) lie before the pixels.
    std::int32_t skip = idLength;
    if (colourMapType != 0)
        skip += colourMapLength * ((colourMapEntryBits + 7) / 8);
    if (skip > 0 && PakSeek(file, skip, 1) != 0)
        return nullptr;

    auto image = std::make_unique<Image>();
    if (!image->Create(width, height))
        return nullptr;

    // A short file keeps the rows it has; the rest stay 0.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> row(rowBytes);
    for (std::int32_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::size_t got = PakRead(row.data(), 1, rowBytes, file);
        std::uint32_t* out = image->mBits + static_cast<std::size_t>(height - 1 - fileRow) * width;
        const std::size_t pixels = got / 4;
        for (std::size_t x = 0; x < pixels; ++x) {
            const std::uint8_t* p = row.data() + x * 4;
            out[x] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                     static_cast<std::uint32_t>(p[2]) << 16 |
                     static_cast<std::uint32_t>(p[3]) << 24;
        }
        if (got < rowBytes)
            break;
    }
    return image.release();
}

} // namespace

Image* ReadTGAFile(const std::string& name)
{
    return ReadPakImage(name, DecodeTga);
}

} // namespace Zest::ImageLib
