#pragma once
// What the campaign manager asks of the game shell: the playing session, and the screens of a level's
// actions, made, given their outcome callbacks and pushed on the game's screen system. The shell's
// session controller serves it; tests record what is asked.
//
// Every screen runs its callbacks after its own pops. A screen pushed here stays alive until popped.
#include <functional>
#include <memory>
#include <string>

namespace velko::fenwix::quests {
class QuestDialogHolder;
class QuestsEvents;
}

namespace velko::game::core {
class Session;
}

namespace velko::game::gui {
class LevelInfo;
}

namespace velko::game {

class CampaignManagerHost {
public:
    using Callback = std::function<void()>;
    // The key of a chosen answer: the sub-quest's name, "-" and the answer's index.
    using AnswerCallback = std::function<void(const std::string& answer_key)>;

    // The game screen's outcome callbacks; an empty one is not installed.
    struct GameScreenCallbacks {
        Callback on_level_complete;  // once, when the mission succeeds, before the level-complete screens
        Callback on_level_continue;  // after the level-complete screens close
        Callback on_level_failed;    // after the mission-failed screen
        Callback on_leave_level;     // the player leaves the level from its interface
    };

    virtual ~CampaignManagerHost() = default;

    virtual core::Session& session() = 0;
    // Queues a pop of the top screen, applied at the start of the next step.
    virtual void pop_screen() = 0;

    // A game screen playing the level, pushed modally or plainly.
    virtual void show_game_screen(std::shared_ptr<gui::LevelInfo> level, bool modal,
                                  GameScreenCallbacks callbacks) = 0;
    // The quest dialog of the sub-quest, pushed modally; on_answer runs for each answer chosen, on_close
    // after the dialog has closed.
    virtual void show_quest_dialog(std::shared_ptr<fenwix::quests::QuestDialogHolder> sub_quest,
                                   fenwix::quests::QuestsEvents& listener, AnswerCallback on_answer,
                                   Callback on_close) = 0;
    // The scenario action of the sub-quest over its image, pushed modally.
    virtual void show_scenario_action(std::shared_ptr<fenwix::quests::QuestDialogHolder> sub_quest,
                                      fenwix::quests::QuestsEvents& listener, const std::string& image,
                                      Callback on_close) = 0;
    // The mini-game of the type and settings id, pushed modally. on_complete runs after the completion
    // screen and the mini-game are popped, on_close after the player closed it (popped as well).
    virtual void show_mini_game(const std::string& type, const std::string& id, Callback on_complete,
                                Callback on_close) = 0;
    // The comics of the images folder and fragments skin path, pushed; on_done runs when they end.
    virtual void show_comics(const std::string& images_folder, const std::string& fragments_skin_path,
                             Callback on_done) = 0;
};

} // namespace velko::game
