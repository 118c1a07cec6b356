#pragma once
// The tasks list of the by-title mode: each item is a title key, and any object whose presentation
// carries that title completes it. The same key may stand in several items.
#include <cstdint>
#include <string>
#include <vector>

#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

class TasksListTitles : public TasksList {
public:
    static constexpr unsigned char version = 0;

    TasksListTitles() = default;
    // Unconnected, as every tasks list copy.
    TasksListTitles(const TasksListTitles&) = default;

    // Version, the base form, the titles.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    bool contains(const Obj& obj) override;
    TipObjs tip_objs(const ObjList& objs) override;
    bool is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>& placements,
                     const ObjsDataManager& data) const override;
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_titles.size()); }
    std::int32_t take(const Obj& obj) override;
    ItemList candidate_items(const Obj& obj) const override;

    // Appends the key as the next item.
    void add_title(const std::string& key) { m_titles.push_back(key); }
    const std::vector<std::string>& titles() const { return m_titles; }

private:
    // Item i's key, for the base's lookups by key.
    auto title_of_item_() const
    {
        return [this](std::uint32_t i) -> const std::string& { return m_titles[i]; };
    }

    std::vector<std::string> m_titles;
};

} // namespace velko::game::logic
