// Rain: drops land on the mask's visible pixels in proportion to their alpha, come at the rate asked,
// fall along their slant from above the line y = 0, splash where they land and go when the splash
// ends; a mask too large for the random pick is reported.
#include "gamescreen/RainDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DrawerWorld.h"
#include "RecordingImage.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "platform/CrtRandom.h"
#include "shell/ImagesCache.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace drawer_world;
using Zest::test::ImageOp;

// The drop (4 x 10) and splash (8 x 8, two frames side by side) pictures, whatever folder is asked.
class RainPictures : public gui::ImagesCache {
protected:
    ImagePtr load_file(const std::string& file_name) override
    {
        ImagePtr handle;
        if (file_name.ends_with("/drop.png"))
            handle.SetKeptImage(filled(4, 10, 0xFF8080FFu));
        else if (file_name.ends_with("/splash.png"))
            handle.SetKeptImage(filled(8, 8, 0xFFFFFFFFu));
        return handle;
    }
};

class RainDrawerTest : public DrawerTest {
protected:
    void SetUp() override
    {
        DrawerTest::SetUp();
        m_rain = std::make_shared<logic::PresentationData>();
        m_rain->out_type = logic::PresentationData::out_rain;
        logic::PresentationData::RainData& rain = m_rain->rain;
        rain.drop_image_path = "drop.png";
        rain.drop_landing_image_path = "splash.png";
        rain.speed_interval = {100.0f, 200.0f};
        rain.angle_interval = {1.2f, 1.9f};
        rain.num_per_sec = 10.0f;
        rain.drop_landing_animation_time = 0.2f;
        rain.drop_landing_animation_center = {4, 6};
        ::platform::crt_srand(7);
    }

    std::unique_ptr<gui::RainDrawer> Rain(std::shared_ptr<Zest::MemoryImage> mask, velko::math::Vector2 origin = {})
    {
        return std::make_unique<gui::RainDrawer>(nullptr, std::move(mask), origin, m_rain,
                                                 std::make_unique<RainPictures>());
    }

    // Where the drop lands: its splash stands there less the splash's centre.
    gui::RainDrawer::Point Landing(const gui::RainDrawer::Drop& drop) const
    {
        const auto at = drop.splash.position();
        return {at.x + m_rain->rain.drop_landing_animation_center.x, at.y + m_rain->rain.drop_landing_animation_center.y};
    }

    std::shared_ptr<logic::PresentationData> m_rain;
};

TEST_F(RainDrawerTest, OneOpaquePixelTakesEveryDrop)
{
    auto mask = painted(5, 5, [](int x, int y) { return x == 2 && y == 3 ? 0xFF000000u : 0u; });
    auto rain = Rain(mask, {100.7f, 50.2f});
    m_rain->rain.num_per_sec = 100.0f;
    rain->update(1.0f);
    ASSERT_EQ(rain->drops().size(), 100u);
    for (const auto& drop : rain->drops())
        EXPECT_EQ(Landing(*drop), (gui::RainDrawer::Point{102, 53}));
}

TEST_F(RainDrawerTest, DropsShareThePixelsByTheirAlpha)
{
    auto mask = picture(2, 1, {0xFF000000u, 0x55000000u});  // alphas 255 and 85
    auto rain = Rain(mask);
    m_rain->rain.num_per_sec = 4000.0f;
    rain->update(1.0f);
    ASSERT_EQ(rain->drops().size(), 4000u);
    std::map<int, int> counts;
    for (const auto& drop : rain->drops())
        ++counts[Landing(*drop).x];
    ASSERT_EQ(counts.size(), 2u);
    const double ratio = double(counts[0]) / double(counts[1]);
    EXPECT_NEAR(ratio, 3.0, 3.0 * 0.05);
}

TEST_F(RainDrawerTest, DropsComeAtTheRateAsked)
{
    auto rain = Rain(filled(4, 4, 0xFF000000u), {0.0f, 400.0f});
    m_rain->rain.num_per_sec = 2.5f;
    // Still in the air for the whole test.
    m_rain->rain.speed_interval = {0.0f, 0.0f};
    std::vector<int> spawned_at;
    std::size_t count = 0;
    for (int step = 1; step <= 12; ++step) {
        rain->update(0.1f);
        if (rain->drops().size() != count) {
            spawned_at.push_back(step);
            EXPECT_EQ(rain->drops().size(), count + 1);
            count = rain->drops().size();
        }
    }
    EXPECT_EQ(spawned_at, (std::vector<int>{4, 8, 12}));
}

TEST_F(RainDrawerTest, AnAbsurdRateEndsAndMakesNoMoreThanTheCaps)
{
    // Drops that never land: every one made stays. Past 2^24 owed, a count kept in a float would
    // never reach the end.
    const struct {
        float rate;
        std::vector<std::size_t> after_each;
    } cases[] = {
        {50000.0f, {gui::RainDrawer::max_drops_per_update, gui::RainDrawer::max_drops, gui::RainDrawer::max_drops}},
        {3.0e7f, {gui::RainDrawer::max_drops_per_update, gui::RainDrawer::max_drops}},
        {1.0e30f, {gui::RainDrawer::max_drops_per_update}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        m_rain->rain.num_per_sec = c.rate;
        m_rain->rain.speed_interval = {0.0f, 0.0f};
        auto rain = Rain(filled(4, 4, 0xFF000000u), {0.0f, 400.0f});
        std::vector<std::size_t> counts;
        for (std::size_t step = 0; step < c.after_each.size(); ++step) {
            rain->update(1.0f);
            counts.push_back(rain->drops().size());
        }
        EXPECT_EQ(counts, c.after_each);
        // What was owed beyond the caps is not kept.
        EXPECT_LT(rain->emission(), 1.0f);
    }
}

TEST_F(RainDrawerTest, AStraightDropFallsFromAboveTheTopAndHangsFromItsTopCentre)
{
    auto rain = Rain(painted(4, 4, [](int x, int y) { return x == 1 && y == 2 ? 0xFF000000u : 0u; }), {30, 40});
    m_rain->rain.angle_interval = {1.5707964f, 1.5707964f};
    m_rain->rain.speed_interval = {10.0f, 10.0f};
    rain->update(0.1f);
    ASSERT_EQ(rain->drops().size(), 1u);
    const gui::RainDrawer::Drop& drop = *rain->drops().front();
    // Landing point (31, 42): the slanted distance from y = 0 is its y.
    EXPECT_FLOAT_EQ(drop.distance, 42.0f);
    EXPECT_NEAR(drop.start.x, 31.0f, 1e-4f);
    EXPECT_FLOAT_EQ(drop.start.y, -10.0f);
    EXPECT_FLOAT_EQ(drop.travelled, 1.0f);

    Zest::test::RecordingImage recorded(100, 100);
    Zest::Graphics g(&recorded);
    rain->draw(g);
    const std::vector<Zest::test::ImageCall> drawn = recorded.CallsOf(ImageOp::BlitImageRotated);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].x1, 31.0 - 2.0, 1e-4);
    EXPECT_NEAR(drawn[0].y1, -9.0, 1e-4);
    EXPECT_NEAR(drawn[0].angle, 0.0, 1e-6);
    EXPECT_EQ(drawn[0].centerX, 2.0f);
    EXPECT_EQ(drawn[0].centerY, 0.0f);
}

TEST_F(RainDrawerTest, ADropGoesWhenItsSplashEnds)
{
    const struct {
        float splash_time;
        std::size_t left_after_next;
    } cases[] = {{0.0f, 0u}, {1.0f, 1u}};
    for (const auto& c : cases) {
        m_rain->rain.drop_landing_animation_time = c.splash_time;
        m_rain->rain.speed_interval = {1000.0f, 1000.0f};
        auto rain = Rain(painted(4, 6, [](int x, int y) { return x == 0 && y == 5 ? 0xFF000000u : 0u; }));
        rain->update(0.1f);  // spawned, and down at once
        ASSERT_EQ(rain->drops().size(), 1u);
        EXPECT_EQ(rain->drops().front()->state, gui::RainDrawer::Drop::landing);
        EXPECT_TRUE(rain->drops().front()->splash.is_playing());
        rain->update(0.05f);
        EXPECT_EQ(rain->drops().size(), c.left_after_next) << c.splash_time;
    }
}

TEST_F(RainDrawerTest, AMaskWithoutVisiblePixelsRainsNothing)
{
    const std::size_t mark = log_text().size();
    auto rain = Rain(filled(3, 3, 0u));
    rain->update(1.0f);
    EXPECT_TRUE(rain->drops().empty());
    EXPECT_NE(log_since(mark).find("EXPECT: !m_landing_points.empty()"), std::string::npos);
}

TEST_F(RainDrawerTest, AMaskTooLargeForThePickIsReported)
{
    // 3000 x 3000 x 255 passes the int range: counted in 32 bits it would wrap and go unreported.
    auto mask = std::make_shared<Zest::MemoryImage>(nullptr);
    mask->Create(3000, 3000);
    mask->Clear();
    mask->GetBits()[5 * 3000 + 7] = 0xFF000000u;
    const std::size_t mark = log_text().size();
    auto rain = Rain(mask);
    EXPECT_NE(log_since(mark).find("EXPECT: landing_mask->GetWidth() * landing_mask->GetHeight() * 255 < rand_32_max()"),
              std::string::npos);
    ASSERT_EQ(rain->landing_points().size(), 1u);
    EXPECT_EQ(rain->pick_landing_point(123456789u), (gui::RainDrawer::Point{7, 5}));
}

TEST_F(RainDrawerTest, TheSplashesFollowTheObjectWhenTheSceneScrolls)
{
    // A sill 10 x 2 whose rain falls straight down and lands at once; its splashes (8 x 8 white,
    // centre (4, 6)) play for 0.2 s. The sill's own picture is not drawn.
    TestDrawer drawer;
    logic::PresentationData& sill = drawer.add("sill", filled(10, 2, 0xFF000000u));
    sill.out_type = logic::PresentationData::out_rain;
    sill.rain = m_rain->rain;
    sill.rain.speed_interval = {100000.0f, 100000.0f};
    sill.rain.angle_interval = {1.5707964f, 1.5707964f};
    sill.rain.num_per_sec = 100.0f;
    drawer.make_rain = [](const gui::MemoryImagePtr& mask, velko::math::Vector2 origin,
                          const logic::PresentationDataPtr& presentation) {
        return std::make_shared<gui::RainDrawer>(nullptr, mask, origin, presentation, std::make_unique<RainPictures>());
    };
    Zest::MemoryImage screen(nullptr);
    screen.Create(200, 100);
    screen.Clear();
    Zest::Graphics g(&screen);
    drawer.draw(g, "sill", {100.0f, 80.0f}, rect_params(10.0f, 2.0f), false);
    ASSERT_NE(drawer.rain_drawer(), nullptr);
    drawer.update(0.1f);
    ASSERT_FALSE(drawer.rain_drawer()->drops().empty());

    // The scene scrolled 60 pixels: the sill is drawn further left, and so are the splashes.
    screen.Clear();
    drawer.draw(g, "sill", {40.0f, 80.0f}, rect_params(10.0f, 2.0f), false);
    int splash_pixels = 0;
    for (int y = 0; y < screen.GetHeight(); ++y)
        for (int x = 0; x < screen.GetWidth(); ++x) {
            if (screen.GetBits()[y * screen.GetWidth() + x] == 0u)
                continue;
            ++splash_pixels;
            EXPECT_TRUE(x >= 40 - 4 && x < 40 + 10 + 4 && y >= 80 - 6 && y < 80 + 2 + 2) << x << ";" << y;
        }
    EXPECT_GT(splash_pixels, 0);
}

TEST_F(RainDrawerTest, TheRandomNumberTakesItsHighPartFirst)
{
    ::platform::crt_srand(11);
    const int high = ::platform::crt_rand();
    const int low = ::platform::crt_rand();
    ::platform::crt_srand(11);
    EXPECT_EQ(gui::rand_32(), std::uint32_t(high) * 32767u + std::uint32_t(low));
}

} } // namespace
