// The developer's tools: which debug keys are used up and what each does, the overlays drawn into
// the presented frame on a scripted clock, video statistics, screenshots and the image dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GoldenPng.h"
#include "LoopSteps.h"
#include "ProcessRandomGuard.h"
#include "base/Encoding.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/LiveTuning.h"
#include "framework/app/PerfProfiler.h"
#include "framework/app/PerfTimer.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/WindowMessages.h"
#include "support/ScriptedClock.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;
using test_support::ScriptedClock;
using Zest::testing::UpdatesDuring;

struct Box {
    std::string caption;
    std::string text;
};

// Message boxes go to a list instead of the screen while it lives.
class BoxCapture {
public:
    // Installs a handler that records each request's caption and text and answers Ok, keeping the
    // handler it replaced so the destructor can put it back.
    BoxCapture()
    {
        mPrevious = set_message_box_handler([this](const MessageBoxRequest& request) {
            boxes.push_back({request.caption, request.text});
            return MessageAnswer::Ok;
        });
    }
    // Copies are deleted because the handler's lambda captures this, and two copies would each
    // restore the previous handler when destroyed.
    ~BoxCapture() { set_message_box_handler(mPrevious); }
    BoxCapture(const BoxCapture&) = delete;
    BoxCapture& operator=(const BoxCapture&) = delete;

    // The captured boxes, in the order they were requested.
    std::vector<Box> boxes;

private:
    MessageBoxHandler mPrevious;
};

// The stopwatch of the overlays runs on the scripted clock.
class CounterOnClock {
public:
    // One counter tick is one scripted microsecond, at 1,000,000 ticks per second. The lambda
    // holds the clock by reference, so the clock must outlive this object.
    explicit CounterOnClock(ScriptedClock& clock)
    {
        mPrevious = Zest::SetPerformanceCounter(
            {[&clock] { return static_cast<std::int64_t>(clock.now_us()); }, 1'000'000});
    }
    ~CounterOnClock() { Zest::SetPerformanceCounter(mPrevious); }
    CounterOnClock(const CounterOnClock&) = delete;
    CounterOnClock& operator=(const CounterOnClock&) = delete;

private:
    Zest::PerformanceCounter mPrevious;
};

// Counts updates; presents succeed without a display.
class KeysApp : public Zest::ZestAppBase {
public:
    // No loading thread is started and loading counts as already done, so the update loop can run
    // at once with the debug keys on.
    KeysApp()
    {
        mAutoStartLoadingThread = false;
        mLoadingThreadCompleted = true;
        mDebugKeysEnabled = true;
    }
    // Delegates only when a display object exists and is ready. Otherwise it reports success, so
    // the DebugKeys tests can run updates without ever calling Init.
    bool Redraw(const Zest::Rect* rect) override
    {
        if (mDDInterface != nullptr && mDDInterface->mReady)
            return ZestAppBase::Redraw(rect);
        return true;
    }
    bool ChangeDirHook(const std::string&) override { return true; }

    // A key pressed while the modifiers are held (their downs delivered first, released after).
    void Press(std::uint32_t key, std::vector<std::uint32_t> modifiers = {})
    {
        // Alt goes down as WM_SYSKEYDOWN and every other modifier as WM_KEYDOWN. Press never sends
        // key ups, so tests that need a modifier gone call Release themselves.
        for (const std::uint32_t modifier : modifiers)
            Deliver(modifier == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN, modifier);
        // While Alt is held, the key itself also arrives as a system key down.
        const bool alt = std::find(modifiers.begin(), modifiers.end(), VK_MENU) != modifiers.end();
        Deliver(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key);
    }
    void Release(std::uint32_t key) { Deliver(key == VK_MENU ? WM_SYSKEYUP : WM_KEYUP, key); }
    void Deliver(std::uint32_t message, std::uint32_t key)
    {
        // The key code travels as the message's first parameter, with 0 as the second. Deferred
        // messages are then processed, so the key's effect is in place before the test looks at
        // it.
        HandleWindowMessage(mHWnd, message, key, 0);
        ProcessDeferredMessages(false);
    }
    // Whether the widgets got the key down.
    bool WidgetsHaveKey(std::uint32_t key) const { return mWidgetManager->IsKeyDown(static_cast<int>(key)); }
};

// ---- Keys without a window -----------------------------------------------------------------

class DebugKeys : public test_support::TempFolderTest {
protected:
    DebugKeys() : TempFolderTest("", UserFolders::made) {}
    // The base SetUp comes first so that work_path has a folder to point into before the data
    // folder is set and the app is made.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Screenshots and dumps land in the temporary folder.
        Zest::SetAppDataFolder(work_path(""));
        app = std::make_unique<KeysApp>();
    }
    void TearDown() override
    {
        // The app is destroyed before the data folder is reset. The profiler is stopped if a test
        // left it running, since the F2 test asserts that it starts stopped.
        app.reset();
        if (Zest::PerfIsRunning())
            Zest::PerfStop();
        Zest::SetAppDataFolder("");
        TempFolderTest::TearDown();
    }

    ScriptedClock clock;
    // Declared before app, so the capture exists for the app's whole life and is destroyed after
    // it.
    BoxCapture capture;
    std::unique_ptr<KeysApp> app;
};

// The name becomes the test's parameter name. usedUp is true when the debug handling consumes the
// key, so the widgets never see it down.
struct KeyCase {
    const char* name;
    std::uint32_t key;
    std::vector<std::uint32_t> modifiers;
    bool usedUp;
};

class DebugKeyTable : public DebugKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DebugKeyTable, TheKeyIsUsedUpOrPassedToTheWidgets)
{
    app->Press(GetParam().key, GetParam().modifiers);
    // The widgets hold the key down exactly when it was not used up.
    EXPECT_EQ(app->WidgetsHaveKey(GetParam().key), !GetParam().usedUp);
}

// Used up: F8, Shift+F8, F10, Shift+F10, Ctrl+F10, F11 and Shift+F11. Alt+R, F2, F3 and Shift+F3
// act but still reach the widgets.
INSTANTIATE_TEST_SUITE_P(
    Keys, DebugKeyTable,
    ::testing::Values(KeyCase{"AltR", 'R', {VK_MENU}, false}, KeyCase{"F2", VK_F2, {}, false},
                      KeyCase{"F3", VK_F3, {}, false}, KeyCase{"ShiftF3", VK_F3, {VK_SHIFT}, false},
                      KeyCase{"F8", VK_F8, {}, true}, KeyCase{"ShiftF8", VK_F8, {VK_SHIFT}, true},
                      KeyCase{"F10", VK_F10, {}, true}, KeyCase{"ShiftF10", VK_F10, {VK_SHIFT}, true},
                      KeyCase{"CtrlF10", VK_F10, {VK_CONTROL}, true}, KeyCase{"F11", VK_F11, {}, true},
                      KeyCase{"ShiftF11", VK_F11, {VK_SHIFT}, true},
                      // Combinations without a row of their own, and other keys.
                      KeyCase{"CtrlF8", VK_F8, {VK_CONTROL}, false},
                      KeyCase{"CtrlShiftF10", VK_F10, {VK_CONTROL, VK_SHIFT}, false},
                      KeyCase{"AltF11", VK_F11, {VK_MENU}, false}, KeyCase{"PlainR", 'R', {}, false},
                      KeyCase{"F9", VK_F9, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With the debug keys off, F10 and F8 both reach the widgets, step mode stays 0 and no box
// appears.
TEST_F(DebugKeys, OffTheyAllReachTheWidgetsAndDoNothing)
{
    app->mDebugKeysEnabled = false;
    app->Press(VK_F10);
    app->Press(VK_F8);
    EXPECT_TRUE(app->WidgetsHaveKey(VK_F10));
    EXPECT_TRUE(app->WidgetsHaveKey(VK_F8));
    EXPECT_EQ(app->mStepMode, 0);
    EXPECT_TRUE(capture.boxes.empty());
}

TEST_F(DebugKeys, ShiftF3TurnsTheOverlaysOnAndWalksTheKindsF3TogglesThem)
{
    struct Step {
        std::vector<std::uint32_t> modifiers;
        bool on;
        int kind;
    };
    // Trace: Shift+F3 from off turns the overlays on with kind 1, and again wraps to kind 0. F3
    // turns them off and keeps the kind, then F3 turns them on again. Shift+F3 moves to kind 1,
    // and F3 turns them off, still on kind 1.
    const Step steps[] = {{{VK_SHIFT}, true, 1}, {{VK_SHIFT}, true, 0}, {{}, false, 0},
                          {{}, true, 0},         {{VK_SHIFT}, true, 1}, {{}, false, 1}};
    for (const Step& step : steps) {
        app->Press(VK_F3, step.modifiers);
        // Shift is released after each step so that it is no longer held at the next plain F3.
        for (const std::uint32_t modifier : step.modifiers)
            app->Release(modifier);
        EXPECT_EQ(app->mShowFPS, step.on);
        EXPECT_EQ(app->mShowFPSMode, step.kind);
    }
}

TEST_F(DebugKeys, F3OnAsksForARefreshShowingZero)
{
    // Non-zero values, so the test can see that the key resets both the count and the shown rate.
    app->mFPSCount = 40;
    app->mFPSDisplay = 55;
    app->Press(VK_F3);
    EXPECT_TRUE(app->mForceFPSDraw);
    EXPECT_EQ(app->mFPSCount, 0);
    EXPECT_EQ(app->mFPSDisplay, 0);
}

TEST_F(DebugKeys, F10ThreeTimesRunsThreeUpdatesAndShiftF10ResumesWithoutABacklog)
{
    // Warm-up: at least 29 updates in 300 ms, about one update per 10 ms, before stepping starts.
    ASSERT_GE(UpdatesDuring(*app, clock, 300), 29);
    int updates = 0;
    for (int press = 0; press < 3; ++press) {
        app->Press(VK_F10);
        app->Release(VK_F10);
        // A whole second passes after each press, yet each press runs exactly one update.
        updates += UpdatesDuring(*app, clock, 1000);
    }
    EXPECT_EQ(updates, 3);

    app->Press(VK_F10, {VK_SHIFT});
    app->Release(VK_SHIFT);
    EXPECT_EQ(app->mStepMode, 0);
    // The three seconds held are not made up: about a tenth of a second's updates.
    const int resumed = UpdatesDuring(*app, clock, 100);
    EXPECT_GE(resumed, 9);
    EXPECT_LE(resumed, 11);
}

TEST_F(DebugKeys, CtrlF10TogglesQuarterSpeed)
{
    // Ctrl+F10 sets the multiplier to 0.25.
    app->Press(VK_F10, {VK_CONTROL});
    EXPECT_EQ(app->mUpdateMultiplier, 0.25);
    // The first 200 ms are discarded so that the measured second starts already at the slow speed.
    UpdatesDuring(*app, clock, 200);
    // 100 updates' worth of time at a quarter speed gives 25, plus or minus one.
    const int slow = UpdatesDuring(*app, clock, 1000);
    EXPECT_GE(slow, 24);
    EXPECT_LE(slow, 26);

    app->Press(VK_F10, {VK_CONTROL});
    EXPECT_EQ(app->mUpdateMultiplier, 1.0);
    // From another speed it goes to a quarter first.
    app->mUpdateMultiplier = 1.5;
    app->Press(VK_F10, {VK_CONTROL});
    EXPECT_EQ(app->mUpdateMultiplier, 0.25);
}

TEST_F(DebugKeys, F8NamesTheVideoCardVerdictRecommendedSupportedOrUnsupported)
{
    const struct {
        const char* failure;
        const char* warning;
        const char* shown;
    } cases[] = {
        {"", "", "3D is Recommended on this system"},
        {"", "Software renderer: Mesa llvmpipe (LLVM 15.0.6, 256 bits)", "3D is Supported on this system"},
        {"No DirectDrawCreateEx", "", "3D is Unsupported on this system"},
    };
    // The display object without a window, as the first window's start makes it.
    if (app->mDDInterface == nullptr)
        app->mDDInterface = new Zest::DDInterface(app.get());
    for (const auto& c : cases) {
        // The tester is replaced for each case so that only that case's failure and warning are
        // set.
        delete app->mDDInterface->mTester;
        app->mDDInterface->mTester = new Zest::D3DTester(nullptr);
        app->mDDInterface->mTester->mFailureReason = c.failure;
        app->mDDInterface->mTester->mWarning = c.warning;
        // Cleared so that each case counts only its own box.
        capture.boxes.clear();
        app->Press(VK_F8);
        ASSERT_EQ(capture.boxes.size(), 1u);
        EXPECT_NE(capture.boxes[0].text.find(c.shown), std::string::npos) << capture.boxes[0].text;
    }
}

TEST_F(DebugKeys, F8ShowsTheVideoStatisticsWithTheRegisteredImages)
{
    // Two images registered with the app make "Num Images: 2", although only the first has pixels
    // created. Without Init, 3D is off and unsupported.
    Zest::MemoryImage first(app.get());
    Zest::MemoryImage second(app.get());
    first.Create(10, 10);
    // A non-zero backlog of update time. After the box it must be 0, so the time spent in the box
    // is not made up as updates.
    app->mUpdateFTimeAcc = 150.0;
    app->Press(VK_F8);

    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].caption, "Video Stats");
    EXPECT_EQ(capture.boxes[0].text, "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n"
                                     "Num Images: 2\r\n"
                                     "Num Sounds: 0\r\n"
                                     "Video Memory: 0/0 KB\r\n"
                                     "Texture Memory: 0 KB\r\n"
                                     "A8R8G8B8: 0 - 0 KB\r\n"
                                     "A4R4G4B4: 0 - 0 KB\r\n"
                                     "R5G6B5: 0 - 0 KB\r\n"
                                     "Palette8: 0 - 0 KB\r\n");
    EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
}

TEST_F(DebugKeys, F2StartsTheProfilerAndTheNextF2ShowsItsResults)
{
    ASSERT_FALSE(Zest::PerfIsRunning());
    app->Press(VK_F2);
    EXPECT_TRUE(Zest::PerfIsRunning());
    EXPECT_TRUE(capture.boxes.empty());
    // Released so that the second press is a new key down.
    app->Release(VK_F2);

    app->Press(VK_F2);
    EXPECT_FALSE(Zest::PerfIsRunning());
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].caption, "Perf Results");
    // rfind at position 0 checks that the text starts with "Total Time".
    EXPECT_EQ(capture.boxes[0].text.rfind("Total Time", 0), 0u) << capture.boxes[0].text;
}

TEST_F(DebugKeys, AltRWithNothingChangedSinceTheLastReadClearsTheKeyTable)
{
    // Read once: with no source edited since, the key's own reading finds nothing changed.
    Zest::ReparseMarkedConstants();
    // Q is held down first so the test can see the key table cleared.
    app->Press('Q');
    app->Press('R', {VK_MENU});
    // Alt and Q are no longer down. R, delivered after the clearing, is down.
    EXPECT_FALSE(app->WidgetsHaveKey(VK_MENU));
    EXPECT_FALSE(app->WidgetsHaveKey('Q'));
    // Still passed on.
    EXPECT_TRUE(app->WidgetsHaveKey('R'));
}

// ---- A real window on the dummy driver ---------------------------------------------------

class DebugToolsOnAWindow : public test_support::TempFolderTest {
protected:
    DebugToolsOnAWindow() : TempFolderTest("", UserFolders::made) {}
    void SetUp() override
    {
        TempFolderTest::SetUp();
        app = std::make_unique<KeysApp>();
        // A 320 by 240 window, which the screenshot test relies on.
        app->mWidth = 320;
        app->mHeight = 240;
        // 32 bits: the presented frame is then the screen's pixels exactly (the renderer widens
        // 16-bit pixels with its own rounding, the screenshot with zero low bits).
        app->mColorDepth = 32;
        app->mProductName = "DebugToolsTest";
        // Init makes the display object on the dummy driver. The screen image is asserted before
        // it is kept.
        app->Init();
        ASSERT_NE(app->mDDInterface, nullptr);
        ASSERT_NE(app->mDDInterface->GetScreenImage(), nullptr);
        screen = app->mDDInterface->GetScreenImage();
    }
    void TearDown() override
    {
        app.reset();
        // Resets the data folder whatever a test set it to.
        Zest::SetAppDataFolder("");
        TempFolderTest::TearDown();
    }

    // Presents a frame (something changed on it).
    void Frame()
    {
        // An ASSERT in a void helper returns only from Frame, and the test goes on after a
        // failure.
        app->mCursorImageChanged = true;
        ASSERT_TRUE(app->DrawFrame());
    }

    // The words of the screen image's rectangle, without the unused byte.
    std::vector<std::uint32_t> ScreenArea(int x, int y, int width, int height)
    {
        // Reads from a MemoryImage copy of the screen. Each word is indexed row times width plus
        // column, and its top byte is masked off.
        Zest::MemoryImage copy(static_cast<const Zest::MemoryImage&>(*screen));
        std::vector<std::uint32_t> words;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                words.push_back(copy.mBits[std::size_t(row) * std::size_t(copy.mWidth) + std::size_t(column)] &
                                0xFFFFFFu);
        return words;
    }

    // An overlay as it should look: black, the text in white at x 2 on the ascent of the 8-point
    // "Tahoma" system font, as wide as the overlays are and the font's height + 4 tall.
    struct Overlay {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> words;
    };
    // Drawn off screen with the same font and size rules the app uses. The text is widened byte by
    // byte into UTF-16, which holds for the plain ASCII the tests pass.
    Overlay ExpectedOverlay(const std::string& text)
    {
        Zest::SysFont font("Tahoma", 8);
        Zest::DDImage image(app->mDDInterface);
        image.Create(Zest::ZestAppBase::DebugOverlayWidth(font), font.GetHeight() + 4);
        Zest::Graphics g(&image);
        g.SetColor(Zest::Color::Black);
        g.FillRect(0, 0, image.mWidth, image.mHeight);
        g.SetFont(&font);
        g.SetColor(Zest::Color::White);
        g.DrawString(std::u16string(text.begin(), text.end()), 2, font.GetAscent());
        Zest::MemoryImage copy(static_cast<const Zest::MemoryImage&>(image));
        Overlay overlay{image.mWidth, image.mHeight, {}};
        // Top bytes are masked like ScreenArea's, so the two compare word for word.
        for (std::size_t i = 0; i < copy.PixelCount(); ++i)
            overlay.words.push_back(copy.mBits[i] & 0xFFFFFFu);
        // Some ink, or the comparison would prove nothing.
        EXPECT_NE(std::count(overlay.words.begin(), overlay.words.end(), 0u),
                  static_cast<std::ptrdiff_t>(overlay.words.size()));
        return overlay;
    }

    // Whether the bottom-right overlay (row 0) or the one above it (row 1) shows the text.
    ::testing::AssertionResult Shows(int row, const std::string& text)
    {
        const Overlay expected = ExpectedOverlay(text);
        // Example: for a 60 by 17 overlay on the 320 by 240 screen, row 0 is at x 250, y 213, and
        // row 1 is 22 higher, at y 191.
        const int x = screen->mWidth - expected.width - 10;
        const int y = screen->mHeight - expected.height - 10 - row * (expected.height + 5);
        if (ScreenArea(x, y, expected.width, expected.height) == expected.words)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the overlay does not show \"" << text << "\"";
    }

    ScriptedClock clock;
    // Declared after clock, so it is built after the clock and destroyed before it, as its
    // reference requires.
    CounterOnClock counter{clock};
    BoxCapture capture;
    Zest::testing::ProcessRandomGuard random;
    std::unique_ptr<KeysApp> app;
    Zest::DDImage* screen = nullptr;
};

// intervalMs is the scripted time between frames, and shown is the expected rate.
struct RateCase {
    const char* name;
    int intervalMs;
    int frames; // the frame that reaches a second
    int shown;
};

class FrameRateOverlay : public DebugToolsOnAWindow, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FrameRateOverlay, ShowsTheRateRoundedOnceASecondHasPassed)
{
    app->Press(VK_F3);
    // The refresh asked for by the key: 0 at once.
    Frame();
    EXPECT_EQ(app->mFPSDisplay, 0);
    EXPECT_TRUE(Shows(0, "FPS: 0"));

    // With 150 ms, 6 frames reach 900 ms, under a second, so the display stays 0. The 7th frame
    // reaches 1050 ms.
    for (int frame = 1; frame < GetParam().frames; ++frame) {
        clock.advance_ms(GetParam().intervalMs);
        Frame();
    }
    EXPECT_EQ(app->mFPSDisplay, 0);
    // This frame crosses the second: 7000 / 1050 rounds to 7, and for 90 ms, 12 frames in 1080 ms
    // round to 11.
    clock.advance_ms(GetParam().intervalMs);
    Frame();
    EXPECT_EQ(app->mFPSDisplay, GetParam().shown);
    EXPECT_TRUE(Shows(0, "FPS: " + std::to_string(GetParam().shown)));
}

// frames x 1000 / elapsed: 7000 / 1050 = 6.67, 3000 / 1200 = 2.5, 12000 / 1080 = 11.1.
INSTANTIATE_TEST_SUITE_P(Rates, FrameRateOverlay,
                         ::testing::Values(RateCase{"RoundsUp", 150, 7, 7}, RateCase{"HalfRoundsUp", 400, 3, 3},
                                           RateCase{"RoundsDown", 90, 12, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shift+F3 selects the mouse kind, which is drawn each frame from the widget manager's last mouse
// position.
TEST_F(DebugToolsOnAWindow, TheMouseOverlayShowsTheWidgetsMousePositionEveryFrame)
{
    app->Press(VK_F3, {VK_SHIFT});
    app->mWidgetManager->mLastMouseX = 123;
    app->mWidgetManager->mLastMouseY = 45;
    Frame();
    EXPECT_TRUE(Shows(0, "123,45"));
    // Only X changes, and the next frame already shows it.
    app->mWidgetManager->mLastMouseX = 7;
    Frame();
    EXPECT_TRUE(Shows(0, "7,45"));
}

TEST(DebugOverlayWidth, IsAtLeastFiftyAndHoldsTheWidestTexts)
{
    Zest::SysFont font("Tahoma", 8);
    const int width = Zest::ZestAppBase::DebugOverlayWidth(font);
    // Each text starts at x 2, so 2 plus its width must fit inside the overlay.
    EXPECT_GE(width, 50);
    // Drawn at x 2: nothing of these may be cut at the right edge.
    for (const char16_t* text : {u"FPS: 1000", u"1919,1079", u"23:59:59"})
        EXPECT_LE(2 + font.GetStringWidth(text), width) << velko::utf16_to_utf8(text);
}

TEST_F(DebugToolsOnAWindow, OffTheOverlaysLeaveTheFrameAlone)
{
    // Shift+F3 turns the overlays on and F3 turns them off. Shift is released in between so that
    // F3 arrives plain.
    app->Press(VK_F3, {VK_SHIFT});
    app->Release(VK_SHIFT);
    app->Press(VK_F3);
    Frame();
    const Overlay overlay = ExpectedOverlay("0,0");
    const int x = screen->mWidth - overlay.width - 10;
    const int y = screen->mHeight - overlay.height - 10;
    const std::vector<std::uint32_t> area = ScreenArea(x, y, overlay.width, overlay.height);
    // The corner where an overlay would be is all zero words.
    EXPECT_EQ(std::count(area.begin(), area.end(), 0u), static_cast<std::ptrdiff_t>(area.size()));
    // The expected overlay has ink, so an all-black corner cannot match it.
    EXPECT_FALSE(Shows(0, "0,0"));
}

// refreshMs is 1000 divided by the speed.
struct DemoTimeCase {
    const char* name;
    double speed;
    std::uint64_t refreshMs; // tick time between two refreshes
};

class DemoTimeOverlay : public DebugToolsOnAWindow, public ::testing::WithParamInterface<DemoTimeCase> {};

TEST_P(DemoTimeOverlay, ShowsTheTimeLeftAboveTheOtherOverlayOncePerSecondOfReplay)
{
    app->mPlayingDemo = true;
    app->mUpdateMultiplier = GetParam().speed;
    // 400000 updates of 10 ms: 1 h 6 min 40 s.
    app->mDemoLength = 400000;
    app->mUpdateCount = 0;
    app->Press(VK_F3);
    Frame();
    EXPECT_TRUE(Shows(1, "01:06:40"));
    EXPECT_TRUE(Shows(0, "FPS: 0"));

    // A second of updates later, but not yet the refresh time.
    app->mUpdateCount = 100;
    clock.advance_ms(GetParam().refreshMs - 1);
    Frame();
    EXPECT_TRUE(Shows(1, "01:06:40"));
    clock.advance_ms(1);
    Frame();
    EXPECT_TRUE(Shows(1, "01:06:39"));

    // Past the end it shows no time left.
    app->mUpdateCount = 400050;
    clock.advance_ms(GetParam().refreshMs);
    Frame();
    EXPECT_TRUE(Shows(1, "00:00:00"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, DemoTimeOverlay,
                         ::testing::Values(DemoTimeCase{"Normal", 1.0, 1000}, DemoTimeCase{"Double", 2.0, 500},
                                           DemoTimeCase{"Quarter", 0.25, 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SwitchCase {
    const char* name;
    bool startsOn;
};

class ModeSwitch : public DebugToolsOnAWindow, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ModeSwitch, ShiftF8SwitchesTo3DOrBackAndSaysWhatItIsNow)
{
    // The starting 3D state comes from the parameter.
    app->mDDInterface->mUse3D = GetParam().startsOn;
    app->Press(VK_F8, {VK_SHIFT});
    EXPECT_TRUE(app->mUserChanged3DSetting);
    // The display was made again and works, whichever state it ended in.
    EXPECT_TRUE(app->mDDInterface->mReady);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].caption, "Mode Switch");
    // The box states whichever state the switch ended in. Starting from off, either result is
    // accepted.
    EXPECT_EQ(capture.boxes[0].text, std::string("3D-Mode: ") + (app->Is3DAccelerated() ? "ON" : "OFF"));
    if (GetParam().startsOn) {
        // Starting from on, the switch ends with 3D off.
        EXPECT_FALSE(app->Is3DAccelerated());
    }
}

INSTANTIATE_TEST_SUITE_P(From, ModeSwitch, ::testing::Values(SwitchCase{"Off", false}, SwitchCase{"On", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Screenshots ---------------------------------------------------------------------------

std::string ScreenshotFolder()
{
    // "_screenshots" is appended with no separator, so the data folder is expected to end in one.
    return Zest::GetAppDataFolder() + "_screenshots";
}

// When folder is false, the screenshot folder does not exist when F11 is pressed.
struct NumberCase {
    const char* name;
    std::vector<std::string> present; // null: no folder at all
    bool folder;
    std::string written;
};

class ScreenshotNumbers : public DebugToolsOnAWindow, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ScreenshotNumbers, TheNextNumberIsOneAboveTheHighest)
{
    const std::filesystem::path folder = ScreenshotFolder();
    // Removed first, so screenshots from earlier tests do not affect the numbering.
    std::filesystem::remove_all(folder);
    if (GetParam().folder) {
        std::filesystem::create_directories(folder);
        for (const std::string& name : GetParam().present)
            write_file((folder / name).string(), "x");
    }
    app->Press(VK_F11);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / GetParam().written)) << GetParam().written;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    // Exactly one file is added and none is removed.
    EXPECT_EQ(files, GetParam().present.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ScreenshotNumbers,
    ::testing::Values(NumberCase{"NoFolder", {}, false, "image1.png"}, NumberCase{"Empty", {}, true, "image1.png"},
                      NumberCase{"OneAndSeven", {"image1.png", "image7.png"}, true, "image8.png"},
                      NumberCase{"OtherNamesIgnored",
                                 {"image3.png", "imageX.png", "image12.jpg", "image.png", "image4b.png"},
                                 true,
                                 "image4.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugToolsOnAWindow, TheScreenshotIsThePresentedFrame)
{
    {
        Zest::Graphics g(screen);
        g.SetColor(Zest::Color(200, 40, 10));
        // A background colour, then a second rectangle from (30, 20) to (130, 80).
        g.FillRect(0, 0, 320, 240);
        g.SetColor(Zest::Color(10, 90, 250));
        g.FillRect(30, 20, 100, 60);
    }
    // The frame is presented first, so read_pixels returns what the driver shows.
    ASSERT_TRUE(app->Redraw(nullptr));
    std::vector<std::uint32_t> presented;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(app->mDDInterface->mScreen->read_pixels(presented, width, height));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);

    app->mUpdateFTimeAcc = 150.0;
    app->Press(VK_F11);
    EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
    std::unique_ptr<Zest::ImageLib::Image> png(Zest::ImageLib::ReadPNGFile(ScreenshotFolder() + "/image1.png"));
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->mWidth, 320);
    ASSERT_EQ(png->mHeight, 240);
    std::vector<std::uint32_t> written(png->mBits, png->mBits + 320 * 240);
    for (std::uint32_t& word : presented)
        word |= 0xFF000000u;
    EXPECT_TRUE(written == presented);
    // The frame is the drawn one: the two colours are both there.
    EXPECT_NE(written[0], written[25 * 320 + 40]);
    EXPECT_EQ(written[0], written[239 * 320 + 319]);
}

// ---- Image dump ----------------------------------------------------------------------------

class ImageDump : public DebugKeys {
protected:
    // The dump lands under the work folder because the DebugKeys SetUp made that the data folder.
    std::string DumpPath(const std::string& name) const { return work_path("_dump/" + name); }

    // The page with the date line's date taken out.
    std::string Page() const
    {
        std::string page = read_file(DumpPath("imagelist.html"));
        const std::size_t from = page.find("<B>");
        const std::size_t to = page.find("</B></FONT><BR>");
        // The 3 skips the "<B>" tag itself. If a marker is missing or out of order, the page is
        // left as read.
        if (from != std::string::npos && to != std::string::npos && from < to)
            page.replace(from + 3, to - from - 3, "DATE");
        return page;
    }
};

// Alpha in the top byte, red x times 5, green y times 7, and blue 0x40. Example: (2, 3) with alpha
// 0xFF gives 0xFF0A1540. For 40 by 30, red reaches 195 and green 203, so both stay within a byte.
std::vector<std::uint32_t> Pattern(int width, int height, std::uint32_t alpha)
{
    std::vector<std::uint32_t> bits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits.push_back(alpha << 24 | std::uint32_t(x * 5) << 16 | std::uint32_t(y * 7) << 8 | 0x40u);
    return bits;
}

TEST_F(ImageDump, WritesThePageLargestFirstWithEmptyCellsAndTotalsAndEveryPicture)
{
    // Pixels of its own, volatile, from a file.
    Zest::MemoryImage plain(app.get());
    // 1200 pixels, the largest of the three images, so it is written first as img0000.
    const std::vector<std::uint32_t> plainBits = Pattern(40, 30, 0xFF);
    plain.SetBits(plainBits.data(), 40, 30);
    plain.SetVolatile(true);
    plain.mFilePath = "images\\plain.png";
    // A palette only, and its run-length alpha map.
    Zest::MemoryImage palettised(app.get());
    std::vector<std::uint32_t> twoColours(20 * 10, 0xFF102030u);
    // The first 50 of the 200 pixels are fully transparent zeros and the rest are one opaque
    // colour.
    std::fill(twoColours.begin(), twoColours.begin() + 50, 0u);
    palettised.SetBits(twoColours.data(), 20, 10);
    // Palettize must succeed and must leave a run-length alpha map.
    ASSERT_TRUE(palettised.Palettize());
    ASSERT_NE(palettised.GetRunLengthAlpha(), nullptr);
    // Nothing of its own: a size with forced flags.
    Zest::MemoryImage empty(app.get());
    // 64 pixels with forced flags, the smallest image, so it comes third.
    empty.Create(8, 8);
    empty.SetImageMode(true, true);
    // Checked before the dump: palettising has already dropped the 32-bit pixels.
    const bool paletteHasBits = palettised.mBits != nullptr;

    app->Press(VK_F11, {VK_SHIFT});

    const std::string golden = read_file(std::string(SEEKSCAPE_GOLDEN_DIR) + "/imagelist.html");
    const std::string page = Page();
    // On a difference, this run's page is written for inspection and the test fails without
    // stopping, so the picture checks still run.
    if (page != golden) {
        const std::filesystem::path output = Zest::testing::TestOutputFolder() / "imagelist.html";
        std::filesystem::create_directories(output.parent_path());
        write_file(output.string(), page);
        ADD_FAILURE() << "the page differs from tests/golden/imagelist.html; this run's page: " << output;
    }
    EXPECT_FALSE(paletteHasBits);
    // The dump builds pixels where it needs them and drops them again.
    EXPECT_EQ(palettised.mBits, nullptr);
    EXPECT_EQ(empty.mBits, nullptr);

    // Each picture whole, in the page's order.
    std::unique_ptr<Zest::ImageLib::Image> first(Zest::ImageLib::ReadPNGFile(DumpPath("img0000.png")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(first->mBits, first->mBits + 40 * 30), plainBits);
    std::unique_ptr<Zest::ImageLib::Image> second(Zest::ImageLib::ReadPNGFile(DumpPath("img0001.png")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(second->mBits, second->mBits + 20 * 10), twoColours);
    EXPECT_TRUE(std::filesystem::is_regular_file(DumpPath("img0002.png")));
    // Every thumbnail is 64 by 64, whatever the size of its source.
    for (const char* thumb : {"thumb0000.jpg", "thumb0001.jpg", "thumb0002.jpg"}) {
        std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::ReadJPEGFile(DumpPath(thumb)));
        ASSERT_NE(image, nullptr) << thumb;
        EXPECT_EQ(image->mWidth, 64);
        EXPECT_EQ(image->mHeight, 64);
    }
}

TEST_F(ImageDump, AnEarlierDumpIsRemovedFirst)
{
    // A stale subfolder and a stale picture must both be gone once the dump is written.
    std::filesystem::create_directories(DumpPath("old"));
    write_file(DumpPath("old/stale.txt"), "x");
    write_file(DumpPath("img0005.png"), "x");
    app->Press(VK_F11, {VK_SHIFT});
    EXPECT_FALSE(std::filesystem::exists(DumpPath("old")));
    EXPECT_FALSE(std::filesystem::exists(DumpPath("img0005.png")));
    EXPECT_TRUE(std::filesystem::is_regular_file(DumpPath("imagelist.html")));
}

// Luminance of a thumbnail pixel (the JPEG keeps black and white apart well enough).
int Luminance(const Zest::ImageLib::Image& image, int x, int y)
{
    const std::uint32_t pixel = image.mBits[y * image.mWidth + x];
    return int((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
}

TEST_F(ImageDump, ThumbnailsSampleThePixelCentres)
{
    // Black, white, black across; the same down. A column x of the thumbnail shows the source
    // column trunc((x + 0.5) x 3) / 64: 0 up to 20, 1 from 21 to 42, 2 from 43 on.
    Zest::MemoryImage across(app.get());
    const std::uint32_t bw[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
    // across is 3 by 2 and down is 1 by 3, both read from bw. down uses only its first three
    // words: black, white, black.
    across.SetBits(bw, 3, 2);
    Zest::MemoryImage down(app.get());
    down.SetBits(bw, 1, 3);
    app->Press(VK_F11, {VK_SHIFT});

    std::unique_ptr<Zest::ImageLib::Image> wide(Zest::ImageLib::ReadJPEGFile(DumpPath("thumb0000.jpg")));
    std::unique_ptr<Zest::ImageLib::Image> tall(Zest::ImageLib::ReadJPEGFile(DumpPath("thumb0001.jpg")));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(tall, nullptr);
    // Column 20 maps to trunc(61.5 / 64) = 0 and column 43 to trunc(130.5 / 64) = 2, both black.
    // The thresholds leave room for JPEG error.
    for (const int at : {20, 43}) {
        EXPECT_LT(Luminance(*wide, at, 32), 100) << at;
        EXPECT_LT(Luminance(*tall, 32, at), 100) << at;
    }
    // Column 21 maps to trunc(64.5 / 64) = 1 and column 42 to trunc(127.5 / 64) = 1, both white.
    for (const int at : {21, 42}) {
        EXPECT_GT(Luminance(*wide, at, 32), 155) << at;
        EXPECT_GT(Luminance(*tall, 32, at), 155) << at;
    }
}

TEST_F(ImageDump, AFolderThatCannotBeMadeGivesUpAfterFiveSecondsWithAMessage)
{
    // A file where a folder of the path has to be: no one can make the dump folder there.
    write_file(work_path("blocked"), "x");
    // The path runs through the file "blocked", so the dump folder cannot be made.
    Zest::SetAppDataFolder(work_path("blocked/data/"));
    Zest::MemoryImage image(app.get());
    image.Create(4, 4);
    const std::uint64_t start = clock.now_ms();

    app->Press(VK_F11, {VK_SHIFT});
    // The wait passes on the scripted clock: at least 5000 ms and at most 5200 ms.
    EXPECT_GE(clock.now_ms() - start, 5000u);
    EXPECT_LE(clock.now_ms() - start, 5200u);
    ASSERT_EQ(capture.boxes.size(), 1u);
    // The box names the dump folder it could not make.
    EXPECT_NE(capture.boxes[0].text.find("blocked/data/_dump"), std::string::npos) << capture.boxes[0].text;
    // The blocking file is left as it was.
    EXPECT_TRUE(std::filesystem::is_regular_file(work_path("blocked")));
    // The key was used up all the same, and the time waited is not owed to the logic.
    EXPECT_FALSE(app->WidgetsHaveKey(VK_F11));
    EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
}

} } // namespace
