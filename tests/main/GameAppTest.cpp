// The game application's start-up readers and its run as the entry point gives it, in child
// processes where a whole start is at stake.
#include "main/GameApp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "main/GameMain.h"
#include "platform/Folders.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace {

using velko::game::file_exists_any_extension;

class GameAppFiles : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The start-up readers cache what they read, so the caches are cleared before and after
        // each test; otherwise a product name or publisher folder read in one test would be
        // answered from memory in the next.
        velko::game::detail::reset_startup_caches_for_tests();
        // Both letter cases of the folder are made because properties.xml is read from data/,
        // while publisher.xml and language_id.xml are read from Data/.
        std::filesystem::create_directories(at("prog/data"));
        std::filesystem::create_directories(at("prog/Data"));
        // The readers open paths relative to the working folder, such as data/properties.xml, so
        // prog becomes the folder they resolve against.
        std::filesystem::current_path(at("prog"));
    }
    void TearDown() override
    {
        velko::game::detail::reset_startup_caches_for_tests();
        TempFolderTest::TearDown();
    }
};

// A name without an extension matches a file with any extension in any letter case, while a name
// that has an extension is looked up as given, so x.wav is found and x.ogg is not.
TEST_F(GameAppFiles, FileExistsAnyExtension)
{
    std::filesystem::create_directories(at("prog/data/sound"));
    // The folder a.b shows that only a dot in the last component is taken as the start of an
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
    for (const auto& c : cases)
        EXPECT_EQ(file_exists_any_extension(c.name), c.exists) << c.name;
}

// Both values come from attributes of the root element of data/properties.xml.
TEST_F(GameAppFiles, ProductNameAndVersionComeFromThePropertiesFile)
{
    write_file(at("prog/data/properties.xml"), R"(<app ProdName="Seekscape" ProductVersion="0.1"/>)");
    EXPECT_EQ(velko::game::product_name(), "Seekscape");
    EXPECT_EQ(velko::game::product_version(), "0.1");
}

// The reader throws std::runtime_error with exactly this message; ADD_FAILURE catches the case
// where it returns instead of throwing.
TEST_F(GameAppFiles, AMissingPropertiesFileCannotBeOpened)
{
    try {
        velko::game::product_name();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()), "Cannot open data/properties.xml");
    }
}

// Each case must throw a message that begins with the offending file's path and ": ". The cases
// are a name with a slash, a backslash or "..", and a folder or language that climbs out with
// "..".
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
    // All three files are removed and a valid properties.xml is rewritten each round, so only the
    // case's own file is bad. When the case is properties.xml, its write replaces the valid one.
    for (const auto& c : cases) {
        std::filesystem::remove(at("prog/data/properties.xml"));
        std::filesystem::remove(at("prog/Data/publisher.xml"));
        std::filesystem::remove(at("prog/Data/language_id.xml"));
        write_file(at("prog/data/properties.xml"), R"(<app ProdName="N" ProductVersion="1"/>)");
        write_file(at(std::string("prog/") + c.file), c.content);
        // Without this reset, the readers would answer from the previous round's cache and never
        // open the new file.
        velko::game::detail::reset_startup_caches_for_tests();
        try {
            velko::game::product_name();
            velko::game::publisher_folder();
            velko::game::language_id();
            ADD_FAILURE() << c.content << ": no error";
        } catch (const std::runtime_error& failure) {
            // rfind with a start of 0 only matches at position 0, so this checks that the message
            // starts with the prefix.
            EXPECT_EQ(std::string(failure.what()).rfind(std::string(c.file) + ": ", 0), 0u) << failure.what();
        }
    }
}

TEST_F(GameAppFiles, PublisherAndLanguageAreEmptyWithoutTheirFiles)
{
    // Missing files give empty strings, not errors. The empty answer is not kept, because the file
    // written next is still read.
    EXPECT_EQ(velko::game::publisher_folder(), "");
    EXPECT_EQ(velko::game::language_id(), "");
    // Read once found.
    write_file(at("prog/Data/publisher.xml"), R"(<path folder="P"/>)");
    EXPECT_EQ(velko::game::publisher_folder(), "P");
    write_file(at("prog/Data/publisher.xml"), R"(<path folder="Q"/>)");
    EXPECT_EQ(velko::game::publisher_folder(), "P");
}

// The whole run in a child whose program lies in prog/ (no data there) while the working folder is
// another: the start stops with the report and status 255, and no profiling report is written.
TEST_F(GameAppFiles, WithoutThePropertiesFileTheRunReportsAndEndsWith255)
{
    // The working folder moves away from prog, so data/properties.xml cannot be found relative to
    // it.
    std::filesystem::current_path(at("work"));
    const std::string errors = work_path("stderr.txt");
    // run_in_child runs the lambda in a child process and returns its exit status, so a start that
    // ends the process does not end the test.
    const int status = test_support::run_in_child([&] {
        // The child points its standard error (descriptor 2) at a file before the run, so the
        // parent can read the report afterwards. If the open fails, the report goes to the
        // inherited standard error and the later find fails.
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0)
            ::dup2(file, 2);
        return velko::game::run_game();
    });
    EXPECT_EQ(status, 255);
    EXPECT_NE(read_file(errors).find("Cannot open data/properties.xml"), std::string::npos) << read_file(errors);
    // Both prog and the working folder are checked, since either could hold a profiling report.
    EXPECT_FALSE(std::filesystem::exists(at("prog/profile.log")));
    EXPECT_FALSE(std::filesystem::exists(at("work/profile.log")));
}

} // namespace
