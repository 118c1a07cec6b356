#pragma once
// Exact-coverage resampling of a textured triangle: every target pixel the triangle touches gets
// the average colour of the source area that maps onto it, weighted by how much of the pixel the
// triangle covers, added to what the pixel holds. A mesh of triangles sharing edges drawn into a
// cleared target builds a smoothly filtered, distorted copy of the source. Meant for baking images
// at load time, not for per-frame drawing; everything is single precision.
#include "framework/display/MemoryImage.h"

namespace velko::fenwix {

// x, y in target pixels (origin at the top-left corner of pixel 0, 0); u, v from 0 to 1 across
// the source's width and height.
struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// Adds the triangle's averaged source colour into the target's ARGB pixels, each channel
// saturating at 255. A triangle without area, or with a vertex that is not a finite number,
// changes nothing.
void average_triangle_color(Zest::MemoryImage& target, Zest::MemoryImage& source,
                            const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

} // namespace velko::fenwix
