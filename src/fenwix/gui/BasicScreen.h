#pragma once
// The screen every page of the program derives from: a screen of the stack joined to the widget tree.
// It owns a root control (ScreenControl: background, input, back / forward / select), a full-screen
// shade drawn under it when it is modal, and plays an optional push effect when pushed. Screens are
// made once and reused; pushing and popping only move their widgets on and off the widget manager.
#include <memory>
#include <string>

#include "base/Point2.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/ScreenStack.h"

namespace Zest {
class Graphics;
class Image;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {

class PushScreenEffect;
class PushScreenEffectControl;
class ScreenControl;
class ScreenSystem;
class StaticImage;

class BasicScreen : public screens::Screen {
public:
    // The root control is named (and skinned) by the name; the shade's alpha is 128 / (modal screens
    // on the system now + 1).
    BasicScreen(ScreenSystem* system, const std::string& name);
    ~BasicScreen() override;

    // Raises "There is no control installed." when there is none (only while being destroyed).
    ScreenControl* control() const;
    ScreenSystem* screen_system() const;
    const std::string& name() const;
    math::Dimensions2<int> control_dimensions() const;
    // The root control and, for a modal screen, the shade.
    void set_controls_visible(bool visible);
    void hide_controls() { set_controls_visible(false); }
    float shade() const;
    // trunc(fraction x 255 + 0.5).
    void set_shade(float fraction);
    void set_shade_alpha(int alpha);

    // The running push effect, null when none.
    PushScreenEffect* push_effect() const;
    // The shade control and the effect control (for the effects and the tests).
    StaticImage* shade_control() const;
    PushScreenEffectControl* effect_control() const;

    void on_enabled() override;
    void on_disabled() override;
    void on_activated() override;
    void on_calculate() override;

    // ---- Added, in this order ----
    // Puts the shade on the root (the root control follows it, in front).
    virtual void install();
    virtual void start_push_effect();
    virtual void uninstall();
    // A pop took the screen's widgets off the root.
    virtual void on_removed() {}
    // Escape on the top screen.
    virtual void on_back() {}
    // Enter on the top screen.
    virtual void on_forward() {}
    // A select press that no control handled reached the top screen.
    virtual void on_select() {}
    // After the root control drew its background.
    virtual void on_screen_control_draw(Zest::Graphics* /*g*/) {}
    virtual void on_mouse_move(int /*x*/, int /*y*/) {}
    // The effect to play when pushed; the screen keeps it. Null: none.
    virtual PushScreenEffect* get_push_effect() { return nullptr; }
    virtual void on_push_effect_finished() {}
    // Whether the screen's picture may change on an update without any control marking itself
    // dirty (what it draws from its own state, animations): its root control is then drawn again
    // on every update. A screen that answers false is drawn again only when one of its controls
    // marks itself (input, hover, the caret, a push effect), when it marks its root control, or
    // when the widgets above or below it change; an update that changes nothing draws nothing.
    virtual bool redraws_every_update() const { return true; }

private:
    // The push and pop hooks keep the modal count with the screen's record.
    friend class ScreenSystem;
    struct Record;
    void build_shade();
    void end_push_effect();

    std::unique_ptr<Record> m_record;
};

class ScreenControl : public Control {
public:
    // Skinned by the name; the background is name + "/background-image" (a picture file) or the image
    // resource name + "/background"; a control without a size takes the background's.
    ScreenControl(const std::string& name, BasicScreen* screen);
    ~ScreenControl() override;

    BasicScreen* screen() const { return m_screen; }
    Zest::Image* background() const;
    // True centres the control on the configured screen size.
    void set_centered(bool centered);
    bool is_centered() const { return m_centered; }

    // Accepts everything; a modal or top screen's root reports it handled (but what the pointer does
    // while the screen steps aside); on the top screen an unhandled select press, Enter or Escape
    // reaches the screen.
    EventResult accept_event(events::Event* event) override;
    EventResult handle_event(events::Event* event) override;
    void draw(Zest::Graphics* g) override;
    void mouse_move(int x, int y) override;

private:
    struct Background;

    BasicScreen* m_screen;
    std::unique_ptr<Background> m_background;
    bool m_centered = false;
};

} // namespace velko::fenwix
