/*
 * Builds a level's objects: a material object whose class follows the kind of its object data, a
 * dynamic object from a level description, and the bonuses. Each is fully set up before append_obj
 * hands it to the game.
 */
#include "logic/objects/ObjCreation.h"

#include <cstddef>
#include <string>

#include "base/Error.h"
#include "logic/objects/AnimatedObj.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/bonuses/BonusGoodClicks.h"
#include "logic/bonuses/BonusGroup.h"
#include "logic/bonuses/BonusWithoutTips.h"
#include "logic/objects/CompoundObj.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/level/DynObjDesc.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/catalogue/ObjData.h"
#include "logic/level/ObjPlacement.h"
#include "logic/objects/StaticObj.h"

namespace velko::game::logic {

namespace {

// An animated object for the data: its states must be there, and the current one among them.
std::shared_ptr<AnimatedObj> make_animated_obj(const ObjData& data, const std::string& placed_name)
{
    // The kind said animated, yet the data is of another class: an error naming the placed object.
    const auto* animated = dynamic_cast<const AnimatedObjData*>(&data);
    if (animated == nullptr)
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placed_name + "': its data is no animated object");
    const auto& states = animated->states;
    if (states.states.empty())
        throw_runtime_error(VELKO_HERE,
                            "Cannot create object '" + placed_name + "' of kind 2: it has no animation states");
    // current must index a state; with 3 states, current 3 (or -1) throws "its animation state 3
    // names none of its 3 states".
    if (states.current < 0 || static_cast<std::size_t>(states.current) >= states.states.size()) {
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placed_name + "' of kind 2: its animation state " +
                                            std::to_string(states.current) + " names none of its " +
                                            std::to_string(states.states.size()) + " states");
    }
    // The checks run first, so set_animation only gets a non-empty state list with an in-range
    // current state.
    auto obj = std::make_shared<AnimatedObj>();
    obj->set_animation(*animated);
    return obj;
}

std::shared_ptr<CompoundObj> make_compound_obj(const ObjData& data, const std::string& placed_name)
{
    const auto* compound = dynamic_cast<const CompoundObjData*>(&data);
    if (compound == nullptr)
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placed_name + "': its data is no compound object");
    auto obj = std::make_shared<CompoundObj>();
    obj->set_parts(*compound);
    return obj;
}

} // namespace

std::shared_ptr<MaterialObj> create_material_obj(Game& game, const ObjPlacement& placement)
{
    // Lookup by the placement's object name; unknown names throw before any object is made.
    const ObjDataPtr data = game.objs_data_manager().data(placement.obj_name);
    if (!data)
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placement.obj_name + "': not in the objects data");

    std::shared_ptr<MaterialObj> obj;
    switch (data->kind()) {
    case ObjData::kind_static:
        obj = std::make_shared<StaticObj>();
        break;
    case ObjData::kind_animated:
        obj = make_animated_obj(*data, placement.obj_name);
        break;
    case ObjData::kind_compound:
        obj = make_compound_obj(*data, placement.obj_name);
        break;
    // Dynamic and unknown kinds end here, and the error names the kind as a number.
    default:
        // Dynamic objects come from the level's descriptions only.
        throw_runtime_error(VELKO_HERE, "Cannot create object '" + placement.obj_name + "' of kind " +
                                            std::to_string(static_cast<std::int32_t>(data->kind())));
    }

    // The object takes the data's name, while the errors above use the name in the placement.
    obj->set_name(data->name);
    obj->set_position(placement.position);
    obj->set_title_and_offset(placement.title, placement.offset);
    obj->set_light_on(placement.light_on);
    obj->set_placement(placement);
    // The owner is looked up by name at this point; the placement's positions go with it, and
    // placed_positions returns them later.
    if (!placement.dyn_obj_name.empty())
        obj->set_owner(game.find_dyn_obj(placement.dyn_obj_name), placement.positions);

    // Appended only after every setter ran, so the game's added callback and attach see a complete
    // object.
    game.append_obj(obj);
    return obj;
}

std::shared_ptr<DynamicObj> create_dyn_obj(Game& game, const DynObjDesc& desc)
{
    auto obj = std::make_shared<DynamicObj>();
    obj->set_name(desc.name);
    obj->set_id(desc.id);
    obj->set_states(desc.states);
    // The key lock is set only when the description is flagged locked, with its key name.
    if (desc.locked)
        obj->set_key_lock(desc.key_name);
    // A mini-game lock needs both type and id; with either empty no lock is set.
    if (!desc.mini_game_type.empty() && !desc.mini_game_id.empty())
        obj->set_mini_game_lock(desc.mini_game_type, desc.mini_game_id);
    game.append_obj(obj);
    return obj;
}

std::vector<Position> placed_positions(const MaterialObj& obj)
{
    // No owner positions: the object's own position is its only one.
    if (obj.owner_positions().empty())
        return {obj.position()};
    return obj.owner_positions();
}

void create_bonuses(Game& game)
{
    // Appended in this order, so the object list holds them in this order.
    game.append_obj(std::make_shared<BonusGroup>());
    game.append_obj(std::make_shared<BonusGoodClicks>());
    game.append_obj(std::make_shared<BonusWithoutTips>());
}

} // namespace velko::game::logic
