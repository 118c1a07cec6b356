#pragma once
// What the level model asks of an object's body on the screen: its box and whether a screen point
// lies on its visible pixels. The game screen implements it over the object's renderer and hands
// it out through the creator's shape callback.
#include "base/StringUtils.h"

namespace velko::game::logic {

// Left, top, right, bottom; a real box has right >= left and bottom >= top.
template <class T>
struct Box2 {
    T left{};
    T top{};
    T right{};
    T bottom{};

    T width() const { return right - left; }
    T height() const { return bottom - top; }
    // All four values compared as values (a NaN never equals).
    bool operator==(const Box2& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const Box2& other) const { return !(*this == other); }
};

using BoxF = Box2<float>;

class Shape {
public:
    virtual ~Shape() = default;

    // The shape has an image to test against.
    virtual bool is_ready() const = 0;
    // The box around the object's four drawn corners, in screen coordinates.
    virtual BoxF bounds() const = 0;
    // The box around the non-transparent part of the current image, in screen coordinates; all
    // zeros without an image.
    virtual BoxF visible_box() const = 0;
    // The screen point lies on the object's visible pixels.
    virtual bool contains(math::Vector2 screen_point) const = 0;
    // Where a point of the picture (image pixels) is drawn, in screen coordinates; (0, 0) without
    // an image.
    virtual math::Vector2 map_point(math::Vector2 image_point) const = 0;
    // Drops the hold on the image: later tests see no image until the screen gives it one again.
    virtual void release() = 0;
};

} // namespace velko::game::logic
