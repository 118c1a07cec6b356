#pragma once
// Contour pictures: a band of colour around the visible pixels of a picture (or of one frame of it).
// The renderers build one per animation frame of an object and keep it; the tasks list builds them
// for whole pictures in its disappearance effects.
#include <cstdint>
#include <memory>

#include "framework/graphics/Color.h"

namespace Zest {
class MemoryImage;
}

namespace velko::game::logic {

// The part of a picture the contour goes around: right and bottom are exclusive.
struct ContourArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const ContourArea&) const = default;
};

// Builds the contour of the area of the source picture in a new picture of the area's size grown by
// width on every side; its pixel (i, j) lies over source pixel (left - width + i, top - width + j).
//
// weighted (soft): every pixel not fully covered by the picture, within width of a pixel with
// some alpha, gets the colour; the distance to such a pixel is stretched by how transparent it is,
// and the result is faded by the pixel's own coverage. The source alpha is divided by
// (image_alpha_k + 1) first.
// Otherwise (hard): every pixel within width of a visible pixel (the visible-pixel test with bias
// image_alpha_k) that is not visible itself gets the colour.
// The band's alpha runs from alpha0 at the picture's edge to alpha1 at the band's outer edge.
//
// An area reaching outside the source picture keeps its size, but only its part inside the picture
// is read: the rest counts as transparent. An area with right below left (or bottom below top)
// counts as empty. A width above 1024 or a contour picture above 8192 pixels a side raises an error.
std::shared_ptr<Zest::MemoryImage> create_contour(Zest::MemoryImage& source, const ContourArea& area,
                                                  float image_alpha_k, const Zest::Color& color,
                                                  std::uint32_t width, std::uint32_t alpha0,
                                                  std::uint32_t alpha1, bool weighted);

} // namespace velko::game::logic
