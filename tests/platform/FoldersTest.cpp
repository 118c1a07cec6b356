/*
 * Tests of the platform folder lookups: XDG data, config and state homes with their fallbacks
 * under home, the temporary and runtime folders, the program path and its override, and which
 * overlay a file name is routed to. Each EnvironmentTest case changes variables only through the
 * fixture, whose tear-down puts the environment back and clears any program path override. A last
 * death test checks that a freshly started child process nests its temporary root inside the
 * parent test's root.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

// Sets environment variables for one test and puts the old values back.
class EnvironmentTest : public testing::Test {
protected:
    // Changes go through SavedEnvironment so that restore() in TearDown can undo them.
    void set(const char* name, const char* value) { m_environment.set(name, value); }
    void unset(const char* name) { m_environment.unset(name); }

    void TearDown() override
    {
        m_environment.restore();
        // Clears any override, so a later test sees the running file again, as the program path
        // test expects of an empty path.
        platform::set_program_path("");
    }

private:
    test_support::SavedEnvironment m_environment;
};

// Reads the home folder from the password database for the real user id; returns an empty string
// when there is no entry or no directory.
std::string password_home()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}


TEST_F(EnvironmentTest, XdgFoldersFallBackUnderHomeWhenUnsetEmptyOrRelative)
{
    const struct {
        const char* variable;
        std::function<std::string()> folder;
        const char* fallback;  // below home
    } folders[] = {
        {"XDG_DATA_HOME", platform::data_home, "/.local/share"},
        {"XDG_CONFIG_HOME", platform::config_home, "/.config"},
        {"XDG_STATE_HOME", platform::state_home, "/.local/state"},
    };
    const struct {
        const char* value;  // nullptr: unset
        const char* expected;  // nullptr: the fallback under home
    } values[] = {
        {"/xdg/place", "/xdg/place"},
        {"/xdg/place/", "/xdg/place"},
        {"", nullptr},
        {"relative/place", nullptr},
        {nullptr, nullptr},
    };
    set("HOME", "/home/tester");
    // Checks every folder against every value, 15 cases in all.
    for (const auto& f : folders) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(f.variable) + "=" + (v.value ? v.value : "(unset)"));
            if (v.value)
                set(f.variable, v.value);
            else
                unset(f.variable);
            // For example, XDG_CONFIG_HOME="relative/place" is ignored and gives
            // "/home/tester/.config", while "/xdg/place/" loses its trailing slash.
            EXPECT_EQ(f.folder(), v.expected ? std::string(v.expected) : std::string("/home/tester") + f.fallback);
        }
    }

    // Without HOME the password database names the home folder.
    unset("HOME");
    const std::string home = password_home();
    // Without a password entry the expectations below would mean nothing, so the test stops here.
    ASSERT_FALSE(home.empty());
    for (const auto& f : folders) {
        unset(f.variable);
        // A home of "/" is dropped, so the result is "/.config" rather than "//.config".
        EXPECT_EQ(f.folder(), (home == "/" ? std::string() : home) + f.fallback);
    }
}

TEST_F(EnvironmentTest, TemporaryAndRuntimeFolders)
{
    const struct {
        const char* tmpdir;  // nullptr: unset
        const char* expected;
    } cases[] = {
        {"/var/tmp/x", "/var/tmp/x/"},
        {"/var/tmp/x/", "/var/tmp/x/"},
        {"", "/tmp/"},
        {nullptr, "/tmp/"},
    };
    // temp_folder is expected to end in exactly one slash, with "/tmp/" when TMPDIR is empty or
    // unset.
    for (const auto& c : cases) {
        if (c.tmpdir)
            set("TMPDIR", c.tmpdir);
        else
            unset("TMPDIR");
        EXPECT_EQ(platform::temp_folder(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
    }

    set("TMPDIR", "/var/tmp/x");
    set("XDG_RUNTIME_DIR", "/run/user/1000/");
    EXPECT_EQ(platform::runtime_folder(), "/run/user/1000");
    unset("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the runtime folder is TMPDIR without its trailing slash.
    EXPECT_EQ(platform::runtime_folder(), "/var/tmp/x");

    EXPECT_EQ(platform::current_folder(), std::filesystem::current_path().string());
}

TEST_F(EnvironmentTest, ProgramPathIsTheRunningFileUnlessReplaced)
{
    // On Linux, /proc/self/exe links to the running executable.
    const std::string real = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(platform::program_path(), real);
    EXPECT_EQ(platform::program_folder(), std::filesystem::path(real).parent_path().string());

    platform::set_program_path("/opt/Seekscape/seekscape");
    EXPECT_EQ(platform::program_path(), "/opt/Seekscape/seekscape");
    EXPECT_EQ(platform::program_folder(), "/opt/Seekscape");

    // Backslashes become slashes, and a relative path is resolved against the current folder.
    platform::set_program_path("bin\\game");
    EXPECT_EQ(platform::program_path(), platform::current_folder() + "/bin/game");

    platform::set_program_path("");
    EXPECT_EQ(platform::program_path(), real);
}

TEST_F(EnvironmentTest, LogsAndDumpsGoToTheStateOverlay)
{
    set("XDG_CONFIG_HOME", "/cfg");
    set("XDG_STATE_HOME", "/st");
    const struct {
        const char* name;
        const char* overlay;
    } cases[] = {
        {"game.log", "/st/seekscape"},
        {"GAME.LOG", "/st/seekscape"},
        {"crash.Dmp", "/st/seekscape"},
        {"logs/run.log", "/st/seekscape"},
        {"settings.xml", "/cfg/seekscape"},
        {"game.log.txt", "/cfg/seekscape"},
        {"ScrError.txt", "/st/seekscape"},
        {"data/SCRERROR.TXT", "/st/seekscape"},
        {"MyScrError.txt", "/cfg/seekscape"},
        {"crash.txt", "/st/seekscape"},
        {"CRASH.TXT", "/st/seekscape"},
        {"mycrash.txt", "/cfg/seekscape"},
        {"log", "/cfg/seekscape"},
        {"", "/cfg/seekscape"},
    };
    // A .log or .dmp ending, or a file named ScrError.txt or crash.txt, in any case and after any
    // folder, goes to state; "game.log.txt", "log" and "" fall back to config.
    for (const auto& c : cases)
        EXPECT_EQ(platform::overlay_folder_for(c.name), c.overlay) << c.name;
}

// A death test started anew runs the test's set-up again and never its tear-down: the root it makes
// lies inside this test's root, which this test's tear-down removes.
class TempFoldersInDeathTest : public test_support::TempFolderTest {};

TEST_F(TempFoldersInDeathTest, TheRootOfAProcessStartedAnewLiesInsideTheTestsRoot)
{
    // The flag is global, so its old value is kept and put back afterwards.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style starts the child afresh, so it runs set-up again and gets its own root.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs again in the new process, where root() is that process's root.
    EXPECT_EXIT(
        {
            const std::string above = root().parent_path().filename().string();
            std::_Exit(above.rfind("seekscape-test-", 0) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} } // namespace
