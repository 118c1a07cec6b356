// Sprites on the 3D path: a frame of 2,000 64 x 64 translucent sprites (eight pictures in turn) drawn
// through D3DInterface::Blt onto the display's drawing target, against the same textures drawn
// straight through the device, one textured quad (four vertices, six indices) per sprite: what a
// renderer's plain texture copy amounts to. Each frame ends waiting for the card (one pixel read
// back), so both count finished drawing. Runs on the window's renderer of the video driver SDL picks
// (SDL_VIDEODRIVER chooses); skipped unless that renderer is accelerated with target textures.
// Target: Blt keeps at least 0.8 of the device's sprite rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "platform/RenderDevice.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprite = 64;
constexpr int kSprites = 2000;
constexpr int kPictures = 8;

struct Placement {
    float x;
    float y;
};

// A window and an application whose display runs in 3D on the window's renderer; mError says why
// not when it cannot.
class SpriteWorld {
public:
    SpriteWorld()
    {
        if (!platform::video_init(mError))
            return;
        mVideo = true;
        platform::WindowRequest request;
        request.client_width = kWidth;
        request.client_height = kHeight;
        request.shown = true;
        mWindow = platform::create_window(request, &platform::default_window_proc);
        if (mWindow == 0) {
            mError = "window: " + platform::error_text();
            return;
        }
        mApp.mWidth = kWidth;
        mApp.mHeight = kHeight;
        mApp.mColorDepth = 32;
        mApp.mDDInterface = new Zest::DDInterface(&mApp);
        // In 2D first: a renderer that cannot take the 3D path is turned away here, before the
        // back-end would record the refusal in the settings.
        if (Display().Init(mWindow, true) != Zest::DDInterface::RESULT_OK) {
            mError = "display: " + Display().mLastError;
            return;
        }
        const std::unique_ptr<platform::RenderDevice> probe = platform::screen_render_device(*Display().mScreen);
        const platform::RenderCaps caps = probe != nullptr ? probe->caps() : platform::RenderCaps();
        mRenderer = caps.name;
        if (!caps.accelerated || !caps.target_textures) {
            mError = "renderer \"" + caps.name + "\" is not accelerated with target textures";
            return;
        }
        Display().mUse3D = true;
        if (Display().Init(mWindow, true) != Zest::DDInterface::RESULT_OK || Display().mD3D == nullptr) {
            mError = "3D display: " + Display().mLastError;
            return;
        }

        std::vector<std::uint32_t> argb(kSprite * kSprite);
        for (int picture = 0; picture < kPictures; ++picture) {
            for (int y = 0; y < kSprite; ++y)
                for (int x = 0; x < kSprite; ++x)
                    argb[std::size_t(y * kSprite + x)] = std::uint32_t(x * 4) << 24 |
                                                         std::uint32_t(picture * 30) << 16 |
                                                         std::uint32_t(y * 4) << 8 | 0x80u;
            auto image = std::make_unique<Zest::MemoryImage>();
            image->SetBits(argb.data(), kSprite, kSprite, true);
            if (!Display().mD3D->CreateImageTexture(image.get())) {
                mError = "texture: " + Zest::gD3DDevice.mLastError;
                return;
            }
            mPictures.push_back(std::move(image));
        }
        // Fixed pseudo-random places over the whole target.
        std::uint32_t seed = 12345;
        const auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 8) % std::uint32_t(range));
        };
        for (int i = 0; i < kSprites; ++i)
            mPlaces.push_back({next(kWidth - kSprite), next(kHeight - kSprite)});
        mReady = true;
    }
    ~SpriteWorld()
    {
        mPictures.clear(); // their textures go back through the display
        if (mApp.mDDInterface != nullptr)
            Display().Cleanup();
        if (mWindow != 0)
            platform::destroy_window(mWindow);
        if (mVideo)
            platform::video_quit();
    }

    Zest::DDInterface& Display() { return *mApp.mDDInterface; }
    platform::RenderDevice& Device() { return *Display().mRenderDevice; }

    // Hands the frame to the card and waits for it by reading a pixel of the target back.
    bool Finish()
    {
        std::uint32_t pixel = 0;
        return Device().flush() && Device().read_pixels(0, 0, 1, 1, &pixel, 4);
    }

    bool mReady = false;
    std::string mError;
    std::string mRenderer;
    std::vector<std::unique_ptr<Zest::MemoryImage>> mPictures;
    std::vector<Placement> mPlaces;

private:
    Zest::ZestAppBase mApp;
    platform::WindowHandle mWindow = 0;
    bool mVideo = false;
};

void Count(benchmark::State& state, const SpriteWorld& world)
{
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.SetLabel(world.mRenderer);
}

void BM_D3DBlt(benchmark::State& state)
{
    SpriteWorld world;
    if (!world.mReady) {
        state.SkipWithError(world.mError.c_str());
        return;
    }
    Zest::D3DInterface& d3d = *world.Display().mD3D;
    const Zest::Rect source(0, 0, kSprite, kSprite);
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i)
            d3d.Blt(world.mPictures[std::size_t(i % kPictures)].get(), world.mPlaces[std::size_t(i)].x,
                    world.mPlaces[std::size_t(i)].y, source, Zest::Color::White, 0, false);
        d3d.EndScene();
        if (!world.Finish() || !Zest::gD3DDevice.mLastError.empty()) {
            state.SkipWithError(Zest::gD3DDevice.mLastError.empty() ? world.Device().error().c_str()
                                                                     : Zest::gD3DDevice.mLastError.c_str());
            break;
        }
    }
    Count(state, world);
}
BENCHMARK(BM_D3DBlt)->Unit(benchmark::kMillisecond);

void BM_DeviceQuads(benchmark::State& state)
{
    SpriteWorld world;
    if (!world.mReady) {
        state.SkipWithError(world.mError.c_str());
        return;
    }
    platform::RenderDevice& device = world.Device();
    // The same textures Blt draws from: one piece holds a whole 64 x 64 picture.
    std::vector<platform::RenderTexture*> textures;
    for (const auto& picture : world.mPictures) {
        const Zest::TextureData* data = picture->mTextureData;
        if (data == nullptr || data->mPieces.size() != 1 || data->mPieces[0].mTexture == nullptr) {
            state.SkipWithError("a picture is not one texture");
            return;
        }
        textures.push_back(data->mPieces[0].mTexture);
    }
    const std::int32_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (auto _ : state) {
        bool ok = device.set_target(world.Display().mDrawTarget);
        for (int i = 0; ok && i < kSprites; ++i) {
            const float x = world.mPlaces[std::size_t(i)].x;
            const float y = world.mPlaces[std::size_t(i)].y;
            const platform::RenderVertex quad[4] = {{x, y, 0xFFFFFFFFu, 0, 0},
                                                    {x, y + kSprite, 0xFFFFFFFFu, 0, 1},
                                                    {x + kSprite, y, 0xFFFFFFFFu, 1, 0},
                                                    {x + kSprite, y + kSprite, 0xFFFFFFFFu, 1, 1}};
            ok = device.draw_triangles(textures[std::size_t(i % kPictures)], platform::BlendMode::Blend, quad, 4,
                                       indices, 6);
        }
        if (!ok || !world.Finish()) {
            state.SkipWithError(device.error().c_str());
            break;
        }
    }
    Count(state, world);
}
BENCHMARK(BM_DeviceQuads)->Unit(benchmark::kMillisecond);

} // namespace
