#pragma once
// What the moving-pipes game animates besides its pieces: the spark that runs along a joint while a
// piece attaches, and the water spray of an open connection during the water test. The spray's
// drops are the level effects' spots, always drawn, so leaks show on the software path too.
#include <cstdint>
#include <memory>

#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/SpotRenderer.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::pipe_move {

using SpotRenderer = game::gui::SpotRenderer;
using SpotSequence = game::gui::SpotSequence;

class PipeMoveElement;
class PipeMoveSettings;

// Drawing angles of a drop: a draw times 2 pi / 32767.
inline constexpr float rand_angle = 0.00019175345f;

class AttachingEffect {
public:
    // Runs along the owner's connection (side, index): the spark strip looping once per play_time,
    // left on its last frame when stopped.
    AttachingEffect(const PipeMoveElement& owner, std::int32_t side, std::int32_t index, Zest::SharedImageHandle image,
                    float play_time);

    // Puts the spark's centre at the share progress (0..1) of the joint, from its first end to its
    // second, then plays on by dt.
    void update(float dt, float progress);
    void draw(Zest::Graphics* g);

    std::int32_t side() const { return m_side; }
    std::int32_t index() const { return m_index; }
    const fenwix::AnimationSpot& spot() const { return m_spot; }

private:
    const PipeMoveElement& m_owner;
    std::int32_t m_side;
    std::int32_t m_index;
    Zest::SharedImageHandle m_image;
    fenwix::AnimationSpot m_spot;
};

class PipeLeak {
public:
    // The open line's end pixels on the board and its outward direction.
    PipeLeak(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t dx, std::int32_t dy,
             std::shared_ptr<const PipeMoveSettings> settings, Zest::SharedImageHandle drop_image);

    // Emits "leak_spots_per_sec" drops a second from random points of the line, straight out of it,
    // three draws each (point, angle, speed), then moves the drops.
    void update(float dt);
    void draw(Zest::Graphics* g);

    const SpotSequence& spots() const { return m_spots; }

private:
    std::int32_t m_x0, m_y0, m_x1, m_y1;
    std::int32_t m_dx, m_dy;
    std::shared_ptr<const PipeMoveSettings> m_settings;
    Zest::SharedImageHandle m_image;
    SpotSequence m_spots;
    float m_accumulator = 0.0f;
};

} // namespace velko::pipe_move
