#pragma once
// One trophy of the trophy room: where it stands among the room's shelves, its picture, price and
// place. The room sets the id when it loads its shelves; the rest comes from the common skin
// (read_trophy_item).
#include <cstdint>
#include <string>

namespace velko::game::core {

struct Trophy {
    struct Id {
        std::int32_t slot_index = 0;  // the shelf
        std::int32_t item_index = 0;  // the trophy's place among the shelf's trophies
        bool operator==(const Id&) const = default;
    };
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    Id id;
    // The picture is "data/gui/trophy/" + fname, the title key "menu/trophies/@" + fname.
    std::string fname;
    std::int32_t price = 0;
    Point pos;  // in the room, in pixels
    std::int32_t depth = 0;
    // Trophies of one group replace each other in one place (compared byte for byte).
    std::string group;

    std::int32_t slot_index() const { return id.slot_index; }

    bool operator==(const Trophy&) const = default;
};

} // namespace velko::game::core
