// Start-up, shutdown and the end of the process.
#include "framework/app/ZestAppBase.h"

#include <cstdlib>

namespace Zest {

void ZestAppBase::Init()
{
}

bool ZestAppBase::HandleAlreadyRunning()
{
    return false;
}

void ZestAppBase::Shutdown()
{
    mExitLoop = true;
    mShutdown = true;
}

void ZestAppBase::ExitProcessNow(int code)
{
    std::_Exit(code);
}

std::string ZestAppBase::GetProductVersion(const std::string& path)
{
    (void)path;
    return std::string();
}

void ZestAppBase::HideApp()
{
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

bool ZestAppBase::HandleDebugKey(std::uint32_t key)
{
    (void)key;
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
