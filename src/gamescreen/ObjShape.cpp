/*
 * Answers the level model's hit-shape questions through the renderer's drawer, which it holds only
 * weakly. Each call locks the drawer for that call alone, so the shape never keeps a drawer alive.
 * A drawer that is gone answers "not ready", empty boxes, no hit and the zero point, and release
 * then does nothing.
 */
#include "gamescreen/ObjShape.h"

#include <utility>

#include "gamescreen/ObjDrawer.h"

namespace velko::game::gui {

ObjShape::ObjShape(std::weak_ptr<ObjDrawer> drawer) : m_drawer(std::move(drawer)) {}

bool ObjShape::is_ready() const
{
    const std::shared_ptr<ObjDrawer> drawer = m_drawer.lock();
    return drawer && drawer->is_ready();
}

logic::BoxF ObjShape::bounds() const
{
    const std::shared_ptr<ObjDrawer> drawer = m_drawer.lock();
    return drawer ? drawer->bounds() : logic::BoxF{};
}

logic::BoxF ObjShape::visible_box() const
{
    const std::shared_ptr<ObjDrawer> drawer = m_drawer.lock();
    return drawer ? drawer->visible_box() : logic::BoxF{};
}

bool ObjShape::contains(math::Vector2 screen_point) const
{
    const std::shared_ptr<ObjDrawer> drawer = m_drawer.lock();
    return drawer && drawer->is_visible_at(screen_point);
}

math::Vector2 ObjShape::map_point(math::Vector2 image_point) const
{
    const std::shared_ptr<ObjDrawer> drawer = m_drawer.lock();
    return drawer ? drawer->to_scene(image_point) : math::Vector2{};
}

void ObjShape::release()
{
    if (const std::shared_ptr<ObjDrawer> drawer = m_drawer.lock())
        drawer->reset_presentation_cache();
}

} // namespace velko::game::gui
