/*
 * Reads a brush's size, alpha_max and smooth_len from the common skin, an XML file or a binary
 * stream, writes them to a stream, and turns them into a BrushMask of pixel offsets with alphas.
 * Missing skin or XML values and older stream versions fall back to alpha 255 and to half the size
 * as smooth_len.
 */
#include "gamescreen/BrushMask.h"

#include <cmath>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "logic/game/SkinServices.h"

namespace velko::game::gui {

bool BrushParams::read_from_skin(const std::string& path)
{
    const logic::SkinServicesPtr skin = logic::common_skin();
    if (!skin || !skin->value_exist_at(path, "size"))
        return false;
    const float new_size = skin->float_value(path, "size");
    const float new_alpha = skin->value_exist_at(path, "alpha_max") ? skin->float_value(path, "alpha_max") : 255.0f;
    const float new_smooth =
        skin->value_exist_at(path, "smooth_len") ? skin->float_value(path, "smooth_len") : new_size * 0.5f;
    // All three values are read into locals first, so a read that raises leaves the struct as it
    // was.
    size = new_size;
    alpha_max = new_alpha;
    smooth_len = new_smooth;
    return true;
}

bool BrushParams::read_from_xml(const std::string& file_name, const std::string& path)
{
    XmlTree tree;
    if (!tree.load(file_name.c_str()) || !tree.exists(path + "/@size"))
        return false;
    const float new_size = tree.value_float((path + "/@size").c_str(), 0.0f);
    const float new_alpha = tree.value_float((path + "/@alpha_max").c_str(), 255.0f);
    const float new_smooth = tree.value_float((path + "/@smooth_len").c_str(), new_size * 0.5f);
    size = new_size;
    alpha_max = new_alpha;
    smooth_len = new_smooth;
    return true;
}

void BrushParams::scale(float k)
{
    size *= k;
    smooth_len *= k;
}

void BrushParams::write(io::OStream& out) const
{
    out.write(stream_version);
    out.write(size);
    out.write(alpha_max);
    out.write(smooth_len);
}

void BrushParams::read(io::IStream& in)
{
    std::uint8_t version = 0;
    in.read(version);
    in.read(size);
    // Version 0 stores no alpha_max and version 1 no smooth_len: a version-1 record with size 10
    // reads alpha_max and gets smooth_len 5.
    if (version != 0)
        in.read(alpha_max);
    else
        alpha_max = 255.0f;
    if (version < 2)
        smooth_len = size * 0.5f;
    else
        in.read(smooth_len);
}

std::shared_ptr<BrushMask> make_brush_mask(const BrushParams& p)
{
    auto mask = std::make_shared<BrushMask>();
    // Also false for a size that is not a number.
    if (!(std::fabs(p.size) <= BrushParams::max_mask_size)) {
        expect_failed("std::fabs(p.size) <= BrushParams::max_mask_size");
        return mask;
    }
    // The radius reaches one pixel past half the size. Size 10 gives i0 -5 and radius 6, a 13 x 13
    // square in which only points within 5 of the centre can have alpha. A negative size gives a
    // negative radius and no points.
    const auto i0 = static_cast<std::int32_t>(std::trunc(p.size * -0.5f));
    const std::int32_t radius = 1 - i0;
    if (radius >= 0)
        mask->reserve(static_cast<std::size_t>(2 * radius + 1) * static_cast<std::size_t>(2 * radius + 1));
    const float half = p.size * 0.5f;
    const float band = half - p.smooth_len;
    for (std::int32_t dx = -radius; dx <= radius; ++dx) {
        for (std::int32_t dy = -radius; dy <= radius; ++dy) {
            const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            float alpha = p.alpha_max;
            // With size 10 and smooth_len 5 the band starts at 0. The centre gets alpha_max; r 3
            // gives t 0.6 and 255 x 0.64 = 163.2, stored as 163; r 5 gives 0, which is dropped.
            if (r > half) {
                alpha = 0.0f;
            } else if (r > band) {
                // Never reached with smooth_len 0: the band is empty then.
                const float t = (r - band) / p.smooth_len;
                alpha = p.alpha_max * (1.0f - t * t);
            }
            // Alphas are at most 255 in use; anything past the int range is no alpha at all.
            if (!(alpha >= 1.0f && alpha < 2147483648.0f))
                continue;
            mask->push_back({dx, dy, static_cast<std::int32_t>(std::trunc(alpha))});
        }
    }
    return mask;
}

} // namespace velko::game::gui
