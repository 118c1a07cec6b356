// The jigsaw's cutting: a 1024 x 768 picture cut along a generated mask of 60 areas (cells around 60
// scattered points, each of its own colour, with ragged borders), against one plain pass that copies
// the picture's pixels. Target: at most 10 times the copy, since the cut runs while the puzzle's
// screen opens. Reported apart, the worst case a damaged or lossy mask gives: a 256 x 256
// checkerboard, one piece per pixel. Its cost is that of the 65,536 pieces it hands out (a piece, its
// picture and its shadow each), not of its pixels: its reference is making as many one-pixel pieces
// straight away, and its target at most 3 times that.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "minigames/puzzle/Piece.h"
#include "minigames/puzzle/PieceCutter.h"
#include "platform/CrtRandom.h"

namespace {

using velko::puzzle::PieceCutter;
using velko::puzzle::PixelRows;

constexpr int width = 1024;
constexpr int height = 768;
constexpr int areas = 60;

// A picture of smooth gradients with full alpha.
std::vector<std::uint32_t> picture(int w, int h)
{
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                0xFF000000u | std::uint32_t((x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x + y) & 0xFF));
    }
    return pixels;
}

// Each pixel takes the colour of its nearest point; rows shifted by a few pixels to and fro make the
// borders jagged, as a hand-drawn mask's are.
std::vector<std::uint32_t> area_mask()
{
    platform::CrtRandom random(7);
    struct Point {
        int x, y;
        std::uint32_t colour;
    };
    std::vector<Point> points;
    for (int i = 0; i < areas; ++i)
        points.push_back({random.next() % width, random.next() % height,
                          0xFF000000u | std::uint32_t(40 + i * 3) << 16 | std::uint32_t(random.next() & 0xFFFF)});
    std::vector<std::uint32_t> mask(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const int shift = int(std::lround(4.0 * std::sin(y / 9.0)));
        for (int x = 0; x < width; ++x) {
            long best = -1;
            std::uint32_t colour = 0;
            for (const Point& p : points) {
                const long d = long(x + shift - p.x) * (x + shift - p.x) + long(y - p.y) * (y - p.y);
                if (best < 0 || d < best) {
                    best = d;
                    colour = p.colour;
                }
            }
            mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
        }
    }
    return mask;
}

std::vector<std::uint32_t> checkerboard(int size)
{
    std::vector<std::uint32_t> mask(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            mask[std::size_t(y) * std::size_t(size) + std::size_t(x)] = ((x + y) & 1) != 0 ? 0xFFFFFFFFu : 0xFF808080u;
    }
    return mask;
}

void BM_CopyPicture(benchmark::State& state)
{
    const std::vector<std::uint32_t> source = picture(width, height);
    std::vector<std::uint32_t> target(source.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < source.size(); ++i)
            target[i] = source[i];
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond);

void BM_CutSixtyAreas(benchmark::State& state)
{
    const std::vector<std::uint32_t> source = picture(width, height);
    const std::vector<std::uint32_t> mask = area_mask();
    std::size_t pieces = 0;
    for (auto _ : state) {
        PieceCutter cutter(nullptr, {source.data(), width, height}, {mask.data(), width, height}, 128);
        const auto cut = cutter.cut();
        pieces = cut.size();
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_CutSixtyAreas)->Unit(benchmark::kMillisecond);

void BM_CutCheckerboard(benchmark::State& state)
{
    constexpr int size = 256;
    const std::vector<std::uint32_t> source = picture(size, size);
    const std::vector<std::uint32_t> mask = checkerboard(size);
    std::size_t pieces = 0;
    for (auto _ : state) {
        PieceCutter cutter(nullptr, {source.data(), size, size}, {mask.data(), size, size}, 128);
        const auto cut = cutter.cut();
        pieces = cut.size();
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_CutCheckerboard)->Unit(benchmark::kMillisecond);

// The checkerboard's reference: a one-pixel piece, with its picture and shadow, for every pixel.
void BM_MakeOnePixelPieces(benchmark::State& state)
{
    constexpr int size = 256;
    const std::vector<std::uint32_t> source = picture(size, size);
    std::size_t pieces = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<velko::puzzle::Piece>> made;
        made.reserve(source.size());
        for (int x = 0; x < size; ++x) {
            for (int y = 0; y < size; ++y) {
                auto image = std::make_shared<Zest::MemoryImage>();
                auto shadow = std::make_shared<Zest::MemoryImage>();
                image->Create(1, 1);
                shadow->Create(1, 1);
                const std::uint32_t pixel = source[std::size_t(y) * size + std::size_t(x)];
                image->GetBits()[0] = pixel;
                shadow->GetBits()[0] = (((pixel >> 24) * 128) >> 8) << 24;
                image->BitsChanged();
                shadow->BitsChanged();
                made.push_back(std::make_shared<velko::puzzle::Piece>(nullptr, velko::math::Point2<std::int32_t>{x, y},
                                                                      std::move(image), std::move(shadow), false));
            }
        }
        pieces = made.size();
        benchmark::DoNotOptimize(made.data());
    }
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_MakeOnePixelPieces)->Unit(benchmark::kMillisecond);

} // namespace
