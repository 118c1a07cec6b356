#include "shell/GameMain.h"

#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "shell/GameApp.h"
#include "platform/Folders.h"
#include "platform/Window.h"

namespace velko::game {

namespace {

// The data files are relative to the program's folder.
void work_in_program_folder()
{
    const std::string folder = platform::program_folder();
    if (folder.empty())
        return;
    std::error_code failure;
    std::filesystem::current_path(folder, failure);
    if (failure)
        error_log() << "Cannot work in the program folder " << folder << ": " << failure.message() << std::endl;
}

int run_in_scope(const GameAppMaker& make_app)
{
    ProfileScope scope("Main");
    work_in_program_folder();

    std::unique_ptr<GameApp> app;
    try {
        app = make_app();
    } catch (const std::exception& failure) {
        report_error(failure, 0, nullptr, nullptr);
        return -1;
    }

    try {
        // Makes the window too; a second start hands over to the running one here.
        app->Init();
        if (app->mHWnd != 0 && fenwix::skin())
            platform::set_window_title(app->mHWnd, fenwix::skin()->text("menu/window_name"));
        app->Start();
    } catch (const std::exception& failure) {
        report_error(failure, 0, nullptr, nullptr);
        app.reset();
        return -1;
    }
    // The framework ends with a non-zero code after a fatal error it has reported.
    const bool failed = app->mExitCode != 0;
    app.reset();
    return failed ? -1 : 0;
}

} // namespace

int run_game(const GameAppMaker& make_app)
{
    const int status = run_in_scope(make_app);
    if (status == 0)
        write_profile_log(1.0f);
    return status;
}

int run_game()
{
    return run_game([] { return std::make_unique<GameApp>(); });
}

} // namespace velko::game
