#pragma once
// An application with a display whose surface maker and primary surface have a chosen pixel
// format, as after start-up: what display images need to make, lock and draw into surfaces.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/Surfaces.h"

namespace Zest::testing {

// The layouts the surface code is tested in: both 16-bit layouts, 32 bits, and a 16-bit layout
// with red and blue swapped that only the general-mask loops serve.
struct SurfaceLayout {
    const char* mName;
    platform::PixelFormat mFormat;
};
inline constexpr SurfaceLayout kLayout565{"565", platform::PixelFormat::Rgb565()};
inline constexpr SurfaceLayout kLayout555{"555", platform::PixelFormat::Rgb555()};
inline constexpr SurfaceLayout kLayoutXrgb8888{"XRGB8888", platform::PixelFormat::Xrgb8888()};
inline constexpr SurfaceLayout kLayoutBgr565{"BGR565", platform::PixelFormat::Bgr565()};
inline constexpr SurfaceLayout kAllLayouts[] = {kLayout565, kLayout555, kLayoutXrgb8888,
                                                kLayoutBgr565};

// The layout's name in test output and in the names of parameterised tests, which would otherwise
// show the object's bytes (a pointer among them, so the names would change from build to build).
inline void PrintTo(const SurfaceLayout& layout, std::ostream* out)
{
    *out << layout.mName;
}

class DisplayTestWorld {
public:
    // Makes the display, a surface maker and a 64 x 64 primary of the format, and reads the
    // primary's pixel format into the display (shifts, widths, saturation tables, pixel order).
    explicit DisplayTestWorld(const platform::PixelFormat& format);
    ~DisplayTestWorld();

    DDInterface& Display() { return *app.mDDInterface; }

    // A display image of the given ARGB pixels (row by row), analysed.
    std::unique_ptr<DDImage> MakeImage(const std::vector<std::uint32_t>& argb, int width,
                                       int height);
    // A display image of one colour.
    std::unique_ptr<DDImage> MakeFilledImage(std::uint32_t argb, int width, int height);

    ZestAppBase app;
};

// The raw surface pixel (16 or 32 bits) at (x, y) of the image's surface; the image must have one
// and must not be locked.
std::uint32_t SurfacePixel(DDImage& image, int x, int y);
// Writes a raw surface pixel.
void SetSurfacePixel(DDImage& image, int x, int y, std::uint32_t value);
// Sets every surface pixel to one raw value.
void FillSurface(DDImage& image, std::uint32_t value);

} // namespace Zest::testing
