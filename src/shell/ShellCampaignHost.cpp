#include "shell/ShellCampaignHost.h"

#include <ostream>
#include <utility>

#include "base/Log.h"
#include "gamescreen/GameScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game {

namespace {

Logger s_log_error("Game.CampaignManager", Logger::error_flag);

void not_served(const char* operation)
{
    s_log_error << "ShellCampaignHost::" << operation << ": not served yet; nothing is shown" << std::endl;
}

} // namespace

ShellCampaignHost::ShellCampaignHost(gui::SessionControllerBase& controller) : m_controller(controller) {}

ShellCampaignHost::~ShellCampaignHost() = default;

core::Session& ShellCampaignHost::session()
{
    return m_controller.session();
}

void ShellCampaignHost::pop_screen()
{
    m_controller.screen_system().pop_screen();
}

void ShellCampaignHost::show_game_screen(std::shared_ptr<gui::LevelInfo> level, bool modal,
                                         GameScreenCallbacks callbacks)
{
    auto screen = std::make_shared<gui::GameScreen>(&m_controller.screen_system(), std::move(level));
    if (callbacks.on_level_complete)
        screen->set_on_level_complete(std::move(callbacks.on_level_complete));
    if (callbacks.on_level_continue)
        screen->set_on_level_continue(std::move(callbacks.on_level_continue));
    if (callbacks.on_level_failed)
        screen->set_on_level_failed(std::move(callbacks.on_level_failed));
    if (callbacks.on_leave_level)
        screen->set_on_leave_level(std::move(callbacks.on_leave_level));
    if (modal)
        m_controller.push_modal_screen(screen);
    else
        m_controller.push_screen(screen);
}

void ShellCampaignHost::show_quest_dialog(std::shared_ptr<fenwix::quests::QuestDialogHolder>,
                                          fenwix::quests::QuestsEvents&, AnswerCallback, Callback)
{
    not_served("show_quest_dialog");
}

void ShellCampaignHost::show_scenario_action(std::shared_ptr<fenwix::quests::QuestDialogHolder>,
                                             fenwix::quests::QuestsEvents&, const std::string&, Callback)
{
    not_served("show_scenario_action");
}

void ShellCampaignHost::show_mini_game(const std::string&, const std::string&, Callback, Callback)
{
    not_served("show_mini_game");
}

void ShellCampaignHost::show_comics(const std::string&, const std::string&, Callback)
{
    not_served("show_comics");
}

} // namespace velko::game
