// The places editor's control: the callbacks block, the lists offered to the dialog, the overlay
// drawn over the scene and the drag handles. What the operations do to places is in EditorPlaces.cpp
// and EditorParams.cpp.
#include "gamescreen/EditorInterface.h"

#include <cmath>
#include <ostream>
#include <sstream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "campaign/Campaign.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "base/TextConversion.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/BrushMask.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/PlaceRenderer.h"
#include "logic/catalogue/ObjData.h"
#include "logic/game/Game.h"
#include "logic/level/Planes.h"
#include "logic/level/Windows.h"
#include "logic/objects/DynamicObj.h"
#include "shell/GameScreenSystem.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

// Half the side of the red square drawn at each place, in screen pixels. The selected place's
// black frame is two pixels wider on every side.
fenwix::ConfigValueReadOnly<float> s_place_radius("editor/@place_radius", 3.0f);
// Used only to align the control against the right screen edge in show_at_right.
fenwix::ConfigValueReadOnly<unsigned int> s_screen_lx("screen/@lx", 1024u);
// Registered with the editor's unit; the editor itself reads neither.
fenwix::ConfigValueReadOnly<unsigned int> s_screen_ly("screen/@ly", 768u);
fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);

// Also serves as the prefix for the skin positions of the overlay texts.
const char* const kSkinName = "menu/editor-interface";
// First entry of both the object list and the shadow list, standing for no choice, so index 0
// there means nothing chosen.
const char* const kEmpty = "<empty>";
// The brush for mask painting until the dialog sets one.
constexpr float kDefaultBrushSize = 10.0f;

// Depth-first search of the widgets below container. The container's own focus is not checked,
// only that of its descendants at any depth.
bool focus_below(const Zest::WidgetContainer& container)
{
    for (const Zest::Widget* child : container.mWidgets) {
        if (child->mHasFocus || focus_below(*child))
            return true;
    }
    return false;
}

Zest::Font* debug_font()
{
    const fenwix::Skin* resources = fenwix::skin();
    return resources != nullptr ? resources->find_font("DebugFont") : nullptr;
}

// Truncates toward zero, so -0.5 gives 0 rather than -1. All the overlay's pixel coordinates pass
// through this.
int trunc_int(float value)
{
    return static_cast<int>(std::trunc(value));
}

math::Vector2 scaled(math::Vector2 v, float k)
{
    return {v.x * k, v.y * k};
}

float dot(math::Vector2 a, math::Vector2 b)
{
    return a.x * b.x + a.y * b.y;
}

math::Vector2 unit(math::Vector2 v)
{
    return math::Line2{{}, v}.unit_direction();
}

} // namespace

// ---- Positions and points -----------------------------------------------------------------------

logic::Position* position_in_force(logic::Place& place, const logic::Game& game)
{
    // Delegates to the const overload. The result points into this place's own positions, which
    // the caller may change because place is not const here.
    return const_cast<logic::Position*>(position_in_force(static_cast<const logic::Place&>(place), game));
}

const logic::Position* position_in_force(const logic::Place& place, const logic::Game& game)
{
    // The first position is in force for an untied place, a place whose dynamic object is gone, or
    // a state index out of range. Otherwise the one at the object's current state index is used.
    // Example: with three positions, state 2 gives positions[2] and state 5 gives positions[0].
    // The result is null only when there are no positions.
    const std::vector<logic::Position>& positions = place.positions();
    if (positions.empty())
        return nullptr;
    if (place.dyn_obj_name().empty())
        return &positions.front();
    const std::shared_ptr<logic::DynamicObj> obj = game.find_dyn_obj(place.dyn_obj_name()).lock();
    if (!obj)
        return &positions.front();
    const std::int32_t index = obj->status().index;
    if (index < 0 || static_cast<std::size_t>(index) >= positions.size())
        return &positions.front();
    return &positions[static_cast<std::size_t>(index)];
}

bool screen_point_of(const logic::Game& game, const logic::Position& position, math::Vector2& point)
{
    // A position the level cannot place (an untied place's default one) is nowhere on the screen.
    if (position.window() < 0 || static_cast<std::size_t>(position.window()) >= game.windows().size() ||
        position.plane() < 0 || !game.planes().at(static_cast<std::size_t>(position.plane())))
        return false;
    // Only indices checked above reach scene_position.
    point = scene_position(game, ScenePoint{position.window(), position.plane(), position.pos()});
    return true;
}

// The reverse of screen_point_of: the screen point goes into the window's local space, then into
// the plane's. It fails for an out-of-range window, a negative plane, or an empty plane slot, and
// then leaves plane_point untouched.
bool window_to_plane(const logic::Game& game, std::int32_t window, std::int32_t plane, math::Vector2 screen_point,
                     math::Vector2& plane_point)
{
    if (window < 0 || static_cast<std::size_t>(window) >= game.windows().size() || plane < 0)
        return false;
    const logic::Planes::PlanePtr layer = game.planes().at(static_cast<std::size_t>(plane));
    if (!layer)
        return false;
    plane_point = layer->to_local(game.windows().at(static_cast<std::size_t>(window)).to_local(screen_point));
    return true;
}

// ---- Drag handles -------------------------------------------------------------------------------

MoveablePoint::MoveablePoint(logic::Game& game, logic::Place& place) : m_game(game), m_place(place) {}

MoveablePoint::~MoveablePoint() = default;

// The target keeps the offset between mouse and handle taken when grabbing, so the handle does not
// jump to the cursor; delta is the travel since the last drag. Example: grabbed at (100, 100) over
// a point at (95, 98), a drag to (110, 100) targets (105, 98) with delta (10, 0).
void MoveablePoint::drag(math::Vector2 mouse)
{
    const math::Vector2 target = mouse - m_grab_offset;
    const math::Vector2 delta = mouse - m_last_mouse;
    move(target, delta);
    m_last_mouse = mouse;
}

MoveablePoint_Place::MoveablePoint_Place(logic::Game& game, logic::Place& place, math::Vector2 mouse)
    : MoveablePoint(game, place)
{
    // If the place has no position in force, or it is off screen, at stays at (0, 0) and the grab
    // offset equals the mouse position.
    math::Vector2 at{};
    if (const logic::Position* position = position_in_force(place, game))
        screen_point_of(game, *position, at);
    m_grab_offset = mouse - at;
    m_last_mouse = mouse;
}

// Uses only the target: it is mapped back into the position's plane and stored as its new pos. A
// position that cannot be placed is left as it is.
void MoveablePoint_Place::move(math::Vector2 target, math::Vector2)
{
    logic::Position* position = position_in_force(m_place, m_game);
    math::Vector2 point{};
    if (position != nullptr && window_to_plane(m_game, position->window(), position->plane(), target, point))
        position->set_pos(point);
}

// Indices 0 to 3 grab a corner; 4 and up grab the midpoint of corners index-4 and index-3.
// Example: index 5 grabs the middle between corners 1 and 2.
MoveablePoint_TextureCorner::MoveablePoint_TextureCorner(logic::Game& game, logic::Place& place, std::int32_t index,
                                                         math::Vector2 mouse)
    : MoveablePoint(game, place), m_index(index)
{
    math::Vector2 at{};
    math::Vector2 reference{};
    if (const logic::Position* position = position_in_force(place, game)) {
        screen_point_of(game, *position, at);
        const logic::ObjDrawingParams& params = position->draw_params(0);
        if (index <= 3) {
            reference = params.corner(index);
        } else {
            const math::Vector2 a = params.corner(index - 4);
            const math::Vector2 b = params.corner(index - 3);
            reference = scaled(a + b, 0.5f);
        }
    }
    m_grab_offset = mouse - (at + reference);
    m_last_mouse = mouse;
}

// Uses only delta. An edge handle shifts its edge by the part of the mouse travel that lies along
// the edge line's direction.
void MoveablePoint_TextureCorner::move(math::Vector2, math::Vector2 delta)
{
    logic::Position* position = position_in_force(m_place, m_game);
    if (position == nullptr)
        return;
    logic::ObjDrawingParams& params = position->draw_params(0);
    if (m_index >= 4) {
        const int edge = m_index - 4;
        params.shift_edge(edge, dot(unit(params.edge_line(edge).direction), delta));
        return;
    }
    const int a = m_index;
    // A corner first has to pick which of its two edges it slides along. The neighbour whose
    // direction from it to the corner best matches the travel wins, and the lock is taken once
    // that squared projection reaches 0.97. Example: neighbour directions (1, 0) and (0, 1) with a
    // move of (0.5, 0.5) give 0.25 for both, so nothing locks. A move of (3, 0) gives 9, so the
    // lock is taken and then holds for this handle's life.
    if (m_locked_edge < 0) {
        const int previous = (a + 3) % 4;
        const int next = (a + 1) % 4;
        const math::Vector2 u1 = unit(params.corner(a) - params.corner(previous));
        const math::Vector2 u2 = unit(params.corner(a) - params.corner(next));
        const float d1 = std::fabs(dot(u1, delta));
        const float d2 = std::fabs(dot(u2, delta));
        const int candidate = d1 > d2 ? previous : next;
        if (d1 * d1 >= 0.97f || d2 * d2 >= 0.97f)
            m_locked_edge = candidate;
    }
    // Until an edge is locked the corner stays where it is.
    if (m_locked_edge < 0)
        return;
    const int other = m_locked_edge;
    const math::Vector2 u = unit(params.corner(a) - params.corner(other));
    // The travel is projected onto the locked edge, pointing from the other corner toward a.
    const float amount = dot(u, delta);
    const int edge = logic::edge_of_corners(a, other);
    // Only corner a moves. An edge's line runs from its second corner to its first: edge 0 from
    // corner 0, edge 1 from 2, edges 2 and 3 from 3.
    constexpr int kSecondCorner[4] = {0, 2, 3, 3};
    // Only the slide amount for a's end of the edge is non-zero. The sign is flipped when a is the
    // corner the edge line starts from, because the line then points away from the other corner.
    if (a != kSecondCorner[edge])
        params.slide_edge(edge, amount, 0.0f);
    else
        params.slide_edge(edge, 0.0f, -amount);
}

// ---- The control --------------------------------------------------------------------------------

EditorInterface::EditorInterface(GameDesktop& desktop)
    : fenwix::Control(&desktop, kSkinName), m_desktop(desktop)
{
    // An iterator into m_places.places; the end iterator stands for no selection, as
    // selected_place shows.
    m_selection = m_places.places.end();
    hide();
    m_callbacks.brush_size = kDefaultBrushSize;
    // No dialog is there yet to be told.
    set_no_selection_params();
}

EditorInterface::~EditorInterface()
{
    // The dialog's controls outlive this control: a field that hands its text over as it loses the
    // focus below must find no slot to call, and the block still there.
    for (EditorCallbacks::Slot& slot : m_callbacks.slots)
        slot = nullptr;
    // The focus is cleared only when it sits inside this control, so focus elsewhere on the
    // desktop is kept.
    if (Zest::Widget* own = widget(); own != nullptr && own->mWidgetManager != nullptr && child_has_focus())
        own->mWidgetManager->SetFocus(nullptr);
    // The drag handle refers to a place and the game, so it is released before the place renderers
    // are removed.
    m_drag_handle.reset();
    remove_place_renderers();
}

// One clipboard for the whole process, shared by every editor control and kept after any of them
// is destroyed.
std::shared_ptr<logic::ObjDrawingParams>& EditorInterface::drawing_params_clipboard()
{
    static std::shared_ptr<logic::ObjDrawingParams> clipboard;
    return clipboard;
}

// Every call refills slots 0 to 38 with calls into this control and returns the block; slot 39 is
// left for the dialog to fill. The lambdas capture this, which is why the destructor empties every
// slot.
EditorCallbacks* EditorInterface::callbacks()
{
    using S = EditorCallbacks;
    auto& slots = m_callbacks.slots;
    slots[S::load_level] = [this] { load_level(); };
    slots[S::set_edit_mode_0] = [this] { set_edit_mode(mode_places); };
    slots[S::set_edit_mode_1] = [this] { set_edit_mode(mode_corners); };
    slots[S::set_edit_mode_2] = [this] { set_edit_mode(mode_mask_paint); };
    slots[S::set_edit_mode_3] = [this] { set_edit_mode(mode_mask_cut); };
    slots[S::set_edit_mode_4] = [this] { set_edit_mode(mode_select); };
    slots[S::unused_6] = [] {};
    slots[S::next_plane] = [this] { next_plane(); };
    slots[S::previous_plane] = [this] { previous_plane(); };
    slots[S::reload_objects] = [this] { reload_objects(); };
    slots[S::save_marking] = [this] { save_marking(); };
    slots[S::apply_object] = [this] { apply_object(); };
    slots[S::apply_dyn_obj_tie] = [this] { apply_dyn_obj_tie(); };
    slots[S::apply_point] = [this] { apply_point(); };
    slots[S::apply_presentation_name] = [this] { apply_presentation_name(); };
    slots[S::apply_position_flag] = [this] { apply_position_flag(); };
    slots[S::apply_first_flag] = [this] { apply_first_flag(); };
    slots[S::apply_second_flag] = [this] { apply_second_flag(); };
    slots[S::apply_third_flag] = [this] { apply_third_flag(); };
    slots[S::apply_place_integer] = [this] { apply_place_integer(); };
    slots[S::raise_place] = [this] { raise_place(); };
    slots[S::lower_place] = [this] { lower_place(); };
    slots[S::delete_place] = [this] { delete_place(); };
    slots[S::apply_flip_x] = [this] { apply_flip_x(); };
    slots[S::apply_flip_y] = [this] { apply_flip_y(); };
    slots[S::apply_tint] = [this] { apply_tint(); };
    slots[S::apply_brightness] = [this] { apply_brightness(); };
    slots[S::apply_contrast] = [this] { apply_contrast(); };
    slots[S::apply_saturation] = [this] { apply_saturation(); };
    slots[S::apply_hue] = [this] { apply_hue(); };
    slots[S::apply_alpha] = [this] { apply_alpha(); };
    slots[S::apply_angle] = [this] { apply_angle(); };
    slots[S::apply_scale] = [this] { apply_scale(); };
    slots[S::apply_shadow_alpha] = [this] { apply_shadow_alpha(); };
    slots[S::apply_shadow_angle] = [this] { apply_shadow_angle(); };
    slots[S::apply_shadow_scale] = [this] { apply_shadow_scale(); };
    slots[S::apply_shadow] = [this] { apply_shadow(); };
    slots[S::raise_dyn_state] = [this] { raise_dyn_state(); };
    slots[S::lower_dyn_state] = [this] { lower_dyn_state(); };
    return &m_callbacks;
}

const logic::Place* EditorInterface::selected_place() const
{
    return m_selection == m_places.places.end() ? nullptr : &*m_selection;
}

void EditorInterface::show_at_left()
{
    set_visible(true);
    set_position({0, 0});
}

void EditorInterface::show_at_right()
{
    set_visible(true);
    // Example: on a 1024-wide screen, a 300-wide control is placed at x = 724.
    set_position({static_cast<int>(s_screen_lx.value()) - dimensions().width, 0});
}

bool EditorInterface::child_has_focus() const
{
    const Zest::Widget* own = widget();
    return own != nullptr && focus_below(*own);
}

void EditorInterface::apply_params_to_dialog()
{
    EditorCallbacks::Slot& slot = m_callbacks.slots[EditorCallbacks::editor_apply_params];
    if (!slot) {
        // Without a dialog there is nobody to show the values to: the editor works on without it.
        expect_failed("m_callbacks.editor_apply_params");
        return;
    }
    slot();
}

void EditorInterface::release_drag_handle()
{
    m_drag_handle.reset();
}

// ---- The lists ----------------------------------------------------------------------------------

void EditorInterface::fill_objects_list()
{
    // The list is rebuilt from scratch and its selection cleared. The no-object pair goes first,
    // and dynamic objects are not offered.
    m_callbacks.objects.clear();
    m_callbacks.objects_selection = -1;
    m_callbacks.objects.emplace_back(kEmpty, kEmpty);
    const logic::ObjsDataManager& data = m_desktop.game().objs_data_manager();
    for (const auto& [name, record] : data.contents().objs) {
        if (!record) {
            expect_failed("obj_data");
            continue;
        }
        if (record->kind() == logic::ObjData::kind_dynamic)
            continue;
        m_callbacks.objects.emplace_back(record->group, record->name);
    }
}

void EditorInterface::fill_shadows_list()
{
    m_callbacks.shadows.clear();
    m_callbacks.shadows_selection = -1;
    m_callbacks.shadows.emplace_back(kEmpty);
    for (const std::string& name : m_desktop.game().objs_data_manager().shadow_names())
        m_callbacks.shadows.push_back(name);
}

void EditorInterface::fill_dyn_objs_list()
{
    m_callbacks.dyn_objs.clear();
    m_callbacks.ordering_dyn_obj_name.clear();
    // By id: the places tie themselves to the level's dynamic objects by it.
    for (const logic::DynObjDesc& desc : m_desktop.game().level_marking().dyn_objs())
        m_callbacks.dyn_objs.emplace_back(desc.id, static_cast<std::int32_t>(desc.states.size()));
}

// m_levels and the dialog's levels list are filled in step, so an index into one matches the
// other. Campaign levels come first, each listed once under its first game action's file name.
// They are followed by every dialog XML in the levels folder.
void EditorInterface::fill_levels_list()
{
    m_callbacks.levels.clear();
    m_levels.clear();
    m_callbacks.levels_selection = -1;
    if (const core::CampaignBase* campaign = m_desktop.session().campaign()) {
        for (const PooledString& id : campaign->level_ids()) {
            for (const core::LevelActionDescriptor& action : campaign->level(id).actions()) {
                if (action.kind() != core::LevelActionKind::game)
                    continue;
                const auto* game_action = dynamic_cast<const core::LevelActionData_Game*>(action.data().get());
                if (game_action == nullptr)
                    continue;
                m_callbacks.levels.push_back(game_action->fname);
                m_levels.emplace_back(id, game_action->fname);
                break;
            }
        }
    }
    const std::string pattern = core::levels_folder() + "/dialogs/*.xml";
    for (const FileEntry& entry : FileFinder(pattern.c_str(), FileFinder::files)) {
        // Entries that File::exists does not confirm are skipped.
        if (!File::exists(entry.path().c_str()))
            continue;
        const std::string& file = entry.name();
        // The last four characters are cut off, so "intro.xml" becomes "/dialogs/intro". A name
        // shorter than four characters gives an empty stem instead of an underflow.
        const std::string name = "/dialogs/" + file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
        m_callbacks.levels.push_back(name);
        m_levels.emplace_back(name);
    }
}

// Matches on the object name only, not its group. The first match wins, and no match leaves -1.
// apply pushes the new selection to the dialog at once.
void EditorInterface::select_object_in_list(const std::string& name, bool apply)
{
    m_callbacks.objects_selection = -1;
    for (std::size_t i = 0; i < m_callbacks.objects.size(); ++i) {
        if (m_callbacks.objects[i].second == name) {
            m_callbacks.objects_selection = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (apply)
        apply_params_to_dialog();
}

// Same search over the shadow names: the first match wins, and no match leaves -1.
void EditorInterface::select_shadow_in_list(const std::string& name, bool apply)
{
    m_callbacks.shadows_selection = -1;
    for (std::size_t i = 0; i < m_callbacks.shadows.size(); ++i) {
        if (m_callbacks.shadows[i] == name) {
            m_callbacks.shadows_selection = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (apply)
        apply_params_to_dialog();
}

// ---- The overlay --------------------------------------------------------------------------------

void EditorInterface::draw_overlay(Zest::Graphics& g)
{
    // Runs on every draw, but all the editor work happens only in editor mode 1; outside it, only
    // the previous mouse position is kept.
    const math::Point2<std::int32_t> mouse = m_desktop.mouse_position();
    logic::Game& game = m_desktop.game();
    if (game.editor_mode() == 1) {
        // A reload asked for earlier is carried out here, once, at drawing time.
        if (m_reload_pending) {
            m_reload_pending = false;
            reload_places();
        }
        // Over the control itself the mouse works the control, so no brush is shown or painted
        // there.
        const bool over_control = is_visible() && contains(mouse);
        ScreenSystem& screens = m_desktop.screen_system();
        if (m_edit_mode == mode_mask_paint && !over_control) {
            screens.set_cursor(11);
            // The brush preview draws one pixel per mask point, white with that point's alpha, at
            // the point's offset from the mouse.
            BrushParams brush;
            brush.size = m_callbacks.brush_size;
            brush.smooth_len = 0.0f;
            if (const std::shared_ptr<BrushMask> mask = make_brush_mask(brush)) {
                for (const BrushMaskPoint& point : *mask) {
                    g.SetColor(Zest::Color(255, 255, 255, point.alpha));
                    g.DrawRect(mouse.x + point.dx, mouse.y + point.dy, 1, 1);
                }
            }
        } else {
            screens.set_cursor(0);
        }

        // Painting happens from the draw itself, on every frame the mouse rests outside the
        // control in paint mode.
        if (m_edit_mode == mode_mask_paint && !over_control)
            paint_mask(mouse);

        Zest::Font* font = debug_font();
        g.SetColor(Zest::Color(0, 0, 0));
        g.SetFont(font);
        if (font != nullptr)
            g.DrawString(wide_string(std::to_string(m_places.places.size())), 600, 500);

        const math::Vector2 mouse_point{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
        // While a handle is held it follows the mouse each frame. The new pos is copied into the
        // block and pushed to the dialog, so its fields track the drag.
        if (m_drag_handle && m_selection != m_places.places.end()) {
            m_drag_handle->drag(mouse_point);
            if (const logic::Position* position = position_in_force(*m_selection, game)) {
                m_callbacks.point_x = position->pos().x;
                m_callbacks.point_y = position->pos().y;
            }
            apply_params_to_dialog();
        }

        // The shadow offset is the offset at grab time plus the mouse travel since then; it stops
        // following while the desktop is paused.
        if (m_shadow_drag && !m_desktop.is_paused() && m_selection != m_places.places.end()) {
            m_selection->set_offset(m_shadow_grab_offset + (mouse_point - m_shadow_grab_mouse));
        }

        const float radius = s_place_radius.value();
        const logic::Position* selected_position =
            m_selection != m_places.places.end() ? position_in_force(*m_selection, game) : nullptr;
        math::Vector2 selected_at{};
        // Places are drawn only when their position in force is on the current plane and maps to
        // the screen.
        const bool selected_on_plane = selected_position != nullptr &&
                                       selected_position->plane() == static_cast<std::int32_t>(m_current_plane) &&
                                       screen_point_of(game, *selected_position, selected_at);
        if (selected_on_plane) {
            g.SetColor(Zest::Color(0, 0, 0));
            // Example: radius 3 gives a 10-pixel black frame from selected_at - 5 and, drawn after
            // it, a 6-pixel red square from at - 3, which sits inside the frame.
            const int side = trunc_int(2.0f * radius + 4.0f);
            g.DrawRect(trunc_int(selected_at.x - radius - 2.0f), trunc_int(selected_at.y - radius - 2.0f), side, side);
        }
        g.SetColor(Zest::Color(255, 0, 0));
        for (const logic::Place& place : m_places.places) {
            const logic::Position* position = position_in_force(place, game);
            math::Vector2 at{};
            if (position == nullptr || position->plane() != static_cast<std::int32_t>(m_current_plane) ||
                !screen_point_of(game, *position, at))
                continue;
            const int side = trunc_int(2.0f * radius);
            g.FillRect(trunc_int(at.x - radius), trunc_int(at.y - radius), side, side);
        }

        if (m_edit_mode == mode_corners && selected_on_plane) {
            const logic::ObjDrawingParams& params = selected_position->draw_params(0);
            // The corners are offsets from base, the place's screen point less its anchor shift.
            const math::Vector2 base = selected_at - anchor_shift(*m_selection, *selected_position);
            const Zest::Color edge_colors[4] = {Zest::Color(255, 255, 255), Zest::Color(255, 0, 0),
                                                Zest::Color(0, 255, 0), Zest::Color(0, 0, 255)};
            auto handle = [&g](math::Vector2 c) {
                g.SetColor(Zest::Color(0, 0, 0));
                g.FillRect(trunc_int(c.x - 3.0f), trunc_int(c.y - 3.0f), 6, 6);
                g.SetColor(Zest::Color(255, 255, 255));
                g.FillRect(trunc_int(c.x - 1.0f), trunc_int(c.y - 1.0f), 2, 2);
            };
            // Edge i runs from corner i to corner i+1 and is drawn in white, red, green or blue
            // for i = 0 to 3. The middle handle drawn with it lies between corners (i+3)%4 and i,
            // so across the loop every edge gets one.
            for (int i = 0; i < 4; ++i) {
                const math::Vector2 c = params.corner(i) + base;
                handle(c);
                g.SetColor(Zest::Color(255, 255, 255));
                if (font != nullptr)
                    g.DrawString(wide_string(std::to_string(i)), trunc_int(c.x), trunc_int(c.y));
                const math::Vector2 next = params.corner((i + 1) % 4) + base;
                g.SetColor(edge_colors[i]);
                g.DrawLine(trunc_int(c.x), trunc_int(c.y), trunc_int(next.x), trunc_int(next.y));
                const math::Vector2 middle = scaled(params.corner((i + 3) % 4) + params.corner(i), 0.5f) + base;
                handle(middle);
            }
        }

        if (is_visible() && font != nullptr) {
            const fenwix::Skin& resources = fenwix::existing_skin();
            g.SetColor(Zest::Color(0, 0, 0));
            // The plane number is shown counting from 1.
            const std::string planes_text = "Plane: " + std::to_string(m_current_plane + 1) + " of " +
                                            std::to_string(game.planes().size());
            const math::Point2<std::int32_t> planes_at = resources.position(std::string(kSkinName) + "/planes_info");
            g.DrawString(wide_string(planes_text), planes_at.x, planes_at.y);
            if ((m_edit_mode == mode_mask_paint || m_edit_mode == mode_mask_cut) &&
                m_selection != m_places.places.end()) {
                std::ostringstream line;
                line << "Mask source: ";
                // Names the source image and origin of the selected object's mask; with no mask,
                // only the label is drawn.
                if (const core::MaskDataPtr mask = m_desktop.session().objs_data_manager().mask(m_selection->obj_name()))
                    line << mask->source_image() << " (" << mask->source_origin().x << "; " << mask->source_origin().y
                         << ")";
                const math::Point2<std::int32_t> mask_at = resources.position(std::string(kSkinName) + "/mask_source");
                g.DrawString(Zest::StringToWString(line.str()), mask_at.x, mask_at.y);
            }
        }
    }
    // Recorded on every call, in editor mode or not.
    m_previous_mouse = mouse;
}

} // namespace velko::game::gui
