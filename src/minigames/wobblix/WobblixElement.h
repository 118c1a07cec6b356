#pragma once
// One element of the sliding-rows board: a kind, five animations (resting loop, idle flourish,
// highlight, disappearance, hint layer), the idle timer that starts the next flourish, and where it
// lies: in a cell of the board, or in a moving line. The board sets its highlight and hint flags.
#include <array>
#include <cstdint>
#include <vector>

#include "base/Point2.h"
#include "fenwix/gui/Spots.h"
#include "minigames/wobblix/WobblixSettings.h"

namespace Zest {
class Graphics;
}

namespace velko::wobblix {

class Wobblix;
class WobblixLine;

class WobblixElement {
public:
    // On the board, in the cell.
    WobblixElement(Wobblix* owner, math::Point2<std::int32_t> cell, std::int32_t kind);
    // In the line, at the index.
    WobblixElement(Wobblix* owner, WobblixLine* line, std::int32_t index, std::int32_t kind);
    WobblixElement(const WobblixElement&) = delete;
    WobblixElement& operator=(const WobblixElement&) = delete;

    // Restarts the state's animation; the flourish and the highlight make their sounds.
    void set_state(std::uint32_t state);
    void update(float dt);
    void draw(Zest::Graphics* g);
    // Its disappearance has played out.
    bool is_gone() const;

    void place_on_board(math::Point2<std::int32_t> cell);
    void place_in_line(WobblixLine* line, std::int32_t index);

    std::int32_t kind() const { return m_kind; }
    bool on_board() const { return m_line == nullptr; }
    math::Point2<std::int32_t> cell() const { return m_cell; }
    WobblixLine* line() const { return m_line; }
    std::int32_t line_index() const { return m_line_index; }
    std::uint32_t state() const { return m_state; }
    bool highlighted() const { return m_highlighted; }
    void set_highlighted(bool highlighted) { m_highlighted = highlighted; }
    bool hinted() const { return m_hinted; }
    void set_hinted(bool hinted) { m_hinted = hinted; }
    float idle_timer() const { return m_idle_timer; }
    // The frame size of the resting loop: the cell it is made for.
    math::Dimensions2<std::int32_t> frame_size() const;
    const fenwix::AnimationSpot& spot(std::uint32_t state) const { return m_spots[state]; }

private:
    WobblixElement(Wobblix* owner, std::int32_t kind);
    void load_animations();
    void restart_idle_timer();
    // The positions it is drawn at: its own, and for the dragged line the copies that show the line
    // wrapping around the board.
    void draw_positions(std::vector<math::Point2<float>>& positions, bool& whole) const;
    void draw_layer(Zest::Graphics* g, std::uint32_t layer, bool additive,
                    const std::vector<math::Point2<float>>& positions, bool whole);

    Wobblix* m_owner;
    std::int32_t m_kind;
    math::Point2<std::int32_t> m_cell;
    WobblixLine* m_line = nullptr;
    std::int32_t m_line_index = 0;
    std::uint32_t m_state = state_normal0;
    std::array<fenwix::AnimationSpot, state_count> m_spots;
    bool m_highlighted = false;
    float m_idle_timer = 0.0f;
    bool m_hinted = false;
};

} // namespace velko::wobblix
