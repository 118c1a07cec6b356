#pragma once
// The tasks list of the differences mode: the level shows one scene twice, and the player finds the
// objects that one copy lacks. The list has a single item, the number of differences still to find.
#include <cstdint>
#include <vector>

#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

class TasksListDifferences : public TasksList {
public:
    static constexpr unsigned char version = 0;

    // The factory's object for reading starts at 0.
    explicit TasksListDifferences(std::uint32_t count = 0) : m_num_left(count) {}
    // Unconnected, as every tasks list copy.
    TasksListDifferences(const TasksListDifferences&) = default;

    // Version, the base form, the count left.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // Any object but an item while differences are left: the click handling decides what counts
    // as one.
    bool contains(const Obj& obj) override;
    // One of the differences standing in the level: material objects, not dynamic, without a twin.
    TipObjs tip_objs(const ObjList& objs) override;
    // Raises "NOT IMPLEMENTED".
    bool is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>& placements,
                     const ObjsDataManager& data) const override;
    std::uint32_t size() const override { return 1; }
    // Counts one difference down; item 0 is done with the last one.
    std::int32_t take(const Obj& obj) override;
    ItemList candidate_items(const Obj& obj) const override;

    std::uint32_t differences_left() const { return m_num_left; }

private:
    std::uint32_t m_num_left;
};

} // namespace velko::game::logic
