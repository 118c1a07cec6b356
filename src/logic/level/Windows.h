#pragma once
// The level's windows: screen rectangles in which its planes and objects live. Object coordinates
// are window-local; a click is first given to a window and made local to it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/StringUtils.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

namespace detail {
template <class T>
struct Rect2Point {
    struct type {
        T x{};
        T y{};
        bool operator==(const type&) const = default;
    };
};
template <>
struct Rect2Point<float> {
    using type = math::Vector2;
};
} // namespace detail

// A rectangle: pos (top-left corner x, y), then dims (width, height), taken as non-negative.
template <class T>
struct Rect2 {
    using Point = typename detail::Rect2Point<T>::type;

    Point pos{};
    Point dims{};

    Rect2() = default;
    Rect2(Point pos_, Point dims_) : pos(pos_), dims(dims_) {}
    Rect2(T x, T y, T width, T height) : pos{x, y}, dims{width, height} {}

    T x() const { return pos.x; }
    T y() const { return pos.y; }
    T width() const { return dims.x; }
    T height() const { return dims.y; }

    // All four edges belong to the rectangle; a NaN coordinate is inside none.
    bool contains(Point p) const
    {
        return p.x >= pos.x && p.y >= pos.y && p.x <= pos.x + dims.x && p.y <= pos.y + dims.y;
    }
    // Window-local point to screen point, and back.
    Point to_screen(Point local) const { return Point{local.x + pos.x, local.y + pos.y}; }
    Point to_local(Point screen) const { return Point{screen.x - pos.x, screen.y - pos.y}; }

    // Field by field, as values (NaN never equal).
    bool operator==(const Rect2& other) const
    {
        return pos.x == other.pos.x && pos.y == other.pos.y && dims.x == other.dims.x && dims.y == other.dims.y;
    }
    bool operator!=(const Rect2& other) const { return !(*this == other); }
};

using Window = Rect2<float>;

class Windows {
public:
    using Point = Window::Point;

    static constexpr unsigned char version = 0;
    static constexpr unsigned char rect_version = 0;

    // The window at index; the index must be valid.
    const Window& at(std::size_t index) const { return m_windows[index]; }
    Window& at(std::size_t index) { return m_windows[index]; }
    // The first window in list order containing the screen point; -1 when none does.
    std::int32_t find(Point point) const;

    std::size_t size() const { return m_windows.size(); }
    bool empty() const { return m_windows.empty(); }
    void clear() { m_windows.clear(); }
    void push_back(const Window& window) { m_windows.push_back(window); }
    const std::vector<Window>& windows() const { return m_windows; }
    std::vector<Window>::const_iterator begin() const { return m_windows.begin(); }
    std::vector<Window>::const_iterator end() const { return m_windows.end(); }

    bool operator==(const Windows& other) const { return m_windows == other.m_windows; }
    bool operator!=(const Windows& other) const { return !(*this == other); }

    // Version byte, int32 count, then each rectangle as version byte and four float32.
    void write(io::OStream& out) const;
    // Empties the list, then keeps the rectangles read before the first failure.
    void read(io::IStream& in);

private:
    std::vector<Window> m_windows;
};

} // namespace velko::game::logic
