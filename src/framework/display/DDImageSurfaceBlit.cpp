// Blits of memory images into the 16- or 32-bit surface of a display image: normal (four methods:
// straight from the pixels, surface to surface, copy of the native words, and the run walk),
// additive and multiplied. Every routine picks one specialised loop per call (pixel size, source
// kind, channel layout, colour class), so no inner loop tests a feature. The busiest loops (copies
// and packs of native words, the white run walk, the additive on 32 bits and on 565 and 555, and
// the run walk of a palettised source on 32 bits, such as a font's glyphs) go in vector steps,
// AVX2 where the processor has it; they give the same pixels as the word-by-word formulas.
#include "framework/display/DDImage.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "framework/display/DDInterface.h"
#include "framework/display/SurfaceBlitRuns.h"
#include "framework/display/VectorKernels.h"

namespace Zest {

namespace {

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;
using namespace surface_runs;

// ---- Packed arithmetic ------------------------------------------------------------------------

// Saturating adds of packed fields: the sum without the fields' top bits cannot carry into the
// next field, the top bits are added by xor, and every field that carried out is filled with ones.
// They give what the display's saturation tables give (entry i = min(i, max)) for these layouts.
constexpr uint32_t SaturatingAdd888(uint32_t a, uint32_t b) // alpha bytes 0
{
    const uint32_t sum = (a & 0x007F7F7Fu) + (b & 0x007F7F7Fu);
    const uint32_t wrapped = sum ^ ((a ^ b) & 0x00808080u);
    const uint32_t carry = ((a & b) | ((a | b) & ~wrapped)) & 0x00808080u;
    return wrapped | ((carry << 1) - (carry >> 7));
}

// The 16-bit forms also take vectors of 16-bit lanes, where every step is exact modulo 2^16 (by
// reference: see the vector steps below).
template <class T>
ZEST_VECTOR_KERNEL void SaturatingAdd565(T& result, const T& a, const T& b) // 16-bit values
{
    const T sum = (a & 0x7BEFu) + (b & 0x7BEFu);
    const T wrapped = sum ^ ((a ^ b) & 0x8410u);
    const T carry = ((a & b) | ((a | b) & ~wrapped)) & 0x8410u;
    result = (wrapped | ((carry << 1) - ((carry & 0x8010u) >> 4) - ((carry & 0x0400u) >> 5))) &
             0xFFFFu;
}

template <class T>
ZEST_VECTOR_KERNEL void SaturatingAdd555(T& result, const T& a, const T& b) // 15-bit values
{
    const T sum = (a & 0x3DEFu) + (b & 0x3DEFu);
    const T wrapped = sum ^ ((a ^ b) & 0x4210u);
    const T carry = ((a & b) | ((a | b) & ~wrapped)) & 0x4210u;
    result = (wrapped | ((carry << 1) - (carry >> 4))) & 0x7FFFu;
}

// The source channel that a surface mask holds: red, green, blue.
constexpr uint32_t SourceChannel(uint32_t s, int c) { return (s >> (16 - 8 * c)) & 0xFFu; }

// ---- Vector steps ------------------------------------------------------------------------------

// The vector loops are written once over the compiler's generic vectors for N words a step and
// built twice: N = 8 for processors with AVX2 (asked once per process), N = 4 for the x86-64
// baseline. Both compute the same integers as the word-by-word formulas, so the pixels do not
// depend on the machine. Vectors go by reference: 32-byte vectors passed by value would change
// the calling convention between the two builds.
using blit_rows::DrawRow;
using blit_rows::PickHalves;
using vector_kernels::HasAvx2;
using vector_kernels::Load;
using vector_kernels::Store;

template <int N>
struct Lanes {
    typedef uint32_t Words __attribute__((vector_size(4 * N)));
    typedef uint16_t Halves __attribute__((vector_size(4 * N)));
    typedef uint8_t Bytes __attribute__((vector_size(4 * N)));
};

// The steps below give every pixel its own result from its own source word: where the run walk
// would skip a pixel's run, the step leaves that pixel as it is, so a step may cover pixels of
// several runs. Vector works on N words in place, Word on one; Skips says which source words
// belong to skipped runs.

// Colour white over a 32-bit destination: alpha 0 leaves d; else n + each channel of d weighted
// by 256 - a, which is n itself for alpha 255 (every channel times 1, shifted out). The channels
// as 16-bit lanes: every product fits 16 bits, and the masks of the formula keep exactly the bits
// that the lanes keep.
struct WhiteOverStep {
    template <class Words>
    ZEST_VECTOR_KERNEL void Vector(Words& d, const Words& n) const
    {
        typedef uint16_t Halves __attribute__((vector_size(sizeof(Words))));
        const Words a = n >> 24;
        const Words w = 256 - a;
        const Halves weight = Halves(w | (w << 16));
        const Halves rb = (Halves(d & 0x00FF00FFu) * weight) >> 8;
        const Halves g = (Halves((d >> 8) & 0xFFu) * weight) >> 8;
        const Words blended = n + Words(rb) + (Words(g) << 8);
        const Words keep = Words(a == 0);
        d = (d & keep) | (blended & ~keep);
    }
    static uint32_t Word(uint32_t n, uint32_t d) { return Skips(n) ? d : Partial(n, d); }
    static bool Skips(uint32_t n) { return (n >> 24) == 0; }
    static blit_rows::CopyStep Opaque() { return {}; }
    static uint32_t Partial(uint32_t n, uint32_t d) { return RunsWhite32{}.Partial(n, d); }
};

// Colour white over a 565 or 555 destination (red at kRedShift, green kGreenBits wide), 2N pixels
// a step as 16-bit lanes: alpha 0 leaves d; else n's low half plus each field of d times
// w = (256 - a) >> 3, over 32, which is n itself for alpha 255 (w = 0). The packed formula of Runs
// gives the same field by field: its spread fields' products never meet (each field times w <= 32
// stays below 2^11), and the sum is taken modulo 2^16 as there.
template <class Runs, int kRedShift, int kGreenBits>
struct White16Step {
    template <class Halves, class Words>
    ZEST_VECTOR_KERNEL void Vector(Halves& d, const Words& low, const Words& high) const
    {
        Halves n, a;
        PickHalves<false>(n, low, high);
        PickHalves<true>(a, low, high);
        a >>= 8;
        const Halves w = (256 - a) >> 3;
        const Halves red = ((((d >> kRedShift) & 31) * w) >> 5) << kRedShift;
        const Halves green = ((((d >> 5) & ((1 << kGreenBits) - 1)) * w) >> 5) << 5;
        const Halves blue = ((d & 31) * w) >> 5;
        const Halves blended = (red | green | blue) + n;
        const Halves keep = Halves(a == 0);
        d = (d & keep) | (blended & ~keep);
    }
    static uint32_t Word(uint32_t n, uint32_t d) { return Skips(n) ? d : Runs{}.Partial(n, d); }
    static bool Skips(uint32_t n) { return (n >> 24) == 0; }
    static blit_rows::CopyStep Opaque() { return {}; }
};

// The 8-bit layout's white additive: black native colour leaves d; else saturating byte adds
// (d + min(n, 255 - d)), which give what the display's saturation tables give, and alpha 0.
struct AddBytesStep {
    template <class Words>
    ZEST_VECTOR_KERNEL void Vector(Words& d, const Words& n) const
    {
        typedef uint8_t Bytes __attribute__((vector_size(sizeof(Words))));
        const Bytes to = Bytes(d);
        const Bytes from = Bytes(n);
        const Bytes room = ~to;
        const Words sum = Words(to + (from < room ? from : room)) & 0x00FFFFFFu;
        const Words keep = Words((n & 0x00FFFFFFu) == 0);
        d = (d & keep) | (sum & ~keep);
    }
    static uint32_t Word(uint32_t n, uint32_t d) { return Skips(n) ? d : Add(n, d); }
    static bool Skips(uint32_t n) { return (n & 0x00FFFFFFu) == 0; }
    static uint32_t Add(uint32_t n, uint32_t d)
    {
        return SaturatingAdd888(d & 0x00FFFFFFu, n & 0x00FFFFFFu);
    }
};

// d where the source words low, then high, have black native colour (bits 0 to 23 clear), else
// result; n is their low halves.
template <class Halves, class Words>
ZEST_VECTOR_KERNEL void KeepBlack(Halves& d, const Halves& result, const Halves& n, const Words& low,
                                  const Words& high)
{
    Halves upper;
    PickHalves<true>(upper, low, high);
    // Bits 16 to 23 go to the top byte, the alpha out.
    const Halves keep = Halves((n | (upper << 8)) == 0);
    d = (d & keep) | (result & ~keep);
}

// The white additive of a 565 (k555 false) or 555 destination, 2N pixels a step as 16-bit lanes:
// the packed saturating add of the word form. Black native colour leaves d: adding black to a 565
// pixel gives it back, while the 555 add clears d's top bit, so there such pixels are kept.
template <bool k555>
struct AddWhite16Step {
    template <class Halves, class Words>
    ZEST_VECTOR_KERNEL void Vector(Halves& d, const Words& low, const Words& high) const
    {
        Halves n;
        PickHalves<false>(n, low, high);
        if constexpr (k555) {
            Halves sum;
            SaturatingAdd555<Halves>(sum, d & 0x7FFFu, n & 0x7FFFu);
            KeepBlack(d, sum, n, low, high);
        } else {
            SaturatingAdd565(d, Halves(d), n);
        }
    }
    static uint32_t Word(uint32_t n, uint32_t d) { return Skips(n) ? d : Add(n, d); }
    static bool Skips(uint32_t n) { return (n & 0x00FFFFFFu) == 0; }
    static uint32_t Add(uint32_t n, uint32_t d)
    {
        uint32_t sum = 0;
        if constexpr (k555)
            SaturatingAdd555(sum, d & 0x7FFFu, n & 0x7FFFu);
        else
            SaturatingAdd565(sum, d, n & 0xFFFFu);
        return sum;
    }
};

// The low halves of the 2N native words at s.
template <int N>
ZEST_VECTOR_KERNEL void PackStep(typename Lanes<N>::Halves& halves, const uint32_t* s)
{
    typedef typename Lanes<N>::Halves Halves;
    static_assert(N == 4 || N == 8);
    typename Lanes<N>::Words low, high;
    Load(low, s);
    Load(high, s + N);
    if constexpr (N == 4)
        halves = __builtin_shufflevector(Halves(low), Halves(high), 0, 2, 4, 6, 8, 10, 12, 14);
    else
        halves = __builtin_shufflevector(Halves(low), Halves(high), 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                         18, 20, 22, 24, 26, 28, 30);
}

// The low halves of count native words, 2N a step (count >= 2N: the last step overlaps).
template <int N>
ZEST_VECTOR_KERNEL void PackSteps(uint16_t* __restrict d, const uint32_t* __restrict s, int count)
{
    typename Lanes<N>::Halves halves;
    for (int i = 0; i + 2 * N < count; i += 2 * N) {
        PackStep<N>(halves, s + i);
        Store(d + i, halves);
    }
    PackStep<N>(halves, s + count - 2 * N);
    Store(d + count - 2 * N, halves);
}

template <int N>
ZEST_VECTOR_KERNEL void PackRow(uint16_t* __restrict d, const uint32_t* __restrict s, int count)
{
    if (count >= 2 * N) {
        PackSteps<N>(d, s, count);
    } else if (N > 4 && count >= 8) {
        PackSteps<4>(d, s, count);
    } else {
        for (int i = 0; i < count; ++i)
            d[i] = uint16_t(s[i]);
    }
}

// A pack into at least kStreamBytes goes past the processor's caches with streaming stores: it
// reads twice the bytes it writes, and its stores would push out the source's lines it still
// needs. (A straight copy gains nothing by them: the C library's copy is faster.)
constexpr std::size_t kStreamBytes = std::size_t(1) << 20;

#if ZEST_VECTOR_AVX2
// The low halves of count native words, 2N a step, with streaming stores of 16 bytes (the x86-64
// baseline) or 32 (AVX2), a cache line at a time; the ends, which share cache lines with other
// pixels, with plain stores. A macro, not a template: the AVX2 store can only be called from a
// function compiled for AVX2, and an always-inlined template is compiled for both builds.
#define ZEST_STREAM_PACK(d, s, count, N, Vector, store)                                         \
    do {                                                                                       \
        int i = std::min(count, int((64 - reinterpret_cast<std::uintptr_t>(d) % 64) % 64 / 2));  \
        PackRow<N>(d, s, i);                                                                   \
        for (; i + 32 <= count; i += 32) {                                                     \
            __builtin_prefetch(                                                                \
                reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(s + i) + 1024)); \
            for (int k = 0; k < 32; k += 2 * N) {                                              \
                typename Lanes<N>::Halves halves;                                              \
                PackStep<N>(halves, s + i + k);                                                \
                Vector v;                                                                      \
                std::memcpy(&v, &halves, sizeof v);                                            \
                store(reinterpret_cast<Vector*>(d + i + k), v);                                \
            }                                                                                  \
        }                                                                                      \
        PackRow<N>(d + i, s + i, count - i);                                                   \
    } while (false)

void StreamPack(uint16_t* d, const uint32_t* s, int count)
{
    ZEST_STREAM_PACK(d, s, count, 4, __m128i, _mm_stream_si128);
}

__attribute__((target("avx2"))) void StreamPackAvx2(uint16_t* d, const uint32_t* s, int count)
{
    ZEST_STREAM_PACK(d, s, count, 8, __m256i, _mm256_stream_si256);
}
#undef ZEST_STREAM_PACK

// Orders the streaming stores before whatever follows: once per blit, as it waits for them all.
void StreamFence()
{
    _mm_sfence();
}

#else
void StreamFence() {}

void StreamPack(uint16_t* d, const uint32_t* s, int count)
{
    for (int i = 0; i < count; ++i)
        d[i] = uint16_t(s[i]);
}
#endif

// ---- Where the pixels are ---------------------------------------------------------------------

// The part of the rectangle that lies inside both images: the callers clip, this only keeps a
// stray rectangle from reaching outside either array.
struct Area {
    int mSourceX = 0;
    int mSourceY = 0;
    int mDestX = 0;
    int mDestY = 0;
    int mWidth = 0;
    int mHeight = 0;
};

bool ClipArea(const Rect& sourceRect, int x, int y, int sourceWidth, int sourceHeight,
              int destWidth, int destHeight, Area& area)
{
    std::int64_t sx = sourceRect.mX, sy = sourceRect.mY, dx = x, dy = y;
    std::int64_t width = sourceRect.mWidth, height = sourceRect.mHeight;
    const auto cutLow = [](std::int64_t& a, std::int64_t& b, std::int64_t& size) {
        if (a < 0) { size += a; b -= a; a = 0; }
        if (b < 0) { size += b; a -= b; b = 0; }
    };
    cutLow(sx, dx, width);
    cutLow(sy, dy, height);
    width = std::min({width, sourceWidth - sx, destWidth - dx});
    height = std::min({height, sourceHeight - sy, destHeight - dy});
    if (width <= 0 || height <= 0)
        return false;
    area = {int(sx), int(sy), int(dx), int(dy), int(width), int(height)};
    return true;
}

// The locked destination.
struct Target : LockedPixels {
    template <class Pixel>
    Pixel* Row(int x, int y) const
    {
        return reinterpret_cast<Pixel*>(mPixels + std::ptrdiff_t(y) * mPitch) + x;
    }
};

// Source words taken straight from one word per pixel.
struct DirectSource {
    static constexpr bool kDirect = true;
    using Row = blit_rows::WordRow;
    const uint32_t* mWords;
    std::ptrdiff_t mStride;
    Row At(int x, int y) const { return {mWords + std::ptrdiff_t(y) * mStride + x}; }
};

// Source words looked up through the pixel's palette index.
struct PaletteSource {
    static constexpr bool kDirect = false;
    using Row = blit_rows::PaletteRow;
    const uint8_t* mIndices;
    const uint32_t* mTable;
    std::ptrdiff_t mStride;
    Row At(int x, int y) const { return {mIndices + std::ptrdiff_t(y) * mStride + x, mTable}; }
};

// One word per pixel, or a 256-word table with one index per pixel.
struct SourceStores : blit_rows::SourceRows {

    template <class Body>
    void Visit(Body&& body) const
    {
        if (mIndices != nullptr)
            body(PaletteSource{mIndices, mWords, mStride});
        else
            body(DirectSource{mWords, mStride});
    }
};

// The locked surface of a 16- or 32-bit image, and the part of the rectangle inside it.
bool ReadTarget(const DDImage& image, const MemoryImage& source, int x, int y,
                const Rect& sourceRect, Target& target, Area& area)
{
    int width = 0;
    int height = 0;
    return ReadLockedPixels(image, target, width, height) && ClipArea(sourceRect, x, y, source.mWidth, source.mHeight, width, height, area);
}

// ---- The row loops ----------------------------------------------------------------------------

// Rows of one word per pixel, which can be copied as they are.
template <class Row>
constexpr bool kWordRow = std::is_same_v<Row, DirectSource::Row>;

// Every pixel from its source word and the destination.
template <class Pixel, class Row, class Op>
void BlendRow(Pixel* __restrict d, const Row s, const int width, const Op op)
{
    for (int i = 0; i < width; ++i)
        d[i] = Pixel(op.Apply(s[i], d[i]));
}

template <class Pixel, class Source, class Op>
void BlendRows(const Target& target, const Area& area, const Source& source, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j)
        BlendRow<Pixel>(target.Row<Pixel>(area.mDestX, area.mDestY + j),
                        source.At(area.mSourceX, area.mSourceY + j), area.mWidth, op);
}

// The native words as they are; with kSkipTransparent the words of alpha 0 are left out.
template <int N, class Pixel, bool kSkipTransparent, class Row>
ZEST_VECTOR_KERNEL void CopyRow(Pixel* __restrict d, const Row s, const std::size_t width,
                                bool stream)
{
    if constexpr (!kSkipTransparent && sizeof(Pixel) == 4 && kWordRow<Row>) {
        std::memcpy(d, s.mAt, width * 4);
    } else if constexpr (!kSkipTransparent && kWordRow<Row>) {
        if (!stream)
            PackRow<N>(d, s.mAt, int(width));
#if ZEST_VECTOR_AVX2
        else if (N == 8)
            StreamPackAvx2(d, s.mAt, int(width));
#endif
        else
            StreamPack(d, s.mAt, int(width));
    } else {
        for (std::size_t i = 0; i < width; ++i) {
            const uint32_t n = s[i];
            if constexpr (kSkipTransparent)
                d[i] = (n >> 24) != 0 ? Pixel(n) : d[i];
            else
                d[i] = Pixel(n);
        }
    }
}

template <int N, class Pixel, bool kSkipTransparent, class Source>
ZEST_VECTOR_KERNEL void CopyRowsN(const Target& target, const Area& area, const Source& source)
{
    const bool stream = sizeof(Pixel) == 2 && !kSkipTransparent &&
                        std::size_t(area.mWidth) * std::size_t(area.mHeight) * sizeof(Pixel) >= kStreamBytes;
    if constexpr (!kSkipTransparent && Source::kDirect) {
        // Whole rows on both sides follow each other without gaps: one copy (a pack counts its
        // words in an int).
        const std::size_t words = std::size_t(area.mWidth) * std::size_t(area.mHeight);
        if (target.mPitch == std::ptrdiff_t(area.mWidth * sizeof(Pixel)) &&
            source.mStride == area.mWidth &&
            (sizeof(Pixel) == 4 || words <= std::size_t(std::numeric_limits<int>::max()))) {
            CopyRow<N, Pixel, false>(target.Row<Pixel>(area.mDestX, area.mDestY),
                                     source.At(area.mSourceX, area.mSourceY),
                                     words, stream);
            if (stream)
                StreamFence();
            return;
        }
    }
    for (int j = 0; j < area.mHeight; ++j)
        CopyRow<N, Pixel, kSkipTransparent>(target.Row<Pixel>(area.mDestX, area.mDestY + j),
                                            source.At(area.mSourceX, area.mSourceY + j),
                                            std::size_t(area.mWidth), stream);
    if (stream)
        StreamFence();
}

// Ops that give every pixel of a word row its own result in vector steps name the step; an op
// whose step needs its state hands it out by Step().
template <class Op>
constexpr bool kRowStep = requires { typename Op::RowStep; };

template <class Op>
ZEST_VECTOR_KERNEL typename Op::RowStep RowStepOf(const Op& op)
{
    if constexpr (requires { op.Step(); })
        return op.Step();
    else
        return {};
}

// One row of the run walk. Locals only: the stores into the surface cannot alias them, so nothing
// is reloaded between runs.
template <int N, class Pixel, bool kOpaqueRuns, class Row, class Op>
ZEST_VECTOR_KERNEL void AlphaRunsRow(Pixel* __restrict d, const Row s, const uint8_t* m,
                                     const int width, std::ptrdiff_t pitch, const Op op)
{
    if constexpr (kRowStep<Op> && kOpaqueRuns && kWordRow<Row>) {
        DrawRow<N>(d, s.mAt, m, width, pitch, RowStepOf(op));
    } else {
        for (int i = 0; i < width;) {
            const int end = i + RunLength(m[i], width - i);
            const uint32_t a = s[i] >> 24;
            if (a == 0) {
                // Nothing to draw.
            } else if (kOpaqueRuns && a == 255) {
                for (int k = i; k < end; ++k)
                    d[k] = Pixel(op.Full(s[k]));
            } else {
                for (int k = i; k < end; ++k)
                    d[k] = Pixel(op.Partial(s[k], d[k]));
            }
            i = end;
        }
    }
}

// Runs of like alpha class: transparent runs are skipped; opaque runs are drawn by Full without
// reading the destination when kOpaqueRuns holds, else blended like the partial runs. An op with
// a row step gives the same pixels in vector steps.
template <int N, class Pixel, bool kOpaqueRuns, class Source, class Op>
ZEST_VECTOR_KERNEL void AlphaRunsN(const Target& target, const Area& area, const Source& source,
                                   const uint8_t* map, std::ptrdiff_t mapStride, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j) {
        AlphaRunsRow<N, Pixel, kOpaqueRuns>(
            target.Row<Pixel>(area.mDestX, area.mDestY + j),
            source.At(area.mSourceX, area.mSourceY + j),
            map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX, area.mWidth,
            target.mPitch, op);
    }
}

// One row of runs of black and not black native colour: the black runs are skipped.
template <int N, class Pixel, class Row, class Op>
ZEST_VECTOR_KERNEL void ColourRunsRow(Pixel* __restrict d, const Row s, const uint8_t* m,
                                      const int width, std::ptrdiff_t pitch, const Op op)
{
    if constexpr (kRowStep<Op> && kWordRow<Row>) {
        DrawRow<N>(d, s.mAt, m, width, pitch, RowStepOf(op));
    } else {
        for (int i = 0; i < width;) {
            const int end = i + RunLength(m[i], width - i);
            if ((s[i] & 0x00FFFFFFu) != 0) {
                for (int k = i; k < end; ++k)
                    d[k] = Pixel(op.Apply(s[k], d[k]));
            }
            i = end;
        }
    }
}

template <int N, class Pixel, class Source, class Op>
ZEST_VECTOR_KERNEL void ColourRunsN(const Target& target, const Area& area, const Source& source,
                                    const uint8_t* map, std::ptrdiff_t mapStride, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j) {
        ColourRunsRow<N, Pixel>(target.Row<Pixel>(area.mDestX, area.mDestY + j),
                                source.At(area.mSourceX, area.mSourceY + j),
                                map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX,
                                area.mWidth, target.mPitch, op);
    }
}

// ---- The two builds of the vector loops ----

// Only the loops with vector steps are built for AVX2: word rows (not palette lookups) whose
// copies, packs or ops have vector forms.
template <class Source>
constexpr bool kWordSource = Source::kDirect;

#if ZEST_VECTOR_AVX2
template <class Pixel, bool kSkipTransparent, class Source>
ZEST_VECTOR_BUILD
__attribute__((target("avx2"))) void CopyRowsAvx2(const Target& target, const Area& area,
                                                  const Source& source)
{
    CopyRowsN<8, Pixel, kSkipTransparent>(target, area, source);
}

// 32-bit words whose transparent ones (alpha 0) are left out, eight at a time: the others replace
// the destination's as they are, as CopyRow's loop does one by one.
ZEST_VECTOR_BUILD
__attribute__((target("avx2"))) void SkipTransparentRowsAvx2(const Target& target, const Area& area,
                                                             const DirectSource& source)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int j = 0; j < area.mHeight; ++j) {
        uint32_t* __restrict d = target.Row<uint32_t>(area.mDestX, area.mDestY + j);
        const uint32_t* s = source.At(area.mSourceX, area.mSourceY + j).mAt;
        int i = 0;
        for (; i + 8 <= area.mWidth; i += 8) {
            const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            const __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(words, 24), zero);
            const int kept = _mm256_movemask_ps(_mm256_castsi256_ps(transparent));
            if (kept == 0xFF)
                continue;
            auto* to = reinterpret_cast<__m256i*>(d + i);
            if (kept == 0)
                _mm256_storeu_si256(to, words);
            else
                _mm256_storeu_si256(to, _mm256_blendv_epi8(words, _mm256_loadu_si256(to), transparent));
        }
        for (; i < area.mWidth; ++i)
            if ((s[i] >> 24) != 0)
                d[i] = s[i];
    }
}

template <class Pixel, bool kOpaqueRuns, class Source, class Op>
ZEST_VECTOR_BUILD
__attribute__((target("avx2"))) void AlphaRunsAvx2(const Target& target, const Area& area,
                                                   const Source& source, const uint8_t* map,
                                                   std::ptrdiff_t mapStride, const Op& op)
{
    AlphaRunsN<8, Pixel, kOpaqueRuns>(target, area, source, map, mapStride, op);
}

template <class Pixel, class Source, class Op>
ZEST_VECTOR_BUILD
__attribute__((target("avx2"))) void ColourRunsAvx2(const Target& target, const Area& area,
                                                    const Source& source, const uint8_t* map,
                                                    std::ptrdiff_t mapStride, const Op& op)
{
    ColourRunsN<8, Pixel>(target, area, source, map, mapStride, op);
}
#endif

template <class Pixel, bool kSkipTransparent, class Source>
void CopyRows(const Target& target, const Area& area, const Source& source)
{
#if ZEST_VECTOR_AVX2
    if constexpr (!kSkipTransparent && kWordSource<Source>) {
        if (HasAvx2())
            return CopyRowsAvx2<Pixel, kSkipTransparent>(target, area, source);
    } else if constexpr (sizeof(Pixel) == 4 && kWordSource<Source>) {
        if (HasAvx2())
            return SkipTransparentRowsAvx2(target, area, source);
    }
#endif
    CopyRowsN<4, Pixel, kSkipTransparent>(target, area, source);
}

template <class Pixel, bool kOpaqueRuns, class Source, class Op>
void AlphaRuns(const Target& target, const Area& area, const Source& source, const uint8_t* map,
               std::ptrdiff_t mapStride, const Op& op)
{
#if ZEST_VECTOR_AVX2
    if constexpr (kOpaqueRuns && kWordSource<Source> && kRowStep<Op>) {
        if (HasAvx2())
            return AlphaRunsAvx2<Pixel, kOpaqueRuns>(target, area, source, map, mapStride, op);
    }
#endif
    AlphaRunsN<4, Pixel, kOpaqueRuns>(target, area, source, map, mapStride, op);
}

template <class Pixel, class Source, class Op>
void ColourRuns(const Target& target, const Area& area, const Source& source, const uint8_t* map,
                std::ptrdiff_t mapStride, const Op& op)
{
#if ZEST_VECTOR_AVX2
    if constexpr (kWordSource<Source> && kRowStep<Op>) {
        if (HasAvx2())
            return ColourRunsAvx2<Pixel>(target, area, source, map, mapStride, op);
    }
#endif
    ColourRunsN<4, Pixel>(target, area, source, map, mapStride, op);
}

// ---- Method V: straight from the ARGB pixels, not premultiplied -------------------------------

struct Direct565 {
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t dd = Spread565(d);
        const uint32_t ss = ((s & 0xFC00u) << 11) + ((s >> 3) & 0x1Fu) + ((s >> 8) & 0xF800u);
        return Fold((dd + (((ss - dd) * ((s >> 24) >> 3)) >> 5)) & 0x07E0F81Fu);
    }
};

struct Direct555 {
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t dd = Spread555(d);
        const uint32_t ss = ((s >> 3) & 0x1Fu) + ((s >> 9) & 0x7C00u) + ((s & 0xF800u) << 10);
        return Fold((dd + (((ss - dd) * ((s >> 24) >> 3)) >> 5)) & 0x03E07C1Fu);
    }
};

// Other masks: the sizes differ only in where the source term is scaled, as their formulas say.
template <int kBits>
struct DirectMasks {
    uint32_t mMask[3];
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = s >> 24;
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mMask[c];
            const uint32_t source = kBits == 16 ? (SourceChannel(s, c) * sa * m) >> 8
                                                : m * ((SourceChannel(s, c) * sa) >> 8);
            result += ((((d & m) * (256 - sa)) + source + (m >> 1)) >> 8) & m;
        }
        return result;
    }
};
using DirectMasks16 = DirectMasks<16>;
using DirectMasks32 = DirectMasks<32>;

struct DirectOrdered32 {
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = s >> 24;
        const uint32_t rb = ((((RB(s) - RB(d)) * sa) >> 8) + RB(d)) & 0x00FF00FFu;
        const uint32_t g = ((((G(s) - G(d)) * sa) >> 8) + G(d)) & 0x0000FF00u;
        return rb | g;
    }
};

// ---- Method N: premultiplied native words over the destination --------------------------------

// White over 32 bits, 565 and 555 also has vector steps.
struct RunsWhite32Stepped : RunsWhite32 {
    using RowStep = WhiteOverStep;
};
struct RunsWhite565Stepped : RunsWhite565 {
    using RowStep = White16Step<RunsWhite565, 11, 6>;
};
struct RunsWhite555Stepped : RunsWhite555 {
    using RowStep = White16Step<RunsWhite555, 10, 5>;
};

template <class Pixel, class Op>
void DrawAlphaRuns(bool opaqueRuns, const Target& target, const Area& area,
                   const SourceStores& stores, const uint8_t* map, const Op& op)
{
    stores.Visit([&](const auto& source) {
        if (opaqueRuns)
            AlphaRuns<Pixel, true>(target, area, source, map, stores.mStride, op);
        else
            AlphaRuns<Pixel, false>(target, area, source, map, stores.mStride, op);
    });
}

// ---- Method N, palettised onto 32 bits: every pixel by its entry's bytes ----------------------

// Each pixel is drawn by its own entry, which also tells a skipped pixel (weight 256, term 0: the
// destination as it stands): the run map's runs hold pixels of one alpha class, as the entries do,
// so this draws what the run walk draws. The map is only looked at to jump over transparent runs.
constexpr std::uint64_t kSkipLanes = Lanes4(256, 256, 256, 256);

// A step is N pixels, as many as one vector register holds at 16 bits a byte: N = 4 for AVX2, 2 for
// the x86-64 baseline.
template <int N>
struct EntryLanes {
    typedef uint8_t Bytes __attribute__((vector_size(4 * N)));
    typedef uint16_t Halves __attribute__((vector_size(8 * N)));
    typedef std::uint64_t Quads __attribute__((vector_size(8 * N)));
};

// The weights and the terms of the entries of the N indices at s, each as one vector.
template <int N>
ZEST_VECTOR_KERNEL void GatherEntries(typename EntryLanes<N>::Quads& weight,
                                      typename EntryLanes<N>::Quads& term, const EntryBlends& blends,
                                      const uint8_t* s)
{
    static_assert(N == 2 || N == 4);
    typedef std::uint64_t Pair __attribute__((vector_size(16)));
    // One variable per entry, not an array: the compiler kept an array on the stack and read it
    // back, a store and a load per entry.
    Pair e0, e1;
    Load(e0, blends.mEntry[s[0]]);
    Load(e1, blends.mEntry[s[1]]);
    if constexpr (N == 2) {
        weight = __builtin_shufflevector(e0, e1, 0, 2);
        term = __builtin_shufflevector(e0, e1, 1, 3);
    } else {
        Pair e2, e3;
        Load(e2, blends.mEntry[s[2]]);
        Load(e3, blends.mEntry[s[3]]);
        // Within each 16-byte half, as the processor's unpacking works.
        const typename EntryLanes<N>::Quads low = __builtin_shufflevector(e0, e2, 0, 1, 2, 3);
        const typename EntryLanes<N>::Quads high = __builtin_shufflevector(e1, e3, 0, 1, 2, 3);
        weight = __builtin_shufflevector(low, high, 0, 4, 2, 6);
        term = __builtin_shufflevector(low, high, 1, 5, 3, 7);
    }
}

#if ZEST_VECTOR_AVX2
// The low bytes of sixteen 16-bit lanes that are each at most 255, for the AVX2 build: the
// processor's saturating narrowing, which then changes nothing, takes two instructions where the
// compiler's generic narrowing of this size takes several.
ZEST_VECTOR_AVX2_STEP void NarrowAvx2(EntryLanes<4>::Bytes& bytes,
                                      const EntryLanes<4>::Halves& lanes)
{
    const __m256i wide = __m256i(lanes);
    bytes = EntryLanes<4>::Bytes(
        _mm_packus_epi16(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1)));
}
#endif

// The N pixels at d drawn by the entries of the indices at s, from the destination as it stands.
// (The AVX2 form is only ever inlined into the AVX2 build: the warning about how a 32-byte vector
// would be passed without AVX does not concern it.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <int N>
ZEST_VECTOR_KERNEL void BlendStep(typename EntryLanes<N>::Bytes& result,
                                  const typename EntryLanes<N>::Bytes& bytes, const uint8_t* s,
                                  const EntryBlends& blends)
{
    using L = EntryLanes<N>;
    typename L::Quads weight, term;
    GatherEntries<N>(weight, term, blends, s);
#if ZEST_VECTOR_AVX2
    if constexpr (N == 4) {
        // Built for AVX2 only. The compiler's generic widening of this size takes several
        // instructions; interleaving with zeros takes one.
        const typename L::Bytes zero{};
        const typename L::Halves lanes = typename L::Halves(
            __builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7,
                                    23, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                    31));
        NarrowAvx2(result, (lanes * typename L::Halves(weight) + typename L::Halves(term)) >> 8);
        return;
    }
#endif
    const typename L::Halves lanes = __builtin_convertvector(bytes, typename L::Halves);
    result = __builtin_convertvector(
        (lanes * typename L::Halves(weight) + typename L::Halves(term)) >> 8, typename L::Bytes);
}
#pragma GCC diagnostic pop

template <int N>
ZEST_VECTOR_KERNEL void EntryStep(typename EntryLanes<N>::Bytes& result, const uint32_t* d,
                                  const uint8_t* s, const EntryBlends& blends)
{
    typename EntryLanes<N>::Bytes bytes;
    Load(bytes, d);
    BlendStep<N>(result, bytes, s, blends);
}

#if ZEST_VECTOR_AVX2
// 1 to 3 pixels in one step of four, for the AVX2 build: the lanes past count are neither read
// nor written, and their indices repeat the last pixel's (nothing is read past the row).
ZEST_VECTOR_AVX2_STEP void EntryStepMasked(uint32_t* d, const uint8_t* s, int count,
                                           const EntryBlends& blends)
{
    typedef int Ints4 __attribute__((vector_size(16)));
    const uint8_t indices[4] = {s[0], s[std::min(1, count - 1)], s[std::min(2, count - 1)],
                                s[count - 1]};
    const __m128i mask = __m128i(Ints4{0, 1, 2, 3} < count);
    const __m128i words = _mm_maskload_epi32(reinterpret_cast<const int*>(d), mask);
    typename EntryLanes<4>::Bytes result;
    BlendStep<4>(result, typename EntryLanes<4>::Bytes(words), indices, blends);
    _mm_maskstore_epi32(reinterpret_cast<int*>(d), mask, __m128i(result));
}
#endif

// count >= 1 pixels, N a step, halving N below N pixels; the last N are worked out first and
// stored last, as in RunSteps.
template <int N>
ZEST_VECTOR_KERNEL void EntrySteps(uint32_t* __restrict d, const uint8_t* s, int count,
                                   const EntryBlends& blends)
{
    if constexpr (N == 1) {
        d[0] = BlendBytes(blends.mEntry[s[0]][0], blends.mEntry[s[0]][1], d[0]);
    } else {
        if (count < N) {
#if ZEST_VECTOR_AVX2
            if constexpr (N == 4)
                return EntryStepMasked(d, s, count, blends);
#endif
            return EntrySteps<N / 2>(d, s, count, blends);
        }
        typename EntryLanes<N>::Bytes last, to;
        EntryStep<N>(last, d + count - N, s + count - N, blends);
        for (int i = 0; i + N < count; i += N) {
            EntryStep<N>(to, d + i, s + i, blends);
            Store(d + i, to);
        }
        Store(d + count - N, last);
    }
}

// A row in stretches of steps; in a longer row a transparent run where a stretch would start is
// jumped over (the blank rows and margins of a large picture cost next to nothing).
template <int N>
ZEST_VECTOR_KERNEL void EntryRow(uint32_t* __restrict d, const uint8_t* s, const uint8_t* m,
                                 int width, const EntryBlends& blends)
{
    constexpr int kStretch = 32 * N;
    // A short row (a glyph's) is blended whole: a transparent pixel's entry leaves the destination
    // as it is, and the steps cost less than the branches that would find where to jump.
    if (width <= 8 * N) {
        EntrySteps<N>(d, s, width, blends);
        return;
    }
    for (int i = 0; i < width;) {
        if (blends.mEntry[s[i]][0] == kSkipLanes) {
            i += RunLength(m[i], width - i);
            continue;
        }
        const int count = std::min(kStretch, width - i);
        EntrySteps<N>(d + i, s + i, count, blends);
        i += count;
    }
}

template <int N>
ZEST_VECTOR_KERNEL void EntryRowsN(const Target& target, const Area& area, const PaletteSource& source,
                                   const uint8_t* map, const EntryBlends& blends)
{
    const std::ptrdiff_t first = std::ptrdiff_t(area.mSourceY) * source.mStride + area.mSourceX;
    const uint8_t* s = source.mIndices + first;
    const uint8_t* m = map + first;
    uint8_t* d = reinterpret_cast<uint8_t*>(target.Row<uint32_t>(area.mDestX, area.mDestY));
    // Each row of a small source (a glyph) lies on its own page of the surface, where the
    // processor's prefetching does not look; a short row is done long before a miss on it would be
    // served. So all the rows are asked for first, and their misses overlap; so is the next cache
    // line to the right of each, where the next glyph of a line of text goes.
    if (area.mHeight <= 64 && area.mWidth <= 64) {
        const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(d);
        const std::uintptr_t lastByte = std::uintptr_t(area.mWidth) * 4 - 1;
        for (int j = 0; j < area.mHeight; ++j) {
            const std::uintptr_t row = top + std::uintptr_t(std::ptrdiff_t(j) * target.mPitch);
            __builtin_prefetch(reinterpret_cast<const void*>(row), 1);
            __builtin_prefetch(reinterpret_cast<const void*>(row + lastByte), 1);
            __builtin_prefetch(reinterpret_cast<const void*>(row + lastByte + 64), 1);
            __builtin_prefetch(s + std::ptrdiff_t(j) * source.mStride);
            __builtin_prefetch(m + std::ptrdiff_t(j) * source.mStride);
        }
    }
    for (int j = 0; j < area.mHeight; ++j) {
        EntryRow<N>(reinterpret_cast<uint32_t*>(d), s, m, area.mWidth, blends);
        s += source.mStride;
        m += source.mStride;
        d += target.mPitch;
    }
}

#if ZEST_VECTOR_AVX2
ZEST_VECTOR_BUILD
__attribute__((target("avx2"))) void EntryRowsAvx2(const Target& target, const Area& area,
                                                   const PaletteSource& source, const uint8_t* map,
                                                   const EntryBlends& blends)
{
    EntryRowsN<4>(target, area, source, map, blends);
}
#endif

ZEST_VECTOR_BUILD
void EntryRows(const Target& target, const Area& area, const PaletteSource& source, const uint8_t* map,
               const EntryBlends& blends)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx2())
        return EntryRowsAvx2(target, area, source, map, blends);
#endif
    EntryRowsN<2>(target, area, source, map, blends);
}

// Draws a palettised source onto 32 bits by its entries; false when the colour, layout or palette
// leaves it to the run walk.
bool DrawByEntries(const Target& target, const Area& area, const SourceStores& stores,
                   const uint8_t* map, const Color& color)
{
    if (target.mBitCount != 32 || stores.mIndices == nullptr)
        return false;
    if (!(color == Color::White)) {
        // Colours that are not grey hold for the 8-bit fields only.
        const uint32_t ca = ColourChannel(color.mAlpha);
        const bool grey = ColourChannel(color.mRed) * ca / 255 == ColourChannel(color.mGreen) * ca / 255 &&
                          ColourChannel(color.mGreen) * ca / 255 == ColourChannel(color.mBlue) * ca / 255;
        if (!grey && (target.mMask[0] != 0x00FF0000u || target.mMask[1] != 0x0000FF00u ||
                      target.mMask[2] != 0x000000FFu))
            return false;
    }
    const EntryBlends* blends = ThreadEntryBlends().Find(stores.mWords, stores.mWordsSerial, color);
    if (blends == nullptr)
        return false;
    EntryRows(target, area, PaletteSource{stores.mIndices, stores.mWords, stores.mStride}, map, *blends);
    return true;
}

// ---- Additive and multiplied: per channel, from the display's shifts and widths ---------------

struct Channels {
    uint32_t mMask[3];
    int mShift[3];
    int mWidth[3];
};

// A fixed layout, for which the compiler folds every mask and shift.
struct Layout888 {
    using Pixel = uint32_t;
    static constexpr uint32_t kMask[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    static constexpr int kShift[3] = {16, 8, 0};
    static constexpr int kWidth[3] = {8, 8, 8};
};
struct Layout565 {
    using Pixel = uint16_t;
    static constexpr uint32_t kMask[3] = {0xF800u, 0x07E0u, 0x001Fu};
    static constexpr int kShift[3] = {11, 5, 0};
    static constexpr int kWidth[3] = {5, 6, 5};
};
struct Layout555 {
    using Pixel = uint16_t;
    static constexpr uint32_t kMask[3] = {0x7C00u, 0x03E0u, 0x001Fu};
    static constexpr int kShift[3] = {10, 5, 0};
    static constexpr int kWidth[3] = {5, 5, 5};
};

template <class Layout>
bool IsLayout(const Channels& channels)
{
    for (int c = 0; c < 3; ++c) {
        if (channels.mMask[c] != Layout::kMask[c] || channels.mShift[c] != Layout::kShift[c] ||
            channels.mWidth[c] != Layout::kWidth[c])
            return false;
    }
    return true;
}

struct AddWhite888 {
    using RowStep = AddBytesStep;
    uint32_t Apply(uint32_t n, uint32_t d) const { return AddBytesStep::Add(n, d); }
};
struct AddWhite565 {
    using RowStep = AddWhite16Step<false>;
    uint32_t Apply(uint32_t n, uint32_t d) const { return RowStep::Add(n, d); }
};
struct AddWhite555 {
    using RowStep = AddWhite16Step<true>;
    uint32_t Apply(uint32_t n, uint32_t d) const { return RowStep::Add(n, d); }
};

template <class Layout>
struct AddColourFixed {
    uint16_t mFactor16[3];
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            constexpr uint32_t kMax[3] = {Layout::kMask[0] >> Layout::kShift[0],
                                          Layout::kMask[1] >> Layout::kShift[1],
                                          Layout::kMask[2] >> Layout::kShift[2]};
            // Fields and factors are at most 8 bits: 16-bit products, 16-bit vector lanes.
            const uint16_t field = uint16_t((n & Layout::kMask[c]) >> Layout::kShift[c]);
            const uint32_t sum = ((d & Layout::kMask[c]) >> Layout::kShift[c]) +
                                 (uint16_t(field * mFactor16[c]) >> 8);
            result |= std::min(sum, kMax[c]) << Layout::kShift[c];
        }
        return result;
    }
};

// The colour's additive on a 565 or 555 destination, 2N pixels a step as 16-bit lanes: the fields,
// products and sums of the word form, which all fit them. Black native colour leaves d as in
// white's step.
template <class Layout>
struct AddColour16Step {
    AddColourFixed<Layout> mOp;

    template <class Halves, class Words>
    ZEST_VECTOR_KERNEL void Vector(Halves& d, const Words& low, const Words& high) const
    {
        Halves n;
        PickHalves<false>(n, low, high);
        Halves red, green, blue;
        Field<0>(red, d, n);
        Field<1>(green, d, n);
        Field<2>(blue, d, n);
        const Halves result = red | green | blue;
        if constexpr (Layout::kMask[0] == 0xF800u)
            d = result; // every bit is a field's: black adds nothing
        else
            KeepBlack(d, result, n, low, high);
    }
    // Field c of the result, in place.
    template <int c, class Halves>
    ZEST_VECTOR_KERNEL void Field(Halves& field, const Halves& d, const Halves& n) const
    {
        constexpr uint16_t kMax = uint16_t(Layout::kMask[c] >> Layout::kShift[c]);
        const Halves sum = ((d & Layout::kMask[c]) >> Layout::kShift[c]) +
                           (((n & Layout::kMask[c]) >> Layout::kShift[c]) * mOp.mFactor16[c] >> 8);
        const Halves over = Halves(sum > kMax);
        field = ((sum & ~over) | (over & kMax)) << Layout::kShift[c];
    }
    uint32_t Word(uint32_t n, uint32_t d) const { return Skips(n) ? d : mOp.Apply(n, d); }
    static bool Skips(uint32_t n) { return (n & 0x00FFFFFFu) == 0; }
};

// On 16 bits the colour's additive also goes in vector steps.
template <class Layout>
struct AddColourFixedStepped : AddColourFixed<Layout> {
    using RowStep = AddColour16Step<Layout>;
    RowStep Step() const { return {*this}; }
};

template <class Layout>
struct MultiplyFixed {
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            // Fields of at most 8 bits: the product fits 16 bits.
            const uint16_t product =
                uint16_t(uint16_t((d & Layout::kMask[c]) >> Layout::kShift[c]) *
                         uint16_t((n & Layout::kMask[c]) >> Layout::kShift[c]));
            result |= uint32_t(product >> Layout::kWidth[c]) << Layout::kShift[c];
        }
        return result;
    }
};

struct MultiplyMasks {
    Channels mChannels;
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            const int shift = mChannels.mShift[c];
            result |= ((((d & m) >> shift) * ((n & m) >> shift)) >> mChannels.mWidth[c]) << shift;
        }
        return result;
    }
};

template <class Pixel, class Op>
void DrawColourRuns(const Target& target, const Area& area, const SourceStores& stores,
                    const uint8_t* map, const Op& op)
{
    stores.Visit([&](const auto& source) {
        ColourRuns<Pixel>(target, area, source, map, stores.mStride, op);
    });
}

// The surface's masks with the display's shifts and widths; false when a shift or width could not
// be used as a shift amount.
bool ReadChannels(const Target& target, const NativeDisplay& display, Channels& channels)
{
    const std::int32_t shifts[3] = {display.mRShift, display.mGShift, display.mBShift};
    const std::int32_t widths[3] = {display.mRWidth, display.mGWidth, display.mBWidth};
    for (int c = 0; c < 3; ++c) {
        if (shifts[c] < 0 || shifts[c] > 31 || widths[c] < 0 || widths[c] > 31)
            return false;
        channels.mMask[c] = target.mMask[c];
        channels.mShift[c] = shifts[c];
        channels.mWidth[c] = widths[c];
    }
    return true;
}

// The sums of the table path stay below 2 * (mask >> shift) + 1: the tables must reach that far.
bool TablesCover(const DDInterface& display, const Channels& channels)
{
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t field = channels.mMask[c] >> channels.mShift[c];
        if (display.ChannelSaturationTables[c].size() < 2 * field + 1)
            return false;
    }
    return true;
}

// What methods K and N start from: the surface made and locked, the part of the rectangle inside
// it, and the source's native words. The lock goes with the frame.
struct NativeFrame {
    DDImage& mImage;
    SurfaceLocks mLocks;
    Target mTarget;
    Area mArea;
    SourceStores mStores;

    explicit NativeFrame(DDImage& image) : mImage(image), mLocks(image) {}

    // False when nothing is to be drawn.
    bool Open(MemoryImage& source, int x, int y, const Rect& sourceRect)
    {
        mImage.GetSurface();
        return mLocks.Lock() && ReadTarget(mImage, source, x, y, sourceRect, mTarget, mArea) &&
               ReadNativeRows(source, mImage.mDisplay, mStores);
    }
};

// What the additive and the multiplied blit share: the source's native words and colour-run map,
// and the destination locked twice (nested), with its channels. The locks go with the frame.
struct ColourRunsFrame {
    DDImage& mImage;
    SurfaceLocks mLocks;
    SourceStores mStores;
    Target mTarget;
    Area mArea;
    Channels mChannels{};
    const uint8_t* mMap = nullptr;

    explicit ColourRunsFrame(DDImage& image) : mImage(image), mLocks(image) {}

    // False when nothing is to be drawn.
    bool Open(Image* source, int x, int y, const Rect& sourceRect)
    {
        if (source == nullptr)
            return false;
        source->mUsedAsSource = true;
        if (mImage.mSkipSoftware)
            return false;
        auto* memorySource = dynamic_cast<MemoryImage*>(source);
        if (memorySource == nullptr || mImage.mDisplay == nullptr || !mLocks.Lock() ||
            !ReadNativeRows(*memorySource, mImage.mDisplay, mStores))
            return false;
        memorySource->AnalyseBits();
        if (!mLocks.Lock() ||
            !ReadTarget(mImage, *memorySource, x, y, sourceRect, mTarget, mArea) ||
            !ReadChannels(mTarget, *mImage.mDisplay, mChannels))
            return false;
        mMap = memorySource->GetRunLengthAdditive(mImage.mDisplay);
        return mMap != nullptr;
    }

    // The surface has the fixed layout, pixel size included.
    template <class Layout>
    bool Is() const
    {
        return mTarget.mBitCount == int(8 * sizeof(typename Layout::Pixel)) &&
               IsLayout<Layout>(mChannels);
    }

    template <class Pixel, class Op>
    void DrawAs(const Op& op) const
    {
        DrawColourRuns<Pixel>(mTarget, mArea, mStores, mMap, op);
    }

    template <class Op>
    void Draw(const Op& op) const
    {
        if (mTarget.mBitCount == 16)
            DrawAs<uint16_t>(op);
        else
            DrawAs<uint32_t>(op);
    }
};

} // namespace

// ---- The routines -----------------------------------------------------------------------------

// The three blits start on cache lines (ZEST_VECTOR_BUILD): their baseline loops are inlined into
// them, and where the linker puts them would otherwise change their speed.

platform::Surface* DDImage::GetSurface()
{
    if (mSurface == nullptr)
        EnsureSurface();
    return mSurface.get();
}

void DDImage::CopySurfaceFrom(const DDImage& source, const platform::SurfaceRect& to,
                              const platform::SurfaceRect& from)
{
    // Without a surface of its own nothing can be drawn.
    platform::Surface* surface = GetSurface();
    if (surface == nullptr)
        return;
    if (mLockCount > 0)
        surface->Unlock();
    const std::uint32_t flags =
        platform::kBltWait | (source.mHasTrans ? platform::kBltKeySrc : 0u);
    // The copy takes no lock of ours, yet the surface now holds the newer picture: it counts as a
    // draw, so the routing drops the memory stores after it.
    if (surface->Blt(&to, source.mSurface.get(), &from, flags) == platform::kResultOk)
        ++mRoutineLocks;
    // A caller's lock is taken again; when that fails there is nothing more to do here.
    if (mLockCount > 0)
        surface->Lock(mLockDesc);
}

ZEST_VECTOR_BUILD
void DDImage::SurfaceBlitNormal(Image* source, int x, int y, const Rect& sourceRect,
                                const Color& color)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    // The two usual kinds (a font's glyphs, most pictures) are told by their type's name without
    // the casts' search; one name string per type, so equal pointers mean the same type.
    const char* const typeName = typeid(*source).name();
    MemoryImage* memorySource = nullptr;
    DDImage* displaySource = nullptr;
    if (typeName == typeid(DDImage).name()) {
        displaySource = static_cast<DDImage*>(source);
        memorySource = displaySource;
    } else if (typeName == typeid(MemoryImage).name()) {
        memorySource = static_cast<MemoryImage*>(source);
    } else {
        memorySource = dynamic_cast<MemoryImage*>(source);
        displaySource = dynamic_cast<DDImage*>(source);
    }
    if (memorySource == nullptr)
        return;
    memorySource->AnalyseBits();

    const bool sourceHasSurface = displaySource != nullptr && displaySource->mSurface != nullptr;
    const bool white = color == Color::White;

    if (memorySource->mVolatile && !sourceHasSurface && !mSkipSoftware && white) {
        // Method V: straight from the pixels, without building the native copy.
        GetSurface();
        SurfaceLocks locks(*this);
        Target target;
        Area area;
        if (!locks.Lock() || !ReadTarget(*this, *memorySource, x, y, sourceRect, target, area))
            return;
        SourceStores stores;
        stores.mStride = memorySource->mWidth;
        if (memorySource->mPalette != nullptr && memorySource->mPaletteIndices != nullptr) {
            stores.mWords = memorySource->mPalette.get();
            stores.mIndices = memorySource->mPaletteIndices.get();
        } else {
            stores.mWords = memorySource->GetBits();
            if (stores.mWords == nullptr)
                return;
        }
        const uint32_t green = target.mMask[1];
        stores.Visit([&](const auto& rows) {
            if (target.mBitCount == 16) {
                if (gRGBPixelOrder && green == 0x07E0u)
                    BlendRows<uint16_t>(target, area, rows, Direct565{});
                else if (gRGBPixelOrder && green == 0x03E0u)
                    BlendRows<uint16_t>(target, area, rows, Direct555{});
                else
                    BlendRows<uint16_t>(target, area, rows,
                                        DirectMasks16{{target.mMask[0], target.mMask[1],
                                                       target.mMask[2]}});
            } else if (gRGBPixelOrder) {
                BlendRows<uint32_t>(target, area, rows, DirectOrdered32{});
            } else {
                BlendRows<uint32_t>(
                    target, area, rows,
                    DirectMasks32{{target.mMask[0], target.mMask[1], target.mMask[2]}});
            }
        });
        return;
    }

    if (!memorySource->mHasAlpha && white && sourceHasSurface &&
        !(!mVideoMemory && displaySource->mVideoMemory)) {
        // Method B: the surfaces copy themselves.
        const platform::SurfaceRect destRect{x, y, x + sourceRect.mWidth, y + sourceRect.mHeight};
        const platform::SurfaceRect fromRect{sourceRect.mX, sourceRect.mY,
                                             sourceRect.mX + sourceRect.mWidth,
                                             sourceRect.mY + sourceRect.mHeight};
        CopySurfaceFrom(*displaySource, destRect, fromRect);
        return;
    }

    if (mSkipSoftware)
        return;

    if (!memorySource->mHasAlpha && white) {
        // Method K: the native words as they are; of a picture whose every pixel is transparent
        // (a shade of alpha 0), none.
        if (memorySource->mHasTrans && memorySource->mNothingVisible && !memorySource->mForced)
            return;
        NativeFrame frame(*this);
        if (!frame.Open(*memorySource, x, y, sourceRect))
            return;
        const Target& target = frame.mTarget;
        const Area& area = frame.mArea;
        const bool skipTransparent = memorySource->mHasTrans;
        frame.mStores.Visit([&](const auto& rows) {
            if (target.mBitCount == 16) {
                if (skipTransparent)
                    CopyRows<uint16_t, true>(target, area, rows);
                else
                    CopyRows<uint16_t, false>(target, area, rows);
            } else {
                if (skipTransparent)
                    CopyRows<uint32_t, true>(target, area, rows);
                else
                    CopyRows<uint32_t, false>(target, area, rows);
            }
        });
        return;
    }

    // Method N: the run walk over the alpha classes.
    NativeFrame frame(*this);
    if (!frame.Open(*memorySource, x, y, sourceRect))
        return;
    const Target& target = frame.mTarget;
    const Area& area = frame.mArea;
    const SourceStores& stores = frame.mStores;
    const uint8_t* map = memorySource->GetRunLengthAlpha();
    if (map == nullptr || DrawByEntries(target, area, stores, map, color))
        return;
    DrawAlphaRunsFor<RunsWhite32Stepped, RunsWhite565Stepped, RunsWhite555Stepped>(
        color, target.mBitCount, target.mMask,
        [&]<class Pixel>(std::type_identity<Pixel>, bool opaqueRuns, const auto& op) {
            DrawAlphaRuns<Pixel>(opaqueRuns, target, area, stores, map, op);
        });
}

ZEST_VECTOR_BUILD
void DDImage::SurfaceBlitAdditive(Image* source, int x, int y, const Rect& sourceRect,
                                  const Color& color)
{
    ColourRunsFrame frame(*this);
    if (!frame.Open(source, x, y, sourceRect))
        return;
    const Channels& channels = frame.mChannels;

    const bool white = color == Color::White;
    const uint32_t ca = ColourChannel(color.mAlpha);
    const uint32_t factor[3] = {ColourChannel(color.mRed) * ca / 255,
                                ColourChannel(color.mGreen) * ca / 255,
                                ColourChannel(color.mBlue) * ca / 255};
    const uint16_t factor16[3] = {uint16_t(factor[0]), uint16_t(factor[1]), uint16_t(factor[2])};
    const auto fixed = [&]<class Layout>(Layout, const auto& whiteOp) {
        if (white)
            frame.DrawAs<typename Layout::Pixel>(whiteOp);
        else if constexpr (sizeof(typename Layout::Pixel) == 2)
            frame.DrawAs<typename Layout::Pixel>(
                AddColourFixedStepped<Layout>{{{factor16[0], factor16[1], factor16[2]}}});
        else
            frame.DrawAs<typename Layout::Pixel>(
                AddColourFixed<Layout>{{factor16[0], factor16[1], factor16[2]}});
    };
    if (frame.Is<Layout888>()) {
        fixed(Layout888{}, AddWhite888{});
    } else if (frame.Is<Layout565>()) {
        fixed(Layout565{}, AddWhite565{});
    } else if (frame.Is<Layout555>()) {
        fixed(Layout555{}, AddWhite555{});
    } else {
        // A surface whose fields reach past the display's tables is not drawn.
        if (!TablesCover(*mDisplay, channels))
            return;
        const ChannelTables tables{
            {channels.mMask[0], channels.mMask[1], channels.mMask[2]},
            {channels.mShift[0], channels.mShift[1], channels.mShift[2]},
            {mDisplay->ChannelSaturationTables[0].data(), mDisplay->ChannelSaturationTables[1].data(),
             mDisplay->ChannelSaturationTables[2].data()}};
        if (white)
            frame.Draw(AddTables<true>{tables, {}});
        else
            frame.Draw(AddTables<false>{tables, {factor[0], factor[1], factor[2]}});
    }
}

ZEST_VECTOR_BUILD
void DDImage::SurfaceBlitMultiply(Image* source, int x, int y, const Rect& sourceRect,
                                  const Color& /*color: a multiplied blit is not modulated*/)
{
    ColourRunsFrame frame(*this);
    if (!frame.Open(source, x, y, sourceRect))
        return;
    const Channels& channels = frame.mChannels;

    if (frame.Is<Layout888>())
        frame.DrawAs<uint32_t>(MultiplyFixed<Layout888>{});
    else if (frame.Is<Layout565>())
        frame.DrawAs<uint16_t>(MultiplyFixed<Layout565>{});
    else if (frame.Is<Layout555>())
        frame.DrawAs<uint16_t>(MultiplyFixed<Layout555>{});
    else
        frame.Draw(MultiplyMasks{channels});
}

} // namespace Zest
