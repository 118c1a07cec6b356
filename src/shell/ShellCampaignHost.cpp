/*
 * Turns the campaign manager's requests into screens on the controller's screen system. Each show
 * method builds a screen bound to that system, moves the campaign's callbacks into it and hands it
 * to the controller's push_screen or push_modal_screen, which keeps a shared reference until the
 * screen has been popped and a controller step has run. Session access and pop_screen go straight
 * to the controller. When a quest dialog or scenario action has no sub-quest, the request is
 * logged and its close callback runs at once; a mini-game without a screen is logged and none of
 * its callbacks runs.
 */
#include "shell/ShellCampaignHost.h"

#include <ostream>
#include <utility>

#include "base/Log.h"
#include "gamescreen/GameScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/QuestDialogScreen.h"
#include "shell/SessionController.h"

namespace velko::game {

namespace {

Logger s_log_error("Game.CampaignManager", Logger::error_flag);

// Nothing to show: logged, and the step is over at once, so the campaign goes on.
void no_sub_quest(const char* operation, const CampaignManagerHost::Callback& on_close)
{
    s_log_error << "ShellCampaignHost::" << operation << ": no sub-quest; nothing is shown" << std::endl;
    // on_close runs inside the show call, before it returns, so the campaign continues as though
    // the dialog had been shown and closed; an empty callback is skipped.
    if (on_close)
        on_close();
}

} // namespace

// Holds a reference only, so the controller must outlive this host.
ShellCampaignHost::ShellCampaignHost(gui::SessionControllerBase& controller) : m_controller(controller) {}

ShellCampaignHost::~ShellCampaignHost() = default;

core::Session& ShellCampaignHost::session()
{
    return m_controller.session();
}

void ShellCampaignHost::pop_screen()
{
    // Pops whatever is on top of the screen system; a kept screen leaves the keep list only after
    // the screen system reports it popped and calculate runs.
    m_controller.screen_system().pop_screen();
}

void ShellCampaignHost::show_game_screen(std::shared_ptr<gui::LevelInfo> level, bool modal,
                                         GameScreenCallbacks callbacks)
{
    // Made shared so the controller's keep list can hold it once the local copy goes at the end of
    // this function.
    auto screen = std::make_shared<gui::GameScreen>(&m_controller.screen_system(), std::move(level));
    if (callbacks.on_level_complete)
        screen->set_on_level_complete(std::move(callbacks.on_level_complete));
    if (callbacks.on_level_continue)
        screen->set_on_level_continue(std::move(callbacks.on_level_continue));
    if (callbacks.on_level_failed)
        screen->set_on_level_failed(std::move(callbacks.on_level_failed));
    if (callbacks.on_leave_level)
        screen->set_on_leave_level(std::move(callbacks.on_leave_level));
    // Either push keeps the screen; the flag only chooses how the screen system stacks it.
    if (modal)
        m_controller.push_modal_screen(screen);
    else
        m_controller.push_screen(screen);
}

void ShellCampaignHost::show_quest_dialog(std::shared_ptr<fenwix::quests::QuestDialogHolder> sub_quest,
                                          fenwix::quests::QuestsEvents& listener, AnswerCallback on_answer,
                                          Callback on_close)
{
    if (!sub_quest) {
        no_sub_quest("show_quest_dialog", on_close);
        return;
    }
    // sub_quest and on_answer are moved into the screen, and listener is passed on as the
    // reference the host received.
    auto screen = std::make_shared<dusk_grove::QuestDialogScreen>(&m_controller.screen_system(), std::move(sub_quest),
                                                                  listener, std::move(on_answer));
    screen->set_on_close(std::move(on_close));
    m_controller.push_modal_screen(screen);
}

void ShellCampaignHost::show_scenario_action(std::shared_ptr<fenwix::quests::QuestDialogHolder> sub_quest,
                                             fenwix::quests::QuestsEvents& listener, const std::string& image,
                                             Callback on_close)
{
    if (!sub_quest) {
        no_sub_quest("show_scenario_action", on_close);
        return;
    }
    // Built like the quest dialog, with the image path in place of an answer callback.
    auto screen = std::make_shared<dusk_grove::ScenarioActionScreen>(&m_controller.screen_system(),
                                                                     std::move(sub_quest), listener, image);
    screen->set_on_close(std::move(on_close));
    m_controller.push_modal_screen(screen);
}

void ShellCampaignHost::show_mini_game(const std::string& type, const std::string& id, Callback on_complete,
                                       Callback on_close)
{
    gui::MiniGameScreenCallbacks callbacks;
    callbacks.on_complete = std::move(on_complete);
    callbacks.on_close = std::move(on_close);
    // The callbacks are moved into the creator before the result is known, so when no screen comes
    // back they are gone and neither runs.
    std::shared_ptr<fenwix::BasicScreen> screen =
        gui::create_minigame_screen(&m_controller.screen_system(), type, id, std::move(callbacks));
    if (!screen) {
        s_log_error << "ShellCampaignHost::show_mini_game: no mini-game host; the mini-game " << type << " \"" << id
                    << "\" is not shown" << std::endl;
        return;
    }
    m_controller.push_modal_screen(screen);
}

void ShellCampaignHost::show_comics(const std::string& images_folder, const std::string& fragments_skin_path,
                                    Callback on_done)
{
    // A null comics screen is dropped by push_screen without a log line.
    m_controller.push_screen(
        gui::create_comics_screen(&m_controller.screen_system(), images_folder, fragments_skin_path, std::move(on_done)));
}

} // namespace velko::game
