/*
 * Runs the current player's campaign one level action at a time, through the screens of the host.
 * The player's progress holds the current level and its action index. run_next_action starts the
 * action at that index, and the host's callbacks lead back to finish_action_, which marks the
 * action done and calls run_next_action again, until the level's actions run out and the level or
 * campaign callback fires. Game levels only record their outcome in end_scene_ and go on through
 * the continue callback. The quest "q" is loaded once for all managers, and a stored level result
 * adds a best result through the packet client subscription.
 */
#include "shell/CampaignManager.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/DebugConfig.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/LevelInfo.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/Quests.h"
#include "campaign/Session.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/SkinLanguage.h"
#include "logic/game/GameAction.h"
#include "shell/CampaignManagerHost.h"

namespace velko::game {

namespace {

namespace quests = fenwix::quests;

Logger s_log_error("Game.CampaignManager", Logger::error_flag);

// The quest "q", whose sub-quests are the campaign's dialogs and scenario actions: looked up once,
// after the first manager has loaded the dialogs file.
struct CampaignQuests {
    // Set even when "q" is not found, so the lookup is not retried; quest then stays null and
    // every dialog and scenario action counts as done.
    bool loaded = false;
    std::shared_ptr<quests::Quest> quest;
};

CampaignQuests& campaign_quests()
{
    // A function-local static shared by all managers; only the test helper resets it.
    static CampaignQuests loaded;
    return loaded;
}

void load_quests_once()
{
    CampaignQuests& shared = campaign_quests();
    if (shared.loaded)
        return;
    quests::init_quests(quests::quests_manager(), core::quest_dialogs_file_path(), fenwix::skin_texts_file());
    shared.loaded = true;
    shared.quest = quests::quests_manager().find("q");
}

// The sub-quest of the action's id. Without it the action cannot be shown: logged with the id, and
// the caller counts the action as done.
std::shared_ptr<quests::QuestDialogHolder> campaign_sub_quest(const std::string& action_id)
{
    const std::shared_ptr<quests::Quest>& quest = campaign_quests().quest;
    // A null quest gives a null sub-quest, and the log says which of the two is missing.
    std::shared_ptr<quests::QuestDialogHolder> sub_quest = quest ? quest->sub_quest(action_id) : nullptr;
    if (!sub_quest) {
        s_log_error << (quest ? "No sub-quest of quest \"q\" for the action id \"" : "No quest \"q\" for the action id \"")
                    << action_id << "\" in " << core::quest_dialogs_file_path() << "; the action counts as done"
                    << std::endl;
    }
    return sub_quest;
}

// The action's data as its kind; an action without data runs with the empty values.
template <class Data>
const Data& action_data(const core::LevelActionDescriptor& action)
{
    // A missing data object, or one of a different type (dynamic_cast gives null), runs with these
    // default-constructed values.
    static const Data empty;
    const Data* data = dynamic_cast<const Data*>(action.data().get());
    return data ? *data : empty;
}

} // namespace

CampaignManager::CampaignManager(CampaignManagerHost& host)
    : m_host(host), m_client(std::make_unique<logic::GamePacketClient>())
{
    // Must come before any action asks for a sub-quest.
    load_quests_once();
    m_client->set_sender(&m_host.session().packet_sender());
    // A stored level result makes this manager add the best result for the current profile.
    m_client->subscribe(logic::action_level_result_stored,
                        [this](const logic::GameAction&) { on_campaign_complete_(); });
    // The jump to a start level happens only when cheating is enabled and a start id is given.
    if (!core::cheating() || core::start_level_id().empty())
        return;
    const std::string start_level_id = core::start_level_id();
    if (!jump_to_(start_level_id))
        throw_runtime_error(VELKO_HERE, "Could not start level = " + start_level_id);
}

// The copy gets its own client, without a sender or subscription, and copies the callbacks; it
// neither loads quests nor jumps.
CampaignManager::CampaignManager(const CampaignManager& other)
    : m_host(other.m_host),
      m_client(std::make_unique<logic::GamePacketClient>()),
      m_on_campaign_finished(other.m_on_campaign_finished),
      m_on_level_finished(other.m_on_level_finished),
      m_on_answer(other.m_on_answer), m_on_leave(other.m_on_leave)
{
}

CampaignManager::~CampaignManager() = default;

std::shared_ptr<core::CampaignPlayer> CampaignManager::player() const
{
    // Null without a profile or without the property; EXPECT logs it.
    const std::shared_ptr<core::Profile> profile = m_host.session().current_profile();
    std::shared_ptr<core::CampaignPlayer> player = profile ? profile->property<core::CampaignPlayer>() : nullptr;
    EXPECT(player);
    return player;
}

core::CampaignProgressBase* CampaignManager::progress() const
{
    const std::shared_ptr<core::CampaignPlayer> found = player();
    if (!found)
        return nullptr;
    core::CampaignProgressBase* progress = found->progress().get();
    EXPECT(progress);
    return progress;
}

bool CampaignManager::jump_to_(const std::string& start_level_id)
{
    core::CampaignProgressBase* progress = this->progress();
    const core::CampaignBase* campaign = progress ? m_host.session().campaign() : nullptr;
    if (campaign == nullptr)
        return true;
    // Plays through levels round by round: offered {A} completes A, the next offer {B} matches the
    // start id and returns true. Without progress or a campaign the jump reports success at once.
    std::vector<PooledString> offered = progress->levels_to_offer();
    while (!offered.empty()) {
        for (const PooledString& id : offered) {
            // The check comes before completing, so the start level itself is left unplayed, while
            // earlier levels in the same round are completed.
            if (id.view() == start_level_id)
                return true;
            progress->set_level_id_curr(id);
            const std::size_t actions = campaign->level(id).actions().size();
            // Starting from the current action index lets a partly played level resume.
            for (std::uint32_t index = progress->level_action_index(id); index < actions; ++index) {
                progress->on_action_started(id, index);
                progress->on_action_done(id, index);
            }
        }
        // A level that cannot be completed (one without actions) would be offered for ever.
        std::vector<PooledString> next = progress->levels_to_offer();
        if (next == offered)
            return false;
        offered = std::move(next);
    }
    // An empty offer means the campaign ended without ever offering the start level.
    return false;
}

void CampaignManager::start_level(const PooledString& level_id)
{
    // An empty id is ignored, leaving the current level unchanged.
    if (level_id.empty())
        return;
    core::CampaignProgressBase* progress = this->progress();
    if (progress == nullptr)
        return;
    progress->set_level_id_curr(level_id);
    run_next_action();
}

void CampaignManager::run_next_action()
{
    core::CampaignProgressBase* progress = this->progress();
    const core::CampaignBase* campaign = progress ? m_host.session().campaign() : nullptr;
    if (campaign == nullptr)
        return;
    const PooledString id = progress->level_id_curr();
    const core::LevelDescriptor& level = campaign->level(id);
    const std::uint32_t index = progress->level_action_index(id);
    // Past the last action: with no level left to offer the campaign is finished, otherwise only
    // the level; an unset callback is skipped.
    if (index >= level.actions().size()) {
        const Callback& finished = progress->levels_to_offer().empty() ? m_on_campaign_finished : m_on_level_finished;
        if (finished)
            finished();
        return;
    }
    // Marked started before dispatch; finish_action_ marks it done later, through the host's
    // callbacks.
    progress->on_action_started(id, index);
    const core::LevelActionDescriptor& action = level.actions()[index];
    switch (action.kind()) {
    case core::LevelActionKind::dialog: {
        if (core::skip_dialogs()) {
            // Skipping completes the action at once and recurses into run_next_action, so a run of
            // dialogs finishes within this call.
            finish_action_(true);
            return;
        }
        const auto& data = action_data<core::LevelActionData_Dialog>(action);
        run_dialog_(data.id, data.background_level);
        return;
    }
    case core::LevelActionKind::scenario_action: {
        const auto& data = action_data<core::LevelActionData_ScenarioAction>(action);
        run_scenario_action_(data.id, data.image);
        return;
    }
    case core::LevelActionKind::mini_game: {
        const auto& data = action_data<core::LevelActionData_MiniGame>(action);
        run_mini_game_(data.mini_game_type, data.id);
        return;
    }
    case core::LevelActionKind::game:
        // on_level_complete_ and on_level_failed_ only record the outcome; continuing calls
        // finish_action_(false), which runs the next action without calling on_action_done itself.
        run_game_(id, action_data<core::LevelActionData_Game>(action).fname);
        return;
    case core::LevelActionKind::comics: {
        const auto& data = action_data<core::LevelActionData_Comics>(action);
        run_comics_(data.images_folder, data.fragments_skin_path);
        return;
    }
    }
}

void CampaignManager::run_dialog_(const std::string& id, const std::string& background_level)
{
    std::shared_ptr<quests::QuestDialogHolder> sub_quest = campaign_sub_quest(id);
    if (!sub_quest) {
        finish_action_(true);
        return;
    }
    const bool background = !background_level.empty();
    // A background level shows a game screen behind the dialog, which on_dialog_closed_(true) pops
    // when the dialog closes.
    if (background)
        m_host.show_game_screen(std::make_shared<gui::LevelInfo>(background_level), true, {});
    m_host.show_quest_dialog(
        std::move(sub_quest), quests::base_quests_events(),
        [this](const std::string& answer_key) { on_answer_(answer_key); },
        [this, background] { on_dialog_closed_(background); });
}

void CampaignManager::run_scenario_action_(const std::string& id, const std::string& image)
{
    std::shared_ptr<quests::QuestDialogHolder> sub_quest = campaign_sub_quest(id);
    if (!sub_quest) {
        finish_action_(true);
        return;
    }
    m_host.show_scenario_action(std::move(sub_quest), quests::base_quests_events(), image,
                                [this] { on_dialog_closed_(false); });
}

void CampaignManager::run_mini_game_(const std::string& type, const std::string& id)
{
    // Finishing the mini game completes the action; leaving closes the level without popping a
    // screen.
    m_host.show_mini_game(type, id, [this] { finish_action_(true); }, [this] { on_leave_(false); });
}

void CampaignManager::run_game_(const PooledString& level_id, const std::string& fname)
{
    CampaignManagerHost::GameScreenCallbacks callbacks;
    callbacks.on_level_complete = [this] { on_level_complete_(); };
    callbacks.on_level_continue = [this] { finish_action_(false); };
    callbacks.on_level_failed = [this] { on_level_failed_(); };
    // Leaving a game pops the game screen before the leave callback.
    callbacks.on_leave_level = [this] { on_leave_(true); };
    m_host.show_game_screen(std::make_shared<gui::LevelInfo>(level_id, fname), false, std::move(callbacks));
}

void CampaignManager::run_comics_(const std::string& images_folder, const std::string& fragments_skin_path)
{
    m_host.show_comics(images_folder, fragments_skin_path, [this] { finish_action_(true); });
}

void CampaignManager::finish_action_(bool done)
{
    core::CampaignProgressBase* progress = this->progress();
    if (progress == nullptr)
        return;
    const PooledString id = progress->level_id_curr();
    // The level's save is removed each time an action ends, whether or not it is marked done.
    m_host.session().remove_level_save(id);
    if (done)
        progress->on_action_done(id, progress->level_action_index(id));
    run_next_action();
}

void CampaignManager::on_dialog_closed_(bool pop)
{
    if (pop)
        m_host.pop_screen();
    finish_action_(true);
}

void CampaignManager::on_level_complete_()
{
    end_scene_(&core::CampaignProgressBase::on_action_done);
}

void CampaignManager::on_level_failed_()
{
    end_scene_(&core::CampaignProgressBase::on_action_failed);
}

void CampaignManager::end_scene_(SceneOutcome outcome)
{
    core::CampaignProgressBase* progress = this->progress();
    if (progress == nullptr)
        return;
    const PooledString id = progress->level_id_curr();
    (progress->*outcome)(id, progress->level_action_index(id));
    // No next action is run here; that waits for the continue callback.
    m_host.session().remove_level_save(id);
}

void CampaignManager::on_leave_(bool pop)
{
    core::CampaignProgressBase* progress = this->progress();
    if (progress == nullptr)
        return;
    // The current level is closed before the optional pop and the leave callback.
    progress->close_level(progress->level_id_curr());
    if (pop)
        m_host.pop_screen();
    if (m_on_leave)
        m_on_leave();
}

void CampaignManager::on_answer_(const std::string& answer_key)
{
    const std::shared_ptr<core::CampaignPlayer> player = this->player();
    if (!player)
        return;
    player->add_dialog_answer(answer_key);
    if (m_on_answer)
        m_on_answer();
}

void CampaignManager::on_campaign_complete_()
{
    core::CampaignProgressBase* progress = this->progress();
    if (progress == nullptr)
        return;
    // The progress score is wrapped as a result entry under the current profile's name.
    const auto result = std::make_shared<core::GameScoreResult>(progress->score(2));
    m_host.session().add_best_result(core::ResultEntry(m_host.session().current_profile()->name(), result));
}

namespace detail {
void forget_campaign_quests_for_tests()
{
    // Resets the shared state, so the next manager loads the dialogs file and looks up "q" again.
    campaign_quests() = CampaignQuests{};
}
} // namespace detail

} // namespace velko::game
