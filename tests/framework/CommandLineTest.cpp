// The command line: how the argument text splits into switches, what each switch does, the numbered
// demos of the data folder, and the end of a run given a switch it does not know.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/AppDataFolders.h"
#include "framework/app/ZestAppBase.h"
#include "platform/CommandLine.h"
#include "platform/MessageBox.h"
#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using Parameters = std::vector<std::pair<std::string, std::string>>;

// Collects the switches instead of applying them, when asked to.
class CommandLineApp : public Zest::ZestAppBase {
public:
    CommandLineApp()
    {
        mProductName = "CommandLineTest";
        mTitle = u"command line test";
    }
    // Overridden to do nothing and report success, so -changedir only records the folder in these
    // tests.
    bool ChangeDirHook(const std::string&) override { return true; }
    void HandleCmdLineParam(const std::string& name, const std::string& value) override
    {
        // With collect set, each parameter is only recorded as a name/value pair for the splitting
        // tests. When it is cleared, the parameter goes to the real handler so its effect on the
        // app's fields can be checked.
        if (collect)
            parameters.emplace_back(name, value);
        else
            ZestAppBase::HandleCmdLineParam(name, value);
    }

    // collect starts true, so any test of what a switch does must clear it first.
    bool collect = true;
    Parameters parameters;
};

// The process's command line as main would hand it over; put back to none afterwards.
class GivenCommandLine {
public:
    explicit GivenCommandLine(std::vector<std::string> arguments)
    {
        // A program name goes first so the switches start at argv[1], as in a real process.
        arguments.insert(arguments.begin(), "seekscape");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        platform::set_command_line(static_cast<int>(argv.size()), argv.data());
    }
    // Clears the installed command line so later tests see none. Copying is deleted so that only
    // one object resets it.
    ~GivenCommandLine() { platform::set_command_line(0, nullptr); }
    GivenCommandLine(const GivenCommandLine&) = delete;
    GivenCommandLine& operator=(const GivenCommandLine&) = delete;
};

class CommandLine : public test_support::TempFolderTest {
protected:
    CommandLine() : TempFolderTest("", UserFolders::made) {}

    // SetUp creates data/Game inside the temporary folder and makes it the app data folder.
    // TearDown clears that setting before the temporary folder is removed.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        sfs::create_directories(at("data/Game"));
        Zest::SetAppDataFolder(data_folder());
    }
    void TearDown() override
    {
        Zest::SetAppDataFolder("");
        TempFolderTest::TearDown();
    }

    // Ends in a slash so file names can be appended directly, as make_demos and the expected paths
    // do.
    std::string data_folder() const { return at("data/Game/"); }
    void make_demos(const std::vector<int>& numbers) const
    {
        // Writes zestappN.dmo into the data folder for each number. Only the names matter to the
        // tests, not the content.
        for (int number : numbers)
            write_file(data_folder() + "zestapp" + std::to_string(number) + ".dmo", "demo");
    }
};

// ---- Splitting -----------------------------------------------------------------------------------

struct Split {
    const char* label;
    const char* text;
    Parameters expected;
};

// Lets gtest print a row's label instead of the bytes of the struct.
void PrintTo(const Split& split, std::ostream* out) { *out << split.label; }

class CommandLineSplit : public CommandLine, public ::testing::WithParamInterface<Split> {};

TEST_P(CommandLineSplit, TheArgumentTextSplitsIntoNamesAndValues)
{
    CommandLineApp app;
    // SplitCommandLine takes one text and passes each parameter it finds to HandleCmdLineParam,
    // which here only collects it.
    app.SplitCommandLine(GetParam().text);
    EXPECT_EQ(app.parameters, GetParam().expected);
}

// The rows show blanks and tabs separating parameters and = dividing a name from its value. An
// unclosed quote runs to the end of the text. A parameter with an empty name, such as =5 or an
// empty quoted pair, is dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandLineSplit,
    ::testing::Values(
        // The quote groups the blank into the value and is dropped.
        Split{"QuotedValue", "-demofile=\"my demo.dmo\"", {{"-demofile", "my demo.dmo"}}},
        Split{"Blanks", "  -play\t -screensaver  ", {{"-play", ""}, {"-screensaver", ""}}},
        Split{"QuotedWhole", "\"-recnum=3\" \"-changedir=/a b\"", {{"-recnum", "3"}, {"-changedir", "/a b"}}},
        // A closing quote ends the parameter even without a blank after it.
        Split{"QuoteEnds", "\"-play\"-record", {{"-play", ""}, {"-record", ""}}},
        Split{"UnclosedQuote", "-demofile=\"my demo", {{"-demofile", "my demo"}}},
        Split{"EmptyValue", "-demofile=", {{"-demofile", ""}}},
        Split{"NoName", "=5 \"\"", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLine, EachArgumentIsOneParameterAndOneHoldingAQuoteIsLeftOut)
{
    // Each process argument is passed on whole, so the blank inside the -demofile value needs no
    // quotes. The argument containing quote marks is skipped, while the arguments around it still
    // arrive.
    GivenCommandLine given({"-play", "-demofile=my demo.dmo", "say \"hi\"", "-screensaver"});
    CommandLineApp app;
    app.ParseCommandLine();
    EXPECT_TRUE(app.mCmdLineParsed);
    EXPECT_EQ(app.parameters, (Parameters{{"-play", ""}, {"-demofile", "my demo.dmo"}, {"-screensaver", ""}}));
}

TEST_F(CommandLine, WithoutArgumentsNothingIsAppliedButTheLineCountsAsParsed)
{
    CommandLineApp app;
    // With no command line installed, nothing is handed on, yet mCmdLineParsed is still set.
    app.ParseCommandLine();
    EXPECT_TRUE(app.mCmdLineParsed);
    EXPECT_TRUE(app.parameters.empty());
}

// ---- Switches ------------------------------------------------------------------------------------

TEST_F(CommandLine, TheSwitchesSetRecordingPlaybackAndTheirFiles)
{
    CommandLineApp app;
    app.collect = false;
    // Recording and playback exclude each other: -play after -record turns recording off.
    app.HandleCmdLineParam("-record", "");
    EXPECT_TRUE(app.mRecordingDemo);
    app.HandleCmdLineParam("-play", "");
    EXPECT_TRUE(app.mPlayingDemo);
    EXPECT_FALSE(app.mRecordingDemo);

    // A relative -demofile is placed under the data folder, while an absolute one is kept as
    // given.
    app.HandleCmdLineParam("-demofile", "sub/run.dmo");
    EXPECT_EQ(app.mDemoFileName, data_folder() + "sub/run.dmo");
    app.HandleCmdLineParam("-demofile", "/srv/run.dmo");
    EXPECT_EQ(app.mDemoFileName, "/srv/run.dmo");

    app.HandleCmdLineParam("-screensaver", "");
    EXPECT_TRUE(app.mIsScreensaver);
    app.HandleCmdLineParam("-changedir", "/srv/game");
    EXPECT_EQ(app.mProgramFolder, "/srv/game");
}

// One row per case: the switch name and value, the demo numbers present beforehand, the expected
// demo file, the numbers left afterwards, and whether the switch records or plays.
struct Numbered {
    const char* label;
    const char* name;
    const char* value;
    std::vector<int> present;
    const char* file;
    std::vector<int> left;
    bool recording;
};

void PrintTo(const Numbered& row, std::ostream* out) { *out << row.label; }

class CommandLineNumbered : public CommandLine, public ::testing::WithParamInterface<Numbered> {};

TEST_P(CommandLineNumbered, NumberedDemosAreCountedInTheDataFolder)
{
    const Numbered& row = GetParam();
    make_demos(row.present);
    // Neither the working folder's demos nor names of another form count.
    write_file(at("work/zestapp50.dmo"), "demo");
    write_file(data_folder() + "zestapp60.dmo.bak", "demo");
    write_file(data_folder() + "zestappX.dmo", "demo");
    // The working folder holds a demo of its own, so any lookup relative to it instead of the data
    // folder would change the results.
    sfs::current_path(at("work"));

    CommandLineApp app;
    app.collect = false;
    app.HandleCmdLineParam(row.name, row.value);
    EXPECT_EQ(app.mDemoFileName, data_folder() + row.file);
    EXPECT_EQ(app.mRecordingDemo, row.recording);
    EXPECT_EQ(app.mPlayingDemo, !row.recording);

    std::vector<int> left;
    // Numbers 0 to 20 are scanned so both deleted and surviving demos show. The .bak and X names
    // in the data folder must survive too, though this scan does not look for them.
    for (int number = 0; number <= 20; ++number)
        if (sfs::exists(data_folder() + "zestapp" + std::to_string(number) + ".dmo"))
            left.push_back(number);
    EXPECT_EQ(left, row.left);
}

// With 1, 2 and 3 present, -recnum 3 names the new recording 4 and deletes 1, so 2, 3 and the
// coming 4 make three. With a limit of 0 the default of five applies, so nothing is deleted.
// -playnum N picks newest + 1 - N whether or not that file exists: with 7 and 9 present, 2 gives
// 8. With no demos the newest counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineNumbered,
    ::testing::Values(
        Numbered{"RecordKeepsThree", "-recnum", "3", {1, 2, 3}, "zestapp4.dmo", {2, 3}, true},
        // Not above 0 keeps five.
        Numbered{"RecordKeepsFive", "-recnum", "0", {1, 2, 3}, "zestapp4.dmo", {1, 2, 3}, true},
        Numbered{"RecordFirst", "-recnum", "3", {}, "zestapp1.dmo", {}, true},
        // Counted back from the newest, not looked up.
        Numbered{"PlaySecondNewest", "-playnum", "2", {7, 9}, "zestapp8.dmo", {7, 9}, false},
        Numbered{"PlayBelowOneIsNewest", "-playnum", "0", {7, 9}, "zestapp9.dmo", {7, 9}, false},
        Numbered{"PlayWithoutDemos", "-playnum", "1", {}, "zestapp0.dmo", {}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLine, AnUnknownSwitchIsShownAndEndsTheRunWithOne)
{
    const std::string box = work_path("box.txt");
    // The unknown switch ends the process, so it runs in a child process. The message box handler
    // writes the caption and text to a file, which is how the parent sees them.
    const int code = test_support::run_in_child([&box] {
        platform::set_message_box_handler([&box](const platform::MessageBoxRequest& request) {
            std::ofstream(box) << request.caption << "\n" << request.text;
            return platform::MessageAnswer::Ok;
        });
        CommandLineApp app;
        app.collect = false;
        app.SplitCommandLine("-play -bogus=1");
        // Not reached: the run ends at the unknown switch.
        return 3;
    });
    // Exit code 1 comes from the unknown switch; the lambda's 3 would only appear if the run went
    // on.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read_file(box), "FATAL ERROR\nInvalid command line parameter: -bogus");
}

TEST_F(CommandLine, StartUpAppliesTheProcessCommandLine)
{
    // Init runs in a child so whatever it changes stays out of the test process. The exit code
    // carries all the checks: 0 only when the process command line was applied and single-copy
    // mode is off.
    const int code = test_support::run_in_child([] {
        GivenCommandLine given({"-screensaver", "-demofile=run.dmo"});
        CommandLineApp app;
        app.collect = false;
        app.Init();
        return app.mCmdLineParsed && app.mIsScreensaver && !app.mOnlyAllowOneCopyToRun &&
                       app.mDemoFileName == Zest::GetAppDataFolder() + "run.dmo"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(CommandLine, TheCrashSwitchFaultsAsAnAccessViolationWould)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // A fresh process: the test program may run threads by now.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style re-runs the test program for the death test instead of forking the
    // current one. The previous style is put back afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CommandLineApp app;
            app.collect = false;
            app.HandleCmdLineParam("-crash", "");
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} } // namespace
