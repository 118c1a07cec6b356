/*
 * Builds a single-pass animation spot for a presentation. The constructor looks up the
 * presentation data, takes the plane as the order and the level as the depth, fetches the picture
 * from the images cache and starts the spot unlooped over the given duration. On each update the
 * spot moves to the current scene position, so it follows the scene as it scrolls.
 */
#include "gamescreen/AnimationRenderer.h"

#include <cmath>

#include "base/Error.h"
#include "base/Log.h"
#include "framework/display/Image.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// The animation renderer's channel.
[[maybe_unused]] const Logger s_log_info("Tolvar.AnimationRenderer", Logger::info_flag);

} // namespace

AnimationRenderer::AnimationRenderer(GameDesktop* control, const std::string& presentation_name,
                                     const logic::Position& params, float duration)
    : BasicGameRenderer(control, 0), m_params(params)
{
    const logic::ObjsDataManager& data = control->game().objs_data_manager();
    if (data.presentation_exists(presentation_name))
        m_presentation = data.presentation(presentation_name);
    else
        expect_failed("game.objs_data_manager().presentation_exists(presentation_name)");
    // Later steps test m_presentation, so a presentation that is not found skips the row count and
    // the junction offset.
    order = m_params.plane();
    depth = m_params.level();
    m_image = control->images_cache().object_image(presentation_name);
    if (Zest::Image* image = m_image.GetImage(); image != nullptr && m_presentation)
        image->mNumRows = static_cast<std::int32_t>(std::max<std::uint32_t>(m_presentation->num_rows, 1u));
    m_spot.set_animation(m_image.GetImage());
    m_spot.set_looped(false);
    m_spot.set_duration(duration);
    m_spot.play();
}

AnimationRenderer::~AnimationRenderer() = default;

bool AnimationRenderer::is_finished()
{
    return !m_spot.is_playing();
}

void AnimationRenderer::draw(Zest::Graphics& g)
{
    m_spot.draw_visible(&g);
}

void AnimationRenderer::update(float dt)
{
    m_spot.update(dt);
    math::Vector2 at = scene_position(control->game(), ScenePoint{m_params.window(), m_params.plane(), m_params.pos()});
    if (m_presentation)
        at = at - m_presentation->junction_point;
    // Truncation rounds toward zero, so -2.7 becomes -2.
    m_spot.set_position(static_cast<int>(std::trunc(at.x)), static_cast<int>(std::trunc(at.y)));
}

} // namespace velko::game::gui
