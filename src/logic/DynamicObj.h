#pragma once
// A material object with states, named in its level by an id: places and placements name their
// owner by it, and the level's necessary action names the object to open by it.
#include <string>

#include "logic/MaterialObj.h"

namespace velko::game::logic {

class DynamicObj : public MaterialObj {
public:
    DynamicObj() = default;
    DynamicObj(const DynamicObj&) = default;

    const std::string& id() const { return m_id; }
    void set_id(const std::string& id) { m_id = id; }

protected:
    std::string m_id;
};

} // namespace velko::game::logic
