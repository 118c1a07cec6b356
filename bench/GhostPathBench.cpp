// A ghost's new path: Ghost::build_path for a path of random points across the 1024 x 768 view (the
// big ghost's area, a 128 x 128 picture), against the same number of plain CubicInterpolator
// evaluations of the chord-keyed curve through the same points at the same sample times (the
// measurement's own cost). Inputs: the ghost's 10 points, and 40 points as the worst case (every
// evaluation looks its segment up among more keys). The generator is seeded alike for both, so both
// walk the same path.
// Target: the path takes at most 1.2 times the evaluations (one path is built within a frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/SmoothMovement.h"
#include "platform/CrtRandom.h"

namespace {

namespace gui = velko::game::gui;
using velko::math::Vector2;

constexpr unsigned kSeed = 42;
const Vector2 kStart{512.0f, 384.0f};

std::unique_ptr<gui::Ghost> ViewGhost(std::int32_t points)
{
    auto picture = std::make_shared<Zest::MemoryImage>();
    picture->Create(128, 128);
    picture->Clear();
    Zest::SharedImageHandle handle;
    handle.SetKeptImage(picture);
    // Without a desktop the step is the chord's hundred-thousandth alone: the most samples.
    auto ghost = std::make_unique<gui::Ghost>(nullptr, 1.0f);
    ghost->set_animation(handle, 1.0f, {0.0f, 0.0f}, {1024.0f, 0.0f}, {1024.0f, 768.0f});
    ghost->set_motion(200.0f, 0.0f, 0.0f, points);
    return ghost;
}

float Length(Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

void BM_GhostBuildPath(benchmark::State& state)
{
    const auto points = static_cast<std::int32_t>(state.range(0));
    const std::unique_ptr<gui::Ghost> ghost = ViewGhost(points);
    for (auto _ : state) {
        platform::crt_srand(kSeed);
        ghost->set_position(kStart);
        ghost->build_path();
        benchmark::DoNotOptimize(ghost->path().keys().back().time);
    }
}

void BM_CurveEvaluations(benchmark::State& state)
{
    const auto points = static_cast<std::int32_t>(state.range(0));
    const std::unique_ptr<gui::Ghost> ghost = ViewGhost(points);
    // The same points the ghost draws, keyed by chord length, and the same sample times.
    platform::crt_srand(kSeed);
    std::vector<Vector2> path{kStart};
    for (std::int32_t i = 1; i < points; ++i)
        path.push_back(ghost->random_position());
    gui::Path2 curve;
    std::vector<float> times{0.0f};
    curve.add_key(path[0], 0.0f);
    for (std::size_t i = 1; i < path.size(); ++i) {
        times.push_back(times.back() + Length(path[i] - path[i - 1]));
        curve.add_key(path[i], times.back());
    }
    const float step = times.back() * 0.00001f;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        evaluations = 0;
        for (std::size_t i = 1; i < times.size(); ++i) {
            for (float s = times[i - 1] + step; s < times[i]; s += step) {
                benchmark::DoNotOptimize(curve.value(s));
                ++evaluations;
            }
        }
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}

BENCHMARK(BM_GhostBuildPath)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEvaluations)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
