#pragma once
// The tasks list of the pairs mode: the player finds objects two by two, and a second object is
// accepted only when its presentation forms a pair with the first one's. The task mode says what a
// pair is and what the list shows: a title per pair, or the number of pairs left.
//
// The items, takes, tips and stream form belong to the concrete list; this class only knows its
// task mode and the pair test the click handling asks.
#include "logic/PlayParams.h"
#include "logic/TasksList.h"

namespace velko::game::logic {

struct PresentationData;

class TasksListPairs : public TasksList {
public:
    explicit TasksListPairs(SearchPairsTaskMode task_mode) : m_task_mode(task_mode) {}
    // Unconnected, as every tasks list copy.
    TasksListPairs(const TasksListPairs&) = default;

    SearchPairsTaskMode task_mode() const { return m_task_mode; }

    // Titles mode: the two title keys are equal (same bytes). Num mode: the title keys and the key
    // sets are equal. Any other mode (a damaged value) logs "false" and answers false.
    bool is_pair(const PresentationData& first, const PresentationData& second) const;

protected:
    // For the concrete list's read.
    void set_task_mode(SearchPairsTaskMode task_mode) { m_task_mode = task_mode; }

private:
    SearchPairsTaskMode m_task_mode;
};

} // namespace velko::game::logic
