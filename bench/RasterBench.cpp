// Software triangle fills into 1024 x 768 destinations in ARGB, XRGB8888 and RGB565, one core,
// each against references drawing the same triangles into the same kind of buffer:
// - Nearest / Bilinear: a 512 x 512 texture (runs of transparent, partial and opaque texels, so the
//   blending members run) turned by 30 degrees and scaled by 2.5 so that its two triangles cover
//   the whole screen, drawn through RasterizeTriangles with the buffer's format code, against
//   pixman with the same affine transform (NEAREST / BILINEAR filter, OVER) and SDL_RenderGeometry
//   on a software renderer (SDL_CreateSoftwareRenderer over an SDL_Surface wrapping the buffer,
//   texture blend mode BLEND, scale mode nearest / linear; SDL's software triangles sample the
//   nearest texel whatever the scale mode, so its bilinear case does nearest work);
// - NearestRandomAlpha / BilinearRandomAlpha: the same with a 1024 x 768 texture whose every texel
//   has a random alpha (40% transparent, 20% partial, 40% opaque; the C runtime's generator from
//   seed 1), turned by 30 degrees and scaled by 1.6 to cover the screen: the worst case for loops
//   that go by runs of alpha;
// - OursFirstDraw, in each of those groups: the draw of a texture whose pixels have just changed,
//   as the first draw of a new texture is (the rasterizer looks the texels over again for
//   transparent and partial alpha); the Ours case is the steady state;
// - Gouraud: 10,000 opaque triangles of 50 pixels each with a colour per vertex, drawn one call per
//   triangle, against SDL_RenderGeometry with vertex colours on the software renderer (one call for
//   all of them).
// pixman gets the premultiplied texture, SDL the straight one. The textured cases report screen
// pixels (items_per_second) and their bytes (bytes_per_second), the Gouraud cases triangles
// (items_per_second) and the bytes of their 50 pixels, so the ratio of two cases of one group is
// ours over the reference's. Every case checks that it drew: a fill that quietly drew nothing
// would look fast.
// Targets: every group >= 1.0x each reference.
#include <benchmark/benchmark.h>

#include <pixman.h>
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"
#include "platform/CrtRandom.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;
constexpr double kAngle = std::numbers::pi / 6.0;
constexpr int kTriangles = 10000;
constexpr double kLeg = 10.0; // right-angled triangles with two legs of 10: 50 pixels
constexpr std::int64_t kTrianglePixels = 50;

using Pixels = std::vector<std::uint32_t>;
using bench::Premultiplied;
using bench::RunsPicture;

// ---- Destinations ----

enum class Format { Argb, Xrgb8888, Rgb565 };

struct FormatInfo {
    const char* mName;
    int mCode;                  // our destination pixel-format code
    int mBytes;                 // per pixel
    pixman_format_code_t mPixman;
    std::uint32_t mSdl;
};

FormatInfo DescribeFormat(Format format)
{
    switch (format) {
    case Format::Argb: return {"Argb", 0x8888, 4, PIXMAN_a8r8g8b8, SDL_PIXELFORMAT_ARGB8888};
    case Format::Xrgb8888: return {"Xrgb8888", 0x888, 4, PIXMAN_x8r8g8b8, SDL_PIXELFORMAT_RGB888};
    case Format::Rgb565: break;
    }
    return {"Rgb565", 0x565, 2, PIXMAN_r5g6b5, SDL_PIXELFORMAT_RGB565};
}

// A 1024 x 768 buffer of the format holding an opaque background with variety in every channel.
class Screen {
public:
    explicit Screen(Format format) : mInfo(DescribeFormat(format))
    {
        mWords.resize(std::size_t(Pitch()) * kHeight / 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t r = std::uint32_t(x * 255 / kWidth), g = std::uint32_t(y * 255 / kHeight);
                const std::uint32_t b = std::uint32_t((x ^ y) & 0xFF);
                std::uint8_t* p = Bytes() + std::size_t(y) * std::size_t(Pitch()) + std::size_t(x) * std::size_t(mInfo.mBytes);
                if (mInfo.mBytes == 2) {
                    const std::uint16_t v = std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                    std::memcpy(p, &v, 2);
                } else {
                    const std::uint32_t v = 0xFF000000u | r << 16 | g << 8 | b;
                    std::memcpy(p, &v, 4);
                }
            }
        mFirst = mWords;
    }

    const FormatInfo& Info() const { return mInfo; }
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(mWords.data()); }
    std::uint32_t* Words() { return mWords.data(); }
    int Pitch() const { return kWidth * mInfo.mBytes; }
    bool Changed() const { return mWords != mFirst; }
    std::int64_t ScreenBytes() const { return kPixels * mInfo.mBytes; }

private:
    FormatInfo mInfo;
    Pixels mWords;
    Pixels mFirst;
};

// ---- Pictures and geometry ----

// A width x height picture whose every pixel has a random alpha: 40% transparent, 20% partial
// (1 to 254), 40% opaque, with random colours; the same every run.
Pixels RandomAlphaPicture(int width, int height)
{
    platform::CrtRandom random(1);
    Pixels pixels(std::size_t(width) * std::size_t(height));
    for (std::uint32_t& pixel : pixels) {
        const int kind = random.next() % 5;
        const std::uint32_t alpha = kind < 2 ? 0 : kind == 2 ? 1 + std::uint32_t(random.next() % 254) : 255;
        const std::uint32_t colour = std::uint32_t(random.next()) << 9 ^ std::uint32_t(random.next());
        pixel = alpha << 24 | (colour & 0xFFFFFF);
    }
    return pixels;
}

// A texture and how it is laid on the screen: its centre on the screen's, turned by the angle and
// scaled so that it covers the whole screen.
struct Source {
    int mWidth;
    int mHeight;
    double mScale; // screen pixels per texel
    Pixels mPixels;
};

enum class SourceKind { Runs, RandomAlpha };

Source MakeSource(SourceKind kind)
{
    // The turned 1280-pixel square still covers every corner of the screen.
    if (kind == SourceKind::Runs)
        return {512, 512, 2.5, RunsPicture(512)};
    // The turned 1638 x 1229 rectangle does too.
    return {kWidth, kHeight, 1.6, RandomAlphaPicture(kWidth, kHeight)};
}

struct Corner {
    double mX, mY, mU, mV; // screen position; texture position 0..1
};

// The texture's corners on the screen, in strip order.
std::vector<Corner> QuadCorners(const Source& source)
{
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    const double halfWidth = source.mWidth / 2.0 * source.mScale;
    const double halfHeight = source.mHeight / 2.0 * source.mScale;
    std::vector<Corner> corners;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
        const double dx = (2 * u - 1) * halfWidth, dy = (2 * v - 1) * halfHeight;
        corners.push_back({kWidth / 2.0 + c * dx - s * dy, kHeight / 2.0 + s * dx + c * dy, u, v});
    }
    return corners;
}

// The texture position (in texels) that screen point (x, y) samples:
// centre + R(-angle) (p - screen centre) / scale.
std::pair<double, double> Sampled(const Source& source, double x, double y)
{
    const double c = std::cos(kAngle) / source.mScale, s = std::sin(kAngle) / source.mScale;
    const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
    return {source.mWidth / 2.0 + c * dx + s * dy, source.mHeight / 2.0 - s * dx + c * dy};
}

// The same mapping cut to the screen: its corners with the texture positions they sample. SDL
// 2.26's software triangles misdraw, and read outside their texture, when vertices lie far outside
// the target, so SDL gets the quad already clipped (the turned texture covers the whole screen).
std::vector<Corner> ScreenCorners(const Source& source)
{
    std::vector<Corner> corners;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {double(kWidth), 0.0}, {0.0, double(kHeight)},
                               {double(kWidth), double(kHeight)}}) {
        const auto [u, v] = Sampled(source, x, y);
        corners.push_back({x, y, u / source.mWidth, v / source.mHeight});
    }
    return corners;
}

struct ColouredTriangle {
    double mX[3], mY[3];
    std::uint32_t mColor[3]; // opaque ARGB
};

// Right-angled triangles with legs of kLeg at random places and turns, a random opaque colour at
// each corner; the same every run.
std::vector<ColouredTriangle> GouraudTriangles()
{
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<ColouredTriangle> triangles(kTriangles);
    for (ColouredTriangle& t : triangles) {
        const double x = 12.0 + double(next() % std::uint32_t(kWidth - 24));
        const double y = 12.0 + double(next() % std::uint32_t(kHeight - 24));
        const double turn = double(next() % 3600) * std::numbers::pi / 1800.0;
        const double c = std::cos(turn) * kLeg, s = std::sin(turn) * kLeg;
        t.mX[0] = x, t.mY[0] = y;
        t.mX[1] = x + c, t.mY[1] = y + s;
        t.mX[2] = x - s, t.mY[2] = y + c;
        for (std::uint32_t& colour : t.mColor)
            colour = 0xFF000000u | (next() & 0xFFFFFFu);
    }
    return triangles;
}

void CountScreen(benchmark::State& state, const Screen& screen)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * screen.ScreenBytes());
}

void CountTriangles(benchmark::State& state, const Screen& screen)
{
    state.SetItemsProcessed(state.iterations() * kTriangles);
    state.SetBytesProcessed(state.iterations() * kTriangles * kTrianglePixels * screen.Info().mBytes);
}

// ---- Our side ----

// firstDraw: the texture's pixels change before every draw, as a new texture's are new.
void OurTexture(benchmark::State& state, Format format, SourceKind kind, bool bilinear, bool firstDraw)
{
    Zest::InitTriangleRasterizers();
    Screen screen(format);
    const Source source = MakeSource(kind);
    Zest::MemoryImage texture(nullptr);
    texture.SetBits(source.mPixels.data(), source.mWidth, source.mHeight, true);
    std::vector<Zest::TriVertex> strip;
    for (const Corner& c : QuadCorners(source)) {
        Zest::TriVertex v;
        v.mX = float(c.mX);
        v.mY = float(c.mY);
        v.mU = float(c.mU);
        v.mV = float(c.mV);
        v.mColor = 0xFFFFFFFFu;
        strip.push_back(v);
    }
    const Zest::Rect clip(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        if (firstDraw)
            texture.BitsChanged();
        Zest::RasterizeTriangles(strip.data(), int(strip.size()), &texture, Zest::Color::White, 0, clip,
                                 screen.Bytes(), screen.Pitch(), screen.Info().mCode, bilinear, false);
        benchmark::ClobberMemory();
    }
    if (!texture.mHasTrans || !texture.mHasAlpha)
        state.SkipWithError("the texture does not take the blending members");
    else if (!screen.Changed())
        state.SkipWithError("the fill drew nothing");
    CountScreen(state, screen);
}

void OurGouraud(benchmark::State& state, Format format)
{
    Zest::InitTriangleRasterizers();
    Screen screen(format);
    std::vector<Zest::TriVertex> vertices;
    for (const ColouredTriangle& t : GouraudTriangles())
        for (int i = 0; i < 3; ++i) {
            Zest::TriVertex v;
            v.mX = float(t.mX[i]);
            v.mY = float(t.mY[i]);
            v.mColor = t.mColor[i];
            vertices.push_back(v);
        }
    const Zest::Rect clip(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        for (std::size_t i = 0; i < vertices.size(); i += 3)
            Zest::RasterizeTriangles(&vertices[i], 3, nullptr, Zest::Color::White, 0, clip, screen.Bytes(),
                                     screen.Pitch(), screen.Info().mCode, false, true);
        benchmark::ClobberMemory();
    }
    if (!screen.Changed())
        state.SkipWithError("the fill drew nothing");
    CountTriangles(state, screen);
}

// ---- pixman ----

void PixmanTexture(benchmark::State& state, Format format, SourceKind kind, pixman_filter_t filter)
{
    Screen screen(format);
    const Source picture = MakeSource(kind);
    Pixels texels = Premultiplied(picture.mPixels);
    pixman_image_t* destination = pixman_image_create_bits(screen.Info().mPixman, kWidth, kHeight,
                                                           screen.Words(), screen.Pitch());
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.mWidth, picture.mHeight,
                                                      texels.data(), picture.mWidth * 4);
    // Screen point p samples Sampled(p): linear in p.
    const auto [u0, v0] = Sampled(picture, 0.0, 0.0);
    const auto [ux, vx] = Sampled(picture, 1.0, 0.0);
    const auto [uy, vy] = Sampled(picture, 0.0, 1.0);
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(ux - u0);
    transform.matrix[0][1] = pixman_double_to_fixed(uy - u0);
    transform.matrix[0][2] = pixman_double_to_fixed(u0);
    transform.matrix[1][0] = pixman_double_to_fixed(vx - v0);
    transform.matrix[1][1] = pixman_double_to_fixed(vy - v0);
    transform.matrix[1][2] = pixman_double_to_fixed(v0);
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, filter, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, destination, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(destination);
    if (!screen.Changed())
        state.SkipWithError("pixman drew nothing");
    CountScreen(state, screen);
}

// ---- SDL's software renderer ----

class SdlTarget {
public:
    explicit SdlTarget(Screen& screen)
    {
        mSurface = SDL_CreateRGBSurfaceWithFormatFrom(screen.Bytes(), kWidth, kHeight, screen.Info().mBytes * 8,
                                                      screen.Pitch(), screen.Info().mSdl);
        if (mSurface != nullptr)
            mRenderer = SDL_CreateSoftwareRenderer(mSurface);
    }
    ~SdlTarget()
    {
        if (mRenderer != nullptr)
            SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mSurface);
    }
    SdlTarget(const SdlTarget&) = delete;
    SdlTarget& operator=(const SdlTarget&) = delete;

    SDL_Renderer* Renderer() const { return mRenderer; }

private:
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
};

SDL_Color SdlColour(std::uint32_t argb)
{
    return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)};
}

// Draws per iteration and flushes the renderer's queue, so that the pixels are written in the
// timed loop.
void RunSdl(benchmark::State& state, SDL_Renderer* renderer, const std::function<int()>& draw)
{
    for (auto _ : state) {
        if (draw() != 0 || SDL_RenderFlush(renderer) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
}

void SdlTexture(benchmark::State& state, Format format, SourceKind kind, SDL_ScaleMode scaleMode)
{
    Screen screen(format);
    SdlTarget target(screen);
    Source source = MakeSource(kind);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(source.mPixels.data(), source.mWidth, source.mHeight,
                                                              32, source.mWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = target.Renderer() != nullptr && picture != nullptr
                               ? SDL_CreateTextureFromSurface(target.Renderer(), picture)
                               : nullptr;
    if (texture == nullptr) {
        state.SkipWithError(SDL_GetError());
        SDL_FreeSurface(picture);
        return;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, scaleMode);
    std::vector<SDL_Vertex> vertices;
    for (const Corner& c : ScreenCorners(source))
        vertices.push_back({{float(c.mX), float(c.mY)}, {255, 255, 255, 255}, {float(c.mU), float(c.mV)}});
    const int indices[6] = {0, 1, 2, 1, 3, 2};
    RunSdl(state, target.Renderer(), [&] {
        return SDL_RenderGeometry(target.Renderer(), texture, vertices.data(), int(vertices.size()), indices, 6);
    });
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(picture);
    if (!screen.Changed())
        state.SkipWithError("SDL drew nothing");
    CountScreen(state, screen);
}

void SdlGouraud(benchmark::State& state, Format format)
{
    Screen screen(format);
    SdlTarget target(screen);
    if (target.Renderer() == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Opaque colours written as they are, as ours are.
    SDL_SetRenderDrawBlendMode(target.Renderer(), SDL_BLENDMODE_NONE);
    std::vector<SDL_Vertex> vertices;
    for (const ColouredTriangle& t : GouraudTriangles())
        for (int i = 0; i < 3; ++i)
            vertices.push_back({{float(t.mX[i]), float(t.mY[i])}, SdlColour(t.mColor[i]), {0.0f, 0.0f}});
    RunSdl(state, target.Renderer(), [&] {
        return SDL_RenderGeometry(target.Renderer(), nullptr, vertices.data(), int(vertices.size()), nullptr, 0);
    });
    if (!screen.Changed())
        state.SkipWithError("SDL drew nothing");
    CountTriangles(state, screen);
}

// ---- The cases, by group: ours first, then the references ----

struct Filter {
    const char* mName;
    bool mBilinear;
    const char* mPixmanName;
    pixman_filter_t mPixman;
    const char* mSdlName;
    SDL_ScaleMode mSdl;
};

constexpr Filter kFilters[] = {
    {"Nearest", false, "PixmanNearestOver", PIXMAN_FILTER_NEAREST, "SdlGeometry", SDL_ScaleModeNearest},
    {"Bilinear", true, "PixmanBilinearOver", PIXMAN_FILTER_BILINEAR, "SdlGeometryLinear", SDL_ScaleModeLinear},
};

const bool kRegistered = [] {
    using Case = std::pair<std::string, std::function<void(benchmark::State&)>>;
    for (Format format : {Format::Argb, Format::Xrgb8888, Format::Rgb565}) {
        const std::string name = DescribeFormat(format).mName;
        std::vector<Case> cases;
        for (SourceKind kind : {SourceKind::Runs, SourceKind::RandomAlpha})
            for (const Filter& f : kFilters) {
                const std::string group =
                    f.mName + std::string(kind == SourceKind::Runs ? "" : "RandomAlpha") + "/" + name + "/";
                cases.insert(cases.end(), {
                    {group + "Ours", [=](benchmark::State& s) { OurTexture(s, format, kind, f.mBilinear, false); }},
                    {group + "OursFirstDraw",
                     [=](benchmark::State& s) { OurTexture(s, format, kind, f.mBilinear, true); }},
                    {group + f.mPixmanName, [=](benchmark::State& s) { PixmanTexture(s, format, kind, f.mPixman); }},
                    {group + f.mSdlName, [=](benchmark::State& s) { SdlTexture(s, format, kind, f.mSdl); }},
                });
            }
        cases.insert(cases.end(), {
            {"Gouraud/" + name + "/Ours", [=](benchmark::State& s) { OurGouraud(s, format); }},
            {"Gouraud/" + name + "/SdlGeometry", [=](benchmark::State& s) { SdlGouraud(s, format); }},
        });
        for (const auto& [caseName, run] : cases)
            benchmark::RegisterBenchmark(caseName.c_str(), run);
    }
    return true;
}();

} // namespace
