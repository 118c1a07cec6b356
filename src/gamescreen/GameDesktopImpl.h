#pragma once
// The game desktop's record, shared by its sources (GameDesktop.cpp: the level and the fixed step;
// GameDesktopDraw.cpp: the frame). Members are destroyed in reverse order: the images cache and the
// ambient sounds first, the interface last.
#include <cstdint>
#include <limits>
#include <memory>

#include "campaign/LevelInfo.h"
#include "gamescreen/AmbientSoundsPlayer.h"
#include "gamescreen/EditorDialogLibrary.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "gamescreen/Lighting.h"
#include "gamescreen/MirrorPointer.h"
#include "gamescreen/ScenePass.h"
#include "gamescreen/SimpleGameCreator.h"
#include "logic/game/Game.h"
#include "shell/ImagesCache.h"

namespace velko::fenwix {
class TextTooltip;
} // namespace velko::fenwix

namespace velko::game::gui {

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
    bool has_level_id() const { return !level_info.level_id().empty(); }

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
    logic::Game game;
    float last_draw_time = 0.0f;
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

    // The frame's pass and what its layers need.
    ScenePass scene_pass;
    float scene_dt = 0.0f;
    float scene_step = 0.0f;
    // Expires with the desktop: the level-loading screen's completion may come later.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

} // namespace velko::game::gui
