/*
 * Steps ApproachMotion: it accelerates up to the limit or, once within braking distance, slows
 * down, then snaps onto the target when a step would reach or cross it.
 */
#include "gamescreen/ApproachMotion.h"

#include <cmath>

namespace velko::game::gui {

namespace {

float sign(float x)
{
    if (x == 0.0f)
        return 0.0f;
    return x > 0.0f ? 1.0f : -1.0f;
}

} // namespace

void ApproachMotion::start(float from, float to, float acceleration_, float speed_limit_, float deceleration_)
{
    const float direction = sign(to - from);
    value = from;
    target = to;
    speed = 0.0f;
    acceleration = direction * acceleration_;
    deceleration = direction * deceleration_;
    speed_limit = speed_limit_;
    done = false;
}

void ApproachMotion::update(float dt)
{
    if (done || !(dt > 0.0f))
        return;
    // Without a direction nothing would ever move the value over the target.
    if (value == target) {
        done = true;
        return;
    }
    bool braking = false;
    if (deceleration != 0.0f) {
        const float q = speed / deceleration;
        if (q > 0.0f) {
            const float n = q / dt;
            // Braking distance over n = q/dt steps: a speed of 10, a deceleration of 5 and a dt of
            // 1 give n = 2 and |20 − 15| = 5.
            const float distance = std::fabs(n * speed * dt - (n + 1.0f) * n * deceleration * dt * dt * 0.5f);
            braking = std::fabs(value - target) <= distance;
        }
    }
    if (braking) {
        const float slower = speed - dt * deceleration;
        // A braking step that would flip the speed's sign stops the motion at 0 instead.
        speed = sign(slower) != sign(speed) ? 0.0f : slower;
    } else {
        speed += dt * acceleration;
        if (std::fabs(speed) > speed_limit)
            speed = sign(speed) * speed_limit;
    }
    const float next = value + dt * speed;
    // Landing exactly on the target also counts, since sign(0) is 0.
    if (sign(value - target) != sign(next - target)) {
        done = true;
        value = target;
    } else {
        value = next;
    }
}

} // namespace velko::game::gui
