#include "logic/hit/Contour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Profiler.h"
#include "framework/display/MemoryImage.h"
#include "logic/hit/VisiblePixel.h"

namespace velko::game::logic {

namespace {

// Beyond these a contour would take gigabytes (the picture, its distances and the list of offsets
// within the band) for no picture the game draws.
constexpr std::int64_t max_side = 8192;
constexpr std::uint32_t max_band = 1024;

// Where the contour picture lies and which source pixels are read, in source coordinates.
struct Geometry {
    std::int64_t band = 0;        // width
    std::int64_t left = 0;        // source x of output column band
    std::int64_t top = 0;         // source y of output row band
    std::int32_t out_width = 0;
    std::int32_t out_height = 0;
    // The area cut to the source picture: the pixels read. Empty when right <= left.
    std::int64_t read_left = 0;
    std::int64_t read_top = 0;
    std::int64_t read_right = 0;
    std::int64_t read_bottom = 0;

    std::int64_t read_width() const { return read_right - read_left; }
    std::int64_t read_height() const { return read_bottom - read_top; }
    bool reads_nothing() const { return read_width() <= 0 || read_height() <= 0; }
    std::size_t out_count() const { return std::size_t(out_width) * std::size_t(out_height); }
    // The output index over source point (x, y), which lies within band of the area.
    std::size_t out_index(std::int64_t x, std::int64_t y) const
    {
        return std::size_t(y - top + band) * std::size_t(out_width) + std::size_t(x - left + band);
    }
};

Geometry make_geometry(const Zest::MemoryImage& source, const ContourArea& area, std::uint32_t width)
{
    Geometry g;
    g.band = width;
    g.left = area.left;
    g.top = area.top;
    const std::int64_t area_width = std::max<std::int64_t>(0, std::int64_t(area.right) - area.left);
    const std::int64_t area_height = std::max<std::int64_t>(0, std::int64_t(area.bottom) - area.top);
    const std::int64_t out_width = area_width + 2 * g.band;
    const std::int64_t out_height = area_height + 2 * g.band;
    if (width > max_band)
        throw_runtime_error(VELKO_HERE, "create_contour: a contour width of " + std::to_string(width) +
                                            " pixels is too large");
    if (out_width > max_side || out_height > max_side)
        throw_runtime_error(VELKO_HERE, "create_contour: a contour picture of " + std::to_string(out_width) + " x " +
                                            std::to_string(out_height) + " pixels is too large");
    g.out_width = std::int32_t(out_width);
    g.out_height = std::int32_t(out_height);

    g.read_left = std::max<std::int64_t>(area.left, 0);
    g.read_top = std::max<std::int64_t>(area.top, 0);
    g.read_right = std::min<std::int64_t>(area.left + area_width, std::max(source.GetWidth(), 0));
    g.read_bottom = std::min<std::int64_t>(area.top + area_height, std::max(source.GetHeight(), 0));
    return g;
}

const std::uint32_t* source_pixels(Zest::MemoryImage& source)
{
    const std::uint32_t* bits = source.GetBits();
    if (bits == nullptr)
        throw_runtime_error(VELKO_HERE, "create_contour: the source picture \"" + source.mFilePath +
                                            "\" has no pixels to read");
    return bits;
}

std::uint32_t colour_bits(const Zest::Color& color)
{
    return (std::uint32_t(color.mRed) & 0xFFu) << 16 | (std::uint32_t(color.mGreen) & 0xFFu) << 8 |
        (std::uint32_t(color.mBlue) & 0xFFu);
}

// A computed alpha as a pixel's alpha byte: truncated, at most 255.
std::uint32_t alpha_byte(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(alpha), 255u);
}

// The alphas from alpha0 (t = 0) to alpha1 (t = 1), kept between the two.
struct AlphaRamp {
    AlphaRamp(std::uint32_t alpha0, std::uint32_t alpha1)
        : a0(float(alpha0)), a1(float(alpha1)), lo(std::min(a0, a1)), hi(std::max(a0, a1))
    {
    }
    float at(float t) const { return std::clamp(a0 + t * (a1 - a0), lo, hi); }

    float a0;
    float a1;
    float lo;
    float hi;
};

// The source alpha divided by (k + 1), at most 255, for every alpha byte. With k + 1 == 0 any
// alpha above 0 counts as full; a negative divisor gives no alpha rather than a negative one.
std::vector<float> scaled_alphas(float divisor)
{
    std::vector<float> table(256);
    for (std::uint32_t a = 0; a < 256; ++a) {
        const float alpha = static_cast<float>(a);
        float scaled = 0.0f;
        if (divisor == 0.0f)
            scaled = alpha > 0.0f ? 255.0f : 0.0f;
        else
            scaled = std::min(alpha / divisor, 255.0f);
        table[a] = scaled > 0.0f ? scaled : 0.0f;
    }
    return table;
}

struct Offset {
    std::int32_t dx;
    std::int32_t dy;
    std::uint32_t d2;
};

// Every offset other than (0, 0) within the square of half side band whose squared length is at
// most band^2 (anything further is never taken), nearest first.
std::vector<Offset> disc_offsets(std::int64_t band)
{
    std::vector<Offset> offsets;
    const std::int64_t limit = band * band;
    for (std::int64_t dx = -band; dx <= band; ++dx)
        for (std::int64_t dy = -band; dy <= band; ++dy) {
            const std::int64_t d2 = dx * dx + dy * dy;
            if (d2 != 0 && d2 <= limit)
                offsets.push_back({std::int32_t(dx), std::int32_t(dy), std::uint32_t(d2)});
        }
    std::stable_sort(offsets.begin(), offsets.end(), [](const Offset& a, const Offset& b) { return a.d2 < b.d2; });
    return offsets;
}

// Soft contour. Each source pixel with some alpha spreads its weighted distances to the pixels
// around it; taking the minimum over all of them is the same as each output pixel looking for its
// nearest weighted neighbour. A fully opaque pixel whose four neighbours are fully opaque pixels of
// the area is skipped: for any target, the neighbour one step towards it along x (or along y when
// the target is straight above or below) is nearer and weighs the same.
void soft_contour(const Geometry& g, const std::uint32_t* src, std::int64_t src_width, float image_alpha_k,
                  std::uint32_t* out, std::uint32_t rgb, std::uint32_t alpha0, std::uint32_t alpha1)
{
    const std::vector<float> scaled = scaled_alphas(image_alpha_k + 1.0f);
    const std::size_t count = g.out_count();
    const float none = float(double(g.out_width) * g.out_width + double(g.out_height) * g.out_height);
    std::vector<float> distance(count, none);
    // Own scaled alpha of every output pixel: 0 outside the area.
    std::vector<float> own(count, 0.0f);

    for (std::int64_t y = g.read_top; y < g.read_bottom; ++y) {
        const std::uint32_t* in = src + std::size_t(y) * std::size_t(src_width);
        float* own_row = own.data() + g.out_index(g.read_left, y);
        for (std::int64_t x = g.read_left; x < g.read_right; ++x)
            own_row[x - g.read_left] = scaled[in[x] >> 24];
    }

    const std::vector<Offset> offsets = disc_offsets(g.band);
    const float limit = float(g.band * g.band);
    const std::size_t row = std::size_t(g.out_width);
    for (std::int64_t y = g.read_top; y < g.read_bottom; ++y)
        for (std::int64_t x = g.read_left; x < g.read_right; ++x) {
            const std::size_t centre = g.out_index(x, y);
            const float m = own[centre];
            if (!(m > 0.0f))
                continue;
            const bool inner = x > g.read_left && y > g.read_top && x + 1 < g.read_right && y + 1 < g.read_bottom;
            if (m >= 255.0f && inner && own[centre - row] >= 255.0f && own[centre - 1] >= 255.0f &&
                own[centre + 1] >= 255.0f && own[centre + row] >= 255.0f)
                continue;
            const float weight = m / 255.0f;
            const float weight2 = weight * weight;
            std::uint32_t last_d2 = 0;
            float dist_weight_2 = 0.0f;
            for (const Offset& offset : offsets) {
                if (offset.d2 != last_d2) {
                    last_d2 = offset.d2;
                    dist_weight_2 = float(offset.d2) / weight2;
                    // The weighted distance grows with d2: the first one past the band ends the search.
                    if (!(dist_weight_2 <= limit))
                        break;
                }
                const std::size_t target = centre + std::size_t(std::ptrdiff_t(offset.dy) * g.out_width + offset.dx);
                if (own[target] < 255.0f && dist_weight_2 < distance[target])
                    distance[target] = dist_weight_2;
            }
        }

    const AlphaRamp ramp(alpha0, alpha1);
    const float band = float(g.band);
    for (std::size_t i = 0; i < count; ++i) {
        const float d = distance[i];
        if (!(d < none))
            continue;
        if (!(d <= limit))
            expect_failed("dist_weight_2 <= sqr(width)");
        const float t = g.band < 2 ? 0.0f : (std::sqrt(d) - 1.0f) / (band - 1.0f);
        out[i] = alpha_byte(ramp.at(t) * (255.0f - own[i]) / 255.0f) << 24 | rgb;
    }
}

// Hard contour. Only solid pixels with one of their four neighbours not solid (or not in the area)
// are spread: any other one has a solid neighbour of the area one step nearer to every target.
void hard_contour(const Geometry& g, const std::uint32_t* src, std::int64_t src_width, std::int64_t src_height,
                  float image_alpha_k, std::uint32_t* out, std::uint32_t rgb, std::uint32_t alpha0,
                  std::uint32_t alpha1)
{
    const std::size_t count = g.out_count();
    const std::uint32_t none = std::uint32_t(g.out_width) * std::uint32_t(g.out_width) +
        std::uint32_t(g.out_height) * std::uint32_t(g.out_height);
    std::vector<std::uint32_t> distance(count, none);

    // Solidity (the visible-pixel test, image_alpha_k as its bias) of every point within band of the
    // read area, 0 outside the source picture, so that targets are looked up without bounds checks.
    const std::int64_t mask_left = g.read_left - g.band;
    const std::int64_t mask_top = g.read_top - g.band;
    const std::int64_t mask_width = g.read_width() + 2 * g.band;
    const std::int64_t mask_height = g.read_height() + 2 * g.band;
    std::vector<unsigned char> solid(std::size_t(mask_width) * std::size_t(mask_height), 0);
    const std::int64_t from_x = std::max<std::int64_t>(mask_left, 0);
    const std::int64_t from_y = std::max<std::int64_t>(mask_top, 0);
    const std::int64_t to_x = std::min(mask_left + mask_width, src_width);
    const std::int64_t to_y = std::min(mask_top + mask_height, src_height);
    const std::uint32_t min_alpha = visible_pixel_min_alpha(image_alpha_k);
    for (std::int64_t y = from_y; y < to_y; ++y) {
        const std::uint32_t* in = src + std::size_t(y) * std::size_t(src_width);
        unsigned char* mask_row = solid.data() + std::size_t(y - mask_top) * std::size_t(mask_width);
        for (std::int64_t x = from_x; x < to_x; ++x)
            mask_row[x - mask_left] = (in[x] >> 24) >= min_alpha ? 1 : 0;
    }

    const std::vector<Offset> offsets = disc_offsets(g.band);
    const auto mask_at = [&](std::int64_t x, std::int64_t y) {
        return std::size_t(y - mask_top) * std::size_t(mask_width) + std::size_t(x - mask_left);
    };
    for (std::int64_t y = g.read_top; y < g.read_bottom; ++y)
        for (std::int64_t x = g.read_left; x < g.read_right; ++x) {
            const std::size_t at = mask_at(x, y);
            if (!solid[at])
                continue;
            const bool inner = x > g.read_left && y > g.read_top && x + 1 < g.read_right && y + 1 < g.read_bottom;
            const std::size_t row = std::size_t(mask_width);
            if (inner && solid[at - row] && solid[at - 1] && solid[at + 1] && solid[at + row])
                continue;
            const std::size_t centre = g.out_index(x, y);
            for (const Offset& offset : offsets) {
                if (solid[at + std::size_t(std::ptrdiff_t(offset.dy) * mask_width + offset.dx)])
                    continue;
                const std::size_t target = centre + std::size_t(std::ptrdiff_t(offset.dy) * g.out_width + offset.dx);
                if (offset.d2 < distance[target])
                    distance[target] = offset.d2;
            }
        }

    const std::uint32_t limit = std::uint32_t(g.band * g.band);
    const AlphaRamp ramp(alpha0, alpha1);
    const float band = float(g.band);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t d = distance[i];
        if (d >= none)
            continue;
        if (d > limit)
            expect_failed("dist2 <= sqr(width)");
        out[i] = alpha_byte(ramp.at(std::sqrt(float(d)) / band)) << 24 | rgb;
    }
}

} // namespace

std::shared_ptr<Zest::MemoryImage> create_contour(Zest::MemoryImage& source, const ContourArea& area,
                                                  float image_alpha_k, const Zest::Color& color,
                                                  std::uint32_t width, std::uint32_t alpha0,
                                                  std::uint32_t alpha1, bool weighted)
{
    ProfileScope scope("create_contour()");
    // The soft contour goes on with any alpha above 0 counting as full.
    if (weighted && image_alpha_k + 1.0f == 0.0f)
        expect_failed("image_alpha_k + 1 != 0");

    const Geometry g = make_geometry(source, area, width);
    auto picture = std::make_shared<Zest::MemoryImage>();
    picture->Create(g.out_width, g.out_height);
    picture->Clear();
    if (g.out_count() == 0)
        return picture;

    // Without a band or without source pixels nothing is reached: the picture stays clear.
    if (g.band == 0 || g.reads_nothing())
        return picture;

    const std::uint32_t* src = source_pixels(source);
    std::uint32_t* out = picture->GetBits();
    const std::uint32_t rgb = colour_bits(color);
    if (weighted)
        soft_contour(g, src, source.GetWidth(), image_alpha_k, out, rgb, alpha0, alpha1);
    else
        hard_contour(g, src, source.GetWidth(), source.GetHeight(), image_alpha_k, out, rgb, alpha0, alpha1);
    picture->BitsChanged();
    return picture;
}

} // namespace velko::game::logic
