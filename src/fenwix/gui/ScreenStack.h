#pragma once
// The stack of screens, free of widgets and drawing. Requests to push, push modally or pop only queue
// an action; the next calculate applies the queue and then calculates the enabled screens, so a
// screen may ask for any change from inside its own callbacks, its own removal included.
//
// Neither side owns the other: screens are made and destroyed by the program and only listed here.
// A screen destroyed while listed leaves a null entry that the next pop reaching it removes.
#include <cstdint>
#include <vector>

namespace velko::screens {

class ScreenSystem;

class Screen {
public:
    explicit Screen(ScreenSystem* system);
    // Makes the system forget this screen: its entry is nulled, its queued pushes dropped, and a pop
    // is queued for an enabled top without one pending.
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool is_enabled() const { return m_enabled; }
    bool is_modal() const { return m_modal; }
    // A change calls on_enabled or on_disabled; an equal value nothing.
    void set_enabled(bool enabled);
    // When enabled: clears the flag and calls on_disabled.
    void disable();
    void set_modal(bool modal) { m_modal = modal; }
    // The system's top is this screen.
    bool is_top() const;
    ScreenSystem* screen_system() const { return m_system; }

    // Callbacks, in this order; all empty here.
    virtual void on_enabled() {}
    virtual void on_disabled() {}
    // A request was just made while this screen is the top and is not modal.
    virtual void on_request_covering() {}
    // Became the top of the stack.
    virtual void on_activated() {}
    // Stopped being the top: another screen was pushed over it or it is being popped.
    virtual void on_deactivated() {}
    // A request was just made while this screen is the top (after on_request_covering).
    virtual void on_request() {}
    // Once per calculate while listed and enabled.
    virtual void on_calculate() {}
    virtual void reserved() {}
    // While this screen's modal push is still queued, input goes on reaching the screens already
    // shown (see ScreenSystem::holds_input). For screens that come up unasked, over a scene the
    // player is acting on.
    virtual bool lets_input_pass_until_shown() const { return false; }
    // While true the screen only passes over the screens under it: what the pointer does goes on
    // reaching them, and a screen pushed while it is the top (or the last one queued) takes its place:
    // it is popped first. For a screen that comes up unasked, in its first moment on the screen.
    virtual bool steps_aside() const { return false; }

private:
    ScreenSystem* m_system;  // never changes; outlives the screen
    bool m_enabled = false;
    bool m_modal = false;    // set by a modal push; nothing clears it
};

enum ScreenActionType : std::int32_t {
    push_screen_action = 0,
    push_modal_screen_action = 1,
    activate_screen_action = 2,
    pop_screen_action = 3,
    pop_screen_to_action = 4,
    pop_all_action = 5,
};

struct ScreenAction {
    ScreenActionType type = push_screen_action;
    Screen* screen = nullptr;  // null for a pop
};

class ScreenSystem {
public:
    ScreenSystem() = default;
    // Leaves the screens alone.
    virtual ~ScreenSystem() = default;
    ScreenSystem(const ScreenSystem&) = delete;
    ScreenSystem& operator=(const ScreenSystem&) = delete;

    // The last entry, or null when the stack is empty; the last entry itself can be null (a destroyed
    // screen).
    Screen* top() const;
    bool is_empty() const { return m_stack.empty(); }
    // No action is queued: input is dispatched only then.
    bool is_idle() const { return m_actions.empty(); }
    // Input must wait: some queued action is other than a modal push of a screen that lets input
    // pass until it is shown. False when idle.
    bool holds_input() const;
    bool is_pending() const { return m_pending; }
    bool contains(const Screen* screen) const;
    // A queued pop of any kind.
    bool has_pending_pop() const;

    // Requests: each calls its hook, queues the action and tells the current top (on_request_covering
    // when it is not modal, then on_request). The stack is not touched. A push requested while the
    // screen that will be on top when it is applied steps aside queues that screen's pop first.
    void push_screen(Screen* screen);
    void push_modal_screen(Screen* screen);
    void pop_screen();

    // Applies the queue (actions queued meanwhile too), calls on_calculate, then calculates every
    // enabled screen from the bottom up. An activate action raises "NOT IMPLEMENTED" out of it.
    void calculate();

    // Called by a dying screen only: queues a pop for an enabled top without one pending, nulls its
    // stack entry and drops the queued pushes naming it, so no later calculate reaches the dead screen.
    // Nothing for a screen that is neither listed nor queued.
    void forget(Screen* screen);

    // The stack, bottom first (entries may be null).
    const std::vector<Screen*>& stack() const { return m_stack; }

protected:
    // Hooks, in this order; all empty here.
    virtual void on_push_requested(Screen* /*screen*/) {}
    virtual void on_modal_push_requested(Screen* /*screen*/) {}
    virtual void on_pop_requested() {}
    // A push was applied: the screen is on top, not yet activated or enabled.
    virtual void on_screen_pushed(Screen* /*screen*/) {}
    virtual void on_modal_screen_pushed(Screen* /*screen*/) {}
    // A pop is being applied: the popped entry (maybe null) is still the top.
    virtual void on_screen_popped() {}
    // After the actions are applied, before the screens are calculated.
    virtual void on_calculate() {}
    virtual void reserved() {}

private:
    void request(ScreenAction action);
    void step_aside_for_push();
    void apply_actions();
    void apply_push(Screen* screen, bool modal);
    void apply_pop();
    void apply_pop_to(Screen* screen);

    std::vector<Screen*> m_stack;        // not owning; bottom first
    std::vector<ScreenAction> m_actions; // in request order
    std::vector<ScreenAction>* m_batch = nullptr; // the batch being applied, for forget
    bool m_pending = false;
};

} // namespace velko::screens
