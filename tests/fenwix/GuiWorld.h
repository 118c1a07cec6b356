#pragma once
// A headless application of 800 x 600 with its widget manager (window and widget space one to one)
// and a screen system on it, for the tests of controls, dispatch and tooltips; and a control that
// records what reaches it.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PointPrinters.h"
#include "base/Point2.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/ScreenSystem.h"
#include "framework/widgets/Widget.h"
#include "widgets/WidgetTestDoubles.h"

namespace test_support {

struct GuiWorld {
    GuiWorld() : system(&app.Manager(), nullptr)
    {
        app.mWidth = 800;
        app.mHeight = 600;
        app.MapScreen(800, 600);
    }
    ~GuiWorld() { app.Manager().RemoveAllWidgets(); }

    Zest::WidgetManager& manager() { return app.Manager(); }
    // Puts the control straight on the widget manager, in front of what is there.
    void put(velko::fenwix::Control& control) { manager().AddWidget(control.widget()); }
    bool on_manager(const velko::fenwix::Control& control) { return manager().HasWidget(control.widget()); }

    Zest::test::TestApp app;
    velko::fenwix::ScreenSystem system;
};

// The lparam of a mouse message: x in the low half, y in the high half.
inline std::uint32_t point_lparam(int x, int y)
{
    return std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16);
}

// A control placed by the test; what it accepts and how it handles are the test's.
class ProbeControl : public velko::fenwix::Control {
public:
    using Control::Control;
    ProbeControl(int x, int y, int width, int height)
    {
        set_position({x, y});
        set_dimensions({width, height});
    }

    velko::fenwix::EventResult accept_event(velko::events::Event* event) override
    {
        return velko::fenwix::EventResult(accept ? accept(event) : false);
    }
    velko::fenwix::EventResult handle_event(velko::events::Event* event) override
    {
        return velko::fenwix::EventResult(handle ? handle(event) : false);
    }
    std::shared_ptr<velko::fenwix::Tooltip> get_tooltip() override { return tooltip; }

    std::function<bool(velko::events::Event*)> accept;
    std::function<bool(velko::events::Event*)> handle;
    std::shared_ptr<velko::fenwix::Tooltip> tooltip;
};

} // namespace test_support
