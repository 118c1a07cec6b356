#include "shell/Painter.h"

#include "framework/display/MemoryImage.h"

namespace velko::game::gui {

Painter::Painter() = default;

Painter::~Painter() = default;

void Painter::create_layers(std::int32_t width, std::int32_t height)
{
    m_paint_pred = std::make_shared<Zest::MemoryImage>();
    m_paint_pred->Create(width, height);
    m_paint_pred->Clear();
    m_paint_curr = std::make_shared<Zest::MemoryImage>(*m_paint_pred);
}

void Painter::on_select_press()
{
    m_lbutton_pushed = true;
}

void Painter::clear()
{
    // Before the layers are made there is nothing to clear.
    if (m_paint_pred)
        m_paint_pred->Clear();
    if (m_paint_curr)
        m_paint_curr->Clear();
}

} // namespace velko::game::gui
