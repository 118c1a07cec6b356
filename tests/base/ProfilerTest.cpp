#include "base/Profiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/CpuInfo.h"
#include "platform/Cpu.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::ClockTicks;
using velko::ProfileScope;

// One array, so the names' addresses, and with them the report's child order, follow the array.
const char names[][24] = {"Main", "Game::update()", "Game::draw()", "Draw::sprites()", "Idle", "Loader", "Archive"};
const char* const main_name = names[0];
const char* const update_name = names[1];
const char* const draw_name = names[2];
const char* const sprites_name = names[3];
const char* const idle_name = names[4];
const char* const loader_name = names[5];
const char* const archive_name = names[6];

// Scripted time: a frozen clock moved only by the test, and one that also steps by 1 on each read.
ClockTicks g_now = 0;
ClockTicks frozen_clock() { return g_now; }
ClockTicks stepping_clock() { return g_now++; }

// 1000 ticks per second: a tick is a millisecond.
constexpr ClockTicks frequency = 1000;

void wait(ClockTicks ticks) { g_now += ticks; }

// A scope that lasts the given ticks, with what runs inside it.
void scope(const char* name, ClockTicks ticks, const std::function<void()>& inside = {},
           bool mark = false, bool top_level = false)
{
    ProfileScope s(name, mark, top_level);
    if (inside)
        inside();
    wait(ticks);
}

class ProfilerTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::current_path(work_path(""));
        g_now = 0;
        velko::set_clock(&frozen_clock, frequency);
        velko::profile_testing::forget_profile();
    }

    void TearDown() override
    {
        velko::profile_testing::forget_profile();
        velko::set_clock(nullptr, 0);
        TempFolderTest::TearDown();
    }

    std::string report(float threshold)
    {
        velko::write_profile_log(threshold);
        return read_file(work_path("profile.log"));
    }
};

struct GoldenCase {
    const char* what;
    std::function<void()> run;
    float threshold;
    std::string expected;
};

TEST_F(ProfilerTest, ReportsTheTreeAboveTheThreshold)
{
    const GoldenCase cases[] = {
        {"nested scopes; Idle is below the threshold, each call counts",
         [] {
             scope(main_name, 2000, [] {
                 for (int i = 0; i < 4; ++i)
                     scope(update_name, 1485, [] { scope(idle_name, 15); });
                 for (int i = 0; i < 2; ++i)
                     scope(draw_name, 300, [] { scope(sprites_name, 700); });
             });
         },
         1.0f,
         "Time lost on profile: 0\n"
         "all: 100.00%[100.00]. time: 10.00\n"
         "  Main: 100.00%[80.00]. time: 10.00. n: 1. average: 10000.00\n"
         "    Game::update(): 60.00%[1.00]. time: 6.00. n: 4. average: 1500.00\n"
         "    Game::draw(): 20.00%[70.00]. time: 2.00. n: 2. average: 1000.00\n"
         "      Draw::sprites(): 14.00%. time: 1.40. n: 2. average: 700.00\n"},
        {"a top-level scope sits under the root, and its time counts there too",
         [] { scope(main_name, 600, [] { scope(draw_name, 300, [] { scope(archive_name, 100, {}, false, true); }); }); },
         1.0f,
         "Time lost on profile: 0\n"
         "all: 100.00%[100.00]. time: 1.10\n"
         "  Main: 90.91%[40.00]. time: 1.00. n: 1. average: 1000.00\n"
         "    Game::draw(): 36.36%. time: 0.40. n: 1. average: 400.00\n"
         "  Archive: 9.09%. time: 0.10. n: 1. average: 100.00\n"},
        {"a marked scope is listed under a parent too small to be listed",
         [] { scope(main_name, 9950, [] { scope(loader_name, 30, [] { scope(idle_name, 20, {}, true); }); }); },
         1.0f,
         "Time lost on profile: 0\n"
         "all: 100.00%[100.00]. time: 10.00\n"
         "  Main: 100.00%[0.50]. time: 10.00. n: 1. average: 10000.00\n"
         "      Idle: 0.20%. time: 0.02. n: 1. average: 20.00\n"},
        {"a scope inside itself makes a child of the same name",
         [] { scope(main_name, 700, [] { scope(update_name, 200, [] { scope(update_name, 100); }); }); },
         1.0f,
         "Time lost on profile: 0\n"
         "all: 100.00%[100.00]. time: 1.00\n"
         "  Main: 100.00%[30.00]. time: 1.00. n: 1. average: 1000.00\n"
         "    Game::update(): 30.00%[33.33]. time: 0.30. n: 1. average: 300.00\n"
         "      Game::update(): 10.00%. time: 0.10. n: 1. average: 100.00\n"},
        {"a higher threshold hides the smaller nodes and what is beneath them",
         [] { scope(main_name, 500, [] { scope(draw_name, 300, [] { scope(sprites_name, 200); }); }); },
         50.0f,
         "Time lost on profile: 0\n"
         "all: 100.00%[100.00]. time: 1.00\n"
         "  Main: 100.00%[50.00]. time: 1.00. n: 1. average: 1000.00\n"
         "    Game::draw(): 50.00%[40.00]. time: 0.50. n: 1. average: 500.00\n"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        velko::profile_testing::forget_profile();
        g_now = 0;
        c.run();
        EXPECT_EQ(report(c.threshold), c.expected);
    }
}

TEST_F(ProfilerTest, FirstScopeGetsTheCalibrationChildWithHundredCalls)
{
    scope(main_name, 1000, [] { scope(update_name, 500); });
    scope(draw_name, 1000, [] { scope(sprites_name, 500); });
    const std::string text = report(0.0f);

    const std::string calibration = "    one_profile_time_measure: 0.00%. time: 0.00. n: 100. average: 0.00\n";
    const auto at = text.find(calibration);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("one_profile_time_measure", at + calibration.size()), std::string::npos) << text;
    // It is Main's child: Main's line comes before it, Game::draw()'s after.
    EXPECT_LT(text.find("  Main: "), at);
    EXPECT_GT(text.find("  Game::draw(): "), at);
}

TEST_F(ProfilerTest, RunningScopesAreCountedOnceAndResetStartsAfresh)
{
    ProfileScope main(main_name);
    scope(update_name, 400);
    wait(600);
    EXPECT_NE(report(1.0f).find("  Main: 100.00%[40.00]. time: 1.00. n: 1. average: 1000.00\n"), std::string::npos);

    // Without a reset the next report holds the time since, once: Main is still all of it.
    wait(500);
    EXPECT_NE(report(1.0f).find("  Main: 100.00%[26.67]. time: 1.50. n: 1. average: 1500.00\n"), std::string::npos);

    velko::reset_profile();
    wait(300);
    EXPECT_EQ(report(1.0f), "Time lost on profile: 0\n"
                            "all: 100.00%[100.00]. time: 0.30\n"
                            "  Main: 100.00%[0.00]. time: 0.30. n: 1. average: 300.00\n");
}

TEST_F(ProfilerTest, ProfilingOverheadIsKeptOutOfTheParentsTime)
{
    // Calibrate on the frozen clock (no per-scope overhead), then count one tick per clock read.
    scope(main_name, 0);
    velko::reset_profile();
    g_now = 0;
    velko::set_clock(&stepping_clock, frequency);

    // Main's entry reads the clock at 0 and 1 (it starts at 1), its exit at 2506 and 2507;
    // Game::update() runs from 1003 to 1504, and its entry and exit cost 1 tick each.
    scope(main_name, 1000, [] {
        wait(1000);
        scope(update_name, 500);
    });

    // Main measured 2505, of which the 2 ticks of its child's overhead are taken out; the root's time is
    // the children's, less all they lost (4 ticks).
    EXPECT_EQ(report(0.5f), "Time lost on profile: 0.004\n"
                            "all: 100.00%[100.08]. time: 2.50\n"
                            "  Main: 100.08%[20.02]. time: 2.50. n: 1. average: 2503.00\n"
                            "    Game::update(): 20.03%. time: 0.50. n: 1. average: 501.00\n");
}

TEST_F(ProfilerTest, ScopesOnAnotherThreadRecordNothing)
{
    {
        ProfileScope main(main_name);
        std::thread other([] {
            scope(loader_name, 0, [] { scope(idle_name, 0); });
        });
        other.join();
        // The chain is where this thread left it: the next scope is Main's child.
        scope(update_name, 200);
        wait(800);
    }
    const std::string text = report(0.0f);
    EXPECT_EQ(text.find("Loader"), std::string::npos) << text;
    EXPECT_EQ(text.find("Idle"), std::string::npos) << text;
    EXPECT_NE(text.find("  Main: 100.00%[20.00]. time: 1.00. n: 1. average: 1000.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Game::update(): 20.00%. time: 0.20. n: 1. average: 200.00\n"), std::string::npos) << text;
}

TEST_F(ProfilerTest, OnlyTheThreadOfTheFirstScopeRecords)
{
    std::thread first([] { scope(loader_name, 100); });
    first.join();
    scope(main_name, 100);
    const std::string text = report(0.0f);
    EXPECT_NE(text.find("  Loader: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Main"), std::string::npos) << text;
}

TEST_F(ProfilerTest, ReportIsSkippedWhenTheFileCannotBeOpened)
{
    std::filesystem::create_directory(work_path("profile.log"));
    scope(main_name, 100);
    velko::write_profile_log(1.0f);
    EXPECT_TRUE(std::filesystem::is_directory(work_path("profile.log")));
}

TEST(ProfilerClock, ConvertsWholeMillisecondsWithoutOverflow)
{
    struct Case {
        ClockTicks frequency;
        ClockTicks ticks;
        double seconds;
    };
    // ticks x 1000 overflows 64 bits in the last case; the milliseconds are whole.
    const Case cases[] = {
        {1000, 1500, 1.5},
        {3000000000ull, 5999999, 0.001},
        {3000000000ull, 6000000, 0.002},
        {1000000000ull, 0xFFFFFFFFFFFFFFFFull, 18446744073.709},
    };
    for (const Case& c : cases) {
        velko::set_clock(&frozen_clock, c.frequency);
        EXPECT_DOUBLE_EQ(velko::ticks_to_seconds(c.ticks), c.seconds) << c.ticks << " at " << c.frequency;
    }
    velko::set_clock(nullptr, 0);
}

TEST(ProfilerClock, DefaultClockFollowsTheProcessor)
{
    // Without the identification step there is no time-stamp flag: the performance counter.
    const velko::CpuInfo unidentified(-1, velko::CpuInfo::measure_clock);
    EXPECT_EQ(unidentified.clock_rate(), velko::default_clock_rate);
    EXPECT_EQ(velko::clock_source_for(unidentified, 1000000000), velko::ClockSource::performance_counter);
    EXPECT_EQ(velko::clock_source_for(unidentified, 0), velko::ClockSource::milliseconds);

    const velko::CpuInfo& cpu = velko::clock_cpu_info();
    const bool stamps = cpu.has(velko::cpu_time_stamp);
    EXPECT_EQ(velko::clock_source_for(cpu, 1000000000),
              stamps ? velko::ClockSource::time_stamp : velko::ClockSource::performance_counter);
    EXPECT_EQ(velko::clock_frequency(), stamps ? cpu.clock_rate() : platform::performance_frequency());

    // Measured against the counter, the clock runs at its stated frequency; the upper bound is loose
    // enough that only a stalled machine breaks it.
    const ClockTicks counter_start = platform::performance_counter();
    const ClockTicks start = velko::clock_ticks();
    while (platform::performance_counter() - counter_start < 20000000) {
    }
    const double seconds = static_cast<double>(velko::clock_ticks() - start) / static_cast<double>(velko::clock_frequency());
    EXPECT_GT(seconds, 0.018);
    EXPECT_LT(seconds, 2.0);
}

} } // namespace
