/*
 * Finds the object's data record by name in its game's objects data; empty while no game is
 * attached.
 */
#include "logic/MaterialObj.h"

#include "logic/Game.h"
#include "logic/ObjData.h"

namespace velko::game::logic {

std::shared_ptr<const ObjData> MaterialObj::obj_data() const
{
    if (m_game == nullptr)
        return {};
    return m_game->objs_data_manager().data(m_name);
}

} // namespace velko::game::logic
