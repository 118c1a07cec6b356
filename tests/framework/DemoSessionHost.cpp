// A small application for the record-and-replay tests, run as a fresh process each time:
//   demo_session_host <log file> <script> [switches of the application's command line]
// It logs every call its one widget gets, each update's number, the window messages the recorded
// input stands for, the focus hooks, the loading completion and what it reads from outside (a
// setting, the clipboard, a game seed). While recording it pushes a scripted session as SDL events
// at fixed update numbers. Scripts (comma-separated words):
//   session    the scripted session, ended by a close of the window
//   noclose    the session ends by a shutdown of its own, so the recording holds no close
//   live0      while playing, "0" is typed live at the first update (fast-forward to the end)
//   setup=N    no run: stores the setting "Probe" = N and ends
//   crash=N    while recording, a write through a null pointer at update N (the crash report's test)
//   slow       the machine is slow where a loaded one is: the recording's shutdown (the settings'
//              writes) and the replay's loading each take over a second
// Exit codes: 0 the run ended; 3 a replay stood still or the run passed its time limit (the log's
// last line says at which update); 2 bad arguments.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/CrashReporter.h"
#include "framework/app/ZestAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/CrtRandom.h"
#include "support/ReplayStandstill.h"
#include "widgets/WidgetTestDoubles.h"

namespace {

using Zest::test::CallLog;
using Zest::test::RecordingWidget;

// Only for a run that would never end (the test would wait on it for good): a run takes a second or
// two, and ten has been seen on a loaded machine. Whether a replay stands still is not judged by
// the clock: see ReplayStandstill.
constexpr std::chrono::seconds kTimeLimit{120};
// What "slow" makes last: longer than any pause a healthy run could show.
constexpr std::uint32_t kSlowMs = 1200;

bool HasWord(const std::string& script, const std::string& word)
{
    std::string padded = "," + script + ",";
    return padded.find("," + word + ",") != std::string::npos;
}

void Push(SDL_Event event)
{
    SDL_PushEvent(&event);
}

void PushWindowEvent(std::uint8_t kind)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    Push(event);
}

void PushMove(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void PushButton(bool down, std::uint8_t button, int x, int y, std::uint8_t clicks = 1)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void PushKey(bool down, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    Push(event);
}

void PushText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    Push(event);
}

void PushWheel(int notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

class HostApp : public Zest::ZestAppBase {
public:
    HostApp(std::string logPath, std::string script)
        : mLogPath(std::move(logPath)), mScript(std::move(script)), mStarted(std::chrono::steady_clock::now())
    {
        mCompanyName = "SeekscapeTests";
        mProductName = "DemoHost";
        mRegistryKey = "SeekscapeTests\\DemoHost";
        mTitle = u"demo session host";
        mWidth = 640;
        mHeight = 480;
    }

    // Stays in the test's working folder.
    bool ChangeDirHook(const std::string&) override { return true; }

    void InitHook() override
    {
        mWidget = new RecordingWidget("w", &mLog, 0, 0, mWidth, mHeight);
        // Every update leaves it to be drawn again: the draws show whether one follows each update.
        mWidget->mOnUpdate = [this] { mWidget->MarkDirty(); };
        mWidgetManager->AddWidget(mWidget);
        mWidgetManager->SetFocus(mWidget);
    }

    // A loader that finishes while the first updates run (unless slow: the replay waits for it).
    void LoadingThreadProc() override { platform::sleep_ms(mPlayingDemo && HasWord(mScript, "slow") ? kSlowMs : 60); }
    // The settings are written here.
    void ShutdownHook() override
    {
        if (mRecordingDemo && HasWord(mScript, "slow"))
            platform::sleep_ms(kSlowMs);
    }
    void LoadingThreadCompleted() override { Log("Loaded"); }
    void GotFocus() override { Log("GotFocus"); }
    void LostFocus() override { Log("LostFocus"); }

    void UpdateWidgets() override
    {
        mLog.push_back("U" + std::to_string(mUpdateCount + 1));
        ZestAppBase::UpdateWidgets();
        // Also while minimised, when the widgets rest.
        Script(mUpdateCount);
    }

    void DemoInputMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) override
    {
        Log("Msg(" + std::to_string(window == mHWnd) + "," + std::to_string(message) + "," + std::to_string(wParam) +
            "," + std::to_string(lParam) + ")");
    }

    bool UpdateAppStep(bool* updated) override
    {
        // A replay whose records ran out stands still: say where, and end. A shutdown under way
        // (writing the settings) is not standing still, nor is a recording.
        const bool still = mPlayingDemo && mInMainLoop && !mShutdown &&
                           mStandstill.still(mUpdateCount, mDemoBuffer.mReadBitPos,
                                             mLoadingThreadStarted && !mLoadingThreadCompleted);
        if (still || std::chrono::steady_clock::now() - mStarted > kTimeLimit) {
            Log("Stopped at " + std::to_string(mUpdateCount));
            WriteLog();
            ExitProcessNow(3);
        }
        return ZestAppBase::UpdateAppStep(updated);
    }

    void Log(const std::string& entry) { mLog.push_back(entry); }

    // Lines of "#": how the run went, not what it did (the tests compare the rest).
    void LogStatistics()
    {
        Log("# presents " + std::to_string(mDrawCount));
        Log("# updates " + std::to_string(mUpdateCount));
    }

    void RemoveWidget()
    {
        mWidgetManager->RemoveWidget(mWidget);
        delete mWidget;
        mWidget = nullptr;
    }

    void WriteLog()
    {
        std::ofstream out(mLogPath, std::ios::binary);
        for (const std::string& line : mLog)
            out << line << "\n";
    }

private:
    // What the session does at the update: input pushed while recording, reads in both runs.
    void Script(int update)
    {
        if (mPlayingDemo) {
            if (update == 1 && HasWord(mScript, "live0"))
                PushText("0");
        }
        if (mRecordingDemo)
            PushInput(update);
        if (mRecordingDemo && update == CrashUpdate()) {
            WriteLog();
            *static_cast<volatile int*>(mNowhere) = 1;
        }

        switch (update) {
        case 16: {
            std::uint32_t type = 0;
            std::uint8_t data[4] = {};
            std::uint32_t size = sizeof(data);
            if (RegistryRead("Probe", type, data, size))
                Log("Probe=" + std::to_string(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24));
            else
                Log("Probe missing");
            break;
        }
        case 18:
            // The clipboard differs between the runs; the replay reads what the recording read.
            mClipboard->set_text(mRecordingDemo ? "recorded clipboard" : "changed clipboard");
            Log("Clipboard=" + GetClipboardText());
            break;
        case 20: Log("Seed=" + std::to_string(platform::clock_seed())); break;
        case 35:
            // A stall: the backlog is worked off, each update still followed by its draw.
            if (mRecordingDemo)
                platform::sleep_ms(150);
            break;
        default: break;
        }
    }

    // The update of "crash=N", 0 without one.
    int CrashUpdate() const
    {
        const std::string padded = "," + mScript;
        const std::size_t at = padded.find(",crash=");
        return at == std::string::npos ? 0 : std::atoi(padded.c_str() + at + 7);
    }

    void PushInput(int update)
    {
        switch (update) {
        case 1: PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); break;
        case 2:
            PushWindowEvent(SDL_WINDOWEVENT_ENTER);
            PushMove(100, 100);
            break;
        case 4: PushMove(131, 69); break; // (+31, -31): a relative record
        case 5: PushMove(163, 69); break; // (+32, 0): an absolute one
        case 6: PushButton(true, SDL_BUTTON_LEFT, 163, 69); break;
        case 7: PushButton(false, SDL_BUTTON_LEFT, 163, 69); break;
        case 8:
            PushButton(true, SDL_BUTTON_RIGHT, 163, 69);
            PushButton(false, SDL_BUTTON_RIGHT, 163, 69);
            break;
        case 9:
            PushButton(true, SDL_BUTTON_LEFT, 163, 69, 2);
            PushButton(false, SDL_BUTTON_LEFT, 163, 69, 2);
            PushButton(true, SDL_BUTTON_MIDDLE, 163, 69);
            PushButton(false, SDL_BUTTON_MIDDLE, 163, 69);
            break;
        case 10:
            PushKey(true, SDL_SCANCODE_A);
            PushText("a");
            PushKey(false, SDL_SCANCODE_A);
            break;
        case 12: PushText("\xD0\x96"); break; // a character beyond one byte
        case 14: PushWheel(-1); break;
        case 22: PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); break;
        case 25: PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); break;
        case 28: PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); break;
        case 32: PushWindowEvent(SDL_WINDOWEVENT_RESTORED); break;
        case 60: // after a gap of more than 15 updates
            PushKey(true, SDL_SCANCODE_RETURN);
            PushKey(false, SDL_SCANCODE_RETURN);
            break;
        case 64:
            PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
            break;
        case 70:
            if (HasWord(mScript, "noclose"))
                Shutdown();
            else
                PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
            break;
        default: break;
        }
    }

    std::string mLogPath;
    std::string mScript;
    std::chrono::steady_clock::time_point mStarted;
    test_support::ReplayStandstill mStandstill;
    CallLog mLog;
    RecordingWidget* mWidget = nullptr;
    // Written through by "crash=N"; volatile, so that the write is not taken out.
    void* volatile mNowhere = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    // Started again by a crash of a recording: it shows the report and ends.
    Zest::RunCrashViewerIfAsked();
    if (argc < 3)
        return 2;
    const std::string script = argv[2];
    std::vector<const char*> arguments{argv[0]};
    for (int i = 3; i < argc; ++i)
        arguments.push_back(argv[i]);
    platform::set_command_line(static_cast<int>(arguments.size()), arguments.data());

    if (script.rfind("setup=", 0) == 0) {
        HostApp app(argv[1], script);
        const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(script.substr(6)));
        const std::uint8_t data[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                      std::uint8_t(value >> 24)};
        return app.RegistryWriteDirect("Probe", Zest::ZestAppBase::kRegDword, data, 4) ? 0 : 1;
    }

    {
        HostApp app(argv[1], script);
        app.Init();
        app.Start();
        app.LogStatistics();
        app.WriteLog();
        app.RemoveWidget();
        // The recording is written as the application goes.
    }
    return 0;
}
