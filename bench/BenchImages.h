#pragma once
// Source pictures that several benchmarks draw, so that their cases work on the same pixels, and
// the display image they draw onto.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/VectorKernels.h"
#include "platform/CrtRandom.h"
#include "platform/Surfaces.h"

namespace bench {

// SEEKSCAPE_VECTOR_BUILD=baseline or avx2 holds the pixel loops to that build, so that it can be
// measured on a processor that has wider ones.
inline const bool kVectorBuildHeld = [] {
    const char* build = std::getenv("SEEKSCAPE_VECTOR_BUILD");
    if (build == nullptr)
        return false;
    using Zest::vector_kernels::Build;
    Zest::vector_kernels::LimitBuild(std::string(build) == "baseline" ? Build::kBaseline
                                     : std::string(build) == "avx2"   ? Build::kAvx2
                                                                      : Build::kAvx512);
    return true;
}();

// A size x size picture of runs along each row, a period of 40 pixels shifted from row to row:
// 16 transparent (still coloured), 8 partial (alpha 24 to 232), 16 opaque; so the blending paths
// of a draw all run.
inline std::vector<std::uint32_t> RunsPicture(int size)
{
    std::vector<std::uint32_t> pixels(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int phase = (x + y * 7) % 40;
            const std::uint32_t colour = std::uint32_t((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
            std::uint32_t alpha = 0;
            if (phase >= 24)
                alpha = 255;
            else if (phase >= 16)
                alpha = std::uint32_t(24 + (phase - 16) * 26 + (y & 7));
            pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] = alpha << 24 | colour;
        }
    return pixels;
}

// A width x height picture whose every pixel draws its alpha class at random from the C runtime's
// sequence seeded with 1: 40 % transparent (still coloured), 20 % partial (alpha 1 to 254), 40 %
// opaque. Runs are mostly a pixel or two long: the worst case of a run walk.
inline std::vector<std::uint32_t> RandomAlphaPicture(int width, int height)
{
    platform::CrtRandom random(1);
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = std::uint32_t((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF));
            const int kind = random.next() % 10;
            std::uint32_t alpha = 255;
            if (kind < 4)
                alpha = 0;
            else if (kind < 6)
                alpha = std::uint32_t(1 + random.next() % 254);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = alpha << 24 | colour;
        }
    return pixels;
}

// The pixels with their colours premultiplied by alpha (rounded), as pixman takes them.
inline std::vector<std::uint32_t> Premultiplied(const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint32_t> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i], a = p >> 24;
        const auto channel = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
        out[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    return out;
}

// A display of the pixel format with a primary surface of the size, and a display image of the
// background's pixels on a surface of its own: what the game draws onto.
class DisplayScreen {
public:
    DisplayScreen(const platform::PixelFormat& format, int width, int height,
                  const std::vector<std::uint32_t>& background)
    {
        mApp.CreateMainWindow();
        Zest::DDInterface& display = *mApp.mDDInterface;
        display.mDirectDraw = std::make_unique<platform::DirectDraw>(format);
        platform::SurfaceRequest primary;
        primary.mWidth = width;
        primary.mHeight = height;
        primary.mCaps = platform::kCapsPrimarySurface;
        if (display.mDirectDraw->CreateSurface(primary, display.mPrimary) != platform::kResultOk ||
            display.ReadPixelFormat() != 0)
            throw std::runtime_error("no display of the layout");
        mImage = std::make_unique<Zest::DDImage>(&display);
        mImage->SetBits(background.data(), width, height, true);
        if (!mImage->EnsureSurface())
            throw std::runtime_error("no surface for the screen image");
        mFirstPixels = Bytes();
    }
    ~DisplayScreen() { mImage.reset(); }
    DisplayScreen(const DisplayScreen&) = delete;
    DisplayScreen& operator=(const DisplayScreen&) = delete;

    Zest::ZestAppBase& App() { return mApp; }
    Zest::DDImage& Image() { return *mImage; }

    // A routine that quietly draws nothing would look fast: the cases check that it drew.
    bool Changed() const { return Bytes() != mFirstPixels; }

private:
    std::vector<std::uint8_t> Bytes() const
    {
        const platform::Surface& surface = *mImage->mSurface;
        const std::uint8_t* pixels = surface.Pixels();
        return {pixels, pixels + std::size_t(surface.GetPitch()) * std::size_t(surface.GetHeight())};
    }

    Zest::ZestAppBase mApp;
    std::unique_ptr<Zest::DDImage> mImage;
    std::vector<std::uint8_t> mFirstPixels;
};

} // namespace bench
