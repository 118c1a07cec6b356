/*
 * Saves and reads a static object as the material object's record plus its own version byte, and
 * takes its presentation from its static object data.
 */
#include "logic/objects/StaticObj.h"

#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/objects/ObjCreation.h"
#include "logic/catalogue/StaticObjData.h"

namespace velko::game::logic {

namespace {

// Registers the class under this name for recreating saved objects.
velko::Factory<StaticObj> s_factory("class velko::game::logic::StaticObj");

} // namespace

void StaticObj::write(io::OStream& out) const
{
    MaterialObj::write(out);
    out << version;
}

void StaticObj::read(io::IStream& in)
{
    MaterialObj::read(in);
    unsigned char stored_version = 0;
    in >> stored_version;
}

std::string StaticObj::presentation_name() const
{
    // Empty when there is no object data, or the data is of another class.
    const auto data = std::dynamic_pointer_cast<const StaticObjData>(obj_data());
    return data ? data->presentation : std::string();
}

std::vector<Position> StaticObj::positions() const
{
    return placed_positions(*this);
}

} // namespace velko::game::logic
