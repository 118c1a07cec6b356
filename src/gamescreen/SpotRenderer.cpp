/*
 * Drives one glitter spot. The constructor sets up the animation spot from the strip and takes
 * half a cel as the offset from centre to corner. Every change of the centre, whether from the
 * constructor, update or move_by, ends in place, which turns the centre into the spot's integer
 * top-left position. update feeds the acceleration into the velocity and the velocity into the
 * centre with the same dt, then advances the animation. SpotSequence keeps its spots in a list:
 * each one starts once the elapsed time reaches the entry's start time, and is erased in the
 * update in which it reports finished.
 */
#include "gamescreen/SpotRenderer.h"

#include <cmath>
#include <limits>
#include <utility>

#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"

namespace velko::game::gui {

namespace {

// True only when an application object exists and reports 3D acceleration; with no application
// object, spots without the always-draw flag stay hidden.
bool accelerated()
{
    return Zest::gZestAppBase != nullptr && Zest::gZestAppBase->Is3DAccelerated();
}

// Rounds toward zero, not down: a corner at -0.5 becomes 0, not -1.
int truncated(float value)
{
    return static_cast<int>(std::trunc(value));
}

} // namespace

SpotRenderer::SpotRenderer(Zest::SharedImageHandle image, math::Vector2 centre, float rotation,
                           math::Vector2 velocity, math::Vector2 acceleration, float start_time, float end_time,
                           float duration, bool additive, std::int32_t depth, bool looped, bool always_draw)
    : BasicRenderer(depth), m_image(std::move(image)), m_centre(centre), m_velocity(velocity),
      m_acceleration(acceleration), m_life(end_time - start_time), m_always_draw(always_draw)
{
    Zest::Image* picture = m_image.GetImage();
    m_spot.set_animation(picture);
    // Looping starts switched off. Only a looped spot turns it on and takes an infinite life, so
    // is_finished never becomes true for a looped spot.
    m_spot.set_looped(false);
    m_spot.set_duration(duration);
    m_spot.set_time(start_time);
    m_spot.set_rotation(rotation);
    if (looped) {
        m_spot.set_looped(true);
        m_life = std::numeric_limits<float>::infinity();
    }
    if (additive)
        m_spot.set_additive();
    m_spot.play();
    // A null strip leaves the half size at zero, so the centre itself becomes the top-left corner.
    if (picture != nullptr) {
        m_half_size = {static_cast<float>(picture->GetCelWidth()) * 0.5f,
                       static_cast<float>(picture->GetCelHeight()) * 0.5f};
    }
    place();
}

SpotRenderer::~SpotRenderer() = default;

bool SpotRenderer::is_finished()
{
    // Life can drop below zero by up to the last dt, and any value at or under zero counts: a life
    // of 0.1 after two updates of 0.06 ends at -0.02 and is finished.
    return m_life <= 0.0f;
}

void SpotRenderer::draw(Zest::Graphics& g)
{
    if (m_always_draw || accelerated())
        m_spot.draw_visible(&g);
}

void SpotRenderer::draw_under(Zest::Graphics& /*g*/) {}

void SpotRenderer::update(float dt)
{
    m_life -= dt;
    // The velocity changes first, so the move already uses the new velocity: v 10, a 20 and dt 0.5
    // give v 20 and a move of 10.
    m_velocity = {m_velocity.x + m_acceleration.x * dt, m_velocity.y + m_acceleration.y * dt};
    m_centre = {m_centre.x + m_velocity.x * dt, m_centre.y + m_velocity.y * dt};
    place();
    m_spot.update(dt);
}

void SpotRenderer::move_by(math::Vector2 offset)
{
    m_centre = m_centre + offset;
    place();
}

void SpotRenderer::set_scale(float scale)
{
    m_spot.set_scale(scale);
}

void SpotRenderer::place()
{
    m_spot.set_position(truncated(m_centre.x - m_half_size.x), truncated(m_centre.y - m_half_size.y));
}

// ---- SpotSequence ---------------------------------------------------------------------------------

void SpotSequence::add(float start_time, std::shared_ptr<SpotRenderer> spot)
{
    m_entries.push_back({start_time, std::move(spot)});
}

void SpotSequence::draw(Zest::Graphics& g)
{
    for (const Entry& entry : m_entries) {
        if (m_elapsed >= entry.start_time)
            entry.spot->draw(g);
    }
}

void SpotSequence::update(float dt)
{
    m_elapsed += dt;
    // erase returns the next iterator, so the loop advances by hand only for entries it keeps. An
    // entry whose start time is not yet reached is neither updated nor checked.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (m_elapsed >= it->start_time) {
            it->spot->update(dt);
            if (it->spot->is_finished()) {
                it = m_entries.erase(it);
                continue;
            }
        }
        ++it;
    }
}

} // namespace velko::game::gui
