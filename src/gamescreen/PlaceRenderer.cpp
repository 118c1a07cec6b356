/*
 * Draws one editor place through an ObjDrawer of its own. Every step starts from the place's
 * position in force and stops quietly when the renderer is detached, when no position is in force
 * or when the point is off the screen. update copies the plane and level into order and depth and
 * refits draw record 0 to the picture. draw paints the presentation with that record, and
 * draw_under paints the shadow with record 1.
 */
#include "gamescreen/PlaceRenderer.h"

#include "base/ConfigStore.h"
#include "base/Log.h"
#include "fenwix/AnimationData.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/GameDesktop.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/level/Place.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<bool> s_no_selection_outline("debug/@disable_draw_selected_obj_contour_in_editor", false);
// Registered for the renderer's lines.
[[maybe_unused]] const Logger s_log("Tolvar.PlaceRenderer", Logger::info_flag);

} // namespace

PlaceRenderer::PlaceRenderer(GameDesktop* control, logic::Place* place)
    : BasicGameRenderer(control, 0), m_place(place), m_drawer(control)
{
    // Only the depth is taken here; order is first set by update.
    if (const logic::Position* position = position_in_force(*m_place, control->game()))
        depth = position->level();
}

PlaceRenderer::~PlaceRenderer() = default;

bool PlaceRenderer::is_finished()
{
    return !(control->game().editor_mode() != 0 && m_place != nullptr);
}

bool PlaceRenderer::visible_when_paused()
{
    return true;
}

void PlaceRenderer::update(float dt)
{
    if (m_place == nullptr)
        return;
    const logic::Game& game = control->game();
    logic::Position* position = position_in_force(*m_place, game);
    if (position == nullptr)
        return;
    order = position->plane();
    depth = position->level();
    const logic::ObjsDataManager& data = game.objs_data_manager();
    if (data.exist(m_place->obj_name())) {
        const std::string name = object_presentation(game, m_place->obj_name());
        const logic::PresentationDataPtr presentation = data.presentation(name);
        const Zest::SharedImageHandle picture = control->images_cache().object_image(name);
        const fenwix::Skin* resources = fenwix::skin();
        // There are no frames when the presentation, its picture or the skin is missing; the
        // record then keeps the size it had.
        const std::shared_ptr<fenwix::AnimationData> frames =
            presentation && picture.GetImage() != nullptr && resources != nullptr
                ? resources->animation_data(*picture.GetImage(), true)
                : nullptr;
        if (frames) {
            const auto w = static_cast<float>(frames->frame_size().width);
            const auto h = static_cast<float>(frames->frame_size().height);
            // A picture of no size would make the frame's corners NaN: the record keeps its own.
            if (w > 0.0f && h > 0.0f)
                position->draw_params(0).set_rect(
                    {w, h}, {presentation->junction_point.x / w, presentation->junction_point.y / h});
        }
    }
    // The drawer advances even when the objects data does not know the object, but not when no
    // position is in force.
    m_drawer.update(dt);
}

void PlaceRenderer::draw(Zest::Graphics& g)
{
    if (m_place == nullptr)
        return;
    const logic::Game& game = control->game();
    if (!game.objs_data_manager().exist(m_place->obj_name()))
        return;
    const logic::Position* position = position_in_force(*m_place, game);
    math::Vector2 at{};
    if (position == nullptr || !screen_point_of(game, *position, at))
        return;
    const EditorInterface* editor = control->editor();
    // The place is highlighted only when the editor's selected place is this very place (the same
    // address) and the debug switch is off.
    const bool highlight = !s_no_selection_outline.value() && editor != nullptr && editor->selected_place() != nullptr &&
                           editor->selected_place() == m_place;
    m_drawer.draw(g, object_presentation(game, m_place->obj_name()), at, position->draw_params(0), highlight);
}

void PlaceRenderer::draw_under(Zest::Graphics& g)
{
    if (m_place == nullptr)
        return;
    const logic::Game& game = control->game();
    // The shadow is looked up by the place's title, not by its object name.
    const std::string& shadow = m_place->title();
    if (!game.objs_data_manager().shadow_exists(shadow))
        return;
    const logic::Position* position = position_in_force(*m_place, game);
    math::Vector2 anchor{};
    // The anchor only checks that the place maps to the screen; the shadow's own point comes from
    // shadow_position with the place's offset.
    if (position == nullptr || !screen_point_of(game, *position, anchor))
        return;
    const math::Vector2 at = shadow_position(game, ScenePoint{position->window(), position->plane(), position->pos()},
                                             shadow, m_place->offset());
    m_drawer.draw_shadow(g, shadow, at, position->draw_params(1));
}

} // namespace velko::game::gui
