// The big ghost of a ghost foul on a headless level, with the default values: a growing ghost
// ignores clicks, the tenth hit kills, a pixel of alpha 99 misses and one of 100 hits, the speed
// factor's rise, hold and fall after hits, play time three times as fast while it lives, the life
// bar's shared offset, the hunt's cursor kept until the last ghost is gone, and missing pictures.
#include "gamescreen/GhostRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "gamescreen/Ghost.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace logic = effects_world::logic;
using effects_world::Vector2;

class GhostRendererTest : public effects_world::EffectsWorld {
protected:
    // The base setup runs first; then the level is shown with a score of 100, and the C runtime
    // generator is reseeded with 9 so the ghost's random draws repeat from run to run.
    void SetUp() override
    {
        EffectsWorld::SetUp();
        Show();
        SetLevelScore(100);
        platform::crt_srand(9);
    }

    // A small ghost of the panel handed to a new ghost renderer, grown in half a second.
    std::shared_ptr<gui::GhostRenderer> Hunt()
    {
        // A scale time of 0.5 s lets the single 0.6 s update in GrownHunt finish the growth. The
        // ghost's picture is a 10 x 10 opaque white square placed into the 30 x 30 rectangle at
        // (10, 260).
        auto ghost = std::make_shared<gui::Ghost>(&Desktop(), 0.5f);
        Zest::SharedImageHandle small;
        small.SetKeptImage(drawer_world::filled(10, 10, 0xFFFFFFFFu));
        ghost->set_image_in_rect(small, 1.0f, logic::BoxF{10.0f, 260.0f, 40.0f, 290.0f});
        return std::make_shared<gui::GhostRenderer>(&Desktop(), ghost);
    }
    // Grown, standing at (200, 100).
    std::shared_ptr<gui::GhostRenderer> GrownHunt()
    {
        auto renderer = Hunt();
        // 0.6 s is longer than the 0.5 s scale time, so the ghost has reached scale 1. The
        // expectation guards the premise that every later test builds on.
        renderer->update(0.6f);
        EXPECT_EQ(renderer->ghost()->scale(), 1.0f);
        // The position is set after the update, because the update moves the ghost along its path.
        renderer->ghost()->set_position({200.0f, 100.0f});
        return renderer;
    }
    // A click on the pixel (i, j) of the ghost standing at (200, 100).
    static velko::math::Point2<std::int32_t> Pixel(int i, int j) { return {180 + i, 80 + j}; }
};

// Pixel (0, 0) lies at the position minus 20 on each axis. With the 40-pixel frame the cases below
// rely on, the ghost is drawn centred on its position.
TEST_F(GhostRendererTest, AGrowingGhostIgnoresClicksAndTheTenthHitKills)
{
    auto hunt = Hunt();
    EXPECT_FALSE(Desktop().game_cursor_mode());
    EXPECT_EQ(gui::GhostRenderer::average_speed(), 50.0f);
    hunt->ghost()->set_position({200.0f, 100.0f});
    // Earlier sounds are dropped, so only sounds from this click are counted.
    m_sounds->names.clear();
    hunt->on_click(Pixel(20, 20));
    // While the ghost is still growing, the click neither costs life nor plays a sound.
    EXPECT_EQ(hunt->life(), 1.0f);
    EXPECT_TRUE(m_sounds->names.empty());
    EXPECT_FALSE(hunt->is_alive());

    hunt->update(0.6f);
    // The growth update may have moved the ghost, so it is put back under the click point.
    hunt->ghost()->set_position({200.0f, 100.0f});
    ASSERT_TRUE(hunt->is_alive());
    for (int i = 0; i < 9; ++i)
        hunt->on_click(Pixel(20, 20));
    EXPECT_GT(hunt->life(), 0.0f);
    // Each hit takes 0.1001, not 0.1. Nine hits leave 0.0991, so the tenth hit goes past zero
    // (-0.001), and life reads 0. This is why ten hits kill despite float rounding.
    EXPECT_NEAR(hunt->life(), 1.0f - 9 * 0.1001f, 1e-5f);
    EXPECT_EQ(m_sounds->count("ghost_damage"), 9);
    hunt->on_click(Pixel(20, 20));
    EXPECT_EQ(hunt->life(), 0.0f);
    EXPECT_TRUE(hunt->ghost()->dying());
    EXPECT_FALSE(hunt->is_alive());
    EXPECT_EQ(m_sounds->count("ghost_kill"), 1);
    // Dead, it takes no more clicks.
    hunt->on_click(Pixel(20, 20));
    // Nine damage sounds plus one kill sound make ten; the eleventh click added nothing.
    EXPECT_EQ(m_sounds->names.size(), 10u);
}

TEST_F(GhostRendererTest, APixelBelowAlpha100MissesWithTheMissSound)
{
    struct Case {
        const char* what;
        int i;
        int j;
        bool hits;
    };
    // The threshold lies between alpha 99 at pixel (5, 5) and alpha 100 at (6, 5) of the big
    // ghost's picture. The last two cases fall just right of and just above the 40-pixel frame.
    const Case cases[] = {
        {"alpha 99", 5, 5, false}, {"alpha 100", 6, 5, true},  {"transparent corner", 0, 0, false},
        {"opaque", 39, 39, true},  {"right of the frame", 40, 20, false}, {"above it", 20, -1, false},
    };
    auto hunt = GrownHunt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_sounds->names.clear();
        // Life is read before the click, so a hit shows up as a drop.
        const float life = hunt->life();
        hunt->on_click(Pixel(c.i, c.j));
        // hit_test is asked after on_click has run and must give the same answer that the click's
        // effect on life shows.
        EXPECT_EQ(hunt->hit_test(Pixel(c.i, c.j)), c.hits);
        EXPECT_EQ(hunt->life() < life, c.hits);
        // A miss plays exactly one miss sound; a hit plays none.
        EXPECT_EQ(m_sounds->count("ghost_miss"), c.hits ? 0 : 1);
    }
}

TEST_F(GhostRendererTest, AHitSpeedsTheGhostUpForASecondAtFullSpeed)
{
    auto hunt = GrownHunt();
    hunt->on_click(Pixel(20, 20));
    // A hit sets one second of damage time.
    EXPECT_EQ(hunt->damage_time(), 1.0f);
    // Steps of 1/16 s: 8 to full speed, 16 held, 8 back.
    const float dt = 0.0625f;
    std::vector<float> factors;
    for (int step = 0; step < 34; ++step) {
        hunt->update(dt);
        factors.push_back(hunt->speed_factor());
        // The ghost's speed follows the average speed of 50 times the factor at every step.
        EXPECT_EQ(hunt->ghost()->speed(), 50.0f * hunt->speed_factor());
    }
    EXPECT_EQ(factors[3], 1.5f);
    EXPECT_EQ(factors[7], 2.0f);
    EXPECT_EQ(factors[23], 2.0f);
    EXPECT_EQ(hunt->damage_time(), 0.0f);
    EXPECT_EQ(factors[27], 1.5f);
    EXPECT_EQ(factors[31], 1.0f);
    EXPECT_EQ(factors[33], 1.0f);

    // A second hit within the first second adds one more at full speed.
    hunt->ghost()->set_position({200.0f, 100.0f});
    hunt->on_click(Pixel(20, 20));
    // Twelve steps are 0.75 s: 0.5 s of ramp plus 0.25 s spent at full speed. That leaves 0.75 of
    // damage time, and the second hit adds one, which gives 1.75.
    for (int step = 0; step < 12; ++step)
        hunt->update(dt);
    hunt->ghost()->set_position({200.0f, 100.0f});
    hunt->on_click(Pixel(20, 20));
    EXPECT_EQ(hunt->damage_time(), 1.75f);
    // 28 steps are exactly 1.75 s at full speed. Damage time is used up, but the fall has not
    // started, so the factor is still 2.
    for (int step = 0; step < 28; ++step)
        hunt->update(dt);
    EXPECT_EQ(hunt->speed_factor(), 2.0f);
    EXPECT_EQ(hunt->damage_time(), 0.0f);
}

TEST_F(GhostRendererTest, PlayTimeRunsThreeTimesAsFastWhileTheGhostLives)
{
    auto hunt = GrownHunt();
    // The measurement is relative, because play time already counts from earlier steps of the
    // world.
    const float before = Progress().play_time();
    hunt->update(0.5f);
    // The desktop's own step adds the third part.
    EXPECT_FLOAT_EQ(Progress().play_time() - before, 1.0f);
    hunt->ghost()->set_position({200.0f, 100.0f});
    for (int i = 0; i < 10; ++i)
        hunt->on_click(Pixel(20, 20));
    const float dead = Progress().play_time();
    // After the tenth hit the renderer is dead, and updating it no longer moves play time at all.
    hunt->update(0.5f);
    EXPECT_EQ(Progress().play_time(), dead);
}

TEST_F(GhostRendererTest, WithoutAPlayerNoPlayTimeIsAddedAndNothingFails)
{
    auto hunt = GrownHunt();
    Session().log_out();
    // With the mark, only log lines written by the following update are searched. Without a
    // player, the update logs the failed expectation instead of stopping.
    const std::size_t mark = log_mark();
    hunt->update(0.5f);
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
}

TEST_F(GhostRendererTest, TheLifeBarSlidesUpWhileTheGhostLivesAndBackDownAfter)
{
    // Any second argument above zero slides the offset up toward 6; zero slides it down toward
    // 150. Going up, each step covers less ground: 21, then 18, 15 and 13 pixels. After forty
    // values the offset sits at 6, which a further step leaves unchanged.
    std::vector<std::int32_t> offsets{150};
    while (offsets.size() < 40)
        offsets.push_back(gui::slide_life_bar(offsets.back(), 0.5f));
    EXPECT_EQ(std::vector<std::int32_t>(offsets.begin(), offsets.begin() + 5),
              (std::vector<std::int32_t>{150, 129, 111, 96, 83}));
    EXPECT_EQ(offsets.back(), 6);
    EXPECT_EQ(gui::slide_life_bar(6, 0.5f), 6);

    std::vector<std::int32_t> down{6};
    while (down.back() < 150)
        down.push_back(gui::slide_life_bar(down.back(), 0.0f));
    EXPECT_EQ(std::vector<std::int32_t>(down.begin(), down.begin() + 4), (std::vector<std::int32_t>{6, 7, 9, 11}));
    EXPECT_GE(down.back(), 150);
    EXPECT_EQ(gui::slide_life_bar(down.back(), 0.0f), down.back());

    // Two ghosts share the offset: it moves twice a frame.
    auto first = GrownHunt();
    auto second = GrownHunt();
    Zest::MemoryImage screen;
    screen.Create(400, 300);
    Zest::Graphics g(&screen);
    // The offset is shared by all ghost renderers. Each draw slides it once with 1.0, so two
    // renderers drawn in one frame slide it twice.
    const std::int32_t start = gui::GhostRenderer::life_bar_offset();
    first->draw(g);
    second->draw(g);
    EXPECT_EQ(gui::GhostRenderer::life_bar_offset(), gui::slide_life_bar(gui::slide_life_bar(start, 1.0f), 1.0f));
}

TEST_F(GhostRendererTest, TheHuntsCursorStaysUntilTheLastGhostIsGone)
{
    // When the level is shown with no ghost, the game cursor mode is on. Adding ghost renderers
    // turns it off.
    ASSERT_TRUE(Desktop().game_cursor_mode());
    std::shared_ptr<gui::GhostRenderer> first = Hunt();
    std::shared_ptr<gui::GhostRenderer> second = Hunt();
    Desktop().add_renderer(first);
    Desktop().add_renderer(second);
    EXPECT_EQ(Desktop().ghosts().size(), 2u);
    EXPECT_FALSE(Desktop().game_cursor_mode());
    const gui::BasicGameRenderer* const first_ghost = first.get();
    const gui::BasicGameRenderer* const second_ghost = second.get();
    // The local handles are released, so removing an entry from the desktop's renderer list can
    // end that renderer.
    first.reset();
    second.reset();

    Desktop().renderers().remove_if([&](const auto& renderer) { return renderer.get() == first_ghost; });
    // One ghost is still alive, so the hunt's cursor stays off.
    EXPECT_TRUE(Desktop().has_live_ghost());
    EXPECT_FALSE(Desktop().game_cursor_mode());

    Desktop().renderers().remove_if([&](const auto& renderer) { return renderer.get() == second_ghost; });
    EXPECT_FALSE(Desktop().has_live_ghost());
    // Only removing the last ghost brings the game cursor mode back.
    EXPECT_TRUE(Desktop().game_cursor_mode());
}

TEST_F(GhostRendererTest, MissingPicturesAreNeverHitAndDrawNoBar)
{
    // The pictures are removed from the working data before Hunt runs, so the new renderer finds
    // none of them.
    for (const char* file : {"data/gui/images/ghost_big.png", "data/gui/images/ghost_life.png",
                             "data/gui/images/ghost_life_background.png"})
        std::filesystem::remove(file);
    auto hunt = Hunt();
    hunt->ghost()->set_position({200.0f, 100.0f});
    m_sounds->names.clear();
    hunt->on_click(Pixel(20, 20));
    EXPECT_FALSE(hunt->hit_test(Pixel(20, 20)));
    Zest::MemoryImage screen;
    screen.Create(400, 300);
    Zest::Graphics g(&screen);
    hunt->draw(g);
    // All 400 x 300 pixels must still be 0. This means neither the ghost nor the life bar nor its
    // background drew anything.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(screen.GetBits()[y * 400 + x], 0u) << x << ", " << y;
}

} } // namespace
