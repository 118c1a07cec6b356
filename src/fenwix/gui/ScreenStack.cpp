#include "fenwix/gui/ScreenStack.h"

#include "base/Error.h"
#include "base/Profiler.h"

#include <algorithm>

namespace velko::screens {

Screen::Screen(ScreenSystem* system) : m_system(system) {}

Screen::~Screen()
{
    // Runs after the derived parts are gone: the callbacks a queued pop triggers here are the empty
    // ones of this class. A screen the system never heard of leaves it untouched.
    if (m_system != nullptr)
        m_system->forget(this);
}

void Screen::set_enabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        on_enabled();
    else
        on_disabled();
}

void Screen::disable()
{
    if (!m_enabled)
        return;
    m_enabled = false;
    on_disabled();
}

bool Screen::is_top() const
{
    return m_system != nullptr && m_system->top() == this;
}

Screen* ScreenSystem::top() const
{
    return m_stack.empty() ? nullptr : m_stack.back();
}

bool ScreenSystem::contains(const Screen* screen) const
{
    return std::find(m_stack.begin(), m_stack.end(), screen) != m_stack.end();
}

static bool is_pop(ScreenActionType type)
{
    return type == pop_screen_action || type == pop_screen_to_action || type == pop_all_action;
}

bool ScreenSystem::has_pending_pop() const
{
    return std::any_of(m_actions.begin(), m_actions.end(), [](const ScreenAction& a) { return is_pop(a.type); });
}

void ScreenSystem::push_screen(Screen* screen)
{
    on_push_requested(screen);
    step_aside_for_push();
    request({push_screen_action, screen});
}

void ScreenSystem::push_modal_screen(Screen* screen)
{
    on_modal_push_requested(screen);
    step_aside_for_push();
    request({push_modal_screen_action, screen});
}

void ScreenSystem::step_aside_for_push()
{
    // The screen on top once the queue is applied: the top when nothing waits, the screen of the last
    // queued push; after a queued pop it is not known, and nothing steps aside.
    Screen* coming_top = top();
    if (!m_actions.empty()) {
        const ScreenAction& last = m_actions.back();
        const bool push = last.type == push_screen_action || last.type == push_modal_screen_action;
        coming_top = push ? last.screen : nullptr;
    }
    if (coming_top != nullptr && coming_top->steps_aside())
        pop_screen();
}

void ScreenSystem::pop_screen()
{
    on_pop_requested();
    request({pop_screen_action, nullptr});
}

bool ScreenSystem::holds_input() const
{
    for (const ScreenAction& action : m_actions) {
        if (action.type != push_modal_screen_action || action.screen == nullptr ||
            !action.screen->lets_input_pass_until_shown())
            return true;
    }
    return false;
}

void ScreenSystem::request(ScreenAction action)
{
    m_actions.push_back(action);
    m_pending = true;
    // The top at the moment of the request; queued pushes do not count.
    if (Screen* top_screen = top()) {
        if (!top_screen->is_modal())
            top_screen->on_request_covering();
        top_screen->on_request();
    }
}

void ScreenSystem::calculate()
{
    ProfileScope scope("screens::ScreenSystem::calculate()");
    apply_actions();
    m_pending = !m_actions.empty();
    on_calculate();
    // Screens may be forgotten meanwhile (null entries); requests made here are only queued.
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        Screen* screen = m_stack[i];
        if (screen != nullptr && screen->is_enabled())
            screen->on_calculate();
    }
}

void ScreenSystem::apply_actions()
{
    ProfileScope scope("apply_actions");
    struct BatchGuard {
        std::vector<ScreenAction>*& slot;
        ~BatchGuard() { slot = nullptr; }
    };
    // Actions queued by hooks and callbacks while a batch is applied make the next batch.
    while (!m_actions.empty()) {
        std::vector<ScreenAction> batch;
        batch.swap(m_actions);
        m_batch = &batch;
        BatchGuard guard{m_batch};
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const ScreenAction action = batch[i];
            switch (action.type) {
            case push_screen_action: {
                ProfileScope push_scope("push_screen");
                apply_push(action.screen, false);
                break;
            }
            case push_modal_screen_action: {
                ProfileScope push_scope("push_modal_screen");
                apply_push(action.screen, true);
                break;
            }
            case activate_screen_action: {
                ProfileScope activate_scope("activate_screen");
                // Drops the rest of the batch.
                raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
            }
            case pop_screen_action: {
                ProfileScope pop_scope("pop_screen");
                apply_pop();
                break;
            }
            case pop_screen_to_action:
                apply_pop_to(action.screen);
                break;
            case pop_all_action:
                while (!m_stack.empty())
                    apply_pop();
                break;
            default:
                break;
            }
        }
    }
}

void ScreenSystem::apply_push(Screen* screen, bool modal)
{
    // A push whose screen died before it was applied.
    if (screen == nullptr)
        return;
    if (Screen* old_top = top()) {
        // Under a modal screen the old top stays enabled: it is still calculated and drawn.
        if (!modal)
            old_top->disable();
        old_top->on_deactivated();
    }
    // A screen pushed again moves to the top instead of being listed twice.
    std::erase(m_stack, screen);
    if (modal)
        screen->set_modal(true);
    m_stack.push_back(screen);
    if (modal)
        on_modal_screen_pushed(screen);
    else
        on_screen_pushed(screen);
    screen->on_activated();
    screen->set_enabled(true);
}

void ScreenSystem::apply_pop()
{
    // Null entries (destroyed screens) right below the popped one go with it.
    while (!m_stack.empty()) {
        if (Screen* old_top = m_stack.back()) {
            old_top->disable();
            old_top->on_deactivated();
        }
        on_screen_popped();
        m_stack.pop_back();
        if (m_stack.empty())
            return;
        if (Screen* new_top = m_stack.back()) {
            new_top->on_activated();
            if (!new_top->is_enabled())
                new_top->set_enabled(true);
            return;
        }
    }
}

void ScreenSystem::apply_pop_to(Screen* screen)
{
    if (m_stack.empty())
        return;
    if (Screen* old_top = m_stack.back()) {
        old_top->disable();
        old_top->on_deactivated();
    }
    m_stack.pop_back();
    while (!m_stack.empty() && m_stack.back() != screen) {
        if (Screen* covered = m_stack.back(); covered != nullptr && covered->is_enabled())
            covered->disable();
        m_stack.pop_back();
    }
    if (Screen* new_top = top()) {
        new_top->on_activated();
        if (!new_top->is_enabled())
            new_top->set_enabled(true);
    }
}

void ScreenSystem::forget(Screen* screen)
{
    if (screen == nullptr)
        return;
    if (screen == top() && screen->is_enabled() && !has_pending_pop())
        pop_screen();
    auto entry = std::find(m_stack.begin(), m_stack.end(), screen);
    if (entry != m_stack.end())
        *entry = nullptr;
    // Pushes naming the dead screen would call into it; the pop queued above names no screen.
    const auto erased = std::erase_if(m_actions, [screen](const ScreenAction& a) { return a.screen == screen; });
    if (erased != 0)
        m_pending = !m_actions.empty();
    // Only pushes are ever queued, so a null screen in the batch is a skipped push.
    if (m_batch != nullptr) {
        for (ScreenAction& action : *m_batch)
            if (action.screen == screen)
                action.screen = nullptr;
    }
}

} // namespace velko::screens
