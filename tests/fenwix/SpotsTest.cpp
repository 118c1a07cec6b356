// Spots: the rectangle's moves and resizes and their callbacks, and an image spot's drawing,
// clipped to the spot at scale 1 and stretched by any other scale. Real pixels in memory images.
// Animation spots: timing, looping, direction and ending, the sub-pixel position, and what the
// software path asks of the target image (recorded).
#include <gtest/gtest.h>

#include <limits>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Pixels.h"
#include "RecordingImage.h"
#include "SkinModuleReset.h"
#include "base/Error.h"
#include "fenwix/AnimationData.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using test_support::blue;
using test_support::green;
using test_support::red;
using velko::math::Point2;

// Counts the callbacks that BasicSpot's setters fire, so the tests can tell a move from a resize;
// both counts start at zero on each new spot.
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
    // The rect is left, top, right, bottom: right = 5 + 30 = 35 and bottom = 7 + 20 = 27.
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{5, 7, 35, 27}));
    EXPECT_EQ(spot.moves, 1);
    // The same point moves nothing but is still reported.
    spot.set_position(5, 7);
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{5, 7, 35, 27}));
    EXPECT_EQ(spot.moves, 2);
    spot.set_position(-3, 1);
    EXPECT_EQ(spot.dimensions(), (Dimensions2<int>{30, 20}));
    EXPECT_EQ(spot.position(), (Point2<int>{-3, 1}));
    // Only the earlier set_dimensions(30, 20) resized; two more moves leave resizes at 1, so a
    // move never reports a resize.
    EXPECT_EQ(spot.resizes, 1);
}

TEST(BasicSpot, OnlyAChangedSizeCallsOnResized)
{
    CountingSpot spot;
    spot.set_position(10, 10);
    // A new spot is already 0 by 0, so this call changes nothing and on_resized is not called.
    spot.set_dimensions(0, 0);
    EXPECT_EQ(spot.resizes, 0);
    spot.set_dimensions(4, 6);
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{10, 10, 14, 16}));
    spot.set_dimensions(4, 6);
    // The repeated 4 by 6 changes nothing, so only the first call counted. The single move is the
    // set_position above.
    EXPECT_EQ(spot.resizes, 1);
    EXPECT_EQ(spot.moves, 1);
}

// A layout's sums saturate at the ends of the int range: a spot placed or sized there keeps its far
// edges inside the range instead of wrapping around to the other end.
TEST(BasicSpot, EdgesPastTheIntRangeStopAtItsEnds)
{
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    CountingSpot spot;
    spot.set_dimensions(30, 20);
    spot.set_position(most - 10, most);
    // most - 10 + 30 and most + 20 both saturate at most, so the stored rectangle is only 10 wide
    // and 0 high.
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{most - 10, most, most, most}));
    spot.set_position(least, least);
    // The rectangle keeps the clamped 10 by 0 size from the last step, so here right is least + 10
    // and bottom stays least.
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{least, least, least + 10, least}));
    spot.set_dimensions(-5, most);
    // least + (-5) saturates at least, which gives a width of 0, while least + most is -1 and fits
    // in the range.
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{least, least, least, -1}));
}

// A 4 x 2 picture, left half red, right half blue.
std::unique_ptr<Zest::MemoryImage> HalvesPicture()
{
    // Row-major bits, row 0 then row 1: columns 0 and 1 are red, columns 2 and 3 blue.
    const std::uint32_t bits[] = {red, red, blue, blue, red, red, blue, blue};
    auto picture = std::make_unique<Zest::MemoryImage>();
    picture->SetBits(bits, 4, 2);
    return picture;
}

// At scale 1 the image is drawn at its own size and cut off at the spot's edge. At any other scale
// the whole image is stretched over the spot's size times the scale. Doubled: 2 by 1 times 2 is 4
// by 2, which fills x 1 to 4 and ends blue at (4, 2). Halved: 4 by 2 times 0.5 is 2 by 1, so (2,
// 1) gets the blue half.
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
        // Nearest stretching gives each target pixel one source colour instead of a blend, so the
        // corner checks can expect pure red or blue.
        g.SetNearestStretch(true);
        fenwix::ImageSpot spot;
        spot.set_image(picture.get());
        spot.set_position(1, 1);
        spot.set_dimensions(c.width, c.height);
        spot.set_scale(c.scale);
        spot.draw_visible(&g);
        const std::uint32_t* bits = target.GetBits();
        // The target is 10 wide, so pixel (x, y) is bits[y * 10 + x]. (0, 0) lies outside a spot
        // at (1, 1) and must stay clear in every case.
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
    // Without an image, image_dimensions is 0 by 0, and the draw below puts nothing on the target.
    EXPECT_EQ(spot.image_dimensions(), (Dimensions2<int>{0, 0}));
    spot.draw_visible(&g);
    spot.set_image(picture.get());
    EXPECT_EQ(spot.image_dimensions(), (Dimensions2<int>{4, 2}));
    spot.hide();
    spot.draw_visible(&g);
    // Neither the draw without an image nor the draw while hidden touched any of the 8 pixels of
    // the 4 by 2 target.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(target.GetBits()[i], 0u) << i;
    spot.set_visible(true);
    spot.draw_visible(&g);
    // bits[7] is (3, 1), the bottom-right pixel, blue once the visible spot at the origin draws
    // the whole picture.
    EXPECT_TRUE(test_support::Shows(target.GetBits()[7], blue));
}

// ---- AnimationSpot ----

// Animation pictures: frames are the picture's columns (the regular frame table), 100 x 60 each
// unless asked otherwise; the resources skin hands out the frame tables.
class AnimationSpotTest : public test_support::TempFolderTest {
protected:
    // Each test starts from a reset skin module and an empty resources file name, then creates the
    // skin with no argument.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        test_support::reset_skin_module();
        fenwix::set_resources_file("");
        fenwix::create_skin(nullptr);
    }
    void TearDown() override
    {
        test_support::reset_skin_module();
        TempFolderTest::TearDown();
    }

    // Builds a strip picture whose mNumCols gives the spot its frame count.
    static std::unique_ptr<Zest::MemoryImage> strip(int frames, int frame_width = 100, int frame_height = 60)
    {
        auto picture = std::make_unique<Zest::MemoryImage>();
        // With 0 frames the picture is still one frame wide, so Create gets a positive width,
        // while mNumCols 0 leaves the spot with no frames.
        picture->Create(frames > 0 ? frames * frame_width : frame_width, frame_height);
        picture->mNumCols = frames;
        return picture;
    }
};

// update returns true when the frame changes, and also on the step that ends playback. In
// "backward end", 10 ms back from 0 ends at frame 0, which is where it began, and still returns
// true.
TEST_F(AnimationSpotTest, TimingLoopingDirectionAndTheEnd)
{
    struct Case {
        const char* what;
        int frames;
        float duration;
        bool looped;
        int direction;
        std::vector<float> steps;
        // update's result for each step
        std::vector<bool> changed;
        int frame;
        bool playing;
    };
    const Case cases[] = {
        // 250 / 3 rounds to 83: the first frame ends at 83 ms, and the index stays on the last frame
        // when the time reaches the duration.
        {"0.25 s over 3 frames", 3, 0.25f, false, 0, {0.082f, 0.001f, 0.083f, 0.084f}, {false, true, true, false}, 2, true},
        // 100 / 300 rounds to 0: 100 ms a frame instead.
        {"a frame time rounding to 0", 300, 0.1f, false, 0, {0.099f, 0.001f}, {false, true}, 1, true},
        // 450 ms overshoots by 150 (frame 1); the loop starts again at 0.
        {"forward loop", 3, 0.3f, true, 0, {0.25f, 0.2f}, {true, true}, 0, true},
        // Below 0 the time jumps to 300 (not 280), so 100 ms later it is on frame 2, not frame 1.
        {"backward loop", 3, 0.3f, true, 1, {0.02f, 0.1f}, {true, false}, 2, true},
        {"forward end", 3, 0.3f, false, 0, {0.2f, 0.2f, 0.1f}, {true, true, false}, 0, false},
        {"backward end", 3, 0.3f, false, 1, {0.01f, 0.1f}, {true, false}, 0, false},
    };
    // Frames 1 pixel square keep even the 300-frame strip small; only the column count matters to
    // the timing.
    for (const Case& c : cases) {
        const auto picture = strip(c.frames, 1, 1);
        fenwix::AnimationSpot spot;
        spot.set_animation(picture.get());
        spot.set_duration(c.duration);
        spot.set_looped(c.looped);
        spot.set_direction(c.direction);
        // Without play, update does not advance the time, as the unknown-direction test shows by
        // getting false.
        spot.play();
        ASSERT_EQ(spot.frame_count(), c.frames) << c.what;
        EXPECT_EQ(spot.current_frame(), 0) << c.what;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(spot.update(c.steps[i]), c.changed[i]) << c.what << ", step " << i;
        EXPECT_EQ(spot.current_frame(), c.frame) << c.what;
        EXPECT_EQ(spot.is_playing(), c.playing) << c.what;
    }
}

// With 0.3 s over 3 frames each frame lasts 100 ms. A time of 0.2 s is frame 2, and times before 0
// clamp to frame 0.
TEST_F(AnimationSpotTest, TheFrameIndexStaysInsideTheTable)
{
    const auto picture = strip(3);
    fenwix::AnimationSpot spot;
    spot.set_animation(picture.get());
    // No frame time yet.
    EXPECT_EQ(spot.current_frame(), 0);
    spot.set_duration(0.3f);
    EXPECT_FLOAT_EQ(spot.duration(), 0.3f);
    spot.set_time(-5.0f);
    EXPECT_EQ(spot.current_frame(), 0);
    spot.set_time(0.2f);
    EXPECT_EQ(spot.current_frame(), 2);
    // Out of the int range: clamped, not undefined.
    spot.set_time(1e12f);
    // 1e12 s in milliseconds does not fit in an int, and the index still clamps to the last frame,
    // 2.
    EXPECT_EQ(spot.current_frame(), 2);
    spot.set_duration(-1e12f);
    EXPECT_EQ(spot.current_frame(), 0);
}

TEST_F(AnimationSpotTest, PausedAnimationsFreezeUntilPlayedAgain)
{
    const auto picture = strip(3);
    fenwix::AnimationSpot spot;
    spot.set_animation(picture.get());
    spot.set_duration(0.3f);
    spot.play();
    spot.update(0.15f);
    spot.pause();
    EXPECT_FALSE(spot.is_playing());
    // While paused, update returns false and the time stays at 150 ms, which is frame 1.
    EXPECT_FALSE(spot.update(0.1f));
    EXPECT_EQ(spot.current_frame(), 1);
    spot.play();
    EXPECT_TRUE(spot.is_playing());
    // Playing again after a pause restarts from the first frame instead of resuming at frame 1.
    EXPECT_EQ(spot.current_frame(), 0);
}

// Direction 2 is neither forward (0) nor backward (1). A spot that is not playing returns false
// without checking the direction. Once playing, the update throws velko::Exception with the text
// "NOT IMPLEMENTED".
TEST_F(AnimationSpotTest, AnUnknownDirectionRaisesOnTheFirstUpdateWhilePlaying)
{
    const auto picture = strip(3);
    fenwix::AnimationSpot spot;
    spot.set_animation(picture.get());
    spot.set_duration(0.3f);
    spot.set_direction(2);
    EXPECT_FALSE(spot.update(0.1f));
    try {
        spot.play();
        spot.update(0.1f);
        // Reached only if the update above did not throw.
        ADD_FAILURE() << "no exception";
    } catch (const velko::Exception& failure) {
        EXPECT_STREQ(failure.what(), "NOT IMPLEMENTED");
    }
}

class MoveCountingAnimation : public fenwix::AnimationSpot {
public:
    void on_moved() override
    {
        // Calls the base first so AnimationSpot's own handling of a move still runs before the
        // count.
        AnimationSpot::on_moved();
        ++moves;
    }
    int moves = 0;
};

TEST_F(AnimationSpotTest, SubPixelPositions)
{
    MoveCountingAnimation spot;
    spot.set_position_f(10.75f, -3.5f);
    // The whole-pixel position truncates toward zero: -3.5 gives -3, not -4. position_f keeps the
    // exact floats.
    EXPECT_EQ(spot.position(), (Point2<int>{10, -3}));
    EXPECT_FLOAT_EQ(spot.position_f().x, 10.75f);
    EXPECT_FLOAT_EQ(spot.position_f().y, -3.5f);
    EXPECT_EQ(spot.moves, 1);
    // The same integer point still clears the fractions.
    spot.set_position(10, -3);
    // The whole-number set_position counts as a move even at the same point, and resets position_f
    // to 10, -3.
    EXPECT_EQ(spot.moves, 2);
    EXPECT_EQ(spot.position_f(), (Point2<float>{10.0f, -3.0f}));
}

// The rect takes the new frame size at the same position: 100 by 60 from (5, 6) gives 105, 66; 40
// by 30 gives 45, 36.
TEST_F(AnimationSpotTest, SetAnimationTakesTheFrameSizeAndKeepsTimeAndState)
{
    const auto first = strip(3);
    const auto second = strip(2, 40, 30);
    fenwix::AnimationSpot spot;
    spot.set_position(5, 6);
    spot.set_animation(first.get());
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{5, 6, 105, 66}));
    spot.set_duration(0.3f);
    spot.play();
    spot.set_animation(second.get());
    EXPECT_EQ(spot.animation(), second.get());
    EXPECT_EQ(spot.rect(), (fenwix::IntRect{5, 6, 45, 36}));
    EXPECT_TRUE(spot.is_playing());
    EXPECT_FLOAT_EQ(spot.duration(), 0.3f);
}

// What one draw asks of the target: the blits, each with its place and source, or nothing.
struct Blit {
    Zest::test::ImageOp op;
    Zest::Rect destination;  // plain blits: the position, with the source's size
    Zest::Rect source;
    // The draw mode the call used: 0 by default and 1 for an additive spot.
    int mode = 0;
};

// Turns the recorded calls into Blits in call order, so plain and stretched draws compare in one
// vector.
std::vector<Blit> blits_of(const Zest::test::RecordingImage& target)
{
    std::vector<Blit> out;
    for (const Zest::test::ImageCall& call : target.Calls()) {
        Zest::Rect destination = call.rect;
        // A plain blit records only its point, so the destination is that point with the source
        // rectangle's size.
        if (call.op == Zest::test::ImageOp::BlitImage)
            destination = Zest::Rect(int(call.x1), int(call.y1), call.sourceRect.mWidth, call.sourceRect.mHeight);
        out.push_back({call.op, destination, call.sourceRect, call.drawMode});
    }
    return out;
}

// Lets EXPECT_EQ compare Blit vectors field by field.
bool operator==(const Blit& a, const Blit& b)
{
    return a.op == b.op && a.destination == b.destination && a.source == b.source && a.mode == b.mode;
}

// gtest prints a failing Blit through this, naming the operation, both rectangles and the mode.
void PrintTo(const Blit& b, std::ostream* out)
{
    *out << Zest::test::ImageOpName(b.op) << " to ";
    Zest::PrintTo(b.destination, out);
    *out << " from ";
    Zest::PrintTo(b.source, out);
    *out << " mode " << b.mode;
}

// Frames are 100 by 60 at 100 ms each, so 0.15 s shows the source at x 100 and 0.25 s the source
// at x 200. Scale 0.5 about the centre gives 50 by 30, offset by (100 - 50) / 2 = 25 and (60 - 30)
// / 2 = 15.
TEST_F(AnimationSpotTest, TheSoftwarePathDrawsUnrotatedFramesAtWholePixelsScaledAboutTheirCentre)
{
    using Zest::test::ImageOp;
    using Spot = fenwix::AnimationSpot;
    struct Case {
        const char* what;
        std::function<void(Spot&)> set_up;
        std::vector<Blit> want;
    };
    const auto playing = [](Spot& spot) {
        spot.set_duration(0.3f);
        spot.play();
    };
    const Case cases[] = {
        {"the current frame at the position",
         [&](Spot& s) { s.set_position(7, 9); playing(s); s.update(0.15f); },
         {{ImageOp::BlitImage, {7, 9, 100, 60}, {100, 0, 100, 60}}}},
        {"scale 0.5 about the centre", [&](Spot& s) { s.set_scale(0.5f); playing(s); },
         {{ImageOp::BlitImageStretched, {25, 15, 50, 30}, {0, 0, 100, 60}}}},
        {"rotation ignored", [&](Spot& s) { s.set_rotation(1.0f); playing(s); },
         {{ImageOp::BlitImage, {0, 0, 100, 60}, {0, 0, 100, 60}}}},
        {"fractions ignored", [&](Spot& s) { s.set_position_f(10.75f, 3.5f); playing(s); },
         {{ImageOp::BlitImage, {10, 3, 100, 60}, {0, 0, 100, 60}}}},
        {"additive for the draw", [&](Spot& s) { s.set_additive(); playing(s); },
         {{ImageOp::BlitImage, {0, 0, 100, 60}, {0, 0, 100, 60}, 1}}},
        {"paused", [&](Spot& s) { playing(s); s.update(0.25f); s.pause(); },
         {{ImageOp::BlitImage, {0, 0, 100, 60}, {200, 0, 100, 60}}}},
        {"a negative time shows the first frame", [&](Spot& s) { playing(s); s.set_time(-1.0f); },
         {{ImageOp::BlitImage, {0, 0, 100, 60}, {0, 0, 100, 60}}}},
        {"stopped and shown: the first frame",
         [&](Spot& s) { s.set_hide_when_stopped(false); playing(s); s.update(0.25f); s.stop(); },
         {{ImageOp::BlitImage, {0, 0, 100, 60}, {0, 0, 100, 60}}}},
        {"ended backward and shown: the first frame",
         [&](Spot& s) { s.set_hide_when_stopped(false); s.set_direction(1); playing(s); s.update(0.1f); },
         {{ImageOp::BlitImage, {0, 0, 100, 60}, {0, 0, 100, 60}}}},
        {"never played", [](Spot& s) { s.set_duration(0.3f); }, {}},
        {"stopped and hidden when stopped", [&](Spot& s) { playing(s); s.stop(); }, {}},
        {"a hidden spot", [&](Spot& s) { playing(s); s.hide(); }, {}},
        {"a new image while playing, before its first frame",
         [&](Spot& s) { playing(s); s.set_animation(s.animation()); }, {}},
    };
    const auto picture = strip(3);
    for (const Case& c : cases) {
        // The recording target logs each image call instead of drawing pixels.
        Zest::test::RecordingImage target(800, 600);
        Zest::Graphics g(&target);
        Spot spot;
        spot.set_animation(picture.get());
        c.set_up(spot);
        // draw itself, not draw_visible: the spot checks its own visibility.
        spot.draw(&g);
        EXPECT_EQ(blits_of(target), c.want) << c.what;
        // The graphics draw mode is 0 again after every draw, including the additive case.
        EXPECT_EQ(g.GetDrawMode(), 0) << c.what;
    }
}

// With 3D on, a spot at a fractional position is drawn through the transform: the frame's centre
// lands on the exact position, the fraction counted once.
TEST_F(AnimationSpotTest, WithThreeDTheFractionMovesTheFrameOnce)
{
    using Zest::test::ImageOp;
    // Builds a real application with a main window and turns 3D on, so the spot takes the matrix
    // path.
    Zest::ZestAppBase app;
    app.CreateMainWindow();
    ASSERT_NE(app.mDDInterface, nullptr);
    app.mDDInterface->mUse3D = true;
    ASSERT_TRUE(app.Is3DAccelerated());

    struct Case {
        const char* what;
        Point2<float> position;
        float rotation;
        float scale;
    };
    // Frames are 100 x 60: the centre is 50, 30 from the position.
    const Case cases[] = {
        {"moved only", {10.75f, 3.5f}, 0.0f, 1.0f},
        {"rotated", {10.75f, 3.5f}, 0.5f, 1.0f},
        {"scaled and rotated", {10.25f, 7.75f}, 0.5f, 2.0f},
        {"negative fractions", {-4.5f, -0.25f}, 0.0f, 1.0f},
    };
    const auto picture = strip(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zest::test::RecordingImage target(800, 600);
        Zest::Graphics g(&target);
        fenwix::AnimationSpot spot;
        spot.set_animation(picture.get());
        spot.set_rotation(c.rotation);
        spot.set_scale(c.scale);
        spot.set_duration(0.3f);
        spot.play();
        spot.set_position_f(c.position.x, c.position.y);
        spot.draw(&g);
        ASSERT_EQ(target.Calls().size(), 1u) << target.Log();
        const Zest::test::ImageCall& call = target.Calls()[0];
        ASSERT_EQ(call.op, ImageOp::BlitImageMatrix) << target.Log();
        // The matrix's translation plus the offset handed with it.
        EXPECT_FLOAT_EQ(float(call.x1) + call.matrix.m[0][2], c.position.x + 50.0f);
        EXPECT_FLOAT_EQ(float(call.y1) + call.matrix.m[1][2], c.position.y + 30.0f);
    }
}

TEST_F(AnimationSpotTest, WithoutFramesNothingIsDrawn)
{
    // strip(0) gives frame_count 0. Playing, updating, stopping and drawing, even with
    // hide_when_stopped off, make no image calls.
    const auto picture = strip(0);
    Zest::test::RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    fenwix::AnimationSpot spot;
    spot.set_animation(picture.get());
    EXPECT_EQ(spot.frame_count(), 0);
    spot.set_duration(0.3f);
    spot.set_hide_when_stopped(false);
    spot.play();
    EXPECT_EQ(spot.current_frame(), 0);
    spot.update(0.1f);
    spot.draw(&g);
    spot.stop();
    spot.draw(&g);
    EXPECT_TRUE(target.Calls().empty()) << target.Log();
}

// Each frame reads offset x, offset y, then source left, top, right, bottom. The first frame's
// source is 0, 0 to 20, 10, drawn at 100 + 5 and 200 + 7. The second frame's source is 20, 0 to
// 30, 16, so it is 10 by 16 and drawn at 102, 203.
TEST_F(AnimationSpotTest, FramesAreDrawnAtTheirOffsetsInTheFrame)
{
    // A frame file beside the picture: two trimmed frames of a 40 x 30 frame.
    const std::vector<fenwix::AnimationFrame> frames = {{5, 7, 0, 0, 20, 10}, {2, 3, 20, 0, 30, 16}};
    write_file(work_path("walk_anim.dat"), fenwix::anim_file_bytes(frames, {40, 30}));
    Zest::MemoryImage picture;
    picture.Create(30, 16);
    picture.mFilePath = work_path("walk.png");
    fenwix::AnimationSpot spot;
    spot.set_animation(&picture);
    ASSERT_EQ(spot.frame_count(), 2);
    // The spot's size comes from the 40 by 30 frame size in the file, not from the 30 by 16
    // picture.
    EXPECT_EQ(spot.dimensions(), (Dimensions2<int>{40, 30}));
    spot.set_position(100, 200);
    spot.set_duration(0.2f);
    spot.play();
    Zest::test::RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    spot.draw(&g);
    spot.update(0.1f);
    spot.draw(&g);
    // 0.2 s over 2 frames is 100 ms a frame, so update(0.1) moves the second draw to frame 1.
    const std::vector<Blit> want = {
        {Zest::test::ImageOp::BlitImage, {105, 207, 20, 10}, {0, 0, 20, 10}},
        {Zest::test::ImageOp::BlitImage, {102, 203, 10, 16}, {20, 0, 10, 16}},
    };
    EXPECT_EQ(blits_of(target), want);
}

// The copy keeps the image, duration, looping, additive mode, scale, hide-when-stopped setting and
// direction. It does not keep playing, hidden or the position: it starts stopped, visible and at
// the origin.
TEST_F(AnimationSpotTest, ACloneTakesTheImageDurationAndSettingsNotTheStateOrPlace)
{
    using Zest::test::ImageOp;
    const auto picture = strip(3);
    fenwix::AnimationSpot source;
    source.set_animation(picture.get());
    source.set_duration(0.3f);
    source.set_looped(true);
    source.set_additive();
    source.set_scale(0.5f);
    source.set_hide_when_stopped(false);
    source.set_direction(1);
    source.set_position_f(50.5f, 60.25f);
    source.play();
    source.update(0.1f);
    source.hide();

    const std::unique_ptr<fenwix::AnimationSpot> copy = source.clone();
    EXPECT_EQ(copy->animation(), picture.get());
    EXPECT_FLOAT_EQ(copy->duration(), 0.3f);
    EXPECT_TRUE(copy->is_looped());
    EXPECT_FLOAT_EQ(copy->scale(), 0.5f);
    // The source was playing and hidden, but the copy is neither.
    EXPECT_FALSE(copy->is_playing());
    EXPECT_TRUE(copy->is_visible());
    // The copy's rect is the unscaled 100 by 60 frame at the origin, and its fractions are cleared
    // as well.
    EXPECT_EQ(copy->rect(), (fenwix::IntRect{0, 0, 100, 60}));
    EXPECT_EQ(copy->position_f(), (Point2<float>{0.0f, 0.0f}));

    Zest::test::RecordingImage target(800, 600);
    Zest::Graphics g(&target);
    // Not played yet: not drawn.
    copy->draw(&g);
    EXPECT_TRUE(target.Calls().empty()) << target.Log();
    // Stopped and shown (hide when stopped copied), additive and halved.
    copy->stop();
    copy->draw(&g);
    // Backward and looped: below 0 it goes on from the end.
    copy->play();
    copy->update(0.01f);
    copy->draw(&g);
    // After stop: frame 0 halved to 50 by 30 at 25, 15, mode 1. After 10 ms backward and looped,
    // the time wraps from the end to frame 2, source x 200.
    const std::vector<Blit> want = {
        {ImageOp::BlitImageStretched, {25, 15, 50, 30}, {0, 0, 100, 60}, 1},
        {ImageOp::BlitImageStretched, {25, 15, 50, 30}, {200, 0, 100, 60}, 1},
    };
    EXPECT_EQ(blits_of(target), want);

    // A spot without an animation.
    fenwix::AnimationSpot empty;
    empty.set_duration(0.3f);
    const std::unique_ptr<fenwix::AnimationSpot> empty_copy = empty.clone();
    EXPECT_EQ(empty_copy->animation(), nullptr);
    // Without an animation the clone's duration is 0, even though the source's was set to 0.3.
    EXPECT_FLOAT_EQ(empty_copy->duration(), 0.0f);
}

} } // namespace
