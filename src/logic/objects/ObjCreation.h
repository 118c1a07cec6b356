#pragma once
// Creation of a level's objects: material objects from placements, dynamic objects from the
// level's descriptions, and the three bonuses of a new level. Each is appended to the game (the
// creator's object-added callback first, then attached).
#include <memory>
#include <vector>

namespace velko::game::logic {

class DynamicObj;
class Game;
class MaterialObj;
class Position;
struct DynObjDesc;
struct ObjPlacement;

// The object of the placement, by the kind of its object data: static, animated (with the data's
// states) or compound (with the data's parts). Throws an error naming the object for a name not in
// the objects data, for animated data without states or whose current state is none of them, and
// naming the kind for kinds that placements cannot make (dynamic, unknown).
std::shared_ptr<MaterialObj> create_material_obj(Game& game, const ObjPlacement& placement);
// Every position an object made from a placement can take: its own position alone, or, when it
// belongs to a dynamic object, one per state of that object.
std::vector<Position> placed_positions(const MaterialObj& obj);
// The dynamic object of a level description entry.
std::shared_ptr<DynamicObj> create_dyn_obj(Game& game, const DynObjDesc& desc);
// A BonusGroup, a BonusGoodClicks and a BonusWithoutTips, in that order.
void create_bonuses(Game& game);

} // namespace velko::game::logic
