#pragma once
// A hit shape for tests: a rectangle of a fixed size whose top-left corner is the object's point,
// taken to the screen through the object's window and plane as they are now (so a moved object's
// shape moves with it). Points on the left and top edges are inside, on the right and bottom edges
// outside. release() makes it see no image, as the screen's shape does.
//
//     creator.set_shape_size(64, 64);                 // every object gets a 64 x 64 rectangle
//     auto shape = std::make_shared<RectShape>(obj.get(), 10, 10);
#include <cstddef>

#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/hit/Shape.h"

namespace test_world {

class RectShape : public velko::game::logic::Shape {
public:
    using BoxF = velko::game::logic::BoxF;
    using Vector2 = velko::math::Vector2;

    RectShape(const velko::game::logic::MaterialObj* obj, float width, float height)
        : m_obj(obj), m_width(width), m_height(height) {}

    bool is_ready() const override { return m_ready; }

    // Zeros while the object has no game, or its window or plane does not exist.
    BoxF bounds() const override
    {
        const auto* game = m_obj->game();
        if (game == nullptr)
            return {};
        const auto& position = m_obj->position();
        if (position.window() < 0 || static_cast<std::size_t>(position.window()) >= game->windows().size())
            return {};
        const auto plane = position.plane() < 0 ? nullptr : game->planes().at(static_cast<std::size_t>(position.plane()));
        if (!plane)
            return {};
        const Vector2 screen = game->windows().at(static_cast<std::size_t>(position.window()))
                                   .to_screen(plane->to_screen(position.pos()));
        return BoxF{screen.x, screen.y, screen.x + m_width, screen.y + m_height};
    }
    BoxF visible_box() const override { return m_ready ? bounds() : BoxF{}; }
    bool contains(Vector2 p) const override
    {
        if (!m_ready)
            return false;
        const BoxF box = bounds();
        return box.width() > 0 && p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
    }
    Vector2 map_point(Vector2 image_point) const override { return m_ready ? image_point : Vector2{}; }
    void release() override { m_ready = false; }

private:
    const velko::game::logic::MaterialObj* m_obj;
    float m_width;
    float m_height;
    bool m_ready = true;
};

} // namespace test_world
