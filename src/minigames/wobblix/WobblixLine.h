#pragma once
// A row or column of elements in motion: the one the player drags, or one that falls in to refill
// the board. Its position is the pixel coordinate, along its axis, of its element 0; once released it
// glides to a whole cell (its target shift) and lands there.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Point2.h"
#include "minigames/AcceleratedMotion.h"

namespace velko::wobblix {

class Wobblix;
class WobblixElement;

class WobblixLine {
public:
    enum Orientation : std::int32_t { horizontal = 0, vertical = 1 };

    // index: the row (horizontal) or column (vertical).
    WobblixLine(Wobblix* owner, Orientation orientation, bool dragged, std::int32_t index);

    // Heads for the cell shift along the axis, where element 0 comes to rest.
    void start_move(std::int32_t shift);
    // Advances a moving line; true when it has reached its target.
    bool update(float dt);

    // Where element i is drawn.
    math::Point2<float> position_of(std::int32_t i) const;
    // The cell element 0 rests in at the target shift.
    math::Point2<std::int32_t> start_cell() const;
    // The unit step along the axis: (1, 0) or (0, 1).
    math::Point2<std::int32_t> unit() const;

    Orientation orientation() const { return m_orientation; }
    bool dragged() const { return m_dragged; }
    float position() const { return m_position; }
    void set_position(float position) { m_position = position; }
    std::int32_t index() const { return m_index; }
    std::vector<std::shared_ptr<WobblixElement>>& elements() { return m_elements; }
    const std::vector<std::shared_ptr<WobblixElement>>& elements() const { return m_elements; }
    bool moving() const { return m_moving; }
    std::int32_t target_shift() const { return m_target_shift; }
    // The pixel coordinate of the target along the axis.
    float target() const;

private:
    Wobblix* m_owner;
    Orientation m_orientation;
    bool m_dragged;
    float m_position = 0.0f;
    std::int32_t m_index;
    std::vector<std::shared_ptr<WobblixElement>> m_elements;
    bool m_moving = false;
    std::int32_t m_target_shift = 0;
    AcceleratedMotion m_motion;
};

} // namespace velko::wobblix
