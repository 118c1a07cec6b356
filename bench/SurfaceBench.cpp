// Blits of memory images into a display image's 1024 x 768 surface, in XRGB8888 and RGB565, one
// core, each against references doing the same operation on the same pixels:
// - method K, an opaque full-screen source: memcpy of the destination's bytes, pixman SRC
//   (a8r8g8b8 to x8r8g8b8 / r5g6b5) and SDL_BlitSurface with SDL_BLENDMODE_NONE;
// - method N, a 512 x 512 sprite (runs of 40 % transparent, 20 % partial and 40 % opaque pixels)
//   tiled over the screen: pixman OVER and SDL_BLENDMODE_BLEND;
// - additive, the same sprite: pixman ADD and SDL_BLENDMODE_ADD;
// - multiply, the same sprite: SDL_BLENDMODE_MOD.
// - first draws (FirstBlit): a fresh 1024 x 768 picture (opaque; runs of transparent, partial and
//   opaque pixels; random alpha; a scene layer of soft-edged shapes with shadows on transparent
//   ground) drawn once into XRGB8888, RGB565 and RGB555, which makes its premultiplied copy in the
//   surface's format and, with alpha, its run map: against a memcpy of the picture into a fresh
//   buffer (MemcpyFreshPicture, the plain reference: what any first use of picture-sized memory
//   costs), SDL_PremultiplyAlpha and SDL_ConvertPixels into the surface's format, and pixman SRC
//   from a fresh a8r8g8b8 image (the conversion alone). Big blocks come from fresh pages here
//   (mmap threshold fixed at 128 KiB), as in a game that has not yet freed memory of that size,
//   and the first touch of a fresh page is what some virtual machines make slow (10 ms and more
//   for 3 MB). OurFirstBlit draws as the game does, its stores taken from the keep of freed
//   blocks (PixelStore.h) that the previous picture gave back; OurFirstBlitColdKeep empties the
//   keep first (not timed), so its stores land on fresh pages, which the store maps in whole 2 MiB
//   pages where the system gives them (PixelStore.h). The first-draw cases count the page faults of
//   a draw (faults).
// pixman gets the premultiplied source, SDL the straight one. Every case reports the destination
// pixels (items_per_second) and bytes (bytes_per_second) it covers per second; the ratio of
// throughputs is ours over the reference's.
// Targets: K >= 0.67x memcpy (aim 0.9), >= 1.0x pixman SRC and SDL NONE; N >= 1.0x pixman OVER
// and SDL BLEND; additive >= 1.0x pixman ADD and SDL ADD; multiply >= 1.0x SDL MOD; a first draw
// at most 5 ms per 1024 x 768 picture in every layout.
#include <benchmark/benchmark.h>

#include <pixman.h>
#include <SDL.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BenchImages.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/PixelStore.h"
#include "platform/Surfaces.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;
constexpr int kSprite = 512;

using bench::Premultiplied;
using bench::RunsPicture;

enum class Layout { Xrgb8888, Rgb565, Rgb555 };

const char* LayoutName(Layout layout)
{
    return layout == Layout::Xrgb8888 ? "xrgb8888" : layout == Layout::Rgb565 ? "rgb565" : "rgb555";
}

int BytesPerPixel(Layout layout)
{
    return layout == Layout::Xrgb8888 ? 4 : 2;
}

void Count(benchmark::State& state, Layout layout)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * kPixels * BytesPerPixel(layout));
}

// ---- Pictures ----

// An opaque full-screen picture with some variety in every channel; the copied source is the
// background's negative, so that the copy changes every pixel.
std::vector<std::uint32_t> ScreenPixels(bool negative = false)
{
    const std::uint32_t flip = negative ? 0x00FFFFFFu : 0;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPixels));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[std::size_t(y) * kWidth + std::size_t(x)] =
                0xFF000000u | (flip ^ std::uint32_t((x * 255 / kWidth) << 16 | (y * 255 / kHeight) << 8 | ((x ^ y) & 0xFF)));
    return pixels;
}

// The tiles of a source that cover the screen: x, y, width, height.
struct Tile {
    int mX, mY, mWidth, mHeight;
};

// A source picture and where it is drawn: the run-pattern sprite in four tiles, or one screen of
// random alpha.
struct Source {
    std::vector<std::uint32_t> mPixels;
    int mWidth, mHeight;
    std::vector<Tile> mTiles;
};

Source Sprite()
{
    return {RunsPicture(kSprite), kSprite, kSprite, {{0, 0, 512, 512}, {512, 0, 512, 512}, {0, 512, 512, 256}, {512, 512, 512, 256}}};
}

Source RandomAlpha()
{
    return {bench::RandomAlphaPicture(kWidth, kHeight), kWidth, kHeight, {{0, 0, kWidth, kHeight}}};
}

// ---- Our side: a display of the layout and a display image's surface ----

class Screen : public bench::DisplayScreen {
public:
    explicit Screen(Layout layout) : DisplayScreen(Format(layout), kWidth, kHeight, ScreenPixels()) {}

private:
    static platform::PixelFormat Format(Layout layout)
    {
        return layout == Layout::Xrgb8888 ? platform::PixelFormat::Xrgb8888()
               : layout == Layout::Rgb565 ? platform::PixelFormat::Rgb565()
                                          : platform::PixelFormat::Rgb555();
    }
};

std::unique_ptr<Zest::MemoryImage> MakeSource(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    auto image = std::make_unique<Zest::MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

enum class Mode { Normal, Additive, Multiply };

void DrawTiles(Zest::DDImage& image, Zest::MemoryImage& sprite, const Source& source, Mode mode)
{
    for (const Tile& t : source.mTiles) {
        const Zest::Rect from(0, 0, t.mWidth, t.mHeight);
        if (mode == Mode::Normal)
            image.SurfaceBlitNormal(&sprite, t.mX, t.mY, from, Zest::Color::White);
        else if (mode == Mode::Additive)
            image.SurfaceBlitAdditive(&sprite, t.mX, t.mY, from, Zest::Color::White);
        else
            image.SurfaceBlitMultiply(&sprite, t.mX, t.mY, from, Zest::Color::White);
    }
}

void OurSpriteBlit(benchmark::State& state, Layout layout, const Source& source, Mode mode)
{
    Screen screen(layout);
    auto sprite = MakeSource(source.mPixels, source.mWidth, source.mHeight);
    for (auto _ : state) {
        DrawTiles(screen.Image(), *sprite, source, mode);
        benchmark::ClobberMemory();
    }
    if (!screen.Changed())
        state.SkipWithError("the blit drew nothing");
    Count(state, layout);
}

// The same with a source made afresh for each iteration (not timed): its first draw also builds
// the native copy and the run map, which every later draw reuses.
void OurFirstSpriteBlit(benchmark::State& state, Layout layout, const Source& source, Mode mode)
{
    Screen screen(layout);
    for (auto _ : state) {
        auto sprite = MakeSource(source.mPixels, source.mWidth, source.mHeight);
        const auto start = std::chrono::steady_clock::now();
        DrawTiles(screen.Image(), *sprite, source, mode);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (!screen.Changed())
        state.SkipWithError("the blit drew nothing");
    Count(state, layout);
}

// ---- Method K: an opaque full-screen source ----

void OurCopyK(benchmark::State& state, Layout layout)
{
    Screen screen(layout);
    auto source = MakeSource(ScreenPixels(true), kWidth, kHeight);
    for (auto _ : state) {
        screen.Image().SurfaceBlitNormal(source.get(), 0, 0, Zest::Rect(0, 0, kWidth, kHeight), Zest::Color::White);
        benchmark::ClobberMemory();
    }
    if (!screen.Changed())
        state.SkipWithError("the blit drew nothing");
    Count(state, layout);
}
BENCHMARK_CAPTURE(OurCopyK, xrgb8888, Layout::Xrgb8888);
BENCHMARK_CAPTURE(OurCopyK, rgb565, Layout::Rgb565);

// Bandwidth of the C library's copy of the destination's bytes.
void MemcpyScreen(benchmark::State& state, Layout layout)
{
    const std::size_t bytes = std::size_t(kPixels) * std::size_t(BytesPerPixel(layout));
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    Count(state, layout);
}
BENCHMARK_CAPTURE(MemcpyScreen, xrgb8888, Layout::Xrgb8888);
BENCHMARK_CAPTURE(MemcpyScreen, rgb565, Layout::Rgb565);

// ---- pixman ----

pixman_format_code_t PixmanFormat(Layout layout)
{
    return layout == Layout::Xrgb8888 ? PIXMAN_x8r8g8b8 : layout == Layout::Rgb565 ? PIXMAN_r5g6b5 : PIXMAN_x1r5g5b5;
}

// A pixman destination holding the background picture our screen starts from.
class PixmanScreen {
public:
    explicit PixmanScreen(Layout layout)
        : mBytes(std::size_t(kPixels) * std::size_t(BytesPerPixel(layout)) / 4)
    {
        mImage = pixman_image_create_bits(PixmanFormat(layout), kWidth, kHeight, mBytes.data(),
                                          kWidth * BytesPerPixel(layout));
        std::vector<std::uint32_t> background = ScreenPixels();
        pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, background.data(), kWidth * 4);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, mImage, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_unref(source);
    }
    ~PixmanScreen() { pixman_image_unref(mImage); }
    pixman_image_t* Image() const { return mImage; }

private:
    std::vector<std::uint32_t> mBytes;
    pixman_image_t* mImage = nullptr;
};

void PixmanSrcScreen(benchmark::State& state, Layout layout)
{
    PixmanScreen screen(layout);
    std::vector<std::uint32_t> pixels = ScreenPixels(true);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, screen.Image(), 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    Count(state, layout);
}
BENCHMARK_CAPTURE(PixmanSrcScreen, xrgb8888, Layout::Xrgb8888);
BENCHMARK_CAPTURE(PixmanSrcScreen, rgb565, Layout::Rgb565);

void PixmanSpriteBlit(benchmark::State& state, Layout layout, const Source& picture, pixman_op_t op)
{
    PixmanScreen screen(layout);
    std::vector<std::uint32_t> pixels = Premultiplied(picture.mPixels);
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.mWidth, picture.mHeight, pixels.data(), picture.mWidth * 4);
    for (auto _ : state) {
        for (const Tile& t : picture.mTiles)
            pixman_image_composite32(op, source, nullptr, screen.Image(), 0, 0, 0, 0, t.mX, t.mY, t.mWidth, t.mHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    Count(state, layout);
}

// ---- SDL ----

std::uint32_t SdlFormat(Layout layout)
{
    return layout == Layout::Xrgb8888 ? SDL_PIXELFORMAT_RGB888
           : layout == Layout::Rgb565 ? SDL_PIXELFORMAT_RGB565
                                      : SDL_PIXELFORMAT_RGB555;
}

void SdlBlit(benchmark::State& state, Layout layout, std::vector<std::uint32_t> pixels, int width, int height,
             SDL_BlendMode mode, const std::vector<Tile>& tiles)
{
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, BytesPerPixel(layout) * 8, SdlFormat(layout));
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    if (screen == nullptr || source == nullptr) {
        state.SkipWithError(SDL_GetError());
        SDL_FreeSurface(source);
        SDL_FreeSurface(screen);
        return;
    }
    std::vector<std::uint32_t> background = ScreenPixels();
    SDL_Surface* start = SDL_CreateRGBSurfaceWithFormatFrom(background.data(), kWidth, kHeight, 32, kWidth * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
    if (start != nullptr) {
        SDL_SetSurfaceBlendMode(start, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(start, nullptr, screen, nullptr);
        SDL_FreeSurface(start);
    }
    SDL_SetSurfaceBlendMode(source, mode);
    for (auto _ : state) {
        for (const Tile& t : tiles) {
            SDL_Rect from{0, 0, t.mWidth, t.mHeight};
            SDL_Rect to{t.mX, t.mY, t.mWidth, t.mHeight};
            SDL_BlitSurface(source, &from, screen, &to);
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(screen);
    Count(state, layout);
}

void SdlNoneScreen(benchmark::State& state, Layout layout)
{
    SdlBlit(state, layout, ScreenPixels(true), kWidth, kHeight, SDL_BLENDMODE_NONE, {{0, 0, kWidth, kHeight}});
}
BENCHMARK_CAPTURE(SdlNoneScreen, xrgb8888, Layout::Xrgb8888);
BENCHMARK_CAPTURE(SdlNoneScreen, rgb565, Layout::Rgb565);

// ---- First draws of a fresh full-screen picture ----

enum class Picture { Opaque, Runs, Random, Scene };

// A layer of a room: soft-edged shapes (opaque inside, partial alpha over their two-pixel rims) and
// their half-transparent shadows on transparent ground, as the pictures of objects and planes are.
std::vector<std::uint32_t> ScenePicture()
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPixels), 0u);
    std::uint32_t seed = 2024;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int shape = 0; shape < 40; ++shape) {
        const double cx = next() % kWidth, cy = next() % kHeight;
        const double rx = 20 + next() % 120, ry = 20 + next() % 90;
        const std::uint32_t colour = next() & 0xFFFFFFu;
        for (int pass = 0; pass < 2; ++pass) { // the shadow, then the shape
            const double sx = pass == 0 ? cx + 8 : cx, sy = pass == 0 ? cy + 10 : cy;
            for (int y = std::max(0, int(sy - ry - 2)); y < std::min(kHeight, int(sy + ry + 3)); ++y)
                for (int x = std::max(0, int(sx - rx - 2)); x < std::min(kWidth, int(sx + rx + 3)); ++x) {
                    const double d = std::hypot((x - sx) / rx, (y - sy) / ry);
                    const double edge = (1.0 - d) * std::min(rx, ry) / 2.0; // pixels inside the rim
                    if (edge <= 0)
                        continue;
                    const std::uint32_t coverage = edge >= 1.0 ? 255u : std::uint32_t(edge * 255.0);
                    std::uint32_t& p = pixels[std::size_t(y) * kWidth + std::size_t(x)];
                    if (pass == 0)
                        p = std::max(p >> 24, coverage / 2) << 24;
                    else if (coverage >= (p >> 24))
                        p = coverage << 24 | colour;
                }
        }
    }
    return pixels;
}

// A full-screen picture: opaque, the runs pattern along every row, random alpha, or a scene layer.
std::vector<std::uint32_t> FirstPicture(Picture picture)
{
    if (picture == Picture::Opaque)
        return ScreenPixels(true);
    if (picture == Picture::Random)
        return bench::RandomAlphaPicture(kWidth, kHeight);
    if (picture == Picture::Scene)
        return ScenePicture();
    const std::vector<std::uint32_t> square = RunsPicture(kWidth);
    return {square.begin(), square.begin() + std::ptrdiff_t(kPixels)};
}

// Big blocks from fresh pages, for every case of the process (the others allocate before timing).
const bool kFreshPages = [] { return mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1; }();

// The page faults of the process so far (minor: fresh pages brought in).
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void OurFirstBlit(benchmark::State& state, Layout layout, Picture picture, bool coldKeep)
{
    Screen screen(layout);
    const std::vector<std::uint32_t> pixels = FirstPicture(picture);
    long faults = 0;
    for (auto _ : state) {
        auto fresh = MakeSource(pixels, kWidth, kHeight);
        if (coldKeep)
            Zest::pixel_store::Clear();
        const long faultsBefore = PageFaults();
        const auto start = std::chrono::steady_clock::now();
        screen.Image().SurfaceBlitNormal(fresh.get(), 0, 0, Zest::Rect(0, 0, kWidth, kHeight), Zest::Color::White);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        faults += PageFaults() - faultsBefore;
    }
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
    if (!screen.Changed())
        state.SkipWithError("the blit drew nothing");
    Count(state, layout);
}

// The plain reference: the picture copied into a fresh buffer of its size.
void MemcpyFreshPicture(benchmark::State& state, Picture picture)
{
    const std::vector<std::uint32_t> pixels = FirstPicture(picture);
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = PageFaults();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<std::uint32_t[]> copy(new std::uint32_t[pixels.size()]);
        std::memcpy(copy.get(), pixels.data(), pixels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        faults += PageFaults() - faultsBefore;
    }
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * kPixels * 4);
}

// The picture premultiplied by SDL into a fresh buffer, then converted into the surface's format.
void SdlFirstConvert(benchmark::State& state, Layout layout, Picture picture)
{
    const std::vector<std::uint32_t> pixels = FirstPicture(picture);
    std::vector<std::uint8_t> out(std::size_t(kPixels) * std::size_t(BytesPerPixel(layout)));
    for (auto _ : state) {
        std::vector<std::uint32_t> premultiplied(pixels.size());
        bool done = SDL_PremultiplyAlpha(kWidth, kHeight, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kWidth * 4,
                                         SDL_PIXELFORMAT_ARGB8888, premultiplied.data(), kWidth * 4) == 0;
        done = done && SDL_ConvertPixels(kWidth, kHeight, SDL_PIXELFORMAT_ARGB8888, premultiplied.data(), kWidth * 4,
                                         SdlFormat(layout), out.data(), kWidth * BytesPerPixel(layout)) == 0;
        if (!done) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::ClobberMemory();
    }
    Count(state, layout);
}

// A fresh pixman image of the picture converted into the surface's format.
void PixmanFirstConvert(benchmark::State& state, Layout layout, Picture picture)
{
    std::vector<std::uint32_t> pixels = FirstPicture(picture);
    PixmanScreen screen(layout);
    for (auto _ : state) {
        pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, screen.Image(), 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_unref(source);
        benchmark::ClobberMemory();
    }
    Count(state, layout);
}

const bool kFirstBlitCasesRegistered = [] {
    const std::pair<const char*, Picture> pictures[] = {{"opaque", Picture::Opaque},
                                                        {"runs", Picture::Runs},
                                                        {"random", Picture::Random},
                                                        {"scene", Picture::Scene}};
    for (const auto& [pictureName, picture] : pictures) {
        const Picture p = picture;
        benchmark::RegisterBenchmark((std::string("MemcpyFreshPicture/") + pictureName).c_str(),
                                     [p](benchmark::State& s) { MemcpyFreshPicture(s, p); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (Layout layout : {Layout::Xrgb8888, Layout::Rgb565, Layout::Rgb555}) {
            const std::string suffix = std::string("/") + pictureName + "/" + LayoutName(layout);
            benchmark::RegisterBenchmark(("OurFirstBlit" + suffix).c_str(), [p, layout](benchmark::State& s) {
                OurFirstBlit(s, layout, p, false);
            })->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("OurFirstBlitColdKeep" + suffix).c_str(), [p, layout](benchmark::State& s) {
                OurFirstBlit(s, layout, p, true);
            })->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("SdlFirstConvert" + suffix).c_str(), [p, layout](benchmark::State& s) {
                SdlFirstConvert(s, layout, p);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("PixmanFirstConvert" + suffix).c_str(), [p, layout](benchmark::State& s) {
                PixmanFirstConvert(s, layout, p);
            })->Unit(benchmark::kMillisecond);
        }
    }
    return kFreshPages;
}();

// ---- The sprite cases: method N (colour white), additive and multiply ----

// Each case runs in both layouts and with both sources, named "<case>/<layout>" for the run-pattern
// sprite and "Random<case>/<layout>" for the screen of random alpha.
struct SpriteCase {
    const char* mName;
    void (*mRun)(benchmark::State&, Layout, const Source&);
    bool mManualTime = false; // the case times only what it says (first draws)
};

void SdlSprite(benchmark::State& s, Layout l, const Source& source, SDL_BlendMode mode)
{
    SdlBlit(s, l, source.mPixels, source.mWidth, source.mHeight, mode, source.mTiles);
}

const SpriteCase kSpriteCases[] = {
    {"OurSpriteN", [](benchmark::State& s, Layout l, const Source& p) { OurSpriteBlit(s, l, p, Mode::Normal); }},
    {"OurSpriteNFirstBlit",
     [](benchmark::State& s, Layout l, const Source& p) { OurFirstSpriteBlit(s, l, p, Mode::Normal); }, true},
    {"PixmanSpriteOver",
     [](benchmark::State& s, Layout l, const Source& p) { PixmanSpriteBlit(s, l, p, PIXMAN_OP_OVER); }},
    {"SdlSpriteBlend", [](benchmark::State& s, Layout l, const Source& p) { SdlSprite(s, l, p, SDL_BLENDMODE_BLEND); }},
    {"OurSpriteAdditive",
     [](benchmark::State& s, Layout l, const Source& p) { OurSpriteBlit(s, l, p, Mode::Additive); }},
    {"PixmanSpriteAdd",
     [](benchmark::State& s, Layout l, const Source& p) { PixmanSpriteBlit(s, l, p, PIXMAN_OP_ADD); }},
    {"SdlSpriteAdd", [](benchmark::State& s, Layout l, const Source& p) { SdlSprite(s, l, p, SDL_BLENDMODE_ADD); }},
    {"OurSpriteMultiply",
     [](benchmark::State& s, Layout l, const Source& p) { OurSpriteBlit(s, l, p, Mode::Multiply); }},
    {"SdlSpriteMod", [](benchmark::State& s, Layout l, const Source& p) { SdlSprite(s, l, p, SDL_BLENDMODE_MOD); }},
};

const bool kSpriteCasesRegistered = [] {
    for (const bool random : {false, true})
        for (const SpriteCase& c : kSpriteCases)
            for (Layout layout : {Layout::Xrgb8888, Layout::Rgb565}) {
                const std::string name = std::string(random ? "Random" : "") + c.mName +
                                         (layout == Layout::Xrgb8888 ? "/xrgb8888" : "/rgb565");
                benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
                    name.c_str(), [c, layout, random](benchmark::State& s) {
                        c.mRun(s, layout, random ? RandomAlpha() : Sprite());
                    });
                if (c.mManualTime)
                    b->UseManualTime();
            }
    return true;
}();

} // namespace
