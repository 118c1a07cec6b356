#include "fenwix/gui/Spots.h"

#include <algorithm>

#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"

namespace velko::fenwix {

void BasicSpot::draw(Zest::Graphics* /*g*/) {}

bool BasicSpot::on_update(float /*seconds*/)
{
    return false;
}

void BasicSpot::on_moved() {}

void BasicSpot::on_resized() {}

void BasicSpot::draw_visible(Zest::Graphics* g)
{
    if (m_visible)
        draw(g);
}

void BasicSpot::set_position(int x, int y)
{
    if (x != m_rect.left || y != m_rect.top) {
        m_rect.right += x - m_rect.left;
        m_rect.bottom += y - m_rect.top;
        m_rect.left = x;
        m_rect.top = y;
    }
    // Owners rely on this also for an unchanged point (an animation drops its sub-pixel part).
    on_moved();
}

void BasicSpot::set_dimensions(int width, int height)
{
    if (width == m_rect.right - m_rect.left && height == m_rect.bottom - m_rect.top)
        return;
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    on_resized();
}

math::Dimensions2<int> BasicSpot::dimensions() const
{
    return m_rect.size();
}

math::Dimensions2<int> ImageSpot::image_dimensions() const
{
    if (!m_image)
        return {0, 0};
    return {m_image->GetWidth(), m_image->GetHeight()};
}

void ImageSpot::draw(Zest::Graphics* g)
{
    if (!m_image)
        return;
    const math::Dimensions2<int> size = dimensions();
    const math::Point2<int> at = position();
    if (m_scale != 1.0f) {
        // The whole image stretched to the scaled spot.
        g->DrawImageScaled(m_image, at.x, at.y, static_cast<int>(m_scale * size.width + 0.5f),
                           static_cast<int>(m_scale * size.height + 0.5f));
        return;
    }
    // Clipped to the spot.
    const Zest::Rect source(0, 0, std::min(size.width, m_image->GetWidth()),
                            std::min(size.height, m_image->GetHeight()));
    g->DrawImage(m_image, at.x, at.y, source);
}

} // namespace velko::fenwix
