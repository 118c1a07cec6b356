#pragma once
// One float value moving toward a target: it accelerates up to a speed limit, brakes once the rest
// of the way is within its braking distance, and stops exactly on the target, raising done. The
// bonus task's panel slides with it, and so do sliding elements of the shell's screens.
//
// Plain data, updated by its owner once per step; start before the first update. A motion started
// on its target is done at its first update with a step above 0.
namespace velko::game::gui {

struct ApproachMotion {
    float value = 0.0f;
    float target = 0.0f;
    // Signed, units a second.
    float speed = 0.0f;
    // Both signed by the direction of travel; a deceleration of 0 never brakes.
    float acceleration = 0.0f;
    float deceleration = 0.0f;
    float speed_limit = 0.0f;
    bool done = false;

    // The magnitudes are given; the direction comes from the two values.
    void start(float from, float to, float acceleration, float speed_limit, float deceleration);
    // One step of dt seconds; a step not above 0 changes nothing.
    void update(float dt);
};

} // namespace velko::game::gui
