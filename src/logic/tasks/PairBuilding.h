#pragma once
// Placing one pair of the pairs mode: the candidates are the objects (or two objects) that may form
// a pair, a variant lists the places a candidate can take, and a drawn variant puts the pair at two
// of its places, a marked place holding one of the candidate's objects always among them.
//
// Every form writes object names into the places it uses, appends copies of them to placed and
// removes them from places (each replaced by the last place). An object without a presentation has
// no title to pair by and never becomes a candidate.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/tasks/NecessaryObjects.h"

namespace velko::game::logic {

class TasksListPairs;

// An object of the catalogue with the presentation it shows; the presentation is empty when the
// catalogue has none for it.
struct ObjWithPresentation {
    ObjDataPtr obj;
    PresentationDataPtr presentation;
};

// Every object of the catalogue, items and unrandomable ones too, by name.
using PairsPool = std::map<std::string, ObjWithPresentation>;
// One or two entries: two objects forming a pair, or one object that pairs with itself.
using PairCandidate = std::vector<ObjWithPresentation>;
using PairCandidates = std::vector<PairCandidate>;

struct PairAddResult {
    bool added = false;
    std::string title_key;  // of the pair added; empty when none was
};

PairsPool create_objs_data(const ObjsDataManager& data);
// The pool's object records in name order.
std::vector<ObjDataPtr> create_vector_objs_data(const PairsPool& pool);
// Erases the objects whose presentation has the title.
void erase_pair_objs_of_title(const ObjsDataManager& data, PairsPool& pool, const std::string& title_key);

// The candidates the pool form builds: each object with each later one it pairs with, or on its own
// when no later one does. While the pool and the list's task mode stay as they are, one list serves
// every call of the candidates form.
PairCandidates create_pool_candidates(const PairsPool& pool, const TasksListPairs& tasks_list);

// A pair of the title, from the catalogue's non-item objects of that title.
PairAddResult add_pair(const ObjsDataManager& data, const std::string& title_key, Places& places,
                       Places& placed, TasksListPairs& tasks_list);
// A pair from the pool: its candidates made anew, then the candidates form.
PairAddResult add_pair(const ObjsDataManager& data, const PairsPool& pool, Places& places, Places& placed,
                       TasksListPairs& tasks_list);
// A pair from prepared candidates: marked places holding a candidate first, else new places.
PairAddResult add_pair(const ObjsDataManager& data, const PairCandidates& candidates, Places& places,
                       Places& placed, TasksListPairs& tasks_list);

} // namespace velko::game::logic
