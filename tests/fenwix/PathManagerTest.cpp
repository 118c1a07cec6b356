/*
 * Checks how the path manager works out the program folder, the user's data folder and the product
 * folder below it, and the order in which it does so. The fixture resets the manager's stored
 * paths before and after each test, because the paths are worked out at the first query and then
 * kept. set_path_postfix takes effect only if it comes before that first query; after it, a new
 * postfix changes no path and creates no folder. at() gives a path below the test root, and the
 * log from FreshLogTest lets the last test check what was written.
 */
#include "fenwix/PathManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/FreshLogTest.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;

// Resetting on both sides keeps paths worked out by one test from reaching the next.
class PathManagerTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        fenwix::detail::reset_paths_for_tests();
    }
    void TearDown() override
    {
        fenwix::detail::reset_paths_for_tests();
        FreshLogTest::TearDown();
    }
};

TEST_F(PathManagerTest, WithoutPostfixFilesGoToTheProgramsFolder)
{
    // Empty until some query works the paths out.
    EXPECT_EQ(fenwix::process_path(), "");  // not worked out before the first query
    EXPECT_EQ(fenwix::product_file_path("config/x_user.cfg.xml"), at("prog/config/x_user.cfg.xml"));
    EXPECT_EQ(fenwix::process_path(), at("prog/"));
    EXPECT_EQ(fenwix::user_path(), at("data/"));
    // With no postfix there is no product folder, and product files go to the program folder.
    EXPECT_EQ(fenwix::product_path(), "");
    // No separator is put between the folder and the relative path.
    EXPECT_EQ(fenwix::product_file_path("x"), at("prog/x"));
}

TEST_F(PathManagerTest, ThePostfixMakesTheProductFolderBelowTheUsersDataFolder)
{
    struct Case {
        const char* postfix;
        const char* product;  // below the root
        const char* folder;   // that exists afterwards
    };
    // Backslashes are not taken as a closing "/", so one is still appended. The folder on disk
    // still ends up as data/Makers/Game.
    const Case cases[] = {
        {"Makers/Game", "data/Makers/Game/", "data/Makers/Game"},
        {"Makers/Game/", "data/Makers/Game/", "data/Makers/Game"},    // not given a second "/"
        {"Makers\\Game\\", "data/Makers\\Game\\/", "data/Makers/Game"},  // "\" counts as no "/"
    };
    for (const Case& c : cases) {
        fenwix::detail::reset_paths_for_tests();
        // Reset and remove first, so each case has to create the folder itself.
        std::filesystem::remove_all(at("data/Makers"));
        fenwix::set_path_postfix(c.postfix);
        EXPECT_EQ(fenwix::product_path(), at(c.product)) << c.postfix;
        EXPECT_TRUE(std::filesystem::is_directory(at(c.folder))) << c.postfix;
        EXPECT_EQ(fenwix::product_file_path("config/u.cfg.xml"), at(c.product) + "config/u.cfg.xml") << c.postfix;
    }
}

TEST_F(PathManagerTest, PathsAreWorkedOutOnceSoALaterPostfixChangesNoPath)
{
    fenwix::set_path_postfix("First");
    const std::string first = fenwix::product_file_path("f");
    fenwix::set_path_postfix("Second");
    EXPECT_EQ(fenwix::product_file_path("f"), first);
    EXPECT_EQ(fenwix::product_path(), at("data/First/"));
    // The later postfix neither moved the paths nor created its folder.
    EXPECT_FALSE(std::filesystem::exists(at("data/Second")));

    // Also when the first query came before any postfix.
    fenwix::detail::reset_paths_for_tests();
    EXPECT_EQ(fenwix::product_file_path("f"), at("prog/f"));
    fenwix::set_path_postfix("Late");
    // The first query, made with no postfix, already fixed the program folder as the product
    // folder.
    EXPECT_EQ(fenwix::product_file_path("f"), at("prog/f"));
}

TEST_F(PathManagerTest, LogsThePathsOnceInOrder)
{
    fenwix::set_path_postfix("Makers/Game");
    fenwix::product_file_path("a");
    const std::string log = log_text();
    const std::string lines[] = {"Postfix: Makers/Game", "Process path: " + at("prog/"),
                                 "System's user path: " + at("data/"),
                                 "System's product path: " + at("data/Makers/Game/")};
    // Each search starts after the line found before it, so the four lines must appear in this
    // order.
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const auto found = log.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        from = found + line.size();
    }
    // No second "Postfix:" after the last line: the paths were logged once.
    EXPECT_EQ(log.find("Postfix:", from), std::string::npos) << "logged twice:\n" << log;
    EXPECT_NE(log.find("FenwixWrapper.PathManager"), std::string::npos) << log;
}

} } // namespace
