#pragma once
// A point moving at a constant speed along smooth curves. Without a target it wanders: it lays a
// cubic curve from where it stands through random points of its area and, when the curve ends,
// starts the next one from there. With a target (start) it lays one curve to the target and stops at
// its end. Curves are keyed by their measured arc length, so equal steps of time cover equal
// distances on screen. The fairy flies with it; the ghosts and the coins draw their random points
// with random_point_in_area.
//
//     SmoothMovement mover(step_seconds);
//     mover.set_area(view_rect);
//     mover.set_speed_and_points(120.0f, 4);
//     mover.update(dt);      // then read mover.position()
//
// Every random draw comes from the process-wide generator (platform::crt_rand). Main thread only.
#include <cstdint>

#include "base/StringUtils.h"
#include "logic/catalogue/ObjDrawingParams.h"
#include "logic/objects/Movement.h"

namespace velko::game::gui {

using Path2 = logic::CubicInterpolator<math::Vector2>;

// The most points a skin may give each wander path ("num_points" of the fairy and the big ghost).
inline constexpr std::int32_t max_path_points = 1000;

// A random point of the parallelogram P0, P1, P2, P3 (P2 is not used), kept away from its edges by
// the half extent of a box of the given size projected on each edge direction; for a rectangular
// area the box centred on the point stays inside. Two draws: the first places the point along the
// edge P0-P3, the second along P0-P1. Along an edge shorter than the box the point lies on its middle.
// An empty (unset) area gives (0, 0) and draws nothing.
math::Vector2 random_point_in_area(const logic::Parallelogram& area, math::Vector2 size);

// The path through the points, keyed by arc length: the points are first joined by a curve keyed by
// chord length (default tangents), which is then sampled at the step (at least a hundred-thousandth
// of the whole chord length, and at least min_step) to measure each segment. The path's own
// parameters (slopes) are kept; its keys are replaced. Points past the first start at parameter 0.
void build_arc_length_path(Path2& path, const math::Vector2* points, std::int32_t count, float min_step);

class SmoothMovement {
public:
    // min_step: the smallest sampling step of the arc-length measurement (the fixed step in seconds).
    explicit SmoothMovement(float min_step);

    void set_position(math::Vector2 position) { m_position = position; }
    math::Vector2 position() const { return m_position; }
    void set_speed(float speed) { m_speed = speed; }
    float speed() const { return m_speed; }
    // The points of a wander path, the current position counting as the first; below 1 counts as 1.
    void set_speed_and_points(float speed, std::uint32_t points);

    // Each form drops the current path: the next update lays a new one from the current position.
    void set_area(math::Vector2 p0, math::Vector2 p1, math::Vector2 p2, math::Vector2 p3);
    // A parallelogram: P3 = P0 + P2 - P1.
    void set_area(math::Vector2 p0, math::Vector2 p1, math::Vector2 p2);
    // P0 (left, top), P1 (right, top), P2 (right, bottom), P3 (left, bottom).
    void set_area(float left, float top, float right, float bottom);
    const logic::Parallelogram& area() const { return m_area; }

    // One curve from the current position to the target; the movement is then finished at its end.
    void start(math::Vector2 target);
    // Moves dt x speed along the path; a wanderer at the end of its path lays the next one first.
    void update(float dt);
    // Only after start: the path is empty or travelled to its end.
    bool is_finished() const;

    const Path2& path() const { return m_path; }
    float travelled() const { return m_travelled; }
    bool target_mode() const { return m_target_mode; }

private:
    void rebuild_path();
    float path_end() const;

    logic::Parallelogram m_area;
    math::Vector2 m_position{};
    float m_speed = 0.0f;
    Path2 m_path;
    float m_travelled = 0.0f;
    std::uint32_t m_points = 2;
    bool m_target_mode = false;
    float m_min_step;
    bool m_has_target = false;
    math::Vector2 m_target{};
};

} // namespace velko::game::gui
