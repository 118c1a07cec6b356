// The star effects of a headless level and their builders: the outline's star interval and a row
// shorter than it, the open effect's start times, directions and inside stars, the explosion's first
// stars under a fixed seed, its scale and its missing picture or rows, the pop-up score's text; the
// take effect busy until faded out and starless, the tip effect gone with its object renderer, and
// the trophy effects of one group.
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/EffectSpawners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/ObjContour.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TextRenderer.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace core = effects_world::core;
namespace logic = effects_world::logic;
using effects_world::Vector2;
using drawer_world::filled;
using drawer_world::painted;

// Adds up the length of every row of the contour to get the whole outline. For example, the 3 x 3
// square below has one row of 7, and the square with the bar has rows of 999 and 1, which sum to
// 1000.
float total_length(const gui::ObjContour& contour)
{
    float total = 0.0f;
    for (std::size_t row = 0; row < contour.rows.size(); ++row)
        total += contour.row_length(row);
    return total;
}

// Copies the sequence's entries into a vector so a test can reach each star by its index. The
// order is the order in which the builder queued the stars.
std::vector<gui::SpotSequence::Entry> entries(gui::SpotSequence& spots)
{
    return {spots.entries().begin(), spots.entries().end()};
}

// A still star of the take picture living for life seconds.
gui::SpotList one_star(float life)
{
    // The star's picture is a 2 x 2 memory image held through a kept-image handle. Its single
    // entry starts at time 0, centred at (10, 10).
    auto star = std::make_shared<Zest::MemoryImage>();
    star->Create(2, 2);
    Zest::SharedImageHandle handle;
    handle.SetKeptImage(star);
    return {{0.0f, gui::make_star(handle, {10.0f, 10.0f}, 0.0f, {}, {}, life)}};
}

// Every test starts on a shown level, because SetUp calls Show only after the base world is set
// up.
class EffectsTest : public effects_world::EffectsWorld {
protected:
    void SetUp() override
    {
        EffectsWorld::SetUp();
        Show();
    }
};

TEST_F(EffectsTest, OutlineStarsStandOneIntervalApartAndAShortRowGetsOneAtItsStart)
{
    // A 251 x 251 square and, apart from it, a 2 x 1 bar: outlines of 999 and 1 pixels.
    File("box", "box.png", 260, 256, [](int x, int y) {
        // The square covers x and y from 0 to 250, which is 251 pixels each way. The bar covers
        // (255, 253) and (256, 253). Every other pixel is 0, so the gap of transparent pixels
        // keeps the two shapes in separate contour rows.
        return (x <= 250 && y <= 250) || (y == 253 && (x == 255 || x == 256)) ? 0xFF806040u : 0u;
    });
    const auto obj = Add("box", "box.png", 20.0f, 10.0f, 260.0f, 256.0f);
    // The renderer and its current picture are looked up only after a frame has been drawn.
    DrawFrame();
    const std::shared_ptr<gui::ObjRenderer> renderer = Desktop().obj_renderer(obj.get());
    ASSERT_NE(renderer, nullptr);
    const gui::MemoryImagePtr image = renderer->drawer().presentation_curr();
    ASSERT_NE(image, nullptr);
    // The contour is built over the whole 260 x 256 placement. Its two rows are the square's
    // outline and the bar's.
    const gui::ObjContour contour(*image, 0.0f, {0, 0, 0, 0, 260, 256});
    ASSERT_EQ(contour.rows.size(), 2u);
    ASSERT_EQ(total_length(contour), 1000.0f);

    // Each take star stands at this start point plus a point of the contour, so the outline is
    // drawn relative to where the object is taken from.
    const Vector2 start{100.0f, 50.0f};
    const auto effect = gui::spawn_take_obj_effect(*renderer, &Desktop(), image, start, obj->position());
    ASSERT_NE(effect, nullptr);
    const auto stars = entries(effect->spots());
    // 1000 / 200 = 5: the square's 999 pixels take 200 stars, the bar's one pixel one.
    ASSERT_EQ(stars.size(), 201u);
    // Stars 0 to 199 walk row 0 in steps of 5. A step of 5 changes only x, so the row begins along
    // a horizontal edge. Star 200 opens the bar's row at its start.
    EXPECT_EQ(stars[0].spot->centre(), start + contour.point_at(0, 0.0f));
    EXPECT_EQ(stars[1].spot->centre(), start + contour.point_at(0, 5.0f));
    EXPECT_EQ(stars[1].spot->centre().x - stars[0].spot->centre().x, 5.0f);
    EXPECT_EQ(stars[200].spot->centre(), start + contour.point_at(1, 0.0f));
    // Take stars all start together, stand still and live 1 s. The effect itself starts fully
    // opaque.
    for (const auto& star : stars) {
        EXPECT_EQ(star.start_time, 0.0f);
        EXPECT_EQ(star.spot->velocity(), (Vector2{0.0f, 0.0f}));
        EXPECT_EQ(star.spot->remaining_life(), 1.0f);
    }
    EXPECT_EQ(effect->alpha(), 255.0f);
}

TEST_F(EffectsTest, AnOutlineOfAHundredPixelsTakesStarsOnePixelApart)
{
    // A 26 x 26 square: 100 points, 99 pixels of outline.
    const auto image = filled(26, 26, 0xFFFFFFFFu);
    const auto obj = Add("x", "x", 0.0f, 0.0f, 26.0f, 26.0f);
    // The fraction is dropped: 0.01 x 676 is 6.76, which gives 6 inside stars.
    const auto effect = gui::spawn_open_obj_effect(&Desktop(), image, {0.0f, 0.0f}, obj->position(), nullptr);
    // With the default rate the inside stars follow: 0.01 x 676 = 6.
    EXPECT_EQ(effect->spots().entries().size(), 99u + 6u);
}

TEST_F(EffectsTest, OpenEffectStarsStartByTheirPlaceOnTheRowAndRiseStraight)
{
    Configure("effect_open_obj/@stars_contour_time_creation", "2");
    Configure("effect_open_obj/@stars_interval", "0.5");
    // An inside rate of 0 leaves only outline stars, so the count checked below is 7 / 0.5 = 14.
    Configure("effect_open_obj/@stars_inside_rate", "0");
    const auto image = filled(3, 3, 0xFFFFFFFFu);
    const gui::ObjContour contour(*image, 0.0f, {0, 0, 0, 0, 3, 3});
    ASSERT_EQ(contour.rows.size(), 1u);
    ASSERT_EQ(total_length(contour), 7.0f);

    const auto obj = Add("x", "x", 40.0f, 40.0f, 3.0f, 3.0f);
    const auto effect = gui::spawn_open_obj_effect(&Desktop(), image, {40.0f, 40.0f}, obj->position(), nullptr);
    const auto stars = entries(effect->spots());
    ASSERT_EQ(stars.size(), 14u);
    // The row's ends start at 0.01 s, its middle (3.5 of 7) at 2.01 s.
    EXPECT_FLOAT_EQ(stars[0].start_time, 0.01f);
    EXPECT_FLOAT_EQ(stars[7].start_time, 2.01f);
    EXPECT_FLOAT_EQ(stars[13].start_time, 2.0f * 0.5f / 3.5f + 0.01f);
    // Every velocity has no positive y. Its length stays between 30 and 70, and the 1e-3 margin
    // allows for float rounding.
    for (const auto& star : stars) {
        const Vector2 v = star.spot->velocity();
        const float speed = std::sqrt(v.x * v.x + v.y * v.y);
        EXPECT_LE(v.y, 0.0f);
        EXPECT_GE(speed, 30.0f - 1e-3f);
        EXPECT_LE(speed, 70.0f + 1e-3f);
        // No friction and no gravitation: a constant velocity.
        star.spot->update(0.25f);
        EXPECT_EQ(star.spot->velocity(), v);
    }
}

TEST_F(EffectsTest, AnOpenedCelOf123By45GetsFiftyFiveInsideStars)
{
    // Transparent: no outline, so every star is an inside star.
    const auto image = filled(123, 45, 0x00FFFFFFu);
    const auto obj = Add("x", "x", 5.0f, 7.0f, 123.0f, 45.0f);
    const auto effect = gui::spawn_open_obj_effect(&Desktop(), image, {5.0f, 7.0f}, obj->position(), nullptr);
    const auto stars = entries(effect->spots());
    ASSERT_EQ(stars.size(), 55u);
    // Inside stars lie within the image's rectangle, moved to (5, 7), and they start at once.
    for (const auto& star : stars) {
        const Vector2 at = star.spot->centre();
        EXPECT_GE(at.x, 5.0f);
        EXPECT_LE(at.x, 5.0f + 123.0f);
        EXPECT_GE(at.y, 7.0f);
        EXPECT_LE(at.y, 7.0f + 45.0f);
        EXPECT_EQ(star.start_time, 0.0f);
    }
    // Without stars of either kind it is finished at once.
    const auto empty = gui::spawn_open_obj_effect(&Desktop(), filled(3, 3, 0u), {}, obj->position(), nullptr);
    EXPECT_TRUE(empty->is_finished());
}

TEST_F(EffectsTest, TheExplosionsFirstStarsUnderAFixedSeed)
{
    // Seeding the generator makes the star directions and speeds repeatable, so exact velocities
    // can be checked.
    platform::crt_srand(1);
    const auto explosion = gui::spawn_explosion(&Desktop(), {200.0f, 100.0f}, "menu/game/CoinRenderer/explosion");
    const auto stars = entries(explosion->spots());
    ASSERT_EQ(stars.size(), 6u);
    // The generator's first draws from seed 1: 41, 18467, 6334, 26500, then 19169, 15724, 11478, 29358.
    EXPECT_NEAR(stars[0].spot->velocity().x, 21.27105f, 1e-3f);
    EXPECT_NEAR(stars[0].spot->velocity().y, 0.16723f, 1e-3f);
    EXPECT_NEAR(stars[1].spot->velocity().x, -16.86777f, 1e-3f);
    EXPECT_NEAR(stars[1].spot->velocity().y, -9.97691f, 1e-3f);
    // All stars start at the explosion's point with half a second to live.
    for (const auto& star : stars) {
        EXPECT_EQ(star.spot->centre(), (Vector2{200.0f, 100.0f}));
        EXPECT_EQ(star.spot->remaining_life(), 0.5f);
    }
    // The acceleration of the first: -3.06686 along its direction.
    const Vector2 before = stars[0].spot->velocity();
    // After one 1 s update, both velocity components shrink by the same share, about 0.144:
    // 3.06686 / 21.27105 and 0.02411 / 0.16723. This shows the acceleration points against the
    // motion.
    stars[0].spot->update(1.0f);
    EXPECT_NEAR(stars[0].spot->velocity().x - before.x, -3.06686f, 1e-3f);
    EXPECT_NEAR(stars[0].spot->velocity().y - before.y, -0.02411f, 1e-3f);
    // A live explosion keeps the level's effects unfinished.
    EXPECT_FALSE(EffectsFinished());
}

TEST_F(EffectsTest, TheExplosionsScaleNeverFallsBelowOne)
{
    struct Case {
        const char* node;
        std::vector<float> scales;  // after each step of 0.1 s
    };
    // The second case runs as follows. Its speed falls by 0.4 each step, to 0.6, 0.2, -0.2, -0.6
    // and -1.0. The new speed x 0.1 is added each time, giving 1.06, 1.08 and 1.06. The next step
    // would reach 1.0, and the one after would fall below it, where the scale stays at 1.
    const Case cases[] = {
        {"menu/game/shrinking", {1.0f, 1.0f, 1.0f}},
        // Speed 1, slowing by 4 a second: it grows, then shrinks back to 1.
        {"menu/game/CoinRenderer/explosion", {1.06f, 1.08f, 1.06f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const auto explosion = gui::spawn_explosion(&Desktop(), {50.0f, 50.0f}, c.node);
        for (const float expected : c.scales) {
            explosion->update(0.1f);
            EXPECT_NEAR(explosion->scale(), expected, 1e-5f);
            // Each star's scale follows the explosion's own scale after every step.
            for (auto& entry : explosion->spots().entries())
                EXPECT_EQ(entry.spot->spot().scale(), explosion->scale());
        }
    }
}

TEST_F(EffectsTest, AnExplosionWithoutItsStarPictureOrRowsBuildsNoStars)
{
    // Each setting is paired with the expectation text it logs when it is missing.
    for (const auto& [node, logged] : std::vector<std::pair<const char*, const char*>>{
             {"menu/game/no_rows", "EXPECT: num_rows > 0"}, {"menu/game/no_star", "EXPECT: star_image"}}) {
        SCOPED_TRACE(node);
        // The log mark makes sure only messages written after this point are searched for the
        // expected text.
        const std::size_t mark = log_mark();
        const auto explosion = gui::spawn_explosion(&Desktop(), {50.0f, 50.0f}, node);
        EXPECT_TRUE(explosion->spots().empty());
        EXPECT_TRUE(explosion->is_finished());
        EXPECT_NE(expectations(mark).find(logged), std::string::npos);
    }
}

TEST_F(EffectsTest, APopUpScoreReadsPlusTheScoreAndAnExclamationMark)
{
    // The score is 250 at (30, 40), and the position comes back as floats.
    const auto text = gui::spawn_pop_up_score(&Desktop(), 250, {30, 40});
    EXPECT_EQ(text->lines(), std::vector<std::u16string>{u"+250!"});
    EXPECT_EQ(text->position(), (Vector2{30.0f, 40.0f}));
    // It does not hold the level's end unless told to.
    EXPECT_TRUE(text->detached());
    EXPECT_TRUE(EffectsFinished());
}

TEST_F(EffectsTest, ATakeEffectIsBusyUntilItHasFadedOutAndItsStarsAreGone)
{
    struct Case {
        const char* name;
        float star_life;
        float first_step;   // after it: one of the two still holds
        float second_step;  // after it: both are over
    };
    // Each step pair straddles whichever of the two lasts longer. In the first case the stars keep
    // it busy after 1 s. In the second the 0.5 s stars are gone by 0.6 s, so only the fade holds
    // it.
    const Case cases[] = {
        {"stars outlive the fade", 2.0f, 1.0f, 1.5f},
        {"the fade outlives the stars", 0.5f, 0.6f, 0.5f},
    };
    const auto image = filled(8, 8, 0xFFFFFFFFu);
    const auto obj = Add("box", "box.png", 120.0f, 80.0f, 8.0f, 8.0f);
    const Vector2 at{120.0f, 80.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = std::make_shared<gui::TakeObjRenderer>(&Desktop(), one_star(c.star_life), image,
                                                             gui::FramePlacement{0, 0, 0, 0, 8, 8}, at,
                                                             obj->position(), 5200);
        // The effect starts with no offset, drawn where it was placed.
        EXPECT_EQ(effect->offset(), (Vector2{0.0f, 0.0f}));
        effect->update(c.first_step);
        EXPECT_FALSE(effect->is_finished());
        EXPECT_FALSE(EffectsFinished());

        // The fading object is drawn while its alpha is above 0.
        Zest::MemoryImage screen;
        screen.Create(400, 300);
        Zest::Graphics g(&screen);
        effect->draw(g);
        // Pixel (124, 84) lies inside the 8 x 8 object drawn at (120, 80). It is painted exactly
        // when the alpha is still above 0.
        EXPECT_EQ(screen.GetBits()[84 * 400 + 124] != 0u, effect->alpha() > 0.0f);

        effect->update(c.second_step);
        EXPECT_TRUE(effect->is_finished());
        // A finished effect still counts while this test holds a reference to it. Only releasing
        // that reference lets the level's effects finish.
        EXPECT_FALSE(EffectsFinished());
        effect.reset();
        EXPECT_TRUE(EffectsFinished());
    }
}

TEST_F(EffectsTest, ATipEffectIsFinishedOnceItsObjectRendererIsGone)
{
    const auto obj = Add("box", "box.png", 120.0f, 80.0f, 8.0f, 8.0f);
    // This shared pointer is the renderer's only owner. Resetting it below shows the effect does
    // not keep the renderer alive.
    auto renderer = std::make_shared<gui::ObjRenderer>(&Desktop(), obj);
    gui::EffectTipRenderer effect(&Desktop(), one_star(5.0f), renderer, 5100);
    effect.update(0.1f);
    EXPECT_FALSE(effect.is_finished());
    renderer.reset();
    EXPECT_TRUE(effect.is_finished());
    // Its update goes on without the renderer.
    effect.update(0.1f);
    EXPECT_FALSE(effect.spots().empty());

    // Nothing to spawn for a renderer that is gone.
    const std::size_t mark = log_mark();
    // An expired weak pointer builds no effect and logs the failed expectation instead.
    EXPECT_EQ(gui::spawn_tip_effect(&Desktop(), filled(2, 2, 0xFFFFFFFFu), {}, std::weak_ptr<gui::ObjRenderer>()),
              nullptr);
    EXPECT_NE(expectations(mark).find("EXPECT: !obj_renderer.expired()"), std::string::npos);
}

class TrophyEffectsTest : public EffectsTest {
protected:
    // Builds an appearing trophy with id {slot, item} and the given group. The picture is shared
    // through a kept handle and placed at (10, 20). The default slot of 2 matches the one Placed
    // uses.
    std::shared_ptr<gui::TrophyAppearRenderer> Appear(std::int32_t item, const std::string& group,
                                                      std::int32_t slot = 2)
    {
        core::Trophy trophy;
        trophy.id = {slot, item};
        trophy.group = group;
        Zest::SharedImageHandle image;
        image.SetKeptImage(m_picture);
        return std::make_shared<gui::TrophyAppearRenderer>(Session(), trophy, gui::SpotList{}, image,
                                                           velko::math::Point2<std::int32_t>{10, 20}, 3, 255.0f);
    }
    void Placed(std::int32_t item, const std::string& group)
    {
        core::Trophy trophy;
        trophy.id = {2, item};
        trophy.group = group;
        // Reports a trophy placed at slot 2 through the session's packet sender. Appearing effects
        // of the same group react to it.
        Session().packet_sender().send(
            logic::GameAction(logic::action_trophy_placed, std::make_shared<gui::GameActionData_Trophy>(trophy)));
    }

    // A 4 x 4 picture shared by every trophy effect of one test.
    std::shared_ptr<Zest::MemoryImage> m_picture = filled(4, 4, 0xFFFF0000u);
};

TEST_F(TrophyEffectsTest, TheHigherTrophyOfAGroupSurvivesInEitherOrder)
{
    struct Case {
        const char* name;
        std::int32_t first_item;
        std::int32_t second_item;
        const char* second_group;
        bool first_survives;
        bool second_survives;
    };
    // The lower item of a group finishes when a higher one appears, in either order. Equal items
    // both stay. Group names are compared with case, so "shelf" and "Shelf" do not meet.
    const Case cases[] = {
        {"higher second", 1, 3, "shelf", false, true},
        {"higher first", 3, 1, "shelf", true, false},
        {"equal items", 2, 2, "shelf", true, true},
        {"another group", 1, 3, "Shelf", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = Appear(c.first_item, "shelf");
        const auto second = Appear(c.second_item, c.second_group);
        EXPECT_EQ(!first->is_finished(), c.first_survives);
        EXPECT_EQ(!second->is_finished(), c.second_survives);
    }
}

TEST_F(TrophyEffectsTest, AnEmptyGroupIgnoresBothActions)
{
    // An empty group is matched neither by a new appearance nor by a placed action.
    const auto lower = Appear(1, "");
    const auto higher = Appear(5, "");
    Placed(9, "");
    EXPECT_FALSE(lower->is_finished());
    EXPECT_FALSE(higher->is_finished());
    EXPECT_FALSE(lower->skip_draw());
}

TEST_F(TrophyEffectsTest, ALowerTrophySkipsOneDrawAfterAHigherOneIsPlaced)
{
    const auto effect = Appear(1, "shelf");
    // Placing an equal item does not set the skip flag. Only a higher item does, as the next call
    // shows.
    Placed(1, "shelf");
    EXPECT_FALSE(effect->skip_draw());
    Placed(4, "shelf");
    EXPECT_TRUE(effect->skip_draw());

    Zest::MemoryImage screen;
    screen.Create(40, 40);
    Zest::Graphics g(&screen);
    // While the skip flag is set, a draw paints nothing at the trophy's point and clears the flag.
    // The next draw then paints the picture.
    effect->draw(g);
    EXPECT_EQ(screen.GetBits()[20 * 40 + 10], 0u);
    EXPECT_FALSE(effect->skip_draw());
    effect->draw(g);
    // Opaque red, within the blend's rounding.
    EXPECT_GE(screen.GetBits()[20 * 40 + 10] >> 16, 0xFFFEu);

    // A trophy of the group on another shelf is logged and handled alike.
    const std::size_t mark = log_mark();
    // Slot 5 differs from slot 2, which the check logs. The lower effect of the same group still
    // finishes.
    const auto other = Appear(7, "shelf", 5);
    EXPECT_TRUE(effect->is_finished());
    EXPECT_NE(expectations(mark).find("Trophy::slot_index(m_trophy.id) == Trophy::slot_index(data->trophy.id)"),
              std::string::npos);
}

TEST_F(TrophyEffectsTest, ATrophyFadesInFromAlphaZeroUnderStarsAlongItsOutline)
{
    core::Trophy trophy;
    trophy.id = {0, 0};
    Zest::SharedImageHandle image;
    image.SetKeptImage(m_picture);
    // The trophy with id {0, 0} is placed at (10, 20) with depth 4, which the effect keeps.
    const auto effect = gui::spawn_trophy_appear_effect(Session(), trophy, image, {10, 20}, 4);
    EXPECT_EQ(effect->alpha(), 0.0f);
    EXPECT_EQ(effect->depth, 4);
    // A 4 x 4 square: an outline of 11 pixels, a star a pixel.
    const auto stars = entries(effect->spots());
    ASSERT_EQ(stars.size(), 11u);
    // The first outline star stands at the picture's corner, the place given for the trophy.
    EXPECT_EQ(stars[0].spot->centre(), (Vector2{10.0f, 20.0f}));
    // The alpha rises by 255 a second: 0.5 s gives 127.5. The next second would pass 255, so it
    // stops there.
    effect->update(0.5f);
    EXPECT_FLOAT_EQ(effect->alpha(), 127.5f);
    effect->update(1.0f);
    EXPECT_EQ(effect->alpha(), 255.0f);
}

} } // namespace
