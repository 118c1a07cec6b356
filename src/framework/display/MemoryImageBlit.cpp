// Plain blits into the ARGB pixels of a memory image: the normal blend (a run-walking fast path for
// opaque destinations and white, three composing paths otherwise) and the additive blend. Each call
// picks one loop for its source kind (ARGB words or palette indices) and colour class, so no inner
// loop tests a feature.
#include "framework/display/MemoryImage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "framework/app/ZestAppBase.h"
#include "framework/display/BlitRows.h"
#include "framework/display/VectorKernels.h"

namespace Zest {

namespace {

using std::uint32_t;
using std::uint8_t;

// Colour channels are 0..255 by contract; clamped so that a stray value cannot overflow a product
// or index past a table. Inside the range nothing changes.
uint32_t ColourChannel(std::int32_t value) { return uint32_t(std::clamp(value, 0, 255)); }

bool LiesInside(const Rect& rect, std::int32_t width, std::int32_t height)
{
    return rect.mWidth >= 0 && rect.mHeight >= 0 && rect.mX >= 0 && rect.mY >= 0 &&
           std::int64_t(rect.mX) + rect.mWidth <= width &&
           std::int64_t(rect.mY) + rect.mHeight <= height;
}

// The rectangle's pixels that land inside the destination: source and destination corners and
// the size. The callers clip; this keeps a stray position from writing outside the pixels.
struct Area {
    int mSourceX = 0;
    int mSourceY = 0;
    int mDestX = 0;
    int mDestY = 0;
    int mWidth = 0;
    int mHeight = 0;
};

Area CutToDestination(const Rect& sourceRect, int x, int y, int destWidth, int destHeight)
{
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + sourceRect.mWidth, destWidth);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(y) + sourceRect.mHeight, destHeight);
    Area area;
    if (right <= left || bottom <= top)
        return area;
    area.mSourceX = int(sourceRect.mX + (left - x));
    area.mSourceY = int(sourceRect.mY + (top - y));
    area.mDestX = int(left);
    area.mDestY = int(top);
    area.mWidth = int(right - left);
    area.mHeight = int(bottom - top);
    return area;
}

// ---- Source rows ----

using blit_rows::RunLength;
using blit_rows::WordRow;
// The source's pixels: its palette and indices when it is palettised, else its ARGB words.
using SourcePixels = blit_rows::SourceRows;

bool ReadSource(MemoryImage& source, SourcePixels& pixels)
{
    pixels.mStride = source.mWidth;
    if (source.mPalette != nullptr && source.mPaletteIndices != nullptr) {
        pixels.mWords = source.mPalette.get();
        pixels.mIndices = source.mPaletteIndices.get();
        return true;
    }
    pixels.mWords = source.GetBits();
    return pixels.mWords != nullptr;
}

// ---- Vector steps ----

// The loops below are written once over the compiler's generic vectors for N words a step and
// built twice: N = 8 for processors with AVX2 (asked once per process), N = 4 for the x86-64
// baseline. The kernels are templates over the word type, so the vector steps and the word-by-word
// tails run the very same integer formulas, and the pixels do not depend on the machine.
using vector_kernels::HasAvx2;
using vector_kernels::HasAvx512;
using vector_kernels::Load;
using vector_kernels::Store;

// The kernels take and return vectors by value; they are always inlined into the loop of their
// build, so no call passes a vector and the two builds' calling conventions never meet.
#pragma GCC diagnostic ignored "-Wpsabi"

template <int N>
struct Lanes {
    typedef uint32_t Words __attribute__((vector_size(4 * N)));
    typedef std::int32_t Ints __attribute__((vector_size(4 * N)));
    typedef float Floats __attribute__((vector_size(4 * N)));
};

template <class T>
constexpr bool kWord = std::is_same_v<T, uint32_t>;

// zero ? a : b, per lane.
template <class T>
ZEST_VECTOR_KERNEL T Select(const T& zero, const T& a, const T& b)
{
    if constexpr (kWord<T>) {
        return zero == 0 ? a : b;
    } else {
        const T keep = T(zero == 0u);
        return (a & keep) | (b & ~keep);
    }
}

// x / 255 for x <= 65534: (x + 1 + (x >> 8)) >> 8 gives the same quotient without a division.
template <class T>
ZEST_VECTOR_KERNEL T Div255(const T& x)
{
    return (x + 1u + (x >> 8)) >> 8;
}

// p / q per lane for p < 2^16 and 0 < q < 256, as a single-precision quotient truncated: a
// quotient that is an integer is exact, and any other lies at least 1 / q from the next integer,
// far more than the rounding, so the truncation is the integer quotient. Lanes with q = 0 (which
// the callers then discard) divide by 1.
template <int N, class T>
ZEST_VECTOR_KERNEL T Quotient(const T& p, const T& q)
{
    typedef typename Lanes<N>::Ints Ints;
    typedef typename Lanes<N>::Floats Floats;
    const T divisor = q - T(q == 0u); // a true lane compares as all ones
    const Floats quotient = __builtin_convertvector(Ints(p), Floats) /
                            __builtin_convertvector(Ints(divisor), Floats);
    return T(__builtin_convertvector(quotient, Ints));
}

// x * y for x, y and the product below 2^16: for vectors a 16-bit multiply (the high halves are
// 0, and 0 * 0 leaves them so), shorter than the 32-bit one.
template <class T>
ZEST_VECTOR_KERNEL T Product16(const T& x, const T& y)
{
    if constexpr (kWord<T>) {
        return x * y;
    } else {
        typedef std::uint16_t Halves __attribute__((vector_size(sizeof(T))));
        return T(Halves(x) * Halves(y));
    }
}

// d[k] = step(s[k], d[k]) for count words: vector steps, then word by word (every step has a
// word form that costs a few operations, so short runs and tails stay out of the vectors).
template <int N, class Step>
ZEST_VECTOR_KERNEL void StepWords(uint32_t* d, const uint32_t* s, int count, const Step& step)
{
    typedef typename Lanes<N>::Words Words;
    int k = 0;
    for (; k + N <= count; k += N) {
        Words from, to;
        Load(from, s + k);
        Load(to, d + k);
        to = step(from, to);
        Store(d + k, to);
    }
    for (; k < count; ++k)
        d[k] = step(s[k], d[k]);
}

// Steps whose formulas work on vectors; table lookups go word by word.
template <class Step>
constexpr bool VectorStep()
{
    if constexpr (requires { Step::kVector; })
        return Step::kVector;
    else
        return true;
}

// The same through a row of any source kind: vector steps only for word rows.
template <int N, class Row, class Step>
ZEST_VECTOR_KERNEL void StepRow(uint32_t* d, const Row& s, int begin, int end, const Step& step)
{
    if constexpr (std::is_same_v<Row, WordRow> && VectorStep<Step>()) {
        StepWords<N>(d + begin, s.mAt + begin, end - begin, step);
    } else {
        for (int k = begin; k < end; ++k)
            d[k] = step(s[k], d[k]);
    }
}

// A destination row further down, one cache line at a time: each row of a narrower rectangle
// starts on a page the processor's own prefetching has not reached yet.
ZEST_VECTOR_KERNEL void PrefetchRow(const uint32_t* row, int width, bool inside)
{
    if (!inside)
        return;
    for (int k = 0; k < width; k += 16)
        __builtin_prefetch(row + k, 1);
}

// ---- The normal blend ----

// x * k for x holding a byte in each 16-bit half (0x00RR00BB, or 0x000000GG) and k <= 256: each
// half's product stays below 2^16, so for vectors one 16-bit multiply of both halves by k gives
// the 32-bit product, at a fraction of the 32-bit multiply's cost.
template <class T>
ZEST_VECTOR_KERNEL T HalvesProduct(const T& x, const T& k)
{
    if constexpr (kWord<T>) {
        return x * k;
    } else {
        typedef std::uint16_t Halves __attribute__((vector_size(sizeof(T))));
        return T(Halves(x) * Halves(k | (k << 16)));
    }
}

// d weighted by 256 - w plus s weighted by w, red with blue and green as packed parts. Green is
// weighted below its byte: ((g << 8) * k) >> 8 = g * k.
template <class T>
ZEST_VECTOR_KERNEL T Mix(const T& s, const T& d, const T& w)
{
    if constexpr (kWord<T>) {
        const T rb = (HalvesProduct(d & 0x00FF00FFu, 256u - w) >> 8) +
                     (HalvesProduct(s & 0x00FF00FFu, w) >> 8);
        const T g = HalvesProduct((d >> 8) & 0xFFu, 256u - w) + HalvesProduct((s >> 8) & 0xFFu, w);
        return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
    } else {
        // The weights in both halves: w, and 256 - w from it.
        typedef std::uint16_t Halves __attribute__((vector_size(sizeof(T))));
        const T sourceWeight = w | (w << 16);
        const T destWeight = 0x01000100u - sourceWeight;
        const T rb = (T(Halves(d & 0x00FF00FFu) * Halves(destWeight)) >> 8) +
                     (T(Halves(s & 0x00FF00FFu) * Halves(sourceWeight)) >> 8);
        const T g = T(Halves((d >> 8) & 0xFFu) * Halves(destWeight)) +
                    T(Halves((s >> 8) & 0xFFu) * Halves(sourceWeight));
        return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
    }
}

// The colour mix of the composing paths, given the source weight w.
struct WhiteCompose {
    template <class T>
    ZEST_VECTOR_KERNEL T Apply(const T& s, const T& d, const T& w) const
    {
        return Mix(s, d, w);
    }
};

struct GreyCompose {
    uint32_t mC;
    template <class T>
    ZEST_VECTOR_KERNEL T Apply(const T& s, const T& d, const T& w) const
    {
        const T rb = ((((((s & 0x00FF00FFu) * mC) >> 8) & 0x00FF00FFu) * w) >> 8) +
                     (((d & 0x00FF00FFu) * (256u - w)) >> 8);
        const T g = (((s & 0x0000FF00u) * w * mC) >> 16) + (((d & 0x0000FF00u) * (256u - w)) >> 8);
        return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
    }
};

struct ColourCompose {
    uint32_t mR, mG, mB;
    template <class T>
    ZEST_VECTOR_KERNEL T Apply(const T& s, const T& d, const T& w) const
    {
        const T r = (((((s & 0x00FF0000u) * w) >> 8) * mR) >> 8) +
                    (((d & 0x00FF0000u) * (256u - w)) >> 8);
        const T g = (((s & 0x0000FF00u) * w * mG) >> 16) + (((d & 0x0000FF00u) * (256u - w)) >> 8);
        const T b = (((s & 0xFFu) * w * mB) >> 16) + (((d & 0xFFu) * (256u - w)) >> 8);
        return (r & 0x00FF0000u) | (g & 0x0000FF00u) | (b & 0xFFu);
    }
};

// (na << 8) | w of the composing paths for every destination alpha da and source alpha a > 0, at
// index (da << 8) | a, from the formulas below: the word form looks them up instead of dividing
// twice.
struct ComposeWeights {
    std::uint16_t mEntry[256 * 256];
};
constexpr ComposeWeights kComposeWeights = [] {
    ComposeWeights weights{};
    for (uint32_t da = 0; da < 256; ++da) {
        for (uint32_t a = 1; a < 256; ++a) {
            const uint32_t na = da + ((255 - da) * a) / 255;
            weights.mEntry[da << 8 | a] = std::uint16_t(na << 8 | (a * 255) / na);
        }
    }
    return weights;
}();

// One pixel of the composing paths: the source alpha a (sa, or (sa * ca) / 255 under a colour);
// a = 0 leaves d; else na = da + ((255 - da) * a) / 255, w = (a * 255) / na, and the colour mix
// with alpha na.
template <int N, class Op>
struct ComposeStep {
    Op mOp;
    uint32_t mCa; // 255 for white: (sa * 255) / 255 = sa
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        // White: (sa * 255) / 255 = sa.
        const T a = std::is_same_v<Op, WhiteCompose> ? s >> 24
                                                     : Div255(Product16(s >> 24, T(s - s) + mCa));
        if constexpr (kWord<T>) {
            if (a == 0)
                return d;
            const uint32_t weights = kComposeWeights.mEntry[(d >> 24) << 8 | a];
            return mOp.Apply(s, d, weights & 0xFFu) | (weights >> 8) << 24;
        } else {
            const T da = d >> 24;
            const T na = da + Div255(Product16(255u - da, a));
            const T w = Quotient<int(sizeof(T) / 4)>(a * 255u, na);
            return Select(a, d, mOp.Apply(s, d, w) | (na << 24));
        }
    }
};

// White over an opaque source pixel: na = 255 and w = 255 whatever da is.
struct OpaqueWhiteStep {
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        return Mix(s, d, T(s - s) + 255u) | 0xFF000000u;
    }
    // As a step across runs (blit_rows::DrawRow), for runs of opaque source pixels.
    template <class Words>
    ZEST_VECTOR_KERNEL void Vector(Words& d, const Words& s) const
    {
        d = (*this)(s, d);
    }
    ZEST_VECTOR_KERNEL uint32_t Word(uint32_t s, uint32_t d) const { return (*this)(s, d); }
};

// The fast path's partial pixels: each blended with its own alpha, written opaque.
struct OwnAlphaStep {
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        return Mix(s, d, s >> 24) | 0xFF000000u;
    }
};

// ---- Steps across runs ----
//
// Rows of ARGB words are drawn in vector steps across their runs (blit_rows::DrawRow): each pixel
// by its own alpha, as the run walk would draw it, so runs a pixel long cost no more than long
// ones. Transparent runs of at least a stretch are jumped over.

// The fast path: opaque pixels copied, transparent ones left, partial ones blended with their own
// alpha and written opaque.
struct FastStep {
    template <class Words>
    ZEST_VECTOR_KERNEL void Vector(Words& d, const Words& s) const
    {
        const Words sa = s >> 24;
        d = Select(sa, d, Select(sa ^ 255u, s, OwnAlphaStep{}(s, d)));
    }
    static uint32_t Word(uint32_t s, uint32_t d)
    {
        const uint32_t sa = s >> 24;
        return sa == 255 ? s : sa == 0 ? d : OwnAlphaStep{}(s, d);
    }
    static bool Skips(uint32_t s) { return (s >> 24) == 0; }
    static blit_rows::CopyStep Opaque() { return {}; }
};

#if ZEST_VECTOR_AVX2
// Shifts and conversions of the AVX-512 step as generic vector operations: GCC's intrinsics for
// them start from an undefined vector, which it then warns about.
ZEST_VECTOR_AVX512_STEP __m512i ShiftRight32(const __m512i& v, int bits)
{
    return __m512i(Lanes<16>::Words(v) >> bits);
}

ZEST_VECTOR_AVX512_STEP __m512i ShiftLeft32(const __m512i& v, int bits)
{
    return __m512i(Lanes<16>::Words(v) << bits);
}

ZEST_VECTOR_AVX512_STEP __m512 WordsAsFloats(const __m512i& v)
{
    return __m512(__builtin_convertvector(Lanes<16>::Words(v), Lanes<16>::Floats));
}

ZEST_VECTOR_AVX512_STEP __m512i EveryWord(std::uint32_t value)
{
    return __m512i(Lanes<16>::Words() + value);
}

// ComposeBlockBase's step for white over sixteen pixels, for the AVX-512 build: the full formulas
// in every lane, without asking which lanes could do with less (the tests and their branch cost
// more than they save). A lane of source alpha 0 comes out as d: its division is masked off, and
// w = 0 mixes d unchanged with na = da. Alpha and green are worked in the 16-bit halves of
// (word >> 8), alpha high and green low: the terms divided there are 2^16 times a * 255 and na,
// which leaves the float quotient as it is (all are exact in single precision), and x / 255 is a
// high multiply ((x * 0x8081) >> 23 for every x < 2^16).
// (Vectors by reference: the callers are not built for AVX-512 until they are inlined into its
// build, and a vector passed by value would need its registers.)
ZEST_VECTOR_AVX512_STEP void ComposeWhiteAvx512(const Lanes<16>::Words& sWords, Lanes<16>::Words& dWords)
{
    typedef Lanes<16>::Ints Ints;
    typedef Lanes<16>::Floats Floats;
    const __m512i s = __m512i(sWords);
    const __m512i d = __m512i(dWords);
    constexpr __mmask32 kHigh = 0xAAAAAAAAu; // the high 16-bit half of each word
    const __m512i rbMask = EveryWord(0x00FF00FFu);
    const __mmask16 drawn = _mm512_test_epi32_mask(s, EveryWord(0xFF000000u));
    const __m512i sourceAg = _mm512_srli_epi16(s, 8);
    const __m512i destAg = _mm512_srli_epi16(d, 8);
    // High halves: (255 - da) * a, its quotient by 255 (the low halves come out 0), na, a * 255.
    const __m512i share = _mm512_mullo_epi16(_mm512_xor_si512(destAg, EveryWord(0x00FF0000u)), sourceAg);
    const __m512i added = _mm512_srli_epi16(_mm512_mulhi_epu16(share, EveryWord(0x80810000u)), 7);
    const __m512i highNa = _mm512_maskz_add_epi16(kHigh, destAg, added);
    const __m512i highScaled = _mm512_maskz_mullo_epi16(kHigh, sourceAg, EveryWord(0x00FF0000u));
    const __m512 quotient = _mm512_maskz_div_ps(drawn, WordsAsFloats(highScaled), WordsAsFloats(highNa));
    // w (below 256) in both halves: each word's byte 0 to its bytes 0 and 2, zeros to bytes 1 and
    // 3 (byte indices count within each 16-byte lane; 0x80 gives a zero byte).
    const __m512i spread = _mm512_set4_epi32(std::int32_t(0x800C800Cu), std::int32_t(0x80088008u),
                                             std::int32_t(0x80048004u), std::int32_t(0x80008000u));
    const __m512i sourceWeight =
        _mm512_shuffle_epi8(__m512i(__builtin_convertvector(Floats(quotient), Ints)), spread);
    const __m512i destWeight = _mm512_sub_epi32(EveryWord(0x01000100u), sourceWeight);
    // Mix's products and sums, term for term.
    const __m512i rb =
        _mm512_add_epi32(ShiftRight32(_mm512_mullo_epi16(_mm512_and_si512(d, rbMask), destWeight), 8),
                         ShiftRight32(_mm512_mullo_epi16(_mm512_and_si512(s, rbMask), sourceWeight), 8));
    const __m512i g = _mm512_add_epi32(_mm512_mullo_epi16(destAg, destWeight),
                                       _mm512_mullo_epi16(sourceAg, sourceWeight));
    // (rb & 0x00FF00FF) | (g & 0xFF00), then na as the alpha byte.
    const __m512i colour = _mm512_ternarylogic_epi32(rb, g, rbMask, 0xE4);
    dWords = Lanes<16>::Words(
        _mm512_ternarylogic_epi32(colour, ShiftLeft32(highNa, 8), EveryWord(0x00FFFFFFu), 0xEC));
}
#endif

// The composing paths: every pixel composed (alpha 0 leaves d, and white over an opaque source
// pixel is OpaqueWhiteStep's mix). White needs no division where each lane has a source or a
// destination alpha of 0 or 255 (a colour-keyed picture or destination has no others): over
// da = 255, and under sa = 255, the formulas give na = 255 and w = sa; over da = 0, na = sa and
// w = 255. Other steps compose in full, as does every step of white in the AVX-512 build.
template <int N, class Op>
struct ComposeBlockBase {
    ComposeStep<N, Op> mStep;

    template <class Words>
    ZEST_VECTOR_KERNEL void Vector(Words& d, const Words& s) const
    {
        if constexpr (std::is_same_v<Op, WhiteCompose>) {
            // The lanes of this step: the walk's last steps may be narrower than N.
            constexpr int kLanes = int(sizeof(Words) / 4);
#if ZEST_VECTOR_AVX2
            if constexpr (kLanes == 16) {
                ComposeWhiteAvx512(s, d);
                return;
            }
#endif
            typedef typename Lanes<kLanes>::Ints Ints;
            const Words sa = s >> 24;
            const Words partial = Words(((sa + 1u) & 0xFEu) != 0u);
            if (vector_kernels::LaneBits(Ints(partial)) == 0) {
                // Transparent and opaque source pixels only.
                d = Select(sa, d, OpaqueWhiteStep{}(s, d));
                return;
            }
            const Words da = d >> 24;
            if (vector_kernels::LaneBits(Ints(partial & Words(((da + 1u) & 0xFEu) != 0u))) == 0) {
                const Words opaque = Words(da == 255u) | Words(sa == 255u);
                const Words w = (sa & opaque) | (~opaque & 255u);
                const Words na = (~opaque & sa) | (opaque & 255u);
                d = Select(sa, d, Mix(s, d, w) | (na << 24));
                return;
            }
        }
        d = mStep(s, d);
    }
    ZEST_VECTOR_KERNEL uint32_t Word(uint32_t s, uint32_t d) const { return mStep(s, d); }
    static bool Skips(uint32_t s) { return (s >> 24) == 0; }
};

template <int N, class Op>
struct ComposeBlock : ComposeBlockBase<N, Op> {
    // Opaque source pixels under another colour compose like any others.
    const ComposeBlock& Opaque() const { return *this; }
};

// White over opaque source pixels mixes without a division or a test. (Not in the AVX-512 build,
// whose step costs no more than the test of the source's alphas.)
template <int N>
struct ComposeBlock<N, WhiteCompose> : ComposeBlockBase<N, WhiteCompose> {
    static OpaqueWhiteStep Opaque() requires(N != 16) { return {}; }
};

// Opaque runs shorter than this are copied in place; longer ones (and neighbouring ones merged)
// by memmove.
constexpr int kShortRun = 64;

// count words from s to d (not overlapping), vector by vector.
template <int N>
ZEST_VECTOR_KERNEL void CopyWords(uint32_t* d, const uint32_t* s, int count)
{
    typedef typename Lanes<N>::Words Words;
    int k = 0;
    for (; k + N <= count; k += N) {
        Words v;
        Load(v, s + k);
        Store(d + k, v);
    }
    for (; k < count; ++k)
        d[k] = s[k];
}

// Fast path: opaque destination, white. Opaque runs are copied, transparent runs skipped, partial
// runs blended with each pixel's own alpha. Copies of neighbouring opaque runs (also across rows
// that follow each other without gaps) are merged into one, so an opaque picture is one copy.
// With source and destination the same array every copy is done at once, in order. Without a map
// the source is opaque throughout (each row is one opaque run), unless stepped: then word rows of
// another array are drawn by the vector steps alone, each testing its own source words.
template <int N, class RowAt>
ZEST_VECTOR_KERNEL void FastRowsN(uint32_t* dest, std::ptrdiff_t destStride, const Area& area, RowAt rowAt,
                           const uint8_t* map, std::ptrdiff_t mapStride, bool sameArray, bool stepped)
{
    using Row = decltype(rowAt(0));
    constexpr bool kWords = std::is_same_v<Row, WordRow>;
    uint32_t* pendingTo = nullptr;
    const uint32_t* pendingFrom = nullptr;
    std::size_t pending = 0;
    const auto flush = [&] {
        if (pending != 0)
            std::memmove(pendingTo, pendingFrom, pending * sizeof(uint32_t));
        pending = 0;
    };
    const int width = area.mWidth;
    if constexpr (kWords) {
        // Steps read a whole vector before they write it: not for a source that is this image.
        if ((map != nullptr || stepped) && !sameArray) {
            for (int j = 0; j < area.mHeight; ++j)
                blit_rows::DrawRow<N>(
                    dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX, rowAt(j).mAt,
                    map != nullptr ? map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX : nullptr,
                    width, destStride * std::ptrdiff_t(sizeof(uint32_t)), FastStep{});
            return;
        }
    }
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* d = dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX;
        const Row s = rowAt(j);
        const uint8_t* m =
            map != nullptr ? map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX : nullptr;
        for (int i = 0; i < width;) {
            const int n = m != nullptr ? RunLength(m[i], width - i) : width;
            const uint32_t a = m != nullptr ? s[i] >> 24 : 255;
            if (a == 255) {
                if constexpr (kWords) {
                    if (pending != 0 && pendingTo + pending == d + i &&
                        pendingFrom + pending == s.mAt + i) {
                        pending += std::size_t(n);
                    } else if (n < kShortRun && !sameArray) {
                        // Short runs between others cost more as a call than as a few moves.
                        flush();
                        CopyWords<N>(d + i, s.mAt + i, n);
                    } else {
                        flush();
                        pendingTo = d + i;
                        pendingFrom = s.mAt + i;
                        pending = std::size_t(n);
                    }
                    if (sameArray)
                        flush();
                } else {
                    for (int k = i; k < i + n; ++k)
                        d[k] = s[k];
                }
            } else if (a != 0) {
                StepRow<N>(d, s, i, i + n, OwnAlphaStep{});
            }
            i += n;
        }
    }
    flush();
}

// The composing paths: transparent runs are skipped, every other pixel composed. Without a map
// the source is opaque throughout, unless stepped: then every pixel is composed by the vector
// steps, which leave vectors of transparent source words alone (alpha 0 leaves d in any case).
template <int N, class RowAt, class Op>
ZEST_VECTOR_KERNEL void ComposeRowsN(uint32_t* dest, std::ptrdiff_t destStride, const Area& area,
                              RowAt rowAt, const uint8_t* map, std::ptrdiff_t mapStride, bool stepped,
                              const ComposeStep<N, Op>& step)
{
    using Row = decltype(rowAt(0));
    constexpr bool kWhite = std::is_same_v<Op, WhiteCompose>;
    const int width = area.mWidth;
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* d = dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX;
        const Row s = rowAt(j);
        if (map == nullptr && !stepped) {
            if constexpr (kWhite)
                StepRow<N>(d, s, 0, width, OpaqueWhiteStep{});
            else
                StepRow<N>(d, s, 0, width, step);
            continue;
        }
        const uint8_t* m =
            map != nullptr ? map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX : nullptr;
        if constexpr (std::is_same_v<Row, WordRow>) {
            // The source may be this image: each row is read whole before it is written only
            // when the rows lie apart.
            const auto from = reinterpret_cast<std::uintptr_t>(s.mAt);
            const auto to = reinterpret_cast<std::uintptr_t>(d);
            const std::uintptr_t bytes = std::uintptr_t(width) * sizeof(uint32_t);
            if (from + bytes <= to || to + bytes <= from) {
                blit_rows::DrawRow<N>(d, s.mAt, m, width, destStride * std::ptrdiff_t(sizeof(uint32_t)),
                                      ComposeBlock<N, Op>{{step}});
                continue;
            }
        }
        if (m == nullptr) {
            // Stepped rows the vector walk cannot take: every pixel composed.
            StepRow<N>(d, s, 0, width, step);
            continue;
        }
        for (int i = 0; i < width;) {
            const int n = RunLength(m[i], width - i);
            const uint32_t a = s[i] >> 24;
            if (kWhite && a == 255)
                StepRow<N>(d, s, i, i + n, OpaqueWhiteStep{});
            else if (a != 0)
                StepRow<N>(d, s, i, i + n, step);
            i += n;
        }
    }
}

// ---- The additive blend ----

// The application's saturating table; its entries are min(i, 255) unless someone changed them.
const uint8_t* StandardSaturationTable()
{
    static const std::array<uint8_t, 512> table = [] {
        std::array<uint8_t, 512> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = uint8_t(std::min<std::size_t>(i, 255));
        return t;
    }();
    return table.data();
}

// The ops give the weighted source channels that are added, as the formulas' terms, in a word
// with alpha byte 0 (each term is at most 254). Each channel then becomes T[dc + added], the
// alpha byte stays.

// Saturation through the table itself (any contents), one word at a time.
struct TableSaturation {
    static constexpr bool kVector = false;
    const uint8_t* mT;
    ZEST_VECTOR_KERNEL uint32_t operator()(uint32_t d, uint32_t added) const
    {
        const uint32_t r = mT[((d >> 16) & 0xFFu) + ((added >> 16) & 0xFFu)];
        const uint32_t g = mT[((d >> 8) & 0xFFu) + ((added >> 8) & 0xFFu)];
        const uint32_t b = mT[(d & 0xFFu) + (added & 0xFFu)];
        return r << 16 | g << 8 | b | (d & 0xFF000000u);
    }
};

// For a table that holds min(i, 255): saturating byte adds, d + min(added, 255 - d) per byte,
// which give its entries and leave the alpha byte (added 0) as it is.
struct MinSaturation {
    static constexpr bool kVector = true;
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& d, const T& added) const
    {
        if constexpr (kWord<T>) {
            uint32_t result = d & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t sum = ((d >> shift) & 0xFFu) + ((added >> shift) & 0xFFu);
                result |= (sum < 255u ? sum : 255u) << shift;
            }
            return result;
        } else {
            typedef uint8_t Bytes __attribute__((vector_size(sizeof(T))));
            const Bytes to = Bytes(d);
            const Bytes from = Bytes(added);
            const Bytes room = ~to;
            return T(to + (from < room ? from : room));
        }
    }
};

template <class Sat>
struct AddWeighted { // white, source with partial alpha
    static constexpr bool kVector = Sat::kVector;
    Sat mSat;
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        const T sa = s >> 24;
        const T rb = (((s & 0x00FF00FFu) * sa) >> 8) & 0x00FF00FFu;
        const T g = (((s & 0xFF00u) * sa) >> 8) & 0xFF00u;
        return mSat(d, rb | g);
    }
};

template <class Sat>
struct AddPlain { // white, no partial alpha: the source alpha is not used
    static constexpr bool kVector = Sat::kVector;
    Sat mSat;
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        return mSat(d, s & 0x00FFFFFFu);
    }
};

template <class Sat>
struct AddColourWeighted { // other colour, source with partial alpha
    static constexpr bool kVector = Sat::kVector;
    Sat mSat;
    uint32_t mR, mG, mB;
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        const T sa = s >> 24;
        const T r = (((((s & 0x00FF0000u) * mR) >> 8) * sa) >> 8) & 0x00FF0000u;
        const T g = (((((s & 0xFF00u) * mG) >> 8) * sa) >> 8) & 0xFF00u;
        const T b = (((((s & 0xFFu) * mB) >> 8) * sa) >> 8) & 0xFFu;
        return mSat(d, r | g | b);
    }
};

template <class Sat>
struct AddColour { // other colour, no partial alpha
    static constexpr bool kVector = Sat::kVector;
    Sat mSat;
    uint32_t mR, mG, mB;
    template <class T>
    ZEST_VECTOR_KERNEL T operator()(const T& s, const T& d) const
    {
        const T r = (((s & 0x00FF0000u) * mR) >> 8) & 0x00FF0000u;
        const T g = (((s & 0xFF00u) * mG) >> 8) & 0xFF00u;
        const T b = (((s & 0xFFu) * mB) >> 8) & 0xFFu;
        return mSat(d, r | g | b);
    }
};

// White over the standard table, the common case, ARGB rows: the weighted source channels come
// from 16-bit multiplies (each product sc * sa fits 16 bits, and the formulas truncate per
// channel, so two channels share a 32-bit lane without meeting), and the table's saturation is
// the processor's saturating byte add. Written with the instructions themselves: the compiler
// makes no saturating add of generic vectors.
#if ZEST_VECTOR_AVX2
#define ZEST_MEMORY_BLIT_SATURATING 1
#else
#define ZEST_MEMORY_BLIT_SATURATING 0
#endif

#if ZEST_MEMORY_BLIT_SATURATING
template <class Op>
constexpr bool kWhiteStandard = std::is_same_v<Op, AddWeighted<MinSaturation>> ||
                                std::is_same_v<Op, AddPlain<MinSaturation>>;

template <class Op>
constexpr bool kPlain = std::is_same_v<Op, AddPlain<MinSaturation>>;

// The added word of AddWeighted by shifts: red and blue as (sc * sa) >> 8 in the two halves of
// each lane, green as (sg * sa) AND 0xFF00 in the low half (the high half, alpha times alpha, is
// masked off).
inline Lanes<4>::Words WeightedAddend(const Lanes<4>::Words& s)
{
    typedef Lanes<4>::Words Words;
    typedef std::uint16_t Halves __attribute__((vector_size(16)));
    const Words alpha = (s >> 24) | ((s >> 8) & 0x00FF0000u); // sa in both halves
    const Words rb = Words(Halves(Halves(s & 0x00FF00FFu) * Halves(alpha)) >> 8);
    const Words g = Words(Halves((s >> 8) & 0x00FF00FFu) * Halves(alpha)) & 0x0000FF00u;
    return rb | g;
}

// With AVX2 and AVX-512 a byte shuffle puts sa in the high byte of both halves of each lane;
// the high half of the 16-bit product (sc * sa * 256) is then (sc * sa) >> 8 for red and blue,
// and for green (at its own byte) sg * sa, of which the AND with 0xFF00 keeps the formula's byte.
//
// Byte shuffle indices count within each 16-byte lane, so the word at position e of a lane
// names its bytes 4e .. 4e + 3. 0x80 gives a zero byte.
constexpr auto kAlphaHigh = [] {
    std::array<std::int32_t, 16> indices{}; // -, sa, -, sa
    for (int i = 0; i < 16; ++i) {
        const uint32_t e = uint32_t(i % 4);
        indices[std::size_t(i)] = std::int32_t(0x00800080u | (4 * e + 3) << 24 | (4 * e + 3) << 8);
    }
    return indices;
}();

// The added words of eight (or, in the low half, four or two) source words.
template <class Op>
ZEST_VECTOR_AVX2_STEP __m256i AddedAvx2(const __m256i& from)
{
    if constexpr (kPlain<Op>) {
        return _mm256_and_si256(from, _mm256_set1_epi32(0x00FFFFFF));
    } else {
        const __m256i alpha = _mm256_shuffle_epi8(
            from, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kAlphaHigh.data())));
        const __m256i rb = _mm256_mulhi_epu16(_mm256_and_si256(from, _mm256_set1_epi32(0x00FF00FF)), alpha);
        const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(from, _mm256_set1_epi32(0x0000FF00)), alpha);
        return _mm256_or_si256(rb, _mm256_and_si256(g, _mm256_set1_epi32(0x0000FF00)));
    }
}

// The same of sixteen.
template <class Op>
ZEST_VECTOR_AVX512_STEP __m512i AddedAvx512(const __m512i& from)
{
    if constexpr (kPlain<Op>) {
        return _mm512_and_si512(from, _mm512_set1_epi32(0x00FFFFFF));
    } else {
        const __m512i alpha = _mm512_shuffle_epi8(from, _mm512_loadu_si512(kAlphaHigh.data()));
        const __m512i rb = _mm512_mulhi_epu16(_mm512_and_si512(from, _mm512_set1_epi32(0x00FF00FF)), alpha);
        const __m512i g = _mm512_mulhi_epu16(_mm512_and_si512(from, _mm512_set1_epi32(0x0000FF00)), alpha);
        return _mm512_ternarylogic_epi32(rb, g, _mm512_set1_epi32(0x0000FF00), 0xF8); // rb | (g & mask)
    }
}

// The same for sixteen words from, with a hint for the words a row ahead.
template <class Op>
ZEST_VECTOR_AVX512_STEP void AddWhite16(uint32_t* d, const __m512i& from, const uint32_t* sourceAhead,
                                        const uint32_t* destAhead)
{
    __builtin_prefetch(sourceAhead);
    __builtin_prefetch(destAhead, 1);
    _mm512_storeu_si512(d, _mm512_adds_epu8(_mm512_loadu_si512(d), AddedAvx512<Op>(from)));
}

// d[k] = saturated d[k] + added(s[k]) for Count = 2, 4 or 8 words.
template <int Count, class Op>
ZEST_VECTOR_AVX2_STEP void AddWhiteFew(uint32_t* d, const uint32_t* s)
{
    if constexpr (Count == 8) {
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        auto* to = reinterpret_cast<__m256i*>(d);
        _mm256_storeu_si256(to, _mm256_adds_epu8(_mm256_loadu_si256(to), AddedAvx2<Op>(from)));
    } else {
        auto* to = reinterpret_cast<__m128i*>(d);
        const auto* at = reinterpret_cast<const __m128i*>(s);
        const __m256i from = _mm256_castsi128_si256(Count == 4 ? _mm_loadu_si128(at) : _mm_loadl_epi64(at));
        const __m128i added = _mm256_castsi256_si128(AddedAvx2<Op>(from));
        if constexpr (Count == 4)
            _mm_storeu_si128(to, _mm_adds_epu8(_mm_loadu_si128(to), added));
        else
            _mm_storel_epi64(to, _mm_adds_epu8(_mm_loadl_epi64(to), added));
    }
}

// The AVX-512 white additive over the rectangle, row by row. Where a row's source and destination
// lie apart, narrower steps bring the destination to a cache line first and finish the row
// after the full vectors, so that no 64-byte access straddles two lines; otherwise the row goes in
// full vectors from its start, then word by word, as the other builds go.
template <class RowAt, class Op>
ZEST_VECTOR_AVX512_TARGET void AddWhiteRowsAvx512(uint32_t* dest, std::ptrdiff_t destStride,
                                                  const Area& area, RowAt rowAt, const Op& op)
{
    const int count = area.mWidth;
    const std::uintptr_t bytes = std::uintptr_t(count) * sizeof(uint32_t);
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* d = dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX;
        const uint32_t* s = rowAt(j).mAt;
        const auto from = reinterpret_cast<std::uintptr_t>(s);
        const auto to = reinterpret_cast<std::uintptr_t>(d);
        const bool apart = from + bytes <= to || to + bytes <= from;
        // The next row's words as this one's are reached: the processor's own prefetching
        // starts each row afresh.
        const bool last = j + 1 == area.mHeight;
        const uint32_t* sNext = last ? s : rowAt(j + 1).mAt;
        const uint32_t* dNext = last ? d : d + destStride;
        int k = 0;
        if (apart) {
            if ((to & 4) != 0 && k < count) {
                d[k] = op(s[k], d[k]);
                k += 1;
            }
            if (((to + 4 * std::uintptr_t(k)) & 8) != 0 && k + 2 <= count) {
                AddWhiteFew<2, Op>(d + k, s + k);
                k += 2;
            }
            if (((to + 4 * std::uintptr_t(k)) & 16) != 0 && k + 4 <= count) {
                AddWhiteFew<4, Op>(d + k, s + k);
                k += 4;
            }
            if (((to + 4 * std::uintptr_t(k)) & 32) != 0 && k + 8 <= count) {
                AddWhiteFew<8, Op>(d + k, s + k);
                k += 8;
            }
        }
        if (apart && k + 16 <= count && ((from + 4 * std::uintptr_t(k)) & 63) != 0) {
            // The source lies otherwise across its cache lines than the destination: its
            // vectors are joined from whole lines, each read once, not read across two lines.
            // (The first vector goes as it is, so that no line read lies before the row.)
            AddWhite16<Op>(d + k, _mm512_loadu_si512(s + k), sNext + k, dNext + k);
            k += 16;
            const int shift = int(((from + 4 * std::uintptr_t(k)) & 63) / 4);
            const __m512i join =
                _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                 _mm512_set1_epi32(shift)); // word i: word i + shift of low, high
            const uint32_t* line = s + k - shift;
            __m512i low = _mm512_load_si512(line);
            for (; k + 32 - shift <= count; k += 16) {
                line += 16;
                const __m512i high = _mm512_load_si512(line);
                AddWhite16<Op>(d + k, _mm512_permutex2var_epi32(low, join, high), sNext + k, dNext + k);
                low = high;
            }
        }
        for (; k + 16 <= count; k += 16)
            AddWhite16<Op>(d + k, _mm512_loadu_si512(s + k), sNext + k, dNext + k);
        if (apart) {
            if (k + 8 <= count) {
                AddWhiteFew<8, Op>(d + k, s + k);
                k += 8;
            }
            if (k + 4 <= count) {
                AddWhiteFew<4, Op>(d + k, s + k);
                k += 4;
            }
            if (k + 2 <= count) {
                AddWhiteFew<2, Op>(d + k, s + k);
                k += 2;
            }
        }
        for (; k < count; ++k)
            d[k] = op(s[k], d[k]);
    }
}

// The AVX2 and baseline builds, row by row: full vectors, then word by word.
template <class RowAt, class Op>
__attribute__((target("avx2"))) void AddWhiteRowsAvx2(uint32_t* dest, std::ptrdiff_t destStride,
                                                      const Area& area, RowAt rowAt, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* d = dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX;
        const uint32_t* s = rowAt(j).mAt;
        PrefetchRow(d + 2 * destStride, area.mWidth, j + 2 < area.mHeight);
        int k = 0;
        for (; k + 8 <= area.mWidth; k += 8)
            AddWhiteFew<8, Op>(d + k, s + k);
        for (; k < area.mWidth; ++k)
            d[k] = op(s[k], d[k]);
    }
}

template <class RowAt, class Op>
void AddWhiteRowsSse2(uint32_t* dest, std::ptrdiff_t destStride, const Area& area, RowAt rowAt,
                      const Op& op)
{
    typedef Lanes<4>::Words Words;
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* d = dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX;
        const uint32_t* s = rowAt(j).mAt;
        PrefetchRow(d + 2 * destStride, area.mWidth, j + 2 < area.mHeight);
        int k = 0;
        for (; k + 4 <= area.mWidth; k += 4) {
            Words from, to;
            Load(from, s + k);
            Load(to, d + k);
            const Words added = kPlain<Op> ? from & 0x00FFFFFFu : WeightedAddend(from);
            to = Words(_mm_adds_epu8(__m128i(to), __m128i(added)));
            Store(d + k, to);
        }
        for (; k < area.mWidth; ++k)
            d[k] = op(s[k], d[k]);
    }
}

#endif

template <int N, class RowAt, class Op>
ZEST_VECTOR_KERNEL void AddRowsN(uint32_t* dest, std::ptrdiff_t destStride, const Area& area, RowAt rowAt,
                          const Op& op)
{
    using Row = decltype(rowAt(0));
#if ZEST_MEMORY_BLIT_SATURATING
    if constexpr (std::is_same_v<Row, WordRow> && kWhiteStandard<Op>) {
        if constexpr (N == 8) {
            if (HasAvx512())
                AddWhiteRowsAvx512(dest, destStride, area, rowAt, op);
            else
                AddWhiteRowsAvx2(dest, destStride, area, rowAt, op);
        } else {
            AddWhiteRowsSse2(dest, destStride, area, rowAt, op);
        }
        return;
    }
#endif
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* d = dest + std::ptrdiff_t(area.mDestY + j) * destStride + area.mDestX;
        const Row s = rowAt(j);
        PrefetchRow(d + 2 * destStride, area.mWidth, j + 2 < area.mHeight);
        StepRow<N>(d, s, 0, area.mWidth, op);
    }
}

// ---- The builds: baseline, AVX2, AVX-512 ----

#if ZEST_VECTOR_AVX2
template <class RowAt>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void FastRowsAvx2(uint32_t* dest, std::ptrdiff_t destStride,
                                                  const Area& area, RowAt rowAt, const uint8_t* map,
                                                  std::ptrdiff_t mapStride, bool sameArray, bool stepped)
{
    FastRowsN<8>(dest, destStride, area, rowAt, map, mapStride, sameArray, stepped);
}

template <class RowAt, class Op>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void ComposeRowsAvx2(uint32_t* dest, std::ptrdiff_t destStride,
                                                     const Area& area, RowAt rowAt,
                                                     const uint8_t* map, std::ptrdiff_t mapStride,
                                                     bool stepped, const Op& op, uint32_t ca)
{
    ComposeRowsN<8>(dest, destStride, area, rowAt, map, mapStride, stepped, ComposeStep<8, Op>{op, ca});
}

template <class RowAt, class Op>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void AddRowsAvx2(uint32_t* dest, std::ptrdiff_t destStride,
                                                 const Area& area, RowAt rowAt, const Op& op)
{
    AddRowsN<8>(dest, destStride, area, rowAt, op);
}

template <class RowAt>
ZEST_VECTOR_BUILD ZEST_VECTOR_AVX512_TARGET void FastRowsAvx512(uint32_t* dest, std::ptrdiff_t destStride,
                                                  const Area& area, RowAt rowAt, const uint8_t* map,
                                                  std::ptrdiff_t mapStride, bool sameArray, bool stepped)
{
    FastRowsN<16>(dest, destStride, area, rowAt, map, mapStride, sameArray, stepped);
}

template <class RowAt, class Op>
ZEST_VECTOR_BUILD ZEST_VECTOR_AVX512_TARGET void ComposeRowsAvx512(uint32_t* dest, std::ptrdiff_t destStride,
                                                     const Area& area, RowAt rowAt,
                                                     const uint8_t* map, std::ptrdiff_t mapStride,
                                                     bool stepped, const Op& op, uint32_t ca)
{
    ComposeRowsN<16>(dest, destStride, area, rowAt, map, mapStride, stepped, ComposeStep<16, Op>{op, ca});
}
#endif

template <class RowAt>
ZEST_VECTOR_BUILD void FastRows(uint32_t* dest, std::ptrdiff_t destStride, const Area& area, RowAt rowAt,
              const uint8_t* map, std::ptrdiff_t mapStride, bool sameArray, bool stepped)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx512())
        return FastRowsAvx512(dest, destStride, area, rowAt, map, mapStride, sameArray, stepped);
    if (HasAvx2())
        return FastRowsAvx2(dest, destStride, area, rowAt, map, mapStride, sameArray, stepped);
#endif
    FastRowsN<4>(dest, destStride, area, rowAt, map, mapStride, sameArray, stepped);
}

template <class RowAt, class Op>
ZEST_VECTOR_BUILD void ComposeRows(uint32_t* dest, std::ptrdiff_t destStride, const Area& area, RowAt rowAt,
                 const uint8_t* map, std::ptrdiff_t mapStride, bool stepped, const Op& op, uint32_t ca)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx512())
        return ComposeRowsAvx512(dest, destStride, area, rowAt, map, mapStride, stepped, op, ca);
    if (HasAvx2())
        return ComposeRowsAvx2(dest, destStride, area, rowAt, map, mapStride, stepped, op, ca);
#endif
    ComposeRowsN<4>(dest, destStride, area, rowAt, map, mapStride, stepped, ComposeStep<4, Op>{op, ca});
}

template <class RowAt, class Op>
ZEST_VECTOR_BUILD void AddRows(uint32_t* dest, std::ptrdiff_t destStride, const Area& area, RowAt rowAt, const Op& op)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx2())
        return AddRowsAvx2(dest, destStride, area, rowAt, op);
#endif
    AddRowsN<4>(dest, destStride, area, rowAt, op);
}

// The source's analysis found every pixel opaque. Flags forced by SetImageMode or waiting for an
// analysis say nothing about the pixels.
bool Opaque(const MemoryImage& source)
{
    return !source.mForced && !source.mNeedsAnalysis && !source.mHasAlpha && !source.mHasTrans;
}

} // namespace

void MemoryImage::BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                            int drawMode)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (drawMode == 0)
        BlitNormal(source, x, y, sourceRect, color);
    else if (drawMode == 1)
        BlitAdditive(source, x, y, sourceRect, color);
}

void MemoryImage::BlitImageF(Image* source, float x, float y, const Rect& sourceRect,
                             const Rect& clip, const Color& color, int drawMode)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (!LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    BlitImageRotated(source, x, y, sourceRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BlitNormal(Image* source, int x, int y, const Rect& sourceRect,
                             const Color& color)
{
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || !LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    // The destination first: a source that is this image may turn its palette into pixels here.
    uint32_t* dest = GetBits();
    SourcePixels pixels;
    if (dest == nullptr || !ReadSource(*memorySource, pixels))
        return;
    const Area area = CutToDestination(sourceRect, x, y, mWidth, mHeight);
    if (area.mWidth > 0 && area.mHeight > 0) {
        // Runs are looked up (as the class of their first pixel) unless the source's analysis
        // found it opaque throughout; then every row is one opaque run. A source drawn without a
        // run map (new pixels nearly every draw) of words in another array is stepped through:
        // the vector steps test its alphas themselves, which costs less than a map used once.
        memorySource->AnalyseBits();
        const bool sameArray = pixels.mWords == dest;
        const uint8_t* map = nullptr;
        bool stepped = false;
        if (!Opaque(*memorySource)) {
            stepped = memorySource->mWithoutRunMap && pixels.mIndices == nullptr && !sameArray &&
                      memorySource->mRLAlpha == nullptr;
            if (!stepped) {
                map = memorySource->GetRunLengthAlpha();
                if (map == nullptr)
                    return;
            }
        }
        const std::ptrdiff_t destStride = mWidth;
        const std::ptrdiff_t mapStride = memorySource->mWidth;
        const bool white = color == Color::White;
        if (!mHasAlpha && !mHasTrans && white) {
            pixels.Visit(area.mSourceX, area.mSourceY, [&](auto rowAt) {
                FastRows(dest, destStride, area, rowAt, map, mapStride, sameArray, stepped);
            });
        } else if (white) {
            pixels.Visit(area.mSourceX, area.mSourceY, [&](auto rowAt) {
                ComposeRows(dest, destStride, area, rowAt, map, mapStride, stepped, WhiteCompose{}, 255u);
            });
        } else {
            const uint32_t ca = ColourChannel(color.mAlpha);
            const uint32_t cr = ColourChannel(color.mRed);
            const uint32_t cg = ColourChannel(color.mGreen);
            const uint32_t cb = ColourChannel(color.mBlue);
            pixels.Visit(area.mSourceX, area.mSourceY, [&](auto rowAt) {
                if (cr == cg && cg == cb)
                    ComposeRows(dest, destStride, area, rowAt, map, mapStride, stepped, GreyCompose{cr}, ca);
                else
                    ComposeRows(dest, destStride, area, rowAt, map, mapStride, stepped,
                                ColourCompose{cr, cg, cb}, ca);
            });
        }
    }
    BitsChanged();
}

void MemoryImage::BlitAdditive(Image* source, int x, int y, const Rect& sourceRect,
                               const Color& color)
{
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || !LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    uint32_t* dest = GetBits();
    SourcePixels pixels;
    if (dest == nullptr || !ReadSource(*memorySource, pixels))
        return;
    const Area area = CutToDestination(sourceRect, x, y, mWidth, mHeight);
    if (area.mWidth > 0 && area.mHeight > 0) {
        // An image without a live application uses the values its table would hold.
        const ZestAppBase* app = LiveApp();
        const uint8_t* table = app != nullptr ? app->AddSaturationTable : StandardSaturationTable();
        const bool standard =
            std::memcmp(table, StandardSaturationTable(), sizeof(ZestAppBase::AddSaturationTable)) == 0;
        const std::ptrdiff_t destStride = mWidth;
        // The flag as the pixels now stand: read stale, it would make the picture depend on
        // whether some other draw happened to analyse the source first.
        memorySource->AnalyseBits();
        const bool weighted = memorySource->mHasAlpha;
        const bool white = color == Color::White;
        const uint32_t ca = ColourChannel(color.mAlpha);
        const uint32_t mr = ColourChannel(color.mRed) * ca / 255;
        const uint32_t mg = ColourChannel(color.mGreen) * ca / 255;
        const uint32_t mb = ColourChannel(color.mBlue) * ca / 255;
        const auto draw = [&](auto saturation) {
            using Sat = decltype(saturation);
            pixels.Visit(area.mSourceX, area.mSourceY, [&](auto rowAt) {
                if (white && weighted)
                    AddRows(dest, destStride, area, rowAt, AddWeighted<Sat>{saturation});
                else if (white)
                    AddRows(dest, destStride, area, rowAt, AddPlain<Sat>{saturation});
                else if (weighted)
                    AddRows(dest, destStride, area, rowAt,
                            AddColourWeighted<Sat>{saturation, mr, mg, mb});
                else
                    AddRows(dest, destStride, area, rowAt, AddColour<Sat>{saturation, mr, mg, mb});
            });
        };
        if (standard)
            draw(MinSaturation{});
        else
            draw(TableSaturation{table});
    }
    BitsChanged();
}

} // namespace Zest
