// The crash report, end to end in child processes: the report "crash.txt" a fault or an abort leaves,
// with its stack resolved by the viewer (the test program itself, started again by the handler, which
// shows the box on standard error under the headless driver); the core library's call stack and dump
// beside it; and the running recording, saved so that it replays up to the crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/CrashHandler.h"
#include "base/Log.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/ZestAppBase.h"
#include "platform/Clipboard.h"
#include "platform/CommandLine.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/TempFolders.h"
#include "support/UnityId.h"

// The faults: never inlined or cloned, so that the stack shows them by name.
#if defined(__clang__)
#define CRASH_TEST_OPAQUE [[gnu::noinline]]
#else
#define CRASH_TEST_OPAQUE [[gnu::noipa]]
#endif

namespace crash_report_test {

CRASH_TEST_OPAQUE void WriteTo(std::uintptr_t address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

CRASH_TEST_OPAQUE void AbortHere()
{
    std::abort();
}

} // namespace crash_report_test

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using Lines = std::vector<std::string>;

class CrashApp : public Zest::ZestAppBase {
public:
    CrashApp()
    {
        mProductName = "CrashTest";
        mTitle = u"crash test";
    }
    // Stays in the working folder the test chose.
    bool ChangeDirHook(const std::string&) override { return true; }
};

// What the headless viewer's box writes to standard error: caption, header, then the report.
const char* const kViewerBox = "Fatal Error!: An unexpected error has occured!";

Lines SplitLines(const std::string& text)
{
    Lines lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// The value of the application's line "<name>: <value>", empty when missing.
std::string LineValue(const Lines& lines, const std::string& name)
{
    for (const std::string& line : lines)
        if (line.rfind(name + ": ", 0) == 0)
            return line.substr(name.size() + 2);
    return std::string();
}

// The stack lines: after the empty line that follows the logical address, up to the next empty one.
Lines StackLines(const Lines& lines)
{
    Lines stack;
    if (lines.size() < 4)
        return stack;
    for (std::size_t i = 4; i < lines.size() && !lines[i].empty(); ++i)
        stack.push_back(lines[i]);
    return stack;
}

// The index of the first stack line naming the function, -1 when none does.
int FrameOf(const Lines& stack, const std::string& function)
{
    for (std::size_t i = 0; i < stack.size(); ++i)
        if (stack[i].size() > 17 && stack[i].compare(17, function.size(), function) == 0)
            return static_cast<int>(i);
    return -1;
}

class CrashReport : public test_support::TempFolderTest {
protected:
    CrashReport() : TempFolderTest("seekscape", UserFolders::made) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Working in the program's folder: the report goes to its overlay, beside the log.
        sfs::current_path(at("prog"));
        velko::detail::reset_logging_for_tests();
        m_style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "fast");
    }
    void TearDown() override
    {
        GTEST_FLAG_SET(death_test_style, m_style);
        velko::detail::reset_logging_for_tests();
        TempFolderTest::TearDown();
    }

    std::string ReportPath() const { return at("state/seekscape/crash.txt"); }
    Lines Report() const { return SplitLines(read_file(ReportPath())); }

    static std::string ProgramFileName() { return sfs::read_symlink("/proc/self/exe").filename().string(); }

private:
    std::string m_style;
};

// The first line, the module and the logical address of an access violation in this program, and
// the application's lines after the registers and the system line.
void ExpectAccessViolationHead(const Lines& report, const std::string& module)
{
    ASSERT_GE(report.size(), 4u);
    std::smatch match;
    const std::regex first(R"(Exception: Access Violation \(code 0xc0000005\) at address ([0-9A-F]{16}) in thread ([0-9A-F]+))");
    ASSERT_TRUE(std::regex_match(report[0], match, first)) << report[0];
    // The faulting thread is the one that ran Init.
    EXPECT_EQ(match[2].str(), LineValue(report, "Primary ThreadId"));
    EXPECT_EQ(report[1], "Module: " + module);
    EXPECT_TRUE(std::regex_match(report[2], std::regex(R"(Logical Address: 000[1-9A-F]:[0-9A-F]{8,})"))) << report[2];
    EXPECT_EQ(report[3], "");

    // The first frame is the faulting instruction, which the instruction pointer holds.
    const Lines stack = StackLines(report);
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack.front().substr(0, 16), match[1].str());
#if defined(__x86_64__)
    const auto rip = std::find_if(report.begin(), report.end(),
                                  [](const std::string& line) { return line.rfind("RIP:", 0) == 0; });
    ASSERT_NE(rip, report.end());
    EXPECT_TRUE(std::regex_match(*rip, std::regex("RIP:" + match[1].str() + " RSP:[0-9A-F]{16}  RBP:[0-9A-F]{16}")))
        << *rip;
    EXPECT_TRUE(std::regex_match(*(rip - 2), std::regex("RAX:[0-9A-F]{16} RBX:[0-9A-F]{16} RCX:[0-9A-F]{16} "
                                                        "RDX:[0-9A-F]{16} RSI:[0-9A-F]{16} RDI:[0-9A-F]{16}")))
        << *(rip - 2);
    EXPECT_TRUE(std::regex_match(*(rip + 1), std::regex("CS:[0-9A-F]{4} SS:[0-9A-F]{4} DS:0000 ES:0000 "
                                                        "FS:[0-9A-F]{4} GS:[0-9A-F]{4}")))
        << *(rip + 1);
    EXPECT_TRUE(std::regex_match(*(rip + 2), std::regex("Flags:[0-9A-F]{8}"))) << *(rip + 2);
#endif
    EXPECT_TRUE(std::any_of(report.begin(), report.end(),
                            [](const std::string& line) { return line.rfind("OS Ver: Linux ", 0) == 0; }));
    EXPECT_EQ(LineValue(report, "Product"), "CrashTest");
    EXPECT_EQ(LineValue(report, "Fullscreen"), "No");
}

TEST_F(CrashReport, ANullWriteLeavesTheReportWithTheStackResolvedByTheViewer)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // The viewer, this test program started again, runs no test and sets none up: it would leave
    // the temporary folders of the tests' set-up behind.
    const std::string viewerTemp = at("viewer-temp");
    sfs::create_directories(viewerTemp);
    test_support::SavedEnvironment environment;
    environment.set("TMPDIR", viewerTemp);
    EXPECT_EXIT(
        {
            CrashApp app;
            app.Init();
            crash_report_test::WriteTo(0);
        },
        testing::KilledBySignal(SIGSEGV), kViewerBox);
    environment.restore();
    EXPECT_TRUE(sfs::is_empty(viewerTemp));

    const Lines report = Report();
    ExpectAccessViolationHead(report, ProgramFileName());
    const Lines stack = StackLines(report);
    // The viewer named the faulting function and its source line, which follows it indented.
    const int frame = FrameOf(stack, "crash_report_test::WriteTo(unsigned long)");
    ASSERT_EQ(frame, 0) << read_file(ReportPath());
    ASSERT_GT(stack.size(), 1u);
    EXPECT_TRUE(std::regex_match(stack[1], std::regex(R"(    .*CrashReportTest\.cpp line [0-9]+ \+0x[0-9A-F]+)")))
        << stack[1];
    // Its caller, by a return address.
    EXPECT_GT(FrameOf(stack, std::string("(anonymous namespace)::") + SEEKSCAPE_UNITY_NAME +
                                 "::CrashReport_ANullWriteLeavesTheReportWithTheStackResolvedByTheViewer_Test::TestBody()"),
              0)
        << read_file(ReportPath());
}

TEST_F(CrashReport, TheCrashSwitchReportsAnAccessViolation)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // Given on the command line, the switch acts while Init parses it, before the window.
    const char* const argv[] = {"seekscape", "-crash"};
    EXPECT_EXIT(
        {
            platform::set_command_line(2, argv);
            CrashApp app;
            app.Init();
        },
        testing::KilledBySignal(SIGSEGV), kViewerBox);

    const Lines report = Report();
    ASSERT_FALSE(report.empty());
    // The signal is raised by the system library on the program's request (the calls between may
    // be tail calls, which leave no frame).
    ExpectAccessViolationHead(report, report.size() > 1 ? report[1].substr(8) : "");
    EXPECT_GE(FrameOf(StackLines(report), "raise+0x"), 0) << read_file(ReportPath());
    EXPECT_GT(FrameOf(StackLines(report),
                      std::string("(anonymous namespace)::") + SEEKSCAPE_UNITY_NAME +
                          "::CrashReport_TheCrashSwitchReportsAnAccessViolation_Test::TestBody()"),
              0)
        << read_file(ReportPath());
}

TEST_F(CrashReport, AnAbortIsAnUnknownException)
{
    EXPECT_EXIT(
        {
            CrashApp app;
            app.Init();
            crash_report_test::AbortHere();
        },
        testing::KilledBySignal(SIGABRT), kViewerBox);

    const Lines report = Report();
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(std::regex_match(
        report[0], std::regex(R"(Unknown exception: \(code 0xe06d7363\) at address [0-9A-F]{16} in thread [0-9A-F]+)")))
        << report[0];
    EXPECT_GE(FrameOf(StackLines(report), "crash_report_test::AbortHere()"), 0) << read_file(ReportPath());
}

TEST_F(CrashReport, TheCoreCallStackAndDumpAreWrittenBesideItInEitherOrder)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    for (const bool reportFirst : {true, false}) {
        SCOPED_TRACE(reportFirst ? "the report installed first" : "the core handler installed first");
        sfs::remove(ReportPath());
        sfs::remove(at("state/seekscape/seekscape.dmp"));
        sfs::remove(at("state/seekscape/seekscape.log"));
        EXPECT_EXIT(
            {
                CrashApp app;
                if (reportFirst)
                    app.Init();
                velko::install_crash_handler();
                if (!reportFirst)
                    app.Init();
                // The call stack goes only into a log already open.
                velko::error_log() << "before the crash" << std::endl;
                crash_report_test::WriteTo(0);
            },
            testing::KilledBySignal(SIGSEGV), kViewerBox);

        const Lines report = Report();
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(report[0].rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << report[0];
        EXPECT_NE(read_file(at("state/seekscape/seekscape.log")).find("\nCallStack:\n\n"), std::string::npos);
        EXPECT_EQ(read_file(at("state/seekscape/seekscape.dmp")).substr(0, 8), "SEEKDUMP");
    }
}

TEST_F(CrashReport, AProcessStartedAsAViewerStartsNoViewerOfItsOwn)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // A program without the viewer's entry runs on as itself; crashing there must not start another.
    test_support::SavedEnvironment environment;
    environment.set("SEEKSCAPE_CRASH_REPORT", work_path("other.txt"));
    EXPECT_EXIT(
        {
            CrashApp app;
            app.Init();
            crash_report_test::WriteTo(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    environment.restore();
    EXPECT_FALSE(sfs::exists(ReportPath()));
    EXPECT_FALSE(sfs::exists(work_path("other.txt")));
}

TEST_F(CrashReport, TheViewerResolvesTheStackCopiesAndShowsTheReportWithCloseNow)
{
    // A report as the handler writes it, naming a function of this process and an address in none.
    char address[17];
    std::snprintf(address, sizeof address, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&crash_report_test::WriteTo)));
    const std::string head = "Exception: Access Violation (code 0xc0000005) at address " + std::string(address) +
                             " in thread 1\r\nModule: m\r\nLogical Address: 0001:00000000\r\n\r\n";
    const std::string tail = "0000000000000010 0000:00000000 \r\n\r\nOS Ver: x\r\n";
    write_file(work_path("crash.txt"), head + address + " 0001:00001234 " + ProgramFileName() + "\r\n" + tail);

    const std::string seen = work_path("seen.txt");
    const int code = test_support::run_in_child([&] {
        test_support::SavedEnvironment environment;
        environment.set("SEEKSCAPE_CRASH_REPORT", work_path("crash.txt"));
        environment.set("SEEKSCAPE_CRASH_PROCESS", std::to_string(::getpid()));
        platform::set_message_box_handler([&](const platform::MessageBoxRequest& box) {
            std::ofstream out(seen, std::ios::binary);
            out << box.caption << "|" << box.ok_text << "|" << (box.buttons == platform::MessageButtons::Ok) << "|"
                << (platform::system_clipboard().get_text() == read_file(work_path("crash.txt"))) << "|" << box.text;
            return platform::MessageAnswer::Ok;
        });
        Zest::RunCrashViewerIfAsked();
        return 1;
    });
    ASSERT_EQ(code, 0);

    // The first frame is the faulting instruction: no distance at a function's start.
    const std::string report = read_file(work_path("crash.txt"));
    const Lines lines = SplitLines(report);
    ASSERT_GE(lines.size(), 7u) << report;
    EXPECT_EQ(lines[4], std::string(address) + " crash_report_test::WriteTo(unsigned long) " + ProgramFileName());
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(    .*CrashReportTest\.cpp line [0-9]+ \+0x0)"))) << lines[5];
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    EXPECT_EQ(read_file(seen), "Fatal Error!|Close Now|1|1|An unexpected error has occured!\r\n\r\n" + report);
}

// ---- The recording ---------------------------------------------------------------------------------

class CrashRecording : public test_support::TempFolderTest {
protected:
    CrashRecording() : TempFolderTest("", UserFolders::made) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        sfs::current_path(at("work"));
    }

    // Runs the session host in a fresh process with its standard error kept; its exit code, -1 when
    // a signal ended it.
    int RunHost(const std::string& log, const std::string& script, const std::string& mode)
    {
        return test_support::run_program({SEEKSCAPE_DEMO_HOST, log, script, mode, "-demofile=" + Demo()},
                                          work_path("stderr.txt"));
    }

    std::string Demo() const { return work_path("session.dmo"); }
    std::string Errors() const { return read_file(work_path("stderr.txt")); }

    // The log's lines before the update, without the statistics and the host's stop line.
    static Lines Before(const std::string& path, const std::string& update)
    {
        Lines lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line) && line != update;) {
            if (line.rfind("#", 0) != 0 && line.rfind("Stopped at ", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }
    // Only the lines that begin with one of the prefixes, or only those that do not.
    static Lines Filtered(const Lines& lines, const std::vector<std::string>& prefixes, bool keep)
    {
        Lines kept;
        for (const std::string& line : lines) {
            const bool matches = std::any_of(prefixes.begin(), prefixes.end(),
                                             [&line](const std::string& prefix) { return line.rfind(prefix, 0) == 0; });
            if (matches == keep)
                kept.push_back(line);
        }
        return kept;
    }
};

TEST_F(CrashRecording, ARecordingCutByACrashReplaysUpToTheCrash)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // Update 40 writes through a null pointer once its widget updated; the host writes its log just
    // before.
    const std::string crashed = work_path("crashed.txt");
    ASSERT_EQ(RunHost(crashed, "session,crash=40", "-record"), -1) << Errors();
    ASSERT_TRUE(sfs::exists(Demo())) << Errors();
    EXPECT_NE(Errors().find(kViewerBox), std::string::npos) << Errors();

    // The replay stands still at the crash's update, having made every call the recording made:
    // the widget's in the same order, the window messages within the same updates.
    const std::string replayed = work_path("replayed.txt");
    ASSERT_EQ(RunHost(replayed, "session", "-play"), 3) << Errors();
    const Lines recordedCalls = Before(crashed, "U40");
    const Lines replayedCalls = Before(replayed, "U40");
    EXPECT_EQ(Filtered(replayedCalls, {"Msg("}, false), Filtered(recordedCalls, {"Msg("}, false));
    EXPECT_EQ(Filtered(replayedCalls, {"U", "Msg("}, true), Filtered(recordedCalls, {"U", "Msg("}, true));
    // Past the session's input of the first 40 updates (the minimised stretch, the stall) into the
    // crash's update itself.
    EXPECT_NE(std::find(replayedCalls.begin(), replayedCalls.end(), "U39"), replayedCalls.end());
    EXPECT_NE(read_file(replayed).find("\nU40\nw:Update\n"), std::string::npos);
    std::ifstream in(replayed);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            last = line;
    EXPECT_EQ(last, "Stopped at 40");
}

} } // namespace
