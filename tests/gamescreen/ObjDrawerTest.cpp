// The object drawer: the colour pass, the presentation caches (reuse, rebuilds, changed regions,
// shrinking, the mesh and its pieces, animated presentations, damaged parameters), drawing (whole
// pixels, the sliding strip, the outline, the shadow) and the hit tests with the shape over it.
#include "gamescreen/ObjDrawer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DrawerWorld.h"
#include "GoldenPng.h"
#include "RecordingImage.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/VectorKernels.h"
#include "framework/graphics/Graphics.h"
#include "logic/hit/Shape.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace drawer_world;
using Zest::test::ImageOp;

// Runs the colour pass over a one-pixel picture of the given word and returns the single result
// pixel, which serves as the per-pixel reference answer elsewhere in this file. The target starts
// empty and is read after the call, so the pass is relied on to create it.
std::uint32_t pass_one(std::uint32_t argb, const logic::ObjDrawingParams& params)
{
    auto source = filled(1, 1, argb);
    gui::MemoryImagePtr target;
    gui::adjust_image_colors(target, {}, *source, params);
    return target->GetBits()[0];
}

// Channel extraction from an ARGB word: red is bits 16 to 23, green 8 to 15, blue 0 to 7. For
// example, 0xFFC86400 gives red 200, green 100 and blue 0.
int red(std::uint32_t argb) { return int((argb >> 16) & 0xFF); }
int green(std::uint32_t argb) { return int((argb >> 8) & 0xFF); }
int blue(std::uint32_t argb) { return int(argb & 0xFF); }

// The acceleration setting lives in the user config, not in the fixture, so a test that turns it
// on would leave the float-blit path on for the tests after it.
class ObjDrawerTest : public DrawerTest {
protected:
    void TearDown() override
    {
        // This is switched off before the base teardown, so the next test always starts on the
        // software path.
        velko::user_config().set<bool>("screen/@acceleration_3d", false);
        DrawerTest::TearDown();
    }
};

// ---- The colour pass ---------------------------------------------------------------------------

TEST_F(ObjDrawerTest, TheColourPassByParameter)
{
    // Builds default parameters with one change applied. This lets each table row state only the
    // field it exercises.
    const auto with = [](auto change) {
        logic::ObjDrawingParams p;
        change(p);
        return p;
    };
    // Each row gives a name, the parameters, one input pixel and the exact pixel expected back.
    // The indexes used mean render_values 0 is brightness, 2 is saturation, 3 is hue and 4 is
    // alpha.
    const struct {
        const char* name;
        logic::ObjDrawingParams params;
        std::uint32_t in;
        std::uint32_t out;
    } cases[] = {
        {"defaults keep the colour", {}, 0xFF336699u, 0xFF336699u},
        {"defaults keep a half-clear pixel", {}, 0x80FFFFFFu, 0x80FFFFFFu},
        {"hue 2/3 turns red into green", with([](auto& p) { p.render_values[3] = 2.0f / 3.0f; }), 0xFFFF0000u,
         0xFF00FF00u},
        {"hue 4/3 turns red into blue", with([](auto& p) { p.render_values[3] = 4.0f / 3.0f; }), 0xFFFF0000u,
         0xFF0000FFu},
        {"brightness is capped at white", with([](auto& p) { p.render_values[0] = 0.5f; }), 0xFFC86400u,
         0xFFFFE37Fu},
        {"saturation -1 leaves grey", with([](auto& p) { p.render_values[2] = -1.0f; }), 0xFFFF0000u, 0xFF555555u},
        {"alpha -0.5 halves the alpha", with([](auto& p) { p.render_values[4] = -0.5f; }), 0xC8102030u,
         0x64102030u},
        {"a tint leaves black black", with([](auto& p) {
             // The tint only takes effect with render_flag set. Black stays black because, below
             // middle grey, the tint is scaled by grey / 127.5, which is 0 here.
             p.render_flag = true;
             gui::set_tint_color(p, 200, 100, 50);
         }),
         0xFF000000u, 0xFF000000u},
    };
    // A failure names its row, because all rows share one expectation line.
    for (const auto& c : cases)
        EXPECT_EQ(pass_one(c.in, c.params), c.out) << c.name;
}

// A hue of -0.5 must behave like 1.5, so a negative hue is counted up from 2: 2 + (-0.5) = 1.5.
TEST_F(ObjDrawerTest, AHueBelowZeroCountsFromTwo)
{
    logic::ObjDrawingParams below;
    below.render_values[3] = -0.5f;
    logic::ObjDrawingParams above;
    above.render_values[3] = 1.5f;
    // Three unrelated colours, so the equality is not a coincidence of one channel layout.
    for (const std::uint32_t colour : {0xFF336699u, 0xFFFF0000u, 0xFF10F080u}) {
        EXPECT_EQ(pass_one(colour, below), pass_one(colour, above)) << std::hex << colour;
        // The result must differ from the input; otherwise both sides could match merely by
        // leaving the pixel untouched.
        EXPECT_NE(pass_one(colour, above), colour) << std::hex << colour;
    }
}

// The tint is held against a formula over six greys, including 127 and 128 on either side of the
// 127.5 split.
TEST_F(ObjDrawerTest, ATintDarkensBelowMiddleGreyAndLightensAboveIt)
{
    logic::ObjDrawingParams tinted;
    tinted.render_flag = true;
    // The tint here is set to red 200, green 100 and blue 50, matching the tint array below it.
    gui::set_tint_color(tinted, 200, 100, 50);
    const double tint[3] = {200, 100, 50};
    for (const int grey : {40, 100, 127, 128, 200, 255}) {
        // The grey is copied into all three channels with full alpha; for example, grey 40 becomes
        // 0xFF282828.
        const std::uint32_t out = pass_one(0xFF000000u | std::uint32_t(grey) * 0x010101u, tinted);
        const int channels[3] = {red(out), green(out), blue(out)};
        for (int i = 0; i < 3; ++i) {
            // Below 127.5 the tint scaled by the grey; above, the tint blended towards white.
            const double f = (grey - 127.5) / 127.5;
            // Worked example for the red tint of 200: grey 40 gives 200 × 40 / 127.5 ≈ 62.7. Grey
            // 200 gives f ≈ 0.569, so 200 × 0.431 + 255 × 0.569 ≈ 231.3. A tolerance of 1 absorbs
            // the rounding.
            const double expected = grey < 127.5 ? tint[i] * grey / 127.5 : tint[i] * (1.0 - f) + 255.0 * f;
            EXPECT_NEAR(channels[i], expected, 1.0) << "grey " << grey << " channel " << i;
            // Grey 128 is left out of the strict check: f there is only 0.5 / 127.5 ≈ 0.004, so
            // the red channel comes to about 200.2 and may round back to the tint itself.
            if (grey > 128) {
                EXPECT_GT(channels[i], tint[i]) << "grey " << grey << " channel " << i;
            }
        }
    }
}

// The contrast is measured against the whole picture's average, so it needs a picture of several
// greys rather than the one-pixel helper.
TEST_F(ObjDrawerTest, ContrastSpreadsTheChannelsAboutThePicturesGreyAverage)
{
    // Greys 0, 100 and 200: the average is 100, which stays; the others move twice as far from it.
    auto source = picture(3, 1, {0xFF000000u, 0xFF646464u, 0xFFC8C8C8u});
    logic::ObjDrawingParams p;
    // A contrast of 1 doubles each channel's distance from the average.
    p.render_values[1] = 1.0f;
    gui::MemoryImagePtr target;
    gui::adjust_image_colors(target, {}, *source, p);
    // Grey 0 would move to 100 − 200 = −100, which is clamped to 0.
    EXPECT_EQ(target->GetBits()[0], 0xFF000000u);
    EXPECT_EQ(target->GetBits()[1], 0xFF646464u);
    // Grey 200 would move to 100 + 200 = 300, which is clamped to 255.
    EXPECT_EQ(target->GetBits()[2], 0xFFFFFFFFu);
}

// Horizontal and vertical flips are checked on a 2 × 2 picture whose words are simply 1 to 4.
TEST_F(ObjDrawerTest, FlipsMirrorTheSource)
{
    auto source = picture(2, 2, {1u, 2u, 3u, 4u});
    const struct {
        bool h;
        bool v;
        Pixels expected;
    } cases[] = {{false, false, {1u, 2u, 3u, 4u}},
                 {true, false, {2u, 1u, 4u, 3u}},
                 {false, true, {3u, 4u, 1u, 2u}},
                 {true, true, {4u, 3u, 2u, 1u}}};
    for (const auto& c : cases) {
        logic::ObjDrawingParams p;
        // Going by the expected table, render_flag_a mirrors the columns (1, 2 becomes 2, 1) and
        // render_flag_b mirrors the rows.
        p.render_flag_a = c.h;
        p.render_flag_b = c.v;
        // Fully clear pixels keep their colour bits through the pass, so the words show the order.
        gui::MemoryImagePtr target;
        gui::adjust_image_colors(target, {}, *source, p);
        EXPECT_EQ(Pixels(target->GetBits(), target->GetBits() + 4), c.expected) << c.h << c.v;
    }
}

// The result must be bit-identical across the baseline, AVX2 and AVX-512 kernels, and also equal
// to the one-pixel reference for each parameter set that does not depend on the whole picture.
TEST_F(ObjDrawerTest, EveryBuildOfThePassGivesTheOnePixelFormsPixels)
{
    // 37 columns: every vector build leaves a different tail to the one-pixel form.
    std::uint32_t state = 12345u;
    // A fixed seed and a linear step give the same scattered words on every run, including
    // arbitrary alpha values.
    auto source = painted(37, 5, [&](int, int) {
        state = state * 1103515245u + 12345u;
        return state;
    });
    logic::ObjDrawingParams plain;
    logic::ObjDrawingParams recoloured;
    // The five values are, in order, brightness, contrast, saturation, hue and alpha, as the
    // indexes in the tests above use them.
    recoloured.render_values = {-0.2f, 0.0f, 0.5f, 0.3f, -0.3f};
    logic::ObjDrawingParams tinted = recoloured;
    tinted.render_flag = true;
    gui::set_tint_color(tinted, 40, 200, 90);
    // Each set builds on the previous one: the tinted set adds a tint and a horizontal flip, and
    // the contrasted set then adds contrast and a vertical flip.
    tinted.render_flag_a = true;
    logic::ObjDrawingParams contrasted = tinted;
    contrasted.render_values[1] = 0.7f;
    contrasted.render_flag_b = true;
    namespace vk = Zest::vector_kernels;
    for (const logic::ObjDrawingParams* p : {&plain, &recoloured, &tinted, &contrasted}) {
        std::vector<Pixels> builds;
        for (const vk::Build build : {vk::Build::kBaseline, vk::Build::kAvx2, vk::Build::kAvx512}) {
            // This restricts the vector kernels to one build, so the next pass runs through that
            // code path.
            vk::LimitBuild(build);
            gui::MemoryImagePtr target;
            gui::adjust_image_colors(target, {}, *source, *p);
            builds.emplace_back(target->GetBits(), target->GetBits() + target->PixelCount());
        }
        // The limit is set back to the widest of the three builds before any assertion below can
        // end the test early, so later tests do not inherit a narrower build.
        vk::LimitBuild(vk::Build::kAvx512);
        EXPECT_EQ(builds[0], builds[1]);
        EXPECT_EQ(builds[0], builds[2]);
        // This skip is also why the vertical flip is only set on the contrasted set: the reference
        // loop mirrors columns alone.
        if (p == &contrasted)
            continue;  // the contrast depends on the whole picture
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 37; ++x) {
                // Under the horizontal flip, output column x comes from source column 36 − x; for
                // example, x = 0 reads column 36.
                const int sx = p->render_flag_a ? 36 - x : x;
                const std::uint32_t one = pass_one(source->GetBits()[y * 37 + sx], *p);
                // This is an assertion rather than an expectation, so the first differing pixel
                // stops the loops instead of reporting all 185 pixels.
                ASSERT_EQ(builds[0][static_cast<std::size_t>(y * 37 + x)], one) << x << "," << y;
            }
        }
    }
}

// ---- Caches ----------------------------------------------------------------------------------

TEST_F(ObjDrawerTest, EqualParametersReuseTheCacheAndABrightnessChangeStartsFromTheSource)
{
    // Looking up the same parameters must return the same cache untouched. A brightness change
    // must rebuild that same cache from a fresh load of the source, not from the previous result.
    TestDrawer drawer;
    drawer.add("cup", filled(4, 4, 0xFF646464u));
    logic::ObjDrawingParams p = rect_params(4, 4);
    p.render_values[0] = 0.1f;
    // The first lookup builds the picture. build_count counts only the rebuilds after that, so it
    // starts at 0.
    const gui::ObjDrawer::CachePtr first = drawer.presentation_cache("cup", p);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->build_count, 0);
    // With no shrinking or mesh needed, the drawn image is the recoloured cache image itself.
    EXPECT_EQ(first->image, first->image_cache);
    // A brightness of 0.1 adds 0.1 × 255 = 25.5 to each channel: 100 + 25.5 is stored as 125,
    // which is 0x7D.
    EXPECT_EQ(first->image->GetBits()[0], 0xFF7D7D7Du);  // 100 + 25.5

    // Equal parameters give back the same pointer with no rebuild and no second load.
    EXPECT_EQ(drawer.presentation_cache("cup", p), first);
    EXPECT_EQ(first->build_count, 0);
    EXPECT_EQ(drawer.loads["cup"], 1);

    p.render_values[0] = 0.2f;
    // A changed parameter keeps the cache object but rebuilds it in place and loads the source a
    // second time.
    EXPECT_EQ(drawer.presentation_cache("cup", p), first);
    EXPECT_EQ(first->build_count, 1);
    EXPECT_EQ(drawer.loads["cup"], 2);
    // 100 + 51, not 125 + 51.
    EXPECT_EQ(first->image->GetBits()[0], 0xFF979797u);

    // A name that is not in the catalogue gives no cache.
    EXPECT_EQ(drawer.presentation_cache("saucer", p), nullptr);
}

TEST_F(ObjDrawerTest, AChangedRegionRecoloursOnlyItselfAndIsCleared)
{
    TestDrawer drawer;
    // The source is held here so its pixels can be repainted behind the cache's back.
    auto source = picture(3, 1, {0xFF101010u, 0xFF202020u, 0xFF303030u});
    drawer.add("note", source);
    const logic::ObjDrawingParams p = rect_params(3, 1);
    const gui::ObjDrawer::CachePtr cache = drawer.presentation_cache("note", p);
    ASSERT_NE(cache, nullptr);

    const Pixels painted_over{0xFFA0A0A0u, 0xFFB0B0B0u, 0xFFC0C0C0u};
    // The cache does not notice this repaint until a changed region names pixels.
    source->SetBits(painted_over.data(), 3, 1);
    // A region of no width is no change.
    drawer.presentation("note").edit_rect = {1, 0, 1, 1};
    drawer.presentation_cache("note", p);
    EXPECT_EQ(cache->build_count, 0);

    // This region covers column 1 only.
    drawer.presentation("note").edit_rect = {1, 0, 2, 1};
    drawer.presentation_cache("note", p);
    EXPECT_EQ(cache->build_count, 1);
    // Only the middle pixel takes the repainted 0xB0 grey; the outer two keep their first colours.
    EXPECT_EQ(Pixels(cache->image->GetBits(), cache->image->GetBits() + 3),
              (Pixels{0xFF101010u, 0xFFB0B0B0u, 0xFF303030u}));
    // The region is reset once it has been applied, so the next lookup does not redo it.
    EXPECT_EQ(drawer.presentation("note").edit_rect, (logic::PresentationData::EditRect{}));
}

TEST_F(ObjDrawerTest, NewParametersWithAChangedRegionRecolourTheWholePicture)
{
    TestDrawer drawer;
    drawer.add("note", picture(3, 1, {0xFF101010u, 0xFF202020u, 0xFF303030u}));
    logic::ObjDrawingParams p = rect_params(3, 1);
    drawer.presentation_cache("note", p);
    drawer.presentation("note").edit_rect = {1, 0, 2, 1};
    p.render_values[2] = -1.0f;  // saturation -1: greys stay grey, so only the alpha shows the pass
    p.render_values[4] = -0.5f;
    // Since the parameters changed as well, the region is ignored and the whole picture is passed
    // again.
    const gui::ObjDrawer::CachePtr cache = drawer.presentation_cache("note", p);
    // Every pixel got the new alpha, not only the region's.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache->image->GetBits()[i] >> 24, 0x7Fu) << i;
}

// The cache picture is reduced to the drawn size only when that size is below 95 percent of the
// picture's own size.
TEST_F(ObjDrawerTest, APictureDrawnBelow95PercentIsShrunkOnce)
{
    const struct {
        float side;
        int cache_side;
    } cases[] = {{18.0f, 18}, {19.0f, 20}, {20.0f, 20}};
    for (const auto& c : cases) {
        TestDrawer drawer;
        drawer.add("box", filled(20, 20, 0xFF808080u));
        const gui::ObjDrawer::CachePtr cache = drawer.presentation_cache("box", rect_params(c.side, c.side));
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->image_cache->GetWidth(), c.cache_side) << c.side;
        EXPECT_EQ(cache->image_cache->GetHeight(), c.cache_side) << c.side;
        // Only the picture's own size is drawn plainly; the others get a picture of the area.
        EXPECT_EQ(cache->image == cache->image_cache, c.side == 20.0f) << c.side;
        // The area picture is one pixel wider than the drawn side: 18 gives 19 and 19 gives 20.
        EXPECT_EQ(cache->image->GetWidth(), int(c.side) + (c.side == 20.0f ? 0 : 1)) << c.side;
    }
}

// A rotated rectangle stays a single quad, while a skewed one is cut into pieces no longer than 20
// pixels that together cover it.
TEST_F(ObjDrawerTest, ARotatedRectangleIsTwoTrianglesAndASkewedQuadIsCutToTwentyPixels)
{
    // A square of 100 turned by 30 degrees.
    logic::ObjDrawingParams turned;
    // 0.5235988 radians is 30 degrees. c and s are half the side of 100 times the cosine and the
    // sine, so the corners are the square's corners turned about its centre.
    const float c = std::cos(0.5235988f) * 50.0f;
    const float s = std::sin(0.5235988f) * 50.0f;
    turned.corners = {logic::Point2{-c + s, -s - c}, logic::Point2{c + s, s - c}, logic::Point2{c - s, s + c},
                      logic::Point2{-c - s, -s + c}};
    // Each corner is paired with its texture coordinate in the order top-left, top-right,
    // bottom-right, bottom-left, matching the corner order of the parameters.
    const auto quad_of = [](const logic::ObjDrawingParams& p) {
        gui::TexturedQuad quad;
        const logic::Point2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (std::size_t i = 0; i < 4; ++i)
            quad.corners.vertices[i] = {p.corners[i], uv[i]};
        return quad;
    };
    ASSERT_TRUE(turned.is_rectangle());
    // The queue holds one entry, the whole quad, which is the two triangles the test name speaks
    // of.
    EXPECT_EQ(gui::subdivide_quads(turned, quad_of(turned)).size(), 1u);

    logic::ObjDrawingParams skewed;
    skewed.corners = {logic::Point2{0, 0}, logic::Point2{90, 10}, logic::Point2{100, 70}, logic::Point2{-10, 60}};
    const gui::QuadQueue pieces = gui::subdivide_quads(skewed, quad_of(skewed));
    EXPECT_GT(pieces.size(), 8u);
    EXPECT_LT(pieces.size(), 512u);
    // Shoelace: the pieces tile the quad.
    const auto area_of = [](const std::array<logic::Point2, 4>& v) {
        float area = 0.0f;
        for (std::size_t i = 0; i < 4; ++i)
            area += (v[i].x * v[(i + 1) % 4].y - v[(i + 1) % 4].x * v[i].y) * 0.5f;
        return area;
    };
    float area = 0.0f;
    for (const auto& [key, piece] : pieces) {
        EXPECT_LE(piece.longest_edge_length(), 20.0f);
        // Each piece is keyed by its own longest edge.
        EXPECT_EQ(key, piece.longest_edge_length());
        const auto& v = piece.corners.vertices;
        area += area_of({v[0].pos, v[1].pos, v[2].pos, v[3].pos});
    }
    // A tolerance of 0.5 leaves room for float error summed over many pieces.
    EXPECT_NEAR(area, area_of(skewed.corners), 0.5f);
    EXPECT_FLOAT_EQ(area_of(skewed.corners), 6000.0f);
}

TEST_F(ObjDrawerTest, ASkewedQuadMapsThePictureIntoItsCorners)
{
    // A checker of 8-pixel squares with a red border, mapped into a skewed quad.
    TestDrawer drawer;
    drawer.add("checker", painted(64, 64, [](int x, int y) {
                   // A 2-pixel red border, so any edge that is lost in the mapping shows up in the
                   // golden picture.
                   if (x < 2 || y < 2 || x > 61 || y > 61)
                       return 0xFFD02020u;
                   return ((x / 8 + y / 8) % 2) == 0 ? 0xFFF0F0F0u : 0xFF2040A0u;
               }));
    logic::ObjDrawingParams skewed;
    skewed.corners = {logic::Point2{0, 0}, logic::Point2{90, 12}, logic::Point2{100, 76}, logic::Point2{-14, 60}};
    const gui::ObjDrawer::CachePtr cache = drawer.presentation_cache("checker", skewed);
    ASSERT_NE(cache, nullptr);
    // Skewed parameters need a separate mapped picture beside the recoloured cache image.
    ASSERT_NE(cache->image, cache->image_cache);
    Zest::MemoryImage& image = *cache->image;
    // The corners run from x −14 to 100 and from y 0 to 76. A span of 114 by 76 plus one pixel
    // gives 115 by 77.
    EXPECT_EQ(image.GetWidth(), 115);
    EXPECT_EQ(image.GetHeight(), 77);
    const Pixels pixels(image.GetBits(), image.GetBits() + image.PixelCount());
    // The pixels are compared with a stored text golden; the PNG name is given for a picture of
    // the result.
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "obj_drawer_skewed_quad.txt",
                                             pixels, pixels, image.GetWidth(), image.GetHeight(),
                                             "obj_drawer_skewed_quad.png"));
}

TEST_F(ObjDrawerTest, AnimatedPresentationsLoopUprightAndStandStillTransformed)
{
    // Four 8 x 8 frames stacked, each its own grey.
    const auto strip = [] {
        // The last argument makes four frames of 8 rows. The greys are 40, 90, 140 and 190, from
        // 40 + 50 × (y / 8).
        return painted(8, 32, [](int, int y) { return 0xFF000000u | std::uint32_t(40 + 50 * (y / 8)) * 0x010101u; }, 4);
    };
    TestDrawer drawer;
    // With a play time of 2 seconds, each of the four frames lasts 0.5 seconds.
    drawer.add("clock", strip()).play_time = 2.0f;
    Zest::MemoryImage target(nullptr);
    target.Create(64, 64);
    Zest::Graphics g(&target);
    drawer.draw(g, "clock", {0, 0}, rect_params(8, 8), false);
    gui::ObjDrawer::PresentationCache* cache = drawer.presentation_curr_data();
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(cache->spot.animation(), nullptr);
    std::vector<std::uint32_t> frames;
    // The running times are 0, 0.6, 1.6 and 2.1. These fall in frames 0, 1 and 3, and then wrap to
    // 0.1, which is frame 0 again.
    for (const float dt : {0.0f, 0.6f, 1.0f, 0.5f}) {
        drawer.update(dt);
        frames.push_back(cache->current_frame());
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{0, 1, 3, 0}));

    // Marks the log's length so that only lines written after this point are searched.
    const std::size_t mark = log_text().size();
    logic::ObjDrawingParams turned = rect_params(8, 8);
    ASSERT_TRUE(turned.set_angle(0.4f));
    drawer.add("clock_turned", strip()).play_time = 2.0f;
    const gui::ObjDrawer::CachePtr transformed = drawer.presentation_cache("clock_turned", turned);
    ASSERT_NE(transformed, nullptr);
    // A turned strip is drawn as one still picture with no animation, and the check on the frame
    // count is written to the log.
    EXPECT_EQ(transformed->spot.animation(), nullptr);
    EXPECT_NE(transformed->image, transformed->image_cache);
    EXPECT_NE(log_since(mark).find(
                  "EXPECT: !cache->animation_orig_data || cache->animation_orig_data->frames_num() == 1"),
              std::string::npos);
}

TEST_F(ObjDrawerTest, APictureThatDoesNotLoadIsAskedForOncePerParameters)
{
    TestDrawer drawer;
    // A presentation whose picture does not load.
    drawer.add("ghost", nullptr);
    Zest::test::RecordingImage recorded(32, 32);
    Zest::Graphics g(&recorded);
    logic::ObjDrawingParams p = rect_params(8, 8);
    for (int frame = 0; frame < 3; ++frame)
        drawer.draw(g, "ghost", {4, 4}, p, false);
    // The failed load is remembered for these parameters, so three draws ask only once.
    EXPECT_EQ(drawer.loads["ghost"], 1);
    EXPECT_TRUE(recorded.Calls().empty());
    EXPECT_FALSE(drawer.is_ready());
    // New parameters are a new request, so the load is tried again.
    p.render_values[0] = 0.2f;
    drawer.draw(g, "ghost", {4, 4}, p, false);
    EXPECT_EQ(drawer.loads["ghost"], 2);
}

TEST_F(ObjDrawerTest, AStripWithoutACycleTimeStandsStill)
{
    // Stepping by dt / 0 would never bring the phase back below 1.
    TestDrawer drawer;
    logic::PresentationData& strip = drawer.add("clouds", filled(20, 10, 0xFFFFFFFFu));
    // A cyclic strip with no cycle time set.
    strip.out_type = logic::PresentationData::out_cyclic;
    strip.output_size = {20, 10};
    Zest::test::RecordingImage recorded(64, 64);
    Zest::Graphics g(&recorded);
    // The draw makes this strip the one that update advances.
    drawer.draw(g, "clouds", {0, 0}, rect_params(20, 10), false);
    const std::size_t mark = log_text().size();
    drawer.update(0.5f);
    drawer.update(0.5f);
    EXPECT_EQ(drawer.cycle_phase(), 0.0f);
    const std::string log = log_since(mark);
    const std::size_t first = log.find("has no cycle time above 0");
    ASSERT_NE(first, std::string::npos);
    // Two updates produce only one report of the missing cycle time.
    EXPECT_EQ(log.find("has no cycle time above 0", first + 1), std::string::npos);
    // A huge step still ends in (0, 1].
    strip.cycle_time = 1.0f;
    // The phase range is open at 0 and closed at 1, even after a step of 1e9 seconds over a
    // 1-second cycle.
    drawer.update(1e9f);
    EXPECT_GT(drawer.cycle_phase(), 0.0f);
    EXPECT_LE(drawer.cycle_phase(), 1.0f);
}

TEST_F(ObjDrawerTest, FramesOfATransformedStripPastItsPictureHoldNothing)
{
    // Four 8 x 8 frames turned: the drawn picture is the turned whole, smaller than the strip, so
    // the frame records of the lower frames lie past it.
    TestDrawer drawer;
    // A turned picture spans the whole 32-row strip, but its drawn height comes out smaller than
    // that.
    drawer.add("clock", filled(8, 32, 0xFF808080u, 4)).play_time = 2.0f;
    logic::ObjDrawingParams turned = rect_params(8, 8);
    ASSERT_TRUE(turned.set_angle(0.4f));
    Zest::MemoryImage target(nullptr);
    target.Create(64, 64);
    Zest::Graphics g(&target);
    drawer.draw(g, "clock", {20, 20}, turned, false);
    gui::ObjDrawer::PresentationCache* cache = drawer.presentation_curr_data();
    ASSERT_NE(cache, nullptr);
    // Below 24 rows, frame 3's rows 24 to 32 lie wholly past the drawn picture.
    ASSERT_LT(cache->image->GetHeight(), 24);
    // Called for its effect of filling the per-frame boxes checked below.
    drawer.visible_box();
    ASSERT_EQ(cache->frames_visible_boxes.size(), 4u);
    // Frame 3's rectangle (0, 24, 8, 32) reads nothing: its box is empty, at its bottom-right.
    EXPECT_EQ(cache->frames_visible_boxes[3], (gui::IntBox{8, 8, 8, 8}));
}

TEST_F(ObjDrawerTest, ParametersThatAreNoNumbersBuildNoCache)
{
    // Without the check the mesh picture would be sized from a conversion of NaN or infinity.
    TestDrawer drawer;
    drawer.add("cup", filled(4, 4, 0xFF808080u));
    logic::ObjDrawingParams corner = rect_params(4, 4);
    // One corner's x is no number at all, the scale below is infinite, and the far corners at 1e30
    // are finite but still lead to the same report and no cache.
    corner.corners[2].x = std::numeric_limits<float>::quiet_NaN();
    logic::ObjDrawingParams scale = rect_params(4, 4);
    scale.scale = std::numeric_limits<float>::infinity();
    logic::ObjDrawingParams far = rect_params(4, 4);
    far.corners[1].x = 1e30f;
    far.corners[2].x = 1e30f;
    for (const logic::ObjDrawingParams& p : {corner, scale, far}) {
        const std::size_t mark = log_text().size();
        EXPECT_EQ(drawer.presentation_cache("cup", p), nullptr);
        EXPECT_NE(log_since(mark).find("EXPECT: finite drawing params of the presentation cup"), std::string::npos);
    }
    // A refused parameter set leaves no cache record behind.
    EXPECT_TRUE(drawer.caches().empty());
}

TEST_F(ObjDrawerTest, ACatalogueChangeIsSeenAtTheNextDraw)
{
    // The draw keeps the record it found until the catalogue changes: each change below must show at
    // the very next draw of the same presentation with the same parameters.
    const logic::ObjDrawingParams p = rect_params(2, 2);
    Zest::MemoryImage target(nullptr);
    target.Create(4, 4);
    Zest::Graphics g(&target);
    // Each row gives a change to the catalogue, whether the next draw still shows the cup, and the
    // build count of the cache held from before.
    const struct {
        const char* change;
        std::function<void(TestDrawer&)> apply;
        bool drawn;
        int build_count;  // of the cache drawn, after the draw
    } cases[] = {
        {"the presentation taken out", [](TestDrawer& d) { d.data.contents().presentations.erase("cup"); }, false, 0},
        {"its record emptied", [](TestDrawer& d) { d.data.contents().presentations["cup"] = nullptr; }, false, 0},
        {"a new record with a changed region",
         [](TestDrawer& d) {
             // A fresh record under the same name, carrying a changed region: the draw must take
             // it up and rebuild the old cache once.
             auto record = std::make_shared<logic::PresentationData>();
             record->file_name = "cup";
             record->edit_rect = {0, 0, 1, 1};
             d.data.contents().presentations["cup"] = record;
         },
         true, 1},
        {"every record taken out", [](TestDrawer& d) { d.data.contents().presentations.clear(); }, false, 0},
        {"another catalogue in place",
         [](TestDrawer& d) { d.data = logic::ObjsDataManager(std::make_shared<logic::ObjsDataManager::Data>()); },
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A fresh drawer for each row, so no row sees another row's cache.
        TestDrawer drawer;
        drawer.add("cup", filled(2, 2, 0xFF204060u));
        drawer.draw(g, "cup", {0.0f, 0.0f}, p, false);
        // The second draw of the same parameters takes the held record without looking anything up
        // again.
        drawer.draw(g, "cup", {0.0f, 0.0f}, p, false);
        ASSERT_NE(drawer.presentation_curr_data(), nullptr);
        const gui::ObjDrawer::CachePtr cache = drawer.caches().at("cup");
        ASSERT_EQ(cache->build_count, 0);

        c.apply(drawer);
        // Cleared so the alpha check below sees only what the next draw paints.
        target.Clear();
        drawer.draw(g, "cup", {0.0f, 0.0f}, p, false);
        EXPECT_EQ(drawer.presentation_curr_data() != nullptr, c.drawn);
        // The first pixel is opaque only when this draw painted the cup.
        EXPECT_EQ(target.GetBits()[0] >> 24 == 0xFFu, c.drawn);
        EXPECT_EQ(cache->build_count, c.build_count);
    }
}

TEST_F(ObjDrawerTest, TheDrawRebuildsForEveryChangedParameterAndOnlyForThose)
{
    // Parameters compare number by number: a zero of either sign is the same, a NaN is never equal
    // to itself (the picture is made again at every draw), and any other field changed, from the
    // first to the last, makes it again.
    const auto with = [](auto change) {
        logic::ObjDrawingParams p = rect_params(2, 2);
        change(p);
        return p;
    };
    // A NaN compares unequal to itself, so each later draw rebuilds: the second and third draws
    // give 2 builds.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* change;
        logic::ObjDrawingParams first;
        logic::ObjDrawingParams second;
        int builds_after_three_draws;
    } cases[] = {
        {"nothing", rect_params(2, 2), rect_params(2, 2), 0},
        {"zero's sign", with([](auto& p) { p.render_values[1] = 0.0f; }),
         with([](auto& p) { p.render_values[1] = -0.0f; }), 0},
        {"a NaN kept", with([](auto& p) { p.render_values_extra[2] = nan; }),
         with([](auto& p) { p.render_values_extra[2] = nan; }), 2},
        {"the first value", rect_params(2, 2), with([](auto& p) { p.render_values[0] = 0.5f; }), 1},
        {"the last byte", rect_params(2, 2), with([](auto& p) { p.render_bytes[11] = 7; }), 1},
        {"the last flag", rect_params(2, 2), with([](auto& p) { p.render_flag_b = true; }), 1},
        {"the angle", rect_params(2, 2), with([](auto& p) { p.angle = 1e-6f; }), 1},
        {"the pivot", rect_params(2, 2), with([](auto& p) { p.pivot.y = 0.25f; }), 1},
    };
    Zest::MemoryImage target(nullptr);
    target.Create(4, 4);
    Zest::Graphics g(&target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TestDrawer drawer;
        drawer.add("cup", filled(2, 2, 0xFF204060u));
        drawer.draw(g, "cup", {0.0f, 0.0f}, c.first, false);
        drawer.draw(g, "cup", {0.0f, 0.0f}, c.second, false);
        drawer.draw(g, "cup", {0.0f, 0.0f}, c.second, false);
        ASSERT_NE(drawer.presentation_curr_data(), nullptr);
        EXPECT_EQ(drawer.presentation_curr_data()->build_count, c.builds_after_three_draws);
        // Each build loads the source again, so the loads are always one more than the builds.
        EXPECT_EQ(drawer.loads["cup"], c.builds_after_three_draws + 1);
    }
}

TEST_F(ObjDrawerTest, EveryFieldOfTheParametersChangedAloneRebuildsAtTheNextDrawAndOnlyThen)
{
    // Draws of unchanged parameters take the short way; a change of any one field, wherever it lies
    // in the record, must still make the picture again, once, and going back makes it again.
    struct Change {
        std::string field;
        std::function<void(logic::ObjDrawingParams&)> apply;
    };
    std::vector<Change> changes;
    const auto add = [&](std::string field, std::function<void(logic::ObjDrawingParams&)> apply) {
        changes.push_back({std::move(field), std::move(apply)});
    };
    // 37 single-field changes in all: 5 values, 3 extra values, the flag, 12 bytes, 2 more flags,
    // the angle, the scale, 8 corner coordinates, and 2 each for size and pivot.
    for (std::size_t i = 0; i < 5; ++i)
        add("render_values " + std::to_string(i), [i](auto& p) { p.render_values[i] += 0.25f; });
    for (std::size_t i = 0; i < 3; ++i)
        add("render_values_extra " + std::to_string(i), [i](auto& p) { p.render_values_extra[i] += 0.25f; });
    add("render_flag", [](auto& p) { p.render_flag = true; });
    for (std::size_t i = 0; i < 12; ++i)
        add("render_bytes " + std::to_string(i), [i](auto& p) { p.render_bytes[i] = 7; });
    add("render_flag_a", [](auto& p) { p.render_flag_a = true; });
    add("render_flag_b", [](auto& p) { p.render_flag_b = true; });
    add("angle", [](auto& p) { p.angle += 0.25f; });
    add("scale", [](auto& p) { p.scale += 0.25f; });
    for (std::size_t i = 0; i < 4; ++i) {
        add("corner x " + std::to_string(i), [i](auto& p) { p.corners[i].x += 0.25f; });
        add("corner y " + std::to_string(i), [i](auto& p) { p.corners[i].y += 0.25f; });
    }
    add("size x", [](auto& p) { p.size.x += 0.25f; });
    add("size y", [](auto& p) { p.size.y += 0.25f; });
    add("pivot x", [](auto& p) { p.pivot.x += 0.25f; });
    add("pivot y", [](auto& p) { p.pivot.y += 0.25f; });

    Zest::test::RecordingImage recorded(8, 8);
    Zest::Graphics g(&recorded);
    const logic::ObjDrawingParams first = rect_params(2, 2);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.field);
        logic::ObjDrawingParams second = first;
        change.apply(second);
        TestDrawer drawer;
        drawer.add("cup", filled(2, 2, 0xFF204060u));
        // The params given, and the builds and loads after that draw.
        const struct {
            const logic::ObjDrawingParams& params;
            int builds;
        } draws[] = {{first, 0}, {first, 0}, {second, 1}, {second, 1}, {first, 2}, {first, 2}};
        for (const auto& draw : draws) {
            // Calls are cleared before each draw, so exactly one blit is counted per draw.
            recorded.ClearCalls();
            drawer.draw(g, "cup", {1.0f, 1.0f}, draw.params, false);
            ASSERT_NE(drawer.presentation_curr_data(), nullptr);
            EXPECT_EQ(drawer.presentation_curr_data()->build_count, draw.builds);
            EXPECT_EQ(drawer.loads["cup"], draw.builds + 1);
            EXPECT_EQ(recorded.CallsOf(ImageOp::BlitImage).size(), 1u);
        }
    }
}

TEST_F(ObjDrawerTest, AnUnchangedDrawFollowsWhatChangedAroundItsParameters)
{
    // After two draws of a still picture with the same parameters, one thing changes before the
    // third draw (or the third and a fourth); that draw shows it.
    const logic::ObjDrawingParams p = rect_params(2, 2);
    // Each row gives a change, the name and highlight of the next draw, how many draws follow, the
    // integer and float blits of the last draw, and the cup's build count.
    const struct {
        const char* change;
        std::function<void(TestDrawer&)> apply;
        const char* name;  // drawn next
        bool highlight;
        int draws;  // after the change; the calls are those of the last
        std::size_t blits;
        std::size_t float_blits;  // strips, outlines and accelerated pictures
        int builds;  // of the cup's cache after the draws
    } cases[] = {
        {"nothing", [](TestDrawer&) {}, "cup", false, 1, 1, 0, 0},
        {"another presentation drawn", [](TestDrawer&) {}, "saucer", false, 1, 1, 0, 0},
        {"the outline asked for", [](TestDrawer&) {}, "cup", true, 1, 1, 1, 0},
        {"a changed region set through the record held",
         [](TestDrawer& d) { d.presentation("cup").edit_rect = {0, 0, 1, 1}; }, "cup", false, 1, 1, 0, 1},
        {"the record read again as a sliding strip",
         [](TestDrawer& d) {
             // The record is copied, turned into a cyclic strip and written back into the same
             // shared record that the drawer holds.
             logic::PresentationData strip = d.presentation("cup");
             strip.out_type = logic::PresentationData::out_cyclic;
             strip.output_size = {2, 2};
             strip.cycle_time = 1.0f;
             *d.data.contents().presentations["cup"] = strip;
         },
         "cup", false, 2, 0, 2, 0},
        {"the acceleration turned on",
         [](TestDrawer&) { velko::user_config().set<bool>("screen/@acceleration_3d", true); }, "cup", false, 2, 0, 1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Reset for each row, because one row turns the acceleration on.
        velko::user_config().set<bool>("screen/@acceleration_3d", false);
        TestDrawer drawer;
        drawer.add("cup", filled(2, 2, 0xFF204060u));
        drawer.add("saucer", filled(2, 2, 0xFF604020u));
        Zest::test::RecordingImage recorded(8, 8);
        Zest::Graphics g(&recorded);
        drawer.draw(g, "cup", {1.0f, 1.0f}, p, false);
        // Two equal draws, so the next draw would take the short path if nothing were noticed.
        drawer.draw(g, "cup", {1.0f, 1.0f}, p, false);
        c.apply(drawer);
        for (int i = 0; i < c.draws; ++i) {
            recorded.ClearCalls();
            drawer.draw(g, c.name, {1.0f, 1.0f}, p, c.highlight);
        }
        const std::vector<Zest::test::ImageCall> blits = recorded.CallsOf(ImageOp::BlitImage);
        ASSERT_EQ(blits.size(), c.blits);
        if (!blits.empty()) {
            // The integer blit must show the cache picture of the presentation that was drawn.
            EXPECT_EQ(blits[0].source, drawer.caches().at(c.name)->image.get());
        }
        EXPECT_EQ(recorded.CallsOf(ImageOp::BlitImageF).size(), c.float_blits);
        EXPECT_EQ(drawer.caches().at("cup")->build_count, c.builds);
    }
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST_F(ObjDrawerTest, PicturesStandOnWholePixelsUnlessAccelerated)
{
    TestDrawer drawer;
    drawer.add("dot", filled(4, 4, 0xFFFF0000u));
    Zest::MemoryImage target(nullptr);
    target.Create(32, 8);
    target.Clear();
    Zest::Graphics g(&target);
    // Truncation toward zero gives (10, −3). The four rows then cover target rows −3 to 0, so only
    // row 0 is painted.
    drawer.draw(g, "dot", {10.7f, -3.2f}, rect_params(4, 4), false);
    // Truncated toward zero: (10, -3), so the picture's last row is the target's first.
    const std::uint32_t* bits = target.GetBits();
    // A target pixel counts as covered when its alpha is full.
    const auto covered = [&](int x, int y) { return (bits[y * 32 + x] >> 24) == 0xFFu; };
    EXPECT_TRUE(covered(10, 0));
    EXPECT_TRUE(covered(13, 0));
    EXPECT_FALSE(covered(9, 0));
    EXPECT_FALSE(covered(14, 0));
    EXPECT_FALSE(covered(10, 1));
    // Only the drawing is truncated; the kept position stays 10.7.
    EXPECT_EQ(drawer.position().x, 10.7f);

    velko::user_config().set<bool>("screen/@acceleration_3d", true);
    Zest::test::RecordingImage recorded(32, 8);
    Zest::Graphics recording(&recorded);
    // With the acceleration on, the float blit receives the position without rounding.
    drawer.draw(recording, "dot", {10.7f, 3.2f}, rect_params(4, 4), false);
    const std::vector<Zest::test::ImageCall> blits = recorded.CallsOf(ImageOp::BlitImageF);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_FLOAT_EQ(blits[0].x1, 10.7f);
    EXPECT_FLOAT_EQ(blits[0].y1, 3.2f);
}

// On the software path the position is truncated toward zero; one beyond the int range, or no
// number at all, lands far outside and draws nothing.
TEST_F(ObjDrawerTest, PositionsTruncateTowardZeroAndPositionsFarOffDrawNothing)
{
    TestDrawer drawer;
    drawer.add("dot", filled(4, 4, 0xFFFF0000u));
    const float far = 2147483520.0f; // the largest float below 2^31
    const struct {
        velko::math::Vector2 position;
        bool drawn;
        int x;
        int y;
    } cases[] = {
        {{20.99f, 7.01f}, true, 20, 7},
        {{0.5f, 0.99f}, true, 0, 0},
        {{-0.99f, 33.5f}, true, 0, 33},
        {{far, 10.0f}, false, 0, 0},
        {{-far, 10.0f}, false, 0, 0},
        {{10.0f, 3e9f}, false, 0, 0},
        {{-3e9f, 10.0f}, false, 0, 0},
        {{std::numeric_limits<float>::infinity(), 10.0f}, false, 0, 0},
        {{std::numeric_limits<float>::quiet_NaN(), 10.0f}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        Zest::test::RecordingImage recorded(64, 64);
        Zest::Graphics g(&recorded);
        drawer.draw(g, "dot", c.position, rect_params(4, 4), false);
        const std::vector<Zest::test::ImageCall> blits = recorded.CallsOf(ImageOp::BlitImage);
        ASSERT_EQ(blits.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(blits[0].x1, c.x);
            EXPECT_EQ(blits[0].y1, c.y);
        }
    }
}

TEST_F(ObjDrawerTest, ACyclicStripSlidesByItsPhaseAndWraps)
{
    TestDrawer drawer;
    logic::PresentationData& clouds = drawer.add("clouds", filled(200, 50, 0xFFFFFFFFu));
    clouds.out_type = logic::PresentationData::out_cyclic;
    clouds.output_size = {200, 50};
    // A 4-second cycle, so one second of update moves the phase by 0.25.
    clouds.cycle_time = 4.0f;
    Zest::test::RecordingImage recorded(400, 100);
    Zest::Graphics g(&recorded);
    drawer.draw(g, "clouds", {100, 20}, rect_params(200, 50), false);
    drawer.update(1.0f);
    EXPECT_FLOAT_EQ(drawer.cycle_phase(), 0.25f);
    recorded.ClearCalls();
    drawer.draw(g, "clouds", {100, 20}, rect_params(200, 50), false);
    const std::vector<Zest::test::ImageCall> blits = recorded.CallsOf(ImageOp::BlitImageF);
    // The wrapped strip is drawn twice: once shifted left by its full width, and once at the phase
    // offset.
    ASSERT_EQ(blits.size(), 2u);
    // x0 = 100 + 200 x 0.25.
    EXPECT_FLOAT_EQ(blits[0].x1, 150.0f - 200.0f);
    EXPECT_FLOAT_EQ(blits[1].x1, 150.0f);
    for (const auto& blit : blits) {
        EXPECT_FLOAT_EQ(blit.y1, 20.0f);
        // Both copies are clipped to the strip's own 200 × 50 area at (100, 20).
        EXPECT_EQ(blit.clip, Zest::Rect(100, 20, 200, 50));
    }

    // 0.25 + 1.4 / 4 = 0.6.
    drawer.update(1.4f);  // 0.6
    EXPECT_NEAR(drawer.cycle_phase(), 0.6f, 1e-6f);
    // 6.8 / 4 = 1.7, and 0.6 + 1.7 = 2.3, which wraps back to 0.3.
    drawer.update(6.8f);  // 1.7 cycles more: 2.3, less 1 twice
    EXPECT_NEAR(drawer.cycle_phase(), 0.3f, 1e-5f);
}

TEST_F(ObjDrawerTest, TheOutlineIsBuiltOnFirstUseAndStandsOnTheFloatPosition)
{
    TestDrawer drawer;
    drawer.add("cup", filled(6, 6, 0xFF808080u));
    Zest::test::RecordingImage recorded(64, 64);
    Zest::Graphics g(&recorded);
    // The last argument asks for the outline.
    drawer.draw(g, "cup", {10.5f, 20.25f}, rect_params(6, 6), true);
    gui::ObjDrawer::PresentationCache* cache = drawer.presentation_curr_data();
    ASSERT_NE(cache, nullptr);
    // One outline picture is kept per frame, built at the first draw that asks for it.
    ASSERT_EQ(cache->contours_frames.size(), 1u);
    // 2 pixels wider on every side.
    EXPECT_EQ(cache->contours_frames[0]->GetWidth(), 10);
    // The outline goes through the float blit with the additive mode, also without acceleration.
    const std::vector<Zest::test::ImageCall> outlines = recorded.CallsOf(ImageOp::BlitImageF);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].source, cache->contours_frames[0].get());
    // The outline starts 2 pixels up and to the left of the float position: 10.5 − 2 = 8.5 and
    // 20.25 − 2 = 18.25.
    EXPECT_FLOAT_EQ(outlines[0].x1, 8.5f);
    EXPECT_FLOAT_EQ(outlines[0].y1, 18.25f);
    EXPECT_EQ(outlines[0].drawMode, 1);
    // The graphics' own draw mode is back to 0 after the additive outline.
    EXPECT_EQ(g.GetDrawMode(), 0);

    // A presentation without a picture shows no outline and reports nothing.
    drawer.add("ghost", nullptr);
    recorded.ClearCalls();
    const std::size_t mark = log_text().size();
    drawer.draw(g, "ghost", {0, 0}, rect_params(6, 6), true);
    EXPECT_TRUE(recorded.Calls().empty());
    EXPECT_EQ(log_since(mark).find("EXPECT"), std::string::npos);
}

TEST_F(ObjDrawerTest, AShadowIsRecolouredOncePerNameAndParameters)
{
    TestDrawer drawer;
    // A shadow whose alpha is 0x80 throughout.
    drawer.add_shadow("cup.png", filled(8, 4, 0x80000000u));
    Zest::test::RecordingImage recorded(64, 64);
    Zest::Graphics g(&recorded);
    logic::ObjDrawingParams p;
    drawer.draw_shadow(g, "cup.png", {5, 6}, p);
    const gui::MemoryImagePtr first = drawer.shadow_image();
    ASSERT_NE(first, nullptr);
    // A new position with the same parameters reuses the recoloured shadow without loading it
    // again.
    drawer.draw_shadow(g, "cup.png", {7, 8}, p);
    EXPECT_EQ(drawer.shadow_image(), first);
    EXPECT_EQ(drawer.shadow_loads, 1);
    const std::vector<Zest::test::ImageCall> blits = recorded.CallsOf(ImageOp::BlitImage);
    ASSERT_EQ(blits.size(), 2u);
    // The shadow is drawn at whole pixels through the integer blit.
    EXPECT_EQ(blits[1].x1, 7);
    EXPECT_EQ(blits[1].y1, 8);

    p.render_values[4] = -0.5f;
    drawer.draw_shadow(g, "cup.png", {7, 8}, p);
    EXPECT_EQ(drawer.shadow_loads, 2);
    // Alpha −0.5 halves 0x80 to 0x40.
    EXPECT_EQ(drawer.shadow_image()->GetBits()[0] >> 24, 0x40u);
    // An unknown shadow leaves nothing to draw.
    recorded.ClearCalls();
    drawer.draw_shadow(g, "teapot.png", {7, 8}, p);
    // An unknown shadow name leaves no shadow image at all.
    EXPECT_EQ(drawer.shadow_image(), nullptr);
    EXPECT_TRUE(recorded.Calls().empty());
}

// ---- Hit tests ---------------------------------------------------------------------------------

TEST_F(ObjDrawerTest, AnEmptyFramesVisibleBoxSitsAtItsBottomRight)
{
    TestDrawer drawer;
    // An alpha of 0x10 does not count as visible here, so the box is empty.
    drawer.add("glass", filled(6, 4, 0x10FFFFFFu));
    Zest::MemoryImage target(nullptr);
    target.Create(32, 32);
    Zest::Graphics g(&target);
    drawer.draw(g, "glass", {10, 20}, rect_params(6, 4), false);
    // An empty box collapses to the bottom-right corner: 10 + 6 = 16 and 20 + 4 = 24.
    EXPECT_EQ(drawer.visible_box(), (logic::BoxF{16, 24, 16, 24}));

    // A dot at (2, 1) of a clear picture boxes that pixel alone.
    drawer.add("dot", painted(6, 4, [](int x, int y) { return x == 2 && y == 1 ? 0xFF000000u : 0u; }));
    drawer.draw(g, "dot", {10, 20}, rect_params(6, 4), false);
    // The dot sits at 10 + 2 = 12 and 20 + 1 = 21, and its box is one pixel across.
    EXPECT_EQ(drawer.visible_box(), (logic::BoxF{12, 21, 13, 22}));
}

TEST_F(ObjDrawerTest, OnlyTheCurrentFramesVisiblePixelsAreHit)
{
    TestDrawer drawer;
    // Two opaque 8 x 8 frames stacked, with one clear pixel at (4, 4) of the first.
    drawer.add("lamp", painted(8, 16, [](int x, int y) { return x == 4 && y == 4 ? 0u : 0xFF808080u; }, 2))
        .play_time = 1.0f;
    Zest::MemoryImage target(nullptr);
    target.Create(64, 64);
    Zest::Graphics g(&target);
    // Hit tests answer for the last draw, so the presentation is drawn first.
    drawer.draw(g, "lamp", {0, 0}, rect_params(8, 8), false);
    // (3.5, 3.5) falls inside pixel (3, 3), which is opaque.
    EXPECT_TRUE(drawer.is_visible_at({3.5f, 3.5f}));
    EXPECT_FALSE(drawer.is_visible_at({4.5f, 4.5f}));
    // The strip is opaque there, but it is the second frame's.
    EXPECT_FALSE(drawer.is_visible_at({3.0f, 12.0f}));
    // Column 9 is past the frame's width of 8.
    EXPECT_FALSE(drawer.is_visible_at({9.0f, 3.0f}));
}

TEST_F(ObjDrawerTest, TheShapeAnswersFromTheLastDrawAndAsNothingDrawnOnceTheDrawerIsGone)
{
    // Held through a pointer, so the drawer can be destroyed partway through while the shape lives
    // on.
    auto drawer = std::make_unique<TestDrawer>();
    drawer->add("cup", painted(8, 8, [](int x, int) { return x < 4 ? 0xFF808080u : 0u; }));
    const std::shared_ptr<logic::Shape> shape = drawer->create_shape();
    // Every query a shape answers when it has nothing drawn to report.
    const auto expect_blank = [&](const char* when) {
        EXPECT_FALSE(shape->is_ready()) << when;
        EXPECT_EQ(shape->bounds(), logic::BoxF{}) << when;
        EXPECT_EQ(shape->visible_box(), logic::BoxF{}) << when;
        EXPECT_FALSE(shape->contains({12, 22})) << when;
        const velko::math::Vector2 mapped = shape->map_point({8, 8});
        EXPECT_EQ(mapped.x, 0.0f) << when;
        EXPECT_EQ(mapped.y, 0.0f) << when;
    };
    expect_blank("before any draw");

    Zest::MemoryImage target(nullptr);
    target.Create(64, 64);
    Zest::Graphics g(&target);
    drawer->draw(g, "cup", {10, 20}, rect_params(8, 8), false);
    EXPECT_TRUE(shape->is_ready());
    // Bounds run from (10, 20) to (10 + 8, 20 + 8).
    EXPECT_EQ(shape->bounds(), (logic::BoxF{10, 20, 18, 28}));
    // Only columns 0 to 3 are opaque, so the visible box ends at x 10 + 4 = 14.
    EXPECT_EQ(shape->visible_box(), (logic::BoxF{10, 20, 14, 28}));
    EXPECT_TRUE(shape->contains({12, 22}));
    // x 15 is frame column 5, which is clear.
    EXPECT_FALSE(shape->contains({15, 22}));
    // The frame's far corner is the corner area's.
    const velko::math::Vector2 far = shape->map_point({8, 8});
    EXPECT_NEAR(far.x, 18.0f, 0.1f);
    EXPECT_NEAR(far.y, 28.0f, 0.1f);
    // After a move the shape answers for the new place.
    drawer->draw(g, "cup", {30, 20}, rect_params(8, 8), false);
    // The shape follows the latest draw, so the old place no longer hits.
    EXPECT_FALSE(shape->contains({12, 22}));
    EXPECT_TRUE(shape->contains({32, 22}));

    shape->release();
    expect_blank("released");
    // A draw after the release makes the shape ready again.
    drawer->draw(g, "cup", {10, 20}, rect_params(8, 8), false);
    ASSERT_TRUE(shape->is_ready());
    // Destroying the drawer must leave the shape answering as if nothing had been drawn.
    drawer.reset();
    expect_blank("after the drawer is gone");
}

} } // namespace
