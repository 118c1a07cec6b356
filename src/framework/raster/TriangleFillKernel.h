#pragma once
// The triangle fill kernel: one set-up, edge walk and span loop, specialised at compile time per
// destination group (0 ARGB, 1 XRGB, 2 RGB565, 3 RGB555) and per feature, so that no span loop
// tests a feature. Private to the rasterizer's fill files and their tests.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "framework/display/VectorKernels.h"
#include "framework/raster/Raster.h"

namespace Zest::fill_kernel {

using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
__extension__ typedef __int128 i128;

inline constexpr i64 kOne48 = i64(1) << 48;
inline constexpr i64 kNoLow = std::numeric_limits<i64>::min();
inline constexpr i64 kNoHigh = std::numeric_limits<i64>::max();

// Fills one group's 32 slots (empty ones included). Group 0 leaves slots 16 and 17 to the caller:
// they hold group 1's routines, which never read the destination.
void InstallArgbFills(TriangleFill* slots);
void InstallXrgbFills(TriangleFill* slots);
void InstallRgb565Fills(TriangleFill* slots);
void InstallRgb555Fills(TriangleFill* slots);

// High 32 bits of diff * inverse: a 16.16 change per step. A thin triangle or a nearly horizontal
// edge can give a change that does not fit 32 bits; it is saturated and flagged, and the caller
// then keeps the walked value between the edge's end points.
inline i32 HighProduct(i64 diff, i64 inverse, bool& overflow)
{
    const i128 high = (i128(diff) * inverse) >> 32;
    if (high > std::numeric_limits<i32>::max()) {
        overflow = true;
        return std::numeric_limits<i32>::max();
    }
    if (high < std::numeric_limits<i32>::min()) {
        overflow = true;
        return std::numeric_limits<i32>::min();
    }
    return i32(high);
}

// A value walked down an edge, one step per row; clamped to [lo, hi] where its step overflowed.
struct EdgeValue {
    i64 value = 0;
    i64 step = 0;
    i64 lo = kNoLow;
    i64 hi = kNoHigh;

    void Init(i64 start, i64 stepPerRow, bool overflow, i64 end0, i64 end1)
    {
        value = start;
        step = stepPerRow;
        if (overflow) {
            lo = end0 < end1 ? end0 : end1;
            hi = end0 < end1 ? end1 : end0;
        } else {
            lo = kNoLow;
            hi = kNoHigh;
        }
    }
    i64 Get() const { return value < lo ? lo : value > hi ? hi : value; }
};

// The value dy below the top of an edge from top to bottom (height dyEdge) with the given slope;
// computed exactly where the slope overflowed, so a steep edge still starts where it truly is.
inline i64 AlongEdge(i64 top, i64 bottom, i32 slope, bool overflow, i64 dy, i64 dyEdge)
{
    if (!overflow)
        return top + i64((i128(slope) * dy) >> 16);
    return top + i64(i128(bottom - top) * dy / dyEdge);
}

template <int Group>
using PixelOf = std::conditional_t<(Group >= 2), u16, u32>;

// Opaque store of a colour word (red 16-23, green 8-15, blue 0-7; top byte ignored).
template <int Group>
inline void StoreOpaque(PixelOf<Group>* d, u32 c)
{
    if constexpr (Group <= 1)
        *d = c | 0xFF000000u;
    else if constexpr (Group == 2)
        *d = u16(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
    else
        *d = u16(((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) | ((c >> 3) & 0x001Fu));
}

// Exact reciprocals for the divisions of the ARGB blend: for a numerator n below kQuotientLimit
// and h in 1..256, n / h == (n * kReciprocal[h]) >> 32. With m = ceil(2^32 / h) and e = m * h - 2^32
// (below h), n * m / 2^32 = n / h + n * e / (h * 2^32); the quotient stays exact while n * e < 2^32.
inline constexpr u32 kQuotientLimit = u32(1) << 17;

struct ReciprocalTable {
    std::uint64_t m[257] = {};

    constexpr ReciprocalTable()
    {
        for (std::uint64_t h = 1; h <= 256; ++h)
            m[h] = ((std::uint64_t(1) << 32) + h - 1) / h;
    }
    constexpr bool Exact() const
    {
        for (std::uint64_t h = 1; h <= 256; ++h)
            if ((kQuotientLimit - 1) * (m[h] * h - (std::uint64_t(1) << 32)) >= (std::uint64_t(1) << 32))
                return false;
        return true;
    }
};

inline constexpr ReciprocalTable kReciprocal{};
static_assert(kReciprocal.Exact());

// The straight colour word c weighted by sA (0..255): (channel * sA) >> 8 for each of red, green
// and blue, in place. Red and blue share one product: each field stays below 2^16.
inline u32 WeightedColor(u32 c, u32 sA)
{
    return ((((c & 0xFF00FFu) * sA) >> 8) & 0xFF00FFu) | ((((c & 0xFF00u) * sA) >> 8) & 0xFF00u);
}

// "Over" onto an ARGB pixel D with its own alpha dA (not both dA and sA 0); s holds the source
// terms (red 16-23, green 8-15, blue 0-7), which enter the numerators scaled by 256 (so every
// numerator stays below kQuotientLimit). Kept out of line: the span loops meet it rarely and stay
// lighter without it.
[[gnu::noinline, gnu::cold]] inline u32 OverTranslucent(u32 D, u32 dA, u32 s, u32 sA)
{
    const u32 inv = 256 - sA;
    const u32 h = 256 - (((256 - dA) * inv) >> 8);
    const std::uint64_t m = kReciprocal.m[h];
    const auto quotient = [&](u32 shift) {
        const u32 n = ((((D >> shift) & 0xFF) * dA) >> 8) * inv + (((s >> shift) & 0xFF) << 8);
        return u32((std::uint64_t(n) * m) >> 32) & 0xFF;
    };
    return ((h - 1) << 24) | (quotient(16) << 16) | (quotient(8) << 8) | quotient(0);
}

// "Over" onto an ARGB pixel with its own alpha; s holds the source terms as above. sA = 0 over
// alpha 0 adds nothing and would divide by zero: the pixel stays as it is.
inline void BlendArgb(u32* d, u32 s, u32 sA)
{
    const u32 D = *d;
    const u32 dA = D >> 24;
    if (dA == 255 && sA != 0) [[likely]] {
        // An opaque destination: the divisor is 256, so each quotient is the weighted
        // destination term shifted down plus the source term, and the alpha stays 255. Red and
        // blue share one product: each field stays below 2^16 and its sum below 2^9.
        const u32 inv = 256 - sA;
        const u32 rb = ((((((D & 0xFF00FFu) * 255) >> 8) & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu;
        const u32 g = ((((((D & 0xFF00u) * 255) >> 8) & 0xFF00u) * inv) >> 8) & 0xFF00u;
        *d = 0xFF000000u | ((rb + (s & 0xFF00FFu)) & 0xFF00FFu) | ((g + (s & 0xFF00u)) & 0xFF00u);
    } else if (dA != 0 || sA != 0) {
        *d = OverTranslucent(D, dA, s, sA);
    }
}

// Blend of a colour word c at source alpha sA (below 240). A straight colour is weighted by sA
// here; a premultiplied one already carries its alpha.
template <int Group, bool Premultiplied>
inline void BlendPixel(PixelOf<Group>* d, u32 c, u32 sA)
{
    if constexpr (Group == 0) {
        BlendArgb(d, Premultiplied ? c & 0xFFFFFFu : WeightedColor(c, sA), sA);
    } else if constexpr (Group == 1) {
        // Plain linear weights; the destination's top byte plays no part. Each channel's sum
        // keeps its low 8 bits: the masks drop what carries out.
        const u32 D = *d;
        const u32 w = 255 - sA;
        const u32 rb = (((D & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
        const u32 g = (((D & 0xFF00u) * w) >> 8) & 0xFF00u;
        const u32 src = Premultiplied ? c : WeightedColor(c, sA);
        *d = 0xFF000000u | ((rb + (src & 0xFF00FFu)) & 0xFF00FFu) | ((g + (src & 0xFF00u)) & 0xFF00u);
    } else {
        const u32 r = (c >> 16) & 0xFF;
        const u32 g = (c >> 8) & 0xFF;
        const u32 b = c & 0xFF;
        // 5-bit destination weight (255, not 256): fields never carry into each other.
        const u32 D = *d;
        const u32 inv = (255 - sA) >> 3;
        u32 dst;
        u32 src;
        if constexpr (Group == 2) {
            dst = ((((D & 0xF81Fu) * inv) >> 5) & 0xF81Fu) | ((((D & 0x07E0u) * inv) >> 5) & 0x07E0u);
            if constexpr (Premultiplied)
                src = ((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu);
            else
                src = (((r * sA) >> 11) << 11) | (((g * sA) >> 10) << 5) | ((b * sA) >> 11);
        } else {
            dst = ((((D & 0x7C1Fu) * inv) >> 5) & 0x7C1Fu) | ((((D & 0x03E0u) * inv) >> 5) & 0x03E0u);
            if constexpr (Premultiplied)
                src = ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) | ((c >> 3) & 0x001Fu);
            else
                src = (((r * sA) >> 11) << 10) | (((g * sA) >> 11) << 5) | ((b * sA) >> 11);
        }
        *d = u16(dst + src);
    }
}

// The texels one draw reads, held in locals of the span loop so that no pixel store makes the
// compiler reload them.
struct TexelView {
    const u32* bits = nullptr;
    u32 width = 0;
    u32 count = 0;
};

// Nearest texel: only the whole index is bounded, so a column past the right edge reads the next
// row. Inside: the caller has shown that the index is in range.
template <bool Inside>
inline u32 NearestTexel(const TexelView& t, u32 u, u32 v)
{
    const u32 index = (v >> 16) * t.width + (u >> 16);
    if constexpr (Inside)
        return t.bits[index];
    else
        return index < t.count ? t.bits[index] : 0u;
}

// Bilinear sample at (u, v) (already moved half a texel up and left), premultiplied by the texel
// alphas; texels outside the texture count as transparent black. Inside: the caller has shown that
// all four texels are in range.
template <bool Inside>
inline u32 BilinearSample(const TexelView& t, u32 u, u32 v)
{
    const u32 width = t.width;
    const u32 count = t.count;
    const u32 uBase = u & 0xFFFF0000u;
    const u32 vBase = v & 0xFFFF0000u;
    const u32 i = u32(i32(vBase) >> 16) * width + u32(i32(uBase) >> 16);
    u32 t00, t01, t10, t11;
    if constexpr (Inside) {
        const u32* p = t.bits + i;
        t00 = p[0];
        t01 = p[1];
        t10 = p[width];
        t11 = p[width + 1];
    } else {
        t00 = i < count ? t.bits[i] : 0u;
        t01 = i + 1 < count ? t.bits[i + 1] : 0u;
        t10 = i + width < count ? t.bits[i + width] : 0u;
        t11 = i + width + 1 < count ? t.bits[i + width + 1] : 0u;
    }
    // Four transparent texels give transparent black whatever the weights.
    if ((t00 | t01 | t10 | t11) < 0x01000000u)
        return 0;
    // Odd fractions keep every weight product below 32 bits.
    const u32 fu = ((u - uBase) & 0xFFFEu) + 1;
    const u32 fv = ((v - vBase) & 0xFFFEu) + 1;
    const u32 e00 = ((((0x10000u - fu) * (0x10000u - fv)) >> 16) * (t00 >> 24)) >> 16;
    const u32 e01 = (((fu * (0x10000u - fv)) >> 16) * (t01 >> 24)) >> 16;
    const u32 e10 = ((((0x10000u - fu) * fv) >> 16) * (t10 >> 24)) >> 16;
    const u32 e11 = (((fu * fv) >> 16) * (t11 >> 24)) >> 16;
    // Red and blue share one product: the blue sum stays below 2^16.
    const u32 rb = (t00 & 0xFF00FFu) * e00 + (t01 & 0xFF00FFu) * e01 + (t10 & 0xFF00FFu) * e10 +
                   (t11 & 0xFF00FFu) * e11;
    const u32 gs = (t00 & 0xFF00u) * e00 + (t01 & 0xFF00u) * e01 + (t10 & 0xFF00u) * e10 +
                   (t11 & 0xFF00u) * e11;
    const u32 alpha = (e00 + e01 + e10 + e11) & 0xFF;
    return (alpha << 24) | ((rb >> 24) << 16) | (((gs >> 16) & 0xFF) << 8) | ((rb >> 8) & 0xFF);
}

// Interpolated attributes of a member: a, r, g, b with vertex colours, then u, v with a texture.
template <bool VertexColors, bool Textured>
struct Attributes {
    static constexpr int kColor = 0;
    static constexpr int kU = VertexColors ? 4 : 0;
    static constexpr int kCount = (VertexColors ? 4 : 0) + (Textured ? 2 : 0);
    static i64 Get(const RasterVertex& vertex, int i)
    {
        if constexpr (VertexColors) {
            switch (i) {
            case 0: return vertex.a;
            case 1: return vertex.r;
            case 2: return vertex.g;
            case 3: return vertex.b;
            default: break;
            }
        }
        return i == kU ? vertex.u : vertex.v;
    }
};

// One pixel of a member: source colour and alpha, the skip/blend/store decision, the write.
template <int Group, bool Textured, bool Blend, bool VertexColors, bool Modulate, bool Filter>
struct Shader {
    using Pixel = PixelOf<Group>;
    static constexpr bool kVertexColors = VertexColors;
    // Texels or samples blended as they are: a span goes several pixels a step (BlendSpan).
    static constexpr bool kPlainBlend = Blend && !VertexColors && !Modulate;
    static constexpr bool kFilter = Filter;
    static constexpr int kGroup = Group;

    template <bool Inside>
    static u32 Sample(const TexelView& t, u32 u, u32 v)
    {
        if constexpr (Filter)
            return BilinearSample<Inside>(t, u, v);
        else
            return NearestTexel<Inside>(t, u, v);
    }

    u32 kA = 255, kR = 255, kG = 255, kB = 255; // the drawing colour, when it is the factor

    // An untextured pixel; q holds a, r, g, b.
    inline void Untextured(Pixel* d, const u32* q) const
    {
        const u32 a = q[0], r = q[1], g = q[2], b = q[3];
        if (a > 0xF00000u) {
            StoreOpaque<Group>(d, (r & 0xFF0000u) | ((g >> 8) & 0xFF00u) | ((b >> 16) & 0xFFu));
        } else if (a > 0x80000u) {
            const u32 sA = a >> 16;
            if constexpr (Group == 0) {
                // Red keeps all its fraction bits, green eight of them.
                BlendArgb(d,
                          ((((r & 0xFFFFFFu) * sA) >> 24) << 16) |
                              (((((g >> 8) & 0xFFFFu) * sA) >> 16) << 8) |
                              ((((b >> 16) & 0xFFu) * sA) >> 8),
                          sA);
            } else {
                BlendPixel<Group, false>(
                    d, (r & 0xFF0000u) | ((g >> 8) & 0xFF00u) | ((b >> 16) & 0xFFu), sA);
            }
        }
    }

    // A textured pixel at (u, v); colour holds a, r, g, b with vertex colours.
    template <bool Inside>
    inline void TexturedPixel(Pixel* d, u32 u, u32 v, [[maybe_unused]] const u32* colour,
                              const TexelView& t) const
    {
        Apply(d, Sample<Inside>(t, u, v), colour);
    }

    // The rest of a textured pixel, from its texel or sample on.
    inline void Apply(Pixel* d, u32 src, [[maybe_unused]] const u32* colour) const
    {
        u32 baseA = 255;
        if constexpr (Blend) {
            baseA = src >> 24;
            if (baseA <= 8)
                return;
        }
        u32 sA;
        if constexpr (!VertexColors && !Modulate) {
            if constexpr (!Blend) {
                StoreOpaque<Group>(d, src);
                return;
            }
            sA = baseA;
        } else {
            u32 fa, fr, fg, fb;
            if constexpr (VertexColors) {
                fa = colour[0] >> 16;
                fr = colour[1] >> 16;
                fg = colour[2] >> 16;
                fb = colour[3] >> 16;
            } else {
                fa = kA;
                fr = kR;
                fg = kG;
                fb = kB;
            }
            sA = (fa * baseA) >> 8;
            u32 cr = ((((src >> 16) & 0xFF) * fr) >> 8);
            u32 cg = ((((src >> 8) & 0xFF) * fg) >> 8);
            u32 cb = (((src & 0xFF) * fb) >> 8);
            if constexpr (Filter) {
                // Premultiplied stays premultiplied: the factor's alpha scales the colour too.
                cr = (cr * fa) >> 8;
                cg = (cg * fa) >> 8;
                cb = (cb * fa) >> 8;
            }
            src = ((cr & 0xFF) << 16) | ((cg & 0xFF) << 8) | (cb & 0xFF);
        }
        if (sA >= 240)
            StoreOpaque<Group>(d, src);
        else
            BlendPixel<Group, Filter>(d, src, sA);
    }
};

// ---- Blending spans, several pixels a step ----
// The nearest and bilinear blending members without a colour over a span whose texels all lie
// inside the texture: N pixels a step over the compiler's generic vectors, built for the x86-64
// baseline (N = 4) and for AVX2 (N = 8). A step whose pixels are all skipped or all stored costs a
// few operations, as runs did; any other step blends every pixel at once and then keeps, for each
// lane, what the per-pixel rule (Shader::Apply) would have written, so that no layout of alpha
// meets a branch per pixel. Every formula is the word formula of BilinearSample and BlendPixel,
// lane by lane.

// The helpers take and return vectors by value; they are always inlined into the loop of their
// build, so no call passes a vector and the two builds' calling conventions never meet. (Off for
// the whole of each file that includes this header: templates are built at its end.)
#pragma GCC diagnostic ignored "-Wpsabi"

template <int N>
struct SpanLanes {
    typedef u32 Words __attribute__((vector_size(4 * N)));
    typedef i32 Ints __attribute__((vector_size(4 * N)));
    typedef u16 Halves __attribute__((vector_size(4 * N))); // the words' 16-bit halves
    typedef u16 Narrow __attribute__((vector_size(2 * N))); // one 16-bit pixel a lane
};

#if ZEST_VECTOR_AVX2
ZEST_VECTOR_AVX2_STEP void GatherTexelsAvx2(SpanLanes<8>::Words& texels, const u32* bits,
                                            const SpanLanes<8>::Words& index)
{
    texels = SpanLanes<8>::Words(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(bits), __m256i(index), 4));
}
#endif

// The texels at the given indices (all in range).
template <int N>
ZEST_VECTOR_KERNEL void GatherTexels(typename SpanLanes<N>::Words& texels, const u32* bits,
                                     const typename SpanLanes<N>::Words& index)
{
#if ZEST_VECTOR_AVX2
    if constexpr (N == 8) {
        GatherTexelsAvx2(texels, bits, index);
        return;
    }
#endif
    for (int lane = 0; lane < N; ++lane)
        texels[lane] = bits[index[lane]];
}

// x * k for words whose 16-bit halves each hold a product below 2^16: one 16-bit multiply of both
// halves (k repeated in both), which for vectors costs less than the 32-bit one.
template <class W>
ZEST_VECTOR_KERNEL W HalvesTimes(const W& x, const W& k)
{
    typedef u16 Halves __attribute__((vector_size(sizeof(W))));
    return W(Halves(x) * Halves(k));
}

template <class W>
ZEST_VECTOR_KERNEL W BothHalves(const W& k)
{
    return k | (k << 16);
}

// The group's pixels from d on, one a lane.
template <int Group, int N>
ZEST_VECTOR_KERNEL void LoadSpanPixels(typename SpanLanes<N>::Words& w, const PixelOf<Group>* d)
{
    if constexpr (Group <= 1) {
        vector_kernels::Load(w, d);
    } else {
        typename SpanLanes<N>::Narrow n;
        vector_kernels::Load(n, d);
        w = __builtin_convertvector(n, typename SpanLanes<N>::Words);
    }
}

template <int Group, int N>
ZEST_VECTOR_KERNEL void StoreSpanPixels(PixelOf<Group>* d, const typename SpanLanes<N>::Words& w)
{
    if constexpr (Group <= 1)
        vector_kernels::Store(d, w);
    else
        vector_kernels::Store(d, __builtin_convertvector(w, typename SpanLanes<N>::Narrow));
}

// StoreOpaque's word, lane by lane.
template <int Group, class W>
ZEST_VECTOR_KERNEL W OpaqueWords(const W& c)
{
    if constexpr (Group <= 1)
        return c | 0xFF000000u;
    else if constexpr (Group == 2)
        return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu);
    else
        return ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) | ((c >> 3) & 0x001Fu);
}

// BlendPixel<Group, Premultiplied>'s word for colours c of alpha sA (9..239), lane by lane; for
// ARGB the destination is opaque (BlendArgb's first branch).
template <int Group, bool Premultiplied, class W>
ZEST_VECTOR_KERNEL W BlendWords(const W& D, const W& c, const W& sA)
{
    if constexpr (Group <= 1) {
        W rbS, gS;
        if constexpr (Premultiplied) {
            rbS = c & 0xFF00FFu;
            gS = c & 0xFF00u;
        } else {
            // The weighted colour: (channel * sA) >> 8 per channel, red with blue and green alone.
            const W a2 = BothHalves(sA);
            rbS = (HalvesTimes(c & 0xFF00FFu, a2) >> 8) & 0xFF00FFu;
            gS = HalvesTimes((c >> 8) & 0xFFu, a2) & 0xFF00u;
        }
        W rbD, gD;
        if constexpr (Group == 0) {
            // ((channel * 255) >> 8) * (256 - sA) >> 8; ((g << 8) * k) >> 8 = g * k.
            const W inv2 = BothHalves(256u - sA);
            const W k255 = W{} + 0x00FF00FFu;
            rbD = (HalvesTimes((HalvesTimes(D & 0xFF00FFu, k255) >> 8) & 0xFF00FFu, inv2) >> 8) &
                  0xFF00FFu;
            gD = HalvesTimes(HalvesTimes((D >> 8) & 0xFFu, k255) >> 8, inv2) & 0xFF00u;
        } else {
            const W w2 = BothHalves(255u - sA);
            rbD = (HalvesTimes(D & 0xFF00FFu, w2) >> 8) & 0xFF00FFu;
            gD = HalvesTimes((D >> 8) & 0xFFu, w2) & 0xFF00u;
        }
        return 0xFF000000u | ((rbD + rbS) & 0xFF00FFu) | ((gD + gS) & 0xFF00u);
    } else {
        const W inv = (255u - sA) >> 3;
        W dst, src;
        if constexpr (Group == 2)
            dst = ((((D & 0xF81Fu) * inv) >> 5) & 0xF81Fu) | ((((D & 0x07E0u) * inv) >> 5) & 0x07E0u);
        else
            dst = ((((D & 0x7C1Fu) * inv) >> 5) & 0x7C1Fu) | ((((D & 0x03E0u) * inv) >> 5) & 0x03E0u);
        if constexpr (Premultiplied) {
            src = OpaqueWords<Group>(c); // the colour truncated to the fields
        } else {
            const W r = (c >> 16) & 0xFFu;
            const W g = (c >> 8) & 0xFFu;
            const W b = c & 0xFFu;
            if constexpr (Group == 2)
                src = ((HalvesTimes(r, sA) >> 11) << 11) | ((HalvesTimes(g, sA) >> 10) << 5) |
                      (HalvesTimes(b, sA) >> 11);
            else
                src = ((HalvesTimes(r, sA) >> 11) << 10) | ((HalvesTimes(g, sA) >> 11) << 5) |
                      (HalvesTimes(b, sA) >> 11);
        }
        return (dst + src) & 0xFFFFu;
    }
}

// BilinearSample<true>'s word at positions (us, vs), lane by lane.
template <int N>
ZEST_VECTOR_KERNEL void BilinearWords(typename SpanLanes<N>::Words& sample, const TexelView& t,
                                      const typename SpanLanes<N>::Words& us,
                                      const typename SpanLanes<N>::Words& vs)
{
    typedef typename SpanLanes<N>::Words Words;
    const Words index = (vs >> 16) * t.width + (us >> 16);
    Words t00, t01, t10, t11;
    GatherTexels<N>(t00, t.bits, index);
    GatherTexels<N>(t01, t.bits + 1, index);
    GatherTexels<N>(t10, t.bits + t.width, index);
    GatherTexels<N>(t11, t.bits + t.width + 1, index);
    const Words fu = (us & 0xFFFEu) + 1u;
    const Words fv = (vs & 0xFFFEu) + 1u;
    const Words gu = 0x10000u - fu;
    const Words gv = 0x10000u - fv;
    const Words e00 = (((gu * gv) >> 16) * (t00 >> 24)) >> 16;
    const Words e01 = (((fu * gv) >> 16) * (t01 >> 24)) >> 16;
    const Words e10 = (((gu * fv) >> 16) * (t10 >> 24)) >> 16;
    const Words e11 = (((fu * fv) >> 16) * (t11 >> 24)) >> 16;
    // Every weight is below 256, so each channel's product fits its 16-bit half.
    const Words rb =
        HalvesTimes(t00 & 0xFF00FFu, BothHalves(e00)) + HalvesTimes(t01 & 0xFF00FFu, BothHalves(e01)) +
        HalvesTimes(t10 & 0xFF00FFu, BothHalves(e10)) + HalvesTimes(t11 & 0xFF00FFu, BothHalves(e11));
    const Words g = HalvesTimes((t00 >> 8) & 0xFFu, e00) + HalvesTimes((t01 >> 8) & 0xFFu, e01) +
                    HalvesTimes((t10 >> 8) & 0xFFu, e10) + HalvesTimes((t11 >> 8) & 0xFFu, e11);
    const Words alpha = (e00 + e01 + e10 + e11) & 0xFFu;
    sample = (alpha << 24) | ((rb >> 24) << 16) | (((g >> 8) & 0xFFu) << 8) | ((rb >> 8) & 0xFFu);
}

// The span: N pixels a step, then pixel by pixel. Bilinear positions are already moved half a
// texel up and left.
template <int N, class Shade, class Pixel>
ZEST_VECTOR_KERNEL void BlendSpanN(const Shade& shade, const TexelView& t, Pixel* d, i64 count,
                                   u32 u, u32 v, u32 du, u32 dv)
{
    typedef typename SpanLanes<N>::Words Words;
    typedef typename SpanLanes<N>::Ints Ints;
    constexpr int kGroup = Shade::kGroup;
    constexpr int kAll = (1 << N) - 1;
    const TexelView texels = t;
    if (count >= N) {
        Words lane;
        for (int i = 0; i < N; ++i)
            lane[i] = u32(i);
        Words us = u + du * lane;
        Words vs = v + dv * lane;
        const u32 stepU = du * N;
        const u32 stepV = dv * N;
        for (; count >= N; count -= N, d += N) {
            Words c;
            if constexpr (Shade::kFilter)
                BilinearWords<N>(c, texels, us, vs);
            else
                GatherTexels<N>(c, texels.bits, (vs >> 16) * texels.width + (us >> 16));
            us += stepU;
            vs += stepV;
            const Words sA = c >> 24;
            const Words skip = Words(sA <= 8u);
            const int skipBits = vector_kernels::LaneBits(Ints(skip));
            if (skipBits == kAll)
                continue;
            const Words store = Words(sA >= 240u);
            const int storeBits = vector_kernels::LaneBits(Ints(store));
            if (storeBits == kAll) {
                StoreSpanPixels<kGroup, N>(d, OpaqueWords<kGroup>(c));
                continue;
            }
            Words D;
            LoadSpanPixels<kGroup, N>(D, d);
            if constexpr (kGroup == 0) {
                // Over a destination that is not opaque the blend divides: the rare pixels take
                // the per-pixel rule.
                if ((vector_kernels::LaneBits(Ints((D >> 24) != 255u)) & ~(skipBits | storeBits)) != 0) {
                    for (int i = 0; i < N; ++i)
                        shade.Apply(d + i, c[i], nullptr);
                    continue;
                }
            }
            const Words blended = BlendWords<kGroup, Shade::kFilter>(D, c, sA);
            const Words out =
                (D & skip) | (OpaqueWords<kGroup>(c) & store) | (blended & ~(skip | store));
            StoreSpanPixels<kGroup, N>(d, out);
        }
        u = us[0];
        v = vs[0];
    }
    for (; count > 0; --count, ++d) {
        shade.template TexturedPixel<true>(d, u, v, nullptr, texels);
        u += du;
        v += dv;
    }
}

#if ZEST_VECTOR_AVX2
template <class Shade, class Pixel>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void BlendSpanAvx2(
    const Shade& shade, const TexelView& t, Pixel* d, i64 count, u32 u, u32 v, u32 du, u32 dv)
{
    BlendSpanN<8>(shade, t, d, count, u, v, du, dv);
}
#endif

template <class Shade, class Pixel>
ZEST_VECTOR_BUILD void BlendSpanBase(const Shade& shade, const TexelView& t, Pixel* d, i64 count,
                                     u32 u, u32 v, u32 du, u32 dv)
{
    BlendSpanN<4>(shade, t, d, count, u, v, du, dv);
}

// A span of a plain blending member whose texels all lie inside the texture.
template <class Shade, class Pixel>
inline void BlendSpan(const Shade& shade, const TexelView& t, Pixel* d, i64 count, u32 u, u32 v,
                      u32 du, u32 dv)
{
#if ZEST_VECTOR_AVX2
    if (vector_kernels::HasAvx2())
        return BlendSpanAvx2(shade, t, d, count, u, v, du, dv);
#endif
    BlendSpanBase(shade, t, d, count, u, v, du, dv);
}

// A textured span of count pixels from d on. u, v, the steps and the texels are locals here, so
// no pixel store can make the compiler reload them. Clamp counts colour channels below zero as 0.
template <bool Inside, bool Clamp, class Shade, class Pixel>
inline void TexturedSpan(const Shade shade, const TexelView t, Pixel* d, i64 count, u32 u, u32 v,
                         const u32 du, const u32 dv, [[maybe_unused]] const u32* colour,
                         [[maybe_unused]] const u32* colourStep)
{
    if constexpr (!Shade::kVertexColors) {
        if constexpr (Shade::kPlainBlend && Inside) {
            BlendSpan(shade, t, d, count, u, v, du, dv);
            return;
        }
        for (; count > 0; --count, ++d) {
            shade.template TexturedPixel<Inside>(d, u, v, nullptr, t);
            u += du;
            v += dv;
        }
    } else {
        u32 c0 = colour[0], c1 = colour[1], c2 = colour[2], c3 = colour[3];
        const u32 s0 = colourStep[0], s1 = colourStep[1], s2 = colourStep[2], s3 = colourStep[3];
        for (; count > 0; --count, ++d) {
            u32 c[4] = {c0, c1, c2, c3};
            if constexpr (Clamp) {
                for (u32& channel : c)
                    channel = i32(channel) < 0 ? 0u : channel;
            }
            shade.template TexturedPixel<Inside>(d, u, v, c, t);
            u += du;
            v += dv;
            c0 += s0;
            c1 += s1;
            c2 += s2;
            c3 += s3;
        }
    }
}

template <int Group, bool Textured, bool Blend, bool VertexColors, bool Modulate, bool Filter>
void FillTriangle(const RasterVertex* vertices, void* bits, std::int32_t pitch,
                  const RasterTexture* texture, const RasterColor* color)
{
    using Attr = Attributes<VertexColors, Textured>;
    using Pixel = PixelOf<Group>;
    constexpr int kCount = Attr::kCount;

    Shader<Group, Textured, Blend, VertexColors, Modulate, Filter> shade;
    [[maybe_unused]] TexelView texels;
    // A span whose texture positions all lie in [0, uLimit) x [0, vLimit) reads only texels in
    // range (all four of a bilinear sample): it skips the per-pixel bound.
    [[maybe_unused]] i64 uLimit = 0;
    [[maybe_unused]] i64 vLimit = 0;
    if constexpr (Textured) {
        texels.bits = texture->bits;
        texels.width = u32(texture->width);
        texels.count = u32(texture->pixelCount);
        if (texture->bits != nullptr && texture->width > 0 && texture->pixelCount > 0) {
            const i64 margin = Filter ? 1 : 0;
            uLimit = (i64(texture->width) - margin) << 16;
            vLimit = (i64(texture->pixelCount) / texture->width - margin) << 16;
        }
    }
    if constexpr (Modulate && !VertexColors) {
        shade.kA = u32(color->alpha);
        shade.kR = u32(color->red);
        shade.kG = u32(color->green);
        shade.kB = u32(color->blue);
    }

    const RasterVertex* p0 = &vertices[0];
    const RasterVertex* p1 = &vertices[1];
    const RasterVertex* p2 = &vertices[2];
    [[maybe_unused]] RasterVertex scaled[3];
    if constexpr (VertexColors && Modulate) {
        // The colour is applied once, to our own copies: the caller reuses its records for a fan.
        const u32 ca = u32(color->alpha), cr = u32(color->red), cg = u32(color->green),
                  cb = u32(color->blue);
        for (int i = 0; i < 3; ++i) {
            scaled[i] = vertices[i];
            scaled[i].a = i32((u32(vertices[i].a) * ca) >> 8);
            scaled[i].r = i32((u32(vertices[i].r) * cr) >> 8);
            scaled[i].g = i32((u32(vertices[i].g) * cg) >> 8);
            scaled[i].b = i32((u32(vertices[i].b) * cb) >> 8);
        }
        p0 = &scaled[0];
        p1 = &scaled[1];
        p2 = &scaled[2];
    }

    // Sort by y; equal values keep their order.
    if (p0->y > p1->y)
        std::swap(p0, p1);
    if (p1->y > p2->y)
        std::swap(p1, p2);
    if (p0->y > p1->y)
        std::swap(p0, p1);
    const RasterVertex& top = *p0;
    const RasterVertex& mid = *p1;
    const RasterVertex& bot = *p2;

    const i64 yTop = (i64(top.y) + 0xFFFF) >> 16;
    const i64 yMid = (i64(mid.y) + 0xFFFF) >> 16;
    const i64 yBottom = (i64(bot.y) + 0xFFFF) >> 16;
    if (yTop == yBottom)
        return;

    const i64 dyLong = i64(bot.y) - top.y;
    const i64 dyMid = i64(mid.y) - top.y;
    const i64 invLong = kOne48 / dyLong;

    bool overflowX = false;
    const i32 slopeX = HighProduct(i64(bot.x) - top.x, invLong, overflowX);
    const i64 xAtMid = AlongEdge(top.x, bot.x, slopeX, overflowX, dyMid, dyLong);
    if (i64(mid.x) == xAtMid)
        return;

    const i64 prestep = (yTop << 16) - top.y;
    EdgeValue longX;
    longX.Init(AlongEdge(top.x, bot.x, slopeX, overflowX, prestep, dyLong), slopeX, overflowX,
               top.x, bot.x);

    const i64 invWidth = kOne48 / (i64(mid.x) - xAtMid);
    EdgeValue longQ[kCount > 0 ? kCount : 1];
    i32 dqdx[kCount > 0 ? kCount : 1] = {};
    for (int i = 0; i < kCount; ++i) {
        const i64 qTop = Attr::Get(top, i);
        const i64 qBot = Attr::Get(bot, i);
        bool overflow = false;
        const i32 slope = HighProduct(qBot - qTop, invLong, overflow);
        longQ[i].Init(AlongEdge(qTop, qBot, slope, overflow, prestep, dyLong), slope, overflow,
                      qTop, qBot);
        const i64 qAtMid = AlongEdge(qTop, qBot, slope, overflow, dyMid, dyLong);
        bool gradientOverflow = false;
        dqdx[i] = HighProduct(Attr::Get(mid, i) - qAtMid, invWidth, gradientOverflow);
        // Such a triangle is under a pixel wide: its one pixel per row takes the long edge's value.
        if (gradientOverflow)
            dqdx[i] = 0;
    }

    const bool longIsLeft = xAtMid < i64(mid.x);
    const std::ptrdiff_t rowPixels =
        Group >= 2 ? std::ptrdiff_t(pitch >> 1) : std::ptrdiff_t(pitch >> 2);
    Pixel* const base = static_cast<Pixel*>(bits);
    i64 y = yTop;

    auto drawRows = [&](i64 rows, EdgeValue& shortX) {
        for (; rows > 0; --rows, ++y) {
            const i64 xl = longX.Get();
            const i64 xs = shortX.Get();
            const i64 left = longIsLeft ? xl : xs;
            const i64 right = longIsLeft ? xs : xl;
            const i64 start = (left + 0xFFFF) & ~i64(0xFFFF);
            i64 count = (((right + 0xFFFF) & ~i64(0xFFFF)) - start) >> 16;
            if (count > 0) {
                u32 q[kCount > 0 ? kCount : 1];
                [[maybe_unused]] i64 firstQ[kCount > 0 ? kCount : 1];
                const i64 offset = start - xl;
                // Rounding in the steps can take a colour channel that is 0 at an edge a few
                // 1/65536 below zero, where it would wrap round to full intensity; such spans
                // (rare) take the loop that counts those pixels as 0.
                [[maybe_unused]] bool belowZero = false;
                for (int i = 0; i < kCount; ++i) {
                    const i64 first = longQ[i].Get() + i64((i128(dqdx[i]) * offset) >> 16);
                    firstQ[i] = first;
                    q[i] = u32(first);
                    if constexpr (VertexColors) {
                        if (i < 4)
                            belowZero = belowZero || first < 0 || first + dqdx[i] * (count - 1) < 0;
                    }
                }
                u32 step[kCount > 0 ? kCount : 1];
                for (int i = 0; i < kCount; ++i)
                    step[i] = u32(dqdx[i]);
                Pixel* d = base + y * rowPixels + (start >> 16);
                if constexpr (Textured) {
                    constexpr int kU = Attr::kU;
                    i64 u0 = firstQ[kU];
                    i64 v0 = firstQ[kU + 1];
                    if constexpr (Filter) {
                        u0 -= 0x8000;
                        v0 -= 0x8000;
                    }
                    // The positions move linearly, so both ends in range put every pixel's in
                    // range, where the wrapping 32-bit sums equal the exact ones.
                    const i64 u1 = u0 + i64(dqdx[kU]) * (count - 1);
                    const i64 v1 = v0 + i64(dqdx[kU + 1]) * (count - 1);
                    const bool inside = u0 >= 0 && u1 >= 0 && u0 < uLimit && u1 < uLimit &&
                                        v0 >= 0 && v1 >= 0 && v0 < vLimit && v1 < vLimit;
                    const u32 u = u32(u0);
                    const u32 v = u32(v0);
                    const u32 du = step[kU];
                    const u32 dv = step[kU + 1];
                    if (belowZero)
                        TexturedSpan<false, true>(shade, texels, d, count, u, v, du, dv, q, step);
                    else if (inside)
                        TexturedSpan<true, false>(shade, texels, d, count, u, v, du, dv, q, step);
                    else
                        TexturedSpan<false, false>(shade, texels, d, count, u, v, du, dv, q, step);
                } else {
                    // Local copies: the compiler then knows no pixel store changes them.
                    const auto pixelShade = shade;
                    if (belowZero) {
                        for (i64 n = count; n > 0; --n, ++d) {
                            u32 clamped[kCount];
                            for (int i = 0; i < kCount; ++i)
                                clamped[i] = i32(q[i]) < 0 ? 0u : q[i];
                            pixelShade.Untextured(d, clamped);
                            for (int i = 0; i < kCount; ++i)
                                q[i] += step[i];
                        }
                    } else {
                        for (i64 n = count; n > 0; --n, ++d) {
                            pixelShade.Untextured(d, q);
                            for (int i = 0; i < kCount; ++i)
                                q[i] += step[i];
                        }
                    }
                }
            }
            longX.value += longX.step;
            shortX.value += shortX.step;
            for (int i = 0; i < kCount; ++i)
                longQ[i].value += longQ[i].step;
        }
    };

    if (yMid != yTop) {
        const i64 invUpper = kOne48 / dyMid;
        bool overflow = false;
        const i32 slope = HighProduct(i64(mid.x) - top.x, invUpper, overflow);
        EdgeValue shortX;
        shortX.Init(AlongEdge(top.x, mid.x, slope, overflow, prestep, dyMid), slope, overflow,
                    top.x, mid.x);
        drawRows(yMid - yTop, shortX);
    }
    if (yBottom != yMid) {
        const i64 dyLower = i64(bot.y) - mid.y;
        const i64 invLower = kOne48 / dyLower;
        bool overflow = false;
        const i32 slope = HighProduct(i64(bot.x) - mid.x, invLower, overflow);
        const i64 midStep = (yMid << 16) - mid.y;
        EdgeValue shortX;
        shortX.Init(AlongEdge(mid.x, bot.x, slope, overflow, midStep, dyLower), slope, overflow,
                    mid.x, bot.x);
        drawRows(yBottom - yMid, shortX);
    }
}

// Group 0 has no routines of its own for slots 16 and 17.
template <int Group, int Slot>
constexpr TriangleFill TexturedMember()
{
    if constexpr (Group == 0 && Slot < 2)
        return nullptr;
    else
        return &FillTriangle<Group, true, (Slot & 8) != 0, (Slot & 4) != 0, (Slot & 2) != 0,
                             (Slot & 1) != 0>;
}

template <int Group, int... Slot>
void InstallTexturedFills(TriangleFill* slots, std::integer_sequence<int, Slot...>)
{
    ((slots[16 + Slot] = TexturedMember<Group, Slot>()), ...);
}

// Installs a group's 32 slots: the empty fill where nothing can be drawn, one untextured member
// and its modulated twin for four slots each, and the sixteen textured members in index order.
template <int Group>
void InstallGroup(TriangleFill* slots)
{
    for (int s : {0, 1, 2, 3, 8, 9, 10, 11})
        slots[s] = &EmptyTriangleFill;
    for (int s : {4, 5, 12, 13})
        slots[s] = &FillTriangle<Group, false, false, true, false, false>;
    for (int s : {6, 7, 14, 15})
        slots[s] = &FillTriangle<Group, false, false, true, true, false>;
    InstallTexturedFills<Group>(slots, std::make_integer_sequence<int, 16>{});
}

} // namespace Zest::fill_kernel
