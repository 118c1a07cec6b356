#pragma once
// The demo's hidden-object rooms, each with the campaign level that plays it ("<chapter>;<level>"),
// in the campaign's order: for the tests and the session host that visit every room.
#include <cstddef>
#include <ostream>

namespace demo_rooms {

struct Room {
    const char* name;
    const char* id;
};

inline void PrintTo(const Room& room, std::ostream* out)
{
    *out << room.name;
}

inline constexpr Room all[] = {
    {"parlour", "0;0"}, {"attic", "0;1"}, {"kitchen", "0;2"}, {"garden", "1;0"},
    {"gallery", "1;1"}, {"study", "1;2"}, {"shed", "1;3"},   {"pantry", "1;4"},
};
inline constexpr std::size_t count = sizeof(all) / sizeof(all[0]);

} // namespace demo_rooms
