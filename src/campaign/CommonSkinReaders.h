#pragma once
// Values taken out of the common skin for the screens: the trophy room's shelf items and two-float
// points of the in-level interface.
#include <string>

#include "base/StringUtils.h"

namespace velko::game::core {

struct Trophy;

// Fills every field of the trophy but its id from the skin values path/@fname, price, pos ("x;y"),
// depth and group. Without fname, price or pos (or without a common skin) answers false and changes
// nothing; a missing or malformed depth raises as the skin's number readers do, a missing group
// reads empty.
bool read_trophy_item(Trophy& trophy, const std::string& path);

// The value path/@name read as "x;y" (no ";" gives y 0). An empty value is reported as a failed
// condition naming the path and the attribute, and reads (0, 0).
math::Vector2 common_skin_vector2f(const std::string& path, const std::string& name);

} // namespace velko::game::core
