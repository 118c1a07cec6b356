#include "logic/hit/VisiblePixel.h"

#include <algorithm>

#include "base/Error.h"
#include "logic/game/SkinServices.h"

namespace velko::game::logic {

namespace {

const char* const value_path = "menu/game";
const char* const value_name = "visible_pixel_alpha";

bool reaches(std::uint32_t alpha, float threshold)
{
    return static_cast<float>(alpha) >= threshold;
}

} // namespace

float visible_pixel_threshold(float value, float bias)
{
    const float threshold = (bias + 1.0f) * value;
    return std::min(threshold, 255.0f);
}

float read_visible_pixel_alpha()
{
    const SkinServicesPtr skin = common_skin();
    if (!skin || !skin->value_exist_at(value_path, value_name)) {
        expect_failed("fenwix::common_skin().value_exist(\"menu/game\", \"visible_pixel_alpha\")");
        SkinServices::report_cast_error(VELKO_HERE, value_path, value_name);
    }
    return skin->float_value(value_path, value_name);
}

float visible_pixel_alpha_value()
{
    // Contours are also built on the level-loading worker: the static's first initialisation is
    // guarded by the language, and one that raised leaves it to the next call.
    static const float value = read_visible_pixel_alpha();
    return value;
}

bool visible_pixel_alpha(std::uint32_t pixel, float bias)
{
    return reaches(pixel >> 24, visible_pixel_threshold(visible_pixel_alpha_value(), bias));
}

std::uint32_t visible_pixel_min_alpha(float bias)
{
    const float threshold = visible_pixel_threshold(visible_pixel_alpha_value(), bias);
    std::uint32_t alpha = 0;
    while (alpha < 256 && !reaches(alpha, threshold))
        ++alpha;
    return alpha;
}

} // namespace velko::game::logic
