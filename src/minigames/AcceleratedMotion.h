#pragma once
// Numeric helpers the mini-games share: a value gliding to a target with acceleration and braking,
// and folding cyclic coordinates into their range. Computed in float.

namespace velko {

// Moves one value toward a target: it starts at the given speed, accelerates up to speed_max and
// brakes so that it stops on the target; reaching or passing the target snaps onto it. For a motion
// toward the target, give speed and acceleration the sign of (target - current).
class AcceleratedMotion {
public:
    // back_accel_path: the distance in which the value brakes from speed_max to rest. With 0 or
    // less (or no acceleration) there is no braking: the value keeps its speed until it lands on
    // the target.
    void init(float speed, float speed_max, float acceleration, float back_accel_path);
    // The value after dt seconds from current; the target itself once it is reached.
    float step(float dt, float current, float target);

    float speed() const { return m_speed; }
    float speed_max() const { return m_speed_max; }
    float acceleration() const { return m_acceleration; }
    float deceleration() const { return m_deceleration; }

private:
    float m_speed = 0.0f;
    float m_speed_max = 0.0f;
    float m_acceleration = 0.0f;
    float m_deceleration = 0.0f;
};

// The value moved into [low, high) by whole periods (high - low). An empty or reversed range, or a
// value or bound that is not finite, gives low.
float wrap_to_range(float value, float low, float high);

} // namespace velko
