// Software blits of memory images into a 1024 x 768 ARGB memory image, one core, each against
// references doing the same operation on the same pixels:
// - Copy: an opaque full-screen BlitImage onto an opaque image (the run-length fast path copies
//   whole rows) against memcpy of the bytes, pixman SRC and SDL_BlitSurface with NONE;
// - SpriteOpaque / SpritePartial: a 512 x 512 sprite (runs of 40 % transparent, 20 % partial and
//   40 % opaque pixels) tiled over the screen, onto an opaque image (fast path) and onto one with
//   partial alpha (the composing path), against pixman OVER onto x8r8g8b8 and a8r8g8b8 and
//   SDL_BlitSurface with BLEND;
// - Additive: 256 x 256 tiles of the sprite, drawn additively, against pixman ADD and SDL ADD;
// - Rotated: the 512 x 512 sprite turned by 30 degrees with bilinear sampling, against pixman with
//   an affine transform, the BILINEAR filter and OVER;
// - StretchNearest / StretchFiltered: an opaque 512 x 384 picture stretched to the screen, against
//   SDL_SoftStretch / SDL_SoftStretchLinear and pixman NEAREST / BILINEAR (OVER, edges padded);
// - ShrinkFiltered: an opaque 2048 x 1536 picture filtered down to the screen, against pixman
//   BILINEAR.
// Drawn again and again, the partial-alpha screen grows opaque where the sprite covers it; none of
// the blends costs more or less for that. pixman gets the premultiplied source, SDL the straight one. Every case reports items (screen
// pixels covered; source pixels for the rotated blit) and bytes (4 per item) per second, so the
// ratio of two cases of one group is ours over the reference's. Each of our cases checks that it
// drew: a blit that quietly drew nothing would look fast.
// Targets: Copy >= 0.67x memcpy (aim 0.9) and >= 1.0x pixman and SDL; every other group >= 1.0x
// each reference.
#include <benchmark/benchmark.h>

#include <pixman.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;
constexpr int kSprite = 512;
constexpr int kAddTile = 256;
constexpr double kAngle = std::numbers::pi / 6.0;

using Pixels = std::vector<std::uint32_t>;

void Count(benchmark::State& state, std::int64_t items)
{
    state.SetItemsProcessed(state.iterations() * items);
    state.SetBytesProcessed(state.iterations() * items * 4);
}

// ---- Pictures ----

// An opaque picture with some variety in every channel; the negative changes every pixel of the
// positive.
Pixels OpaquePicture(int width, int height, bool negative = false)
{
    const std::uint32_t flip = negative ? 0x00FFFFFFu : 0;
    Pixels pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                0xFF000000u |
                (flip ^ std::uint32_t((x * 255 / width) << 16 | (y * 255 / height) << 8 | ((x ^ y) & 0xFF)));
    return pixels;
}

// The screen's background with alpha 0, 128 and 255 in diagonal bands 64 pixels wide.
Pixels PartialAlphaBackground()
{
    Pixels pixels = OpaquePicture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t alpha[3] = {0, 128, 255};
            std::uint32_t& p = pixels[std::size_t(y) * kWidth + std::size_t(x)];
            p = (p & 0x00FFFFFFu) | alpha[((x + y) / 64) % 3] << 24;
        }
    return pixels;
}

// A source picture drawn in tiles over the screen.
struct Source {
    Pixels mPixels;
    int mWidth, mHeight;
};

// The run-pattern sprite, size x size.
Source Sprite(int size)
{
    return {bench::RunsPicture(size), size, size};
}

// A screen-sized picture of random alpha: one tile.
Source RandomAlpha()
{
    return {bench::RandomAlphaPicture(kWidth, kHeight), kWidth, kHeight};
}

// Places of a tile of the given size that cover the screen; the tiles of the last row and column
// are cut to the screen.
struct Tile {
    int mX, mY, mWidth, mHeight;
};

std::vector<Tile> Tiles(int width, int height)
{
    std::vector<Tile> tiles;
    for (int y = 0; y < kHeight; y += height)
        for (int x = 0; x < kWidth; x += width)
            tiles.push_back({x, y, std::min(width, kWidth - x), std::min(height, kHeight - y)});
    return tiles;
}

// ---- Our side ----

std::unique_ptr<Zest::MemoryImage> MakeImage(const Pixels& pixels, int width, int height,
                                             Zest::ZestAppBase* app = nullptr)
{
    auto image = std::make_unique<Zest::MemoryImage>(app);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

// The screen image, registered with an application: additive drawing reads its saturation table.
class Screen {
public:
    explicit Screen(const Pixels& background) : mFirst(background)
    {
        mImage = MakeImage(background, kWidth, kHeight, &mApp);
    }
    ~Screen() { mImage.reset(); }

    Zest::MemoryImage& Image() { return *mImage; }
    const std::uint32_t* Bits() const { return mImage->mBits.get(); }
    bool Changed() const { return mImage->mBits && !std::equal(mFirst.begin(), mFirst.end(), Bits()); }

private:
    Zest::ZestAppBase mApp;
    std::unique_ptr<Zest::MemoryImage> mImage;
    Pixels mFirst;
};

// Runs the draw per iteration and fails the case when the screen came out unchanged.
void RunOurs(benchmark::State& state, Screen& screen, std::int64_t items, const std::function<void()>& draw)
{
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    if (!screen.Changed())
        state.SkipWithError("the blit drew nothing");
    Count(state, items);
}

void OurCopy(benchmark::State& state)
{
    Screen screen(OpaquePicture(kWidth, kHeight));
    const Pixels negative = OpaquePicture(kWidth, kHeight, true);
    auto source = MakeImage(negative, kWidth, kHeight);
    RunOurs(state, screen, kPixels, [&] {
        screen.Image().BlitImage(source.get(), 0, 0, Zest::Rect(0, 0, kWidth, kHeight), Zest::Color::White, 0);
    });
    if (screen.Bits() && !std::equal(negative.begin(), negative.end(), screen.Bits()))
        state.SkipWithError("the opaque copy is not exact");
}

void DrawTiles(Screen& screen, Zest::MemoryImage& sprite, const std::vector<Tile>& tiles, int drawMode)
{
    for (const Tile& t : tiles)
        screen.Image().BlitImage(&sprite, t.mX, t.mY, Zest::Rect(0, 0, t.mWidth, t.mHeight), Zest::Color::White,
                                 drawMode);
}

void OurSprite(benchmark::State& state, const Pixels& background, const Source& source, int drawMode)
{
    Screen screen(background);
    auto sprite = MakeImage(source.mPixels, source.mWidth, source.mHeight);
    const std::vector<Tile> tiles = Tiles(source.mWidth, source.mHeight);
    RunOurs(state, screen, kPixels, [&] { DrawTiles(screen, *sprite, tiles, drawMode); });
}

// The tiles' draw with a source made afresh for each iteration (not timed): the first draw of a
// source also builds its run map, which every later draw reuses.
void OurFirstSprite(benchmark::State& state, const Pixels& background, const Source& source, int drawMode)
{
    Screen screen(background);
    const std::vector<Tile> tiles = Tiles(source.mWidth, source.mHeight);
    for (auto _ : state) {
        auto sprite = MakeImage(source.mPixels, source.mWidth, source.mHeight);
        const auto start = std::chrono::steady_clock::now();
        DrawTiles(screen, *sprite, tiles, drawMode);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (!screen.Changed())
        state.SkipWithError("the blit drew nothing");
    Count(state, kPixels);
}

// The sprite's top-left corner and centre on the screen: centred.
constexpr float kRotatedX = (kWidth - kSprite) / 2.0f;
constexpr float kRotatedY = (kHeight - kSprite) / 2.0f;
constexpr float kCentre = kSprite / 2.0f;

void OurRotated(benchmark::State& state, const Source& source)
{
    Screen screen(OpaquePicture(kWidth, kHeight));
    auto sprite = MakeImage(source.mPixels, kSprite, kSprite);
    RunOurs(state, screen, std::int64_t(kSprite) * kSprite, [&] {
        screen.Image().BlitImageRotated(sprite.get(), kRotatedX, kRotatedY, Zest::Rect(0, 0, kSprite, kSprite),
                                        Zest::Rect(0, 0, kWidth, kHeight), Zest::Color::White, 0, kAngle,
                                        kCentre, kCentre);
    });
}

void OurStretch(benchmark::State& state, int sourceWidth, int sourceHeight, bool nearest)
{
    Screen screen(OpaquePicture(kWidth, kHeight));
    auto source = MakeImage(OpaquePicture(sourceWidth, sourceHeight, true), sourceWidth, sourceHeight);
    const Zest::Rect screenRect(0, 0, kWidth, kHeight);
    RunOurs(state, screen, kPixels, [&] {
        screen.Image().BlitImageStretched(source.get(), screenRect, Zest::Rect(0, 0, sourceWidth, sourceHeight),
                                          screenRect, Zest::Color::White, 0, nearest);
    });
}

// Bandwidth of the C library's copy of the screen's bytes.
void MemcpyCopy(benchmark::State& state)
{
    const Pixels from = OpaquePicture(kWidth, kHeight, true);
    Pixels to = OpaquePicture(kWidth, kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    Count(state, kPixels);
}

// ---- pixman ----

class PixmanPicture {
public:
    PixmanPicture(Pixels pixels, int width, int height, pixman_format_code_t format)
        : mPixels(std::move(pixels))
    {
        mImage = pixman_image_create_bits(format, width, height, mPixels.data(), width * 4);
    }
    ~PixmanPicture() { pixman_image_unref(mImage); }
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
    pixman_image_t* Image() const { return mImage; }

private:
    Pixels mPixels;
    pixman_image_t* mImage = nullptr;
};

void PixmanCopy(benchmark::State& state)
{
    PixmanPicture screen(OpaquePicture(kWidth, kHeight), kWidth, kHeight, PIXMAN_a8r8g8b8);
    PixmanPicture source(OpaquePicture(kWidth, kHeight, true), kWidth, kHeight, PIXMAN_a8r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source.Image(), nullptr, screen.Image(), 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
        benchmark::ClobberMemory();
    }
    Count(state, kPixels);
}

// The tiled sprite with op onto a screen of the format; an a8r8g8b8 screen gets the premultiplied
// background.
void PixmanSprite(benchmark::State& state, const Pixels& background, pixman_format_code_t format,
                  const Source& source, pixman_op_t op)
{
    PixmanPicture screen(bench::Premultiplied(background), kWidth, kHeight, format);
    PixmanPicture sprite(bench::Premultiplied(source.mPixels), source.mWidth, source.mHeight, PIXMAN_a8r8g8b8);
    const std::vector<Tile> tiles = Tiles(source.mWidth, source.mHeight);
    for (auto _ : state) {
        for (const Tile& t : tiles)
            pixman_image_composite32(op, sprite.Image(), nullptr, screen.Image(), 0, 0, 0, 0, t.mX, t.mY, t.mWidth,
                                     t.mHeight);
        benchmark::ClobberMemory();
    }
    Count(state, kPixels);
}

// Sets the transform that takes screen points to source points.
void SetTransform(pixman_image_t* image, double a, double b, double c, double d, double e, double f)
{
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(a);
    transform.matrix[0][1] = pixman_double_to_fixed(b);
    transform.matrix[0][2] = pixman_double_to_fixed(c);
    transform.matrix[1][0] = pixman_double_to_fixed(d);
    transform.matrix[1][1] = pixman_double_to_fixed(e);
    transform.matrix[1][2] = pixman_double_to_fixed(f);
    pixman_image_set_transform(image, &transform);
}

void PixmanRotated(benchmark::State& state, const Source& source)
{
    PixmanPicture screen(OpaquePicture(kWidth, kHeight), kWidth, kHeight, PIXMAN_x8r8g8b8);
    PixmanPicture sprite(bench::Premultiplied(source.mPixels), kSprite, kSprite, PIXMAN_a8r8g8b8);
    // Screen point p samples centre + R(-angle) (p - screen centre), as our rotated blit does.
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    const double x0 = kRotatedX + kCentre, y0 = kRotatedY + kCentre;
    SetTransform(sprite.Image(), c, -s, kCentre - c * x0 + s * y0, s, c, kCentre - s * x0 - c * y0);
    pixman_image_set_filter(sprite.Image(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The turned square's bounding box.
    const double half = kCentre * (c + s);
    const int left = int(std::floor(x0 - half)), top = int(std::floor(y0 - half));
    const int right = int(std::ceil(x0 + half)), bottom = int(std::ceil(y0 + half));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, sprite.Image(), nullptr, screen.Image(), left, top, 0, 0, left,
                                 top, right - left, bottom - top);
        benchmark::ClobberMemory();
    }
    Count(state, std::int64_t(kSprite) * kSprite);
}

void PixmanStretch(benchmark::State& state, int sourceWidth, int sourceHeight, pixman_filter_t filter)
{
    PixmanPicture screen(OpaquePicture(kWidth, kHeight), kWidth, kHeight, PIXMAN_x8r8g8b8);
    PixmanPicture source(OpaquePicture(sourceWidth, sourceHeight, true), sourceWidth, sourceHeight,
                         PIXMAN_a8r8g8b8);
    SetTransform(source.Image(), double(sourceWidth) / kWidth, 0, 0, 0, double(sourceHeight) / kHeight, 0);
    pixman_image_set_filter(source.Image(), filter, nullptr, 0);
    pixman_image_set_repeat(source.Image(), PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source.Image(), nullptr, screen.Image(), 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
        benchmark::ClobberMemory();
    }
    Count(state, kPixels);
}

// ---- SDL ----

class SdlPicture {
public:
    SdlPicture(Pixels pixels, int width, int height) : mPixels(std::move(pixels))
    {
        mSurface = SDL_CreateRGBSurfaceWithFormatFrom(mPixels.data(), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
    }
    ~SdlPicture() { SDL_FreeSurface(mSurface); }
    SdlPicture(const SdlPicture&) = delete;
    SdlPicture& operator=(const SdlPicture&) = delete;
    SDL_Surface* Surface() const { return mSurface; }

private:
    Pixels mPixels;
    SDL_Surface* mSurface = nullptr;
};

// The source in tiles over the screen.
void SdlBlit(benchmark::State& state, const Pixels& background, const Source& sourcePicture, SDL_BlendMode mode)
{
    SdlPicture screen(background, kWidth, kHeight);
    SdlPicture source(sourcePicture.mPixels, sourcePicture.mWidth, sourcePicture.mHeight);
    if (screen.Surface() == nullptr || source.Surface() == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetSurfaceBlendMode(source.Surface(), mode);
    const std::vector<Tile> tiles = Tiles(sourcePicture.mWidth, sourcePicture.mHeight);
    for (auto _ : state) {
        for (const Tile& t : tiles) {
            SDL_Rect from{0, 0, t.mWidth, t.mHeight};
            SDL_Rect to{t.mX, t.mY, t.mWidth, t.mHeight};
            SDL_BlitSurface(source.Surface(), &from, screen.Surface(), &to);
        }
        benchmark::ClobberMemory();
    }
    Count(state, kPixels);
}

void SdlStretch(benchmark::State& state, bool linear)
{
    SdlPicture screen(OpaquePicture(kWidth, kHeight), kWidth, kHeight);
    SdlPicture source(OpaquePicture(kSprite, kSprite * 3 / 4, true), kSprite, kSprite * 3 / 4);
    if (screen.Surface() == nullptr || source.Surface() == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        const int result = linear ? SDL_SoftStretchLinear(source.Surface(), nullptr, screen.Surface(), nullptr)
                                  : SDL_SoftStretch(source.Surface(), nullptr, screen.Surface(), nullptr);
        if (result != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    Count(state, kPixels);
}

// ---- The cases, by group: ours first, then the references ----

struct Case {
    std::string mName;
    std::function<void(benchmark::State&)> mRun;
    bool mManualTime = false; // the case times only what it says (first draws)
};

const bool kRegistered = [] {
    const auto opaque = [] { return OpaquePicture(kWidth, kHeight); };
    std::vector<Case> cases = {
        {"Copy/Ours", OurCopy},
        {"Copy/Memcpy", MemcpyCopy},
        {"Copy/PixmanSrc", PixmanCopy},
        {"Copy/SdlNone",
         [=](benchmark::State& s) {
             SdlBlit(s, opaque(), {OpaquePicture(kWidth, kHeight, true), kWidth, kHeight}, SDL_BLENDMODE_NONE);
         }},
    };
    // Each blended group twice: the run-pattern sprite ("Sprite...", "Additive", "Rotated") and a
    // screen of random alpha ("Random..."; 512 x 512 for the rotated blit). Ours also by its first
    // draw of a new source, which builds the run map.
    for (const bool random : {false, true}) {
        const auto source = [=](int spriteSize) { return random ? RandomAlpha() : Sprite(spriteSize); };
        const std::string sprite = random ? "Random" : "Sprite";
        const std::string add = random ? "RandomAdditive" : "Additive";
        const std::string rotated = random ? "RandomRotated" : "Rotated";
        const Case group[] = {
            {sprite + "Opaque/Ours", [=](benchmark::State& s) { OurSprite(s, opaque(), source(kSprite), 0); }},
            {sprite + "Opaque/OursFirstBlit",
             [=](benchmark::State& s) { OurFirstSprite(s, opaque(), source(kSprite), 0); }, true},
            {sprite + "Opaque/PixmanOverX8r8g8b8",
             [=](benchmark::State& s) { PixmanSprite(s, opaque(), PIXMAN_x8r8g8b8, source(kSprite), PIXMAN_OP_OVER); }},
            {sprite + "Opaque/PixmanOverA8r8g8b8",
             [=](benchmark::State& s) { PixmanSprite(s, opaque(), PIXMAN_a8r8g8b8, source(kSprite), PIXMAN_OP_OVER); }},
            {sprite + "Opaque/SdlBlend",
             [=](benchmark::State& s) { SdlBlit(s, opaque(), source(kSprite), SDL_BLENDMODE_BLEND); }},

            {sprite + "Partial/Ours",
             [=](benchmark::State& s) { OurSprite(s, PartialAlphaBackground(), source(kSprite), 0); }},
            {sprite + "Partial/PixmanOverA8r8g8b8",
             [=](benchmark::State& s) {
                 PixmanSprite(s, PartialAlphaBackground(), PIXMAN_a8r8g8b8, source(kSprite), PIXMAN_OP_OVER);
             }},
            {sprite + "Partial/SdlBlend",
             [=](benchmark::State& s) { SdlBlit(s, PartialAlphaBackground(), source(kSprite), SDL_BLENDMODE_BLEND); }},

            {add + "/Ours", [=](benchmark::State& s) { OurSprite(s, opaque(), source(kAddTile), 1); }},
            {add + "/PixmanAdd",
             [=](benchmark::State& s) { PixmanSprite(s, opaque(), PIXMAN_a8r8g8b8, source(kAddTile), PIXMAN_OP_ADD); }},
            {add + "/SdlAdd", [=](benchmark::State& s) { SdlBlit(s, opaque(), source(kAddTile), SDL_BLENDMODE_ADD); }},

            {rotated + "/Ours",
             [=](benchmark::State& s) {
                 OurRotated(s, random ? Source{bench::RandomAlphaPicture(kSprite, kSprite), kSprite, kSprite}
                                      : Sprite(kSprite));
             }},
            {rotated + "/PixmanBilinearOver",
             [=](benchmark::State& s) {
                 PixmanRotated(s, random ? Source{bench::RandomAlphaPicture(kSprite, kSprite), kSprite, kSprite}
                                         : Sprite(kSprite));
             }},
        };
        cases.insert(cases.end(), std::begin(group), std::end(group));
    }
    const Case stretches[] = {
        {"StretchNearest/Ours", [](benchmark::State& s) { OurStretch(s, kSprite, kSprite * 3 / 4, true); }},
        {"StretchNearest/SdlSoftStretch", [](benchmark::State& s) { SdlStretch(s, false); }},
        {"StretchNearest/PixmanNearest",
         [](benchmark::State& s) { PixmanStretch(s, kSprite, kSprite * 3 / 4, PIXMAN_FILTER_NEAREST); }},

        {"StretchFiltered/Ours", [](benchmark::State& s) { OurStretch(s, kSprite, kSprite * 3 / 4, false); }},
        {"StretchFiltered/SdlSoftStretchLinear", [](benchmark::State& s) { SdlStretch(s, true); }},
        {"StretchFiltered/PixmanBilinear",
         [](benchmark::State& s) { PixmanStretch(s, kSprite, kSprite * 3 / 4, PIXMAN_FILTER_BILINEAR); }},

        {"ShrinkFiltered/Ours", [](benchmark::State& s) { OurStretch(s, 2 * kWidth, 2 * kHeight, false); }},
        {"ShrinkFiltered/PixmanBilinear",
         [](benchmark::State& s) { PixmanStretch(s, 2 * kWidth, 2 * kHeight, PIXMAN_FILTER_BILINEAR); }},
    };
    cases.insert(cases.end(), std::begin(stretches), std::end(stretches));
    for (const Case& c : cases) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.mName.c_str(), c.mRun);
        if (c.mManualTime)
            b->UseManualTime();
    }
    return true;
}();

} // namespace
