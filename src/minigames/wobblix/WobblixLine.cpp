/*
 * Moves a row or column toward a whole cell. start_move stores the target shift, takes the
 * direction from the sign of the gap between the target pixel and the current position, and starts
 * the accelerated motion that way. update then steps the motion once per frame and reports
 * arrival. position_of and target turn cell counts into pixels using the owner's board position
 * and cell size.
 */
#include "minigames/wobblix/WobblixLine.h"

#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixSettings.h"

namespace velko::wobblix {

namespace {

float sign(float value)
{
    // Zero for zero: a line already at its target starts with no speed and no acceleration.
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

} // namespace

WobblixLine::WobblixLine(Wobblix* owner, Orientation orientation, bool dragged, std::int32_t index)
    : m_owner(owner), m_orientation(orientation), m_dragged(dragged), m_index(index)
{
}

math::Point2<std::int32_t> WobblixLine::unit() const
{
    return m_orientation == horizontal ? math::Point2<std::int32_t>{1, 0} : math::Point2<std::int32_t>{0, 1};
}

math::Point2<std::int32_t> WobblixLine::start_cell() const
{
    // The shift runs along the axis and the index across it: a horizontal line at row 2 with shift
    // 3 gives (3, 2).
    return m_orientation == horizontal ? math::Point2<std::int32_t>{m_target_shift, m_index}
                                       : math::Point2<std::int32_t>{m_index, m_target_shift};
}

math::Point2<float> WobblixLine::position_of(std::int32_t i) const
{
    const math::Point2<std::int32_t> board = m_owner->board_pos();
    // Along the axis, element i sits i cells past the position: with position 100 and cells 40
    // wide, element 2 is drawn at x 180.
    if (m_orientation == horizontal)
        return {m_position + static_cast<float>(i * m_owner->cell_width()),
                static_cast<float>(board.y + m_index * m_owner->cell_height())};
    return {static_cast<float>(board.x + m_index * m_owner->cell_width()),
            m_position + static_cast<float>(i * m_owner->cell_height())};
}

float WobblixLine::target() const
{
    const math::Point2<std::int32_t> board = m_owner->board_pos();
    return m_orientation == horizontal ? static_cast<float>(board.x + m_target_shift * m_owner->cell_width())
                                       : static_cast<float>(board.y + m_target_shift * m_owner->cell_height());
}

void WobblixLine::start_move(std::int32_t shift)
{
    const WobblixSettings& settings = m_owner->settings();
    m_moving = true;
    m_target_shift = shift;
    // The direction is taken after the new shift is stored, since target() reads it.
    const float direction = sign(target() - m_position);
    m_motion.init(direction * settings.initial_speed, settings.speed_max, direction * settings.acceleration,
                  settings.back_accel_path);
}

bool WobblixLine::update(float dt)
{
    if (!m_moving)
        return false;
    const float goal = target();
    m_position = m_motion.step(dt, m_position, goal);
    // Arrival is exact equality, so true comes only when the step returns the goal itself.
    return m_position == goal;
}

} // namespace velko::wobblix
