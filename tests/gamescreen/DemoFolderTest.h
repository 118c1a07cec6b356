#pragma once
// A test run inside the built demo's folder, as the program runs there: a fresh log and user
// folders, the demo folder as the working folder and the program's path; the application
// configuration is reset afterwards.

#include <filesystem>
#include <string>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "platform/Folders.h"
#include "shell/GameApp.h"

namespace test_support {

class DemoFolderTest : public FreshLogTest {
protected:
    DemoFolderTest() : FreshLogTest("", TempFolders::UserFolders::made) {}

    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        platform::set_program_path(std::string(SEEKSCAPE_DEMO_DIR) + "/seekscape");
    }
    void TearDown() override
    {
        platform::set_program_path("");
        velko::app_config().reset_for_tests();
        // The user's folders the game worked out lie in this test's root: the next test's game works
        // them out anew rather than writing into a root that is gone.
        velko::game::detail::reset_startup_caches_for_tests();
        FreshLogTest::TearDown();
    }
};

} // namespace test_support
