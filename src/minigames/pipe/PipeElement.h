#pragma once
// One piece of the pipe connection board. A turnable piece turns by quarter turns: it lifts (its up
// picture grows from the size of the piece to its own), plays the quarter-turn strip of its
// orientation (forward clockwise, backward counter-clockwise), plays further turns asked for
// meanwhile, and lowers again. Lifting and lowering are seen only with 3D acceleration; without it
// they take no time. A piece the flow reaches lights up.
#include <array>
#include <cstdint>
#include <vector>

#include "base/Point2.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "minigames/pipe/PipeSettings.h"

namespace Zest {
class Graphics;
}

namespace velko::pipe {

class PipeConnection;

using Cell = math::Point2<std::int32_t>;

// 0, 1, 2, 3 to 2, 3, 0, 1.
Side opposite_side(Side side);
// The cell beside the cell on that side: up (0, -1), right (+1, 0), down (0, +1), left (-1, 0).
Cell neighbour_cell(Cell cell, Side side);
// side + turns, kept in 0..3 by masking with 3 (-1 gives 3).
Side rotate_side(Side side, std::int32_t turns);
// v brought into 0..n-1 by whole n.
std::int32_t wrap_cyclic(std::int32_t v, std::int32_t n);

class PipeElement {
public:
    enum State : std::int32_t { idle = 0, lifting = 1, turning = 2, lowering = 3 };
    enum Direction : std::int32_t { clockwise = 0, counter_clockwise = 1 };

    // Loads the piece's pictures through the owner: for a turnable piece the four quarter-turn
    // strips and the up picture (raising "Could not load image: <name>" when one does not load),
    // for every piece the down and activation pictures.
    PipeElement(PipeConnection& owner, std::int32_t x, std::int32_t y, const PipeElementType& kind,
                std::int32_t orientation, bool turnable);
    PipeElement(const PipeElement&) = delete;
    PipeElement& operator=(const PipeElement&) = delete;

    // A quarter turn asked for with the select (clockwise) or context button: starts one on an idle
    // turnable piece (with the sound and the game's event), queues up to 3 more while turning in the
    // same direction, clears the queue for the other. False for a fixed piece and while the piece
    // lifts or lowers.
    bool turn(std::int32_t direction);
    void update(float dt);
    void draw(Zest::Graphics* g);

    // Whether the kind's end, its channel side or the channel from the entry lies on the board side.
    bool has_end(Side board_side) const;
    bool has_opening(Side board_side) const;
    // The board sides the flow leaves by when it enters on the entry side.
    std::vector<Side> exits(Side entry) const;
    math::Point2<float> cell_center() const;
    // sqrt(up frame area / down frame area): how much larger a lifted piece looks.
    float scale_ratio() const;
    // The second cell of some pair.
    bool is_target() const;

    Cell cell() const { return {m_x, m_y}; }
    const PipeElementType& kind() const { return m_kind; }
    bool turnable() const { return m_turnable; }
    std::int32_t orientation() const { return m_orientation; }
    // At building only.
    void set_orientation(std::int32_t orientation) { m_orientation = orientation; }
    std::int32_t state() const { return m_state; }
    std::int32_t queued() const { return m_queued; }
    std::int32_t direction() const { return m_direction; }
    float scale() const { return m_scale; }
    float activation() const { return m_activation; }
    // Down, no turn running or queued, its light off or fully on: an update leaves its picture.
    bool is_at_rest() const;
    // 0..3 the quarter turns from orientation 0..3, 4 the lifted piece.
    const fenwix::AnimationSpot& spot(int index) const { return m_spots[static_cast<std::size_t>(index)]; }

private:
    // The state's step; without 3D the end of a turn steps again at once.
    void step(float dt, bool accelerated);
    // Plays the quarter-turn strip of the orientation in the direction of the turn.
    void play_quarter_turn();

    PipeConnection* m_owner;
    std::int32_t m_x;
    std::int32_t m_y;
    PipeElementType m_kind;
    bool m_turnable;
    std::array<Zest::SharedImageHandle, 4> m_turn_images;
    Zest::SharedImageHandle m_down_image;
    Zest::SharedImageHandle m_up_image;
    Zest::SharedImageHandle m_activation_image;
    std::array<fenwix::AnimationSpot, 5> m_spots;
    std::int32_t m_orientation;
    std::int32_t m_state = idle;
    float m_scale = 0.0f;
    std::int32_t m_queued = 0;
    std::int32_t m_direction = clockwise;
    // 0..255.
    float m_activation = 0.0f;
};

} // namespace velko::pipe
