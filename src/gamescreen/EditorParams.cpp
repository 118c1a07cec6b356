// The places editor's parameters and drawing order: the dialog's values written into the selected
// place, a place's drawing size refitted to its object's picture, and the levels of places and of
// dynamic objects' states raised or lowered past the pictures they overlap.
#include <algorithm>
#include <cmath>
#include <exception>
#include <ostream>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Log.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "fenwix/AnimationData.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/ObjDrawer.h"
#include "gamescreen/PlaceRenderer.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/objects/DynamicObj.h"
#include "platform/MessageBox.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// Placeholder for a list entry that stands for no name; chosen_name turns it into an empty string.
const char* const kEmpty = "<empty>";
// Starting values of the level searches, meaning no level was found; real levels must lie strictly
// between the two.
constexpr std::int32_t kNoLevelAbove = 2000000000;
constexpr std::int32_t kNoLevelBelow = -2000000000;

// The name a list entry stands for: "<empty>" means none.
std::string chosen_name(const std::string& entry)
{
    return entry == kEmpty ? std::string() : entry;
}

bool finite(float value)
{
    return std::isfinite(value);
}

// The frame size of the picture, as its frame table gives it; 0, 0 without one.
math::Vector2 frame_size(const Zest::Image& picture)
{
    // Gives a zero vector when there is no skin or the picture has no frame table.
    const fenwix::Skin* resources = fenwix::skin();
    const std::shared_ptr<fenwix::AnimationData> frames =
        resources != nullptr ? resources->animation_data(picture, true) : nullptr;
    if (!frames)
        return {};
    return {static_cast<float>(frames->frame_size().width), static_cast<float>(frames->frame_size().height)};
}

} // namespace

// ---- Free functions -----------------------------------------------------------------------------

std::string object_presentation(const logic::Game& game, const std::string& obj_name)
{
    // Returns empty when the catalogue has no record for the name.
    const logic::ObjDataPtr record = game.objs_data_manager().data(obj_name);
    if (!record)
        return {};
    // Static and animated objects use current_presentation_name of the record; every other kind
    // uses the record's own presentation name.
    if (record->kind() == logic::ObjData::kind_static || record->kind() == logic::ObjData::kind_animated)
        return current_presentation_name(*record);
    return record->presentation_name();
}

HueColor hue_to_rgb(float hue)
{
    // The hue is negated and, when negative, moved up by 2 before it becomes a position x on the
    // six sectors.
    float v = -hue;
    if (v < 0.0f)
        v += 2.0f;
    float x = 3.0f * v + 1.0f;
    if (x > 6.0f)
        x -= 6.0f;
    auto channel = [](float value) { return static_cast<std::int32_t>(std::trunc(value * 255.0f)); };
    HueColor color;
    // hue 0 gives v 0, x 1 and pure red; hue 0.5 gives v 1.5, x 5.5, giving (127, 0, 255); hue
    // -0.5 gives x 2.5, giving (127, 255, 0), with truncation turning 127.5 into 127.
    if (x <= 1.0f)
        color = {255, 0, channel(1.0f - x)};
    else if (x <= 2.0f)
        color = {255, channel(x - 1.0f), 0};
    else if (x <= 3.0f)
        color = {channel(3.0f - x), 255, 0};
    else if (x <= 4.0f)
        color = {0, 255, channel(x - 3.0f)};
    else if (x <= 5.0f)
        color = {0, channel(5.0f - x), 255};
    else
        color = {channel(x - 5.0f), 0, 255};
    // Alpha is always opaque.
    color.alpha = 255;
    return color;
}

// found is set only when the presentation, its picture and positive cel and frame sizes all exist;
// otherwise the defaults are returned.
ImageAnchor image_anchor(GameDesktop& desktop, const std::string& obj_name)
{
    ImageAnchor result;
    const logic::Game& game = desktop.game();
    const std::string name = object_presentation(game, obj_name);
    const logic::PresentationDataPtr presentation = game.objs_data_manager().presentation(name);
    if (name.empty() || !presentation)
        return result;
    result.image = desktop.images_cache().object_image(name);
    const Zest::Image* picture = result.image.GetImage();
    if (picture == nullptr)
        return result;
    const auto cel_width = static_cast<float>(picture->GetCelWidth());
    const auto cel_height = static_cast<float>(picture->GetCelHeight());
    const math::Vector2 frame = frame_size(*picture);
    if (!(cel_width > 0.0f && cel_height > 0.0f && frame.x > 0.0f && frame.y > 0.0f))
        return result;
    // The junction point becomes a fraction of the cel: (32, 64) in a 64 by 128 cel gives an
    // anchor of (0.5, 0.5).
    result.anchor_x = presentation->junction_point.x / cel_width;
    result.anchor_y = presentation->junction_point.y / cel_height;
    result.width = frame.x;
    result.height = frame.y;
    result.found = true;
    return result;
}

bool image_rect_at(GameDesktop& desktop, const std::string& image_name, const logic::Position& position,
                   PlaceRect& rect)
{
    const logic::PresentationDataPtr presentation = desktop.game().objs_data_manager().presentation(image_name);
    // With no presentation no picture is fetched, the size stays zero and the check below returns
    // false.
    const Zest::SharedImageHandle cached =
        presentation ? desktop.images_cache().object_image(image_name) : Zest::SharedImageHandle();
    const Zest::Image* picture = cached.GetImage();
    const math::Vector2 size = picture != nullptr ? frame_size(*picture) : math::Vector2{};
    if (!(size.x > 0.0f && size.y > 0.0f)) {
        // Measured at size 0 the frame would come back as NaN corners, which the marking would keep.
        expect_failed(("a picture of some size for " + image_name).c_str());
        return false;
    }
    // A positive size implies a picture, which implies a presentation, so presentation is not null
    // here; here the anchor is a fraction of the frame size.
    const math::Vector2 anchor{presentation->junction_point.x / size.x, presentation->junction_point.y / size.y};
    // Measured on a copy: the position keeps its own frame.
    logic::ObjDrawingParams params = position.draw_params(0);
    params.set_rect(size, anchor);
    // The bounding box of the four corners, whatever the rotation.
    float min_x = params.corner(0).x;
    float min_y = params.corner(0).y;
    float max_x = min_x;
    float max_y = min_y;
    for (int i = 1; i < 4; ++i) {
        min_x = std::min(min_x, params.corner(i).x);
        min_y = std::min(min_y, params.corner(i).y);
        max_x = std::max(max_x, params.corner(i).x);
        max_y = std::max(max_y, params.corner(i).y);
    }
    const math::Vector2 p = params.rotated_bounds(anchor, size.x, size.y);
    // Shifts the box so that the reference point p falls on the position: corners spanning x from
    // -10 to 30 with p.x 0 at pos.x 100 give left 90 and right 130.
    rect.left = position.pos().x - (p.x - min_x);
    rect.top = position.pos().y - (p.y - min_y);
    rect.right = rect.left + (max_x - min_x);
    rect.bottom = rect.top + (max_y - min_y);
    // A NaN or infinite edge makes the rect unusable, even though it has been written.
    return finite(rect.left) && finite(rect.top) && finite(rect.right) && finite(rect.bottom);
}

// True as soon as one image of a overlaps one image of b; images that cannot be measured are
// skipped, empty lists give false, and boxes that only touch do not count.
bool images_overlap(GameDesktop& desktop, const std::vector<std::string>& images_a,
                    const std::vector<std::string>& images_b, const logic::Position& a, const logic::Position& b)
{
    for (const std::string& name_a : images_a) {
        PlaceRect rect_a;
        if (!image_rect_at(desktop, name_a, a, rect_a))
            continue;
        for (const std::string& name_b : images_b) {
            PlaceRect rect_b;
            if (!image_rect_at(desktop, name_b, b, rect_b))
                continue;
            if (rect_a.right > rect_b.left && rect_a.left < rect_b.right && rect_a.bottom > rect_b.top &&
                rect_a.top < rect_b.bottom)
                return true;
        }
    }
    return false;
}

// ---- Applying the dialog's values ---------------------------------------------------------------

void EditorInterface::apply_point()
{
    // save_state runs first, even when nothing is selected.
    m_places.save_state();
    if (logic::Position* position = selected_position())
        position->set_pos({m_callbacks.point_x, m_callbacks.point_y});
}

void EditorInterface::apply_presentation_name()
{
    m_places.save_state();
    if (logic::Position* position = selected_position())
        position->set_presentation_name(m_callbacks.presentation_name);
}

void EditorInterface::apply_position_flag()
{
    m_places.save_state();
    if (logic::Position* position = selected_position())
        position->set_visible(m_callbacks.position_flag);
}

void EditorInterface::apply_first_flag()
{
    m_places.save_state();
    // Acts on the selected place rather than on one of its positions.
    if (logic::Place* place = selected())
        place->set_light_on(m_callbacks.first_flag);
}

void EditorInterface::apply_second_flag()
{
    m_places.save_state();
    if (logic::Place* place = selected())
        place->set_flag1(m_callbacks.second_flag);
}

void EditorInterface::apply_third_flag()
{
    m_places.save_state();
    if (logic::Place* place = selected())
        place->set_flag2(m_callbacks.third_flag);
}

void EditorInterface::apply_place_integer()
{
    m_places.save_state();
    if (logic::Place* place = selected())
        place->set_index(m_callbacks.place_integer);
}

// Sets render_flag_a on the picture's draw parameters to the flip_x value.
void EditorInterface::apply_flip_x()
{
    m_places.save_state();
    if (logic::Position* position = selected_position())
        position->draw_params(0).render_flag_a = m_callbacks.flip_x;
}

void EditorInterface::apply_flip_y()
{
    m_places.save_state();
    if (logic::Position* position = selected_position())
        position->draw_params(0).render_flag_b = m_callbacks.flip_y;
}

void EditorInterface::apply_tint()
{
    // Besides the flag, the tint colour is worked out again from the current hue.
    if (logic::Position* position = selected_position()) {
        logic::ObjDrawingParams& params = position->draw_params(0);
        params.render_flag = m_callbacks.tint;
        const HueColor color = hue_to_rgb(m_callbacks.hue);
        set_tint_color(params, color.red, color.green, color.blue);
    }
}

void EditorInterface::apply_brightness()
{
    if (logic::Position* position = selected_position())
        position->draw_params(0).render_values[0] = m_callbacks.brightness;
}

void EditorInterface::apply_contrast()
{
    if (logic::Position* position = selected_position())
        position->draw_params(0).render_values[1] = m_callbacks.contrast;
}

void EditorInterface::apply_saturation()
{
    if (logic::Position* position = selected_position())
        position->draw_params(0).render_values[2] = m_callbacks.saturation;
}

// Stores the raw hue and also sets the tint colour derived from it.
void EditorInterface::apply_hue()
{
    if (logic::Position* position = selected_position()) {
        logic::ObjDrawingParams& params = position->draw_params(0);
        params.render_values[3] = m_callbacks.hue;
        const HueColor color = hue_to_rgb(m_callbacks.hue);
        set_tint_color(params, color.red, color.green, color.blue);
    }
}

void EditorInterface::apply_alpha()
{
    if (logic::Position* position = selected_position())
        position->draw_params(0).render_values[4] = m_callbacks.alpha;
}

void EditorInterface::apply_angle()
{
    if (logic::Position* position = selected_position()) {
        logic::ObjDrawingParams& params = position->draw_params(0);
        // When set_angle refuses the value the block gets the angle in force back, which the panel
        // then shows after the slot.
        if (!params.set_angle(m_callbacks.angle))
            m_callbacks.angle = params.angle;
    }
}

void EditorInterface::apply_scale()
{
    if (logic::Position* position = selected_position()) {
        logic::ObjDrawingParams& params = position->draw_params(0);
        // A refused scale is replaced by the scale in force, so the field shows the kept value
        // after the slot.
        if (!params.set_scale(m_callbacks.scale))
            m_callbacks.scale = params.scale;
    }
}

void EditorInterface::apply_shadow_alpha()
{
    // draw_params(1) is the parameter set that the shadow_* fields write.
    if (logic::Position* position = selected_position())
        position->draw_params(1).render_values[4] = m_callbacks.shadow_alpha;
}

void EditorInterface::apply_shadow_angle()
{
    if (logic::Position* position = selected_position()) {
        logic::ObjDrawingParams& params = position->draw_params(1);
        // As for the picture's angle, a refused shadow angle falls back to the one in force.
        if (!params.set_angle(m_callbacks.shadow_angle))
            m_callbacks.shadow_angle = params.angle;
    }
}

void EditorInterface::apply_shadow_scale()
{
    if (logic::Position* position = selected_position()) {
        logic::ObjDrawingParams& params = position->draw_params(1);
        // A refused shadow scale falls back to the one in force.
        if (!params.set_scale(m_callbacks.shadow_scale))
            m_callbacks.shadow_scale = params.scale;
    }
}

void EditorInterface::apply_object()
{
    // save_state runs before the selection and index checks, so it runs even when they return
    // early.
    m_places.save_state();
    logic::Place* place = selected();
    const std::int32_t chosen = m_callbacks.objects_selection;
    if (place == nullptr || chosen < 0 || static_cast<std::size_t>(chosen) >= m_callbacks.objects.size())
        return;
    // An entry's second element is the object name and the first its group; "<empty>" clears the
    // object.
    const std::string name = chosen_name(m_callbacks.objects[static_cast<std::size_t>(chosen)].second);
    const ImageAnchor anchor = image_anchor(m_desktop, name);
    // The rect is refitted only when the picture was measured, but the object name is set either
    // way.
    if (logic::Position* position = selected_position(); position != nullptr && anchor.found)
        position->draw_params(0).set_rect({anchor.width, anchor.height}, {anchor.anchor_x, anchor.anchor_y});
    place->set_obj_name(name);
}

void EditorInterface::apply_shadow()
{
    m_places.save_state();
    logic::Place* place = selected();
    const std::int32_t chosen = m_callbacks.shadows_selection;
    if (place == nullptr || chosen < 0 || static_cast<std::size_t>(chosen) >= m_callbacks.shadows.size())
        return;
    // The chosen shadow name is stored as the place's title.
    place->set_title(chosen_name(m_callbacks.shadows[static_cast<std::size_t>(chosen)]));
}

void EditorInterface::apply_dyn_obj_tie()
{
    m_places.save_state();
    logic::Place* place = selected();
    if (place == nullptr)
        return;
    // An empty name unties the place from any dynamic object.
    if (m_callbacks.dyn_obj_name.empty()) {
        place->unfollow_dyn_obj();
        return;
    }
    const std::shared_ptr<logic::DynamicObj> obj = m_desktop.game().find_dyn_obj(m_callbacks.dyn_obj_name).lock();
    // An unknown name is cleared and the dialog is refreshed, so the field shows it empty.
    if (!obj) {
        m_callbacks.dyn_obj_name.clear();
        apply_params_to_dialog();
        return;
    }
    place->set_dyn_obj(obj.get());
}

// ---- Drawing order ------------------------------------------------------------------------------

template <class Op>
void EditorInterface::for_each_position_on_plane(Op op)
{
    // Dynamic object states come first, then the places' positions, in both cases only those on
    // the current plane.
    const auto plane = static_cast<std::int32_t>(m_current_plane);
    for (logic::DynObjDesc& desc : m_desktop.game().level_marking().dyn_objs())
        for (logic::DynObjState& state : desc.states)
            if (state.position.plane() == plane)
                op(state.position);
    for (logic::Place& place : m_places.places)
        for (logic::Position& position : place.positions())
            if (position.plane() == plane)
                op(position);
}

// Passes the moved position itself to op as well when it overlaps; the level searches exclude it
// through their strict comparisons.
template <class Op>
void EditorInterface::for_each_overlapping_position(const std::vector<std::string>& images,
                                                    const logic::Position& moved, Op op)
{
    const auto plane = static_cast<std::int32_t>(m_current_plane);
    const logic::ObjsDataManager& data = m_desktop.game().objs_data_manager();
    for (logic::DynObjDesc& desc : m_desktop.game().level_marking().dyn_objs()) {
        for (logic::DynObjState& state : desc.states) {
            // A state is measured with its file name as its only image.
            if (state.position.plane() == plane &&
                images_overlap(m_desktop, {state.file_name}, images, state.position, moved))
                op(state.position);
        }
    }
    for (logic::Place& place : m_places.places) {
        // Places without an object or without a catalogue record are skipped.
        if (place.obj_name().empty())
            continue;
        const logic::ObjDataPtr record = data.data(place.obj_name());
        if (!record)
            continue;
        const std::vector<std::string> place_images = record->presentation_names();
        for (logic::Position& position : place.positions()) {
            if (position.plane() == plane && images_overlap(m_desktop, place_images, images, position, moved))
                op(position);
        }
    }
}

// Sent after every raise or lower, even when no level changed.
void EditorInterface::send_reapply_states()
{
    m_desktop.on_game_action(std::make_shared<logic::GameAction>(logic::action_reapply_dyn_obj_states,
                                                                 std::make_shared<logic::GameActionData>()));
}

// With the position at 3, overlapping levels 5 and 8 and another at 6, best is 5: levels above 5
// move up (6 to 7, 8 to 9) and the position takes 6, just above 5.
void EditorInterface::raise_position(const std::vector<std::string>& images, logic::Position& position)
{
    const std::int32_t bound = position.level();
    std::int32_t best = kNoLevelAbove;
    for_each_overlapping_position(images, position, [&](const logic::Position& other) {
        if (bound < other.level() && other.level() < best)
            best = other.level();
    });
    // When nothing overlapping lies above, the levels stay as they are.
    if (best != kNoLevelAbove) {
        for_each_position_on_plane([best](logic::Position& other) {
            if (other.level() > best)
                other.set_level(other.level() + 1);
        });
        position.set_level(best + 1);
    }
    send_reapply_states();
}

// With the position at 7 and overlapping levels 2 and 5, best is 5: every level of 5 or more moves
// up by one, the one at 5 goes to 6, and the position then takes 5.
void EditorInterface::lower_position(const std::vector<std::string>& images, logic::Position& position)
{
    const std::int32_t bound = position.level();
    std::int32_t best = kNoLevelBelow;
    for_each_overlapping_position(images, position, [&](const logic::Position& other) {
        if (best < other.level() && other.level() < bound)
            best = other.level();
    });
    if (best != kNoLevelBelow) {
        for_each_position_on_plane([best](logic::Position& other) {
            // For integers, greater than best - 1 means best or more, so the position at best is
            // moved out of the way.
            if (other.level() > best - 1)
                other.set_level(other.level() + 1);
        });
        position.set_level(best);
    }
    send_reapply_states();
}

void EditorInterface::raise_place()
{
    logic::Place* place = selected();
    // save_state is skipped when there is no place or it has no object.
    if (place == nullptr || place->obj_name().empty())
        return;
    m_places.save_state();
    const logic::ObjDataPtr record = m_desktop.game().objs_data_manager().data(place->obj_name());
    logic::Position* position = selected_position();
    // A missing record gives an empty image list, so nothing overlaps and only the reapply action
    // is sent.
    if (position != nullptr)
        raise_position(record ? record->presentation_names() : std::vector<std::string>(), *position);
}

void EditorInterface::lower_place()
{
    logic::Place* place = selected();
    if (place == nullptr || place->obj_name().empty())
        return;
    m_places.save_state();
    const logic::ObjDataPtr record = m_desktop.game().objs_data_manager().data(place->obj_name());
    logic::Position* position = selected_position();
    if (position != nullptr)
        lower_position(record ? record->presentation_names() : std::vector<std::string>(), *position);
}

void EditorInterface::raise_dyn_state()
{
    // Needs a dynamic object chosen in the panel's dyn_objs list.
    if (m_callbacks.ordering_dyn_obj_name.empty())
        return;
    m_places.save_state();
    logic::DynObjDesc* info = m_desktop.game().level_marking().find_dyn_obj(m_callbacks.ordering_dyn_obj_name);
    if (info == nullptr) {
        expect_failed("info");
        return;
    }
    const std::int32_t index = m_callbacks.state_index;
    // state_index comes from the panel and is not bounded there, hence this check.
    if (index < 0 || static_cast<std::size_t>(index) >= info->states.size()) {
        expect_failed("state != NULL");
        return;
    }
    logic::DynObjState& state = info->states[static_cast<std::size_t>(index)];
    // The state is ordered by its own file name against what it overlaps.
    raise_position({state.file_name}, state.position);
}

void EditorInterface::lower_dyn_state()
{
    if (m_callbacks.ordering_dyn_obj_name.empty())
        return;
    m_places.save_state();
    logic::DynObjDesc* info = m_desktop.game().level_marking().find_dyn_obj(m_callbacks.ordering_dyn_obj_name);
    if (info == nullptr) {
        expect_failed("info");
        return;
    }
    const std::int32_t index = m_callbacks.state_index;
    // state_index comes from the panel and is not bounded there, so it is checked against the
    // states before use.
    if (index < 0 || static_cast<std::size_t>(index) >= info->states.size()) {
        expect_failed("state != NULL");
        return;
    }
    logic::DynObjState& state = info->states[static_cast<std::size_t>(index)];
    // The state is measured by its file name alone.
    lower_position({state.file_name}, state.position);
}

// ---- Reloading the objects ----------------------------------------------------------------------

void EditorInterface::refit_to_image(logic::Place& place)
{
    // Refits the position that position_in_force picks, and only when the picture was measured.
    const ImageAnchor anchor = image_anchor(m_desktop, place.obj_name());
    logic::Position* position = position_in_force(place, m_desktop.game());
    if (anchor.found && position != nullptr)
        position->draw_params(0).set_rect({anchor.width, anchor.height}, {anchor.anchor_x, anchor.anchor_y});
}

void EditorInterface::reload_objects()
{
    // The frame tables are dropped as well, so frame_size reads them again.
    if (const fenwix::Skin* resources = fenwix::skin())
        resources->clear_animation_data_cache();
    // The pictures are read anew: the cache must not answer with the old ones.
    m_desktop.images_cache().clear();
    try {
        // The error is reported, and the refitting and clearing below still run.
        m_desktop.session().objs_data_manager().read_all(true);
    } catch (const std::exception& failure) {
        // What was read stays in the catalogue; the places are refitted to it.
        error_log() << "The objects data could not be read again: " << failure.what() << std::endl;
        platform::MessageBoxRequest request;
        request.caption = "Error";
        // The text is converted with cp1251_to_utf8 before it is shown.
        request.text = cp1251_to_utf8(std::string("The objects data could not be read again: ") + failure.what());
        platform::show_message_box(request);
    }
    // Every place is measured against the newly read pictures.
    for (logic::Place& place : m_places.places)
        refit_to_image(place);
    for (const auto& [place, weak] : m_place_renderers) {
        // Renderers that are already gone are skipped.
        if (const std::shared_ptr<PlaceRenderer> renderer = weak.lock())
            renderer->drawer().clear();
    }
}

} // namespace velko::game::gui
