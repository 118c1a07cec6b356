#include "logic/PairBuilding.h"

#include <stdexcept>

namespace velko::game::logic {

// UNBUILT: placeholder until the pair building is written.
PairsPool create_objs_data(const ObjsDataManager&) { throw std::logic_error("unbuilt"); }
std::vector<ObjDataPtr> create_vector_objs_data(const PairsPool&) { throw std::logic_error("unbuilt"); }
void erase_pair_objs_of_title(const ObjsDataManager&, PairsPool&, const std::string&) { throw std::logic_error("unbuilt"); }
PairAddResult add_pair(const ObjsDataManager&, const std::string&, Places&, Places&, TasksListPairs&) { throw std::logic_error("unbuilt"); }
PairAddResult add_pair(const ObjsDataManager&, const PairsPool&, Places&, Places&, TasksListPairs&) { throw std::logic_error("unbuilt"); }
PairAddResult add_pair(const ObjsDataManager&, const PairCandidates&, Places&, Places&, TasksListPairs&) { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
