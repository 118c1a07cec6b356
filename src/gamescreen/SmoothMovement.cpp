#include "gamescreen/SmoothMovement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Profiler.h"
#include "platform/CrtRandom.h"

namespace velko::game::gui {

namespace {

math::Vector2 scaled(math::Vector2 v, float k)
{
    return {v.x * k, v.y * k};
}

float length(math::Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The unit vector along v; (0, 0) for a zero vector, so that a collapsed edge keeps the point on P0.
math::Vector2 unit(math::Vector2 v, float len)
{
    return len > 0.0f ? math::Vector2{v.x / len, v.y / len} : math::Vector2{0.0f, 0.0f};
}

// The largest projection of the box's corners (+-hw, +-hh) against the direction.
float margin(math::Vector2 u, float hw, float hh)
{
    return std::fabs(u.x) * hw + std::fabs(u.y) * hh;
}

// The coordinate along an edge of the given length: the margin, or the middle of an edge too short
// for it, moved by the draw over what the margins leave.
float along(float edge, float edge_margin, int draw)
{
    float at = edge < 2.0f * edge_margin ? edge / 2.0f : edge_margin;
    at += static_cast<float>(draw) * (edge - 2.0f * at) / 32767.0f;
    return at;
}

// The chord curve between its keys k0 and k1 at t: the interpolator's cubic Hermite blend, operation
// for operation, so that every sample equals what Path2::value gives for a t of that segment. The
// walk below knows each sample's segment, which spares the interpolator's search for it.
math::Vector2 segment_value(const Path2::Key& k0, const Path2::Key& k1, float t)
{
    const float s = (t - k0.time) / (k1.time - k0.time);
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    return {h00 * k0.value.x + h10 * k0.out_tangent.x + h11 * k1.in_tangent.x + h01 * k1.value.x,
            h00 * k0.value.y + h10 * k0.out_tangent.y + h11 * k1.in_tangent.y + h01 * k1.value.y};
}

} // namespace

math::Vector2 random_point_in_area(const logic::Parallelogram& area, math::Vector2 size)
{
    if (area.unset != 0)
        return {0.0f, 0.0f};
    const math::Vector2 p0 = area.point(0);
    const math::Vector2 e1 = area.point(1) - p0;
    const math::Vector2 e3 = area.point(3) - p0;
    const float e = length(e1);
    const float v = length(e3);
    const math::Vector2 u = unit(e1, e);
    const math::Vector2 w = unit(e3, v);
    const float hw = size.x / 2.0f;
    const float hh = size.y / 2.0f;
    const int r1 = platform::crt_rand();
    const int r2 = platform::crt_rand();
    const float b = along(v, margin(w, hw, hh), r1);
    const float a = along(e, margin(u, hw, hh), r2);
    return p0 + scaled(u, a) + scaled(w, b);
}

void build_arc_length_path(Path2& path, const math::Vector2* points, std::int32_t count, float min_step)
{
    path.clear_keys();
    if (count < 1)
        return;
    // Keyed by chord length first.
    Path2 chord;
    std::vector<float> times(static_cast<std::size_t>(count));
    times[0] = 0.0f;
    chord.add_key(points[0], 0.0f);
    for (std::int32_t i = 1; i < count; ++i) {
        times[i] = times[i - 1] + length(points[i] - points[i - 1]);
        chord.add_key(points[i], times[i]);
    }
    float step = (times[count - 1] - times[0]) * 0.00001f;
    if (!(step > min_step))
        step = min_step;

    path.add_key(points[0], 0.0f);
    // Brings the chord curve's tangents up to date.
    chord.value(0.0f);
    const std::vector<Path2::Key>& keys = chord.keys();
    float key_time = 0.0f;
    for (std::int32_t i = 1; i < count; ++i) {
        math::Vector2 previous = points[i - 1];
        float arc = 0.0f;
        for (float s = times[i - 1] + step; s < times[i]; s += step) {
            const math::Vector2 at = segment_value(keys[i - 1], keys[i], s);
            arc += length(at - previous);
            previous = at;
        }
        key_time = key_time + arc + length(points[i] - previous);
        path.add_key(points[i], key_time);
    }
}

SmoothMovement::SmoothMovement(float min_step) : m_min_step(min_step) {}

void SmoothMovement::set_speed_and_points(float speed, std::uint32_t points)
{
    m_speed = speed;
    m_points = points;
}

void SmoothMovement::set_area(math::Vector2 p0, math::Vector2 p1, math::Vector2 p2, math::Vector2 p3)
{
    const math::Vector2 corners[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i) {
        m_area.coords[2 * i] = corners[i].x;
        m_area.coords[2 * i + 1] = corners[i].y;
    }
    m_area.unset = 0;
    m_path.clear_keys();
}

void SmoothMovement::set_area(math::Vector2 p0, math::Vector2 p1, math::Vector2 p2)
{
    set_area(p0, p1, p2, p0 + p2 - p1);
}

void SmoothMovement::set_area(float left, float top, float right, float bottom)
{
    set_area({left, top}, {right, top}, {right, bottom}, {left, bottom});
}

void SmoothMovement::start(math::Vector2 target)
{
    m_has_target = true;
    m_target = target;
    m_points = 2;
    rebuild_path();
    m_target_mode = true;
}

void SmoothMovement::rebuild_path()
{
    m_travelled = 0.0f;
    const std::int32_t count = static_cast<std::int32_t>(std::max<std::uint32_t>(m_points, 1u));
    std::vector<math::Vector2> points(static_cast<std::size_t>(count));
    points[0] = m_position;
    for (std::int32_t i = 1; i < count; ++i)
        points[i] = m_has_target && i == count - 1 ? m_target : random_point_in_area(m_area, {0.0f, 0.0f});
    build_arc_length_path(m_path, points.data(), count, m_min_step);
}

float SmoothMovement::path_end() const
{
    return m_path.keys().back().time;
}

void SmoothMovement::update(float dt)
{
    ProfileScope scope("SmoothMovement::update()");
    const float d = dt * m_speed;
    if (!m_path.has_keys())
        rebuild_path();
    if (m_travelled + d >= path_end() && !m_target_mode)
        rebuild_path();
    m_travelled += d;
    if (m_travelled < path_end())
        m_position = m_path.value(m_travelled);
}

bool SmoothMovement::is_finished() const
{
    if (!m_target_mode)
        return false;
    return !m_path.has_keys() || m_travelled >= path_end();
}

} // namespace velko::game::gui
