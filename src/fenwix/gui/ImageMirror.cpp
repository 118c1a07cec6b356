#include "fenwix/gui/ImageMirror.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/display/MemoryImage.h"

namespace velko::fenwix {

void mirror_image(Zest::MemoryImage& image, bool left_right, bool top_bottom)
{
    if (!left_right && !top_bottom)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    std::uint32_t* bits = image.GetBits();
    if (bits == nullptr)
        return;
    const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    // Each pair is exchanged once, from the pixel that comes first in memory; a pixel that is its
    // own mirror (a middle row or column) stays.
    for (int y = 0; y < height; ++y) {
        const int mirrored_y = top_bottom ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            const int mirrored_x = left_right ? width - 1 - x : x;
            const std::size_t here = at(x, y);
            const std::size_t there = at(mirrored_x, mirrored_y);
            if (here < there)
                std::swap(bits[here], bits[there]);
        }
    }
    image.BitsChanged();
}

} // namespace velko::fenwix
