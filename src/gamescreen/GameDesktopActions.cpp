// The game desktop's answers to game actions: every action goes first to the subscribers of its type
// through the session's packet sender, then the desktop reacts to its own set of types with sounds,
// score and tip changes, fouls, dialogs and play statistics. Also the tip display, which flashes the
// objects and scrolls towards those outside the view.
#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/FoulsParams.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "gamescreen/AnimationRenderer.h"
#include "gamescreen/EffectSpawners.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/GameDesktopImpl.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/TextRenderer.h"
#include "gamescreen/PurseRenderer.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TextRenderer.h"
#include "gamescreen/TutorLessons.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "logic/game/SkinServices.h"
#include "logic/hit/Shape.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "platform/CrtRandom.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

Logger s_log_error("game.actions", Logger::error_flag);

// Width the tip's scrolling takes for the view (1024 unless configured): an object whose visible
// box starts beyond it lies off the right edge.
fenwix::ConfigValueReadOnly<int> s_screen_width("screen/@lx", 1024);

// Each sound name below is joined to this folder prefix; the bonus task's two sounds give their
// own full paths instead.
constexpr const char* kSounds = "data//sound//game//";

void play(const std::string& name)
{
    fenwix::play_sound(name, false);
}

} // namespace

// The action is moved into a local that lives for the whole reaction; a null action only marks the
// frame as changed and reaches neither the subscribers nor the reactions.
void GameDesktop::on_game_action(std::shared_ptr<logic::GameAction> action)
{
    const std::shared_ptr<logic::GameAction> held = std::move(action);
    // What an action changes (even in a paused game) is drawn.
    m_impl->frame_changed();
    if (held)
        m_impl->on_game_action(held);
}

void GameDesktop::show_tip(const std::vector<logic::MaterialObj*>& objs)
{
    m_impl->show_tip(objs);
}

// The action is sent to its subscribers before the switch, so the reaction below sees the data as
// they left it; types not listed are only sent.
void GameDesktop::Impl_::on_game_action(const std::shared_ptr<logic::GameAction>& action)
{
    logic::GamePacketSender& sender = session.packet_sender();
    sender.send(*action);
    switch (action->type()) {
    case logic::action_store_play_time:
        update_play_statistics();
        break;
    case logic::action_lose_life_pending:
        show_lose_life_screen();
        break;
    case logic::action_reserved:
        raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
    case logic::action_animation:
        // Each data-carrying case checks the data it expects: when it is missing, the action has
        // still been sent but gets no reaction.
        if (const auto data = action->data<logic::GameActionAnimation>())
            add_animation_renderer(*data);
        break;
    case logic::action_light_source_change:
        // The light source's object is locked here, so a vanished object reaches the lighting as
        // null; the sound plays even without data.
        if (const auto data = action->data<logic::GameActionLightSourceChange>())
            lighting.add_light_source(data->obj.lock());
        play(std::string(kSounds) + "light_source_changed");
        break;
    case logic::action_level_objs_created:
        // The lighting reads the game's objects only once the level reports them all created.
        lighting.on_init_game_objs();
        break;
    case logic::action_foul:
        on_foul();
        break;
    case logic::action_take_obj:
        // A take needs both the data and its object; otherwise the failure is logged, and neither
        // the effect, the sound nor the tip progress follows.
        if (const auto data = action->data<logic::GameActionTakeObj>(); data && data->obj != nullptr)
            on_take_obj(*data->obj, data->to_inventory);
        else
            expect_failed("data.obj");
        break;
    case logic::action_dyn_obj_unlock:
        if (const auto data = action->data<logic::GameActionDynObjUnlock>())
            on_dyn_obj_unlock(*data);
        break;
    case logic::action_dyn_obj_next_state:
        if (const auto data = action->data<logic::GameActionData_DynObj>())
            play_event_sound(data->obj);
        break;
    case logic::action_compound_obj_changed:
        play(std::string(kSounds) + "compound_obj_changed");
        break;
    case logic::action_bad_click:
        if (const auto data = action->data<logic::GameActionData_BadClick>())
            on_bad_click(*data);
        break;
    case logic::action_bonus_task_complete:
        if (const auto data = action->data<logic::GameActionData_BonusTaskComplete>())
            on_bonus_task_complete(data->score);
        break;
    case logic::action_bonus_task_failed:
        on_bonus_task_fail();
        break;
    case logic::action_confirm_take_request:
        confirm_take_obj();
        break;
    case logic::action_run_mini_game:
        if (const auto data = action->data<logic::GameActionRunMiniGame>())
            run_mini_game(*data);
        else
            expect_failed("data");
        break;
    case logic::action_get_packet_sender:
        // The request is answered with this same sender after it has been sent through it.
        logic::answer_packet_sender(*action, sender);
        break;
    default:
        break;
    }
}

// The logged-in player's progress; null without a player, and also null (reported through
// expect_failed) when the player has no progress.
core::CampaignProgressBase* GameDesktop::Impl_::player_progress()
{
    core::CampaignPlayer* player = control.player();
    if (player == nullptr)
        return nullptr;
    core::CampaignProgressBase* progress = player->progress().get();
    if (progress == nullptr)
        expect_failed("progress");
    return progress;
}

// Hands the current game mode's statistics the previous last_draw_time and then rebases them at
// the current level time; last_draw_time moves to now even when no player is logged in.
void GameDesktop::Impl_::update_play_statistics()
{
    const float now = game.level_time();
    if (core::CampaignPlayer* player = control.player()) {
        core::GameStatistics& statistics = player->mode_statistics(player->game_mode());
        statistics.accumulate_time(last_draw_time);
        statistics.set_time_base(now);
    }
    last_draw_time = now;
}

void GameDesktop::Impl_::show_lose_life_screen()
{
    LoseLifeScreen* screen = controller.lose_life_screen();
    ScreenSystem& system = screen_system;
    // The notice is kept by the controller and may outlive the desktop: it only leaves the stack.
    screen->set_notify([&system, screen] {
        // A notice that comes after another screen went over the lose-life screen pops nothing.
        if (system.top() == screen)
            system.pop_screen();
    });
    system.push_modal_screen(screen);
}

// The session's foul kind chooses the penalty: score, a hidden cursor or a ghost. The foul sound
// plays for every kind, even when the penalty could not be applied.
void GameDesktop::Impl_::on_foul()
{
    const core::FoulsParams& fouls = session.fouls_params();
    switch (fouls.type()) {
    case core::FoulsType::score:
        if (core::CampaignProgressBase* progress = player_progress()) {
            const std::int32_t score = progress->score(0);
            const logic::SkinServicesPtr skin = logic::common_skin();
            EXPECT(skin);
            const std::int32_t value = skin ? skin->int_value("menu/game/fouls", "value") : 0;
            // The deduction is capped at the current score, so the score stops at zero: with score
            // 3 and value 5 it loses 3. A foul that leaves the score at 0 fails the mission, even
            // when the score was already 0.
            progress->dec_score(std::min(value, score), logic::ScoreEvent::foul_penalty);
            if (progress->score(0) == 0 && game.mission())
                game.mission()->fail();
        }
        break;
    case core::FoulsType::cursor_hide: {
        const auto* params = dynamic_cast<const core::FoulCursorHideParams*>(fouls.params());
        if (params == nullptr) {
            expect_failed("dynamic_cast<const FoulCursorHideParams*>(session.foul().foul_params())");
            break;
        }
        const float duration = params->value();
        // The first foul hides the cursor until now plus the duration; a foul during a running
        // hide extends its end instead. With duration 3, a foul at 10 s hides until 13 s, and a
        // second one at 11 s pushes that to 16 s.
        if (cursor_hidden_until == kNoTime) {
            cursor_hidden_until = game.level_time() + duration;
            CursorManager& cursors = screen_system.cursor_manager();
            if (cursors.is_visible())
                cursors.hide();
        } else {
            cursor_hidden_until += duration;
        }
        break;
    }
    case core::FoulsType::ghosts:
        // A ghost foul spends one of the player's remaining fouls only while some are left; the
        // fouls are spent even when the interface has no ghost to give.
        if (core::CampaignProgressBase* progress = player_progress(); progress && progress->fouls_left(0) > 0) {
            progress->subtract_fouls_left(0, 1);
            if (std::shared_ptr<Ghost> ghost = interface.take_ghost())
                control.add_renderer(std::make_shared<GhostRenderer>(&control, std::move(ghost)));
        }
        break;
    default:
        break;
    }
    play(std::string(kSounds) + "foul");
}

void GameDesktop::Impl_::on_take_obj(logic::MaterialObj& obj, bool to_inventory)
{
    // An object shown by no renderer gets neither the take effect nor a prize.
    if (const std::shared_ptr<ObjRenderer> renderer = control.obj_renderer(&obj)) {
        const ObjDrawer& drawer = renderer->drawer();
        control.add_renderer(spawn_take_obj_effect(*renderer, &control, drawer.presentation_curr(), drawer.position(),
                                                   obj.position()));
        // A purse already flying claims the prize itself.
        if (const std::int32_t prize = send_score_prize(obj); prize > 0)
            control.add_renderer(std::make_shared<PurseRenderer>(&control, prize));
    }
    // The take sound plays whether or not a renderer showed the object.
    play(std::string(kSounds) + (to_inventory ? "take_obj_to_inventory" : "take_obj"));

    const std::string presentation = obj.presentation_name();
    const logic::ObjsDataManager& data = game.objs_data_manager();
    // Tip progress comes from the object's current presentation; an unknown presentation ends the
    // reaction after the sound, without tip progress.
    if (!data.presentation_exists(presentation)) {
        expect_failed("game.objs_data_manager().presentation_exists(data.obj->presentation_curr_name())");
        return;
    }
    game.add_tip_progress(data.presentation(presentation)->tip_progress);
}

// The prize is drawn from the campaign's score group at the object's placement index; without a
// campaign, or with an index outside the groups, there is none.
std::int32_t GameDesktop::Impl_::send_score_prize(const logic::MaterialObj& obj)
{
    const core::CampaignBase* campaign = session.campaign();
    if (campaign == nullptr)
        return 0;
    const std::vector<core::ScoreGroup>& groups = campaign->score_groups();
    const std::int32_t index = obj.placement().index;
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size())
        return 0;
    const core::ScoreGroup& group = groups[static_cast<std::size_t>(index)];
    std::int32_t prize = group.lower;
    // The upper bound itself is never drawn.
    if (group.lower != group.upper)
        prize = group.lower + platform::crt_rand() % (group.upper - group.lower);
    // A prize of zero or less is never claimed.
    if (prize <= 0)
        return 0;
    const auto claim = std::make_shared<logic::GameActionData_TakeObjScorePrize>(prize);
    session.packet_sender().send(logic::GameAction(logic::action_take_obj_score_prize, claim));
    // The claim's flag, as left after sending, decides the answer: when set, the prize goes back
    // to the caller for the purse; otherwise the answer is 0.
    return claim->flag ? prize : 0;
}

// The unlock is acknowledged only when a renderer shows the object. The open effect is handed the
// action's on_done; without a renderer, no effect, sound or acknowledgement follows.
void GameDesktop::Impl_::on_dyn_obj_unlock(logic::GameActionDynObjUnlock& data)
{
    const std::shared_ptr<ObjRenderer> renderer = control.obj_renderer(data.obj);
    if (!renderer || data.obj == nullptr)
        return;
    data.acknowledged = true;
    const ObjDrawer& drawer = renderer->drawer();
    control.add_renderer(spawn_open_obj_effect(&control, drawer.presentation_curr(), drawer.position(),
                                               data.obj->position(), data.on_done));
    play(std::string(kSounds) + "dyn_obj_unlock");
}

void GameDesktop::Impl_::add_animation_renderer(const logic::GameActionAnimation& data)
{
    control.add_renderer(
        std::make_shared<AnimationRenderer>(&control, data.animation, data.position, data.animation_time));
}

void GameDesktop::Impl_::play_event_sound(const std::weak_ptr<logic::DynamicObj>& weak)
{
    const std::shared_ptr<logic::DynamicObj> obj = weak.lock();
    if (!obj)
        return;
    const auto data = std::dynamic_pointer_cast<const logic::DynamicObjData>(obj->obj_data());
    if (!data || data->change_state_sound.empty())
        return;
    // The name becomes part of a path: one that would leave the data folder plays nothing.
    if (!logic::accept_image_name(data->change_state_sound)) {
        s_log_error << "The state sound \"" << data->change_state_sound << "\" of " << obj->name()
                    << " names a file outside the data folder; not played" << std::endl;
        return;
    }
    // At least one state is assumed, so the modulo never divides by zero.
    const auto states = static_cast<std::int32_t>(std::max<std::size_t>(obj->states().size(), 1));
    // The state just left: the last one when the object is back at its first.
    std::int32_t index = (obj->status().index - 1) % states;
    // The remainder is taken back into range. With 3 states and status index 0, (0 - 1) % 3 is -1,
    // which becomes 2, so "<sound>_2" plays; index 2 gives "<sound>_1".
    if (index < 0)
        index += states;
    play(std::string(kSounds) + data->change_state_sound + "_" + std::to_string(index));
}

void GameDesktop::Impl_::on_bad_click(logic::GameActionData_BadClick& data)
{
    play(std::string(kSounds) + "bad_click");
    // Until the bad-clicks lesson has been shown, no click reaches a foul.
    data.count = true;
    // Only a bad-clicks lesson with id 0 decides; when several match, the last one in the tutor's
    // list wins.
    for (const std::shared_ptr<TutorLesson>& lesson : tutor->lessons()) {
        if (lesson->id() != 0)
            continue;
        if (const auto* bad_clicks = dynamic_cast<const TutorLesson_BadClicks*>(lesson.get()))
            data.count = bad_clicks->may_count_bad_click();
    }
    // Only under ghost fouls is the bad-click count left standing.
    data.reset = session.fouls_params().type() != core::FoulsType::ghosts;
}

// The score is added only when the player has progress, but the pop-up and the success sound
// always come.
void GameDesktop::Impl_::on_bonus_task_complete(std::int32_t score)
{
    if (core::CampaignProgressBase* progress = player_progress())
        progress->inc_score(score, logic::ScoreEvent::bonus_task);
    const fenwix::IntRect sheet = interface.bonus_task_rect();
    control.add_renderer(
        spawn_pop_up_score(&control, score, {(sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2}));
    play("data/sound/game/BonusTask/success");
}

void GameDesktop::Impl_::on_bonus_task_fail()
{
    const fenwix::Skin* skin = fenwix::skin();
    const fenwix::Skin* common = fenwix::common_skin();
    const std::string key = "menu/game/interface/BonusTask/fail";
    // Without a skin, the key itself is shown as the text.
    std::vector<std::u16string> lines{skin != nullptr ? skin->text(key) : wide_string(key)};
    Zest::Font* font = common != nullptr ? common->find_font(key) : nullptr;
    const std::string colours = "menu/game/text_colors/bonus_task_fail";
    if (common == nullptr || !common->value_exist_at(colours, "color"))
        expect_failed("common_skin().value_exist(\"menu/game/text_colors/bonus_task_fail\", \"color\")");
    // Without the common skin the text is white; a common skin lacking the colour entry is
    // reported but still asked for it.
    const Zest::Color colour = common != nullptr ? common->color(colours) : Zest::Color(255, 255, 255);
    // Over the middle of the bonus task's sheet.
    const fenwix::IntRect sheet = interface.bonus_task_rect();
    // The halves are divided as integers before conversion, so the centre falls on whole pixels.
    const math::Vector2 centre{static_cast<float>((sheet.left + sheet.right) / 2),
                               static_cast<float>((sheet.top + sheet.bottom) / 2)};
    // Without a font the text could be neither measured nor drawn.
    if (font == nullptr)
        expect_failed("font");
    else
        renderers.push_back(std::make_shared<TextRenderer>(&control, std::move(lines), centre, font, colour));
    play("data/sound/game/BonusTask/fail");
}

void GameDesktop::Impl_::confirm_take_obj()
{
    // The confirmation screen gets the screen system and the game, and is pushed modally through
    // the controller.
    std::shared_ptr<fenwix::BasicScreen> screen = create_confirm_take_obj_screen(&screen_system, &game);
    controller.push_modal_screen(screen);
}

void GameDesktop::Impl_::run_mini_game(const logic::GameActionRunMiniGame& data)
{
    // The level may go before the mini-game's screen does.
    const std::weak_ptr<void> alive = life;
    MiniGameScreenCallbacks callbacks;
    // Completion and closing both report to the action's on_complete, with true and with false;
    // without on_complete neither callback is set.
    if (data.on_complete) {
        callbacks.on_complete = [done = data.on_complete] { done(true); };
        callbacks.on_close = [done = data.on_complete] { done(false); };
    }
    // Cancelling resumes the game only while the desktop's life token still exists, since the
    // callback reaches the game through this object.
    callbacks.on_cancel = [this, alive] {
        if (!alive.expired())
            game.resume();
    };
    std::shared_ptr<fenwix::BasicScreen> screen =
        create_minigame_screen(&screen_system, data.mini_game_type, data.mini_game_id, std::move(callbacks));
    // Without a screen nothing is pushed and the game keeps running.
    if (!screen) {
        s_log_error << "No mini-game host: the mini-game " << data.mini_game_type << " \"" << data.mini_game_id
                    << "\" is not shown" << std::endl;
        return;
    }
    controller.push_modal_screen(screen);
    // The game pauses only after the mini-game's screen is on the stack.
    game.pause();
}

void GameDesktop::Impl_::show_tip(const std::vector<logic::MaterialObj*>& objs)
{
    // Every renderer that shows an object flashes it, so one object may flash in several
    // renderers.
    for (const logic::MaterialObj* obj : objs) {
        for (const std::shared_ptr<BasicGameRenderer>& renderer : renderers) {
            if (renderer->get_obj().lock().get() != obj)
                continue;
            if (const auto shown = std::dynamic_pointer_cast<ObjRenderer>(renderer))
                shown->show_tip();
        }
    }
    // The tip sound plays once for the call, and only when some object was given.
    if (!objs.empty())
        play(std::string(kSounds) + "tip");

    const auto width = static_cast<float>(s_screen_width.value());
    // The scroll target starts at the view's two edges. Only an object wholly past an edge counts:
    // on the left the object with the smallest right edge, on the right the one with the largest
    // left edge.
    float left_left = 0.0f;
    float left_right = 0.0f;
    float right_left = width;
    float right_right = width;
    for (const logic::MaterialObj* obj : objs) {
        if (obj == nullptr || !obj->shape())
            continue;
        // What the player sees of the object: its picture's transparent margins may reach into the
        // view while every pixel of it lies outside, and then the view must still come to it.
        const logic::BoxF box = obj->shape()->visible_box();
        if (box.right < left_right) {
            left_left = box.left;
            left_right = box.right;
        } else if (box.left > right_left) {
            right_left = box.left;
            right_right = box.right;
        }
    }
    // a and b are how far the outermost object on each side lies beyond the edge; the view scrolls
    // towards the larger. Equal values, as when nothing lies outside (both 0), start no scroll.
    const float a = -left_right;
    const float b = right_left - width;
    if (a > b)
        control.start_auto_scroll(left_left);
    else if (a < b)
        control.start_auto_scroll(right_right - width);
}

} // namespace velko::game::gui
