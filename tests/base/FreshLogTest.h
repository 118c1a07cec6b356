#pragma once
// Temporary folders plus a fresh log state for tests of the core library: whatever ran before in
// the same process, the log reads its settings again and writes a new file in this test's folders.
#include <cstdint>
#include <string>

#include "base/File.h"
#include "base/Log.h"
#include "support/TempFolders.h"

namespace test_support {

class FreshLogTest : public TempFolderTest {
protected:
    using TempFolderTest::TempFolderTest;

    void SetUp() override
    {
        TempFolderTest::SetUp();
        velko::detail::reset_logging_for_tests();
    }

    // The log is closed while the folders are still this test's, so nothing lands elsewhere.
    void TearDown() override
    {
        velko::detail::reset_logging_for_tests();
        TempFolderTest::TearDown();
    }

    // Reads a file through the file layer (which knows the per-user overlay of the program folder),
    // with logging off meanwhile; "<missing>" when it cannot be opened.
    static std::string read_through_file_layer(const std::string& path)
    {
        velko::detail::QuietScope quiet;
        velko::File file;
        if (!file.open(path.c_str(), velko::mode_in | velko::mode_binary))
            return "<missing>";
        std::string text;
        char block[4096];
        for (std::int32_t n; (n = file.read(block, sizeof block)) > 0;)
            text.append(block, static_cast<std::size_t>(n));
        return text;
    }

    // The file the process's log writes to, and what it holds so far ("" while it has no file).
    static std::string log_path() { return velko::process_log_stream()->buffer().file_path(); }
    static std::string log_text()
    {
        const std::string path = log_path();
        return path.empty() ? std::string() : read_through_file_layer(path);
    }
};

// Tests without folders of their own log too (failures of streams in memory, say): for the whole run
// the user's folders point into a temporary root as well, so no line reaches the real ones.
class RunFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folders.make({}, TempFolders::UserFolders::made);
        velko::detail::reset_logging_for_tests();
    }

    void TearDown() override
    {
        velko::detail::reset_logging_for_tests();
        m_folders.remove();
    }

private:
    TempFolders m_folders;
};

// Once per test program, whichever files include this.
inline ::testing::Environment* const g_run_folders = ::testing::AddGlobalTestEnvironment(new RunFolders);

} // namespace test_support
