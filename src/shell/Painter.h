#pragma once
// The painting board of the main menu: the player paints with coloured tubes on a board of the
// menu. This holds the two layers the painting is made of and the state of the select button; the
// board, its tubes and its strokes come with the menu's painting.
//
// Main thread only.
#include <cstdint>
#include <memory>

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::game::gui {

class Painter {
public:
    // No layers yet; the button is up.
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Both layers made at the board's size, transparent black.
    void create_layers(std::int32_t width, std::int32_t height);
    // The select button went down on the board.
    void on_select_press();
    // Both layers back to transparent black (marked changed, so their display copies are rebuilt);
    // nothing else of the painting changes.
    void clear();

    // The picture painted so far, and the stroke being painted.
    const std::shared_ptr<Zest::MemoryImage>& paint_pred() const { return m_paint_pred; }
    const std::shared_ptr<Zest::MemoryImage>& paint_curr() const { return m_paint_curr; }
    bool lbutton_pushed() const { return m_lbutton_pushed; }

private:
    std::shared_ptr<Zest::MemoryImage> m_paint_pred;
    std::shared_ptr<Zest::MemoryImage> m_paint_curr;
    bool m_lbutton_pushed = false;
};

} // namespace velko::game::gui
