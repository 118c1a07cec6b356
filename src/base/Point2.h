#pragma once
// Integer (or other) points and sizes of the interface: where a control stands and how large it is.
// Plain values, compared member by member.
namespace velko::math {

template <class T>
struct Point2 {
    T x{};
    T y{};

    constexpr Point2 operator+(const Point2& other) const { return {x + other.x, y + other.y}; }
    constexpr Point2 operator-(const Point2& other) const { return {x - other.x, y - other.y}; }
    constexpr Point2& operator+=(const Point2& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    friend constexpr bool operator==(const Point2&, const Point2&) = default;
};

template <class T>
struct Dimensions2 {
    T width{};
    T height{};

    friend constexpr bool operator==(const Dimensions2&, const Dimensions2&) = default;
};

} // namespace velko::math
