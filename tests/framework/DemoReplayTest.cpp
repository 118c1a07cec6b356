// Record and replay end to end: a scripted session pushed as SDL events into a fresh process that
// records it, then replayed by another fresh process, whose widget sees the same calls at the same
// update numbers and whose outside reads answer as the recording's did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Lines = std::vector<std::string>;

class DemoReplay : public test_support::TempFolderTest {
protected:
    DemoReplay() : TempFolderTest("", UserFolders::made) {}

    // Runs the host in a fresh process with its standard error kept in a file; its exit code.
    int RunHost(const std::string& log, const std::string& script, const std::vector<std::string>& switches)
    {
        std::vector<std::string> arguments{SEEKSCAPE_DEMO_HOST, log, script};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        return test_support::run_program(std::move(arguments), work_path("stderr.txt"));
    }

    int Record(const std::string& log, const std::string& script = "session")
    {
        return RunHost(log, script, {"-record", "-demofile=" + Demo()});
    }
    int Play(const std::string& log, const std::string& script = "session")
    {
        return RunHost(log, script, {"-play", "-demofile=" + Demo()});
    }
    void SetProbe(int value) { ASSERT_EQ(RunHost(work_path("setup.txt"), "setup=" + std::to_string(value), {}), 0); }

    std::string Demo() const { return work_path("session.dmo"); }
    std::string Errors() const { return read_file(work_path("stderr.txt")); }

    // The log without the statistics lines.
    static Lines Calls(const std::string& path)
    {
        Lines lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }
    // Where a run ended: "Stopped at N" when the host gave up on it.
    static std::string LastCall(const std::string& path)
    {
        const Lines lines = Calls(path);
        return lines.empty() ? std::string("(no log)") : lines.back();
    }
    static std::string Statistic(const std::string& path, const std::string& name)
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("# " + name + " ", 0) == 0)
                return line.substr(name.size() + 3);
        }
        return std::string();
    }
    static bool Has(const Lines& lines, const std::string& entry)
    {
        return std::find(lines.begin(), lines.end(), entry) != lines.end();
    }
    static Lines Without(const Lines& lines, const std::string& prefix)
    {
        Lines kept;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
                     [&prefix](const std::string& line) { return line.rfind(prefix, 0) != 0; });
        return kept;
    }
    static Lines Only(const Lines& lines, const std::vector<std::string>& prefixes)
    {
        Lines kept;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept), [&prefixes](const std::string& line) {
            return std::any_of(prefixes.begin(), prefixes.end(),
                               [&line](const std::string& prefix) { return line.rfind(prefix, 0) == 0; });
        });
        return kept;
    }
    static bool HasPrefix(const Lines& lines, const std::string& prefix)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // Every update whose widget ran is followed by exactly one draw of it, and none by more.
    static void ExpectOneDrawPerUpdate(const Lines& lines)
    {
        int updates = 0;
        bool updated = false;
        int draws = 0;
        const auto check = [&](const std::string& at) {
            if (updated)
                EXPECT_EQ(draws, 1) << "after " << at;
            else
                EXPECT_LE(draws, 1) << "after " << at;
        };
        std::string current = "start";
        for (const std::string& line : lines) {
            if (line.rfind("U", 0) == 0) {
                check(current);
                current = line;
                ++updates;
                updated = false;
                draws = 0;
            } else if (line == "w:Update") {
                updated = true;
            } else if (line == "w:Draw") {
                ++draws;
            }
        }
        EXPECT_GT(updates, 60);
    }
};

TEST_F(DemoReplay, AReplayInAFreshProcessMakesTheSameCallsAtTheSameUpdates)
{
    SetProbe(7);
    const std::string recorded = work_path("recorded.txt");
    ASSERT_EQ(Record(recorded), 0) << Errors();
    ASSERT_TRUE(std::filesystem::exists(Demo()));

    // Between the runs the outside world changes: the replay must not see it.
    SetProbe(99);
    const std::string replayed = work_path("replayed.txt");
    ASSERT_EQ(Play(replayed), 0) << Errors();

    const Lines calls = Calls(recorded);
    // The pushed session reached the widget: moves (relative and absolute records), every button,
    // keys, characters (one beyond a byte), the wheel, focus and the minimised stretch.
    for (const char* entry :
         {"w:Move(100,100)", "w:Move(131,69)", "w:Move(163,69)", "w:Down(163,69,0,1)", "w:Up(163,69,0,1)",
          "w:Down(163,69,1,1)", "w:Down(163,69,0,2)", "w:Down(163,69,2,1)", "w:KeyDown(65)", "w:Char(97)",
          "w:KeyUp(65)", "w:Char(1046)", "w:Wheel(-1)", "w:KeyDown(13)", "LostFocus", "GotFocus", "Loaded",
          "Probe=7", "Clipboard=recorded clipboard"})
        EXPECT_TRUE(Has(calls, entry)) << entry;
    // The window messages the input stands for, on the main window: the wide character, the
    // wheel's notch down as -120 in the high word.
    for (const std::string& prefix : {std::string("Msg(1,258,1046,"), "Msg(1,522," + std::to_string(0xFF880000u) + ","})
        EXPECT_TRUE(HasPrefix(calls, prefix)) << prefix;

    // The widget's calls in the same order; the window messages within the same updates (the
    // recording tells of an input as it takes it, the replay once the widgets have it).
    EXPECT_EQ(Without(Calls(replayed), "Msg("), Without(calls, "Msg("));
    EXPECT_EQ(Only(Calls(replayed), {"U", "Msg("}), Only(calls, {"U", "Msg("}));
    ExpectOneDrawPerUpdate(calls);
    ExpectOneDrawPerUpdate(Calls(replayed));
    // The recorded close ended the replay where it ended the recording.
    EXPECT_EQ(Statistic(replayed, "updates"), Statistic(recorded, "updates"));
}

// A loaded machine pauses for over a second where the runs wait on it: the recording while its
// shutdown writes the settings, the replay while its loading catches up with the recorded
// completion. Neither is a replay standing still, and the replay still makes the recorded calls.
TEST_F(DemoReplay, ASlowMachineNeitherEndsTheRunsEarlyNorChangesTheReplay)
{
    const std::string recorded = work_path("recorded.txt");
    ASSERT_EQ(Record(recorded, "session,slow"), 0) << Errors() << LastCall(recorded);
    const std::string replayed = work_path("replayed.txt");
    ASSERT_EQ(Play(replayed, "session,slow"), 0) << Errors() << LastCall(replayed);

    EXPECT_EQ(Without(Calls(replayed), "Msg("), Without(Calls(recorded), "Msg("));
    EXPECT_EQ(Only(Calls(replayed), {"U", "Msg("}), Only(Calls(recorded), {"U", "Msg("}));
    EXPECT_TRUE(Has(Calls(replayed), "Loaded"));
    EXPECT_EQ(Statistic(replayed, "updates"), Statistic(recorded, "updates"));
}

TEST_F(DemoReplay, AFileWhoseEventsEndFreezesAtItsLastUpdate)
{
    const std::string recorded = work_path("recorded.txt");
    ASSERT_EQ(Record(recorded, "session,noclose"), 0) << Errors();
    const std::string replayed = work_path("replayed.txt");
    // The host gives up on a replay that stands still and says where it stands.
    ASSERT_EQ(Play(replayed, "session,noclose"), 3) << Errors();

    Lines calls = Calls(replayed);
    ASSERT_FALSE(calls.empty());
    // The last records belong to update 70, where the recording shut itself down.
    EXPECT_EQ(calls.back(), "Stopped at 70");
    EXPECT_TRUE(Has(calls, "U70"));
    EXPECT_FALSE(Has(calls, "U71"));
}

TEST_F(DemoReplay, ZeroTypedWhilePlayingFastForwardsToTheEndWithTheSameCalls)
{
    const std::string recorded = work_path("recorded.txt");
    ASSERT_EQ(Record(recorded), 0) << Errors();
    const std::string replayed = work_path("replayed.txt");
    ASSERT_EQ(Play(replayed, "session,live0"), 0) << Errors();

    EXPECT_EQ(Without(Calls(replayed), "Msg("), Without(Calls(recorded), "Msg("));
    ExpectOneDrawPerUpdate(Calls(replayed));
    // Fast-forward presents at most once a second; a replay at speed presents after most updates.
    EXPECT_LT(std::stoi(Statistic(replayed, "presents")), 10);
    EXPECT_GT(std::stoi(Statistic(recorded, "presents")), 30);
}

TEST_F(DemoReplay, AMissingDemoFileEndsWithOneAndSaysWhichFile)
{
    const std::string log = work_path("log.txt");
    EXPECT_EQ(Play(log), 1);
    EXPECT_NE(Errors().find("Demo file not found: " + Demo()), std::string::npos) << Errors();
    EXPECT_FALSE(std::filesystem::exists(log));
}

} } // namespace
