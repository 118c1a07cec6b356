// What the places editor does to places: entering and leaving, the place renderers, selecting,
// picking with the mouse, creating, deleting and dragging places, planes, copy and paste of drawing
// parameters, undo and redo, saving the marking, switching levels, and cutting and painting masks.
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <ostream>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Log.h"
#include "campaign/MaskData.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "framework/display/Image.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/BrushMask.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/PlaceRenderer.h"
#include "logic/catalogue/ObjDrawingParams.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/game/Game.h"
#include "logic/hit/ObjsHashRanger.h"
#include "logic/level/Planes.h"
#include "logic/level/Windows.h"
#include "logic/objects/DynamicObj.h"
#include "platform/MessageBox.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// Read-only setting for how close, in plane units, a click must be to pick a place. pick_radius
// never uses less than 6, so the default of 3 still gives a radius of 6.
fenwix::ConfigValueReadOnly<float> s_place_radius("editor/@place_radius", 3.0f);

// The developer sees the failure at once; the text is Windows-1251.
void show_error_box(const std::string& text)
{
    platform::MessageBoxRequest request;
    request.caption = "Error";
    request.text = cp1251_to_utf8(text);
    platform::show_message_box(request);
}

// Squared distance, so callers compare against a squared radius without a square root. For
// example, (0,0) and (3,4) give 25, which is what a 5-pixel check tests against.
float squared_distance(math::Vector2 a, math::Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

// ---- The place renderers ------------------------------------------------------------------------

void EditorInterface::add_place_renderer(logic::Place& place)
{
    // The desktop holds the renderer. The map keeps only a weak reference, keyed by the place's
    // address, so an entry stays meaningful only while that list element lives.
    auto renderer = std::make_shared<PlaceRenderer>(&m_desktop, &place);
    m_desktop.add_renderer(renderer);
    m_place_renderers[&place] = renderer;
}

// Adds one renderer per place without clearing the map first, so every caller runs
// remove_place_renderers before this.
void EditorInterface::create_place_renderers()
{
    for (logic::Place& place : m_places.places)
        add_place_renderer(place);
}

// A place with no entry is ignored. If its renderer has already expired, only the map entry is
// dropped.
void EditorInterface::detach_place_renderer(const logic::Place& place)
{
    const auto found = m_place_renderers.find(&place);
    if (found == m_place_renderers.end())
        return;
    if (const std::shared_ptr<PlaceRenderer> renderer = found->second.lock())
        renderer->detach();
    m_place_renderers.erase(found);
}

// Detaches every renderer that still lives and empties the map, leaving no address of an old place
// behind.
void EditorInterface::remove_place_renderers()
{
    for (const auto& [place, weak] : m_place_renderers) {
        if (const std::shared_ptr<PlaceRenderer> renderer = weak.lock())
            renderer->detach();
    }
    m_place_renderers.clear();
}

// ---- Entering and leaving -----------------------------------------------------------------------

void EditorInterface::enter_editor()
{
    // The drag handle is built on a place, so it is let go before the places are replaced.
    release_drag_handle();
    remove_place_renderers();
    // Copies the marking's places into the editor list. That invalidates the old iterator, so the
    // selection is reset before any renderer or dialog code reads it.
    m_places.set_places(m_desktop.game().level_marking().places());
    m_selection = m_places.places.end();
    create_place_renderers();
    select_place(m_places.places.end());
    fill_shadows_list();
    fill_levels_list();
    fill_objects_list();
    fill_dyn_objs_list();
    apply_params_to_dialog();
}

void EditorInterface::leave_editor()
{
    release_drag_handle();
    m_selection = m_places.places.end();
    remove_place_renderers();
}

// ---- Selection ----------------------------------------------------------------------------------

void EditorInterface::select_place(PlaceIt place)
{
    // When the place has no position in force, the position fields (point, colours, angles,
    // scales, presentation) keep whatever values the dialog last held. Only the place's own fields
    // are refreshed in that case.
    m_selection = place;
    EditorCallbacks& p = m_callbacks;
    if (place == m_places.places.end()) {
        set_no_selection_params();
    } else {
        p.dyn_obj_name = place->dyn_obj_name();
        p.first_flag = place->light_on();
        p.second_flag = place->flag1();
        p.third_flag = place->flag2();
        p.place_integer = place->index();
        if (const logic::Position* position = position_in_force(*place, m_desktop.game())) {
            // Draw params 0 are the object's and 1 are the shadow's. From the shadow only alpha
            // (value 4), angle and scale reach the dialog.
            const logic::ObjDrawingParams& object = position->draw_params(0);
            const logic::ObjDrawingParams& shadow = position->draw_params(1);
            p.position_flag = position->visible();
            p.point_x = position->pos().x;
            p.point_y = position->pos().y;
            p.brightness = object.render_values[0];
            p.contrast = object.render_values[1];
            p.saturation = object.render_values[2];
            p.hue = object.render_values[3];
            p.alpha = object.render_values[4];
            p.angle = object.angle;
            p.scale = object.scale;
            p.flip_x = object.render_flag_a;
            p.flip_y = object.render_flag_b;
            p.tint = object.render_flag;
            p.shadow_alpha = shadow.render_values[4];
            p.shadow_angle = shadow.angle;
            p.shadow_scale = shadow.scale;
            p.presentation_name = position->presentation_name();
        }
        select_object_in_list(place->obj_name(), false);
        select_shadow_in_list(place->title(), false);
    }
    apply_params_to_dialog();
}

// Scales default to 1 and position_flag to true, so an empty dialog describes a visible, unscaled
// object. dyn_obj_name is left untouched here.
void EditorInterface::set_no_selection_params()
{
    EditorCallbacks& p = m_callbacks;
    p.point_x = 0.0f;
    p.point_y = 0.0f;
    p.first_flag = false;
    p.second_flag = false;
    p.third_flag = false;
    p.flip_x = false;
    p.flip_y = false;
    p.tint = false;
    p.position_flag = true;
    p.place_integer = 0;
    p.brightness = 0.0f;
    p.contrast = 0.0f;
    p.saturation = 0.0f;
    p.hue = 0.0f;
    p.alpha = 0.0f;
    p.angle = 0.0f;
    p.shadow_alpha = 0.0f;
    p.shadow_angle = 0.0f;
    p.scale = 1.0f;
    p.shadow_scale = 1.0f;
    p.presentation_name.clear();
}

// Re-reads the selected place into the dialog, for example after a drag or a paste changed it.
// With nothing selected it does nothing.
void EditorInterface::refresh_params()
{
    if (m_selection != m_places.places.end())
        select_place(m_selection);
}

logic::Place* EditorInterface::selected()
{
    // Null stands for no selection, which callers test before use.
    return m_selection == m_places.places.end() ? nullptr : &*m_selection;
}

logic::Position* EditorInterface::selected_position()
{
    logic::Place* place = selected();
    return place != nullptr ? position_in_force(*place, m_desktop.game()) : nullptr;
}

// ---- Picking ------------------------------------------------------------------------------------

float EditorInterface::pick_radius() const
{
    return std::max(6.0f, s_place_radius.value());
}

bool EditorInterface::mouse_in_first_window() const
{
    // Only window 0 counts as the scene the editor works in.
    return m_desktop.game().windows().find(m_desktop.mouse_point()) == 0;
}

bool EditorInterface::mouse_on_plane(math::Vector2& point) const
{
    // Converts the mouse into coordinates on the current plane of window 0. It returns false when
    // the point does not map, and then point must not be used.
    return window_to_plane(m_desktop.game(), 0, static_cast<std::int32_t>(m_current_plane), m_desktop.mouse_point(),
                           point);
}

// Gives end() when the mouse is outside window 0 or off the plane. Only places whose position in
// force lies on the current plane are candidates.
EditorInterface::PlaceIt EditorInterface::nearest_place()
{
    const PlaceIt none = m_places.places.end();
    math::Vector2 mouse{};
    if (!mouse_in_first_window() || !mouse_on_plane(mouse))
        return none;
    const float radius = pick_radius();
    PlaceIt best = none;
    // Starting at radius squared means a place farther than the radius is never picked. With
    // radius 6, a place at squared distance 36 qualifies and one at 37 does not.
    float best_distance = radius * radius;
    for (PlaceIt it = m_places.places.begin(); it != none; ++it) {
        const logic::Position* position = position_in_force(*it, m_desktop.game());
        if (position == nullptr || position->plane() != static_cast<std::int32_t>(m_current_plane))
            continue;
        const float distance = squared_distance(position->pos(), mouse);
        // The first of equal distances stays.
        if (distance <= best_distance && (best == none || distance < best_distance)) {
            best = it;
            best_distance = distance;
        }
    }
    return best;
}

// Picks by what is drawn under the mouse in screen coordinates rather than by distance. The
// highest level wins, and among equal levels the first place found stays because of the "<=" skip.
EditorInterface::PlaceIt EditorInterface::selected_place_by_image()
{
    const PlaceIt none = m_places.places.end();
    if (!mouse_in_first_window())
        return none;
    const math::Vector2 mouse = m_desktop.mouse_point();
    PlaceIt best = none;
    std::int32_t best_level = 0;
    for (PlaceIt it = m_places.places.begin(); it != none; ++it) {
        const logic::Position* position = position_in_force(*it, m_desktop.game());
        if (position == nullptr || position->plane() != static_cast<std::int32_t>(m_current_plane))
            continue;
        if (best != none && position->level() <= best_level)
            continue;
        // Every place is expected to have a live renderer. A missing or expired one throws instead
        // of being skipped silently.
        const auto found = m_place_renderers.find(&*it);
        if (found == m_place_renderers.end())
            throw_runtime_error(VELKO_HERE, "Could not find renderer for place");
        const std::shared_ptr<PlaceRenderer> renderer = found->second.lock();
        if (!renderer)
            throw_runtime_error(VELKO_HERE, "PlaceRenderer expired");
        if (renderer->drawer().is_visible_at(mouse)) {
            best = it;
            best_level = position->level();
        }
    }
    return best;
}

// ---- Mouse --------------------------------------------------------------------------------------

void EditorInterface::on_press()
{
    const PlaceIt none = m_places.places.end();
    switch (m_edit_mode) {
    // Select mode tries the nearest anchor first and falls back to the drawn image, so a large
    // picture can be picked far from its anchor.
    case mode_select:
        if (mouse_in_first_window()) {
            PlaceIt found = nearest_place();
            if (found == none)
                found = selected_place_by_image();
            if (found != none)
                select_place(found);
        }
        break;
    // In places mode a click away from every place creates one at the plane point, provided the
    // mouse maps onto the current plane.
    case mode_places:
        if (mouse_in_first_window()) {
            const PlaceIt found = nearest_place();
            math::Vector2 point{};
            if (found != none)
                select_place(found);
            else if (mouse_on_plane(point))
                create_place(point);
        }
        break;
    case mode_mask_cut:
        if (m_selection != none)
            cut_mask();
        break;
    default:
        break;
    }
    // The editor's keys go to the desktop after a click in the scene, not to a dialog field.
    if (Zest::Widget* own = widget(); own != nullptr && own->mWidgetManager != nullptr)
        own->mWidgetManager->SetFocus(nullptr);
}

// Gives the offset from the place's screen point to the image's reference corner, for drawing the
// corner handles. It returns a zero vector when there is no object name, no image, an empty cel or
// no presentation.
math::Vector2 EditorInterface::anchor_shift(const logic::Place& place, const logic::Position& position) const
{
    if (place.obj_name().empty())
        return {};
    const ImageAnchor anchor = image_anchor(m_desktop, place.obj_name());
    const Zest::Image* picture = anchor.image.GetImage();
    if (!anchor.found || picture == nullptr)
        return {};
    const auto w = static_cast<float>(picture->GetCelWidth());
    const auto h = static_cast<float>(picture->GetCelHeight());
    if (!(w > 0.0f && h > 0.0f))
        return {};
    const logic::PresentationDataPtr presentation =
        m_desktop.game().objs_data_manager().presentation(object_presentation(m_desktop.game(), place.obj_name()));
    if (!presentation)
        return {};
    // The junction point is made relative to the cel size before rotation. For example, a junction
    // of (50,100) on a 100x200 cel becomes (0.5,0.5).
    return position.draw_params(0).rotated_bounds(
        {presentation->junction_point.x / w, presentation->junction_point.y / h}, w, h);
}

void EditorInterface::on_select_press()
{
    // Set before any check, so mask painting with the left button works even when no handle can be
    // grabbed.
    m_paint = true;
    logic::Game& game = m_desktop.game();
    if (game.editor_mode() != 1 || m_selection == m_places.places.end())
        return;
    // The undo state is saved before the drag starts, so one undo returns the place to where the
    // press found it.
    m_places.save_state();
    logic::Position* position = position_in_force(*m_selection, game);
    math::Vector2 s{};
    if (position == nullptr || !screen_point_of(game, *position, s))
        return;
    const math::Vector2 m = m_desktop.mouse_point();

    // Corner mode first tests each corner i and the midpoint of the edge from i to i+1 within 5
    // pixels (squared 25). A corner becomes handle i and a midpoint handle i+4, and the loop stops
    // at the first hit.
    if (m_edit_mode == mode_corners) {
        const math::Vector2 a = anchor_shift(*m_selection, *position);
        const logic::ObjDrawingParams& params = position->draw_params(0);
        for (int i = 0; i < 4 && !m_drag_handle; ++i) {
            const math::Vector2 corner = s - a + params.corner(i);
            const math::Vector2 next = s - a + params.corner((i + 1) % 4);
            const math::Vector2 middle{(corner.x + next.x) * 0.5f, (corner.y + next.y) * 0.5f};
            if (squared_distance(corner, m) < 25.0f)
                m_drag_handle = std::make_shared<MoveablePoint_TextureCorner>(game, *m_selection, i, m);
            else if (squared_distance(middle, m) < 25.0f)
                m_drag_handle = std::make_shared<MoveablePoint_TextureCorner>(game, *m_selection, i + 4, m);
        }
    }
    if (m_drag_handle)
        return;
    const float radius = pick_radius();
    // In select mode any press moves the selected place, wherever the mouse is. Places and corners
    // modes grab only within the pick radius of the place's screen point.
    const bool grab = m_edit_mode == mode_select ||
                      ((m_edit_mode == mode_places || m_edit_mode == mode_corners) &&
                       squared_distance(s, m) <= radius * radius);
    if (grab)
        m_drag_handle = std::make_shared<MoveablePoint_Place>(game, *m_selection, m);
}

void EditorInterface::on_select_release()
{
    // Releasing ends both painting and any drag.
    m_paint = false;
    release_drag_handle();
}

void EditorInterface::on_context_press()
{
    // The right button always arms mask erasing. Shadow dragging starts only when the press lands
    // on the selected place's shadow picture.
    m_erase = true;
    m_shadow_drag = false;
    logic::Game& game = m_desktop.game();
    if (game.editor_mode() != 1 || m_selection == m_places.places.end())
        return;
    const std::string& shadow = m_selection->title();
    if (!game.objs_data_manager().shadow_exists(shadow))
        return;
    m_places.save_state();
    const logic::Position* position = position_in_force(*m_selection, game);
    math::Vector2 anchor{};
    if (position == nullptr || !screen_point_of(game, *position, anchor))
        return;
    const math::Vector2 at =
        shadow_position(game, ScenePoint{position->window(), position->plane(), position->pos()}, shadow,
                        m_selection->offset());
    const Zest::SharedImageHandle picture = m_desktop.images_cache().shadow_image(shadow);
    const Zest::Image* image = picture.GetImage();
    if (image == nullptr)
        return;
    const math::Vector2 m = m_desktop.mouse_point();
    const auto w = static_cast<float>(image->GetCelWidth());
    const auto h = static_cast<float>(image->GetCelHeight());
    // The test is half-open. A shadow drawn at (100,50) with a 40x20 cel is hit for x in [100,140)
    // and y in [50,70).
    if (m.x >= at.x && m.x < at.x + w && m.y >= at.y && m.y < at.y + h) {
        m_shadow_drag = true;
        // The offset and mouse at the grab are kept so that later moves can be applied relative to
        // this point.
        m_shadow_grab_offset = m_selection->offset();
        m_shadow_grab_mouse = m;
    }
}

void EditorInterface::on_context_release()
{
    m_erase = false;
    m_shadow_drag = false;
}

// ---- Creating and deleting ----------------------------------------------------------------------

void EditorInterface::create_place(math::Vector2 plane_point)
{
    m_places.save_state();
    logic::Game& game = m_desktop.game();
    logic::LevelMarking& marking = game.level_marking();
    const auto plane = static_cast<std::int32_t>(m_current_plane);
    // The new place goes one level above everything else on this plane, counting dynamic object
    // states and places alike. Levels 0 and 2 give 3, and an empty plane gives 0.
    std::int32_t level = 0;
    auto consider = [&](const logic::Position& position) {
        if (position.plane() == plane)
            level = std::max(level, position.level() + 1);
    };
    for (const logic::DynObjDesc& desc : marking.dyn_objs())
        for (const logic::DynObjState& state : desc.states)
            consider(state.position);
    for (const logic::Place& place : m_places.places)
        for (const logic::Position& position : place.positions())
            consider(position);

    // New positions always belong to window 0, the only window the editor picks in.
    const logic::Position position(0, plane, plane_point, level, true);
    std::shared_ptr<logic::DynamicObj> tie;
    // The first dynamic object under the mouse, if any, ties the place to it, and its state count
    // goes with the place.
    for (const std::weak_ptr<logic::MaterialObj>& hit : game.hash_ranger().objs_at(game, m_desktop.mouse_point())) {
        if (auto dynamic = std::dynamic_pointer_cast<logic::DynamicObj>(hit.lock())) {
            tie = std::move(dynamic);
            break;
        }
    }
    const std::int32_t id = marking.new_place_id();
    if (tie)
        m_places.places.emplace_back(id, tie->id(), tie->states().size(), position);
    else
        m_places.places.emplace_back(id, position);
    logic::Place& created = m_places.places.back();
    created.set_light_on(false);
    created.set_index(0);
    created.set_flag1(true);
    created.set_flag2(true);
    add_place_renderer(created);
    // The new place was appended, so the last element is the one to select.
    select_place(std::prev(m_places.places.end()));
}

void EditorInterface::delete_place()
{
    // The state is saved before the selection check, so an undo step is recorded even when nothing
    // is selected.
    m_places.save_state();
    if (m_selection == m_places.places.end())
        return;
    // The handle and the renderer both refer to this element, so both are let go before it is
    // erased.
    release_drag_handle();
    detach_place_renderer(*m_selection);
    m_places.places.erase(m_selection);
    select_place(m_places.places.end());
}

// ---- Modes and planes ---------------------------------------------------------------------------

void EditorInterface::set_edit_mode(std::int32_t mode)
{
    m_edit_mode = static_cast<ObjEditMode>(mode);
}

void EditorInterface::next_plane()
{
    // Signed arithmetic keeps "planes - 1" at -1 when there are no planes, so the current plane
    // never moves past the last one. With 3 planes, plane 2 stays 2.
    const auto planes = static_cast<std::int64_t>(m_desktop.game().planes().size());
    if (static_cast<std::int64_t>(m_current_plane) < planes - 1)
        ++m_current_plane;
}

void EditorInterface::previous_plane()
{
    if (m_current_plane > 0)
        --m_current_plane;
}

// ---- Copy and paste, undo and redo --------------------------------------------------------------

void EditorInterface::copy_drawing_params()
{
    // Only the object's drawing params (index 0) are copied. The shadow's are not.
    if (const logic::Position* position = selected_position())
        drawing_params_clipboard() = std::make_shared<logic::ObjDrawingParams>(position->draw_params(0));
}

void EditorInterface::paste_drawing_params()
{
    m_places.save_state();
    logic::Position* position = selected_position();
    const std::shared_ptr<logic::ObjDrawingParams>& clipboard = drawing_params_clipboard();
    if (position == nullptr || !clipboard)
        return;
    // Overwrites the object params with the clipboard's; select_place then shows the new values in
    // the dialog.
    position->draw_params(0) = *clipboard;
    select_place(m_selection);
}

void EditorInterface::undo()
{
    if (!m_places.can_undo())
        return;
    // The list's elements are rebuilt: nothing may point into them.
    release_drag_handle();
    // Clearing the selection first stops select_place or the dialog from reading an iterator that
    // the restore makes stale.
    select_place(m_places.places.end());
    remove_place_renderers();
    m_places.undo_state();
    create_place_renderers();
}

void EditorInterface::redo()
{
    if (!m_places.can_redo())
        return;
    release_drag_handle();
    select_place(m_places.places.end());
    remove_place_renderers();
    m_places.redo_state();
    create_place_renderers();
}

// ---- The marking and the levels -----------------------------------------------------------------

void EditorInterface::save_marking()
{
    logic::LevelMarking& marking = m_desktop.game().level_marking();
    // The editor's list is copied into the marking before saving. That is why the places are still
    // there after a failed save.
    marking.set_places(m_places.places);
    try {
        marking.save_marking();
    } catch (const std::exception& failure) {
        // The places stay in the editor and in the marking: the developer may save again.
        const std::string text = "The level marking " + marking.fname() + ".dat was not saved: " + failure.what();
        error_log() << text << std::endl;
        show_error_box(text);
    }
}

void EditorInterface::load_level()
{
    const std::int32_t chosen = m_callbacks.levels_selection;
    // An out-of-range list choice, including -1 for none, does nothing, and so does choosing the
    // level already loaded.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= m_levels.size())
        return;
    const LevelInfo level = m_levels[static_cast<std::size_t>(chosen)];
    if (level == m_desktop.level_info())
        return;
    // Handle, selection and renderers all point into the old level's places, so they go before the
    // game is prepared again.
    release_drag_handle();
    select_place(m_places.places.end());
    remove_place_renderers();
    m_desktop.set_level_info(level);
    m_desktop.prepare_game();
    // A level with an id loads behind the loading screen, whose worker walks the renderer list: the
    // places come once the desktop draws again.
    if (m_desktop.is_enabled())
        reload_places();
    else
        m_reload_pending = true;
}

// Same rebuild as entering the editor, without refilling the lists. It takes the marking of the
// level that is now loaded.
void EditorInterface::reload_places()
{
    release_drag_handle();
    remove_place_renderers();
    m_places.set_places(m_desktop.game().level_marking().places());
    m_selection = m_places.places.end();
    create_place_renderers();
    select_place(m_places.places.end());
}

// ---- Masks --------------------------------------------------------------------------------------

void EditorInterface::cut_mask()
{
    // The place under the mouse supplies the picture to cut, and the selected place receives the
    // mask. The mask is built between the selected position and the clicked position.
    const PlaceIt clicked = nearest_place();
    if (clicked == m_places.places.end() || m_selection == m_places.places.end())
        return;
    logic::Game& game = m_desktop.game();
    const std::string source = object_presentation(game, clicked->obj_name());
    if (source.empty())
        return;
    const logic::Position* selected_at = position_in_force(*m_selection, game);
    const logic::Position* clicked_at = position_in_force(*clicked, game);
    if (selected_at == nullptr || clicked_at == nullptr)
        return;
    core::ObjsDataReader& reader = m_desktop.session().objs_data_manager();
    // A fresh unique name, derived from the source presentation, keeps the new mask from colliding
    // with existing ones.
    auto mask = std::make_shared<core::MaskData>(reader.unique_mask_name(source), selected_at->pos(), source,
                                                 clicked_at->pos());
    try {
        mask->build(reader);
        mask->recrop();
    } catch (const std::exception& failure) {
        // The place keeps its object: a picture that cannot be cut costs nothing.
        error_log() << "The mask of " << source << " could not be cut: " << failure.what() << std::endl;
        return;
    }
    // If the selected place already shows a mask, that mask is removed before the new one is
    // added, so repeated cuts do not pile up.
    if (reader.mask(m_selection->obj_name()))
        reader.remove_mask(m_selection->obj_name());
    reader.add_mask(mask);
    m_selection->set_obj_name(mask->name());
}

// Paints while the left button is held and erases while the right one is; when both are held, both
// are applied at each point. Only a place whose object is a mask can be painted.
void EditorInterface::paint_mask(math::Point2<std::int32_t> mouse)
{
    if (m_selection == m_places.places.end() || (!m_paint && !m_erase))
        return;
    core::ObjsDataReader& reader = m_desktop.session().objs_data_manager();
    const core::MaskDataPtr mask = reader.mask(m_selection->obj_name());
    if (!mask)
        return;
    BrushParams brush;
    brush.size = m_callbacks.brush_size;
    brush.alpha_max = 255.0f;
    brush.smooth_len = 0.0f;
    const std::shared_ptr<BrushMask> stamp = make_brush_mask(brush);
    if (!stamp)
        return;
    const logic::Game& game = m_desktop.game();
    const math::Vector2 from{static_cast<float>(m_previous_mouse.x), static_cast<float>(m_previous_mouse.y)};
    const math::Vector2 to{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
    const math::Vector2 along = to - from;
    const float distance = std::sqrt(along.x * along.x + along.y * along.y);
    const math::Vector2 direction = math::Line2{from, along}.unit_direction();
    const auto plane = static_cast<std::int32_t>(m_current_plane);
    // Stamps the brush every pixel along the line from the previous mouse point, end included. For
    // a distance of 2.5, t runs 0,1,2,3 and the steps are 0,1,2,2.5; a distance of 0 stamps once
    // at the start.
    for (float t = 0.0f; t < distance + 1.0f; t += 1.0f) {
        const float step = std::min(t, distance);
        const math::Vector2 at{from.x + direction.x * step, from.y + direction.y * step};
        for (const BrushMaskPoint& point : *stamp) {
            math::Vector2 level_point{};
            const math::Vector2 screen{at.x + static_cast<float>(point.dx), at.y + static_cast<float>(point.dy)};
            // The first brush point that does not map onto the plane ends the whole stroke, not
            // just that point.
            if (!window_to_plane(game, 0, plane, screen, level_point))
                return;
            // Truncation rounds toward zero, so -0.5 and 0.5 both paint column 0.
            const auto x = static_cast<std::int32_t>(std::trunc(level_point.x));
            const auto y = static_cast<std::int32_t>(std::trunc(level_point.y));
            if (m_paint)
                mask->paint(reader.data(), x, y, static_cast<std::uint8_t>(point.alpha), core::MaskData::paint_raise);
            if (m_erase)
                mask->paint(reader.data(), x, y, static_cast<std::uint8_t>(255 - point.alpha),
                            core::MaskData::paint_lower);
        }
    }
}

} // namespace velko::game::gui
