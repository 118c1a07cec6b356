#pragma once
// An object with a body on the scene: a name that keys it in the objects data, a position that puts
// it in a window, on a plane and at a level, a hit-test shape from the game screen, and an optional
// light source. It may belong to a dynamic object and then follows that object's states. The
// concrete kinds say which presentation they show and which positions they can take.
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "logic/objects/Obj.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/Position.h"
#include "logic/hit/Shape.h"

namespace velko::game::logic {

class DynamicObj;
class ObjData;

class MaterialObj : public Obj {
public:
    static constexpr unsigned char version = 0;

    MaterialObj() = default;
    // Copies every field, the game pointer too; the shape is shared, the owner handle copied.
    MaterialObj(const MaterialObj&) = default;

    // The Obj part, a version byte, name, title, offset, position, light, the owner (a shared
    // reference), the owner positions and the placement. The shape is not stored: attaching the
    // restored object fetches it again.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // Switches the light source, when the presentation has one; true (and action_light_source_change) when it switched.
    bool on_click() override;
    // Follows the owner's state; requests the light-source cursor when hovered.
    void update(float dt) override;
    // Fetches the shape from the game (the creator's shape callback).
    void on_attached() override;

    // The presentation shown now: a key of the objects data's presentations.
    virtual std::string presentation_name() const = 0;
    // Every position the object can take. Called from the level-loading worker too: no lazy writes.
    virtual std::vector<Position> positions() const = 0;

    // The record filed under the name in the game's objects data; empty while the object has no game
    // or the name is not filed. Safe from the level-loading worker.
    std::shared_ptr<const ObjData> obj_data() const;
    // The shape's box in plane coordinates (its top-left corner through the window and the plane of
    // the position; width and height kept). All zeros without a shape, and unless both the window
    // and the plane of the position exist in the game.
    BoxF bounding_rect() const;

    const std::string& name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    const std::string& title() const { return m_title; }
    const math::Vector2& offset() const { return m_offset; }
    void set_title_and_offset(const std::string& title, math::Vector2 offset)
    {
        m_title = title;
        m_offset = offset;
    }
    const Position& position() const { return m_position; }
    Position& position() { return m_position; }
    void set_position(const Position& position) { m_position = position; }
    bool light_on() const { return m_light_on; }
    void set_light_on(bool on) { m_light_on = on; }
    const ObjPlacement& placement() const { return m_placement; }
    void set_placement(const ObjPlacement& placement) { m_placement = placement; }
    const std::weak_ptr<DynamicObj>& owner() const { return m_owner; }
    // One position per state of the owner, in its state order.
    const std::vector<Position>& owner_positions() const { return m_owner_positions; }
    void set_owner(std::weak_ptr<DynamicObj> owner, std::vector<Position> owner_positions);
    // Null until the object is attached (and while the screen has none for it).
    const std::shared_ptr<Shape>& shape() const { return m_shape; }

protected:
    // The first living object that the game finds under the cursor is this one.
    bool is_top_under_cursor_() const;

    std::string m_name;
    std::string m_title;
    math::Vector2 m_offset{};
    Position m_position;
    bool m_light_on = false;
    std::weak_ptr<DynamicObj> m_owner;
    std::vector<Position> m_owner_positions;
    std::shared_ptr<Shape> m_shape;
    ObjPlacement m_placement;
};

} // namespace velko::game::logic
