#include "logic/hit/Contour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Profiler.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/VectorKernels.h"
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
    // The source pixels under row j of the contour picture, from column read_left: entry 0 is the
    // read area's first column. Formed inside the picture, in signed arithmetic, since the picture's
    // column 0 can lie left of the contour picture's.
    const std::uint32_t* read_row(const std::uint32_t* src, std::int64_t src_width, std::int64_t j) const
    {
        return src + (top - band + j) * src_width + read_left;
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

template <int N>
struct Int32Lanes {
    typedef std::int32_t Type __attribute__((vector_size(4 * N)));
};

// d[i] = min(d[i], h[i] + add), N lanes at a time.
template <int N>
ZEST_VECTOR_KERNEL void fold_min_n(std::int32_t* d, const std::int32_t* h, std::int32_t add, std::size_t count)
{
    using Lanes = typename Int32Lanes<N>::Type;
    std::size_t i = 0;
    for (; i + N <= count; i += N) {
        Lanes a;
        Lanes b;
        Zest::vector_kernels::Load(a, d + i);
        Zest::vector_kernels::Load(b, h + i);
        b += add;
        const Lanes nearer = b < a;
        Zest::vector_kernels::Store(d + i, (b & nearer) | (a & ~nearer));
    }
    for (; i < count; ++i)
        d[i] = std::min(d[i], h[i] + add);
}

#if ZEST_VECTOR_AVX2
__attribute__((target("avx2"))) void fold_min_avx2(std::int32_t* d, const std::int32_t* h, std::int32_t add,
                                                   std::size_t count)
{
    fold_min_n<8>(d, h, add, count);
}
#endif

void fold_min(std::int32_t* d, const std::int32_t* h, std::int32_t add, std::size_t count)
{
#if ZEST_VECTOR_AVX2
    if (Zest::vector_kernels::HasAvx2())
        return fold_min_avx2(d, h, add, count);
#endif
    fold_min_n<4>(d, h, add, count);
}

// A squared distance beyond any band, with four equal bytes so that rows of it are set by memset;
// adding any dy^2 of a band does not overflow.
constexpr int nearest_none_byte = 0x3F;
constexpr std::int32_t nearest_none = 0x3F3F3F3F;
static_assert(std::int64_t(nearest_none) > std::int64_t(max_band) * max_band &&
              std::int64_t(nearest_none) + std::int64_t(max_band) * max_band < 0x7FFFFFFF);

// The squared distance from every pixel of the contour picture to the nearest seed (a source
// pixel of the area with an alpha of at least min_alpha), when it is at most band^2. The Euclidean
// distance splits: along each row, the distance to the row's nearest seed; then for each pixel the
// least dx^2 + dy^2 over the rows within band above and below. Rows are added from the top and
// finished band rows behind, so only the 2 band + 1 rows between are kept.
class NearestSeeds {
public:
    NearestSeeds(const Geometry& g, const std::uint32_t* src, std::int64_t src_width, std::uint32_t min_alpha)
        : m_g(g), m_src(src), m_src_width(src_width), m_min_alpha(min_alpha), m_band(std::int32_t(g.band)),
          m_slots(2 * m_band + 1), m_cols(std::int32_t(g.out_width)),
          m_first_col(std::int32_t(g.read_left - g.left + g.band)),
          m_end_col(std::int32_t(g.read_right - g.left + g.band)),
          m_first_row(std::int32_t(g.read_top - g.top + g.band)),
          m_end_row(std::int32_t(g.read_bottom - g.top + g.band)), m_rows(std::size_t(m_cols) * std::size_t(m_slots)),
          m_seeded(std::size_t(m_slots), 0), m_result(std::size_t(m_cols))
    {
    }

    // Reads row j of the contour picture: the squared distances along it to its nearest seeds,
    // nearest_none where none lies within the band.
    void add_row(std::int32_t j)
    {
        const std::size_t slot = std::size_t(j % m_slots);
        m_seeded[slot] = 0;
        if (j < m_first_row || j >= m_end_row)
            return;
        // The read area's pixels of the row, from column m_first_col.
        const std::uint32_t* const begin = m_g.read_row(m_src, m_src_width, j);
        const std::uint32_t* const end = begin + (m_end_col - m_first_col);
        const auto column = [&](const std::uint32_t* p) { return m_first_col + std::int32_t(p - begin); };
        std::int32_t* row = m_rows.data() + slot * std::size_t(m_cols);
        const std::uint32_t min_alpha = m_min_alpha; // not reread after each store into the row
        const auto seed = [&](const std::uint32_t* p) { return (*p >> 24) >= min_alpha; };
        // The runs of seeds one after another; only the pixels within band of a run's ends get a
        // distance, the rest keep nearest_none.
        std::int32_t last = -2 * m_band - 2; // the last seed so far
        const std::uint32_t* p = begin;
        while (p != end) {
            if (!seed(p)) {
                ++p;
                continue;
            }
            const std::int32_t start = column(p);
            while (p != end && seed(p))
                ++p;
            const std::int32_t i = column(p); // the column after the run
            if (!m_seeded[slot]) {
                std::memset(row, nearest_none_byte, std::size_t(m_cols) * sizeof *row);
                m_seeded[slot] = 1;
            }
            // The gap since the last run: the nearer of its two ends.
            for (std::int32_t x = std::max({last + 1, start - m_band, 0}); x < start; ++x) {
                const std::int32_t d = std::min(x - last, start - x);
                row[x] = d * d;
            }
            std::fill(row + start, row + i, 0);
            for (std::int32_t x = i; x < std::min(i + m_band, m_cols); ++x)
                row[x] = (x - i + 1) * (x - i + 1);
            last = i - 1;
        }
    }

    // The squared distances of row r, once rows up to r + band are added: above band^2 where
    // no seed lies within the band.
    const std::int32_t* finish_row(std::int32_t r)
    {
        std::memset(m_result.data(), nearest_none_byte, m_result.size() * sizeof m_result[0]);
        const std::int32_t from = std::max(r - m_band, 0);
        const std::int32_t to = std::min(r + m_band, m_g.out_height - 1);
        for (std::int32_t j = from; j <= to; ++j) {
            const std::size_t slot = std::size_t(j % m_slots);
            if (m_seeded[slot])
                fold_min(m_result.data(), m_rows.data() + slot * std::size_t(m_cols), (j - r) * (j - r),
                         std::size_t(m_cols));
        }
        return m_result.data();
    }

private:
    const Geometry& m_g;
    const std::uint32_t* m_src;
    std::int64_t m_src_width;
    std::uint32_t m_min_alpha;
    std::int32_t m_band;
    std::int32_t m_slots;
    std::int32_t m_cols;
    // The read area in contour picture coordinates.
    std::int32_t m_first_col;
    std::int32_t m_end_col;
    std::int32_t m_first_row;
    std::int32_t m_end_row;
    std::vector<std::int32_t> m_rows;
    std::vector<unsigned char> m_seeded;
    std::vector<std::int32_t> m_result;
};

// The least weighted distances that the partly covered pixels reach, in a window of rows that
// slides down the contour picture: it holds the rows from the one being finished to the furthest
// one the row being read reaches, so that the pixels within the band lie at fixed offsets.
class PartialReach {
public:
    PartialReach(std::int32_t band, std::size_t cols)
        : m_band(band), m_cols(cols), m_rows(4 * std::size_t(band) + 2), m_window(m_rows * cols)
    {
        std::memset(m_window.data(), none_byte, m_window.size() * sizeof m_window[0]);
        // The offsets of the disc, in groups of one squared length, nearest first.
        for (const Offset& offset : disc_offsets(band)) {
            if (m_groups.empty() || m_groups.back().d2 != offset.d2)
                m_groups.push_back({offset.d2, m_steps.size()});
            m_steps.push_back(std::ptrdiff_t(offset.dy) * std::ptrdiff_t(cols) + offset.dx);
        }
        m_groups.push_back({0, m_steps.size()});
    }

    // Makes room for rows up to j + band; the rows above j - band are done with.
    void slide_to(std::int32_t j)
    {
        if (std::size_t(j + m_band - m_first) < m_rows)
            return;
        const std::int32_t first = j - m_band;
        const std::size_t kept = m_rows - std::size_t(first - m_first);
        std::memmove(m_window.data(), m_window.data() + std::size_t(first - m_first) * m_cols,
                     kept * m_cols * sizeof m_window[0]);
        std::memset(m_window.data() + kept * m_cols, none_byte, (m_rows - kept) * m_cols * sizeof m_window[0]);
        m_first = first;
    }

    // Spreads the weighted distances from pixel i of row j (after slide_to(j)), whose scaled alpha
    // over 255 is weight: the squared distance over weight^2 wherever that is within the band.
    void spread(std::int32_t j, std::int32_t i, float weight)
    {
        float* centre = m_window.data() + std::size_t(j - m_first) * m_cols + std::size_t(i);
        const float weight2 = weight * weight;
        const float limit = float(m_band * m_band);
        for (std::size_t g = 0; g + 1 < m_groups.size(); ++g) {
            // The weighted distance grows with d2: the first one past the band ends the search.
            const float dist_weight_2 = float(m_groups[g].d2) / weight2;
            if (!(dist_weight_2 <= limit))
                break;
            // The disc is symmetric in x, in y and across the diagonal: every group has a multiple
            // of 4 offsets.
            const auto reach = [&](std::ptrdiff_t step) {
                float& target = centre[step];
                target = std::min(target, dist_weight_2);
            };
            for (std::size_t k = m_groups[g].first; k < m_groups[g + 1].first; k += 4) {
                reach(m_steps[k]);
                reach(m_steps[k + 1]);
                reach(m_steps[k + 2]);
                reach(m_steps[k + 3]);
            }
        }
    }

    // Row r, within the window: above any band where nothing reaches.
    const float* row(std::int32_t r) const { return m_window.data() + std::size_t(r - m_first) * m_cols; }

    // Nothing reached: a float above any band with four equal bytes, so that rows of it are set by
    // memset.
    static constexpr int none_byte = 0x7F;

private:
    struct Group {
        std::uint32_t d2;
        std::size_t first;
    };

    std::int32_t m_band;
    std::size_t m_cols;
    std::size_t m_rows;
    std::int32_t m_first = 0; // the row at the top of the window
    std::vector<float> m_window;
    std::vector<Group> m_groups; // closed by one past the last offset
    std::vector<std::ptrdiff_t> m_steps;
};

// Soft contour. The weighted distance of an output pixel is the least, over the source pixels of
// the area with some alpha, of the squared distance divided by the square of the source's scaled
// alpha over 255. Fully opaque pixels weigh 1: theirs is the plain squared distance to the nearest
// of them. Each partly covered one spreads its weighted distances over the pixels within its reach
// (band times its weight), into the rows kept around the one being finished.
void soft_contour(const Geometry& g, const std::uint32_t* src, std::int64_t src_width, float image_alpha_k,
                  std::uint32_t* out, std::uint32_t rgb, std::uint32_t alpha0, std::uint32_t alpha1)
{
    const std::vector<float> scaled = scaled_alphas(image_alpha_k + 1.0f);
    // The scaled alphas never fall as the alpha grows: the fully opaque ones are those from the
    // first one up.
    std::uint32_t opaque_from = 0;
    while (opaque_from < 256 && scaled[opaque_from] < 255.0f)
        ++opaque_from;
    NearestSeeds seeds(g, src, src_width, opaque_from);

    const std::int32_t band = std::int32_t(g.band);
    const std::int32_t limit = band * band;
    const AlphaRamp ramp(alpha0, alpha1);
    const auto level_at = [&](float d) {
        return ramp.at(band < 2 ? 0.0f : (std::sqrt(d) - 1.0f) / (float(band) - 1.0f));
    };
    const auto pixel = [&](float level, float own) {
        return alpha_byte(level * (255.0f - own) / 255.0f) << 24 | rgb;
    };
    // By the squared distance to the nearest opaque pixel: the band's level, and the pixel over
    // no alpha of its own. One past the band stands for none.
    std::vector<float> level_at_d2(std::size_t(limit) + 2, -1.0f);
    std::vector<std::uint32_t> clear_pixel_at_d2(std::size_t(limit) + 2, 0u);
    for (std::int32_t d2 = 0; d2 <= limit; ++d2) {
        level_at_d2[std::size_t(d2)] = level_at(float(d2));
        clear_pixel_at_d2[std::size_t(d2)] = pixel(level_at_d2[std::size_t(d2)], 0.0f);
    }

    const std::size_t cols = std::size_t(g.out_width);
    PartialReach reach(band, cols);
    const std::int32_t first_col = std::int32_t(g.read_left - g.left + g.band);
    const std::int32_t end_col = std::int32_t(g.read_right - g.left + g.band);
    const std::int32_t first_row = std::int32_t(g.read_top - g.top + g.band);
    const std::int32_t end_row = std::int32_t(g.read_bottom - g.top + g.band);

    for (std::int32_t j = 0; j < g.out_height + band; ++j) {
        if (j < g.out_height) {
            seeds.add_row(j);
            reach.slide_to(j);
            if (j >= first_row && j < end_row) {
                const std::uint32_t* in = g.read_row(src, src_width, j);
                for (std::int32_t i = first_col; i < end_col; ++i, ++in) {
                    const float m = scaled[*in >> 24];
                    if (m > 0.0f && m < 255.0f)
                        reach.spread(j, i, m / 255.0f);
                }
            }
        }
        const std::int32_t r = j - band;
        if (r < 0)
            continue;
        const std::int32_t* nearest = seeds.finish_row(r);
        const float* partial = reach.row(r);
        std::uint32_t* out_row = out + std::size_t(r) * cols;
        // The pixel over the nearest opaque pixel at d2 (limit + 1 for none) and the nearest partly
        // covered one at weighted distance d, the pixel itself having the scaled alpha own.
        const auto contour_pixel = [&](std::int32_t d2, float d, float own) {
            if (d < float(d2))
                return pixel(level_at(d), own);
            if (own == 0.0f)
                return clear_pixel_at_d2[std::size_t(d2)];
            const float level = level_at_d2[std::size_t(d2)];
            return level < 0.0f ? 0u : pixel(level, own);
        };
        const bool in_rows = r >= first_row && r < end_row;
        const std::int32_t from = in_rows ? first_col : std::int32_t(cols);
        const std::int32_t to = in_rows ? end_col : std::int32_t(cols);
        for (std::int32_t i = 0; i < from; ++i)
            out_row[i] = contour_pixel(std::min(nearest[i], limit + 1), partial[i], 0.0f);
        if (in_rows) {
            const std::uint32_t* in = g.read_row(src, src_width, r);
            for (std::int32_t i = from; i < to; ++i, ++in) {
                const float own = scaled[*in >> 24];
                out_row[i] = own < 255.0f ? contour_pixel(std::min(nearest[i], limit + 1), partial[i], own) : 0u;
            }
        }
        for (std::int32_t i = to; i < std::int32_t(cols); ++i)
            out_row[i] = contour_pixel(std::min(nearest[i], limit + 1), partial[i], 0.0f);
    }
}

// Hard contour: every pixel that is not solid itself gets the band's alpha at its distance from
// the nearest solid pixel of the area, when that lies within the band.
void hard_contour(const Geometry& g, const std::uint32_t* src, std::int64_t src_width, std::int64_t src_height,
                  float image_alpha_k, std::uint32_t* out, std::uint32_t rgb, std::uint32_t alpha0,
                  std::uint32_t alpha1)
{
    // Solidity is the visible-pixel test with image_alpha_k as its bias.
    const std::uint32_t min_alpha = visible_pixel_min_alpha(image_alpha_k);
    NearestSeeds seeds(g, src, src_width, min_alpha);

    const std::int32_t band = std::int32_t(g.band);
    const std::int32_t limit = band * band;
    const AlphaRamp ramp(alpha0, alpha1);
    std::vector<std::uint32_t> pixel_at_d2(std::size_t(limit) + 1);
    for (std::size_t d2 = 0; d2 < pixel_at_d2.size(); ++d2)
        pixel_at_d2[d2] = alpha_byte(ramp.at(std::sqrt(float(d2)) / float(band))) << 24 | rgb;

    const std::size_t cols = std::size_t(g.out_width);
    for (std::int32_t j = 0; j < g.out_height + band; ++j) {
        if (j < g.out_height)
            seeds.add_row(j);
        const std::int32_t r = j - band;
        if (r < 0)
            continue;
        const std::int32_t* nearest = seeds.finish_row(r);
        std::uint32_t* out_row = out + std::size_t(r) * cols;
        // The target's own solidity is read from the whole picture, the area or not.
        const std::int64_t y = g.top - g.band + r;
        const std::uint32_t* in = y >= 0 && y < src_height ? src + std::size_t(y) * std::size_t(src_width) : nullptr;
        const std::int64_t x0 = g.left - g.band;
        for (std::size_t i = 0; i < cols; ++i) {
            const std::int32_t d2 = nearest[i];
            std::uint32_t pixel = 0;
            // At 0 the pixel is a seed, solid itself.
            if (d2 > 0 && d2 <= limit) {
                const std::int64_t x = x0 + std::int64_t(i);
                const bool on_solid = in != nullptr && x >= 0 && x < src_width && (in[x] >> 24) >= min_alpha;
                pixel = on_solid ? 0u : pixel_at_d2[std::size_t(d2)];
            }
            out_row[i] = pixel;
        }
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
    // Without a band or without source pixels nothing is reached: the picture stays clear.
    if (g.out_count() == 0 || g.band == 0 || g.reads_nothing()) {
        picture->Clear();
        return picture;
    }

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
