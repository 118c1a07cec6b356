// The player's files of a level: the running-level save (its bytes, its round trip, a failed write,
// a damaged save), the restart point (its round trip, what it leaves out, failed copies, no path),
// and what level preparation does with both and with the level's default results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "campaign/LevelResult.h"
#include "campaign/ResultsManager.h"
#include "gamescreen/LevelSaves.h"
#include "gamescreen/Lighting.h"
#include "shell/Dialogs.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
namespace gui = game_world::gui;
using velko::PooledString;
using Names = std::vector<std::string>;

// The game's paths join with "\" too; the system's take "/" only.
std::string system_path(std::string path)
{
    // Turns every backslash into a slash, so "a\\b" becomes "a/b".
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Writes the value as four bytes, lowest first. For example, le32(3) gives bytes 03 00 00 00, the
// form the save uses for its counts and lengths.
std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

class LevelSavesTest : public game_world::GameWorld {
protected:
    static inline const PooledString kHall{"0;0"};

    // The paths are turned into system form here, because the game may join them with backslashes.
    std::string Folder() { return system_path(Session().player_folder()); }
    std::string SavePath() { return system_path(Session().level_save_path(kHall)); }
    std::string PointPath() { return system_path(Session().restart_file_path(kHall)); }
    std::string ResultsPath() { return system_path(Session().results_manager().path()); }

    // The names in a folder, sorted; links are listed, not followed.
    static Names NamesIn(const std::string& folder)
    {
        Names names;
        std::error_code error;
        // The overload that takes an error code ends the loop without throwing, so a missing
        // folder gives an empty list.
        for (const sfs::directory_entry& entry : sfs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool HasTemporary(const std::string& folder)
    {
        const Names names = NamesIn(folder);
        return std::any_of(names.begin(), names.end(), [](const std::string& n) { return velko::is_save_temporary(n); });
    }
    // Every path below the folder with the bytes of its files.
    static std::map<std::string, std::string> Tree(const std::string& folder)
    {
        std::map<std::string, std::string> tree;
        std::error_code error;
        // Folders and links are stored with an empty value. The is_symlink check keeps a link to a
        // file from recording the target's bytes, and the recursive iterator does not enter linked
        // folders by default.
        for (const sfs::directory_entry& entry : sfs::recursive_directory_iterator(folder, error)) {
            const std::string relative = sfs::relative(entry.path(), folder).string();
            tree[relative] = entry.is_regular_file() && !entry.is_symlink() ? read_file(entry.path().string()) : "";
        }
        return tree;
    }

    std::string PlayerRecord()
    {
        // The player's record as bytes, so that two states can be compared whole.
        velko::io::OMemFileStream out;
        Player()->write(out);
        return std::string(out.bytes());
    }

    // The screen popped and let go: a level still running is saved then.
    void Leave()
    {
        // The pop only takes effect once a step runs. The reset then lets go of the test's own
        // hold on the screen.
        Screens().pop_screen();
        Step();
        m_screen.reset();
    }

    // A game screen whose level comes back from its save: loaded, with the pause notice on top.
    void ShowRestored(std::shared_ptr<gui::LevelInfo> level = Hall())
    {
        m_screen = std::make_shared<gui::GameScreen>(&Screens(), std::move(level));
        Controller().push_screen(m_screen);
        // Steps at most ten times. It stops as soon as the desktop is enabled with a pause screen
        // on top, and if that never happens the assertions after it fail.
        for (int i = 0; i < 10 && !(Desktop().is_enabled() && dynamic_cast<gui::GamePauseScreen*>(Screens().top()));
             ++i)
            Step();
    }

    // The level of the hall with a darkening picture.
    std::shared_ptr<gui::LevelInfo> DarkHall()
    {
        std::string xml = game_world::level_xml();
        // A replace with length 0 inserts the element just before the closing tag. The level keeps
        // id "0;0" under the nine-letter name "dark_hall".
        xml.replace(xml.find("</level>"), 0, "<darkening file_name=\"dark\"/>");
        write("levels/dark_hall.xml", xml);
        return std::make_shared<gui::LevelInfo>(kHall, "dark_hall");
    }
};

// ---- The running-level save ------------------------------------------------------------------------

TEST_F(LevelSavesTest, TheSaveHoldsHeaderVersionAndLevelInfoThenTheGameWhichComesBackIntoAFreshDesktop)
{
    Show();
    for (int i = 0; i < 5; ++i)
        Step();
    ASSERT_TRUE(Desktop().save_running_level());
    const std::string saved = read_file(SavePath());
    const std::string level_path = Desktop().level_info().path();
    // Expected start of the save: the 17-character text "velko::io::Stream", le32(2), two zero
    // bytes, then the id, the level's path and the name "hall". The id, path and name each follow
    // their length as le32, for example le32(3) before "0;0".
    const std::string head = std::string("velko::io::Stream") + le32(2) + '\0' + '\0' + le32(3) + "0;0" +
                             le32(static_cast<std::uint32_t>(level_path.size())) + level_path + le32(4) + "hall";
    ASSERT_GT(saved.size(), head.size());
    EXPECT_EQ(saved.substr(0, head.size()), head);
    // The level time is read just before leaving, so the save holds this exact value and the
    // restored level must match it exactly.
    const float time = Game().level_time();
    Leave();

    ShowRestored();
    ASSERT_TRUE(Desktop().is_enabled());
    EXPECT_NE(dynamic_cast<gui::GamePauseScreen*>(Screens().top()), nullptr);
    EXPECT_TRUE(Desktop().is_paused());
    EXPECT_EQ(Game().level_time(), time);
    // Taken back once: the save is gone.
    EXPECT_FALSE(sfs::exists(SavePath()));
    // Saved again, the restored level gives the same bytes.
    EXPECT_EQ(gui::running_level_bytes(Desktop().level_info(), Game()), saved);
}

TEST_F(LevelSavesTest, SavingTwiceLeavesOneFileAndNoTemporaryOne)
{
    Show();
    ASSERT_TRUE(Desktop().save_running_level());
    Step();
    ASSERT_TRUE(Desktop().save_running_level());
    const Names names = NamesIn(Folder());
    // An rfind starting at position 0 tests for the "level_" prefix. Exactly one such file means
    // the second save replaced the first.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("level_", 0) == 0; }),
              1);
    EXPECT_FALSE(HasTemporary(Folder()));
    EXPECT_EQ(read_file(SavePath()), gui::running_level_bytes(Desktop().level_info(), Game()));
}

TEST_F(LevelSavesTest, AWriteFailingMidwayKeepsThePreviousSave)
{
    Show();
    ASSERT_TRUE(Desktop().save_running_level());
    const std::string previous = read_file(SavePath());
    Step();
    Step();
    // A file-size limit makes the write fail past it, as a full disk does.
    velko::info_log() << "saving in a child" << std::endl;
    // The size limit is set inside the run_in_child callback, at half the previous save's size. An
    // outcome of 0 means the save reported failure, 1 means success, and child_cannot_run skips
    // the test.
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(previous.size() / 2))
            return test_support::child_cannot_run;
        return Desktop().save_running_level() ? 1 : 0;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(read_file(SavePath()), previous);
    EXPECT_FALSE(HasTemporary(Folder()));
}

TEST_F(LevelSavesTest, ASaveThatCannotReplaceItsFileIsLoggedWithThePath)
{
    Show();
    // A folder in the save's place cannot be replaced by a file.
    sfs::create_directories(SavePath() + "/in_the_way");
    EXPECT_FALSE(Desktop().save_running_level());
    EXPECT_TRUE(sfs::is_directory(SavePath()));
    EXPECT_FALSE(HasTemporary(Folder()));
    // The log is searched for the path as the session gives it, not the system form, so the
    // message keeps the game's own separators.
    EXPECT_NE(log_text().find("is not saved to '" + Session().level_save_path(kHall) + "'"), std::string::npos)
        << log_text();
}

TEST_F(LevelSavesTest, ADamagedSaveStartsTheLevelAfreshWithANewRestartPointAndNoDarkening)
{
    Show(DarkHall());
    EXPECT_EQ(Desktop().lighting().darkening_path(), "data/gui/images/dark");
    Step();
    // The header, the version and the level info stay; the game's record is cut short.
    const std::size_t game_start = 21 + 1 + 1 + 4 + 3 + 4 + Desktop().level_info().path().size() + 4 + 9;
    Leave();
    std::string saved = read_file(SavePath());
    ASSERT_GT(saved.size(), game_start + 7);
    write_file(SavePath(), saved.substr(0, game_start + 7));
    // A marker in the old restart point. If it is gone afterwards, a new point was taken over it.
    write_file(PointPath() + "/marker", "of the previous point");

    Show(DarkHall());
    EXPECT_FALSE(sfs::exists(SavePath()));
    EXPECT_EQ(Desktop().level_info().name(), "dark_hall");
    // The darkening path is empty although the level names a darkening picture: a fresh start
    // after a damaged save has no darkening.
    EXPECT_EQ(Desktop().lighting().darkening_path(), "");
    EXPECT_TRUE(Game().started());
    EXPECT_LT(Game().level_time(), 1.0f);
    EXPECT_FALSE(Desktop().is_paused());
    EXPECT_TRUE(sfs::exists(PointPath() + "/player_data.dat"));
    EXPECT_FALSE(sfs::exists(PointPath() + "/marker"));
    EXPECT_NE(log_text().find("does not read"), std::string::npos) << log_text();
}

TEST_F(LevelSavesTest, ARestoredLevelWithoutAPauseCallbackStillComesBack)
{
    Show();
    for (int i = 0; i < 5; ++i)
        Step();
    ASSERT_TRUE(Desktop().save_running_level());
    const float time = Game().level_time();
    // Clearing the pause callback before preparing shows that a restore goes on without it and
    // only logs the lack.
    Desktop().set_on_pause(nullptr);
    Desktop().prepare_game();
    Load();
    // Restored, and running on since: a level started afresh would stand near 0.
    EXPECT_GE(Game().level_time(), time);
    EXPECT_FALSE(sfs::exists(SavePath()));
    EXPECT_NE(log_text().find("No pause callback"), std::string::npos) << log_text();
}

TEST_F(LevelSavesTest, WithoutAPlayerOrForARefusedIdNothingIsWritten)
{
    Show();
    const std::string autosave = system_path(gui::autosave_folder());
    const auto before = Tree(autosave);

    // "x" is not in level-id form, so nothing is saved or restored, and the failed expectation is
    // recorded.
    EXPECT_FALSE(gui::save_restart_point(Session(), PooledString("x")));
    EXPECT_FALSE(gui::restore_restart_point(Session(), PooledString("x")).record_restored);
    EXPECT_NE(expectations().find("is_level_id_form(\"x\")"), std::string::npos) << expectations();

    Session().log_out();
    // The log mark limits the check below to expectations recorded after logging out. Together
    // with the tree comparison, it shows that nothing was written with no player.
    const std::size_t mark = log_mark();
    EXPECT_FALSE(Desktop().save_running_level());
    EXPECT_FALSE(gui::save_restart_point(Session(), kHall));
    EXPECT_FALSE(gui::restore_restart_point(Session(), kHall).record_restored);
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
    EXPECT_EQ(Tree(autosave), before);
}

// ---- The restart point ---------------------------------------------------------------------------

class RestartPointTest : public LevelSavesTest {
protected:
    void SetUp() override
    {
        LevelSavesTest::SetUp();
        Show();
        // The player folder gets a mix of entries: another level's save, a plain file, a leftover
        // temporary file, another level's restart point, and a link to a file outside the folder.
        // The tests check which of these a point takes and gives back.
        const std::string folder = Folder();
        write_file(folder + "/level_0;1", "the save of another level");
        write_file(folder + "/notes", "n");
        write_file(folder + "/level_0;1.~0123456789abcdef.tmp", "left by a crash");
        sfs::create_directories(folder + "/restart_for_0;1");
        write_file(folder + "/restart_for_0;1/player_data.dat", "another level's point");
        write_file(work_path("outside"), "outside the player's folder");
        sfs::create_symlink(work_path("outside"), folder + "/link");
    }
};

TEST_F(RestartPointTest, ARoundTripPutsTheFilesTheRecordAndTheResultsBackAndConsumesThePoint)
{
    const std::string record = PlayerRecord();
    const std::string results = read_file(ResultsPath());
    ASSERT_TRUE(gui::save_restart_point(Session(), kHall));
    // The point copies the other save and the plain file, adds the record and the results, and
    // leaves out the temporary file, the other point and the link.
    EXPECT_EQ(NamesIn(PointPath()), (Names{"level_0;1", "notes", "player_data.dat", "results.bin"}));
    EXPECT_EQ(read_file(PointPath() + "/level_0;1"), "the save of another level");

    // Later: another level saved, a file changed, the record and the results changed.
    write_file(Folder() + "/level_0;2", "written after the point");
    write_file(Folder() + "/level_0;1", "changed");
    Player()->add_trophy({1, 2});
    Session().results_manager().add_result(std::make_shared<velko::game::core::ScoreLevelResult>(
        PooledString("Ann"), kHall, 12345));
    ASSERT_NE(PlayerRecord(), record);
    ASSERT_NE(read_file(ResultsPath()), results);

    // After the restore, the record and the results match the point, and the results table is back
    // to its ten entries without the added one. A file written after the point is removed, and the
    // point's folder is used up.
    const gui::RestartRestore restored = gui::restore_restart_point(Session(), kHall);
    EXPECT_TRUE(restored.record_restored);
    EXPECT_TRUE(restored.complete);
    EXPECT_EQ(PlayerRecord(), record);
    EXPECT_EQ(read_file(ResultsPath()), results);
    EXPECT_EQ(Session().results_manager().level_results(kHall, velko::game::core::ResultsManager::all).size(), 10u);
    EXPECT_EQ(read_file(Folder() + "/level_0;1"), "the save of another level");
    EXPECT_FALSE(sfs::exists(Folder() + "/level_0;2"));
    EXPECT_FALSE(sfs::exists(PointPath()));
    // Neither the other level's point nor the link took part.
    EXPECT_EQ(read_file(Folder() + "/restart_for_0;1/player_data.dat"), "another level's point");
    EXPECT_TRUE(sfs::is_symlink(Folder() + "/link"));
    EXPECT_EQ(read_file(work_path("outside")), "outside the player's folder");
}

// The rest of the record goes back, but what the level taught the player, and the lessons it showed,
// stay as they are now: a restarted room does not teach its first lessons again at once.
TEST_F(RestartPointTest, ARestartKeepsTheLessonsTaughtAndShownInTheLevel)
{
    // Lesson 0 is done before the point and lesson 2 after it. Lesson 3 is shown twice after it.
    // After the restore all three survive, while the trophy added after the point is gone.
    Player()->mark_lesson_done(0);
    ASSERT_TRUE(gui::save_restart_point(Session(), kHall));
    Player()->add_trophy({1, 2});
    Player()->mark_lesson_done(2);
    Player()->count_lesson_shown(3);
    Player()->count_lesson_shown(3);
    const std::vector<velko::game::core::TutorLessonState> lessons = Player()->lessons();

    ASSERT_TRUE(gui::restore_restart_point(Session(), kHall).record_restored);
    EXPECT_TRUE(Player()->trophies().empty());
    EXPECT_EQ(Player()->lessons(), lessons);
    EXPECT_TRUE(Player()->lesson_done(0));
    EXPECT_TRUE(Player()->lesson_done(2));
    EXPECT_EQ(Player()->lesson_shown_count(3), 2);
}

TEST_F(RestartPointTest, APointWithoutThePlayerRecordChangesNothing)
{
    ASSERT_TRUE(gui::save_restart_point(Session(), kHall));
    // Without the record file, the restore changes neither the record nor the files, and the point
    // stays in place.
    sfs::remove(PointPath() + "/player_data.dat");
    write_file(Folder() + "/notes", "changed");
    Player()->add_trophy({1, 2});
    const std::string record = PlayerRecord();

    const gui::RestartRestore restored = gui::restore_restart_point(Session(), kHall);
    EXPECT_FALSE(restored.record_restored);
    EXPECT_FALSE(restored.complete);
    EXPECT_EQ(PlayerRecord(), record);
    EXPECT_EQ(read_file(Folder() + "/notes"), "changed");
    EXPECT_TRUE(sfs::exists(PointPath() + "/notes"));
}

TEST_F(RestartPointTest, ARecordThatDoesNotReadWholeRestoresNothing)
{
    ASSERT_TRUE(gui::save_restart_point(Session(), kHall));
    const std::string whole = read_file(PointPath() + "/player_data.dat");
    // Half the record fails to read, so the restore is refused as a whole and the point is kept.
    write_file(PointPath() + "/player_data.dat", whole.substr(0, whole.size() / 2));
    write_file(Folder() + "/notes", "changed");
    Player()->add_trophy({1, 2});
    const std::string record = PlayerRecord();

    const gui::RestartRestore restored = gui::restore_restart_point(Session(), kHall);
    EXPECT_FALSE(restored.record_restored);
    EXPECT_EQ(PlayerRecord(), record);
    EXPECT_EQ(read_file(Folder() + "/notes"), "changed");
    EXPECT_TRUE(sfs::exists(PointPath()));
}

TEST_F(RestartPointTest, AFailedCopyKeepsThePreviousPoint)
{
    ASSERT_TRUE(gui::save_restart_point(Session(), kHall));
    const auto point = Tree(PointPath());
    write_file(Folder() + "/notes", "changed");
    // The 256 KiB file cannot be copied under the 64 KiB limit set in the child, so the new point
    // fails. The old point must remain unchanged, with no ".new" or ".old" folder left next to it.
    write_file(Folder() + "/big", std::string(256 * 1024, 'b'));

    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(64 * 1024))
            return test_support::child_cannot_run;
        return gui::save_restart_point(Session(), kHall) ? 1 : 0;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(Tree(PointPath()), point);
    EXPECT_FALSE(sfs::exists(PointPath() + ".new"));
    EXPECT_FALSE(sfs::exists(PointPath() + ".old"));
}

TEST_F(RestartPointTest, AFailedCopyBackKeepsThePointAndTheResultsFile)
{
    // A result with a long name makes the results file larger than the limit below.
    Session().results_manager().add_result(std::make_shared<velko::game::core::ScoreLevelResult>(
        PooledString(std::string(128 * 1024, 'a')), kHall, 1));
    ASSERT_TRUE(gui::save_restart_point(Session(), kHall));
    const auto point = Tree(PointPath());
    Session().results_manager().add_result(std::make_shared<velko::game::core::ScoreLevelResult>(
        PooledString("Ann"), kHall, 12345));
    const std::string results = read_file(ResultsPath());

    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(64 * 1024))
            return test_support::child_cannot_run;
        return gui::restore_restart_point(Session(), kHall).complete ? 1 : 0;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(Tree(PointPath()), point);
    EXPECT_EQ(read_file(ResultsPath()), results);
    EXPECT_FALSE(HasTemporary(system_path(Zest::GetUserAppDataFolder() + "saves")));
}

TEST_F(RestartPointTest, ARestartPutsThePointBackAndTakesANewOne)
{
    Player()->add_trophy({1, 2});
    write_file(Folder() + "/level_0;2", "written after the point");
    // Restarting reloads the point taken when the level started. The trophy and the later save are
    // gone, and a new point is taken from the restored player.
    Desktop().restart_level();
    Load();
    EXPECT_TRUE(Player()->trophies().empty());
    EXPECT_FALSE(sfs::exists(Folder() + "/level_0;2"));
    // The level's new point is the player as restored.
    EXPECT_TRUE(sfs::exists(PointPath() + "/player_data.dat"));
    EXPECT_TRUE(Game().started());
}

// ---- Level preparation ---------------------------------------------------------------------------

TEST_F(LevelSavesTest, ALevelWithoutResultsGetsTenDefaultOnesOnlyOnce)
{
    std::string xml = game_world::level_xml();
    const std::string defaults = "result_default=\"5\" result_default_delta=\"1\"";
    // Changes the defaults to start at 100 and fall by 10, so the ten results are 100, 90, … 10,
    // named player1 … player10.
    xml.replace(xml.find(defaults), defaults.size(), "result_default=\"100\" result_default_delta=\"-10\"");
    write("levels/descending.xml", xml);
    const auto level = std::make_shared<gui::LevelInfo>(kHall, "descending");
    velko::game::core::ResultsManager& results = Session().results_manager();
    // The second round shows the defaults are not added again: the table still holds ten. Removing
    // the running-level save makes each Show start the level fresh instead of restoring it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Show(level);
        const auto table = results.level_results(kHall, velko::game::core::ResultsManager::all);
        ASSERT_EQ(table.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(table[i]->score(), 100 - 10 * i);
            EXPECT_EQ(table[i]->player_name().str(), "menu/best-results/default/player" + std::to_string(i + 1));
        }
        Leave();
        Session().remove_level_save(kHall);
    }
}

TEST_F(LevelSavesTest, ALevelWithoutIdStartsAtOnceWithItsRestartPointUnderTheEmptyId)
{
    // A level with the empty id starts after one step, and its restart point is kept under the
    // empty id's path.
    m_screen = std::make_shared<gui::GameScreen>(&Screens(), Hall(""));
    Controller().push_screen(m_screen);
    Step();
    EXPECT_TRUE(Desktop().is_enabled());
    EXPECT_TRUE(sfs::exists(system_path(Session().restart_file_path(PooledString())) + "/player_data.dat"));
}

} } // namespace
