// Contour pictures: create_contour, hard and soft, around a 256 x 256 picture with a band of 4
// pixels (target: at most 1 ms per call, so that 50 objects of 4 frames stay inside a 200 ms level
// load). Two pictures: a sprite (an opaque blob with a soft edge, the usual object picture) and the
// runs picture of the blit benchmarks (an edge every few pixels, far more band than any object).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "base/StringUtils.h"
#include "framework/display/MemoryImage.h"
#include "logic/hit/Contour.h"
#include "logic/game/SkinServices.h"
#include "logic/hit/VisiblePixel.h"

namespace {

namespace logic = velko::game::logic;

constexpr int size = 256;
constexpr std::uint32_t band = 4;

// The one value the visible-pixel test reads.
class BenchSkin : public logic::SkinServices {
public:
    Zest::SharedImageHandle image_file(const std::string&, bool) override { return {}; }
    bool value_exist(const std::string& key) const override { return key == "menu/game/@visible_pixel_alpha"; }
    bool value_exist_at(const std::string& path, const std::string& name) const override
    {
        return value_exist(path + "/@" + name);
    }
    std::string string(const std::string& path, const std::string& name) const override
    {
        return value_exist_at(path, name) ? "50" : "";
    }
    float float_value(const std::string&, const std::string&) const override { return 50.0f; }
    std::int32_t int_value(const std::string&, const std::string&) const override { return 50; }
    std::u16string text(const std::string& key) const override { return velko::wide_string(key); }
};

// An opaque disc of radius 110 in the middle, its alpha falling to 0 over the next 3 pixels.
std::vector<std::uint32_t> sprite_picture()
{
    std::vector<std::uint32_t> pixels(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float r = std::sqrt(float((x - 128) * (x - 128) + (y - 128) * (y - 128)));
            const float cover = std::fmin(std::fmax((113.0f - r) / 3.0f, 0.0f), 1.0f);
            pixels[std::size_t(y) * size + std::size_t(x)] = std::uint32_t(cover * 255.0f) << 24 | 0x806040u;
        }
    return pixels;
}

std::unique_ptr<Zest::MemoryImage> make_picture(int kind)
{
    static const bool skin_installed = [] {
        logic::install_common_skin(std::make_shared<BenchSkin>());
        return true;
    }();
    (void)skin_installed;
    const std::vector<std::uint32_t> pixels = kind == 0 ? sprite_picture() : bench::RunsPicture(size);
    auto picture = std::make_unique<Zest::MemoryImage>(nullptr);
    picture->SetBits(pixels.data(), size, size);
    return picture;
}

void contour(benchmark::State& state, bool weighted)
{
    const auto picture = make_picture(int(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "sprite" : "runs");
    const Zest::Color colour(255, 220, 120);
    for (auto _ : state) {
        auto result = logic::create_contour(*picture, {0, 0, size, size}, 0.0f, colour, band, 255, 0, weighted);
        benchmark::DoNotOptimize(result->GetBits());
    }
}

void BM_ContourHard(benchmark::State& state)
{
    contour(state, false);
}
BENCHMARK(BM_ContourHard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ContourSoft(benchmark::State& state)
{
    contour(state, true);
}
BENCHMARK(BM_ContourSoft)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
