#pragma once
// The tasks list of the by-image mode: each item is the picture of one presentation, drawn in the
// list as a contour, an icon or a part with the angle and mirroring it has where it stands; any
// object showing that presentation completes the item.
#include <cstdint>
#include <string>
#include <vector>

#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

class Position;

struct ImageTaskItem {
    static constexpr unsigned char version = 0;

    std::string presentation_name;
    float angle = 0.0f;
    bool flip_x = false;  // mirrored left to right
    bool flip_y = false;  // mirrored top to bottom

    bool operator==(const ImageTaskItem&) const = default;
};

// The item of the presentation, turned and mirrored as the picture record of the position is.
ImageTaskItem make_image_task_item(const std::string& presentation_name, const Position& position);

class TasksListImages : public TasksList {
public:
    static constexpr unsigned char version = 0;

    TasksListImages() = default;
    // Unconnected, as every tasks list copy.
    TasksListImages(const TasksListImages&) = default;

    // Version, the base form, the items (version byte, name, angle as 4 raw bytes, two flip bytes).
    void write(io::OStream& out) const override;
    // A failed read leaves the list as it was.
    void read(io::IStream& in) override;

    bool contains(const Obj& obj) override;
    TipObjs tip_objs(const ObjList& objs) override;
    bool is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>& placements,
                     const ObjsDataManager& data) const override;
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_items.size()); }
    std::int32_t take(const Obj& obj) override;
    ItemList candidate_items(const Obj& obj) const override;

    void add_item(const ImageTaskItem& item) { m_items.push_back(item); }
    const std::vector<ImageTaskItem>& items() const { return m_items; }

private:
    // Item i's presentation name, the key its objects are matched by.
    auto name_of_item_() const
    {
        return [this](std::uint32_t i) -> const std::string& { return m_items[i].presentation_name; };
    }

    std::vector<ImageTaskItem> m_items;
};

} // namespace velko::game::logic
