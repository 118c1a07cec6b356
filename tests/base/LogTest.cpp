/*
 * Tests the process log of base/Log.h. Each test gets its own folders and a program file named
 * logtest.bin, writes through velko::Logger objects and the unnamed info, warning and error
 * loggers, then compares the log file's text read through the file layer. The settings file
 * logtest.log.ini beside the program turns lines on or off by channel, level and verbosity. It is
 * read once per fresh log state, so each case writes it and then resets. The debugger hooks are
 * set before every reset, because the reset asks them whether output should also go to a debugger.
 * Further tests cover the .prev.log copy of the last run, holding lines until start_log_file
 * decides how the log begins, lines from other threads and processes, and writing at exit.
 */
#include "base/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FreshLogTest.h"
#include "base/File.h"
#include "platform/Debugger.h"
#include "platform/FileSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
using velko::Logger;

// Every test gets its own folders, program path and a fresh log state.
class LogFileTest : public test_support::FreshLogTest {
protected:
    // The program file's name gives the log and settings file names, as the first test checks.
    LogFileTest() : FreshLogTest("logtest.bin") {}

    // The hooks first: the fresh log state asks them whether a debugger is there.
    void SetUp() override
    {
        // The first hook reports that no debugger is present; the text and third hooks stay empty.
        platform::set_debugger_hooks({[] { return false; }, {}, {}});
        FreshLogTest::SetUp();
        // The program file must exist in prog, where the settings file is also looked for.
        std::ofstream(root() / "prog" / "logtest.bin") << "program";
    }

    void TearDown() override
    {
        FreshLogTest::TearDown();
        // Empty hooks afterwards, so no later test sees this test's lambdas.
        platform::set_debugger_hooks({});
    }

    // The settings file beside the program; the next line reads it.
    void write_ini(const std::string& text)
    {
        std::ofstream(root() / "prog" / "logtest.log.ini", std::ios::binary) << text;
        velko::detail::reset_logging_for_tests();
    }
};

TEST_F(LogFileTest, FileNamesFollowTheProgramName)
{
    // ".bin" is replaced: "logtest.log" for the log and "logtest.log.ini" for the settings.
    EXPECT_EQ(velko::log_file_name(), "logtest.log");
    EXPECT_EQ(velko::log_ini_name(), "logtest.log.ini");

    // The log file is made on the first line written; until then log_path is empty.
    velko::info_log() << "first line" << std::endl;
    const std::string path = log_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), "logtest.log");
}

// Line layout: channel prefix, level word, continuation indent, UTF-8 output.
TEST_F(LogFileTest, LinesCarryTheirPrefixAndIndentContinuations)
{
    Logger io_warning("velko.io", Logger::warning_flag);
    Logger exception_error("exception", Logger::error_flag);
    Logger profiles_info("Core.Profiles", Logger::info_flag);

    io_warning << "first\nsecond" << std::endl;
    exception_error << "type\n" << "    where" << std::endl;
    profiles_info << "plain" << std::endl;
    velko::info_log() << "unnamed" << std::endl;
    velko::warning_log() << "careful" << std::endl;
    // A chunk that ends a line within the message continues under the prefix after the flush.
    exception_error.line() << "a\n" << std::flush << "b" << std::endl;
    // Windows-1251 text is written as UTF-8.
    velko::info_log() << "\xC0\xE1\xE2" << std::endl;

    // Continuations are indented by the prefix's width: "[velko.io] warning: " is 20 characters
    // and "[exception] error: " is 19. The four spaces that start the second chunk "    where" are
    // kept after that indent.
    const std::string indent20(20, ' ');
    const std::string indent19(19, ' ');
    EXPECT_EQ(log_text(),
              "[velko.io] warning: first\n" + indent20 + "second\n"
              "[exception] error: type\n" + indent19 + "    where\n"
              "[Core.Profiles] plain\n"
              "[] unnamed\n"
              "[] warning: careful\n"
              "[exception] error: a\n" + indent19 + "b\n"
              "[] \xD0\x90\xD0\xB1\xD0\xB2\n");
}

TEST_F(LogFileTest, LongLinesPassThroughThePutArea)
{
    // 3 * 4096 + 17 = 12305 characters in one line must reach the file whole, with its prefix only
    // once.
    const std::string long_text(3 * 4096 + 17, 'x');
    velko::info_log() << long_text << std::endl;
    EXPECT_EQ(log_text(), "[] " + long_text + "\n");
}

// One probe: whether a line of this level and verbosity on this logger is enabled.
struct Check {
    const char* channel;  // nullptr: the unnamed logger of the level
    int level_flag;
    int verbosity;
    bool written;
};

struct ConfigCase {
    const char* name;
    const char* ini;  // nullptr: no settings file
    std::vector<Check> checks;
};

// Short names for the level flags keep the case table narrow.
constexpr int E = Logger::error_flag;
constexpr int W = Logger::warning_flag;
constexpr int I = Logger::info_flag;

TEST_F(LogFileTest, SettingsFileDecidesWhichLinesAreWritten)
{
    // Without settings everything is written. "= -N" turns off verbosity N and up, "-*" turns off
    // a level entirely, and "+5" turns verbosity up to 5 back on. A value without a level name
    // applies to all levels. [*] covers the unnamed loggers too and replaces a channel section
    // written before it, though not one written after. [!] silences every error. "e" and "warn"
    // act on errors and warnings. A quoted section name takes escapes. "[A ]" names another
    // channel than A.
    const std::vector<ConfigCase> cases = {
        {"no settings file", nullptr,
         {{"A", E, 1000, true}, {"A", I, 1000, true}, {nullptr, W, 1000, true}}},
        {"info = -1 in *", "[*]\ninfo = -1\n",
         {{"A", I, 0, true}, {"A", I, 1, false}, {nullptr, I, 1, false}, {"A", E, 5, true}}},
        {"* first, then a channel", "[*]\ninfo = -1\n[Core.Profiles]\ninfo -*\n",
         {{"Core.Profiles", I, 0, false}, {"A", I, 0, true}, {"A", I, 1, false}}},
        {"a channel, then * replaces it", "[Core.Profiles]\ninfo -*\n[*]\ninfo = -1\n",
         {{"Core.Profiles", I, 0, true}, {"Core.Profiles", I, 1, false}}},
        {"! silences every error", "[!]\nerror = -*\n",
         {{nullptr, E, 0, false}, {"A", E, 0, false}, {"A", W, 0, true}}},
        {"+5 after = -*", "[A]\nwarning = -*\nwarning +5\n",
         {{"A", W, 5, true}, {"A", W, 6, false}, {"A", E, 1000, true}}},
        {"a number without = is no value", "[A]\ninfo 7\n", {{"A", I, 1000, true}}},
        {"e = 0", "[A]\ne = 0\n", {{"A", E, 0, true}, {"A", E, 1, false}, {"A", W, 1, true}}},
        {"= -3 turns off verbosity 3 and up", "[A]\n= -3\n",
         {{"A", E, 2, true}, {"A", E, 3, false}, {"A", I, 3, false}}},
        {"+= is skipped and reading goes on", "[A]\ninfo += 3\nwarning = -2\n",
         {{"A", W, 1, true}, {"A", W, 2, false}, {"A", I, 1000, true}}},
        {"a value at the end of the file", "[A]\nerror = -2",
         {{"A", E, 1, true}, {"A", E, 2, false}}},
        {"a comment is no previous token", "[A]\nwarning ; why\n= -1\n",
         {{"A", W, 0, true}, {"A", W, 1, false}, {"A", E, 1, true}}},
        {"// comments and # directives", "// note\n#include x\n[A]\nwarn = -*\n",
         {{"A", W, 0, false}, {"A", E, 0, true}}},
        {"quoted section with an escape", "[ \"B\\tC\" ]\nerror = -*\n",
         {{"B\tC", E, 0, false}, {"A", E, 0, true}}},
        {"trailing blanks belong to the name", "[A ]\nerror = -*\n", {{"A", E, 0, true}}},
        {"values before any section change nothing used", "error = -*\n[A]\n", {{"A", E, 0, true}}},
    };

    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The previous case's settings file is removed so that a case without one really has none.
        fs::remove(root() / "prog" / "logtest.log.ini", ignored);
        if (c.ini)
            write_ini(c.ini);
        else
            velko::detail::reset_logging_for_tests();

        // Loggers exist before the first line, as static loggers do.
        std::vector<std::unique_ptr<Logger>> loggers;
        // Each named channel gets its own Logger in table order, created before any line is asked
        // for.
        for (const Check& check : c.checks)
            if (check.channel)
                loggers.push_back(std::make_unique<Logger>(check.channel, check.level_flag));

        // next walks the loggers in the same order as the named checks.
        std::size_t next = 0;
        for (const Check& check : c.checks) {
            const Logger* logger = nullptr;
            if (check.channel)
                logger = loggers[next++].get();
            else
                logger = check.level_flag == E   ? &velko::error_log()
                         : check.level_flag == W ? &velko::warning_log()
                                                 : &velko::info_log();
            // line(verbosity).enabled() only asks; nothing is written to the log.
            EXPECT_EQ(logger->line(check.verbosity).enabled(), check.written)
                << (check.channel ? check.channel : "(unnamed)") << " level " << check.level_flag
                << " verbosity " << check.verbosity;
        }
        // The "!" channel's suspension stays 0 in every case, even where [!] sets error = -*.
        EXPECT_EQ(velko::channel_levels("!").suspension, 0);
    }
}

TEST_F(LogFileTest, SettingsAreReadOnce)
{
    Logger a("A", Logger::error_flag);
    // This first line reads the settings, which exist then only as defaults.
    EXPECT_TRUE(a.line(5).enabled());
    std::ofstream(root() / "prog" / "logtest.log.ini") << "[A]\nerror = 0\n";
    // The settings file written after that first read has no effect until a reset.
    EXPECT_TRUE(a.line(5).enabled());
}

TEST_F(LogFileTest, LineForUsesTheNamedChannelWithoutCreatingIt)
{
    struct Case {
        const char* ini;
        const char* channel;
        bool written;
    };
    const Case cases[] = {
        {"[UndoBug]\ninfo = -*\n", "UndoBug", false},
        {"[UndoBug]\ninfo = -*\n", "OtherBug", true},
        {"[*]\ninfo = -*\n", "UndoBug", false},
        {"", "UndoBug", true},
    };
    // line_for asks about the named channel's settings through the unnamed info logger.
    const Logger& info = velko::info_log();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " / " + c.channel);
        write_ini(c.ini);
        (void)info.line();  // reads the settings
        // Whether the channel existed is taken after the settings are read, and line_for must
        // leave that unchanged.
        const bool existed = velko::find_channel_levels(c.channel) != nullptr;
        EXPECT_EQ(info.line_for(c.channel).enabled(), c.written);
        EXPECT_EQ(velko::find_channel_levels(c.channel) != nullptr, existed);
    }

    write_ini("");
    // An unnamed logger writes under the "[UndoBug]" prefix here, indenting the continuation by
    // its 10 characters.
    info.line_for("UndoBug") << "snapshot\ntwo" << std::endl;
    EXPECT_EQ(log_text(), "[UndoBug] snapshot\n          two\n");
    // Even writing through line_for leaves no channel entry behind.
    EXPECT_EQ(velko::find_channel_levels("UndoBug"), nullptr);
}

TEST_F(LogFileTest, DebuggerReceivesErrorAndWarningChunksOnly)
{
    std::string received;
    // This time a debugger is reported, and each chunk sent to it is collected.
    platform::set_debugger_hooks({[] { return true; }, [&](std::string_view text) { received += text; }, {}});
    // A reset, so the fresh log state asks the new hooks.
    velko::detail::reset_logging_for_tests();

    Logger io_error("velko.io", Logger::error_flag);
    velko::error_log() << "bad\nworse" << std::endl;
    velko::info_log() << "just so" << std::endl;
    io_error << "\xC0" << std::endl;
    velko::warning_log() << "hm" << std::endl;

    // The debugger gets only the error and warning lines, laid out and converted to UTF-8 as in
    // the file; the info line goes to the file alone.
    EXPECT_EQ(received, "[] error: bad\n          worse\n[velko.io] error: \xD0\x90\n[] warning: hm\n");
    EXPECT_EQ(log_text(), "[] error: bad\n          worse\n[] just so\n[velko.io] error: \xD0\x90\n[] warning: hm\n");
}

TEST_F(LogFileTest, NoDebuggerNoDebuggerOutput)
{
    std::string received;
    platform::set_debugger_hooks({[] { return false; }, [&](std::string_view text) { received += text; }, {}});
    velko::detail::reset_logging_for_tests();
    velko::error_log() << "bad" << std::endl;
    // Without a debugger nothing is sent, even for an error.
    EXPECT_EQ(received, "");
    EXPECT_EQ(log_text(), "[] error: bad\n");
}

TEST_F(LogFileTest, PreviousLogIsKeptWithPrevBeforeTheExtension)
{
    velko::info_log() << "first run" << std::endl;
    const std::string first_path = log_path();
    ASSERT_FALSE(first_path.empty());

    // A reset stands for the next run: it writes to the same path and keeps the first run's text
    // as logtest.prev.log beside it.
    velko::detail::reset_logging_for_tests();
    velko::info_log() << "second run" << std::endl;
    ASSERT_EQ(log_path(), first_path);
    EXPECT_EQ(log_text(), "[] second run\n");

    const std::string folder = fs::path(first_path).parent_path().string();
    EXPECT_EQ(read_through_file_layer(folder + "/logtest.prev.log"), "[] first run\n");
}

// A start that may hand over to a running instance holds its lines until it knows: handing over,
// it appends them to the running one's log and renames nothing; running alone, it begins afresh.
TEST_F(LogFileTest, HeldLinesWaitUntilTheStartKnowsHowTheLogBegins)
{
    velko::info_log() << "found" << std::endl;
    const std::string path = log_path();
    ASSERT_FALSE(path.empty());
    const std::string previous = fs::path(path).parent_path().string() + "/logtest.prev.log";
    const std::string running = "[] running instance\n";

    for (const velko::LogStart start : {velko::LogStart::shared, velko::LogStart::fresh}) {
        const bool shared = start == velko::LogStart::shared;
        SCOPED_TRACE(shared ? "shared" : "fresh");
        velko::detail::reset_logging_for_tests();
        // Each pass starts with no previous log and with the log holding only the running
        // instance's line.
        fs::remove(platform::fs::resolve(previous, true));
        std::ofstream(platform::fs::resolve(path, true), std::ios::binary | std::ios::trunc) << running;

        // While held, lines are kept back: the file still holds only the running instance's text,
        // and no previous log exists.
        velko::hold_log_file();
        velko::info_log() << "held" << std::endl;
        velko::error_log() << "also held" << std::endl;
        EXPECT_EQ(read_through_file_layer(path), running);
        EXPECT_EQ(read_through_file_layer(previous), "<missing>");

        // Shared appends the held lines to the existing log; fresh moves that log to
        // logtest.prev.log and starts a new file with them.
        velko::start_log_file(start);
        velko::info_log() << "after" << std::endl;
        const std::string own = "[] held\n[] error: also held\n[] after\n";
        EXPECT_EQ(read_through_file_layer(path), shared ? running + own : own);
        EXPECT_EQ(read_through_file_layer(previous), shared ? "<missing>" : running);
        // Once begun, a second call changes nothing.
        velko::start_log_file(velko::LogStart::fresh);
        velko::info_log() << "last" << std::endl;
        EXPECT_EQ(read_through_file_layer(path), (shared ? running + own : own) + "[] last\n");
    }
}

// Another instance appends its lines to this one's log: this one's next lines go after them.
TEST_F(LogFileTest, LinesOfAnotherProcessAppendedMeanwhileAreKept)
{
    velko::info_log() << "mine" << std::endl;
    const std::string path = log_path();
    ASSERT_FALSE(path.empty());
    // A second writer appends to the file between this process's lines.
    std::ofstream(platform::fs::resolve(path, true), std::ios::binary | std::ios::app) << "[] the other's\n";
    velko::info_log() << "mine again" << std::endl;
    // The next line goes after the other writer's line rather than over it.
    EXPECT_EQ(log_text(), "[] mine\n[] the other's\n[] mine again\n");
}

TEST_F(LogFileTest, AProcessEndingWithItsLogHeldAppendsItsLines)
{
    // The fast style runs the block in a forked child process.
    GTEST_FLAG_SET(death_test_style, "fast");
    velko::info_log() << "running instance" << std::endl;
    const std::string path = log_path();
    ASSERT_FALSE(path.empty());
    // A reset, so the child holds its lines before any log file is open.
    velko::detail::reset_logging_for_tests();
    EXPECT_EXIT(
        {
            velko::hold_log_file();
            velko::info_log() << "never settled" << std::endl;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // A child that exits while still holding appends its lines to the existing log and creates no
    // previous log, as a shared start would.
    EXPECT_EQ(read_through_file_layer(path), "[] running instance\n[] never settled\n");
    EXPECT_EQ(read_through_file_layer(fs::path(path).parent_path().string() + "/logtest.prev.log"), "<missing>");
}

TEST_F(LogFileTest, DetachedStreamDiscardsEverything)
{
    // This buffer is never given a file, so its stream goes bad and the line reaches no file.
    velko::LogFileBuf buffer;
    velko::LogStream stream(buffer);
    Logger logger(&stream, Logger::info_flag);
    logger << "nowhere" << std::endl;
    EXPECT_TRUE(buffer.file_name().empty());
    EXPECT_TRUE(stream.bad());
    EXPECT_EQ(log_text(), "");
}

TEST_F(LogFileTest, FailedInsertionDoesNotSilenceLaterLines)
{
    const char* nothing = nullptr;
    // A null char pointer is written as "(null)".
    velko::info_log() << "before " << nothing << std::endl;
    // Inserting a null stream buffer puts the stream in error.
    velko::info_log().line() << static_cast<std::streambuf*>(nullptr) << std::endl;
    // The failed insertion must not carry its error state into the next line.
    velko::info_log() << "after" << std::endl;
    const std::string text = log_text();
    // The first line of the log is the "(null)" line.
    EXPECT_EQ(text.find("[] before (null)\n"), 0u) << text;
    EXPECT_NE(text.find("after\n"), std::string::npos) << text;
}

TEST_F(LogFileTest, LinesOfThreadsNeverInterleave)
{
    constexpr int threads = 4;
    constexpr int lines = 200;
    Logger logger("threads", Logger::info_flag);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i)
                logger.line() << "t" << t << " begin " << i << " middle " << i << " end" << std::endl;
        });
    for (std::thread& worker : workers)
        worker.join();

    std::istringstream text(log_text());
    std::vector<int> counts(threads, 0);
    std::string line;
    int total = 0;
    while (std::getline(text, line)) {
        int t = -1;
        int a = -1;
        int b = -2;
        char tail[8] = {};
        // sscanf returns 4 only when the whole line has the expected shape, and %3s takes the
        // closing "end".
        ASSERT_EQ(std::sscanf(line.c_str(), "[threads] t%d begin %d middle %d %3s", &t, &a, &b, tail), 4) << line;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        // Matching numbers show that no other thread's text cut into the line.
        EXPECT_EQ(a, b) << line;
        // counts[t] is the next number expected from thread t, which checks that each thread's
        // lines keep their order.
        EXPECT_EQ(a, counts[t]++) << line;  // each thread's lines in order
        EXPECT_STREQ(tail, "end");
        ++total;
    }
    // Every one of the 4 * 200 = 800 lines must be there.
    EXPECT_EQ(total, threads * lines);
}

TEST_F(LogFileTest, UnfinishedLineIsWrittenAtExit)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    // A first line makes the log file exist before the child starts.
    velko::info_log() << "started" << std::endl;
    ASSERT_FALSE(log_path().empty());
    EXPECT_EXIT(
        {
            velko::info_log() << "unfinished";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's line had no std::endl, yet it was written at exit with no line end added.
    EXPECT_EQ(log_text(), "[] started\n[] unfinished");
}

} } // namespace
