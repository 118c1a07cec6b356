// The application's services: system message boxes with Win32 types and results, the fatal error,
// the screensaver's error log, opening web addresses with their time-outs, the system description and
// the clipboard during a replay.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/ScriptedClock.h"
#include "support/TempFolders.h"
#include "widgets/WidgetTestDoubles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;
using test_support::ScriptedClock;

// Records the popup brackets, the address outcomes and shutdowns among the boxes shown.
class ServicesApp : public Zest::ZestAppBase {
public:
    // Points the base class's clipboard at an in-memory one, so the copy and paste tests read and
    // write `clipboard.mText` and never the system clipboard.
    ServicesApp() { mClipboard = &clipboard; }
    // Logs "begin" before the base class's work, so a box shown in between lands after it in
    // `events`.
    void BeginSystemPopup() override
    {
        events.push_back("begin");
        ZestAppBase::BeginSystemPopup();
    }
    void EndSystemPopup() override
    {
        events.push_back("end");
        ZestAppBase::EndSystemPopup();
    }
    // Each address outcome is logged with its address as "failed <url>" or "succeeded <url>",
    // which lets a test tell which of several pending addresses was settled.
    void UrlOpenFailed(const std::string& url) override
    {
        events.push_back("failed " + url);
        ZestAppBase::UrlOpenFailed(url);
    }
    void UrlOpenSucceeded(const std::string& url) override
    {
        events.push_back("succeeded " + url);
        ZestAppBase::UrlOpenSucceeded(url);
    }
    // Logs the call and sets `mShutdown` itself instead of calling the base version, so a test can
    // see that a quit was asked for and then check what the app still does once shut down.
    void Shutdown() override
    {
        events.push_back("shutdown");
        mShutdown = true;
    }

    std::vector<std::string> events;
    Zest::test::MemoryClipboard clipboard;
};

// Boxes answer with a scripted answer and are recorded in the application's event list.
class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Swaps in a handler that records every request and appends "box" to the app's event list,
        // so a test sees where the box falls among the popup brackets; the handler it replaced is
        // kept and restored in `TearDown` for the tests that follow.
        previous = set_message_box_handler([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            app.events.push_back("box");
            return answer;
        });
    }
    void TearDown() override { set_message_box_handler(previous); }

    ScriptedClock clock;
    ServicesApp app;
    std::vector<MessageBoxRequest> boxes;
    // The answer every box gets unless a test sets another one before the call.
    MessageAnswer answer = MessageAnswer::Ok;
    MessageBoxHandler previous;
};

// ---- Message boxes ---------------------------------------------------------------------------

struct BoxCase {
    const char* name;
    std::uint32_t type;
    MessageAnswer answer;
    MessageButtons buttons;
    bool errorIcon;
    bool warningIcon;
    int result;
};

class MessageBoxTypes : public Services, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxTypes, ShowTheButtonsAndIconOfTheTypeAndAnswerWithItsResult)
{
    const BoxCase& c = GetParam();
    answer = c.answer;
    // A nonzero window handle, so the test can check that it reaches the request as
    // `owner_window`.
    app.mHWnd = 7;
    // The caption and text are UTF-16 here; the request must carry UTF-8, so the check mark
    // becomes its three-byte UTF-8 form in the expected text below.
    EXPECT_EQ(app.ShowMessageBox(u"Save \u2713?", u"Caption", c.type), c.result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, c.buttons);
    EXPECT_EQ(boxes[0].error_icon, c.errorIcon);
    EXPECT_EQ(boxes[0].warning_icon, c.warningIcon);
    EXPECT_EQ(boxes[0].text, "Save \xE2\x9C\x93?");
    EXPECT_EQ(boxes[0].caption, "Caption");
    EXPECT_EQ(boxes[0].owner_window, 7u);
    // Between the popup brackets, so full screen shows it and the time it was up is not owed.
    EXPECT_EQ(app.events, (std::vector<std::string>{"begin", "box", "end"}));
}

// Each row pairs a Win32 box type with the buttons and icon flags the request should carry, and
// pairs the scripted answer with the Win32 result the app should return. A question icon sets
// neither icon flag, and the unnamed button code falls back to Ok.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxTypes,
    ::testing::Values(
        BoxCase{"OkError", MB_OK | MB_ICONERROR, MessageAnswer::Ok, MessageButtons::Ok, true, false, IDOK},
        BoxCase{"YesNoCancelQuestion", MB_YESNOCANCEL | MB_ICONQUESTION, MessageAnswer::No, MessageButtons::YesNoCancel,
                false, false, IDNO},
        BoxCase{"OkCancelWarning", MB_OKCANCEL | MB_ICONWARNING, MessageAnswer::Cancel, MessageButtons::OkCancel,
                false, true, IDCANCEL},
        BoxCase{"YesNo", MB_YESNO, MessageAnswer::Yes, MessageButtons::YesNo, false, false, IDYES},
        BoxCase{"RetryCancel", MB_RETRYCANCEL, MessageAnswer::Retry, MessageButtons::RetryCancel, false, false,
                IDRETRY},
        BoxCase{"AbortRetryIgnore", MB_ABORTRETRYIGNORE, MessageAnswer::Ignore, MessageButtons::AbortRetryIgnore, false,
                false, IDIGNORE},
        BoxCase{"CancelTryContinue", MB_CANCELTRYCONTINUE, MessageAnswer::Continue,
                MessageButtons::CancelTryContinue, false, false, IDCONTINUE},
        BoxCase{"UnknownButtonsAreOk", 0x9 | MB_ICONINFORMATION, MessageAnswer::Ok, MessageButtons::Ok, false, false,
                IDOK},
        // A box that could not be shown answers as a failed system box does.
        BoxCase{"NotShown", MB_OK, MessageAnswer::NotShown, MessageButtons::Ok, false, false, 0}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST_F(Services, NarrowBoxTextIsWindows1251)
{
    // Narrow strings are taken as Windows-1251 and re-encoded to UTF-8, so each one-byte character
    // below comes out as two bytes in the request.
    app.ShowMessageBox(std::string("\xCE\xF8"), std::string("\xC0"), MB_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "\xD0\x9E\xD1\x88");
    EXPECT_EQ(boxes[0].caption, "\xD0\x90");
}

TEST_F(Services, AFatalErrorAfterShutdownShowsNoBox)
{
    app.ShowFatalError(std::string("first"));
    // Once shut down, a fatal error still opens and closes the popup bracket but shows no box,
    // which is why only "first" reaches the handler while `events` holds two bracket pairs.
    app.mShutdown = true;
    app.ShowFatalError(std::string("second"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_TRUE(boxes[0].error_icon);
    EXPECT_EQ(app.events, (std::vector<std::string>{"begin", "box", "end", "begin", "end"}));
}

// ---- The screensaver's error log ---------------------------------------------------------------

class ScreensaverLog : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Where the program runs: the working folder is its own folder.
        std::filesystem::current_path(at("prog"));
        // Counts boxes instead of recording them, because a screensaver must show none; the count
        // should stay at zero.
        previous = set_message_box_handler([this](const MessageBoxRequest&) {
            ++shown;
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        set_message_box_handler(previous);
        TempFolderTest::TearDown();
    }
    // The log lives under the state folder, not beside the program.
    std::string Logged() const { return read_file(at("state/seekscape/ScrError.txt")); }

    // The clock starts at 5000 ms, which is the tick written on the first log line.
    ScriptedClock clock{5000};
    int shown = 0;
    MessageBoxHandler previous;
};

TEST_F(ScreensaverLog, BoxesAreLoggedBesideTheLogAndAnswerOk)
{
    {
        ServicesApp app;
        app.mIsScreensaver = true;
        // A screensaver never shows a box. The request is logged and answered IDOK even though the
        // box asks a yes/no question, and no popup bracket is opened.
        EXPECT_EQ(app.ShowMessageBox(u"no display", u"Caption", MB_YESNO | MB_ICONQUESTION), IDOK);
        clock.advance_ms(250);
        app.ShowFatalError(std::string("bad \xCE"));
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(app.events.empty());
    }
    // Reading the log after the block closes means the first app has been destroyed before the
    // file is checked.
    const std::string text = Logged();
    // "text HH:MM:SS tick" per line, the text as Windows-1251.
    const std::vector<std::string> expectedStarts = {"no display ", "bad \xCE "};
    const std::vector<std::string> expectedTicks = {" 5000\n", " 5250\n"};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << text;
        const std::string line = text.substr(start, end + 1 - start);
        EXPECT_EQ(line.rfind(expectedStarts[i], 0), 0u) << line;
        // Each line is the text, its trailing space, eight characters of HH:MM:SS and then "
        // tick\n"; the colon sits two characters into the time.
        EXPECT_EQ(line.size(), expectedStarts[i].size() + 8 + expectedTicks[i].size()) << line;
        EXPECT_EQ(line.substr(expectedStarts[i].size() + 2, 1), ":") << line;
        EXPECT_EQ(line.substr(line.size() - expectedTicks[i].size()), expectedTicks[i]) << line;
        start = end + 1;
    }
    EXPECT_EQ(start, text.size());
    EXPECT_FALSE(std::filesystem::exists(at("prog/ScrError.txt")));

    // The next run starts the file anew.
    ServicesApp next;
    // The first entry from a new app replaces the old contents instead of adding to them.
    next.LogScreensaverError("again");
    EXPECT_EQ(Logged().rfind("again ", 0), 0u);
    EXPECT_EQ(Logged().find("no display"), std::string::npos);
}

// ---- Web addresses -----------------------------------------------------------------------------

class WebAddresses : public Services {
protected:
    void SetUp() override
    {
        Services::SetUp();
        // The fake launcher records every address it is handed and, when `launchFails` is set,
        // reports an error and returns false.
        previousLauncher = set_url_launcher([this](const std::string& url, std::string& error) {
            launched.push_back(url);
            if (launchFails)
                error = "no browser";
            return !launchFails;
        });
    }
    void TearDown() override
    {
        set_url_launcher(previousLauncher);
        Services::TearDown();
    }

    // A timer tick after ms, through the window procedure and the queue.
    void TimerAfter(std::uint32_t ms)
    {
        clock.advance_ms(ms);
        // Queues a timer message for the app's window, so the tick goes through
        // `ProcessDeferredMessages` the way a real timer message would.
        app.mDeferredMessages.push_back({app.mHWnd, WM_TIMER, 100, 0});
        app.ProcessDeferredMessages(false);
    }
    // Ticks every 100 ms for ms.
    void TicksFor(std::uint32_t ms)
    {
        // With ms = 12000 this runs 120 ticks of 100 ms, taking the clock 12000 ms forward.
        for (std::uint32_t t = 0; t < ms; t += 100)
            TimerAfter(100);
    }

    std::vector<std::string> launched;
    bool launchFails = false;
    UrlLauncher previousLauncher;
};

TEST_F(WebAddresses, TheSameAddressWhilePendingOpensOnce)
{
    EXPECT_TRUE(app.OpenUrl("https://example.com/a"));
    // The same address asked for again while it is still pending counts as opened, but it does not
    // reach the launcher a second time.
    EXPECT_TRUE(app.OpenUrl("https://example.com/a"));
    EXPECT_EQ(launched, std::vector<std::string>{"https://example.com/a"});
    EXPECT_TRUE(app.mIsOpeningURL);

    // Another address opens at once; once the first is settled it opens again.
    EXPECT_TRUE(app.OpenUrl("http://example.com/b"));
    // Settling `b` as failed clears its pending state, so asking for `b` again launches it a third
    // time.
    app.UrlOpenFailed("http://example.com/b");
    EXPECT_TRUE(app.OpenUrl("http://example.com/b"));
    EXPECT_EQ(launched.size(), 3u);
}

struct AddressCase {
    const char* url;
    bool opened;
};

TEST_F(WebAddresses, OnlyWebAndMailAddressesReachTheLauncher)
{
    // Only http, https and mailto addresses are accepted, and the scheme is matched without regard
    // to case. Paths, other schemes, a bare scheme, empty text and an address that contains a
    // newline are all refused.
    const AddressCase cases[] = {
        {"http://a.example", true},
        {"HTTPS://a.example/x?y=1", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://a.example/\n--help", false},
        {"httpx://a.example", false},
        {"http", false},
        {"", false},
    };
    for (const AddressCase& c : cases) {
        launched.clear();
        app.events.clear();
        // Clears the pending state, so each case starts as though nothing were being opened.
        app.mIsOpeningURL = false;
        EXPECT_EQ(app.OpenUrl(c.url), c.opened) << c.url;
        EXPECT_EQ(launched.size(), c.opened ? 1u : 0u) << c.url;
        if (!c.opened) {
            // A refused address is reported through `UrlOpenFailed` and leaves nothing pending.
            EXPECT_EQ(app.events, std::vector<std::string>{std::string("failed ") + c.url}) << c.url;
            EXPECT_FALSE(app.mIsOpeningURL) << c.url;
        }
    }
}

TEST_F(WebAddresses, ALauncherFailureIsAFailedOpening)
{
    launchFails = true;
    EXPECT_FALSE(app.OpenUrl("https://example.com"));
    EXPECT_EQ(app.events, std::vector<std::string>{"failed https://example.com"});
    EXPECT_FALSE(app.mIsOpeningURL);
}

TEST_F(WebAddresses, LosingTheActivationIsSuccessAndQuitsWhenAsked)
{
    app.mHWnd = 3;
    // The `true` asks for the app to quit once the opening succeeds.
    app.OpenUrl("https://example.com", true);
    app.mActive = false;
    // The app has gone inactive, so this activation message counts as the browser taking focus:
    // the opening is judged a success and the requested shutdown follows.
    app.mDeferredMessages.push_back({app.mHWnd, WM_ACTIVATEAPP, 0, 0});
    app.ProcessDeferredMessages(false);
    EXPECT_EQ(app.events, (std::vector<std::string>{"succeeded https://example.com", "shutdown"}));
    EXPECT_FALSE(app.mIsOpeningURL);
}

TEST_F(WebAddresses, TimerJudgesAfterEightSecondsInactiveOrTwelveActive)
{
    app.mInMainLoop = true;
    app.mHWnd = 3;

    // Still active: given up after 12 s.
    app.OpenUrl("https://a.example");
    TicksFor(12000);
    EXPECT_TRUE(app.events.empty());
    // The failure comes at 12100 ms, on the first tick past 12 s, and not at 12000 ms.
    TimerAfter(100);
    EXPECT_EQ(app.events, std::vector<std::string>{"failed https://a.example"});

    // Inactive (the activation went elsewhere unseen): taken as success after 8 s.
    app.events.clear();
    app.OpenUrl("https://b.example");
    app.mActive = false;
    TicksFor(8000);
    EXPECT_TRUE(app.events.empty());
    TimerAfter(100);
    // Once the app is inactive, success comes on the first tick past 8 s, at 8100 ms.
    EXPECT_EQ(app.events, std::vector<std::string>{"succeeded https://b.example"});
}

TEST_F(WebAddresses, AStallRestartsTheFiveSecondsOfSteadyTicks)
{
    app.mInMainLoop = true;
    app.mHWnd = 3;
    app.OpenUrl("https://a.example");
    app.mActive = false;
    TicksFor(2000);
    // The program stood still for 10 s: no tick came, so no judgement on the browser's account yet.
    TimerAfter(10000);
    TicksFor(4900);
    EXPECT_TRUE(app.events.empty());
    TicksFor(200);
    // The 200 ms more are what carry the steady run past 5 s, so success arrives then and not
    // after the 4900 ms before it.
    EXPECT_EQ(app.events, std::vector<std::string>{"succeeded https://a.example"});
}

TEST_F(WebAddresses, AReplayLaunchesNothingAndTakesTheRecordedOutcomes)
{
    // While recording, the launcher is still called and each `OpenUrl` result is written to
    // `mDemoBuffer`.
    app.mRecordingDemo = true;
    EXPECT_TRUE(app.OpenUrl("https://a.example"));
    EXPECT_TRUE(app.OpenUrl("https://a.example"));  // still pending: recorded as opened
    launchFails = true;
    EXPECT_FALSE(app.OpenUrl("https://b.example"));
    app.mRecordingDemo = false;
    // Two launches, not three: the repeated `a` was still pending and did not reach the launcher.
    ASSERT_EQ(launched.size(), 2u);

    // Played back with a launcher that would answer the other way round.
    const Zest::Buffer recorded = app.mDemoBuffer;
    ServicesApp replay;
    replay.mPlayingDemo = true;
    replay.mDemoBuffer.SetData(recorded.mData.data(), recorded.GetDataLen());
    // The replay app reads its outcomes from a copy of the recorded buffer.
    replay.mDemoNeedsCommand = true;
    launched.clear();
    // The launcher is flipped to succeed, so any result that matches the recording shows it came
    // from the buffer and not from the launcher.
    launchFails = false;
    EXPECT_TRUE(replay.OpenUrl("https://a.example"));
    EXPECT_TRUE(replay.mIsOpeningURL);
    EXPECT_TRUE(replay.OpenUrl("https://a.example"));
    // `b` fails as it did when recorded, and it is reported through `UrlOpenFailed` even though
    // the launcher is never called.
    EXPECT_FALSE(replay.OpenUrl("https://b.example"));
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(replay.events, std::vector<std::string>{"failed https://b.example"});
    EXPECT_FALSE(replay.mIsOpeningURL);
    replay.mPlayingDemo = false;
}

// ---- The system description ----------------------------------------------------------------------

TEST_F(Services, SystemDescriptionNamesProductVersionUptimeModeAndThread)
{
    app.mProductName = "Seekscape";
    app.mProductVersion = "1.2.3";
    app.mMainThreadId = 0xBEEF;
    // 3723999 ms is 3723 s once the 999 ms are dropped, which makes 1 h, 2 min and 3 s, printed as
    // 01:02:03.
    clock.advance_ms(3723'999);
    app.mWantWindowed = false;
    // The lines end in CRLF, and the thread id is printed in uppercase hexadecimal with no prefix.
    EXPECT_EQ(app.BuildSystemInfo(), "Product: Seekscape\r\nVersion: 1.2.3\r\nTime Loaded: 01:02:03\r\n"
                                     "Fullscreen: Yes\r\nPrimary ThreadId: BEEF\r\n");
    app.mWantWindowed = true;
    EXPECT_NE(app.BuildSystemInfo().find("\r\nFullscreen: No\r\n"), std::string::npos);
}

// ---- The clipboard during a replay ----------------------------------------------------------------

TEST_F(Services, AReplayNeitherWritesNorReadsTheUsersClipboard)
{
    // Windows-1251 text is stored in the clipboard as UTF-8 and converted back to Windows-1251
    // when it is read.
    app.CopyToClipboard("\xCE\xF8");
    EXPECT_EQ(app.clipboard.mText, "\xD0\x9E\xD1\x88");
    EXPECT_EQ(app.GetClipboardText(), "\xCE\xF8");

    app.mPlayingDemo = true;
    // During playback the write is dropped, so the clipboard keeps the earlier UTF-8 text.
    app.CopyToClipboard("replayed");
    EXPECT_EQ(app.clipboard.mText, "\xD0\x9E\xD1\x88");
    // Nothing recorded to answer with: the live text is not read in its place.
    EXPECT_EQ(app.GetClipboardText(), "");
}

} } // namespace
