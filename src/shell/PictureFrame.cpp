/*
 * Draws only a picture's first frame, clipped to that frame. The constructor asks the skin for the
 * picture's frame table and takes one frame's size from it, or the cel size without a usable
 * table. draw and draw_modulated share draw_clipped, which narrows the clip, places the picture
 * and restores the clip.
 */
#include "shell/PictureFrame.h"

#include "fenwix/AnimationData.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

PictureFrame::PictureFrame(Zest::Image* image, bool uncached) : m_image(image)
{
    if (m_image == nullptr)
        return;
    if (const fenwix::Skin* skin = fenwix::skin())
        m_frames = skin->animation_data(*m_image, uncached);
    // A table without frames or with a zero frame size falls back to the picture's cel size.
    if (m_frames && m_frames->frame_count() > 0 && m_frames->frame_size().width > 0 &&
        m_frames->frame_size().height > 0)
        m_size = {m_frames->frame_size().width, m_frames->frame_size().height};
    else
        m_size = {m_image->GetCelWidth(), m_image->GetCelHeight()};
}

template <class Draw>
void PictureFrame::draw_clipped(Zest::Graphics& g, int x, int y, Draw draw) const
{
    if (m_image == nullptr)
        return;
    // Where the first frame's pixels lie in the picture and where they go inside the frame; without
    // a table the first cel, at the frame's top left.
    fenwix::AnimationFrame first{0, 0, 0, 0, m_size.width, m_size.height};
    if (m_frames && m_frames->frame_count() > 0)
        first = m_frames->frame(0);
    const int left = x + first.offset_x;
    const int top = y + first.offset_y;
    const Zest::Rect kept_clip = g.mClipRect;
    // The first clip keeps drawing inside the frame's box. The second narrows it to where the
    // first frame's pixels go.
    g.ClipRect(x, y, m_size.width, m_size.height);
    g.ClipRect(left, top, first.right - first.left, first.bottom - first.top);
    // The picture is placed so that its pixel (first.left, first.top) lands at (left, top).
    // Example: x 10, offset_x 2 and first.left 64 give left 12, with the picture drawn at -52.
    draw(left - first.left, top - first.top);
    g.mClipRect = kept_clip;
}

void PictureFrame::draw(Zest::Graphics& g, int x, int y) const
{
    draw_clipped(g, x, y, [&](int at_x, int at_y) { g.DrawImage(m_image, at_x, at_y); });
}

void PictureFrame::draw_modulated(Zest::Graphics& g, int x, int y, int alpha) const
{
    draw_clipped(g, x, y, [&](int at_x, int at_y) { draw_image_modulated(g, m_image, at_x, at_y, alpha); });
}

} // namespace velko::game::gui
