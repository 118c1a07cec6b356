#include "fenwix/gui/ScreenSystem.h"

#include <ostream>
#include <vector>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/Tooltip.h"
#include "framework/app/ZestAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/WindowMessages.h"

namespace velko::fenwix {

namespace {

// The screen system's channel: where each tooltip was placed.
Logger s_log_info("ScreenSystem", Logger::info_flag);

bool repeat_bit(std::uint32_t lparam)
{
    return ((lparam >> 30) & 1) != 0;
}

// The point of a mouse message: sign-extended 16-bit halves, in widget space.
math::Point2<int> message_point(const Zest::WidgetManager* root, std::uint32_t lparam)
{
    int x = std::int16_t(lparam & 0xFFFF);
    int y = std::int16_t(lparam >> 16);
    if (root != nullptr)
        root->MapMousePoint(x, y);
    return {x, y};
}

// Children from the front-most to the bottom-most, copied: handlers may change the tree.
std::vector<Zest::Widget*> front_to_back(const Zest::WidgetContainer* container)
{
    return std::vector<Zest::Widget*>(container->mWidgets.rbegin(), container->mWidgets.rend());
}

// The tooltip of the deepest front-most control under the point.
std::shared_ptr<Tooltip> control_tooltip_at(Control* control, const math::Point2<int>& point)
{
    if (!control->is_enabled() || !control->is_visible() || !control->contains(point))
        return {};
    for (Zest::Widget* child : front_to_back(control->widget())) {
        if (Control* inner = Control::from_widget(child)) {
            if (std::shared_ptr<Tooltip> found = control_tooltip_at(inner, point))
                return found;
        }
    }
    return control->get_tooltip();
}

// The pointer button a message presses (down) or releases, if it is one.
bool button_of_message(std::uint32_t message, Input::PointerButton& button, bool& down)
{
    switch (message) {
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONDBLCLK:
        button = Input::select_button;
        down = true;
        return true;
    case platform::WM_LBUTTONUP:
        button = Input::select_button;
        down = false;
        return true;
    case platform::WM_RBUTTONDOWN:
    case platform::WM_RBUTTONDBLCLK:
        button = Input::context_button;
        down = true;
        return true;
    case platform::WM_RBUTTONUP:
        button = Input::context_button;
        down = false;
        return true;
    case platform::WM_MBUTTONDOWN:
        button = Input::middle_button;
        down = true;
        return true;
    case platform::WM_MBUTTONUP:
        button = Input::middle_button;
        down = false;
        return true;
    default:
        return false;
    }
}

// The same for an event.
bool button_of_event(const events::Event* event, Input::PointerButton& button, bool& down)
{
    const struct {
        bool matches;
        Input::PointerButton button;
        bool down;
    } kinds[] = {
        {dynamic_cast<const SelectPressEvent*>(event) != nullptr, Input::select_button, true},
        {dynamic_cast<const SelectReleaseEvent*>(event) != nullptr, Input::select_button, false},
        {dynamic_cast<const ContextPressEvent*>(event) != nullptr, Input::context_button, true},
        {dynamic_cast<const ContextReleaseEvent*>(event) != nullptr, Input::context_button, false},
        {dynamic_cast<const MiddlePressEvent*>(event) != nullptr, Input::middle_button, true},
        {dynamic_cast<const MiddleReleaseEvent*>(event) != nullptr, Input::middle_button, false},
    };
    for (const auto& kind : kinds) {
        if (kind.matches) {
            button = kind.button;
            down = kind.down;
            return true;
        }
    }
    return false;
}

// One event of the kind, made from the system's input, offered to its controls.
template <class Kind, class... Data>
void offer(ScreenSystem& system, Data... data)
{
    Kind event(&system.input(), data...);
    system.dispatch_event(&event);
}

// Sets the handler list and the current event back when a dispatch ends, an exception included.
class DispatchScope {
public:
    DispatchScope(std::vector<VitalityHandle>& handlers, events::Event*& current, events::Event* event)
        : m_handlers(handlers), m_current(current)
    {
        m_current = event;
    }
    ~DispatchScope()
    {
        m_handlers.clear();
        m_current = nullptr;
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    std::vector<VitalityHandle>& m_handlers;
    events::Event*& m_current;
};

} // namespace

ScreenSystem::ScreenSystem(Zest::WidgetManager* root, ResourceManager* resources)
    : m_root(root), m_resources(resources)
{
    // Screens are drawn only when something on them changed, and then the whole stack of them: a
    // dialog's frame or a shade cannot be drawn over its own last picture.
    if (m_root != nullptr)
        m_root->mDrawAllWhenDirty = true;
}

ScreenSystem::~ScreenSystem()
{
    m_tooltip.reset();
    m_handlers.clear();
}

// ---- Messages ----

void ScreenSystem::move_pointer(const math::Point2<int>& point)
{
    hide_tooltip_outside(point);
    const math::Point2<int> old = m_input.position();
    m_input.set_position(point.x, point.y);
    offer<PositionEvent>(*this, point - old);
}

void ScreenSystem::handle_message(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam,
                                  bool used_by_widget)
{
    // The buttons' state follows every press and release, also one that is lost below: a screen
    // can still tell that a button it saw go down has come up.
    Input::PointerButton button = Input::select_button;
    bool down = false;
    const bool pointer_button = button_of_message(message, button, down);
    if (pointer_button)
        m_input.set_button_down(button, down);
    // Input that arrives while the stack changes is lost, not delayed; only a screen that comes up
    // unasked lets it reach the screens shown until it is there. A release still reaches the key
    // table: otherwise the key would stay down there until its next release, and whoever polls the
    // table (a game walking on its arrow keys) would go on as if it were held. The pointer's place
    // follows every move and press too: a click made later without a move in between (the mouse
    // resting where it was while the first screens came up) lands where the pointer is.
    if (holds_input()) {
        if (message == platform::WM_KEYUP || message == platform::WM_SYSKEYUP)
            m_input.set_key(int(wparam), false);
        if (message == platform::WM_MOUSEMOVE || pointer_button) {
            const math::Point2<int> point = message_point(m_root, lparam);
            m_input.set_position(point.x, point.y);
        }
        return;
    }
    // A press or release carries its own place: where no move brought the pointer there first, it
    // comes as a move there before the press, as if the mouse had just moved.
    if (message == platform::WM_MOUSEMOVE || (pointer_button && message_point(m_root, lparam) != m_input.position()))
        move_pointer(message_point(m_root, lparam));
    switch (message) {
    case platform::WM_MOUSEMOVE:
        break;
    case platform::WM_NCMOUSEMOVE:
        hide_tooltip_outside(message_point(m_root, lparam));
        break;
    case platform::WM_LBUTTONDOWN:
        offer<SelectPressEvent>(*this);
        break;
    case platform::WM_LBUTTONUP:
        offer<SelectReleaseEvent>(*this);
        break;
    case platform::WM_LBUTTONDBLCLK:
        offer<SelectPressEvent>(*this);
        offer<OpenEvent_>(*this);
        break;
    case platform::WM_RBUTTONDOWN:
        offer<ContextPressEvent>(*this);
        break;
    case platform::WM_RBUTTONUP:
        offer<ContextReleaseEvent>(*this);
        break;
    case platform::WM_RBUTTONDBLCLK:
        offer<ContextPressEvent>(*this);
        offer<ContextOpenEvent>(*this);
        break;
    case platform::WM_MBUTTONDOWN:
        offer<MiddlePressEvent>(*this);
        break;
    case platform::WM_MBUTTONUP:
        offer<MiddleReleaseEvent>(*this);
        break;
    case platform::WM_MOUSEWHEEL:
        offer<WheelEvent>(*this, std::int32_t(std::int16_t(wparam >> 16)));
        break;
    case platform::WM_KEYDOWN:
    case platform::WM_SYSKEYDOWN:
        // Handlers still see the key's state before the press.
        if (!used_by_widget)
            offer<KeyPressEvent>(*this, std::int32_t(wparam), repeat_bit(lparam));
        m_input.set_key(int(wparam), true);
        break;
    case platform::WM_KEYUP:
    case platform::WM_SYSKEYUP:
        offer<KeyReleaseEvent>(*this, std::int32_t(wparam));
        m_input.set_key(int(wparam), false);
        break;
    case platform::WM_CHAR:
    case platform::WM_SYSCHAR:
        // The application queues the character already narrowed to the 8-bit code page.
        if (!used_by_widget)
            offer<CharEvent>(*this, std::uint8_t(wparam & 0xFF), repeat_bit(lparam));
        break;
    case platform::WM_MOUSEHOVER:
        handle_hover(lparam);
        break;
    default:
        break;
    }
}

// ---- Dispatch ----

void ScreenSystem::dispatch_event(events::Event* event)
{
    if (event == nullptr)
        return;
    Input::PointerButton button = Input::select_button;
    bool down = false;
    if (button_of_event(event, button, down))
        m_input.set_button_down(button, down);
    if (holds_input())
        return;
    DispatchScope scope(m_handlers, m_current_event, event);
    if (m_root != nullptr) {
        for (Zest::Widget* child : front_to_back(m_root)) {
            if (Control* control = Control::from_widget(child))
                collect(control);
        }
    }
    event->set_handled_by(nullptr);
    // Every accepting control is asked, also after one handled it; one that an earlier handler
    // destroyed is skipped. The list is read by index: a handler may not add to it, but indices stay
    // valid whatever it does to the controls.
    for (std::size_t i = 0; i < m_handlers.size(); ++i) {
        const VitalityHandle handle = m_handlers[i];
        Control* control = handle.get();
        if (control == nullptr)
            continue;
        const EventResult result = control->handle_event(event);
        if (result && event->handled_by() == nullptr)
            event->set_handled_by(handle.get());
    }
}

void ScreenSystem::collect(Control* control)
{
    if (!control->is_enabled() || !control->is_visible())
        return;
    for (Zest::Widget* child : front_to_back(control->widget())) {
        if (Control* inner = Control::from_widget(child))
            collect(inner);
    }
    if (control->accept_event(m_current_event))
        m_handlers.emplace_back(control, control->vitality_record());
}

namespace {

void release_hover(Control* control)
{
    for (Zest::Widget* child : front_to_back(control->widget())) {
        if (Control* inner = Control::from_widget(child))
            release_hover(inner);
    }
    if (auto* button = dynamic_cast<BasicButton*>(control))
        button->leave();
}

} // namespace

void ScreenSystem::release_hover_below(screens::Screen* top)
{
    for (screens::Screen* screen : stack()) {
        auto* basic = dynamic_cast<BasicScreen*>(screen);
        if (basic != nullptr && screen != top && basic->control() != nullptr)
            release_hover(basic->control());
    }
}

// ---- Cursor ----

namespace {

Zest::ZestAppBase* application(const Zest::WidgetManager* root)
{
    if (root != nullptr && root->mApp != nullptr)
        return root->mApp;
    return Zest::gZestAppBase;
}

} // namespace

int ScreenSystem::cursor() const
{
    const Zest::ZestAppBase* app = application(m_root);
    return app != nullptr ? app->GetCursorKind() : Zest::ZestAppBase::CURSOR_ARROW;
}

void ScreenSystem::set_cursor(int kind)
{
    Zest::ZestAppBase* app = application(m_root);
    if (app != nullptr && app->GetCursorKind() != kind)
        app->SetCursorKind(kind);
}

void ScreenSystem::set_wait_cursor(bool restore)
{
    if (restore) {
        set_cursor(m_saved_cursor);
        return;
    }
    m_saved_cursor = cursor();
    set_cursor(Zest::ZestAppBase::CURSOR_NONE);
}

// ---- Tooltips ----

void ScreenSystem::forget_tooltip()
{
    m_tooltip.reset();
}

void ScreenSystem::hide_tooltip_outside(const math::Point2<int>& point)
{
    if (!m_tooltip || m_tooltip->contains(point))
        return;
    forget_tooltip();
    if (m_root != nullptr)
        m_root->RemovePopupWidget();
}

void ScreenSystem::handle_hover(std::uint32_t lparam)
{
    // Taken off the manager by someone else: no longer shown.
    if (m_tooltip && (m_root == nullptr || m_root->mPopupWidget != m_tooltip->widget()))
        forget_tooltip();
    const math::Point2<int> point = message_point(m_root, lparam);
    if (m_tooltip && m_tooltip->contains(point))
        return;
    if (std::shared_ptr<Tooltip> found = tooltip_at(point)) {
        show_tooltip(found, point.x, point.y);
        return;
    }
    forget_tooltip();
    if (m_root != nullptr)
        m_root->RemovePopupWidget();
}

std::shared_ptr<Tooltip> ScreenSystem::tooltip_at(const math::Point2<int>& point)
{
    if (m_root == nullptr)
        return {};
    for (Zest::Widget* child : front_to_back(m_root)) {
        Control* control = Control::from_widget(child);
        if (control == nullptr)
            continue;
        if (std::shared_ptr<Tooltip> found = control_tooltip_at(control, point))
            return found;
        // The top screen's root: the screens below are out of reach.
        if (dynamic_cast<ScreenControl*>(control) != nullptr)
            break;
    }
    return {};
}

void ScreenSystem::show_tooltip(const std::shared_ptr<Tooltip>& tooltip, int x, int y)
{
    if (!tooltip)
        return;
    m_tooltip = tooltip;
    if (m_root != nullptr) {
        m_root->RemovePopupWidget();
        m_root->SetPopupWidget(tooltip->widget());
    }
    // Centred on the hot spot with its bottom edge 2 pixels below it, kept on the screen at the
    // left, right and top.
    const math::Dimensions2<int> size = tooltip->dimensions();
    const Zest::ZestAppBase* app = application(m_root);
    const int screen_width = app != nullptr ? app->mWidth : 0;
    int left = x - size.width / 2;
    if (left < 0)
        left = 0;
    if (left + size.width > screen_width)
        left = screen_width - size.width;
    int top = y - size.height + 2;
    if (top < 0)
        top = 0;
    tooltip->set_position({left, top});
    if (const auto* text = dynamic_cast<const TextTooltip*>(tooltip.get()))
        s_log_info << "Place " << narrow_string(text->text()) << " , x = " << x << ", y = " << y << std::endl;
}

} // namespace velko::fenwix
