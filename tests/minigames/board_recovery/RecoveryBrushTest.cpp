// The recovery brush: which pixels a stroke reveals and how strongly, the brush profile gating them,
// the report of a stroke that touches a transparent pixel or leaves the picture, and a new trace
// forgetting the last one.
#include "minigames/board_recovery/RecoveryBrush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
using velko::board_recovery::RecoveryBrush;
using velko::math::Vector2;

constexpr std::uint32_t colour = 0xFFC08040u;

gui::BrushParams round_brush(float size, float alpha_max = 255.0f, float smooth_len = 0.0f)
{
    gui::BrushParams params;
    params.size = size;
    params.alpha_max = alpha_max;
    params.smooth_len = smooth_len;
    return params;
}

std::shared_ptr<Zest::MemoryImage> picture(int width, int height, std::uint32_t argb = colour)
{
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(width, height);
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < width * height; ++i)
        bits[i] = argb;
    image->BitsChanged();
    return image;
}

std::vector<std::uint32_t> pixels(const RecoveryBrush& brush)
{
    Zest::MemoryImage& image = *brush.image();
    const std::uint32_t* bits = image.GetBits();
    return {bits, bits + image.PixelCount()};
}

std::uint32_t pixel(const RecoveryBrush& brush, int x, int y)
{
    Zest::MemoryImage& image = *brush.image();
    return image.GetBits()[y * image.GetWidth() + x];
}

// The colour scaled channel by channel, each truncated.
std::uint32_t scaled(std::uint32_t argb, float f)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= static_cast<std::uint32_t>(static_cast<float>((argb >> shift) & 0xFFu) * f) << shift;
    return out;
}

// The distance of a pixel to a segment, from its definition.
float segment_distance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float dot = vx * wx + vy * wy;
    const float vv = vx * vx + vy * vy;
    if (vv == 0.0f || dot < 0.0f)
        return std::sqrt(wx * wx + wy * wy);
    if (vv < dot)
        return std::sqrt((px - bx) * (px - bx) + (py - by) * (py - by));
    return std::abs(vx * wy - vy * wx) / std::sqrt(vv);
}

// A trace along the points: started at the first, one update to each further one (a single point
// is updated once where it started: a stroke that does not move).
bool trace(RecoveryBrush& brush, const std::vector<Vector2>& points, const gui::BrushParams& params)
{
    bool left = false;
    brush.start(points.front(), params);
    for (std::size_t i = points.size() == 1 ? 0 : 1; i < points.size(); ++i)
        left = brush.update(0.033f, points[i]) || left;
    return left;
}

// The factor of a pixel at distance d from the brush's centre, as the brush computes it.
float factor(float d, float r)
{
    const float q = d / r;
    return std::sqrt(1.0f - q * q);
}

class RecoveryBrushTest : public test_support::FreshLogTest {};

// A pixel is painted when the truncated profile is at least 1; painted, it is the picture scaled by
// sqrt(1 - (d / r)^2), so a pixel right on the rim turns 0 while one left alone keeps its colours
// under alpha 0.
TEST_F(RecoveryBrushTest, TheProfileDecidesWhichPixelsOfTheDiscArePainted)
{
    const struct {
        const char* name;
        gui::BrushParams params;
        int dx;
        int dy;
        bool painted;
    } cases[] = {
        {"no band: the rim itself", round_brush(20.0f), 10, 0, true},
        {"no band: past the rim", round_brush(20.0f), 8, 7, false},
        {"no band: inside", round_brush(20.0f), 6, 6, true},
        {"a band: its outer edge rounds to 0", round_brush(20.0f, 255.0f, 4.0f), 10, 0, false},
        {"a band: just inside its edge", round_brush(20.0f, 255.0f, 4.0f), 9, 0, true},
        {"a faint band: 2 x (1 - t^2) truncates to 1", round_brush(20.0f, 2.0f, 4.0f), 8, 0, true},
        {"a faint band: ... and to 0 further out", round_brush(20.0f, 2.0f, 4.0f), 9, 0, false},
        {"alpha below 1 paints nothing", round_brush(20.0f, 0.5f, 0.0f), 0, 0, false},
    };
    for (const auto& c : cases) {
        RecoveryBrush brush;
        brush.init(picture(31, 31));
        trace(brush, {{15.0f, 15.0f}}, c.params);
        const std::uint32_t got = pixel(brush, 15 + c.dx, 15 + c.dy);
        const float d = std::sqrt(static_cast<float>(c.dx * c.dx + c.dy * c.dy));
        EXPECT_EQ(got, c.painted ? scaled(colour, factor(d, 10.0f)) : colour & 0x00FFFFFFu) << c.name;
    }
}

TEST_F(RecoveryBrushTest, AProfileAbove255IsReportedAndStillPaints)
{
    RecoveryBrush brush;
    brush.init(picture(21, 21));
    trace(brush, {{10.0f, 10.0f}}, gui::BrushParams{8.0f, 300.0f, 0.0f});
    EXPECT_EQ(pixel(brush, 10, 10), colour);
    EXPECT_NE(log_text().find("EXPECT: 0 <= brush_alpha_ && brush_alpha_ <= 255"), std::string::npos) << log_text();
}

// A stroke from p to p: exactly the pixels within r, each by its distance to p.
TEST_F(RecoveryBrushTest, AStrokeThatDoesNotMovePaintsADisc)
{
    RecoveryBrush brush;
    brush.init(picture(41, 41));
    EXPECT_FALSE(trace(brush, {{20.0f, 20.0f}}, round_brush(16.0f)));
    int painted = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 41; ++x) {
            const float d = std::sqrt(static_cast<float>((x - 20) * (x - 20) + (y - 20) * (y - 20)));
            const std::uint32_t expected =
                d <= 8.0f ? scaled(colour, factor(d, 8.0f)) : colour & 0x00FFFFFFu;
            EXPECT_EQ(pixel(brush, x, y), expected) << x << ", " << y;
            painted += d <= 8.0f;
        }
    }
    EXPECT_EQ(painted, 197);
}

// Whatever the direction, a stroke paints nothing farther than r from the segment, each pixel by
// its distance to it, and at least the pixels within r / 2 (the band it visits follows the segment).
TEST_F(RecoveryBrushTest, AStrokePaintsAlongItsSegmentByTheDistanceToIt)
{
    const struct {
        int dx;
        int dy;
    } directions[] = {{25, 0}, {-25, 0}, {0, 25}, {0, -25}, {20, 20}, {-20, 20}, {20, -20}, {-20, -20},
                      {25, 7}, {-25, 7}, {7, 25}, {-7, 25}, {25, -7}, {-7, -25}, {3, 1}, {1, 3}, {-1, 1}};
    const float r = 6.0f;
    for (const auto& c : directions) {
        RecoveryBrush brush;
        brush.init(picture(81, 81));
        const Vector2 from{40.0f, 40.0f};
        const Vector2 to{40.0f + static_cast<float>(c.dx), 40.0f + static_cast<float>(c.dy)};
        brush.start(from, round_brush(2.0f * r));
        EXPECT_FALSE(brush.update(0.033f, to));
        int wrong = 0;
        for (int y = 0; y < 81; ++y) {
            for (int x = 0; x < 81; ++x) {
                const float d = segment_distance(float(x), float(y), from.x, from.y, to.x, to.y);
                const std::uint32_t got = pixel(brush, x, y);
                const bool painted = got != (colour & 0x00FFFFFFu);
                if (painted)
                    wrong += d > r || got != scaled(colour, factor(d, r));
                else
                    wrong += d <= r * 0.5f;
            }
        }
        EXPECT_EQ(wrong, 0) << c.dx << ", " << c.dy;
    }
}

// Each pixel keeps its closest pass of the brush: the same segments traced the other way round give
// the same picture.
TEST_F(RecoveryBrushTest, TheSameStrokesInEitherOrderGiveTheSamePixels)
{
    const std::vector<std::vector<Vector2>> paths = {
        {{5.0f, 20.0f}, {35.0f, 20.0f}, {20.0f, 5.0f}, {20.0f, 35.0f}},
        {{8.0f, 9.0f}, {30.0f, 25.0f}, {12.0f, 34.0f}, {13.0f, 34.0f}},
    };
    for (const auto& path : paths) {
        RecoveryBrush forward;
        forward.init(picture(41, 41));
        RecoveryBrush backward;
        backward.init(picture(41, 41));
        trace(forward, path, round_brush(9.0f));
        trace(backward, {path.rbegin(), path.rend()}, round_brush(9.0f));
        EXPECT_EQ(pixels(forward), pixels(backward));

    }
}

// The picture's pixel (20, 20) is transparent; the picture is 40 x 40. Size 10: r = 5.
TEST_F(RecoveryBrushTest, TouchingATransparentPixelOrLeavingThePictureIsReported)
{
    const struct {
        const char* name;
        std::vector<Vector2> path;
        bool reported;
    } cases[] = {
        {"the disc over the transparent pixel", {{20.0f, 24.0f}}, true},
        {"the disc's rim on it", {{20.0f, 25.0f}}, true},
        {"the disc just clear of it", {{20.0f, 26.0f}}, false},
        {"a stroke across it", {{10.0f, 20.0f}, {30.0f, 20.0f}}, true},
        {"a slanted stroke across it", {{10.0f, 5.0f}, {30.0f, 35.0f}}, true},
        {"a stroke beside it", {{10.0f, 26.0f}, {30.0f, 26.0f}}, false},
        {"past the left edge", {{3.0f, 30.0f}}, true},
        {"past the right edge", {{36.0f, 30.0f}}, true},
        {"up to the right edge", {{34.0f, 30.0f}}, false},
        {"past the top edge", {{10.0f, 4.0f}, {30.0f, 10.0f}}, true},
        {"past the bottom edge", {{30.0f, 30.0f}, {33.0f, 36.0f}}, true},
        // A shallow stroke's band of columns reaches far off the picture, where only a pixel
        // within the radius counts.
        {"a fast shallow stroke clear of the edges", {{5.0f, 30.0f}, {34.0f, 31.0f}}, false},
        {"a fast shallow stroke up to the right edge", {{5.0f, 30.0f}, {35.0f, 31.0f}}, true},
        {"a fast shallow stroke from far off the left", {{-300.0f, 30.0f}, {34.0f, 31.0f}}, true},
        {"a fast stroke wholly above the picture", {{-300.0f, -7.0f}, {300.0f, -6.0f}}, true},
        {"a fast steep stroke clear of the edges", {{6.0f, 5.0f}, {7.0f, 34.0f}}, false},
    };
    for (const auto& c : cases) {
        auto image = picture(40, 40);
        image->GetBits()[20 * 40 + 20] = 0x00FFFFFFu;
        RecoveryBrush brush;
        brush.init(image);
        EXPECT_EQ(trace(brush, c.path, round_brush(10.0f)), c.reported) << c.name;
    }
}

// A new trace starts from a transparent copy and forgets how close the last one came.
TEST_F(RecoveryBrushTest, ARestartClearsWhatTheLastTracePainted)
{
    RecoveryBrush brush;
    brush.init(picture(41, 41));
    // Not started: nothing happens.
    EXPECT_FALSE(brush.update(0.033f, {20.0f, 20.0f}));
    EXPECT_EQ(pixel(brush, 20, 20), colour);
    trace(brush, {{20.0f, 20.0f}}, round_brush(10.0f));
    EXPECT_EQ(pixel(brush, 21, 20), scaled(colour, factor(1.0f, 5.0f)));
    brush.stop();
    EXPECT_FALSE(brush.active());
    brush.update(0.033f, {30.0f, 30.0f});
    EXPECT_EQ(pixel(brush, 30, 30) >> 24, 0u);

    trace(brush, {{25.0f, 20.0f}}, round_brush(10.0f));
    EXPECT_TRUE(brush.active());
    // Four from the new centre: painted at that distance, though the last trace came closer.
    EXPECT_EQ(pixel(brush, 21, 20), scaled(colour, factor(4.0f, 5.0f)));
    int shown_outside = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 41; ++x) {
            if ((x - 25) * (x - 25) + (y - 20) * (y - 20) > 25)
                shown_outside += (pixel(brush, x, y) >> 24) != 0;
        }
    }
    EXPECT_EQ(shown_outside, 0);
}

// r = 0 would divide by 0.
TEST_F(RecoveryBrushTest, ABrushOfNoSizePaintsNothing)
{
    RecoveryBrush brush;
    brush.init(picture(9, 9));
    EXPECT_FALSE(trace(brush, {{4.0f, 4.0f}}, round_brush(0.0f)));
    EXPECT_EQ(pixels(brush), std::vector<std::uint32_t>(81, colour & 0x00FFFFFFu));
}

} } // namespace
