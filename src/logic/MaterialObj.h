#pragma once
// An object with a body on the scene: a name that keys it in the objects data, and a position that
// puts it in a window, on a plane and at a level. The concrete kinds say which presentation they show.
#include <memory>
#include <string>

#include "logic/Obj.h"
#include "logic/Position.h"

namespace velko::game::logic {

class ObjData;

class MaterialObj : public Obj {
public:
    MaterialObj() = default;
    // Copies every field, the game pointer too.
    MaterialObj(const MaterialObj&) = default;

    // The presentation shown now: a key of the objects data's presentations.
    virtual std::string presentation_name() const = 0;

    // The record filed under the name in the game's objects data; empty while the object has no game
    // or the name is not filed.
    std::shared_ptr<const ObjData> obj_data() const;

    const std::string& name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    const Position& position() const { return m_position; }
    Position& position() { return m_position; }
    void set_position(const Position& position) { m_position = position; }

protected:
    std::string m_name;
    Position m_position;
};

} // namespace velko::game::logic
