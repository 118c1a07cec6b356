/*
 * Drives a game level on the screen: GameDesktop is a control that passes nearly every call to its
 * Impl_ record, which owns the game, the interface, the renderers, the cursor state and the
 * helpers. Each fixed step runs calculate, which advances game time and scrolling only while the
 * game is not paused. It then picks the cursor, refreshes the light hint tooltip and updates
 * ambient sounds and the fairy spawner, paused or not. prepare_game clears the renderers, restores
 * a saved level or starts a fresh one and fills default results; for a level with an id, it also
 * disables the desktop behind a loading screen whose completion enables it again. Teardown clears
 * the renderers before anything else, because renderers reach back into the desktop as they go.
 */
#include "gamescreen/GameDesktop.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/XmlTree.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/FoulsParams.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/LevelResult.h"
#include "campaign/Profile.h"
#include "campaign/ResultsManager.h"
#include "campaign/Session.h"
#include "fenwix/AnimationData.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Tooltip.h"
#include "gamescreen/DeveloperExports.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/GameDesktopImpl.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "logic/hit/ObjsHashRanger.h"
#include "logic/objects/DynamicObj.h"
#include "logic/hit/Shape.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelLoadingScreen.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// These are the defaults used when the config store has no value. camera_speed is multiplied by dt
// each step to give the scroll step.
fenwix::ConfigValueReadOnly<float> s_camera_speed("game/@camera_speed", 100.0f);
fenwix::ConfigValueReadOnly<unsigned int> s_scrolling_zone_width("game/@scrolling_zone_width", 200u);
fenwix::ConfigValueReadOnly<float> s_ghost_kick_time("game/@ghost_kick_time", 0.5f);
fenwix::ConfigValueReadOnly<float> s_error_for_foul("bad_clicks/@error_for_foul", 5.0f);
fenwix::ConfigValueReadOnly<bool> s_cheating("debug/@cheating", false);
fenwix::ConfigValueReadOnly<bool> s_create_task_list_contours("debug/@create_task_list_contours", false);

// 128 by 128 with the junction at the centre, returned for any presentation that cannot be
// measured.
const logic::ImageParams kDefaultImageParams{128.0f, 128.0f, 0.5f, 0.5f};

// Zero counts as positive: both 0.0 and -0.0 give 1.
float sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

} // namespace

// Reads the darkening picture from the level's own XML, found at its path plus ".xml". Returns an
// empty string when the file does not load, has no darkening file name, or names a picture that
// accept_image_name rejects; otherwise the name gets the GUI images folder in front.
std::string level_darkening_file(const LevelInfo& level)
{
    XmlTree tree;
    if (!tree.load((level.path() + ".xml").c_str()) || !tree.exists("level/darkening/@file_name"))
        return {};
    const std::string name = tree.value_string("level/darkening/@file_name");
    if (!logic::accept_image_name(name))
        return {};
    return "data/gui/images/" + name;
}

// ---- The record ---------------------------------------------------------------------------------

GameDesktop::Impl_::Impl_(GameDesktop& control, ScreenSystem& system, SessionControllerBase& controller,
                          const std::shared_ptr<LevelInfo>& level)
    : control(control), screen_system(system), controller(controller), session(controller.session()),
      interface(control, controller.session()), creator(control), lighting(control), mirror_pointer(control),
      level_info(level ? *level : LevelInfo()), ambient_sounds(game), fairy_spawner(control)
{
    // The images cache is pointed at the session's object data here, before the level or any
    // renderer exists.
    images_cache.set_objs_data_reader(&session.objs_data_manager());
    if (level)
        lighting.set_darkening(level_darkening_file(*level));
    // The editor exists only with debug/@cheating on. It starts hidden, and its dialog library is
    // bound to it.
    if (s_cheating.value())
        editor = std::make_unique<EditorInterface>(control);
    if (editor) {
        editor->hide();
        editor_dialog_library.set_host(editor.get());
        editor_dialog_library.init(editor->callbacks());
    }
    tutor = std::make_unique<Tutor>(controller, control);
}

GameDesktop::Impl_::~Impl_()
{
    // The renderers go first, while everything they use on their way out is still there.
    clear_renderers();
    // A running campaign level is saved, if allowed, before finish_level resets the game and
    // clears may_save, so the save sees the level as it stands.
    if (is_campaign_level())
        save_running_level_if_allowed();
    finish_level();
    editor.reset();
}

// Swaps the list out before clearing it, so that a renderer which adds renderers while being
// destroyed puts them into the fresh list. The loop repeats until a pass leaves nothing behind.
// The ghosts list holds only weak pointers and is emptied afterwards.
void GameDesktop::Impl_::clear_renderers()
{
    while (!renderers.empty()) {
        RendererList leaving;
        leaving.swap(renderers);
        leaving.clear();
    }
    ghosts.clear();
}

void GameDesktop::Impl_::finish_level()
{
    game.reset_state();
    // Saving stays forbidden until prepare_game sets may_save again.
    may_save = false;
}

// ---- The fixed step -----------------------------------------------------------------------------

void GameDesktop::Impl_::calculate()
{
    ProfileScope scope("GameDesktop::Impl_::calculate()");
    if (game.is_paused()) {
        // While paused, held scroll keys are dropped so that scrolling does not carry on from them
        // after the pause. Game time does not advance here.
        scroll_left_key = false;
        scroll_right_key = false;
        // Play time that a screen over the paused game adds (a mini-game) moves the clock only
        // when its text changes.
        interface.follow_clock(static_cast<float>(screen_system.time_ms()) * 0.001f);
    } else {
        frame_changed();
        // time_ms is used as the step length in milliseconds. For example, 16 ms gives dt 0.016
        // and, at the default camera speed of 100, a scroll step of 1.6.
        const float dt = static_cast<float>(screen_system.time_ms()) * 0.001f;
        game.update(dt);
        scroll(dt);
        const std::shared_ptr<logic::Mission>& mission = game.mission();
        // Play time counts only for a level with an id whose mission exists and is playing.
        if (has_level_id() && mission && mission->state() == logic::Mission::state_playing)
            add_play_time(dt);
        // The tutor runs while the mission plays or before one exists, and only in editor mode 0.
        if (has_level_id() && (!mission || mission->state() == logic::Mission::state_playing) &&
            game.editor_mode() == 0)
            tutor->update();
        if (has_level_id() && mission && mission->state() != logic::Mission::state_playing) {
            ProfileScope mission_scope("check mission");
            // The check may end the level and let go of the mission: it holds its own state.
            check_mission(mission->state());
        }
    }
    {
        // From here on everything runs whether the game is paused or not; a pause stops game time,
        // which the fairy spawner waits on.
        ProfileScope cursor_scope("cursor");
        choose_cursor();
    }
    update_hint();
    ambient_sounds.update();
    fairy_spawner.update();
}

void GameDesktop::Impl_::scroll(float dt)
{
    const float step = s_camera_speed.value() * dt;
    // An auto-scroll takes over from the mouse and the keys until its rest is used up. With step
    // 1.6 and rest -5, it scrolls -1.6 three times (leaving -0.2), then scrolls the last -0.2 and
    // stops.
    if (auto_scroll) {
        if (std::fabs(auto_scroll_rest) < step) {
            game.scroll(auto_scroll_rest);
            auto_scroll_rest = 0.0f;
            auto_scroll = false;
        } else {
            const float amount = sign(auto_scroll_rest) * step;
            game.scroll(amount);
            auto_scroll_rest -= amount;
        }
        return;
    }
    const math::Point2<std::int32_t> mouse = control.mouse_position();
    const fenwix::IntRect view = control.view_rect();
    const auto zone = static_cast<std::int32_t>(s_scrolling_zone_width.value());
    // Edge scrolling by mouse needs the pointer inside the view, which leaves out the panel; the
    // keys scroll wherever the mouse is. With a view from 0 to 1024 and the default zone of 200, x
    // below 200 scrolls left and x from 824 up scrolls right. Both can apply in one step and
    // cancel out.
    const bool in_view = view.contains(mouse.x, mouse.y);
    if (scroll_left_key || (in_view && mouse.x < view.left + zone))
        game.scroll(-step);
    if (scroll_right_key || (in_view && mouse.x >= view.right - zone))
        game.scroll(step);
}

void GameDesktop::Impl_::add_play_time(float dt)
{
    core::CampaignPlayer* player = control.player();
    // Without a player there is nothing to count; player() has already reported it.
    if (player == nullptr)
        return;
    core::CampaignProgressBase* progress = player->progress().get();
    if (progress == nullptr) {
        expect_failed("progress");
        return;
    }
    progress->add_play_time(dt);
    // The progress counts the time of its current level itself; a level played while another is
    // current gets it here, so that no level counts a step twice.
    if (progress->level_id_curr() != level_info.level_id())
        progress->level_record(level_info.level_id()).level_time += dt;
}

void GameDesktop::Impl_::choose_cursor()
{
    // A paused game, or a screen over the desktop, gets back the cursor that was there before the
    // game took it.
    if (game.is_paused() || !control.is_on_top_screen()) {
        give_cursor_back();
        return;
    }
    // normal_cursor is the game's own cursor mode. Otherwise the ghost mode shows the inside
    // cursor for ghost_kick_time (0.5) after a kick, the outside cursor while any ghost is alive,
    // and gives the cursor back when none is.
    if (normal_cursor) {
        const std::int32_t kind = game.cursor_kind();
        if (kind == kCursorNone)
            give_cursor_back();
        else
            set_cursor_kind(kind);
    } else if (game.level_time() <= last_ghost_kick + s_ghost_kick_time.value()) {
        set_cursor_kind(kCursorGhostInside);
    } else if (std::any_of(ghosts.begin(), ghosts.end(), [](const std::weak_ptr<GhostRenderer>& ghost) {
                   const std::shared_ptr<GhostRenderer> live = ghost.lock();
                   return live && live->is_alive();
               })) {
        set_cursor_kind(kCursorGhostOutside);
    } else {
        give_cursor_back();
    }
    if (session.fouls_params().type() == core::FoulsType::cursor_hide) {
        // With the cursor_hide foul type, the cursor fades as click errors build up. An error of 2
        // out of 5 leaves 0.6, which is alpha 153; from 5 on, the alpha is 0.
        const float left = 1.0f - game.click_error() / s_error_for_foul.value();
        const auto alpha = static_cast<int>(std::trunc(left * 255.0f));
        screen_system.cursor_manager().set_alpha(alpha < 0 ? 0 : alpha);
    }
}

void GameDesktop::Impl_::set_cursor_kind(std::int32_t kind)
{
    // The screen's cursor is saved only on the first override, so several kinds in a row still
    // keep the cursor from before the game, and give_cursor_back restores it once.
    if (!cursor_overridden) {
        saved_cursor = screen_system.cursor();
        cursor_overridden = true;
    }
    screen_system.cursor_manager().set_kind(kind);
}

void GameDesktop::Impl_::give_cursor_back()
{
    if (!cursor_overridden)
        return;
    screen_system.cursor_manager().set_kind(kind_of_framework_cursor(saved_cursor));
    cursor_overridden = false;
}

void GameDesktop::Impl_::update_hint()
{
    // Under another screen (a lesson's bubble, a dialog) the mouse is not over the scene.
    if (!control.is_on_top_screen()) {
        if (hint_tooltip) {
            hint_tooltip->detach();
            hint_tooltip.reset();
        }
        return;
    }
    const math::Point2<std::int32_t> mouse = control.mouse_position();
    const std::shared_ptr<logic::MaterialObj> obj = game.hash_ranger().top_obj_at(game, control.mouse_point()).lock();
    if (!obj)
        return;
    const std::string presentation = obj->presentation_name();
    const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
    std::string key;
    // The main light presentation asks for lights.item while the player lacks it. The lit
    // presentation, while its object is unlit, asks for lights.lighter_name. An empty presentation
    // matches neither.
    if (!presentation.empty() && presentation == lights.main_presentation && !game.keys_holder().has_key(lights.item))
        key = "menu/tips/need_candle";
    else if (!presentation.empty() && presentation == lights.lit_presentation && !obj->light_on() &&
             !game.keys_holder().has_key(lights.lighter_name))
        key = "menu/tips/need_match";

    if (key.empty()) {
        if (hint_tooltip) {
            hint_tooltip->detach();
            hint_tooltip.reset();
        }
        return;
    }
    const std::u16string text = fenwix::existing_skin().text(key);
    // The tooltip is rebuilt only when its text changes; otherwise the same tooltip just follows
    // the mouse.
    if (!hint_tooltip || hint_tooltip->text() != text) {
        if (hint_tooltip)
            hint_tooltip->detach();
        hint_tooltip = std::make_shared<fenwix::TextTooltip>("menu/tutor/tooltip", text);
        control.add_child(hint_tooltip.get());
    }
    place_tooltip(*hint_tooltip, mouse.x, mouse.y, hint_tooltip->dimensions().width);
}

// ---- The level ----------------------------------------------------------------------------------

void GameDesktop::Impl_::prepare_game()
{
    ProfileScope scope("GameDesktop::Impl_::prepare_game()");
    // Old renderers go first and the per-level flags are reset, so nothing of an earlier level on
    // this desktop carries over.
    clear_renderers();
    normal_cursor = true;
    level_complete_shown = false;
    mission_failed_handled = false;
    profiles_saved = false;

    session.objs_data_manager().read_only_level_objs(level_info.path());
    const PooledString& level_id = level_info.level_id();
    // A stored save of this level wins over a fresh start. If it fails to load, the state is reset
    // again and the level starts as new, with a restart point.
    if (!level_id.empty() && session.level_save_exists(level_id)) {
        game.reset_state();
        const bool restored = load_saved_level();
        // Whether it read or not: a save is taken back only once.
        session.remove_level_save(level_id);
        if (!restored) {
            game.reset_state();
            save_restart_point(level_id);
            creator.start_game();
        }
    } else {
        // A level without an id takes its restart point under the empty id.
        save_restart_point(level_id);
        creator.start_game();
    }
    // The game points at the player's progress of now.
    replaced_progress.reset();
    add_default_results();

    // is_still compares this time against the game time to tell that nothing was drawn since.
    last_draw_time = game.level_time();
    may_save = true;
    prize_index = 0;
    saved_level_counter = level_counter;

    // A level without an id skips the loading screen and completes at once. A level with an id
    // keeps the desktop disabled and the buttons hidden until the loading screen calls back.
    if (!has_level_id()) {
        on_level_loading_complete();
    } else {
        control.disable();
        interface.hide_buttons();
        auto loading = std::make_shared<LevelLoadingScreen>(&screen_system, renderers);
        // The callback holds only a weak pointer to life, so a loading screen that outlives this
        // record does not call into it.
        loading->set_on_complete([this, alive = std::weak_ptr<int>(life)] {
            if (!alive.expired())
                on_level_loading_complete();
        });
        controller.push_modal_screen(loading);
    }
    // The developer export of task list contours happens only in the by-image play mode, with the
    // debug setting on.
    if (s_create_task_list_contours.value() && game.play_params().play_mode() == logic::PlayMode::by_image)
        export_contours(game.level_marking(), interface, session.objs_data_manager());
}

void GameDesktop::Impl_::add_default_results()
{
    core::ResultsManager& results = session.results_manager();
    const PooledString& level_id = level_info.level_id();
    // Results that already exist, as level_results(level_id, 1) reports them, leave the table
    // alone.
    if (!results.level_results(level_id, 1).empty())
        return;
    const fenwix::Skin* skin = fenwix::skin();
    const logic::LevelMarking& marking = game.level_marking();
    // In unsigned arithmetic, so that a table running past the int32 range wraps as the game's did.
    auto score = static_cast<std::uint32_t>(marking.result_default());
    const auto delta = static_cast<std::uint32_t>(marking.result_default_delta());
    // Ten default players are added, each one delta above the last. A default of 1000 with delta
    // 500 gives 1000, 1500 and so on up to 5500 for players 1 to 10. Without a skin, each name is
    // the key itself.
    for (int i = 1; i <= 10; ++i, score += delta) {
        const std::string key = "menu/best-results/default/player" + std::to_string(i);
        const std::string name = skin != nullptr ? narrow_string(skin->text(key)) : key;
        results.add_result(std::make_shared<core::ScoreLevelResult>(PooledString(name), level_id,
                                                                    static_cast<std::int32_t>(score)));
    }
}

void GameDesktop::Impl_::on_level_loading_complete()
{
    ProfileScope scope("GameDesktop::Impl_::on_level_loading_complete()");
    // Enables the desktop that prepare_game disabled; only a level with an id plays the start
    // sound.
    control.set_enabled(true);
    if (!has_level_id())
        interface.hide_buttons();
    else
        fenwix::play_sound("data//sound//game//start_level", false);
    ProfileScope sounds_scope("GameDesktop::Impl_::on_level_loading_complete()::level_sounds_player.init");
    // Ambient sounds read the level marking's file name with ".xml" appended.
    ambient_sounds.init(game.level_marking().fname() + ".xml");
}

// ---- GameDesktop --------------------------------------------------------------------------------

GameDesktop::GameDesktop(fenwix::Control* parent, ScreenSystem& system, SessionControllerBase& controller,
                         const std::shared_ptr<LevelInfo>& level)
    : fenwix::Control(parent, "")
{
    m_impl = std::make_unique<Impl_>(*this, system, controller, level);
}

GameDesktop::~GameDesktop()
{
    // The alpha goes back to full, since the cursor_hide foul may have faded the cursor.
    m_impl->screen_system.cursor_manager().set_alpha(255);
    // Renderers reach the desktop on their way out (a coin commits its score): they go while it stands.
    m_impl->clear_renderers();
    m_impl.reset();
}

void GameDesktop::calculate()
{
    m_impl->frame_current = false;
    // A disabled desktop, as under the loading screen, does not advance, but the hidden-cursor
    // deadline below is still checked.
    if (is_enabled())
        m_impl->calculate();
    // Once game time reaches cursor_hidden_until, the deadline is cleared to kNoTime and a hidden
    // cursor is shown again.
    if (m_impl->game.level_time() >= m_impl->cursor_hidden_until) {
        m_impl->cursor_hidden_until = kNoTime;
        CursorManager& cursors = m_impl->screen_system.cursor_manager();
        if (!cursors.is_visible())
            cursors.show();
    }
}

void GameDesktop::prepare_game()
{
    // Each entry point that changes the level marks the frame as changed before doing its work.
    m_impl->frame_changed();
    m_impl->prepare_game();
}

void GameDesktop::finish_level()
{
    m_impl->frame_changed();
    m_impl->finish_level();
}

bool GameDesktop::save_running_level()
{
    return m_impl->save_running_level_if_allowed();
}

void GameDesktop::restart_level()
{
    m_impl->frame_changed();
    m_impl->restart_level();
}

void GameDesktop::set_on_break(Callback callback)
{
    // The interface gets its own copy of the callback before this one is moved into the record.
    m_impl->interface.set_on_break(callback);
    m_impl->on_break = std::move(callback);
}

void GameDesktop::set_on_pause(Callback callback)
{
    m_impl->on_pause = std::move(callback);
}

void GameDesktop::set_on_mission_failed(Callback callback)
{
    m_impl->on_mission_failed = std::move(callback);
}

void GameDesktop::set_on_level_complete(Callback callback)
{
    m_impl->on_level_complete = std::move(callback);
}

void GameDesktop::set_on_level_continue(Callback callback)
{
    m_impl->on_level_continue = std::move(callback);
}

const GameDesktop::Callback& GameDesktop::on_break() const
{
    return m_impl->on_break;
}

const GameDesktop::Callback& GameDesktop::on_pause() const
{
    return m_impl->on_pause;
}

const GameDesktop::Callback& GameDesktop::on_mission_failed() const
{
    return m_impl->on_mission_failed;
}

const GameDesktop::Callback& GameDesktop::on_level_complete() const
{
    return m_impl->on_level_complete;
}

const GameDesktop::Callback& GameDesktop::on_level_continue() const
{
    return m_impl->on_level_continue;
}

// ---- The creator's answers ----------------------------------------------------------------------

void GameDesktop::on_obj_added(std::weak_ptr<logic::Obj> obj)
{
    // Only material objects have a body to draw.
    auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj.lock());
    if (!material)
        return;
    create_obj_renderer(material);
}

void GameDesktop::create_obj_renderer(std::weak_ptr<logic::MaterialObj> obj)
{
    m_impl->renderers.push_back(std::make_shared<ObjRenderer>(this, std::move(obj)));
}

std::shared_ptr<ObjRenderer> GameDesktop::obj_renderer(const logic::Obj* obj) const
{
    // A linear search. The first renderer of this object that is an ObjRenderer is returned; other
    // renderers of the same object are passed over.
    for (const std::shared_ptr<BasicGameRenderer>& renderer : m_impl->renderers) {
        if (renderer->get_obj().lock().get() != obj)
            continue;
        if (auto found = std::dynamic_pointer_cast<ObjRenderer>(renderer))
            return found;
    }
    return nullptr;
}

void GameDesktop::on_obj_changed(logic::Obj* obj)
{
    // Every renderer showing the object is removed, and on_obj_added makes one new ObjRenderer for
    // it. An object that is not material gets none back. An object that had no renderer leaves
    // changed empty, so nothing is made.
    std::weak_ptr<logic::Obj> changed;
    RendererList& list = m_impl->renderers;
    for (auto it = list.begin(); it != list.end();) {
        std::weak_ptr<logic::Obj> shown = (*it)->get_obj();
        if (shown.lock().get() == obj) {
            changed = std::move(shown);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    on_obj_added(changed);
}

std::shared_ptr<logic::Shape> GameDesktop::obj_shape_function(const logic::MaterialObj* obj)
{
    // Only object renderers give shapes.
    if (const std::shared_ptr<ObjRenderer> renderer = obj_renderer(obj))
        return renderer->create_shape();
    // A material object without an object renderer is an error here, not an empty shape.
    throw_runtime_error(VELKO_HERE, "Can not find Renderer for MaterialObj");
}

logic::ImageParams GameDesktop::image_params(const std::string& presentation_name)
{
    const logic::ObjsDataManager& data = game().objs_data_manager();
    if (!data.presentation_exists(presentation_name)) {
        expect_failed("game().objs_data_manager().presentation_exists(presentation_name)");
        return kDefaultImageParams;
    }
    const logic::PresentationDataPtr presentation = data.presentation(presentation_name);
    const std::string file = core::ObjsDataReader::objects_images_folder() + "/" + presentation_name;
    const fenwix::Skin* skin = fenwix::skin();
    const std::shared_ptr<fenwix::AnimationData> animation =
        skin != nullptr ? skin->animation_data_cached(file, false) : nullptr;
    // A picture that does not load has no frames to measure.
    if (!animation) {
        expect_failed(("animation_data of " + file).c_str());
        return kDefaultImageParams;
    }
    const auto width = static_cast<float>(animation->frame_size().width);
    const auto height = static_cast<float>(animation->frame_size().height);
    if (!(width > 0.0f && height > 0.0f)) {
        expect_failed(("frame size of " + file).c_str());
        return kDefaultImageParams;
    }
    // The junction point becomes a fraction of the frame: junction (32, 96) on a 64 by 128 frame
    // gives 0.5 and 0.75.
    return {width, height, presentation->junction_point.x / width, presentation->junction_point.y / height};
}

std::string GameDesktop::read_presentation(const std::string& obj_data_name, const std::string& xml_file,
                                           const std::string& node)
{
    return session().objs_data_manager().read_presentation_of_file(obj_data_name, xml_file, node);
}

std::string GameDesktop::read_dynamic_obj(const std::string& xml_file, const std::string& node)
{
    return session().objs_data_manager().read_dynamic_obj_file(xml_file, node);
}

std::string GameDesktop::read_static_obj(const std::string& xml_file, const std::string& node)
{
    return session().objs_data_manager().read_static_obj_file(xml_file, node);
}

// ---- Accessors ----------------------------------------------------------------------------------

ScreenSystem& GameDesktop::screen_system() const
{
    return m_impl->screen_system;
}

SessionControllerBase& GameDesktop::session_controller() const
{
    return m_impl->controller;
}

core::Session& GameDesktop::session() const
{
    return m_impl->session;
}

logic::Game& GameDesktop::game() const
{
    return m_impl->game;
}

Interface& GameDesktop::interface() const
{
    return m_impl->interface;
}

Lighting& GameDesktop::lighting() const
{
    return m_impl->lighting;
}

ImagesCache& GameDesktop::images_cache() const
{
    return m_impl->images_cache;
}

SimpleGameCreator& GameDesktop::creator() const
{
    return m_impl->creator;
}

EditorDialogLibrary& GameDesktop::editor_dialog_library() const
{
    return m_impl->editor_dialog_library;
}

EditorInterface* GameDesktop::editor() const
{
    return m_impl->editor.get();
}

AmbientSoundsPlayer& GameDesktop::ambient_sounds() const
{
    return m_impl->ambient_sounds;
}

Tutor& GameDesktop::tutor() const
{
    return *m_impl->tutor;
}

std::weak_ptr<void> GameDesktop::life() const
{
    return m_impl->life;
}

const LevelInfo& GameDesktop::level_info() const
{
    return m_impl->level_info;
}

void GameDesktop::set_level_info(const LevelInfo& level)
{
    m_impl->level_info = level;
}

core::CampaignPlayer* GameDesktop::player() const
{
    core::CampaignPlayer* player = m_impl->creator.campaign_player();
    // A null player is reported as a failed expectation but still returned, so callers must check
    // it.
    if (player == nullptr)
        expect_failed("player");
    return player;
}

math::Point2<std::int32_t> GameDesktop::mouse_position() const
{
    return m_impl->screen_system.mouse_position();
}

math::Vector2 GameDesktop::mouse_point() const
{
    const math::Point2<std::int32_t> mouse = mouse_position();
    return {static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
}

float GameDesktop::game_time() const
{
    return m_impl->game.level_time();
}

void GameDesktop::pause_game()
{
    m_impl->game.pause();
}

void GameDesktop::resume_game()
{
    m_impl->game.resume();
}

bool GameDesktop::is_paused() const
{
    return m_impl->game.is_paused();
}

bool GameDesktop::is_still() const
{
    const Impl_& impl = *m_impl;
    return impl.still_frame && impl.game.is_paused() && impl.last_draw_time == impl.game.level_time() &&
           is_enabled() && impl.interface.shows_current_values();
}

bool GameDesktop::frame_stands() const
{
    const Impl_& impl = *m_impl;
    return impl.frame_current && is_enabled() && impl.interface.shows_current_values() &&
           impl.interface.last_draw_settled();
}

bool GameDesktop::has_level_id() const
{
    return m_impl->has_level_id();
}

bool GameDesktop::is_campaign_level() const
{
    // Editor mode 1 is not a campaign level, even with an id.
    return m_impl->has_level_id() && m_impl->game.editor_mode() != 1;
}

bool GameDesktop::has_open_dyn_obj() const
{
    return !m_impl->game.dyn_obj_in_separate_window().expired();
}

bool GameDesktop::has_changing_dyn_obj() const
{
    // Any open-object renderer still on the desktop counts, as does any dynamic object waiting to
    // open or moving.
    for (const std::shared_ptr<BasicGameRenderer>& renderer : m_impl->renderers)
        if (std::dynamic_pointer_cast<OpenObjRenderer>(renderer))
            return true;
    for (const logic::ObjPtr& obj : m_impl->game.objs()) {
        const auto dynamic = std::dynamic_pointer_cast<logic::DynamicObj>(obj);
        if (dynamic && (dynamic->open_pending() || dynamic->status().mode == logic::DynObjStatus::mode_moving))
            return true;
    }
    return false;
}

bool GameDesktop::may_save() const
{
    return m_impl->may_save;
}

void GameDesktop::add_renderer(std::shared_ptr<BasicGameRenderer> renderer)
{
    if (!renderer)
        return;
    // Ghosts are also tracked weakly, for choose_cursor and has_live_ghost; expired entries stay
    // in the list until clear_renderers.
    if (auto ghost = std::dynamic_pointer_cast<GhostRenderer>(renderer))
        m_impl->ghosts.push_back(ghost);
    m_impl->renderers.push_back(std::move(renderer));
    m_impl->frame_changed();
}

const std::vector<std::weak_ptr<GhostRenderer>>& GameDesktop::ghosts() const
{
    return m_impl->ghosts;
}

bool GameDesktop::has_live_ghost() const
{
    // Counts any ghost renderer that still exists, alive or not; choose_cursor also asks is_alive.
    return std::any_of(m_impl->ghosts.begin(), m_impl->ghosts.end(),
                       [](const std::weak_ptr<GhostRenderer>& ghost) { return !ghost.expired(); });
}

RendererList& GameDesktop::renderers() const
{
    return m_impl->renderers;
}

float GameDesktop::last_draw_time() const
{
    return m_impl->last_draw_time;
}

bool GameDesktop::game_cursor_mode() const
{
    return m_impl->normal_cursor;
}

void GameDesktop::set_game_cursor(bool normal)
{
    m_impl->normal_cursor = normal;
}

void GameDesktop::register_ghost_kick()
{
    // Stamps the game time from which choose_cursor measures ghost_kick_time.
    m_impl->last_ghost_kick = m_impl->game.level_time();
}

float GameDesktop::cursor_hidden_until() const
{
    return m_impl->cursor_hidden_until;
}

void GameDesktop::set_cursor_hidden_until(float time)
{
    m_impl->cursor_hidden_until = time;
}

void GameDesktop::release_cursor()
{
    m_impl->give_cursor_back();
    CursorManager& cursors = m_impl->screen_system.cursor_manager();
    // A cursor hidden until a deadline is shown now, rather than when calculate reaches the
    // deadline.
    if (m_impl->cursor_hidden_until != kNoTime && !cursors.is_visible())
        cursors.show();
    cursors.set_alpha(255);
}

fenwix::IntRect GameDesktop::view_rect() const
{
    const math::Point2<int> at = position();
    const math::Dimensions2<int> size = dimensions();
    fenwix::IntRect view{at.x, at.y, at.x + size.width, at.y + size.height};
    // The panel where it stands on the desktop (a strip along the bottom, in the demo): the band it
    // covers is no part of the view, whatever edge it lies along.
    const fenwix::IntRect panel = m_impl->interface.rect();
    // The panel's rect is relative to the desktop, so it is shifted by the desktop's position
    // before it is cut out.
    view.exclude({at.x + panel.left, at.y + panel.top, at.x + panel.right, at.y + panel.bottom});
    return view;
}

bool GameDesktop::within_reach(const logic::Obj& obj) const
{
    const auto* material = dynamic_cast<const logic::MaterialObj*>(&obj);
    // An object with no material body counts as reachable, and so does everything when the panel
    // is empty.
    if (material == nullptr || !material->shape())
        return true;
    const logic::BoxF box = material->shape()->bounds();
    const fenwix::IntRect panel = m_impl->interface.rect();
    if (panel.right <= panel.left || panel.bottom <= panel.top)
        return true;
    const auto inside = [](float low, float high, int from, int to) {
        return low >= static_cast<float>(from) && high <= static_cast<float>(to);
    };
    // A panel as wide as the desktop covers its band whatever the scrolling; a narrower one only the
    // objects lying wholly within it.
    const bool across = panel.left <= 0 && panel.right >= dimensions().width;
    // Example: with a panel from 600 to 768 across the full width, a box from 620 to 700
    // vertically is out of reach wherever it lies; a box from 590 to 700 is not.
    return !(inside(box.top, box.bottom, panel.top, panel.bottom) &&
             (across || inside(box.left, box.right, panel.left, panel.right)));
}

void GameDesktop::set_scroll_left_key(bool held)
{
    m_impl->scroll_left_key = held;
}

void GameDesktop::set_scroll_right_key(bool held)
{
    m_impl->scroll_right_key = held;
}

bool GameDesktop::scroll_left_key() const
{
    return m_impl->scroll_left_key;
}

bool GameDesktop::scroll_right_key() const
{
    return m_impl->scroll_right_key;
}

void GameDesktop::start_auto_scroll(float rest)
{
    // Replaces any auto-scroll under way; scroll then uses up the whole rest at camera speed.
    m_impl->auto_scroll = true;
    m_impl->auto_scroll_rest = rest;
}

bool GameDesktop::auto_scroll() const
{
    return m_impl->auto_scroll;
}

float GameDesktop::auto_scroll_rest() const
{
    return m_impl->auto_scroll_rest;
}

const std::shared_ptr<fenwix::TextTooltip>& GameDesktop::hint_tooltip() const
{
    return m_impl->hint_tooltip;
}

// ---- Tooltips -----------------------------------------------------------------------------------

void place_tooltip(fenwix::Tooltip& tooltip, int x, int y, int width)
{
    // The loop repeats only after a flip, placing the tooltip again under whatever direction it
    // then reports.
    for (;;) {
        const math::Dimensions2<int> size = tooltip.dimensions();
        const bool left = tooltip.points_left();
        const bool up = tooltip.points_up();
        // A flipped tooltip keeps its side of the point, but never crosses the screen's right or
        // left edge: it moves along instead.
        const auto within_width = [&size](int at) {
            const int screen_width = fenwix::screen_size().width;
            if (at + size.width > screen_width)
                at = screen_width - size.width;
            return at < 0 ? 0 : at;
        };
        // A tooltip pointing left or up keeps to that side of the point, and only its x is clamped
        // to the screen.
        if (left && up) {
            tooltip.set_position({within_width(x - width), y});
            return;
        }
        if (left) {
            tooltip.set_position({within_width(x - width), y - size.height});
            return;
        }
        if (up) {
            tooltip.set_position({within_width(x - size.width + width), y});
            return;
        }
        // Default placement: above the point, ending width past x. For example, a 150 by 40
        // tooltip given width 150 at (500, 300) goes to (500, 260).
        const int px = x - size.width + width;
        const int py = y - size.height;
        const math::Dimensions2<std::int32_t> screen = fenwix::screen_size();
        const bool past_right = px + size.width > screen.width;
        const bool past_bottom = py + size.height > screen.height;
        // Running off the right or bottom edge is clamped, not flipped, and ends the placement.
        if (past_right || past_bottom) {
            tooltip.set_position(
                {past_right ? screen.width - size.width : px, past_bottom ? screen.height - size.height : py});
            return;
        }
        tooltip.set_position({px, py});
        bool flipped = false;
        // Running off the left or top edge flips the tooltip towards that side instead, and the
        // loop places it again.
        if (px < 0) {
            tooltip.flip_horizontal();
            flipped = true;
        }
        if (py < 0) {
            tooltip.flip_vertical();
            flipped = true;
        }
        if (!flipped)
            return;
    }
}

} // namespace velko::game::gui
