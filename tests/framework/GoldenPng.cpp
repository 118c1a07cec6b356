/*
 * Checks drawn pixels against a checksum kept in a golden text file and, when they differ, saves
 * the run's pixels as a PNG built by hand. PixelChecksum hashes the words. MatchesGolden reads the
 * golden file's first data line and compares it with the hash; only on a mismatch does it make the
 * output folder named by TestOutputFolder and call WriteRgbaPng. WriteRgbaPng wraps the rows in an
 * uncompressed zlib stream and writes PNG chunks, each sealed by Crc32.
 */
#include "GoldenPng.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Zest::testing {

namespace {

// The CRC-32 that PNG chunks carry. The 256-entry table of the reflected polynomial is built once,
// on the first call. After that each byte costs one lookup, with the register preset to all ones
// and inverted at the end.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Gives the four bytes most significant first, the order of PNG lengths, sizes and CRCs:
// 0x0A0B0C0D gives 0A 0B 0C 0D.
std::vector<std::uint8_t> Big32(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

} // namespace

std::uint64_t PixelChecksum(const std::vector<std::uint32_t>& words)
{
    // FNV-1a starts from the 64-bit offset basis, then for each byte XORs it in and multiplies by
    // the FNV prime. Bytes are taken low first, so 0x11223344 feeds 44 33 22 11 and the hash does
    // not depend on the host's byte order.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t p : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (p >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

void WriteRgbaPng(const std::filesystem::path& path, const std::vector<std::uint32_t>& argb,
                  std::uint32_t width, std::uint32_t height)
{
    // Builds the scanlines: each row opens with filter byte 0, then R, G, B, A from bits 16-23,
    // 8-15, 0-7 and 24-31 of each ARGB word. argb must hold width * height words.
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // no row filter
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = argb[std::size_t(y) * width + x];
            raw.insert(raw.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p),
                                   std::uint8_t(p >> 24)});
        }
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    // Adler-32 of the uncompressed bytes, which zlib appends after the deflate data: a sums the
    // bytes starting from 1, b sums the running values of a, both modulo 65521.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // Splits the bytes into stored deflate blocks of at most 65535 bytes: a header byte (1 on the
    // last block), the length and its complement little-endian, then the bytes. A 64 x 64 image
    // gives 64 rows of 257 bytes, 16448 in all, so a single final block. The at == 0 test still
    // writes one empty final block when there are no rows.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        zlib.push_back(at + length >= raw.size() ? 1 : 0);
        zlib.insert(zlib.end(), {std::uint8_t(length), std::uint8_t(length >> 8),
                                 std::uint8_t(~length), std::uint8_t(~length >> 8)});
        zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(at),
                    raw.begin() + std::ptrdiff_t(at + length));
        if (length == 0)
            break;
    }
    for (std::uint8_t byte : Big32(b << 16 | a))
        zlib.push_back(byte);

    std::ofstream out(path, std::ios::binary);
    // Each chunk is the data length, then type and data, then the CRC over type and data together;
    // the length leaves out the four type bytes.
    const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        for (std::uint8_t byte : Big32(std::uint32_t(data.size())))
            out.put(char(byte));
        out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        for (std::uint8_t byte : Big32(Crc32(body.data(), body.size())))
            out.put(char(byte));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<std::uint8_t> header = Big32(width);
    for (std::uint8_t byte : Big32(height))
        header.push_back(byte);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    chunk("IHDR", header);
    chunk("IDAT", zlib);
    chunk("IEND", {});
}

std::filesystem::path TestOutputFolder()
{
    // An empty variable counts as unset.
    if (const char* folder = std::getenv("SEEKSCAPE_TEST_OUTPUT_DIR");
        folder != nullptr && *folder != '\0')
        return folder;
    return std::filesystem::temp_directory_path() / "seekscape-test-output";
}

::testing::AssertionResult MatchesGolden(const std::filesystem::path& golden,
                                         const std::vector<std::uint32_t>& words,
                                         const std::vector<std::uint32_t>& argb, int width,
                                         int height, const std::string& pngName)
{
    const std::uint64_t actual = PixelChecksum(words);

    std::ifstream in(golden);
    std::string line;
    std::uint64_t expected = 0;
    int goldenWidth = 0, goldenHeight = 0;
    bool found = false;
    // Only the first line that is neither empty nor a '#' comment is read. A missing file, or a
    // line whose three fields do not parse, leaves found false; later lines are never looked at.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields >> goldenWidth >> goldenHeight >> std::hex >> expected;
        found = !fields.fail();
        break;
    }
    if (found && goldenWidth == width && goldenHeight == height && expected == actual)
        return ::testing::AssertionSuccess();

    // The error code keeps a folder that cannot be made from throwing; the picture and the failure
    // message are produced either way.
    std::error_code error;
    std::filesystem::create_directories(TestOutputFolder(), error);
    const std::filesystem::path dump = TestOutputFolder() / pngName;
    WriteRgbaPng(dump, argb, std::uint32_t(width), std::uint32_t(height));
    std::ostringstream hex;
    hex << std::hex << actual;
    return ::testing::AssertionFailure()
           << (found ? "picture differs from " : "no checksum readable in ") << golden
           << "\nthis run: " << width << ' ' << height << ' ' << hex.str()
           << "\npicture of this run: " << dump;
}

} // namespace Zest::testing
