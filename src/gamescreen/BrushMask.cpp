#include "gamescreen/BrushMask.h"

#include <cmath>

#include "base/Stream.h"
#include "base/XmlTree.h"
#include "fenwix/gui/Skin.h"

namespace velko::game::gui {

bool BrushParams::read_from_skin(const std::string& path)
{
    fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr || !common->value_exist_at(path, "size"))
        return false;
    size = common->float_value(path, "size");
    alpha_max = common->float_value(path, "alpha_max", 255.0f);
    smooth_len = common->float_value(path, "smooth_len", size * 0.5f);
    return true;
}

bool BrushParams::read_from_xml(const std::string& file_name, const std::string& path)
{
    XmlTree tree;
    if (!tree.load(file_name.c_str()) || !tree.exists(path + "/@size"))
        return false;
    size = tree.value_float((path + "/@size").c_str(), 0.0f);
    alpha_max = tree.value_float((path + "/@alpha_max").c_str(), 255.0f);
    smooth_len = tree.value_float((path + "/@smooth_len").c_str(), size * 0.5f);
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
    unsigned char stored = 0;
    in.read(stored);
    in.read(size);
    if (stored != 0)
        in.read(alpha_max);
    else
        alpha_max = 255.0f;
    if (stored < 2)
        smooth_len = size * 0.5f;
    else
        in.read(smooth_len);
}

std::shared_ptr<BrushMask> make_brush_mask(const BrushParams& p)
{
    auto mask = std::make_shared<BrushMask>();
    if (!std::isfinite(p.size) || p.size > 4096.0f)
        return mask;
    const int i0 = static_cast<int>(p.size * -0.5f);
    const int r_max = 1 - i0;
    const float rim = p.size * 0.5f;
    for (int dx = -r_max; dx <= r_max; ++dx) {
        for (int dy = -r_max; dy <= r_max; ++dy) {
            const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            float alpha = 0.0f;
            if (r > rim)
                alpha = 0.0f;
            else if (r > rim - p.smooth_len) {
                const float t = (r - (rim - p.smooth_len)) / p.smooth_len;
                alpha = p.alpha_max * (1.0f - t * t);
            } else
                alpha = p.alpha_max;
            const int a = static_cast<int>(alpha);
            if (a > 0)
                mask->push_back({dx, dy, a});
        }
    }
    return mask;
}

} // namespace velko::game::gui
