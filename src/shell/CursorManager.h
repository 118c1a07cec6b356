#pragma once
// The game's own cursors: thirteen named kinds, each a picture with a hot spot, drawn by the game on
// the cursor layer over every frame while custom cursors are on, and mapped to the framework's few
// system cursors while they are off.
//
// The screen system owns the one manager: every step it feeds the mouse position, switches custom
// cursors with the user setting "screen/@custom_cursors" and hides the system pointer while custom
// cursors are on and the mouse is inside the window. The pictures are "data/gui/cursors/<name>" through
// the resources skin; the hot spot is "menu/cursors/<name>/@offset", else the middle of the cel.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "framework/display/SharedImage.h"

namespace Zest {
class DDInterface;
class Graphics;
} // namespace Zest

namespace velko::game::gui {

// Cursor kinds: -1 is none, 0-12 the named kinds below.
inline constexpr int kCursorNone = -1;
inline constexpr int kCursorPointer = 0;
inline constexpr int kCursorCandle = 1;
inline constexpr int kCursorMatch = 2;
inline constexpr int kCursorLockOpen = 3;
inline constexpr int kCursorLock = 4;
inline constexpr int kCursorMagnify = 5;
inline constexpr int kCursorAttach = 6;
inline constexpr int kCursorTurnOn = 7;
inline constexpr int kCursorTurnOff = 8;
inline constexpr int kCursorGhostInside = 9;
inline constexpr int kCursorGhostOutside = 10;
inline constexpr int kCursorHand = 11;
inline constexpr int kCursorDragging = 12;
inline constexpr int kCursorKindCount = 13;

// The name of a kind 0-12 ("pointer" ... "dragging"), also its picture's file name and skin node;
// empty for -1.
std::string cursor_kind_name(int kind);
// The framework cursor shown for a kind while custom cursors are off: 0 arrow, 1 hand, 2 drag,
// 11 none.
int framework_cursor_of_kind(int kind);
// The other way: framework hand -> "hand", drag -> "dragging", none -> -1, any other -> "pointer".
int kind_of_framework_cursor(int framework_kind);

class CursorManager {
public:
    // One kind's picture (may be empty) and its hot spot in picture pixels.
    struct CursorData {
        Zest::SharedImageHandle image;
        math::Point2<std::int32_t> offset;
    };
    using Cursors = std::map<std::string, std::shared_ptr<CursorData>>;

    CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;

    // Forgets the current kind, loads the kinds 0 to 12 afresh and selects "pointer".
    void reload();
    // Replaces the kind's entry by one with the picture "data/gui/cursors/<name>" (empty when it does
    // not load) and its hot spot.
    void load_kind(const std::string& name);

    // Nothing when unchanged; on reloads every kind, off forgets the current picture (the kind stays).
    void set_custom_cursors(bool on);
    bool custom_cursors() const { return m_custom_cursors; }

    // With custom cursors on: the kind's entry becomes current (none found: no cursor, kind -1).
    // With them off: asks the application for the framework cursor of the kind.
    void set_kind(int kind);
    int kind() const { return m_kind; }
    // The entry of the current kind's name; empty when it has none.
    std::shared_ptr<CursorData> current_data() const;
    // The current kind's hot spot; (0, 0) when it has no entry.
    math::Point2<std::int32_t> current_offset() const;

    void set_position(math::Point2<std::int32_t> position) { m_position = position; }
    math::Point2<std::int32_t> position() const { return m_position; }
    // Opacity 0-255 of the picture.
    void set_alpha(int alpha) { m_alpha = alpha; }
    int alpha() const { return m_alpha; }

    // Each call moves the system pointer's display counter (platform::show_cursor), so callers pair
    // them and test is_visible first.
    void show();
    void hide();
    bool is_visible() const { return m_visible; }

    // The cursor picture at the position, hot spot on it, straight onto g's destination image (g's
    // translation and clip do not apply); with "debug/@cursor_pos" a black cross through the position.
    void draw(Zest::Graphics& g);

    const Cursors& cursors() const { return m_cursors; }

private:
    bool m_custom_cursors = false;
    bool m_visible = true;
    math::Point2<std::int32_t> m_position;
    int m_kind = kCursorNone;
    CursorData* m_current = nullptr; // an entry of m_cursors
    Cursors m_cursors;
    int m_alpha = 255;
};

// One frame's cursor: clears what the last frame drew on the display's cursor layer and draws the
// manager's cursor there; the presentation composes the layer over the frame. True when the
// presented cursor changes; nothing without a ready display.
bool draw_on_cursor_layer(CursorManager& cursors, Zest::DDInterface* display);

} // namespace velko::game::gui
