#pragma once
// Temporary folders for tests that touch files: a fresh root holding the program's folder and the
// user's folders, with everything changed on the way put back afterwards. Header-only, for every
// test program.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/Folders.h"

namespace test_support {

// Environment variables set or unset through it, put back as they were by restore().
class SavedEnvironment {
public:
    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    void unset(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }

    void restore()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        m_saved.clear();
    }

private:
    // Only the first change counts: that is the value from before the test.
    void remember(const std::string& name)
    {
        if (m_saved.count(name))
            return;
        const char* value = std::getenv(name.c_str());
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};

// A fresh root folder:
//   prog/    the program's folder; the program path is prog/<program name>
//   data/, config/, state/    XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME
//   run/     XDG_RUNTIME_DIR (always made): instance locks of parallel runs stay apart
//   work/    for a test's own files
// remove() puts back the environment, the program path and the working folder, and removes the root
// even where a test took permissions away.
class TempFolders {
public:
    enum class UserFolders {
        made,      // the three user folders exist from the start
        not_made,  // only the variables point there: for code that has to make them itself
    };

    // An empty program name leaves the program path alone.
    void make(const std::string& program_name, UserFolders user_folders)
    {
        std::string pattern = (base_folder() / "seekscape-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern << ": " << std::strerror(errno);
        m_root = pattern;
        m_saved_cwd = std::filesystem::current_path();
        // A death test run in a process started anew runs this test's set-up again there and never its
        // tear-down: its root goes inside this one, which this process removes.
        m_environment.set(parent_root_variable, m_root.string());

        std::filesystem::create_directories(m_root / "prog");
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "run");
        m_environment.set("XDG_RUNTIME_DIR", (m_root / "run").string());
        const std::pair<const char*, const char*> folders[] = {
            {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"}};
        for (const auto& [variable, folder] : folders) {
            if (user_folders == UserFolders::made)
                std::filesystem::create_directories(m_root / folder);
            m_environment.set(variable, (m_root / folder).string());
        }
        m_program_path_set = !program_name.empty();
        if (m_program_path_set)
            platform::set_program_path((m_root / "prog" / program_name).string());
    }

    void remove()
    {
        std::error_code ignored;
        if (!m_saved_cwd.empty())
            std::filesystem::current_path(m_saved_cwd, ignored);
        if (m_program_path_set)
            platform::set_program_path("");
        m_environment.restore();
        if (!m_root.empty())
            remove_tree(m_root);
        m_root.clear();
    }

    const std::filesystem::path& root() const { return m_root; }

private:
    static constexpr const char* parent_root_variable = "SEEKSCAPE_TEST_PARENT_ROOT";

    // The system's temporary folder; in the process of a death test started anew ("threadsafe"), the
    // root of the test that started it, where that still exists.
    static std::filesystem::path base_folder()
    {
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
            const char* parent = std::getenv(parent_root_variable);
            std::error_code ignored;
            if (parent && *parent && std::filesystem::is_directory(parent, ignored))
                return parent;
        }
        return std::filesystem::temp_directory_path();
    }

    // Gives the owner full rights on every folder first, so that read-only folders can be emptied.
    // Links are not followed: what they point at is not ours to change.
    static void remove_tree(const std::filesystem::path& root)
    {
        namespace sfs = std::filesystem;
        std::error_code ignored;
        sfs::permissions(root, sfs::perms::owner_all, sfs::perm_options::add, ignored);
        for (sfs::recursive_directory_iterator it(root, sfs::directory_options::skip_permission_denied, ignored), end;
             it != end; it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                sfs::permissions(it->path(), sfs::perms::owner_all, sfs::perm_options::add, ignored);
        }
        sfs::remove_all(root, ignored);
    }

    std::filesystem::path m_root;
    std::filesystem::path m_saved_cwd;
    SavedEnvironment m_environment;
    bool m_program_path_set = false;
};

// Fresh TempFolders around each test.
class TempFolderTest : public ::testing::Test {
protected:
    using UserFolders = TempFolders::UserFolders;

    explicit TempFolderTest(std::string program_name = "seekscape", UserFolders user_folders = UserFolders::made)
        : m_program_name(std::move(program_name)), m_user_folders(user_folders)
    {
    }

    void SetUp() override { m_folders.make(m_program_name, m_user_folders); }
    void TearDown() override { m_folders.remove(); }

    const std::filesystem::path& root() const { return m_folders.root(); }
    // A path below the root, joined with "/" as written ("" gives the root with a trailing "/").
    std::string at(const std::string& relative) const { return (root() / relative).string(); }
    // A path below work/.
    std::string work_path(const std::string& relative) const { return at("work/" + relative); }

    // Plain reads and writes of whole files, around the code under test.
    static void write_file(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    static std::string read_file(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string m_program_name;
    UserFolders m_user_folders;
    TempFolders m_folders;
};

} // namespace test_support
