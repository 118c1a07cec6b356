// The object drawer's colour pass: every pixel of a presentation's picture tinted or turned in hue,
// brightened, contrasted, saturated and faded, all in float as the game computes it. The pixels are
// worked several at a time on the compiler's generic vectors (built for the x86-64 baseline and for
// AVX2); each lane computes exactly what the one-pixel form below computes, in the same order of
// operations, so every build gives the same pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "framework/display/VectorKernels.h"
#include "gamescreen/BrushMask.h"
#include "gamescreen/ObjDrawer.h"

namespace velko::game::gui {

namespace {

namespace vk = Zest::vector_kernels;

// Both forms multiply by these instead of dividing by 3 and 127.5, so every lane rounds as the
// one-pixel form does.
constexpr float kThird = 0.33333334f;
constexpr float kInverse127_5 = 0.007843138f;

std::uint32_t channel_byte(float value)
{
    // Values are clamped before; a value that is not a number stores 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    // The cast truncates, so 127.9 stores 127, as the vector form's conversion does.
    return static_cast<std::uint32_t>(value);
}

float clamp255(float value)
{
    return std::clamp(value, 0.0f, 255.0f);
}

// The hue weights as rows of (r, g, b) factors for the red, green and blue results.
struct HueWeights {
    float m[3][3];
};

// Each row's two weights add up to 1, so a grey pixel stays grey. Hue 0 gives k 3 and the
// identity. Hue 0.5 gives k 2.25 and a red result of 0.25 r + 0.75 b. A negative hue is taken as
// hue + 2.
HueWeights hue_weights(float hue)
{
    float h = hue;
    if (h < 0.0f)
        h = h + 2.0f;
    const float k = 3.0f - 1.5f * h;
    if (k <= 1.0f) {
        const float u = 1.0f - k;
        return {{{u, k, 0.0f}, {0.0f, u, k}, {k, 0.0f, u}}};
    }
    if (k <= 2.0f) {
        const float t = k - 1.0f;
        const float u = 1.0f - t;
        return {{{0.0f, u, t}, {t, 0.0f, u}, {u, t, 0.0f}}};
    }
    const float t = k - 2.0f;
    const float u = 1.0f - t;
    return {{{t, 0.0f, u}, {u, t, 0.0f}, {0.0f, u, t}}};
}

// What the pass does to every pixel, decided once.
struct ColourPass {
    // Chosen once per pass; the vector form turns these two into template flags.
    bool tinted;
    bool contrasted;
    float tint[3];
    HueWeights hue;
    // brightness is added in 0..255 units; contrast scales each channel's distance from
    // grey_average, which is set only when contrasted.
    float brightness;
    float contrast;
    float grey_average;
    float saturation;
    float alpha;

    // Every value a number: the vector builds may then stand for the one-pixel form.
    bool finite() const
    {
        // tint is left out because its values come from int32 and are always finite.
        const float values[] = {hue.m[0][0], hue.m[0][1], hue.m[0][2], hue.m[1][0], hue.m[1][1], hue.m[1][2],
                                hue.m[2][0], hue.m[2][1], hue.m[2][2], brightness, contrast,   grey_average,
                                saturation,  alpha};
        return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
    }

    std::uint32_t apply(std::uint32_t pixel) const
    {
        const float a = static_cast<float>(pixel >> 24);
        const float r = static_cast<float>((pixel >> 16) & 0xFF);
        const float g = static_cast<float>((pixel >> 8) & 0xFF);
        const float b = static_cast<float>(pixel & 0xFF);
        float c[3];
        // Tinting maps the pixel's grey onto a ramp from black through the tint to white. With
        // tint (255, 0, 0), grey 63.75 gives (127.5, 0, 0); grey 191.25 gives f 0.5 and (255,
        // 127.5, 127.5).
        if (tinted) {
            const float grey = (r + g + b) * kThird;
            if (grey < 127.5f) {
                for (int i = 0; i < 3; ++i)
                    c[i] = tint[i] * grey * kInverse127_5;
            } else {
                const float f = (grey - 127.5f) * kInverse127_5;
                for (int i = 0; i < 3; ++i)
                    c[i] = tint[i] * (1.0f - f) + 255.0f * f;
            }
        } else {
            for (int i = 0; i < 3; ++i)
                c[i] = hue.m[i][0] * r + hue.m[i][1] * g + hue.m[i][2] * b;
        }
        // Brightness is capped only at 255 here; a channel pushed below 0 is clamped by the
        // saturation step.
        for (float& v : c)
            v = std::min(v + brightness, 255.0f);
        // Contrast 1 doubles each channel's distance from the picture's average grey: an average
        // of 100 and a channel of 150 give 200.
        if (contrasted) {
            for (float& v : c)
                v = clamp255(v + (v - grey_average) * contrast);
        }
        const float grey = (c[0] + c[1] + c[2]) * kThird;
        // Saturation 1 leaves the channels as they are, 0 turns them all to their mean, and above
        // 1 spreads them further apart.
        for (float& v : c)
            v = clamp255((v - grey) * saturation + grey);
        const float out_alpha = clamp255(a * alpha);
        return channel_byte(out_alpha) << 24 | channel_byte(c[0]) << 16 | channel_byte(c[1]) << 8 |
               channel_byte(c[2]);
    }
};

template <int N>
struct Lanes {
    // GCC-style vector types of N lanes for the floats, the lane masks and the packed pixels.
    typedef float Floats __attribute__((vector_size(4 * N)));
    typedef std::int32_t Ints __attribute__((vector_size(4 * N)));
    typedef std::uint32_t Words __attribute__((vector_size(4 * N)));
};

// N pixels a step, then the rest one by one.
template <int N, bool Tinted, bool Contrasted>
ZEST_VECTOR_KERNEL void PassRow(const ColourPass& pass, const std::uint32_t* in, std::uint32_t* out,
                                std::size_t count)
{
    using Floats = typename Lanes<N>::Floats;
    using Ints = typename Lanes<N>::Ints;
    using Words = typename Lanes<N>::Words;
    // Adding a scalar broadcasts it to every lane.
    const Floats zero = Floats{} + 0.0f;
    const Floats full = Floats{} + 255.0f;
    // Compares and selects per lane, which for numbers matches std::clamp to 0..255.
    const auto clamp = [&](Floats v) {
        v = v < zero ? zero : v;
        return v > full ? full : v;
    };
    const auto channel = [](Words w, int shift) {
        return __builtin_convertvector(Ints((w >> shift) & 0xFFu), Floats);
    };
    std::size_t i = 0;
    // Only whole groups of N pixels go through the vectors: a row of 10 with N 4 does two groups
    // and leaves two pixels for apply.
    for (; i + N <= count; i += N) {
        Words p;
        vk::Load(p, in + i);
        const Floats a = __builtin_convertvector(Ints(p >> 24), Floats);
        const Floats r = channel(p, 16);
        const Floats g = channel(p, 8);
        const Floats b = channel(p, 0);
        Floats c[3];
        if constexpr (Tinted) {
            const Floats grey = (r + g + b) * kThird;
            const Floats f = (grey - 127.5f) * kInverse127_5;
            // Both halves of the ramp are computed for every lane and the mask picks one per
            // pixel, the lane form of the branch in apply.
            const auto dark = grey < 127.5f;
            for (int k = 0; k < 3; ++k) {
                const Floats low = pass.tint[k] * grey * kInverse127_5;
                const Floats high = pass.tint[k] * (1.0f - f) + 255.0f * f;
                c[k] = dark ? low : high;
            }
        } else {
            for (int k = 0; k < 3; ++k)
                c[k] = pass.hue.m[k][0] * r + pass.hue.m[k][1] * g + pass.hue.m[k][2] * b;
        }
        for (Floats& v : c) {
            v = v + pass.brightness;
            v = v > full ? full : v;
        }
        if constexpr (Contrasted) {
            for (Floats& v : c)
                v = clamp(v + (v - pass.grey_average) * pass.contrast);
        }
        const Floats grey = (c[0] + c[1] + c[2]) * kThird;
        for (Floats& v : c)
            v = clamp((v - grey) * pass.saturation + grey);
        const Floats alpha = clamp(a * pass.alpha);
        // The channels are already in 0..255, so converting to int truncates as channel_byte does,
        // and each value fits its byte.
        const Words word = Words(__builtin_convertvector(alpha, Ints)) << 24 |
                           Words(__builtin_convertvector(c[0], Ints)) << 16 |
                           Words(__builtin_convertvector(c[1], Ints)) << 8 | Words(__builtin_convertvector(c[2], Ints));
        vk::Store(out + i, word);
    }
    // The leftover pixels take the one-pixel form, which gives the same values.
    for (; i < count; ++i)
        out[i] = pass.apply(in[i]);
}

template <int N>
ZEST_VECTOR_KERNEL void PassRowAs(const ColourPass& pass, const std::uint32_t* in, std::uint32_t* out,
                                  std::size_t count)
{
    // The two flags pick one of four instantiations, so the per-pixel loop carries no branch on
    // them.
    if (pass.tinted)
        pass.contrasted ? PassRow<N, true, true>(pass, in, out, count) : PassRow<N, true, false>(pass, in, out, count);
    else
        pass.contrasted ? PassRow<N, false, true>(pass, in, out, count)
                        : PassRow<N, false, false>(pass, in, out, count);
}

#if ZEST_VECTOR_AVX2
// Sixteen lanes where AVX-512 is present, eight under AVX2, four in the baseline build.
ZEST_VECTOR_BUILD ZEST_VECTOR_AVX512_TARGET void PassRowAvx512(const ColourPass& pass, const std::uint32_t* in,
                                                               std::uint32_t* out, std::size_t count)
{
    PassRowAs<16>(pass, in, out, count);
}

ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void PassRowAvx2(const ColourPass& pass, const std::uint32_t* in,
                                                                   std::uint32_t* out, std::size_t count)
{
    PassRowAs<8>(pass, in, out, count);
}
#endif

void pass_row(const ColourPass& pass, const std::uint32_t* in, std::uint32_t* out, std::size_t count)
{
    // A pass with any value that is not finite runs every pixel through apply, whose channel_byte
    // stores 0 for a value that is not a number; the vector conversions are used only when all
    // values are finite.
    if (!pass.finite()) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = pass.apply(in[i]);
        return;
    }
#if ZEST_VECTOR_AVX2
    // The widest instruction set the processor reports is chosen at run time; all three give the
    // same pixels.
    if (vk::HasAvx512())
        return PassRowAvx512(pass, in, out, count);
    if (vk::HasAvx2())
        return PassRowAvx2(pass, in, out, count);
#endif
    PassRowAs<4>(pass, in, out, count);
}

// The channel averages: each pixel's channels divided by the pixel count, summed in eight running
// sums (pixel i into sum i mod 8) that are added up in order at the end: the same order in every
// build, so every build gives the same average, and eight sums run in parallel.
typedef float Floats8 __attribute__((vector_size(32)));
typedef std::int32_t Ints8 __attribute__((vector_size(32)));
typedef std::uint32_t Words8 __attribute__((vector_size(32)));

ZEST_VECTOR_KERNEL void AveragesN(const std::uint32_t* bits, std::size_t count, float average[3])
{
    // Each pixel is divided by the pixel count before it is added, so the sums stay near 0..255
    // instead of growing with the picture.
    const float pixels = static_cast<float>(count);
    Floats8 sums[3] = {Floats8{}, Floats8{}, Floats8{}};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Words8 p;
        vk::Load(p, bits + i);
        sums[0] += __builtin_convertvector(Ints8((p >> 16) & 0xFFu), Floats8) / pixels;
        sums[1] += __builtin_convertvector(Ints8((p >> 8) & 0xFFu), Floats8) / pixels;
        sums[2] += __builtin_convertvector(Ints8(p & 0xFFu), Floats8) / pixels;
    }
    // The tail continues the lane order: the full groups end at a multiple of 8, so with 10
    // pixels, pixels 8 and 9 land in lanes 0 and 1.
    for (std::size_t lane = 0; i < count; ++i, ++lane) {
        const FloatArgb p(bits[i]);
        sums[0][lane] += p.r / pixels;
        sums[1][lane] += p.g / pixels;
        sums[2][lane] += p.b / pixels;
    }
    // Lanes are added from 0 to 7 in turn for each channel; with no pixels every sum stays 0.
    for (int c = 0; c < 3; ++c) {
        float total = 0.0f;
        for (int lane = 0; lane < 8; ++lane)
            total += sums[c][lane];
        average[c] = total;
    }
}

#if ZEST_VECTOR_AVX2
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void AveragesAvx2(const std::uint32_t* bits, std::size_t count,
                                                                    float average[3])
{
    AveragesN(bits, count, average);
}
#endif

void channel_averages(const std::uint32_t* bits, std::size_t count, float average[3])
{
#if ZEST_VECTOR_AVX2
    // Both branches run the same 8-lane code, so the order of additions, and with it the result,
    // does not depend on the processor.
    if (vk::HasAvx2())
        return AveragesAvx2(bits, count, average);
#endif
    AveragesN(bits, count, average);
}

} // namespace

std::array<std::int32_t, 3> tint_color(const logic::ObjDrawingParams& params)
{
    // The tint is three little-endian int32 values in render_bytes, at offsets 0, 4 and 8.
    std::array<std::int32_t, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t* bytes = params.render_bytes.data() + 4 * i;
        rgb[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                           static_cast<std::uint32_t>(bytes[1]) << 8 |
                                           static_cast<std::uint32_t>(bytes[2]) << 16 |
                                           static_cast<std::uint32_t>(bytes[3]) << 24);
    }
    return rgb;
}

// The inverse of tint_color: red 200 becomes the bytes 200, 0, 0, 0 at offset 0, and a negative
// value keeps its two's complement bytes.
void set_tint_color(logic::ObjDrawingParams& params, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    const std::int32_t rgb[3] = {red, green, blue};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = static_cast<std::uint32_t>(rgb[i]);
        for (std::size_t b = 0; b < 4; ++b)
            params.render_bytes[4 * i + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

ColorStats image_color_stats(Zest::MemoryImage& picture)
{
    // An empty picture gets minima of infinity, maxima of 0 and averages of 0.
    ColorStats stats{};
    for (int i = 0; i < 3; ++i) {
        stats.min[i] = std::numeric_limits<float>::infinity();
        stats.max[i] = 0.0f;
        stats.average[i] = 0.0f;
    }
    const std::size_t count = picture.PixelCount();
    const std::uint32_t* bits = count != 0 ? picture.GetBits() : nullptr;
    if (bits == nullptr)
        return stats;
    channel_averages(bits, count, stats.average);
    std::uint32_t low[3] = {255, 255, 255};
    std::uint32_t high[3] = {0, 0, 0};
    // Minimum and maximum are kept as bytes and turned into floats at the end; alpha takes no
    // part.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = bits[i];
        const std::uint32_t channels[3] = {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channels[c]);
            high[c] = std::max(high[c], channels[c]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        stats.min[c] = static_cast<float>(low[c]);
        stats.max[c] = static_cast<float>(high[c]);
    }
    return stats;
}

void adjust_image_colors(MemoryImagePtr& target, const IntBox& rect, Zest::MemoryImage& source,
                         const logic::ObjDrawingParams& params)
{
    const std::int32_t width = source.GetWidth();
    const std::int32_t height = source.GetHeight();
    // Only a picture of the source's size can be recoloured in part.
    if (target && (target->GetWidth() != width || target->GetHeight() != height))
        target.reset();
    const std::uint32_t* from = source.PixelCount() != 0 ? source.GetBits() : nullptr;
    // A new target starts as a full copy of the source, so pixels outside the rectangle keep the
    // source's colours; a reused target keeps what it already held there.
    if (!target) {
        target = std::make_shared<Zest::MemoryImage>();
        target->Create(width, height);
        target->mFilePath = source.mFilePath;
        target->CopyCelLayout(source);
        if (from != nullptr)
            std::memcpy(target->GetBits(), from, source.PixelCount() * sizeof(std::uint32_t));
    }
    if (from == nullptr)
        return;

    IntBox r = rect;
    // An empty or inverted rectangle means the whole picture. Any other rectangle is clipped to
    // the picture, and one lying wholly outside it changes nothing.
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0)
        r = {0, 0, width, height};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    if (r.right <= r.left || r.bottom <= r.top)
        return;

    ColourPass pass{};
    pass.tinted = params.render_flag;
    const std::array<std::int32_t, 3> tint = tint_color(params);
    for (int i = 0; i < 3; ++i)
        pass.tint[i] = static_cast<float>(tint[static_cast<std::size_t>(i)]);
    // render_values holds brightness, contrast, saturation, hue and alpha at indexes 0 to 4.
    // Brightness and contrast are neutral at 0; saturation and alpha are offsets from 1.
    pass.hue = hue_weights(params.render_values[3]);
    // A brightness of 0.1 adds 25.5 to each channel.
    pass.brightness = params.render_values[0] * 255.0f;
    pass.contrast = params.render_values[1];
    pass.contrasted = pass.contrast != 0.0f;
    if (pass.contrasted) {
        float average[3];
        // The average grey is taken over the whole target as it stands before this pass, not over
        // the rectangle alone.
        channel_averages(target->GetBits(), target->PixelCount(), average);
        pass.grey_average = (average[0] + average[1] + average[2]) / 3.0f;
    }
    pass.saturation = params.render_values[2] + 1.0f;
    pass.alpha = params.render_values[4] + 1.0f;

    std::uint32_t* to = target->GetBits();
    const bool flip_x = params.render_flag_a;
    const bool flip_y = params.render_flag_b;
    const auto span = static_cast<std::size_t>(r.right - r.left);
    // One row buffer is allocated for the mirroring and reused for every row.
    std::vector<std::uint32_t> mirrored(flip_x ? span : 0);
    // Every pixel stands alone: rows in memory order give the same pixels as any other order.
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        // flip_y reads source row height - 1 - y. flip_x fills the buffer so that output column x
        // reads source column width - 1 - x; with width 10 and left 2, the first output pixel
        // reads column 7.
        const std::int32_t sy = flip_y ? height - 1 - y : y;
        const std::uint32_t* source_row = from + static_cast<std::size_t>(sy) * static_cast<std::size_t>(width);
        const std::uint32_t* in = source_row + r.left;
        if (flip_x) {
            for (std::size_t i = 0; i < span; ++i)
                mirrored[i] = source_row[width - 1 - r.left - static_cast<std::int32_t>(i)];
            in = mirrored.data();
        }
        pass_row(pass, in, to + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + r.left, span);
    }
    // The image is told once that its bits changed, after every row is written.
    target->BitsChanged();
}

} // namespace velko::game::gui
