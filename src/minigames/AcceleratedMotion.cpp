#include "minigames/AcceleratedMotion.h"

#include <cmath>

#include "base/StringUtils.h"

namespace velko {

void AcceleratedMotion::init(float speed, float speed_max, float acceleration, float back_accel_path)
{
    m_speed = speed;
    m_speed_max = speed_max;
    m_acceleration = acceleration;
    // No braking distance, no braking (rather than an infinite deceleration).
    m_deceleration = back_accel_path > 0.0f ? speed_max * speed_max * static_cast<float>(math::sign(acceleration)) /
                                                  (2.0f * back_accel_path)
                                            : 0.0f;
}

float AcceleratedMotion::step(float dt, float current, float target)
{
    bool braking = false;
    // Without deceleration the braking test does not apply.
    if (m_deceleration != 0.0f && m_speed / m_deceleration >= 0.0f) {
        // The distance the value still covers while braking to rest.
        const float n = m_speed / m_deceleration / dt;
        const float distance = std::fabs(n * m_speed * dt - (n + 1.0f) * n * m_deceleration * dt * dt * 0.5f);
        if (std::fabs(current - target) <= distance) {
            braking = true;
            const float old_speed = m_speed;
            m_speed = m_speed - dt * m_deceleration;
            if (math::sign(m_speed) != math::sign(old_speed))
                m_speed = 0.0f;
        }
    }
    if (!braking) {
        m_speed = m_speed + dt * m_acceleration;
        if (std::fabs(m_speed) > m_speed_max)
            m_speed = static_cast<float>(math::sign(m_speed)) * m_speed_max;
    }
    const float next = current + dt * m_speed;
    if (math::sign(current - target) != math::sign(next - target))
        return target;
    if (m_speed == 0.0f)
        return target;
    return next;
}

float wrap_to_range(float value, float low, float high)
{
    if (!std::isfinite(value) || !std::isfinite(low) || !std::isfinite(high) || !(high > low))
        return low;
    if (value >= low && value < high)
        return value;
    const float period = high - low;
    if (!std::isfinite(period))
        return low;
    // A value very many periods away is first brought near the range (in double, exactly): far
    // enough out, adding a period would no longer change it and the steps below would never end.
    const double periods_away = std::fabs((static_cast<double>(value) - low) / period);
    if (periods_away > 65536.0)
        value = static_cast<float>(low + std::fmod(static_cast<double>(value) - low, static_cast<double>(period)));
    // A step that no longer moves the value (a period below its precision) ends with low.
    while (value < low) {
        const float next = value + period;
        if (next == value)
            return low;
        value = next;
    }
    while (value >= high) {
        const float next = value - period;
        if (next == value)
            return low;
        value = next;
    }
    return value;
}

} // namespace velko
