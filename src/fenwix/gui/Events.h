#pragma once
// Typed input events for the makers' controls, made by the screen system from queued window
// messages, and the key-state table they are read against. Events live on the dispatcher's stack
// for one dispatch; a control tells kinds apart with dynamic_cast.
#include <array>
#include <cstdint>

#include "base/Point2.h"

namespace velko::fenwix {
class Control;
class Input;
} // namespace velko::fenwix

namespace velko::events {

class Event {
public:
    virtual ~Event() = default;
    // The first control that reported the event handled, or null.
    fenwix::Control* handled_by() const { return m_handled_by; }
    void set_handled_by(fenwix::Control* control) { m_handled_by = control; }

private:
    fenwix::Control* m_handled_by = nullptr;
};

class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

} // namespace velko::events

namespace velko::fenwix {

// The answer of accept_event (accepted) or handle_event (handled); cleared when new.
class EventResult {
public:
    EventResult() = default;
    explicit EventResult(bool value) : m_value(value) {}
    void set(bool value) { m_value = value; }
    void assign(const EventResult& other) { m_value = other.m_value; }
    bool is_set() const { return m_value; }
    explicit operator bool() const { return m_value; }

private:
    bool m_value = false;
};

// Cursor position (as mapped for the widgets) and the 256 virtual keys, 1 down. One per screen
// system.
class Input {
public:
    virtual ~Input() = default;
    math::Point2<int> position() const { return m_position; }
    void set_position(int x, int y) { m_position = {x, y}; }
    // A key outside 0..255 leaves the table unchanged.
    void set_key(int key, bool down);
    bool is_key_down(int key) const;
    // The pointer's buttons as the last press or release of each left them, also one that reached
    // no control (ScreenSystem keeps them).
    enum PointerButton { select_button = 0, context_button = 1, middle_button = 2 };
    void set_button_down(PointerButton button, bool down);
    bool is_button_down(PointerButton button) const;
    bool any_button_down() const;

private:
    math::Point2<int> m_position;
    std::array<std::uint8_t, 256> m_keys{};
    std::array<bool, 3> m_buttons{};
};

class BasicEvent {
public:
    explicit BasicEvent(Input* input) : m_input(input) {}
    virtual ~BasicEvent() = default;
    Input* input() const { return m_input; }

private:
    Input* m_input;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
public:
    using BasicEvent::BasicEvent;
    // The input's cursor position when read.
    math::Point2<int> position() const;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
public:
    using BasicEvent::BasicEvent;
};

class KeyEvent : public KeyboardEvent {
public:
    KeyEvent(Input* input, std::int32_t key, bool repeat) : KeyboardEvent(input), m_key(key), m_repeat(repeat) {}
    std::int32_t key() const { return m_key; }
    bool is_repeat() const { return m_repeat; }

private:
    std::int32_t m_key;
    bool m_repeat;
};

class KeyPressEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
};

class KeyReleaseEvent : public KeyEvent {
public:
    KeyReleaseEvent(Input* input, std::int32_t key) : KeyEvent(input, key, false) {}
};

// An 8-bit code: the typed character narrowed to the system code page.
class CharEvent : public KeyboardEvent {
public:
    CharEvent(Input* input, std::uint8_t character, bool repeat)
        : KeyboardEvent(input), m_character(character), m_repeat(repeat)
    {
    }
    std::uint8_t character() const { return m_character; }
    bool is_repeat() const { return m_repeat; }

private:
    std::uint8_t m_character;
    bool m_repeat;
};

// Left button.
class SelectPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class SelectReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class MiddlePressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Right button.
class ContextPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Left double click.
class OpenEvent_ : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Right double click.
class ContextOpenEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};

// 120 per notch, positive away from the user.
class WheelEvent : public CursorEvent {
public:
    WheelEvent(Input* input, std::int32_t delta) : CursorEvent(input), m_delta(delta) {}
    std::int32_t delta() const { return m_delta; }

private:
    std::int32_t m_delta;
};

// The cursor moved by the offset since the previous position.
class PositionEvent : public CursorEvent {
public:
    PositionEvent(Input* input, math::Point2<int> offset) : CursorEvent(input), m_offset(offset) {}
    math::Point2<int> offset() const { return m_offset; }

private:
    math::Point2<int> m_offset;
};

} // namespace velko::fenwix
