// The lighting of a dark level on the plain (software) display: Lighting::draw of the demo's attic
// with the torch under the mouse (a copy of the 1024 x 768 darkening, the torch's light cut into it,
// the picture blended over the screen) against the normal-mode blit of the same darkening alone onto
// the same screen. Two darkenings: uniform (every pixel black at alpha 192: realistic) and of random
// alpha per pixel (the blend cannot take any run of equal pixels at once: worst case).
// Target: the draw takes at most 1.5 times the blit.
//
// The torch held still (the mouse at rest: most frames) costs its cut once; the torch moved every
// frame (moving:1) cuts it into the darkening and builds its patch's run data every frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

#include "BenchMain.h"
#include "DemoLevelWorld.h"
#include "DemoFolders.h"
#include "TempFolder.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/Lighting.h"
#include "platform/Folders.h"
#include "shell/GameScreenSystem.h"

namespace {

namespace gui = velko::game::gui;

enum Darkening { uniform = 0, random_alpha = 1 };

demo_level::DemoLevelWorld* g_world = nullptr;

// Fills the lighting's darkening (which the draw copies every frame while nothing changes).
void fill_darkening(gui::Lighting& lighting, Darkening kind)
{
    Zest::MemoryImage& darkening = *lighting.darkening();
    std::uint32_t* bits = darkening.GetBits();
    const std::size_t count = static_cast<std::size_t>(darkening.GetWidth()) * darkening.GetHeight();
    std::mt19937 random(7);
    for (std::size_t i = 0; i < count; ++i)
        bits[i] = kind == uniform ? 0xC0000000u : (random() & 0xFFu) << 24 | 0x000818u;
    darkening.BitsChanged();
}

struct Screen {
    Screen()
    {
        image.Create(1024, 768);
        image.Clear();
    }
    Zest::MemoryImage image{nullptr};
};

void BM_LightingDrawWithTorch(benchmark::State& state)
{
    velko::user_config().set<bool>("screen/@acceleration_3d", false);
    gui::Lighting& lighting = g_world->desktop().lighting();
    fill_darkening(lighting, static_cast<Darkening>(state.range(0)));
    Screen screen;
    Zest::Graphics g(&screen.image);
    lighting.draw(g);
    if (lighting.last_drawn() != lighting.darkening_with_torch().get()) {
        state.SkipWithError("the torch does not shine");
        return;
    }
    const bool moving = state.range(1) != 0;
    auto& input = g_world->app().screen_system()->input();
    int frame = 0;
    for (auto _ : state) {
        if (moving)
            input.set_position(512 + 8 * (++frame & 1), 384);
        lighting.draw(g);
        benchmark::DoNotOptimize(screen.image.GetBits());
    }
    input.set_position(512, 384);
}

void BM_DarkeningBlit(benchmark::State& state)
{
    gui::Lighting& lighting = g_world->desktop().lighting();
    fill_darkening(lighting, static_cast<Darkening>(state.range(0)));
    Zest::MemoryImage picture(*lighting.darkening());
    Screen screen;
    Zest::Graphics g(&screen.image);
    g.DrawImage(&picture, 0, 0);
    for (auto _ : state) {
        g.DrawImage(&picture, 0, 0);
        benchmark::DoNotOptimize(screen.image.GetBits());
    }
}

BENCHMARK(BM_LightingDrawWithTorch)
    ->ArgNames({"darkening", "moving"})
    ->Args({uniform, 0})
    ->Args({random_alpha, 0})
    ->Args({uniform, 1})
    ->Args({random_alpha, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DarkeningBlit)->Arg(uniform)->Arg(random_alpha)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_main(argc, argv, "lighting_bench", [&] {
        // The game in folders of its own, on the built demo.
        bench::TempFolder folder("seekscape-lighting");
        bench::run_demo_in(folder.path(), SEEKSCAPE_DEMO_DIR);
        demo_level::DemoLevelWorld world("0;1", "attic");
        world.app().screen_system()->input().set_position(512, 384);
        g_world = &world;
        benchmark::RunSpecifiedBenchmarks();
        g_world = nullptr;
    });
}
