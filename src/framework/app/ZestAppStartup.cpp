// Start-up, shutdown and the end of the process.
#include "framework/app/ZestAppBase.h"

#include "framework/app/AppDataFolders.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/CursorPictures.h"
#include "framework/app/MersenneTwister.h"
#include "base/PakInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/widgets/WidgetManager.h"

#include "base/Encoding.h"
#include "base/Log.h"
#include "platform/Clock.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace Zest {

namespace {

velko::Logger s_log("ZestApp", velko::Logger::info_flag);
velko::Logger s_log_error("ZestApp", velko::Logger::error_flag);

// The sound layers take a window as an opaque non-null token: only whether there is one counts.
void* WindowToken(platform::WindowHandle window)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

platform::MessageAnswer ShowBox(const std::u16string& caption, const std::u16string& text,
                                platform::MessageButtons buttons, bool errorIcon)
{
    platform::MessageBoxRequest request;
    request.caption = velko::utf16_to_utf8(caption);
    request.text = velko::utf16_to_utf8(text);
    request.buttons = buttons;
    request.error_icon = errorIcon;
    return platform::show_message_box(request);
}

} // namespace

void ZestAppBase::Init()
{
    mMainThreadId = platform::thread_id();
    if (mShutdown)
        return;
    ClaimInstance();
    // A crash from here on leaves its report ("-crash" among them); registered again below, once the
    // working folder and the recording are settled.
    RegisterCrashReporter(this);

    // Video another owner started is that owner's to stop.
    const bool videoRan = platform::video_running();
    std::string videoError;
    if (!platform::video_init(videoError)) {
        s_log_error << "The display cannot be started: " << videoError << std::endl;
        ShowBox(GetString("YOU_NEED_DIRECTX", u"You need DirectX"),
                GetString("APP_REQUIRES_DIRECTX",
                          u"This application requires DirectX to run. The display could not be started: " +
                              velko::utf8_to_utf16(videoError)),
                platform::MessageButtons::Ok, true);
        // Without a display nothing can run: that is a failure, not a normal end.
        ExitProcessNow(1);
    }
    mVideoStarted = !videoRan;

    PreInitHook();
    ReadSettings();

    // The framework's narrow paths are Windows-1251; without a data home there is no data folder.
    if (const std::string dataHome = platform::data_home(); !dataHome.empty()) {
        std::string dataFolder = velko::utf8_to_cp1251(dataHome) + "/";
        if (!mCompanyName.empty())
            dataFolder += mCompanyName + "/";
        SetAppDataFolder(dataFolder + mProductName + "/");
        if (!mDemoFileName.empty() && mDemoFileName[0] != '/')
            mDemoFileName = GetAppDataFolder() + mDemoFileName;
    }

    // After the settings, so that their reads are never recorded; after the data folder, which
    // relative demo files lie in.
    if (!mCmdLineParsed)
        ParseCommandLine();

    if (mIsScreensaver)
        mOnlyAllowOneCopyToRun = false;

    if (!ChangeDirHook(mProgramFolder)) {
        std::error_code failure;
        std::filesystem::current_path(mProgramFolder, failure);
        if (failure)
            s_log_error << "Cannot work in the program folder " << mProgramFolder << ": " << failure.message()
                        << std::endl;
    }

    // An archive is optional: the files may as well lie in the folders.
    GetSharedPakInterface()->AddPakFile("main.pak");

    mNotifyMessage = platform::register_window_message(mProductName + "Notify");

    mRandSeed = static_cast<std::uint32_t>(platform::now_ms());
    gMersenneTwister.Seed(mRandSeed);
    if (mPlayingDemo) {
        // The file's seed replaces the one above.
        std::string error;
        if (!ReadDemoFile(error)) {
            mPlayingDemo = false;
            s_log_error << "Cannot play " << mDemoFileName << ": " << error << std::endl;
            ShowFatalError(error);
            ExitProcessNow(1);
        }
    }
    // In the final working folder, with the recording's seed.
    RegisterCrashReporter(this);

    // A recorded run and its replay start the C runtime's sequence alike.
    const bool demo = mRecordingDemo || mPlayingDemo;
    platform::crt_srand(demo ? mRandSeed : static_cast<std::uint32_t>(platform::now_ms()));
    // Seeds the game takes from the clock later pass through the recording.
    if (demo)
        platform::set_seed_source(
            [this] { return DemoSyncSeed(static_cast<std::uint32_t>(platform::now_us())); });

    platform::WindowRequest invisible;
    invisible.title = mTitle;
    invisible.invisible = true;
    mInvisHWnd = platform::create_window(invisible, &ZestAppBase::WindowProc);
    if (mInvisHWnd != 0)
        platform::set_window_user_data(mInvisHWnd, this);
    else
        s_log_error << "No message window: " << platform::error_text() << std::endl;

    const CursorMasks hand = HandCursorMasks();
    mHandCursor = platform::create_mask_cursor(hand.andMask, hand.xorMask, hand.hotX, hand.hotY);
    const CursorMasks drag = DragCursorMasks();
    mDraggingCursor = platform::create_mask_cursor(drag.andMask, drag.xorMask, drag.hotX, drag.hotY);

    PreDisplayHook();

    mScreenBounds = Rect(0, 0, mWidth, mHeight);
    mWidgetManager->SetCoordinateMapping(mScreenBounds, mScreenBounds);

    const platform::DesktopInfo desktop = platform::desktop_info();
    if (mWantWindowed && (mWidth >= desktop.width || mHeight >= desktop.height)) {
        mWantWindowed = false;
        mForceFullscreen = true;
    }

    CreateMainWindow();
    if (mInstanceLock->held() && mHWnd != 0)
        mInstanceLock->listen(mHWnd, mNotifyMessage);
    if (mPlayingDemo)
        ReadDemoDisplayMode();

    if (mSoundManager == nullptr)
        mSoundManager = new DSoundManager(mNoSound ? nullptr : WindowToken(mHWnd), mUseFMOD);

    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(WindowToken(mInvisHWnd));
    SetMusicVolume(mMusicVolume);

    if (mIsScreensaver) {
        mCursorKind = CURSOR_NONE;
        ApplyCursor();
    }

    InitHook();
    mInitDone = true;
}

void ZestAppBase::ClaimInstance()
{
    if (mInstanceLock)
        return;
    mInstanceLock = std::make_unique<platform::InstanceLock>();
    switch (mInstanceLock->acquire(mProductName)) {
    case platform::InstanceLock::State::First:
        velko::start_log_file(velko::LogStart::fresh);
        break;
    case platform::InstanceLock::State::AlreadyRunning:
        // The running instance's log stays where it is; this one's lines go after its lines.
        velko::start_log_file(velko::LogStart::shared);
        // Several screensavers may run at once; the command line is read in full only later.
        if (!mIsScreensaver && !ScreensaverOnCommandLine())
            HandleAlreadyRunning();
        break;
    case platform::InstanceLock::State::Failed:
        velko::start_log_file(velko::LogStart::fresh);
        // Running twice is then possible, which is better than not running at all.
        s_log_error << "No single-instance lock: " << mInstanceLock->error() << std::endl;
        break;
    }
}

bool ZestAppBase::HandleAlreadyRunning()
{
    if (!mOnlyAllowOneCopyToRun)
        return false;
    if (!mInstanceLock->notify_first(mProductName))
        s_log_error << "The running instance did not take the notice to come forward" << std::endl;
    s_log << "Another instance runs: it comes forward, this one ends" << std::endl;
    ExitProcessNow(0);
}

void ZestAppBase::Shutdown()
{
    if (mMainThreadId != 0 && platform::thread_id() != mMainThreadId) {
        mForeignShutdownRequested = true;
        return;
    }
    if (mShutdown)
        return;

    mExitLoop = true;
    mShutdown = true;
    ShutdownHook();

    // Sound switched off during a playback is not the user's choice.
    if (mPlayingDemo && mSoundToggled) {
        SetMusicVolume(mSavedMusicVolume);
        SetSfxVolume(mSavedSfxVolume);
    }

    if (mMusicInterface != nullptr)
        mMusicInterface->StopAllMusic();
    // Full screen is the desktop's own mode: there is no display mode to restore.
    if (mHWnd != 0)
        platform::show_window(mHWnd, platform::ShowCommand::Hide);

    if (mSettingsRead)
        WriteSettings();
    ImageLib::FreeJ2KCodec();
}

void ZestAppBase::ExitProcessNow(int code)
{
    velko::process_log_stream()->flush();
    // The process's end writes a held log out, which the immediate exit would skip.
    velko::start_log_file(velko::LogStart::shared);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

std::string ZestAppBase::GetProductVersion(const std::string& path)
{
    // Only the program itself carries a version, the one it was built with.
#ifdef SEEKSCAPE_PRODUCT_VERSION
    if (!path.empty() && path == platform::program_path())
        return SEEKSCAPE_PRODUCT_VERSION;
#else
    (void)path;
#endif
    return std::string();
}

void ZestAppBase::HideApp()
{
    if (mMusicInterface != nullptr)
        mMusicInterface->SetMusicVolume(0.0);
    if (mHWnd != 0)
        platform::show_window(mHWnd, platform::ShowCommand::Hide);
    mHidden = true;
    ApplyCursor();
}

void ZestAppBase::ConfirmHardwareAcceleration()
{
    // A yes/no question whose default text ends with whether to keep 3D on.
    const auto askToKeep = [this](const char* key, const std::u16string& reason) {
        const std::u16string title = velko::utf8_to_utf16(mTitlePrefix) + u" " +
                                     GetString("HARDWARE_ACCEL_CONFIRMATION", u"Hardware Acceleration Confirmation");
        return ShowBox(title, GetString(key, reason + u"Would you like to keep Hardware Acceleration switched on?"),
                       platform::MessageButtons::YesNo, false);
    };
    // A 32-bit number value, little-endian.
    const auto writeIs3D = [this](bool on) {
        const std::uint8_t value[4] = {static_cast<std::uint8_t>(on ? 1 : 0), 0, 0, 0};
        RegistryWrite("Is3D", kRegDword, value, 4);
    };

    if (mUserChanged3DSetting) {
        bool stored = false;
        const bool found = RegistryReadBoolean("Is3D", stored);
        // A card that passed with a warning does not count: the player is asked.
        const bool recommended = mDDInterface != nullptr && mDDInterface->Recommends3D();
        if ((found && stored) || recommended) {
            writeIs3D(Is3DAccelerated());
            return;
        }
        if (Is3DAccelerated()) {
            const platform::MessageAnswer answer =
                askToKeep("HARDWARE_ACCEL_SWITCHED_ON",
                          u"Hardware Acceleration was switched on during this session.\r\n"
                          u"If this resulted in slower performance, it should be switched off.\r\n");
            if (answer == platform::MessageAnswer::Yes)
                writeIs3D(true);
            else if (mDDInterface != nullptr)
                mDDInterface->mUse3D = false;
            return;
        }
    }
    if (gD3DDrawingFailed && !mIsScreensaver) {
        const platform::MessageAnswer answer =
            askToKeep("HARDWARE_ACCEL_NOT_WORKING",
                      u"Hardware Acceleration may not have been working correctly during this session.\r\n"
                      u"If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n");
        if (answer == platform::MessageAnswer::No)
            writeIs3D(false);
    }
}

void ZestAppBase::DestroyAppWindow(platform::WindowHandle& window)
{
    if (window == 0)
        return;
    platform::set_window_user_data(window, nullptr);
    platform::destroy_window(window);
    window = 0;
}

void ZestAppBase::GetCrashReportFields(std::map<std::string, std::string>& fields)
{
    (void)fields;
}

std::string ZestAppBase::GetCrashAttachment()
{
    return std::string();
}

bool ZestAppBase::ChangeDirHook(const std::string& folder)
{
    (void)folder;
    return false;
}

// Hooks: nothing here.
void ZestAppBase::PreInitHook() {}
void ZestAppBase::InitHook() {}
void ZestAppBase::ShutdownHook() {}
void ZestAppBase::PreTerminate() {}
void ZestAppBase::PreDisplayHook() {}
void ZestAppBase::PreDisplayInit() {}
void ZestAppBase::PostDisplayInit() {}
void ZestAppBase::GotFocus() {}
void ZestAppBase::LostFocus() {}
void ZestAppBase::CloseRequestAsync() {}
void ZestAppBase::On3DTestCompleted() {}

} // namespace Zest
