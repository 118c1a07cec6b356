// The stopwatch, the CPU-speed measurement and the sampling profiler driven by scripted clocks; the
// MT19937 generator; the leak report.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/LeakTracker.h"
#include "framework/app/MersenneTwister.h"
#include "framework/app/PerfProfiler.h"
#include "framework/app/PerfTimer.h"
#include "framework/app/TextFormat.h"
#include "platform/Debugger.h"
#include "platform/LocalTime.h"
#include "support/TempFolders.h"

using namespace Zest;

namespace { namespace SEEKSCAPE_UNITY_ID {

// Both clocks scripted: the test sets the counts. A read of the performance counter may advance
// both by fixed steps, for loops that wait on it; a read of the time-stamp counter may advance it.
class ScriptedClocks {
public:
    // Installs both scripted clocks for this object's lifetime and keeps whatever was installed
    // before, so the destructor can put it back.
    explicit ScriptedClocks(std::int64_t frequency)
    {
        // Each counter read first advances counter by counterStep and tsc by
        // tscStepPerCounterRead, so with both steps at 0 it simply returns the count the test set.
        mPreviousCounter = SetPerformanceCounter({[this] {
                                                      counter += counterStep;
                                                      tsc += tscStepPerCounterRead;
                                                      return counter;
                                                  },
                                                  frequency});
        // Each time-stamp read adds tscStepPerRead before returning, so at a step of 0 it returns
        // tsc exactly as the test set it.
        mPreviousTsc = SetTimeStampSource([this] { return tsc += tscStepPerRead; });
    }
    ~ScriptedClocks()
    {
        SetPerformanceCounter(mPreviousCounter);
        SetTimeStampSource(mPreviousTsc);
    }
    // Copying is deleted because the installed lambdas capture this; a copy would not drive them,
    // and its destructor would restore the clocks a second time.
    ScriptedClocks(const ScriptedClocks&) = delete;
    ScriptedClocks& operator=(const ScriptedClocks&) = delete;

    // Public so tests script the clocks directly; every count and step starts at 0, so reads
    // return fixed values until a test sets a step.
    std::int64_t counter = 0;
    std::int64_t counterStep = 0;
    std::uint64_t tsc = 0;
    std::uint64_t tscStepPerRead = 0;
    std::uint64_t tscStepPerCounterRead = 0;

private:
    PerformanceCounter mPreviousCounter;
    TimeStampSource mPreviousTsc;
};


// ---- Stopwatch ----------------------------------------------------------------------------------

TEST(PerfTimerTest, MeasuresScriptedCounts)
{
    enum Op { kStart, kStop, kDuration };
    struct Step {
        Op op;
        std::int64_t at;       // the counter when the step runs
        double duration;       // kDuration: the expected milliseconds
        bool running;          // expected after the step
    };
    // Worked numbers: at frequency 1000, a start at 100 read at 350 gives 250 ms. At frequency 3,
    // one count is 1000/3 ms. In the last case, 2×10^16 counts times 1000 exceeds the signed
    // 64-bit range of about 9.2×10^18, yet 2×10^16 counts at 10^9 per second must come out as
    // exactly 2×10^10 ms.
    const struct {
        const char* name;
        std::int64_t frequency;
        std::vector<Step> steps;
    } cases[] = {
        {"runs, stops and keeps its time", 1000,
         {{kDuration, 0, 0, false},
          {kStart, 100, 0, true},
          {kDuration, 350, 250, true},
          {kStop, 400, 0, false},
          {kDuration, 1000, 300, false}}},
        {"a stop before any start changes nothing", 1000, {{kStop, 50, 0, false}, {kDuration, 60, 0, false}}},
        {"a restart measures from the new start", 1000,
         {{kStart, 0, 0, true},
          {kStop, 10, 0, false},
          {kDuration, 20, 10, false},
          {kStart, 100, 0, true},
          {kDuration, 130, 30, true}}},
        {"fractions of a millisecond", 3, {{kStart, 0, 0, true}, {kDuration, 1, 1000.0 / 3, true}}},
        {"no performance counter reports 0", 0, {{kStart, 0, 0, true}, {kDuration, 500, 0, true}}},
        {"counts x 1000 beyond 64 bits", 1'000'000'000,
         {{kStart, 0, 0, true}, {kDuration, 20'000'000'000'000'000, 20'000'000'000.0, true}}},
    };
    // Each case gets fresh clocks at its frequency and a fresh timer. Before every step the
    // counter is set to the step's count, and IsRunning is checked after every step, stops
    // included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClocks clocks(c.frequency);
        PerfTimer timer;
        for (const Step& step : c.steps) {
            clocks.counter = step.at;
            switch (step.op) {
            case kStart: timer.Start(); break;
            case kStop: timer.Stop(); break;
            case kDuration: EXPECT_DOUBLE_EQ(timer.GetDuration(), step.duration) << "at " << step.at; break;
            }
            EXPECT_EQ(timer.IsRunning(), step.running) << "at " << step.at;
        }
    }
}

TEST(PerfTimerTest, MeasureCpuSpeedCountsTicksOverAHundredthOfTheFrequency)
{
    // Expected values are the time-stamp ticks gained while waiting, times 100. In the first case
    // 25 ticks give 2500; in the second, two waited reads of 7 ticks give 14, hence 1400. A
    // frequency of 0 is expected to give 0.
    const struct {
        std::int64_t frequency;
        std::int64_t counterStep;
        std::uint64_t tscStep;
        std::int64_t expected;
    } cases[] = {
        // target 2: one more read of the counter, 25 ticks
        {100, 1, 25, 2500},
        // target 15: the reads 10 and 15 wait, the wait ends on reaching the target
        {1000, 5, 7, 1400},
        {0, 1, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        ScriptedClocks clocks(c.frequency);
        // Only counter reads move the time-stamp count here; tscStepPerRead stays 0.
        clocks.counterStep = c.counterStep;
        clocks.tscStepPerCounterRead = c.tscStep;
        EXPECT_EQ(MeasureCpuSpeed(), c.expected);
    }
}

TEST(PerfTimerTest, DefaultClocksAreRestoredAndAdvance)
{
    {
        // Inside the block the scripted frequency is in force; leaving it runs the destructor,
        // after which the default clock must report 10^9 counts per second.
        ScriptedClocks clocks(1000);
        EXPECT_EQ(GetPerformanceFrequency(), 1000);
    }
    EXPECT_EQ(GetPerformanceFrequency(), 1'000'000'000);
    const std::int64_t before = ReadPerformanceCounter();
    std::int64_t after = ReadPerformanceCounter();
    // The real counter may return the same value twice in a row, so the loop reads until it
    // changes before checking that it grew.
    while (after == before)
        after = ReadPerformanceCounter();
    EXPECT_GT(after, before);
}

// ---- Sampling profiler ----------------------------------------------------------------------------


struct Sample {
    const char* name;
    bool begin;
    std::uint64_t ticks;
};

// The clocks member is built before SetUp runs, so every test in this fixture already reads
// scripted counts when the profiler is first touched.
class PerfProfilerTest : public ::testing::Test {
protected:
    // Fixing the profiler's frequency at 1000 ticks per second makes each tick one millisecond, so
    // the expected texts can be read directly in ticks.
    void SetUp() override { PerfSetFrequency(1000); }  // 1 tick = 1 ms
    void TearDown() override
    {
        // Stops a profiler a test left running, so the next test's PerfStart begins from idle, and
        // then sets the frequency back to 0.
        if (PerfIsRunning())
            PerfStop();
        PerfSetFrequency(0);
    }

    // Starts at tick 0, queues the samples at their ticks and stops at stopTicks.
    void Run(const std::vector<Sample>& samples, std::uint64_t stopTicks)
    {
        // With tscStepPerRead at 0, every time-stamp read returns exactly the value set just
        // before it, so each sample is stamped with its own ticks.
        clocks.tsc = 0;
        PerfStart();
        for (const Sample& s : samples) {
            clocks.tsc = s.ticks;
            s.begin ? PerfBegin(s.name) : PerfEnd(s.name);
        }
        clocks.tsc = stopTicks;
        PerfStop();
    }

    ScriptedClocks clocks{1000};
};


TEST_F(PerfProfilerTest, TurnsSamplesIntoTotals)
{
    // Worked numbers: nested A calls count as 2 calls, but only the outer span from 0 to 50
    // counts, giving 50 ms, a 25 ms average and 50% of 100. The two alpha spellings add up to 10 +
    // 20 = 30 ms over 2 calls. '_' (0x5F) lies below 'a' (0x61). With the stray end, the closed
    // spans 0–10 and 30–60 total 40 ms.
    const struct {
        const char* name;
        std::vector<Sample> samples;
        std::uint64_t stop;
        std::string results;
    } cases[] = {
        {"no samples", {}, 100, "Total Time: 100.00\n"},
        {"nested measurements of one name count every call and the outermost time",
         {{"A", true, 0}, {"A", true, 10}, {"A", false, 20}, {"A", false, 50}},
         100,
         "Total Time: 100.00\nA (2 calls, %50.00 time): 50.00 (25.00 avg, 50.00 longest)\n"},
        {"an end for a name that never began is ignored", {{"Never", false, 5}}, 100, "Total Time: 100.00\n"},
        {"separate measurements add up, the longest is kept",
         {{"Draw", true, 0}, {"Draw", false, 10}, {"Draw", true, 20}, {"Draw", false, 50}},
         200,
         "Total Time: 200.00\nDraw (2 calls, %20.00 time): 40.00 (20.00 avg, 30.00 longest)\n"},
        {"names merge and sort without letter case",
         {{"Beta", true, 0}, {"Beta", false, 30}, {"alpha", true, 30}, {"alpha", false, 40}, {"ALPHA", true, 40},
          {"ALPHA", false, 60}},
         100,
         "Total Time: 100.00\nalpha (2 calls, %30.00 time): 30.00 (15.00 avg, 20.00 longest)\n"
         "Beta (1 calls, %30.00 time): 30.00 (30.00 avg, 30.00 longest)\n"},
        {"an underscore sorts before letters",
         {{"aab", true, 0}, {"aab", false, 1}, {"a_b", true, 1}, {"a_b", false, 2}},
         10,
         "Total Time: 10.00\na_b (1 calls, %10.00 time): 1.00 (1.00 avg, 1.00 longest)\n"
         "aab (1 calls, %10.00 time): 1.00 (1.00 avg, 1.00 longest)\n"},
        {"a measurement still open at the stop counts its call only",
         {{"Load", true, 10}},
         50,
         "Total Time: 50.00\nLoad (1 calls, %0.00 time): 0.00 (0.00 avg, 0.00 longest)\n"},
        {"an end with no open measurement does not spoil later ones",
         {{"X", true, 0}, {"X", false, 10}, {"X", false, 20}, {"X", true, 30}, {"X", false, 60}},
         100,
         "Total Time: 100.00\nX (2 calls, %40.00 time): 40.00 (20.00 avg, 30.00 longest)\n"},
        {"nested names are measured each",
         {{"Outer", true, 0}, {"Inner", true, 10}, {"Inner", false, 30}, {"Outer", false, 100}},
         200,
         "Total Time: 200.00\nInner (1 calls, %10.00 time): 20.00 (20.00 avg, 20.00 longest)\n"
         "Outer (1 calls, %50.00 time): 100.00 (100.00 avg, 100.00 longest)\n"},
        {"no time passed gives shares of 0",
         {{"Z", true, 0}, {"Z", false, 0}},
         0,
         "Total Time: 0.00\nZ (1 calls, %0.00 time): 0.00 (0.00 avg, 0.00 longest)\n"},
    };
    // Run restarts the profiler for each case, and each case's text must hold nothing from the
    // cases before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.samples, c.stop);
        EXPECT_FALSE(PerfIsRunning());
        EXPECT_EQ(PerfGetResults(), c.results);
    }
}

TEST_F(PerfProfilerTest, ResultsLastUntilTheNextStart)
{
    Run({{"A", true, 0}, {"A", false, 50}}, 100);
    const std::string results = "Total Time: 100.00\nA (1 calls, %50.00 time): 50.00 (50.00 avg, 50.00 longest)\n";
    EXPECT_EQ(PerfGetResults(), results);

    // Samples and a second stop while idle change nothing.
    clocks.tsc = 500;
    PerfBegin("A");
    PerfEnd("A");
    PerfStop();
    EXPECT_EQ(PerfGetResults(), results);

    // A new start drops the old results: the next stop reports only its own 30 ms and no A line.
    clocks.tsc = 0;
    PerfStart();
    EXPECT_TRUE(PerfIsRunning());
    clocks.tsc = 30;
    PerfStop();
    EXPECT_EQ(PerfGetResults(), "Total Time: 30.00\n");
}

TEST_F(PerfProfilerTest, ScopesQueueBeginAndEnd)
{
    clocks.tsc = 0;
    PerfStart();
    {
        clocks.tsc = 10;
        // The scope queues a begin when it is built (tick 10) and an end when the block closes
        // (tick 35), giving 25 ms of the 50 ms total.
        PerfScope scope("Scope");
        clocks.tsc = 35;
    }
    clocks.tsc = 50;
    PerfStop();
    EXPECT_EQ(PerfGetResults(),
              "Total Time: 50.00\nScope (1 calls, %50.00 time): 25.00 (25.00 avg, 25.00 longest)\n");
}

TEST_F(PerfProfilerTest, SamplesOfOtherThreadsAreIgnored)
{
    clocks.tsc = 0;
    PerfStart();
    // Samples from this second thread are expected to be dropped, so the report shows only the 10
    // ms total.
    std::thread([] {
        PerfBegin("Worker");
        PerfEnd("Worker");
    }).join();
    clocks.tsc = 10;
    PerfStop();
    EXPECT_EQ(PerfGetResults(), "Total Time: 10.00\n");
}

TEST_F(PerfProfilerTest, AFullQueueIsProcessedOnTheWayAndItsTimeLeftOut)
{
    // Every read of the time-stamp counter advances it by 1: start 1; samples 2, 3, ...; the full
    // queue is processed between two reads (1 tick of overhead); the processing at the stop comes
    // after the stop count and is not subtracted.
    clocks.tsc = 0;
    clocks.tscStepPerRead = 1;
    PerfStart();
    // One pair more than half the queue, so the samples overflow it once before the stop and force
    // one processing pass in the middle.
    const std::size_t pairs = kPerfMaxSamples / 2 + 1;
    for (std::size_t i = 0; i < pairs; ++i) {
        PerfBegin("S");
        PerfEnd("S");
    }
    PerfStop();
    const std::uint64_t total = 1 + kPerfMaxSamples + 2 + 2 - 1;  // stop - start - overhead
    // Each S lasts 1 tick, so S's share is pairs ticks out of total.
    const double share = 100.0 * pairs / total;
    EXPECT_EQ(PerfGetResults(), "Total Time: " + std::to_string(total) + ".00\nS (" + std::to_string(pairs) +
                                    " calls, %" + StrFormat("%.2f", share) + " time): " + std::to_string(pairs) +
                                    ".00 (1.00 avg, 1.00 longest)\n");
}

TEST_F(PerfProfilerTest, AnUnknownFrequencyIsMeasuredAtTheStop)
{
    // With frequency 0 the profiler measures it at the stop against the performance counter, each
    // read of which adds 25 ticks. At 100 counts per second that is 2500 ticks per second, so 500
    // ticks are 200 ms. With no counter the frequency becomes 1, so 500 ticks read as 500 s, or
    // 500000 ms. M spans 250 of the 500 ticks, 50% in both cases.
    const struct {
        std::int64_t counterFrequency;
        std::int64_t expectedFrequency;
        std::string results;
    } cases[] = {
        // 25 ticks per read of a counter at 100 per second: 2500 ticks per second
        {100, 2500, "Total Time: 200.00\nM (1 calls, %50.00 time): 100.00 (100.00 avg, 100.00 longest)\n"},
        // no counter: a measurement of 0 divides by 1
        {0, 1, "Total Time: 500000.00\nM (1 calls, %50.00 time): 250000.00 (250000.00 avg, 250000.00 longest)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counterFrequency);
        // A second set of scripted clocks installed over the fixture's; its destructor puts the
        // fixture's back at the end of each pass.
        ScriptedClocks scripted(c.counterFrequency);
        scripted.counterStep = 1;
        scripted.tscStepPerCounterRead = 25;
        // Overrides the fixture's 1000, so that the frequency is left to be measured.
        PerfSetFrequency(0);
        scripted.tsc = 0;
        PerfStart();
        PerfBegin("M");
        scripted.tsc = 250;
        PerfEnd("M");
        scripted.tsc = 500;
        PerfStop();
        EXPECT_EQ(PerfGetFrequency(), c.expectedFrequency);
        EXPECT_EQ(PerfGetResults(), c.results);
    }
}

// ---- Random generator ---------------------------------------------------------------------------

TEST(MersenneTwisterTest, FollowsMt19937AndSeedZeroMeans4357)
{
    const struct {
        std::uint32_t seed;
        std::uint32_t referenceSeed;
    } cases[] = {{0, 4357}, {4357, 4357}, {1, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // Starting from another seed means Seed must replace the whole state; equality with a
        // generator built from the reference seed then shows Seed(0) acts as seed 4357.
        MersenneTwister generator(123);
        generator.Seed(c.seed);
        EXPECT_EQ(generator, MersenneTwister(c.referenceSeed));
        std::mt19937 reference(c.referenceSeed);
        // Past 624 draws, so the state is regenerated at least once.
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(generator.Next(), reference()) << "draw " << i;
    }
    // Distinct seeds must give unequal generators, so the equality checks above carry weight.
    EXPECT_FALSE(MersenneTwister(0) == MersenneTwister(1));
}

TEST(MersenneTwisterTest, GlobalInstanceStartsAt4357AndReseeds)
{
    // The global generator is expected to start as if seeded with 4357.
    EXPECT_EQ(gMersenneTwister, MersenneTwister(4357));
    gMersenneTwister.Seed(20240101);
    std::mt19937 reference(20240101);
    EXPECT_EQ(gMersenneTwister.Next(), reference());
    // Seed 0 maps to 4357, which also returns the global generator to its starting state for later
    // tests.
    gMersenneTwister.Seed(0);
    EXPECT_EQ(gMersenneTwister, MersenneTwister(4357));
}

// ---- Leak report ----------------------------------------------------------------------------------


class LeakReportTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The report lands as mem_leaks.txt in the current folder, as the reads below show, so the
        // working folder is moved into this test's temporary folder.
        std::filesystem::current_path(work_path(""));
        platform::DebuggerHooks hooks;
        // Debugger output is collected into debugger; the previous hooks are kept so TearDown can
        // restore them.
        hooks.output = [this](std::string_view text) { debugger += text; };
        mPreviousHooks = platform::set_debugger_hooks(hooks);
    }
    void TearDown() override
    {
        platform::set_debugger_hooks(mPreviousHooks);
        TempFolderTest::TearDown();
    }

    // Writes the report and checks its heading: the local time taken just before or just after.
    // Returns what follows the heading in the file.
    std::string WriteReport(LeakTracker& tracker)
    {
        // The clock may tick over during the write, so the heading must match the time read either
        // just before or just after.
        const std::string before = platform::local_time_text();
        tracker.WriteLeakReport();
        const std::string after = platform::local_time_text();
        const std::string report = read_file(work_path("mem_leaks.txt"));
        const std::string prefix = "Memory Leak Report for ";
        std::string heading = prefix + before + "\n";
        if (report.compare(0, heading.size(), heading) != 0)
            heading = prefix + after + "\n";
        EXPECT_EQ(report.substr(0, heading.size()), heading);
        // The debugger is expected to get the same text as the file, after one leading newline.
        EXPECT_EQ(debugger, "\n" + report);
        return report.substr(heading.size());
    }

    std::string debugger;

private:
    platform::DebuggerHooks mPreviousHooks;
};

// The separator line of 59 hyphens that precedes the total.
const std::string kHyphens = std::string(59, '-') + "\n";


TEST_F(LeakReportTest, ListsRecordsInAddressOrderWithTheirTotal)
{
    // Static storage gives eight adjacent addresses in index order, so block numbers stand for
    // address order.
    static char blocks[8];
    struct Record {
        int block;
        std::size_t size;
        const char* file;
        int line;
    };
    // Worked numbers: 2048 + 0 + 7 = 2055 bytes, shown as 2KB, so kilobytes are whole 1024s
    // rounded down, and 1 byte shows as 0KB. In the third case block 2's second record replaces
    // its first, block 4 is removed, and block 6 was never added.
    const struct {
        const char* name;
        std::vector<Record> added;
        std::vector<int> removed;
        std::string body;
    } cases[] = {
        {"one byte: no plural, 0KB",
         {{0, 1, "main.cpp", 12}},
         {},
         "main.cpp(12) : Leak 1 byte\n" + kHyphens + "Total Unfreed: 1 bytes (0KB)\n\n"},
        {"address order, whole kilobytes",
         {{5, 2048, "b.cpp", 2}, {1, 0, "a.cpp", 1}, {3, 7, "c.cpp", 3}},
         {},
         "a.cpp(1) : Leak 0 byte\nc.cpp(3) : Leak 7 bytes\nb.cpp(2) : Leak 2048 bytes\n" + kHyphens +
             "Total Unfreed: 2055 bytes (2KB)\n\n"},
        {"removed records are gone, a record again replaces",
         {{2, 10, "x.cpp", 5}, {4, 20, "y.cpp", 6}, {2, 30, "z.cpp", 7}},
         {4, 6},
         "z.cpp(7) : Leak 30 bytes\n" + kHyphens + "Total Unfreed: 30 bytes (0KB)\n\n"},
        {"an empty table", {}, {}, kHyphens + "Total Unfreed: 0 bytes (0KB)\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LeakTracker tracker;
        for (const Record& r : c.added)
            tracker.AddRecord(&blocks[r.block], r.size, r.file, r.line);
        for (int block : c.removed)
            tracker.RemoveRecord(&blocks[block]);
        // Clears output left by earlier cases, so each comparison sees only this report.
        debugger.clear();
        EXPECT_EQ(WriteReport(tracker), c.body);
    }
}

TEST_F(LeakReportTest, DebuggerGetsUtf8FileGetsTheBytes)
{
    int block = 0;
    LeakTracker tracker;
    tracker.AddRecord(&block, 4, "\xC0\xE1.cpp", 9);  // Cyrillic "Аб" in Windows-1251
    tracker.WriteLeakReport();
    const std::string line = "\xC0\xE1.cpp(9) : Leak 4 bytes\n";
    EXPECT_NE(read_file(work_path("mem_leaks.txt")).find(line), std::string::npos);
    // The debugger is expected to get the file name converted to UTF-8, never the raw bytes the
    // file holds.
    EXPECT_NE(debugger.find("\xD0\x90\xD0\xB1.cpp(9) : Leak 4 bytes\n"), std::string::npos);
    EXPECT_EQ(debugger.find(line), std::string::npos);
}

TEST_F(LeakReportTest, AnUnopenableFileSkipsTheWholeReport)
{
    // A folder at the report's path keeps the file from opening; the debugger then gets nothing
    // either, and the folder stays.
    std::filesystem::create_directory(work_path("mem_leaks.txt"));
    int block = 0;
    LeakTracker tracker;
    tracker.AddRecord(&block, 4, "a.cpp", 1);
    tracker.WriteLeakReport();
    EXPECT_EQ(debugger, "");
    EXPECT_TRUE(std::filesystem::is_directory(work_path("mem_leaks.txt")));
}

TEST_F(LeakReportTest, DestructionReportsOnlyWhenAskedTo)
{
    for (const bool reportAtExit : {false, true}) {
        SCOPED_TRACE(reportAtExit);
        // The file is deleted each pass, so its existence shows only what this pass's tracker did
        // at destruction.
        std::filesystem::remove(work_path("mem_leaks.txt"));
        int block = 0;
        {
            LeakTracker tracker;
            EXPECT_TRUE(tracker.IsAlive());
            tracker.AddRecord(&block, 3, "d.cpp", 4);
            // Set after the record is added; any report is written when tracker is destroyed at
            // the closing brace.
            tracker.SetReportAtExit(reportAtExit);
        }
        EXPECT_EQ(std::filesystem::exists(work_path("mem_leaks.txt")), reportAtExit);
        if (reportAtExit) {
            EXPECT_NE(read_file(work_path("mem_leaks.txt")).find("d.cpp(4) : Leak 3 bytes\n"), std::string::npos);
        }
    }
    // The global tracker is expected to be alive and not set to report at exit.
    EXPECT_TRUE(gLeakTracker.IsAlive());
    EXPECT_FALSE(gLeakTracker.GetReportAtExit());
}

} } // namespace
