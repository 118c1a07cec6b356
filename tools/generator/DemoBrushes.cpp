// The demo's brush strokes and brush pictures: the strokes with which a found item is wiped from
// the tasks list (one for a text, one for an object's picture) and with which the plain dialogs are
// painted in, each recorded here from a procedural path and written by the game's own brush effect;
// and the two brush pictures that follow the strokes.
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/Encoding.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/BrushEffect.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;
namespace gui = velko::game::gui;

constexpr float kPi = 3.14159265f;
// A key every step of the game at its default rate, as the editor records.
constexpr float kStep = 0.033f;

// The stroke of duration seconds through the points of path(t), t from 0 to 1, recorded on a
// picture of the size with the brush, written as a brush data file.
void write_stroke(const fs::path& target, int width, int height, const gui::BrushParams& params, float duration,
                  const std::function<velko::math::Vector2(float)>& path)
{
    auto canvas = std::make_shared<Zest::MemoryImage>();
    canvas->Create(width, height);
    canvas->Clear();
    gui::BrushEffect effect;
    effect.set_image(canvas);
    effect.start_record(path(0.0f), params);
    const int steps = static_cast<int>(std::lround(duration / kStep));
    for (int i = 1; i <= steps; ++i)
        effect.add_record_point(kStep, path(static_cast<float>(i) / static_cast<float>(steps)));
    make_folder(target.parent_path());
    write_replacing(target, [&](const fs::path& temporary) {
        // The game's paths are Windows-1251 texts.
        return effect.save(velko::utf8_to_cp1251(temporary.string()));
    });
}

// A zigzag down the picture: passes from the left to the right and back while the brush moves
// steadily down, its centre kept margin inside the edges.
velko::math::Vector2 zigzag(float t, int passes, float width, float height, float margin)
{
    const float along = t * static_cast<float>(passes);
    const int pass = std::min(static_cast<int>(along), passes - 1);
    float x = along - static_cast<float>(pass);
    if (pass % 2 == 1)
        x = 1.0f - x;
    return {margin + x * (width - 2.0f * margin), margin + t * (height - 2.0f * margin)};
}

// A round dab of paint: opaque in the middle, soft at the rim, with fine bristle streaks.
void write_brush_picture(const fs::path& target, int size, std::uint32_t rgb)
{
    Zest::ImageLib::Image image;
    if (!image.Create(size, size))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    const float centre = static_cast<float>(size - 1) * 0.5f;
    const float radius = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) - centre;
            const float dy = static_cast<float>(y) - centre;
            const float d = std::sqrt(dx * dx + dy * dy) / radius;
            float alpha = d >= 1.0f ? 0.0f : 1.0f - d * d;
            // Streaks along the radius, lighter between them.
            const float angle = std::atan2(dy, dx);
            alpha *= 0.75f + 0.25f * std::cos(angle * 9.0f);
            const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
            image.GetBits()[y * size + x] = (a << 24) | rgb;
        }
    }
    make_folder(target.parent_path());
    write_picture(target, image);
}

gui::BrushParams brush(float size, float smooth_len)
{
    gui::BrushParams params;
    params.size = size;
    params.alpha_max = 255.0f;
    params.smooth_len = smooth_len;
    return params;
}

} // namespace

void generate_brushes(const fs::path& demo)
{
    const fs::path elements = demo / "data/gui/effects/TaskElementDisappearance";
    const fs::path transition = demo / "data/gui/effects/BrushPushScreenEffect";

    // A text of the tasks list (its box about 180 x 24): one wavy swipe from the left.
    write_stroke(elements / "brush_data__element_text.dat", 180, 24, brush(30.0f, 8.0f), 0.8f, [](float t) {
        return velko::math::Vector2{-10.0f + t * 200.0f, 12.0f + 5.0f * std::sin(t * 4.0f * kPi)};
    });
    // An object's picture (its box 180 x 64): three passes down the picture.
    write_stroke(elements / "brush_data__element_image.dat", 180, 64, brush(34.0f, 10.0f), 1.0f,
                 [](float t) { return zigzag(t, 3, 180.0f, 64.0f, 10.0f); });
    // The plain dialog (480 x 280): four passes of a broad brush.
    write_stroke(transition / "brush_data.dat", 480, 280, brush(110.0f, 30.0f), 1.0f,
                 [](float t) { return zigzag(t, 4, 480.0f, 280.0f, 40.0f); });

    write_brush_picture(elements / "brush.png", 24, 0x00FFF4D8u);
    write_brush_picture(transition / "brush.png", 40, 0x00FFF0C8u);
}

} // namespace seekscape::demo
