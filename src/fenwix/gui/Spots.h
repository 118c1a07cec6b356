#pragma once
// Spots: small drawables with a rectangle and a visible flag. They are not widgets and take no
// input: their owner moves them, draws them with its Graphics and, for animated ones, updates them
// once per step with the elapsed seconds.
#include "base/Point2.h"
#include "fenwix/IntRect.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::fenwix {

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

} // namespace velko::fenwix
