// The ghost on a headless level: growing from one picture to the next, agitation, random points of a
// narrow area, the end of a path with and without rests, arc-length paths, fading, fitting a picture
// to a rectangle (none for a rectangle of no size), and the wave drawn in strips.
#include "gamescreen/Ghost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "GameWorld.h"
#include "RecordingImage.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/game/GameAction.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace logic = game_world::logic;
using velko::math::Vector2;
using Zest::test::ImageOp;

// wait_until reads infinity while the ghost is not resting.
constexpr float kNoTime = std::numeric_limits<float>::infinity();

// A picture of cels of width x height pixels in a row of the given count.
Zest::SharedImageHandle Picture(int width, int height, int cels = 1)
{
    // The cels lie side by side in one image. mNumCols tells the image how many frames its width
    // is split into, and Clear leaves every pixel blank.
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(width * cels, height);
    image->Clear();
    image->mNumCols = cels;
    Zest::SharedImageHandle handle;
    handle.SetKeptImage(image);
    return handle;
}

float Distance(Vector2 a, Vector2 b)
{
    // This is the plain Euclidean distance, used to compare path points and positions.
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

class GhostTest : public game_world::GameWorld {
protected:
    // The skin is edited in the constructor, so the version with the big ghost's wave is in place
    // before SetUp runs. A segment height of 0 is kept on purpose to show that it is raised to one
    // row.
    GhostTest()
    {
        // The big ghost's wave, in strips of no height.
        m_skin = game_world::skin_xml();
        const std::string interface = R"(<interface position="0;250" background="data/panel"/>)";
        m_skin.replace(m_skin.find(interface), interface.size(),
                       R"(<interface position="0;250" background="data/panel"><fouls><ghost_big>)"
                       R"(<wave segment_height="0" wave_speed="2" wave_amplitude_max="3" wave_stretching="0.5"/>)"
                       R"(</ghost_big></fouls></interface>)");
    }
    void SetUp() override
    {
        GameWorld::SetUp();
        platform::crt_srand(9);
    }
    void TearDown() override
    {
        // The client's handlers are dropped before the world goes away. The 3D acceleration
        // switch, which the wave test turns on in the user configuration, is reset so later tests
        // use the plain drawing path.
        m_client.unsubscribe_all();
        velko::user_config().set("screen/@acceleration_3d", false);
        GameWorld::TearDown();
    }

    // A ghost on the desktop with a 64 x 64 picture in a 400 x 300 area.
    // The draws are seeded here: showing the level seeds the generator from the clock.
    std::unique_ptr<gui::Ghost> MakeGhost(float scale_time = 2.0f)
    {
        platform::crt_srand(9);
        auto ghost = std::make_unique<gui::Ghost>(&Desktop(), scale_time);
        // The area's corners are (0, 0), (400, 0) and (400, 300), so the ghost moves in a 400 x
        // 300 area. It starts at scale 1 with a 64-pixel frame.
        ghost->set_animation(Picture(64, 64), 1.0f, {0.0f, 0.0f}, {400.0f, 0.0f}, {400.0f, 300.0f});
        return ghost;
    }

    logic::GamePacketClient m_client;
};

TEST_F(GhostTest, ALargerPictureStartsAtTheOldSizeAndGrowsToItsOwnWithOneAction)
{
    Show();
    int appeared = 0;
    // The client needs the session's sender before it can subscribe and count
    // action_ghost_appeared.
    m_client.set_sender(&Session().packet_sender());
    m_client.subscribe(logic::action_ghost_appeared, [&](const logic::GameAction&) { ++appeared; });
    auto ghost = MakeGhost(2.0f);
    EXPECT_EQ(ghost->scale(), 1.0f);
    // The new picture is four times as large, so it starts at the old size: 64 / 256 = 0.25.
    ghost->set_image(Picture(256, 256), 1.0f, ghost->area());
    EXPECT_EQ(ghost->scale(), 0.25f);
    // Growth is linear over the 2 s scale time: 0.75 / 2 = 0.375 per second. After 1.5 s the scale
    // is 0.25 + 0.5625 = 0.8125.
    for (int i = 0; i < 3; ++i)
        ghost->update(0.5f);
    EXPECT_EQ(ghost->scale(), 0.8125f);
    EXPECT_EQ(appeared, 0);
    // The fourth half-second reaches scale 1 and sends the appearance action. The next update does
    // not send it again.
    ghost->update(0.5f);
    EXPECT_EQ(ghost->scale(), 1.0f);
    EXPECT_EQ(appeared, 1);
    ghost->update(0.5f);
    EXPECT_EQ(appeared, 1);
}

TEST_F(GhostTest, AgitationSpeedsTheGhostUpWithoutRestsUntilItCalmsDown)
{
    Show();
    auto ghost = MakeGhost();
    ghost->set_motion(40.0f, 1.0f, 3.0f, 5);
    // Agitation 0.5 raises the speed of 40 by half, to 60. It also clears both rest times, so no
    // rest is pending.
    ghost->set_agitation(0.5f);
    EXPECT_EQ(ghost->speed(), 60.0f);
    EXPECT_EQ(ghost->wait_min(), 0.0f);
    EXPECT_EQ(ghost->wait_max(), 0.0f);
    EXPECT_EQ(ghost->wait_until(), kNoTime);
    // Calming down restores the speed and rest times given to set_motion.
    ghost->set_agitation(0.0f);
    EXPECT_EQ(ghost->speed(), 40.0f);
    EXPECT_EQ(ghost->wait_min(), 1.0f);
    EXPECT_EQ(ghost->wait_max(), 3.0f);
}

TEST_F(GhostTest, ANarrowAreaPutsEveryPointOnItsMiddleLine)
{
    Show();
    gui::Ghost ghost(&Desktop(), 2.0f);
    // 10 pixels wide for a 64-pixel frame.
    ghost.set_animation(Picture(64, 64), 1.0f, {100.0f, 0.0f}, {110.0f, 0.0f}, {110.0f, 300.0f});
    EXPECT_EQ(ghost.position().x, 105.0f);
    ghost.set_motion(30.0f, 0.0f, 0.0f, 8);
    ghost.build_path();
    // The path has as many keys as the point count given to set_motion.
    ASSERT_EQ(ghost.path().keys().size(), 8u);
    for (const auto& key : ghost.path().keys()) {
        EXPECT_EQ(key.value.x, 105.0f);
        EXPECT_GE(key.value.y, 32.0f);
        EXPECT_LE(key.value.y, 268.0f);
    }
}

TEST_F(GhostTest, AtTheEndOfAPathTheGhostRestsShortOfItsLastPointAndStartsTheNextFromThere)
{
    Show();
    auto ghost = MakeGhost();
    ghost->set_motion(100.0f, 1.0f, 1.0f, 3);
    Vector2 previous = ghost->position();
    int updates = 0;
    // The loop runs until a rest begins. The cap of 10000 updates keeps a path that never ends
    // from hanging the test.
    while (ghost->wait_until() == kNoTime && updates < 10000) {
        previous = ghost->position();
        ghost->update(0.05f);
        ++updates;
    }
    ASSERT_NE(ghost->wait_until(), kNoTime);
    const float now = Game().level_time();
    // The rest starts at the level's current time and lasts the wait, which is exactly 1 s because
    // both bounds are 1.
    EXPECT_EQ(ghost->wait_until(), now);
    EXPECT_EQ(ghost->wait_end(), now + 1.0f);
    // The update that ended the path did not move the ghost.
    EXPECT_EQ(ghost->position(), previous);
    const Vector2 last = ghost->path().keys().back().value;
    EXPECT_GT(Distance(ghost->position(), last), 0.0f);
    // The bound of 5 is one step: 100 pixels per second times 0.05 s. The ghost stops less than a
    // step short of the last point.
    EXPECT_LE(Distance(ghost->position(), last), 5.0f + 1e-3f);

    // Resting: nothing moves until the rest is over.
    ghost->update(0.05f);
    EXPECT_EQ(ghost->position(), previous);
    // Advancing the level's time by a second passes wait_end, so the next ghost update ends the
    // rest.
    Game().update(1.0f);
    ghost->update(0.05f);
    EXPECT_EQ(ghost->wait_until(), kNoTime);
    // The new path starts exactly where the ghost rested.
    EXPECT_EQ(ghost->path().keys().front().value, previous);
    EXPECT_EQ(ghost->position(), previous);
}

TEST_F(GhostTest, WithoutRestsANewPathStartsAtOnce)
{
    Show();
    auto ghost = MakeGhost();
    ghost->set_motion(100.0f, 0.0f, 0.0f, 3);
    // The first update builds the first path; its end time marks when a new path has been built.
    ghost->update(0.05f);
    int paths = 0;
    auto end = ghost->path().keys().back().time;
    for (int i = 0; i < 400 && paths < 3; ++i) {
        const Vector2 before = ghost->position();
        ghost->update(0.05f);
        // A new path is detected by a change in its last key's time.
        if (ghost->path().keys().back().time != end) {
            ++paths;
            end = ghost->path().keys().back().time;
            EXPECT_EQ(ghost->path().keys().front().value, before);
            // Already one step along the new path.
            EXPECT_FLOAT_EQ(ghost->path_time(), 5.0f);
        }
        EXPECT_EQ(ghost->wait_until(), kNoTime);
    }
    EXPECT_EQ(paths, 3);
}

TEST_F(GhostTest, ATwoPointPathIsAsLongAsTheDistanceBetweenItsPoints)
{
    Show();
    auto ghost = MakeGhost();
    ghost->set_motion(50.0f, 0.0f, 0.0f, 2);
    ghost->build_path();
    const auto& keys = ghost->path().keys();
    ASSERT_EQ(keys.size(), 2u);
    // Key times are arc lengths from the start. With two points, the second key's time is the
    // distance between them.
    EXPECT_EQ(keys[0].time, 0.0f);
    const float distance = Distance(keys[0].value, keys[1].value);
    // Within the rounding of a float sum of some twenty thousand samples.
    EXPECT_NEAR(keys[1].time, distance, distance * 1e-3f);
}

TEST_F(GhostTest, PathPointsBelowOneKeepTheGhostWhereItIs)
{
    Show();
    auto ghost = MakeGhost();
    const Vector2 start = ghost->position();
    // A point count of 0 builds no path to follow, so ten updates leave the position unchanged.
    ghost->set_motion(50.0f, 0.0f, 0.0f, 0);
    for (int i = 0; i < 10; ++i)
        ghost->update(0.1f);
    EXPECT_EQ(ghost->position(), start);
}

TEST_F(GhostTest, AKilledGhostIsGoneAfterTheDisappearingTime)
{
    Show();
    auto ghost = MakeGhost();
    ghost->kill();
    for (int i = 0; i < 3; ++i) {
        ghost->update(0.25f);
        EXPECT_FALSE(ghost->is_gone());
    }
    // The fade is linear from 255 over one second. After 0.75 s, a quarter is left: 63.75.
    EXPECT_FLOAT_EQ(ghost->alpha(), 63.75f);
    ghost->update(0.25f);
    EXPECT_TRUE(ghost->is_gone());
    EXPECT_EQ(ghost->alpha(), 0.0f);
}

TEST_F(GhostTest, FittingAPictureToARectangle)
{
    Show();
    // Two cels of 64 x 64 side by side.
    const Zest::SharedImageHandle picture = Picture(64, 64, 2);
    struct Case {
        const char* what;
        velko::game::logic::BoxF rect;
        bool same;
        int width, height;  // of the copy; 0 for no picture
    };
    // A rectangle larger than a frame on both sides keeps the same image. Otherwise, in these
    // cases each frame becomes half the rectangle's smaller side: 64 gives 32-pixel frames and 32
    // gives 16-pixel frames. Rectangles with no size, negative size or less than a pixel give no
    // image.
    const Case cases[] = {
        {"larger both ways", {0.0f, 0.0f, 65.0f, 65.0f}, true, 128, 64},
        {"as wide as a frame", {0.0f, 0.0f, 64.0f, 200.0f}, false, 64, 32},
        {"lower than a frame", {0.0f, 0.0f, 200.0f, 32.0f}, false, 32, 16},
        {"no width", {10.0f, 0.0f, 10.0f, 100.0f}, false, 0, 0},
        {"no height", {0.0f, 50.0f, 100.0f, 50.0f}, false, 0, 0},
        {"turned inside out", {100.0f, 100.0f, 0.0f, 0.0f}, false, 0, 0},
        {"too small for a pixel", {0.0f, 0.0f, 0.5f, 0.5f}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Zest::SharedImageHandle fitted = gui::fit_image(picture, c.rect);
        if (c.same) {
            EXPECT_EQ(fitted.GetImage(), picture.GetImage());
            continue;
        }
        if (c.width == 0) {
            EXPECT_EQ(fitted.GetImage(), nullptr);
            continue;
        }
        ASSERT_NE(fitted.GetImage(), nullptr);
        EXPECT_EQ(fitted.GetImage()->GetWidth(), c.width);
        EXPECT_EQ(fitted.GetImage()->GetHeight(), c.height);
        // The frame layout stays.
        EXPECT_EQ(fitted.GetImage()->GetCelWidth(), c.width / 2);
    }
}

TEST_F(GhostTest, AGhostFittedToARectangleOfNoSizeIsGone)
{
    Show();
    auto ghost = MakeGhost();
    ASSERT_FALSE(ghost->is_gone());
    // The rectangle is 0 wide, so fitting yields no picture, and the ghost counts as gone at once.
    ghost->set_image_in_rect(Picture(256, 256), 1.0f, {0.0f, 0.0f, 0.0f, 300.0f});
    EXPECT_TRUE(ghost->is_gone());
    // It still updates and draws without a picture.
    ghost->update(0.1f);
    Zest::test::RecordingImage image(400, 300);
    Zest::Graphics g(&image);
    ghost->draw(g);
    // The recording image saw no call of any kind.
    EXPECT_TRUE(image.Calls().empty());
}

TEST_F(GhostTest, TheWaveIsDrawnInStripsOfAtLeastOneRow)
{
    Show();
    auto ghost = MakeGhost();
    // The 16 x 8 picture grows from a smaller size. The 10 s update finishes the growth, so the
    // wave draws at scale 1.
    ghost->set_image(Picture(16, 8), 1.0f, ghost->area());
    ghost->update(10.0f);
    ASSERT_EQ(ghost->scale(), 1.0f);
    ghost->set_wave(true);
    // The skin's segment height of 0 is raised to one row.
    EXPECT_EQ(ghost->segment_height(), 1);
    const auto blits = [&] {
        Zest::test::RecordingImage image(400, 300);
        Zest::Graphics g(&image);
        ghost->draw(g);
        int n = 0;
        for (const Zest::test::ImageCall& call : image.Calls())
            n += call.op >= ImageOp::BlitImage;
        return n;
    };
    // The plain path draws the animation once.
    EXPECT_EQ(blits(), 1);
    // With 3D acceleration on, the wave draws the 8-row picture as eight strips of one row each.
    velko::user_config().set("screen/@acceleration_3d", true);
    EXPECT_EQ(blits(), 8);
}

} } // namespace
