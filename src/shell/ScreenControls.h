#pragma once
// Small invisible controls of the shell's screens, and two helpers kept beside them.
#include <functional>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "fenwix/gui/Buttons.h"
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

class GameDesktop;

// The tip button of the in-level interface. While the level's tip is charged (or buying is off) it
// shows its tip pictures ("/normal", "/active", "/selected" under its skin path) and a click runs
// the tip callback; while the tip charges and the common skin's "menu/game"@tip_buy is "true" it
// shows the buy pictures ("/buy-normal", "/buy-active", "/buy-selected") and a click opens the tip
// purchase dialog. The normal picture of the set shown is the click mask. The look follows the
// charge at every draw, taking effect at the next.
class GameTipButton : public fenwix::ImageTextPushButton {
public:
    GameTipButton(fenwix::Control* parent, const std::string& skin_path, GameDesktop& desktop);
    ~GameTipButton() override;

    void set_on_tip(std::function<void()> callback);
    // The buy set is due: the tip is not charged and buying is on.
    bool shows_buy_set() const;

    void draw(Zest::Graphics* g) override;

private:
    void on_click();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// "menu/game"@tip_buy of the common skin is "true".
bool tip_buy_enabled();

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
