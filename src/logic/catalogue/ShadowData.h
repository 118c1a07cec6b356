#pragma once
// One shadow image, filed by its file name in the objects data catalogue. The objects data reader
// fills it from the shadows file.
#include <cstdint>
#include <string>

#include "base/StringUtils.h"

namespace velko::game::logic {

struct ShadowData {
    std::string file_name;
    math::Vector2 junction_point;
    std::uint32_t num_rows = 1;
};

} // namespace velko::game::logic
