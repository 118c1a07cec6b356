#pragma once
// One object the auto-marking puts at one place in one window, and the auto-marking's result.
// Objects are created from placements and keep a copy of theirs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "logic/level/Position.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class Place;
class TasksList;

struct ObjPlacement {
    static constexpr unsigned char version = 0;

    std::string obj_name;
    std::string title;
    math::Vector2 offset{};
    Position position;  // the place's first position
    std::string dyn_obj_name;
    std::vector<Position> positions;
    bool light_on = false;
    std::int32_t index = 0;

    ObjPlacement() = default;
    // Copies the place's fields; every position gets the window.
    ObjPlacement(const std::string& obj_name_, const Place& place, std::int32_t window);
    ObjPlacement(std::string obj_name_, std::string title_, math::Vector2 offset_, const Position& position_,
                 std::string dyn_obj_name_, std::vector<Position> positions_, bool light_on_, std::int32_t index_);

    bool operator==(const ObjPlacement& other) const;
    bool operator!=(const ObjPlacement& other) const { return !(*this == other); }

    // Version byte (read and ignored), then the fields in order; positions as a count and each.
    void write(io::OStream& out) const;
    // A failed read leaves the record as it was.
    void read(io::IStream& in);
};

// What the auto-marking yields: the placements and the level's new tasks list.
struct GeneratedObjs {
    std::vector<ObjPlacement> placements;
    std::shared_ptr<TasksList> tasks_list;
};

} // namespace velko::game::logic
