#include "logic/TasksListImages.h"

#include <stdexcept>

namespace velko::game::logic {

// UNBUILT: placeholder until the tasks list is written.
ImageTaskItem make_image_task_item(const std::string&, const Position&) { throw std::logic_error("unbuilt"); }
void TasksListImages::write(io::OStream&) const { throw std::logic_error("unbuilt"); }
void TasksListImages::read(io::IStream&) { throw std::logic_error("unbuilt"); }
bool TasksListImages::contains(const Obj&) { throw std::logic_error("unbuilt"); }
TasksList::TipObjs TasksListImages::tip_objs(const ObjList&) { throw std::logic_error("unbuilt"); }
bool TasksListImages::is_task_obj(const ObjPlacement&, const std::vector<ObjPlacement>&, const ObjsDataManager&) const { throw std::logic_error("unbuilt"); }
std::int32_t TasksListImages::take(const Obj&) { throw std::logic_error("unbuilt"); }
TasksList::ItemList TasksListImages::candidate_items(const Obj&) const { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
