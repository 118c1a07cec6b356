#pragma once
// A menu picture taken by its first frame. A picture may hold several frames: a strip of equal cels,
// or frames packed as an "_anim.dat" beside its file lists them. The menus that show such a picture
// still (the level buttons and the campaign map's foreground and brackets) measure it, place it, take
// clicks on it and draw it by one frame, never by the whole strip.
#include <memory>

#include "base/Point2.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::fenwix {
class AnimationData;
} // namespace velko::fenwix

namespace velko::game::gui {

class PictureFrame {
public:
    PictureFrame() = default;
    // The picture's frame table from the skin (Skin::animation_data): cached by the picture's file
    // unless uncached. A null picture gives an empty frame.
    PictureFrame(Zest::Image* image, bool uncached);

    Zest::Image* image() const { return m_image; }
    // The size of one whole frame; 0 x 0 without a picture.
    math::Dimensions2<int> size() const { return m_size; }

    // The first frame with its top left at (x, y), nothing of the picture outside it; the context's
    // clip is kept. Plain, or with white of the alpha (held to 0-255) as its colour modulation.
    void draw(Zest::Graphics& g, int x, int y) const;
    void draw_modulated(Zest::Graphics& g, int x, int y, int alpha) const;

private:
    template <class Draw>
    void draw_clipped(Zest::Graphics& g, int x, int y, Draw draw) const;

    Zest::Image* m_image = nullptr;
    std::shared_ptr<fenwix::AnimationData> m_frames;
    math::Dimensions2<int> m_size{};
};

} // namespace velko::game::gui
