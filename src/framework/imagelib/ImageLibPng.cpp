// PNG through libpng, read over the pak layer and encoded in memory for the safe save.
// libpng leaves through longjmp on every error: the functions that call setjmp hold no object with
// a destructor, and what they change after setjmp and use after the jump is volatile.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/Log.h"
#include "base/PakInterface.h"
#include "framework/imagelib/ImageFileAccess.h"
#include "framework/imagelib/ImageLib.h"

namespace Zest::ImageLib {

namespace {

// The filler-after and BGR transforms give B, G, R, A bytes: our pixel word only on little-endian.
static_assert(std::endian::native == std::endian::little);

velko::Logger s_log_warning("Zest.ImageLib", velko::Logger::warning_flag);

void OnError(png_structp png, png_const_charp message)
{
    {
        const char* name = static_cast<const char*>(png_get_error_ptr(png));
        s_log_warning << "PNG " << (name != nullptr ? name : "") << ": " << message << std::endl;
    }
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<PakFile*>(png_get_io_ptr(png));
    if (PakRead(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

// The library's own memory: rows, tables and chunk data (the pixels are ours). A damaged file may
// give a chunk a length of a gigabyte, which the library only warns about before it allocates the
// chunk whole; no picture needs a single block near this bound.
constexpr png_alloc_size_t kMaxPngBlockBytes = png_alloc_size_t{32} << 20;

png_voidp BoundedMalloc(png_structp, png_alloc_size_t size)
{
    return size <= kMaxPngBlockBytes ? std::malloc(size) : nullptr;
}

void BoundedFree(png_structp, png_voidp block)
{
    std::free(block);
}

Image* DecodePng(PakFile* file, const char* name)
{
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, const_cast<char*>(name), OnError, OnWarning,
                                               nullptr, BoundedMalloc, BoundedFree);
    if (png == nullptr)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }

    Image* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] rows;
        delete image;
        return nullptr;
    }

    png_set_read_fn(png, file, ReadData);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (!Image::IsAcceptableSize(width, height))
        png_error(png, "Image too large");

    png_set_expand(png);
    // 16-bit samples and interlaced rows would not fit one word per pixel, row by row.
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "Unexpected row size");

    // png_read_image writes every pixel (all passes) or fails: the words need no clearing first.
    image = new (std::nothrow) Image;
    if (image == nullptr ||
        !image->Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), false))
        png_error(png, "Out of memory");
    rows = new (std::nothrow) png_bytep[height];
    if (rows == nullptr)
        png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image->mBits + static_cast<std::size_t>(y) * width);
    // Handles every interlace pass.
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    return image;
}

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
    // No exception may cross libpng's C frames, and its error jumps: outside the handler.
    bool appended = true;
    try {
        bytes->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

void FlushData(png_structp) {}

bool EncodePng(const Image* image, std::string& bytes, const char* name)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>(name), OnError, OnWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }

    png_set_write_fn(png, &bytes, WriteData, FlushData);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    png_set_sBIT(png, info, &significant);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->mWidth),
                 static_cast<png_uint_32>(image->mHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (std::int32_t y = 0; y < image->mHeight; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(
                               image->mBits + static_cast<std::size_t>(y) * image->mWidth));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Image* ReadPNGFile(const std::string& name)
{
    return ReadPakImage(name, [&name](PakFile* file) { return DecodePng(file, name.c_str()); });
}

bool EncodePNGImage(const Image* image, std::string& bytes)
{
    return EncodeImage(image, bytes, "", EncodePng);
}

bool WritePNGImage(const std::string& name, const Image* image)
{
    return WriteImageFile(name, image, EncodePng);
}

} // namespace Zest::ImageLib
