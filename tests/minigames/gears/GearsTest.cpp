// The gears game: the mesh band, which point takes a dropped gear, completion, the chain's ends, the
// gears' flights, lifts, shadows and fading, a gear let go over the board going back to its place, the
// hit test, the column of loose gears and the rotation sound.
#include "minigames/gears/Gears.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"

#include "GearsWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace gears_world;
using gears::Gear;
using gears::Gears;

class GearsTest : public GearsWorld {
protected:
    // The small loose gears of the default board.
    Gear& Small() { return GearAt(3); }
    Gear& OtherSmall() { return GearAt(4); }

    // A 16-bit mono WAVE file of a steady tone.
    static std::string LoudSound()
    {
        const std::string samples(4000, '\x40');
        auto little = [](std::uint32_t value, int bytes) {
            std::string out;
            for (int i = 0; i < bytes; ++i)
                out += static_cast<char>((value >> (8 * i)) & 0xffu);
            return out;
        };
        const std::string format = "fmt " + little(16, 4) + little(1, 2) + little(1, 2) + little(22050, 4) +
                                   little(44100, 4) + little(2, 2) + little(16, 2);
        const std::string data = "data" + little(static_cast<std::uint32_t>(samples.size()), 4) + samples;
        return "RIFF" + little(static_cast<std::uint32_t>(4 + format.size() + data.size()), 4) + "WAVE" + format + data;
    }
};

// ---- Meshing and attaching -------------------------------------------------------------------------

TEST_F(GearsTest, TheMeshBandRunsFromTheTipsTouchingToOneToothDeepInclusive)
{
    Gears& game = Create();
    const gears::GearsSettings& s = game.settings();
    for (const auto& [a, b] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
        const float nearest = s.pitch_radius(a) + s.pitch_radius(b) + s.tooth_h();
        const float farthest = s.outer_radius(a) + s.outer_radius(b);
        const Vector2 origin{10.0f, 20.0f};
        const auto at = [&origin](float distance) { return Vector2{origin.x + distance, origin.y}; };
        EXPECT_FALSE(game.mesh(a, b, origin, at(nearest - 0.01f)));
        EXPECT_TRUE(game.mesh(a, b, origin, at(nearest)));
        EXPECT_TRUE(game.mesh(a, b, origin, at((nearest + farthest) * 0.5f)));
        EXPECT_TRUE(game.mesh(a, b, origin, at(farthest)));
        EXPECT_FALSE(game.mesh(a, b, origin, at(farthest + 0.01f)));
        // Either way round, in any direction.
        EXPECT_TRUE(game.mesh(b, a, at(farthest), origin));
        EXPECT_TRUE(game.mesh(a, b, origin, Vector2{origin.x, origin.y - nearest}));
    }
}

TEST_F(GearsTest, ADropBetweenTwoAcceptingPointsGoesToTheLowerIndex)
{
    // Points 2 and 3 lie 30 pixels either side of the drop; the shadow falls nearer the right one.
    for (const bool lower_on_the_left : {true, false}) {
        SCOPED_TRACE(lower_on_the_left ? "lower index on the left" : "lower index on the right");
        Node node;
        node.points = lower_on_the_left ? R"(point0="100;100" point1="196;100" point2="270;250" point3="330;250")"
                                        : R"(point0="100;100" point1="196;100" point2="330;250" point3="270;250")";
        node.finish = R"(point="1" gear="0")";
        Gears& game = Create(node);
        Drag(Small().position(), {300.0f, 250.0f});
        EXPECT_EQ(game.point_of(Small()), 2);
        EXPECT_EQ(Small().state(), Gear::flying);
    }
}

// Where the small gear (outer radius 26) is dropped on point 2 at (300, 250) with one more point.
struct CrowdCase {
    std::string name;
    std::string points;
    std::int32_t expected;
};

TEST_F(GearsTest, APointUnderTheGearsTipsOrANeighbourTooCloseRefusesTheGear)
{
    const std::vector<CrowdCase> cases = {
        // Point 3 is free, but the gear would cover it.
        {"a free point under the tips", R"(point0="100;100" point1="196;100" point2="300;250" point3="320;250")", -1},
        {"a free point just outside the tips", R"(point0="100;100" point1="196;100" point2="300;250" point3="327;250")", 2},
        // 40 pixels from the start gear: nearer than the two pitch circles and a tooth (46).
        {"a gear nearer than meshing", R"(point0="100;100" point1="196;100" point2="140;100")", -1},
        {"a gear just at meshing", R"(point0="100;100" point1="196;100" point2="146;100")", 2},
    };
    for (const CrowdCase& test : cases) {
        SCOPED_TRACE(test.name);
        Node node;
        node.points = test.points;
        node.finish = R"(point="1" gear="0")";
        Gears& game = Create(node);
        const Vector2 target = Point(2);
        Drag(Small().position(), target);
        EXPECT_EQ(game.point_of(Small()), test.expected);
        EXPECT_EQ(Small().state(), test.expected < 0 ? Gear::loose : Gear::flying);
        EXPECT_EQ(Sounds("element_release_free"), test.expected < 0 ? 1 : 0);
        m_sounds->names.clear();
    }
}

TEST_F(GearsTest, AGearThatWouldMeshWithTwoJoinedGearsIsRefused)
{
    // Start, point 2 and point 3 stand 48 pixels apart, a triangle: a gear on point 2 is joined to the
    // start gear, so one on point 3 would close a ring. (Point 3 lies below, where the loose shadow's
    // offset does not bring point 2 within reach.)
    Node node;
    node.points = R"(point0="100;100" point1="500;300" point2="148;100" point3="124;141.5692")";
    node.finish = R"(point="1" gear="0")";
    for (const bool second_gear_first : {false, true}) {
        SCOPED_TRACE(second_gear_first ? "point 2 taken first" : "point 3 alone");
        Gears& game = Create(node);
        if (second_gear_first) {
            Drag(OtherSmall().position(), Point(2));
            Land(OtherSmall());
            ASSERT_EQ(game.point_of(OtherSmall()), 2);
            ASSERT_TRUE(game.connected(0, 2, false));
        }
        Drag(Small().position(), Point(3));
        EXPECT_EQ(game.point_of(Small()), second_gear_first ? -1 : 3);
    }
}

TEST_F(GearsTest, StartOnTheFinishPointIsCompleteAtOnce)
{
    Node node;
    node.finish = R"(point="0" gear="1")";
    EXPECT_TRUE(Create(node).is_complete());
}

TEST_F(GearsTest, TheChainIsCompleteAsSoonAsTheClosingGearIsDropped)
{
    Gears& game = Create();
    EXPECT_FALSE(game.is_complete());
    EXPECT_EQ(m_events, 0);
    Drag(Small().position(), Point(1));
    // Still in the air.
    EXPECT_EQ(Small().state(), Gear::flying);
    EXPECT_LT(Small().progress(), 1.0f);
    EXPECT_TRUE(game.is_complete());
    // The host hears of the attachment once.
    EXPECT_EQ(m_events, 1);
    EXPECT_EQ(Sounds("element_release_attaching"), 1);
}

TEST_F(GearsTest, CatchingTheStartOrFinishGearOnlyPlaysItsSound)
{
    for (const std::int32_t end : {0, 2}) {
        SCOPED_TRACE("point " + std::to_string(end));
        Gears& game = Create();
        m_sounds->names.clear();
        const std::shared_ptr<Gear> gear = game.gear_at(end);
        ASSERT_TRUE(gear);
        Press(Point(end));
        EXPECT_EQ(Sounds("element_catch_attached"), 1);
        EXPECT_EQ(Sounds("element_catch_free"), 0);
        MoveTo({300.0f, 300.0f});
        Steps(10);
        Release({300.0f, 300.0f});
        EXPECT_EQ(gear->state(), Gear::attached);
        EXPECT_FALSE(gear->caught());
        EXPECT_EQ(gear->position(), Point(end));
        EXPECT_EQ(game.gear_at(end), gear);
        EXPECT_EQ(m_sounds->names.size(), 1u);
    }
}

// ---- Flights, lifts, shadows and fading ---------------------------------------------------------------

// Flight values: initial speed, speed limit, acceleration, braking.
struct FlightCase {
    std::string name;
    std::string attach;
};

TEST_F(GearsTest, AFlightEndsAtItsPointAttachedAndOpaqueWithoutEverTurningBack)
{
    const std::vector<FlightCase> cases = {
        {"the demo's", R"(distance="40" initial_speed="1.5" speed_max="4" acceleration="6" back_acceleration="8")"},
        {"slow start", R"(distance="40" initial_speed="0.1" speed_max="2" acceleration="3" back_acceleration="3")"},
        // The brake takes more speed in one step than there is: the gear stops short and creeps on.
        {"strong brake", R"(distance="40" initial_speed="0.1" speed_max="4" acceleration="1" back_acceleration="100")"},
        {"fast start, gentle brake", R"(distance="40" initial_speed="9" speed_max="9" acceleration="1" back_acceleration="1")"},
    };
    for (const FlightCase& test : cases) {
        SCOPED_TRACE(test.name);
        Node node;
        node.attach = test.attach;
        Gears& game = Create(node);
        Drag(Small().position(), Point(1) + Vector2{20.0f, 15.0f});
        ASSERT_EQ(Small().state(), Gear::flying);
        float last = 0.0f;
        int steps = 0;
        while (Small().state() == Gear::flying && steps < 3000) {
            game.update(1.0f / 30.0f);
            ++steps;
            EXPECT_GE(Small().progress(), last) << "step " << steps;
            EXPECT_GE(Small().speed(), 0.0f) << "step " << steps;
            last = Small().progress();
        }
        EXPECT_EQ(Small().state(), Gear::attached);
        EXPECT_EQ(Small().progress(), 1.0f);
        EXPECT_EQ(Small().position(), Point(1));
        EXPECT_EQ(Small().alpha(), 255.0f);
    }
}

TEST_F(GearsTest, AGearReleasedWhileLiftingEndsItsLiftLooseOrBackInTheColumnWhenThatIsOverTheBoard)
{
    // Point 3 stands apart; point 1 between the chain's ends, whose gears its gear meshes with.
    struct Case {
        const char* what;
        std::int32_t point;
        Vector2 rest;
    };
    const Case cases[] = {{"apart", 3, {300.0f - 6.0f, 300.0f - 8.0f}}, {"between the ends", 1, {450.0f, 210.0f}}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Node node;
        node.points = R"(point0="100;100" point1="148;100" point2="196;100" point3="300;300")";
        Gears& game = Create(node);
        Drag(Small().position(), Point(test.point));
        Land(Small());
        ASSERT_EQ(Small().state(), Gear::attached);
        ASSERT_EQ(game.point_of(Small()), test.point);
        m_sounds->names.clear();

        Press(Point(test.point));
        EXPECT_EQ(Small().state(), Gear::lifting);
        EXPECT_TRUE(Small().caught());
        EXPECT_TRUE(game.is_free(test.point));
        EXPECT_EQ(Sounds("element_catch_attached"), 1);
        Release(Point(test.point));
        EXPECT_FALSE(Small().caught());
        EXPECT_EQ(Small().state(), Gear::lifting);
        EXPECT_EQ(Sounds("element_release_free"), 1);

        // The lift rises by the loose shadow's offset and ends there, loose; where that lies over the
        // chain's gears the gear goes back to its place in the column.
        Land(Small());
        EXPECT_EQ(Small().state(), Gear::loose);
        EXPECT_FALSE(Small().caught());
        EXPECT_EQ(Small().position(), test.rest);
        EXPECT_FALSE(game.overlaps_board(Small(), Small().position()));
        EXPECT_EQ(game.point_of(Small()), -1);
        EXPECT_FALSE(game.is_complete());
    }
}

TEST_F(GearsTest, AGearLetGoOverTheBoardWhereNoPointTakesItGoesBackToItsPlace)
{
    // The start gear at (100, 100), the finish gear at (196, 100), both of outer radius 26 like the
    // small gear: nearer than 52 their tips' circles overlap.
    struct Case {
        const char* what;
        Vector2 at;
        bool back;
    };
    const Case cases[] = {
        {"over the start gear", {100.0f, 140.0f}, true},
        {"over the finish gear", {196.0f, 60.0f}, true},
        {"its tips over the start gear's", {100.0f, 151.0f}, true},
        {"beside the start gear", {100.0f, 153.0f}, false},
        {"on clear ground", {300.0f, 300.0f}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Gears& game = Create();
        const Vector2 caught_at = Small().position();
        ASSERT_EQ(caught_at, (Vector2{450.0f, 210.0f}));
        Drag(caught_at, test.at);
        ASSERT_EQ(game.attach_point(Small()), -1);
        EXPECT_EQ(Small().state(), Gear::loose);
        EXPECT_FALSE(Small().caught());
        EXPECT_EQ(Small().position(), test.back ? caught_at : test.at);
        EXPECT_FALSE(game.overlaps_board(Small(), Small().position()));

        // Caught again where it lies and let go over the start gear: back there.
        if (!test.back) {
            Drag(test.at, {100.0f, 140.0f});
            EXPECT_EQ(Small().position(), test.at);
        }
    }
}

TEST_F(GearsTest, AGearDraggedOffItsPointAndLetGoOverTheBoardGoesBackToTheColumn)
{
    Gears& game = Create();
    Drag(Small().position(), Point(1));
    Land(Small());
    ASSERT_EQ(Small().state(), Gear::attached);

    // Lifted, carried while the lift ends, let go over the finish gear.
    Press(Point(1));
    MoveTo({196.0f, 60.0f});
    Land(Small());
    ASSERT_EQ(Small().state(), Gear::loose);
    ASSERT_TRUE(Small().caught());
    Release({196.0f, 60.0f});
    EXPECT_EQ(Small().position(), (Vector2{450.0f, 210.0f}));
    EXPECT_FALSE(game.overlaps_board(Small(), Small().position()));
    EXPECT_TRUE(game.is_free(1));
}

TEST_F(GearsTest, TheShadowAndTheAlphaFollowTheState)
{
    Gears& game = Create();
    const Vector2 free{6.0f, 8.0f};
    const Vector2 on_axis{2.0f, 3.0f};
    const float low = 120.0f;
    const auto expect_near = [](Vector2 actual, Vector2 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    };
    Gear& gear = Small();
    expect_near(gear.shadow_position(), gear.position() + free);

    Drag(gear.position(), Point(1) + Vector2{-12.0f, 20.0f});
    while (gear.state() == Gear::flying) {
        const float t = gear.progress();
        const Vector2 at = gear.position();
        expect_near(gear.shadow_position(), {at.x + free.x + t * (on_axis.x - free.x), at.y + free.y + t * (on_axis.y - free.y)});
        game.update(1.0f / 30.0f);
        if (gear.state() == Gear::flying) {
            EXPECT_NEAR(gear.alpha(), low + (255.0f - low) * gear.progress(), 1e-3f);
        }
    }
    expect_near(gear.shadow_position(), Point(1) + on_axis);

    Press(Point(1));
    Steps(1);
    ASSERT_EQ(gear.state(), Gear::lifting);
    const float t = gear.progress();
    const Vector2 at = gear.position();
    expect_near(gear.shadow_position(), {at.x + on_axis.x + t * (free.x - on_axis.x), at.y + on_axis.y + t * (free.y - on_axis.y)});
    EXPECT_NEAR(gear.alpha(), low + (1.0f - t) * (255.0f - low), 1e-3f);
}

TEST_F(GearsTest, ALooseGearFadesAsItsCentreNearsAFreePoint)
{
    // alpha = m + s (255 - m) / R within the outer radius R (26) of the nearest free point.
    struct Case {
        float distance;
        float alpha;
    };
    const Case cases[] = {{0.0f, 120.0f}, {13.0f, 120.0f + 13.0f * 135.0f / 26.0f}, {25.0f, 120.0f + 25.0f * 135.0f / 26.0f},
                          {26.0f, 255.0f}, {60.0f, 255.0f}};
    Gears& game = Create();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.distance);
        Small().move_to(Point(1) + Vector2{0.0f, test.distance});
        game.update(0.0f);
        EXPECT_NEAR(Small().alpha(), test.alpha, 1e-3f);
    }
    // No free point left: opaque anywhere.
    Drag(OtherSmall().position(), Point(1));
    Small().move_to(Point(1) + Vector2{0.0f, 1.0f});
    game.update(0.0f);
    EXPECT_EQ(Small().alpha(), 255.0f);
}

// ---- Hits ---------------------------------------------------------------------------------------------

TEST_F(GearsTest, WithoutAPictureTheHitIsThePitchCircle)
{
    Create();
    const Vector2 centre = Small().position();
    // r = 20.
    EXPECT_TRUE(Small().hit(centre));
    EXPECT_TRUE(Small().hit(centre + Vector2{19.99f, 0.0f}));
    EXPECT_TRUE(Small().hit(centre + Vector2{0.0f, -12.0f}));
    EXPECT_FALSE(Small().hit(centre + Vector2{20.01f, 0.0f}));
    EXPECT_FALSE(Small().hit(centre + Vector2{-15.0f, 15.0f}));
}

TEST_F(GearsTest, WithAPictureTheHitNeedsAlpha250WhereTheTurnedPointFalls)
{
    // 20 x 20: the left half alpha 250, the right half 249.
    {
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(20, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                picture.GetBits()[y * 20 + x] = x < 10 ? 0xfa808080u : 0xf9808080u;
        std::filesystem::create_directories(work_path("data/gears"));
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/gears/disc.png"), &picture));
    }
    Node node;
    node.kinds = {R"(image="disc" n="10" num="1")"};
    Create(node);
    Gear& gear = GearAt(2);
    ASSERT_NE(gear.image(), nullptr);
    const Vector2 centre = gear.position();
    struct Case {
        std::string name;
        float angle;
        Vector2 offset;
        bool hit;
    };
    const Case cases[] = {
        {"opaque enough", 0.0f, {-5.0f, 0.0f}, true},
        {"alpha 249", 0.0f, {5.0f, 0.0f}, false},
        {"the first column", 0.0f, {-9.5f, 3.0f}, true},
        {"left of the picture", 0.0f, {-11.5f, 0.0f}, false},
        {"above the picture", 0.0f, {-5.0f, -11.5f}, false},
        {"right of the picture", 0.0f, {10.5f, 0.0f}, false},
        {"below the picture", 0.0f, {-5.0f, 10.5f}, false},
        // Turned half round, the opaque half is on the right.
        {"turned: right", 3.14159265f, {5.0f, 0.0f}, true},
        {"turned: left", 3.14159265f, {-5.0f, 0.0f}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        gear.set_angle(test.angle);
        EXPECT_EQ(gear.hit(centre + test.offset), test.hit);
    }
}

// ---- The column of loose gears ----------------------------------------------------------------------

struct ColumnCase {
    std::string name;
    std::vector<std::string> kinds;
    // Loose gears top down: kind and centre height (x is the field's middle, 450).
    std::vector<std::pair<std::int32_t, float>> expected;
};

TEST_F(GearsTest, LooseGearsStandInAColumnLargestFirst)
{
    // The field runs from y 20 to 380; small gears have R 26, big ones R 46.
    const std::vector<ColumnCase> cases = {
        {"a single gear", {R"(image="a" n="10" num="1")", R"(image="b" n="20" num="0")"}, {{0, 20.0f + 26.0f}}},
        {"largest first, spread to the bottom",
         {R"(image="a" n="10" num="2")", R"(image="b" n="20" num="1")"},
         {{1, 66.0f}, {0, 210.0f}, {0, 354.0f}}},
        {"equal radii: the higher index first",
         {R"(image="a" n="10" num="1")", R"(image="b" n="10" num="1")"},
         {{1, 46.0f}, {0, 354.0f}}},
        {"no loose gears", {R"(image="a" n="10" num="0")"}, {}},
    };
    for (const ColumnCase& test : cases) {
        SCOPED_TRACE(test.name);
        Node node;
        node.kinds = test.kinds;
        Gears& game = Create(node);
        ASSERT_EQ(game.gears().size(), 2 + test.expected.size());
        for (std::size_t i = 0; i < test.expected.size(); ++i) {
            const Gear& gear = *game.gears()[2 + i];
            EXPECT_EQ(gear.kind(), test.expected[i].first) << i;
            EXPECT_NEAR(gear.position().x, 450.0f, 1e-4f) << i;
            EXPECT_NEAR(gear.position().y, test.expected[i].second, 1e-3f) << i;
            EXPECT_EQ(gear.state(), Gear::loose);
        }
        // The ends sit on their points.
        EXPECT_EQ(game.gear_at(0), game.gears()[0]);
        EXPECT_EQ(game.gear_at(2), game.gears()[1]);
        EXPECT_EQ(game.gears()[0]->state(), Gear::attached);
    }
}

// ---- Pictures and sounds -------------------------------------------------------------------------------

TEST_F(GearsTest, AMissingAxisPictureIsAnErrorNamingIt)
{
    for (const auto& [present, missing] : {std::pair{"axis_busy", "axis"}, std::pair{"axis", "axis_busy"}}) {
        SCOPED_TRACE(missing);
        // A folder of its own: the skin remembers the pictures it could not find.
        const std::string folder = std::string("data/without_") + missing;
        WritePicture(folder + "/" + present + ".png", 9, 9, 0xff404040u);
        Node node;
        node.images_dir = "gears_images_dir=\"" + folder + "\"";
        try {
            Create(node);
            ADD_FAILURE() << "made without " << missing;
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find("Could not load image: " + folder + "/" + missing),
                      std::string::npos)
                << failure.what();
        }
    }
}

TEST_F(GearsTest, WithoutAShadowPictureTheShadowIsABlackDiscOfAlpha150)
{
    Create();
    auto* shadow = dynamic_cast<Zest::MemoryImage*>(Small().shadow_image());
    ASSERT_NE(shadow, nullptr);
    // R = 26: side 2 * 26 + 2.
    ASSERT_EQ(shadow->GetWidth(), 54);
    ASSERT_EQ(shadow->GetHeight(), 54);
    const std::uint32_t* bits = shadow->GetBits();
    const float radius = Game().settings().outer_radius(0);
    for (int y = 0; y < 54; ++y) {
        for (int x = 0; x < 54; ++x) {
            const float dx = 27.0f - static_cast<float>(x);
            const float dy = 27.0f - static_cast<float>(y);
            ASSERT_EQ(bits[y * 54 + x], dx * dx + dy * dy <= radius * radius ? 0x96000000u : 0u) << x << ", " << y;
        }
    }
}

TEST_F(GearsTest, TheRotationSoundLoopsWhileTheGameLives)
{
    std::filesystem::create_directories(work_path("data/sound/game/gears"));
    write_file(work_path("data/sound/game/gears/gears_rotation.wav"), LoudSound());
    const auto silent = [this] {
        const auto frames = m_audio->device()->pull(8192);
        return std::all_of(frames.begin(), frames.end(), [](std::int16_t s) { return s == 0; });
    };
    EXPECT_EQ(gears::Gears().rotation_sound(), -1);
    Create();
    EXPECT_GT(Game().rotation_sound(), 0);
    EXPECT_EQ(Sounds("gears_rotation"), 1);
    // Looped: still sounding after several times its length.
    EXPECT_FALSE(silent());
    EXPECT_FALSE(silent());
    m_game.reset();
    EXPECT_TRUE(silent());
}

} } // namespace
