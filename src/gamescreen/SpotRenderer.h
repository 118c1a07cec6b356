#pragma once
// The particle of the level's glitter effects: one animation strip that lives for a set time, moves
// with a constant acceleration and plays its cels. Spots are never in the desktop's renderer list:
// an effect owns them in a SpotSequence, in which each spot becomes active at its own start time,
// and updates and draws the sequence as part of its own update and draw; the effect is finished
// once its sequence is empty.
//
// A spot's rectangle is its centre less half a cel, truncated toward zero. Spots without the
// always-draw flag show only while the display runs with 3D acceleration. Main thread only.
#include <cstdint>
#include <list>
#include <memory>

#include "base/StringUtils.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"

namespace velko::game::gui {

class SpotRenderer : public BasicRenderer {
public:
    // image: the strip, one cel per frame (kept). The life is end - start seconds (endless when
    // looped); the animation takes duration seconds for one pass. depth is kept but plays no part.
    SpotRenderer(Zest::SharedImageHandle image, math::Vector2 centre, float rotation, math::Vector2 velocity,
                 math::Vector2 acceleration, float start_time, float end_time, float duration, bool additive,
                 std::int32_t depth, bool looped, bool always_draw);
    ~SpotRenderer() override;

    // The remaining life is over.
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& g) override;
    // Ages, accelerates, moves, then advances the animation.
    void update(float dt) override;

    // Moves the centre (effects make their spots follow a moving object).
    void move_by(math::Vector2 offset);
    // 1 is the image's own size.
    void set_scale(float scale);

    math::Vector2 centre() const { return m_centre; }
    math::Vector2 velocity() const { return m_velocity; }
    float remaining_life() const { return m_life; }
    const fenwix::AnimationSpot& spot() const { return m_spot; }

private:
    void place();

    Zest::SharedImageHandle m_image;
    fenwix::AnimationSpot m_spot;
    math::Vector2 m_centre;
    math::Vector2 m_half_size{};
    math::Vector2 m_velocity;
    math::Vector2 m_acceleration;
    float m_life;
    bool m_always_draw;
};

// Spots that start one after another: each entry becomes active once the sequence's elapsed time
// reaches its start time, and leaves the list in the update in which it finishes.
class SpotSequence {
public:
    struct Entry {
        float start_time;  // seconds from the sequence's start
        std::shared_ptr<SpotRenderer> spot;
    };
    using Entries = std::list<Entry>;

    void add(float start_time, std::shared_ptr<SpotRenderer> spot);
    // The started spots, in list order.
    void draw(Zest::Graphics& g);
    // Updates the started spots and drops those that finished; spots still waiting neither age nor move.
    void update(float dt);
    bool empty() const { return m_entries.empty(); }
    float elapsed() const { return m_elapsed; }
    // Every spot, started or not (to move or scale them all).
    Entries& entries() { return m_entries; }
    const Entries& entries() const { return m_entries; }

private:
    Entries m_entries;
    float m_elapsed = 0.0f;
};

} // namespace velko::game::gui
