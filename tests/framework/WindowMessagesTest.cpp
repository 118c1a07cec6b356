// The application's window procedure and its deferred queue, fed with window messages directly:
// what is queued, what the queue does with input, focus, mode keys and the screensaver's input.
// No video runs: the main window is a message target of the window layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "widgets/WidgetTestDoubles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;
using Zest::test::CallLog;
using Zest::test::RecordingWidget;

// Records the hooks and mode switches instead of making windows.
class MessagesApp : public Zest::ZestAppBase {
public:
    using ZestAppBase::SwitchScreenMode;
    // Records each requested mode (true means windowed) in call order, so the Alt+Enter and sizing
    // tests can check exactly which switches happened without making windows; the
    // using-declaration above keeps any other SwitchScreenMode overloads of the base visible,
    // which this override would otherwise hide.
    void SwitchScreenMode(bool wantWindowed) override { switches.push_back(wantWindowed); }
    // Only counted: the close test expects one call for each WM_CLOSE sent, made straight from the
    // procedure before the queue runs.
    void CloseRequestAsync() override { ++closeRequests; }
    // Sets mShutdown as well as counting, so the base sees a shutdown as having happened just as
    // it would after a real one.
    void Shutdown() override
    {
        ++shutdowns;
        mShutdown = true;
    }
    void GotFocus() override { ++gotFocus; }
    void LostFocus() override { ++lostFocus; }
    // Records every call with its modifier state and claims only the key stored in hotKey; the
    // hot-key test expects a claimed key to be answered with 0 and kept out of the queue.
    bool HandleHotKey(std::uint32_t key, bool ctrlDown, bool altDown) override
    {
        hotKeys.push_back({key, ctrlDown, altDown});
        return key == hotKey;
    }
    // Keeps only wParam, which the notify test expects to be passed through unchanged.
    void BringToForeground(std::uint32_t wParam, std::uint32_t) override { raised.push_back(wParam); }
    // Reports success so the paint handling goes on as after a real redraw; only the count is
    // checked.
    bool Redraw(const Zest::Rect*) override
    {
        ++redraws;
        return true;
    }

    // The arguments of one HandleHotKey call.
    struct HotKey {
        std::uint32_t key;
        bool ctrl;
        bool alt;
    };
    // Each vector holds one entry per hook call in call order; the counters below count calls.
    std::vector<bool> switches;
    std::vector<HotKey> hotKeys;
    std::vector<std::uint32_t> raised;
    std::uint32_t hotKey = 0;
    int closeRequests = 0;
    int shutdowns = 0;
    int gotFocus = 0;
    int lostFocus = 0;
    int redraws = 0;
};

// Gives each test an invisible window of the window layer whose procedure is
// ZestAppBase::WindowProc, with app as its user data, plus one recording widget that covers the
// whole 200 x 100 space and holds the focus.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowRequest request;
        request.invisible = true;
        app.mHWnd = create_window(request, &Zest::ZestAppBase::WindowProc);
        // Every test uses app.mHWnd, so a failure here ends the test before its body runs.
        ASSERT_NE(app.mHWnd, 0u);
        // WindowProc is static and finds the application through this user data; without it the
        // procedure has no app to act on.
        set_window_user_data(app.mHWnd, &app);
        // Identity mapping, so mouse positions reach the widget unchanged; only
        // MousePositionsAreSignedAndMapped replaces it.
        app.mWidgetManager->SetCoordinateMapping(Zest::Rect(0, 0, 200, 100), Zest::Rect(0, 0, 200, 100));
        // Owned by the fixture: made here and deleted in TearDown, after the manager has let go of
        // it.
        widget = new RecordingWidget("w", &log, 0, 0, 200, 100);
        app.mWidgetManager->AddWidget(widget);
        app.mWidgetManager->SetFocus(widget);
        // Cleared so each test's log holds only what its own messages cause, not what adding and
        // focusing the widget logged.
        log.clear();
    }

    void TearDown() override
    {
        // Removed before it is deleted so the manager never holds a pointer to a freed widget.
        app.mWidgetManager->RemoveWidget(widget);
        delete widget;
        // The window is checked first since a test may have taken it away; user data is cleared
        // before destroying so that any call of WindowProc for this window no longer finds the
        // app.
        if (window_exists(app.mHWnd)) {
            set_window_user_data(app.mHWnd, nullptr);
            destroy_window(app.mHWnd);
        }
    }

    // Calls the procedure directly and returns its answer; whatever it queues stays in
    // mDeferredMessages until a test processes it.
    std::int32_t Send(std::uint32_t message, std::uint32_t wParam = 0, std::uint32_t lParam = 0)
    {
        return Zest::ZestAppBase::WindowProc(app.mHWnd, message, wParam, lParam);
    }
    // Sends the message and acts on everything queued.
    void Deliver(std::uint32_t message, std::uint32_t wParam = 0, std::uint32_t lParam = 0)
    {
        Send(message, wParam, lParam);
        // With false every queued entry is handled; with true, as OnePassTakesOneEntry shows, a
        // pass takes one entry and returns whether more wait.
        app.ProcessDeferredMessages(false);
    }
    // Lists the queued message codes in order without acting on them.
    std::vector<std::uint32_t> Queued() const
    {
        std::vector<std::uint32_t> messages;
        for (const WindowMessage& entry : app.mDeferredMessages)
            messages.push_back(entry.message);
        return messages;
    }
    // True when any log entry matches the call exactly.
    bool Logged(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }

    MessagesApp app;
    CallLog log;
    RecordingWidget* widget = nullptr;
};

// ---- What the procedure queues -------------------------------------------------------------

struct QueueCase {
    // Names the case and, through popupShown, sets mSysPopupShown; sent is what goes to the
    // procedure and queued what the deferred queue must hold afterwards.
    const char* name;
    bool popupShown;
    std::vector<std::uint32_t> sent;
    std::vector<std::uint32_t> queued;
};

class DeferredQueue : public WindowMessages, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(DeferredQueue, KeepsWhatThePassesNeed)
{
    const QueueCase& c = GetParam();
    app.mSysPopupShown = c.popupShown;
    // Only key-downs carry a key code ('A'); every other message goes with 0, and the queue is
    // compared without processing it.
    for (std::uint32_t message : c.sent)
        Send(message, message == WM_KEYDOWN ? 'A' : 0);
    EXPECT_EQ(Queued(), c.queued);
    // A close never takes the window away by itself.
    EXPECT_TRUE(window_exists(app.mHWnd));
}

// Example from the second case: timer, key-down, timer, timer queues timer, key-down, timer, since
// a tick right after another tick merges but a tick after other input starts a new entry; after a
// close nothing more is queued, not even another close; a display change merges into a pending
// settings change.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DeferredQueue,
    ::testing::Values(
        QueueCase{"TimerTicksBetweenPassesBecomeOne", false, {WM_TIMER, WM_TIMER, WM_TIMER}, {WM_TIMER}},
        QueueCase{"TimerAfterOtherInputIsKept",
                  false,
                  {WM_TIMER, WM_KEYDOWN, WM_TIMER, WM_TIMER},
                  {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
        QueueCase{"NothingAfterAClose",
                  false,
                  {WM_MOUSEMOVE, WM_CLOSE, WM_KEYDOWN, WM_TIMER, WM_CLOSE, WM_ACTIVATEAPP},
                  {WM_MOUSEMOVE, WM_CLOSE}},
        QueueCase{"OneSettingsChangeOfEitherKind",
                  false,
                  {WM_SETTINGCHANGE, WM_MOUSEMOVE, WM_DISPLAYCHANGE, WM_SETTINGCHANGE},
                  {WM_SETTINGCHANGE, WM_MOUSEMOVE}},
        QueueCase{"AnsweredAtOnceOrLeftAlone", false, {WM_PAINT, WM_SYSCHAR, WM_MBUTTONDBLCLK, WM_ENABLE}, {}},
        QueueCase{"NothingBehindASystemBox", true, {WM_KEYDOWN, WM_MOUSEMOVE, WM_TIMER, WM_CLOSE}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowMessages, CloseAsksTheHookAndTheQueueShutsDown)
{
    // The close is answered with 0 and only asks the hook; no shutdown happens yet.
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_EQ(app.closeRequests, 1);
    EXPECT_EQ(app.shutdowns, 0);

    // Processing the queued close shuts down, marks the shutdown as asked for, and returns false
    // as nothing is left.
    EXPECT_FALSE(app.ProcessDeferredMessages(true));
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_TRUE(app.mManualShutdown);
}

TEST_F(WindowMessages, OnePassTakesOneEntry)
{
    Send(WM_KEYDOWN, 'A');
    Send(WM_KEYUP, 'A');
    // Two entries wait: the first pass handles the key-down and returns true because the key-up
    // still waits; the second handles it and returns false.
    EXPECT_TRUE(app.ProcessDeferredMessages(true));
    EXPECT_EQ(log, CallLog{"w:KeyDown(65)"});
    EXPECT_FALSE(app.ProcessDeferredMessages(true));
    EXPECT_EQ(log, (CallLog{"w:KeyDown(65)", "w:KeyUp(65)"}));
}

TEST_F(WindowMessages, HotKeySeesCtrlAndAltAndTakesTheKey)
{
    // Only F5 is claimed; the Ctrl and Alt presses before it still pass through the hook.
    app.hotKey = VK_F5;
    Send(WM_KEYDOWN, VK_CONTROL);
    Send(WM_SYSKEYDOWN, VK_MENU);
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_F5), 0);
    // All three key-downs, modifiers included, go through HandleHotKey; the third sees both held
    // although nothing was processed, so the procedure tracks them as the messages arrive.
    ASSERT_EQ(app.hotKeys.size(), 3u);
    EXPECT_TRUE(app.hotKeys[2].ctrl);
    EXPECT_TRUE(app.hotKeys[2].alt);
    // Only the modifier presses are queued; the claimed F5 is not.
    EXPECT_EQ(Queued(), (std::vector<std::uint32_t>{WM_KEYDOWN, WM_SYSKEYDOWN}));

    // Releasing Ctrl clears only Ctrl.
    Send(WM_KEYUP, VK_CONTROL);
    Send(WM_SYSKEYDOWN, VK_F5);
    EXPECT_FALSE(app.hotKeys.back().ctrl);
    EXPECT_TRUE(app.hotKeys.back().alt);
}

TEST_F(WindowMessages, NotifyMessageRaisesTheMainWindowOnly)
{
    // A code registered by name; the procedure treats it as the application's notify message once
    // stored in mNotifyMessage.
    app.mNotifyMessage = register_window_message("WindowMessagesTestNotify");
    EXPECT_EQ(Send(app.mNotifyMessage, 0, 0), 0);
    // On the main window it is answered with 0, raises the app with the given wParam, and queues
    // nothing.
    EXPECT_EQ(app.raised, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(app.mDeferredMessages.empty());

    WindowRequest request;
    request.invisible = true;
    const WindowHandle other = create_window(request, &Zest::ZestAppBase::WindowProc);
    set_window_user_data(other, &app);
    // Same procedure and same user data, but not the main window: the test expects no raise.
    Zest::ZestAppBase::WindowProc(other, app.mNotifyMessage, 0, 0);
    EXPECT_EQ(app.raised.size(), 1u);
    set_window_user_data(other, nullptr);
    destroy_window(other);
}

TEST_F(WindowMessages, PaintPresentsOnlyOnceRunningAndShown)
{
    // Nothing is drawn before init, nor with init done but outside the main loop.
    Send(WM_PAINT);
    app.mInitDone = true;
    Send(WM_PAINT);
    EXPECT_EQ(app.redraws, 0);
    app.mInMainLoop = true;
    // With both flags set, paint is answered with 0 and presents once; once hidden, it presents no
    // more.
    EXPECT_EQ(Send(WM_PAINT), 0);
    EXPECT_EQ(app.redraws, 1);
    app.mHidden = true;
    Send(WM_PAINT);
    EXPECT_EQ(app.redraws, 1);
}

// ---- Mode keys and sizes -------------------------------------------------------------------

struct AltEnterCase {
    // forced and failed set mForceFullscreen and mFullscreenFailed, wantWindowed is the current
    // mode wish, and switches the calls expected from Alt+Enter.
    const char* name;
    bool forced;
    bool failed;
    bool wantWindowed;
    std::vector<bool> switches;
};

class AltEnter : public WindowMessages, public ::testing::WithParamInterface<AltEnterCase> {};

TEST_P(AltEnter, TogglesUnlessFullScreenIsForcedOrFailed)
{
    const AltEnterCase& c = GetParam();
    app.mForceFullscreen = c.forced;
    app.mFullscreenFailed = c.failed;
    app.mWantWindowed = c.wantWindowed;
    // Alt goes first and is fully processed, so the procedure sees it held when Enter arrives.
    Deliver(WM_SYSKEYDOWN, VK_MENU);
    Deliver(WM_SYSKEYDOWN, VK_RETURN);
    EXPECT_EQ(app.switches, c.switches);
    const bool switched = !c.switches.empty();
    // A switch forgets the keys held and keeps Enter from the widgets.
    EXPECT_EQ(app.mWidgetManager->IsKeyDown(VK_MENU), !switched);
    // After a switch, the held Alt is forgotten both by the widget manager and by the app's own
    // flag.
    EXPECT_EQ(app.mAltDown, !switched);
    EXPECT_EQ(Logged("w:KeyDown(13)"), !switched);
}

// Alt+Enter asks for the opposite of mWantWindowed (windowed wish gives a switch to full screen,
// false), and asks nothing while full screen is forced or has failed, even with a windowed wish.
INSTANTIATE_TEST_SUITE_P(Modes, AltEnter,
                         ::testing::Values(AltEnterCase{"WindowGoesFullScreen", false, false, true, {false}},
                                           AltEnterCase{"FullScreenGoesToAWindow", false, false, false, {true}},
                                           AltEnterCase{"NeverWhenForced", true, false, false, {}},
                                           AltEnterCase{"NeverAfterFullScreenFailed", false, true, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowMessages, MaximisingGoesFullScreen)
{
    // A maximise is taken as a wish for full screen, so one switch with false is expected.
    Deliver(WM_SIZE, SIZE_MAXIMIZED, make_lparam(200, 100));
    EXPECT_EQ(app.switches, std::vector<bool>{false});
}

TEST_F(WindowMessages, MinimisingMutesAndRestoringRedraws)
{
    // The procedure marks the minimise at once; the rest happens when the queue is processed.
    EXPECT_EQ(Send(WM_SIZE, SIZE_MINIMIZED), 0);
    EXPECT_TRUE(app.mMinimizedBySize);
    app.ProcessDeferredMessages(false);
    EXPECT_TRUE(app.mMinimized);
    EXPECT_FALSE(app.mHasFocus);
    EXPECT_EQ(app.lostFocus, 1);
    // Once for minimising and once for the focus that went with it; each is undone on restoring.
    EXPECT_EQ(app.mAutoMuteCount, 2);

    // Cleared so that the check after restoring shows the restore marked the widget for redrawing.
    widget->mDirty = false;
    Deliver(WM_SIZE, SIZE_RESTORED, make_lparam(200, 100));
    EXPECT_FALSE(app.mMinimizedBySize);
    EXPECT_FALSE(app.mMinimized);
    EXPECT_TRUE(app.mHasFocus);
    EXPECT_EQ(app.gotFocus, 1);
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_TRUE(widget->mDirty);
    // Unlike maximising, restoring asks for no mode switch.
    EXPECT_TRUE(app.switches.empty());
}

TEST_F(WindowMessages, FocusLossMutesOnceAndReleasesTheMouse)
{
    // Press the left button first so there is a capture for focus loss to release.
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(10, 10));
    ASSERT_TRUE(app.mMouseCaptured);
    log.clear();

    Deliver(WM_ACTIVATEAPP, 0);
    // A second deactivation must not mute again or call the hook again: the counts below stay at
    // 1.
    Deliver(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(app.mActive);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.lostFocus, 1);
    EXPECT_FALSE(app.mMouseCaptured);
    EXPECT_TRUE(Logged("w:FocusLost"));
    // The widget hears the left button released at the position where it went down, as well as
    // losing focus.
    EXPECT_TRUE(Logged("w:Up(10,10,0,1)"));

    // Reactivating undoes the one mute and calls the focus hook once.
    Deliver(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_EQ(app.gotFocus, 1);
    EXPECT_TRUE(app.mHasFocus);
}

TEST_F(WindowMessages, FocusLossWithoutAutomaticMuteStaysAudible)
{
    // With automatic muting off, the hook still runs but nothing is muted.
    app.mMuteOnLostFocus = false;
    Deliver(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(app.lostFocus, 1);
    EXPECT_EQ(app.mMuteCount, 0);
}

// ---- Mouse ---------------------------------------------------------------------------------

struct ButtonStep {
    std::uint32_t message;
    // The value of mMouseCaptured expected after this step, and call the entry the widget must log
    // for it.
    bool capturedAfter;
    const char* call; // what the widget hears
};

struct ButtonCase {
    const char* name;
    std::vector<ButtonStep> steps;
};

class MouseButtons : public WindowMessages, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MouseButtons, ReachTheWidgetsAndHoldTheCaptureWhileAnyIsDown)
{
    for (const ButtonStep& step : GetParam().steps) {
        log.clear();
        // Every step goes with wParam 0, so the capture follows the button messages themselves,
        // not button flags in wParam.
        Deliver(step.message, 0, make_lparam(30, 40));
        EXPECT_TRUE(Logged(step.call)) << step.call;
        EXPECT_EQ(app.mMouseCaptured, step.capturedAfter) << step.call;
    }
}

// In the calls, the third number is the button (0 left, 1 right, 2 middle) and the last the click
// count; a double-click arrives as a press with count 2, its release with 1, and the capture lasts
// until no button is held.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MouseButtons,
    ::testing::Values(
        ButtonCase{"RightReleasedWithLeftHeldKeepsTheCapture",
                   {{WM_LBUTTONDOWN, true, "w:Down(30,40,0,1)"},
                    {WM_RBUTTONDOWN, true, "w:Down(30,40,1,1)"},
                    {WM_RBUTTONUP, true, "w:Up(30,40,1,1)"},
                    {WM_LBUTTONUP, false, "w:Up(30,40,0,1)"}}},
        ButtonCase{"LeftReleasedWithRightHeldKeepsTheCapture",
                   {{WM_RBUTTONDOWN, true, "w:Down(30,40,1,1)"},
                    {WM_LBUTTONDOWN, true, "w:Down(30,40,0,1)"},
                    {WM_LBUTTONUP, true, "w:Up(30,40,0,1)"},
                    {WM_RBUTTONUP, false, "w:Up(30,40,1,1)"}}},
        ButtonCase{"MiddleReleasedWithLeftHeldKeepsTheCapture",
                   {{WM_LBUTTONDOWN, true, "w:Down(30,40,0,1)"},
                    {WM_MBUTTONDOWN, true, "w:Down(30,40,2,1)"},
                    {WM_MBUTTONUP, true, "w:Up(30,40,2,1)"},
                    {WM_LBUTTONUP, false, "w:Up(30,40,0,1)"}}},
        ButtonCase{"DoubleClicksAreSecondClicks",
                   {{WM_LBUTTONDBLCLK, true, "w:Down(30,40,0,2)"},
                    {WM_LBUTTONUP, false, "w:Up(30,40,0,1)"},
                    {WM_RBUTTONDBLCLK, true, "w:Down(30,40,1,2)"},
                    {WM_RBUTTONUP, false, "w:Up(30,40,1,1)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowMessages, MousePositionsAreSignedAndMapped)
{
    // The window shows the widget space at half size, moved right by 10.
    app.mWidgetManager->SetCoordinateMapping(Zest::Rect(0, 0, 200, 100), Zest::Rect(10, 0, 100, 50));
    // (60, 25) maps to ((60 - 10) * 2, 25 * 2) = (100, 50).
    Deliver(WM_MOUSEMOVE, 0, make_lparam(60, 25));
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, 100);
    EXPECT_EQ(app.mWidgetManager->mLastMouseY, 50);
    // Negative window positions stay negative: (-10, -2) maps to ((-10 - 10) * 2, -2 * 2) = (-40,
    // -4).
    Deliver(WM_MOUSEMOVE, 0, make_lparam(-10, -2));
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, -40);
    EXPECT_EQ(app.mWidgetManager->mLastMouseY, -4);
    EXPECT_TRUE(app.mMouseIn);
}

struct WheelCase {
    std::int32_t delta;
    const char* call;
};

class MouseWheel : public WindowMessages, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(MouseWheel, GivesWholeNotches)
{
    // The delta goes in the upper half of wParam, where WM_MOUSEWHEEL carries it; notches are
    // delta / 120 truncated, so 240 gives 2, -360 gives -3, and 60 still reaches the widget as a
    // call with 0.
    Deliver(WM_MOUSEWHEEL, make_lparam(0, GetParam().delta), make_lparam(5, 5));
    EXPECT_EQ(log, CallLog{GetParam().call});
}

INSTANTIATE_TEST_SUITE_P(Deltas, MouseWheel,
                         ::testing::Values(WheelCase{240, "w:Wheel(2)"}, WheelCase{-120, "w:Wheel(-1)"},
                                           WheelCase{-360, "w:Wheel(-3)"}, WheelCase{60, "w:Wheel(0)"}));

TEST_F(WindowMessages, TimerNoticesTheMouseLeft)
{
    // Moving in makes the widget hear Enter and sets mMouseIn.
    Deliver(WM_MOUSEMOVE, 0, make_lparam(20, 20));
    ASSERT_TRUE(app.mMouseIn);
    ASSERT_TRUE(Logged("w:Enter"));

    // The timer acts only while the loop runs.
    Deliver(WM_TIMER, 100);
    EXPECT_TRUE(app.mMouseIn);

    // No window of the layer is under the mouse.
    app.mInMainLoop = true;
    // The tick checks where the mouse is, finds no window there, and has the widget hear Leave.
    Deliver(WM_TIMER, 100);
    EXPECT_FALSE(app.mMouseIn);
    EXPECT_TRUE(Logged("w:Leave"));
    // The tick also records its time.
    EXPECT_NE(app.mLastTimerTime, 0u);
}

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(WindowMessages, CtrlAltDTogglesTheDebugKeys)
{
    // Ctrl then Alt are held when D arrives, each fully processed.
    Deliver(WM_KEYDOWN, VK_CONTROL);
    Deliver(WM_SYSKEYDOWN, VK_MENU);
    Deliver(WM_SYSKEYDOWN, 'D');
    EXPECT_TRUE(app.mDebugKeysEnabled);
    Deliver(WM_SYSKEYUP, 'D');
    // D released and pressed again with both modifiers still held toggles the keys back off.
    Deliver(WM_SYSKEYDOWN, 'D');
    EXPECT_FALSE(app.mDebugKeysEnabled);
    // Without Alt it is a plain key.
    Deliver(WM_SYSKEYUP, VK_MENU);
    Deliver(WM_KEYDOWN, 'D');
    EXPECT_FALSE(app.mDebugKeysEnabled);
}

TEST_F(WindowMessages, CharactersAndReleasesReachTheFocusedWidget)
{
    // The UTF-16 unit reaches the widget as is: U+0436 is 1078 in decimal, and VK_SPACE is 32.
    Deliver(WM_CHAR, u'\u0436');
    Deliver(WM_KEYUP, VK_SPACE);
    EXPECT_EQ(log, (CallLog{"w:Char(1078)", "w:KeyUp(32)"}));
}

TEST_F(WindowMessages, EndOfSystemBoxForgetsKeysAndButtons)
{
    // A held key and a captured left button, both of which the end of the box must undo.
    Deliver(WM_KEYDOWN, VK_SHIFT);
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(10, 10));
    app.mIsWindowed = false;
    app.mSysPopupShown = true;
    // Non-zero so that its reset to 0 can be seen.
    app.mUpdateFTimeAcc = 150.0;
    log.clear();

    // The box ends: its flag clears, the accumulated update time restarts, held keys are
    // forgotten, and the capture goes with a release the widget hears.
    app.EndSystemPopup();
    EXPECT_FALSE(app.mSysPopupShown);
    EXPECT_EQ(app.mUpdateFTimeAcc, 0.0);
    EXPECT_FALSE(app.mWidgetManager->IsKeyDown(VK_SHIFT));
    EXPECT_FALSE(app.mMouseCaptured);
    EXPECT_TRUE(Logged("w:Up(10,10,0,1)"));
}

// ---- Cursor --------------------------------------------------------------------------------

TEST_F(WindowMessages, ApplyingACursorTakesTheDisplaysCursorImageAway)
{
    // Without a display there is nothing to apply.
    app.SetCursorKind(Zest::ZestAppBase::CURSOR_HAND);
    // SetCursorKind alone marks nothing while there is no display.
    EXPECT_FALSE(app.mCursorImageChanged);

    app.mDDInterface = new Zest::DDInterface(&app);
    Zest::MemoryImage picture;
    // The display is given a cursor image of its own before the cursor is applied.
    app.mDDInterface->ChangeCursorImage(&picture);
    // WM_SETCURSOR is answered with 1, and applying the cursor clears the display's cursor image
    // and marks the cursor image as changed.
    EXPECT_EQ(Send(WM_SETCURSOR), 1);
    EXPECT_EQ(app.mDDInterface->mCursorImage, nullptr);
    EXPECT_TRUE(app.mCursorImageChanged);

    // Nothing changed the second time: the flag is the loop's to clear.
    app.mCursorImageChanged = false;
    app.SetCursorKind(Zest::ZestAppBase::CURSOR_NONE);
    EXPECT_FALSE(app.mCursorImageChanged);
}

// ---- Screensaver mode ----------------------------------------------------------------------

class ScreensaverInput : public WindowMessages {
protected:
    // Screensaver mode is set before WM_CREATE so that the create handling already sees it.
    void SetUp() override
    {
        WindowMessages::SetUp();
        app.mIsScreensaver = true;
        Send(WM_CREATE);
    }
};

TEST_F(ScreensaverInput, FourthMouseMoveCloses)
{
    // Counts messages posted to the window layer, apart from mDeferredMessages; the close is
    // measured against this baseline.
    const std::size_t posted = queued_message_count();
    for (int i = 1; i <= 3; ++i) {
        // Three moves to new positions are answered with 0 and close nothing.
        EXPECT_EQ(Send(WM_MOUSEMOVE, 0, make_lparam(100 + i, 50)), 0);
        EXPECT_FALSE(app.mScreensaverClosing) << i;
    }
    // A move to where the mouse already is does not count.
    Send(WM_MOUSEMOVE, 0, make_lparam(103, 50));
    EXPECT_FALSE(app.mScreensaverClosing);
    // Moves that do not close are not queued either.
    EXPECT_TRUE(app.mDeferredMessages.empty());

    Send(WM_MOUSEMOVE, 0, make_lparam(110, 50));
    EXPECT_TRUE(app.mScreensaverClosing);
    // The fourth move to a new position closes, posting exactly one message.
    EXPECT_EQ(queued_message_count(), posted + 1);
    // Once closing, everything passes as usual.
    Send(WM_MOUSEMOVE, 0, make_lparam(120, 50));
    // Both the closing move and the one after it are queued.
    EXPECT_EQ(Queued(), (std::vector<std::uint32_t>{WM_MOUSEMOVE, WM_MOUSEMOVE}));
}

TEST_F(ScreensaverInput, KeyPressClosesAtOnce)
{
    const std::size_t posted = queued_message_count();
    // A key closes on the first press, posting one message.
    Send(WM_KEYDOWN, 'A');
    EXPECT_TRUE(app.mScreensaverClosing);
    EXPECT_EQ(queued_message_count(), posted + 1);
}

TEST_F(ScreensaverInput, StartingAgainIsRefused)
{
    // Starting the screensaver again is answered with 0 and does not close the running one.
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
    EXPECT_FALSE(app.mScreensaverClosing);
}

TEST_F(ScreensaverInput, ShortlyAfterMonitorPowerMovesAreIgnored)
{
    // After this power command, even five moves 10 pixels apart close nothing.
    Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    for (int i = 1; i <= 5; ++i)
        Send(WM_MOUSEMOVE, 0, make_lparam(100 + 10 * i, 50));
    EXPECT_FALSE(app.mScreensaverClosing);
    // A key still closes.
    Send(WM_KEYDOWN, 'A');
    EXPECT_TRUE(app.mScreensaverClosing);
}

} } // namespace
