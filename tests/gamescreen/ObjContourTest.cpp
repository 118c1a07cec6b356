// Outline chains of pictures: a square traced clockwise from its top-left pixel, a thin diagonal
// walked out and back, blobs found column by column, points along a row, and areas with nothing
// visible or reaching past the picture.
#include "gamescreen/ObjContour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
using Points = std::vector<gui::ContourPoint>;

constexpr std::uint32_t kOpaque = 0xFF102030u;

class ObjContourTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        auto skin = std::make_shared<test_support::SkinDouble>();
        // Read once per process: every test of this program uses 50.
        skin->set_value("menu/game", "visible_pixel_alpha", 50.0f);
        logic::install_common_skin(skin);
    }
    void TearDown() override
    {
        logic::uninstall_skins();
        FreshLogTest::TearDown();
    }

    // A transparent picture with the listed pixels opaque.
    static std::unique_ptr<Zest::MemoryImage> picture(int width, int height, const Points& opaque)
    {
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(width * height), 0u);
        for (const gui::ContourPoint& p : opaque)
            bits[static_cast<std::size_t>(p.y * width + p.x)] = kOpaque;
        auto image = std::make_unique<Zest::MemoryImage>(nullptr);
        image->SetBits(bits.data(), width, height);
        return image;
    }
};

TEST_F(ObjContourTest, ASquareIsTracedClockwiseFromItsTopLeftPixel)
{
    Points square;
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x)
            square.push_back({x, y});
    auto image = picture(7, 7, square);
    const gui::ObjContour contour(*image, 0.0f, {10, 20, 0, 0, 7, 7});
    ASSERT_EQ(contour.rows.size(), 1u);
    EXPECT_EQ(contour.rows[0], (Points{{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {2, 3}}));
    // The closing step back to the start is not part of the row.
    EXPECT_FLOAT_EQ(contour.row_length(0), 7.0f);
    EXPECT_EQ(contour.offset.x, 10.0f);
    EXPECT_EQ(contour.offset.y, 20.0f);
}

TEST_F(ObjContourTest, AThinDiagonalIsWalkedOutAndBack)
{
    auto image = picture(4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    const gui::ObjContour contour(*image, 0.0f, {0, 0, 0, 0, 4, 4});
    ASSERT_EQ(contour.rows.size(), 1u);
    EXPECT_EQ(contour.rows[0], (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {2, 2}, {1, 1}}));
    EXPECT_FLOAT_EQ(contour.row_length(0), 5.0f * std::sqrt(2.0f));
}

TEST_F(ObjContourTest, BlobsComeInTheOrderOfTheirLeftmostColumn)
{
    // The lower blob stands further left, so it comes first; a single pixel is a row of one point.
    auto image = picture(8, 8, {{5, 0}, {6, 0}, {5, 1}, {1, 6}});
    const gui::ObjContour contour(*image, 0.0f, {0, 0, 0, 0, 8, 8});
    ASSERT_EQ(contour.rows.size(), 2u);
    EXPECT_EQ(contour.rows[0], (Points{{1, 6}}));
    EXPECT_EQ(contour.rows[1].front(), (gui::ContourPoint{5, 0}));
    EXPECT_EQ(contour.row_length(0), 0.0f);
}

TEST_F(ObjContourTest, PointsAlongARowInObjectCoordinates)
{
    auto image = picture(4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // The area starts at column 1: its pixel (1, 0) stands at (100, 50).
    const gui::ObjContour contour(*image, 0.0f, {100, 50, 1, 0, 4, 1});
    ASSERT_EQ(contour.rows.size(), 1u);
    ASSERT_EQ(contour.rows[0], (Points{{1, 0}, {2, 0}, {3, 0}, {2, 0}}));
    const float length = contour.row_length(0);
    ASSERT_FLOAT_EQ(length, 3.0f);
    const struct {
        float distance;
        float x;
    } cases[] = {{0.0f, 100.0f}, {0.5f, 100.5f}, {2.25f, 101.75f}, {length, 101.0f}, {length + 10.0f, 101.0f}};
    for (const auto& c : cases) {
        const velko::math::Vector2 p = contour.point_at(0, c.distance);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.distance;
        EXPECT_FLOAT_EQ(p.y, 50.0f) << c.distance;
    }
}

TEST_F(ObjContourTest, NothingVisibleGivesNoRowsAndTheAreaMayPassThePicture)
{
    auto faint = std::make_unique<Zest::MemoryImage>(nullptr);
    const std::vector<std::uint32_t> bits(9, 0x31FFFFFFu);  // alpha 49: below the threshold
    faint->SetBits(bits.data(), 3, 3);
    EXPECT_TRUE(gui::ObjContour(*faint, 0.0f, {0, 0, 0, 0, 3, 3}).rows.empty());
    // A bias of -1 makes every pixel visible.
    EXPECT_EQ(gui::ObjContour(*faint, -1.0f, {0, 0, 0, 0, 3, 3}).rows.size(), 1u);

    // Beyond the picture's edge the area counts as transparent.
    auto image = picture(2, 2, {{1, 1}});
    const gui::ObjContour contour(*image, 0.0f, {0, 0, -3, -3, 5, 5});
    ASSERT_EQ(contour.rows.size(), 1u);
    EXPECT_EQ(contour.rows[0], (Points{{1, 1}}));
    EXPECT_TRUE(gui::ObjContour(*image, 0.0f, {0, 0, 4, 4, 2, 2}).rows.empty());
}

} } // namespace
