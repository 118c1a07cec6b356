// The walking game as the host runs it: completion on the finish circle, the figures built from the
// paths, play going on while the hero is seen, the developer's modes, the dump "hero.txt", damaged
// data files stopping the set-up, and saves that fail without losing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RecordingImage.h"
#include "WalkWorld.h"
#include "base/Stream.h"
#include "framework/graphics/Graphics.h"
#include "minigames/walk/WalkEditor.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::EnemyPaths;
using walk::Point;
using walk::WalkEnemy;
using walk::WalkEnemyPath;
using walk::WalkHero;

std::string node_with(const std::string& start, const std::string& finish, const std::string& radius)
{
    // Positions are written as "x;y". Only the start, finish and radius vary; both speeds are
    // fixed, the enemy's maximum being 50.
    return "<walk_demo graphics_dir=\"data/walk\">"
           "<hero_speed_params speed_max_abs=\"100\" rotation_speed_abs=\"3.5\"/>"
           "<enemy_speed_params speed_max_abs=\"50\" rotation_speed_abs=\"2\"/>"
           "<hero_start position=\"" +
           start + "\" angle=\"0\"/><hero_finish position=\"" + finish + "\" radius=\"" + radius +
           "\"/></walk_demo>";
}

std::shared_ptr<WalkEnemyPath> path_of(std::vector<Point> points, bool circular = false)
{
    auto path = std::make_shared<WalkEnemyPath>();
    for (const Point& p : points)
        path->points.emplace_back(p);
    path->circular = circular;
    return path;
}

class WalkGameTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        std::filesystem::create_directories(at("prog/data/walk"));
    }

    void TearDown() override
    {
        m_walk.reset();
        WalkTest::TearDown();
    }

    // Each call replaces m_walk with a new game created from the node.
    walk::Walk& make_game(const std::string& node = default_node)
    {
        m_walk = std::make_unique<walk::Walk>();
        m_walk->set_input(&m_input);
        m_walk->create(settings_of(node));
        return *m_walk;
    }

    // Straight into the program folder, as the data lies there.
    void write_paths(const EnemyPaths& paths)
    {
        // The paths are written through the game's own writer into memory, so the file holds
        // exactly the bytes the game writes.
        velko::io::OMemFileStream out;
        walk::write_enemies_file(out, paths);
        write_file(data_file("enemies.dat"), std::string(out.bytes()));
    }

    void write_walls(const std::vector<walk::WallSegment>& walls)
    {
        velko::io::OMemFileStream out;
        walk::write_obstacles_file(out, walls);
        write_file(data_file("obstacles.dat"), std::string(out.bytes()));
    }

    std::unique_ptr<walk::Walk> m_walk;
};

// ---- The loop ------------------------------------------------------------------------------------

TEST_F(WalkGameTest, TheGameIsWonWithTheHeroWithinTheFinishCircleTheRimIncluded)
{
    // The game counts as won when the start lies within the radius of the finish, the rim
    // included. From (100, 200), the finish (140, 200) lies exactly 40 away and wins; (140.01,
    // 200) lies 40.01 away and does not; (110, 210) lies about 14.1 away.
    const struct {
        const char* name;
        std::string finish;
        std::string radius;
        bool complete;
    } cases[] = {
        {"the circle holds the start", "110;210", "40", true},
        {"the start exactly on the rim", "140;200", "40", true},
        {"just outside", "140.01;200", "40", false},
        {"far away", "900;700", "40", false},
    };
    for (const auto& c : cases) {
        walk::Walk& game = make_game(node_with("100;200", c.finish, c.radius));
        // Completion is checked right after create, with no update.
        EXPECT_EQ(game.is_complete(), c.complete) << c.name;
    }
    EXPECT_EQ(log_text().find("EXPECT"), std::string::npos) << log_text();
}

TEST_F(WalkGameTest, TheFiguresAreTheHeroThenAnEnemyPerPathInOrder)
{
    walk::Walk& alone = make_game();
    ASSERT_EQ(alone.persons().size(), 1u);
    EXPECT_NE(alone.hero(), nullptr);
    EXPECT_EQ(alone.hero()->position(), (Point{100, 200}));

    write_paths({path_of({{300, 300}, {400, 300}}), path_of({{50, 50}})});
    walk::Walk& guarded = make_game();
    // The hero comes first, then one enemy per path in the file's order, each starting at its
    // path's first point.
    ASSERT_EQ(guarded.persons().size(), 3u);
    EXPECT_EQ(guarded.hero(), guarded.persons()[0].get());
    const auto* first = dynamic_cast<const WalkEnemy*>(guarded.persons()[1].get());
    const auto* second = dynamic_cast<const WalkEnemy*>(guarded.persons()[2].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->position(), (Point{300, 300}));
    EXPECT_EQ(second->position(), (Point{50, 50}));
    EXPECT_EQ(first->speed().speed_max_abs, 50.0f);

    // Without a hero the game counts as won, and says so.
    guarded.release();
    EXPECT_TRUE(guarded.is_complete());
    EXPECT_EQ(expectations("m->hero()"), 1u);
    EXPECT_EQ(expectations("!persons.empty() && dynamic_cast<WalkHero*>(persons[0].get())"), 1u);
}

TEST_F(WalkGameTest, BeingSeenChangesNothingInPlayAndWasSeenStays)
{
    set_config("debug/@cheating", true);
    // A guard 30 pixels ahead of the start, facing it.
    write_paths({path_of({{130, 200}, {60, 200}})});
    walk::Walk& game = make_game(node_with("100;200", "900;200", "40"));
    Zest::test::RecordingImage target(1024, 768);
    Zest::Graphics g(&target);

    EXPECT_TRUE(game.hero_seen_now());
    game.draw(&g);
    EXPECT_TRUE(walk::was_seen());

    // Seen, the hero still walks off at the held cursor; nothing resets or ends.
    m_cursor = {100, 600};
    game.on_select_press();
    // 40 updates of 33 ms must carry the hero more than 100 pixels down, toward the cursor.
    for (int i = 0; i < 40; ++i)
        game.update(0.033f);
    EXPECT_GT(game.hero()->position().y, 300.0f);
    EXPECT_FALSE(game.is_complete());

    // Out of sight now, the overlay still says it was seen.
    m_cursor = {100, 700};
    // The loop stops as soon as the hero is out of sight, after at most 40 updates.
    for (int i = 0; i < 40 && game.hero_seen_now(); ++i)
        game.update(0.033f);
    ASSERT_FALSE(game.hero_seen_now());
    game.draw(&g);
    EXPECT_TRUE(walk::was_seen());
}

TEST_F(WalkGameTest, EditModeHoldsTheHeroAndPlayRebuildsTheFiguresFromTheEditedPaths)
{
    walk::Walk& game = make_game();
    game.set_mode(walk::Walk::edit);
    m_cursor = {300, 200};
    game.on_select_press();
    // Ten updates of 0.1 s with select held leave the hero at its start while in edit mode.
    for (int i = 0; i < 10; ++i)
        game.update(0.1f);
    EXPECT_EQ(game.hero()->position(), (Point{100, 200}));

    game.editor().paths().push_back(path_of({{500, 500}, {600, 500}}));
    // Editing the list alone does not add a figure; switching to play rebuilds them, with the hero
    // still at its start.
    EXPECT_EQ(game.persons().size(), 1u);
    game.set_mode(walk::Walk::play);
    ASSERT_EQ(game.persons().size(), 2u);
    EXPECT_EQ(game.persons()[1]->position(), (Point{500, 500}));
    EXPECT_EQ(game.hero()->position(), (Point{100, 200}));
}

// ---- hero.txt ------------------------------------------------------------------------------------

TEST_F(WalkGameTest, DecimalsAreWrittenWithEightTruncatedDigits)
{
    // Digits past the eighth are cut, not rounded. The float nearest -0.05 lies slightly beyond it
    // and still prints -0.05000000. 5e-9 prints as all zeros. 0.99999994 keeps its digits instead
    // of becoming 1.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {-0.05f, "-0.05000000"}, {12.0f, "12.00000000"}, {0.0f, "0.00000000"},     {0.5f, "0.50000000"},
        {5e-9f, "0.00000000"},   {-3.25f, "-3.25000000"}, {0.99999994f, "0.99999994"}, {1024.75f, "1024.75000000"},
    };
    for (const auto& c : cases) {
        std::string text;
        walk::write_decimal(text, c.value);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

TEST_F(WalkGameTest, TheHeroFileHoldsThePositionAndAngleAsTheStartIsRead)
{
    walk::Walk& game = make_game(node_with("100.5;200.25", "900;700", "40"));
    // Both saves run; the hero file is written with the paths, as the file's content shows.
    ASSERT_TRUE(game.save_obstacles());
    ASSERT_TRUE(game.save_paths_and_hero());
    // The working folder is the program's: the user's overlay of it holds the file.
    EXPECT_EQ(read_file(at("config/seekscape/hero.txt")),
              "Hero\nposition = \"100.50000000;200.25000000\" angle = \"0.00000000\"\n");
    EXPECT_FALSE(std::filesystem::exists(at("prog/hero.txt")));
}

// ---- Damaged and unwritable files ----------------------------------------------------------------

TEST_F(WalkGameTest, DamagedDataFilesStopTheSetUpNamingTheFile)
{
    write_walls({{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}});
    write_paths({path_of({{10, 20}, {30, 40}}, true), path_of({{50, 60}})});
    const std::string walls = read_file(data_file("obstacles.dat"));
    const std::string paths = read_file(data_file("enemies.dat"));

    struct Damage {
        std::string file;
        std::string bytes;
    };
    std::vector<Damage> damages;
    // The header is 21 bytes: the 17-character stream name and a 4-byte 2. The cuts therefore fall
    // inside the header (5), right after it (21), inside the count (25) and one byte short of the
    // end.
    for (const std::size_t cut : {std::size_t{5}, std::size_t{21}, std::size_t{25}, walls.size() - 1})
        damages.push_back({"obstacles.dat", walls.substr(0, cut)});
    for (const std::size_t cut : {std::size_t{10}, std::size_t{22}, std::size_t{40}, paths.size() / 2, paths.size() - 1})
        damages.push_back({"enemies.dat", paths.substr(0, cut)});
    // The counts after the header and the version byte, their high byte flipped.
    const std::vector<Damage> whole{{"obstacles.dat", walls}, {"enemies.dat", paths}};
    for (const Damage& file : whole) {
        std::string flipped = file.bytes;
        // The count occupies bytes 22 to 25. Flipping byte 25 with 0x7F turns a count of 2 into
        // 0x7F000002, far beyond what either file holds.
        flipped[22 + 3] = static_cast<char>(flipped[22 + 3] ^ 0x7F);
        damages.push_back({file.file, flipped});
    }

    for (const Damage& damage : damages) {
        // Both files are first rewritten whole, so only the file named in the case is damaged.
        write_walls({{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}});
        write_paths({});
        write_file(data_file(damage.file), damage.bytes);
        // The set-up must throw a velko::io::Failure whose text names the damaged file.
        const std::string text = test_support::error_text<velko::io::Failure>([&] { make_game(); });
        EXPECT_NE(text.find("data/walk/" + damage.file), std::string::npos)
            << damage.file << " of " << damage.bytes.size() << " bytes: " << text;
    }
}

TEST_F(WalkGameTest, SavesThatCannotWriteKeepTheMarksAndTheNextFileIsWritten)
{
    walk::Walk& game = make_game();
    game.collisions().add_segment({{1, 2}, {3, 4}});
    game.editor().paths().push_back(path_of({{10, 10}}));
    game.editor().set_closed(true);  // nothing selected: no change
    game.set_mode(walk::Walk::edit);
    game.editor().set_mode(walk::WalkEditor::enemies);
    m_cursor = {10, 10};
    // The release at (10, 10) in paths mode selects the path's only point, so the second
    // set_closed marks a change.
    game.on_select_release();
    game.editor().set_closed(true);
    ASSERT_TRUE(game.editor().paths_changed());

    // Folders where both data files belong.
    std::filesystem::create_directories(data_file("obstacles.dat"));
    std::filesystem::create_directories(data_file("enemies.dat"));
    EXPECT_FALSE(game.save_obstacles());
    EXPECT_FALSE(game.save_paths_and_hero());
    EXPECT_TRUE(game.collisions().changed());
    EXPECT_TRUE(game.editor().paths_changed());
    EXPECT_TRUE(std::filesystem::is_directory(data_file("enemies.dat")));
    // The hero file is still written although the enemy paths failed.
    EXPECT_EQ(read_file(at("config/seekscape/hero.txt")).substr(0, 5), "Hero\n");
    EXPECT_NE(log_text().find("The enemy paths are not saved to 'data/walk/enemies.dat'"), std::string::npos)
        << log_text();

    // Once the folders are gone, both saves succeed and the paths' mark is cleared.
    std::filesystem::remove(data_file("obstacles.dat"));
    std::filesystem::remove(data_file("enemies.dat"));
    EXPECT_TRUE(game.save_obstacles());
    EXPECT_TRUE(game.save_paths_and_hero());
    EXPECT_FALSE(game.editor().paths_changed());
}

TEST_F(WalkGameTest, APathsWriteFailingMidwayKeepsTheOldFile)
{
    write_paths({path_of({{1, 1}})});
    const std::string old_file = read_file(data_file("enemies.dat"));
    walk::Walk& game = make_game();
    velko::info_log() << "saving in a child" << std::endl;
    // Each point takes at least 13 bytes: a zero byte, two floats and a turn count. 2000 points
    // therefore need about 26000 bytes, beyond the 16 KiB limit. The child answers 1 if the save
    // claimed success, 2 if the old file changed, 3 if the hero file is missing, and 0 otherwise.
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(16 * 1024))
            return test_support::child_cannot_run;
        std::vector<Point> points;
        for (int i = 0; i < 2000; ++i)
            points.push_back({float(i), 0});
        game.editor().paths().push_back(path_of(points));
        if (game.save_paths_and_hero())
            return 1;
        if (read_file(data_file("enemies.dat")) != old_file)
            return 2;
        // The hero's file, small, is still written.
        return read_file(at("config/seekscape/hero.txt")).substr(0, 5) == "Hero\n" ? 0 : 3;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The parent checks once more that the old paths file survived the child.
    EXPECT_EQ(read_file(data_file("enemies.dat")), old_file);
}

} } // namespace
