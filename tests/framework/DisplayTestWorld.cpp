/*
 * Builds a display that needs no video: the application's main window, a platform DirectDraw of a
 * chosen pixel format, and a 64 x 64 primary surface whose format the display then reads into its
 * channel masks, shifts and widths. Tests make display images and memory images from ARGB arrays.
 * They read and write raw pixels at addresses computed from each surface's pitch and bytes per
 * pixel. ChannelLayout predicts the native value an ARGB colour should become.
 */
#include "DisplayTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace Zest::testing {

DisplayTestWorld::DisplayTestWorld(const platform::PixelFormat& format)
{
    app.CreateMainWindow();
    DDInterface& display = Display();
    display.mDirectDraw = std::make_unique<platform::DirectDraw>(format);
    platform::SurfaceRequest primary;
    primary.mWidth = 64;
    primary.mHeight = 64;
    primary.mCaps = platform::kCapsPrimarySurface;
    if (display.mDirectDraw->CreateSurface(primary, display.mPrimary) != platform::kResultOk)
        throw std::runtime_error("the test display cannot make its primary surface");
    display.ReadPixelFormat();
}

DisplayTestWorld::~DisplayTestWorld() = default;

std::unique_ptr<DDImage> DisplayTestWorld::MakeImage(const std::vector<std::uint32_t>& argb,
                                                     int width, int height)
{
    auto image = std::make_unique<DDImage>(&Display());
    image->SetBits(argb.data(), width, height, true);
    return image;
}

std::unique_ptr<DDImage> DisplayTestWorld::MakeFilledImage(std::uint32_t argb, int width,
                                                           int height)
{
    // The pixel count is multiplied in size_t, so a large width times height does not overflow
    // int.
    return MakeImage(std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb),
                     width, height);
}

std::unique_ptr<DDImage> DisplayTestWorld::MakeScrambledImage(int width, int height)
{
    // The image is filled with opaque black first so it has a surface, then every pixel is
    // overwritten with ScrambledWord of its position. On 16-bit surfaces only the low 16 bits are
    // passed, so the value handed over equals what is stored.
    auto image = MakeFilledImage(0xFF000000u, width, height);
    if (image->GetSurface() == nullptr) {
        ADD_FAILURE() << "the display image has no surface";
        return image;
    }
    const int bits = image->mSurface->GetFormat().mBitCount;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = ScrambledWord(x, y);
            SetSurfacePixel(*image, x, y, bits == 16 ? word & 0xFFFF : word);
        }
    return image;
}

platform::SurfaceRequest SizedRequest(std::int32_t width, std::int32_t height)
{
    platform::SurfaceRequest request;
    request.mWidth = width;
    request.mHeight = height;
    return request;
}

std::unique_ptr<MemoryImage> MakeMemoryImage(const std::vector<std::uint32_t>& argb, int width,
                                             int height)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(argb.data(), width, height, true);
    return image;
}

std::unique_ptr<MemoryImage> MakeFilledMemoryImage(std::uint32_t argb, int width, int height)
{
    return MakeMemoryImage(
        std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb), width, height);
}

std::unique_ptr<MemoryImage> MakeSourceImage(const std::vector<std::uint32_t>& argb, int width,
                                             int height, SourceKind kind)
{
    auto image = MakeMemoryImage(argb, width, height);
    // A palettised source passes only if Palettize succeeds and leaves no 32-bit bits behind.
    if (kind == SourceKind::Palettised && (!image->Palettize() || image->mBits != nullptr))
        ADD_FAILURE() << "the source did not palettise";
    return image;
}

std::vector<std::uint32_t> MemoryPixels(MemoryImage& image)
{
    const std::uint32_t* bits = image.GetBits();
    return std::vector<std::uint32_t>(bits, bits + image.PixelCount());
}

std::uint32_t LoadPixel(const std::uint8_t* p, int bytes)
{
    // memcpy reads the pixel in host byte order whatever its alignment; any size other than 2
    // reads 4 bytes.
    if (bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StorePixel(std::uint8_t* p, int bytes, std::uint32_t value)
{
    if (bytes == 2) {
        const std::uint16_t v = std::uint16_t(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

std::uint32_t ScrambledWord(int x, int y)
{
    // Fixed multiplications, XORs and shifts mix x and y into one 32-bit word, so the same
    // position always gives the same value.
    std::uint32_t v = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u ^ 0x9E3779B9u;
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    v ^= v >> 15;
    return v;
}

ChannelLayout::ChannelLayout(const DDInterface& d)
    : mMask{d.mRMask, d.mGMask, d.mBMask}, mShift{d.mRShift, d.mGShift, d.mBShift},
      mWidth{d.mRWidth, d.mGWidth, d.mBWidth}, mBits(d.mBitCount)
{
}

// Masks and bit count come from the given format, while shifts and widths still come from the
// display.
ChannelLayout::ChannelLayout(const DDInterface& d, const platform::PixelFormat& f)
    : mMask{f.mRMask, f.mGMask, f.mBMask}, mShift{d.mRShift, d.mGShift, d.mBShift},
      mWidth{d.mRWidth, d.mGWidth, d.mBWidth}, mBits(f.mBitCount)
{
}

std::uint32_t ChannelLayout::Native(std::uint32_t argb) const
{
    // Each channel is scaled by alpha + 1, cut to its width and shifted into place, and the alpha
    // byte is kept on top. For 0x80FF0000 with red 5 bits wide at shift 11: the weight is 129, 255
    // * 129 >> 8 = 128, >> 3 = 16, << 11 = 0x8000, giving 0x80008000. Alpha 0xFF keeps a channel
    // whole; alpha 0 makes it 0.
    const std::uint32_t weight = (argb >> 24) + 1;
    const std::uint32_t channel[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
    std::uint32_t value = argb & 0xFF000000u;
    for (int c = 0; c < 3; ++c)
        value |= (((channel[c] * weight) >> 8) >> (8 - mWidth[c])) << mShift[c];
    return value;
}

namespace {

std::uint8_t* PixelAddress(DDImage& image, int x, int y, int& bytes)
{
    platform::Surface* surface = image.mSurface.get();
    if (surface == nullptr)
        throw std::logic_error("the image has no surface");
    // Bytes per pixel come from the bit count, 2 for 16-bit and 4 for 32-bit; rows advance by the
    // surface's pitch.
    bytes = surface->GetFormat().mBitCount / 8;
    return surface->Pixels() + std::ptrdiff_t(y) * surface->GetPitch() + std::ptrdiff_t(x) * bytes;
}

} // namespace

std::uint32_t SurfacePixel(DDImage& image, int x, int y)
{
    int bytes = 0;
    const std::uint8_t* at = PixelAddress(image, x, y, bytes);
    // The value is zeroed first, so a 2-byte pixel fills only the first bytes and the rest reads
    // 0.
    std::uint32_t value = 0;
    std::memcpy(&value, at, std::size_t(bytes)); // little-endian
    return value;
}

std::vector<std::uint32_t> SurfaceWords(DDImage& image)
{
    std::vector<std::uint32_t> words;
    // Row by row from the top, left to right in each row.
    for (int y = 0; y < image.mSurface->GetHeight(); ++y)
        for (int x = 0; x < image.mSurface->GetWidth(); ++x)
            words.push_back(SurfacePixel(image, x, y));
    return words;
}

void SetSurfacePixel(DDImage& image, int x, int y, std::uint32_t value)
{
    int bytes = 0;
    // The address first: it sets bytes, and argument order is unspecified.
    std::uint8_t* at = PixelAddress(image, x, y, bytes);
    std::memcpy(at, &value, std::size_t(bytes));
}

void FillSurface(DDImage& image, std::uint32_t value)
{
    // Every pixel gets the same value, cut to the surface's bytes per pixel.
    for (int y = 0; y < image.mSurface->GetHeight(); ++y)
        for (int x = 0; x < image.mSurface->GetWidth(); ++x)
            SetSurfacePixel(image, x, y, value);
}

} // namespace Zest::testing
