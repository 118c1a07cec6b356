/*
 * Turns level data into game objects and appends each one to the game. create_material_obj looks
 * up a placement's object data, builds the object by its kind and copies the placement's position,
 * title, offset, light and owner onto it. create_dyn_obj builds a dynamic object from a
 * description with its states and locks. create_bonuses adds the three bonus objects.
 */
#include "logic/ObjCreation.h"

#include <string>

#include "base/Error.h"
#include "logic/BonusGoodClicks.h"
#include "logic/BonusGroup.h"
#include "logic/BonusWithoutTips.h"
#include "logic/DynObjDesc.h"
#include "logic/DynamicObj.h"
#include "logic/Game.h"
#include "logic/ObjData.h"
#include "logic/ObjPlacement.h"
#include "logic/StaticObj.h"

namespace velko::game::logic {

std::shared_ptr<MaterialObj> create_material_obj(Game& game, const ObjPlacement& placement)
{
    const ObjDataPtr data = game.objs_data_manager().data(placement.obj_name);
    // A name absent from the objects data throws before any object is built, so nothing is
    // appended.
    if (!data)
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placement.obj_name + "': not in the objects data");

    std::shared_ptr<MaterialObj> obj;
    // Only static data is built here; every other kind throws with its numeric kind in the
    // message, and nothing is appended.
    switch (data->kind()) {
    case ObjData::kind_static:
        obj = std::make_shared<StaticObj>();
        break;
    default:
        // Dynamic objects come from the level's descriptions only; animated and compound objects
        // are not built by placements yet.
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placement.obj_name + "' of kind " +
                                            std::to_string(static_cast<std::int32_t>(data->kind())));
    }

    obj->set_name(data->name);
    obj->set_position(placement.position);
    obj->set_title_and_offset(placement.title, placement.offset);
    obj->set_light_on(placement.light_on);
    obj->set_placement(placement);
    // Only placements that name a dynamic object get an owner; the owner is looked up in the game
    // at this call.
    if (!placement.dyn_obj_name.empty())
        obj->set_owner(game.find_dyn_obj(placement.dyn_obj_name), placement.positions);

    // All fields are set before append_obj, so the game receives a fully set object.
    game.append_obj(obj);
    return obj;
}

std::shared_ptr<DynamicObj> create_dyn_obj(Game& game, const DynObjDesc& desc)
{
    auto obj = std::make_shared<DynamicObj>();
    obj->set_name(desc.name);
    obj->set_id(desc.id);
    obj->set_states(desc.states);
    // A key lock is set only for locked descriptions. A mini-game lock needs both type and id, and
    // one entry may get both locks.
    if (desc.locked)
        obj->set_key_lock(desc.key_name);
    if (!desc.mini_game_type.empty() && !desc.mini_game_id.empty())
        obj->set_mini_game_lock(desc.mini_game_type, desc.mini_game_id);
    game.append_obj(obj);
    return obj;
}

void create_bonuses(Game& game)
{
    game.append_obj(std::make_shared<BonusGroup>());
    game.append_obj(std::make_shared<BonusGoodClicks>());
    game.append_obj(std::make_shared<BonusWithoutTips>());
}

} // namespace velko::game::logic
