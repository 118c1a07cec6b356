#pragma once
// What the blits of memory images read their source through: rows of words, or of palette
// indices looked up in a 256-word table, and the lengths in the run maps; and the walk that draws
// a row of source words in vector steps across its runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/display/VectorKernels.h"

namespace Zest::blit_rows {

// A row of one word per pixel.
struct WordRow {
    const std::uint32_t* mAt;
    std::uint32_t operator[](std::ptrdiff_t i) const { return mAt[i]; }
};

// A row of palette indices.
struct PaletteRow {
    const std::uint8_t* mAt;
    const std::uint32_t* mTable;
    std::uint32_t operator[](std::ptrdiff_t i) const { return mTable[mAt[i]]; }
};

// One word per pixel, or the table with one index per pixel when mIndices is set.
struct SourceRows {
    const std::uint32_t* mWords = nullptr;
    const std::uint8_t* mIndices = nullptr;
    std::ptrdiff_t mStride = 0;
    // The number of the source's native copy when mWords is that copy (MemoryImage::mNativeSerial);
    // 0 when unknown.
    std::uint64_t mWordsSerial = 0;

    // Calls body(rowAt) once, where rowAt(j) is row j of the rectangle whose top left pixel is
    // (x, y); one body is built per row kind, so no loop tests the kind.
    template <class Body>
    void Visit(int x, int y, Body&& body) const
    {
        const std::ptrdiff_t first = std::ptrdiff_t(y) * mStride + x;
        if (mIndices != nullptr)
            body([this, first](int j) {
                return PaletteRow{mIndices + first + std::ptrdiff_t(j) * mStride, mWords};
            });
        else
            body([this, first](int j) { return WordRow{mWords + first + std::ptrdiff_t(j) * mStride}; });
    }
};

// The length of the run at i within the row's remaining pixels (a map byte is never 0; a stray 0
// still moves on).
ZEST_VECTOR_KERNEL int RunLength(std::uint8_t mapByte, int remaining)
{
    return std::max(1, std::min(int(mapByte), remaining));
}

// ---- Vector steps across runs ----
//
// A run walk pays for every run: where runs are a pixel or two long (alpha at random, dithered or
// anti-aliased edges) it spends its time deciding. A step instead gives each pixel of a vector its
// own result from its own source word and the destination pixel as it stands, whatever run it
// belongs to; a pixel whose run the walk would skip it leaves as it is. A step type has:
// - Vector(d, s) for 32-bit pixels: the N pixels d from the N source words s, in place;
// - Vector(d, low, high) for 16-bit pixels: the 2N pixels d from the source words low (the first N)
//   and high;
// - Word(s, d): one pixel; Skips(s): whether the walk would skip the source word's run;
// - optionally Opaque(): a step for source words of alpha 255 only, cheaper than the step itself
//   (such as CopyStep, where they are drawn as the words themselves). A step that has it skips
//   exactly the words of alpha 0, so a vector of such words is left alone and a vector of opaque
//   words drawn by Opaque(): long runs cost little more than in a run walk.

// The vectors of a step N source words wide: N pixels of 32 bits, or 2N of 16.
template <int N, class Pixel>
struct StepLanes {
    static constexpr int kPixels = 4 * N / int(sizeof(Pixel));
    typedef Pixel Pixels __attribute__((vector_size(4 * N)));
    typedef std::uint32_t Words __attribute__((vector_size(4 * N)));
};

// The even (low, kOdd false) or odd (high) 16-bit halves of the 2N words low, then high, in
// order. (By reference: a 32-byte vector returned would change the calling convention between the
// two builds.)
template <bool kOdd, class Halves, class Words>
ZEST_VECTOR_KERNEL void PickHalves(Halves& halves, const Words& low, const Words& high)
{
    constexpr int N = int(sizeof(Words) / 4);
    constexpr int k = kOdd ? 1 : 0;
    static_assert(N == 4 || N == 8);
    if constexpr (N == 4)
        halves = __builtin_shufflevector(Halves(low), Halves(high), k, 2 + k, 4 + k, 6 + k, 8 + k,
                                         10 + k, 12 + k, 14 + k);
    else
        halves = __builtin_shufflevector(Halves(low), Halves(high), k, 2 + k, 4 + k, 6 + k, 8 + k,
                                         10 + k, 12 + k, 14 + k, 16 + k, 18 + k, 20 + k, 22 + k,
                                         24 + k, 26 + k, 28 + k, 30 + k);
}

// What the alpha bytes of a vector of source words hold: all 0, all 255, or others.
enum class Alphas { kTransparent, kOpaque, kMixed };

#if ZEST_VECTOR_AVX2
// Alphas of eight words, for the AVX2 build: two tests of the alpha bytes.
ZEST_VECTOR_AVX2_STEP Alphas AlphasAvx2(const std::uint32_t* s)
{
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF000000u));
    if (_mm256_testz_si256(words, alpha))
        return Alphas::kTransparent;
    return _mm256_testc_si256(words, alpha) ? Alphas::kOpaque : Alphas::kMixed;
}

// The same for sixteen words, for the AVX-512 build.
ZEST_VECTOR_AVX512_STEP Alphas AlphasAvx512(const std::uint32_t* s)
{
    const __m512i words = _mm512_loadu_si512(s);
    const __m512i alpha = _mm512_set1_epi32(std::int32_t(0xFF000000u));
    if (_mm512_test_epi32_mask(words, alpha) == 0)
        return Alphas::kTransparent;
    return _mm512_cmpeq_epi32_mask(_mm512_and_si512(words, alpha), alpha) == 0xFFFF ? Alphas::kOpaque
                                                                                    : Alphas::kMixed;
}
#endif

// The same for the N words at s (N = 8 for the AVX2 build only, 16 for the AVX-512 build only).
template <int N>
ZEST_VECTOR_KERNEL Alphas ReadAlphas(const std::uint32_t* s)
{
#if ZEST_VECTOR_AVX2
    if constexpr (N == 16)
        return AlphasAvx512(s);
    if constexpr (N == 8)
        return AlphasAvx2(s);
#endif
    typedef typename StepLanes<N, std::uint32_t>::Words Words;
    typedef typename StepLanes<N, std::int32_t>::Pixels Ints;
    Words words;
    vector_kernels::Load(words, s);
    const Words alpha = words >> 24;
    const int transparent = vector_kernels::LaneBits(Ints(alpha == 0u));
    const int opaque = vector_kernels::LaneBits(Ints(alpha == 255u));
    constexpr int kAll = (1 << N) - 1;
    return transparent == kAll ? Alphas::kTransparent : opaque == kAll ? Alphas::kOpaque : Alphas::kMixed;
}

// The step's result for the pixels at d from the source words at s, from the destination as it
// stands.
template <int N, class Pixel, class Step>
ZEST_VECTOR_KERNEL void ComputeStep(typename StepLanes<N, Pixel>::Pixels& result, const Pixel* d,
                                    const std::uint32_t* s, const Step& step)
{
    typename StepLanes<N, Pixel>::Words from;
    vector_kernels::Load(result, d);
    vector_kernels::Load(from, s);
    if constexpr (sizeof(Pixel) == 4) {
        step.Vector(result, from);
    } else {
        typename StepLanes<N, Pixel>::Words high;
        vector_kernels::Load(high, s + N);
        step.Vector(result, from, high);
    }
}

// count >= 1 pixels a step at a time, halving the step for what is left below one (16-bit pixels
// go one by one below 8). The last step is worked out first from the destination as it stands and
// stored last: where it overlaps the steps before, both give the same pixels (no step is applied
// twice to a pixel), and nothing outside is touched.
template <int N, class Pixel, class Step>
ZEST_VECTOR_KERNEL void RunSteps(Pixel* __restrict d, const std::uint32_t* __restrict s, int count,
                                 const Step& step)
{
    constexpr int kStep = StepLanes<N, Pixel>::kPixels;
    if constexpr (N == 1 || (sizeof(Pixel) == 2 && N < 4)) {
        for (int i = 0; i < count; ++i)
            d[i] = Pixel(step.Word(s[i], d[i]));
    } else {
        if (count < kStep)
            return RunSteps<N / 2>(d, s, count, step);
        typename StepLanes<N, Pixel>::Pixels last, to;
        ComputeStep<N>(last, d + count - kStep, s + count - kStep, step);
        for (int i = 0; i + kStep < count; i += kStep) {
            ComputeStep<N>(to, d + i, s + i, step);
            vector_kernels::Store(d + i, to);
        }
        vector_kernels::Store(d + count - kStep, last);
    }
}

// One step at d and s, stored. A step with Opaque() leaves a vector of transparent source words
// alone and draws one of opaque words by Opaque().
template <int N, class Pixel, class Step>
ZEST_VECTOR_KERNEL void DrawStep(Pixel* __restrict d, const std::uint32_t* __restrict s, const Step& step)
{
    typename StepLanes<N, Pixel>::Pixels to;
    if constexpr (requires { step.Opaque(); }) {
        // A 16-bit step reads 2N words, so two tests.
        const Alphas alphas = ReadAlphas<N>(s);
        const Alphas more = sizeof(Pixel) == 4 ? alphas : ReadAlphas<N>(s + N);
        if (alphas == Alphas::kTransparent && more == Alphas::kTransparent)
            return;
        if (alphas == Alphas::kOpaque && more == Alphas::kOpaque) {
            ComputeStep<N>(to, d, s, step.Opaque());
            vector_kernels::Store(d, to);
            return;
        }
    }
    ComputeStep<N>(to, d, s, step);
    vector_kernels::Store(d, to);
}

// The source words as pixels: as they are, or their low halves.
struct CopyStep {
    template <class Words>
    ZEST_VECTOR_KERNEL void Vector(Words& d, const Words& s) const
    {
        d = s;
    }
    template <class Halves, class Words>
    ZEST_VECTOR_KERNEL void Vector(Halves& d, const Words& low, const Words& high) const
    {
        PickHalves<false>(d, low, high);
    }
    static std::uint32_t Word(std::uint32_t s, std::uint32_t) { return s; }
};

// A row of source words over the destination, a step at a time across the runs of the run map m,
// in stretches of steps; the map is only looked at between stretches, to jump over a skipped run
// that covers at least a stretch. Without a map (m null) every stretch is stepped through: the same
// pixels, the long skipped runs only not jumped. pitch is the destination's, in bytes.
template <int N, class Pixel, class Step>
ZEST_VECTOR_KERNEL void DrawRow(Pixel* __restrict d, const std::uint32_t* __restrict s,
                                const std::uint8_t* m, int width, std::ptrdiff_t pitch,
                                const Step& step)
{
    constexpr int kStep = StepLanes<N, Pixel>::kPixels;
    // At most 128 pixels: a map byte counts up to 255.
    constexpr int kStretch = std::min(16 * kStep, 128);
    if (width < 2 * kStep)
        return RunSteps<N>(d, s, width, step);
    typename StepLanes<N, Pixel>::Pixels last;
    ComputeStep<N>(last, d + width - kStep, s + width - kStep, step);
    // Steps start below width - kStep: the last step is stored from last.
    for (int i = 0; i < width - kStep;) {
        const int skipped = m != nullptr ? m[i] & -int(step.Skips(s[i])) : 0;
        if (skipped >= kStretch) {
            i += skipped;
            continue;
        }
        for (const int end = std::min(i + kStretch, width - kStep); i < end; i += kStep) {
            // The same pixels of the next row: each row starts on pages that the processor's own
            // prefetching has not reached. A prefetch past the destination does no harm.
            __builtin_prefetch(
                reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(d + i) + pitch), 1);
            DrawStep<N>(d + i, s + i, step);
        }
    }
    vector_kernels::Store(d + width - kStep, last);
}

} // namespace Zest::blit_rows
