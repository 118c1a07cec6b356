#include "shell/ScreenControls.h"

#include "fenwix/gui/Events.h"
#include "shell/Accessors.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

// Runs a copy: the callback may destroy the control that holds it.
template <class F, class... Args>
void run(const F& callback, Args... args)
{
    if (!callback)
        return;
    const F copy = callback;
    copy(args...);
}

} // namespace

// ---- DummyAnyKeyScreenControl ------------------------------------------------------------------

DummyAnyKeyScreenControl::DummyAnyKeyScreenControl(fenwix::Control* parent)
{
    attach_to(parent);
}

DummyAnyKeyScreenControl::~DummyAnyKeyScreenControl() = default;

void DummyAnyKeyScreenControl::set_callback(std::function<void()> callback)
{
    m_callback = std::move(callback);
}

fenwix::EventResult DummyAnyKeyScreenControl::accept_event(events::Event* event)
{
    return fenwix::EventResult(dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::KeyEvent*>(event) != nullptr);
}

fenwix::EventResult DummyAnyKeyScreenControl::handle_event(events::Event* event)
{
    constexpr int space_key = 32;
    const auto* key = dynamic_cast<fenwix::KeyPressEvent*>(event);
    const bool any_key = dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr ||
                         (key != nullptr && key->key() == space_key);
    // A press another control took is not ours: a screen above swallows every event.
    if (!any_key || event->handled_by() != nullptr)
        return fenwix::EventResult();
    run(m_callback);
    return fenwix::EventResult(true);
}

// ---- InputControl ------------------------------------------------------------------------------

struct InputControl::Impl {
    std::function<void(int)> on_key_press;
    std::function<void()> on_select_press;
    std::function<void()> on_select_release;
};

InputControl::InputControl() : m_impl(std::make_unique<Impl>()) {}

InputControl::~InputControl() = default;

void InputControl::set_on_key_press(std::function<void(int)> callback)
{
    m_impl->on_key_press = std::move(callback);
}

void InputControl::set_on_select_press(std::function<void()> callback)
{
    m_impl->on_select_press = std::move(callback);
}

void InputControl::set_on_select_release(std::function<void()> callback)
{
    m_impl->on_select_release = std::move(callback);
}

fenwix::EventResult InputControl::accept_event(events::Event* event)
{
    return fenwix::EventResult(dynamic_cast<fenwix::PositionEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::SelectReleaseEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::ContextPressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::ContextReleaseEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::WheelEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::MiddlePressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::MiddleReleaseEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::CharEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::KeyEvent*>(event) != nullptr);
}

fenwix::EventResult InputControl::handle_event(events::Event* event)
{
    // The event stays unhandled so the other controls still see it; one they handled is theirs.
    if (event == nullptr || event->handled_by() != nullptr)
        return fenwix::EventResult();
    if (const auto* key = dynamic_cast<fenwix::KeyPressEvent*>(event))
        run(m_impl->on_key_press, static_cast<int>(key->key()));
    else if (dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr)
        run(m_impl->on_select_press);
    else if (dynamic_cast<fenwix::SelectReleaseEvent*>(event) != nullptr)
        run(m_impl->on_select_release);
    return fenwix::EventResult();
}

// ---- Helpers -----------------------------------------------------------------------------------

math::Point2<int> current_mouse_position()
{
    ScreenSystem* system = screen_system();
    if (system == nullptr)
        return {};
    return system->mouse_position();
}

bool rects_overlap(const FloatRect& a, const FloatRect& b)
{
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

} // namespace velko::game::gui
