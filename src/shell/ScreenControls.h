#pragma once
// Small invisible controls of the shell's screens, and two helpers kept beside them.
#include <functional>
#include <memory>

#include "base/Point2.h"
#include "fenwix/gui/Control.h"

namespace velko::game::gui {

// Reports a left click anywhere, or the space bar: both are handled and run the callback, unless
// another control (a screen above) took the event first. Every other key is accepted but left
// unhandled.
class DummyAnyKeyScreenControl : public fenwix::Control {
public:
    // Made as a child of the parent.
    explicit DummyAnyKeyScreenControl(fenwix::Control* parent);
    ~DummyAnyKeyScreenControl() override;

    void set_callback(std::function<void()> callback);

    fenwix::EventResult accept_event(events::Event* event) override;
    fenwix::EventResult handle_event(events::Event* event) override;

private:
    std::function<void()> m_callback;
};

// Passes key presses (with the key code) and left-button presses and releases to callbacks,
// only for events no control has handled yet. It accepts every event and never handles one, so the
// other controls still see them. Made without a parent: attach_to puts it on one.
class InputControl : public fenwix::Control {
public:
    InputControl();
    ~InputControl() override;

    void set_on_key_press(std::function<void(int)> callback);
    void set_on_select_press(std::function<void()> callback);
    void set_on_select_release(std::function<void()> callback);

    fenwix::EventResult accept_event(events::Event* event) override;
    fenwix::EventResult handle_event(events::Event* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The cursor position of the running game's screen system.
math::Point2<int> current_mouse_position();

struct FloatRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Strict: rectangles that only touch do not overlap.
bool rects_overlap(const FloatRect& a, const FloatRect& b);

} // namespace velko::game::gui
