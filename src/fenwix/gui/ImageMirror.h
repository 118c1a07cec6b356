#pragma once
// Mirroring a memory image's pixels in place.

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {

// Exchanges every pixel (x, y) with (x', y'), x' mirrored when left_right, y' when top_bottom; both
// flags give a half turn (an odd size keeps its centre pixel). Nothing when both are false or the
// image has no pixels.
void mirror_image(Zest::MemoryImage& image, bool left_right, bool top_bottom);

} // namespace velko::fenwix
