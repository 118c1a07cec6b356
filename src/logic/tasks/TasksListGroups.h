#pragma once
// The tasks list of the by-keys mode: each item is a group of objects sharing keys, counted down as
// the player takes them; the group is done at its last object. Items are numbered in byte order of
// the groups' title keys, and that order is saved.
#include <cstdint>
#include <map>
#include <string>

#include "logic/catalogue/KeysSet.h"
#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

struct TaskGroup {
    std::string name;         // the group's title key
    KeysSet keys;             // an object's data must hold every one of them
    std::int32_t count = 0;   // objects still to take; done at 0
};

class TasksListGroups : public TasksList {
public:
    static constexpr unsigned char version = 0;

    TasksListGroups() = default;
    // Unconnected, as every tasks list copy; the key sets are copied, not shared.
    TasksListGroups(const TasksListGroups& other);

    // Version, the base form, the groups.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    bool contains(const Obj& obj) override;
    TipObjs tip_objs(const ObjList& objs) override;
    // Not available for this kind: raises "NOT IMPLEMENTED".
    bool is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>& placements,
                     const ObjsDataManager& data) const override;
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_groups.size()); }
    std::int32_t take(const Obj& obj) override;
    ItemList candidate_items(const Obj& obj) const override;

    // One more object of the group: the group is made at its first object with a copy of the keys.
    void add_obj(const std::string& title_key, const KeysSet& keys);
    // The group of item i (title-key order); i must be below size().
    const TaskGroup& group_at(std::uint32_t i) const;
    const std::map<std::string, TaskGroup>& groups() const { return m_groups; }

private:
    // For read: a group with nothing left to take becomes done (logged), so a damaged save cannot
    // keep the level from ending.
    static void mark_empty_groups_done_(BaseForm& base, const std::map<std::string, TaskGroup>& groups);

    std::map<std::string, TaskGroup> m_groups;
};

} // namespace velko::game::logic
