// Brush masks: the stamp's points and alphas, its radius, the hard edge of a brush without a soft
// band, a size from a damaged file, and the brush parameters from the skin, from XML and from the
// stored bytes of every version.
#include "gamescreen/BrushMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "base/FreshLogTest.h"
#include "logic/SkinDouble.h"
#include "logic/StreamBytes.h"
#include "logic/game/SkinServices.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
using logic_bytes::f32;
using logic_bytes::u8;

class BrushMaskTest : public test_support::FreshLogTest {
protected:
    void TearDown() override
    {
        logic::uninstall_skins();
        FreshLogTest::TearDown();
    }
};

// Finds the point at the given offset by a linear search and answers 0 when it is absent, which
// matches a mask that leaves out points whose alpha would be 0.
int alpha_at(const gui::BrushMask& mask, int dx, int dy)
{
    for (const gui::BrushMaskPoint& p : mask) {
        if (p.dx == dx && p.dy == dy)
            return p.alpha;
    }
    return 0;
}

// Size 4 with a band of 2 gives radius 2 and no solid core, so only the centre keeps the full 255.
// One pixel out is halfway through the band and 255 · 0.75 truncates to 191. At the diagonal, √2
// out, 255 · 0.5 truncates to 127.
TEST_F(BrushMaskTest, ASmallSoftBrushHasNinePointsFallingOffFromItsCentre)
{
    const std::shared_ptr<gui::BrushMask> mask = gui::make_brush_mask({4.0f, 255.0f, 2.0f});
    ASSERT_EQ(mask->size(), 9u);
    EXPECT_EQ(alpha_at(*mask, 0, 0), 255);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(alpha_at(*mask, dx, dy), 191) << dx << "," << dy;
    for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
        EXPECT_EQ(alpha_at(*mask, dx, dy), 127) << dx << "," << dy;
    // At the rim, alpha 0: absent.
    EXPECT_EQ(alpha_at(*mask, 2, 0), 0);
    // dx ascending, then dy.
    EXPECT_TRUE(std::is_sorted(mask->begin(), mask->end(), [](const gui::BrushMaskPoint& a, const gui::BrushMaskPoint& b) {
        return a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy;
    }));
}

TEST_F(BrushMaskTest, TheStampReachesOnePixelPastHalfTheSize)
{
    // A hard brush (no band) fills every point within half its size; the loop reaches R = 1 - trunc(-size/2),
    // so the widest point of the stamp tells R - 1 or R.
    const struct {
        float size;
        int widest;
    } cases[] = {{10.0f, 5}, {11.0f, 5}, {12.0f, 6}};
    for (const auto& c : cases) {
        const std::shared_ptr<gui::BrushMask> mask = gui::make_brush_mask({c.size, 200.0f, 0.0f});
        int widest = 0;
        for (const gui::BrushMaskPoint& p : *mask) {
            widest = std::max(widest, std::abs(p.dx));
            // Even the widest point lies within half the size: for size 11, R is 6 but the widest
            // offset is 5, because 6 > 5.5.
            EXPECT_LE(std::sqrt(float(p.dx * p.dx + p.dy * p.dy)), c.size * 0.5f);
        }
        EXPECT_EQ(widest, c.widest) << c.size;
    }
    // R for 10, 11 and 12 is 6, 6 and 7: the room reserved is (2R + 1)².
    EXPECT_EQ(gui::make_brush_mask({10.0f, 255.0f, 5.0f})->capacity(), 13u * 13u);
    EXPECT_EQ(gui::make_brush_mask({11.0f, 255.0f, 5.5f})->capacity(), 13u * 13u);
    EXPECT_EQ(gui::make_brush_mask({12.0f, 255.0f, 6.0f})->capacity(), 15u * 15u);
}

// A band of 0 leaves no soft edge, so every point gets alpha_max unchanged.
TEST_F(BrushMaskTest, WithoutASoftBandTheEdgeIsHardAndNothingIsDividedByZero)
{
    const std::shared_ptr<gui::BrushMask> mask = gui::make_brush_mask({6.0f, 200.0f, 0.0f});
    ASSERT_FALSE(mask->empty());
    for (const gui::BrushMaskPoint& p : *mask)
        EXPECT_EQ(p.alpha, 200) << p.dx << "," << p.dy;
    // (3, 0) lies on the rim: still inside.
    EXPECT_EQ(alpha_at(*mask, 3, 0), 200);
    // (3, 1) lies √10 ≈ 3.16 from the centre, past the radius of 3, so it is left out.
    EXPECT_EQ(alpha_at(*mask, 3, 1), 0);
}

TEST_F(BrushMaskTest, ASizeFromADamagedFileGivesAnEmptyMask)
{
    // Without the check, a size of 1e9 would ask for 10^18 points.
    for (const float size : {1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                             4097.0f, -1e9f}) {
        // Taking the log's length first makes the search below see only what this call wrote.
        const std::size_t mark = log_text().size();
        const std::shared_ptr<gui::BrushMask> mask = gui::make_brush_mask({size, 255.0f, size * 0.5f});
        EXPECT_TRUE(mask->empty()) << size;
        // The log line quotes the failed check, so the test matches its exact text.
        EXPECT_NE(log_text().find("EXPECT: std::fabs(p.size) <= BrushParams::max_mask_size", mark), std::string::npos)
            << size;
    }
    // The largest allowed size still makes its mask.
    EXPECT_FALSE(gui::make_brush_mask({64.0f, 255.0f, 8.0f})->empty());
}

// Version 0 stores only the size, so alpha falls back to 255 and the band to half the size (10 →
// 5). Version 1 adds the alpha, and version 2 adds the band.
TEST_F(BrushMaskTest, ParametersReadFromEveryStoredVersion)
{
    const struct {
        std::string bytes;
        gui::BrushParams expected;
    } cases[] = {
        {u8(0) + f32(10.0f), {10.0f, 255.0f, 5.0f}},
        {u8(1) + f32(10.0f) + f32(100.0f), {10.0f, 100.0f, 5.0f}},
        {u8(2) + f32(10.0f) + f32(100.0f) + f32(3.0f), {10.0f, 100.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        logic_bytes::Input input(c.bytes);
        // The starting values 1, 2 and 3 differ from every expected result, so a field the reader
        // fails to set would show up.
        gui::BrushParams read{1.0f, 2.0f, 3.0f};
        read.read(input.in);
        EXPECT_TRUE(input.in.good());
        EXPECT_EQ(read.size, c.expected.size);
        EXPECT_EQ(read.alpha_max, c.expected.alpha_max);
        EXPECT_EQ(read.smooth_len, c.expected.smooth_len);
    }
    logic_bytes::Output output;
    // Writing always uses version 2 with all three floats.
    gui::BrushParams{20.0f, 200.0f, 6.0f}.write(output.out);
    EXPECT_EQ(output.bytes(), u8(2) + f32(20.0f) + f32(200.0f) + f32(6.0f));
}

// Scaling by 2 doubles the size and the band (10 → 20, 3 → 6) but leaves the alpha at 200.
TEST_F(BrushMaskTest, ScalingKeepsTheCentreAlpha)
{
    gui::BrushParams params{10.0f, 200.0f, 3.0f};
    params.scale(2.0f);
    EXPECT_EQ(params.size, 20.0f);
    EXPECT_EQ(params.alpha_max, 200.0f);
    EXPECT_EQ(params.smooth_len, 6.0f);
}

// A skin section holding only a size takes the defaults: alpha 255 and a band of half the size, so
// 16 gives a band of 8. Where the section also gives alpha_max and smooth_len, those values win.
TEST_F(BrushMaskTest, ParametersFromTheSkinAndFromXml)
{
    auto skin = std::make_shared<test_support::SkinDouble>();
    skin->set_value("brushes/soft", "size", 16.0f);
    skin->set_value("brushes/hard", "size", 8.0f);
    skin->set_value("brushes/hard", "alpha_max", 100.0f);
    skin->set_value("brushes/hard", "smooth_len", 1.0f);
    logic::install_common_skin(skin);

    gui::BrushParams params{1.0f, 2.0f, 3.0f};
    // A missing section answers false and leaves every field as it was.
    EXPECT_FALSE(params.read_from_skin("brushes/none"));
    EXPECT_EQ(params.size, 1.0f);
    EXPECT_EQ(params.alpha_max, 2.0f);
    EXPECT_EQ(params.smooth_len, 3.0f);
    ASSERT_TRUE(params.read_from_skin("brushes/soft"));
    EXPECT_EQ(params.size, 16.0f);
    EXPECT_EQ(params.alpha_max, 255.0f);
    EXPECT_EQ(params.smooth_len, 8.0f);
    ASSERT_TRUE(params.read_from_skin("brushes/hard"));
    EXPECT_EQ(params.alpha_max, 100.0f);
    EXPECT_EQ(params.smooth_len, 1.0f);

    const std::string file = work_path("brush.xml");
    write_file(file, R"(<root><brush size="12" smooth_len="2"/><plain alpha_max="5"/></root>)");
    gui::BrushParams from_xml{1.0f, 2.0f, 3.0f};
    // A missing file and an element without a size both answer false, even though "plain" gives an
    // alpha, and the size stays at its earlier value.
    EXPECT_FALSE(from_xml.read_from_xml(work_path("missing.xml"), "brush"));
    EXPECT_FALSE(from_xml.read_from_xml(file, "plain"));
    EXPECT_EQ(from_xml.size, 1.0f);
    // "brush" gives size and smooth_len, so the alpha takes the default 255.
    ASSERT_TRUE(from_xml.read_from_xml(file, "brush"));
    EXPECT_EQ(from_xml.size, 12.0f);
    EXPECT_EQ(from_xml.alpha_max, 255.0f);
    EXPECT_EQ(from_xml.smooth_len, 2.0f);
}

// The constructor splits 0x80FF4010 byte by byte: a = 0x80 = 128, r = 0xFF = 255, g = 0x40 = 64, b
// = 0x10 = 16.
TEST_F(BrushMaskTest, AFloatColourSplitsTheChannels)
{
    const gui::FloatArgb colour(0x80FF4010u);
    EXPECT_EQ(colour.a, 128.0f);
    EXPECT_EQ(colour.r, 255.0f);
    EXPECT_EQ(colour.g, 64.0f);
    EXPECT_EQ(colour.b, 16.0f);
}

} } // namespace
