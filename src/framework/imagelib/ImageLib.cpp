/*
 * Loads a picture by choosing readers from the name's extension, can fold a separate alpha picture
 * into the loaded pixels' top byte, and encodes and saves pictures for the writers. Image holds a
 * new[] pixel buffer that Create replaces only once the new one is allocated, so a failed Create
 * keeps the old pixels. Writers first refuse a read-only target. EncodeImage then checks the
 * picture and empties the bytes on any failure, and only after that does save_file write them.
 */
#include "framework/imagelib/ImageLib.h"
#include "framework/imagelib/ImageFileAccess.h"

#include <cstddef>
#include <memory>
#include <new>
#include <ostream>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "platform/FileSystem.h"

namespace Zest::ImageLib {

thread_local std::uint32_t gAlphaOnlyColor = 0x00FFFFFF;
bool gMergeAlphaFiles = true;
bool gForceOpaqueJ2K = true;

Image::~Image()
{
    delete[] mBits;
}

// The sides arrive as 64-bit values so the product cannot overflow. 8192 x 8192 is exactly 2^26
// pixels and passes; 8193 x 8192 is refused, and so is 32767 x 32767, though each of its sides is
// within the side cap.
bool Image::IsAcceptableSize(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

bool Image::Create(std::int32_t width, std::int32_t height, bool zeroed)
{
    if (!IsAcceptableSize(width, height))
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The trailing () value-initialises the words to zero. nothrow turns a failed allocation into
    // null instead of an exception.
    auto* bits = zeroed ? new (std::nothrow) std::uint32_t[count]()
                        : new (std::nothrow) std::uint32_t[count];
    if (bits == nullptr)
        return false;
    // The old buffer is freed only after the new one exists, which leaves the image unchanged on
    // every failed Create.
    delete[] mBits;
    mBits = bits;
    mWidth = width;
    mHeight = height;
    return true;
}

namespace {

velko::Logger s_log_warning("Zest.ImageLib", velko::Logger::warning_flag);

using Reader = Image* (*)(const std::string&);

struct ReaderEntry {
    const char* mExtension;
    Reader mRead;
};

// The order in which a name without extension is tried.
constexpr ReaderEntry kReaders[] = {
    {".tga", ReadTGAFile}, {".jpg", ReadJPEGFile}, {".gif", ReadGIFFile},
    {".png", ReadPNGFile}, {".j2k", ReadJ2KFile},  {".jp2", ReadJ2KFile},
};

// ASCII letters only: names are Windows-1251 bytes.
bool EqualsNoCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Equal only when both strings end together: ".PNG" matches ".png", but ".pn" and ".pngx" do
    // not.
    return i == a.size() && b[i] == '\0';
}

// Position of the last separator: "\" when it stands after the last "/", else "/"; -1 for none.
std::ptrdiff_t LastSeparator(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t backslash = name.rfind('\\');
    const std::ptrdiff_t s = slash == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(slash);
    const std::ptrdiff_t b =
        backslash == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(backslash);
    return b > s ? b : s;
}

} // namespace

Image* LoadImageFile(const std::string& name, bool lookForAlpha)
{
    if (!gMergeAlphaFiles)
        lookForAlpha = false;

    const std::ptrdiff_t separator = LastSeparator(name);
    const std::size_t dotPos = name.rfind('.');
    const std::ptrdiff_t dot =
        dotPos == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(dotPos);

    // A dot before the last separator belongs to a folder name: no extension then.
    std::string extension;
    std::string base = name;
    // For "gfx.v2/ship" the dot (3) lies before the separator (6), so the whole name is the base
    // and every reader is tried in table order.
    if (dot > separator) {
        extension = name.substr(dotPos);
        base = name.substr(0, dotPos);
    }

    std::unique_ptr<Image> image;
    for (const ReaderEntry& reader : kReaders) {
        if (!extension.empty() && !EqualsNoCase(extension, reader.mExtension))
            continue;
        // The file opened always carries the table's lowercase extension, so "ship.PNG" is read as
        // "ship.png". An extension that matches no entry leaves image null, yet the alpha search
        // below still runs.
        image.reset(reader.mRead(base + reader.mExtension));
        if (image)
            break;
    }

    if (!lookForAlpha)
        return image.release();

    // "_" before the file name in the same folder, else "_" after the whole name.
    const std::size_t fileStart = static_cast<std::size_t>(separator + 1);
    // Recursive calls pass false, so an alpha picture never looks for its own alpha. For
    // "gfx/ship" this tries "gfx/_ship", then "gfx/ship_". With no separator fileStart is 0 and
    // the name just gets a leading "_".
    std::unique_ptr<Image> alpha(
        LoadImageFile(name.substr(0, fileStart) + "_" + name.substr(fileStart), false));
    if (!alpha)
        alpha.reset(LoadImageFile(name + "_", false));
    if (!alpha)
        return image.release();

    if (image) {
        // When the sizes differ the alpha picture is dropped and the colour picture is returned as
        // read. Otherwise each mask pixel's blue byte replaces the colour pixel's alpha byte.
        if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight) {
            const std::size_t count =
                static_cast<std::size_t>(image->mWidth) * static_cast<std::size_t>(image->mHeight);
            std::uint32_t* colour = image->mBits;
            const std::uint32_t* mask = alpha->mBits;
            for (std::size_t i = 0; i < count; ++i)
                colour[i] = (colour[i] & 0x00FFFFFFu) | ((mask[i] & 0xFFu) << 24);
        }
        return image.release();
    }

    // Only the alpha picture: its blue channel is the alpha, the colour the configured one.
    const std::uint32_t colour = gAlphaOnlyColor;
    const std::size_t count =
        static_cast<std::size_t>(alpha->mWidth) * static_cast<std::size_t>(alpha->mHeight);
    std::uint32_t* bits = alpha->mBits;
    // Shifting left by 24 keeps only the blue byte, now in the alpha position, and the configured
    // colour fills the low bytes. With the default colour, 0xFF102030 becomes 0x30FFFFFF.
    for (std::size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] << 24) | colour;
    return alpha.release();
}

void LoadJ2KCodec() {}

void FreeJ2KCodec() {}

bool EncodeImage(const Image* image, std::string& bytes, const char* name, EncodeFunction encode)
{
    // Cleared first, so every false return below leaves bytes empty.
    bytes.clear();
    if (image == nullptr || image->mBits == nullptr || !Image::IsAcceptableSize(image->mWidth, image->mHeight))
        return false;
    if (!encode(image, bytes, name)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteImageFile(const std::string& name, const Image* image, EncodeFunction encode)
{
    // A read-only picture stays, as opening it for writing would refuse.
    const platform::fs::Attributes existing = platform::fs::attributes(velko::cp1251_to_utf8(name));
    // The attribute query takes a UTF-8 path, hence the conversion from the Windows-1251 name. A
    // file that does not exist passes, so a new picture can be created.
    if (existing.exists && existing.read_only) {
        s_log_warning << "'" << name << "' is read-only and is not replaced" << std::endl;
        return false;
    }
    std::string bytes;
    // Encoding runs before anything touches the disk, so an encoder failure never opens the old
    // file.
    if (!EncodeImage(image, bytes, name.c_str(), encode))
        return false;
    // save_file converts the name as the readers do and logs a failure with it.
    return bool(velko::save_file(name, bytes));
}

} // namespace Zest::ImageLib
