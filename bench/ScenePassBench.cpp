// The frame's pass over a level's renderers: 400 renderers with empty draws updated, sorted by their
// drawing key and drawn around empty layers, against std::stable_sort of the same 400 sort entries
// (copied into a reserved vector first, as the pass builds them). Inputs: a realistic scene (three
// planes of objects at distinct levels, added in an order unrelated to their levels, and a heads-up
// layer of effects and coins), the reverse of the drawing order, one group of equal keys, the
// realistic scene with one renderer's depth changing every frame, the realistic scene where every
// frame one renderer leaves and a new one comes, and the realistic scene with every depth changing
// every frame (so that every frame sorts from scratch: the worst case).
// Target: the pass takes at most 1.5 times the sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "gamescreen/ScenePass.h"

namespace {

namespace gui = velko::game::gui;

constexpr int kRenderers = 400;

class EmptyRenderer : public gui::BasicGameRenderer {
public:
    EmptyRenderer(std::int32_t order, std::int32_t depth) : BasicGameRenderer(nullptr, depth) { this->order = order; }
    bool is_finished() override { return false; }
    void draw(Zest::Graphics&) override {}
    void draw_under(Zest::Graphics&) override {}
    void update(float) override {}
    bool visible_when_paused() override { return true; }
};

class EmptyLayers : public gui::SceneLayers {
public:
    void draw_lighting(Zest::Graphics&) override {}
    void draw_veil(Zest::Graphics&) override {}
    void draw_interface(Zest::Graphics&) override {}
};

enum Input { realistic = 0, reversed = 1, one_group = 2, changing = 3, churning = 4, scrambled = 5 };

// The keys in the order the renderers are added.
std::vector<std::pair<std::int32_t, std::int32_t>> keys(Input input)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> result;
    switch (input) {
    case realistic:
    case changing:
    case churning:
    case scrambled: {
        // 360 objects on three planes, each at its own level, in an order unrelated to their levels;
        // then the heads-up layer: effects and texts at order -1, coins and a purse at -20000.
        std::mt19937 random(42);
        std::vector<std::int32_t> levels(360);
        for (int i = 0; i < 360; ++i)
            levels[i] = i;
        std::shuffle(levels.begin(), levels.end(), random);
        for (int i = 0; i < 360; ++i)
            result.emplace_back(i % 3, levels[i]);
        for (int i = 0; i < 30; ++i)
            result.emplace_back(-1, static_cast<std::int32_t>(random() % 10000));
        for (int i = 0; i < 10; ++i)
            result.emplace_back(-20000, 6100 + (i == 9 ? 100 : 0));
        break;
    }
    case reversed:
        // Added exactly against the drawing order: smaller orders and larger depths first.
        for (int i = 0; i < kRenderers; ++i)
            result.emplace_back(i / 100 - 1, kRenderers - i);
        break;
    case one_group:
        for (int i = 0; i < kRenderers; ++i)
            result.emplace_back(0, 0);
        break;
    }
    return result;
}

void BM_ScenePass(benchmark::State& state)
{
    const auto input = static_cast<Input>(state.range(0));
    gui::RendererList list;
    for (const auto& [order, depth] : keys(input))
        list.push_back(std::make_shared<EmptyRenderer>(order, depth));
    // A place of the editor moving to another level: one key differs from the frame before.
    gui::BasicGameRenderer& moving = *list.front();
    std::vector<std::int32_t> scrambles[2];
    std::mt19937 random(7);
    for (auto& depths : scrambles)
        for (int i = 0; i < kRenderers; ++i)
            depths.push_back(static_cast<std::int32_t>(random() % 10000));
    unsigned frame = 0;
    gui::ScenePass pass;
    EmptyLayers layers;
    Zest::Graphics g;
    const gui::SceneFilter filter;
    for (auto _ : state) {
        if (input == changing)
            moving.depth ^= 1;
        if (input == scrambled) {
            // Two tables of depths in turn, made beforehand: no key is where it was.
            const std::vector<std::int32_t>& depths = scrambles[++frame % 2];
            std::size_t i = 0;
            for (const auto& renderer : list)
                renderer->depth = depths[i++];
        }
        if (input == churning) {
            // An effect ends and another starts: the list is not the one sorted last.
            std::shared_ptr<gui::BasicGameRenderer> ending = list.front();
            list.pop_front();
            list.push_back(std::make_shared<EmptyRenderer>(ending->order, ending->depth));
        }
        pass.run(list, 0.033f, filter, nullptr, g, layers, true);
        benchmark::DoNotOptimize(pass.entries().data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void BM_StableSortReference(benchmark::State& state)
{
    std::vector<std::shared_ptr<EmptyRenderer>> renderers;
    std::vector<gui::SceneSortEntry> unsorted;
    for (const auto& [order, depth] : keys(static_cast<Input>(state.range(0)))) {
        renderers.push_back(std::make_shared<EmptyRenderer>(order, depth));
        unsorted.push_back({order, depth, renderers.back().get(), 0});
    }
    std::vector<gui::SceneSortEntry> entries;
    entries.reserve(unsorted.size());
    for (auto _ : state) {
        entries.assign(unsorted.begin(), unsorted.end());
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.order > b.order || (a.order == b.order && a.depth < b.depth);
        });
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

} // namespace

// 0 realistic, 1 reversed, 2 one group, 3 changing, 4 churning, 5 scrambled; each pair side by side.
BENCHMARK(BM_ScenePass)->Arg(realistic);
BENCHMARK(BM_StableSortReference)->Arg(realistic);
BENCHMARK(BM_ScenePass)->Arg(reversed);
BENCHMARK(BM_StableSortReference)->Arg(reversed);
BENCHMARK(BM_ScenePass)->Arg(one_group);
BENCHMARK(BM_StableSortReference)->Arg(one_group);
BENCHMARK(BM_ScenePass)->Arg(changing);
BENCHMARK(BM_StableSortReference)->Arg(changing);
BENCHMARK(BM_ScenePass)->Arg(churning);
BENCHMARK(BM_StableSortReference)->Arg(churning);
BENCHMARK(BM_ScenePass)->Arg(scrambled);
BENCHMARK(BM_StableSortReference)->Arg(scrambled);
