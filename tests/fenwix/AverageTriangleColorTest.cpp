// Exact-coverage triangle averaging: coverage of target pixels, averaging of the source area under
// each pixel, saturation, and the degenerate cases. Everything is single precision and every add
// truncates, so expected channels allow the one unit that rounding can take off per add.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fenwix/AverageTriangleColor.h"
#include "framework/display/MemoryImage.h"

namespace velko::fenwix {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Hands the given ARGB values to a width x height memory image through SetBits; the tests index
// pixels row by row, as in pixel i of a 3 x 3 image at column i % 3, row i / 3.
std::unique_ptr<Zest::MemoryImage> MakeImage(int width, int height,
                                             const std::vector<std::uint32_t>& pixels)
{
    auto image = std::make_unique<Zest::MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

std::unique_ptr<Zest::MemoryImage> MakeFilled(int width, int height, std::uint32_t argb)
{
    // The count is formed in std::size_t so that width * height is not multiplied in int.
    return MakeImage(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, argb));
}

int Channel(std::uint32_t pixel, int c) // 0 alpha, 1 red, 2 green, 3 blue
{
    // Channel 0 shifts by 24 and channel 3 by 0, so for 0x80804020 channel 1 is (pixel >> 16) &
    // 0xFF = 0x80 = 128.
    return int((pixel >> (24 - 8 * c)) & 0xFF);
}

// Each channel of got lies within [want - slack, want], want given as exact floats.
void ExpectChannels(std::uint32_t got, const std::array<double, 4>& want, int slack,
                    const std::string& where)
{
    for (int c = 0; c < 4; ++c) {
        // The 1e-4 keeps a want that should be a whole number but comes out just below it from
        // dropping one unit: 64.0 computed as 63.99999 still floors to 64, while 87.75 floors to
        // 87.
        const int expected = int(std::floor(want[std::size_t(c)] + 1e-4));
        // Truncation only ever lowers a channel, so the result may not exceed the floor of the
        // exact value, and it may fall below it only by slack.
        EXPECT_LE(Channel(got, c), expected) << where << " channel " << c;
        EXPECT_GE(Channel(got, c), expected - slack) << where << " channel " << c;
    }
}

std::array<double, 4> Scaled(std::uint32_t pixel, double factor)
{
    return {Channel(pixel, 0) * factor, Channel(pixel, 1) * factor, Channel(pixel, 2) * factor,
            Channel(pixel, 3) * factor};
}

TEST(AverageTriangleColor, HalfPixelTrianglesAddHalvesOfTheAverage)
{
    // The whole 2 x 2 source maps onto the target pixel: its average is the mean of the four.
    const std::vector<std::uint32_t> source = {0xFF000000u, 0xFF402010u, 0x80804020u, 0x40C06030u};
    auto src = MakeImage(2, 2, source);
    auto target = MakeFilled(1, 1, 0);
    // The exact means are alpha 175.5, red 96, green 48 and blue 24; half of them, with alpha
    // 87.75, floors to 87.
    const std::array<double, 4> mean = {(255 + 255 + 128 + 64) / 4.0, (0 + 64 + 128 + 192) / 4.0,
                                        (0 + 32 + 64 + 96) / 4.0, (0 + 16 + 32 + 48) / 4.0};
    auto half = [&](double share) {
        return std::array<double, 4>{mean[0] * share, mean[1] * share, mean[2] * share,
                                     mean[3] * share};
    };

    // Vertices are {x, y, u, v}. This triangle covers the lower-left half of the single target
    // pixel, and its texture spans the whole source, so it adds half the mean after one truncating
    // add.
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1});
    ExpectChannels(target->GetBits()[0], half(0.5), 1, "first half");

    // The other half of the pixel is added to what the first call left there. The sum is the full
    // mean, and two truncating adds allow a slack of 2.
    average_triangle_color(*target, *src, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1});
    ExpectChannels(target->GetBits()[0], half(1.0), 2, "both halves");
}

TEST(AverageTriangleColor, EachPixelTakesItsOwnSourceAreaWeightedByCoverage)
{
    // u = x / 2, v = y: target cell i maps onto source pixel i. The triangle covers 3/4 of cell 0
    // and 1/4 of cell 1.
    const std::vector<std::uint32_t> source = {0xFFC8A040u, 0xFF80FF20u};
    auto src = MakeImage(2, 1, source);
    auto target = MakeFilled(2, 1, 0);
    // The hypotenuse is x = 2 - 2y. In cell 0 it covers a full row for y < 0.5 and a shrinking one
    // above that: 0.5 + 0.25 = 0.75. In cell 1 it covers only y < 0.5 with width 1 - 2y: 0.25. Red
    // in cell 0 is 200 * 0.75 = 150.
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {2, 0, 1, 0}, {0, 1, 0, 1});
    ExpectChannels(target->GetBits()[0], Scaled(source[0], 0.75), 1, "cell 0");
    ExpectChannels(target->GetBits()[1], Scaled(source[1], 0.25), 1, "cell 1");
}

TEST(AverageTriangleColor, MeshOfTwoTrianglesCopiesTheSource)
{
    std::vector<std::uint32_t> source;
    for (std::uint32_t i = 0; i < 9; ++i)
        source.push_back(0xFF000000u | (i * 28u) << 16 | (250u - i * 20u) << 8 | (i * i * 3u));
    auto src = MakeImage(3, 3, source);
    auto target = MakeFilled(3, 3, 0);
    // The two calls split the target along its diagonal, with u = x / 3 and v = y / 3. Pixels that
    // the diagonal crosses get two truncated adds, hence a slack of 2.
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {3, 0, 1, 0}, {0, 3, 0, 1});
    average_triangle_color(*target, *src, {3, 0, 1, 0}, {3, 3, 1, 1}, {0, 3, 0, 1});
    for (int i = 0; i < 9; ++i)
        ExpectChannels(target->GetBits()[i], Scaled(source[std::size_t(i)], 1.0), 2,
                       "pixel " + std::to_string(i));
}

TEST(AverageTriangleColor, AddsToWhatThePixelHoldsAndSaturates)
{
    auto src = MakeFilled(1, 1, 0xFFFFFFFFu);
    auto target = MakeFilled(1, 1, 0x10204080u);
    // Covers the whole pixel.
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {4, 0, 4, 0}, {0, 4, 0, 4});
    EXPECT_EQ(target->GetBits()[0], 0xFFFFFFFFu);

    auto dim = MakeFilled(1, 1, 0x40404040u);
    auto sum = MakeFilled(1, 1, 0x10204080u);
    average_triangle_color(*sum, *dim, {0, 0, 0, 0}, {4, 0, 4, 0}, {0, 4, 0, 4});
    // Adding 0x40 = 64 keeps every channel within a byte, the largest being 0x80 + 64 = 192, so
    // this checks the add without any saturation.
    ExpectChannels(sum->GetBits()[0], {0x10 + 64.0, 0x20 + 64.0, 0x40 + 64.0, 0x80 + 64.0}, 1,
                   "added");
}

TEST(AverageTriangleColor, TriangleWithoutAreaChangesNothing)
{
    auto src = MakeFilled(2, 2, 0xFFFFFFFFu);
    struct Case {
        const char* name;
        MeshVertex a, b, c;
    };
    // The second case's points all lie on a line of slope 2, with steps of 0.8 by 1.6 and 1.6 by
    // 3.2.
    const Case cases[] = {
        {"collinear", {0, 0, 0, 0}, {1.5f, 1.5f, 1, 0}, {3, 3, 0, 1}},
        {"collinear, not through the origin", {0.3f, 0.1f, 0, 0}, {1.1f, 1.7f, 1, 0},
         {2.7f, 4.9f, 0, 1}},
        {"one point", {1.5f, 1.5f, 0, 0}, {1.5f, 1.5f, 1, 0}, {1.5f, 1.5f, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeFilled(4, 4, 0x01020304u);
        // A triangle with no area must leave the version unchanged as well as the pixels.
        const std::int32_t version = target->mBitsVersion;
        average_triangle_color(*target, *src, c.a, c.b, c.c);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(target->GetBits()[i], 0x01020304u) << i;
        EXPECT_EQ(target->mBitsVersion, version);
    }
}

TEST(AverageTriangleColor, NonFiniteVertexChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto src = MakeFilled(2, 2, 0xFFFFFFFFu);
    auto target = MakeFilled(4, 4, 0);
    // Each call has one non-finite value, in x, then in y, then in the texture v, and no call may
    // write anything.
    average_triangle_color(*target, *src, {nan, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1});
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {inf, 0, 1, 0}, {0, 4, 0, 1});
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, nan});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target->GetBits()[i], 0u) << i;
}

TEST(AverageTriangleColor, BoxIsClampedToTheTarget)
{
    auto src = MakeFilled(1, 1, 0xFF808080u);
    struct Case {
        const char* name;
        MeshVertex a, b, c;
        int covered; // pixels of the 4 x 4 target that change
    };
    // Beyond every edge, the hypotenuse x + y = 20 covers all 16 pixels. For x + y = 2, pixel
    // (0,0) is covered and (1,0) and (0,1) are half covered, while (1,1) only touches the line: 3.
    // From (3,3) only pixel (3,3) lies inside the 4 x 4 target: 1. The last two boxes lie wholly
    // outside: 0.
    const Case cases[] = {
        {"beyond every edge", {-10, -10, 0, 0}, {30, -10, 1, 0}, {-10, 30, 0, 1}, 16},
        {"left of and above the image", {-10, -10, 0, 0}, {12, -10, 1, 0}, {-10, 12, 0, 1}, 3},
        {"right of and below the image", {3, 3, 0, 0}, {30, 3, 1, 0}, {3, 30, 0, 1}, 1},
        {"wholly right of the image", {5, 0, 0, 0}, {9, 0, 1, 0}, {5, 4, 0, 1}, 0},
        {"wholly above the image", {0, -9, 0, 0}, {4, -9, 1, 0}, {0, -5, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeFilled(4, 4, 0);
        average_triangle_color(*target, *src, c.a, c.b, c.c);
        int changed = 0;
        for (int i = 0; i < 16; ++i)
            changed += target->GetBits()[i] != 0 ? 1 : 0;
        EXPECT_EQ(changed, c.covered);
    }
}

TEST(AverageTriangleColor, SourceOutsideTheImageCountsAsTransparentBlack)
{
    // u = 2x - 1: the target pixel maps onto source columns -1 to 1, half of it off the image.
    auto src = MakeFilled(1, 1, 0xC8A06040u);
    auto target = MakeFilled(1, 1, 0);
    // The texture follows u = 2x - 1 and v = y. Target pixel 0..1 reads u from -1 to 1, and the
    // half at u < 0 adds nothing, so alpha is 200 * 0.5 = 100.
    average_triangle_color(*target, *src, {0, 0, -1, 0}, {4, 0, 7, 0}, {0, 4, -1, 4});
    ExpectChannels(target->GetBits()[0], Scaled(0xC8A06040u, 0.5), 1, "half off");
}

TEST(AverageTriangleColor, ZeroAreaTextureTakesTheSourcePixelUnderItsFirstCorner)
{
    const std::vector<std::uint32_t> source = {0xFF102030u, 0xFF405060u, 0xFF708090u,
                                               0xFFA0B0C0u};
    auto src = MakeImage(2, 2, source);
    struct Case {
        const char* name;
        float u, v;
        std::uint32_t expected;
    };
    // The point is clamped to the 2 x 2 source. 0.75, 0.25 lands at column 1, row 0, which is
    // source[1]. 3, 9 clamps to the last column and row, which is source[3]. -2, 0.6 clamps to
    // column 0, row 1, which is source[2].
    const Case cases[] = {
        {"inside", 0.75f, 0.25f, source[1]},
        {"past the right and bottom edges", 3.0f, 9.0f, source[3]},
        {"before the left edge", -2.0f, 0.6f, source[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeFilled(2, 2, 0);
        // Every vertex has the same texture point: each cell's quadrilateral is a single point.
        average_triangle_color(*target, *src, {-4, -4, c.u, c.v}, {8, -4, c.u, c.v},
                               {-4, 8, c.u, c.v});
        for (int i = 0; i < 4; ++i)
            ExpectChannels(target->GetBits()[i], Scaled(c.expected, 1.0), 1,
                           "pixel " + std::to_string(i));
    }
}

TEST(AverageTriangleColor, ChangedTargetDropsItsDerivedCopies)
{
    auto src = MakeFilled(1, 1, 0xFFFFFFFFu);
    auto target = MakeFilled(2, 2, 0);
    const std::int32_t version = target->mBitsVersion;
    average_triangle_color(*target, *src, {0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1});
    // Covering half of pixel 0 changes the target, and one call raises mBitsVersion by exactly
    // one.
    EXPECT_EQ(target->mBitsVersion, version + 1);
}

} } // namespace
} // namespace velko::fenwix
