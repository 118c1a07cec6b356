/*
 * Implements the star effects. Each renderer keeps a SpotSequence of star spots, advances it in
 * update and draws it in draw, and the subclasses add their own behaviour. The tip, take and open
 * effects follow a moving anchor: each update they work out how far the anchor moved since the
 * last frame and shift every spot by that amount through move_spots, so the stars ride along with
 * the object or the scene. The take effect and the explosion subscribe to the effects-finished
 * query and answer it with false. The trophy effect exchanges appearing and placed actions with
 * the other trophy effects through the session's packet sender.
 */
#include "gamescreen/EffectRenderers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/game/Game.h"
#include "platform/CrtRandom.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// Shared error log; screen_point writes the text of any exception it catches here.
Logger s_log_error("effects", Logger::error_flag);

// Alpha units the take effect loses per second. The alpha starts at 255, so with the default of
// 255 the picture is fully faded after one second.
fenwix::ConfigValueReadOnly<float> s_take_alpha_speed("effect_take_obj/@alpha_speed", 255.0f);

constexpr int kDrawModeNormal = 0;

// Drops the fraction toward zero, so 254.9 becomes 254.
std::int32_t truncated(float value)
{
    return static_cast<std::int32_t>(std::trunc(value));
}

// The whole destination image of the graphics.
Zest::Rect whole(const Zest::Image& image)
{
    return Zest::Rect(0, 0, image.GetWidth(), image.GetHeight());
}

} // namespace

// Sets the boolean answer to false only when the action carries GameActionData_Bool. An action
// with other data or none is left alone, and several live effects answering the same query all
// leave it false.
void answer_busy(const logic::GameAction& action)
{
    if (const auto answer = action.data<logic::GameActionData_Bool>())
        answer->value = false;
}

// Any exception from scene_position is logged and becomes the zero vector, so for that frame
// callers work out offsets and deltas against the origin.
math::Vector2 screen_point(const GameDesktop& desktop, const logic::Position& params)
{
    // A frame must not fail on a position outside the level's windows and planes.
    try {
        return scene_position(desktop.game(), ScenePoint{params.window(), params.plane(), params.pos()});
    } catch (const std::exception& error) {
        s_log_error << error.what() << std::endl;
        return {};
    }
}

// ---- EffectRendererSimple ---------------------------------------------------------------------------

EffectRendererSimple::EffectRendererSimple(GameDesktop* control, const SpotList& spots, std::int32_t depth)
    : EffectRenderer(control, depth)
{
    // Adds each entry again with its own start time, so delayed spots keep their delay.
    for (const SpotSequence::Entry& entry : spots)
        m_spots.add(entry.start_time, entry.spot);
}

EffectRendererSimple::~EffectRendererSimple() = default;

void EffectRendererSimple::move_spots(math::Vector2 delta)
{
    // Moves every entry, including spots whose start time has not come yet, so late stars appear
    // at the shifted place.
    for (SpotSequence::Entry& entry : m_spots.entries())
        entry.spot->move_by(delta);
}

// ---- EffectTipRenderer ------------------------------------------------------------------------------

EffectTipRenderer::EffectTipRenderer(GameDesktop* control, const SpotList& spots,
                                     std::weak_ptr<ObjRenderer> obj_renderer, std::int32_t depth)
    : EffectRendererSimple(control, spots, depth), m_obj_renderer(std::move(obj_renderer))
{
    // The first anchor is the drawer's position at creation. If the object renderer is already
    // gone, the anchor stays at zero and is_finished reports true at once.
    if (const std::shared_ptr<ObjRenderer> renderer = m_obj_renderer.lock())
        m_last_position = renderer->drawer().position();
}

EffectTipRenderer::~EffectTipRenderer() = default;

bool EffectTipRenderer::is_finished()
{
    // Finishes as soon as the tracked renderer has been destroyed, even if stars are left.
    return m_obj_renderer.expired() || m_spots.empty();
}

void EffectTipRenderer::update(float dt)
{
    // The spots keep ageing after the object is gone, but they are no longer moved.
    m_spots.update(dt);
    const std::shared_ptr<ObjRenderer> renderer = m_obj_renderer.lock();
    if (!renderer)
        return;
    const math::Vector2 position = renderer->drawer().position();
    // Only the change since the last frame is applied: an object moving from (100,40) to (103,40)
    // shifts every star by (3,0).
    const math::Vector2 delta = position - m_last_position;
    m_last_position = position;
    move_spots(delta);
}

// ---- TakeObjRenderer --------------------------------------------------------------------------------

TakeObjRenderer::TakeObjRenderer(GameDesktop* control, const SpotList& spots, MemoryImagePtr image,
                                 const FramePlacement& placement, math::Vector2 start, const logic::Position& params,
                                 std::int32_t depth)
    : EffectRendererSimple(control, spots, depth), m_image(std::move(image)), m_placement(placement),
      m_params(params), m_last_position(start)
{
    // Without a desktop the offset stays zero and no query subscription is made, so this effect
    // does not answer the effects-finished query.
    if (control == nullptr)
        return;
    // The gap between the given start and the scene point now, kept so later frames can rebuild
    // the start from the moving scene: a start of (210,90) at scene point (200,80) gives an offset
    // of (10,10).
    m_offset = start - screen_point(*control, m_params);
    m_packet_client.set_sender(&control->session().packet_sender());
    // While subscribed, each effects-finished query is answered false through answer_busy.
    m_packet_client.subscribe(logic::action_effects_finished_query, answer_busy);
}

TakeObjRenderer::~TakeObjRenderer() = default;

bool TakeObjRenderer::is_finished()
{
    // Both conditions are needed: the picture fades on its own clock and the stars on their life
    // times, so whichever ends later decides.
    return m_alpha <= 0.0f && m_spots.empty();
}

void TakeObjRenderer::draw(Zest::Graphics& g)
{
    // The stars are drawn first and the fading picture is blitted after them.
    m_spots.draw(g);
    Zest::Image* target = g.GetDestImage();
    if (!m_image || target == nullptr || control == nullptr)
        return;
    const math::Vector2 at = screen_point(*control, m_params);
    // The picture's place is the current scene point plus the stored offset plus the frame's own
    // offset.
    const float x = at.x + m_offset.x + static_cast<float>(m_placement.offset_x);
    const float y = at.y + m_offset.y + static_cast<float>(m_placement.offset_y);
    // update keeps lowering the alpha below zero, so it is clamped to 0 here before the blit.
    const int alpha = m_alpha < 0.0f ? 0 : truncated(m_alpha);
    // The destination image's own blit: the graphics' translation and clip do not apply.
    target->BlitImageF(m_image.get(), x, y,
                       Zest::Rect(m_placement.left, m_placement.top, m_placement.right - m_placement.left,
                                  m_placement.bottom - m_placement.top),
                       whole(*target), Zest::Color(0, 0, 0, alpha), kDrawModeNormal);
}

void TakeObjRenderer::update(float dt)
{
    m_spots.update(dt);
    // At the default of 255 a second and a dt of 0.016, the alpha drops by about 4.08 a frame.
    m_alpha -= s_take_alpha_speed.value() * dt;
    if (control == nullptr)
        return;
    // Same tracking as the tip effect, but the anchor is the scene position plus the offset from
    // the constructor.
    const math::Vector2 position = screen_point(*control, m_params) + m_offset;
    const math::Vector2 delta = position - m_last_position;
    m_last_position = position;
    move_spots(delta);
}

// ---- OpenObjRenderer --------------------------------------------------------------------------------

OpenObjRenderer::OpenObjRenderer(GameDesktop* control, const SpotList& spots, math::Vector2 start,
                                 const logic::Position& params, std::function<void()> on_done, std::int32_t depth)
    : EffectRendererSimple(control, spots, depth), m_params(params), m_last_position(start),
      m_on_done(std::move(on_done))
{
    // Same offset rule as the take effect; without a desktop the offset stays zero.
    if (control != nullptr)
        m_offset = start - screen_point(*control, m_params);
}

OpenObjRenderer::~OpenObjRenderer()
{
    // The callback runs on destruction, not when the stars run out, so it also runs when the
    // renderer is dropped early.
    if (m_on_done)
        m_on_done();
}

void OpenObjRenderer::update(float dt)
{
    m_spots.update(dt);
    if (control == nullptr)
        return;
    // Stars follow the scene point plus the offset, one frame's delta at a time.
    const math::Vector2 position = screen_point(*control, m_params) + m_offset;
    const math::Vector2 delta = position - m_last_position;
    m_last_position = position;
    move_spots(delta);
}

// ---- ExplosionRenderer ------------------------------------------------------------------------------

ExplosionRenderer::ExplosionRenderer(GameDesktop* control, math::Vector2 centre, const std::string& node,
                                     std::int32_t depth, std::function<void()> on_done)
    : EffectRendererSimple(control, {}, depth), m_on_done(std::move(on_done))
{
    // Without the common skin the explosion has no stars, so is_finished is true at once.
    const fenwix::Skin* skin = fenwix::common_skin();
    if (skin == nullptr) {
        expect_failed("common_skin");
        return;
    }
    const std::string file = skin->string(node, "star_fname");
    const std::int32_t rows = skin->int_value(node, "num_rows");
    const float play_time = skin->float_value(node, "play_time");
    // The star count comes from whole_count, which is given the float reading of stars_num and
    // max_stars.
    const std::int32_t count = skin->whole_count(node, "stars_num", skin->float_value(node, "stars_num"), max_stars);
    const math::Vector2 speeds = vector2f_from_str(skin->string(node, "star_speed_interval"));
    const math::Vector2 accels = vector2f_from_str(skin->string(node, "star_accel_interval"));
    m_scaling_speed = skin->float_value(node, "scaling_speed");
    m_scaling_accel = skin->float_value(node, "scaling_accel");
    // The subscription and the star picture are taken only with a desktop. Without a desktop the
    // picture stays empty and the star check below fails.
    if (control != nullptr) {
        m_packet_client.set_sender(&control->session().packet_sender());
        m_packet_client.subscribe(logic::action_effects_finished_query, answer_busy);
        m_star_image = control->images_cache().image(file, true);
    }

    // Both checks run before returning, so each failure is reported.
    bool usable = true;
    if (rows <= 0) {
        expect_failed("num_rows > 0");
        usable = false;
    }
    Zest::Image* star = m_star_image.GetImage();
    if (star == nullptr) {
        expect_failed("star_image");
        usable = false;
    }
    if (!usable)
        return;
    // The row count is written into the star picture object itself, which the images cache hands
    // out.
    star->mNumRows = rows;
    for (std::int32_t i = 0; i < count; ++i) {
        // Each star gets a random heading, and its speed and acceleration both lie along that
        // heading, so it moves on a straight line. For example, angle 0, speed 100 and
        // acceleration -50 give a velocity of (100,0) and an acceleration of (-50,0).
        const float angle = random_angle();
        const float speed = random_between(speeds.x, speeds.y);
        const float accel = random_between(accels.x, accels.y);
        const float rotation = random_angle();
        const math::Vector2 direction{std::cos(angle), std::sin(angle)};
        m_spots.add(0.0f, make_star(m_star_image, centre, rotation, {speed * direction.x, speed * direction.y},
                                    {accel * direction.x, accel * direction.y}, play_time));
    }
    // The scale starts at 1 for a freshly built burst.
    m_scale = 1.0f;
}

ExplosionRenderer::~ExplosionRenderer()
{
    if (m_on_done)
        m_on_done();
}

void ExplosionRenderer::update(float dt)
{
    m_spots.update(dt);
    // The scale has its own speed and acceleration: with speed 1, acceleration 2 and dt 0.5, the
    // speed becomes 2 and the scale goes from 1 to 2.
    m_scaling_speed += m_scaling_accel * dt;
    m_scale += m_scaling_speed * dt;
    // A shrinking scale stops at 1 while its speed keeps changing.
    if (m_scale < 1.0f)
        m_scale = 1.0f;
    // Every spot, started or not, gets the same scale.
    for (SpotSequence::Entry& entry : m_spots.entries())
        entry.spot->set_scale(m_scale);
}

// ---- TrophyAppearRenderer ---------------------------------------------------------------------------

TrophyAppearRenderer::TrophyAppearRenderer(core::Session& session, const core::Trophy& trophy, const SpotList& spots,
                                           Zest::SharedImageHandle image, math::Point2<std::int32_t> position,
                                           std::int32_t depth, float alpha)
    : BasicRenderer(depth), m_trophy(trophy), m_image(std::move(image)), m_alpha(alpha), m_position(position)
{
    // Adds each entry again with its own start time.
    for (const SpotSequence::Entry& entry : spots)
        m_spots.add(entry.start_time, entry.spot);
    m_packet_client.set_sender(&session.packet_sender());
    // The handlers capture this, so they act on this effect's picture and flag.
    m_packet_client.subscribe(logic::action_trophy_appearing,
                              [this](const logic::GameAction& action) { on_appearing(action); });
    m_packet_client.subscribe(logic::action_trophy_placed,
                              [this](const logic::GameAction& action) { on_placed(action); });
    // The check after sending reads highest_item, which older effects of the same group raise in
    // on_appearing.
    const auto data = std::make_shared<GameActionData_Trophy>(m_trophy);
    m_packet_client.send(logic::GameAction(logic::action_trophy_appearing, data));
    // A higher trophy of the group is already appearing.
    if (m_trophy.id.item_index < data->highest_item)
        m_image = {};
}

TrophyAppearRenderer::~TrophyAppearRenderer() = default;

bool TrophyAppearRenderer::same_group(const core::Trophy& other) const
{
    // An empty group never matches, not even another empty group.
    if (m_trophy.group.empty() || m_trophy.group != other.group)
        return false;
    // Trophies of one group are expected to share a slot. A mismatch is only reported, and the
    // trophies still count as the same group.
    if (m_trophy.id.slot_index != other.id.slot_index)
        expect_failed("Trophy::slot_index(m_trophy.id) == Trophy::slot_index(data->trophy.id)");
    return true;
}

void TrophyAppearRenderer::on_appearing(const logic::GameAction& action)
{
    const auto data = action.data<GameActionData_Trophy>();
    if (!data || !same_group(data->trophy))
        return;
    // The lower item gives way. An effect for item 1 that hears item 2 appear drops its picture
    // and finishes. An effect for item 3 records 3 instead, so the newcomer for item 2 drops its
    // own picture.
    if (m_trophy.id.item_index < data->trophy.id.item_index)
        m_image = {};
    else
        data->highest_item = std::max(data->highest_item, m_trophy.id.item_index);
}

void TrophyAppearRenderer::on_placed(const logic::GameAction& action)
{
    const auto data = action.data<GameActionData_Trophy>();
    if (!data || !same_group(data->trophy))
        return;
    // Only a lower item is affected, and only for the next draw.
    if (m_trophy.id.item_index < data->trophy.id.item_index)
        m_skip_draw = true;
}

bool TrophyAppearRenderer::is_finished()
{
    // Finishes only when its picture is empty, either dropped for a higher trophy or empty from
    // the start.
    return m_image.GetImage() == nullptr;
}

void TrophyAppearRenderer::update(float dt)
{
    m_spots.update(dt);
    // The alpha climbs by 255 a second from its start value and holds at 255: from 0 with a dt of
    // 0.25 it reaches 63.75.
    m_alpha = std::min(m_alpha + 255.0f * dt, 255.0f);
}

void TrophyAppearRenderer::draw(Zest::Graphics& g)
{
    m_spots.draw(g);
    // The flag is cleared, so only one draw is skipped; the stars were already drawn.
    if (m_skip_draw) {
        m_skip_draw = false;
        return;
    }
    Zest::Image* picture = m_image.GetImage();
    Zest::Image* target = g.GetDestImage();
    if (picture == nullptr || target == nullptr)
        return;
    // The whole picture is blitted at the integer position, tinted with the current alpha.
    target->BlitImage(picture, m_position.x, m_position.y, whole(*picture),
                      Zest::Color(255, 255, 255, truncated(m_alpha)), kDrawModeNormal);
}

} // namespace velko::game::gui
