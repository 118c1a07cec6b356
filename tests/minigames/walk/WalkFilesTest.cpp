// The walking game's two data files: the walls of "obstacles.dat" and the enemy paths of
// "enemies.dat", byte for byte, read back, damaged, and the walls saved safely into the data folder
// they were read from.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WalkWorld.h"
#include "base/FileBuf.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"
#include "support/StoredBytes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using test_support::f32;
using test_support::str;
using test_support::u32;
using test_support::u8;
using walk::EnemyPaths;
using walk::PathPoint;
using walk::Rotation;
using walk::WallSegment;
using walk::WalkEnemyPath;

// Every file starts with the stream's name and a 32-bit 2; the expected bytes below are built on
// it.
const std::string header = std::string("velko::io::Stream") + u32(2);
// The class name is written before the first path record, as a string.
const std::string path_class = "class velko::walk::WalkEnemyPath";

// The floats are concatenated in their 4-byte encodings, in order.
std::string floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (const float value : values)
        bytes += f32(value);
    return bytes;
}

// An object record's data behind its size.
std::string sized(const std::string& data)
{
    // A record's size comes first as a 32-bit count, so a 3-byte record becomes u32(3) and then
    // its 3 bytes.
    return u32(static_cast<std::uint32_t>(data.size())) + data;
}

std::shared_ptr<WalkEnemyPath> make_path(std::vector<PathPoint> points, bool circular)
{
    auto path = std::make_shared<WalkEnemyPath>();
    path->points = std::move(points);
    path->circular = circular;
    return path;
}

PathPoint point(float x, float y, std::vector<Rotation> rotations = {})
{
    PathPoint made({x, y});
    made.rotations = std::move(rotations);
    return made;
}

// A patrol of two points, the first with two turns, walked round.
std::shared_ptr<WalkEnemyPath> patrol()
{
    return make_path({point(10, 20, {{1.5f, 0.5f}, {-3.0f, 2.0f}}), point(-4.25f, 8)}, true);
}

// The record is laid out as version 2, point count 2, and then per point a zero byte, x and y, and
// a turn count, each turn being a zero byte and two floats. The last byte is 1 because patrol() is
// circular. The first point is (10, 20) with 2 turns; the second is (-4.25, 8) with none.
const std::string patrol_record = u8(2) + u32(2) +                                                      //
                                  u8(0) + floats({10, 20}) + u32(2) +                                 //
                                  u8(0) + floats({1.5f, 0.5f}) + u8(0) + floats({-3.0f, 2.0f}) +      //
                                  u8(0) + floats({-4.25f, 8}) + u32(0) +                              //
                                  u8(1);

// One point without turns, walked forth and back.
const std::string post_record = u8(2) + u32(1) + u8(0) + floats({5, 6}) + u32(0) + u8(0);

// Paths are read the way the game reads them, from a file stream.
void read_enemies(const std::string& file, EnemyPaths& paths)
{
    velko::io::IFStream in(file);
    walk::read_enemies_file(in, paths);
}

class WalkFilesTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        std::filesystem::create_directories(at("prog/data/walk"));
    }
};

// ---- obstacles.dat -------------------------------------------------------------------------------

TEST_F(WalkFilesTest, WallsAreWrittenByteForByteAndReadBack)
{
    // The game is created over an empty data folder, so the walls start empty.
    create_game();
    walk::Collisions& walls = m_game.collisions();
    walls.add_segment({{1.5f, 2}, {3, -4}});
    walls.add_segment({{100, 0}, {100, 250.25f}});
    // Adding marks the walls changed; a successful save clears the mark.
    EXPECT_TRUE(walls.changed());
    ASSERT_TRUE(walls.save());
    EXPECT_FALSE(walls.changed());
    // After the header come a zero byte and the count 2, and then each wall as four floats: start
    // x, start y, end x, end y.
    EXPECT_EQ(read_file(data_file("obstacles.dat")),
              header + u8(0) + u32(2) + floats({1.5f, 2, 3, -4}) + floats({100, 0, 100, 250.25f}));

    // A second game loading the same file gets equal walls, unmarked, so the file round-trips.
    TestWalk other;
    other.create(settings_of(default_node));
    EXPECT_EQ(other.collisions().segments(), walls.segments());
    EXPECT_FALSE(other.collisions().changed());
}

TEST_F(WalkFilesTest, AnEscapedWallCountAndAnEmptyFileRead)
{
    // 0xFFFFFFFE announces the real count.
    std::string walls;
    for (int i = 0; i < 5; ++i)
        walls += floats({float(i), 0, float(i), 10});
    // The escape value takes the count's place, and the true count 5 follows it.
    write_file(data_file("obstacles.dat"), header + u8(0) + u32(0xFFFFFFFEu) + u32(5) + walls);
    create_game();
    ASSERT_EQ(m_game.collisions().segments().size(), 5u);
    EXPECT_EQ(m_game.collisions().segments()[4], (WallSegment{{4, 0}, {4, 10}}));

    // No walls: the list empties and the walls count as saved.
    m_game.collisions().add_segment({{0, 0}, {1, 1}});
    // A count of zero with nothing after it is a valid, empty file.
    write_file(data_file("obstacles.dat"), header + u8(0) + u32(0));
    m_game.collisions().load();
    EXPECT_TRUE(m_game.collisions().segments().empty());
    EXPECT_FALSE(m_game.collisions().changed());

    // Without the file nothing changes.
    m_game.collisions().add_segment({{0, 0}, {1, 1}});
    // With the file gone, load keeps both the walls and their changed mark.
    std::filesystem::remove(data_file("obstacles.dat"));
    m_game.collisions().load();
    EXPECT_EQ(m_game.collisions().segments().size(), 1u);
    EXPECT_TRUE(m_game.collisions().changed());
}

TEST_F(WalkFilesTest, DamagedWallFilesFailNamingTheFileAndKeepTheWalls)
{
    const std::string one_wall = floats({1, 2, 3, 4});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in a wall", header + u8(0) + u32(2) + one_wall + floats({5, 6})},
        {"count the file cannot hold", header + u8(0) + u32(0x7FFFFFFFu) + one_wall},
        {"no count", header + u8(0)},
        {"no header", "obst"},
    };
    // The cases are: a second wall cut after two floats, a count far beyond the bytes present, a
    // header with no count, and four bytes that are no header.
    create_game();
    m_game.collisions().add_segment({{7, 7}, {8, 8}});
    // Each damaged file throws a velko::io::Failure whose text names the file; the wall added
    // before keeps both the list and its changed mark.
    for (const auto& c : cases) {
        write_file(data_file("obstacles.dat"), c.bytes);
        const std::string text =
            test_support::error_text<velko::io::Failure>([&] { m_game.collisions().load(); });
        EXPECT_NE(text.find("data/walk/obstacles.dat"), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(m_game.collisions().segments(), (std::vector<WallSegment>{{{7, 7}, {8, 8}}})) << c.name;
        EXPECT_TRUE(m_game.collisions().changed()) << c.name;
    }
}

TEST_F(WalkFilesTest, SavingGoesIntoTheFileTheReadFoundInTheDataFolder)
{
    // The folder and file in other letter case, in the program folder; the overlay has none.
    std::filesystem::create_directories(at("prog/Data/Walk"));
    // Removing prog/data leaves only the folder in the other letter case for the read to find.
    std::filesystem::remove_all(at("prog/data"));
    const std::string found = at("prog/Data/Walk/Obstacles.dat");
    write_file(found, header + u8(0) + u32(1) + floats({1, 2, 3, 4}));
    create_game();
    ASSERT_EQ(m_game.collisions().segments().size(), 1u);
    m_game.collisions().add_segment({{5, 6}, {7, 8}});
    ASSERT_TRUE(m_game.collisions().save());

    EXPECT_EQ(read_file(found), header + u8(0) + u32(2) + floats({1, 2, 3, 4}) + floats({5, 6, 7, 8}));
    std::vector<std::string> files;
    // The whole tree is searched; "bstacles" matches the file name whichever case its first letter
    // has.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        if (entry.is_regular_file() && entry.path().filename().string().find("bstacles") != std::string::npos)
            files.push_back(entry.path().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{found});
}

TEST_F(WalkFilesTest, AWriteFailingMidwayKeepsTheOldFileAndTheWallsUnsaved)
{
    const std::string old_file = header + u8(0) + u32(1) + floats({1, 2, 3, 4});
    write_file(data_file("obstacles.dat"), old_file);
    create_game();
    // The log file is opened here, so that the child's lines land in it.
    velko::info_log() << "saving in a child" << std::endl;
    // The child writes under a 16 KiB limit on file size. 2000 walls of 16 bytes each make 32000
    // bytes, so the write fails midway. The child answers 1 if the save claimed success, 2 if the
    // mark was cleared, 3 if the old file changed, and 0 if all held.
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(16 * 1024))
            return test_support::child_cannot_run;
        walk::Collisions& walls = m_game.collisions();
        for (int i = 0; i < 2000; ++i)
            walls.add_segment({{float(i), 0}, {float(i), 10}});
        if (walls.save())
            return 1;
        if (!walls.changed())
            return 2;
        return read_file(data_file("obstacles.dat")) == old_file ? 0 : 3;
    });
    // Where no size limit can be set, the child reports that and the test is skipped rather than
    // failed.
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The parent reads the file again after the child is gone.
    EXPECT_EQ(read_file(data_file("obstacles.dat")), old_file);
    // The log line names the file that was not saved.
    EXPECT_NE(log_text().find("The walls are not saved to 'data/walk/obstacles.dat'"), std::string::npos)
        << log_text();
}

// ---- enemies.dat ---------------------------------------------------------------------------------

TEST_F(WalkFilesTest, PathsAreWrittenByteForByteWithASharedPathOnce)
{
    const auto shared = patrol();
    const auto post = make_path({point(5, 6)}, false);
    // The file goes to the work folder, outside the game's data folder.
    const std::string file = work_path("enemies.dat");
    {
        velko::io::OFStream out(file);
        walk::write_enemies_file(out, {shared, post, shared});
        // The stream is closed before the file is read, so every byte is on disk.
        out.close();
    }
    // patrol_record appears only once, although the list names the shared path twice.
    EXPECT_EQ(read_file(file), header + u8(0) + u32(3) +                                              //
                                   u32(2) + u32(0) + str(path_class) + sized(patrol_record) +         //
                                   u32(3) + u32(0) + str("long") + u32(4) + u32(0) +                  //
                                   u32(4) + u32(1) + sized(post_record) + u32(5) + u32(2) + u32(4) + u32(0) +
                                   u32(2) + u32(3));

    EnemyPaths paths;
    read_enemies(file, paths);
    ASSERT_EQ(paths.size(), 3u);
    // Reading keeps the sharing: the first and third entries are the same object, and the second
    // is another.
    EXPECT_EQ(paths[0], paths[2]);
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(paths[0]->points, shared->points);
    EXPECT_TRUE(paths[0]->circular);
    EXPECT_EQ(paths[1]->points, post->points);
    EXPECT_FALSE(paths[1]->circular);
}

// A file of one path record with the bytes given.
std::string one_path_file(const std::string& record)
{
    // The bytes around the record are the same as in the written file above, for a list of one
    // path.
    return header + u8(0) + u32(1) + u32(2) + u32(0) + str(path_class) + sized(record) + u32(3) + u32(0) +
           str("long") + u32(4) + u32(0);
}

TEST_F(WalkFilesTest, PathRecordsOfOtherVersionsAndEscapedCounts)
{
    // Windows-1251 in the program, written to the log as UTF-8.
    const std::string old_text = "Не загрузился WalkEnemyPath из-за старой версии";
    const struct {
        const char* name;
        std::string record;
        std::vector<PathPoint> points;
        bool circular;
        std::size_t old_version_lines;
    } cases[] = {
        {"version 3 reads as 2", u8(3) + post_record.substr(1), {point(5, 6)}, false, 0},
        {"escaped counts", u8(2) + u32(0xFFFFFFFEu) + u32(1) + u8(0) + floats({1, 2}) + u32(0xFFFFFFFEu) + u32(1) +
                               u8(0) + floats({0.5f, 0.25f}) + u8(1),
         {point(1, 2, {{0.5f, 0.25f}})}, true, 0},
        // The version byte alone: the rest of an old record is never read.
        {"version 1", u8(1), {}, false, 1},
    };
    // Old-version lines are counted before and after, so only those logged by this read count.
    for (const auto& c : cases) {
        write_file(data_file("enemies.dat"), one_path_file(c.record));
        const std::size_t before = expectations(old_text);
        // The cases: version 3 reads like 2; the 0xFFFFFFFE escape works for both point and turn
        // counts; a version-1 record logs the old-version line once and gives an empty, open path.
        EnemyPaths paths;
        read_enemies(data_file("enemies.dat"), paths);
        ASSERT_EQ(paths.size(), 1u) << c.name;
        EXPECT_EQ(paths[0]->points, c.points) << c.name;
        EXPECT_EQ(paths[0]->circular, c.circular) << c.name;
        EXPECT_EQ(expectations(old_text) - before, c.old_version_lines) << c.name;
    }
}

TEST_F(WalkFilesTest, DamagedPathFilesFailNamingTheFileWithoutLargeRoom)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in a path", one_path_file(patrol_record).substr(0, header.size() + 60)},
        {"point count the file cannot hold", one_path_file(u8(2) + u32(0x7FFFFFFFu) + u8(0) + floats({1, 2}))},
        {"turn count the file cannot hold",
         one_path_file(u8(2) + u32(1) + u8(0) + floats({1, 2}) + u32(0x7FFFFFFFu) + u8(0) + floats({1, 2}))},
        {"path count the file cannot hold", header + u8(0) + u32(0x7FFFFFFFu) + u32(0) + u32(0)},
    };
    for (const auto& c : cases) {
        write_file(data_file("enemies.dat"), c.bytes);
        // The list starts with one path, so the test sees the failed read empty it.
        EnemyPaths paths{patrol()};
        const std::string text =
            test_support::error_text<velko::io::Failure>([&] { read_enemies(data_file("enemies.dat"), paths); });
        EXPECT_NE(text.find("data/walk/enemies.dat"), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(paths.empty()) << c.name;
        // A capacity of at most 1 shows that no room was made for a count like 0x7FFFFFFF.
        EXPECT_LE(paths.capacity(), 1u) << c.name;
    }

    // A path read by itself makes no room for a count it cannot hold.
    velko::MemBuf buffer;
    const std::string record = u8(2) + u32(0x7FFFFFFFu) + u8(0) + floats({1, 2}) + u32(0);
    buffer.sputn(record.data(), static_cast<std::streamsize>(record.size()));
    velko::io::IStream in(&buffer);
    // With exceptions off, the failed read shows as the fail bit instead of a throw.
    in.exceptions(0);
    WalkEnemyPath path;
    path.read(in);
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(path.points.empty());
    EXPECT_EQ(path.points.capacity(), 0u);
}

TEST_F(WalkFilesTest, RemovingAPointMovesTheLaterOnesDown)
{
    auto path = make_path({point(0, 0), point(1, 1), point(2, 2)}, false);
    // Removing index 0 moves the points at 1 and 2 down to 0 and 1.
    path->remove_point(0);
    EXPECT_EQ(path->points, (std::vector<PathPoint>{point(1, 1), point(2, 2)}));
    // Index 2 is now beyond the two points left; the removal is refused with one logged
    // expectation.
    path->remove_point(2);
    EXPECT_EQ(path->points.size(), 2u);
    EXPECT_EQ(expectations("index < points.size()"), 1u);
}

} } // namespace
