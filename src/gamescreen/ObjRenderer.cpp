/*
 * Renderers that put a material object on the game screen. BasicObjRenderer holds the object only
 * weakly: it copies the object's level and plane into depth and order when built and on each
 * update, and counts as finished once the object is gone. ObjRenderer adds an ObjDrawer for the
 * picture, outline and shadow, a looping fire animation for presentations with a light source, and
 * tip flashes. Each update steps the base first, then the drawer's animations, then rebuilds the
 * fire when the presentation name or position changed. The fire is placed through the drawer's
 * mapping from frame to scene, so it follows the drawer's last draw.
 */
#include "gamescreen/ObjRenderer.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/Image.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GameDesktop.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/game/Game.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// The object renderer's channel.
[[maybe_unused]] const Logger s_log_info("Tolvar.ObjRenderer", Logger::info_flag);
Logger s_log_error("Tolvar.ObjRenderer", Logger::error_flag);

// How many flashes show_tip arms, and the seconds between them.
fenwix::ConfigValueReadOnly<unsigned int> s_tips_lights_num("game-tips_lights/@tips_lights_num", 3u);
fenwix::ConfigValueReadOnly<float> s_tips_lights_dtime("game-tips_lights/@tips_lights_dtime", 1.0f);
fenwix::ConfigValueReadOnly<bool> s_draw_contours("debug/@draw_contours", false);
fenwix::ConfigValueReadOnly<bool> s_draw_titles_keys("debug/@draw_titles_keys", false);

// Only window, plane and pos of the position are carried to the scene mapping.
ScenePoint scene_point(const logic::Position& position)
{
    return {position.window(), position.plane(), position.pos()};
}

// The object's anchor on the scene.
math::Vector2 object_position(const logic::Game& game, const logic::MaterialObj& obj)
{
    return scene_position(game, scene_point(obj.position()));
}

} // namespace

// ---- BasicObjRenderer ------------------------------------------------------------------------

BasicObjRenderer::BasicObjRenderer(GameDesktop* control, std::weak_ptr<logic::MaterialObj> obj)
    : BasicGameRenderer(control, 0), m_obj(std::move(obj))
{
    // An object already gone leaves depth and order as the base constructor set them.
    if (const std::shared_ptr<logic::MaterialObj> shown = m_obj.lock()) {
        depth = shown->position().level();
        order = shown->position().plane();
    }
}

BasicObjRenderer::~BasicObjRenderer() = default;

// Finished once no owner holds the object, so the desktop can drop this renderer.
bool BasicObjRenderer::is_finished()
{
    return m_obj.expired();
}

void BasicObjRenderer::draw_under(Zest::Graphics&) {}

void BasicObjRenderer::update(float)
{
    if (const std::shared_ptr<logic::MaterialObj> obj = m_obj.lock()) {
        depth = obj->position().level();
        order = obj->position().plane();
    }
}

std::weak_ptr<logic::Obj> BasicObjRenderer::get_obj()
{
    // The lock gives an empty pointer for a gone object, and so an expired weak one.
    return m_obj.lock();
}

bool BasicObjRenderer::visible_when_paused()
{
    return true;
}

// ---- ObjRenderer -----------------------------------------------------------------------------

ObjRenderer::ObjRenderer(GameDesktop* control, std::weak_ptr<logic::MaterialObj> obj)
    : BasicObjRenderer(control, std::move(obj)), m_drawer(control),
      m_next_tip_time(std::numeric_limits<float>::infinity())
{
}

ObjRenderer::~ObjRenderer() = default;

std::shared_ptr<logic::Shape> ObjRenderer::create_shape()
{
    return m_drawer.create_shape();
}

void ObjRenderer::update(float dt)
{
    ProfileScope scope("ObjRenderer::update");
    BasicObjRenderer::update(dt);
    // The drawer's animations step before the fire is placed below.
    m_drawer.update(dt);
    const std::shared_ptr<logic::MaterialObj> obj = m_obj.lock();
    if (!obj)
        return;
    const std::string name = obj->presentation_name();
    // Any change of presentation or position tears down and rebuilds the fire; an unchanged one
    // keeps its running animation.
    if (name != m_presentation_name || obj->position() != m_drawing_params) {
        m_presentation_name = name;
        m_drawing_params = obj->position();
        set_up_fire(*obj);
    }
    // No fire spot means the presentation has no usable fire; a fire is only moved and stepped
    // while the light is on.
    if (m_fire_spot && obj->light_on())
        place_fire(*obj, dt);
    flash_tip();
}

void ObjRenderer::set_up_fire(const logic::MaterialObj& obj)
{
    // Cleared first, so each early return leaves no fire from the earlier presentation.
    m_fire_spot.reset();
    m_fire_picture = {};
    const logic::ObjsDataManager& data = control->game().objs_data_manager();
    // A missing presentation is silent; only a missing fire presentation is logged.
    if (!data.presentation_exists(m_presentation_name))
        return;
    const logic::PresentationDataPtr presentation = data.presentation(m_presentation_name);
    if (!presentation->light_source || presentation->light_source->fire_presentation.empty())
        return;
    const std::string& fire_name = presentation->light_source->fire_presentation;
    if (!data.presentation_exists(fire_name)) {
        s_log_error << "ObjRenderer: the fire presentation " << fire_name << " of " << m_presentation_name
                    << " is not in the objects data" << std::endl;
        return;
    }
    const logic::PresentationDataPtr fire = data.presentation(fire_name);
    m_fire_spot = std::make_shared<fenwix::AnimationSpot>();
    m_fire_picture = control->images_cache().object_image(fire->file_name);
    // The row count from the fire's data is written onto the shared image, so its cels split as
    // the animation expects.
    if (Zest::Image* picture = m_fire_picture.GetImage())
        picture->mNumRows = static_cast<std::int32_t>(fire->num_rows);
    m_fire_spot->set_animation(m_fire_picture.GetImage());
    m_fire_spot->set_duration(fire->play_time);
    if (fire->additive)
        m_fire_spot->set_additive();
    // The scale is fixed here from draw params 0; a later scale change only takes effect once a
    // name or position change rebuilds the fire.
    m_fire_spot->set_scale(obj.position().draw_params(0).scale);
    m_fire_spot->set_looped(true);
    m_fire_spot->play();
}

void ObjRenderer::place_fire(const logic::MaterialObj& obj, float dt)
{
    const logic::ObjsDataManager& data = control->game().objs_data_manager();
    if (!data.presentation_exists(m_presentation_name))
        return;
    const logic::PresentationDataPtr presentation = data.presentation(m_presentation_name);
    if (!presentation->light_source)
        return;
    // Looked up without an existence check; a null result only zeroes the junction below.
    const logic::PresentationDataPtr fire = data.presentation(presentation->light_source->fire_presentation);
    const Zest::Image* picture = m_fire_picture.GetImage();
    const float s = m_fire_spot->scale();
    const float cw = picture != nullptr ? static_cast<float>(picture->GetCelWidth()) : 0.0f;
    const float ch = picture != nullptr ? static_cast<float>(picture->GetCelHeight()) : 0.0f;
    const float k = obj.position().draw_params(0).scale;
    const math::Vector2 junction = fire ? fire->junction_point : math::Vector2{};
    // The object's shape answers from this drawer.
    const math::Vector2 at = m_drawer.to_scene(presentation->light_source->fire_point);
    // The junction is scaled by the object's scale, and the scaled cel is centred in its unscaled
    // box: with s = 0.5 and a cel 64 wide, (1 - 0.5) / 2 * 64 = 16 pixels.
    m_fire_spot->set_position_f(at.x - k * junction.x - (1.0f - s) / 2.0f * cw,
                                at.y - k * junction.y - (1.0f - s) / 2.0f * ch);
    m_fire_spot->update(dt);
}

void ObjRenderer::flash_tip()
{
    // Nothing flashes until the drawer has a current presentation, and the count is spent only
    // when a flash is made.
    if (m_tips_left == 0 || control->game_time() < m_next_tip_time || !m_drawer.presentation_curr())
        return;
    --m_tips_left;
    // The next flash is timed from now, so flashes come one delay apart even after a long gap
    // between updates.
    m_next_tip_time = control->game_time() + s_tips_lights_dtime.value();
    // The effect follows this renderer as the desktop's list holds it.
    std::weak_ptr<ObjRenderer> self;
    // A linear search of the desktop's renderers; if this one is not listed, the effect gets an
    // empty weak pointer.
    for (const std::shared_ptr<BasicGameRenderer>& renderer : control->renderers()) {
        if (renderer.get() == this) {
            self = std::static_pointer_cast<ObjRenderer>(renderer);
            break;
        }
    }
    if (auto effect = spawn_tip_effect(control, m_drawer.presentation_curr(), m_drawing_params.draw_params(0), self))
        control->add_renderer(std::move(effect));
}

void ObjRenderer::show_tip()
{
    const std::shared_ptr<logic::MaterialObj> obj = m_obj.lock();
    if (!obj)
        return;
    // A visible object flashes itself, the first flash on the next update since the next time is
    // now.
    if (obj->position().visible()) {
        m_tips_left = s_tips_lights_num.value();
        m_next_tip_time = control->game_time();
        return;
    }
    // Hidden in another object (shut in a cabinet): that one flashes, or the tip would show nothing.
    if (const std::shared_ptr<logic::DynamicObj> owner = obj->owner().lock())
        control->show_tip({owner.get()});
}

void ObjRenderer::draw(Zest::Graphics& g)
{
    ProfileScope scope("ObjRenderer::draw");
    const std::shared_ptr<logic::MaterialObj> obj = m_obj.lock();
    if (!obj)
        return;
    const std::string name = obj->presentation_name();
    if (!obj->position().visible() || name.empty())
        return;
    logic::Game& game = control->game();
    const math::Vector2 p = object_position(game, *obj);
    // The debug setting outlines every object; otherwise, in the pair search mode, only the object
    // selected there.
    bool highlight = s_draw_contours.value();
    if (!highlight && game.play_params().play_mode() == logic::PlayMode::search_pairs)
        highlight = game.pairs_selection().selected().lock() == obj;
    {
        ProfileScope draw_scope("m_drawer.draw()");
        m_drawer.draw(g, name, p, obj->position().draw_params(0), highlight);
    }
    // Drawn after the object so the fire lies over its picture.
    if (m_fire_spot && obj->light_on())
        m_fire_spot->draw_visible(&g);
    if (s_draw_titles_keys.value() && game.objs_data_manager().presentation_exists(name)) {
        g.SetColor(Zest::Color(255, 255, 255));
        // Debug only: each object's title key is written in white at its truncated anchor.
        g.SetFont(fenwix::existing_skin().font("DebugFont"));
        g.DrawString(wide_string(game.objs_data_manager().presentation(name)->title_key),
                     static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y)));
    }
}

void ObjRenderer::draw_under(Zest::Graphics& g)
{
    const std::shared_ptr<logic::MaterialObj> obj = m_obj.lock();
    if (!obj || !obj->position().visible() || obj->presentation_name().empty())
        return;
    const logic::Game& game = control->game();
    // Shadows are keyed by the object's title, not its presentation name, and use draw params 1,
    // not 0.
    const std::string& shadow = obj->title();
    if (!game.objs_data_manager().shadow_exists(shadow))
        return;
    const math::Vector2 at = shadow_position(game, scene_point(obj->position()), shadow, obj->offset());
    m_drawer.draw_shadow(g, shadow, at, obj->position().draw_params(1));
}

void ObjRenderer::create_images_cache()
{
    // Only logged; the lock below decides whether anything is built.
    if (is_finished())
        s_log_error << "ObjRenderer::create_images_cache(): expired()" << std::endl;
    const std::shared_ptr<logic::MaterialObj> obj = m_obj.lock();
    if (!obj) {
        s_log_error << "ObjRenderer::create_images_cache(): m_obj.expired()" << std::endl;
        return;
    }
    const std::shared_ptr<const logic::ObjData> data = obj->obj_data();
    if (!data)
        return;
    // Every presentation the object may take is built for every visible position it may stand in,
    // so later draws mostly find a built cache.
    const std::vector<logic::Position> positions = obj->positions();
    for (const std::string& name : data->presentation_names()) {
        for (const logic::Position& position : positions) {
            if (position.visible())
                m_drawer.presentation_cache(name, position.draw_params(0));
        }
    }
}

} // namespace velko::game::gui
