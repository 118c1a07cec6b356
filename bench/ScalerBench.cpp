// Full screen on the software renderer: a 1024 x 768 frame shown at 1280 x 960 (a 1280 x 1024
// screen, letter-boxed).
//
// - BM_Scaler: the screen's own smooth scaler (platform::FrameScaler) on the whole frame and on a
//   band of 64 changed source rows (the rows they reach), XRGB8888 and RGB565 frames, in its AVX2
//   and baseline builds; against BM_SdlStretchLinear, SDL's own linear stretch of the same XRGB8888
//   frame (SDL_SoftStretchLinear, whole and the same band), and BM_SdlRendererScaledCopy, the copy
//   SDL's software renderer makes of a frame texture with linear scaling onto a 1280 x 1024 window
//   surface (what full screen cost before the screen scaled frames itself; a 16-bit texture is
//   widened to 32 bits first there).
// - BM_PresentFrame: platform::Screen presenting its frame surface on the dummy video driver's
//   software renderer, in a window of the frame's size (windowed) and of the screen's (full screen),
//   the frame changed whole (a pixel in every row) or in a band of 64 rows: the comparison, the
//   scaling of what changed, the copy to the window surface and the cursor-less presentation.
// Targets: the scaler's whole frame at most a third of SDL's linear stretch of it; a frame changed
// in a band presents in full screen within 1.5x of windowed (a frame changed whole costs its
// scaling on top of the windowed presentation).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FrameScaler.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kScaledWidth = 1280;
constexpr int kScaledHeight = 960;
constexpr int kScreenHeight = 1024;
// The band: 64 source rows from row 352 (a strip across the middle of the frame).
constexpr int kBandTop = 352;
constexpr int kBandRows = 64;

// A frame with some variety in every channel.
template <class Pixel>
void FillFrame(Pixel* pixels, int pitch_pixels)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t value = std::uint32_t(x * 7 + y * 13) * 0x010203u ^ std::uint32_t(x * y);
            pixels[std::size_t(y) * std::size_t(pitch_pixels) + std::size_t(x)] =
                static_cast<Pixel>(sizeof(Pixel) == 4 ? value & 0xFFFFFFu : value);
        }
}

platform::PixelFormat FormatOf(int depth)
{
    return depth == 32 ? platform::PixelFormat::Xrgb8888() : platform::PixelFormat::Rgb565();
}

void BM_Scaler(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const bool band = state.range(1) != 0;
    const bool avx2 = state.range(2) != 0;
    platform::FrameScaler::limit_build(avx2 ? platform::ScalerBuild::avx2 : platform::ScalerBuild::baseline);
    if (avx2 && platform::FrameScaler::build() != platform::ScalerBuild::avx2) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const int bytes = depth / 8;
    std::vector<std::uint8_t> frame(std::size_t(kWidth) * kHeight * bytes);
    if (depth == 32)
        FillFrame(reinterpret_cast<std::uint32_t*>(frame.data()), kWidth);
    else
        FillFrame(reinterpret_cast<std::uint16_t*>(frame.data()), kWidth);
    std::vector<std::uint32_t> out(std::size_t(kScaledWidth) * kScaledHeight);
    platform::FrameScaler scaler;
    scaler.plan(kWidth, kHeight, kScaledWidth, kScaledHeight);
    const auto [first, last] =
        band ? scaler.rows_reached(kBandTop, kBandTop + kBandRows) : std::pair<int, int>{0, kScaledHeight};
    for (auto _ : state) {
        scaler.scale_rows(frame.data(), kWidth * bytes, FormatOf(depth), reinterpret_cast<std::uint8_t*>(out.data()),
                          kScaledWidth * 4, first, last);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    platform::FrameScaler::limit_build(platform::ScalerBuild::avx2);
    state.SetItemsProcessed(state.iterations() * std::int64_t(last - first) * kScaledWidth);
    state.SetLabel(std::to_string(last - first) + " rows scaled");
}
BENCHMARK(BM_Scaler)
    ->ArgsProduct({{32, 16}, {0, 1}, {1, 0}})
    ->ArgNames({"depth", "band", "avx2"})
    ->Unit(benchmark::kMillisecond);

void BM_SdlStretchLinear(benchmark::State& state)
{
    const bool band = state.range(0) != 0;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kScaledWidth, kScaledHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr || target == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    FillFrame(static_cast<std::uint32_t*>(source->pixels), source->pitch / 4);
    // The same rows the scaler's band reaches, from the band's source rows.
    platform::FrameScaler scaler;
    scaler.plan(kWidth, kHeight, kScaledWidth, kScaledHeight);
    const auto [first, last] = scaler.rows_reached(kBandTop, kBandTop + kBandRows);
    SDL_Rect from{0, kBandTop, kWidth, kBandRows};
    SDL_Rect to{0, first, kScaledWidth, last - first};
    for (auto _ : state) {
        if (SDL_SoftStretchLinear(source, band ? &from : nullptr, target, band ? &to : nullptr) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(band ? last - first : kScaledHeight) * kScaledWidth);
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_SdlStretchLinear)->Arg(0)->Arg(1)->ArgName("band")->Unit(benchmark::kMillisecond);

void BM_SdlRendererScaledCopy(benchmark::State& state)
{
    const int depth = int(state.range(0));
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, kScaledWidth, kScreenHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = window == nullptr ? nullptr : SDL_CreateSoftwareRenderer(window);
    SDL_Texture* texture =
        renderer == nullptr ? nullptr
                            : SDL_CreateTexture(renderer, depth == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565,
                                                SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (texture == nullptr || SDL_RenderSetLogicalSize(renderer, kWidth, kHeight) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    if (depth == 32)
        FillFrame(static_cast<std::uint32_t*>(pixels), pitch / 4);
    else
        FillFrame(static_cast<std::uint16_t*>(pixels), pitch / 2);
    SDL_UnlockTexture(texture);
    const SDL_Rect whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        if (SDL_RenderCopy(renderer, texture, &whole, &whole) != 0 || SDL_RenderFlush(renderer) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::DoNotOptimize(window->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kScaledWidth) * kScaledHeight);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
}
BENCHMARK(BM_SdlRendererScaledCopy)->Arg(32)->Arg(16)->ArgName("depth")->Unit(benchmark::kMillisecond);

// SDL video on the dummy driver and a window of the given size with a screen for 1024 x 768
// frames drawn in memory, and its frame surface.
class ScreenWorld {
public:
    ScreenWorld(int window_width, int window_height, int depth)
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        if (!platform::video_init(error))
            throw std::runtime_error("video: " + error);
        platform::WindowRequest request;
        request.client_width = window_width;
        request.client_height = window_height;
        request.shown = true;
        m_window = platform::create_window(request, &platform::default_window_proc);
        if (m_window == 0)
            throw std::runtime_error("window: " + platform::error_text());
        platform::Result result = 0;
        m_screen = platform::Screen::open(m_window, kWidth, kHeight, FormatOf(depth), false, error, result,
                                          platform::ScreenFrames::memory);
        if (m_screen == nullptr)
            throw std::runtime_error("screen: " + error);
        m_frame = m_screen->frame_surface(kWidth, kHeight, platform::kCapsSystemMemory);
        if (m_frame == nullptr)
            throw std::runtime_error("no frame surface: " + platform::error_text());
        if (depth == 32)
            FillFrame(reinterpret_cast<std::uint32_t*>(m_frame->Pixels()), m_frame->GetPitch() / 4);
        else
            FillFrame(reinterpret_cast<std::uint16_t*>(m_frame->Pixels()), m_frame->GetPitch() / 2);
    }
    ~ScreenWorld()
    {
        m_frame.reset();
        m_screen.reset();
        platform::destroy_window(m_window);
        platform::video_quit();
    }
    platform::Screen& screen() { return *m_screen; }
    platform::Surface& frame() { return *m_frame; }

private:
    platform::WindowHandle m_window = 0;
    std::unique_ptr<platform::Screen> m_screen;
    platform::SurfacePtr m_frame;
};

void BM_PresentFrame(benchmark::State& state)
{
    const bool full_screen = state.range(0) != 0;
    const int depth = int(state.range(1));
    const bool band = state.range(2) != 0;
    std::unique_ptr<ScreenWorld> world;
    try {
        world = std::make_unique<ScreenWorld>(full_screen ? kScaledWidth : kWidth,
                                              full_screen ? kScreenHeight : kHeight, depth);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    platform::Screen& screen = world->screen();
    platform::Surface& frame = world->frame();
    const platform::SurfaceRect whole{0, 0, kWidth, kHeight};
    const int top = kBandTop;
    const int rows = kBandRows;
    // A band is drawn as the game draws: copies onto it (two strips in turn, each with one pixel
    // of every row its own), so that only its rows count as written.
    const platform::SurfaceRect strip{0, top, kWidth, top + rows};
    platform::Surface strips[2] = {{kWidth, rows, FormatOf(depth), platform::kCapsSystemMemory},
                                   {kWidth, rows, FormatOf(depth), platform::kCapsSystemMemory}};
    for (int i = 0; i < 2; ++i) {
        strips[i].Blt(nullptr, &frame, &strip, 0);
        for (int y = 0; y < rows; ++y)
            strips[i].Pixels()[std::size_t(y) * std::size_t(strips[i].GetPitch()) + std::size_t(y % 64) * (depth / 8)] ^=
                std::uint8_t(0x10 * i);
    }
    const std::uint64_t scaled_before = screen.rows_scaled();
    int turn = 0;
    for (auto _ : state) {
        if (band) {
            if (frame.Blt(&strip, &strips[turn ^= 1], nullptr, 0) != platform::kResultOk) {
                state.SkipWithError("the strip was not drawn");
                break;
            }
        } else {
            // One pixel of every row differs.
            for (int y = 0; y < kHeight; ++y)
                frame.Pixels()[std::size_t(y) * std::size_t(frame.GetPitch()) + std::size_t(y % 64) * (depth / 8)] ^=
                    0x10;
        }
        if (!screen.present(frame, whole, whole, nullptr)) {
            state.SkipWithError(platform::error_text().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
    state.SetLabel(std::to_string((screen.rows_scaled() - scaled_before) / std::max<std::uint64_t>(state.iterations(), 1)) +
                   " rows scaled a frame");
}
BENCHMARK(BM_PresentFrame)
    ->ArgsProduct({{0, 1}, {32, 16}, {0, 1}})
    ->ArgNames({"full_screen", "depth", "band"})
    ->Unit(benchmark::kMillisecond);

} // namespace
