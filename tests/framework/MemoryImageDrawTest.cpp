// Fills, clears, lines, anti-aliased lines and coverage spans drawn into the ARGB pixels of a
// memory image, checked pixel for pixel against the compositing formulas, plus a golden scene.
// The guard word after the pixels is checked after every draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GoldenPng.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::Span;

// ---- Helpers ----

// An image of the given pixels, registered with no application.
class TestImage : public MemoryImage {
public:
    TestImage(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels)
        : MemoryImage(nullptr)
    {
        SetBits(pixels.data(), width, height, false);
    }
    TestImage(std::int32_t width, std::int32_t height, std::uint32_t fill)
        : TestImage(width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), fill))
    {
    }

    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return mBits[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)]; }
    std::vector<std::uint32_t> Pixels() const { return {mBits.get(), mBits.get() + PixelCount()}; }
};

// A subclass whose pixels cannot be had.
class NoPixelsImage : public MemoryImage {
public:
    NoPixelsImage() : MemoryImage(nullptr) { Create(8, 8); }
    std::uint32_t* GetBits() override { return nullptr; }
};

#define EXPECT_GUARD(image) \
    EXPECT_EQ((image).mBits[(image).PixelCount()], Zest::kMemoryImageGuardWord) << "pixels overran"

std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// "over" written per channel, straight from its definition, as the oracle of the fast paths:
// A = da + (255 - da) * sa / 255, w = sa * 255 / A, c' = (cs * w + cd * (256 - w)) >> 8.
std::uint32_t ReferenceOver(std::uint32_t d, const Color& c, int sa)
{
    if (sa == 0)
        return d;
    const int da = int(d >> 24);
    const int a = da + (255 - da) * sa / 255;
    const int w = sa * 255 / a;
    const auto channel = [&](int source, int shift) {
        const int dest = int((d >> shift) & 0xFF);
        return std::uint32_t((source * w + dest * (256 - w)) >> 8) << shift;
    };
    return std::uint32_t(a) << 24 | channel(c.mRed, 16) | channel(c.mGreen, 8) | channel(c.mBlue, 0);
}

// Effective alpha of a coverage byte under a colour alpha.
int CoverageAlpha(int alpha, int coverage)
{
    return (alpha * (coverage + 1)) >> 8;
}

// Deterministic pixels: every alpha class and plenty of colours.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state ^ (m_state >> 15);
    }

private:
    std::uint32_t m_state;
};

// Alpha by region: runs of one alpha (long enough for the bulk paths) and mixed stretches.
std::vector<std::uint32_t> MixedPixels(std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    static const std::uint32_t kRowAlphas[] = {255, 0, 128, 77, 255, 1, 254};
    Noise noise(seed);
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t rgb = noise.Next() & 0x00FFFFFFu;
            std::uint32_t alpha = kRowAlphas[y % 7];
            if (y % 3 == 2 || (x / 40) % 4 == 3)
                alpha = noise.Next() >> 24; // mixed alphas
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = alpha << 24 | rgb;
        }
    }
    return pixels;
}

// Pixels that changed between two pictures of one size, as (x, y).
std::set<std::pair<int, int>> ChangedPixels(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width)
{
    std::set<std::pair<int, int>> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.insert({int(i % std::size_t(width)), int(i / std::size_t(width))});
    return changed;
}

// ---- Rectangle fills ----

struct FillCase {
    const char* name;
    Color color;
    int drawMode;
};

void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.name;
}

class MemoryFillRectTest : public ::testing::TestWithParam<FillCase> {};

// Inside the rectangle every pixel is the packed colour (alpha 255) or "over" of the colour;
// outside nothing changes. The draw mode is not looked at. Covers whole-width fills (one run),
// narrow and offset rectangles, and destinations of every alpha in runs and mixed.
TEST_P(MemoryFillRectTest, FillsByOverFormula)
{
    const FillCase& c = GetParam();
    const std::int32_t width = 301, height = 40;
    const std::vector<std::uint32_t> original = MixedPixels(width, height, 7);
    const Rect rects[] = {{0, 0, width, height}, {0, 5, width, 9}, {3, 2, 290, 31}, {17, 20, 5, 3}, {300, 39, 1, 1}};
    for (const Rect& r : rects) {
        TestImage image(width, height, original);
        image.FillRect(r, c.color, c.drawMode);
        EXPECT_GUARD(image);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint32_t d = original[std::size_t(y) * width + x];
                std::uint32_t expected = d;
                if (r.Contains(x, y))
                    expected = c.color.mAlpha == 255 ? c.color.ToARGB() : ReferenceOver(d, c.color, c.color.mAlpha);
                ASSERT_EQ(image.Pixel(x, y), expected)
                    << "at (" << x << ", " << y << ") in {" << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight << "}";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colors, MemoryFillRectTest,
                         ::testing::Values(FillCase{"Opaque", Color(10, 200, 30, 255), 0},
                                           FillCase{"OpaqueAdditive", Color(10, 200, 30, 255), 1},
                                           FillCase{"Half", Color(255, 64, 3, 128), 0},
                                           FillCase{"HalfAdditive", Color(255, 64, 3, 128), 1},
                                           FillCase{"HalfMultiply", Color(255, 64, 3, 128), 2},
                                           FillCase{"Faint", Color(0, 255, 128, 1), 0},
                                           FillCase{"AlmostOpaque", Color(90, 91, 92, 254), 0},
                                           FillCase{"White200", Color(255, 255, 255, 200), 1},
                                           FillCase{"Invisible", Color(255, 0, 0, 0), 0}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Worked values of the formula, so that the oracle itself is pinned down.
TEST(MemoryFillRect, KnownOverResults)
{
    struct Case {
        std::uint32_t dest;
        Color color;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0xFF000000, Color(255, 0, 0, 128), 0xFF7F0000},   // opaque destination: w = sa
        {0x00000000, Color(255, 255, 255, 128), 0x80FEFEFE}, // clear destination: A = sa, w = 255
        {0x80FFFFFF, Color(0, 0, 0, 128), 0xBF555555},     // A = 128 + 63, w = 170
        {0x12345678, Color(255, 0, 0, 0), 0x12345678},     // alpha 0 leaves the pixel
        {0x12345678, Color(1, 2, 3, 255), 0xFF010203},     // opaque stores the colour
    };
    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            TestImage image(4, 2, c.dest);
            image.FillRect(Rect(1, 0, 2, 2), c.color, mode);
            EXPECT_GUARD(image);
            EXPECT_EQ(image.Pixel(1, 1), c.expected) << std::hex << c.dest << " mode " << mode;
            EXPECT_EQ(image.Pixel(0, 0), c.dest);
            EXPECT_EQ(image.Pixel(3, 1), c.dest);
        }
    }
}

// Alpha 0 over transparent pixels leaves them exactly as they were, colour bits included.
TEST(MemoryFillRect, AlphaZeroLeavesTransparentPixels)
{
    const std::vector<std::uint32_t> original = {0x00000000, 0x00FFFFFF, 0x00123456, 0x80808080};
    TestImage image(2, 2, original);
    image.FillRect(Rect(0, 0, 2, 2), Color(0xFFFFFF, 0), 0);
    EXPECT_GUARD(image);
    EXPECT_EQ(image.Pixels(), original);
}

// Rectangles are cut to the image; channels outside 0..255 act as the nearest end of the range.
TEST(MemoryFillRect, StaysInsideImageAndRange)
{
    const std::vector<std::uint32_t> original = MixedPixels(20, 10, 3);
    struct Case {
        Rect rect;
        Color color;
        Rect drawn;
        Color actsAs;
    };
    const Case cases[] = {
        {{-5, -5, 10, 10}, Color(1, 2, 3, 255), {0, 0, 5, 5}, Color(1, 2, 3, 255)},
        {{15, 8, 100, 100}, Color(9, 8, 7, 100), {15, 8, 5, 2}, Color(9, 8, 7, 100)},
        {{2, 2, -3, 4}, Color(9, 8, 7, 255), {0, 0, 0, 0}, Color(9, 8, 7, 255)},
        {{0, 0, 20, 10}, Color(300, -4, 50, 400), {0, 0, 20, 10}, Color(255, 0, 50, 255)},
        {{0, 0, 20, 10}, Color(300, 20, 50, -9), {0, 0, 20, 10}, Color(255, 20, 50, 0)},
        {{0, 0, 20, 10}, Color(300, 20, -50, 128), {0, 0, 20, 10}, Color(255, 20, 0, 128)},
    };
    for (const Case& c : cases) {
        TestImage drawn(20, 10, original);
        drawn.FillRect(c.rect, c.color, 0);
        EXPECT_GUARD(drawn);
        TestImage expected(20, 10, original);
        expected.FillRect(c.drawn, c.actsAs, 0);
        EXPECT_EQ(drawn.Pixels(), expected.Pixels());
    }
}

TEST(MemoryClearRect, ZeroesOnlyTheRectangle)
{
    const std::vector<std::uint32_t> original = MixedPixels(37, 9, 5);
    const Rect rects[] = {{0, 0, 37, 9}, {3, 1, 30, 4}, {36, 8, 1, 1}, {-4, 6, 10, 10}, {5, 5, 0, 3}};
    for (const Rect& r : rects) {
        TestImage image(37, 9, original);
        image.ClearRect(r);
        EXPECT_GUARD(image);
        for (std::int32_t y = 0; y < 9; ++y)
            for (std::int32_t x = 0; x < 37; ++x)
                ASSERT_EQ(image.Pixel(x, y), r.Contains(x, y) ? 0u : original[std::size_t(y) * 37 + x]) << x << "," << y;
    }
}

// ---- Plain lines ----

// Horizontal and vertical lines are this image's FillRect of their pixels: a translucent colour
// gives the fill's "over" pixels, not the line's own formula.
TEST(MemoryDrawLine, StraightLinesAreFills)
{
    struct Case {
        double x1, y1, x2, y2;
        Rect fill;
    };
    const Case cases[] = {
        {3, 7, 9, 7, {3, 7, 7, 1}},
        {9, 7, 3, 7, {3, 7, 7, 1}},
        {3.7, 2.5, 9.2, 2.5, {3, 2, 7, 1}},
        {4, 1, 4, 8, {4, 1, 1, 8}},
        {4.9, 8.5, 4.9, 1.2, {4, 1, 1, 8}},
    };
    const std::vector<std::uint32_t> original = MixedPixels(12, 10, 11);
    for (const Case& c : cases) {
        for (int mode : {0, 1, 2}) {
            for (const Color& color : {Color(200, 100, 50, 128), Color(200, 100, 50, 255)}) {
                TestImage line(12, 10, original), fill(12, 10, original), aa(12, 10, original);
                line.DrawLine(c.x1, c.y1, c.x2, c.y2, color, mode);
                aa.DrawAntiAliasedLine(c.x1, c.y1, c.x2, c.y2, color, mode);
                fill.FillRect(c.fill, color, mode);
                EXPECT_GUARD(line);
                EXPECT_GUARD(aa);
                EXPECT_EQ(line.Pixels(), fill.Pixels()) << c.x1 << "," << c.y1 << " mode " << mode;
                EXPECT_EQ(aa.Pixels(), fill.Pixels()) << c.x1 << "," << c.y1 << " mode " << mode;
                EXPECT_NE(line.Pixels(), original);
            }
        }
    }
}

// Which rows a slanted line steps into: one pixel per column (or row, for the y-major cases),
// the step positions set by the start's fraction as each routine takes it.
TEST(MemoryDrawLine, StepsBetweenRows)
{
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        Color color;
        int mode;
        std::vector<int> minorAt; // the minor coordinate at major 0, 1, 2, ...
        bool yMajor;
    };
    const Color opaque(255, 255, 255, 255), half(255, 255, 255, 128), added(40, 40, 40, 255);
    const std::vector<int> grid = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3}; // steps at 2, 6, 9
    const std::vector<int> half_pixel = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}; // steps at 2, 5, 8
    const Case cases[] = {
        {"opaque from half row", 0, 0.5, 10, 3.5, opaque, 0, half_pixel, false},
        {"opaque reversed", 10, 3.5, 0, 0.5, opaque, 0, half_pixel, false},
        {"translucent takes start x", 0, 0.5, 10, 3.5, half, 0, grid, false},
        {"opaque half pixel start", 0.5, 0.5, 10.5, 3.5, opaque, 0, half_pixel, false},
        {"additive ignores the fraction", 0.5, 0.5, 10.5, 3.5, added, 1, grid, false},
        {"translucent half pixel start", 0.5, 0.5, 10.5, 3.5, half, 0, half_pixel, false},
        {"y-major opaque", 0.5, 0, 3.5, 10, opaque, 0, half_pixel, true},
        {"y-major translucent takes minor start", 0.5, 0, 3.5, 10, half, 0, half_pixel, true},
        {"y-major additive", 0.5, 0, 3.5, 10, added, 1, grid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> original(16 * 16, 0xFF000000);
        TestImage image(16, 16, original);
        image.DrawLine(c.x1, c.y1, c.x2, c.y2, c.color, c.mode);
        EXPECT_GUARD(image);
        std::set<std::pair<int, int>> expected;
        for (int major = 0; major < int(c.minorAt.size()); ++major)
            expected.insert(c.yMajor ? std::pair{c.minorAt[major], major} : std::pair{major, c.minorAt[major]});
        EXPECT_EQ(ChangedPixels(original, image.Pixels(), 16), expected);
    }
}

// A line with a falling minor axis steps the other way. A step whose row leaves the endpoints'
// bounding box ends the line there: from y = 3.5 up to 0.5 the step into row 0 lies below 0.5.
TEST(MemoryDrawLine, SteppingUpwards)
{
    struct Case {
        double y1, y2;
        std::vector<int> rows; // at x = 0, 1, ...
    };
    const Case cases[] = {
        {3, 0, {3, 3, 2, 2, 2, 2, 1, 1, 1, 0, 0}},
        {3.5, 0.5, {3, 3, 2, 2, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TestImage image(16, 16, 0xFF000000);
        image.DrawLine(0, c.y1, 10, c.y2, Color(255, 255, 255, 255), 0);
        EXPECT_GUARD(image);
        std::set<std::pair<int, int>> expected;
        for (int x = 0; x < int(c.rows.size()); ++x)
            expected.insert({x, c.rows[x]});
        EXPECT_EQ(ChangedPixels(std::vector<std::uint32_t>(256, 0xFF000000), image.Pixels(), 16), expected) << c.y1;
    }
}

// What each line routine stores in a pixel.
TEST(MemoryDrawLine, PixelValues)
{
    struct Case {
        const char* name;
        std::uint32_t dest;
        Color color;
        int mode;
        std::uint32_t expected;
    };
    // Translucent: c' = ((((c * a + 128) >> 8) * 255 + 127) >> 8) + ((dc * (256 - a) + 127) >> 8).
    const auto translucent = [](int c, int a, int dc) { return std::uint32_t(((((c * a + 128) >> 8) * 255 + 127) >> 8) + ((dc * (256 - a) + 127) >> 8)); };
    const Case cases[] = {
        {"opaque white stores 254s", 0x00000000, Color(255, 255, 255, 255), 0, 0xFFFEFEFE},
        {"opaque colour", 0x80123456, Color(100, 0, 1, 255), 0, Argb(255, (100 * 255 + 127) >> 8, 0, 1)},
        {"translucent", 0x40102030, Color(200, 100, 50, 128), 0,
         Argb(255, translucent(200, 128, 0x10), translucent(100, 128, 0x20), translucent(50, 128, 0x30))},
        {"translucent alpha 0 keeps the colour, makes it opaque", 0x40102030, Color(200, 100, 50, 0), 0, 0xFF102030},
        {"additive saturates", 0x00F01010, Color(100, 50, 255, 128), 1, 0xFFFF2990},
        {"additive opaque", 0x80010203, Color(10, 20, 30, 255), 1, 0xFF0B1621},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image(8, 8, c.dest);
        image.DrawLine(1, 1, 6, 4, c.color, c.mode);
        EXPECT_GUARD(image);
        EXPECT_EQ(image.Pixel(1, 1), c.expected);
        EXPECT_EQ(image.Pixel(6, 4), c.expected);
        EXPECT_EQ(image.Pixel(0, 0), c.dest);
    }
}

TEST(MemoryDrawLine, SlantedLineInOtherModesDrawsNothing)
{
    const std::vector<std::uint32_t> original = MixedPixels(8, 8, 2);
    TestImage image(8, 8, original);
    image.DrawLine(0, 0, 7, 5, Color(255, 255, 255, 255), 2);
    image.DrawAntiAliasedLine(0, 0, 7, 5, Color(255, 255, 255, 255), 2);
    EXPECT_GUARD(image);
    EXPECT_EQ(image.Pixels(), original);
}

// Endpoints far outside the image (a caller that did not clip) draw nothing; those on its edge
// draw their inside pixels only.
TEST(MemoryDrawLine, NothingOutsideTheImage)
{
    const std::vector<std::uint32_t> original(10 * 10, 0xFF000000);
    struct Case {
        double x1, y1, x2, y2;
        bool draws;
    };
    const Case cases[] = {
        {-1e12, 0, 5, 3, false}, {0, 0, 5, 3e9, false}, {std::nan(""), 1, 5, 3, false},
        {-1, -1, 11, 10.5, true}, {10.9, 0, -0.5, 9.9, true},
    };
    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            TestImage line(10, 10, original);
            line.DrawLine(c.x1, c.y1, c.x2, c.y2, Color(255, 0, 0, 255), mode);
            EXPECT_GUARD(line);
            EXPECT_EQ(line.Pixels() != original, c.draws) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
            if (mode == 0) {
                TestImage aa(10, 10, original);
                aa.DrawAntiAliasedLine(c.x1, c.y1, c.x2, c.y2, Color(255, 0, 0, 255), mode);
                EXPECT_GUARD(aa);
                EXPECT_EQ(aa.Pixels() != original, c.draws) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
            }
        }
    }
}

// ---- Anti-aliased lines ----

// (0, 0) to (10, 3): slope 19660; step k leaves e = 19660 k with a row step at every wrap past
// 0x10000, coverage 255 - f on the line's row and f below it; the last pixel takes 255 - f of
// the last step (e = 45868, f = 179): 76.
struct Coverage {
    int x, y, coverage;
};
const std::vector<Coverage> kShallowLine = {
    {0, 0, 255},
    {1, 0, 179}, {1, 1, 76}, {2, 0, 102}, {2, 1, 153}, {3, 0, 25}, {3, 1, 230},
    {4, 1, 204}, {4, 2, 51}, {5, 1, 128}, {5, 2, 127}, {6, 1, 51}, {6, 2, 204},
    {7, 2, 230}, {7, 3, 25}, {8, 2, 153}, {8, 3, 102}, {9, 2, 76}, {9, 3, 179},
    {10, 3, 76},
};

TEST(MemoryAntiAliasedLine, CoverageAlongTheLine)
{
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        bool transpose; // x and y of the table swapped
        bool mirror;    // x of the table becomes 10 - x
    };
    const Case cases[] = {
        {"down right", 0, 0, 10, 3, false, false},
        {"drawn backwards", 10, 3, 0, 0, false, false},
        {"down left", 10, 0, 0, 3, false, true},
        {"steep", 0, 0, 3, 10, true, false},
    };
    const std::uint32_t dest = 0xFF000000;
    for (const Case& c : cases) {
        for (const Color& color : {Color(255, 255, 255, 255), Color(255, 128, 0, 128), Color(0, 255, 0, 1)}) {
            SCOPED_TRACE(c.name);
            TestImage image(16, 16, dest);
            image.DrawAntiAliasedLine(c.x1, c.y1, c.x2, c.y2, color, 0);
            EXPECT_GUARD(image);
            std::vector<std::uint32_t> expected(16 * 16, dest);
            for (const Coverage& p : kShallowLine) {
                int x = c.mirror ? 10 - p.x : p.x, y = p.y;
                if (c.transpose)
                    std::swap(x, y);
                const int sa = color.mAlpha == 255 ? p.coverage : ((color.mAlpha + 1) * p.coverage) >> 8;
                std::uint32_t& pixel = expected[std::size_t(y) * 16 + std::size_t(x)];
                pixel = ReferenceOver(pixel, color, sa);
            }
            EXPECT_EQ(image.Pixels(), expected);
        }
    }
}

TEST(MemoryAntiAliasedLine, EndsWithCoverage76)
{
    TestImage image(12, 6, 0xFF000000);
    image.DrawAntiAliasedLine(0, 0, 10, 3, Color(255, 255, 255, 255), 0);
    EXPECT_GUARD(image);
    EXPECT_EQ(image.Pixel(0, 0), 0xFFFEFEFEu); // full coverage: (255 × 255) >> 8
    EXPECT_EQ(image.Pixel(10, 3), 0xFF4B4B4Bu); // coverage 76: (255 × 76) >> 8
}

// Over destinations of every alpha the coverage goes through "over", which sets the alpha.
TEST(MemoryAntiAliasedLine, CompositesOverTranslucentPixels)
{
    for (std::uint32_t da : {0u, 1u, 128u, 254u}) {
        const std::uint32_t dest = da << 24 | 0x204060;
        TestImage image(12, 6, dest);
        const Color color(250, 10, 100, 200);
        image.DrawAntiAliasedLine(0, 0, 10, 3, color, 0);
        EXPECT_GUARD(image);
        EXPECT_EQ(image.Pixel(10, 3), ReferenceOver(dest, color, (201 * 76) >> 8)) << da;
        EXPECT_EQ(image.Pixel(5, 2), ReferenceOver(dest, color, (201 * 127) >> 8)) << da;
    }
}

// A neighbour pixel past the image's last row (shallow lines) or column (steep ones) is skipped;
// the pixels inside are those of the same line in a larger image.
TEST(MemoryAntiAliasedLine, NeighboursPastTheEdgeAreSkipped)
{
    struct Case {
        double x1, y1, x2, y2;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {0, 0, 10, 2.9, 12, 3},  // steps into row 2, neighbours in row 3
        {0, 0, 2.9, 10, 3, 12},  // steps into column 2, neighbours in column 3
        {2.9, 0, 0, 10, 3, 12},  // leftwards: ends in column 0, neighbours in column -1
    };
    for (const Case& c : cases) {
        TestImage small(c.width, c.height, 0xFF000000), large(16, 16, 0xFF000000);
        small.DrawAntiAliasedLine(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255, 255), 0);
        large.DrawAntiAliasedLine(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255, 255), 0);
        EXPECT_GUARD(small);
        bool outside = false;
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x) {
                if (x < c.width && y < c.height)
                    EXPECT_EQ(small.Pixel(x, y), large.Pixel(x, y)) << x << "," << y;
                else
                    outside = outside || large.Pixel(x, y) != 0xFF000000;
            }
        EXPECT_TRUE(outside || c.x1 > c.x2) << "the larger image shows the skipped neighbours";
    }
}

TEST(MemoryAntiAliasedLine, SlantedAdditiveLineChangesNothing)
{
    const std::vector<std::uint32_t> original = MixedPixels(16, 16, 9);
    TestImage image(16, 16, original);
    image.DrawAntiAliasedLine(0, 0, 10, 3, Color(255, 255, 255, 255), 1);
    image.DrawAntiAliasedLine(2.5, 14, 9, 0.5, Color(255, 0, 0, 128), 1);
    EXPECT_GUARD(image);
    EXPECT_EQ(image.Pixels(), original);
}

// ---- Coverage spans ----

// Every destination alpha meets every coverage value, at colour alphas that give every effective
// alpha; opaque rows go through the eight-at-a-time path, the rest pixel by pixel.
TEST(MemoryFillSpansCoverage, EveryAlphaAndCoverage)
{
    const std::int32_t width = 259, height = 512;
    Noise noise(21);
    std::vector<std::uint32_t> original(std::size_t(width) * height);
    std::vector<std::uint8_t> coverage(original.size());
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const std::uint32_t rgb = noise.Next() & 0xFFFFFF;
            // Upper half: the destination alpha is the column and the coverage the row. Lower half:
            // opaque destinations under scattered coverage, with blocks of none and a few clear pixels.
            if (y < 256) {
                original[i] = std::uint32_t(x & 0xFF) << 24 | rgb;
                coverage[i] = std::uint8_t(y);
            } else {
                original[i] = (x % 97 == 5 ? 0x7F000000u : 0xFF000000u) | rgb;
                coverage[i] = (x / 8) % 5 == 1 ? 0 : std::uint8_t(noise.Next() >> 24);
            }
        }
    }
    std::vector<Span> spans;
    for (std::int32_t y = 0; y < height; ++y)
        spans.push_back({y, 0, width});
    for (const Color& color : {Color(30, 140, 250, 255), Color(255, 255, 255, 128), Color(0, 0, 0, 254), Color(9, 9, 9, 1)}) {
        for (int mode : {0, 1}) {
            TestImage image(width, height, original);
            image.FillSpansCoverage(spans.data(), int(spans.size()), color, mode, coverage.data(), 0, 0, width, 0);
            EXPECT_GUARD(image);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::size_t i = std::size_t(y) * width + x;
                    ASSERT_EQ(image.Pixel(x, y), ReferenceOver(original[i], color, CoverageAlpha(color.mAlpha, coverage[i])))
                        << "at (" << x << ", " << y << ") colour alpha " << color.mAlpha;
                }
            }
        }
    }
}

TEST(MemoryFillSpansCoverage, ExtremeCoverage)
{
    // Coverage 0 under alpha 255 gives sa = 255 >> 8 = 0: the pixel stays. Coverage 255 gives 255.
    const std::uint8_t coverage[] = {0, 255};
    const Span span{0, 0, 2};
    TestImage image(2, 1, 0xFF102030);
    image.FillSpansCoverage(&span, 1, Color(200, 100, 0, 255), 0, coverage, 0, 0, 2, 0);
    EXPECT_GUARD(image);
    EXPECT_EQ(image.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(image.Pixel(1, 0), ReferenceOver(0xFF102030, Color(200, 100, 0, 255), 255));
}

// Spans are (y, x, width); each pixel reads the coverage byte at (y - y0) × stride + (x - x0).
// Parts outside the image are cut off, with the coverage following the cut.
TEST(MemoryFillSpansCoverage, SpansAndCoverageOrigin)
{
    const std::int32_t width = 40, height = 12;
    const int x0 = -3, y0 = 2, stride = 50;
    std::vector<std::uint8_t> coverage(std::size_t(stride) * 12);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = std::uint8_t(i * 37 + 11);
    const std::vector<Span> spans = {{2, 0, 40}, {5, 7, 21}, {3, 30, 1}, {11, -4, 20}, {6, 35, 50}, {13, 0, 5}, {-1, 0, 5}, {4, 3, 0}};
    const std::vector<std::uint32_t> original = MixedPixels(width, height, 4);
    const Color color(255, 0, 128, 230);
    TestImage image(width, height, original);
    image.FillSpansCoverage(spans.data(), int(spans.size()), color, 0, coverage.data(), x0, y0, stride, 0);
    EXPECT_GUARD(image);
    std::vector<std::uint32_t> expected = original;
    for (const Span& s : spans) {
        for (int x = std::max(s.mX, 0); x < std::min(s.mX + s.mWidth, width); ++x) {
            if (s.mY < 0 || s.mY >= height)
                continue;
            const std::uint8_t c = coverage[std::size_t((s.mY - y0) * stride + (x - x0))];
            std::uint32_t& pixel = expected[std::size_t(s.mY) * width + x];
            pixel = ReferenceOver(pixel, color, CoverageAlpha(color.mAlpha, c));
        }
    }
    EXPECT_EQ(image.Pixels(), expected);
}

// Overlapping spans composite twice, in array order.
TEST(MemoryFillSpansCoverage, OverlappingSpansCompositeTwice)
{
    const std::uint8_t coverage[4] = {200, 200, 200, 200};
    const Span spans[] = {{0, 0, 3}, {0, 1, 3}};
    TestImage image(4, 1, 0xFF000000);
    const Color color(255, 255, 255, 255);
    image.FillSpansCoverage(spans, 2, color, 0, coverage, 0, 0, 4, 0);
    EXPECT_GUARD(image);
    const std::uint32_t once = ReferenceOver(0xFF000000, color, CoverageAlpha(255, 200));
    EXPECT_EQ(image.Pixel(0, 0), once);
    EXPECT_EQ(image.Pixel(1, 0), ReferenceOver(once, color, CoverageAlpha(255, 200)));
    EXPECT_EQ(image.Pixel(3, 0), once);
}

// ---- No pixels ----

TEST(MemoryDrawing, NothingWhenNoPixelsCanBeHad)
{
    NoPixelsImage image;
    const std::int32_t version = image.mBitsVersion;
    const std::uint8_t coverage[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    const Span span{1, 0, 8};
    image.FillRect(Rect(0, 0, 8, 8), Color(1, 2, 3, 255), 0);
    image.FillRect(Rect(0, 0, 8, 8), Color(1, 2, 3, 100), 0);
    image.ClearRect(Rect(0, 0, 8, 8));
    image.DrawLine(0, 0, 7, 3, Color(1, 2, 3, 255), 0);
    image.DrawLine(0, 2, 7, 2, Color(1, 2, 3, 255), 0);
    image.DrawAntiAliasedLine(0, 0, 7, 3, Color(1, 2, 3, 255), 0);
    image.FillSpansCoverage(&span, 1, Color(1, 2, 3, 255), 0, coverage, 0, 0, 8, 0);
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_EQ(image.mBitsVersion, version);
}

// Every draw that writes pixels reports the change, which drops the derived copies.
TEST(MemoryDrawing, DrawsMarkThePixelsChanged)
{
    const std::uint8_t coverage[4] = {255, 255, 255, 255}; // one row, read for the span's row 1
    const Span span{1, 0, 4};
    const std::vector<std::function<void(MemoryImage&)>> draws = {
        [](MemoryImage& i) { i.FillRect(Rect(0, 0, 2, 2), Color(1, 2, 3, 255), 0); },
        [](MemoryImage& i) { i.FillRect(Rect(0, 0, 2, 2), Color(1, 2, 3, 100), 0); },
        [](MemoryImage& i) { i.ClearRect(Rect(0, 0, 2, 2)); },
        [](MemoryImage& i) { i.DrawLine(0, 0, 3, 1, Color(1, 2, 3, 255), 0); },
        [](MemoryImage& i) { i.DrawLine(0, 0, 3, 1, Color(1, 2, 3, 255), 1); },
        [](MemoryImage& i) { i.DrawAntiAliasedLine(0, 0, 3, 1, Color(1, 2, 3, 255), 0); },
        [&](MemoryImage& i) { i.FillSpansCoverage(&span, 1, Color(1, 2, 3, 255), 0, coverage, 0, 1, 4, 0); },
    };
    for (std::size_t k = 0; k < draws.size(); ++k) {
        TestImage image(4, 4, 0xFF808080);
        image.AnalyseBits();
        const std::int32_t version = image.mBitsVersion;
        draws[k](image);
        EXPECT_GUARD(image);
        EXPECT_EQ(image.mBitsVersion, version + 1) << "draw " << k;
        EXPECT_TRUE(image.mNeedsAnalysis) << "draw " << k;
    }
}

// ---- Golden scene ----

// Every kind of memory draw over destinations of alpha 0 (left third), 128 (middle) and 255
// (right), each band with a colour gradient.
std::vector<std::uint32_t> DrawScene()
{
    const std::int32_t size = 64;
    std::vector<std::uint32_t> background(size * size);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) {
            const std::uint32_t alpha = x < 21 ? 0 : (x < 42 ? 128 : 255);
            background[std::size_t(y) * size + x] = Argb(alpha, std::uint32_t(x * 4), std::uint32_t(y * 4), std::uint32_t((x + y) * 2 & 0xFF));
        }
    TestImage image(size, size, background);
    const std::vector<std::function<void()>> steps = {
        [&] { image.FillRect(Rect(2, 2, 60, 8), Color(255, 0, 0, 128), 0); },
        [&] { image.FillRect(Rect(4, 12, 56, 4), Color(0, 0, 255, 255), 1); },
        [&] { image.FillRect(Rect(1, 6, 62, 8), Color(255, 255, 255, 40), 1); },
        [&] { image.FillRect(Rect(10, 17, 44, 3), Color(0, 255, 0, 0), 0); },
        [&] { image.ClearRect(Rect(30, 16, 4, 7)); },
        [&] { image.DrawLine(3, 24, 60, 24, Color(255, 255, 0, 200), 0); },
        [&] { image.DrawLine(0, 26.5, 63, 40.5, Color(255, 255, 255, 255), 0); },
        [&] { image.DrawLine(0, 30, 63, 45, Color(0, 255, 0, 128), 0); },
        [&] { image.DrawLine(63, 28, 0.5, 44.5, Color(64, 32, 200, 160), 1); },
        [&] { image.DrawLine(10, 26, 20, 63, Color(0, 64, 255, 255), 0); },
        [&] { image.DrawLine(50, 63, 40.5, 26.5, Color(255, 128, 0, 100), 0); },
        [&] { image.DrawLine(57, 20, 57, 50, Color(255, 0, 255, 90), 0); },
        [&] { image.DrawAntiAliasedLine(1, 47, 62, 58, Color(255, 255, 255, 255), 0); },
        [&] { image.DrawAntiAliasedLine(62, 46.5, 2.25, 62, Color(255, 0, 0, 128), 0); },
        [&] { image.DrawAntiAliasedLine(30, 40, 36.5, 63, Color(0, 255, 255, 255), 0); },
        [&] {
            std::vector<std::uint8_t> coverage(64 * 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 64; ++x) // strokes with soft edges and gaps
                    coverage[std::size_t(y) * 64 + x] = (x / 6 + y / 3) % 3 == 0 ? 0 : std::uint8_t(std::min(255, (x % 6) * 60 + y * 9));
            std::vector<Span> spans;
            for (int y = 0; y < 8; ++y)
                spans.push_back({56 + y, y, 64 - 2 * y});
            image.FillSpansCoverage(spans.data(), int(spans.size()), Color(0, 128, 255, 255), 0, coverage.data(), 0, 56, 64, 0);
            image.FillSpansCoverage(spans.data() + 2, 4, Color(255, 255, 0, 128), 1, coverage.data() + 3, 0, 58, 64, 0);
        },
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k]();
        EXPECT_EQ(image.mBits[image.PixelCount()], Zest::kMemoryImageGuardWord) << "after step " << k;
    }
    return image.Pixels();
}

TEST(MemoryDrawGolden, SceneMatchesChecksum)
{
    const std::vector<std::uint32_t> pixels = DrawScene();
    // The build names the folder of reviewed goldens (source paths are relative under ccache).
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "memory_draw_scene.txt",
                                             pixels, pixels, 64, 64, "memory_draw_scene.png"));
}

} } // namespace
