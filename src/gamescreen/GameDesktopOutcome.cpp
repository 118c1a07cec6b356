// The end of a level's mission: a won level is scored, its result recorded and the level-complete
// dialog opened once every effect has finished; a failed one rolls the player back to the level's
// start and opens the mission-failed dialog. Both run once per level although the check comes every
// step. Also the way on after the level-complete dialog, and the restart of a level.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "base/Error.h"
#include "base/Log.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelResult.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/ResultsManager.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/GameDesktopImpl.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/ScalingGameScreenCreator.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

Logger s_log_info("game.outcome", Logger::info_flag);

const std::string kRowsKey = "menu/LevelCompleteScreen/table_bonuses/";

std::u16string row_title(const std::string& name)
{
    const fenwix::Skin* skin = fenwix::skin();
    const std::string key = kRowsKey + name;
    return skin != nullptr ? skin->text(key) : std::u16string(key.begin(), key.end());
}

core::CampaignPlayer* current_player(const core::Session& session)
{
    const std::shared_ptr<core::Profile> profile = session.current_profile();
    return profile ? profile->property<core::CampaignPlayer>().get() : nullptr;
}

// The transition out of a won level: not in the differences mode, and only with its background in
// the common skin and a screen to show it.
bool use_scaling_transition(logic::PlayMode mode)
{
    const fenwix::Skin* common = fenwix::common_skin();
    return mode != logic::PlayMode::search_differences && common != nullptr &&
           common->value_exist_at("menu/ScalingGameScreen", "background_fname") && has_scaling_game_screen_creator();
}

} // namespace

void GameDesktop::Impl_::check_mission(std::int32_t state)
{
    core::CampaignPlayer* player = current_player(session);
    if (state == logic::Mission::state_completed)
        on_level_won(player);
    else if (state == logic::Mission::state_failed)
        on_level_failed(player);
}

void GameDesktop::Impl_::on_level_won(core::CampaignPlayer* player)
{
    if (!profiles_saved) {
        if (on_level_complete)
            on_level_complete();
        session.profiles().save();
        profiles_saved = true;
    }
    // The dialog waits for the flying coins, the stars and the texts.
    if (level_complete_shown || !effects_finished())
        return;
    level_complete_shown = true;

    // Without a player nothing is scored or recorded; the dialog still lets the level go on.
    core::CampaignProgressBase* progress = player != nullptr ? player->progress().get() : nullptr;
    if (player == nullptr)
        expect_failed("player");
    else if (progress == nullptr)
        expect_failed("progress");
    if (player != nullptr && player->game_mode() == 0) {
        player->set_last_level_won(true);
        player->set_last_level_mark(core::LevelMark(game.lives(), game.second_mark_value()));
    }
    const std::int32_t previous_score = progress != nullptr ? progress->score(0) : 0;

    LevelCompleteScreen::BonusRows rows;
    const std::int32_t level_score = game.level_marking().prize();
    rows.push_back({row_title("level_complete"), level_score});
    if (progress != nullptr)
        progress->inc_score(level_score, logic::ScoreEvent::level_complete);

    logic::GamePacketSender& sender = session.packet_sender();
    const auto good_clicks = std::make_shared<logic::GameActionData_BonusGoodClicks>();
    sender.send(logic::GameAction(logic::action_bonus_good_clicks_query, good_clicks));
    if (good_clicks->prize != 0) {
        rows.push_back({row_title("BonusGoodClicks"), good_clicks->prize});
        if (progress != nullptr)
            progress->inc_score(good_clicks->prize, logic::ScoreEvent::good_clicks_bonus);
    }
    const auto without_tips = std::make_shared<logic::GameActionData_BonusWithoutTips>();
    sender.send(logic::GameAction(logic::action_bonus_without_tips_query, without_tips));
    if (without_tips->prize != 0) {
        rows.push_back({row_title("BonusWithoutTips"), without_tips->prize});
        if (progress != nullptr)
            progress->inc_score(without_tips->prize, logic::ScoreEvent::without_tips_bonus);
    }

    auto screen = std::make_shared<LevelCompleteScreen>(&screen_system, level_info.level_id(),
                                                        [this] { on_level_complete_continue(); });
    screen->set_desktop(&control);
    screen->set_bonus_rows(rows);
    screen->set_level_score(previous_score);
    if (progress != nullptr) {
        const std::int32_t total = progress->score(0);
        const auto result = std::make_shared<core::ScoreLevelResult>(
            PooledString(session.current_profile()->name()), level_info.level_id(), total);
        core::ResultsManager& results = session.results_manager();
        results.add_result(result);
        screen->set_total_score(total, results.rank_of(result) + 1);
    }
    controller.push_modal_screen(screen);

    play_random_sound_variant("data//sound//game//game_level_complete");
    if (GameApp* app = screen_system.app())
        app->stop_music();
}

void GameDesktop::Impl_::on_level_failed(core::CampaignPlayer* player)
{
    // A ghost hunt runs to its end first.
    if (!normal_cursor || mission_failed_handled)
        return;
    level_counter = saved_level_counter;
    prize_index = 0;
    if (player != nullptr) {
        player->set_last_level_won(false);
        player->save_slot(player->game_mode()).clear();
    } else {
        expect_failed("player");
    }
    if (on_mission_failed)
        on_mission_failed();
    mission_failed_handled = true;
    session.profiles().save();
    // Back to the player's data and results of the level's start.
    if (player != nullptr)
        restore_restart_point(level_info.level_id());
}

bool GameDesktop::Impl_::effects_finished()
{
    const auto finished = std::make_shared<logic::GameActionData_Bool>(true);
    session.packet_sender().send(logic::GameAction(logic::action_effects_finished_query, finished));
    return finished->value;
}

void GameDesktop::Impl_::on_level_complete_continue()
{
    // The level-complete dialog, then the game screen; both pops wait for the next step.
    screen_system.pop_screen();
    Callback on_continue = on_level_continue;
    if (!on_continue) {
        on_continue = [] { s_log_info << "No level-continue callback is installed; none runs" << std::endl; };
    }
    if (use_scaling_transition(game.play_params().play_mode())) {
        if (std::shared_ptr<fenwix::BasicScreen> scaling =
                create_scaling_game_screen(&screen_system, control, on_continue)) {
            screen_system.pop_screen();
            controller.push_screen(scaling);
            return;
        }
    }
    screen_system.pop_screen();
    on_continue();
}

void GameDesktop::Impl_::restart_level()
{
    game.reset_state();
    may_save = false;
    restore_restart_point(level_info.level_id());
    prepare_game();
    interface.reset();
}

} // namespace velko::game::gui
