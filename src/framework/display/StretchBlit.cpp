// Stretched blits: a source rectangle scaled onto a destination rectangle, by nearest pixel or
// filtered, into the ARGB pixels of a memory image or into the surface of a display image.
//
// Every position is worked out once per call (column tables, row steps), so the per-pixel loops
// only fetch, blend and store. The filtered stretch is separable and streams: a horizontal pass
// makes one row of accumulators per source row, the vertical pass folds those rows into the few
// destination rows they touch, and a destination row is blended as soon as no later source row
// can reach it. That gives the pixels of resampling into whole-picture buffers, in a few rows of
// memory. With AVX2, ARGB sources take the same sums in the other order (rows, then columns),
// one destination row at a time.
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/VectorKernels.h"

namespace Zest {

namespace {

using std::int16_t;
using std::int32_t;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

// ---- Numbers ----------------------------------------------------------------------------------

// Truncation toward zero of a double held to lo..hi first: a position far outside (or not a
// number at all) would make the conversion undefined. In range it is the plain conversion.
int TruncClamped(double value, int lo, int hi)
{
    if (!(value > double(lo)))
        return lo;
    if (!(value < double(hi)))
        return hi;
    return int(value);
}

int TruncToInt(double value)
{
    return TruncClamped(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

int FloorToInt(double value)
{
    return TruncToInt(std::floor(value));
}

int CeilToInt(double value)
{
    return TruncToInt(std::ceil(value));
}

// The source rectangle lies inside the source image (an empty one anywhere inside counts).
bool InsideImage(const Image& image, const Rect& rect)
{
    return rect.mX >= 0 && rect.mY >= 0 && rect.mWidth >= 0 && rect.mHeight >= 0 &&
           std::int64_t(rect.mX) + rect.mWidth <= image.mWidth &&
           std::int64_t(rect.mY) + rect.mHeight <= image.mHeight;
}

bool InsideSize(const Rect& rect, int width, int height)
{
    return rect.mX >= 0 && rect.mY >= 0 && rect.mWidth > 0 && rect.mHeight > 0 &&
           std::int64_t(rect.mX) + rect.mWidth <= width &&
           std::int64_t(rect.mY) + rect.mHeight <= height;
}

// The clip held to the image: the drawing context clips to the image already, and a clip
// reaching past it would otherwise place pixels outside the destination.
Rect ClipToImage(const Image& image, const Rect& clip)
{
    return clip.Intersection(Rect(0, 0, image.mWidth, image.mHeight));
}

bool StretchRects(const Rect& src, const Rect& clip, const Rect& dest, RectD& sd, Rect& dc,
                  bool mirrored)
{
    dc = dest.Intersection(clip);
    if (dest.mWidth <= 0 || dest.mHeight <= 0 || dc.mWidth <= 0 || dc.mHeight <= 0)
        return false;
    const double kx = double(src.mWidth) / double(dest.mWidth);
    const double ky = double(src.mHeight) / double(dest.mHeight);
    const double left = mirrored
        ? double(std::int64_t(dest.mX) + dest.mWidth - dc.mWidth - dc.mX)
        : double(std::int64_t(dc.mX) - dest.mX);
    sd.mX = left * kx + double(src.mX);
    sd.mY = double(std::int64_t(dc.mY) - dest.mY) * ky + double(src.mY);
    sd.mWidth = double(src.mWidth) + double(std::int64_t(dc.mWidth) - dest.mWidth) * kx;
    sd.mHeight = double(src.mHeight) + double(std::int64_t(dc.mHeight) - dest.mHeight) * ky;
    return sd.mWidth > 0.0 && sd.mHeight > 0.0;
}

// One buffer per thread and purpose, grown as needed and kept: the stretches run every frame.
template <class T, int kSlot>
T* Scratch(std::size_t count)
{
    thread_local std::vector<T> buffer;
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

// ---- Source pixels ----------------------------------------------------------------------------

// ARGB words of one source row, straight or through the palette.
struct DirectPixels {
    const uint32_t* mBits;
    std::ptrdiff_t mStride;
    const uint32_t* Row(int y) const { return mBits + std::ptrdiff_t(y) * mStride; }
    static uint32_t At(const uint32_t* row, int x) { return row[x]; }
    // Pixels x and x + 1 in one word.
    static std::uint64_t Pair(const uint32_t* row, int x)
    {
        std::uint64_t pair;
        std::memcpy(&pair, row + x, sizeof pair);
        return pair;
    }
};

struct PalettePixels {
    const uint8_t* mIndices;
    const uint32_t* mPalette;
    std::ptrdiff_t mStride;
    const uint8_t* Row(int y) const { return mIndices + std::ptrdiff_t(y) * mStride; }
    uint32_t At(const uint8_t* row, int x) const { return mPalette[row[x]]; }
    std::uint64_t Pair(const uint8_t* row, int x) const
    {
        return mPalette[row[x]] | std::uint64_t(mPalette[row[x + 1]]) << 32;
    }
};

// The ARGB pixels of a memory image without changing its stores: the palette when it has one
// (reading the bits would turn the palette into pixels), else the bits. False when there are none.
template <class Body>
bool VisitPixels(MemoryImage& image, Body&& body)
{
    if (image.mPalette != nullptr && image.mPaletteIndices != nullptr) {
        body(PalettePixels{image.mPaletteIndices.get(), image.mPalette.get(), image.mWidth});
        return true;
    }
    const uint32_t* bits = image.GetBits();
    if (bits == nullptr)
        return false;
    body(DirectPixels{bits, image.mWidth});
    return true;
}

// ---- Vector steps -----------------------------------------------------------------------------

// The per-pixel loops are written once over the compiler's generic vectors, four pixels a step
// (N = 4; no vector is wider than 32 bytes, as wider ones make the compiler go through memory),
// and built twice: for processors with AVX2 (asked once per process), where a step's 16-bit
// channels fill one register, and for the x86-64 baseline. Both compute the same integers as the
// formulas, so the pixels do not depend on the machine. Everything inside a build is inlined into
// it; vectors go by reference.
using vector_kernels::HasAvx2;
using vector_kernels::Load;
using vector_kernels::Store;

template <int N>
struct Vec {
    typedef uint32_t Words __attribute__((vector_size(4 * N)));  // N pixels
    typedef uint8_t Bytes __attribute__((vector_size(4 * N)));   // their channels
    typedef uint16_t Halves __attribute__((vector_size(8 * N))); // channels as 16-bit lanes
    typedef uint64_t Quads __attribute__((vector_size(8 * N)));  // one per pixel
};

// ---- Nearest: the "over" of a source pixel onto an ARGB pixel ---------------------------------

// For source alpha sa and destination alpha da: the result alpha ra and the source weight e of
// the nearest stretch, by the formulas, once per process.
struct OverWeights {
    uint8_t mAlpha[256 * 256];
    uint8_t mWeight[256 * 256];

    OverWeights()
    {
        for (uint32_t sa = 0; sa < 256; ++sa) {
            for (uint32_t da = 0; da < 256; ++da) {
                const uint32_t ra = da + ((255 - da) * sa) / 255;
                mAlpha[sa << 8 | da] = uint8_t(ra);
                mWeight[sa << 8 | da] = uint8_t(ra == 0 ? 0 : (sa * 255) / ra);
            }
        }
    }
};

const OverWeights& GetOverWeights()
{
    static const OverWeights weights;
    return weights;
}

ZEST_VECTOR_KERNEL uint32_t NearestOver(uint32_t s, uint32_t d, const OverWeights& w)
{
    const uint32_t sa = s >> 24;
    if (sa == 0)
        return d;
    const uint32_t key = sa << 8 | d >> 24;
    const uint32_t ra = w.mAlpha[key];
    const uint32_t e = w.mWeight[key];
    const uint32_t f = 256 - e;
    const uint32_t red = (((d >> 16) & 0xFF) * f + ((s >> 16) & 0xFF) * e) >> 8;
    const uint32_t green = (((d >> 8) & 0xFF) * f + ((s >> 8) & 0xFF) * e) >> 8;
    const uint32_t blue = (((d & 0xFF) * f) >> 8) + (((s & 0xFF) * e) >> 8);
    return ra << 24 | red << 16 | green << 8 | blue;
}

// N opaque source pixels over the destination: ra = 255 and e = 255 whatever the destination,
// so red and green are (d + 255 s) >> 8 and blue (255 s) >> 8. For bytes s and d that is s when
// d >= s and s - 1 otherwise (blue as if d were 0): byte compares, no products.
template <int N>
ZEST_VECTOR_KERNEL void NearestOpaqueStep(uint32_t* d, const uint32_t* s)
{
    typedef typename Vec<N>::Words Words;
    typedef typename Vec<N>::Bytes Bytes;
    Words from, to;
    Load(from, s);
    Load(to, d);
    // Blue and alpha of the destination do not count.
    const Bytes kept = Bytes(to & 0x00FFFF00u);
    const Bytes source = Bytes(from);
    const Bytes mixed = Bytes(source + 0xFF) - Bytes(kept >= source); // true is 0xFF: s - 1 + 1
    Store(d, Words(mixed) | 0xFF000000u);
}

// Two destination rows over one opaque gathered row.
template <int N>
ZEST_VECTOR_KERNEL void NearestOpaqueTwoRows(uint32_t* __restrict d0, uint32_t* __restrict d1,
                                             const uint32_t* __restrict s, int count,
                                             const OverWeights& w)
{
    int j = 0;
    for (; j + 2 * N <= count; j += 2 * N) {
        NearestOpaqueStep<2 * N>(d0 + j, s + j);
        NearestOpaqueStep<2 * N>(d1 + j, s + j);
    }
    for (; j + N <= count; j += N) {
        NearestOpaqueStep<N>(d0 + j, s + j);
        NearestOpaqueStep<N>(d1 + j, s + j);
    }
    for (; j < count; ++j) {
        d0[j] = NearestOver(s[j], d0[j], w);
        d1[j] = NearestOver(s[j], d1[j], w);
    }
}

// A row over the destination: opaque steps in vectors, steps with any other alpha pixel by pixel;
// a row known to be opaque skips the test.
template <int N>
ZEST_VECTOR_KERNEL void NearestOverRow(uint32_t* __restrict d, const uint32_t* __restrict s,
                                       int count, bool opaque, const OverWeights& w)
{
    int j = 0;
    if (opaque) {
        for (; j + 2 * N <= count; j += 2 * N)
            NearestOpaqueStep<2 * N>(d + j, s + j);
        for (; j + N <= count; j += N)
            NearestOpaqueStep<N>(d + j, s + j);
    } else {
        for (; j + N <= count; j += N) {
            uint32_t all = s[j];
            for (int k = 1; k < N; ++k)
                all &= s[j + k];
            if ((all >> 24) == 0xFF) {
                NearestOpaqueStep<N>(d + j, s + j);
            } else {
                for (int k = j; k < j + N; ++k)
                    d[k] = NearestOver(s[k], d[k], w);
            }
        }
    }
    for (; j < count; ++j)
        d[j] = NearestOver(s[j], d[j], w);
}

struct NearestPlan {
    uint32_t* mDest;       // destination pixel (dc.x, dc.y)
    std::ptrdiff_t mPitch; // destination words per row
    int mWidth;
    int mHeight;
    const int* mColumns;   // source column of destination column j
    double mY;             // sd.y
    double mStepY;
    int mSourceHeight;
    uint32_t* mGathered;   // one source row, sampled
};

// One gathered source row serves every destination row that samples it.
template <int N, class Pixels>
ZEST_VECTOR_KERNEL void NearestRows(const NearestPlan& plan, const Pixels& pixels)
{
    const OverWeights& weights = GetOverWeights();
    // Locals, so that the stores into the gathered row need not reload them.
    const int width = plan.mWidth;
    const int* const columns = plan.mColumns;
    uint32_t* const gathered = plan.mGathered;
    int gatheredRow = -1;
    bool opaque = false;
    double y = plan.mY;
    for (int i = 0; i < plan.mHeight; ++i) {
        const int sourceRow = TruncClamped(y, 0, plan.mSourceHeight - 1);
        y += plan.mStepY;
        if (sourceRow != gatheredRow) {
            const auto row = pixels.Row(sourceRow);
            uint32_t all = 0xFFFFFFFFu;
            for (int j = 0; j < width; ++j) {
                const uint32_t p = pixels.At(row, columns[j]);
                gathered[j] = p;
                all &= p;
            }
            opaque = (all >> 24) == 0xFF;
            gatheredRow = sourceRow;
        }
        uint32_t* const d = plan.mDest + std::ptrdiff_t(i) * plan.mPitch;
        if (opaque && i + 1 < plan.mHeight &&
            TruncClamped(y, 0, plan.mSourceHeight - 1) == sourceRow) {
            // The next row samples the same source row (an enlargement): both at once.
            y += plan.mStepY;
            NearestOpaqueTwoRows<N>(d, d + plan.mPitch, gathered, width, weights);
            ++i;
            continue;
        }
        NearestOverRow<N>(d, gathered, width, opaque, weights);
    }
}

template <class Pixels>
ZEST_VECTOR_BUILD void NearestBase(const NearestPlan& plan, const Pixels& pixels)
{
    NearestRows<4>(plan, pixels);
}

#if ZEST_VECTOR_AVX2
template <class Pixels>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void NearestAvx2(const NearestPlan& plan,
                                                                   const Pixels& pixels)
{
    NearestRows<4>(plan, pixels);
}
#endif

template <class Pixels>
void RunNearest(const NearestPlan& plan, const Pixels& pixels)
{
#if ZEST_VECTOR_AVX2
    if (HasAvx2())
        return NearestAvx2(plan, pixels);
#endif
    NearestBase(plan, pixels);
}

// ---- Filtered ---------------------------------------------------------------------------------
//
// Buffer rows hold four 32-bit accumulators a pixel (blue, green, red, alpha) for buffer
// columns 0 .. W + 3; destination column j is buffer column j + 1. Only columns 1 .. W reach the
// destination, so only they are worked out.

// A resampled pixel s (channels already shifted down) over an ARGB pixel d: colours weighted by
// the resampled alpha, each term truncated; alpha da + (255 - da) sa / 255. Alpha 0 gives d.
ZEST_VECTOR_KERNEL uint32_t FilteredOver(uint32_t s, uint32_t d)
{
    const uint32_t sa = s >> 24;
    const uint32_t da = d >> 24;
    const uint32_t inverse = 256 - sa;
    const uint32_t alpha = da + ((255 - da) * sa) / 255;
    const uint32_t red = ((((s >> 16) & 0xFF) * sa) >> 8) + ((((d >> 16) & 0xFF) * inverse) >> 8);
    const uint32_t green = ((((s >> 8) & 0xFF) * sa) >> 8) + ((((d >> 8) & 0xFF) * inverse) >> 8);
    const uint32_t blue = (((s & 0xFF) * sa) >> 8) + (((d & 0xFF) * inverse) >> 8);
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// The same for N pixels whose resampled channels s are 16-bit lanes (blue, green, red, alpha a
// pixel): every product fits 16 bits (255 * 256), x / 255 is (x + 1 + (x >> 8)) >> 8 for every x
// up to 255 * 255, and alpha 0 leaves each lane as it was. Four alphas of 255 give a result that
// does not depend on the destination, four of 0 the destination itself: neither reads it.
template <int N>
ZEST_VECTOR_KERNEL void FilteredOverStep(uint32_t* d, const typename Vec<N>::Halves& s)
{
    typedef typename Vec<N>::Words Words;
    typedef typename Vec<N>::Bytes Bytes;
    typedef typename Vec<N>::Halves Halves;
    typedef typename Vec<N>::Quads Quads;
    static_assert(N == 4);
    const Quads a = Quads(s) >> 48;
    const Quads alphaLanes = Quads(Quads{} + 0xFFFF000000000000u);
    const uint64_t all = a[0] & a[1] & a[2] & a[3];
    if (all == 255) {
        // Opaque: (s * 255) >> 8 and alpha 255 whatever the destination.
        const Halves opaque = (((s * 255) >> 8) & ~Halves(alphaLanes)) | (Halves(alphaLanes) & 255);
        Store(d, Words(__builtin_convertvector(opaque, Bytes)));
        return;
    }
    if ((a[0] | a[1] | a[2] | a[3]) == 0)
        return; // every pixel stays
    const Halves sa = Halves(a | (a << 16) | (a << 32) | (a << 48));
    Words to;
    Load(to, d);
    const Halves dh = __builtin_convertvector(Bytes(to), Halves);
    const Halves colour = ((s * sa) >> 8) + ((dh * (256 - sa)) >> 8);
    const Halves t = (255 - dh) * sa;
    const Halves alpha = dh + ((t + 1 + (t >> 8)) >> 8);
    const Halves out = (alpha & Halves(alphaLanes)) | (colour & ~Halves(alphaLanes));
    Store(d, Words(__builtin_convertvector(out, Bytes)));
}

// Four pixels' channels in 32-bit lanes are handled as two vectors of eight: wider vectors make
// the compiler go through memory for the conversions.
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

// Sixteen accumulators >> 16 (each then below 256) as 16-bit lanes.
ZEST_VECTOR_KERNEL void NarrowShifted(U16x16& out, const U32x8& low, const U32x8& high)
{
    const U16x8 a = __builtin_convertvector(low >> 16, U16x8);
    const U16x8 b = __builtin_convertvector(high >> 16, U16x8);
    out = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// 16 lanes stored as 32-bit accumulators.
ZEST_VECTOR_KERNEL void StoreWidened(uint32_t* out, const U16x16& v)
{
    const U16x8 low = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
    const U16x8 high = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    Store(out, __builtin_convertvector(low, U32x8));
    Store(out + 8, __builtin_convertvector(high, U32x8));
}

// Destination row over accumulators >> 16 of buffer columns 1 .. count.
template <int N>
ZEST_VECTOR_KERNEL void BlendAccRow(uint32_t* __restrict d, const uint32_t* __restrict acc,
                                    int count)
{
    static_assert(N == 4);
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        U32x8 low, high;
        Load(low, acc + std::size_t(j + 1) * 4);
        Load(high, acc + std::size_t(j + 1) * 4 + 8);
        U16x16 s;
        NarrowShifted(s, low, high);
        FilteredOverStep<4>(d + j, s);
    }
    for (; j < count; ++j) {
        const uint32_t* a = acc + std::size_t(j + 1) * 4;
        d[j] = FilteredOver(
            (a[0] >> 16) | (a[1] >> 16) << 8 | (a[2] >> 16) << 16 | (a[3] >> 16) << 24, d[j]);
    }
}

// The same over two buffer rows weighted w0 and w1.
template <int N>
ZEST_VECTOR_KERNEL void BlendMixedRow(uint32_t* __restrict d, const uint32_t* __restrict top,
                                      const uint32_t* __restrict bottom, uint32_t w0,
                                      uint32_t w1, int count)
{
    static_assert(N == 4);
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const std::size_t at = std::size_t(j + 1) * 4;
        U32x8 t0, t1, b0, b1;
        Load(t0, top + at);
        Load(t1, top + at + 8);
        Load(b0, bottom + at);
        Load(b1, bottom + at + 8);
        U16x16 s;
        NarrowShifted(s, t0 * w0 + b0 * w1, t1 * w0 + b1 * w1);
        FilteredOverStep<4>(d + j, s);
    }
    for (; j < count; ++j) {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            const std::size_t at = std::size_t(j + 1) * 4 + std::size_t(c);
            pixel |= ((top[at] * w0 + bottom[at] * w1) >> 16) << (8 * c);
        }
        d[j] = FilteredOver(pixel, d[j]);
    }
}

// row += from * weight over buffer columns 1 .. count.
template <int N>
ZEST_VECTOR_KERNEL void AddWeighted(uint32_t* __restrict row, const uint32_t* __restrict from,
                                    uint32_t weight, int count)
{
    const std::size_t end = std::size_t(count + 1) * 4;
    std::size_t i = 4;
    for (; i + 8 <= end; i += 8) {
        U32x8 r, f;
        Load(r, row + i);
        Load(f, from + i);
        Store(row + i, r + f * weight);
    }
    for (; i < end; ++i)
        row[i] += from[i] * weight;
}

// Horizontal pass, shrinking: buffer column t sums its source columns, each with its weight.
// The weights are repeated for the four channels of a pixel; a column's sum stays below 2^16
// (the weights of a column add up to at most 257), so two pixels a step go in 16-bit lanes.
struct ShrinkColumns {
    const int* mStarts;         // entries of buffer column t: mStarts[t] .. mStarts[t + 1] - 1
    const int* mSource;         // source column of an entry, from the window's left
    const uint16_t* mWeights;   // four an entry
};

typedef uint32_t Acc __attribute__((vector_size(16)));

template <class Pixels, class RowPtr>
ZEST_VECTOR_KERNEL void ShrinkRow(uint32_t* __restrict out, const Pixels& pixels, RowPtr row,
                                  int x0, const ShrinkColumns& columns, int width)
{
    typedef uint32_t Words2 __attribute__((vector_size(8)));
    typedef uint8_t Bytes8 __attribute__((vector_size(8)));
    typedef uint16_t Halves8 __attribute__((vector_size(16)));
    typedef uint8_t Bytes4 __attribute__((vector_size(4)));
    typedef uint16_t Halves4 __attribute__((vector_size(8)));
    for (int t = 1; t <= width; ++t) {
        int e = columns.mStarts[t];
        const int end = columns.mStarts[t + 1];
        Halves8 pairSum = {};
        for (; e + 2 <= end; e += 2) {
            const Words2 two = {pixels.At(row, x0 + columns.mSource[e]),
                                pixels.At(row, x0 + columns.mSource[e + 1])};
            Halves8 weights;
            Load(weights, columns.mWeights + std::size_t(e) * 4);
            pairSum += __builtin_convertvector(Bytes8(two), Halves8) * weights;
        }
        Halves4 sum = __builtin_shufflevector(pairSum, pairSum, 0, 1, 2, 3) +
                      __builtin_shufflevector(pairSum, pairSum, 4, 5, 6, 7);
        if (e < end) {
            const uint32_t one = pixels.At(row, x0 + columns.mSource[e]);
            Bytes4 bytes;
            std::memcpy(&bytes, &one, 4);
            Halves4 weights;
            Load(weights, columns.mWeights + std::size_t(e) * 4);
            sum += __builtin_convertvector(bytes, Halves4) * weights;
        }
        Store(out + std::size_t(t) * 4, __builtin_convertvector(sum, Acc));
    }
}

// The same four buffer columns a step, for rows at least four columns wide: every column has
// mDepth entries (the shorter lists padded with weight 0), entry m of column t at m * W + t - 1.
struct ShrinkGroups {
    const int* mSource;
    const uint16_t* mWeights; // four an entry
    int mDepth;
    // Entry m of every column is the source column of its entry 0 plus m: two entries a step
    // come from one load of two neighbouring pixels.
    bool mContiguous;
};

template <class Pixels, class RowPtr>
ZEST_VECTOR_KERNEL void ShrinkRowGrouped(uint32_t* __restrict out, const Pixels& pixels,
                                         RowPtr row, int x0, const ShrinkGroups& groups,
                                         int width)
{
    typedef uint32_t Words4 __attribute__((vector_size(16)));
    typedef uint8_t Bytes16 __attribute__((vector_size(16)));
    typedef uint16_t Halves16 __attribute__((vector_size(32)));
    // Each step writes only its own columns: the last may overlap the one before.
    for (int j = 0;; j += 4) {
        if (j + 4 > width)
            j = width - 4;
        Halves16 sum = {};
        int m = 0;
        if (groups.mContiguous) {
            typedef std::uint64_t Quads2 __attribute__((vector_size(16)));
            const int* first = groups.mSource + j;
            for (; m + 2 <= groups.mDepth; m += 2) {
                // Columns j, j + 1 in one vector and j + 2, j + 3 in the other, each as
                // (entry m, entry m + 1).
                const Quads2 a = {pixels.Pair(row, x0 + first[0] + m),
                                  pixels.Pair(row, x0 + first[1] + m)};
                const Quads2 b = {pixels.Pair(row, x0 + first[2] + m),
                                  pixels.Pair(row, x0 + first[3] + m)};
                const Halves16 ha = __builtin_convertvector(Bytes16(a), Halves16);
                const Halves16 hb = __builtin_convertvector(Bytes16(b), Halves16);
                // Weights of entry m and m + 1 of the four columns, in the same order.
                Halves16 w0, w1;
                Load(w0, groups.mWeights + (std::size_t(m) * std::size_t(width) + j) * 4);
                Load(w1, groups.mWeights + (std::size_t(m + 1) * std::size_t(width) + j) * 4);
                const Halves16 wa = __builtin_shufflevector(w0, w1, 0, 1, 2, 3, 16, 17, 18, 19, 4,
                                                            5, 6, 7, 20, 21, 22, 23);
                const Halves16 wb = __builtin_shufflevector(w0, w1, 8, 9, 10, 11, 24, 25, 26, 27,
                                                            12, 13, 14, 15, 28, 29, 30, 31);
                const Halves16 pa = ha * wa;
                const Halves16 pb = hb * wb;
                sum += __builtin_shufflevector(pa, pb, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19,
                                               24, 25, 26, 27) +
                       __builtin_shufflevector(pa, pb, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23,
                                               28, 29, 30, 31);
            }
        }
        for (; m < groups.mDepth; ++m) {
            const int* source = groups.mSource + std::size_t(m) * std::size_t(width) + j;
            const Words4 four = {pixels.At(row, x0 + source[0]), pixels.At(row, x0 + source[1]),
                                 pixels.At(row, x0 + source[2]), pixels.At(row, x0 + source[3])};
            Halves16 weights;
            Load(weights, groups.mWeights + (std::size_t(m) * std::size_t(width) + j) * 4);
            sum += __builtin_convertvector(Bytes16(four), Halves16) * weights;
        }
        StoreWidened(out + std::size_t(j + 1) * 4, sum);
        if (j + 4 >= width)
            break;
    }
}

ZEST_VECTOR_KERNEL Acc Channels(uint32_t p)
{
    typedef uint8_t Bytes4 __attribute__((vector_size(4)));
    typedef uint16_t Halves4 __attribute__((vector_size(8)));
    Bytes4 b;
    std::memcpy(&b, &p, 4);
    return __builtin_convertvector(__builtin_convertvector(b, Halves4), Acc);
}

// Horizontal pass, enlarging: destination column j mixes source columns left and right, with
// the weights repeated for the four channels.
struct EnlargeColumns {
    const int* mLeft;
    const int* mRight;
    const uint16_t* mWeightLeft;  // four a column
    const uint16_t* mWeightRight; // four a column
};

template <int N, class Pixels, class RowPtr>
ZEST_VECTOR_KERNEL void EnlargeRow(uint32_t* __restrict out, const Pixels& pixels, RowPtr row,
                                   const EnlargeColumns& columns, int width)
{
    static_assert(N == 4);
    typedef uint32_t Words4 __attribute__((vector_size(16)));
    typedef uint8_t Bytes16 __attribute__((vector_size(16)));
    if (width < 4) {
        for (int j = 0; j < width; ++j) {
            const Acc v = Channels(pixels.At(row, columns.mLeft[j])) * columns.mWeightLeft[4 * j] +
                          Channels(pixels.At(row, columns.mRight[j])) * columns.mWeightRight[4 * j];
            Store(out + std::size_t(j + 1) * 4, v);
        }
        return;
    }
    // The two weights add up to 257: every sum fits 16 bits. Each step writes only its own
    // columns, so the last may overlap the one before.
    for (int j = 0;; j += 4) {
        if (j + 4 > width)
            j = width - 4;
        const Words4 left = {pixels.At(row, columns.mLeft[j]), pixels.At(row, columns.mLeft[j + 1]),
                             pixels.At(row, columns.mLeft[j + 2]),
                             pixels.At(row, columns.mLeft[j + 3])};
        const Words4 right = {pixels.At(row, columns.mRight[j]),
                              pixels.At(row, columns.mRight[j + 1]),
                              pixels.At(row, columns.mRight[j + 2]),
                              pixels.At(row, columns.mRight[j + 3])};
        U16x16 wl, wr;
        Load(wl, columns.mWeightLeft + std::size_t(j) * 4);
        Load(wr, columns.mWeightRight + std::size_t(j) * 4);
        const U16x16 mixed = __builtin_convertvector(Bytes16(left), U16x16) * wl +
                             __builtin_convertvector(Bytes16(right), U16x16) * wr;
        StoreWidened(out + std::size_t(j + 1) * 4, mixed);
        if (j + 4 >= width)
            break;
    }
}

struct SeparablePlan;

// The whole filtered stretch.
struct FilterPlan {
    uint32_t* mDest;       // destination pixel (dc.x, dc.y)
    std::ptrdiff_t mPitch; // destination words per row
    int mWidth;            // W
    int mHeight;           // H
    int mX0;
    int mY0;
    int mRows;
    bool mShrinkX;
    ShrinkColumns mShrink;       // shrinking
    ShrinkGroups mGroups;        //   rows of four columns and more
    EnlargeColumns mEnlarge;     // enlarging
    RectD mSd;
    uint32_t* mScratch;          // three buffer rows
    const SeparablePlan* mSeparable; // set for the AVX2 passes
};

template <int N, class Pixels>
ZEST_VECTOR_KERNEL void HorizontalRow(const FilterPlan& plan, const Pixels& pixels,
                                      uint32_t* out, int r)
{
    const auto row = pixels.Row(plan.mY0 + r);
    if (plan.mShrinkX && plan.mWidth >= 4)
        ShrinkRowGrouped(out, pixels, row, plan.mX0, plan.mGroups, plan.mWidth);
    else if (plan.mShrinkX)
        ShrinkRow(out, pixels, row, plan.mX0, plan.mShrink, plan.mWidth);
    else
        EnlargeRow<N>(out, pixels, row, plan.mEnlarge, plan.mWidth);
}

template <int N>
ZEST_VECTOR_KERNEL void EmitRow(const FilterPlan& plan, int bufferRow, const uint32_t* acc)
{
    if (bufferRow < 1 || bufferRow > plan.mHeight)
        return;
    BlendAccRow<N>(plan.mDest + std::ptrdiff_t(bufferRow - 1) * plan.mPitch, acc, plan.mWidth);
}

template <int N, class Pixels>
ZEST_VECTOR_KERNEL void FilterRows(const FilterPlan& plan, const Pixels& pixels)
{
    const int width = plan.mWidth;
    const int height = plan.mHeight;
    const std::size_t words = std::size_t(width + 4) * 4;
    const RectD& sd = plan.mSd;

    if (height <= sd.mHeight) {
        // Shrinking: window row r covers [a, b) of the buffer rows. Since k <= 1 a row reaches
        // buffer rows floor(a) and floor(a) + 1 only, and floor(a) never falls: rows below it
        // are complete.
        const double k = double(height) / sd.mHeight;
        const double base = (double(plan.mY0) - sd.mY) * k + 1.0;
        const uint32_t whole = uint32_t(TruncClamped(k * 256.0, 0, 256));
        uint32_t* const line = plan.mScratch;
        uint32_t* current = plan.mScratch + words;
        uint32_t* next = plan.mScratch + 2 * words;
        std::memset(current, 0, 2 * words * sizeof(uint32_t));
        bool started = false;
        int currentRow = 0;
        for (int r = 0; r < plan.mRows; ++r) {
            const double a = base + double(r) * k;
            const double b = a + k;
            const int fa = FloorToInt(a);
            const int fb = FloorToInt(b);
            if (!started) {
                currentRow = fa;
                started = true;
            }
            while (currentRow < fa) {
                EmitRow<N>(plan, currentRow, current);
                std::swap(current, next);
                std::memset(next, 0, words * sizeof(uint32_t));
                ++currentRow;
            }
            uint32_t wa = whole, wb = 0;
            if (fa != fb) {
                wa = uint32_t(TruncClamped((double(fb) - a) * 256.0, 0, 256));
                wb = uint32_t(TruncClamped((b - double(fb)) * 256.0, 0, 256));
            }
            if (wa == 0 && wb == 0)
                continue;
            HorizontalRow<N>(plan, pixels, line, r);
            if (wa != 0)
                AddWeighted<N>(current, line, wa, width);
            // fb is fa + 1 here unless the arithmetic is degenerate; the rest goes to the next
            // row all the same.
            if (wb != 0)
                AddWeighted<N>(next, line, wb, width);
        }
        if (started) {
            EmitRow<N>(plan, currentRow, current);
            EmitRow<N>(plan, currentRow + 1, next);
        }
        return;
    }

    // Enlarging: destination row i mixes window rows t and t + 1; t never falls, so the last two
    // horizontal rows are kept.
    const double step =
        height == 1 ? sd.mHeight / double(height) : (sd.mHeight - 1.0) / double(height - 1);
    const double start = sd.mY - std::trunc(sd.mY);
    uint32_t* held[2] = {plan.mScratch, plan.mScratch + words};
    int heldRow[2] = {-1, -1};
    for (int i = 0; i < height; ++i) {
        const double v = start + double(i) * step;
        const int t = TruncToInt(v);
        const uint32_t w0 = uint32_t(TruncClamped((1.0 - (v - double(t))) * 256.0, 0, 256));
        const uint32_t w1 = 256 - w0;
        const int top = std::clamp(t, 0, plan.mRows - 1);
        const int bottom = top + 1 < plan.mRows ? top + 1 : top;
        const uint32_t* rows[2] = {nullptr, nullptr};
        const int wanted[2] = {top, bottom};
        for (int n = 0; n < 2; ++n) {
            for (int h = 0; h < 2; ++h)
                if (heldRow[h] == wanted[n])
                    rows[n] = held[h];
            if (rows[n] == nullptr) {
                // Replace the row held for the lower window row; it is not wanted again.
                const int h = heldRow[0] < heldRow[1] ? 0 : 1;
                HorizontalRow<N>(plan, pixels, held[h], wanted[n]);
                heldRow[h] = wanted[n];
                rows[n] = held[h];
            }
        }
        BlendMixedRow<N>(plan.mDest + std::ptrdiff_t(i) * plan.mPitch, rows[0], rows[1], w0, w1,
                         width);
    }
}

// ---- Filtered, with AVX2 ------------------------------------------------------------------------
//
// Both passes only add products of integer weights and channels, so their order does not change
// the sums: each destination row first adds its source rows, weighted, into one row of 16-bit
// sums (the weights reaching a buffer row add up to at most 256, so a sum stays below 2^16),
// then each destination pixel adds its source columns of that row, weighted (at most 257 in
// all), in 32 bits. Nothing is accumulated row by row in 32 bits, and each destination pixel is
// one multiply-add per pair of source columns. The 16-bit sums are kept offset by -32768 so that
// the signed multiply-add takes them; each column adds back 32768 times its weights' total.
struct SeparablePlan {
    const int* mRowStarts;        // entries of destination row i: mRowStarts[i] .. [i + 1] - 1
    const int* mRowSource;        // window row of an entry
    const int16_t* mRowWeight;
    const int* mFirst;            // first sums column of destination column j
    const int16_t* mPairWeights;  // pair p of column j at (p * W + j) * 8: (h, h') four times
    const int32_t* mBias;         // four a column
    int mPairs;
    int mOrigin;                  // source column of sums column 0
    int mColumns;                 // sums columns taken from the source (those past are 0)
    int16_t* mSums;               // four a column
};

#if ZEST_VECTOR_AVX2
#define ZEST_STRETCH_AVX2_KERNEL inline __attribute__((always_inline, target("avx2")))

// Destination pixels j and j + 1: the four 32-bit sums of each, shifted down. kPairs is the
// number of column pairs when known, else 0.
template <int kPairs>
ZEST_STRETCH_AVX2_KERNEL __m256i SeparableTwoColumns(const SeparablePlan& sp, int width, int j)
{
    const __m256i interleave =
        _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                         10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    __m256i acc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp.mBias + 4 * j));
    const int16_t* left = sp.mSums + 4 * std::ptrdiff_t(sp.mFirst[j]);
    const int16_t* right = sp.mSums + 4 * std::ptrdiff_t(sp.mFirst[j + 1]);
    const int16_t* weights = sp.mPairWeights + 8 * std::ptrdiff_t(j);
    const int pairs = kPairs > 0 ? kPairs : sp.mPairs;
    for (int p = 0; p < pairs; ++p) {
        // Columns first + 2p and first + 2p + 1 of each pixel, channel by channel.
        const __m256i sums = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 8 * p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + 8 * p)), 1);
        const __m256i w = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(weights + 8 * std::ptrdiff_t(p) * width));
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(sums, interleave), w));
    }
    return _mm256_srli_epi32(acc, 16);
}

// Eight resampled pixels (bytes, blue first) over the destination, as FilteredOver.
ZEST_STRETCH_AVX2_KERNEL void BlendResampledAvx2(uint32_t* d, __m256i s)
{
    // Alpha 255 everywhere: (s * 255) >> 8 is s - 1 for s >= 1 and 0 for 0, alpha 255, whatever
    // the destination.
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF000000u));
    const __m256i filled = _mm256_or_si256(s, _mm256_set1_epi32(0x00FFFFFF));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(filled, _mm256_set1_epi32(-1))) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            _mm256_or_si256(_mm256_subs_epu8(s, _mm256_set1_epi8(1)), alpha));
        return;
    }
    if (_mm256_testz_si256(s, alpha))
        return; // alpha 0 everywhere: every pixel stays
    for (int half = 0; half < 2; ++half) {
        const __m256i wide = _mm256_cvtepu8_epi16(
            half == 0 ? _mm256_castsi256_si128(s) : _mm256_extracti128_si256(s, 1));
        U16x16 lanes;
        std::memcpy(&lanes, &wide, sizeof lanes);
        FilteredOverStep<4>(d + 4 * half, lanes);
    }
}

// One destination row from the sums.
template <int kPairs>
ZEST_STRETCH_AVX2_KERNEL void SeparableRow(uint32_t* d, const SeparablePlan& sp, int width)
{
    int j = 0;
    for (; j + 8 <= width; j += 8) {
        const __m256i a = SeparableTwoColumns<kPairs>(sp, width, j);
        const __m256i b = SeparableTwoColumns<kPairs>(sp, width, j + 2);
        const __m256i c = SeparableTwoColumns<kPairs>(sp, width, j + 4);
        const __m256i e = SeparableTwoColumns<kPairs>(sp, width, j + 6);
        // Packing works per half: pixels j, j + 2, j + 4, j + 6 | j + 1, j + 3, j + 5, j + 7.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, e));
        BlendResampledAvx2(d + j, _mm256_permutevar8x32_epi32(
                                      bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    for (; j < width; ++j) {
        uint32_t pixel = 0;
        for (int ch = 0; ch < 4; ++ch) {
            uint32_t acc = 0;
            for (int m = 0; m < 2 * sp.mPairs; ++m) {
                const uint32_t weight =
                    uint32_t(sp.mPairWeights[(std::ptrdiff_t(m / 2) * width + j) * 8 + (m & 1)]);
                const uint32_t sum =
                    uint16_t(sp.mSums[4 * std::ptrdiff_t(sp.mFirst[j] + m) + ch]) ^ 0x8000u;
                acc += weight * sum;
            }
            pixel |= (acc >> 16) << (8 * ch);
        }
        d[j] = FilteredOver(pixel, d[j]);
    }
}

ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void SeparableAvx2(const FilterPlan& plan,
                                                                      const SeparablePlan& sp,
                                                                      const DirectPixels& pixels)
{
    const int width = plan.mWidth;
    const int columns = sp.mColumns;
    const __m256i offset = _mm256_set1_epi16(std::int16_t(-32768));
    for (int i = 0; i < plan.mHeight; ++i) {
        const int e0 = sp.mRowStarts[i];
        const int e1 = sp.mRowStarts[i + 1];
        if (e0 == e1)
            continue; // nothing reaches the row: alpha 0 everywhere, it stays
        // Window rows, weighted, in 16-bit lanes, eight pixels a step; two rows a pass, the
        // later passes adding to the sums of the earlier ones.
        int16_t* sums = sp.mSums;
        for (int e = e0; e < e1; e += 2) {
            const bool firstPass = e == e0;
            const bool two = e + 1 < e1;
            const uint32_t* row0 = pixels.Row(plan.mY0 + sp.mRowSource[e]) + sp.mOrigin;
            const uint32_t* row1 =
                two ? pixels.Row(plan.mY0 + sp.mRowSource[e + 1]) + sp.mOrigin : row0;
            const int16_t weight0 = sp.mRowWeight[e];
            const int16_t weight1 = two ? sp.mRowWeight[e + 1] : int16_t(0);
            const __m256i w0 = _mm256_set1_epi16(weight0);
            const __m256i w1 = _mm256_set1_epi16(weight1);
            const __m256i flip = e + 2 >= e1 ? offset : _mm256_setzero_si256();
            // The pass reads the same lines again, or the next rows' where it is the last: asked
            // for one row ahead, as the source is usually far larger than the caches.
            const int ahead = e + 2 < e1 ? e + 2 : sp.mRowStarts[std::min(i + 1, plan.mHeight)];
            const bool fetchAhead = ahead < sp.mRowStarts[plan.mHeight];
            const char* next0 = reinterpret_cast<const char*>(
                fetchAhead ? pixels.Row(plan.mY0 + sp.mRowSource[ahead]) + sp.mOrigin : row0);
            const char* next1 = reinterpret_cast<const char*>(
                fetchAhead && ahead + 1 < sp.mRowStarts[plan.mHeight]
                    ? pixels.Row(plan.mY0 + sp.mRowSource[ahead + 1]) + sp.mOrigin
                    : row1);
            int c = 0;
            for (; c + 8 <= columns; c += 8) {
                if ((c & 15) == 0) {
                    _mm_prefetch(next0 + 4 * std::ptrdiff_t(c), _MM_HINT_T0);
                    _mm_prefetch(next1 + 4 * std::ptrdiff_t(c), _MM_HINT_T0);
                }
                const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + c));
                const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + c));
                __m256i low = _mm256_add_epi16(
                    _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(p0)), w0),
                    _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(p1)), w1));
                __m256i high = _mm256_add_epi16(
                    _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(p0, 1)), w0),
                    _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(p1, 1)), w1));
                __m256i* out = reinterpret_cast<__m256i*>(sums + 4 * std::ptrdiff_t(c));
                if (!firstPass) {
                    low = _mm256_add_epi16(low, _mm256_loadu_si256(out));
                    high = _mm256_add_epi16(high, _mm256_loadu_si256(out + 1));
                }
                _mm256_storeu_si256(out, _mm256_xor_si256(low, flip));
                _mm256_storeu_si256(out + 1, _mm256_xor_si256(high, flip));
            }
            const uint16_t tailFlip = e + 2 >= e1 ? 0x8000u : 0u;
            for (; c < columns; ++c)
                for (int ch = 0; ch < 4; ++ch) {
                    uint16_t sum = uint16_t(((row0[c] >> (8 * ch)) & 0xFF) * uint32_t(weight0) +
                                            ((row1[c] >> (8 * ch)) & 0xFF) * uint32_t(weight1));
                    if (!firstPass)
                        sum = uint16_t(sum + uint16_t(sums[4 * c + ch]));
                    sums[4 * c + ch] = int16_t(uint16_t(sum ^ tailFlip));
                }
        }

        // Source columns of the sums, weighted, then over the destination.
        uint32_t* d = plan.mDest + std::ptrdiff_t(i) * plan.mPitch;
        if (sp.mPairs == 1)
            SeparableRow<1>(d, sp, width);
        else
            SeparableRow<0>(d, sp, width);
    }
}
#endif

#if ZEST_VECTOR_AVX2
// The tables of the AVX2 passes for one call: the weights of the vertical pass listed by
// destination row, and those of the horizontal pass dense from each destination column's first
// source column, in pairs.
void BuildSeparable(const FilterPlan& plan, SeparablePlan& sp, int x0, int y0, int rows,
                    int sourceWidth)
{
    const int width = plan.mWidth;
    const int height = plan.mHeight;
    const RectD& sd = plan.mSd;

    struct RowPart {
        int mDest;   // destination row
        int mSource; // window row
        int mWeight;
    };
    RowPart* parts = Scratch<RowPart, 0>(2 * std::size_t(std::max(rows, height)));
    int partCount = 0;
    // Buffer row T is destination row T - 1.
    const auto addRow = [&](std::int64_t bufferRow, int source, int weight) {
        if (weight > 0 && bufferRow >= 1 && bufferRow <= height)
            parts[partCount++] = {int(bufferRow - 1), source, weight};
    };
    if (height <= sd.mHeight) {
        // Window row r covers [a, b) of the buffer rows.
        const double k = double(height) / sd.mHeight;
        const double base = (double(y0) - sd.mY) * k + 1.0;
        const int whole = TruncClamped(k * 256.0, 0, 256);
        for (int r = 0; r < rows; ++r) {
            const double a = base + double(r) * k;
            const double b = a + k;
            const int fa = FloorToInt(a);
            const int fb = FloorToInt(b);
            if (fa == fb) {
                addRow(fa, r, whole);
            } else {
                addRow(fa, r, TruncClamped((double(fb) - a) * 256.0, 0, 256));
                addRow(fb, r, TruncClamped((b - double(fb)) * 256.0, 0, 256));
            }
        }
    } else {
        const double step =
            height == 1 ? sd.mHeight / double(height) : (sd.mHeight - 1.0) / double(height - 1);
        const double start = sd.mY - std::trunc(sd.mY);
        for (int i = 0; i < height; ++i) {
            const double v = start + double(i) * step;
            const int t = TruncToInt(v);
            const int w0 = TruncClamped((1.0 - (v - double(t))) * 256.0, 0, 256);
            const int top = std::clamp(t, 0, rows - 1);
            const int bottom = top + 1 < rows ? top + 1 : top;
            addRow(i + 1, top, w0);
            addRow(i + 1, bottom, 256 - w0);
        }
    }
    int* rowStarts = Scratch<int, 8>(std::size_t(height) + 2);
    std::fill(rowStarts, rowStarts + height + 2, 0);
    for (int n = 0; n < partCount; ++n)
        ++rowStarts[parts[n].mDest + 1];
    for (int i = 1; i <= height; ++i)
        rowStarts[i] += rowStarts[i - 1];
    int* rowSource = Scratch<int, 9>(std::size_t(partCount) + 1);
    int16_t* rowWeight = Scratch<int16_t, 0>(std::size_t(partCount) + 1);
    int* rowFill = Scratch<int, 10>(std::size_t(height) + 1);
    std::copy(rowStarts, rowStarts + height + 1, rowFill);
    for (int n = 0; n < partCount; ++n) {
        const int e = rowFill[parts[n].mDest]++;
        rowSource[e] = parts[n].mSource;
        rowWeight[e] = int16_t(parts[n].mWeight);
    }

    // Columns: the first source column of each destination column and the span of its entries.
    int* first = Scratch<int, 11>(std::size_t(width) + 1);
    int depth = 1;
    int origin = std::numeric_limits<int>::max();
    for (int j = 0; j < width; ++j) {
        if (plan.mShrinkX) {
            const int* starts = plan.mShrink.mStarts;
            const int count = starts[j + 2] - starts[j + 1];
            first[j] = x0 + (count > 0 ? plan.mShrink.mSource[starts[j + 1]] : 0);
            if (count > 0) {
                const int last = x0 + plan.mShrink.mSource[starts[j + 2] - 1];
                depth = std::max(depth, last - first[j] + 1);
            }
        } else {
            first[j] = plan.mEnlarge.mLeft[j];
            depth = std::max(depth, plan.mEnlarge.mRight[j] - first[j] + 1);
        }
        origin = std::min(origin, first[j]);
    }
    const int pairs = (depth + 1) / 2;
    const std::size_t pairWords = std::size_t(pairs) * std::size_t(width) * 8;
    int16_t* pairWeights = Scratch<int16_t, 1>(pairWords + 8);
    std::fill(pairWeights, pairWeights + pairWords + 8, int16_t(0));
    int32_t* bias = Scratch<int32_t, 0>(4 * std::size_t(width) + 8);
    int span = 0;
    for (int j = 0; j < width; ++j) {
        int32_t total = 0;
        const auto put = [&](int m, uint32_t weight) {
            int16_t* pair =
                pairWeights + (std::size_t(m / 2) * std::size_t(width) + std::size_t(j)) * 8;
            for (int ch = 0; ch < 4; ++ch)
                pair[2 * ch + (m & 1)] = int16_t(pair[2 * ch + (m & 1)] + int16_t(weight));
            total += int32_t(weight);
        };
        if (plan.mShrinkX) {
            const int* starts = plan.mShrink.mStarts;
            for (int e = starts[j + 1]; e < starts[j + 2]; ++e)
                put(x0 + plan.mShrink.mSource[e] - first[j],
                    plan.mShrink.mWeights[4 * std::size_t(e)]);
        } else {
            // Past the source's last column the right pixel is the left one.
            put(0, plan.mEnlarge.mWeightLeft[4 * std::size_t(j)]);
            put(plan.mEnlarge.mRight[j] - first[j],
                plan.mEnlarge.mWeightRight[4 * std::size_t(j)]);
        }
        std::fill(bias + 4 * j, bias + 4 * j + 4, 32768 * total);
        first[j] -= origin;
        span = std::max(span, first[j] + 2 * pairs);
    }
    const int columns = std::min(span, sourceWidth - origin);
    const std::size_t sumWords = 4 * (std::size_t(span) + 8);
    int16_t* sums = Scratch<int16_t, 2>(sumWords);
    std::fill(sums + 4 * std::size_t(columns), sums + sumWords, int16_t(0));
    sp = {rowStarts, rowSource, rowWeight, first, pairWeights, bias, pairs, origin, columns, sums};
}
#endif

template <class Pixels>
ZEST_VECTOR_BUILD void FilterBase(const FilterPlan& plan, const Pixels& pixels)
{
    FilterRows<4>(plan, pixels);
}

#if ZEST_VECTOR_AVX2
template <class Pixels>
ZEST_VECTOR_BUILD __attribute__((target("avx2"))) void FilterAvx2(const FilterPlan& plan,
                                                                  const Pixels& pixels)
{
    FilterRows<4>(plan, pixels);
}
#endif

template <class Pixels>
void RunFilter(const FilterPlan& plan, const Pixels& pixels)
{
#if ZEST_VECTOR_AVX2
    if constexpr (std::is_same_v<Pixels, DirectPixels>)
        if (plan.mSeparable != nullptr)
            return SeparableAvx2(plan, *plan.mSeparable, pixels);
    if (HasAvx2())
        return FilterAvx2(plan, pixels);
#endif
    FilterBase(plan, pixels);
}

// ---- Surface stretch --------------------------------------------------------------------------

// The native word of the source at (column, row): straight, or through the palette's table.
struct NativeDirect {
    const uint32_t* mWords;
    std::ptrdiff_t mStride;
    const uint32_t* Row(int y) const { return mWords + std::ptrdiff_t(y) * mStride; }
    static uint32_t At(const uint32_t* row, int x) { return row[x]; }
};

struct NativeIndexed {
    const uint8_t* mIndices;
    const uint32_t* mTable;
    std::ptrdiff_t mStride;
    const uint8_t* Row(int y) const { return mIndices + std::ptrdiff_t(y) * mStride; }
    uint32_t At(const uint8_t* row, int x) const { return mTable[row[x]]; }
};

struct SurfaceChannels {
    uint32_t mMask[3];
    int mShift[3];
};

// Mode 0, white: the premultiplied word plus the destination weighted by 256 - a.
struct StretchOverWhite {
    SurfaceChannels mChannels;
    ZEST_VECTOR_KERNEL bool Apply(uint32_t n, uint32_t& d) const
    {
        const uint32_t a = n >> 24;
        if (a == 0)
            return false;
        const uint32_t w = 256 - a;
        uint32_t result = n;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            result += (((d & m) * w) >> 8) & m;
        }
        d = result;
        return true;
    }
};

// Mode 0, another colour: alpha scaled by the colour's, channels by its factors.
struct StretchOverColour {
    SurfaceChannels mChannels;
    uint32_t mFactor[3];
    uint32_t mAlpha;
    ZEST_VECTOR_KERNEL bool Apply(uint32_t n, uint32_t& d) const
    {
        const uint32_t a = ((n >> 24) * mAlpha) / 255;
        if (a == 0)
            return false;
        const uint32_t w = 256 - a;
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            result += ((((d & m) * w) + ((n & m) * mFactor[c])) >> 8) & m;
        }
        d = result;
        return true;
    }
};

// Any other mode, white: channels added through the display's saturation tables.
struct StretchAddWhite {
    SurfaceChannels mChannels;
    const std::int32_t* mTable[3];
    ZEST_VECTOR_KERNEL bool Apply(uint32_t n, uint32_t& d) const
    {
        if (n == 0)
            return false;
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            const int s = mChannels.mShift[c];
            result |= uint32_t(mTable[c][((d & m) + (n & m)) >> s]) << s;
        }
        d = result;
        return true;
    }
};

// Any other mode, another colour: the source channel scaled by the colour's factor first.
struct StretchAddColour {
    SurfaceChannels mChannels;
    const std::int32_t* mTable[3];
    uint32_t mFactor[3];
    ZEST_VECTOR_KERNEL bool Apply(uint32_t n, uint32_t& d) const
    {
        if (n == 0)
            return false;
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            const int s = mChannels.mShift[c];
            result |= uint32_t(mTable[c][((d & m) >> s) + (((n & m) >> s) * mFactor[c]) / 256])
                      << s;
        }
        d = result;
        return true;
    }
};

struct SurfacePlan {
    uint8_t* mFirstRow;    // row of dc.y
    std::ptrdiff_t mPitch; // bytes per row, rounded down to whole pixels
    int mX;                // dc.x
    int mWidth;
    int mHeight;
    const int* mColumns;   // source column of step j
    std::int64_t mRow16;
    std::int64_t mStepY16;
    int mSourceHeight;
    bool mMirrored;
};

template <class Pixel, class Source, class Op>
void RunSurfaceStretch(const SurfacePlan& plan, const Source& source, const Op& op)
{
    std::int64_t row16 = plan.mRow16;
    for (int i = 0; i < plan.mHeight; ++i) {
        const int sourceRow = int(std::clamp<std::int64_t>(row16 >> 16, 0, plan.mSourceHeight - 1));
        row16 += plan.mStepY16;
        const auto from = source.Row(sourceRow);
        Pixel* to = reinterpret_cast<Pixel*>(plan.mFirstRow + std::ptrdiff_t(i) * plan.mPitch) +
                    plan.mX;
        if (plan.mMirrored) {
            Pixel* last = to + plan.mWidth - 1;
            for (int j = 0; j < plan.mWidth; ++j) {
                uint32_t d = *(last - j);
                if (op.Apply(source.At(from, plan.mColumns[j]), d))
                    *(last - j) = Pixel(d);
            }
        } else {
            for (int j = 0; j < plan.mWidth; ++j) {
                uint32_t d = to[j];
                if (op.Apply(source.At(from, plan.mColumns[j]), d))
                    to[j] = Pixel(d);
            }
        }
    }
}

uint32_t ColourChannel(std::int32_t value)
{
    return uint32_t(std::clamp(value, 0, 255));
}

} // namespace

// ---- Visible rectangles -----------------------------------------------------------------------

bool MemoryImage::GetStretchRects(const Rect& sourceRect, const Rect& clip, const Rect& destRect,
                                  RectD& sd, Rect& dc)
{
    return StretchRects(sourceRect, clip, destRect, sd, dc, false);
}

bool MemoryImage::GetStretchRectsMirrored(const Rect& sourceRect, const Rect& clip,
                                          const Rect& destRect, RectD& sd, Rect& dc)
{
    return StretchRects(sourceRect, clip, destRect, sd, dc, true);
}

// ---- Memory stretches -------------------------------------------------------------------------

void MemoryImage::BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                                     const Rect& clip, const Color& color, int drawMode,
                                     bool nearest)
{
    if (source == nullptr || !InsideImage(*source, sourceRect))
        return;
    source->mUsedAsSource = true;
    RectD sd;
    Rect dc;
    if (!GetStretchRects(sourceRect, ClipToImage(*this, clip), destRect, sd, dc))
        return;
    if (nearest)
        StretchBlitNearest(source, dc, sd, color, drawMode);
    else
        StretchBlitFiltered(source, dc, sd, color, drawMode);
}

void MemoryImage::StretchBlitNearest(Image* source, const Rect& dc, const RectD& sd,
                                     const Color& color, int /*drawMode: not used*/)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || color != Color::White) {
        BitsChanged();
        return;
    }
    if (!InsideSize(dc, mWidth, mHeight) || memorySource->mWidth <= 0 ||
        memorySource->mHeight <= 0 || !(sd.mWidth > 0.0) || !(sd.mHeight > 0.0))
        return;

    // Positions accumulate their steps, sampled before stepping; held inside the source.
    const int sourceWidth = memorySource->mWidth;
    const int sourceHeight = memorySource->mHeight;
    const double stepX = sd.mWidth / double(dc.mWidth);
    const double stepY = sd.mHeight / double(dc.mHeight);
    int* columns = Scratch<int, 1>(std::size_t(dc.mWidth));
    double x = sd.mX;
    for (int j = 0; j < dc.mWidth; ++j) {
        columns[j] = TruncClamped(x, 0, sourceWidth - 1);
        x += stepX;
    }

    const OverWeights& weights = GetOverWeights();
    const std::ptrdiff_t pitch = mWidth;
    if (memorySource == this) {
        // Reads see the pixels written before them, as a pixel-by-pixel walk does.
        std::uint32_t* bits = GetBits();
        if (bits == nullptr)
            return;
        double y = sd.mY;
        for (int i = 0; i < dc.mHeight; ++i) {
            const std::uint32_t* row =
                bits + std::ptrdiff_t(TruncClamped(y, 0, sourceHeight - 1)) * pitch;
            y += stepY;
            std::uint32_t* d = bits + std::ptrdiff_t(dc.mY + i) * pitch + dc.mX;
            for (int j = 0; j < dc.mWidth; ++j)
                d[j] = NearestOver(row[columns[j]], d[j], weights);
        }
        BitsChanged();
        return;
    }

    // The source's pixels are taken first (for a palettised source only its palette is read),
    // then this image's.
    bool drawn = false;
    const auto draw = [&](const auto& pixels) {
        std::uint32_t* bits = GetBits();
        if (bits == nullptr)
            return;
        NearestPlan plan{};
        plan.mDest = bits + std::ptrdiff_t(dc.mY) * pitch + dc.mX;
        plan.mPitch = pitch;
        plan.mWidth = dc.mWidth;
        plan.mHeight = dc.mHeight;
        plan.mColumns = columns;
        plan.mY = sd.mY;
        plan.mStepY = stepY;
        plan.mSourceHeight = sourceHeight;
        plan.mGathered = Scratch<std::uint32_t, 2>(std::size_t(dc.mWidth));
        RunNearest(plan, pixels);
        drawn = true;
    };
    if (!VisitPixels(*memorySource, draw) || !drawn)
        return;
    BitsChanged();
}

void MemoryImage::StretchBlitFiltered(Image* source, const Rect& dc, const RectD& sd,
                                      const Color& /*color: not used*/, int /*drawMode*/)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr)
        return;
    if (!InsideSize(dc, mWidth, mHeight) || !(sd.mWidth > 0.0) || !(sd.mHeight > 0.0) ||
        !std::isfinite(sd.mX) || !std::isfinite(sd.mY) || !std::isfinite(sd.mWidth) ||
        !std::isfinite(sd.mHeight))
        return;
    const int sourceWidth = memorySource->mWidth;
    const int sourceHeight = memorySource->mHeight;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;

    // The source window: whole pixels covering sd, held inside the source.
    int x0 = FloorToInt(sd.mX);
    int y0 = FloorToInt(sd.mY);
    int cols = CeilToInt(sd.mX - double(x0) + sd.mWidth);
    int rows = CeilToInt(sd.mY - double(y0) + sd.mHeight);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    if (x0 >= sourceWidth || y0 >= sourceHeight)
        return;
    cols = std::min(cols, sourceWidth - x0);
    rows = std::min(rows, sourceHeight - y0);
    if (cols < 1 || rows < 1)
        return;

    const int width = dc.mWidth;
    const std::size_t words = std::size_t(width + 4) * 4;
    FilterPlan plan{};
    plan.mWidth = width;
    plan.mHeight = dc.mHeight;
    plan.mX0 = x0;
    plan.mY0 = y0;
    plan.mRows = rows;
    plan.mSd = sd;
    plan.mShrinkX = width <= sd.mWidth;
    plan.mScratch = Scratch<uint32_t, 0>(3 * words);
#if ZEST_VECTOR_AVX2
    // ARGB pixels go through the AVX2 passes; the grouped tables serve only the others.
    const bool separable =
        HasAvx2() && (memorySource == this || memorySource->mPalette == nullptr);
#else
    const bool separable = false;
#endif

    if (plan.mShrinkX) {
        // Column c covers [a, b) of the buffer columns; k <= 1, so it reaches column trunc(a)
        // and the one after. The weights are sorted by buffer column (columns 1 .. W only:
        // the others never reach the destination), so that a column is summed in a register.
        const double k = double(width) / sd.mWidth;
        const double base = (double(x0) - sd.mX) * k + 1.0;
        const uint32_t whole = uint32_t(TruncClamped(k * 257.0, 0, 257));
        struct Part {
            int mColumn;
            uint32_t mWeight;
        };
        Part* parts = Scratch<Part, 3>(2 * std::size_t(cols));
        int* starts = Scratch<int, 4>(std::size_t(width) + 3);
        std::fill(starts, starts + width + 3, 0);
        for (int c = 0; c < cols; ++c) {
            const double a = base + double(c) * k;
            const double b = a + k;
            const int ta = TruncToInt(a);
            const int tb = TruncToInt(b);
            // Past the buffer either way when ta is the largest int (degenerate rectangles).
            const int next = ta < std::numeric_limits<int>::max() ? ta + 1 : ta;
            if (ta == tb) {
                parts[2 * c] = {ta, whole};
                parts[2 * c + 1] = {next, 0};
            } else {
                parts[2 * c] = {ta, uint32_t(TruncClamped((double(tb) - a) * 257.0, 0, 257))};
                parts[2 * c + 1] = {next,
                                    uint32_t(TruncClamped((b - double(tb)) * 257.0, 0, 257))};
            }
            for (int h = 0; h < 2; ++h) {
                Part& part = parts[2 * c + h];
                if (part.mWeight == 0 || part.mColumn < 1 || part.mColumn > width)
                    part.mWeight = 0;
                else
                    ++starts[part.mColumn + 1];
            }
        }
        for (int t = 1; t <= width + 1; ++t)
            starts[t] += starts[t - 1];
        const std::size_t count = std::size_t(starts[width + 1]);
        int* source = Scratch<int, 5>(count + 1);
        uint16_t* weights = Scratch<uint16_t, 0>(4 * count + 4);
        int* fill = Scratch<int, 6>(std::size_t(width) + 2);
        std::copy(starts, starts + width + 2, fill);
        for (int c = 0; c < cols; ++c)
            for (int h = 0; h < 2; ++h) {
                const Part& part = parts[2 * c + h];
                if (part.mWeight == 0)
                    continue;
                const int e = fill[part.mColumn]++;
                source[e] = c;
                std::fill(weights + 4 * e, weights + 4 * e + 4, uint16_t(part.mWeight));
            }
        plan.mShrink = {starts, source, weights};
        if (width >= 4 && !separable) {
            int depth = 0;
            for (int t = 1; t <= width; ++t)
                depth = std::max(depth, starts[t + 1] - starts[t]);
            const std::size_t slots = std::size_t(depth) * std::size_t(width);
            int* groupSource = Scratch<int, 7>(slots + 1);
            uint16_t* groupWeights = Scratch<uint16_t, 1>(4 * slots + 4);
            // Every column's entries are neighbouring source columns; padded to the same depth
            // with neighbours of weight 0 on the right, or on the left near the window's end,
            // they can be read in pairs.
            bool contiguous = depth >= 2;
            for (int t = 1; t <= width && contiguous; ++t) {
                const int count = starts[t + 1] - starts[t];
                if (count == 0)
                    continue;
                const int first = source[starts[t]];
                const int last = source[starts[t + 1] - 1];
                contiguous = last - first + 1 == count &&
                             (first + depth <= cols || last - depth + 1 >= 0);
            }
            for (int t = 1; t <= width; ++t) {
                const int count = starts[t + 1] - starts[t];
                int base = 0;
                if (count > 0) {
                    const int first = source[starts[t]];
                    const int last = source[starts[t + 1] - 1];
                    base = contiguous && first + depth > cols ? last - depth + 1 : first;
                }
                for (int m = 0; m < depth; ++m) {
                    const std::size_t slot =
                        std::size_t(m) * std::size_t(width) + std::size_t(t - 1);
                    int e = -1;
                    if (contiguous) {
                        // The entry for source column base + m, if the column has one.
                        const int offset = count > 0 ? base + m - source[starts[t]] : -1;
                        if (offset >= 0 && offset < count)
                            e = starts[t] + offset;
                        groupSource[slot] = count > 0 ? base + m : std::min(m, cols - 1);
                    } else {
                        e = m < count ? starts[t] + m : -1;
                        groupSource[slot] = e >= 0 ? source[e] : 0;
                    }
                    std::fill(groupWeights + 4 * slot, groupWeights + 4 * slot + 4,
                              e >= 0 ? weights[4 * std::size_t(e)] : uint16_t(0));
                }
            }
            plan.mGroups = {groupSource, groupWeights, depth, contiguous};
        }
    } else {
        int* left = Scratch<int, 3>(std::size_t(width));
        int* right = Scratch<int, 4>(std::size_t(width));
        uint16_t* weightLeft = Scratch<uint16_t, 5>(4 * std::size_t(width));
        uint16_t* weightRight = Scratch<uint16_t, 6>(4 * std::size_t(width));
        const double step =
            width == 1 ? sd.mWidth / double(width) : (sd.mWidth - 1.0) / double(width - 1);
        for (int j = 0; j < width; ++j) {
            const double u = sd.mX + double(j) * step;
            const int iu = TruncToInt(u);
            const uint32_t w0 =
                uint32_t(TruncClamped((1.0 - (u - double(iu))) * 257.0, 0, 257));
            left[j] = std::clamp(iu, 0, sourceWidth - 1);
            // Past the last column the right pixel is the left one.
            right[j] = left[j] + 1 < sourceWidth ? left[j] + 1 : left[j];
            std::fill(weightLeft + 4 * j, weightLeft + 4 * j + 4, uint16_t(w0));
            std::fill(weightRight + 4 * j, weightRight + 4 * j + 4, uint16_t(257 - w0));
        }
        plan.mEnlarge = {left, right, weightLeft, weightRight};
    }

#if ZEST_VECTOR_AVX2
    SeparablePlan separablePlan{};
    if (separable) {
        BuildSeparable(plan, separablePlan, x0, y0, rows, sourceWidth);
        plan.mSeparable = &separablePlan;
    }
#endif

    if (memorySource == this) {
        // The passes read source rows after destination rows were written: work from a copy.
        std::uint32_t* bits = GetBits();
        if (bits == nullptr)
            return;
        const std::vector<std::uint32_t> copy(bits, bits + PixelCount());
        plan.mDest = bits + std::ptrdiff_t(dc.mY) * mWidth + dc.mX;
        plan.mPitch = mWidth;
        RunFilter(plan, DirectPixels{copy.data(), mWidth});
        BitsChanged();
        return;
    }
    // The source's pixels are taken first (for a palettised source only its palette is read),
    // then this image's.
    bool drawn = false;
    const auto draw = [&](const auto& pixels) {
        std::uint32_t* bits = GetBits();
        if (bits == nullptr)
            return;
        plan.mDest = bits + std::ptrdiff_t(dc.mY) * mWidth + dc.mX;
        plan.mPitch = mWidth;
        RunFilter(plan, pixels);
        drawn = true;
    };
    if (!VisitPixels(*memorySource, draw) || !drawn)
        return;
    BitsChanged();
}

// ---- Display images ---------------------------------------------------------------------------

void DDImage::BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                                 const Rect& clip, const Color& color, int drawMode, bool nearest)
{
    if (source == nullptr || !InsideImage(*source, sourceRect))
        return;
    source->mUsedAsSource = true;
    AnalyseBits();
    if (Is3DScreenImage()) {
        D3DInterface* d3d = Target3D();
        if (auto* image = dynamic_cast<MemoryImage*>(source); d3d != nullptr && image != nullptr)
            d3d->StretchBlt(image, destRect, sourceRect, clip, color, drawMode, nearest, false);
        return;
    }
    RectD sd;
    Rect dc;
    if (!GetStretchRects(sourceRect, ClipToImage(*this, clip), destRect, sd, dc))
        return;

    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    const std::uint32_t before = mRoutineLocks;
    // Partial alpha never gets a surface: such a picture is drawn in memory.
    if (nearest && mHasAlpha) {
        MemoryImage::BlitImageStretched(source, destRect, sourceRect, clip, color, drawMode, true);
        return;
    }
    if (nearest) {
        auto* displaySource = dynamic_cast<DDImage*>(source);
        if (displaySource != nullptr && color == Color::White && drawMode == 0 &&
            !displaySource->mHasAlpha && displaySource->GetSurface() != nullptr) {
            // The surfaces stretch themselves.
            const platform::SurfaceRect to{dc.mX, dc.mY, dc.mX + dc.mWidth, dc.mY + dc.mHeight};
            const platform::SurfaceRect from{
                TruncToInt(sd.mX), TruncToInt(sd.mY), TruncToInt(sd.mX + sd.mWidth),
                TruncToInt(sd.mY + sd.mHeight)};
            CopySurfaceFrom(*displaySource, to, from);
        } else if (memorySource != nullptr && IsPlainBlit(*memorySource, dc, sd, color, drawMode)) {
            // Drawn at its own size (a button's picture): the plain blit's run walk gives the
            // same pixels as the stretch's pixel loop, many times faster.
            SurfaceBlitNormal(memorySource, dc.mX, dc.mY,
                              Rect(TruncToInt(sd.mX), TruncToInt(sd.mY), dc.mWidth, dc.mHeight), color);
        } else if (memorySource != nullptr) {
            SurfaceStretch(*memorySource, dc, sd, color, drawMode, false);
        }
        DiscardIfDrawn(before);
        return;
    }

    if (DrawsInSoftware()) {
        MemoryImage::BlitImageStretched(source, destRect, sourceRect, clip, color, drawMode,
                                        false);
        return;
    }
    // Resampled aside, then blitted into the surface with the colour and the mode.
    MemoryImage resampled(LiveApp());
    resampled.Create(dc.mWidth, dc.mHeight);
    resampled.StretchBlitFiltered(source, Rect(0, 0, dc.mWidth, dc.mHeight), sd, color,
                                  drawMode);
    BlitImage(&resampled, dc.mX, dc.mY, Rect(0, 0, dc.mWidth, dc.mHeight), color, drawMode);
    DiscardIfDrawn(before);
}

void DDImage::BlitImageStretchedMirrored(Image* source, const Rect& destRect,
                                         const Rect& sourceRect, const Rect& clip,
                                         const Color& color, int drawMode,
                                         bool nearest)
{
    if (source == nullptr || !InsideImage(*source, sourceRect))
        return;
    source->mUsedAsSource = true;
    AnalyseBits();
    if (Is3DScreenImage()) {
        D3DInterface* d3d = Target3D();
        if (auto* image = dynamic_cast<MemoryImage*>(source); d3d != nullptr && image != nullptr)
            d3d->StretchBlt(image, destRect, sourceRect, clip, color, drawMode, nearest, true);
        return;
    }
    RectD sd;
    Rect dc;
    if (!GetStretchRectsMirrored(sourceRect, ClipToImage(*this, clip), destRect, sd, dc))
        return;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr)
        return; // nothing drawn: the stores stay the picture's copy
    // Partial alpha never gets a surface: such a picture stretches the mirrored source in memory.
    if (mHasAlpha) {
        MemoryImage flipped = MirroredCopy(*memorySource, sourceRect);
        MemoryImage::BlitImageStretched(&flipped, destRect,
                                        Rect(0, 0, sourceRect.mWidth, sourceRect.mHeight), clip,
                                        color, drawMode, nearest);
        return;
    }
    const std::uint32_t before = mRoutineLocks;
    SurfaceStretch(*memorySource, dc, sd, color, drawMode, true);
    DiscardIfDrawn(before);
}

bool DDImage::IsPlainBlit(const MemoryImage& source, const Rect& dc, const RectD& sd, const Color& color,
                          int drawMode) const
{
    // White over a surface of 8-bit fields, whole source pixels one to one: there the run walk's
    // blend is the stretch's formula. (On 16 bits it weights the fields by 5 bits, the stretch by 8.)
    // The plain blit of a volatile picture blends its straight pixels by another formula, that of a
    // picture told to have no alpha copies what the stretch blends, and one of the image itself reads
    // what it writes; the plain blit draws nothing while the software drawing is skipped.
    const bool eightBitFields =
        mDisplay != nullptr && mDisplay->mBitCount == 32 && mDisplay->mGMask == 0x0000FF00u &&
        ((mDisplay->mRMask == 0x00FF0000u && mDisplay->mBMask == 0x000000FFu) ||
         (mDisplay->mRMask == 0x000000FFu && mDisplay->mBMask == 0x00FF0000u));
    return eightBitFields && drawMode == 0 && color == Color::White && !source.mVolatile && !source.mForced &&
           &source != this && !mSkipSoftware &&
           sd.mWidth == double(dc.mWidth) && sd.mHeight == double(dc.mHeight) && sd.mX == std::floor(sd.mX) &&
           sd.mY == std::floor(sd.mY) && sd.mX >= 0.0 && sd.mY >= 0.0 &&
           sd.mX + sd.mWidth <= double(source.mWidth) && sd.mY + sd.mHeight <= double(source.mHeight);
}

void DDImage::SurfaceStretch(MemoryImage& source, const Rect& dc, const RectD& sd,
                             const Color& color, int drawMode, bool mirrored)
{
    if (mDisplay == nullptr || source.mWidth <= 0 || source.mHeight <= 0)
        return;
    source.AnalyseBits();
    const std::uint32_t* native = source.GetNativeBits(mDisplay);
    if (native == nullptr)
        return;
    const bool indexed = source.mPalette != nullptr;
    if (indexed && source.mPaletteIndices == nullptr)
        return;
    if (!LockSurface())
        return;
    struct Unlock {
        DDImage& mImage;
        ~Unlock() { mImage.UnlockSurface(); }
    } unlock{*this};

    const int bitCount = mLockDesc.mFormat.mBitCount;
    if ((bitCount != 16 && bitCount != 32) || mLockDesc.mPixels == nullptr || mSurface == nullptr)
        return;
    if (!InsideSize(dc, mSurface->GetWidth(), mSurface->GetHeight()))
        return;
    const int bytes = bitCount / 8;

    SurfaceChannels channels{{mLockDesc.mFormat.mRMask, mLockDesc.mFormat.mGMask,
                              mLockDesc.mFormat.mBMask},
                             {mDisplay->mRShift, mDisplay->mGShift, mDisplay->mBShift}};
    for (int c = 0; c < 3; ++c)
        if (channels.mShift[c] < 0 || channels.mShift[c] > 31)
            return;

    // 16.16 positions; the doubles are held to the int range before they convert.
    const auto fixed = [](double value) { return TruncToInt(value * 65536.0); };
    SurfacePlan plan{};
    plan.mPitch = std::ptrdiff_t(mLockDesc.mPitch / bytes) * bytes;
    plan.mFirstRow =
        static_cast<std::uint8_t*>(mLockDesc.mPixels) + std::ptrdiff_t(dc.mY) * plan.mPitch;
    plan.mX = dc.mX;
    plan.mWidth = dc.mWidth;
    plan.mHeight = dc.mHeight;
    plan.mRow16 = fixed(sd.mY);
    plan.mStepY16 = TruncToInt(sd.mHeight * 65536.0 / double(dc.mHeight));
    plan.mSourceHeight = source.mHeight;
    plan.mMirrored = mirrored;
    int* columns = Scratch<int, 5>(std::size_t(dc.mWidth));
    {
        std::int64_t col16 = fixed(sd.mX);
        const std::int64_t step16 = TruncToInt(sd.mWidth * 65536.0 / double(dc.mWidth));
        for (int j = 0; j < dc.mWidth; ++j) {
            columns[j] = int(std::clamp<std::int64_t>(col16 >> 16, 0, source.mWidth - 1));
            col16 += step16;
        }
    }
    plan.mColumns = columns;

    const bool white = color == Color::White;
    const uint32_t ca = ColourChannel(color.mAlpha);
    const uint32_t factor[3] = {ColourChannel(color.mRed) * ca / 255,
                                ColourChannel(color.mGreen) * ca / 255,
                                ColourChannel(color.mBlue) * ca / 255};

    const auto run = [&](const auto& op) {
        const auto withSource = [&](const auto& words) {
            if (bitCount == 16)
                RunSurfaceStretch<std::uint16_t>(plan, words, op);
            else
                RunSurfaceStretch<std::uint32_t>(plan, words, op);
        };
        if (indexed)
            withSource(NativeIndexed{source.mPaletteIndices.get(), native, source.mWidth});
        else
            withSource(NativeDirect{native, source.mWidth});
    };

    if (drawMode == 0) {
        if (white)
            run(StretchOverWhite{channels});
        else
            run(StretchOverColour{channels, {factor[0], factor[1], factor[2]}, ca});
        return;
    }
    // Every other mode adds. The sums stay below 2 * field + 1: the tables must reach that far.
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t field = channels.mMask[c] >> channels.mShift[c];
        if (mDisplay->ChannelSaturationTables[c].size() < 2 * field + 1)
            return;
    }
    const std::int32_t* tables[3] = {mDisplay->ChannelSaturationTables[0].data(),
                                     mDisplay->ChannelSaturationTables[1].data(),
                                     mDisplay->ChannelSaturationTables[2].data()};
    if (white)
        run(StretchAddWhite{channels, {tables[0], tables[1], tables[2]}});
    else
        run(StretchAddColour{channels, {tables[0], tables[1], tables[2]},
                             {factor[0], factor[1], factor[2]}});
}

} // namespace Zest
