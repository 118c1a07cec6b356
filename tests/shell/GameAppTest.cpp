// The game application's start-up readers and its run as the entry point gives it, in child
// processes where a whole start is at stake.
#include "shell/GameApp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/GameStatistics.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "logic/game/GameAction.h"
#include "fenwix/gui/Skin.h"
#include "shell/CampaignManager.h"
#include "shell/Dialogs.h"
#include "shell/GameMain.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::game::file_exists_any_extension;

// Each test gets a fresh temporary root with prog/ as the working folder, so every relative path
// the start-up readers open resolves below prog/.
class GameAppFiles : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Cleared after the base set-up so a value cached by an earlier test (a publisher folder,
        // once found, is kept) cannot answer for this test's files.
        velko::game::detail::reset_startup_caches_for_tests();
        // Both spellings are made because the properties are read from data/ while the publisher
        // and language files are read from Data/; on a case-sensitive file system these are two
        // folders.
        std::filesystem::create_directories(at("prog/data"));
        std::filesystem::create_directories(at("prog/Data"));
        std::filesystem::current_path(at("prog"));
    }
    void TearDown() override
    {
        // Cleared again on the way out so no later test, in any fixture, inherits values read from
        // this temporary folder.
        velko::game::detail::reset_startup_caches_for_tests();
        TempFolderTest::TearDown();
    }
};

TEST_F(GameAppFiles, FileExistsAnyExtension)
{
    std::filesystem::create_directories(at("prog/data/sound"));
    // A folder with a dot in its name shows that only the last path part's dot can start an
    // extension.
    std::filesystem::create_directories(at("prog/a.b"));
    write_file(at("prog/data/sound/x.wav"), "");
    write_file(at("prog/a.b/c.ogg"), "");
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"data/sound/x", true},       // data/sound/x.*
        {"data/sound/X", true},       // any letter case
        {"data/sound/x.wav", true},   // tested unchanged
        {"data/sound/x.ogg", false},
        {"a.b/c", true},              // the dot before the separator is no extension
        {"a.b/d", false},
        {"data/sound/y", false},
    };
    // The streamed name labels a failing case, since the loop shares one test.
    for (const auto& c : cases)
        EXPECT_EQ(file_exists_any_extension(c.name), c.exists) << c.name;
}

TEST_F(GameAppFiles, ProductNameAndVersionComeFromThePropertiesFile)
{
    // The reader takes the ProdName and ProductVersion attributes of the root element of
    // data/properties.xml, relative to the working folder.
    write_file(at("prog/data/properties.xml"), R"(<app ProdName="Seekscape" ProductVersion="0.1"/>)");
    EXPECT_EQ(velko::game::product_name(), "Seekscape");
    EXPECT_EQ(velko::game::product_version(), "0.1");
}

TEST_F(GameAppFiles, AMissingPropertiesFileCannotBeOpened)
{
    // ADD_FAILURE marks the test failed when no exception reaches the catch, so a reader that
    // silently returns also fails.
    try {
        velko::game::product_name();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()), "Cannot open data/properties.xml");
    }
}

// Product names, publisher folders and language ids end up as single folder names, so a slash, a
// backslash or a ".." in any of them must stop the start with an error that begins with the
// offending file's path.
TEST_F(GameAppFiles, NamesThatAreNoSingleFolderStopTheStartNamingTheFile)
{
    const struct {
        const char* file;
        const char* content;
    } cases[] = {
        {"data/properties.xml", R"(<app ProdName="a/b" ProductVersion="1"/>)"},
        {"data/properties.xml", R"(<app ProdName=".." ProductVersion="1"/>)"},
        {"data/properties.xml", R"(<app ProdName="a\b" ProductVersion="1"/>)"},
        {"Data/publisher.xml", R"(<path folder="../x"/>)"},
        {"Data/language_id.xml", R"(<language lang="en/../../x"/>)"},
    };
    for (const auto& c : cases) {
        // All three files are removed first so a bad file from the previous case cannot be the one
        // that throws in this case.
        std::filesystem::remove(at("prog/data/properties.xml"));
        std::filesystem::remove(at("prog/Data/publisher.xml"));
        std::filesystem::remove(at("prog/Data/language_id.xml"));
        // A valid properties file is always present; for the properties cases the next line
        // overwrites it, so each case has exactly one bad file.
        write_file(at("prog/data/properties.xml"), R"(<app ProdName="N" ProductVersion="1"/>)");
        write_file(at(std::string("prog/") + c.file), c.content);
        // Without this reset the first case's cached values would keep the readers from reading
        // the new files at all.
        velko::game::detail::reset_startup_caches_for_tests();
        // All three readers are called in order so whichever one owns the bad file gets its chance
        // to throw.
        try {
            velko::game::product_name();
            velko::game::publisher_folder();
            velko::game::language_id();
            ADD_FAILURE() << c.content << ": no error";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind(std::string(c.file) + ": ", 0), 0u) << failure.what();
        }
    }
}

TEST_F(GameAppFiles, PublisherAndLanguageAreEmptyWithoutTheirFiles)
{
    // An absent file gives an empty string, and that empty answer is not cached: the next call
    // still looks for the file.
    EXPECT_EQ(velko::game::publisher_folder(), "");
    EXPECT_EQ(velko::game::language_id(), "");
    // Read once found.
    write_file(at("prog/Data/publisher.xml"), R"(<path folder="P"/>)");
    EXPECT_EQ(velko::game::publisher_folder(), "P");
    write_file(at("prog/Data/publisher.xml"), R"(<path folder="Q"/>)");
    // Once a folder has been read it is kept, so rewriting the file to Q still reads P until the
    // caches are reset.
    EXPECT_EQ(velko::game::publisher_folder(), "P");
}

// The whole run in a child whose program lies in prog/ (no data there) while the working folder is
// another: the start stops with the report and status 255, and no profiling report is written.
TEST_F(GameAppFiles, WithoutThePropertiesFileTheRunReportsAndEndsWith255)
{
    // The working folder is moved away from prog/, so data/properties.xml cannot be found relative
    // to it.
    std::filesystem::current_path(at("work"));
    const std::string errors = work_path("stderr.txt");
    // run_in_child returns the child's exit status; the lambda's return value is what the child
    // ends with.
    const int status = test_support::run_in_child([&] {
        // File descriptor 2 is standard error; duplicating the file onto it lets the parent read
        // the child's report afterwards. If the open fails, standard error stays as it was and
        // only the text check below fails.
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0)
            ::dup2(file, 2);
        return velko::game::run_game();
    });
    EXPECT_EQ(status, 255);
    EXPECT_NE(read_file(errors).find("Cannot open data/properties.xml"), std::string::npos) << read_file(errors);
    // Both candidate folders are checked, because a failed start must leave no profiling report in
    // either.
    EXPECT_FALSE(std::filesystem::exists(at("prog/profile.log")));
    EXPECT_FALSE(std::filesystem::exists(at("work/profile.log")));
}

// ---- Whole starts over the built demo ------------------------------------------------------

namespace sfs = std::filesystem;

// Closes its window once the loop runs, after the test's own look at the running game.
class ClosingApp : public velko::game::GameApp {
public:
    // on_first_step is optional; an empty function is simply not called.
    explicit ClosingApp(std::function<void(ClosingApp&)> on_first_step = {}) : m_on_first_step(std::move(on_first_step))
    {
    }
    // The first update runs the test's look at the running game, then posts WM_CLOSE to the app's
    // own window, so the message loop ends after one step. Later updates skip all of this.
    bool UpdateApp() override
    {
        if (!m_closing) {
            // The flag is set before the callback runs, so a callback that leads back into
            // UpdateApp does not run the look or post the close twice.
            m_closing = true;
            if (m_on_first_step)
                m_on_first_step(*this);
            platform::post_message(mHWnd, platform::WM_CLOSE, 0, 0);
        }
        // The base update still runs on every call, the first included, so the game does its
        // normal step work while it closes.
        return GameApp::UpdateApp();
    }

private:
    std::function<void(ClosingApp&)> m_on_first_step;
    bool m_closing = false;
};

// The program's folder prog/ holds the built demo's data through links, but the product "N" with
// version "7.5" and the publisher "P" in files of its own; the user's folders are the test's.
class GameRun : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // The game runs in a child, which starts from what this process has read so far.
        velko::game::core::forget_campaign_xml_for_tests();
        velko::game::detail::reset_startup_caches_for_tests();
        velko::game::detail::forget_campaign_quests_for_tests();
    }
    void TearDown() override
    {
        // The parent's own reads, such as product_name in a test body, must not carry over into
        // later tests.
        velko::game::detail::reset_startup_caches_for_tests();
        FreshLogTest::TearDown();
    }

    // left_out: paths below data/ that the program's folder goes without.
    void make_program(const std::set<std::string>& left_out = {})
    {
        // SEEKSCAPE_DEMO_DIR is the demo folder the build provides; its data/ subtree is mirrored
        // into prog/data.
        const sfs::path demo = sfs::path(SEEKSCAPE_DEMO_DIR) / "data";
        const sfs::path data = at("prog/data");
        sfs::create_directories(data);
        // The walk is driven by hand rather than with a range-for, so disable_recursion_pending
        // can be called for each entry.
        for (auto it = sfs::recursive_directory_iterator(demo); it != sfs::recursive_directory_iterator(); ++it) {
            const std::string relative = it->path().lexically_relative(demo).generic_string();
            // Left-out paths and the two files written below are skipped; disabling recursion
            // keeps a left-out folder's contents from being linked one by one.
            if (left_out.count(relative) || relative == "properties.xml" || relative == "publisher.xml") {
                it.disable_recursion_pending();
            } else if (it->is_symlink() || !it->is_directory()) {
                it.disable_recursion_pending();
                sfs::create_symlink(sfs::canonical(it->path()), data / relative);
            } else {
                // Real folders are recreated rather than linked, so left_out can name a single
                // file deep in the tree, for example logic/levels/campaign.xml.
                sfs::create_directories(data / relative);
            }
        }
        // These are written as real files, not links, so the run sees the product N, version 7.5
        // and the publisher P instead of the demo's values.
        write_file(at("prog/data/properties.xml"),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<app ProdName=\"N\" ProductVersion=\"7.5\"/>\n");
        write_file(at("prog/data/publisher.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<path folder=\"P\"/>\n");
    }

    // The game as the entry point runs it, in a child started in work/ with its standard error in
    // work/stderr.txt.
    int run(const velko::game::GameAppMaker& make_app)
    {
        sfs::current_path(at("work"));
        const std::string errors = work_path("stderr.txt");
        // The child is forked after the move to work/, so the game starts in a folder that holds
        // none of its data.
        return test_support::run_in_child([&] {
            const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0)
                ::dup2(file, 2);
            return velko::game::run_game(make_app);
        });
    }
    std::string errors() const { return read_file(work_path("stderr.txt")); }

    // The user's application-data folder of product N.
    std::string product_folder() const { return at("data/Tarnwick42/N/"); }

    // The whole temporary root is searched because the tests only care whether a file of that name
    // was written anywhere.
    bool written_anywhere(const std::string& name) const
    {
        for (const auto& entry : sfs::recursive_directory_iterator(root()))
            if (entry.path().filename() == name)
                return true;
        return false;
    }
};

TEST_F(GameRun, StartedFromAnotherFolderItRunsAndSavesUnderThePublishersFolder)
{
    make_program();
    const int status = run([] { return std::make_unique<ClosingApp>(); });
    EXPECT_EQ(status, 0) << errors();
    // Saves go below the product folder in the publisher's subfolder P, taken from
    // prog/data/publisher.xml.
    EXPECT_TRUE(sfs::exists(product_folder() + "P/saves/profiles.dat"));
    EXPECT_TRUE(sfs::exists(product_folder() + "P/saves/stats.dat"));
    // The product's own folder holds the decoded sounds' cache, but no saves.
    EXPECT_FALSE(sfs::exists(product_folder() + "saves"));
    // A normal run ends with the profiling report.
    EXPECT_TRUE(written_anywhere("profile.log"));
}

TEST_F(GameRun, AFailed3DTestLeavesAccelerationOffInTheUserConfiguration)
{
    make_program();
    const std::string facts = work_path("facts.txt");
    const int status = run([&facts] {
        // The look runs inside the child, so it writes what it saw to a file the parent can read.
        return std::make_unique<ClosingApp>([&facts](ClosingApp& app) {
            std::ofstream out(facts);
            // Without std::boolalpha each bool streams as 0 or 1, so "00" means the test failed
            // and the stored setting is false.
            out << app.Passed3DTest() << velko::user_config().get<bool>("screen/@acceleration_3d", true);
        });
    });
    EXPECT_EQ(status, 0) << errors();
    // The dummy driver has no accelerated renderer: the test fails, the setting (true by default) goes.
    EXPECT_EQ(read_file(facts), "00");
}

TEST(GameAppAcceleration, AFreshVerdictThatDoesNotRecommend3DStartsOnTheSoftwarePath)
{
    using velko::game::acceleration_after_3d_test;
    // Every row here fits stored && passed && (recommended || !fresh). For example, the
    // software-renderer row that is not fresh gives true && true && (false || true), which is
    // true.
    const struct {
        const char* label;
        bool stored, passed, recommended, fresh;
        bool expected;
    } cases[] = {
        {"failed", true, false, false, true, false},
        {"failed, not fresh", true, false, false, false, false},
        {"software renderer, first start", true, true, false, true, false},
        {"software renderer, 3D switched on by the player since", true, true, false, false, true},
        {"recommended card, first start", true, true, true, true, true},
        {"recommended card, 3D switched off by the player", false, true, true, true, false},
        {"recommended card, later start", true, true, true, false, true},
        {"switched off stays off", false, true, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceleration_after_3d_test(c.stored, c.passed, c.recommended, c.fresh), c.expected) << c.label;
}

TEST_F(GameRun, AMissingCampaignIsReportedAndEndsWith255WithoutAProfilingReport)
{
    // Without its campaign link the program folder lacks logic/levels/campaign.xml, so the start
    // has to stop while reading the campaign.
    make_program({"logic/levels/campaign.xml"});
    const int status = run([] { return std::make_unique<ClosingApp>(); });
    EXPECT_EQ(status, 255);
    EXPECT_NE(errors().find("Cannot open campaign file: data/logic/levels/campaign.xml"), std::string::npos)
        << errors();
    // A start that fails at this point ends before the profiling report is written.
    EXPECT_FALSE(written_anywhere("profile.log"));
}

TEST_F(GameRun, ARunThatChangesNoPropertyWritesNoPropertyFile)
{
    make_program();
    ASSERT_EQ(run([] { return std::make_unique<ClosingApp>(); }), 0) << errors();
    // The screens read the skins' values, which stay the skins': no copy in the overlay would hide a
    // later edit of the skins or of the program's property file.
    const sfs::path overlay = at("config/seekscape/data");
    // The overlay folder may not exist at all after a run that changed nothing; that is also a
    // pass.
    if (sfs::exists(overlay)) {
        for (const sfs::directory_entry& entry : sfs::directory_iterator(overlay)) {
            EXPECT_EQ(entry.path().filename().string().rfind("properties", 0), std::string::npos) << entry.path();
        }
    }
    // The parent has not read the start-up files in this test, so these reads come from disk and
    // show the run left prog/data/properties.xml as it was written.
    sfs::current_path(at("prog"));
    EXPECT_EQ(velko::game::product_name(), "N");
    EXPECT_EQ(velko::game::product_version(), "7.5");
}

// A statistics file larger than the files may grow: its replacement at exit fails midway.
TEST_F(GameRun, AStatisticsSaveFailingAtExitKeepsTheOldFileAndTheProfilesAreSaved)
{
    make_program();
    namespace core = velko::game::core;
    // 200 records make the old file large enough that the profiles file stays under the size limit
    // set in the child.
    core::StatisticsMap keyed;
    for (int i = 0; i < 200; ++i) {
        core::GameStatistics record;
        record.set_counter(static_cast<std::uint32_t>(i));
        keyed["key" + std::to_string(i)] = record;
    }
    velko::io::OMemFileStream out;
    // The file is laid out as two zero bytes, a default record, then the keyed map, as written
    // here, and is kept byte for byte as old.
    out << std::uint8_t{0} << std::uint8_t{0};
    core::GameStatistics().write(out);
    core::write_statistics_map(out, keyed);
    const std::string old(out.bytes());
    const std::string saves = product_folder() + "P/saves/";
    sfs::create_directories(saves);
    write_file(saves + "stats.dat", old);

    const int status = run([&old] {
        return std::make_unique<ClosingApp>([&old](ClosingApp& app) {
            app.profiles().add(std::make_shared<core::Profile>("Ada"));
            // The limit is one byte below the old file's size, so writing a statistics file of
            // that size fails partway through. Where no limit can be set, the child ends with
            // child_cannot_run and the test is skipped.
            if (!test_support::limit_file_size(old.size() - 1))
                std::exit(test_support::child_cannot_run);
        });
    });
    if (status == test_support::child_cannot_run)
        GTEST_SKIP() << "no file size limit";
    EXPECT_EQ(status, 0) << errors();
    // Byte-for-byte equality shows the failed replacement left the previous statistics untouched.
    EXPECT_EQ(read_file(saves + "stats.dat"), old);
    EXPECT_NE(read_file(saves + "profiles.dat").find("Ada"), std::string::npos);
    // The child's own log, under state/, records the failed save; the parent sees it only through
    // the file.
    const std::string child_log = read_file(at("state/seekscape/seekscape.log"));
    EXPECT_NE(child_log.find("The statistics cannot be saved to '"), std::string::npos) << child_log;
}

// ---- A second start hands over ---------------------------------------------------------------

// The built game started while another instance runs (this test process holds the product's lock):
// each start hands over and ends. The test's own log is named apart from the game's.
class HandOver : public test_support::FreshLogTest {
protected:
    // The test's log gets its own name, so the check below can tell it from the game's
    // seekscape.log.
    HandOver() : FreshLogTest("handover_test") {}

    // Every file below a folder, with its content and identity: what a start may not change.
    struct Seen {
        std::string content;
        std::uintmax_t inode;
        sfs::file_time_type modified;
        // The defaulted equality compares content, inode and time, so a rewrite, a replacement by
        // a new file or a touch each counts as a change.
        bool operator==(const Seen&) const = default;
        // gtest calls PrintTo when a comparison fails; only the first 40 characters are shown, to
        // keep the messages short.
        friend void PrintTo(const Seen& seen, std::ostream* out)
        {
            *out << "inode " << seen.inode << ", \"" << seen.content.substr(0, 40) << "\"";
        }
    };
    std::map<std::string, Seen> snapshot(const std::string& folder) const
    {
        std::map<std::string, Seen> seen;
        for (const auto& entry : sfs::recursive_directory_iterator(at(folder))) {
            // lstat reports a link's own inode rather than its target's, so replacing a link
            // counts as a change too.
            struct stat st {};
            ::lstat(entry.path().c_str(), &st);
            // Keys are relative to the root, so the before and after maps of one folder compare
            // entry by entry.
            seen[entry.path().lexically_relative(root()).string()] = {
                entry.is_regular_file() ? read_file(entry.path().string()) : "<folder>",
                static_cast<std::uintmax_t>(st.st_ino), sfs::last_write_time(entry.path())};
        }
        return seen;
    }

    int start_game() const
    {
        // The built game binary is run as a separate program, with its standard error in
        // work/stderr.txt; the result is its exit status.
        return test_support::run_program({std::string(SEEKSCAPE_DEMO_DIR) + "/seekscape"}, work_path("stderr.txt"));
    }
};

TEST_F(HandOver, ASecondStartWritesNothingAndOnlyAppendsItsLinesToTheRunningGamesLog)
{
    // The running game's files: the players (unreadable to the game), its statistics, a run marked
    // as not in progress, its configuration, and its log, which it goes on writing.
    const std::string saves = at("data/Tarnwick42/Seekscape/demo/saves/");
    sfs::create_directories(saves);
    // A profiles file with this content cannot be parsed, so a start that reached the profiles
    // would fail or rewrite it.
    write_file(saves + "profiles.dat", "not a profiles file");
    write_file(saves + "stats.dat", "statistics");
    sfs::create_directories(at("data/Tarnwick42/Seekscape/demo/config"));
    write_file(at("data/Tarnwick42/Seekscape/demo/config/config_user.cfg.xml"), "<config/>\n");
    sfs::create_directories(at("config/Tarnwick42/Seekscape"));
    write_file(at("config/Tarnwick42/Seekscape/settings.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n"
               "  <value name=\"InProgress\" type=\"REG_DWORD\" value=\"0\"/>\n</settings>\n");
    sfs::create_directories(at("state/seekscape"));
    const std::string log = at("state/seekscape/seekscape.log");
    // The descriptor stays open in append mode so the "running game" can go on writing after the
    // two starts, as a live process would.
    const int running_log = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(running_log, 0);
    const std::string running_line = "[Seekscape] the running game\n";
    ASSERT_EQ(::write(running_log, running_line.data(), running_line.size()), static_cast<ssize_t>(running_line.size()));

    platform::InstanceLock running;
    // State::First means this process now holds the lock, so each start of the game finds another
    // instance.
    ASSERT_EQ(running.acquire("Seekscape"), platform::InstanceLock::State::First) << running.error();
    const auto data_before = snapshot("data");
    const auto config_before = snapshot("config");

    // Two starts show that a second hand-over also leaves everything as it was.
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(start_game(), 0) << read_file(work_path("stderr.txt"));
        EXPECT_EQ(snapshot("data"), data_before) << "start " << start;
        EXPECT_EQ(snapshot("config"), config_before) << "start " << start;
    }

    const std::string later_line = "[Seekscape] still running\n";
    // Writing through the old descriptor after the starts lands in the same file only if no start
    // replaced or truncated it.
    ASSERT_EQ(::write(running_log, later_line.data(), later_line.size()), static_cast<ssize_t>(later_line.size()));
    ::close(running_log);
    const std::string text = read_file(log);
    // The log must still begin with the running game's first line and end with its later line,
    // with the starts' lines in between.
    EXPECT_EQ(text.rfind(running_line, 0), 0u) << text;
    EXPECT_EQ(text.size() - later_line.size(), text.rfind(later_line)) << text;
    const std::string handed_over = "Another instance runs: it comes forward, this one ends";
    std::size_t count = 0;
    // The search goes on from pos + 1, so each occurrence is counted once; one hand-over line per
    // start gives two.
    for (std::size_t pos = text.find(handed_over); pos != std::string::npos; pos = text.find(handed_over, pos + 1))
        ++count;
    EXPECT_EQ(count, 2u) << text;
    // No log of the game's was renamed or begun anew.
    for (const auto& entry : sfs::directory_iterator(at("state/seekscape"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "seekscape.log" || name == velko::log_file_name()) << name;
    }
}

// ---- Close and exit, in this process -------------------------------------------------------

class GameClose : public GameRun {
protected:
    // A GameApp runs in this process over the linked demo data, with prog/ as the working folder;
    // Init must have built the screen system the tests drive.
    void SetUp() override
    {
        GameRun::SetUp();
        make_program();
        sfs::current_path(at("prog"));
        m_app = std::make_unique<velko::game::GameApp>();
        m_app->Init();
        ASSERT_NE(m_app->screen_system(), nullptr);
    }
    void TearDown() override
    {
        // The app goes before the base tear-down clears the caches and the log it uses.
        m_app.reset();
        GameRun::TearDown();
    }
    velko::game::gui::ScreenSystem& screens() { return *m_app->screen_system(); }

    std::unique_ptr<velko::game::GameApp> m_app;
};

TEST_F(GameClose, TheWindowMayCloseOnlyOnceStartedWithNoScreenAndNothingQueued)
{
    struct Step {
        const char* state;
        std::function<void(velko::game::gui::ScreenSystem&)> act;
        bool may_close;
    };
    // The steps are cumulative on one system. The first calculate starts it and queues the start
    // screen; the second pushes it; pop_screen only queues; the last calculate applies the pop, so
    // only then is the system idle and empty.
    const Step steps[] = {
        {"not started", [](auto&) {}, false},
        {"started, the start screen's push queued", [](auto& s) { s.calculate(); }, false},
        {"a screen on the stack", [](auto& s) { s.calculate(); }, false},
        {"its pop queued", [](auto& s) { s.pop_screen(); }, false},
        {"all clear", [](auto& s) { s.calculate(); }, true},
    };
    for (const Step& step : steps) {
        step.act(screens());
        EXPECT_EQ(m_app->may_close(), step.may_close) << step.state;
    }
}

TEST_F(GameClose, OnTheMenuAWindowCloseAsksOnceAndNoOnlyRemovesTheQuestion)
{
    namespace gui = velko::game::gui;
    // Before the first screen and on the logos the window closes at once.
    EXPECT_TRUE(m_app->on_close_request());
    // Two calculates put the logo screen on top; closing there is still immediate, and nothing
    // gets queued.
    screens().calculate();
    screens().calculate();
    ASSERT_NE(screens().top(), nullptr);
    EXPECT_TRUE(m_app->on_close_request());
    EXPECT_TRUE(screens().is_idle());

    // The start-up loading is done: the menu shows.
    velko::fenwix::skin()->load_resources("Common");
    screens().session_controller()->after_loading();
    screens().calculate();
    velko::screens::Screen* const menu = screens().top();
    ASSERT_NE(menu, nullptr);
    const std::size_t depth = screens().stack().size();

    // false means the window stays open; the confirmation screen is only queued and is pushed by
    // the next calculate.
    EXPECT_FALSE(m_app->on_close_request());
    screens().calculate();
    auto* confirm = dynamic_cast<gui::ConfirmCloseGameScreen*>(screens().top());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(screens().stack().size(), depth + 1);
    // A second request while the question shows is ignored.
    EXPECT_FALSE(m_app->on_close_request());
    EXPECT_TRUE(screens().is_idle());
    screens().calculate();
    EXPECT_EQ(screens().top(), confirm);

    // No: only the question goes.
    confirm->on_back();
    screens().calculate();
    EXPECT_EQ(screens().top(), menu);
    EXPECT_EQ(screens().stack().size(), depth);
    EXPECT_FALSE(m_app->is_exiting());
    EXPECT_FALSE(m_app->may_close());

    // Asked again, yes leaves the game.
    EXPECT_FALSE(m_app->on_close_request());
    screens().calculate();
    confirm = dynamic_cast<gui::ConfirmCloseGameScreen*>(screens().top());
    ASSERT_NE(confirm, nullptr);
    // on_forward acts at once: the app is exiting and may close without another calculate.
    confirm->on_forward();
    EXPECT_TRUE(m_app->is_exiting());
    EXPECT_TRUE(m_app->may_close());
}

TEST_F(GameClose, ExitLogsSendsStopLoadingThenExitingAndTheNextTickShutsDown)
{
    // Two calculates put a screen on the stack, so may_close starts out false.
    screens().calculate();
    screens().calculate();
    ASSERT_FALSE(screens().is_empty());
    ASSERT_FALSE(m_app->may_close());

    std::vector<std::int32_t> heard;
    auto& sender = screens().session_controller()->session().packet_sender();
    std::vector<velko::game::logic::GamePacketHandle> handles;
    // Handlers for action types 42 and 36 record what reaches the session's packet sender during
    // do_exit.
    for (const std::int32_t type : {42, 36})
        handles.push_back(sender.add(type, [&heard](const velko::game::logic::GameAction& action) {
            heard.push_back(action.type());
        }));
    m_app->do_exit();
    // The handlers are removed before the checks, so no later send can call a lambda that refers
    // to the local heard.
    for (const auto& handle : handles)
        sender.remove(handle);

    // The order heard is 36, then 42.
    EXPECT_EQ(heard, (std::vector<std::int32_t>{36, 42}));
    EXPECT_NE(log_text().find("GameApp::do_exit()"), std::string::npos);
    EXPECT_TRUE(m_app->may_close());
    // do_exit does not shut down by itself; the shutdown flag is set by the next tick.
    EXPECT_FALSE(m_app->mShutdown);
    m_app->tick();
    EXPECT_TRUE(m_app->mShutdown);
}


} } // namespace
