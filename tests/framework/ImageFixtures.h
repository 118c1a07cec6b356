#pragma once
// Picture files for the image loading tests, made here byte by byte (TGA, GIF) or with the image
// libraries themselves (PNG, JPEG, JPEG 2000), and independent readers to check what our writers
// wrote. Nothing here goes through the code under test.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace image_test {

// ---- Raw bytes ----

void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);

// The 18-byte TGA header, little-endian fields.
std::string tga_header(std::uint8_t idLength, std::uint8_t colourMapType, std::uint8_t imageType,
                       std::uint16_t width, std::uint16_t height, std::uint8_t pixelDepth,
                       std::uint8_t descriptor = 8, std::uint16_t colourMapLength = 0,
                       std::uint8_t colourMapEntryBits = 0);
// A 32-bit uncompressed TGA of ARGB words given top-down (stored bottom row first).
std::string tga_file(int width, int height, const std::vector<std::uint32_t>& topDown);

// GIF LZW data: the minimum code size byte, the sub-blocks (255 bytes at most) and the 0 block.
// A plain dictionary encoder. A full table is cleared, or, without clearWhenFull, kept: codes go on
// at 12 bits with no new entries (the deferred clear that the format allows).
std::string gif_lzw_data(const std::vector<std::uint8_t>& indices, int minimumCodeSize,
                         bool clearWhenFull = true);

struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;       // 0xRRGGBB, padded with black to a power of two
    bool localTable = false;                  // the table after the image descriptor
    std::vector<std::uint32_t> globalPalette; // with localTable: a global table as well
    bool clearWhenFull = true;
    bool interlaced = false;
    std::optional<int> transparent;            // a graphic control extension with the bit set
    std::optional<int> controlIndexWithoutBit; // an extension naming this index, bit clear
    std::vector<std::uint8_t> indices;         // in file order
    int minimumCodeSize = 0;                   // 0: from the palette size (at least 2)
};
std::string gif_file(const GifPicture& picture);

// ---- Made with libpng ----

struct PngPicture {
    int width = 0;
    int height = 0;
    int colourType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows;         // raw samples, rows back to back (big-endian 16-bit)
    std::vector<std::uint8_t> paletteRgb;   // 3 bytes per entry
    std::vector<std::uint8_t> transparency; // tRNS alphas of the palette entries
};
bool write_png(const std::string& path, const PngPicture& picture);
// RGBA bytes of any PNG, read with libpng's simplified interface.
bool read_png_rgba(const std::string& path, int& width, int& height,
                   std::vector<std::uint8_t>& rgba);

// ---- Made with libjpeg ----

// components 1 (grey), 3 (RGB) or 4 (CMYK, with the Adobe marker: samples as Adobe stores them).
bool write_jpeg(const std::string& path, int width, int height, int components,
                const std::vector<std::uint8_t>& samples, int quality = 95);
// RGB bytes of a JPEG read with libjpeg.
bool read_jpeg_rgb(const std::string& path, int& width, int& height,
                   std::vector<std::uint8_t>& rgb);

// ---- Made with openjpeg ----

// Lossless; one plane of width x height samples per component (8 bits unsigned).
bool write_jpeg2000(const std::string& path, bool jp2, int width, int height,
                    const std::vector<std::vector<std::uint8_t>>& planes);

// ---- Pixels ----

// ARGB words from RGBA bytes.
std::vector<std::uint32_t> rgba_to_argb(const std::vector<std::uint8_t>& rgba);

} // namespace image_test
