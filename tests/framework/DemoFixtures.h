#pragma once
// Recording and playback without a window: an application whose widget manager holds one recording
// widget over the whole screen, with the focus, and that logs the window messages it is given for
// the input records.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/app/ZestAppBase.h"
#include "platform/WindowMessages.h"
#include "widgets/WidgetTestDoubles.h"

namespace Zest::test {

class DemoApp : public TestApp {
public:
    DemoApp()
    {
        MapScreen(640, 480);
        mWidget = std::make_unique<RecordingWidget>("w", &mCalls, 0, 0, 640, 480);
        mWidgetManager->AddWidget(mWidget.get());
        mWidgetManager->SetFocus(mWidget.get());
        mCalls.clear();
        mProductVersion = "1.0.test";
        mRandSeed = 0x12345678;
    }
    ~DemoApp() override
    {
        mWidgetManager->RemoveAllWidgets();
        // Records made by hand: the tests write the file they need; none goes to the working folder.
        mRecordingDemo = false;
    }

    void DemoInputMessage(platform::WindowHandle, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) override
    {
        char text[48];
        std::snprintf(text, sizeof text, "%04X %08X %08X", message, wParam, lParam);
        mMessages.push_back(std::string(std::to_string(mUpdateCount)) + ": " + text);
    }
    // The application's question, as the call log sees it.
    void ReplayDemoCloseRequest() override { mCalls.push_back("CloseRequest"); }

    // Replays what is due at the update, the widget calls it gives prefixed with the update number.
    void PlayUpdate(std::int32_t update)
    {
        mUpdateCount = update;
        const std::size_t before = mCalls.size();
        ProcessDemoEvents();
        for (std::size_t i = before; i < mCalls.size(); ++i)
            mCalls[i] = std::to_string(update) + " " + mCalls[i];
    }

    CallLog mCalls;
    CallLog mMessages;
    std::unique_ptr<RecordingWidget> mWidget;
};

// The input message of a queue entry of the main window (a window-less application's is 0).
inline platform::WindowMessage Message(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    return platform::WindowMessage{0, message, wParam, lParam};
}

// The scripted session (its bytes are the reviewed golden demo_session.txt).
inline const std::uint8_t kRegistryValue[] = {1, 2, 3, 4};

// The session as a recording run sees it: the outside reads of each update first (made while the
// update runs), then the input the queue gives before the next update.
inline void RecordSession(DemoApp& app)
{
    using namespace platform;
    app.mRecordingDemo = true;
    auto at = [&](std::int32_t update) { app.mUpdateCount = update; };
    at(0);
    app.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, make_lparam(100, 100)));
    app.RecordDemoMessage(Message(WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(100, 100)));
    at(2);
    app.RecordDemoMessage(Message(WM_MOUSEMOVE, MK_LBUTTON, make_lparam(131, 69))); // (+31, -31): relative
    at(3);
    app.RecordDemoMessage(Message(WM_LBUTTONUP, 0, make_lparam(131, 69)));
    at(5);
    app.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, make_lparam(163, 69))); // (+32, 0): absolute
    app.RecordDemoMessage(Message(WM_MOUSEWHEEL, make_lparam(0, -WHEEL_DELTA), make_lparam(163, 69)));
    at(45); // 40 after the last record: fillers 15 and 15, then delta 10
    app.RecordDemoMessage(Message(WM_KEYDOWN, 'A', 1));
    app.RecordDemoMessage(Message(WM_CHAR, 0x0416, 1));
    app.RecordDemoMessage(Message(WM_KEYUP, 'A', 1));
    at(46);
    app.DemoRecordRegistryRead(true, ZestAppBase::kRegDword, kRegistryValue, 4);
    app.DemoRecordRegistryWrite(true);
    app.DemoRecordRegistryRead(false, 0, nullptr, 0);
    app.RecordDemoMessage(Message(WM_RBUTTONDBLCLK, MK_RBUTTON, make_lparam(163, 69)));
    app.RecordDemoMessage(Message(WM_RBUTTONUP, 0, make_lparam(163, 69)));
    at(47);
    app.RecordDemoMessage(Message(WM_ACTIVATEAPP, 0, 0));
    app.RecordMouseInWindow(false);
    at(48);
    app.RecordDemoMessage(Message(WM_ACTIVATEAPP, 1, 0));
    app.RecordMouseInWindow(true);
    at(50);
    app.RecordDemoMessage(Message(WM_CLOSE, 0, 0));
}

} // namespace Zest::test
