#pragma once
// The wrapper's screen system: the screen stack on the framework's widget tree. It turns queued
// window messages into typed events and offers each to the controls on screen in two passes (every
// accepting control is collected, children before parents and front-most first, then each is asked
// to handle it), shows hover tooltips, and puts pushed screens' shades and root controls on the
// widget manager (BasicScreen.h). Main thread only; dispatch is not re-entrant.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Point2.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/ScreenStack.h"
#include "fenwix/gui/Vitality.h"

namespace Zest {
class WidgetManager;
}

namespace velko::fenwix {

class ResourceManager;
class Tooltip;

class ScreenSystem : public screens::ScreenSystem {
public:
    ScreenSystem(Zest::WidgetManager* root, ResourceManager* resources);
    // Lets go of the tooltip without touching the widget manager's popup.
    ~ScreenSystem() override;

    // One window message (Win32 numbers); dropped while screen actions hold input back (holds_input),
    // though a press or release still sets the input's button state. A key press or a
    // character that a framework widget used (a focused edit box) is offered to no control; the key
    // table still follows it.
    void handle_message(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam,
                        bool used_by_widget = false);
    // Offers the event to the controls; nothing while screen actions hold input back. A press or
    // release sets the input's button state first.
    void dispatch_event(events::Event* event);

    Input& input() { return m_input; }
    const Input& input() const { return m_input; }
    Zest::WidgetManager* root() const { return m_root; }
    ResourceManager* resource_manager() const { return m_resources; }

    // The application's cursor kind; set_cursor changes it only when it differs.
    int cursor() const;
    void set_cursor(int kind);
    // false remembers the current kind and sets 11 (no system cursor); true sets the remembered kind.
    void set_wait_cursor(bool restore);

    // Modal basic screens on the stack.
    int modal_count() const { return m_modal_count; }

    // The tooltip at the point (absolute): searched in the top screen's controls, front-most first;
    // screens below the top screen's root are never searched.
    std::shared_ptr<Tooltip> tooltip_at(const math::Point2<int>& point);
    // Remembers the tooltip and puts it in front of everything, its bottom edge 2 pixels below the
    // hot spot, centred on it, kept on the screen at the left, right and top.
    void show_tooltip(const std::shared_ptr<Tooltip>& tooltip, int x, int y);
    // The tooltip on screen, empty when none.
    const std::shared_ptr<Tooltip>& tooltip() const { return m_tooltip; }

protected:
    void on_screen_pushed(screens::Screen* screen) override;
    void on_modal_screen_pushed(screens::Screen* screen) override;
    void on_screen_popped() override;

private:
    // A modal screen destroyed while listed leaves the count itself.
    friend class BasicScreen;
    void collect(Control* control);
    void hide_tooltip_outside(const math::Point2<int>& point);
    // Takes the point as the pointer's place and offers the move there.
    void move_pointer(const math::Point2<int>& point);
    void forget_tooltip();
    void handle_hover(std::uint32_t lparam);
    // Every button of the screens under the new top loses its hover: the new screen covers them,
    // and the cursor need not move for them to learn it.
    void release_hover_below(screens::Screen* top);

    Zest::WidgetManager* m_root;
    ResourceManager* m_resources;
    Input m_input;
    std::vector<VitalityHandle> m_handlers;  // only during a dispatch
    events::Event* m_current_event = nullptr;
    int m_saved_cursor = 0;
    int m_modal_count = 0;
    std::shared_ptr<Tooltip> m_tooltip;
};

} // namespace velko::fenwix
