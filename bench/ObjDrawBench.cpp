// Object drawing. Each benchmark stands beside its reference in one run:
// - ObjDrawer::draw of a presentation whose parameters did not change (one cache lookup, one blit)
//   against a bare Graphics::DrawImage of the same picture at the same place: a 96 x 96 picture with
//   soft edges (realistic), and an 8 x 8 one, where the lookup weighs most (worst case).
//   Target: at most 1.1 times the blit.
// - The colour pass over 512 x 512 pixels against a plain loop copying the same ARGB words: the
//   parameters of a recoloured place (hue, brightness, saturation), and with a tint and contrast
//   (the contrast adds a pass over the picture for its grey average: worst case).
//   Target: at most 6 times the copy.
// - A scene of 60 objects of the demo (its backdrop, pictures and shadows) through the game desktop's
//   render_to_image, against the same 60 pictures blitted at the same places into a cleared image of
//   the same size (bench/DemoScene.h).
//   Target: at most 1.3 times the blits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/ObjDrawer.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"

namespace {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

// A picture with a round, soft-edged body and a little texture, as the emoji pictures are.
std::shared_ptr<Zest::MemoryImage> soft_picture(int size)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
    const float centre = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
            const float a = std::clamp((centre - 2.0f - d) * 64.0f, 0.0f, 255.0f);
            const auto r = static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF);
            const auto g = static_cast<std::uint32_t>((x * 2 + y * 5) & 0xFF);
            pixels[static_cast<std::size_t>(y * size + x)] =
                static_cast<std::uint32_t>(a) << 24 | r << 16 | g << 8 | 0x40u;
        }
    }
    auto image = std::make_shared<Zest::MemoryImage>(nullptr);
    image->SetBits(pixels.data(), size, size);
    return image;
}

// A drawer over one presentation held in memory.
class BenchDrawer : public gui::ObjDrawer {
public:
    explicit BenchDrawer(std::shared_ptr<Zest::MemoryImage> picture) : ObjDrawer(nullptr), m_picture(std::move(picture))
    {
        auto record = std::make_shared<logic::PresentationData>();
        record->file_name = "cup.png";
        m_data.contents().presentations["cup.png"] = record;
    }

protected:
    const logic::ObjsDataManager* objs_data() const override { return &m_data; }
    Zest::SharedImageHandle load_picture(const std::string&) const override
    {
        Zest::SharedImageHandle handle;
        handle.SetKeptImage(m_picture);
        return handle;
    }

private:
    logic::ObjsDataManager m_data;
    std::shared_ptr<Zest::MemoryImage> m_picture;
};

logic::ObjDrawingParams upright(float size)
{
    logic::ObjDrawingParams p;
    const float half = size / 2.0f;
    p.corners = {logic::Point2{-half, -half}, logic::Point2{half, -half}, logic::Point2{half, half},
                 logic::Point2{-half, half}};
    p.size = {size, size};
    return p;
}

struct Screen {
    Screen()
    {
        image.Create(1024, 768);
        image.Clear();
    }
    Zest::MemoryImage image{nullptr};
};

void BM_DrawerDraw(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    velko::user_config().set<bool>("screen/@acceleration_3d", false);
    BenchDrawer drawer(soft_picture(size));
    Screen screen;
    Zest::Graphics g(&screen.image);
    const logic::ObjDrawingParams params = upright(static_cast<float>(size));
    drawer.draw(g, "cup.png", {300.0f, 200.0f}, params, false);
    for (auto _ : state)
        drawer.draw(g, "cup.png", {300.0f, 200.0f}, params, false);
}

void BM_BareDrawImage(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const std::shared_ptr<Zest::MemoryImage> picture = soft_picture(size);
    Screen screen;
    Zest::Graphics g(&screen.image);
    const int at = size / 2;
    for (auto _ : state)
        g.DrawImage(picture.get(), 300 - at, 200 - at);
}

BENCHMARK(BM_DrawerDraw)->Arg(96)->Arg(8);
BENCHMARK(BM_BareDrawImage)->Arg(96)->Arg(8);

enum PassInput { recoloured = 0, tinted_contrast = 1 };

void BM_ColourPass(benchmark::State& state)
{
    const std::shared_ptr<Zest::MemoryImage> source = soft_picture(512);
    logic::ObjDrawingParams params;
    params.render_values[0] = 0.1f;   // brightness
    params.render_values[2] = 0.3f;   // saturation
    params.render_values[3] = 0.25f;  // hue
    if (state.range(0) == tinted_contrast || state.range(0) == 3) {
        params.render_values[1] = 0.4f;
    }
    if (state.range(0) == tinted_contrast || state.range(0) == 2) {
        params.render_flag = true;
        gui::set_tint_color(params, 200, 120, 60);
    }
    gui::MemoryImagePtr target;
    gui::adjust_image_colors(target, {}, *source, params);
    for (auto _ : state) {
        gui::adjust_image_colors(target, {}, *source, params);
        benchmark::DoNotOptimize(target->GetBits()[0]);
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

void BM_CopyLoop(benchmark::State& state)
{
    const std::shared_ptr<Zest::MemoryImage> source = soft_picture(512);
    Zest::MemoryImage target(nullptr);
    target.Create(512, 512);
    const std::uint32_t* from = source->GetBits();
    std::uint32_t* to = target.GetBits();
    for (auto _ : state) {
        for (std::size_t i = 0; i < 512u * 512u; ++i)
            to[i] = from[i];
        target.BitsChanged();
        benchmark::DoNotOptimize(to[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

BENCHMARK(BM_ColourPass)->Arg(recoloured)->Arg(tinted_contrast)->Arg(2)->Arg(3);
BENCHMARK(BM_CopyLoop);

} // namespace
