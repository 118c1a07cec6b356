/*
 * Plays one level on a screen filled by its single control, the game desktop. The private Impl_
 * builds the desktop, turns its break, pause and mission-failed callbacks into modal screens taken
 * from the session controller, and saves a campaign level when the screen goes. The first
 * on_calculate only prepares the level. Each later one resumes the game once a break-menu options
 * screen has left the stack, pauses on losing the application focus, and runs the desktop's step.
 */
#include "gamescreen/GameScreen.h"

#include <limits>
#include <ostream>
#include <utility>

#include "base/Log.h"
#include "base/Profiler.h"
#include "campaign/LevelInfo.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "platform/CrtRandom.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/OptionsScreen.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

Logger s_log_info("game.screens", Logger::info_flag);

// Infinity marks an unset time: on_activated hides the cursor only when the desktop's cursor-hide
// time is anything else.
constexpr float kNoTime = std::numeric_limits<float>::infinity();

} // namespace

struct GameScreen::Impl_ {
    Impl_(GameScreen& screen, std::shared_ptr<LevelInfo> level)
        : screen(screen), controller(screen.session_controller()), session(controller.session()),
          desktop(screen.control(), screen.screen_system(), controller, level)
    {
        desktop.set_position({0, 0});
        desktop.set_dimensions(screen.control()->dimensions());
        desktop.set_on_break([this] { show_break_screen(); });
        desktop.set_on_pause([this] { pause_game(); });
        desktop.set_on_mission_failed([this] { on_mission_failed(); });
    }

    ~Impl_()
    {
        // A level left while it runs is continued next time.
        if (desktop.is_campaign_level())
            desktop.save_running_level();
        on_level_failed = nullptr;
    }

    ScreenSystem& system() const { return screen.screen_system(); }

    void pause_game()
    {
        // Returning when already paused keeps repeated requests, such as a second focus loss, from
        // pushing another pause notice.
        if (desktop.is_paused())
            return;
        desktop.pause_game();
        GamePauseScreen* pause = controller.game_pause_screen();
        pause->set_on_resume([this] { desktop.resume_game(); });
        system().push_modal_screen(pause);
    }

    void show_break_screen()
    {
        if (dynamic_cast<GameBreakScreen*>(system().top()) != nullptr)
            return;
        desktop.pause_game();
        GameBreakScreen* menu = controller.game_break_screen();
        menu->set_notify([this](GameBreakScreen::ButtonId button) { on_break_button(button); });
        system().push_modal_screen(menu);
    }

    void on_break_button(GameBreakScreen::ButtonId button)
    {
        // The modal menu is popped before acting, so the two pops in the Exit case remove the two
        // screens that lay beneath it.
        system().pop_screen();
        switch (button) {
        case GameBreakScreen::Exit:
            // Exit saves a campaign level before finish_level, so the save holds the level as it
            // stood when the player left it.
            if (desktop.is_campaign_level())
                desktop.save_running_level();
            desktop.finish_level();
            system().pop_screen();
            system().pop_screen();
            break;
        case GameBreakScreen::Continue:
            desktop.resume_game();
            break;
        case GameBreakScreen::Options:
            show_options();
            break;
        default:
            break;
        }
    }

    // A fresh options screen from the controller, as the map's break menu opens it. The game stays
    // paused until the options screen has left the stack.
    void show_options()
    {
        OptionsScreen* options = controller.options_screen();
        // The dialog never pops itself.
        options->set_on_close([this](OptionsScreen::ButtonId) { system().pop_screen(); });
        options_shown = options;
        system().push_modal_screen(options);
    }

    void check_options_closed()
    {
        // Nothing happens while screens are still changing or the options screen is still on the
        // stack. Clearing options_shown makes the resume happen once rather than at every later
        // step.
        if (options_shown == nullptr || !system().is_idle() || system().contains(options_shown))
            return;
        options_shown = nullptr;
        desktop.resume_game();
    }

    void on_mission_failed()
    {
        // The order is pause, push the dialog, then the campaign's callback and the sound, so the
        // callback already finds the dialog on the stack.
        desktop.pause_game();
        MissionFailedScreen* failed = controller.mission_failed_screen();
        failed->set_notify([this](MissionFailedScreen::ButtonId button) { on_mission_failed_button(button); });
        system().push_modal_screen(failed);
        // The campaign installs it before the screen is pushed; a screen shown without a campaign has
        // none to tell.
        if (on_level_failed)
            on_level_failed();
        else
            s_log_info << "GameScreen: no level-failed callback is installed; none runs" << std::endl;
        fenwix::play_sound("data//sound//game//game_level_failed", false);
    }

    void on_mission_failed_button(MissionFailedScreen::ButtonId button)
    {
        // Every button pops the dialog and finishes the level; Restart alone pops one more screen,
        // the one beneath the dialog.
        system().pop_screen();
        desktop.finish_level();
        if (button == MissionFailedScreen::Restart)
            system().pop_screen();
    }

    GameScreen& screen;
    SessionControllerBase& controller;
    core::Session& session;
    GameDesktop desktop;
    bool started = false;
    // The focus state seen at the last step. A pause happens only on a change from active to
    // inactive, not at every inactive step.
    bool app_active = true;
    Callback on_level_failed;
    // The options screen opened from the break menu, until it leaves the stack.
    fenwix::BasicScreen* options_shown = nullptr;
};

GameScreen::GameScreen(ScreenSystem* system, std::shared_ptr<LevelInfo> level)
    : BasicScreen(system, "menu/game")
{
    // What an earlier level or mini-game freed goes back now, before this level loads.
    fenwix::give_back_memory_left_behind();
    m_impl = std::make_unique<Impl_>(*this, std::move(level));
}

GameScreen::~GameScreen()
{
    // Sent while the desktop still exists, so a loading worker is asked to stop before the reset
    // releases the level it loads.
    m_impl->session.packet_sender().send(logic::GameAction(logic::action_stop_loading));
    m_impl.reset();
    // What the level freed goes back to the system as the next level or mini-game opens.
    fenwix::note_level_gone();
}

GameDesktop& GameScreen::desktop() const
{
    return m_impl->desktop;
}

bool GameScreen::started() const
{
    return m_impl->started;
}

void GameScreen::set_on_level_complete(Callback callback)
{
    m_impl->desktop.set_on_level_complete(std::move(callback));
}

void GameScreen::set_on_level_continue(Callback callback)
{
    m_impl->desktop.set_on_level_continue(std::move(callback));
}

void GameScreen::set_on_leave_level(Callback callback)
{
    m_impl->desktop.interface().set_on_leave_level(std::move(callback));
}

void GameScreen::set_on_level_failed(Callback callback)
{
    m_impl->on_level_failed = std::move(callback);
}

void GameScreen::on_activated()
{
    BasicScreen::on_activated();
    CursorManager& cursors = screen_system().cursor_manager();
    // Only a pending cursor-hide time and a visible cursor hide it, so coming back on top during
    // such a time keeps the system cursor away.
    if (m_impl->desktop.cursor_hidden_until() != kNoTime && cursors.is_visible())
        cursors.hide();
}

void GameScreen::on_deactivated()
{
    m_impl->desktop.release_cursor();
    BasicScreen::on_deactivated();
}

void GameScreen::on_calculate()
{
    ProfileScope scope("GameScreen::on_calculate()");
    BasicScreen::on_calculate();
    Impl_& impl = *m_impl;
    GameDesktop& desktop = impl.desktop;
    impl.check_options_closed();

    // An empty playlist is refilled with the level's music at any started, enabled step, so the
    // music resumes whenever the playlist runs dry.
    if (impl.started && desktop.is_enabled() && playlist().empty())
        set_playlist(desktop.game().level_marking().music());

    // The first step only prepares the level and returns; the focus check and the desktop's step
    // start at the second.
    if (!impl.started) {
        desktop.prepare_game();
        impl.started = true;
        return;
    }

    const bool active = screen_system().is_app_active();
    if (active != impl.app_active) {
        impl.app_active = active;
        // Only a change to inactive while this screen is on top pauses. With a modal screen above
        // it, the game is left as that screen keeps it.
        if (!active && is_top())
            impl.pause_game();
    }
    desktop.calculate();
    // A still desktop is not marked dirty, so a paused, unchanged room is not drawn again.
    if (!desktop.is_still())
        desktop.mark_dirty();
}

bool GameScreen::redraws_every_update() const
{
    return !m_impl->desktop.is_still() && !m_impl->desktop.frame_stands();
}

float random_float(float a, float b)
{
    // Example: with a 0 and b 2, a draw of 16383 gives 16383 x 2 / 32767, just under 1.0. A draw
    // of 0 gives a, and one of 32767 gives b.
    return a + static_cast<float>(platform::crt_rand()) * (b - a) / 32767.0f;
}

} // namespace velko::game::gui
