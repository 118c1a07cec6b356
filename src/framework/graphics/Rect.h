#pragma once
// Integer and double rectangles: position and size, right and bottom edges exclusive. A rectangle
// of width or height 0 is empty but keeps its position.
#include <algorithm>
#include <cstdint>

namespace Zest {

class Rect {
public:
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // The overlap: larger left and top, smaller right and bottom. A negative overlap gives
    // (0, 0, 0, 0); an overlap of exactly 0 (rectangles touching at an edge) keeps its position.
    // Edges are summed in 64 bits so that huge rectangles cannot overflow.
    constexpr Rect Intersection(const Rect& other) const {
        const std::int64_t x = std::max(mX, other.mX);
        const std::int64_t y = std::max(mY, other.mY);
        const std::int64_t right = std::min(std::int64_t(mX) + mWidth, std::int64_t(other.mX) + other.mWidth);
        const std::int64_t bottom = std::min(std::int64_t(mY) + mHeight, std::int64_t(other.mY) + other.mHeight);
        const std::int64_t width = right - x;
        const std::int64_t height = bottom - y;
        if (width < 0 || height < 0) return Rect();
        return Rect(std::int32_t(x), std::int32_t(y), std::int32_t(std::min<std::int64_t>(width, INT32_MAX)),
                    std::int32_t(std::min<std::int64_t>(height, INT32_MAX)));
    }

    constexpr bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= mX && y >= mY && std::int64_t(x) < std::int64_t(mX) + mWidth &&
               std::int64_t(y) < std::int64_t(mY) + mHeight;
    }

    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        return a.mX == b.mX && a.mY == b.mY && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
    }
    friend constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
};

class RectD {
public:
    double mX = 0.0;
    double mY = 0.0;
    double mWidth = 0.0;
    double mHeight = 0.0;

    constexpr RectD() = default;
    constexpr RectD(double x, double y, double width, double height)
        : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // As Rect::Intersection: a negative overlap gives all 0.0, a zero one keeps its position.
    constexpr RectD Intersection(const RectD& other) const {
        const double x = std::max(mX, other.mX);
        const double y = std::max(mY, other.mY);
        const double width = std::min(mX + mWidth, other.mX + other.mWidth) - x;
        const double height = std::min(mY + mHeight, other.mY + other.mHeight) - y;
        if (width < 0.0 || height < 0.0) return RectD();
        return RectD(x, y, width, height);
    }

    friend constexpr bool operator==(const RectD& a, const RectD& b) {
        return a.mX == b.mX && a.mY == b.mY && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
    }
    friend constexpr bool operator!=(const RectD& a, const RectD& b) { return !(a == b); }
};

} // namespace Zest
