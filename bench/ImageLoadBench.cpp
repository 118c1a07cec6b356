// Picture files: a 1024 x 768 picture written once as PNG and as JPEG by our writers, then read
// through LoadImageFile (no alpha files looked for) against the library decoding the same file
// from memory into the same 32-bit pixels (libpng with the same transformations; libjpeg straight
// to B, G, R, A). Every case reports pixels per second; the ratio is ours over the library's.
// Target: >= 0.9x for both.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace {

// With 1024 x 768 the count is 786432 pixels; the 64-bit product keeps iterations times pixels
// from overflowing in Count.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;

// A scene-like picture: smooth gradients, soft shapes and fine grain, so that both codecs meet
// the kind of data the game's backgrounds hold.
std::unique_ptr<Zest::ImageLib::Image> ScenePicture()
{
    auto image = std::make_unique<Zest::ImageLib::Image>();
    // A failed Create throws, and the throw leaves the first call to Files() as well.
    if (!image->Create(kWidth, kHeight))
        throw std::runtime_error("no picture");
    // A fixed seed gives the same picture, and so the same files, on every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The unsigned arithmetic wraps modulo 2^32, giving a linear congruential sequence.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits (0..15) minus 8 give grain from -8 to 7.
            const int grain = int(seed >> 28) - 8;
            const double wave = std::sin(x * 0.013) * std::cos(y * 0.021) * 60.0;
            const double dx = x - 640.0, dy = y - 300.0;
            // A Gaussian bump centred at (640, 300): 90 at its centre, and 90/e (about 33) where
            // dx² + dy² = 20000, about 141 pixels away.
            const double disc = std::exp(-(dx * dx + dy * dy) / 20000.0) * 90.0;
            // Truncates to an integer after clamping into 0..255, so every channel fits its byte.
            const auto clamp = [](double v) { return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            const std::uint32_t r = clamp(40 + y * 0.2 + wave + disc + grain);
            const std::uint32_t g = clamp(90 + x * 0.1 - wave * 0.5 + disc * 0.6 + grain);
            const std::uint32_t b = clamp(150 - y * 0.1 + wave * 0.3 + grain);
            // Opaque alpha in the top byte, then R, G and B, stored row-major. For example, pixel
            // (1, 1) goes to index 1 * 1024 + 1 = 1025.
            image->GetBits()[std::size_t(y) * kWidth + std::size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return image;
}

// The two files in a folder of their own, removed at exit.
class PictureFiles {
public:
    PictureFiles()
    {
        std::random_device random;
        // A random suffix keeps runs from sharing a folder.
        mFolder = std::filesystem::temp_directory_path() / ("seekscape-image-bench-" + std::to_string(random()));
        std::filesystem::create_directories(mFolder);
        const auto picture = ScenePicture();
        // Both files must be written before their bytes are read back below.
        if (!Zest::ImageLib::WritePNGImage(Png(), picture.get()) || !Zest::ImageLib::WriteJPEGImage(Jpeg(), picture.get()))
            throw std::runtime_error("the bench pictures cannot be written in " + mFolder.string());
        // The bytes are read once here, so the library cases time decoding alone and never touch
        // the disk.
        mPngBytes = Read(Png());
        mJpegBytes = Read(Jpeg());
    }
    ~PictureFiles()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string Png() const { return (mFolder / "scene.png").string(); }
    std::string Jpeg() const { return (mFolder / "scene.jpg").string(); }

    std::vector<std::uint8_t> mPngBytes;
    std::vector<std::uint8_t> mJpegBytes;

private:
    static std::vector<std::uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path mFolder;
};

PictureFiles& Files()
{
    // Built on the first benchmark that asks for it and destroyed at exit, which removes the
    // folder.
    static PictureFiles files;
    return files;
}

void Count(benchmark::State& state)
{
    // Items are iterations times 786432, so the report gives pixels per second.
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// ---- Ours ----

void OurLoad(benchmark::State& state, const std::string& path)
{
    // With merging off, the load looks for no second file beside the picture.
    Zest::ImageLib::gMergeAlphaFiles = false;
    for (auto _ : state) {
        std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::LoadImageFile(path, false));
        // Checking the width also catches a load that returned some other picture.
        if (image == nullptr || image->GetWidth() != kWidth) {
            state.SkipWithError("the picture did not load");
            break;
        }
        // Keeps the decoded pixels from being optimised away.
        benchmark::DoNotOptimize(image->GetBits());
    }
    Count(state);
}

void BM_LoadImageFile_Png(benchmark::State& state)
{
    OurLoad(state, Files().Png());
}

void BM_LoadImageFile_Jpeg(benchmark::State& state)
{
    OurLoad(state, Files().Jpeg());
}

// ---- The libraries from memory ----

struct MemoryReader {
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPosition;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing the remaining size, rather than adding position and count, cannot overflow,
    // because mPosition stays at or below mSize.
    if (reader->mSize - reader->mPosition < count)
        png_error(png, "Read Error");
    std::memcpy(out, reader->mData + reader->mPosition, count);
    reader->mPosition += count;
}

// The same transformations as a reader of ours wants: 8-bit B, G, R, A words.
bool LibpngDecode(const std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& pixels,
                  std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes.data(), bytes.size(), 0};
    // A nonzero return means libpng reported an error after this point; the structs are freed and
    // the decode fails.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadMemory);
    png_read_info(png, info);
    // Palette, grey and low-bit data become 8-bit RGB, a 0xFF alpha goes after each pixel, and the
    // bytes are swapped to B, G, R, A. On a little-endian machine each pixel then reads as one
    // 0xAARRGGBB word.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Lets png_read_image handle interlaced files in one call.
    png_set_interlace_handling(png);
    // Must come after the transformations so that the info reflects the 4-byte output pixels.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels.resize(std::size_t(width) * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + std::size_t(y) * width);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_Libpng_FromMemory(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = Files().mPngBytes;
    for (auto _ : state) {
        // A fresh pixel array each time, as a load makes one.
        std::vector<std::uint32_t> pixels;
        std::vector<png_bytep> rows;
        if (!LibpngDecode(bytes, pixels, rows)) {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    Count(state);
}

struct JpegErrors {
    // Must stay the first member so that info->err, which points at it, can be cast back to
    // JpegErrors.
    jpeg_error_mgr mPublic;
    std::jmp_buf mJump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    // Replaces libjpeg's default exit with a jump back into LibjpegDecode.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->mJump, 1);
}

bool LibjpegDecode(const std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& pixels)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    // The error handler is set before jpeg_create_decompress, so failures from that point on also
    // jump.
    info.err = jpeg_std_error(&errors.mPublic);
    errors.mPublic.error_exit = JpegErrorExit;
    if (setjmp(errors.mJump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // This extended colour space writes 4 bytes per pixel, filling each 32-bit word directly.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    pixels.resize(std::size_t(info.output_width) * info.output_height);
    // Each call decodes one row and advances output_scanline, which ends the loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + std::size_t(info.output_scanline) * info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void BM_Libjpeg_FromMemory(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = Files().mJpegBytes;
    for (auto _ : state) {
        std::vector<std::uint32_t> pixels;
        if (!LibjpegDecode(bytes, pixels)) {
            state.SkipWithError("libjpeg failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    Count(state);
}

// The registration order puts each of our cases next to the library case for the same format.
BENCHMARK(BM_LoadImageFile_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng_FromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageFile_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg_FromMemory)->Unit(benchmark::kMillisecond);

} // namespace
