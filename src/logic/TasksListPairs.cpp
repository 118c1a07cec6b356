#include "logic/TasksListPairs.h"

#include "base/Error.h"
#include "base/Profiler.h"
#include <stdexcept>
#include "logic/PresentationData.h"

namespace velko::game::logic {

bool TasksListPairs::is_pair(const PresentationData& first, const PresentationData& second) const
{
    ProfileScope scope("TasksListPairs::is_pair");
    switch (m_task_mode) {
    case SearchPairsTaskMode::titles:
        return first.title_key == second.title_key;
    case SearchPairsTaskMode::num:
        return first.title_key == second.title_key && first.keys == second.keys;
    }
    expect_failed("false");
    return false;
}

} // namespace velko::game::logic

namespace velko::game::logic {

// UNBUILT: placeholder until the tasks list is written.
void TasksListPairs::write(io::OStream&) const { throw std::logic_error("unbuilt"); }
void TasksListPairs::read(io::IStream&) { throw std::logic_error("unbuilt"); }
bool TasksListPairs::contains(const Obj&) { throw std::logic_error("unbuilt"); }
TasksList::TipObjs TasksListPairs::tip_objs(const ObjList&) { throw std::logic_error("unbuilt"); }
bool TasksListPairs::is_task_obj(const ObjPlacement&, const std::vector<ObjPlacement>&, const ObjsDataManager&) const { throw std::logic_error("unbuilt"); }
std::uint32_t TasksListPairs::size() const { throw std::logic_error("unbuilt"); }
std::int32_t TasksListPairs::take(const Obj&) { throw std::logic_error("unbuilt"); }
TasksList::ItemList TasksListPairs::candidate_items(const Obj&) const { throw std::logic_error("unbuilt"); }
void TasksListPairs::add_pair(const std::string&) { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
