#pragma once
// The game desktop's record, shared by its sources (GameDesktop.cpp: the level and the fixed step;
// GameDesktopDraw.cpp: the frame). Members are destroyed in reverse order: the images cache and the
// ambient sounds first, the interface last.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "campaign/LevelInfo.h"
#include "gamescreen/AmbientSoundsPlayer.h"
#include "gamescreen/EditorDialogLibrary.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/FairySpawner.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "gamescreen/Lighting.h"
#include "gamescreen/MirrorPointer.h"
#include "gamescreen/ScenePass.h"
#include "gamescreen/SimpleGameCreator.h"
#include "gamescreen/Tutor.h"
#include "logic/game/Game.h"
#include "shell/ImagesCache.h"

namespace velko::fenwix {
class TextTooltip;
} // namespace velko::fenwix

namespace velko::game::core {
class CampaignProgressBase;
} // namespace velko::game::core

namespace velko::game::logic {
class DynamicObj;
class GameActionAnimation;
class GameActionData_BadClick;
class GameActionDynObjUnlock;
} // namespace velko::game::logic

namespace velko::game::gui {

// The level's darkening picture: "data/gui/images/" + its description's "level/darkening/@file_name";
// empty when the description does not load or names none (or names a file outside the data).
std::string level_darkening_file(const LevelInfo& level);

inline constexpr float kNoTime = std::numeric_limits<float>::infinity();

struct GameDesktop::Impl_ : SceneLayers {
    Impl_(GameDesktop& control, ScreenSystem& system, SessionControllerBase& controller,
          const std::shared_ptr<LevelInfo>& level);
    ~Impl_() override;

    // ---- GameDesktop.cpp ----
    void calculate();
    void scroll(float dt);
    void add_play_time(float dt);
    void choose_cursor();
    void set_cursor_kind(std::int32_t kind);
    void give_cursor_back();
    void update_hint();
    void prepare_game();
    void on_level_loading_complete();
    void finish_level();
    // Empties the renderer list; what the renderers leave as they go (a coin's pop-up) goes too.
    void clear_renderers();
    bool has_level_id() const { return !level_info.level_id().empty(); }
    bool is_campaign_level() const { return has_level_id() && game.editor_mode() != 1; }
    // Ten default results for a level that has none.
    void add_default_results();

    // ---- GameDesktopSaves.cpp ----
    // The running-level save of the level (whatever the may-save flag says); false when not saved.
    bool save_running_level();
    // Only while the level may be saved and its mission runs.
    bool save_running_level_if_allowed();
    // The level as saved; false, with the level info as it was, no darkening and the game reset,
    // when the save does not read.
    bool load_saved_level();
    void save_restart_point(const PooledString& level_id);
    void restore_restart_point(const PooledString& level_id);

    // ---- GameDesktopOutcome.cpp ----
    // The reaction to a finished mission (state 2 won, 3 failed), run every step while it lasts.
    void check_mission(std::int32_t state);
    void on_level_won(core::CampaignPlayer* player);
    void on_level_failed(core::CampaignPlayer* player);
    // Action 27: true when no effect still holds the end of the level.
    bool effects_finished();
    void on_level_complete_continue();
    void restart_level();

    // ---- GameDesktopActions.cpp ----
    void on_game_action(const std::shared_ptr<logic::GameAction>& action);
    // The logged-in player's campaign progress; null, logged, without a player or a progress.
    core::CampaignProgressBase* player_progress();
    void update_play_statistics();
    void show_lose_life_screen();
    void on_foul();
    void on_take_obj(logic::MaterialObj& obj, bool to_inventory);
    void on_dyn_obj_unlock(logic::GameActionDynObjUnlock& data);
    void add_animation_renderer(const logic::GameActionAnimation& data);
    // Draws the prize of the object's score group and offers it to the subscribers (action 10);
    // the prize when nobody claimed it, else 0 (0 too when the group gives none).
    std::int32_t send_score_prize(const logic::MaterialObj& obj);
    void play_event_sound(const std::weak_ptr<logic::DynamicObj>& obj);
    void on_bad_click(logic::GameActionData_BadClick& data);
    void on_bonus_task_complete(std::int32_t score);
    // Action 29: "menu/game/interface/BonusTask/fail" rises over the bonus task's sheet.
    void on_bonus_task_fail();
    void confirm_take_obj();
    // Action 7: the locked object's mini-game, pushed modally with the level paused until it goes.
    void run_mini_game(const logic::GameActionRunMiniGame& data);
    void show_tip(const std::vector<logic::MaterialObj*>& objs);

    // ---- GameDesktopInput.cpp ----
    fenwix::EventResult on_event(events::Event* event);
    void on_key_press(std::int32_t key, fenwix::EventResult& result);
    void on_click();
    // The places editor's share of the mouse: the visible editor control keeps the scene from clicks
    // on its area.
    bool editor_over_mouse() const;
    void on_editor_click();
    void on_editor_context_click();
    // Every dynamic object under the point leaves its state (the editor shows the next one).
    void close_dyn_objs_at(math::Vector2 point);
    // F4: into the editor, or back to play with the editor's places in the level marking.
    void toggle_editor_mode();
    // The widget manager's focus widget holds the focus.
    bool focus_widget_has_focus() const;

    // ---- GameDesktopDraw.cpp ----
    void draw(Zest::Graphics& g);
    void draw_scene(Zest::Graphics& g, bool with_interface);
    void draw_overlays(Zest::Graphics& g);
    void draw_shapes(Zest::Graphics& g, bool pixels, bool rects);
    void draw_lighting(Zest::Graphics& g) override;
    void draw_veil(Zest::Graphics& g) override;
    void draw_interface(Zest::Graphics& g) override;

    GameDesktop& control;
    ScreenSystem& screen_system;
    SessionControllerBase& controller;
    core::Session& session;
    Interface interface;
    // Built only for the level places editor; none until then.
    std::unique_ptr<EditorInterface> editor;
    EditorDialogLibrary editor_dialog_library;
    Callback on_break;
    Callback on_pause;
    bool may_save = false;
    // The progress a restored restart point replaced; the game keeps pointing at it until it is
    // started anew.
    std::shared_ptr<core::CampaignProgressBase> replaced_progress;
    logic::Game game;
    float last_draw_time = 0.0f;
    // The last frame was drawn while the game stood paused and took no game time since the frame
    // before: its renderers stand, and a frame drawn now would be the same while the interface's
    // values stay (GameDesktop::is_still).
    bool still_frame = false;
    // The last frame drawn is what a frame drawn now would show, until the next step of the screens
    // or anything that clears still_frame (GameDesktop::frame_stands).
    bool frame_current = false;
    // What a step, an action, a new renderer or a level change alters is drawn again.
    void frame_changed()
    {
        still_frame = false;
        frame_current = false;
    }
    SimpleGameCreator creator;
    RendererList renderers;
    Callback on_level_complete;
    Callback on_mission_failed;
    Callback on_level_continue;
    std::int32_t prize_index = 0;
    std::int32_t level_counter = 0;
    std::int32_t saved_level_counter = 0;
    Lighting lighting;
    bool scroll_left_key = false;
    bool scroll_right_key = false;
    MirrorPointer mirror_pointer;
    LevelInfo level_info;
    bool cursor_overridden = false;
    std::int32_t saved_cursor = 0;
    bool normal_cursor = true;
    bool level_complete_shown = false;
    bool mission_failed_handled = false;
    bool profiles_saved = false;
    bool auto_scroll = false;
    float auto_scroll_rest = 0.0f;
    std::shared_ptr<fenwix::TextTooltip> hint_tooltip;
    AmbientSoundsPlayer ambient_sounds;
    float last_ghost_kick = -std::numeric_limits<float>::infinity();
    ImagesCache images_cache;
    float cursor_hidden_until = kNoTime;
    FairySpawner fairy_spawner;
    std::vector<std::weak_ptr<GhostRenderer>> ghosts;

    // The frame's pass and what its layers need.
    ScenePass scene_pass;
    float scene_dt = 0.0f;
    float scene_step = 0.0f;
    // Expires with the desktop: the level-loading screen's completion may come later.
    std::shared_ptr<int> life = std::make_shared<int>(0);
    // Built last, gone first: its lessons let go of their subscriptions before anything they watch.
    std::unique_ptr<Tutor> tutor;
};

} // namespace velko::game::gui
