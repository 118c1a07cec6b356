// The main loop: messages, fixed logic steps, drawing and presenting, sleeping.
#include "framework/app/ZestAppBase.h"

#include "framework/widgets/Widget.h"

#include <algorithm>
#include <thread>

namespace Zest {

struct ZestAppBase::LoadingThread {
    std::thread thread;
};

void ZestAppBase::Start()
{
}

void ZestAppBase::RunMainLoop()
{
}

bool ZestAppBase::UpdateApp()
{
    return false;
}

bool ZestAppBase::UpdateAppStep(bool* updated)
{
    if (updated != nullptr)
        *updated = false;
    if (mExitLoop)
        return false;
    if (mUpdateAppState == 3)
        mUpdateAppState = 0;
    ++mUpdateAppDepth;
    --mUpdateAppDepth;
    return true;
}

bool ZestAppBase::UpdateFrameTiming(bool allowSleep)
{
    (void)allowSleep;
    return true;
}

void ZestAppBase::AccumulateElapsed()
{
}

bool ZestAppBase::DoUpdate()
{
    return false;
}

void ZestAppBase::UpdateWidgets()
{
}

void ZestAppBase::DoUpdateFraction(float fraction)
{
    (void)fraction;
}

bool ZestAppBase::DrawFrame()
{
    return false;
}

bool ZestAppBase::Redraw(const Rect* rect)
{
    (void)rect;
    return false;
}

void ZestAppBase::CheckScreensaverIdle()
{
}

void ZestAppBase::TrackCursor()
{
}

void ZestAppBase::SafeDeleteWidget(Widget* widget)
{
    mSafeDeleteList.emplace_back(mUpdateAppDepth, widget);
}

void ZestAppBase::ProcessSafeDeletes()
{
    // Taken out of the list before it is deleted: a destructor may queue further widgets.
    for (;;) {
        const auto due = std::find_if(mSafeDeleteList.begin(), mSafeDeleteList.end(),
                                      [this](const auto& entry) { return entry.first >= mUpdateAppDepth; });
        if (due == mSafeDeleteList.end())
            return;
        Widget* widget = due->second;
        mSafeDeleteList.erase(due);
        delete widget;
    }
}

double ZestAppBase::GetLoadingProgress()
{
    return 0.0;
}

void ZestAppBase::StartLoadingThread()
{
}

void ZestAppBase::WaitForLoadingThread()
{
}

void ZestAppBase::LoadingThreadProc()
{
}

void ZestAppBase::LoadingThreadCompleted()
{
}

void ZestAppBase::ProcessDemoEvents()
{
}

void ZestAppBase::RecordDisplayMode()
{
}

} // namespace Zest
