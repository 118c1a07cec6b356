#include "framework/display/NativeWords.h"

#include <algorithm>
#include <vector>

#include "framework/display/VectorKernels.h"

namespace Zest::native_words {

namespace {

using vector_kernels::Load;
using vector_kernels::Store;

// ShiftRight's amount as a right and a left shift; false when the amount leaves nothing.
bool Split(std::int32_t amount, std::uint32_t& right, std::uint32_t& left)
{
    if (amount >= 32 || amount <= -32)
        return false;
    right = amount >= 0 ? std::uint32_t(amount) : 0;
    left = amount < 0 ? std::uint32_t(-amount) : 0;
    return true;
}

// The vectors of N words and of N bytes.
template <int N>
struct Lanes {
    typedef std::uint32_t Words __attribute__((vector_size(4 * N)));
    typedef std::int32_t Masks __attribute__((vector_size(4 * N)));
    typedef std::uint8_t Bytes __attribute__((vector_size(N)));
};

// N words a step; the steps are inlined where they are constants, so the fixed formats' shifts are
// immediates.
template <int N>
ZEST_VECTOR_KERNEL void ConvertN(const std::uint32_t* source, std::uint32_t* out, std::size_t count,
                                 const Steps& steps)
{
    using Words = typename Lanes<N>::Words;
    std::size_t i = 0;
    for (; i + N <= count; i += N) {
        Words g;
        Load(g, source + i);
        const Words weight = (g >> 24) + 1;
        Words value = g & 0xFF000000u;
        for (const Channel& c : steps.mChannel) {
            Words t = ((g & c.mSelect) * weight) >> 8;
            t = (t >> c.mRight1) << c.mLeft1;
            t = (t >> c.mRight2) << c.mLeft2;
            value |= t & c.mMask;
        }
        Store(out + i, value);
    }
    for (; i < count; ++i)
        out[i] = ConvertWord(source[i], steps);
}

constexpr Steps kXrgb8888{{{0xFF0000u, 16, 0, 0, 16, 0xFF0000u},
                           {0xFF00u, 8, 0, 0, 8, 0xFF00u},
                           {0xFFu, 0, 0, 0, 0, 0xFFu}}};
constexpr Steps kRgb565{{{0xFF0000u, 19, 0, 0, 11, 0xF800u},
                         {0xFF00u, 10, 0, 0, 5, 0x07E0u},
                         {0xFFu, 3, 0, 0, 0, 0x001Fu}}};
constexpr Steps kRgb555{{{0xFF0000u, 19, 0, 0, 10, 0x7C00u},
                         {0xFF00u, 11, 0, 0, 5, 0x03E0u},
                         {0xFFu, 3, 0, 0, 0, 0x001Fu}}};

bool Same(const Steps& a, const Steps& b)
{
    for (int c = 0; c < 3; ++c) {
        const Channel& x = a.mChannel[c];
        const Channel& y = b.mChannel[c];
        if (x.mSelect != y.mSelect || x.mRight1 != y.mRight1 || x.mLeft1 != y.mLeft1 || x.mRight2 != y.mRight2 ||
            x.mLeft2 != y.mLeft2 || x.mMask != y.mMask)
            return false;
    }
    return true;
}

// Each build converts with the display's own steps, or with a fixed format's constants.
template <int N>
ZEST_VECTOR_KERNEL void ConvertAs(const std::uint32_t* source, std::uint32_t* out, std::size_t count,
                                  const Steps& steps)
{
    if (Same(steps, kXrgb8888))
        ConvertN<N>(source, out, count, kXrgb8888);
    else if (Same(steps, kRgb565))
        ConvertN<N>(source, out, count, kRgb565);
    else if (Same(steps, kRgb555))
        ConvertN<N>(source, out, count, kRgb555);
    else
        ConvertN<N>(source, out, count, steps);
}

#if ZEST_VECTOR_AVX2
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void ConvertAvx2(const std::uint32_t* source, std::uint32_t* out,
                                                                   std::size_t count, const Steps& steps)
{
    ConvertAs<8>(source, out, count, steps);
}

ZEST_VECTOR_BUILD ZEST_VECTOR_AVX512_TARGET void ConvertAvx512(const std::uint32_t* source, std::uint32_t* out,
                                                               std::size_t count, const Steps& steps)
{
    ConvertAs<16>(source, out, count, steps);
}
#endif

template <int N>
ZEST_VECTOR_KERNEL void AlphaClassesN(const std::uint32_t* words, std::uint8_t* classes, std::size_t count)
{
    using Words = typename Lanes<N>::Words;
    using Masks = typename Lanes<N>::Masks;
    using Bytes = typename Lanes<N>::Bytes;
    std::size_t i = 0;
    for (; i + N <= count; i += N) {
        Words w;
        Load(w, words + i);
        const Words alpha = w >> 24;
        // Comparisons give -1 where true: 0 for transparent, 1 opaque, 2 partial.
        const Masks some = alpha != 0;
        const Masks full = alpha == 255;
        const Masks cls = -some - (some & ~full);
        Store(classes + i, __builtin_convertvector(cls, Bytes));
    }
    for (; i < count; ++i) {
        const std::uint32_t alpha = words[i] >> 24;
        classes[i] = std::uint8_t((alpha != 0 ? 1 : 0) + (alpha != 0 && alpha != 255 ? 1 : 0));
    }
}

#if ZEST_VECTOR_AVX2
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void AlphaClassesAvx2(const std::uint32_t* words,
                                                                        std::uint8_t* classes, std::size_t count)
{
    AlphaClassesN<8>(words, classes, count);
}
#endif

} // namespace

Steps StepsFor(const std::uint32_t masks[3], const std::int32_t shifts[3], const std::int32_t widths[3])
{
    // The bit above each channel's 8-bit position in the ARGB word.
    constexpr std::int32_t kTop[3] = {24, 16, 8};
    constexpr std::uint32_t kSelect[3] = {0xFF0000u, 0xFF00u, 0xFFu};
    Steps steps;
    for (int c = 0; c < 3; ++c) {
        Channel& channel = steps.mChannel[c];
        channel.mSelect = kSelect[c];
        if (Split(kTop[c] - widths[c], channel.mRight1, channel.mLeft1) &&
            Split(-shifts[c], channel.mRight2, channel.mLeft2))
            channel.mMask = masks[c];
        else
            channel = Channel{kSelect[c], 0, 0, 0, 0, 0};
    }
    return steps;
}

void Convert(const std::uint32_t* source, std::uint32_t* out, std::size_t count, const Steps& steps)
{
#if ZEST_VECTOR_AVX2
    if (vector_kernels::HasAvx512())
        return ConvertAvx512(source, out, count, steps);
    if (vector_kernels::HasAvx2())
        return ConvertAvx2(source, out, count, steps);
#endif
    ConvertAs<4>(source, out, count, steps);
}

void AlphaClasses(const std::uint32_t* words, std::uint8_t* classes, std::size_t count)
{
#if ZEST_VECTOR_AVX2
    if (vector_kernels::HasAvx2())
        return AlphaClassesAvx2(words, classes, count);
#endif
    AlphaClassesN<4>(words, classes, count);
}

void RunLengths(const std::uint8_t* classes, std::uint8_t* row, std::size_t width)
{
    if (width == 0)
        return;
    // The right end a pixel at a time, so that every block below has a pixel after it.
    std::size_t tail = width % 16;
    if (tail == 0)
        tail = std::min<std::size_t>(width, 16);
    std::uint32_t remaining = 1;
    row[width - 1] = 1;
    for (std::size_t x = width - 1; x-- > width - tail;) {
        // All ones where the pixel's run goes on to its right neighbour; no branch on the classes,
        // which runs of a pixel or two (random alpha, dithered edges) would mispredict.
        const std::uint32_t same = 0u - std::uint32_t(classes[x] == classes[x + 1]);
        const std::uint32_t longer = remaining + (((remaining + 1) >> 8) ^ 1u); // at most 255
        remaining = ((longer - 1) & same) + 1;
        row[x] = std::uint8_t(remaining);
    }
#if ZEST_VECTOR_AVX2
    // Sixteen pixels a step, from the right: within a block each pixel counts its run to the
    // block's end by doubling (1, 2, 4, 8 neighbours), then the pixels whose run reaches past the
    // block add the count of the block's right neighbour. Saturating adds hold counts at 255.
    alignas(16) static constexpr std::uint8_t kFrom[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          255, 255, 255, 255, 255, 255, 255, 255,
                                                          255, 255, 255, 255, 255, 255, 255, 255};
    const __m128i one = _mm_set1_epi8(1);
    for (std::size_t b = width - tail; b >= 16;) {
        b -= 16;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(classes + b));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(classes + b + 1));
        const __m128i linked = _mm_cmpeq_epi8(here, next);
        __m128i count = one;
        __m128i through = linked;
        count = _mm_adds_epu8(count, _mm_and_si128(through, _mm_srli_si128(count, 1)));
        through = _mm_and_si128(through, _mm_srli_si128(through, 1));
        count = _mm_adds_epu8(count, _mm_and_si128(through, _mm_srli_si128(count, 2)));
        through = _mm_and_si128(through, _mm_srli_si128(through, 2));
        count = _mm_adds_epu8(count, _mm_and_si128(through, _mm_srli_si128(count, 4)));
        through = _mm_and_si128(through, _mm_srli_si128(through, 4));
        count = _mm_adds_epu8(count, _mm_and_si128(through, _mm_srli_si128(count, 8)));
        // The pixels from the last break on link to the block after.
        const unsigned breaks = ~unsigned(_mm_movemask_epi8(linked)) & 0xFFFFu;
        const int from = breaks == 0 ? 0 : 32 - __builtin_clz(breaks);
        const __m128i reaching = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFrom + 16 - from));
        count = _mm_adds_epu8(count, _mm_and_si128(reaching, _mm_set1_epi8(char(remaining))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + b), count);
        remaining = row[b];
    }
#else
    for (std::size_t x = width - tail; x-- > 0;) {
        const std::uint32_t same = 0u - std::uint32_t(classes[x] == classes[x + 1]);
        const std::uint32_t longer = remaining + (((remaining + 1) >> 8) ^ 1u);
        remaining = ((longer - 1) & same) + 1;
        row[x] = std::uint8_t(remaining);
    }
#endif
}

void ConvertWithRunMap(const std::uint32_t* source, std::uint32_t* out, std::uint8_t* map, std::size_t width,
                       std::size_t height, const Steps& steps)
{
    std::vector<std::uint8_t> classes(width);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t first = y * width;
        Convert(source + first, out + first, width, steps);
        AlphaClasses(out + first, classes.data(), width);
        RunLengths(classes.data(), map + first, width);
    }
}

} // namespace Zest::native_words
