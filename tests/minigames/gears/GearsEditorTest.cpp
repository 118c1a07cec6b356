// The points editor: points removed and made in edit mode only, the ends kept on their points, the
// points file (its text, read back as settings, saved safely and into the program folder's overlay)
// and the tooth outlines.
#include "minigames/gears/Gears.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GoldenPng.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "support/ChildProcess.h"

#include "GearsWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace gears_world;
using gears::Gear;
using gears::Gears;

class GearsEditorTest : public GearsWorld {
protected:
    std::shared_ptr<Gear> Start() { return Game().gears()[0]; }
    std::shared_ptr<Gear> Finish() { return Game().gears()[1]; }

    void Put(Gear& gear, Vector2 at)
    {
        Drag(gear.position(), at);
        Land(gear);
    }

    std::vector<Vector2> Points()
    {
        std::vector<Vector2> points;
        for (std::int32_t i = 0; i < Game().point_count(); ++i)
            points.push_back(Point(i));
        return points;
    }
};

TEST_F(GearsEditorTest, LiftingAGearInEditModeRemovesItsPointAndTheEndsFollowTheirPoints)
{
    // Point 0 takes a gear, 1 is the finish, 2 stays empty, 3 (the last) is the start.
    Node node;
    node.points = R"(point0="300;250" point1="196;100" point2="250;330" point3="100;100")";
    node.start = R"(point="3" gear="0" speed="0")";
    node.finish = R"(point="1" gear="0")";
    Gears& game = Create(node);
    Gear& gear = GearAt(3);
    Put(gear, Point(0));
    ASSERT_EQ(game.point_of(gear), 0);

    game.set_mode(Gears::edit_mode);
    Press(Point(0));
    EXPECT_EQ(gear.state(), Gear::lifting);
    // The start point moved into the gap of point 0, then the empty point 2 went.
    EXPECT_EQ(Points(), (std::vector<Vector2>{{100, 100}, {196, 100}}));
    EXPECT_EQ(game.settings().start_point(), 0u);
    EXPECT_EQ(game.settings().finish_point(), 1u);
    EXPECT_EQ(game.gear_at(0), Start());
    EXPECT_EQ(game.gear_at(1), Finish());
    EXPECT_NE(game.points_text().find(R"(<start point="0" gear="0")"), std::string::npos) << game.points_text();
    EXPECT_NE(game.points_text().find(R"(<finish point="1" gear="0")"), std::string::npos) << game.points_text();

    // The start gear is still driven from its point.
    Press(Point(0));
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_EQ(game.gear_at(0), Start());
}

// The same hands in both modes: a lift off an ordinary point, a drop on empty ground.
TEST_F(GearsEditorTest, EditModeRemovesAndMakesPointsAndPlayModeDoesNeither)
{
    for (const Gears::Mode mode : {Gears::play_mode, Gears::edit_mode}) {
        const bool edit = mode == Gears::edit_mode;
        SCOPED_TRACE(edit ? "edit" : "play");
        Gears& game = Create();
        Gear& gear = GearAt(3);
        Put(gear, Point(1) + Vector2{5.0f, 5.0f});
        game.set_mode(mode);
        EXPECT_EQ(game.mode(), mode);

        Press(Point(1));
        ASSERT_EQ(gear.state(), Gear::lifting);
        EXPECT_EQ(game.point_count(), edit ? 2 : 3);
        MoveTo({300.0f, 300.0f});
        Land(gear);
        ASSERT_EQ(gear.state(), Gear::loose);
        Steps(1);
        const Vector2 dropped = gear.position();

        Release(dropped);
        if (edit) {
            // A point under the gear, which flies there and settles.
            ASSERT_EQ(game.point_count(), 3);
            EXPECT_EQ(Point(2), dropped);
            EXPECT_EQ(game.point_of(gear), 2);
            Land(gear);
            EXPECT_EQ(gear.state(), Gear::attached);
            EXPECT_EQ(gear.position(), dropped);
        } else {
            EXPECT_EQ(game.point_count(), 3);
            EXPECT_EQ(gear.state(), Gear::loose);
            EXPECT_EQ(game.point_of(gear), -1);
        }
        // The ends never move.
        EXPECT_EQ(game.gear_at(static_cast<std::int32_t>(game.settings().start_point())), Start());
        EXPECT_EQ(game.gear_at(static_cast<std::int32_t>(game.settings().finish_point())), Finish());
    }
}

const char* const kPointsFile = R"(<points
  point0 = "512; 383.5"
  point1 = "100.25; -7"
  point2 = "1e-07; 1.23457e+06"
/>

<ends>
  <start point="0" gear="1" speed = "1.5"/>
  <finish point="2" gear="0"/>
</ends>
)";

TEST_F(GearsEditorTest, ThePointsFileIsAFragmentOfTheSettingsThatReadsBack)
{
    Node node;
    node.points = R"(point0="512;383.5" point1="100.25;-7" point2="0.0000001;1234567")";
    node.start = R"(point="0" gear="1" speed="1.5")";
    node.finish = R"(point="2" gear="0")";
    Gears& game = Create(node);
    ASSERT_TRUE(game.save_points("gears_points.xml"));
    EXPECT_EQ(read_file(work_path("gears_points.xml")), kPointsFile);

    Node pasted;
    pasted.fragment = kPointsFile;
    const auto settings = Settings(pasted);
    EXPECT_EQ(settings->points(), (std::vector<Vector2>{{512.0f, 383.5f}, {100.25f, -7.0f}, {1e-7f, 1234570.0f}}));
    EXPECT_EQ(settings->start_point(), 0u);
    EXPECT_EQ(settings->start_gear(), 1u);
    EXPECT_EQ(settings->start_speed(), 1.5f);
    EXPECT_EQ(settings->finish_point(), 2u);
    EXPECT_EQ(settings->finish_gear(), 0u);
}

TEST_F(GearsEditorTest, SavedFromTheProgramFolderThePointsLandInTheOverlayAndTheLogNamesThem)
{
    Gears& game = Create();
    std::filesystem::current_path(at("prog"));
    ASSERT_TRUE(game.save_points("gears_points.xml"));
    const std::string written = at("config/seekscape/gears_points.xml");
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(at("prog/gears_points.xml")));
    const std::string log = log_text();
    EXPECT_NE(log.find("The gears points are saved to '" + written + "'"), std::string::npos) << log;
}

TEST_F(GearsEditorTest, ASaveThatFailsKeepsTheOldFileAndLogsThePath)
{
    // Sixty points make a file of well over 1024 bytes; the log stays below that.
    Node node;
    for (int i = 3; i < 60; ++i)
        node.points += " point" + std::to_string(i) + "=\"" + std::to_string(600 + i * 10) + ";500\"";
    Gears& game = Create(node);
    ASSERT_GT(game.points_text().size(), 1024u);
    const std::string path = work_path("gears_points.xml");
    write_file(path, "old");
    // The log file is opened here, so that the child's lines land in it.
    velko::info_log() << "saving in a child" << std::endl;
    const int outcome = test_support::run_in_child([&game] {
        // Any file past 1024 bytes fails, as on a full disk.
        if (!test_support::limit_file_size(1024))
            return test_support::child_cannot_run;
        return game.save_points("gears_points.xml") ? 1 : 0;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(read_file(path), "old");
    const std::string log = log_text();
    EXPECT_NE(log.find("The gears points are not saved to '" + path + "'"), std::string::npos) << log;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_path("")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.find("gears_points") != std::string::npos; }),
              1)
        << "a temporary file was left";
}

TEST_F(GearsEditorTest, TheOutlineOfAnEightToothKind)
{
    // r = 8 (6 + 6.566371) / 2 pi = 16, R = 22: a 46 x 46 picture.
    Node node;
    node.kinds = {R"(image="eight" n="8" num="1")"};
    Create(node);
    Zest::MemoryImage& outline = GearAt(2).outline_image();
    ASSERT_EQ(outline.GetWidth(), 46);
    ASSERT_EQ(outline.GetHeight(), 46);
    // Made once.
    EXPECT_EQ(&GearAt(2).outline_image(), &outline);
    const std::uint32_t* bits = outline.GetBits();
    const std::vector<std::uint32_t> pixels(bits, bits + 46 * 46);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "gears_outline_8.txt",
                                             pixels, pixels, 46, 46, "gears_outline_8.png"));
}

TEST_F(GearsEditorTest, TheOutlinesAreDrawnOverTheGearsWhileSwitchedOn)
{
    Gears& game = Create();
    const auto white_pixels = [&game] {
        Zest::MemoryImage screen;
        screen.Create(600, 400);
        screen.Clear();
        Zest::Graphics g(&screen);
        game.draw(&g);
        const std::uint32_t* bits = screen.GetBits();
        // Nothing else on the board is near white.
        return std::count_if(bits, bits + 600 * 400, [](std::uint32_t pixel) {
            return (pixel >> 24) == 0xffu && ((pixel >> 16) & 0xffu) >= 0xf0u && ((pixel >> 8) & 0xffu) >= 0xf0u &&
                   (pixel & 0xffu) >= 0xf0u;
        });
    };
    EXPECT_EQ(white_pixels(), 0);
    game.toggle_outline();
    EXPECT_TRUE(game.outline_on());
    EXPECT_GT(white_pixels(), 5 * 40);
    game.toggle_outline();
    EXPECT_EQ(white_pixels(), 0);
}

} } // namespace
