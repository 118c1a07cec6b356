#pragma once
// Recording and playback without a window: an application whose widget manager holds one recording
// widget over the whole screen, with the focus, and that logs the window messages it is given for
// the input records.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/app/ZestAppBase.h"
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
    ~DemoApp() override { mWidgetManager->RemoveAllWidgets(); }

    void DemoInputMessage(platform::WindowHandle, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) override
    {
        char text[48];
        std::snprintf(text, sizeof text, "%04X %08X %08X", message, wParam, lParam);
        mMessages.push_back(std::string(std::to_string(mUpdateCount)) + ": " + text);
    }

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

} // namespace Zest::test
