/*
 * Defines the stream, task lookup, tip selection, task-object check, take and candidate-item
 * members of TasksListDifferences. Each of them throws std::logic_error on every call and leaves
 * state untouched, so no call ever returns a result, including is_task_obj, which is const, and
 * take, which is not.
 */
#include "logic/TasksListDifferences.h"

#include <stdexcept>

namespace velko::game::logic {

// UNBUILT: placeholder until the tasks list is written.
void TasksListDifferences::write(io::OStream&) const { throw std::logic_error("unbuilt"); }
void TasksListDifferences::read(io::IStream&) { throw std::logic_error("unbuilt"); }
bool TasksListDifferences::contains(const Obj&) { throw std::logic_error("unbuilt"); }
TasksList::TipObjs TasksListDifferences::tip_objs(const ObjList&) { throw std::logic_error("unbuilt"); }
bool TasksListDifferences::is_task_obj(const ObjPlacement&, const std::vector<ObjPlacement>&, const ObjsDataManager&) const { throw std::logic_error("unbuilt"); }
std::int32_t TasksListDifferences::take(const Obj&) { throw std::logic_error("unbuilt"); }
TasksList::ItemList TasksListDifferences::candidate_items(const Obj&) const { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
