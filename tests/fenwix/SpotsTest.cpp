// Spots: the rectangle's moves and resizes and their callbacks, and an image spot's drawing,
// clipped to the spot at scale 1 and stretched by any other scale. Real pixels in memory images.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "Pixels.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"

namespace {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using test_support::blue;
using test_support::green;
using test_support::red;
using velko::math::Point2;

class CountingSpot : public fenwix::BasicSpot {
public:
    void on_moved() override { ++moves; }
    void on_resized() override { ++resizes; }
    int moves = 0;
    int resizes = 0;
};

TEST(BasicSpot, APositionMovesTheRectangleAndAlwaysCallsOnMoved)
{
    CountingSpot spot;
    spot.set_dimensions(30, 20);
    spot.set_position(5, 7);
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{5, 7, 35, 27}));
    EXPECT_EQ(spot.moves, 1);
    // The same point moves nothing but is still reported.
    spot.set_position(5, 7);
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{5, 7, 35, 27}));
    EXPECT_EQ(spot.moves, 2);
    spot.set_position(-3, 1);
    EXPECT_EQ(spot.dimensions(), (Dimensions2<int>{30, 20}));
    EXPECT_EQ(spot.position(), (Point2<int>{-3, 1}));
    EXPECT_EQ(spot.resizes, 1);
}

TEST(BasicSpot, OnlyAChangedSizeCallsOnResized)
{
    CountingSpot spot;
    spot.set_position(10, 10);
    spot.set_dimensions(0, 0);
    EXPECT_EQ(spot.resizes, 0);
    spot.set_dimensions(4, 6);
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{10, 10, 14, 16}));
    spot.set_dimensions(4, 6);
    EXPECT_EQ(spot.resizes, 1);
    EXPECT_EQ(spot.moves, 1);
}

// A 4 x 2 picture, left half red, right half blue.
std::unique_ptr<Zest::MemoryImage> HalvesPicture()
{
    const std::uint32_t bits[] = {red, red, blue, blue, red, red, blue, blue};
    auto picture = std::make_unique<Zest::MemoryImage>();
    picture->SetBits(bits, 4, 2);
    return picture;
}

TEST(ImageSpot, ScaleOneClipsTheImageToTheSpotAnyOtherStretchesItWhole)
{
    struct Case {
        const char* what;
        int width, height;
        float scale;
        // Inside the drawn area: its last pixel; outside: the first pixel right of it.
        Point2<int> last;
        std::uint32_t last_colour;
        Point2<int> past;
    };
    // The spot sits at (1, 1).
    const Case cases[] = {
        {"clipped to a smaller spot", 2, 1, 1.0f, {2, 1}, red, {3, 1}},
        {"a larger spot shows the image once", 6, 6, 1.0f, {4, 2}, blue, {5, 2}},
        {"doubled", 2, 1, 2.0f, {4, 2}, blue, {5, 2}},
        {"halved", 4, 2, 0.5f, {2, 1}, blue, {3, 1}},
    };
    const auto picture = HalvesPicture();
    for (const Case& c : cases) {
        Zest::MemoryImage target;
        target.Create(10, 10);
        target.Clear();
        Zest::Graphics g(&target);
        g.SetNearestStretch(true);
        fenwix::ImageSpot spot;
        spot.set_image(picture.get());
        spot.set_position(1, 1);
        spot.set_dimensions(c.width, c.height);
        spot.set_scale(c.scale);
        spot.draw_visible(&g);
        const std::uint32_t* bits = target.GetBits();
        EXPECT_EQ(bits[0], 0u) << c.what;
        EXPECT_TRUE(test_support::Shows(bits[1 * 10 + 1], red)) << c.what;
        EXPECT_TRUE(test_support::Shows(bits[c.last.y * 10 + c.last.x], c.last_colour)) << c.what;
        EXPECT_EQ(bits[c.past.y * 10 + c.past.x], 0u) << c.what;
    }
}

TEST(ImageSpot, NothingIsDrawnWhenHiddenOrWithoutAnImage)
{
    const auto picture = HalvesPicture();
    Zest::MemoryImage target;
    target.Create(4, 2);
    target.Clear();
    Zest::Graphics g(&target);
    fenwix::ImageSpot spot;
    spot.set_dimensions(4, 2);
    EXPECT_EQ(spot.image_dimensions(), (Dimensions2<int>{0, 0}));
    spot.draw_visible(&g);
    spot.set_image(picture.get());
    EXPECT_EQ(spot.image_dimensions(), (Dimensions2<int>{4, 2}));
    spot.hide();
    spot.draw_visible(&g);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(target.GetBits()[i], 0u) << i;
    spot.set_visible(true);
    spot.draw_visible(&g);
    EXPECT_TRUE(test_support::Shows(target.GetBits()[7], blue));
}

} // namespace
