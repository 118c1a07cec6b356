// The main loop: messages, fixed logic steps, drawing and presenting, sleeping.
#include "framework/app/ZestAppBase.h"

#include "framework/app/CrashReporter.h"
#include "framework/app/PerfProfiler.h"
#include "framework/app/TextFormat.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace Zest {

struct ZestAppBase::LoadingThread {
    std::thread thread;

    ~LoadingThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

namespace {

// The loop's clock: platform milliseconds in 32 bits; differences are taken modulo 2^32.
std::uint32_t Now()
{
    return static_cast<std::uint32_t>(platform::now_ms());
}

// Signed distance from `from` to `to`, correct across the 32-bit wrap.
std::int32_t Since(std::uint32_t to, std::uint32_t from)
{
    return static_cast<std::int32_t>(to - from);
}

} // namespace

void ZestAppBase::Start()
{
    if (mShutdown)
        return;
    if (mAutoStartLoadingThread)
        StartLoadingThread();
    if (mHWnd != 0) {
        platform::show_window(mHWnd, platform::ShowCommand::Show);
        platform::bring_to_foreground(mHWnd);
        // The pointer starts where the mouse is, not at (0, 0) until it first moves: the widgets
        // and the pointer the game draws itself learn the place from a move, as after a mode switch.
        if (platform::take_mouse_position(mHWnd) && !mPlayingDemo)
            platform::queue_mouse_move(mHWnd);
    }

    mRunStartTime = Now();
    mInMainLoop = true;
    // The first frame too comes before any input of a recorded or replayed run.
    if (DemoTiming())
        DrawFrame();
    RunMainLoop();
    ProcessSafeDeletes();
    mInMainLoop = false;
    WaitForLoadingThread();

    const double seconds = Since(Now(), mRunStartTime) / 1000.0;
    DebugPrintf(u"Seconds       = %g\r\n", seconds);
    DebugPrintf(u"Sleep Count   = %d\r\n", mSleepCount);
    DebugPrintf(u"Update Count  = %d\r\n", mUpdateCount);
    DebugPrintf(u"Draw Count    = %d\r\n", mDrawCount);
    DebugPrintf(u"Draw Time     = %d\r\n", mDrawTime);
    DebugPrintf(u"Screen Blt    = %d\r\n", mScreenBltTime);
    if (mDrawTime + mScreenBltTime > 0)
        DebugPrintf(u"Avg FPS       = %d\r\n", mDrawCount * 1000 / (mDrawTime + mScreenBltTime));

    PreTerminate();
    WriteSettings();
}

void ZestAppBase::RunMainLoop()
{
    while (!mShutdown) {
        mExitLoop = false;
        UpdateApp();
    }
}

bool ZestAppBase::UpdateApp()
{
    for (;;) {
        bool updated = false;
        if (!UpdateAppStep(&updated))
            return false;
        if (updated)
            return true;
    }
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

    if (mUpdateAppState == 0) {
        platform::pump_messages([this] { return mShutdown; });
        // What a crash report takes from the application cannot be asked for once it crashed.
        if (const std::uint64_t now = platform::now_ms(); now - mLastCrashReportRefresh >= 1000) {
            mLastCrashReportRefresh = now;
            RefreshCrashReporter(*this);
        }
        TrackCursor();
        ProcessDemoEvents();
        if (!ProcessDeferredMessages(true))
            mUpdateAppState = 1;
    } else if (mStepMode == 0) {
        const std::int32_t before = mUpdateCount;
        UpdateFrameTiming(true);
        if (updated != nullptr)
            *updated = mUpdateCount != before;
    } else if (mStepMode == 2) {
        platform::sleep_ms(static_cast<std::uint32_t>(mFrameTime));
        mUpdateAppState = 3;
    } else if (mStepMode == 1) {
        mStepMode = 2;
        DoUpdate();
        DoUpdateFraction(1.0f);
        DrawFrame();
    }

    --mUpdateAppDepth;
    return true;
}

bool ZestAppBase::UpdateFrameTiming(bool allowSleep)
{
    if (mForeignShutdownRequested)
        Shutdown();

    // An unusable refresh rate was replaced by a guess: updates are never tied to it. Nor are a
    // recorded run's, so that its replay draws after the same updates.
    const bool vsyncUsable = !DemoTiming() && sync_updates_to_refresh && !mLastDrawWasEmpty && !mVSyncBroken &&
                             !mIsWindowed && !mRefreshRateUnusable;

    double frameTime = mFrameTime / mUpdateMultiplier;
    double updateShare = 1.0;
    if (sync_updates_to_refresh && mRefreshRate > 0 && !DemoTiming()) {
        frameTime = (1000.0 / mRefreshRate) / mUpdateMultiplier;
        updateShare = 1000.0 / (static_cast<double>(mFrameTime) * mRefreshRate);
    }

    // A replay whose records are used up holds its last update for good: fast-forwarding ends, and
    // once that update is drawn the loop waits a step at a time instead of spinning.
    const bool frozen = DemoEventsUsedUp();
    if (frozen) {
        mFastForwardToEnd = false;
        mFastForwardToUpdateNum = 0;
    }
    if (mPlayingDemo && FastForwardDemo())
        return true;
    if (frozen && !mHasPendingDraw) {
        mUpdateAppState = 3;
        ProcessSafeDeletes();
        if (!allowSleep)
            return false;
        platform::sleep_ms(static_cast<std::uint32_t>(mFrameTime));
        return true;
    }

    if (mPaused || !(mUpdateMultiplier > 0.0)) {
        ProcessSafeDeletes();
        return true;
    }

    const std::uint32_t now = Now();
    std::int32_t slept = 0;
    if (!vsyncUsable)
        AccumulateElapsed();

    if (mUpdateAppState == 1) {
        // Once loading completed, at most ceil(10 x speed) updates run before a frame is drawn;
        // while recording or playing a draw follows every update, loaded or not.
        ++mNonDrawCount;
        const bool drawNow =
            DemoTiming() ? mNonDrawCount > 1
                         : mNonDrawCount > static_cast<int>(std::ceil(mUpdateMultiplier * 10.0)) &&
                               mLoadingThreadCompleted;

        bool due = false;
        if (!drawNow) {
            if (vsyncUsable)
                due = !mHasPendingDraw || std::trunc(frameTime * 0.75) <= mUpdateFTimeAcc;
            else
                due = mUpdateFTimeAcc >= frameTime;
        }

        if (due) {
            if (!mPlayingDemo && mUpdateMultiplier == 1.0) {
                ++mVSyncBrokenTestUpdates;
                if (mVSyncBrokenTestUpdates >= (mFrameTime + 999) / mFrameTime) {
                    if (Since(now, mVSyncBrokenTestStartTick) <= 800) {
                        if (++mVSyncBrokenCount >= 3)
                            mVSyncBroken = true;
                    } else {
                        mVSyncBrokenCount = 0;
                    }
                    mVSyncBrokenTestStartTick = now;
                    mVSyncBrokenTestUpdates = 0;
                }
            }
            if (DoUpdate())
                mUpdateAppState = 2;
            mHasPendingDraw = true;
        } else if (!DrawDecision(frameTime, allowSleep, slept)) {
            return false;
        }
    } else if (mUpdateAppState == 2) {
        mUpdateAppState = 3;
        mVSyncFraction += updateShare - 1.0;
        ProcessSafeDeletes();
        while (mVSyncFraction >= 1.0) {
            ProcessDemoEvents();
            ++mNonDrawCount;
            if (!DoUpdate())
                break;
            ProcessSafeDeletes();
            mVSyncFraction -= 1.0;
        }
        DoUpdateFraction(static_cast<float>(updateShare));
        ProcessSafeDeletes();
        mUpdateFTimeAcc -= frameTime;
        if (vsyncUsable)
            mUpdateFTimeAcc = std::max(mUpdateFTimeAcc - 0.2, 0.0);
        // Recording or playing, an update's frame is drawn before any input is taken: the input
        // between two updates then meets the same drawn frame in the run and in its replay.
        if (DemoTiming() && !DrawDecision(frameTime, allowSleep, slept))
            return false;
    } else if (!DrawDecision(frameTime, allowSleep, slept)) {
        return false;
    }

    // While loading in the background, the main thread gives the loader about twice its own time.
    if (mLoadingPacing) {
        const std::int32_t used = Since(Now(), now) - slept;
        const std::int32_t pause = std::min(2 * used - slept, 250);
        if (pause >= 0) {
            if (!allowSleep)
                return false;
            if (pause > 0)
                platform::sleep_ms(static_cast<std::uint32_t>(pause));
        }
    }

    ProcessSafeDeletes();
    return true;
}

bool ZestAppBase::FastForwardDemo()
{
    bool ran = false;
    while (mUpdateCount < mFastForwardToUpdateNum || mFastForwardToEnd) {
        if (!mFastForwardStep && !mFastForwardSoundHeld) {
            mFastForwardSoundHeld = true;
            Mute(true);
        }
        if (!mFastForwardDrawTimeTaken) {
            mFastForwardDrawTimeTaken = true;
            mLastFastForwardDrawTime = Now();
        }
        ran = true;
        ResetTiming();

        const std::int32_t before = mUpdateCount;
        // A replay's updates are never tied to the refresh: one whole update per pass.
        if (DoUpdate()) {
            ProcessSafeDeletes();
            DoUpdateFraction(1.0f);
            ProcessSafeDeletes();
        }
        // Back to the message pump: it replays the records due now, which the update waits for.
        mUpdateAppState = 3;
        if (mUpdateCount == before)
            return true;
        if (Since(Now(), mLastFastForwardDrawTime) >= 1000 || mFastForwardStep) {
            mFastForwardStep = false;
            mLastFastForwardDrawTime = Now();
            DrawFrame();
            return true;
        }
        // Drawn all the same, so that a fast-forwarded replay draws as the recorded run did.
        DrawWidgetsOnly();
    }
    if (mFastForwardSoundHeld) {
        mFastForwardSoundHeld = false;
        if (mSoundManager != nullptr)
            mSoundManager->StopAllSounds();
        Unmute(true);
    }
    return ran;
}

void ZestAppBase::DrawWidgetsOnly()
{
    if (mScreensaverMayBeRunning || mWidgetManager->mImage == nullptr)
        return;
    mDrawing = true;
    mWidgetManager->DrawDirtyWidgets();
    mDrawing = false;
}

bool ZestAppBase::DrawDecision(double frameTime, bool allowSleep, std::int32_t& slept)
{
    mUpdateAppState = 3;
    mNonDrawCount = 0;
    if (mHasPendingDraw) {
        DrawFrame();
        return true;
    }
    // Rounded up: a step of fractional length would otherwise spin through its last millisecond.
    const auto wait = static_cast<std::int32_t>(std::ceil(frameTime - mUpdateFTimeAcc));
    if (wait > 0) {
        if (!allowSleep)
            return false;
        ++mSleepCount;
        platform::sleep_ms(static_cast<std::uint32_t>(wait));
        slept = wait;
    }
    return true;
}

void ZestAppBase::ResetTiming()
{
    mUpdateFTimeAcc = 0.0;
    mLastTime = Now();
}

void ZestAppBase::AccumulateElapsed()
{
    const std::uint32_t now = Now();
    if (mLastTime == 0) {
        mLastTime = now;
        return;
    }
    const std::uint32_t elapsed = now - mLastTime;
    mUpdateFTimeAcc = std::min(mUpdateFTimeAcc + elapsed, 200.0);
    mLastTime = now;
}

bool ZestAppBase::DoUpdate()
{
    if (mScreensaverMayBeRunning)
        return false;
    // A replay sees the completion at the update the recording saw it.
    if (mLoadingThreadCompleted && !mLoaded && (!mPlayingDemo || mDemoLoadingComplete)) {
        mLoaded = true;
        mLoadingPacing = false;
        // Before the hook: what the hook reads from outside is recorded after the completion, in
        // the order the replay meets them.
        if (mRecordingDemo)
            RecordLoadingComplete();
        LoadingThreadCompleted();
    }
    if (mPlayingDemo) {
        // The recorded completion came before this machine's loading ended: wait for it.
        if (mLoaded != mDemoLoadingComplete)
            return false;
        // The next record is due before this update (when the records are used up: for good).
        if (mUpdateCount == mLastDemoEventTime)
            return false;
    }
    UpdateWidgets();
    return true;
}

void ZestAppBase::UpdateWidgets()
{
    ProfiledScope scope("Update");
    ++mUpdateCount;
    if (!mMinimized && mWidgetManager->RunUpdate())
        ++mChangedUpdateCount;
    if (mMusicInterface != nullptr)
        mMusicInterface->UpdateFades();
    PurgeSharedImages();
}

void ZestAppBase::DoUpdateFraction(float fraction)
{
    if (sync_updates_to_refresh && !mMinimized)
        mWidgetManager->RunFractionUpdate(fraction);
}

bool ZestAppBase::DrawFrame()
{
    if (mDisplayLost) {
        Redraw(nullptr);
        mHasPendingDraw = false;
        mLastDrawWasEmpty = true;
        return false;
    }

    if (mShowFPS) {
        if (mShowFPSMode == 0)
            DrawFpsOverlay();
        else if (mShowFPSMode == 1)
            DrawMousePosOverlay(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
        if (mPlayingDemo)
            DrawDemoTimeOverlay();
    }

    const std::uint32_t now = Now();
    if (Since(now, mLastScreensaverCheck) > 1000) {
        mLastScreensaverCheck = now;
        CheckScreensaverIdle();
    }

    if (!mScreensaverMayBeRunning) {
        bool drew = false;
        if (mWidgetManager->mImage != nullptr) {
            ProfiledScope scope("Draw");
            mDrawing = true;
            drew = mWidgetManager->DrawDirtyWidgets();
            mDrawing = false;
        }
        const bool wanted = drew || Since(now, mLastPresentTime) >= 1000 || mCursorImageChanged;
        if (wanted && Since(now, mNextDrawTime) >= 0) {
            mLastDrawWasEmpty = false;
            ++mDrawCount;
            mDrawTime += Since(Now(), now);
            if (mShowFPS)
                DrawOverlaysOnScreen();

            if (mWindowedVSync && mIsWindowed && mDDInterface != nullptr) {
                const std::int32_t period = static_cast<std::int32_t>(mDDInterface->mFrameMillis);
                const std::int32_t since = Since(Now(), mLastPresentTime);
                if (since < period)
                    platform::sleep_ms(static_cast<std::uint32_t>(period - since));
            }

            const std::uint32_t before = Now();
            mLastPresentTime = before;
            Redraw(nullptr);
            AccumulateElapsed();
            const std::uint32_t after = Now();
            mScreenBltTime += Since(after, before);

            if (mLoadingThreadStarted && !mLoadingThreadCompleted) {
                // At least 50 ms between frames while the loader works.
                mNextDrawTime += static_cast<std::uint32_t>(std::max(Since(after, now), 15) + 35);
                if (Since(mNextDrawTime, after) <= 0)
                    mNextDrawTime = after;
            } else {
                mNextDrawTime = after;
            }
            mHasPendingDraw = false;
            mCursorImageChanged = false;
            return true;
        }
    }

    mLastDrawWasEmpty = true;
    mHasPendingDraw = false;
    return false;
}

bool ZestAppBase::Redraw(const Rect* rect)
{
    if (mDrawing || mShutdown || mScreensaverMayBeRunning)
        return false;
    ++mRedrawCount;
    if (mDDInterface != nullptr && mDDInterface->Redraw(rect)) {
        if (mDisplayLost) {
            mDisplayLost = false;
            mLastRecoveryAttempt = 0;
        }
        return true;
    }

    mDisplayLost = true;
    const std::uint32_t now = Now();
    const bool mayTry = mActive || (Since(now, mLastRecoveryAttempt) > 1000 && mIsWindowed);
    if (!mayTry || mMinimized || (mHWnd != 0 && platform::is_minimized(mHWnd)))
        return false;
    RecoverDisplay(now);
    return false;
}

void ZestAppBase::RecoverDisplay(std::uint32_t now)
{
    mLastRecoveryAttempt = now;
    mWidgetManager->mImage = nullptr;

    const platform::DesktopInfo desktop = platform::desktop_info();
    if (mWantWindowed && (mWidth >= desktop.width || mHeight >= desktop.height)) {
        if (!mFullscreenFailed) {
            mForceFullscreen = true;
            SwitchScreenMode(false);
        } else {
            ShowFatalError(GetString("PLEASE_SET_COLOR_DEPTH", u"Please set your desktop color depth to 16 bit."));
            Shutdown();
            // The run ends here because it failed.
            mExitCode = 1;
        }
        return;
    }

    const int result = InitDisplay();
    if (result == DDInterface::RESULT_INVALID_COLORDEPTH && mWantWindowed) {
        if (mActive)
            SwitchScreenMode(false);
        mForceFullscreen = true;
    } else if (result == DDInterface::RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
    } else if (result == DDInterface::RESULT_OK) {
        ReinitAllImages();
        mWidgetManager->mImage = mDDInterface->GetScreenImage();
        mWidgetManager->MarkAllDirty();
    }
}

void ZestAppBase::CheckScreensaverIdle()
{
    // The system's screensaver may blank the screen only once loading completed in a window, and
    // only when the user allows it; the idle flag never sets, as no time-out can be read.
    platform::set_screensaver_inhibited(!(mLoaded && mIsWindowed && mAllowMonitorPowersave));
}

void ZestAppBase::TrackCursor()
{
    if (mDDInterface == nullptr || !mDDInterface->mReady || mHWnd == 0 || mDrawCount == 0)
        return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (mPlayingDemo) {
        x = mDemoMouseX;
        y = mDemoMouseY;
    } else {
        platform::mouse_position(x, y);
    }

    CriticalSectionLock lock(mDDInterface->mDisplayLock);
    if (x == mDDInterface->mMouseX && y == mDDInterface->mMouseY)
        return;
    // A cursor drawn on the cursor layer moves with the frames: one is due.
    if (mDDInterface->CursorLayerInUse())
        mCursorImageChanged = true;
    // Long after the last frame the cursor moves at once; near the next frame it moves with it.
    if (Now() - mNextDrawTime > mDDInterface->mFrameMillis + 5) {
        mDDInterface->UpdateCursorPos(x, y);
    } else {
        mDDInterface->mMouseX = x;
        mDDInterface->mMouseY = y;
    }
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
    if (mLoaded)
        return 1.0;
    const std::int32_t total = mNumLoadingThreadTasks;
    if (!mLoadingThreadStarted || total == 0)
        return 0.0;
    return std::min(static_cast<double>(mCompletedLoadingThreadTasks) / total, 1.0);
}

void ZestAppBase::StartLoadingThread()
{
    if (mLoadingThreadStarted)
        return;
    mLoadingPacing = true;
    mLoadingThreadStarted = true;
    mLoadingThread = std::make_shared<LoadingThread>();
    mLoadingThread->thread = std::thread([this] {
        LoadingThreadProc();
        DebugPrintf(u"Resource Loading Time: %d\r\n", static_cast<int>(platform::now_ms() - mConstructionTime));
        mLoadingThreadCompleted = true;
    });
}

void ZestAppBase::WaitForLoadingThread()
{
    while (mLoadingThreadStarted && !mLoadingThreadCompleted)
        platform::sleep_ms(20);
    // Finished: only its last instructions may still run.
    mLoadingThread.reset();
}

void ZestAppBase::LoadingThreadProc()
{
}

void ZestAppBase::LoadingThreadCompleted()
{
}

} // namespace Zest
