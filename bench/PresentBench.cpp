// Presenting a 1024 x 768 frame through the display (DDInterface::Redraw: the drawing surface is
// the streaming texture's memory on this renderer, so no upload; copy to the target, present) on SDL's software renderer of the dummy video driver, in
// XRGB8888 and RGB565, with and without the cursor picture on top, changed from the frame before or
// not (then it is compared and not presented again); against SDL_ConvertPixels of
// the same frame into the window's format (the desktop mode's format on the dummy driver), the
// least any presentation of a CPU frame must do. Every case reports the frame's pixels per second.
// Targets: an unchanged frame (compared only) at most the conversion; a changed one, which is also
// kept as the frame on screen, at most 3x the conversion (throughput ratio >= 0.33).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;

void Count(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// A frame with some variety in every channel.
void FillFrame(platform::Surface& surface)
{
    const int bytes = surface.GetFormat().mBitCount / 8;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        std::uint8_t* row = surface.Pixels() + std::size_t(y) * std::size_t(surface.GetPitch());
        for (int x = 0; x < surface.GetWidth(); ++x) {
            const std::uint32_t value = std::uint32_t(x * 7 + y * 13) * 0x010203u;
            if (bytes == 4)
                reinterpret_cast<std::uint32_t*>(row)[x] = value & 0xFFFFFFu;
            else
                reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(value);
        }
    }
}

// SDL video on the dummy driver, a window of the frame's size and an application whose display
// presents into it.
class PresentWorld {
public:
    explicit PresentWorld(int depth)
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        if (!platform::video_init(error))
            throw std::runtime_error("video: " + error);
        platform::WindowRequest request;
        request.client_width = kWidth;
        request.client_height = kHeight;
        request.shown = true;
        mWindow = platform::create_window(request, &platform::default_window_proc);
        if (mWindow == 0)
            throw std::runtime_error("window: " + platform::error_text());
        mApp.mWidth = kWidth;
        mApp.mHeight = kHeight;
        mApp.mColorDepth = depth;
        mApp.mDDInterface = new Zest::DDInterface(&mApp);
        if (Display().Init(mWindow, true) != Zest::DDInterface::RESULT_OK)
            throw std::runtime_error("display: " + Display().mLastError);
        FillFrame(*Display().mDrawSurface);
    }
    ~PresentWorld()
    {
        Display().Cleanup();
        platform::destroy_window(mWindow);
        platform::video_quit();
    }

    Zest::DDInterface& Display() { return *mApp.mDDInterface; }

private:
    Zest::ZestAppBase mApp;
    platform::WindowHandle mWindow = 0;
};

void BM_Present(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const bool withCursor = state.range(1) != 0;
    const bool changed = state.range(2) != 0;
    PresentWorld world(depth);
    std::unique_ptr<Zest::MemoryImage> cursor;
    if (withCursor) {
        cursor = std::make_unique<Zest::MemoryImage>();
        std::vector<std::uint32_t> argb(32 * 32, 0xC0FFFFFFu);
        cursor->SetBits(argb.data(), 32, 32, true);
        world.Display().ChangeCursorImage(cursor.get());
        world.Display().UpdateCursorPos(kWidth / 2, kHeight / 2);
    }
    // A changed frame has one pixel of every row changed, so that all of it is compared, kept and
    // shown; an unchanged one is compared only.
    platform::Surface& frame = *world.Display().mDrawSurface;
    for (auto _ : state) {
        if (changed) {
            for (int y = 0; y < kHeight; ++y)
                frame.Pixels()[std::size_t(y) * std::size_t(frame.GetPitch()) + std::size_t(y % 64)] ^= 0x10;
        }
        if (!world.Display().Redraw()) {
            state.SkipWithError(world.Display().mLastError.c_str());
            break;
        }
    }
    world.Display().ChangeCursorImage(nullptr);
    Count(state);
}
BENCHMARK(BM_Present)
    ->ArgsProduct({{32, 16}, {0, 1}, {1, 0}})
    ->ArgNames({"depth", "cursor", "changed"})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertPixels(benchmark::State& state)
{
    const int depth = int(state.range(0));
    PresentWorld world(depth); // the window's format is known once video runs
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const platform::Surface& frame = *world.Display().mDrawSurface;
    const Uint32 source = depth == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    const int targetPitch = kWidth * SDL_BYTESPERPIXEL(mode.format);
    std::vector<std::uint8_t> target(std::size_t(targetPitch) * kHeight);
    for (auto _ : state) {
        if (SDL_ConvertPixels(kWidth, kHeight, source, frame.Pixels(), frame.GetPitch(),
                              mode.format, target.data(), targetPitch) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Count(state);
    state.SetLabel(SDL_GetPixelFormatName(mode.format));
}
BENCHMARK(BM_ConvertPixels)->Arg(32)->Arg(16)->ArgName("depth")->Unit(benchmark::kMillisecond);

} // namespace
