#pragma once
// The control that plays one hidden-object level. It owns the level model's game and everything
// that presents it: the in-level interface, the game creator, the renderers of the scene, the
// lighting layer, the images cache, the ambient sounds and the bridge to the editor's dialog. Each
// fixed step it advances the game by the wrapper's step, scrolls the camera (edge zones, arrow keys,
// the tip's scroll), counts the play time, chooses the cursor and shows the light-object hints under
// the mouse (none while another screen lies over the desktop); each frame it draws the scene (ScenePass.h) around the lighting and the interface.
//
// Every game action of the level reaches on_game_action first: it goes to the session's packet
// sender, so every subscriber sees it, before the desktop reacts.
//
// Configuration: "game/@camera_speed" (pixels a second, 100), "game/@scrolling_zone_width" (200),
// "game/@ghost_kick_time" (0.5 s), "bad_clicks/@error_for_foul" (5), "debug/@cheating" (the editor);
// drawing: "draw/@dyn_obj_in_separate_window__dark_alpha" (150), "screen/@lx" and "screen/@ly"
// (1024, 768), and the developer overlays "debug/@draw_fps", "debug/@draw_stats",
// "debug/@draw_shapes", "debug/@draw_shapes_rects", "debug/@draw_level_name" (font "DebugFont").
//
// Main thread only; the level-loading worker walks the renderer list while the desktop is disabled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/IntRect.h"
#include "fenwix/gui/Control.h"
#include "gamescreen/BasicRenderer.h"
#include "logic/game/GameCreator.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {
class Tooltip;
class TextTooltip;
} // namespace velko::fenwix

namespace velko::game::logic {
class Game;
class GameAction;
class MaterialObj;
class Obj;
class Shape;
} // namespace velko::game::logic

namespace velko::game::core {
class CampaignPlayer;
class Session;
} // namespace velko::game::core

namespace velko::game::gui {

class AmbientSoundsPlayer;
class EditorDialogLibrary;
class EditorInterface;
class FairySpawner;
class GhostRenderer;
class ImagesCache;
class Interface;
class LevelInfo;
class Lighting;
class ObjRenderer;
class ScreenSystem;
class SessionControllerBase;
class SimpleGameCreator;
class Tutor;

class GameDesktop : public fenwix::Control {
public:
    using Callback = std::function<void()>;

    // The level may be null (a desktop without a level: no darkening). The desktop fills the parent.
    GameDesktop(fenwix::Control* parent, ScreenSystem& system, SessionControllerBase& controller,
                const std::shared_ptr<LevelInfo>& level);
    // Gives the cursor its full alpha back, finishes the level and lets go of everything.
    ~GameDesktop() override;

    bool is_visually_editable() override { return false; }
    // Pointer, button, wheel, character and key events.
    fenwix::EventResult accept_event(events::Event* event) override;
    // The keys (developer keys with "debug/@cheating") and the scene click.
    fenwix::EventResult handle_event(events::Event* event) override;
    // The frame, while enabled (a desktop disabled during the level's loading draws nothing).
    void draw(Zest::Graphics* g) override;

    // ---- The level ----
    // One fixed step (while enabled), then the end of a cursor-hide foul (also while disabled).
    void calculate();
    // Forgets the previous renderers, reads the level's object descriptions and restores the game from
    // the player's running-level save (which is then removed), or takes a restart point and starts
    // the game afresh; a level without results gets ten default ones. A level with an id is then
    // loaded behind the level-loading screen, with the desktop disabled until it completes; one
    // without starts at once.
    void prepare_game();
    // Resets the game's per-level state; the running level may no longer be saved.
    void finish_level();
    // Saves the running level for the player while it may be saved and its mission runs; true when
    // saved.
    bool save_running_level();
    // The level from its start again: the player's data and the results as they were then (the
    // restart point), the level prepared anew and the interface reset.
    void restart_level();
    // The scene without the interface, drawn into a new image of the desktop's size (cleared to
    // transparent black). The renderers advance as in a frame; the last draw time stays.
    std::shared_ptr<Zest::MemoryImage> render_to_image();

    // ---- Callbacks of the screen ----
    // Also the interface's menu button.
    void set_on_break(Callback callback);
    void set_on_pause(Callback callback);
    void set_on_mission_failed(Callback callback);
    void set_on_level_complete(Callback callback);
    void set_on_level_continue(Callback callback);
    const Callback& on_break() const;
    const Callback& on_pause() const;
    const Callback& on_mission_failed() const;
    const Callback& on_level_complete() const;
    const Callback& on_level_continue() const;

    // ---- The creator's answers ----
    // Republishes the action through the session's packet sender, then reacts to it: sounds, the
    // tip charge and score prize of a taken object, fouls, state sounds, the bonus task's score, the
    // confirmation dialog, play statistics, the lose-life notice. Type 2 raises "NOT IMPLEMENTED".
    void on_game_action(std::shared_ptr<logic::GameAction> action);
    // Flashes the objects and, when some lie outside the view, scrolls towards the farther side.
    void show_tip(const std::vector<logic::MaterialObj*>& objs);
    // A new object of the level; a material object gets its renderer.
    void on_obj_added(std::weak_ptr<logic::Obj> obj);
    // An object renderer for the object, appended to the renderer list.
    void create_obj_renderer(std::weak_ptr<logic::MaterialObj> obj);
    // The object's renderers are replaced.
    void on_obj_changed(logic::Obj* obj);
    // The hit shape of the object's renderer; raises "Can not find Renderer for MaterialObj" when no
    // renderer shows the object.
    std::shared_ptr<logic::Shape> obj_shape_function(const logic::MaterialObj* obj);
    // The frame size and anchor of the presentation's picture. A presentation the objects data does
    // not know, a picture that does not load or one of no size is logged and answered with
    // (128, 128, 0.5, 0.5).
    logic::ImageParams image_params(const std::string& presentation_name);
    // The objects data reader's answers for the XML file's node; empty when the file does not load.
    std::string read_presentation(const std::string& obj_data_name, const std::string& xml_file,
                                  const std::string& node);
    std::string read_dynamic_obj(const std::string& xml_file, const std::string& node);
    std::string read_static_obj(const std::string& xml_file, const std::string& node);

    // ---- Accessors ----
    ScreenSystem& screen_system() const;
    SessionControllerBase& session_controller() const;
    core::Session& session() const;
    logic::Game& game() const;
    Interface& interface() const;
    Lighting& lighting() const;
    ImagesCache& images_cache() const;
    SimpleGameCreator& creator() const;
    EditorDialogLibrary& editor_dialog_library() const;
    // The level places editor, built with the desktop under "debug/@cheating"; null otherwise.
    EditorInterface* editor() const;
    AmbientSoundsPlayer& ambient_sounds() const;
    // The level's tutor: its lessons teach the level as it is played.
    Tutor& tutor() const;
    // Expires with the desktop.
    std::weak_ptr<void> life() const;
    const LevelInfo& level_info() const;
    void set_level_info(const LevelInfo& level);
    // The logged-in player; null, logged as "EXPECT: player", when there is none.
    core::CampaignPlayer* player() const;
    // The mouse in screen pixels.
    math::Point2<std::int32_t> mouse_position() const;
    math::Vector2 mouse_point() const;
    float game_time() const;
    void pause_game();
    void resume_game();
    bool is_paused() const;
    // The game is paused and its last frame would be drawn again as it is: the renderers stand (no
    // game time passed since that frame), the interface shows the current clock, score and tip
    // charge, and no game action, new renderer or level change came since. The screen then need not
    // draw the desktop again.
    bool is_still() const;
    // No step of the screens ran since the last frame was drawn, and that frame would be drawn again
    // as it is, the game running or not: the game's time and state move only in steps, renderers
    // advanced by no time stand, the interface shows the current clock, score and tip charge, and no
    // game action, new renderer or level change came since. The loop's updates between two steps
    // then need not draw the desktop again.
    bool frame_stands() const;
    bool has_level_id() const;
    // A level with an id played outside the level editor.
    bool is_campaign_level() const;
    bool has_open_dyn_obj() const;
    // A dynamic object is on its way to its next state: an open-object effect plays on the desktop (an
    // unlock), or an object waits to open or moves.
    bool has_changing_dyn_obj() const;
    // Some ghost renderer of the ghosts list still exists.
    bool has_live_ghost() const;
    bool may_save() const;

    // ---- Renderers ----
    // Appended at the end of the list; a ghost renderer also joins the ghosts list.
    void add_renderer(std::shared_ptr<BasicGameRenderer> renderer);
    // The ghost renderers added, in order (weakly: the renderer list owns them).
    const std::vector<std::weak_ptr<GhostRenderer>>& ghosts() const;
    RendererList& renderers() const;
    // The first object renderer of the list that shows the object; empty when none does.
    std::shared_ptr<ObjRenderer> obj_renderer(const logic::Obj* obj) const;
    // The game time of the last drawn frame.
    float last_draw_time() const;

    // ---- Cursor ----
    // False while the ghost hunt runs.
    bool game_cursor_mode() const;
    void set_game_cursor(bool normal);
    void register_ghost_kick();
    // The end of a cursor-hide foul (+infinity when none runs); the system cursor shows again once
    // the game time reaches it.
    float cursor_hidden_until() const;
    void set_cursor_hidden_until(float time);
    // Gives back the cursor kind the desktop replaced, shows a cursor hidden by a foul and restores
    // the cursor's alpha (the screen goes under another).
    void release_cursor();

    // ---- Scrolling ----
    // The part of the desktop that is not covered by the interface's panel.
    fenwix::IntRect view_rect() const;
    // Some part of the object's hit shape lies outside the interface's panel, so a click may reach
    // it (after scrolling it into view); an object without a shape counts as within reach.
    bool within_reach(const logic::Obj& obj) const;
    // Held arrow keys scroll every step.
    void set_scroll_left_key(bool held);
    void set_scroll_right_key(bool held);
    bool scroll_left_key() const;
    bool scroll_right_key() const;
    // Scrolls by rest pixels (the sign gives the direction) at the camera speed.
    void start_auto_scroll(float rest);
    bool auto_scroll() const;
    float auto_scroll_rest() const;

    // The light-object hint shown under the mouse; null when none.
    const std::shared_ptr<fenwix::TextTooltip>& hint_tooltip() const;

    struct Impl_;

private:
    std::unique_ptr<Impl_> m_impl;
};

// Places a tooltip at the point by the way it points (width: the tooltip's own width is what the
// desktop passes): left of and above the point unless it points left or up. One pointing neither way
// is kept on the screen at the right and bottom, and flipped where it would leave it at the left or
// top; a flipped one is moved along to stay between the screen's left and right edges.
void place_tooltip(fenwix::Tooltip& tooltip, int x, int y, int width);

} // namespace velko::game::gui
