#pragma once
// The outline of the visible pixels of an image area, as chains of pixel points: one row per
// 8-connected group of visible pixels, found column by column from the left, each traced clockwise
// from its top-left pixel. The star effects move along these rows. "Visible" is the level model's
// visible-pixel test with the given bias, the same test the hit tests and the contour pictures use.
#include <cstdint>
#include <vector>

#include "base/StringUtils.h"

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::game::gui {

// Which rectangle of the image is traced (right and bottom exclusive) and where its top-left pixel
// stands in the caller's object coordinates.
struct ContourImageArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct ContourPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const ContourPoint&) const = default;
};

class ObjContour {
public:
    using Row = std::vector<ContourPoint>;

    // Pixels of the area outside the image count as transparent. An area with no visible pixel
    // gives no rows.
    ObjContour(Zest::MemoryImage& image, float bias, const ContourImageArea& area);

    // The sum of the step lengths between consecutive points (the closing step is not part of a
    // row); 0 for a row of one point.
    float row_length(std::size_t row) const;
    // The point at that distance along the row, in object coordinates; past the row's length (or on
    // a row of one point) its last point.
    math::Vector2 point_at(std::size_t row, float distance) const;

    // Image pixel coordinates; add the offset for object coordinates.
    std::vector<Row> rows;
    // x - left and y - top of the area.
    math::Vector2 offset;
};

} // namespace velko::game::gui
