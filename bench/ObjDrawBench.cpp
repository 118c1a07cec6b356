// Object drawing. Each benchmark stands beside its reference in one run:
// - ObjDrawer::draw of a presentation whose parameters did not change (one cache lookup, one blit)
//   against a bare Graphics::DrawImage of the same picture at the same place: a 96 x 96 picture with
//   soft edges (realistic), and an 8 x 8 one, where the lookup weighs most (worst case); and the
//   two in turn within one benchmark (BM_DrawerAgainstBlit, its counter "ratio"), which a shared
//   machine's changing load disturbs less.
//   Target: at most 1.1 times the blit.
// - The colour pass over 512 x 512 pixels against a plain loop copying the same ARGB words: the
//   parameters of a recoloured place (hue, brightness, saturation), and with a tint and contrast
//   (the contrast adds a pass over the picture for its grey average: worst case).
//   Target: at most 6 times the copy.
// - The demo's parlour with objects added up to 60 (its backdrop, clouds, pictures and shadows)
//   through the game desktop's render_to_image, against the same pictures and shadows blitted at the
//   same places into a new cleared image of the same size (the demo level as its test plays it,
//   tests/gamescreen/DemoLevelWorld.h).
//   Target: at most 1.3 times the blits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "DemoLevelWorld.h"
#include "DemoFolders.h"
#include "TempFolder.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/ObjDrawer.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "platform/Folders.h"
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
        // Anchored at its centre, as the reference below places it.
        record->junction_point = {static_cast<float>(m_picture->GetWidth() / 2),
                                  static_cast<float>(m_picture->GetHeight() / 2)};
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

// A drawer over a picture of the given size, drawing it on a screen anchored at its centre at
// (300, 200), where BM_BareDrawImage puts the picture: a place of other alignment would cost other
// row writes. The software path is set before it is made.
struct DrawerOnScreen {
    explicit DrawerOnScreen(int size)
        : drawer(soft_picture(size)), params(upright(static_cast<float>(size))), at(300 - size / 2),
          at_y(200 - size / 2)
    {
    }
    void draw() { drawer.draw(g, name, {300.0f, 200.0f}, params, false); }
    // After a first draw: whether the drawer put its picture where the bare blit does.
    bool drawn_where_the_blit_draws() const
    {
        return drawer.presentation_curr() != nullptr && drawer.position().x == static_cast<float>(at) &&
               drawer.position().y == static_cast<float>(at_y);
    }

    BenchDrawer drawer;
    Screen screen;
    Zest::Graphics g{&screen.image};
    const logic::ObjDrawingParams params;
    // Held by the caller, as an object renderer holds its presentation's name.
    const std::string name = "cup.png";
    const int at;
    const int at_y;
};

void BM_DrawerDraw(benchmark::State& state)
{
    velko::user_config().set<bool>("screen/@acceleration_3d", false);
    DrawerOnScreen bench(static_cast<int>(state.range(0)));
    bench.draw();
    if (!bench.drawn_where_the_blit_draws())
        state.SkipWithError("the drawer did not draw the picture where the reference does");
    for (auto _ : state)
        bench.draw();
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

// The two side by side: rounds of draws through the drawer and rounds of bare blits of the drawer's
// own picture at the same place, taken in turn (the first of each pair alternating) and timed each
// on its own, so that a change of the machine's load during the run weighs on both alike, and a
// round the system broke into weighs on neither: "drawer_ns" and "blit_ns" are the medians of the
// rounds, per draw, and "ratio" is the one over the other. The time shown is a pair of rounds.
void BM_DrawerAgainstBlit(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRound = 64;
    velko::user_config().set<bool>("screen/@acceleration_3d", false);
    DrawerOnScreen bench(static_cast<int>(state.range(0)));
    bench.draw();
    if (!bench.drawn_where_the_blit_draws())
        state.SkipWithError("the drawer did not draw the picture where the reference does");
    Zest::MemoryImage* const picture = bench.drawer.presentation_curr().get();
    const auto draws = [&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kRound; ++i)
            bench.draw();
        return Clock::now() - start;
    };
    const auto blits = [&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kRound; ++i)
            bench.g.DrawImage(picture, bench.at, bench.at_y);
        return Clock::now() - start;
    };
    std::vector<Clock::rep> drawer_rounds;
    std::vector<Clock::rep> blit_rounds;
    drawer_rounds.reserve(static_cast<std::size_t>(state.max_iterations));
    blit_rounds.reserve(static_cast<std::size_t>(state.max_iterations));
    bool drawer_first = true;
    for (auto _ : state) {
        if (drawer_first) {
            drawer_rounds.push_back(draws().count());
            blit_rounds.push_back(blits().count());
        } else {
            blit_rounds.push_back(blits().count());
            drawer_rounds.push_back(draws().count());
        }
        drawer_first = !drawer_first;
    }
    if (drawer_rounds.empty())
        return;
    const auto median_ns = [](std::vector<Clock::rep>& rounds) {
        const auto middle = rounds.begin() + static_cast<std::ptrdiff_t>(rounds.size() / 2);
        std::nth_element(rounds.begin(), middle, rounds.end());
        return std::chrono::duration<double, std::nano>(Clock::duration(*middle)).count() / kRound;
    };
    const double drawer_ns = median_ns(drawer_rounds);
    const double blit_ns = median_ns(blit_rounds);
    state.counters["drawer_ns"] = drawer_ns;
    state.counters["blit_ns"] = blit_ns;
    state.counters["ratio"] = blit_ns > 0.0 ? drawer_ns / blit_ns : 0.0;
}

BENCHMARK(BM_DrawerDraw)->Arg(96)->Arg(8);
BENCHMARK(BM_BareDrawImage)->Arg(96)->Arg(8);
BENCHMARK(BM_DrawerAgainstBlit)->Arg(96)->Arg(8);

enum PassInput { recoloured = 0, tinted_contrast = 1 };

void BM_ColourPass(benchmark::State& state)
{
    const std::shared_ptr<Zest::MemoryImage> source = soft_picture(512);
    logic::ObjDrawingParams params;
    params.render_values[0] = 0.1f;   // brightness
    params.render_values[2] = 0.3f;   // saturation
    params.render_values[3] = 0.25f;  // hue
    if (state.range(0) == tinted_contrast) {
        params.render_values[1] = 0.4f;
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

BENCHMARK(BM_ColourPass)->Arg(recoloured)->Arg(tinted_contrast);
BENCHMARK(BM_CopyLoop);

// ---- The scene ---------------------------------------------------------------------------------

constexpr std::size_t kSceneObjects = 60;

// An object of the catalogue standing at a point of the parlour's plane.
class SceneObj : public logic::MaterialObj {
public:
    SceneObj(const std::string& name, const std::string& presentation) : m_presentation(presentation)
    {
        set_name(name);
    }
    std::string presentation_name() const override { return m_presentation; }
    std::vector<logic::Position> positions() const override { return {m_position}; }

private:
    std::string m_presentation;
};

demo_level::DemoLevelWorld* g_world = nullptr;

std::vector<std::shared_ptr<gui::ObjRenderer>> scene_renderers()
{
    std::vector<std::shared_ptr<gui::ObjRenderer>> found;
    for (const auto& renderer : g_world->desktop().renderers())
        if (auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer))
            found.push_back(obj_renderer);
    return found;
}

// Objects of the catalogue on a grid over the view until the scene holds 60, every other one with a
// shadow; then one frame, so that every picture is prepared.
void fill_scene()
{
    static const char* const names[] = {"cup", "spoon", "apple", "key", "umbrella", "hat", "book", "letter",
                                        "newspaper", "glasses", "scissors", "vase", "glove_left", "postcard"};
    logic::Game& game = g_world->desktop().game();
    const float plane_x = game.planes().at(0)->x();
    for (std::size_t i = scene_renderers().size(), k = 0; i < kSceneObjects; ++i, ++k) {
        const std::string name = names[k % (sizeof(names) / sizeof(names[0]))];
        auto obj = std::make_shared<SceneObj>(name, name + ".png");
        const float x = 80.0f + float(k % 9) * 110.0f - plane_x;
        const float y = 90.0f + float(k / 9) * 120.0f;
        obj->position() = logic::Position(0, 0, {x, y}, 100 + static_cast<std::int32_t>(k), true);
        obj->position().draw_params(0).set_rect({72.0f, 72.0f}, {0.5f, 0.5f});
        if (k % 2 == 0)
            obj->set_title_and_offset("round.png", {0.0f, 32.0f});
        game.append_obj(obj);
    }
    g_world->Play(1);
}

void BM_SceneRenderToImage(benchmark::State& state)
{
    gui::GameDesktop& desktop = g_world->desktop();
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop.render_to_image());
    state.counters["objects"] = static_cast<double>(scene_renderers().size());
}

void BM_SceneBlits(benchmark::State& state)
{
    // What the scene's object renderers blit: shadows and pictures at whole pixels, the sliding strip
    // twice at its float places within its window.
    struct Blit {
        Zest::Image* image;
        float x;
        float y;
        bool whole;
        Zest::Rect clip;
    };
    std::vector<Blit> blits;
    const Zest::Rect everything(0, 0, 1 << 20, 1 << 20);
    for (const auto& renderer : scene_renderers()) {
        const gui::ObjDrawer& drawer = renderer->drawer();
        if (drawer.shadow_image()) {
            const auto at = drawer.shadow_spot().position();
            blits.push_back({drawer.shadow_image().get(), float(at.x), float(at.y), true, everything});
        }
        const gui::ObjDrawer::PresentationCache* cache = drawer.presentation_curr_data();
        if (cache == nullptr || !cache->image || !cache->presentation_data)
            continue;
        const velko::math::Vector2 at = drawer.position();
        switch (cache->presentation_data->out_type) {
        case logic::PresentationData::out_cyclic: {
            const auto& output = cache->presentation_data->output_size;
            const Zest::Rect window(static_cast<int>(at.x), static_cast<int>(at.y), output.x, output.y);
            const float x0 = float(output.x) * drawer.cycle_phase() + at.x;
            blits.push_back({cache->image.get(), x0 - float(cache->image->GetWidth()), at.y, false, window});
            blits.push_back({cache->image.get(), x0, at.y, false, window});
            break;
        }
        case logic::PresentationData::out_rain:
            break;  // the rain draws its drops, not its picture
        default:
            blits.push_back({cache->image.get(), std::trunc(at.x), std::trunc(at.y), true, everything});
        }
    }
    const auto size = g_world->desktop().dimensions();
    for (auto _ : state) {
        auto image = std::make_shared<Zest::MemoryImage>();
        image->Create(size.width, size.height);
        image->Clear();
        Zest::Graphics g(image.get());
        for (const Blit& blit : blits) {
            if (blit.whole) {
                g.DrawImage(blit.image, static_cast<int>(blit.x), static_cast<int>(blit.y));
            } else {
                Zest::Graphics clipped(g);
                clipped.ClipRect(blit.clip);
                clipped.DrawImageF(blit.image, blit.x, blit.y);
            }
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["blits"] = static_cast<double>(blits.size());
}

BENCHMARK(BM_SceneRenderToImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneBlits)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_main(argc, argv, "obj_draw_bench", [&] {
        // The game in folders of its own, on the built demo.
        bench::TempFolder folder("seekscape-objdraw");
        bench::run_demo_in(folder.path(), SEEKSCAPE_DEMO_DIR);
        demo_level::DemoLevelWorld world("0;0", "parlour");
        g_world = &world;
        fill_scene();
        benchmark::RunSpecifiedBenchmarks();
        g_world = nullptr;
    });
}
