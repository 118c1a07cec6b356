// The game desktop's side of the running-level save and of the restart point (LevelSaves.h holds
// the files): what is saved of the desktop, how a save is taken back, and what a restored restart
// point means for the running game.
#include <cstdint>
#include <exception>
#include <ostream>

#include "base/File.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "campaign/Session.h"
#include "gamescreen/GameDesktopImpl.h"
#include "gamescreen/LevelSaves.h"
#include "logic/game/Mission.h"

namespace velko::game::gui {

namespace {

Logger s_log_error("game.saves", Logger::error_flag);
Logger s_log_info("game.saves", Logger::info_flag);

} // namespace

bool GameDesktop::Impl_::save_running_level()
{
    const PooledString& level_id = level_info.level_id();
    return write_running_level(session.level_save_path(level_id), level_info, game);
}

bool GameDesktop::Impl_::save_running_level_if_allowed()
{
    const std::shared_ptr<logic::Mission>& mission = game.mission();
    if (!may_save || !mission || mission->state() != logic::Mission::state_playing)
        return false;
    return save_running_level();
}

bool GameDesktop::Impl_::load_saved_level()
{
    const std::string path = session.level_save_path(level_info.level_id());
    if (path.empty() || !File::exists(path.c_str()))
        return false;
    io::IFStream in;
    try {
        in.open(path);
    } catch (const std::exception& failure) {
        s_log_error << failure.what() << std::endl;
        s_log_error << "The running level '" << path << "' cannot be opened" << std::endl;
        return false;
    }

    const LevelInfo kept = level_info;
    const auto give_up = [&] {
        s_log_error << "The running level '" << path << "' does not read; the level starts afresh" << std::endl;
        level_info = kept;
        lighting.set_darkening("");
        game.reset_state();
        return false;
    };
    try {
        renderers.clear();
        std::uint8_t version = 0;
        in >> version;
        LevelInfo::read(in, level_info);
        lighting.set_darkening(level_darkening_file(level_info));
        creator.restore_game(in);
    } catch (const std::exception& failure) {
        s_log_error << failure.what() << std::endl;
        return give_up();
    } catch (...) {
        return give_up();
    }
    // The level is back: the screen pauses it until the player is ready. A screen without a pause
    // does not make the save fail.
    if (on_pause)
        on_pause();
    else
        s_log_info << "No pause callback is installed; the restored level goes on at once" << std::endl;
    return true;
}

void GameDesktop::Impl_::save_restart_point(const PooledString& level_id)
{
    gui::save_restart_point(session, level_id);
}

void GameDesktop::Impl_::restore_restart_point(const PooledString& level_id)
{
    RestartRestore restored = gui::restore_restart_point(session, level_id);
    // The game points at the progress it was started with: the first one replaced since.
    if (!replaced_progress)
        replaced_progress = std::move(restored.replaced_progress);
}

} // namespace velko::game::gui
