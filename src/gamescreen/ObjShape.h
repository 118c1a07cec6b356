#pragma once
// The level model's hit shape of an object: a view of the object renderer's drawer that answers
// every question from what the drawer last drew. The level model keeps the shape for as long as the
// object, which may be longer than the renderer (a renderer is replaced when its object changes):
// the shape then answers as a drawer that has drawn nothing. Main thread only.
#include <memory>

#include "logic/hit/Shape.h"

namespace velko::game::gui {

class ObjDrawer;

class ObjShape : public logic::Shape {
public:
    explicit ObjShape(std::weak_ptr<ObjDrawer> drawer);

    // A picture was drawn.
    bool is_ready() const override;
    // The corner area at the drawn position.
    logic::BoxF bounds() const override;
    // The box of the current frame's visible pixels.
    logic::BoxF visible_box() const override;
    // The point falls on a visible pixel of the current frame.
    bool contains(math::Vector2 screen_point) const override;
    // A point of the frame (frame pixels) in scene coordinates.
    math::Vector2 map_point(math::Vector2 image_point) const override;
    // The drawer forgets its current presentation until its next draw.
    void release() override;

private:
    std::weak_ptr<ObjDrawer> m_drawer;
};

} // namespace velko::game::gui
