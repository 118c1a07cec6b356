#pragma once
// Plays a campaign level: makes it current in the logged-in player's progress, opens the screen of
// each of its actions in turn through the host, and on each screen's outcome marks the action done
// and runs the next one. When the level's actions are exhausted it runs the owner's level-finished
// callback (or the campaign-finished one when the progress offers nothing more). It records the
// player's total score in the best results when the progress reports the campaign complete (game
// action_level_result_stored).
//
// The first manager loads the quest dialogs for the whole run. Under "debug/@cheating" with a
// "debug/@start_level_id", construction completes every level offered before that one.
//
// Every operation needs a logged-in profile with a campaign player; without one it reports the
// EXPECT "player" and does nothing. The manager holds no state of its own between actions: the
// progress says where the player is. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/StringUtils.h"

namespace velko::game::logic {
class GamePacketClient;
}

namespace velko::game::core {
class CampaignBase;
class CampaignPlayer;
class CampaignProgressBase;
}

namespace velko::game {

class CampaignManagerHost;

class CampaignManager {
public:
    using Callback = std::function<void()>;

    // Raises "Could not start level = " + id when the start-level jump runs out of levels first.
    explicit CampaignManager(CampaignManagerHost& host);
    // Shares the host and the callbacks. Its packet client is fresh and unconnected: only the
    // original records the finished campaign, so holding a copy adds no second best-results row.
    CampaignManager(const CampaignManager& other);
    CampaignManager& operator=(const CampaignManager&) = delete;
    ~CampaignManager();

    // Nothing for an empty id; otherwise makes the level current and runs its next action.
    void start_level(const PooledString& level_id);
    // Runs the current level's next action, or the level-finished or campaign-finished callback.
    void run_next_action();

    void set_on_level_finished(Callback callback) { m_on_level_finished = std::move(callback); }
    // Run after an answer of a quest dialog is recorded.
    void set_on_answer(Callback callback) { m_on_answer = std::move(callback); }
    // Run when the player leaves the current level for the map (a room's map button, a mini-game's
    // close), after the level is closed and its screen's pop requested.
    void set_on_leave(Callback callback) { m_on_leave = std::move(callback); }

    // The logged-in profile's campaign player and its progress; null, with the EXPECT "player", when
    // there is none.
    std::shared_ptr<core::CampaignPlayer> player() const;
    core::CampaignProgressBase* progress() const;

private:
    // Completes every offered level up to the one of the id; false when the offer runs out first.
    bool jump_to_(const std::string& start_level_id);

    void run_dialog_(const std::string& id, const std::string& background_level);
    void run_scenario_action_(const std::string& id, const std::string& image);
    void run_mini_game_(const std::string& type, const std::string& id);
    void run_game_(const PooledString& level_id, const std::string& fname);
    void run_comics_(const std::string& images_folder, const std::string& fragments_skin_path);

    void finish_action_(bool done);
    void on_dialog_closed_(bool pop);
    // A scene's mission succeeded (the action is done; the next runs on continue) or failed (the
    // action stays next). Either way the level's running save goes.
    void on_level_complete_();
    void on_level_failed_();
    using SceneOutcome = void (core::CampaignProgressBase::*)(const PooledString&, std::uint32_t);
    void end_scene_(SceneOutcome outcome);
    void on_leave_(bool pop);
    void on_answer_(const std::string& answer_key);
    void on_campaign_complete_();

    CampaignManagerHost& m_host;
    std::unique_ptr<logic::GamePacketClient> m_client;
    // Nothing installs it; the owners take an empty offer as the end of the campaign.
    Callback m_on_campaign_finished;
    Callback m_on_level_finished;
    Callback m_on_answer;
    Callback m_on_leave;
};

namespace detail {
// For tests only: the campaign's dialogs file is read again by the next manager.
void forget_campaign_quests_for_tests();
} // namespace detail

} // namespace velko::game
