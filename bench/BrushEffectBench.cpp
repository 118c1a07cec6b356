// The brush reveal effect's playback: BrushEffect::update_play on a 1024 x 768 picture with a brush
// of 200 pixels moving 20 pixels per update, against setting the alpha of the bounding box of the
// same capsule (the segment travelled, widened by the brush's radius) to one value, segment by
// segment. Inputs: a realistic brush (soft band of 30 pixels) moving along a row, the same brush
// moving diagonally, and a brush that is soft all the way to its centre (every pixel in the band:
// the worst case), each in reveal and erase mode.
// Target: the playback takes at most 3 times the fill, the brush soft all the way to its centre
// (its own alpha at every pixel: the worst case) included. The fill reads no picture and measures
// no distance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "gamescreen/BrushEffect.h"

namespace {

namespace gui = velko::game::gui;
using velko::math::Vector2;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kBrush = 200.0f;
constexpr float kStep = 20.0f;
constexpr float kDt = 0.01f;

enum Input { row = 0, diagonal = 1, all_soft = 2 };

std::shared_ptr<Zest::MemoryImage> opaque_picture()
{
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(kWidth, kHeight);
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < kWidth * kHeight; ++i)
        bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    image->BitsChanged();
    return image;
}

// A stroke of keys kStep pixels apart, one per kDt seconds, so that a playback over the path's own
// duration moves the brush kStep pixels per update.
void record(gui::BrushEffect& effect, Input input)
{
    gui::BrushParams params;
    params.size = kBrush;
    params.alpha_max = 255.0f;
    params.smooth_len = input == all_soft ? kBrush * 0.5f : 30.0f;
    const Vector2 start = input == diagonal ? Vector2{120, 60} : Vector2{110, 384};
    const Vector2 step = input == diagonal ? Vector2{kStep * 0.8f, kStep * 0.6f} : Vector2{kStep, 0};
    effect.start_record(start, params);
    for (int i = 1; i <= 40; ++i)
        effect.add_record_point(kDt, {start.x + step.x * static_cast<float>(i), start.y + step.y * static_cast<float>(i)});
}

void BM_UpdatePlay(benchmark::State& state)
{
    const auto input = static_cast<Input>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    gui::BrushEffect effect;
    effect.set_image(opaque_picture());
    record(effect, input);
    effect.start_play(mode, effect.path_duration());
    for (auto _ : state) {
        if (effect.is_finished()) {
            state.PauseTiming();
            effect.start_play(mode, effect.path_duration());
            state.ResumeTiming();
        }
        effect.update_play(kDt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The segments one playback travels, as update_play truncates them.
std::vector<std::pair<Vector2, Vector2>> segments(Input input)
{
    gui::BrushEffect effect;
    effect.set_image(opaque_picture());
    record(effect, input);
    effect.start_play(gui::BrushEffect::reveal, effect.path_duration());
    std::vector<std::pair<Vector2, Vector2>> result;
    while (!effect.is_finished()) {
        const Vector2 from = effect.current_position();
        effect.update_play(kDt);
        const Vector2 to = effect.current_position();
        result.push_back({{static_cast<float>(static_cast<int>(from.x)), static_cast<float>(static_cast<int>(from.y))},
                          {static_cast<float>(static_cast<int>(to.x)), static_cast<float>(static_cast<int>(to.y))}});
    }
    return result;
}

// Sets the alpha of every pixel of the segment's capsule's bounding box, kept on the picture.
void fill_box(Zest::MemoryImage& image, Vector2 a, Vector2 b, std::uint32_t alpha)
{
    const int reach = static_cast<int>(kBrush * 0.5f) + 1;
    const int x0 = std::max(static_cast<int>(std::min(a.x, b.x)) - reach, 0);
    const int x1 = std::min(static_cast<int>(std::max(a.x, b.x)) + reach, kWidth - 1);
    const int y0 = std::max(static_cast<int>(std::min(a.y, b.y)) - reach, 0);
    const int y1 = std::min(static_cast<int>(std::max(a.y, b.y)) + reach, kHeight - 1);
    std::uint32_t* bits = image.GetBits();
    for (int y = y0; y <= y1; ++y) {
        std::uint32_t* p = bits + y * kWidth;
        for (int x = x0; x <= x1; ++x)
            p[x] = (p[x] & 0x00FFFFFFu) | (alpha << 24);
    }
    image.BitsChanged();
}

void BM_FillBoundingBox(benchmark::State& state)
{
    const auto input = static_cast<Input>(state.range(0));
    const std::vector<std::pair<Vector2, Vector2>> travelled = segments(input);
    const std::shared_ptr<Zest::MemoryImage> image = opaque_picture();
    std::size_t next = 0;
    std::uint32_t alpha = 0;
    for (auto _ : state) {
        const auto& [a, b] = travelled[next];
        fill_box(*image, a, b, alpha);
        next = (next + 1) % travelled.size();
        alpha = (alpha + 1) & 0xFF;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"input", "mode"});
    for (int input : {row, diagonal, all_soft})
        for (int mode : {gui::BrushEffect::reveal, gui::BrushEffect::erase})
            b->Args({input, mode});
}

BENCHMARK(BM_UpdatePlay)->Apply(modes);
BENCHMARK(BM_FillBoundingBox)->ArgName("input")->Arg(row)->Arg(diagonal)->Arg(all_soft);

} // namespace
