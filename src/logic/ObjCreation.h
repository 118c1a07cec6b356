#pragma once
// Creation of a level's objects: material objects from placements, dynamic objects from the
// level's descriptions, and the three bonuses of a new level. Each is appended to the game (the
// creator's object-added callback first, then attached).
#include <memory>

namespace velko::game::logic {

class DynamicObj;
class Game;
class MaterialObj;
struct DynObjDesc;
struct ObjPlacement;

// The object of the placement, by the kind of its object data. Throws an error naming the object
// and its kind for a name not in the objects data and for kinds that placements cannot make.
std::shared_ptr<MaterialObj> create_material_obj(Game& game, const ObjPlacement& placement);
// The dynamic object of a level description entry.
std::shared_ptr<DynamicObj> create_dyn_obj(Game& game, const DynObjDesc& desc);
// A BonusGroup, a BonusGoodClicks and a BonusWithoutTips, in that order.
void create_bonuses(Game& game);

} // namespace velko::game::logic
