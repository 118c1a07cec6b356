#include "gamescreen/BrushEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/VectorKernels.h"
#include "gamescreen/BrushAlpha.h"
#include "logic/objects/Movement.h"

namespace velko::game::gui {

namespace {

constexpr unsigned char file_version = 0;

// Pixel coordinates are kept where 64-bit products of two of them cannot overflow; a point that far
// out lies outside every picture anyway.
constexpr float coordinate_limit = 536870912.0f;  // 2^29
// Brushes up to this radius keep their alpha per squared distance in a table.
constexpr float table_radius_limit = 1024.0f;
// Brushes up to this radius also keep the alpha of every pixel of their disc, row by row.
constexpr float disc_rows_radius_limit = 512.0f;
// Segments whose band reaches this far from their line compute each distance instead.
constexpr double band_table_limit = 131072.0;

struct Pixel {
    std::int64_t x = 0;
    std::int64_t y = 0;

    bool operator==(const Pixel&) const = default;
};

// Truncated toward zero and held inside the coordinate limit; NaN is 0.
std::int64_t to_pixel(float value)
{
    if (!(value == value))
        return 0;
    const float held = std::clamp(value, -coordinate_limit, coordinate_limit);
    return static_cast<std::int64_t>(held);
}

Pixel to_pixel(math::Vector2 point)
{
    return {to_pixel(point.x), to_pixel(point.y)};
}

bool finite(float value)
{
    return std::isfinite(value);
}

bool same_params(const BrushParams& a, const BrushParams& b)
{
    return a.size == b.size && a.alpha_max == b.alpha_max && a.smooth_len == b.smooth_len;
}

// The profile at the distance truncated to an integer; a value outside 0-255 is held at the nearer
// end and flagged, so the caller reports it once.
int stamp_alpha(float distance, const BrushParams& params, bool& out_of_range)
{
    const float alpha = brush_alpha(distance, params);
    if (!(alpha == alpha))
        return 0;
    if (alpha >= 256.0f) {
        out_of_range = true;
        return 255;
    }
    if (alpha <= -1.0f) {
        out_of_range = true;
        return 0;
    }
    return static_cast<int>(alpha);
}

void report_out_of_range()
{
    expect_failed("0 <= brush_alpha_ && brush_alpha_ <= 255");
}

// Sets the alpha byte of every pixel, keeping the colours.
void set_alpha(Zest::MemoryImage& image, std::uint32_t alpha)
{
    std::uint32_t* bits = image.GetBits();
    if (bits == nullptr)
        return;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i)
        bits[i] = (bits[i] & 0x00FFFFFFu) | (alpha << 24);
    image.BitsChanged();
}

// The picture's alpha into the copy, colours kept.
void copy_alpha(Zest::MemoryImage& image, Zest::MemoryImage& mask)
{
    if (image.GetWidth() != mask.GetWidth()) {
        expect_failed("image.GetWidth() == mask.GetWidth()");
        return;
    }
    if (image.GetHeight() != mask.GetHeight()) {
        expect_failed("image.GetHeight() == mask.GetHeight()");
        return;
    }
    std::uint32_t* bits = image.GetBits();
    const std::uint32_t* source = mask.GetBits();
    if (bits == nullptr || source == nullptr)
        return;
    const std::size_t n = image.PixelCount();
    for (std::size_t i = 0; i < n; ++i)
        bits[i] = (bits[i] & 0x00FFFFFFu) | (source[i] & 0xFF000000u);
    image.BitsChanged();
}

// The x range of a row inside the capsule: the two end discs and the band along the segment,
// each solved in double and widened by a pixel, so every pixel within the radius lies in it.
struct RowRange {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    void add(double from, double to)
    {
        lo = std::min(lo, from);
        hi = std::max(hi, to);
    }
    bool empty() const { return !(lo <= hi); }
};

std::int64_t floor_div(std::int64_t n, std::int64_t d)
{
    const std::int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t n, std::int64_t d)
{
    const std::int64_t q = n / d;
    return (n % d != 0 && ((n < 0) == (d < 0))) ? q + 1 : q;
}

// Narrows [lo, hi] to the x for which low <= a x + c <= high.
bool narrow(double& lo, double& hi, double a, double c, double low, double high)
{
    if (a == 0.0)
        return c >= low && c <= high;
    double from = (low - c) / a;
    double to = (high - c) / a;
    if (from > to)
        std::swap(from, to);
    lo = std::max(lo, from);
    hi = std::min(hi, to);
    return lo <= hi;
}

// A row of pixels stamped with one alpha byte each, in the alpha bytes only: reveal raises a pixel's
// alpha to the stamp's, never above the picture's; erase lowers it to 255 less the stamp's. N pixels
// at a time as bytes: with the stamp in the alpha byte and 0 (reveal) or 255 (erase) in the colour
// bytes, the byte-wise min and max leave the colours as they are.
template <int N>
struct StampLanes {
    typedef std::uint8_t Bytes __attribute__((vector_size(4 * N)));
    typedef std::uint32_t Words __attribute__((vector_size(4 * N)));
    typedef std::uint8_t Stamps __attribute__((vector_size(N)));
};

template <int Mode, int N>
ZEST_VECTOR_KERNEL void stamp_alphas_n(std::uint32_t* __restrict bits, const std::uint32_t* __restrict orig,
                                       const std::uint8_t* __restrict alphas, std::size_t count)
{
    using Zest::vector_kernels::Load;
    using Zest::vector_kernels::Store;
    using Bytes = typename StampLanes<N>::Bytes;
    using Words = typename StampLanes<N>::Words;
    using Stamps = typename StampLanes<N>::Stamps;
    std::size_t i = 0;
    for (; i + N <= count; i += N) {
        Stamps stamps;
        Load(stamps, alphas + i);
        const Words shifted = __builtin_convertvector(stamps, Words) << 24;
        Bytes pixels;
        Load(pixels, bits + i);
        if constexpr (Mode == BrushEffect::reveal) {
            Bytes picture;
            Load(picture, orig + i);
            const auto stamp = reinterpret_cast<Bytes>(shifted);
            const Bytes capped = stamp < picture ? stamp : picture;
            pixels = pixels > capped ? pixels : capped;
        } else {
            const auto floor = reinterpret_cast<Bytes>(~shifted);
            pixels = pixels < floor ? pixels : floor;
        }
        Store(bits + i, pixels);
    }
    for (; i < count; ++i) {
        const std::uint32_t now = bits[i] >> 24;
        const std::uint32_t alpha = alphas[i];
        const std::uint32_t next =
            Mode == BrushEffect::reveal ? std::max(now, std::min(alpha, orig[i] >> 24)) : std::min(now, 255u - alpha);
        bits[i] = (bits[i] & 0x00FFFFFFu) | (next << 24);
    }
}

#if ZEST_VECTOR_AVX2
template <int Mode>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void stamp_alphas_avx2(std::uint32_t* bits, const std::uint32_t* orig,
                                                                        const std::uint8_t* alphas, std::size_t count)
{
    stamp_alphas_n<Mode, 8>(bits, orig, alphas, count);
}
#endif

template <int Mode>
void stamp_alphas(std::uint32_t* bits, const std::uint32_t* orig, const std::uint8_t* alphas, std::size_t count)
{
#if ZEST_VECTOR_AVX2
    if (Zest::vector_kernels::HasAvx2())
        return stamp_alphas_avx2<Mode>(bits, orig, alphas, count);
#endif
    stamp_alphas_n<Mode, 4>(bits, orig, alphas, count);
}

} // namespace

struct BrushEffect::Impl_ {
    std::shared_ptr<Zest::MemoryImage> image_orig;
    std::shared_ptr<Zest::MemoryImage> image_curr;
    logic::InterpolatorsManager interpolators;
    logic::Movement path;
    int mode = reveal;
    int state = idle;
    float record_time = 0.0f;
    float play_duration = 0.0f;
    math::Vector2 last_point;
    BrushParams params;
    // A path spanning no time or a duration not above 0: the playback is over at its start.
    bool finished_at_once = false;

    // The alpha of each squared distance up to the radius, for the brush it was made for.
    std::vector<std::uint8_t> disc_alpha;
    BrushParams disc_params;
    bool disc_ready = false;
    // The disc's alphas by row, for a brush up to disc_rows_radius_limit: row |dy| holds the
    // 2 disc_rows_reach + 1 alphas of dx = -disc_rows_reach..disc_rows_reach. Reach -1 without rows.
    std::vector<std::uint8_t> disc_rows;
    std::int64_t disc_rows_reach = -1;
    std::vector<std::uint8_t> band_alpha;
    // The longest start of the band's table holding one value (the brush's solid core): -1 for an
    // empty table. Runs of pixels inside it take that value without a lookup.
    std::int64_t band_solid = -1;
    BrushParams band_params;
    std::int64_t band_vv = 0;
    bool band_ready = false;
    // The alphas of the row being stamped, from its first pixel.
    std::vector<std::uint8_t> row_alpha;

    bool has_images(const char* check) const
    {
        if (image_orig && image_curr)
            return true;
        expect_failed(check);
        return false;
    }

    float radius() const
    {
        const float r = params.size * 0.5f;
        return r == r ? std::min(r, coordinate_limit) : -1.0f;
    }

    void prepare_disc(bool& out_of_range)
    {
        if (disc_ready && same_params(disc_params, params))
            return;
        disc_ready = true;
        disc_params = params;
        disc_alpha.clear();
        disc_rows.clear();
        disc_rows_reach = -1;
        const float r = radius();
        if (!(r >= 0.0f) || r > table_radius_limit)
            return;
        const auto last = static_cast<std::size_t>(r * r) + 2;
        disc_alpha.resize(last + 1);
        for (std::size_t d2 = 0; d2 <= last; ++d2)
            disc_alpha[d2] = static_cast<std::uint8_t>(
                stamp_alpha(std::sqrt(static_cast<float>(d2)), params, out_of_range));
        if (r > disc_rows_radius_limit)
            return;
        // A stamped row reaches a pixel or two past the radius.
        const std::int64_t reach = static_cast<std::int64_t>(r) + 3;
        const std::int64_t span = 2 * reach + 1;
        disc_rows.resize(static_cast<std::size_t>((reach + 1) * span));
        for (std::int64_t dy = 0; dy <= reach; ++dy)
            for (std::int64_t dx = -reach; dx <= reach; ++dx)
                disc_rows[static_cast<std::size_t>(dy * span + dx + reach)] =
                    disc_alpha[std::min(static_cast<std::size_t>(dx * dx + dy * dy), last)];
        disc_rows_reach = reach;
    }

    // The alpha at a squared distance from an end of the segment.
    int alpha_at_squared(std::int64_t d2, bool& out_of_range) const
    {
        if (!disc_alpha.empty())
            return static_cast<std::uint64_t>(d2) < disc_alpha.size() ? disc_alpha[static_cast<std::size_t>(d2)] : 0;
        return stamp_alpha(std::sqrt(static_cast<float>(d2)), params, out_of_range);
    }

    // The alpha of each distance |v x w| from the line of a segment of the squared length, in
    // units of that length, up to the radius; a steady stroke keeps one table.
    void prepare_band(std::int64_t vv, float length, bool& out_of_range)
    {
        if (band_ready && band_vv == vv && same_params(band_params, params))
            return;
        band_ready = true;
        band_vv = vv;
        band_params = params;
        band_alpha.clear();
        band_solid = -1;
        const double last = static_cast<double>(radius()) * static_cast<double>(length) + 2.0;
        if (vv == 0 || !(last <= band_table_limit))
            return;
        band_alpha.resize(static_cast<std::size_t>(last) + 1);
        for (std::size_t c = 0; c < band_alpha.size(); ++c)
            band_alpha[c] = static_cast<std::uint8_t>(
                stamp_alpha(static_cast<float>(c) / length, params, out_of_range));
        band_solid = solid_length(band_alpha);
    }

    // The last index up to which the table holds its first value.
    static std::int64_t solid_length(const std::vector<std::uint8_t>& table)
    {
        std::size_t end = 0;
        while (end + 1 < table.size() && table[end + 1] == table[0])
            ++end;
        return static_cast<std::int64_t>(end);
    }

    int alpha_at_cross(std::int64_t cross, float length, bool& out_of_range) const
    {
        if (!band_alpha.empty())
            return static_cast<std::uint64_t>(cross) < band_alpha.size() ? band_alpha[static_cast<std::size_t>(cross)] : 0;
        return stamp_alpha(static_cast<float>(cross) / length, params, out_of_range);
    }

    struct Segment {
        Pixel a;
        Pixel b;
        std::int64_t vx = 0;
        std::int64_t vy = 0;
        std::int64_t vv = 0;
        float length = 0.0f;
    };

    // The pixel's alpha after a stamp of the alpha: reveal raises it towards the picture's,
    // erase lowers it.
    template <int Mode>
    static void apply(std::uint32_t& pixel, std::uint32_t picture, std::uint32_t alpha)
    {
        const std::uint32_t now = pixel >> 24;
        std::uint32_t next = 0;
        if constexpr (Mode == reveal)
            next = std::max(now, std::min(alpha, picture >> 24));
        else
            next = std::min(now, 255u - alpha);
        pixel = (pixel & 0x00FFFFFFu) | (next << 24);
    }

    // The alphas of the pixels x0..x1 of row y by their squared distance to the centre: a piece of
    // the disc's row where the run lies inside it, otherwise one lookup per pixel.
    void disc_alphas(std::int64_t x0, std::int64_t x1, std::int64_t y, Pixel centre, std::uint8_t* out) const
    {
        const std::int64_t dy = y - centre.y;
        const std::int64_t rows_reach = disc_rows_reach;
        if ((dy < 0 ? -dy : dy) <= rows_reach && x0 - centre.x >= -rows_reach && x1 - centre.x <= rows_reach) {
            const std::uint8_t* row =
                disc_rows.data() + (dy < 0 ? -dy : dy) * (2 * rows_reach + 1) + (x0 - centre.x + rows_reach);
            std::memcpy(out, row, static_cast<std::size_t>(x1 - x0 + 1));
            return;
        }
        const std::uint8_t* table = disc_alpha.data();
        const auto last = static_cast<std::int64_t>(disc_alpha.size() - 1);
        std::int64_t dx = x0 - centre.x;
        std::int64_t d2 = dx * dx + dy * dy;
        for (std::int64_t x = x0; x <= x1; ++x, d2 += 2 * dx + 1, ++dx)
            *out++ = table[std::min(d2, last)];
    }

    // The alphas of the pixels x0..x1 of row y beside the segment, by their distance to its line:
    // one value along a row of a segment along a row and inside the solid core, otherwise from the
    // table.
    void band_alphas(std::int64_t x0, std::int64_t x1, std::int64_t y, const Segment& s, std::uint8_t* out) const
    {
        const std::uint8_t* table = band_alpha.data();
        const auto last = static_cast<std::int64_t>(band_alpha.size() - 1);
        const std::int64_t cross0 = s.vx * (y - s.a.y) - s.vy * (x0 - s.a.x);
        if (s.vy == 0) {
            const std::uint8_t alpha = table[std::min(cross0 < 0 ? -cross0 : cross0, last)];
            std::memset(out, alpha, static_cast<std::size_t>(x1 - x0 + 1));
            return;
        }
        const auto lookup = [&](std::int64_t from, std::int64_t to) {
            std::int64_t cross = cross0 - s.vy * (from - x0);
            std::uint8_t* p = out + (from - x0);
            for (std::int64_t x = from; x <= to; ++x, cross -= s.vy)
                *p++ = table[std::min(cross < 0 ? -cross : cross, last)];
        };
        // The core: -band_solid <= cross0 - vy k <= band_solid for x = x0 + k.
        const std::int64_t solid = band_solid;
        std::int64_t first = 1;
        std::int64_t end = 0;  // empty
        if (solid >= 0) {
            if (s.vy > 0) {
                first = x0 + ceil_div(cross0 - solid, s.vy);
                end = x0 + floor_div(cross0 + solid, s.vy);
            } else {
                first = x0 + ceil_div(-solid - cross0, -s.vy);
                end = x0 + floor_div(solid - cross0, -s.vy);
            }
        }
        first = std::max(first, x0);
        end = std::min(end, x1);
        if (first > end) {
            lookup(x0, x1);
            return;
        }
        if (x0 < first)
            lookup(x0, first - 1);
        std::memset(out + (first - x0), table[0], static_cast<std::size_t>(end - first + 1));
        if (end < x1)
            lookup(end + 1, x1);
    }

    // The row's pixels x_from..x_to cut where the nearest point of the segment changes from its
    // start to its line to its end (t = v.w below 0, up to |v|^2, above), the alpha of each run from
    // its tables into row_alpha; then the whole row stamped at once.
    void stamp_row(const Segment& s, std::int64_t y, std::int64_t x_from, std::int64_t x_to, std::uint32_t* row_bits,
                   const std::uint32_t* row_orig, bool reveal_mode)
    {
        std::uint8_t* alphas = row_alpha.data();
        const auto run = [&](int region, std::int64_t x0, std::int64_t x1) {
            x0 = std::max(x0, x_from);
            x1 = std::min(x1, x_to);
            if (x0 > x1)
                return;
            if (region == 0)
                disc_alphas(x0, x1, y, s.a, alphas + (x0 - x_from));
            else if (region == 1)
                band_alphas(x0, x1, y, s, alphas + (x0 - x_from));
            else
                disc_alphas(x0, x1, y, s.b, alphas + (x0 - x_from));
        };
        constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 4;
        // t(x) = vx (x - a.x) - k, k = -vy (y - a.y).
        if (s.vv == 0) {
            run(0, x_from, x_to);
        } else if (const std::int64_t k = -s.vy * (y - s.a.y); s.vx == 0) {
            const std::int64_t t = -k;
            run(t < 0 ? 0 : (t > s.vv ? 2 : 1), x_from, x_to);
        } else if (s.vx > 0) {
            // Start, line, end from the left: t < 0 while vx wx < k, t > vv once vx wx > vv + k.
            const std::int64_t first_line = s.a.x + ceil_div(k, s.vx);
            const std::int64_t first_end = s.a.x + floor_div(s.vv + k, s.vx) + 1;
            run(0, -far, first_line - 1);
            run(1, first_line, first_end - 1);
            run(2, first_end, far);
        } else {
            // End, line, start from the left.
            const std::int64_t u = -s.vx;
            const std::int64_t first_start = s.a.x + floor_div(-k, u) + 1;
            const std::int64_t first_line = s.a.x + ceil_div(-(s.vv + k), u);
            run(2, -far, first_line - 1);
            run(1, first_line, first_start - 1);
            run(0, first_start, far);
        }
        const auto count = static_cast<std::size_t>(x_to - x_from + 1);
        if (reveal_mode)
            stamp_alphas<reveal>(row_bits + x_from, row_orig + x_from, alphas, count);
        else
            stamp_alphas<erase>(row_bits + x_from, row_orig + x_from, alphas, count);
    }

    // The same for a brush too large for the tables: every distance computed.
    void stamp_row_computed(const Segment& s, std::int64_t y, std::int64_t x_from, std::int64_t x_to,
                            std::uint32_t* row_bits, const std::uint32_t* row_orig, bool reveal_mode,
                            bool& out_of_range) const
    {
        const std::int64_t wy = y - s.a.y;
        const std::int64_t by = y - s.b.y;
        for (std::int64_t x = x_from; x <= x_to; ++x) {
            const std::int64_t wx = x - s.a.x;
            const std::int64_t t = s.vx * wx + s.vy * wy;
            int alpha = 0;
            if (s.vv == 0 || t < 0) {
                alpha = alpha_at_squared(wx * wx + wy * wy, out_of_range);
            } else if (t > s.vv) {
                const std::int64_t bx = x - s.b.x;
                alpha = alpha_at_squared(bx * bx + by * by, out_of_range);
            } else {
                const std::int64_t cross = s.vx * wy - s.vy * wx;
                alpha = alpha_at_cross(cross < 0 ? -cross : cross, s.length, out_of_range);
            }
            if (reveal_mode)
                apply<reveal>(row_bits[x], row_orig[x], static_cast<std::uint32_t>(alpha));
            else
                apply<erase>(row_bits[x], row_orig[x], static_cast<std::uint32_t>(alpha));
        }
    }

    // Every pixel within the radius of the segment gets one stamp by its distance; one change
    // notice for the whole segment.
    void stamp_segment(Pixel a, Pixel b)
    {
        if (!image_curr || !image_orig)
            return;
        const float r = radius();
        if (!(r >= 0.0f))
            return;
        Zest::MemoryImage& curr = *image_curr;
        const std::int64_t width = curr.GetWidth();
        const std::int64_t height = curr.GetHeight();
        if (width <= 0 || height <= 0)
            return;
        if (image_orig->GetWidth() != width || image_orig->GetHeight() != height) {
            expect_failed("image_curr.GetWidth() == image_orig.GetWidth() && "
                          "image_curr.GetHeight() == image_orig.GetHeight()");
            return;
        }
        std::uint32_t* bits = curr.GetBits();
        const std::uint32_t* orig = image_orig->GetBits();
        if (bits == nullptr || orig == nullptr)
            return;

        bool out_of_range = false;
        prepare_disc(out_of_range);
        const bool reveal_mode = mode == reveal;

        const std::int64_t vx = b.x - a.x;
        const std::int64_t vy = b.y - a.y;
        const std::int64_t vv = vx * vx + vy * vy;
        const float length = std::sqrt(static_cast<float>(vv));
        prepare_band(vv, length, out_of_range);
        const double rd = r;
        const double band = rd * static_cast<double>(length);
        const auto reach = static_cast<std::int64_t>(r) + 1;

        row_alpha.resize(static_cast<std::size_t>(width));
        const std::int64_t y_from = std::max<std::int64_t>(std::min(a.y, b.y) - reach, 0);
        const std::int64_t y_to = std::min<std::int64_t>(std::max(a.y, b.y) + reach, height - 1);
        for (std::int64_t y = y_from; y <= y_to; ++y) {
            RowRange row;
            for (const Pixel& end : {a, b}) {
                const double dy = static_cast<double>(y - end.y);
                if (std::abs(dy) <= rd) {
                    const double h = std::sqrt(rd * rd - dy * dy);
                    row.add(static_cast<double>(end.x) - h, static_cast<double>(end.x) + h);
                }
            }
            if (vv > 0) {
                double lo = -std::numeric_limits<double>::infinity();
                double hi = std::numeric_limits<double>::infinity();
                const double wy = static_cast<double>(y - a.y);
                const double ax = static_cast<double>(a.x);
                const double dvx = static_cast<double>(vx);
                const double dvy = static_cast<double>(vy);
                if (narrow(lo, hi, dvx, -dvx * ax + dvy * wy, 0.0, static_cast<double>(vv)) &&
                    narrow(lo, hi, -dvy, dvx * wy + dvy * ax, -band, band))
                    row.add(lo, hi);
            }
            if (row.empty())
                continue;
            const std::int64_t x_from = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(row.lo)) - 1, 0);
            const std::int64_t x_to =
                std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(row.hi)) + 1, width - 1);
            // A row of the capsule beside the picture.
            if (x_from > x_to)
                continue;
            std::uint32_t* row_bits = bits + y * width;
            const std::uint32_t* row_orig = orig + y * width;
            const Segment segment{a, b, vx, vy, vv, length};
            if (disc_alpha.empty() || (vv != 0 && band_alpha.empty()))
                stamp_row_computed(segment, y, x_from, x_to, row_bits, row_orig, reveal_mode, out_of_range);
            else
                stamp_row(segment, y, x_from, x_to, row_bits, row_orig, reveal_mode);
        }
        if (out_of_range)
            report_out_of_range();
        curr.BitsChanged();
    }

    float path_duration() const
    {
        const auto [start, end] = path.time_range();
        return start > end ? 0.0f : end - start;
    }
};

BrushEffect::BrushEffect() : m_impl(std::make_unique<Impl_>()) {}

BrushEffect::~BrushEffect() = default;

void BrushEffect::set_image(std::shared_ptr<Zest::MemoryImage> image)
{
    Impl_& m = *m_impl;
    m.image_orig = std::move(image);
    m.image_curr = m.image_orig ? std::make_shared<Zest::MemoryImage>(*m.image_orig) : nullptr;
}

void BrushEffect::start_record(math::Vector2 point, const BrushParams& params)
{
    Impl_& m = *m_impl;
    m.has_images("m->image_orig && m->image_curr");
    m.params = params;
    m.mode = reveal;
    if (m.image_curr)
        set_alpha(*m.image_curr, 0);
    m.state = recording;
    m.path.positions.clear();
    m.record_time = 0.0f;
    m.path.positions.push_back({0.0f, point});
    m.last_point = point;
}

void BrushEffect::add_record_point(float dt, math::Vector2 point)
{
    Impl_& m = *m_impl;
    if (m.state != recording)
        return;
    m.record_time += dt;
    m.path.positions.push_back({m.record_time, point});
    m.stamp_segment(to_pixel(m.last_point), to_pixel(point));
    m.last_point = point;
}

bool BrushEffect::save(const std::string& file_name) const
{
    const Impl_& m = *m_impl;
    if (!m.image_orig) {
        expect_failed("m->image_orig");
        error_log() << "The brush data file '" << file_name << "' is not written: there is no picture to size it"
                    << std::endl;
        return false;
    }
    io::OMemFileStream out;
    out.write(file_version);
    out.write(static_cast<std::int32_t>(m.image_orig->GetCelWidth()));
    out.write(static_cast<std::int32_t>(m.image_orig->GetCelHeight()));
    m.params.write(out);
    m.path.write(out);
    // The safe save logs a failure with the path.
    return static_cast<bool>(save_file(file_name, out.bytes()));
}

bool BrushEffect::load(const std::string& file_name)
{
    Impl_& m = *m_impl;
    const auto fail = [&](const char* why) {
        error_log() << "The brush data file '" << file_name << "' is not read: " << why << std::endl;
        return false;
    };
    io::IFStream in;
    in.open(file_name, mode_in, 0);
    if (!in.is_open())
        return fail("it cannot be opened");
    unsigned char version = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    BrushParams params;
    logic::Movement path;
    in.read(version);
    in.read(width);
    in.read(height);
    params.read(in);
    if (in.usable())
        path.read(in);
    if (!in.usable())
        return fail("it ends too early");
    if (width <= 0 || height <= 0)
        return fail("its picture size is not above 0");
    if (!finite(params.size) || params.size < 0.0f || !finite(params.alpha_max) || !finite(params.smooth_len))
        return fail("its brush is damaged");
    const auto finite_key = [](const logic::PositionKey& key) {
        return finite(key.time) && finite(key.value.x) && finite(key.value.y);
    };
    if (!std::all_of(path.positions.begin(), path.positions.end(), finite_key))
        return fail("its path is damaged");

    if (!m.image_orig) {
        expect_failed("m->image_orig");
    } else {
        const std::int32_t cel_width = m.image_orig->GetCelWidth();
        const std::int32_t cel_height = m.image_orig->GetCelHeight();
        if (cel_width != width || cel_height != height) {
            const float sx = static_cast<float>(cel_width) / static_cast<float>(width);
            const float sy = static_cast<float>(cel_height) / static_cast<float>(height);
            params.scale(std::max(sx, sy));
            for (logic::PositionKey& key : path.positions) {
                key.value.x *= sx;
                key.value.y *= sy;
            }
            // A stroke of a tiny picture grown to this one may pass the float range; it would be
            // saved as a file that no longer reads.
            if (!finite(params.size) || !finite(params.smooth_len) ||
                !std::all_of(path.positions.begin(), path.positions.end(), finite_key))
                return fail("its stroke, fitted to the picture, is out of range");
        }
    }
    m.params = params;
    m.path = std::move(path);
    return true;
}

void BrushEffect::start_play(int mode, float duration)
{
    Impl_& m = *m_impl;
    m.has_images("m->image_orig && m->image_curr");
    m.mode = mode;
    m.state = playing;
    m.interpolators.set_movement(m.path);
    m.interpolators.restart();
    if (m.image_curr) {
        if (mode == reveal)
            set_alpha(*m.image_curr, 0);
        else if (m.image_orig)
            copy_alpha(*m.image_curr, *m.image_orig);
    }
    m.play_duration = duration;
    m.finished_at_once = !(m.path_duration() > 0.0f) || !(duration > 0.0f) || !finite(duration);
}

void BrushEffect::update_play(float dt)
{
    ProfileScope scope("BrushEffect::update_play()");
    Impl_& m = *m_impl;
    if (m.state != playing || m.finished_at_once)
        return;
    const float factor = m.path_duration() / m.play_duration;
    const Pixel from = to_pixel(current_position());
    m.interpolators.update(dt * factor);
    const Pixel to = to_pixel(current_position());
    m.stamp_segment(from, to);
}

void BrushEffect::stop()
{
    m_impl->state = idle;
}

int BrushEffect::state() const
{
    return m_impl->state;
}

int BrushEffect::mode() const
{
    return m_impl->mode;
}

bool BrushEffect::is_finished() const
{
    return m_impl->finished_at_once || m_impl->interpolators.is_finished();
}

float BrushEffect::play_duration() const
{
    return m_impl->play_duration;
}

float BrushEffect::path_duration() const
{
    return m_impl->path_duration();
}

float BrushEffect::elapsed_play_time() const
{
    const Impl_& m = *m_impl;
    if (m.finished_at_once)
        return m.play_duration > 0.0f && finite(m.play_duration) ? m.play_duration : 0.0f;
    const float span = m.path_duration();
    return span > 0.0f ? m.interpolators.time() * m.play_duration / span : 0.0f;
}

math::Vector2 BrushEffect::current_position() const
{
    const Impl_& m = *m_impl;
    return m.interpolators.has_positions() ? m.interpolators.position() : math::Vector2{};
}

const std::shared_ptr<Zest::MemoryImage>& BrushEffect::image() const
{
    return m_impl->image_curr;
}

const std::shared_ptr<Zest::MemoryImage>& BrushEffect::original() const
{
    return m_impl->image_orig;
}

const BrushParams& BrushEffect::params() const
{
    return m_impl->params;
}

const logic::Movement& BrushEffect::path() const
{
    return m_impl->path;
}

} // namespace velko::game::gui
