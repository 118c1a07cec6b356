// Fills into 32-bit ARGB memory on a 1024 x 768 image, one core, each against a reference doing
// the same operation: the memory image's opaque FillRect against pixman_fill, SDL_FillRect (on a
// software surface over the same pixels) and memset; FillRect at alpha 128 over an opaque image
// against pixman OVER of a solid colour; FillSpansCoverage of a text-like coverage mask against
// pixman OVER of a solid colour through an a8 mask. The counters are pixels per second.
// Targets: opaque fill >= 1.0x pixman and SDL, >= 0.8x memset; alpha 128 >= 1.0x pixman OVER;
// coverage >= 1.0x pixman OVER through the mask.
#include <benchmark/benchmark.h>

#include <pixman.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/display/MemoryImage.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;
constexpr std::uint32_t kOpaqueBackground = 0xFF3C6E96;

// The destination: a memory image registered with no application, opaque all over.
std::unique_ptr<Zest::MemoryImage> MakeImage()
{
    auto image = std::make_unique<Zest::MemoryImage>(nullptr);
    const std::vector<std::uint32_t> pixels(std::size_t(kPixels), kOpaqueBackground);
    image->SetBits(pixels.data(), kWidth, kHeight, false);
    return image;
}

void CountPixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Lines of text: 16-pixel lines with 4 pixels between them, 10-pixel cells of strokes (stems,
// bars, bowls) 1.6 pixels wide with a one-pixel soft edge, and gaps between words; most bytes are
// 0, the strokes 255, the edges in between.
std::vector<std::uint8_t> MakeTextCoverage()
{
    std::vector<std::uint8_t> coverage(std::size_t(kPixels), 0);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const auto stroke = [&](int cellX, int cellY, auto distance) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 10; ++x) {
                const int px = cellX + x, py = cellY + y;
                if (px >= kWidth || py >= kHeight)
                    continue;
                const double d = distance(x + 0.5, y + 0.5);
                const double value = std::clamp(1.3 - d, 0.0, 1.0) * 255.0;
                std::uint8_t& c = coverage[std::size_t(py) * kWidth + std::size_t(px)];
                c = std::max<std::uint8_t>(c, std::uint8_t(value));
            }
    };
    for (int lineY = 2; lineY + 16 <= kHeight; lineY += 20) {
        for (int cellX = 4; cellX + 10 <= kWidth; cellX += 10) {
            if (next() % 7 == 0) // a space
                continue;
            const unsigned shape = next();
            if (shape & 1)
                stroke(cellX, lineY, [](double x, double) { return std::fabs(x - 2.5) - 0.3; });
            if (shape & 2)
                stroke(cellX, lineY, [](double, double y) { return std::fabs(y - 8.5) - 0.3; });
            if (shape & 4)
                stroke(cellX, lineY, [](double x, double y) { return std::fabs(std::hypot(x - 5.0, y - 10.0) - 3.5) - 0.3; });
            if (shape & 8)
                stroke(cellX, lineY, [](double x, double y) { return std::fabs((x - 1.0) * 0.8 - (y - 2.0) * 0.6) - 0.3; });
        }
    }
    return coverage;
}

// ---- Opaque fill of the whole image ----

// The memory image's FillRect of the whole image in one colour at the given alpha.
void FillRectWholeImage(benchmark::State& state, std::int32_t alpha)
{
    auto image = MakeImage();
    const Zest::Color color(0x12, 0x34, 0x56, alpha);
    for (auto _ : state) {
        image->FillRect(Zest::Rect(0, 0, kWidth, kHeight), color, 0);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void FillRectOpaque(benchmark::State& state)
{
    FillRectWholeImage(state, 255);
}
BENCHMARK(FillRectOpaque);

void PixmanFillOpaque(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t(kPixels), kOpaqueBackground);
    for (auto _ : state) {
        pixman_fill(pixels.data(), kWidth, 32, 0, 0, kWidth, kHeight, 0xFF123456);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(PixmanFillOpaque);

void SdlFillRectOpaque(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t(kPixels), kOpaqueBackground);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWidth, kHeight, 32, kWidth * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        SDL_FillRect(surface, nullptr, 0xFF123456);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(surface);
    CountPixels(state);
}
BENCHMARK(SdlFillRectOpaque);

// Bandwidth of the C library's fill of the same bytes.
void MemsetWholeImage(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t(kPixels), kOpaqueBackground);
    for (auto _ : state) {
        std::memset(pixels.data(), 0x5A, pixels.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(MemsetWholeImage);

// ---- Alpha 128 over an opaque image ----

void FillRectHalfAlpha(benchmark::State& state)
{
    FillRectWholeImage(state, 128);
}
BENCHMARK(FillRectHalfAlpha);

pixman_image_t* SolidImage(std::uint32_t rgb, std::uint32_t alpha)
{
    // pixman's colours are premultiplied 16-bit channels.
    const auto channel = [alpha](std::uint32_t c) { return std::uint16_t(c * alpha / 255 * 257); };
    const pixman_color_t color = {channel((rgb >> 16) & 0xFF), channel((rgb >> 8) & 0xFF), channel(rgb & 0xFF),
                                  std::uint16_t(alpha * 257)};
    return pixman_image_create_solid_fill(&color);
}

// pixman OVER of a solid colour onto an opaque image, through the mask when there is one.
void PixmanOverSolidImage(benchmark::State& state, std::uint32_t rgb, std::uint32_t alpha, pixman_image_t* mask)
{
    std::vector<std::uint32_t> pixels(std::size_t(kPixels), kOpaqueBackground);
    pixman_image_t* destination = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    pixman_image_t* source = SolidImage(rgb, alpha);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, destination, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(destination);
    CountPixels(state);
}

void PixmanOverSolid(benchmark::State& state)
{
    PixmanOverSolidImage(state, 0x123456, 128, nullptr);
}
BENCHMARK(PixmanOverSolid);

// ---- Coverage spans: text over an opaque image ----

void FillSpansCoverageText(benchmark::State& state)
{
    auto image = MakeImage();
    const std::vector<std::uint8_t> coverage = MakeTextCoverage();
    std::vector<Zest::Span> spans;
    for (int y = 0; y < kHeight; ++y)
        spans.push_back({y, 0, kWidth});
    const Zest::Color color(0x10, 0x20, 0x30, 255);
    for (auto _ : state) {
        image->FillSpansCoverage(spans.data(), int(spans.size()), color, 0, coverage.data(), 0, 0, kWidth, 0);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(FillSpansCoverageText);

void PixmanOverSolidMaskA8(benchmark::State& state)
{
    std::vector<std::uint8_t> coverage = MakeTextCoverage();
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<std::uint32_t*>(coverage.data()), kWidth);
    PixmanOverSolidImage(state, 0x102030, 255, mask);
    pixman_image_unref(mask);
}
BENCHMARK(PixmanOverSolidMaskA8);

} // namespace
