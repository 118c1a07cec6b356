#pragma once
// A campaign manager host for tests: no screens, only a record of what was shown, in order, with the
// callbacks each screen was given, and of the pops asked for. A test runs a screen's outcome by
// calling the callback it kept, as the screen would after its own pops.
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "campaign/LevelInfo.h"
#include "campaign/Quests.h"
#include "shell/CampaignManagerHost.h"

namespace test_support {

class RecordingHost : public velko::game::CampaignManagerHost {
public:
    enum class Kind { game, quest_dialog, scenario_action, mini_game, comics };

    struct Shown {
        Kind kind = Kind::game;
        bool modal = false;
        // game
        std::shared_ptr<velko::game::gui::LevelInfo> level;
        GameScreenCallbacks game;
        // quest dialog and scenario action
        std::shared_ptr<velko::fenwix::quests::QuestDialogHolder> sub_quest;
        velko::fenwix::quests::QuestsEvents* listener = nullptr;
        AnswerCallback on_answer;
        std::string image;
        // mini-game and comics: (type, id) or (images folder, fragments skin path)
        std::string first;
        std::string second;
        Callback on_complete;
        // on close, or the comics' end
        Callback on_close;
    };

    explicit RecordingHost(velko::game::core::Session& session) : m_session(session) {}

    velko::game::core::Session& session() override { return m_session; }
    void pop_screen() override { ++pops; }

    void show_game_screen(std::shared_ptr<velko::game::gui::LevelInfo> level, bool modal,
                          GameScreenCallbacks callbacks) override
    {
        Shown shown;
        shown.modal = modal;
        shown.level = std::move(level);
        shown.game = std::move(callbacks);
        screens.push_back(std::move(shown));
    }
    void show_quest_dialog(std::shared_ptr<velko::fenwix::quests::QuestDialogHolder> sub_quest,
                           velko::fenwix::quests::QuestsEvents& listener, AnswerCallback on_answer,
                           Callback on_close) override
    {
        Shown shown;
        shown.kind = Kind::quest_dialog;
        shown.modal = true;
        shown.sub_quest = std::move(sub_quest);
        shown.listener = &listener;
        shown.on_answer = std::move(on_answer);
        shown.on_close = std::move(on_close);
        screens.push_back(std::move(shown));
    }
    void show_scenario_action(std::shared_ptr<velko::fenwix::quests::QuestDialogHolder> sub_quest,
                              velko::fenwix::quests::QuestsEvents& listener, const std::string& image,
                              Callback on_close) override
    {
        Shown shown;
        shown.kind = Kind::scenario_action;
        shown.modal = true;
        shown.sub_quest = std::move(sub_quest);
        shown.listener = &listener;
        shown.image = image;
        shown.on_close = std::move(on_close);
        screens.push_back(std::move(shown));
    }
    void show_mini_game(const std::string& type, const std::string& id, Callback on_complete,
                        Callback on_close) override
    {
        Shown shown;
        shown.kind = Kind::mini_game;
        shown.modal = true;
        shown.first = type;
        shown.second = id;
        shown.on_complete = std::move(on_complete);
        shown.on_close = std::move(on_close);
        screens.push_back(std::move(shown));
    }
    void show_comics(const std::string& images_folder, const std::string& fragments_skin_path,
                     Callback on_done) override
    {
        Shown shown;
        shown.kind = Kind::comics;
        shown.modal = false;
        shown.first = images_folder;
        shown.second = fragments_skin_path;
        shown.on_close = std::move(on_done);
        screens.push_back(std::move(shown));
    }

    // What was shown, in order. A deque: a callback running from it may show the next screen without
    // moving itself.
    std::deque<Shown> screens;
    int pops = 0;

private:
    velko::game::core::Session& m_session;
};

} // namespace test_support
