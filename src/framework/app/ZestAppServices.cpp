// Message boxes, the screensaver's error log, web addresses and the system description.
#include "framework/app/ZestAppBase.h"

#include <cinttypes>
#include <cstdio>

#include "base/Encoding.h"
#include "base/File.h"
#include "base/Log.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"

namespace Zest {

namespace {

velko::Logger s_log_warning("ZestApp", velko::Logger::warning_flag);
velko::Logger s_log_error("ZestApp", velko::Logger::error_flag);

std::uint32_t Tick()
{
    return static_cast<std::uint32_t>(platform::now_ms());
}

// "HH:MM:SS" of now, from the C library's "Www Mmm dd HH:MM:SS yyyy" form.
std::string TimeOfDay()
{
    const std::string now = platform::local_time_text();
    return now.size() >= 19 ? now.substr(11, 8) : std::string();
}

} // namespace

int ZestAppBase::ShowMessageBox(const std::u16string& text, const std::u16string& caption, std::uint32_t type)
{
    // A screensaver shows no window of its own: a box would be lost behind the saver, or wake it.
    if (mIsScreensaver) {
        LogScreensaverError(velko::utf16_to_cp1251(text));
        return platform::IDOK;
    }
    platform::MessageBoxRequest request;
    request.text = velko::utf16_to_utf8(text);
    request.caption = velko::utf16_to_utf8(caption);
    platform::apply_box_type(request, type);
    request.owner_window = mHWnd;
    BeginSystemPopup();
    const int result = platform::box_result(platform::show_message_box(request));
    EndSystemPopup();
    return result;
}

int ZestAppBase::ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t type)
{
    return ShowMessageBox(velko::cp1251_to_utf16(text), velko::cp1251_to_utf16(caption), type);
}

void ZestAppBase::ShowFatalError(const std::u16string& text)
{
    // The log keeps it also when no box can be shown.
    s_log_error << velko::utf16_to_utf8(text) << std::endl;
    if (mIsScreensaver) {
        LogScreensaverError(velko::utf16_to_cp1251(text));
        return;
    }
    BeginSystemPopup();
    if (!mShutdown) {
        platform::MessageBoxRequest request;
        request.text = velko::utf16_to_utf8(text);
        request.caption = velko::utf16_to_utf8(GetString("FATAL_ERROR", u"FATAL ERROR"));
        platform::apply_box_type(request, platform::MB_OK | platform::MB_ICONERROR);
        request.owner_window = mHWnd;
        platform::show_message_box(request);
    }
    EndSystemPopup();
}

void ZestAppBase::ShowFatalError(const std::string& text)
{
    ShowFatalError(velko::cp1251_to_utf16(text));
}

void ZestAppBase::LogScreensaverError(const std::string& text)
{
    // Where the program folder's files go: the state overlay keeps it beside the log.
    velko::File file;
    const int mode =
        velko::mode_out | velko::mode_binary | (mScreensaverLogStarted ? velko::mode_append : velko::mode_truncate);
    if (!file.open("ScrError.txt", mode))
        return;
    mScreensaverLogStarted = true;
    const std::string line = text + " " + TimeOfDay() + " " + std::to_string(Tick()) + "\n";
    file.write(line.data(), static_cast<std::int32_t>(line.size()));
    file.close();
}

void ZestAppBase::UrlOpenFailed(const std::string& url)
{
    (void)url;
    mIsOpeningURL = false;
}

void ZestAppBase::UrlOpenSucceeded(const std::string& url)
{
    (void)url;
    mIsOpeningURL = false;
    if (mShutdownOnURLOpen)
        Shutdown();
}

bool ZestAppBase::OpenUrl(const std::string& url, bool quitAfterOpening)
{
    // A replay starts no browser: the recorded run's outcome stands in for the opening.
    bool opened = false;
    if (mPlayingDemo)
        DemoSyncBool(opened);
    // A second click while the browser is still coming up must not open another one.
    if (mIsOpeningURL && url == mOpeningURL && (opened || !mPlayingDemo)) {
        opened = true;
    } else {
        mShutdownOnURLOpen = quitAfterOpening;
        mIsOpeningURL = true;
        mOpeningURL = url;
        mOpeningURLTime = Tick();
        std::string error;
        if (!mPlayingDemo)
            opened = platform::open_url(velko::cp1251_to_utf8(url), error);
        if (!opened) {
            if (!mPlayingDemo)
                s_log_warning << "'" << velko::cp1251_to_utf8(url) << "' cannot be opened: " << error << std::endl;
            UrlOpenFailed(url);
        }
    }
    if (mRecordingDemo)
        DemoSyncBool(opened);
    return opened;
}

std::string ZestAppBase::BuildSystemInfo()
{
    const std::uint64_t loaded = (platform::now_ms() - mConstructionTime) / 1000;
    char time[64];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(loaded / 3600),
                  static_cast<int>(loaded / 60 % 60), static_cast<int>(loaded % 60));
    // Before Init the calling thread is the only one.
    const std::uint64_t threadId = mMainThreadId != 0 ? mMainThreadId : platform::thread_id();
    char thread[32];
    std::snprintf(thread, sizeof thread, "%" PRIX64, threadId);
    return "Product: " + mProductName + "\r\n" + "Version: " + mProductVersion + "\r\n" + "Time Loaded: " + time +
           "\r\nFullscreen: " + (mWantWindowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread + "\r\n";
}

} // namespace Zest
