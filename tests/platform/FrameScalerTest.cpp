// The frame scaler: each pixel as the bilinear formula gives it, in every build; rows scaled by
// themselves equal the same rows of the whole picture scaled, so that a change scales only the rows
// it reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/FrameScaler.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

// A source picture of 16- or 32-bit pixels, with some padding at the end of each row.
struct Source {
    PixelFormat format;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t pitch = 0;
    std::vector<std::uint8_t> bytes;

    Source(const PixelFormat& f, std::int32_t w, std::int32_t h)
        : format(f), width(w), height(h), pitch(static_cast<std::ptrdiff_t>(w) * (f.mBitCount / 8) + 12),
          bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h))
    {
    }
    std::uint32_t raw(std::int32_t x, std::int32_t y) const
    {
        const std::uint8_t* p = bytes.data() + y * pitch + x * (format.mBitCount / 8);
        if (format.mBitCount == 32) {
            std::uint32_t v = 0;
            std::memcpy(&v, p, 4);
            return v;
        }
        std::uint16_t v = 0;
        std::memcpy(&v, p, 2);
        return v;
    }
    void set(std::int32_t x, std::int32_t y, std::uint32_t v)
    {
        std::uint8_t* p = bytes.data() + y * pitch + x * (format.mBitCount / 8);
        if (format.mBitCount == 32) {
            std::memcpy(p, &v, 4);
        } else {
            const auto w = static_cast<std::uint16_t>(v);
            std::memcpy(p, &w, 2);
        }
    }
    // Random pixels in rows [top, bottom).
    void randomise(std::mt19937& random, std::int32_t top, std::int32_t bottom)
    {
        // A cheap sequence from one seed a call: the big pictures are many.
        std::uint64_t state = random() | 1u;
        for (std::int32_t y = top; y < bottom; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                set(x, y, static_cast<std::uint32_t>(state >> 16));
            }
        }
    }
    // Channel c (0 blue, 1 green, 2 red, 3 the unused byte of XRGB8888, 0 for 16-bit) widened to 8 bits.
    std::uint32_t channel(std::int32_t x, std::int32_t y, int c) const
    {
        const std::uint32_t p = raw(x, y);
        if (format.mBitCount == 32)
            return (p >> (8 * c)) & 0xFFu;
        const std::uint32_t masks[4] = {format.mBMask, format.mGMask, format.mRMask, 0};
        const std::uint32_t mask = masks[c];
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        int bits = 0;
        while (((mask >> (shift + bits)) & 1u) != 0)
            ++bits;
        const std::uint32_t value = (p & mask) >> shift;
        // The top bits repeated below.
        std::uint32_t wide = 0;
        for (int filled = 0; filled < 8; filled += bits)
            wide |= (value << (8 - bits)) >> filled;
        return wide & 0xFFu;
    }
};

// Where scaled pixel i of count falls in size source pixels: before, after and the after one's
// weight in 256ths, centres aligned and rounded.
void place(std::int32_t size, std::int32_t count, std::int32_t i, std::int32_t& before, std::int32_t& after,
           std::uint32_t& weight)
{
    const double at = std::floor(((i + 0.5) * size / count - 0.5) * 256 + 0.5);
    const double held = std::clamp(at, 0.0, (size - 1) * 256.0);
    before = static_cast<std::int32_t>(held / 256);
    weight = static_cast<std::uint32_t>(held - before * 256.0);
    after = std::min(before + 1, size - 1);
}

// The whole picture by the formula, XRGB8888.
std::vector<std::uint32_t> formula(const Source& source, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        std::int32_t y0 = 0, y1 = 0;
        std::uint32_t fy = 0;
        place(source.height, height, y, y0, y1, fy);
        for (std::int32_t x = 0; x < width; ++x) {
            std::int32_t x0 = 0, x1 = 0;
            std::uint32_t fx = 0;
            place(source.width, width, x, x0, x1, fx);
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t h0 =
                    (source.channel(x0, y0, c) * (256 - fx) + source.channel(x1, y0, c) * fx + 128) >> 8;
                const std::uint32_t h1 =
                    (source.channel(x0, y1, c) * (256 - fx) + source.channel(x1, y1, c) * fx + 128) >> 8;
                pixel |= ((h0 * (256 - fy) + h1 * fy + 128) >> 8) << (8 * c);
            }
            out[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    return out;
}

// The scaled picture in a buffer of its own pitch (padded), so that rows are written in place.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t pitch = 0;
    std::vector<std::uint8_t> bytes;
    Picture(std::int32_t w, std::int32_t h, std::uint8_t fill = 0xA5)
        : width(w), height(h), pitch(static_cast<std::ptrdiff_t>(w) * 4 + 20),
          bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), fill)
    {
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const
    {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + y * pitch + x * 4, 4);
        return v;
    }
    // The scaled pixels alone, row after row.
    std::vector<std::uint32_t> pixels() const
    {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * width, bytes.data() + y * pitch,
                        static_cast<std::size_t>(width) * 4);
        return out;
    }
};

bool scale(FrameScaler& scaler, const Source& source, Picture& picture, std::int32_t first, std::int32_t last)
{
    scaler.plan(source.width, source.height, picture.width, picture.height);
    return scaler.scale_rows(source.bytes.data(), source.pitch, source.format, picture.bytes.data(), picture.pitch,
                             first, last);
}

// The first pixel where two pictures differ, for the message; empty when none does.
std::string first_difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                             std::int32_t width)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "at %d,%d: %08x, not %08x", static_cast<int>(i % width),
                          static_cast<int>(i / width), a[i], b[i]);
            return text;
        }
    }
    return {};
}

const char* format_name(const PixelFormat& format)
{
    return format == PixelFormat::Xrgb8888() ? "XRGB8888" : format == PixelFormat::Rgb565() ? "RGB565" : "RGB555";
}

struct Sizes {
    std::int32_t source_width, source_height, width, height;
};

// Enlarged (as in full screen), shrunk, kept, odd and one-pixel sizes, widths that are not a
// multiple of eight.
const Sizes kSizes[] = {
    {64, 48, 80, 60},  {256, 192, 320, 240}, {37, 23, 101, 59}, {80, 60, 64, 48}, {101, 59, 37, 23},
    {33, 17, 33, 17},  {40, 30, 40, 61},     {1, 1, 9, 5},      {9, 5, 1, 1},     {3, 2, 300, 7},
    {300, 7, 13, 40},  {17, 9, 16, 9},
};
// The same and the rows of a 1024 x 768 frame at full screen on 1280 x 1024, for the bands.
const Sizes kBandSizes[] = {
    {64, 48, 80, 60},  {256, 768, 320, 960},  {37, 23, 101, 59}, {80, 60, 64, 48}, {101, 59, 37, 23},
    {33, 17, 33, 17},  {40, 30, 40, 61},       {1, 1, 9, 5},      {9, 5, 1, 1},     {3, 2, 300, 7},
    {300, 7, 13, 40},  {17, 9, 16, 9},
};

const PixelFormat kFormats[] = {PixelFormat::Xrgb8888(), PixelFormat::Rgb565(), PixelFormat::Rgb555()};

class FrameScalerTest : public ::testing::Test {
protected:
    void TearDown() override { FrameScaler::limit_build(ScalerBuild::avx2); }
};

TEST_F(FrameScalerTest, ScalesEachPixelByTheFormulaInEveryBuild)
{
    std::mt19937 random(82);
    for (const ScalerBuild build : {ScalerBuild::baseline, ScalerBuild::avx2}) {
        FrameScaler::limit_build(build);
        for (const PixelFormat& format : kFormats) {
            for (const Sizes& sizes : kSizes) {
                SCOPED_TRACE(std::string(format_name(format)) + " " + std::to_string(sizes.source_width) + "x" +
                             std::to_string(sizes.source_height) + " to " + std::to_string(sizes.width) + "x" +
                             std::to_string(sizes.height) +
                             (FrameScaler::build() == ScalerBuild::avx2 ? " (AVX2)" : " (baseline)"));
                Source source(format, sizes.source_width, sizes.source_height);
                source.randomise(random, 0, source.height);
                Picture picture(sizes.width, sizes.height);
                FrameScaler scaler;
                ASSERT_TRUE(scale(scaler, source, picture, 0, sizes.height));
                EXPECT_EQ(first_difference(picture.pixels(), formula(source, sizes.width, sizes.height), sizes.width),
                          "");
            }
        }
    }
}

TEST_F(FrameScalerTest, KeepsASourceOfTheSameSizeAndAFlatColourAsTheyAre)
{
    Source source(PixelFormat::Xrgb8888(), 45, 31);
    std::mt19937 random(7);
    source.randomise(random, 0, source.height);
    Picture same(45, 31);
    FrameScaler scaler;
    ASSERT_TRUE(scale(scaler, source, same, 0, 31));
    for (std::int32_t y = 0; y < 31; ++y)
        for (std::int32_t x = 0; x < 45; ++x)
            ASSERT_EQ(same.at(x, y), source.raw(x, y)) << x << "," << y;

    Source flat(PixelFormat::Rgb565(), 45, 31);
    for (std::int32_t y = 0; y < 31; ++y)
        for (std::int32_t x = 0; x < 45; ++x)
            flat.set(x, y, 0xFFFF);
    Picture white(97, 64);
    ASSERT_TRUE(scale(scaler, flat, white, 0, 64));
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 97; ++x)
            ASSERT_EQ(white.at(x, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
}

// Source rows [top, bottom) change: the rows they reach, scaled into the picture of the source
// before, give the picture of the source after, the rows outside untouched.
TEST_F(FrameScalerTest, RowsAChangeReachesScaledAloneEqualTheWholePictureScaled)
{
    struct Band {
        std::int32_t top, bottom;
    };
    std::mt19937 random(1982);
    for (const ScalerBuild build : {ScalerBuild::baseline, ScalerBuild::avx2}) {
        FrameScaler::limit_build(build);
        for (const PixelFormat& format : kFormats) {
            for (const Sizes& sizes : kBandSizes) {
                const std::int32_t h = sizes.source_height;
                // The top and bottom rows, a single row, the middle, everything.
                const Band bands[] = {{0, 1},         {h - 1, h}, {h / 2, h / 2 + 1}, {0, std::max(h / 3, 1)},
                                      {h / 3, h - 1}, {0, h},     {h / 2, h}};
                for (const Band& band : bands) {
                    if (band.bottom <= band.top)
                        continue;
                    SCOPED_TRACE(std::string(format_name(format)) + " " + std::to_string(sizes.source_width) + "x" +
                                 std::to_string(h) + " to " + std::to_string(sizes.width) + "x" +
                                 std::to_string(sizes.height) + ", rows " + std::to_string(band.top) + " to " +
                                 std::to_string(band.bottom));
                    Source source(format, sizes.source_width, h);
                    source.randomise(random, 0, h);
                    FrameScaler scaler;
                    Picture picture(sizes.width, sizes.height);
                    ASSERT_TRUE(scale(scaler, source, picture, 0, sizes.height));
                    source.randomise(random, band.top, band.bottom);
                    const auto [first, last] = scaler.rows_reached(band.top, band.bottom);
                    // Enlarging, every source row is mixed into some scaled row; shrinking, some
                    // are passed over.
                    if (sizes.height >= h) {
                        ASSERT_LT(first, last);
                    }
                    // No more rows than the band's, grown by the two rows a scaled row mixes.
                    EXPECT_LE(last - first,
                              static_cast<std::int32_t>(std::ceil((band.bottom - band.top + 1.0) * sizes.height / h)) +
                                  1);
                    ASSERT_TRUE(scale(scaler, source, picture, first, last));
                    Picture whole(sizes.width, sizes.height);
                    FrameScaler fresh;
                    ASSERT_TRUE(scale(fresh, source, whole, 0, sizes.height));
                    EXPECT_EQ(first_difference(picture.pixels(), whole.pixels(), sizes.width), "");
                }
            }
        }
    }
}

TEST_F(FrameScalerTest, WritesOnlyTheRowsAskedForWithinThePicture)
{
    Source source(PixelFormat::Xrgb8888(), 20, 10);
    std::mt19937 random(3);
    source.randomise(random, 0, 10);
    FrameScaler scaler;
    Picture whole(50, 25);
    ASSERT_TRUE(scale(scaler, source, whole, 0, 25));
    Picture part(50, 25, 0x5A);
    // Rows held to the picture: from -3 is from 0, up to 40 is up to 25.
    ASSERT_TRUE(scale(scaler, source, part, 10, 14));
    ASSERT_TRUE(scale(scaler, source, part, -3, 2));
    ASSERT_TRUE(scale(scaler, source, part, 23, 40));
    for (std::int32_t y = 0; y < 25; ++y) {
        const bool written = y < 2 || (y >= 10 && y < 14) || y >= 23;
        for (std::int32_t x = 0; x < 50; ++x)
            ASSERT_EQ(part.at(x, y), written ? whole.at(x, y) : 0x5A5A5A5Au) << x << "," << y;
        // The padding after each row is not written.
        EXPECT_EQ(part.bytes[static_cast<std::size_t>(y * part.pitch + 50 * 4)], 0x5A) << y;
    }
    EXPECT_EQ(scaler.rows_reached(10, 10), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(scaler.rows_reached(-5, 0), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(scaler.rows_reached(0, 10), (std::pair<std::int32_t, std::int32_t>{0, 25}));
}

TEST_F(FrameScalerTest, RefusesFormatsItDoesNotScale)
{
    EXPECT_TRUE(FrameScaler::scales(PixelFormat::Xrgb8888()));
    EXPECT_TRUE(FrameScaler::scales(PixelFormat::Rgb565()));
    EXPECT_TRUE(FrameScaler::scales(PixelFormat::Rgb555()));
    EXPECT_FALSE(FrameScaler::scales(PixelFormat::Bgr565()));
    EXPECT_FALSE(FrameScaler::scales(PixelFormat::Rgb888()));
    Source source(PixelFormat::Bgr565(), 8, 8);
    Picture picture(16, 16);
    FrameScaler scaler;
    EXPECT_FALSE(scale(scaler, source, picture, 0, 16));
    // Nothing planned (a size of 0), nothing scaled.
    FrameScaler empty;
    empty.plan(0, 8, 16, 16);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_FALSE(empty.scale_rows(source.bytes.data(), source.pitch, PixelFormat::Xrgb8888(), picture.bytes.data(),
                                  picture.pitch, 0, 16));
}

} } // namespace
