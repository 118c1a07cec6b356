// The main loop on a scripted clock (sleeping advances it): fixed steps with their catch-up limits,
// drawing and sleeping, updates tied to the refresh, the run statistics and the recovery of a lost
// display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LoopSteps.h"
#include "ProcessRandomGuard.h"
#include "framework/app/PerfProfiler.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Debugger.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "platform/WindowMessages.h"
#include "support/ScriptedClock.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using test_support::ScriptedClock;
using Zest::testing::UpdatesDuring;

// Records the loop's updates ('u') and draw decisions ('d') in order; presents succeed and may take
// time on the clock, as a present waiting for the refresh does.
class LoopApp : public Zest::ZestAppBase {
public:
    LoopApp()
    {
        mAutoStartLoadingThread = false;
        mLoadingThreadCompleted = true;
    }
    void UpdateWidgets() override
    {
        ZestAppBase::UpdateWidgets();
        events.push_back('u');
    }
    bool DrawFrame() override
    {
        events.push_back('d');
        // A frame with something new on it each time.
        if (alwaysChanged)
            mCursorImageChanged = true;
        return ZestAppBase::DrawFrame();
    }
    bool Redraw(const Zest::Rect*) override
    {
        ++presents;
        if (onPresent)
            onPresent();
        return true;
    }

    std::string events;
    int presents = 0;
    bool alwaysChanged = false;
    std::function<void()> onPresent;
};

// Steps until the clock was asked to sleep (the backlog is worked off) or the step limit is reached.
void StepUntilSleep(LoopApp& app, ScriptedClock& clock, int limit = 10000)
{
    const auto sleeps = clock.sleeps();
    for (int i = 0; i < limit && clock.sleeps() == sleeps; ++i)
        app.UpdateAppStep(nullptr);
}

// Whole passes until the clock shows the time.
void RunUntil(LoopApp& app, ScriptedClock& clock, std::uint64_t ms)
{
    while (clock.now_ms() < ms)
        app.UpdateApp();
}

int Count(const std::string& events, char kind)
{
    return static_cast<int>(std::count(events.begin(), events.end(), kind));
}

// The longest run of updates without a draw decision between them.
int LongestUpdateRun(const std::string& events)
{
    int longest = 0, run = 0;
    for (const char event : events) {
        run = event == 'u' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// ---- Catching up after a stall --------------------------------------------------------------

struct CatchUp {
    const char* name;
    double speed;
    bool loaded;
    int updates;   // what the 200 ms backlog holds at this speed
    int longestRun; // updates at most between two draws
};

class LoopCatchUp : public ::testing::TestWithParam<CatchUp> {};

TEST_P(LoopCatchUp, AFrozenSecondRunsTheCappedBacklogWithDrawsBetween)
{
    ScriptedClock clock;
    LoopApp app;
    app.mUpdateMultiplier = GetParam().speed;
    app.mLoadingThreadCompleted = GetParam().loaded;
    RunUntil(app, clock, clock.now_ms() + 500);
    StepUntilSleep(app, clock);
    ASSERT_GT(Count(app.events, 'u'), 0);

    app.events.clear();
    clock.advance_ms(1000);
    StepUntilSleep(app, clock);

    // The backlog of at most 200 ms, less what the sub-step remainder held back.
    const int updates = Count(app.events, 'u');
    EXPECT_LE(updates, GetParam().updates);
    EXPECT_GE(updates, GetParam().updates - 1);
    EXPECT_EQ(LongestUpdateRun(app.events), GetParam().longestRun) << app.events;
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, LoopCatchUp,
    ::testing::Values(CatchUp{"NormalDrawsAfterEveryTen", 1.0, true, 20, 10},
                      CatchUp{"NormalWhileLoadingDrawsAfterTheBacklog", 1.0, false, 20, 20},
                      CatchUp{"QuarterSpeedDrawsAfterThree", 0.25, true, 5, 3},
                      CatchUp{"OneAndAHalfDrawsAfterFifteen", 1.5, true, 30, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Held updates ---------------------------------------------------------------------------

class DeathWidget : public Zest::Widget {
public:
    explicit DeathWidget(bool* deleted) : mDeleted(deleted) {}
    ~DeathWidget() override { *mDeleted = true; }

private:
    bool* mDeleted;
};

struct Held {
    const char* name;
    bool paused;
    double speed;
};

class LoopHeld : public ::testing::TestWithParam<Held> {};

TEST_P(LoopHeld, NoUpdateRunsButQueuedDeletionsHappen)
{
    ScriptedClock clock;
    LoopApp app;
    app.mPaused = GetParam().paused;
    app.mUpdateMultiplier = GetParam().speed;
    bool deleted = false;
    // Queued inside a step, as a widget handling a message does.
    app.mUpdateAppDepth = 1;
    app.SafeDeleteWidget(new DeathWidget(&deleted));
    app.mUpdateAppDepth = 0;

    for (int i = 0; i < 50; ++i) {
        app.UpdateAppStep(nullptr);
        clock.advance_ms(10);
    }
    EXPECT_EQ(app.mUpdateCount, 0);
    EXPECT_TRUE(deleted);
}

INSTANTIATE_TEST_SUITE_P(Holds, LoopHeld,
                         ::testing::Values(Held{"Paused", true, 1.0}, Held{"SpeedZero", false, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Idle ---------------------------------------------------------------------------------

TEST(LoopIdle, WithNothingToDrawItSleepsAndPresentsOnceASecond)
{
    ScriptedClock clock;
    LoopApp app;
    const std::uint64_t start = clock.now_ms();
    RunUntil(app, clock, start + 5000);

    // Every update was waited for by sleeping; one present per second keeps the window alive.
    EXPECT_NEAR(app.mUpdateCount, 500, 2);
    EXPECT_GE(clock.slept_ms(), 4990u);
    EXPECT_GE(app.presents, 4);
    EXPECT_LE(app.presents, 5);
}

// ---- Updates tied to the refresh ------------------------------------------------------------

class LoopVSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.sync_updates_to_refresh = true;
        app.mIsWindowed = false;
        app.mRefreshRate = 60;
        app.alwaysChanged = true;
    }

    // Runs frames and gives the updates each one carried.
    std::vector<int> UpdatesPerFrame(int frames)
    {
        std::vector<int> perFrame;
        app.events.clear();
        const int start = app.presents;
        while (app.presents - start < frames && !app.mVSyncBroken)
            app.UpdateAppStep(nullptr);
        int updates = 0;
        for (const char event : app.events) {
            if (event == 'u')
                ++updates;
            if (event == 'd') {
                perFrame.push_back(updates);
                updates = 0;
            }
        }
        return perFrame;
    }

    ScriptedClock clock;
    LoopApp app;
};

TEST_F(LoopVSync, SixtyHertzCarriesFiveUpdatesInThreeFrames)
{
    // The present returns at the next refresh.
    app.onPresent = [this] { clock.advance_us(16667); };
    UpdatesPerFrame(30);

    const std::vector<int> perFrame = UpdatesPerFrame(60);
    ASSERT_EQ(perFrame.size(), 60u);
    int total = 0;
    for (const int updates : perFrame) {
        EXPECT_GE(updates, 1);
        EXPECT_LE(updates, 2);
        total += updates;
    }
    EXPECT_EQ(total, 100);
    EXPECT_FALSE(app.mVSyncBroken);
    EXPECT_EQ(clock.sleeps(), 0u);
}

TEST_F(LoopVSync, PresentsThatDoNotWaitForTheRefreshBreakItAfterThreeChecks)
{
    // A hundred frames in no time at all: the checks after 200, 300 and 400 frames fail (the first,
    // after 100, has no earlier check to compare with). 400 frames carried 5 updates in 3.
    UpdatesPerFrame(1000);
    ASSERT_TRUE(app.mVSyncBroken);
    EXPECT_EQ(app.mUpdateCount, 400 * 5 / 3);

    // From then on the updates go by the clock: the next one is slept for.
    app.events.clear();
    StepUntilSleep(app, clock);
    EXPECT_LE(Count(app.events, 'u'), 1);
}

// ---- Recording and playing ----------------------------------------------------------------

// A run being recorded or played without a file: no records are due, and nothing is written at
// the end. Notes whether sound was held during each update.
class DemoLoopApp : public LoopApp {
public:
    explicit DemoLoopApp(bool playing)
    {
        (playing ? mPlayingDemo : mRecordingDemo) = true;
        // No record ahead: nothing holds the updates.
        mLastDemoEventTime = -1;
    }
    ~DemoLoopApp() override { mRecordingDemo = false; }
    void UpdateWidgets() override
    {
        LoopApp::UpdateWidgets();
        mutedUpdates += IsMuted() ? 1 : 0;
        if (clock != nullptr)
            clock->advance_us(updateCostUs);
    }
    // A character typed into the main window.
    void Type(char character) { HandleWindowMessage(mHWnd, platform::WM_CHAR, std::uint32_t(character), 1); }

    int mutedUpdates = 0;
    ScriptedClock* clock = nullptr;
    std::uint64_t updateCostUs = 0;
};

struct DemoRun {
    const char* name;
    bool playing;
    bool loaded;
};

class LoopDemoTiming : public ::testing::TestWithParam<DemoRun> {};

TEST_P(LoopDemoTiming, AStallsBacklogRunsWithADrawAfterEveryUpdate)
{
    ScriptedClock clock;
    DemoLoopApp app(GetParam().playing);
    app.mLoadingThreadCompleted = GetParam().loaded;
    // Tied to the refresh otherwise; a replay must draw after the same updates as its recording.
    app.sync_updates_to_refresh = true;
    app.mIsWindowed = false;
    app.mRefreshRate = 60;
    RunUntil(app, clock, clock.now_ms() + 500);
    StepUntilSleep(app, clock);

    app.events.clear();
    clock.advance_ms(1000);
    StepUntilSleep(app, clock);

    EXPECT_GE(Count(app.events, 'u'), 19);
    EXPECT_LE(Count(app.events, 'u'), 20);
    EXPECT_EQ(LongestUpdateRun(app.events), 1) << app.events;
    EXPECT_EQ(app.events.find("uu"), std::string::npos) << app.events;
}

INSTANTIATE_TEST_SUITE_P(Runs, LoopDemoTiming,
                         ::testing::Values(DemoRun{"Recording", false, true}, DemoRun{"Playing", true, true},
                                           DemoRun{"RecordingWhileLoading", false, false},
                                           DemoRun{"PlayingWhileLoading", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The playback's speed and pause keys, by the updates a second of the clock then holds.
struct PlaybackKeys {
    const char* name;
    const char* keys;
    int updates;
};

class LoopPlaybackKeys : public ::testing::TestWithParam<PlaybackKeys> {};

TEST_P(LoopPlaybackKeys, ChangeTheUpdatesASecondHolds)
{
    ScriptedClock clock;
    DemoLoopApp app(true);
    UpdatesDuring(app, clock, 200);
    for (const char* key = GetParam().keys; *key != 0; ++key) {
        app.Type(*key);
        // A second paused between the two presses of "P" is not made up afterwards.
        if (key[0] == 'P' && key[1] == 'P') {
            EXPECT_EQ(UpdatesDuring(app, clock, 1000), 0);
        }
    }
    const int updates = UpdatesDuring(app, clock, 1000);
    EXPECT_GE(updates, GetParam().updates - 2);
    EXPECT_LE(updates, GetParam().updates + 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, LoopPlaybackKeys,
                         ::testing::Values(PlaybackKeys{"None", "", 100}, PlaybackKeys{"Faster", "+", 150},
                                           PlaybackKeys{"Slower", "-", 66}, PlaybackKeys{"BackToOne", "++=", 100},
                                           PlaybackKeys{"Pause", "P", 0}, PlaybackKeys{"PauseAndGoOn", "PP", 100},
                                           PlaybackKeys{"LowerCasePause", "p", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopPlayback, KeysAreNoControlsWhileNotPlaying)
{
    ScriptedClock clock;
    DemoLoopApp app(false);
    app.Type('P');
    app.Type('0');
    EXPECT_FALSE(app.mPaused);
    EXPECT_EQ(app.mFastForwardToUpdateNum, 0);
    EXPECT_GE(UpdatesDuring(app, clock, 1000), 98);
}

TEST(LoopPlayback, NWhilePausedRunsOneUpdateAndPresentsIt)
{
    ScriptedClock clock;
    DemoLoopApp app(true);
    app.alwaysChanged = true;
    app.Type('P');
    UpdatesDuring(app, clock, 100);
    app.events.clear();
    const int presents = app.presents;

    app.Type('N');
    EXPECT_EQ(UpdatesDuring(app, clock, 500), 1);
    EXPECT_EQ(app.events.substr(0, 2), "ud") << app.events;
    EXPECT_EQ(app.presents, presents + 1);
    // A single step does not hold the sound.
    EXPECT_EQ(app.mutedUpdates, 0);
    EXPECT_FALSE(app.IsMuted());
}

TEST(LoopPlayback, ZeroFastForwardsToTheEndWithSoundHeldPresentingOnceASecond)
{
    ScriptedClock clock;
    DemoLoopApp app(true);
    app.alwaysChanged = true;
    app.mDemoLength = 3000;
    UpdatesDuring(app, clock, 100);
    // Each update takes a millisecond: 3 s of updates.
    app.clock = &clock;
    app.updateCostUs = 1000;
    const std::int32_t from = app.mUpdateCount;
    const std::uint64_t sleeps = clock.sleeps();
    const int presents = app.presents;

    app.Type('0');
    for (int step = 0; step < 100000 && app.mUpdateCount < 3000; ++step)
        app.UpdateAppStep(nullptr);
    EXPECT_EQ(app.mUpdateCount, 3000);
    // Nothing waited for the clock, and the frames were shown once a second.
    EXPECT_EQ(clock.sleeps(), sleeps);
    EXPECT_GE(app.presents - presents, 2);
    EXPECT_LE(app.presents - presents, 4);
    EXPECT_EQ(app.mutedUpdates, 3000 - from);

    // Released at the end: the replay goes on at speed, with sound.
    app.updateCostUs = 0;
    EXPECT_GE(UpdatesDuring(app, clock, 100), 9);
    EXPECT_FALSE(app.IsMuted());
    EXPECT_EQ(app.mutedUpdates, 3000 - from);
}

TEST(LoopPlayback, AReplayWhoseRecordsAreUsedUpWaitsInsteadOfSpinningAndEndsFastForward)
{
    ScriptedClock clock;
    DemoLoopApp app(true);
    app.alwaysChanged = true;
    UpdatesDuring(app, clock, 100);
    // The last record was replayed at this update and nothing follows it.
    app.mLastDemoEventTime = app.mUpdateCount;
    app.Type('M');
    const std::int32_t at = app.mUpdateCount;
    const std::uint64_t sleeps = clock.sleeps();
    const int presents = app.presents;

    int steps = 0;
    const std::uint64_t end = clock.now_ms() + 1000;
    while (clock.now_ms() < end && steps < 100000) {
        app.UpdateAppStep(nullptr);
        ++steps;
    }
    EXPECT_EQ(app.mUpdateCount, at);
    // A step's sleep at a time: the clock moved only by sleeping.
    EXPECT_LT(steps, 100000);
    EXPECT_GE(clock.sleeps() - sleeps, 90u);
    EXPECT_LE(app.presents - presents, 1);
    EXPECT_FALSE(app.mFastForwardToEnd);
    EXPECT_FALSE(app.IsMuted());
}

// ---- Other threads -------------------------------------------------------------------------

TEST(LoopThreads, AShutdownFromAnotherThreadIsCarriedOutByTheNextTimingPass)
{
    ScriptedClock clock;
    LoopApp app;
    app.mMainThreadId = platform::thread_id();
    std::thread([&app] { app.Shutdown(); }).join();
    EXPECT_FALSE(app.mShutdown);

    app.mUpdateAppState = 1;
    app.UpdateFrameTiming(true);
    EXPECT_TRUE(app.mShutdown);
    EXPECT_TRUE(app.mExitLoop);
}

// Loads in steps it counts, then waits until the test lets it finish.
class LoadingApp : public LoopApp {
public:
    LoadingApp()
    {
        mLoadingThreadCompleted = false;
        mNumLoadingThreadTasks = 4;
    }
    void LoadingThreadProc() override
    {
        mCompletedLoadingThreadTasks = 2;
        halfway = true;
        while (!finish)
            std::this_thread::yield();
        mCompletedLoadingThreadTasks = 4;
    }
    void LoadingThreadCompleted() override { ++completions; }

    std::atomic<bool> halfway{false};
    std::atomic<bool> finish{false};
    int completions = 0;
};

TEST(LoopLoading, TheMainThreadSeesTheLoaderFinishOnceAndUpdatesAtFullPaceAfterwards)
{
    ScriptedClock clock;
    LoadingApp app;
    EXPECT_EQ(app.GetLoadingProgress(), 0.0);
    app.StartLoadingThread();
    while (!app.halfway)
        std::this_thread::yield();
    EXPECT_EQ(app.GetLoadingProgress(), 0.5);
    app.UpdateApp();
    EXPECT_EQ(app.completions, 0);
    EXPECT_TRUE(app.mLoadingPacing);

    app.finish = true;
    app.WaitForLoadingThread();
    app.UpdateApp();
    app.UpdateApp();
    EXPECT_EQ(app.completions, 1);
    EXPECT_FALSE(app.mLoadingPacing);
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);
}

// ---- Run statistics ------------------------------------------------------------------------

class StatisticsApp : public LoopApp {
public:
    void RunMainLoop() override
    {
        for (int i = 0; i < frames; ++i)
            DrawFrame();
    }
    int frames = 0;
};

struct Statistics {
    const char* name;
    int frames;
    bool averageShown;
};

class LoopStatistics : public ::testing::TestWithParam<Statistics> {};

TEST_P(LoopStatistics, PrintsTheRunAndAnAverageOnlyAfterFrames)
{
    ScriptedClock clock;
    std::string output;
    platform::DebuggerHooks hooks;
    hooks.output = [&output](std::string_view text) { output += text; };
    const platform::DebuggerHooks previous = platform::set_debugger_hooks(hooks);

    StatisticsApp app;
    app.frames = GetParam().frames;
    app.alwaysChanged = true;
    app.mCursorImageChanged = true;
    app.onPresent = [&clock] { clock.advance_ms(5); };
    app.Start();
    platform::set_debugger_hooks(previous);

    EXPECT_NE(output.find("Draw Count    = " + std::to_string(GetParam().frames) + "\r\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Update Count  = 0\r\n"), std::string::npos) << output;
    // Two frames of 5 ms presenting each.
    EXPECT_EQ(output.find("Avg FPS       = 200\r\n") != std::string::npos, GetParam().averageShown) << output;
    EXPECT_EQ(output.find("Avg FPS") != std::string::npos, GetParam().averageShown) << output;
}

INSTANTIATE_TEST_SUITE_P(Runs, LoopStatistics,
                         ::testing::Values(Statistics{"NoFrame", 0, false}, Statistics{"TwoFrames", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A display that cannot present --------------------------------------------------------

// Remembers the screen-mode switches the recovery asks for.
class RecoveringApp : public Zest::ZestAppBase {
public:
    RecoveringApp()
    {
        // No desktop holds it, with or without video running.
        mWidth = 1024;
        mHeight = 768;
    }
    void SwitchScreenMode(bool wantWindowed) override { switches.push_back(wantWindowed); }
    std::vector<bool> switches;
};

class LoopRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return platform::MessageAnswer::Ok;
        });
    }
    void TearDown() override { platform::set_message_box_handler(previous); }

    ScriptedClock clock;
    RecoveringApp app;
    std::vector<std::string> boxes;
    platform::MessageBoxHandler previous;
};

TEST_F(LoopRecovery, AWindowThatCannotWorkGoesFullScreenOnce)
{
    EXPECT_FALSE(app.Redraw(nullptr));
    EXPECT_TRUE(app.mDisplayLost);
    EXPECT_TRUE(app.mForceFullscreen);
    EXPECT_EQ(app.switches, std::vector<bool>{false});
    EXPECT_FALSE(app.mShutdown);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LoopRecovery, AfterFullScreenFailedItIsFatalAndTheRunEndsAsAFailure)
{
    app.mFullscreenFailed = true;
    EXPECT_FALSE(app.Redraw(nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please set your desktop color depth to 16 bit.");
    EXPECT_TRUE(app.mShutdown);
    EXPECT_EQ(app.mExitCode, 1);
    EXPECT_TRUE(app.switches.empty());
}

// A real window on the dummy driver: a reset of the renderer's targets loses the display; the next
// frame initialises it again and presents.
class StartedApp : public Zest::ZestAppBase {
public:
    StartedApp()
    {
        mWidth = 640;
        mHeight = 480;
        mProductName = "LoopRecoveryTest";
    }
    bool ChangeDirHook(const std::string&) override { return true; }
};

class LoopOnAWindow : public test_support::TempFolderTest {
protected:
    LoopOnAWindow() : TempFolderTest("", test_support::TempFolders::UserFolders::made) {}
    void SetUp() override
    {
        TempFolderTest::SetUp();
        app = std::make_unique<StartedApp>();
        app->Init();
        ASSERT_NE(app->mHWnd, 0u);
        ASSERT_NE(app->mDDInterface, nullptr);
    }
    void TearDown() override
    {
        app.reset();
        TempFolderTest::TearDown();
    }

    // Where the window layer saw the mouse last.
    static void MoveMouse(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        platform::pump_messages();
    }

    // Before the application, which takes its first times from it.
    ScriptedClock clock;
    Zest::testing::ProcessRandomGuard random;
    std::unique_ptr<StartedApp> app;
};

TEST_F(LoopOnAWindow, ARendererResetIsRecoveredByTheNextFrame)
{
    ASSERT_TRUE(app->Redraw(nullptr));

    SDL_Event event{};
    event.type = SDL_RENDER_TARGETS_RESET;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    platform::pump_messages();
    EXPECT_FALSE(app->Redraw(nullptr));
    EXPECT_TRUE(app->mDisplayLost);
    // Initialised again at once (the application is active): the widgets draw on the new screen.
    EXPECT_EQ(app->mWidgetManager->mImage, app->mDDInterface->GetScreenImage());

    EXPECT_FALSE(app->DrawFrame());
    EXPECT_FALSE(app->mDisplayLost);
    EXPECT_TRUE(app->Redraw(nullptr));
}

TEST_F(LoopOnAWindow, TheCursorMovesAtOnceLongAfterAFrameAndWithTheNextFrameNearIt)
{
    Zest::DDInterface& display = *app->mDDInterface;
    app->mCursorImageChanged = true;
    ASSERT_TRUE(app->DrawFrame());

    // Long after the frame: the last frame is presented again with the cursor where the mouse is.
    clock.advance_ms(display.mFrameMillis + 6);
    MoveMouse(100, 80);
    app->TrackCursor();
    EXPECT_EQ(display.mMouseX, 100);
    EXPECT_EQ(display.mCursorAreaX, 100);

    // Right after a frame: the position waits for the next one.
    app->mCursorImageChanged = true;
    ASSERT_TRUE(app->DrawFrame());
    clock.advance_ms(display.mFrameMillis + 5);
    MoveMouse(200, 150);
    app->TrackCursor();
    EXPECT_EQ(display.mMouseX, 200);
    EXPECT_EQ(display.mMouseY, 150);
    EXPECT_EQ(display.mCursorAreaX, 100);
    app->mCursorImageChanged = true;
    ASSERT_TRUE(app->DrawFrame());
    EXPECT_EQ(display.mCursorAreaX, 200);
}

TEST_F(LoopOnAWindow, TheDevelopersProfilerShowsTheUpdateTheDrawingAndThePresent)
{
    Zest::PerfSetFrequency(1000);
    Zest::PerfStart();
    app->UpdateWidgets();
    app->mCursorImageChanged = true;
    ASSERT_TRUE(app->DrawFrame());
    Zest::PerfStop();
    const std::string results = Zest::PerfGetResults();
    Zest::PerfSetFrequency(0);
    for (const char* part : {"\nUpdate (1 calls", "\nDraw (1 calls", "\nPresent (1 calls"})
        EXPECT_NE(results.find(part), std::string::npos) << part << " in " << results;
}

// The pointer before the mouse first moves: SDL knows where the mouse is, the pump saw no move.
class PointerApp : public StartedApp {
public:
    void RunMainLoop() override
    {
        mCursorImageChanged = true;
        DrawFrame();
        TrackCursor();
        pointerX = mDDInterface->mMouseX;
        pointerY = mDDInterface->mMouseY;
        // What the widgets heard of the pointer before any move of the mouse.
        platform::pump_messages();
        ProcessDeferredMessages(false);
        heardX = mWidgetManager->mLastMouseX;
        heardY = mWidgetManager->mLastMouseY;
    }
    int pointerX = -1;
    int pointerY = -1;
    int heardX = -1;
    int heardY = -1;
};

struct StartPointer {
    const char* name;
    bool fullScreen;
    int windowX, windowY; // in the window's pixels
    int x, y;             // on the logical 640 x 480 screen
};

void PrintTo(const StartPointer& c, std::ostream* out) { *out << c.name; }

class PointerAtStart : public test_support::TempFolderTest, public ::testing::WithParamInterface<StartPointer> {
protected:
    PointerAtStart() : TempFolderTest("", test_support::TempFolders::UserFolders::made) {}

    ScriptedClock clock;
    Zest::testing::ProcessRandomGuard random;
};

// The pointer comes over the window, as SDL tells of it.
void PushPointerEnter(SDL_Window* sdl)
{
    SDL_Event enter{};
    enter.type = SDL_WINDOWEVENT;
    enter.window.event = SDL_WINDOWEVENT_ENTER;
    enter.window.windowID = SDL_GetWindowID(sdl);
    ASSERT_EQ(SDL_PushEvent(&enter), 1) << SDL_GetError();
}

TEST_P(PointerAtStart, ThePointerStartsWhereTheMouseIs)
{
    const StartPointer& c = GetParam();
    PointerApp app;
    app.mWantWindowed = !c.fullScreen;
    app.Init();
    ASSERT_NE(app.mHWnd, 0u);
    SDL_Window* sdl = platform::detail::sdl_window(app.mHWnd);
    ASSERT_NE(sdl, nullptr);
    // The pointer comes over the window: the pump hears of it, but of no move; SDL knows where it is.
    ASSERT_NO_FATAL_FAILURE(PushPointerEnter(sdl));
    platform::pump_messages();
    SDL_WarpMouseInWindow(sdl, c.windowX, c.windowY);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    app.Start();
    EXPECT_EQ(app.pointerX, c.x);
    EXPECT_EQ(app.pointerY, c.y);
    // The widgets, and a pointer the program draws itself, learn the place from a move there.
    EXPECT_EQ(app.heardX, c.x);
    EXPECT_EQ(app.heardY, c.y);
}

INSTANTIATE_TEST_SUITE_P(Modes, PointerAtStart,
                         ::testing::Values(StartPointer{"Window", false, 123, 45, 123, 45},
                                           // 1024 x 768 shows the 640 x 480 screen 1.6 times larger.
                                           StartPointer{"FullScreen", true, 160, 80, 100, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// A mode switch changes the window under the pointer: the point of the screen the pointer rested on
// stays under it (a window opens around it; in full screen the pointer is put on it), and the
// pointer is taken anew there, so it is not drawn at its old place until the mouse moves.
class PointerAfterModeSwitch : public test_support::TempFolderTest {
protected:
    PointerAfterModeSwitch() : TempFolderTest("", test_support::TempFolders::UserFolders::made) {}

    ScriptedClock clock;
    Zest::testing::ProcessRandomGuard random;
};

TEST_F(PointerAfterModeSwitch, ThePointerIsTakenWhereTheMouseIsAfterTheSwitch)
{
    PointerApp app;
    app.mWantWindowed = true;
    app.Init();
    ASSERT_NE(app.mHWnd, 0u);
    SDL_Window* sdl = platform::detail::sdl_window(app.mHWnd);
    ASSERT_NE(sdl, nullptr);
    ASSERT_NO_FATAL_FAILURE(PushPointerEnter(sdl));
    // The last move the pump heard of, in the window.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = SDL_GetWindowID(sdl);
    move.motion.x = 160;
    move.motion.y = 80;
    ASSERT_EQ(SDL_PushEvent(&move), 1) << SDL_GetError();
    platform::pump_messages();
    SDL_WarpMouseInWindow(sdl, 160, 80);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::int32_t x = 0;
    std::int32_t y = 0;
    platform::mouse_position(x, y);
    ASSERT_EQ(x, 160);
    ASSERT_EQ(y, 80);

    // Full screen shows the 640 x 480 screen 1.6 times larger: the pointer is put on the point of
    // the screen it rested on, 1.6 times further into the window.
    app.SwitchScreenMode(false);
    ASSERT_FALSE(app.mIsWindowed);
    platform::mouse_position(x, y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 80);
    int pixel_x = 0;
    int pixel_y = 0;
    SDL_GetMouseState(&pixel_x, &pixel_y);
    EXPECT_EQ(pixel_x, 256);
    EXPECT_EQ(pixel_y, 128);
}

// Back to a window: it opens with the point the pointer rests on under it, the pointer left where
// it is on the desktop.
TEST_F(PointerAfterModeSwitch, AWindowOpensAroundThePointOfTheScreenUnderThePointer)
{
    PointerApp app;
    app.mWantWindowed = false;
    app.Init();
    ASSERT_NE(app.mHWnd, 0u);
    ASSERT_FALSE(app.mIsWindowed);
    SDL_Window* sdl = platform::detail::sdl_window(app.mHWnd);
    ASSERT_NE(sdl, nullptr);
    ASSERT_NO_FATAL_FAILURE(PushPointerEnter(sdl));
    platform::pump_messages();
    // On the full screen's pixel (480, 240) of the desktop's 1024 x 768: the screen's (300, 150).
    SDL_WarpMouseInWindow(sdl, 480, 240);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    app.SwitchScreenMode(true);
    ASSERT_TRUE(app.mIsWindowed);
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_TRUE(platform::client_origin(app.mHWnd, x, y));
    EXPECT_EQ(x, 480 - 300);
    EXPECT_EQ(y, 240 - 150);
    platform::mouse_position(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 150);
    platform::pump_messages();
    app.ProcessDeferredMessages(false);
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, 300);
    EXPECT_EQ(app.mWidgetManager->mLastMouseY, 150);
}

// The widgets, and a pointer the game draws where they saw the mouse last, follow the moves only:
// after the switch a move to where the mouse is now reaches them, before the mouse moves.
TEST_F(PointerAfterModeSwitch, TheWidgetsHearAMoveToWhereTheMouseIsAfterTheSwitch)
{
    PointerApp app;
    app.mWantWindowed = true;
    app.Init();
    ASSERT_NE(app.mHWnd, 0u);
    SDL_Window* sdl = platform::detail::sdl_window(app.mHWnd);
    ASSERT_NE(sdl, nullptr);
    ASSERT_NO_FATAL_FAILURE(PushPointerEnter(sdl));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = SDL_GetWindowID(sdl);
    move.motion.x = 160;
    move.motion.y = 80;
    ASSERT_EQ(SDL_PushEvent(&move), 1) << SDL_GetError();
    platform::pump_messages();
    app.ProcessDeferredMessages(false);
    SDL_WarpMouseInWindow(sdl, 160, 80);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(app.mWidgetManager->mLastMouseX, 160);
    ASSERT_EQ(app.mWidgetManager->mLastMouseY, 80);

    app.SwitchScreenMode(false);
    ASSERT_FALSE(app.mIsWindowed);
    platform::pump_messages();
    app.ProcessDeferredMessages(false);
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, 160);
    EXPECT_EQ(app.mWidgetManager->mLastMouseY, 80);
}

} } // namespace
