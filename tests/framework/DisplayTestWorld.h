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
#include "framework/display/MemoryImage.h"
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
    // An opaque display image whose surface holds scrambled raw values (ScrambledWord, cut to
    // 16 bits on 16-bit surfaces); a missing surface fails the test.
    std::unique_ptr<DDImage> MakeScrambledImage(int width, int height);

    ZestAppBase app;
};

// A request for a plain surface of the size.
platform::SurfaceRequest SizedRequest(std::int32_t width, std::int32_t height);

// A memory image (no display) of the given ARGB pixels (row by row), analysed.
std::unique_ptr<MemoryImage> MakeMemoryImage(const std::vector<std::uint32_t>& argb, int width,
                                             int height);
// A memory image of one colour.
std::unique_ptr<MemoryImage> MakeFilledMemoryImage(std::uint32_t argb, int width, int height);

// How a source image holds its pixels: ARGB words, or palette indices after palettising.
enum class SourceKind { Argb, Palettised };
// A memory image of the pixels in the kind; a source that does not palettise fails the test (its
// pixels must have few enough distinct values).
std::unique_ptr<MemoryImage> MakeSourceImage(const std::vector<std::uint32_t>& argb, int width,
                                             int height, SourceKind kind);

// The image's ARGB pixels, row by row.
std::vector<std::uint32_t> MemoryPixels(MemoryImage& image);

// The 16- or 32-bit pixel stored at p (bytes 2 or 4).
std::uint32_t LoadPixel(const std::uint8_t* p, int bytes);
// Stores a pixel at p: the low 16 bits of value for 2 bytes, all 32 for 4.
void StorePixel(std::uint8_t* p, int bytes, std::uint32_t value);

// A fixed scramble of a position into 32 well-mixed bits: destination contents that no blend
// leaves by chance.
std::uint32_t ScrambledWord(int x, int y);

// The channel layout the pixel models of the tests work in: masks, shifts and widths of red, green
// and blue, and the bit count.
struct ChannelLayout {
    std::uint32_t mMask[3];
    std::int32_t mShift[3];
    std::int32_t mWidth[3];
    std::int32_t mBits;

    // All as the display read them from its primary.
    explicit ChannelLayout(const DDInterface& display);
    // Masks and bit count as the format states them; shifts and widths as the display read them.
    ChannelLayout(const DDInterface& display, const platform::PixelFormat& format);

    std::uint32_t Max(int c) const { return (1u << mWidth[c]) - 1; }
    std::uint32_t Field(std::uint32_t raw, int c) const { return (raw & mMask[c]) >> mShift[c]; }
    // What a pixel write leaves: 16-bit pixels keep their low half only.
    std::uint32_t Stored(std::uint32_t value) const { return mBits == 16 ? value & 0xFFFF : value; }
    // The native word of an ARGB pixel: colour premultiplied by (alpha + 1) / 256, the top bits of
    // each channel in the layout, the alpha in bits 24-31.
    std::uint32_t Native(std::uint32_t argb) const;
};

// The raw surface pixel (16 or 32 bits) at (x, y) of the image's surface; the image must have one
// and must not be locked.
std::uint32_t SurfacePixel(DDImage& image, int x, int y);
// Every raw surface pixel, row by row.
std::vector<std::uint32_t> SurfaceWords(DDImage& image);
// Writes a raw surface pixel.
void SetSurfacePixel(DDImage& image, int x, int y, std::uint32_t value);
// Sets every surface pixel to one raw value.
void FillSurface(DDImage& image, std::uint32_t value);

} // namespace Zest::testing
