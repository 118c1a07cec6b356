#include "logic/hit/Contour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "logic/GameTestWorld.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "logic/hit/VisiblePixel.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::ContourArea;
using logic::create_contour;

// The skin value every test of this file runs with: the visible-pixel value is read once per
// process, so whichever test reads it first must find the same one.
constexpr float visible_value = 50.0f;

const Zest::Color band_colour(0x12, 0x34, 0x56);
constexpr std::uint32_t band_rgb = 0x123456;
constexpr std::uint32_t clear = 0;

// A pixel of the band with the alpha.
constexpr std::uint32_t band(std::uint32_t alpha)
{
    return alpha << 24 | band_rgb;
}

using Pixels = std::vector<std::uint32_t>;

class ContourTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        m_skin->set_value("menu/game", "visible_pixel_alpha", visible_value);
        logic::install_common_skin(m_skin);
    }

    void TearDown() override
    {
        logic::uninstall_skins();
        FreshLogTest::TearDown();
    }

    // A picture of the pixels, row by row.
    static std::unique_ptr<Zest::MemoryImage> picture(const Pixels& pixels, std::int32_t width, std::int32_t height)
    {
        auto image = std::make_unique<Zest::MemoryImage>(nullptr);
        image->SetBits(pixels.data(), width, height);
        return image;
    }

    // The contour's pixels, row by row.
    static Pixels pixels_of(Zest::MemoryImage& image)
    {
        const std::uint32_t* bits = image.GetBits();
        return Pixels(bits, bits + image.PixelCount());
    }

    static std::uint32_t pixel_at(Zest::MemoryImage& image, std::int32_t x, std::int32_t y)
    {
        return image.GetBits()[y * image.GetWidth() + x];
    }

    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    std::shared_ptr<test_support::SkinDouble> m_skin;
};

// ---- the visible-pixel test ----

TEST_F(ContourTest, VisiblePixelComparesTheAlphaWithTheSkinValueScaledByTheBias)
{
    struct Case {
        std::uint32_t pixel;
        float bias;
        bool visible;
    };
    const Case cases[] = {
        {0x32000000u, 0.0f, true},   // alpha 50: the value itself
        {0x31FFFFFFu, 0.0f, false},  // alpha 49, whatever the colour
        {0xFE000000u, 9.0f, false},  // 10 x 50 is capped at 255
        {0xFF000000u, 9.0f, true},
        {0x63000000u, 1.0f, false},  // 2 x 50
        {0x64000000u, 1.0f, true},
        {0x00000000u, -1.0f, true},  // a bias of -1 makes every pixel visible
        {0x00FFFFFFu, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel << " bias " << c.bias);
        EXPECT_EQ(logic::visible_pixel_alpha(c.pixel, c.bias), c.visible);
    }
    EXPECT_FLOAT_EQ(logic::visible_pixel_threshold(50.0f, 0.0f), 50.0f);
    EXPECT_FLOAT_EQ(logic::visible_pixel_threshold(50.0f, 9.0f), 255.0f);
    EXPECT_FLOAT_EQ(logic::visible_pixel_threshold(100.0f, 0.5f), 150.0f);
    EXPECT_EQ(expectations(), "");
}

TEST_F(ContourTest, VisiblePixelMinAlphaAgreesWithTheTestForEveryAlpha)
{
    const std::pair<float, std::uint32_t> cases[] = {{0.0f, 50}, {1.0f, 100}, {0.01f, 51}, {9.0f, 255}, {-1.0f, 0},
                                                     {-2.0f, 0}};
    for (const auto& [bias, least] : cases) {
        SCOPED_TRACE(testing::Message() << "bias " << bias);
        EXPECT_EQ(logic::visible_pixel_min_alpha(bias), least);
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
            EXPECT_EQ(logic::visible_pixel_alpha(alpha << 24, bias), alpha >= least) << alpha;
    }
}

TEST_F(ContourTest, VisiblePixelKeepsTheValueItReadFirst)
{
    ASSERT_TRUE(logic::visible_pixel_alpha(0x32000000u, 0.0f));
    m_skin->set_value("menu/game", "visible_pixel_alpha", 200.0f);
    EXPECT_FLOAT_EQ(logic::read_visible_pixel_alpha(), 200.0f);
    EXPECT_FLOAT_EQ(logic::visible_pixel_alpha_value(), visible_value);
    EXPECT_TRUE(logic::visible_pixel_alpha(0x32000000u, 0.0f));
}

TEST_F(ContourTest, AMissingSkinValueIsReportedAndRaised)
{
    const std::string reported =
        "EXPECT: fenwix::common_skin().value_exist(\"menu/game\", \"visible_pixel_alpha\")\n";

    logic::install_common_skin(std::make_shared<test_support::SkinDouble>());
    try {
        logic::read_visible_pixel_alpha();
        ADD_FAILURE() << "a missing value was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Attempt to read incorrect value of parameter 'visible_pixel_alpha' on a path 'menu/game'");
    }
    EXPECT_EQ(expectations(), reported);

    logic::uninstall_skins();
    EXPECT_THROW(logic::read_visible_pixel_alpha(), std::runtime_error);
    EXPECT_EQ(expectations(), reported + reported);
}

// ---- hard contours ----

TEST_F(ContourTest, HardContourOfOneOpaquePixel)
{
    const auto source = picture({0xFF808080u}, 1, 1);
    const auto contour = create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 2, 255, 0, false);

    ASSERT_EQ(contour->GetWidth(), 5);
    ASSERT_EQ(contour->GetHeight(), 5);
    // Beside the centre: 255 - 0.5 x 255; diagonal: 255 - 0.7071 x 255; two steps out: 0 but
    // reached; squared distances 5 and 8 lie beyond the band and stay clear, as does the pixel itself.
    const Pixels expected = {
        clear, clear,     band(0),   clear,     clear,
        clear, band(74),  band(127), band(74),  clear,
        band(0), band(127), clear,   band(127), band(0),
        clear, band(74),  band(127), band(74),  clear,
        clear, clear,     band(0),   clear,     clear,
    };
    EXPECT_EQ(pixels_of(*contour), expected);
    EXPECT_EQ(expectations(), "");
}

TEST_F(ContourTest, HardContourStaysWithinItsTwoAlphasEitherWayRound)
{
    struct Case {
        std::uint32_t alpha0;
        std::uint32_t alpha1;
        std::uint32_t beside;
        std::uint32_t diagonal;
        std::uint32_t two_steps;
    };
    const Case cases[] = {
        {200, 50, 125, 93, 50},
        {50, 200, 125, 156, 200},
        {80, 80, 80, 80, 80},
    };
    const auto source = picture({0xFF000000u}, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha0 << " to " << c.alpha1);
        const auto contour = create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 2, c.alpha0, c.alpha1, false);
        EXPECT_EQ(pixel_at(*contour, 1, 2), band(c.beside));
        EXPECT_EQ(pixel_at(*contour, 3, 3), band(c.diagonal));
        EXPECT_EQ(pixel_at(*contour, 2, 4), band(c.two_steps));
    }
}

TEST_F(ContourTest, HardContourUsesTheVisiblePixelTestWithTheAlphaFactorAsBias)
{
    // With image_alpha_k 1 the threshold is 100: the left pixel is solid, the right one is not and
    // so takes the band.
    const auto source = picture({0x64000000u, 0x63000000u}, 2, 1);
    const auto contour = create_contour(*source, {0, 0, 2, 1}, 1.0f, band_colour, 1, 255, 90, false);

    const Pixels expected = {
        clear,    band(90), clear,    clear,
        band(90), clear,    band(90), clear,
        clear,    band(90), clear,    clear,
    };
    EXPECT_EQ(pixels_of(*contour), expected);
}

TEST_F(ContourTest, HardContourOfAFrameLeavesTheSolidPixelsBesideTheFrameClear)
{
    // The frame is the left pixel; its neighbour on the right is solid in the picture.
    const auto source = picture({0xFF000000u, 0xFF000000u}, 2, 1);
    const auto contour = create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 1, 255, 90, false);

    const Pixels expected = {
        clear,    band(90), clear,
        band(90), clear,    clear,
        clear,    band(90), clear,
    };
    EXPECT_EQ(pixels_of(*contour), expected);
}

// ---- soft contours ----

TEST_F(ContourTest, SoftContourOfWidthOneTakesTheInnerAlphaScaledByTheCoverage)
{
    // An opaque pixel and one of alpha 100 beside it. At width 1 only a fully opaque pixel reaches
    // its neighbours (a weaker one stretches the distance beyond the band); the reached pixel that
    // is partly covered is faded by 255 - 100.
    const auto source = picture({0xFF000000u, 0x64000000u}, 2, 1);
    const auto contour = create_contour(*source, {0, 0, 2, 1}, 0.0f, band_colour, 1, 200, 10, true);

    ASSERT_EQ(contour->GetWidth(), 4);
    ASSERT_EQ(contour->GetHeight(), 3);
    const Pixels expected = {
        clear,     band(200), clear,     clear,
        band(200), clear,     band(121), clear,
        clear,     band(200), clear,     clear,
    };
    EXPECT_EQ(pixels_of(*contour), expected);
    EXPECT_EQ(expectations(), "");
}

TEST_F(ContourTest, SoftContourFadesWithTheDistanceWeightedByTheSourceAlpha)
{
    struct Case {
        std::uint32_t source_alpha;
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t pixel;
    };
    // Width 3 from 255 to 0: t = (sqrt(D) - 1) / 2, with D the squared distance divided by the
    // square of source alpha / 255.
    const Case cases[] = {
        {255, 1, 0, band(255)},
        {255, 1, 1, band(202)},
        {255, 0, 2, band(127)},
        {255, 2, 1, band(97)},
        {255, 2, 2, band(21)},
        {255, 3, 0, band(0)},
        {255, 3, 1, clear},   // beyond the band
        {204, 1, 0, band(223)}, // D = 1.5625
        {204, 2, 0, band(63)},  // D = 6.25
        {204, 3, 0, clear},     // D = 14.06
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.source_alpha << " at " << c.dx << ", " << c.dy);
        const auto source = picture({c.source_alpha << 24}, 1, 1);
        const auto contour = create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 3, 255, 0, true);
        ASSERT_EQ(contour->GetWidth(), 7);
        EXPECT_EQ(pixel_at(*contour, 3 + c.dx, 3 + c.dy), c.pixel);
        EXPECT_EQ(pixel_at(*contour, 3 - c.dy, 3 - c.dx), c.pixel);
    }
}

TEST_F(ContourTest, SoftContourWithAlpha0AboveAlpha1)
{
    const auto source = picture({0xFF000000u}, 1, 1);
    const auto contour = create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 3, 180, 30, true);
    // 180 at the edge, 30 at the outer edge, in between by (sqrt(D) - 1) / 2.
    EXPECT_EQ(pixel_at(*contour, 4, 3), band(180));
    EXPECT_EQ(pixel_at(*contour, 5, 3), band(105));
    EXPECT_EQ(pixel_at(*contour, 6, 3), band(30));
    for (const std::uint32_t pixel : pixels_of(*contour)) {
        if (pixel == clear)
            continue;
        EXPECT_EQ(pixel & 0xFFFFFFu, band_rgb);
        EXPECT_GE(pixel >> 24, 30u);
        EXPECT_LE(pixel >> 24, 180u);
    }
}

TEST_F(ContourTest, SoftContourDividesTheSourceAlphaByTheAlphaFactor)
{
    struct Case {
        float image_alpha_k;
        std::uint32_t source_alpha;
        std::uint32_t beside;
        std::string reported;
    };
    const Case cases[] = {
        {0.0f, 255, band(200), ""},
        {0.0f, 128, clear, ""},             // too weak to reach at width 1
        {-0.5f, 128, band(200), ""},        // 128 / 0.5 is capped at 255
        {-1.0f, 1, band(200), "EXPECT: image_alpha_k + 1 != 0\n"},  // any alpha counts as full
        {-1.0f, 0, clear, "EXPECT: image_alpha_k + 1 != 0\n"},
        {-3.0f, 255, clear, ""},            // a negative divisor gives no alpha
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.image_alpha_k << " alpha " << c.source_alpha);
        const std::string before = expectations();
        const auto source = picture({c.source_alpha << 24}, 1, 1);
        const auto contour = create_contour(*source, {0, 0, 1, 1}, c.image_alpha_k, band_colour, 1, 200, 0, true);
        EXPECT_EQ(pixel_at(*contour, 2, 1), c.beside);
        EXPECT_EQ(pixel_at(*contour, 1, 1), clear);
        EXPECT_EQ(expectations(), before + c.reported);
    }
}

TEST_F(ContourTest, AnInnerAlphaAbove255GivesAnOpaqueBandNotAnotherColour)
{
    const auto source = picture({0xFF000000u}, 1, 1);
    const auto contour = create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 1, 400, 0, true);
    EXPECT_EQ(pixel_at(*contour, 0, 1), band(255));
}

// ---- both kinds ----

TEST_F(ContourTest, APictureWithoutVisiblePixelsGivesAClearPictureOfTheGrownSize)
{
    struct Case {
        bool weighted;
        std::uint32_t alpha;
    };
    const Case cases[] = {{false, 0}, {false, 49}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.weighted ? "soft" : "hard") << " alpha " << c.alpha);
        const auto source = picture(Pixels(6, c.alpha << 24 | 0xFFFFFFu), 3, 2);
        const auto contour = create_contour(*source, {0, 0, 3, 2}, 0.0f, band_colour, 2, 255, 0, c.weighted);
        ASSERT_EQ(contour->GetWidth(), 7);
        ASSERT_EQ(contour->GetHeight(), 6);
        EXPECT_EQ(pixels_of(*contour), Pixels(42, clear));
    }
}

TEST_F(ContourTest, AnAreaReachingOutsideThePictureKeepsItsSizeAndReadsOnlyThePicture)
{
    // 2 x 2 picture with one opaque pixel at (1, 1); the area runs one pixel past every edge.
    const auto source = picture({0u, 0u, 0u, 0xFF000000u}, 2, 2);
    for (const bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "soft" : "hard");
        const auto contour = create_contour(*source, {-1, -1, 3, 3}, 0.0f, band_colour, 1, 70, 70, weighted);
        ASSERT_EQ(contour->GetWidth(), 6);
        ASSERT_EQ(contour->GetHeight(), 6);
        Pixels expected(36, clear);
        // Source (1, 1) is output (3, 3).
        for (const auto& [x, y] : {std::pair{2, 3}, std::pair{4, 3}, std::pair{3, 2}, std::pair{3, 4}})
            expected[std::size_t(y * 6 + x)] = band(70);
        EXPECT_EQ(pixels_of(*contour), expected);
    }
}

TEST_F(ContourTest, AnAreaOutsideThePictureOrTurnedInsideOutIsClear)
{
    struct Case {
        ContourArea area;
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {
        {{10, 10, 12, 13}, 4, 5},
        {{-5, 0, -1, 1}, 6, 3},
        {{1, 1, 0, 0}, 2, 2},   // right below left: empty
        {{0, 0, 0, 0}, 2, 2},
    };
    const auto source = picture(Pixels(4, 0xFF000000u), 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.left << ", " << c.area.top << ", " << c.area.right << ", "
                                        << c.area.bottom);
        for (const bool weighted : {false, true}) {
            const auto contour = create_contour(*source, c.area, 0.0f, band_colour, 1, 255, 0, weighted);
            ASSERT_EQ(contour->GetWidth(), c.width);
            ASSERT_EQ(contour->GetHeight(), c.height);
            EXPECT_EQ(pixels_of(*contour), Pixels(std::size_t(c.width * c.height), clear));
        }
    }
}

TEST_F(ContourTest, WidthZeroGivesTheAreaClear)
{
    const auto source = picture(Pixels(4, 0xFF000000u), 2, 2);
    for (const bool weighted : {false, true}) {
        const auto contour = create_contour(*source, {0, 0, 2, 2}, 0.0f, band_colour, 0, 255, 0, weighted);
        ASSERT_EQ(contour->GetWidth(), 2);
        EXPECT_EQ(pixels_of(*contour), Pixels(4, clear));
    }
}

TEST_F(ContourTest, ATooLargeContourRaisesInsteadOfAllocating)
{
    const auto source = picture({0xFF000000u}, 1, 1);
    EXPECT_THROW(create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 0x80000000u, 255, 0, false),
                 std::runtime_error);
    EXPECT_THROW(create_contour(*source, {0, 0, 1, 1}, 0.0f, band_colour, 1025, 255, 0, true), std::runtime_error);
    EXPECT_THROW(create_contour(*source, {0, 0, 8192, 1}, 0.0f, band_colour, 1, 255, 0, false), std::runtime_error);
    // The largest allowed still works.
    EXPECT_EQ(create_contour(*source, {0, 0, 8190, 1}, 0.0f, band_colour, 1, 255, 0, false)->GetWidth(), 8192);
    EXPECT_THROW(create_contour(*source, {-2000000000, 0, 2000000000, 1}, 0.0f, band_colour, 1, 255, 0, true),
                 std::runtime_error);
}

// Test pictures for the comparison with a direct search: a ragged blob with holes and partial
// alphas (kind 0), and noise of opaque, clear and partial pixels, 40 to 70% opaque.
Pixels search_picture(int kind, std::int32_t w, std::int32_t h)
{
    Pixels pixels(std::size_t(w * h), 0u);
    std::uint32_t seed = std::uint32_t(kind) * 7919u + 17u;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t alpha = 0;
            if (kind == 0) {
                const std::int32_t dx = x - 5;
                const std::int32_t dy = y - 4;
                const std::int32_t d2 = dx * dx + 2 * dy * dy;
                alpha = d2 <= 14 ? 255u : d2 <= 22 ? std::uint32_t(20 + 16 * ((x * 7 + y * 3) % 15)) : 0u;
                if ((x == 5 && y == 4) || (x == 3 && y == 3))
                    alpha = 0;
            } else {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t draw = (seed >> 16) % 100;
                const std::uint32_t opaque = 40u + std::uint32_t(kind % 4) * 10u;
                alpha = draw < opaque ? 255u : draw < opaque + 30u ? 0u : (seed >> 8) % 255;
            }
            pixels[std::size_t(y * w + x)] = alpha << 24;
        }
    return pixels;
}

// The contour by a direct search over the whole area for every output pixel (visible value 50,
// from alpha 250 to 20), with none of the shortcuts of the real one. Pixels outside the picture
// count as transparent.
Pixels searched_contour(const Pixels& pixels, std::int32_t w, std::int32_t h, const ContourArea& area,
                        std::int32_t b, float image_alpha_k, bool weighted)
{
    const auto alpha_at = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < w && y < h ? pixels[std::size_t(y * w + x)] >> 24 : 0u;
    };
    const auto in_area = [&](std::int32_t x, std::int32_t y) {
        return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
    };
    const float solid_from = std::min(255.0f, (image_alpha_k + 1.0f) * 50.0f);
    const auto scaled = [&](std::uint32_t alpha) { return std::min(float(alpha) / (image_alpha_k + 1.0f), 255.0f); };
    const std::int32_t ow = (area.right - area.left) + 2 * b;
    const std::int32_t oh = (area.bottom - area.top) + 2 * b;
    Pixels result;
    for (std::int32_t j = 0; j < oh; ++j)
        for (std::int32_t i = 0; i < ow; ++i) {
            const std::int32_t x = area.left - b + i;
            const std::int32_t y = area.top - b + j;
            const bool solid_target = x >= 0 && y >= 0 && x < w && y < h && float(alpha_at(x, y)) >= solid_from;
            const float own = in_area(x, y) ? scaled(alpha_at(x, y)) : 0.0f;
            float best = 1e9f;
            for (std::int32_t sy = area.top; sy < area.bottom; ++sy)
                for (std::int32_t sx = area.left; sx < area.right; ++sx) {
                    const std::int32_t dx = x - sx;
                    const std::int32_t dy = y - sy;
                    const float d2 = float(dx * dx + dy * dy);
                    if (dx < -b || dx > b || dy < -b || dy > b || d2 > float(b * b))
                        continue;
                    if (!weighted && float(alpha_at(sx, sy)) >= solid_from && !solid_target)
                        best = std::min(best, d2);
                    const float m = scaled(alpha_at(sx, sy));
                    if (weighted && own < 255.0f && m > 0.0f && d2 != 0.0f) {
                        const float weighted_d2 = d2 / ((m / 255.0f) * (m / 255.0f));
                        if (weighted_d2 <= float(b * b))
                            best = std::min(best, weighted_d2);
                    }
                }
            if (best == 1e9f) {
                result.push_back(clear);
            } else if (weighted) {
                const float t = b < 2 ? 0.0f : (std::sqrt(best) - 1.0f) / float(b - 1);
                const float level = std::clamp(250.0f + t * (20.0f - 250.0f), 20.0f, 250.0f);
                result.push_back(band(std::uint32_t(level * (255.0f - own) / 255.0f)));
            } else {
                const float level = 250.0f + std::sqrt(best) / float(b) * (20.0f - 250.0f);
                result.push_back(band(std::uint32_t(std::clamp(level, 20.0f, 250.0f))));
            }
        }
    return result;
}

TEST_F(ContourTest, ContoursMatchADirectSearchOfTheNearestPixel)
{
    // Pictures, the whole of each, a frame cutting through it on every side and frames reaching
    // past its edges: the real contour skips the pixels inside a shape, which must not change a
    // result. Alpha factor 1 halves the soft alphas and doubles the visible value; -0.5 doubles the
    // soft alphas (partial pixels then count as full) and halves the visible value.
    const std::int32_t w = 12;
    const std::int32_t h = 9;
    const ContourArea areas[] = {{0, 0, 12, 9}, {2, 1, 8, 7}, {-2, -3, 5, 4}, {9, 6, 15, 12}};
    for (int kind = 0; kind < 16; ++kind) {
        const Pixels pixels = search_picture(kind, w, h);
        const auto source = picture(pixels, w, h);
        for (const std::int32_t b : {1, 2, 3, 5})
            for (const float image_alpha_k : {0.0f, 1.0f, -0.5f})
                for (const ContourArea& area : areas)
                    for (const bool weighted : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "picture " << kind << ", width " << b << ", k "
                                                        << image_alpha_k << ", area from " << area.left << ", "
                                                        << area.top << (weighted ? ", soft" : ", hard"));
                        const auto contour = create_contour(*source, area, image_alpha_k, band_colour,
                                                            std::uint32_t(b), 250, 20, weighted);
                        EXPECT_EQ(pixels_of(*contour),
                                  searched_contour(pixels, w, h, area, b, image_alpha_k, weighted));
                    }
    }
}

TEST_F(ContourTest, ContoursOfAPictureManyBandsTallMatchADirectSearch)
{
    // Rows and columns many bands long, with many short runs of solid and partial pixels: the rows
    // kept around the one being finished are used over and over.
    const std::int32_t w = 37;
    const std::int32_t h = 41;
    for (const int kind : {1, 6}) {
        const Pixels pixels = search_picture(kind, w, h);
        const auto source = picture(pixels, w, h);
        for (const std::int32_t b : {2, 4, 7})
            for (const bool weighted : {false, true}) {
                SCOPED_TRACE(testing::Message() << "picture " << kind << ", width " << b
                                                << (weighted ? ", soft" : ", hard"));
                const ContourArea area{0, 0, w, h};
                const auto contour =
                    create_contour(*source, area, 0.0f, band_colour, std::uint32_t(b), 250, 20, weighted);
                EXPECT_EQ(pixels_of(*contour), searched_contour(pixels, w, h, area, b, 0.0f, weighted));
            }
    }
}

} } // namespace
