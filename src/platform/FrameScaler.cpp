/*
 * Bilinearly scales XRGB8888, RGB565 and RGB555 frames into 32-bit rows. RGB565 and RGB555 rows
 * are first widened to XRGB8888. plan precomputes each scaled column's and row's two source pixels
 * and 8-bit weight. For each scaled row, scale_rows has scaled_across scale the needed source rows
 * across into two cached buffers, then mixes the upper and lower row by the row's weight. The
 * kernels are chosen per call: AVX2 when the processor has it and limit_build allows it, otherwise
 * the baseline SSE2 or portable loops. rows_reached maps a changed run of source rows to the
 * scaled rows that read it.
 */
#include "platform/FrameScaler.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
// Only GCC-compatible x86-64 builds get the SSE2 and AVX2 intrinsics; elsewhere the portable loops
// serve as the only build.
#define SEEKSCAPE_SCALER_AVX2 1
#include <immintrin.h>
#else
#define SEEKSCAPE_SCALER_AVX2 0
#endif

// The loops over the compiler's generic vectors are written once and built twice: for the x86-64
// baseline and for processors with AVX2. Everything they call is inlined into each build.
#define SCALER_KERNEL inline __attribute__((always_inline))
// A build's own function starts on a cache line, so that where the linker puts it does not move
// its loops across fetch boundaries.
#define SCALER_BUILD __attribute__((aligned(64)))

namespace platform {

namespace {

// Caps the build that build() may choose. It starts at avx2, so the processor alone decides until
// limit_build lowers it. A relaxed load is enough for this lone flag.
std::atomic<ScalerBuild> g_build_limit{ScalerBuild::avx2};

// Compiler vector types: eight 16-bit source pixels, and the eight 32-bit lanes they widen to, so
// plain operators act on all lanes at once.
typedef std::uint16_t U16x8 __attribute__((vector_size(16)));
typedef std::uint32_t U32x8 __attribute__((vector_size(32)));

template <class V, class T>
SCALER_KERNEL void load(V& v, const T* p)
{
    // memcpy allows unaligned rows and any element type without breaking aliasing rules.
    std::memcpy(&v, p, sizeof v);
}

template <class T, class V>
SCALER_KERNEL void store(T* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// One channel mix: (a * (256 - f) + b * f + 128) >> 8.
SCALER_KERNEL std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t f)
{
    // The weights sum to 256, and +128 rounds to the nearest value: a=0, b=255, f=128 gives
    // (32640+128)>>8 = 128. f=0 returns a exactly, because (a*256+128)>>8 = a for any byte.
    return (a * (256 - f) + b * f + 128) >> 8;
}

// The four byte channels of two pixels mixed.
SCALER_KERNEL std::uint32_t mix_pixel(std::uint32_t a, std::uint32_t b, std::uint32_t f)
{
    std::uint32_t mixed = 0;
    // Each byte is mixed on its own, the padding byte too, so no carry crosses into the next
    // channel.
    for (int shift = 0; shift < 32; shift += 8)
        mixed |= mix((a >> shift) & 0xFFu, (b >> shift) & 0xFFu, f) << shift;
    return mixed;
}

// Byte rows a (weight 256 - f) and b (weight f) mixed into out, count bytes, one by one.
void mix_bytes(std::uint8_t* __restrict out, const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
               std::uint32_t f, std::size_t count)
{
    // Serves as the tail loop of the vector row mixers, taking the bytes left after their last
    // whole block.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(mix(a[i], b[i], f));
}

// 16-bit pixels (red above green above blue, green of green_bits, red and blue of 5) as
// XRGB8888, each channel's top bits repeated below it.
SCALER_KERNEL std::uint32_t widen_pixel(std::uint32_t p, int green_bits)
{
    // Repeating the top bits maps 0 to 0 and each channel's maximum to 255. Red 31 gives 248|7 =
    // 255, and 6-bit green 63 gives 63<<2 | 63>>4 = 252|3 = 255. With 5-bit green the shifts are 3
    // and 2, as for red and blue.
    const std::uint32_t r = (p >> (5 + green_bits)) & 31u;
    const std::uint32_t g = (p >> 5) & ((1u << green_bits) - 1);
    const std::uint32_t b = p & 31u;
    return ((r << 3 | r >> 2) << 16) | ((g << (8 - green_bits) | g >> (2 * green_bits - 8)) << 8) | (b << 3 | b >> 2);
}

SCALER_KERNEL void widen_row(std::uint32_t* __restrict out, const std::uint8_t* __restrict row, std::int32_t count,
                             int green_bits)
{
    std::int32_t i = 0;
    const std::uint32_t green_mask = (1u << green_bits) - 1;
    // Handles eight pixels a step with widen_pixel's arithmetic on all lanes;
    // __builtin_convertvector zero-extends each 16-bit lane. The last count % 8 pixels are done
    // one by one below.
    for (; i + 8 <= count; i += 8) {
        U16x8 v;
        load(v, row + 2 * i);
        const U32x8 p = __builtin_convertvector(v, U32x8);
        const U32x8 r = (p >> (5 + green_bits)) & 31u;
        const U32x8 g = (p >> 5) & green_mask;
        const U32x8 b = p & 31u;
        const U32x8 wide = ((r << 3 | r >> 2) << 16) | ((g << (8 - green_bits) | g >> (2 * green_bits - 8)) << 8) |
                           (b << 3 | b >> 2);
        store(out + i, wide);
    }
    for (; i < count; ++i) {
        std::uint16_t p = 0;
        // The two bytes are read in host order, as the vector load reads them.
        std::memcpy(&p, row + 2 * i, 2);
        out[i] = widen_pixel(p, green_bits);
    }
}

// A source row scaled across, pixel by pixel, from column first on.
void across_pixels(std::uint32_t* __restrict out, const std::uint32_t* __restrict row, const std::int32_t* x0,
                   const std::int32_t* x1, const std::uint32_t* fx, std::int32_t first, std::int32_t count)
{
    // The first parameter lets the vector kernels hand over the columns left after their blocks.
    // fx holds the weight in both 16-bit halves (see plan), and only the low half is used here.
    for (std::int32_t i = first; i < count; ++i)
        out[i] = mix_pixel(row[x0[i]], row[x1[i]], fx[i] & 0xFFFFu);
}

#if SEEKSCAPE_SCALER_AVX2
// The baseline build's steps, in SSE2 (which every x86-64 processor has): as the AVX2 ones below,
// half as wide, the source pixels of four scaled ones fetched one by one.
SCALER_BUILD void mix_rows_base(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::uint32_t f,
                                std::size_t count)
{
    // Bytes are widened against zero into 16-bit lanes, so each sum fits: at most 255*256+128 =
    // 65408. The logical shift by 8 leaves values of 255 or less, which the unsigned-saturating
    // pack keeps intact.
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - f));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(f));
    const __m128i half = _mm_set1_epi16(128);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa), _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb)),
            half);
        const __m128i high = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa), _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb)),
            half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
    mix_bytes(out + i, a + i, b + i, f, count - i);
}

SCALER_BUILD void across_base(std::uint32_t* out, const std::uint32_t* row, const std::int32_t* x0,
                              const std::int32_t* x1, const std::uint32_t* fx, std::int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i whole = _mm_set1_epi16(256);
    const __m128i half = _mm_set1_epi16(128);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // Handles four scaled pixels a step. Their source pixels are fetched by index, one by one,
        // into a and b.
        const __m128i a = _mm_set_epi32(static_cast<int>(row[x0[i + 3]]), static_cast<int>(row[x0[i + 2]]),
                                        static_cast<int>(row[x0[i + 1]]), static_cast<int>(row[x0[i]]));
        const __m128i b = _mm_set_epi32(static_cast<int>(row[x1[i + 3]]), static_cast<int>(row[x1[i + 2]]),
                                        static_cast<int>(row[x1[i + 1]]), static_cast<int>(row[x1[i]]));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i));
        // Each fx entry holds its weight twice, so unpacking the 32-bit entries low and high gives
        // a weight in each of the eight 16-bit lanes that the matching two pixels' bytes widen
        // into.
        const __m128i f_low = _mm_unpacklo_epi32(f, f);
        const __m128i f_high = _mm_unpackhi_epi32(f, f);
        const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(whole, f_low)),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), f_low)),
                                          half);
        const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(whole, f_high)),
                                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), f_high)),
                                           half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
    across_pixels(out, row, x0, x1, fx, i, count);
}
#else
void mix_rows_base(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::uint32_t f, std::size_t count)
{
    mix_bytes(out, a, b, f, count);
}

void across_base(std::uint32_t* out, const std::uint32_t* row, const std::int32_t* x0, const std::int32_t* x1,
                 const std::uint32_t* fx, std::int32_t count)
{
    across_pixels(out, row, x0, x1, fx, 0, count);
}
#endif

// Uses the same widen_row body as the AVX2 copy below. Each copy is built for its own target,
// which is why widen_row is forced inline.
SCALER_BUILD void widen_row_base(std::uint32_t* out, const std::uint8_t* row, std::int32_t count, int green_bits)
{
    widen_row(out, row, count, green_bits);
}

#if SEEKSCAPE_SCALER_AVX2
// 32 bytes a step, widened to 16-bit lanes in the order unpacking gives and packed back in it.
SCALER_BUILD __attribute__((target("avx2"))) void mix_rows_avx2(std::uint8_t* out, const std::uint8_t* a,
                                                                const std::uint8_t* b, std::uint32_t f,
                                                                std::size_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - f));
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(f));
    const __m256i half = _mm256_set1_epi16(128);
    std::size_t i = 0;
    // The AVX2 unpacks and packs both work within each 128-bit half, so the order the bytes widen
    // into is the order they pack back into, and no lane fix-up is needed.
    for (; i + 32 <= count; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i low = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), wb)),
                                             half);
        const __m256i high = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), wa),
                                                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), wb)),
                                              half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)));
    }
    mix_bytes(out + i, a + i, b + i, f, count - i);
}

SCALER_BUILD __attribute__((target("avx2"))) void widen_row_avx2(std::uint32_t* out, const std::uint8_t* row,
                                                                 std::int32_t count, int green_bits)
{
    widen_row(out, row, count, green_bits);
}

// Eight scaled pixels a step. Where their left source columns lie within eight of the first and
// nine source pixels from there are in the row (enlarging, the usual case), both source pixels
// of each come out of two loads by lane permutes; elsewhere they are gathered. The channels are
// mixed in 16-bit lanes: a * (256 - f) + b * f + 128 is at most 255 * 256 + 128.
SCALER_BUILD __attribute__((target("avx2"))) void across_avx2(std::uint32_t* out, const std::uint32_t* row,
                                                              std::int32_t source_width, const std::int32_t* x0,
                                                              const std::int32_t* x1, const std::uint32_t* fx,
                                                              std::int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i whole = _mm256_set1_epi16(256);
    const __m256i half = _mm256_set1_epi16(128);
    const auto* words = reinterpret_cast<const int*>(row);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x0 + i));
        const std::int32_t base = x0[i];
        __m256i a;
        __m256i b;
        // x0 never falls from one column to the next. When the eighth column's left source lies
        // within 7 of the first, all left sources sit in row[base..base+7]. The bound base + 8 <
        // source_width keeps the nine-pixel read inside the row, and it also makes every x1 equal
        // x0+1, which the second load at base+1 serves. Enlarging 320 columns to 1280, x0 moves a
        // quarter pixel per column, so eight columns span at most 2 source pixels.
        if (x0[i + 7] - base <= 7 && base + 8 < source_width) {
            const __m256i offsets = _mm256_sub_epi32(left, _mm256_set1_epi32(base));
            // offsets holds each column's distance from base, 0 to 7, and picks that lane of the
            // eight loaded pixels.
            a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base)), offsets);
            b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 1)),
                                            offsets);
        } else {
            // A gather with scale 4 reads row[x] for each 32-bit index; words is the same row
            // typed for the intrinsic.
            a = _mm256_i32gather_epi32(words, left, 4);
            b = _mm256_i32gather_epi32(words, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x1 + i)), 4);
        }
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fx + i));
        // The weights in the order the bytes widen in: pixels 0, 1 | 4, 5 low, 2, 3 | 6, 7 high.
        const __m256i f_low = _mm256_unpacklo_epi32(f, f);
        const __m256i f_high = _mm256_unpackhi_epi32(f, f);
        const __m256i low = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(whole, f_low)),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), f_low)),
            half);
        const __m256i high = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(whole, f_high)),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), f_high)),
            half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)));
    }
    across_pixels(out, row, x0, x1, fx, i, count);
}

bool processor_has_avx2()
{
    // The check runs once and is kept in a static, since the answer does not change while the
    // program runs.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
bool processor_has_avx2()
{
    return false;
}
#endif

// Where scaled pixel i of count falls in a source of size pixels, in 256ths of a pixel: centres
// aligned, rounded, held to the source. The pixel before, the pixel after (the same at the far
// edge) and the weight of the one after.
void place(std::int32_t size, std::int32_t count, std::vector<std::int32_t>& before, std::vector<std::int32_t>& after,
           std::vector<std::uint32_t>& weight)
{
    before.resize(static_cast<std::size_t>(count));
    after.resize(static_cast<std::size_t>(count));
    weight.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Computes 256 * ((i + 0.5) * size / count - 0.5), rounded, in 64 bits, since (2i+1) *
        // size * 256 outgrows 32 bits for large frames. Positions left of the first centre become
        // 0, and those at or past the last pixel are pinned to it with weight 0. For size 2 and
        // count 4, before is [0,0,0,1], after is [1,1,1,1] and weight is [0,64,192,0]. A size of 1
        // gives pixel 0 and weight 0 throughout.
        const std::int64_t scaled = (static_cast<std::int64_t>(2 * i + 1) * size - count) * 256;
        const std::int64_t at = scaled <= 0 ? 0 : (scaled + count) / (2 * static_cast<std::int64_t>(count));
        std::int32_t pixel = static_cast<std::int32_t>(at >> 8);
        std::uint32_t fraction = static_cast<std::uint32_t>(at & 255);
        if (pixel >= size - 1) {
            pixel = size - 1;
            fraction = 0;
        }
        before[static_cast<std::size_t>(i)] = pixel;
        after[static_cast<std::size_t>(i)] = std::min(pixel + 1, size - 1);
        weight[static_cast<std::size_t>(i)] = fraction;
    }
}

} // namespace

bool FrameScaler::scales(const PixelFormat& format)
{
    // Only these three formats have kernels; the 16-bit ones go through widen_row first.
    return format == PixelFormat::Xrgb8888() || format == PixelFormat::Rgb565() || format == PixelFormat::Rgb555();
}

void FrameScaler::limit_build(ScalerBuild build)
{
    // Takes effect at the next scale_rows, which asks build() once per call. A limit of avx2 lets
    // the processor decide.
    g_build_limit.store(build, std::memory_order_relaxed);
}

ScalerBuild FrameScaler::build()
{
    return processor_has_avx2() && g_build_limit.load(std::memory_order_relaxed) == ScalerBuild::avx2
               ? ScalerBuild::avx2
               : ScalerBuild::baseline;
}

void FrameScaler::plan(std::int32_t source_width, std::int32_t source_height, std::int32_t width, std::int32_t height)
{
    // Unchanged sizes keep the tables and buffers as they are.
    if (source_width == m_source_width && source_height == m_source_height && width == this->width() &&
        height == this->height())
        return;
    // Any size below 1 empties the plan, and scale_rows then returns false because m_x0 is empty.
    if (source_width < 1 || source_height < 1 || width < 1 || height < 1) {
        m_source_width = m_source_height = 0;
        m_x0.clear();
        m_x1.clear();
        m_fx.clear();
        m_y0.clear();
        m_y1.clear();
        m_fy.clear();
        return;
    }
    m_source_width = source_width;
    m_source_height = source_height;
    place(source_width, width, m_x0, m_x1, m_fx);
    // Each column weight is copied into the upper 16 bits, so one 32-bit entry, unpacked, gives a
    // weight for each widened byte in the SSE2 and AVX2 kernels; across_pixels masks off the copy.
    for (std::uint32_t& f : m_fx)
        f |= f << 16;
    std::vector<std::uint32_t> fy;
    place(source_height, height, m_y0, m_y1, fy);
    m_fy.assign(fy.begin(), fy.end());
    // Both cached rows are sized to the new width, and m_widened to one source row for the 16-bit
    // formats.
    for (std::vector<std::uint32_t>& across : m_across)
        across.assign(static_cast<std::size_t>(width), 0);
    m_widened.assign(static_cast<std::size_t>(source_width), 0);
}

std::pair<std::int32_t, std::int32_t> FrameScaler::rows_reached(std::int32_t top, std::int32_t bottom) const
{
    // Clamps the source run to the planned height, then collects the scaled rows whose upper
    // source row lies above bottom and whose lowest row read lies at or below top. Take 2 source
    // rows scaled to 4, with (y0, y1, fy) of (0,1,0), (0,1,64), (0,1,192) and (1,1,0). Source rows
    // [1,2) then reach scaled rows 1 to 3, and the result is {1,4}.
    top = std::max(top, 0);
    bottom = std::min(bottom, m_source_height);
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (top >= bottom)
        return {0, 0};
    // The upper source row and the last row mixed in grow with the scaled row: the rows reached
    // are one run.
    for (std::int32_t y = 0; y < height(); ++y) {
        const std::size_t i = static_cast<std::size_t>(y);
        const std::int32_t lowest = m_fy[i] != 0 ? m_y1[i] : m_y0[i];
        if (m_y0[i] < bottom && lowest >= top) {
            if (first == last)
                first = y;
            last = y + 1;
        }
    }
    return {first, last};
}

const std::uint32_t* FrameScaler::scaled_across(const std::uint8_t* source, std::ptrdiff_t source_pitch,
                                                int green_bits, std::int32_t row, std::int32_t keep, bool avx2)
{
    // Two slots hold the last two source rows scaled across, tagged by row number in m_across_row,
    // and a hit returns its slot untouched. On a miss, the slot not holding keep is overwritten,
    // so a row the caller still uses survives. For example, with slot 0 holding row 5 and a
    // request for row 6 that keeps 5, slot 1 is filled.
    for (int slot = 0; slot < 2; ++slot) {
        if (m_across_row[slot] == row)
            return m_across[slot].data();
    }
    const int slot = m_across_row[0] == keep ? 1 : 0;
    // source_pitch is in bytes per source row. The 16-bit rows are widened into m_widened first,
    // so the across kernels only ever read XRGB8888.
    const std::uint8_t* bytes = source + static_cast<std::ptrdiff_t>(row) * source_pitch;
    const std::uint32_t* pixels = reinterpret_cast<const std::uint32_t*>(bytes);
    if (green_bits != 0) {
#if SEEKSCAPE_SCALER_AVX2
        if (avx2)
            widen_row_avx2(m_widened.data(), bytes, m_source_width, green_bits);
        else
#endif
            widen_row_base(m_widened.data(), bytes, m_source_width, green_bits);
        pixels = m_widened.data();
    }
    std::uint32_t* out = m_across[slot].data();
#if SEEKSCAPE_SCALER_AVX2
    if (avx2)
        across_avx2(out, pixels, m_source_width, m_x0.data(), m_x1.data(), m_fx.data(), width());
    else
#endif
        across_base(out, pixels, m_x0.data(), m_x1.data(), m_fx.data(), width());
    m_across_row[slot] = row;
    return out;
}

bool FrameScaler::scale_rows(const std::uint8_t* source, std::ptrdiff_t source_pitch, const PixelFormat& format,
                             std::uint8_t* out, std::ptrdiff_t out_pitch, std::int32_t first, std::int32_t last)
{
    if (!scales(format) || m_x0.empty())
        return false;
    // A green_bits of 0 marks XRGB8888 and tells scaled_across to read the row directly.
    const int green_bits = format == PixelFormat::Rgb565() ? 6 : format == PixelFormat::Rgb555() ? 5 : 0;
    // The build is chosen once, so every row of one call uses the same kernels.
    const bool avx2 = build() == ScalerBuild::avx2;
    // first and last are held to [0, height()], with last never below first, so an empty or
    // inverted range writes nothing and still returns true.
    first = std::clamp(first, 0, height());
    last = std::clamp(last, first, height());
    const std::size_t row_bytes = static_cast<std::size_t>(width()) * 4;
    // The rows kept from another call may be of another source.
    m_across_row[0] = m_across_row[1] = -1;
    for (std::int32_t y = first; y < last; ++y) {
        const std::size_t i = static_cast<std::size_t>(y);
        const std::uint32_t f = m_fy[i];
        std::uint8_t* target = out + static_cast<std::ptrdiff_t>(y) * out_pitch;
        const std::uint32_t* upper =
            scaled_across(source, source_pitch, green_bits, m_y0[i], f != 0 ? m_y1[i] : -1, avx2);
        if (f == 0) {
            // With a zero weight the scaled row is just the upper row scaled across.
            std::memcpy(target, upper, row_bytes);
            continue;
        }
        // The lower row is made keeping the upper one, so the upper pointer still addresses that
        // row's data during the mix.
        const std::uint32_t* lower = scaled_across(source, source_pitch, green_bits, m_y1[i], m_y0[i], avx2);
        const auto* a = reinterpret_cast<const std::uint8_t*>(upper);
        const auto* b = reinterpret_cast<const std::uint8_t*>(lower);
#if SEEKSCAPE_SCALER_AVX2
        if (avx2)
            mix_rows_avx2(target, a, b, f, row_bytes);
        else
#endif
            mix_rows_base(target, a, b, f, row_bytes);
    }
    return true;
}

} // namespace platform
