#include "logic/TasksListPairs.h"

#include "base/Error.h"
#include "base/Profiler.h"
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
