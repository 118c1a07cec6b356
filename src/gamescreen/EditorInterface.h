#pragma once
// The developer's level places editor: a control over the game desktop that holds the editor's
// state and edits the level's places (the spots where the level model later puts objects) while the
// game is in editor mode. The desktop routes the mouse buttons and the editor keys here and draws
// the overlay after the scene; the scene shows each place through a PlaceRenderer. The parameter
// dialog shares the callbacks block: slots 0 to 38 run the operations below, slot 39 (the dialog's)
// shows the parameters again.
//
// The control draws nothing itself: it is shown, placed and hidden with the function keys so that a
// click on its area (the dialog's controls are its children) does not reach the scene.
//
// Configuration: "editor/@place_radius" (3.0; the pick radius is at least 6), "screen/@lx",
// "levels/@dir" (the levels list), "debug/@draw_control_rect" and "screen/@ly" (registered, unread).
// Skin: "menu/editor-interface" (the control), its "/planes_info" and "/mask_source" positions, the
// font "DebugFont".
//
// Main thread only: the dialog calls the slots there too.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "campaign/LevelInfo.h"
#include "fenwix/gui/Control.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/EditorCallbacks.h"
#include "gamescreen/PlacesWithUndo.h"
#include "logic/catalogue/ObjDrawingParams.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::game::logic {
class Game;
class Place;
class Position;
} // namespace velko::game::logic

namespace velko::game::gui {

class GameDesktop;
class PlaceRenderer;

// What a left click in the scene does.
enum ObjEditMode : std::int32_t {
    // Select the nearest place, or create one at the click.
    mode_places = 0,
    // As mode_places for the place point; a corner or edge handle of the selected place's quad too.
    mode_corners = 1,
    // Paint (left) or erase (right) the selected place's object mask with the brush.
    mode_mask_paint = 2,
    // Cut a mask object for the selected place out of the clicked place's picture.
    mode_mask_cut = 3,
    // Select the nearest place or the topmost place whose picture is under the click; grab the
    // selected place anywhere.
    mode_select = 4,
};

// The position of the place in force (the first; for a place tied to a dynamic object the one of
// the object's current state, the first when the game lacks the object or the state); null for a
// place without positions.
logic::Position* position_in_force(logic::Place& place, const logic::Game& game);
const logic::Position* position_in_force(const logic::Place& place, const logic::Game& game);
// The position's anchor on the screen; false when its window or plane is not one of the level's.
bool screen_point_of(const logic::Game& game, const logic::Position& position, math::Vector2& point);
// The screen point in the coordinates of the window and then of the plane; false when either is not
// one of the level's.
bool window_to_plane(const logic::Game& game, std::int32_t window, std::int32_t plane, math::Vector2 screen_point,
                     math::Vector2& plane_point);

// The tint colour of a hue: red at 0, one full turn every 2 units.
struct HueColor {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::int32_t alpha = 255;
    bool operator==(const HueColor&) const = default;
};
HueColor hue_to_rgb(float hue);

// The frame size and anchor (junction point over the frame size) of the object's picture.
struct ImageAnchor {
    bool found = false;
    Zest::SharedImageHandle image;
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// An axis-aligned box of the scene (plane coordinates).
struct PlaceRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// A drag handle held by the left button: it moves with the mouse (screen floats) and moves a part of
// the place it was taken from. The editor drops it before it erases or rebuilds places.
class MoveablePoint {
public:
    MoveablePoint(logic::Game& game, logic::Place& place);
    virtual ~MoveablePoint();
    MoveablePoint(const MoveablePoint&) = delete;
    MoveablePoint& operator=(const MoveablePoint&) = delete;

    // Moves to the mouse point less the grab offset, by the mouse's move since the last drag.
    void drag(math::Vector2 mouse);
    virtual void move(math::Vector2 target, math::Vector2 delta) = 0;

protected:
    math::Vector2 m_grab_offset;
    math::Vector2 m_last_mouse;
    logic::Game& m_game;
    logic::Place& m_place;
};

// The place's anchor point.
class MoveablePoint_Place : public MoveablePoint {
public:
    MoveablePoint_Place(logic::Game& game, logic::Place& place, math::Vector2 mouse);
    void move(math::Vector2 target, math::Vector2 delta) override;
};

// A corner (0-3) of the place's drawing quad, or the middle of the edge from corner index - 4 to the
// next (4-7). An edge moves along its own line; a corner slides along the first of its two edges
// the mouse clearly follows, and stays on it until released.
class MoveablePoint_TextureCorner : public MoveablePoint {
public:
    MoveablePoint_TextureCorner(logic::Game& game, logic::Place& place, std::int32_t index, math::Vector2 mouse);
    void move(math::Vector2 target, math::Vector2 delta) override;

    std::int32_t index() const { return m_index; }
    // The other corner of the edge the corner slides on; -1 until one is chosen.
    std::int32_t locked_edge() const { return m_locked_edge; }

private:
    std::int32_t m_index;
    std::int32_t m_locked_edge = -1;
};

class EditorInterface : public fenwix::Control {
public:
    using Places = PlacesWithUndo::Places;
    using PlaceIt = Places::iterator;
    using RendererMap = std::map<const logic::Place*, std::weak_ptr<PlaceRenderer>>;

    // Hidden until shown; the parameters start at the no-selection values.
    explicit EditorInterface(GameDesktop& desktop);
    ~EditorInterface() override;

    // Fills slots 0 to 38 and answers the block, for the dialog.
    EditorCallbacks* callbacks();
    // The block without filling it.
    EditorCallbacks& params() { return m_callbacks; }
    const EditorCallbacks& params() const { return m_callbacks; }

    // The overlay, every frame (only while the game is in editor mode, but the last mouse point).
    void draw_overlay(Zest::Graphics& g);
    // The plane being edited: the scene draws only renderers of this plane and the planes in front.
    std::uint32_t current_plane() const { return m_current_plane; }
    // Null when none is selected.
    const logic::Place* selected_place() const;
    // Shown at (0, 0), or at the right edge of the screen.
    void show_at_left();
    void show_at_right();
    // A widget below the control (a field of the dialog) holds the keyboard focus.
    bool child_has_focus() const;

    // ---- Entering and leaving (after the desktop switched the game's mode) ----
    void enter_editor();
    void leave_editor();

    // ---- Selection ----
    // Sets the selection (end: none) and shows its values in the parameters.
    void select_place(PlaceIt place);
    void refresh_params();

    // ---- Mouse ----
    // Left press in the scene, not over the visible control, in editor mode.
    void on_press();
    // Every left press and release while the editor exists (they act only in editor mode).
    void on_select_press();
    void on_select_release();
    // Every right press and release.
    void on_context_press();
    void on_context_release();

    // ---- Editing ----
    void create_place(math::Vector2 plane_point);
    void delete_place();
    void set_edit_mode(std::int32_t mode);
    void next_plane();
    void previous_plane();
    void copy_drawing_params();
    void paste_drawing_params();
    void undo();
    void redo();
    // The places into the level marking, written to its file.
    void save_marking();
    // The chosen level of the levels list, prepared anew; its places come once it is loaded.
    void load_level();
    void reload_places();

    // ---- Parameters (each saves an undo state first where the table says so) ----
    void apply_point();
    void apply_presentation_name();
    void apply_position_flag();
    void apply_first_flag();
    void apply_second_flag();
    void apply_third_flag();
    void apply_place_integer();
    void apply_flip_x();
    void apply_flip_y();
    void apply_tint();
    void apply_brightness();
    void apply_contrast();
    void apply_saturation();
    void apply_hue();
    void apply_alpha();
    void apply_angle();
    void apply_scale();
    void apply_shadow_alpha();
    void apply_shadow_angle();
    void apply_shadow_scale();
    void apply_object();
    void apply_shadow();
    void apply_dyn_obj_tie();

    // ---- Drawing order ----
    void raise_place();
    void lower_place();
    void raise_dyn_state();
    void lower_dyn_state();
    // The objects data read again (masks too); places refit to their pictures and redrawn.
    void reload_objects();

    // ---- The lists offered to the dialog ----
    void fill_objects_list();
    void fill_shadows_list();
    void fill_dyn_objs_list();
    void fill_levels_list();
    void select_object_in_list(const std::string& name, bool apply);
    void select_shadow_in_list(const std::string& name, bool apply);

    // ---- State ----
    PlacesWithUndo& document() { return m_places; }
    ObjEditMode edit_mode() const { return m_edit_mode; }
    const std::shared_ptr<MoveablePoint>& drag_handle() const { return m_drag_handle; }
    const std::vector<LevelInfo>& levels() const { return m_levels; }
    const RendererMap& place_renderers() const { return m_place_renderers; }
    bool shadow_drag() const { return m_shadow_drag; }
    bool painting() const { return m_paint; }
    bool erasing() const { return m_erase; }
    // The program-wide clipboard of drawing parameters: empty at start, kept across levels.
    static std::shared_ptr<logic::ObjDrawingParams>& drawing_params_clipboard();

private:
    // The rendering side of places.
    void create_place_renderers();
    void remove_place_renderers();
    void add_place_renderer(logic::Place& place);
    void detach_place_renderer(const logic::Place& place);
    // The values shown without a selection (the dynamic object name and the lists stay).
    void set_no_selection_params();
    // Asks the dialog to show the parameters again (logged when it gave no slot).
    void apply_params_to_dialog();
    // The places the mouse is over: the nearest point, the topmost picture.
    PlaceIt nearest_place();
    PlaceIt selected_place_by_image();
    // The mouse in window 0 (the only window the picks work in).
    bool mouse_in_first_window() const;
    // The mouse in the current plane's coordinates, through window 0.
    bool mouse_on_plane(math::Vector2& point) const;
    float pick_radius() const;
    // The anchor's shift of the selected place's quad (its picture's junction through the params).
    math::Vector2 anchor_shift(const logic::Place& place, const logic::Position& position) const;
    void cut_mask();
    void paint_mask(math::Point2<std::int32_t> mouse);
    // The parameters of the selected place and position; null without a selection (or positions).
    logic::Place* selected();
    logic::Position* selected_position();
    // Level ordering.
    void raise_position(const std::vector<std::string>& images, logic::Position& position);
    void lower_position(const std::vector<std::string>& images, logic::Position& position);
    // Applies op to every position on the current plane (the level's dynamic objects' states and
    // every place's positions), or to those whose pictures overlap the images at the position.
    template <class Op>
    void for_each_position_on_plane(Op op);
    template <class Op>
    void for_each_overlapping_position(const std::vector<std::string>& images, const logic::Position& position, Op op);
    void send_reapply_states();
    // Refits the place's drawing size and anchor to its object's picture.
    void refit_to_image(logic::Place& place);
    void release_drag_handle();

    GameDesktop& m_desktop;
    std::uint32_t m_current_plane = 0;
    PlaceIt m_selection;
    std::vector<LevelInfo> m_levels;
    RendererMap m_place_renderers;
    bool m_shadow_drag = false;
    math::Vector2 m_shadow_grab_offset;
    math::Vector2 m_shadow_grab_mouse;
    PlacesWithUndo m_places;
    std::shared_ptr<MoveablePoint> m_drag_handle;
    ObjEditMode m_edit_mode = mode_places;
    bool m_paint = false;
    bool m_erase = false;
    math::Point2<std::int32_t> m_previous_mouse;
    // load_level prepared another level: its places come at the first overlay once it is loaded (the
    // loading worker walks the renderer list until then).
    bool m_reload_pending = false;
    EditorCallbacks m_callbacks;
};

// The picture's box (plane coordinates) when drawn with the position's object parameters; false for
// a name without presentation or picture, which then covers nothing.
bool image_rect_at(GameDesktop& desktop, const std::string& image_name, const logic::Position& position,
                   PlaceRect& rect);
// Any picture of the one overlaps any of the other (strictly).
bool images_overlap(GameDesktop& desktop, const std::vector<std::string>& images_a,
                    const std::vector<std::string>& images_b, const logic::Position& a, const logic::Position& b);
// The object's picture through the images cache, its frame size and anchor; not found without the
// object, its presentation or a picture of some size.
ImageAnchor image_anchor(GameDesktop& desktop, const std::string& obj_name);
// The name of the presentation the object shows now; empty when the objects data lacks it.
std::string object_presentation(const logic::Game& game, const std::string& obj_name);

} // namespace velko::game::gui
