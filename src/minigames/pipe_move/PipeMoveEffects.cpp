/*
 * Animates the moving-pipes extras: AttachingEffect moves a looping spark along one of its owner
 * piece's connections as an attach progresses, and PipeLeak emits water drops from an open line at
 * a steady rate. Both advance in update and are drawn after; the spark reads its owner each
 * update.
 */
#include "minigames/pipe_move/PipeMoveEffects.h"

#include "minigames/pipe_move/PipeMoveElement.h"
#include "minigames/pipe_move/PipeMoveSettings.h"
#include "platform/CrtRandom.h"

namespace velko::pipe_move {

AttachingEffect::AttachingEffect(const PipeMoveElement& owner, std::int32_t side, std::int32_t index,
                                 Zest::SharedImageHandle image, float play_time)
    : m_owner(owner), m_side(side), m_index(index), m_image(std::move(image))
{
    // Set up once; update starts playback on its first call, and looping keeps the spark running
    // for the whole attach.
    m_spot.set_animation(m_image.GetImage());
    m_spot.set_duration(play_time);
    m_spot.set_looped(true);
    m_spot.set_hide_when_stopped(false);
}

void AttachingEffect::update(float dt, float progress)
{
    if (!m_spot.is_playing())
        m_spot.play();
    const auto& connections = m_owner.side(m_side).connections;
    // A bad index leaves the spark where it was instead of reading past the list.
    if (m_index >= 0 && static_cast<std::size_t>(m_index) < connections.size()) {
        const Connection& c = connections[static_cast<std::size_t>(m_index)];
        const math::Dimensions2<int> frame = m_spot.dimensions();
        // Board position of the point at progress along the line, less half the frame to centre
        // it: owner x 100, line x 0 to 20, progress 0.5, frame width 16 gives 100 + 10 - 8 = 102.
        const float x = static_cast<float>(m_owner.x() + c.x0) + progress * static_cast<float>(c.x1 - c.x0) -
                        static_cast<float>(frame.width) / 2.0f;
        const float y = static_cast<float>(m_owner.y() + c.y0) + progress * static_cast<float>(c.y1 - c.y0) -
                        static_cast<float>(frame.height) / 2.0f;
        m_spot.set_position_f(x, y);
    }
    m_spot.update(dt);
}

void AttachingEffect::draw(Zest::Graphics* g)
{
    m_spot.draw_visible(g);
}

PipeLeak::PipeLeak(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t dx,
                   std::int32_t dy, std::shared_ptr<const PipeMoveSettings> settings, Zest::SharedImageHandle drop_image)
    : m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1), m_dx(dx), m_dy(dy), m_settings(std::move(settings)),
      m_image(std::move(drop_image))
{
}

void PipeLeak::update(float dt)
{
    const PipeMoveSettings& settings = *m_settings;
    // Fractional drops carry over: at 30 a second and dt 0.05 the accumulator gains 1.5, one drop
    // is made and 0.5 waits; a long dt makes several drops at once.
    m_accumulator += dt * settings.leak_spots_per_sec;
    while (m_accumulator >= 1.0f) {
        const float along = static_cast<float>(platform::crt_rand()) * rand_fraction;
        const math::Vector2 start{static_cast<float>(m_x0) + static_cast<float>(m_x1 - m_x0) * along,
                                  static_cast<float>(m_y0) + static_cast<float>(m_y1 - m_y0) * along};
        const float angle = static_cast<float>(platform::crt_rand()) * rand_angle;
        const float speed = settings.leak_spot_speed_lowest +
                            (settings.leak_spot_speed_highest - settings.leak_spot_speed_lowest) *
                                (static_cast<float>(platform::crt_rand()) * rand_fraction);
        // Speed is applied along the side's outward direction (dx, dy); the angle is passed
        // separately.
        const math::Vector2 velocity{speed * static_cast<float>(m_dx), speed * static_cast<float>(m_dy)};
        m_spots.add(m_spots.elapsed(),
                    std::make_shared<SpotRenderer>(m_image, start, angle, velocity, math::Vector2{}, 0.0f,
                                                   settings.leak_spot_play_time, settings.leak_spot_play_time, false,
                                                   0, false, true));
        m_accumulator -= 1.0f;
    }
    m_spots.update(dt);
}

void PipeLeak::draw(Zest::Graphics* g)
{
    if (g != nullptr)
        m_spots.draw(*g);
}

} // namespace velko::pipe_move
