#pragma once
// The transition drawn while a screen is being pushed. The basic screen asks for one when pushed,
// shows it through a full-screen effect control that swallows input, updates it once per step after
// it has been drawn and removes it when update answers false, then lets it finish. Derived effects
// fade or distort a snapshot of the screen (create_screen_image), taken at their start and let go when
// they finish.
namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {

class BasicScreen;
class PushScreenEffectControl;

class PushScreenEffect {
public:
    explicit PushScreenEffect(BasicScreen* screen) : m_screen(screen) {}
    virtual ~PushScreenEffect() = default;
    PushScreenEffect(const PushScreenEffect&) = delete;
    PushScreenEffect& operator=(const PushScreenEffect&) = delete;

    // Once, when started.
    virtual void start() {}
    // Once per step after a drawing; false when the effect has ended (at once here).
    virtual bool update() { return false; }
    virtual void on_draw(Zest::Graphics* /*g*/) {}
    // Once the effect has ended or was abandoned: lets go of what only the running effect draws (the
    // screen's snapshot), which a screen kept for later would otherwise hold while it is off the
    // stack. The next start makes it anew.
    virtual void finish() {}

    BasicScreen* screen() const { return m_screen; }
    PushScreenEffectControl* control() const { return m_control; }
    void set_control(PushScreenEffectControl* control) { m_control = control; }
    bool is_running() const { return m_running; }
    void set_running(bool running) { m_running = running; }

private:
    BasicScreen* m_screen;                       // not owned
    PushScreenEffectControl* m_control = nullptr; // not owned
    bool m_running = false;
};

// The screen's root control with all its children drawn into a new image of its size (transparent
// where nothing is drawn), also when it is hidden; the caller owns the image.
Zest::MemoryImage* create_screen_image(BasicScreen* screen);

} // namespace velko::fenwix
