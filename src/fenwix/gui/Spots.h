#pragma once
// Spots: small drawables with a rectangle and a visible flag. They are not widgets and take no
// input: their owner moves them, draws them with its Graphics and, for animated ones, updates them
// once per step with the elapsed seconds.
#include <cstdint>
#include <memory>

#include "base/Point2.h"
#include "fenwix/IntRect.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::fenwix {

class AnimationData;

class BasicSpot {
public:
    BasicSpot() = default;
    virtual ~BasicSpot() = default;
    BasicSpot(const BasicSpot&) = delete;
    BasicSpot& operator=(const BasicSpot&) = delete;

    virtual void draw(Zest::Graphics* g);
    // Elapsed seconds; whether anything changed. Nothing here.
    virtual bool on_update(float seconds);
    virtual void on_moved();
    virtual void on_resized();

    // draw when visible.
    void draw_visible(Zest::Graphics* g);
    bool update(float seconds) { return on_update(seconds); }
    // Keeps the size; on_moved is called also when nothing moved.
    void set_position(int x, int y);
    // A changed size calls on_resized; an unchanged one nothing.
    void set_dimensions(int width, int height);
    math::Dimensions2<int> dimensions() const;
    math::Point2<int> position() const { return {m_rect.left, m_rect.top}; }
    const IntRect& rect() const { return m_rect; }
    bool is_visible() const { return m_visible; }
    void set_visible(bool visible) { m_visible = visible; }
    void hide() { m_visible = false; }

private:
    IntRect m_rect;
    bool m_visible = true;
};

// One image (not owned), clipped to the spot or stretched by a scale.
class ImageSpot : public BasicSpot {
public:
    void draw(Zest::Graphics* g) override;
    void on_resized() override {}

    // The spot's rectangle stays as it is.
    void set_image(Zest::Image* image) { m_image = image; }
    Zest::Image* image() const { return m_image; }
    // (0, 0) without an image.
    math::Dimensions2<int> image_dimensions() const;
    void set_scale(float scale) { m_scale = scale; }
    float scale() const { return m_scale; }

private:
    Zest::Image* m_image = nullptr;
    float m_scale = 1.0f;
};

// The frames of an animation image (not owned) played with timing, looping, direction, rotation,
// scale and a sub-pixel position. Idle after construction and set_animation (not drawn); playing
// (drawn, advancing); paused (drawn, frozen); stopped (time 0, drawn only when not hidden when
// stopped). Owners set the duration before they play, set the time or update.
class AnimationSpot : public BasicSpot {
public:
    AnimationSpot();
    ~AnimationSpot() override;

    void draw(Zest::Graphics* g) override;
    // Advances a playing animation; true when it ended on this step or its frame changed.
    bool on_update(float seconds) override;
    // Any integer move drops the sub-pixel part.
    void on_moved() override;
    // A new spot with the image, the duration, looping, additive drawing, rotation, scale, hiding
    // when stopped and direction; not the time, play state, position, visibility or fractions.
    virtual std::unique_ptr<AnimationSpot> clone() const;

    // The image with its frame table from the skin; the spot takes the frame size. Time, duration
    // and play state stay.
    void set_animation(Zest::Image* image);
    Zest::Image* animation() const { return m_image; }
    // The frame table of the image: each frame's offset and source rectangle; null without an image.
    const AnimationData* animation_data() const { return m_data.get(); }
    void set_duration(float seconds);
    float duration() const;
    void set_time(float seconds);
    void play();
    void stop();
    // Only play and stop clear a pause.
    void pause();
    bool is_playing() const { return m_playing && !m_paused; }
    void set_looped(bool looped) { m_looped = looped; }
    bool is_looped() const { return m_looped; }
    // Additive drawing cannot be turned off again.
    void set_additive() { m_additive = true; }
    void set_hide_when_stopped(bool hide) { m_hide_when_stopped = hide; }
    // 0 forward, 1 backward; any other raises "NOT IMPLEMENTED" on the next update while playing.
    void set_direction(int direction) { m_direction = direction; }
    // Radians; drawn only with 3D acceleration.
    void set_rotation(float radians) { m_rotation = radians; }
    float scale() const { return m_scale; }
    void set_scale(float scale) { m_scale = scale; }
    // 0 without a frame table.
    int frame_count() const;
    // The frame the time falls on, kept inside the table; 0 before the first set_duration and
    // without frames.
    int current_frame() const;
    // The integer part moves the spot, the rest is kept as the sub-pixel part.
    void set_position_f(float x, float y);
    math::Point2<float> position_f() const;

private:
    void set_duration_ms(std::int32_t duration);
    void set_time_ms(std::int32_t time);
    // Takes the current frame's source rectangle when the frame changed; true then.
    bool update_frame();
    // Moves the time by the step; false when a non-looping animation reached its end (it is then
    // stopped).
    bool advance(std::int32_t step);

    Zest::Image* m_image = nullptr;  // not owned
    std::shared_ptr<AnimationData> m_data;
    std::int32_t m_time = 0;
    std::int32_t m_duration = 0;
    std::int32_t m_frame_time = 0;
    // The current frame's rectangle in the image: x, y, width, height.
    std::int32_t m_source_x = 0;
    std::int32_t m_source_y = 0;
    std::int32_t m_source_width = 0;
    std::int32_t m_source_height = 0;
    std::int32_t m_frame_index = -1;
    bool m_playing = false;
    bool m_stopped = false;
    bool m_paused = false;
    bool m_looped = false;
    bool m_additive = false;
    bool m_hide_when_stopped = true;
    int m_direction = 0;
    float m_rotation = 0.0f;
    float m_scale = 1.0f;
    float m_fraction_x = 0.0f;
    float m_fraction_y = 0.0f;
};

} // namespace velko::fenwix
