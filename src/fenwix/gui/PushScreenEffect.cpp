#include "fenwix/gui/PushScreenEffect.h"

#include <memory>

#include "base/Profiler.h"
#include "fenwix/gui/BasicScreen.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"

namespace velko::fenwix {

namespace {

// Shows a control for the duration of a capture and puts its visibility back, also on a throw.
class ShownWhileCapturing {
public:
    explicit ShownWhileCapturing(Control* control) : m_control(control), m_was_visible(control->is_visible())
    {
        m_control->set_visible(true);
    }
    ~ShownWhileCapturing() { m_control->set_visible(m_was_visible); }
    ShownWhileCapturing(const ShownWhileCapturing&) = delete;
    ShownWhileCapturing& operator=(const ShownWhileCapturing&) = delete;

private:
    Control* m_control;
    bool m_was_visible;
};

} // namespace

Zest::MemoryImage* create_screen_image(BasicScreen* screen)
{
    ProfileScope scope("create_screen_image");
    ScreenControl* control = screen->control();
    const math::Dimensions2<int> size = control->dimensions();
    auto image = std::make_unique<Zest::MemoryImage>();
    image->Create(size.width, size.height);
    image->Clear();
    {
        // Effects capture the screen while its controls are hidden behind the effect.
        ShownWhileCapturing shown(control);
        Zest::Graphics g(image.get());
        control->draw_into(&g, 0, 0);
    }
    return image.release();
}

} // namespace velko::fenwix
