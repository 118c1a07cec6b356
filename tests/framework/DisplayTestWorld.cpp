#include "DisplayTestWorld.h"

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
    return MakeImage(std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb),
                     width, height);
}

namespace {

std::uint8_t* PixelAddress(DDImage& image, int x, int y, int& bytes)
{
    platform::Surface* surface = image.mSurface.get();
    if (surface == nullptr)
        throw std::logic_error("the image has no surface");
    bytes = surface->GetFormat().mBitCount / 8;
    return surface->Pixels() + std::ptrdiff_t(y) * surface->GetPitch() + std::ptrdiff_t(x) * bytes;
}

} // namespace

std::uint32_t SurfacePixel(DDImage& image, int x, int y)
{
    int bytes = 0;
    const std::uint8_t* at = PixelAddress(image, x, y, bytes);
    std::uint32_t value = 0;
    std::memcpy(&value, at, std::size_t(bytes)); // little-endian
    return value;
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
    for (int y = 0; y < image.mSurface->GetHeight(); ++y)
        for (int x = 0; x < image.mSurface->GetWidth(); ++x)
            SetSurfacePixel(image, x, y, value);
}

} // namespace Zest::testing
