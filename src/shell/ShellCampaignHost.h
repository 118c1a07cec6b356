#pragma once
// The campaign manager's host in the game: the session controller's session, and the screens of a
// level's actions made and pushed on the game's screen system: game screens for hidden-object levels,
// and, pushed modally and kept by the controller, the quest dialogs, the scenario actions and the
// mini-games (through the mini-game host's hook; without it the mini-game is logged and not shown);
// and the comics, pushed and kept. Main thread only.
#include "shell/CampaignManagerHost.h"

namespace velko::game::gui {
class SessionControllerBase;
} // namespace velko::game::gui

namespace velko::game {

class ShellCampaignHost : public CampaignManagerHost {
public:
    explicit ShellCampaignHost(gui::SessionControllerBase& controller);
    ~ShellCampaignHost() override;

    core::Session& session() override;
    void pop_screen() override;
    // A GameScreen of the level with the callbacks given (an empty one is not installed), kept by
    // the session controller and pushed modally or plainly.
    void show_game_screen(std::shared_ptr<gui::LevelInfo> level, bool modal, GameScreenCallbacks callbacks) override;
    void show_quest_dialog(std::shared_ptr<fenwix::quests::QuestDialogHolder> sub_quest,
                           fenwix::quests::QuestsEvents& listener, AnswerCallback on_answer,
                           Callback on_close) override;
    void show_scenario_action(std::shared_ptr<fenwix::quests::QuestDialogHolder> sub_quest,
                              fenwix::quests::QuestsEvents& listener, const std::string& image,
                              Callback on_close) override;
    void show_mini_game(const std::string& type, const std::string& id, Callback on_complete,
                        Callback on_close) override;
    void show_comics(const std::string& images_folder, const std::string& fragments_skin_path,
                     Callback on_done) override;

private:
    gui::SessionControllerBase& m_controller;
};

} // namespace velko::game
