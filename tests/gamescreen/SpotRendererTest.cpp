// Spots and their sequences: life, motion, the rectangle's truncation, drawing on the plain path,
// spots that wait for their start, looping spots and moving spots that have not started yet.
#include "gamescreen/SpotRenderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordingImage.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
using velko::math::Vector2;
using Zest::test::ImageOp;

// A strip of cels of 8 x 8 pixels, one row per cel.
Zest::SharedImageHandle Strip(int cels)
{
    // Setting mNumRows to the cel count makes each 8-pixel band one cel, which is why a spot built
    // from this strip measures 8 x 8 and not 8 x 32.
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(8, 8 * cels);
    image->Clear();
    image->mNumRows = cels;
    Zest::SharedImageHandle handle;
    handle.SetKeptImage(image);
    return handle;
}

// The defaults give a motionless spot at (100, 50) that lives one second, from 0 to 1, and is
// always drawn.
struct SpotArgs {
    Vector2 centre{100.0f, 50.0f};
    Vector2 velocity{0.0f, 0.0f};
    Vector2 acceleration{0.0f, 0.0f};
    float start = 0.0f;
    float end = 1.0f;
    bool looped = false;
    bool always_draw = true;
};

std::shared_ptr<gui::SpotRenderer> Spot(const SpotArgs& a)
{
    // The lifetime argument is end minus start, so a spot whose end equals its start is built with
    // no life at all.
    return std::make_shared<gui::SpotRenderer>(Strip(4), a.centre, 0.0f, a.velocity, a.acceleration, a.start, a.end,
                                               a.end - a.start, true, 5000, a.looped, a.always_draw);
}

// Counts every recorded call whose op is BlitImage or any op after it in the enum, so the count
// depends on the blit ops being listed last.
int Blits(gui::SpotSequence& sequence)
{
    Zest::test::RecordingImage image(400, 300);
    Zest::Graphics g(&image);
    sequence.draw(g);
    int blits = 0;
    for (const Zest::test::ImageCall& call : image.Calls())
        blits += call.op >= ImageOp::BlitImage;
    return blits;
}

// Half a cel is 4: 10.7 - 4 = 6.7 gives 6 and -0.4 - 4 = -4.4 gives -4, both truncated toward
// zero. After the move the centre is (10.2, 9.6), giving 6 and 5.
TEST(SpotRendererTest, TheRectangleIsTheCentreLessHalfACelTruncatedTowardZero)
{
    SpotArgs args;
    args.centre = {10.7f, -0.4f};
    const auto spot = Spot(args);
    EXPECT_EQ(spot->spot().position(), (velko::math::Point2<int>{6, -4}));
    EXPECT_EQ(spot->spot().dimensions(), (velko::math::Dimensions2<int>{8, 8}));
    spot->move_by({-0.5f, 10.0f});
    EXPECT_EQ(spot->spot().position(), (velko::math::Point2<int>{6, 5}));
}

// With dt 0.5 the velocity becomes (10, 0) + (0, 20) * 0.5 = (10, 10), and only then does the
// centre move by (10, 10) * 0.5 = (5, 5).
TEST(SpotRendererTest, TheVelocityTakesTheAccelerationBeforeTheCentreMoves)
{
    SpotArgs args;
    args.centre = {0.0f, 0.0f};
    args.velocity = {10.0f, 0.0f};
    args.acceleration = {0.0f, 20.0f};
    args.end = 2.0f;
    const auto spot = Spot(args);
    spot->update(0.5f);
    EXPECT_EQ(spot->velocity(), (Vector2{10.0f, 10.0f}));
    EXPECT_EQ(spot->centre(), (Vector2{5.0f, 5.0f}));
    EXPECT_FLOAT_EQ(spot->remaining_life(), 1.5f);
    EXPECT_FALSE(spot->is_finished());
    spot->update(1.5f);
    EXPECT_TRUE(spot->is_finished());
}

TEST(SpotSequenceTest, ASpotThatEndsWhereItStartsIsDroppedAtItsFirstUpdate)
{
    gui::SpotSequence sequence;
    SpotArgs args;
    args.end = args.start;
    sequence.add(0.0f, Spot(args));
    EXPECT_FALSE(sequence.empty());
    sequence.update(0.001f);
    EXPECT_TRUE(sequence.empty());
}

// The late spot starts 0.75 s into the sequence, so after the first 0.5 s step it has full life,
// is unmoved and only the early spot is blitted.
TEST(SpotSequenceTest, AWaitingSpotNeitherAgesNorMovesNorDraws)
{
    gui::SpotSequence sequence;
    SpotArgs args;
    args.velocity = {100.0f, 0.0f};
    const auto early = Spot(args);
    const auto late = Spot(args);
    sequence.add(0.0f, early);
    sequence.add(0.75f, late);
    sequence.update(0.5f);
    EXPECT_FLOAT_EQ(early->remaining_life(), 0.5f);
    EXPECT_FLOAT_EQ(late->remaining_life(), 1.0f);
    EXPECT_EQ(late->centre(), args.centre);
    EXPECT_EQ(Blits(sequence), 1);

    // Moved before it starts: it shows up at the moved place.
    for (gui::SpotSequence::Entry& entry : sequence.entries())
        entry.spot->move_by({0.0f, 20.0f});
    EXPECT_EQ(late->centre(), (Vector2{100.0f, 70.0f}));

    // The early spot ends; the late one, started within this step, ages by all of it.
    sequence.update(0.5f);
    // The early spot's one-second life ran out at 1.0 s; the late spot, started at 0.75 s, still
    // loses the whole 0.5 s of this step.
    ASSERT_EQ(sequence.entries().size(), 1u);
    EXPECT_FLOAT_EQ(late->remaining_life(), 0.5f);
    EXPECT_EQ(Blits(sequence), 1);
    sequence.update(0.5f);
    EXPECT_TRUE(sequence.empty());
}

// A hundred one-second steps far exceed the spot's one-second life.
TEST(SpotSequenceTest, ALoopedSpotNeverFinishesByItself)
{
    gui::SpotSequence sequence;
    SpotArgs args;
    args.looped = true;
    sequence.add(0.0f, Spot(args));
    for (int i = 0; i < 100; ++i)
        sequence.update(1.0f);
    EXPECT_FALSE(sequence.empty());
}

// Nothing is blitted, yet the spot still uses up its one-second life and is dropped at 1.0 s.
TEST(SpotSequenceTest, WithoutAlwaysDrawASpotOnThePlainPathFinishesOnTimeUnseen)
{
    gui::SpotSequence sequence;
    SpotArgs args;
    args.always_draw = false;
    sequence.add(0.0f, Spot(args));
    sequence.update(0.5f);
    EXPECT_EQ(Blits(sequence), 0);
    sequence.update(0.5f);
    EXPECT_TRUE(sequence.empty());
}

} } // namespace
